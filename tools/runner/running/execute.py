"""Running one program: in a process group of its own, with the time limit, the
runner's stop request and its display watched all the while."""
import os
import selectors
import signal
import subprocess
import time

from .leftovers import die_with_us
from ..data.results import MAX_OUTPUT_BYTES
from .verdicts import Run

# Output kept of one program, per stream: far above what any program prints.
OUTPUT_CAP = MAX_OUTPUT_BYTES
POLL_SECONDS = 0.05
# How long pipes are drained after the program ended, should something it
# started hold them open.
DRAIN_SECONDS = 1.0


class DisplayDied(RuntimeError):
    """The display a program ran on died while it ran: its output measures nothing."""


class Unsettled(DisplayDied):
    """The display lives but did not do what the program asked of it (its window
    manager or server stopped answering, or a wait of the program could not end on
    proof): the program's numbers are unproven."""


class Stopped(RuntimeError):
    """The runner was asked to stop while the program ran."""


def kill_group(process):
    """Kills the program and everything in its process group."""
    for kill in (lambda: os.killpg(process.pid, signal.SIGKILL), process.kill):
        try:
            kill()
        except (ProcessLookupError, PermissionError):
            pass


def execute(argv, env, timeout, stop, display=None):
    """Runs `argv` to its end and returns a Run. Raises Stopped when `stop` is set,
    DisplayDied when `display` (a PrivateDisplay) dies meanwhile."""
    started = time.monotonic()
    try:
        # Dies with the runner, which may be killed without a word (SIGKILL).
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=env, start_new_session=True,
                                   preexec_fn=die_with_us)
    except OSError as error:
        return Run(None, None, b"", b"", 0.0, not_started=f"{error.strerror} ({argv[0]})")
    buffers = {process.stdout: bytearray(), process.stderr: bytearray()}
    selector = selectors.DefaultSelector()
    for stream in buffers:
        selector.register(stream, selectors.EVENT_READ)
    timed_out = too_much = False
    ended_at = None
    try:
        while selector.get_map() or process.poll() is None:
            for key, _ in selector.select(POLL_SECONDS):
                data = os.read(key.fileobj.fileno(), 65536)
                if not data:
                    selector.unregister(key.fileobj)
                    continue
                buffer = buffers[key.fileobj]
                if len(buffer) <= OUTPUT_CAP:
                    buffer += data
                too_much = too_much or len(buffer) > OUTPUT_CAP
            now = time.monotonic()
            if process.poll() is not None:
                if not selector.get_map():
                    break
                # Something it started holds its output open: that group lives on.
                ended_at = ended_at or now
                if now - ended_at > DRAIN_SECONDS:
                    break
                continue
            if stop.is_set():
                raise Stopped()
            if display is not None and display.died():
                raise DisplayDied(display.died())
            if too_much:
                break
            if now - started > timeout:
                timed_out = True
                break
    finally:
        # Not after a clean end: the group may be gone, its number someone else's.
        if process.poll() is None or selector.get_map():
            kill_group(process)
        process.wait()
        selector.close()
        process.stdout.close()
        process.stderr.close()
    seconds = time.monotonic() - started
    if display is not None and display.died():
        raise DisplayDied(display.died())
    status = process.returncode
    stdout = bytes(buffers[process.stdout][:OUTPUT_CAP])
    stderr = bytes(buffers[process.stderr][:OUTPUT_CAP])
    if timed_out or too_much:
        return Run(None, None, stdout, stderr, seconds, timed_out=timed_out, too_much=too_much)
    if status < 0:
        return Run(None, -status, stdout, stderr, seconds)
    return Run(status, None, stdout, stderr, seconds)

