#!/usr/bin/env python3
"""Runs one program's cases (or every program's) on a fixed private desktop and
compares what they print with the approved outputs in tests/approved/<platform>/<desktop>/,
byte for byte, and their exit statuses.

    check_approved.py NAME [--no-wm | --desktop NAME]   (the build: PROBES_BUILD_DIR, else build/)
    check_approved.py --all [--no-wm | --desktop NAME] [--platform NAME] [--approved DIR]

--desktop names a fixed approved desktop (default, no_wm, scale2, and wayland: a Wayland
session, approved on the platforms it names) or a named desktop of desktops.txt (gnome,
kde); --no-wm is --desktop no_wm. A desktop not approved on the platform is skipped.

The platform is this machine's unless --platform names another: then the check runs
in that platform's root (made or reused), on its build there. --approved takes the
platform's approved outputs from DIR instead (a folder holding default/ and no_wm/).

A difference fails with each changed number and its difference, as `probes compare`
shows them. A desktop that differs from the one the outputs were approved on (another
GTK, wxWidgets, zint or font version, ...) fails too, saying what differs and what to
do: the approved outputs say nothing about another desktop. Other package versions
than approved (packages.txt) with every output and the desktop as approved pass, with
a note naming the packages.
"""
import argparse
import os
import signal
import sys
import threading

from probetest import PROGRAMS

from runner.running import approved_outputs as store
from runner import catalog
from runner.running import options as desktop_options
from runner.roots import platforms
from runner.running.display import DisplayFailed
from runner.running.execute import DisplayDied


# The exit status of a check of a desktop the platform has no approved outputs for.
SKIPPED = 77


def check(name, desktop, folder=None):
    """Failure lines for one program (or every program, with name None) on one desktop
    (empty: all as approved); `folder` holds the approved outputs (by default this
    machine's platform's)."""
    if name is None:
        programs = catalog.load()
    elif name in PROGRAMS:
        programs = [PROGRAMS[name]]
    else:
        return [f"no program named {name} in catalog.txt"]
    chosen = store.cases_on(desktop, programs)
    folder = folder or store.folder_of(desktop)
    name = name or "every program"
    approved_record = store.read_bytes(os.path.join(folder, "desktop.txt"))
    statuses = store.read_statuses(folder)
    missing = [case.name for case in chosen
               if case.name not in statuses or not os.path.isfile(os.path.join(folder, case.name + ".txt"))]
    if approved_record is not None and missing and desktop not in store.DESKTOPS and name == "every program":
        # A named desktop keeps only what ran alike three times there: a case whose
        # output changes between runs on it (a window manager that gives the focus
        # as it comes) has none, and is named, not checked.
        print(f"not approved on the {desktop.name} desktop, not checked: {', '.join(missing)}")
        chosen = [case for case in chosen if case.name not in missing]
        missing = []
    if approved_record is None or missing:
        return [f"no approved output for {', '.join(missing) or name} in {folder}: "
                f"approve it with `./probes approve{' ' + name if name in PROGRAMS else ''}` "
                "and commit the new files"]

    approved_versions = store.read_versions(os.path.dirname(folder))
    moved = [] if approved_versions is None else store.moved_packages(approved_versions, store.versions_now())
    record, found = store.run_cases(desktop, chosen, 1, threading.Event())
    changes = store.record_differences(approved_record.decode("utf-8"), record)
    if moved:
        changed = [case.name for case in chosen if found[case.name].first.stdout !=
                   store.read_bytes(os.path.join(folder, case.name + ".txt"))
                   or found[case.name].first.status != statuses[case.name]]
        moved_lines = [f"the platform moved since the outputs were approved: {len(moved)} package(s) "
                       f"differ from {os.path.relpath(os.path.join(os.path.dirname(folder), store.VERSIONS), os.getcwd())} "
                       "(approved -> now):"] + [f"  {line}" for line in moved]
        if not changed and not changes:
            # Every number and the desktop as approved: the approval holds on these
            # versions too (a machine whose image brought an older security update, say).
            # Said, not failed: failing would fail right numbers.
            print("note: " + "\n  ".join(moved_lines + ["no output changed with it: every output is as approved"]))
            return []
        return moved_lines + [f"  {change}" for change in changes] + \
               [f"outputs that changed with it: {', '.join(changed)}" if changed else
                "no output changed with it, but the desktop did (above)",
                "This is no wrong number: the platform's packages were updated. Re-approve with "
                "`./probes approve` (every program), review the changed numbers and commit them "
                "with the new packages.txt."]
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
    parser.add_argument("name", nargs="?")
    parser.add_argument("--all", action="store_true", help="every program")
    parser.add_argument("--no-wm", action="store_true")
    parser.add_argument("--desktop", help="a fixed approved desktop, or a named desktop of desktops.txt")
    parser.add_argument("--platform", default=desktop_options.HOST)
    parser.add_argument("--approved", help="the platform's approved outputs")
    options = parser.parse_args()
    if (options.name is None) != options.all:
        parser.error("name one program, or give --all")
    if options.no_wm and options.desktop not in (None, "no_wm"):
        parser.error("--no-wm is the no_wm desktop: give one of them")
    try:
        desktop = store.by_name(options.desktop or ("no_wm" if options.no_wm else "default"))
    except (ValueError, desktop_options.OptionError) as error:
        parser.error(str(error))
    # A desktop a platform starts only once every program is approved on it (scale2).
    started = not desktop.optional or os.path.isdir(store.folder_of(desktop, options.platform))
    if not desktop.approved_on(options.platform) or not started:
        print(f"skipped: the {desktop.name} desktop is not approved on {options.platform}")
        return SKIPPED
    if options.platform != desktop_options.HOST:
        # The same check, in the platform's root.
        command = ["python3", os.path.abspath(__file__)] + sys.argv[1:]
        approved = [os.path.abspath(options.approved)] if options.approved else []
        return platforms.run_command(options.platform, command, writable=approved)
    folder = os.path.join(options.approved, desktop.name) if options.approved else None
    what = options.name or "every program"
    try:
        failures = check(options.name, desktop, folder)
    except (DisplayFailed, DisplayDied, RuntimeError) as error:
        failures = [f"the private display failed: {error}"]
    where = f"the {desktop.name} desktop of {options.platform}"
    if failures:
        moved = failures[0].startswith("the platform moved")
        print(f"FAIL {what} on {where}" + (": the platform moved" if moved else ""))
        for failure in failures:
            print("  " + failure)
        elsewhere = options.platform != desktop_options.HOST or desktop_options.inside_root()
        print(f"If the change is meant, re-approve: ./probes approve"
              f"{' --platform ' + options.platform if elsewhere else ''}"
              f"{' --desktop ' + options.desktop if options.desktop else ''} {options.name or ''}".rstrip())
        return 1
    print(f"ok {what}: as approved on {where}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
