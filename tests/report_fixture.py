"""Runs programs on the display in DISPLAY into a results folder laid out as the
runner's (NAME.txt, NAME.stderr, desktop.txt, summary.txt, run.json), with
pictures unless --no-pictures: the report test's fixture, and a way to time
what pictures cost.

    tools/private-display [OPTIONS] -- python3 tests/report_fixture.py FOLDER [--no-pictures] [NAME...]

The programs are those of the build in PROBES_BUILD_DIR, else build/; no NAME runs
every program in the catalogue.
"""
import json
import os
import subprocess
import sys
import time

from probetest import DESKTOP_INFO, PROGRAMS, executable

from runner.checks import ROWS
from runner.checks.table import match_lines

TIME_LIMIT = 120


def run(folder, names, pictures=True, display_note="private"):
    os.makedirs(folder, exist_ok=True)
    desktop = subprocess.run([DESKTOP_INFO], capture_output=True,
                             text=True, check=True).stdout
    with open(os.path.join(folder, "desktop.txt"), "w", encoding="utf-8") as file:
        file.write(f"display: {display_note}\n")
        file.writelines(line + "\n" for line in desktop.splitlines() if not line.startswith("display:"))
    started = time.strftime("%Y-%m-%d %H:%M:%S")
    rows = []
    for name in names:
        program = PROGRAMS[name]
        env = dict(os.environ)
        env.pop("PROBE_KIT_PICTURES", None)
        if pictures and program.gui:
            env["PROBE_KIT_PICTURES"] = os.path.join(folder, name)
        start = time.monotonic()
        try:
            result = subprocess.run([executable(name), *program.arguments], env=env,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=TIME_LIMIT)
            status, out, err = result.returncode, result.stdout, result.stderr
        except subprocess.TimeoutExpired as expired:
            status, out, err = None, expired.stdout or b"", expired.stderr or b""
        seconds = time.monotonic() - start
        with open(os.path.join(folder, name + ".txt"), "wb") as file:
            file.write(out)
        if err:
            with open(os.path.join(folder, name + ".stderr"), "wb") as file:
                file.write(err)
        row = ROWS[name]
        failures = ["timed out"] if status is None else (
            [f"exit status {status}, expected {row.status}"] if status != row.status else [])
        failures += match_lines(row, out.decode("utf-8", "replace")) if status is not None else []
        rows.append({"name": name, "subsystem": program.subsystem, "status": status,
                     "lines": out.count(b"\n"), "seconds": round(seconds, 2),
                     "verdict": "failed" if failures else "ok", "reason": "; ".join(failures)})
    with open(os.path.join(folder, "run.json"), "w", encoding="utf-8") as file:
        json.dump({"started": started, "display": display_note, "programs": rows}, file, indent=1)
    with open(os.path.join(folder, "summary.txt"), "w", encoding="utf-8") as file:
        file.write(f"# {started}  display: {display_note}\n")
        file.write(f"{'probe':<28} {'status':>6} {'lines':>6} {'seconds':>8}  note\n")
        for row in rows:
            line = f"{row['name']:<28} {str(row['status']):>6} {row['lines']:>6} {row['seconds']:>8.2f}"
            file.write(line + (f"  {row['reason']}" if row["reason"] else "") + "\n")
    return rows


if __name__ == "__main__":
    arguments = sys.argv[1:]
    with_pictures = "--no-pictures" not in arguments
    arguments = [argument for argument in arguments if argument != "--no-pictures"]
    if not arguments:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    out_dir, *chosen = arguments
    chosen = chosen or list(PROGRAMS)
    for summary in run(out_dir, chosen, with_pictures, os.environ.get("FIXTURE_DISPLAY", "private")):
        print(f"{summary['name']:<28} {summary['status']} {summary['seconds']:.2f} {summary['reason']}")
