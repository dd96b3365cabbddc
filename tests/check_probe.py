#!/usr/bin/env python3
"""Runs one program several times and checks its output against its row in the
output-check table (tools/runner/checks/).

    check_probe.py NAME [--runs N] [--no-wm]   (the build: PROBES_BUILD_DIR, else build/)

A GUI program runs on a private display (tools/private-display) started once for
all runs, with a window manager unless --no-wm is given (the row's relations that
need a frame are then swapped for their frameless forms). The check fails when
the exit status differs from the row's, when a line does not match its format
(in order, no line missing or extra), when one of the row's relations between
lines does not hold, or when two runs print different bytes.
"""
import argparse
import os
import subprocess
import sys

from probetest import PRIVATE_DISPLAY, PROGRAMS, executable

from runner.checks import ROWS
from runner.checks.table import match_lines


def run_inside(executable, runs, timeout, args, env):
    """Runs the program `runs` times; returns a list of (status, stdout bytes)."""
    results = []
    for _ in range(runs):
        try:
            done = subprocess.run([executable] + args, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, timeout=timeout, env=env)
            results.append((done.returncode, done.stdout))
        except subprocess.TimeoutExpired as expired:
            results.append(("timed out", expired.stdout or b""))
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("name")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--no-wm", action="store_true",
                        help="on a display without a window manager")
    parser.add_argument("--inside", action="store_true",
                        help="already on the display the row needs (internal)")
    options = parser.parse_args()

    row = ROWS.get(options.name)
    if row is None:
        print(f"FAIL {options.name}: no row in the output-check table")
        return 1
    if options.name not in PROGRAMS:
        print(f"FAIL {options.name}: no program of that name in catalog.txt")
        return 1

    if row.gui and not options.inside:
        # Re-run this script on a private display of its own.
        command = [PRIVATE_DISPLAY] + (["--no-wm"] if options.no_wm else []) + [
            "--", sys.executable, os.path.abspath(__file__), options.name, "--runs", str(options.runs),
            "--timeout", str(options.timeout), "--inside"] + (["--no-wm"] if options.no_wm else [])
        return subprocess.call(command)

    if options.no_wm:
        row = row.without_window_manager()
    env = dict(os.environ)
    env.update(row.env)
    failures = []
    results = run_inside(executable(options.name), options.runs, options.timeout, row.args, env)
    status, first = results[0]
    if status != row.status:
        failures.append(f"exit status {status}, expected {row.status}")
    text = first.decode("utf-8", errors="replace")
    failures += match_lines(row, text)
    for index, (other_status, other) in enumerate(results[1:], start=2):
        if other_status != status:
            failures.append(f"run {index}: exit status {other_status}, run 1 gave {status}")
        if other != first:
            a = first.decode("utf-8", "replace").split("\n")
            b = other.decode("utf-8", "replace").split("\n")
            line = next((i for i in range(max(len(a), len(b)))
                         if i >= len(a) or i >= len(b) or a[i] != b[i]), 0)
            failures.append(f"run {index} printed other bytes than run 1, first at line {line + 1}:\n"
                            f"    run 1:      {a[line] if line < len(a) else '<none>'!r}\n"
                            f"    run {index}: {' ' * (5 - len(str(index)))}"
                            f"{b[line] if line < len(b) else '<none>'!r}")
            break

    if failures:
        print(f"FAIL {options.name}")
        for failure in failures:
            print("  " + failure)
        print("---- output of run 1 ----")
        print(text, end="")
        return 1
    print(f"ok {options.name}: status {status}, {len(text.splitlines())} lines, "
          f"{options.runs} identical run(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
