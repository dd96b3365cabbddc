"""When a run went through which of its phases, for bench/run to say where its time goes.

Only when PROBES_TIMELINE names a file: each phase is appended to it as it ends, one
line `START END WHERE WHAT`, START and END in seconds of CLOCK_MONOTONIC (the clock every
process of the machine shares, so the benchmark can place the run's start-up beside
them), WHERE the worker (`worker N`) or `run`. Otherwise nothing is timed or written.
"""
import contextlib
import os
import threading
import time

FILE = "PROBES_TIMELINE"
_lock = threading.Lock()


def wanted():
    return bool(os.environ.get(FILE))


def note(start, end, where, what):
    """Appends one phase; a file that cannot be written ends nothing (it is the
    benchmark's, not the run's)."""
    path = os.environ.get(FILE)
    if not path:
        return
    line = f"{start:.6f} {end:.6f} {where} {' '.join(what.split())}\n"
    with _lock:
        try:
            with open(path, "a", encoding="utf-8") as file:
                file.write(line)
        except OSError:
            pass


@contextlib.contextmanager
def phase(what, where="run"):
    """Times the block as the phase `what` (also when it raises)."""
    if not wanted():
        yield
        return
    start = time.monotonic()
    try:
        yield
    finally:
        note(start, time.monotonic(), where, what)
