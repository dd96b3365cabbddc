#!/usr/bin/env python3
"""Runs one program several times and checks its output against its row in the
output-check table (tools/runner/checks/).

    check_probe.py NAME [--runs N] [--no-wm]   (the build: PROBES_BUILD_DIR, else build/)

A GUI program runs on a private display of its own, started once for all runs,
with a window manager unless --no-wm is given (the row's relations that need a
frame are then swapped for their frameless forms). The check fails when the exit
status differs from the row's, when a line does not match its format (in order, no
line missing or extra), when one of the row's relations between lines does not
hold, or when two runs print different bytes: the runner's own verdict.
"""
import argparse
import contextlib
import signal
import sys
import threading

from probetest import PROGRAMS

from runner.running import cases
from runner.running.display import DisplayFailed, PrivateDisplay
from runner.running.execute import DisplayDied
from runner.running.options import DesktopOptions

TIME_LIMIT = 60


def main():
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    parser = argparse.ArgumentParser()
    parser.add_argument("name")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--no-wm", action="store_true", help="on a display without a window manager")
    options = parser.parse_args()
    program = PROGRAMS.get(options.name)
    if program is None:
        print(f"FAIL {options.name}: no program of that name in catalog.txt")
        return 1
    case = cases.cases_of(program)[0]
    try:
        with contextlib.ExitStack() as stack:
            display = None
            if program.gui:
                display = stack.enter_context(
                    PrivateDisplay(DesktopOptions(window_manager=not options.no_wm)))
            where = cases.Where(display, window_manager=not options.no_wm)
            done = cases.run(case, where, options.runs, TIME_LIMIT, threading.Event())
    except (DisplayFailed, DisplayDied) as error:
        print(f"FAIL {options.name}: the private display failed: {error}")
        return 1
    text = done.first.stdout.decode("utf-8", "replace")
    if done.reason:
        print(f"FAIL {options.name}: {done.reason}")
        if done.unstable:
            print(done.unstable, end="")
        print("---- output of run 1 ----")
        print(text, end="")
        return 1
    print(f"ok {options.name}: status {done.first.status}, {len(text.splitlines())} lines, "
          f"{options.runs} identical run(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
