"""`probes approve [NAME...]`: runs the named programs (all when none is named) on the
fixed private desktops (with and without a window manager, at scale 2, and in a Wayland
session on the platforms it is approved on) and on the named desktops that have approved
outputs (or only on those given with --desktop NAME), shows how their outputs
differ from the approved ones, and approves the new outputs of the programs that ran
ok: every case ended with the status its row says, its output holds its row, and three
runs printed the same bytes. The others keep their approved outputs. Nothing is
written when nothing changed.

    probes approve [--no-build] [--platform NAME] [--desktop NAME] [NAME...]

--desktop approves one of the fixed desktops only (default, no_wm, wayland).

The outputs are the platform's (tests/approved/<platform>/), by default this machine's;
another platform's are approved by the same command run in its root (made or reused),
with only that platform's folder writable there.

Exit status: 0 when every named program ran ok, 1 when one did not (its approved
outputs stay as they were), 2 on bad arguments.
"""
import os
import signal
import subprocess
import sys
import threading

from . import approved_outputs as store
from .. import catalog
from . import options
from ..roots import platforms
from .display import DisplayFailed, Interrupted
from .execute import DisplayDied, Stopped

RUNS = 3


def approve_desktop(desktop, chosen, every_program, stop=None):
    """Runs, shows and approves the cases on one desktop; returns whether all ran ok."""
    stop = stop or threading.Event()
    folder = store.folder_of(desktop)
    print(f"== {desktop.name} desktop (display: {desktop.display_line()}): "
          f"{len(chosen)} case(s), {RUNS} runs each", flush=True)
    try:
        record, found = store.run_cases(desktop, chosen, RUNS, stop,
                                        lambda case: print(f"  running   {case.name}", flush=True))
    except (DisplayFailed, DisplayDied, RuntimeError) as error:
        print(f"  the private display failed: {error}")
        return False
    old_record = store.read_bytes(os.path.join(folder, "desktop.txt"))
    record_changes = [] if old_record is None else store.record_differences(
        old_record.decode("utf-8"), record)
    statuses = store.read_statuses(folder)
    verdicts = {case.name: found[case.name].reason for case in chosen}
    outputs = {case.name: found[case.name].first.stdout for case in chosen}
    all_ok = not any(verdicts.values())
    if record_changes:
        print("  the desktop differs from the approved one:")
        for change in record_changes:
            print(f"    {change}")
        if not (every_program and all_ok):
            print("  approving on another desktop takes every program, all ok: "
                  "run `./probes approve` with no names; nothing approved here")
            for case in chosen:
                if verdicts[case.name]:
                    print(f"  NOT OK    {case.name}: {verdicts[case.name]}")
            return False

    changed_files = 0
    for case in chosen:
        path = os.path.join(folder, case.name + ".txt")
        old = store.read_bytes(path)
        status = found[case.name].first.status
        differences = [] if old is None or old == outputs[case.name] else \
            store.output_differences(old, outputs[case.name])
        changes = [f"{store.changed_lines(differences)} line(s) changed"] \
            if differences else [] if old in (None, outputs[case.name]) else ["bytes changed"]
        if old is not None and statuses.get(case.name) != status:
            changes.append(f"exit status {statuses.get(case.name)} -> {status}")
        if verdicts[case.name]:
            print(f"  NOT OK    {case.name}: {verdicts[case.name]} (approved output kept)")
        elif old is None:
            lines = outputs[case.name].count(b"\n")
            print(f"  new       {case.name}: status {status}, {lines} lines")
        elif changes:
            print(f"  approved  {case.name}: {', '.join(changes)}")
        else:
            print(f"  same      {case.name}")
        for line in differences:
            print("    " + line)
        if not verdicts[case.name]:
            changed_files += store.write_if_changed(path, outputs[case.name])
            statuses[case.name] = status

    # The summary lists every case still approved, in catalogue order.
    known = store.cases_on(desktop, catalog.load())
    if every_program:
        names = {case.name for case in known}
        for name in sorted(set(statuses) - names):
            print(f"  removed   {name}: no such case any more")
            os.remove(os.path.join(folder, name + ".txt"))
            del statuses[name]
            changed_files += 1
    rows = []
    for case in known:
        if case.name in statuses:
            data = store.read_bytes(os.path.join(folder, case.name + ".txt")) or b""
            rows.append((case.name, case.program.subsystem, statuses[case.name], data.count(b"\n")))
    changed_files += store.write_run_if_changed(folder, store.run_record(desktop, rows))
    if old_record is None or record_changes:
        changed_files += store.write_if_changed(os.path.join(folder, "desktop.txt"), record)
    print(f"  {sum(1 for v in verdicts.values() if not v)} ok, "
          f"{sum(1 for v in verdicts.values() if v)} not ok; "
          f"{changed_files} file(s) changed in {os.path.relpath(folder, catalog.ROOT)}")
    return all_ok


USAGE = "usage: probes approve [--no-build] [--platform NAME] [--desktop NAME] [NAME...]"


def main(argv):
    words = list(argv)
    no_build, platform, names, desktop_names = False, options.HOST, [], []
    while words:
        word = words.pop(0)
        if word == "--no-build":
            no_build = True
        elif word in ("--platform", "--desktop"):
            if not words:
                print(f"probes approve: {word} needs a value\n{USAGE}", file=sys.stderr)
                return 2
            if word == "--platform":
                platform = words.pop(0)
            else:
                desktop_names.append(words.pop(0))
        elif word.startswith("-"):
            print(f"probes approve: unknown option {word}\n{USAGE}", file=sys.stderr)
            return 2
        else:
            names.append(word)
    programs = catalog.load()
    known = catalog.by_name(programs)
    for name in names:
        if name not in known:
            print(f"probes approve: no program named '{name}' (see ./probes list)", file=sys.stderr)
            return 2
    try:
        approved_desktops = [store.by_name(name) for name in desktop_names]
        for desktop in approved_desktops:
            desktop.options.check()
    except (ValueError, options.OptionError) as error:
        print(f"probes approve: {error}", file=sys.stderr)
        return 2
    if platform != options.HOST:
        return in_root(platform, no_build, names, desktop_names)
    desktops = [desktop for desktop in approved_desktops or store.every_desktop()
                if desktop.approved_on(options.HOST)]
    if not desktops:
        print(f"probes approve: {', '.join(desktop_names)} is not approved on {options.HOST}", file=sys.stderr)
        return 2
    chosen = [program for program in programs if not names or program.name in names]
    if not no_build:
        if subprocess.call([os.path.join(catalog.ROOT, "probes"), "build"]) != 0:
            print("probes approve: the build failed; nothing approved", file=sys.stderr)
            return 1
    stop = threading.Event()
    all_ok = True
    # Named desktops only when named; else the fixed ones and those approved already.
    for desktop in desktops:
        desktop_cases = store.cases_on(desktop, chosen)
        if desktop.optional and names and not os.path.isdir(store.folder_of(desktop)):
            # Where a platform has none of its outputs yet, they start whole.
            print(f"== {desktop.name} desktop: no approved outputs yet; "
                  "`./probes approve` with no names approves every program on it")
            continue
        if desktop_cases:
            all_ok &= approve_desktop(desktop, desktop_cases, not names, stop)
    if all_ok and not names:
        # Every output holds for the packages installed now.
        versions = os.path.join(store.platform_folder(), store.VERSIONS)
        if store.write_if_changed(versions, store.versions_text(store.versions_now())):
            print(f"  recorded the packages' versions in {os.path.relpath(versions, catalog.ROOT)}")
    if not all_ok:
        print("probes approve: some programs did not run ok; their approved outputs are kept")
    print("Review the changes with `git diff tests/approved` and commit them with the change "
          "that made them.")
    return 0 if all_ok else 1


def in_root(platform, no_build, names, desktop_names=()):
    """`probes approve` run in another platform's root: the command there builds into
    its own build folder and writes only that platform's approved outputs."""
    try:
        platforms.load().find(platform)
    except platforms.PlatformError as error:
        print(f"probes approve: {error}", file=sys.stderr)
        return 2
    command = [os.path.join(catalog.ROOT, "probes"), "approve"] + (["--no-build"] if no_build else []) + \
        [word for name in desktop_names for word in ("--desktop", name)] + names
    return platforms.run_command(platform, command, writable=[store.platform_folder(platform)],
                                 say=lambda message: print(f"probes approve: {message}", file=sys.stderr,
                                                           flush=True))


def command(argv):
    """main(), ended by Ctrl-C, SIGTERM or SIGHUP through its clean-up: displays and
    programs stop, files already approved stay whole, nothing half-written remains."""
    received = []

    def on_signal(number, frame):
        received.append(number)
        raise KeyboardInterrupt
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, on_signal)
    try:
        return main(argv)
    except (KeyboardInterrupt, Stopped, Interrupted):
        number = received[0] if received else signal.SIGINT
        print(f"probes approve: interrupted by {signal.Signals(number).name}; "
              "the approved outputs written so far are whole", file=sys.stderr)
        return 128 + number
