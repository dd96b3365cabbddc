"""`probes approve [NAME...]`: runs the named programs (all when none is named) on the
fixed private desktops, with and without a window manager, shows how their outputs
differ from the approved ones, and approves the new outputs of the programs that ran
ok: every case ended with the status its row says, its output holds its row, and three
runs printed the same bytes. The others keep their approved outputs. Nothing is
written when nothing changed.

    probes approve [--no-build] [NAME...]

Exit status: 0 when every named program ran ok, 1 when one did not (its approved
outputs stay as they were), 2 on bad arguments.
"""
import os
import subprocess
import sys
import tempfile

from runner import approved, catalog
from runner.verdicts import ROWS, match_lines

RUNS = 3


def verdict(case, desktop, runs, output):
    """"" when the case ran ok, else why not."""
    statuses = runs["statuses"]
    if "timed out" in statuses:
        return f"stopped by the time limit ({approved.TIME_LIMIT} s)"
    row = ROWS.get(case.program.name)
    if row is None:
        return "no row in the output-check table"
    if not desktop.window_manager:
        row = row.without_window_manager()
    expected = row.status if case.status is None else case.status
    if statuses[0] != expected:
        return f"exit status {statuses[0]}, its row says {expected}"
    if len(set(statuses)) > 1:
        return f"exit statuses {statuses} over {len(statuses)} runs"
    if not runs["same"]:
        return f"printed other bytes in another of {len(statuses)} runs"
    if case.checked:
        failures = match_lines(row, output.decode("utf-8", "replace"))
        if failures:
            return "does not hold its row: " + "; ".join(failures[:3])
    return ""


def approve_desktop(desktop, cases, build, every_program):
    """Runs, shows and approves the cases on one desktop; returns whether all ran ok."""
    folder = approved.folder_of(desktop)
    print(f"== {desktop.name} desktop ({approved.display_line(desktop)}): "
          f"{len(cases)} case(s), {RUNS} runs each", flush=True)
    with tempfile.TemporaryDirectory(prefix="approve.") as out:
        try:
            runs = approved.on_desktop(desktop, cases, build, RUNS, out, progress=True)
        except RuntimeError as error:
            print(f"  {error}")
            return False
        record = approved.record_of(out, desktop)
        old_record = approved.read_bytes(os.path.join(folder, "desktop.txt"))
        record_changes = [] if old_record is None else approved.record_differences(
            old_record.decode("utf-8"), record)
        statuses = approved.read_summary(folder)

        verdicts, outputs = {}, {}
        for case in cases:
            outputs[case.name] = approved.read_bytes(os.path.join(out, case.name + ".txt"))
            verdicts[case.name] = verdict(case, desktop, runs[case.name], outputs[case.name])

        all_ok = not any(verdicts.values())
        if record_changes:
            print("  the desktop differs from the approved one:")
            for change in record_changes:
                print(f"    {change}")
            if not (every_program and all_ok):
                print("  approving on another desktop takes every program, all ok: "
                      "run `./probes approve` with no names; nothing approved here")
                for case in cases:
                    if verdicts[case.name]:
                        print(f"  NOT OK    {case.name}: {verdicts[case.name]}")
                return False

        changed_files = 0
        for case in cases:
            path = os.path.join(folder, case.name + ".txt")
            old = approved.read_bytes(path)
            status = runs[case.name]["statuses"][0]
            differences = [] if old is None or old == outputs[case.name] else \
                approved.output_differences(old, outputs[case.name])
            changes = [f"{approved.changed_lines(differences)} line(s) changed"] \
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
                changed_files += approved.write_if_changed(path, outputs[case.name])
                statuses[case.name] = status

        # The summary lists every case still approved, in catalogue order.
        known = approved.all_cases(desktop, catalog.load())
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
                data = approved.read_bytes(os.path.join(folder, case.name + ".txt")) or b""
                rows.append((case.name, statuses[case.name], data.count(b"\n")))
        changed_files += approved.write_if_changed(os.path.join(folder, "summary.txt"),
                                                   approved.summary_text(desktop, rows))
        if old_record is None or record_changes:
            changed_files += approved.write_if_changed(os.path.join(folder, "desktop.txt"), record)
        print(f"  {sum(1 for v in verdicts.values() if not v)} ok, "
              f"{sum(1 for v in verdicts.values() if v)} not ok; "
              f"{changed_files} file(s) changed in {os.path.relpath(folder, catalog.ROOT)}")
        return all_ok


def main(argv):
    build = os.environ.get("PROBES_BUILD_DIR", os.path.join(catalog.ROOT, "build"))
    no_build = "--no-build" in argv
    names = [word for word in argv if word != "--no-build"]
    programs = catalog.load()
    known = catalog.by_name(programs)
    for name in names:
        if name.startswith("-"):
            print(f"probes approve: unknown option {name}\n"
                  "usage: probes approve [--no-build] [NAME...]", file=sys.stderr)
            return 2
        if name not in known:
            print(f"probes approve: no program named '{name}' (see ./probes list)", file=sys.stderr)
            return 2
    chosen = [program for program in programs if not names or program.name in names]
    if not no_build:
        if subprocess.call([os.path.join(catalog.ROOT, "probes"), "build"]) != 0:
            print("probes approve: the build failed; nothing approved", file=sys.stderr)
            return 1
    all_ok = True
    for desktop in approved.DESKTOPS:
        cases = approved.all_cases(desktop, chosen)
        if cases:
            all_ok &= approve_desktop(desktop, cases, build, not names)
    if not all_ok:
        print("probes approve: some programs did not run ok; their approved outputs are kept")
    print("Review the changes with `git diff tests/approved` and commit them with the change "
          "that made them.")
    return 0 if all_ok else 1


if __name__ == "__main__":
    approved.stop_on_terminate()
    try:
        sys.exit(main(sys.argv[1:]))
    except KeyboardInterrupt:
        sys.exit(130)
