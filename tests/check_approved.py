#!/usr/bin/env python3
"""Runs one program's cases on a fixed private desktop and compares what they print
with the approved outputs in tests/approved/<desktop>/, byte for byte, and their exit
statuses.

    check_approved.py NAME [--no-wm]   (the build: PROBES_BUILD_DIR, else build/)

A difference fails with each changed number and its difference, as `probes compare`
shows them. A desktop that differs from the one the outputs were approved on (another
GTK, wxWidgets, zint or font version, ...) fails too, saying what differs and what to
do: the approved outputs say nothing about another desktop.
"""
import argparse
import os
import signal
import sys
import threading

from probetest import PROGRAMS

from runner import approved_outputs as store
from runner.display import DisplayFailed
from runner.execute import DisplayDied


def check(name, desktop):
    """Failure lines for one program on one desktop (empty: all as approved)."""
    program = PROGRAMS.get(name)
    if program is None:
        return [f"no program named {name} in catalog.txt"]
    chosen = store.cases_on(desktop, [program])
    folder = store.folder_of(desktop)
    approved_record = store.read_bytes(os.path.join(folder, "desktop.txt"))
    statuses = store.read_statuses(folder)
    missing = [case.name for case in chosen
               if case.name not in statuses or not os.path.isfile(os.path.join(folder, case.name + ".txt"))]
    if approved_record is None or missing:
        return [f"no approved output for {', '.join(missing) or name} in {folder}: "
                f"approve it with `./probes approve {name}` and commit the new files"]

    record, found = store.run_cases(desktop, chosen, 1, threading.Event())
    changes = store.record_differences(approved_record.decode("utf-8"), record)
    if changes:
        return ["this machine's desktop differs from the one the outputs were approved on "
                f"({os.path.relpath(os.path.join(folder, 'desktop.txt'), os.getcwd())}):"] + \
               [f"  {change}" for change in changes] + [
                "The approved outputs hold for that desktop only. On a new platform "
                "version (GTK, wxWidgets, zint, fonts), re-approve with `./probes approve`, "
                "review the changed numbers and commit them with the new desktop.txt; "
                "otherwise run the tests on a machine with the approved desktop."]
    failures = []
    for case in chosen:
        run = found[case.name].first
        if run.status != statuses[case.name]:
            failures.append(f"{case.name}: exit status {run.status}, approved {statuses[case.name]}")
        expected = store.read_bytes(os.path.join(folder, case.name + ".txt"))
        if run.stdout != expected:
            differences = store.output_differences(expected, run.stdout)
            failures.append(f"{case.name}: output differs from the approved one in "
                            f"{store.changed_lines(differences)} line(s) (approved -> now):")
            failures += differences or ["  (only in bytes the lines do not show)"]
    return failures


def main():
    # A TERM (a test's time limit) ends through the clean-up: displays, programs.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    parser = argparse.ArgumentParser()
    parser.add_argument("name")
    parser.add_argument("--no-wm", action="store_true")
    options = parser.parse_args()
    desktop = store.DESKTOPS[1 if options.no_wm else 0]
    try:
        failures = check(options.name, desktop)
    except (DisplayFailed, DisplayDied, RuntimeError) as error:
        failures = [f"the private display failed: {error}"]
    if failures:
        print(f"FAIL {options.name} on the {desktop.name} desktop")
        for failure in failures:
            print("  " + failure)
        print("If the change is meant, re-approve: ./probes approve " + options.name)
        return 1
    print(f"ok {options.name}: as approved on the {desktop.name} desktop")
    return 0


if __name__ == "__main__":
    sys.exit(main())
