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
import sys
import tempfile

from probetest import BUILD, PROGRAMS

from runner import approved


def check(name, build, desktop):
    """Failure lines for one program on one desktop (empty: all as approved)."""
    program = PROGRAMS.get(name)
    if program is None:
        return [f"no program named {name} in catalog.txt"]
    cases = approved.cases_of(program, desktop)
    folder = approved.folder_of(desktop)
    approved_record = approved.read_bytes(os.path.join(folder, "desktop.txt"))
    statuses = approved.read_summary(folder)
    missing = [case.name for case in cases
               if case.name not in statuses or not os.path.isfile(os.path.join(folder, case.name + ".txt"))]
    if approved_record is None or missing:
        return [f"no approved output for {', '.join(missing) or name} in {folder}: "
                f"approve it with `./probes approve {name}` and commit the new files"]

    with tempfile.TemporaryDirectory(prefix="check-approved.") as out:
        runs = approved.on_desktop(desktop, cases, build, 1, out)
        record = approved.record_of(out, desktop)
        changes = approved.record_differences(approved_record.decode("utf-8"), record)
        if changes:
            return ["this machine's desktop differs from the one the outputs were approved on "
                    f"({os.path.relpath(os.path.join(folder, 'desktop.txt'), os.getcwd())}):"] + \
                   [f"  {change}" for change in changes] + [
                    "The approved outputs hold for that desktop only. On a new platform "
                    "version (GTK, wxWidgets, zint, fonts), re-approve with `./probes approve`, "
                    "review the changed numbers and commit them with the new desktop.txt; "
                    "otherwise run the tests on a machine with the approved desktop."]
        failures = []
        for case in cases:
            status = runs[case.name]["statuses"][0]
            if status != statuses[case.name]:
                failures.append(f"{case.name}: exit status {status}, approved {statuses[case.name]}")
            current = approved.read_bytes(os.path.join(out, case.name + ".txt"))
            expected = approved.read_bytes(os.path.join(folder, case.name + ".txt"))
            if current != expected:
                differences = approved.output_differences(expected, current)
                failures.append(f"{case.name}: output differs from the approved one in "
                                f"{approved.changed_lines(differences)} line(s) (approved -> now):")
                failures += differences or ["  (only in bytes the lines do not show)"]
        return failures


def main():
    approved.stop_on_terminate()
    parser = argparse.ArgumentParser()
    parser.add_argument("name")
    parser.add_argument("--no-wm", action="store_true")
    options = parser.parse_args()
    desktop = approved.DESKTOPS[1 if options.no_wm else 0]
    try:
        failures = check(options.name, BUILD, desktop)
    except RuntimeError as error:
        failures = [str(error)]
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
