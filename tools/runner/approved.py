"""Approved outputs: what every program printed on the fixed private desktops when its
output was last approved, kept in tests/approved/<desktop>/ and compared byte for byte.

A desktop folder holds, like a results folder of `probes run` (so `probes compare`
reads it):
  desktop.txt   the desktop record the outputs were made on;
  summary.txt   one row per case: its name, exit status and line count;
  <case>.txt    the case's standard output, byte for byte.

A case is one program run: the program with its catalogue arguments (named like the
program), or one of the further argument vectors or environments the tests use
(named PROGRAM.LABEL).

    python3 -m runner.approved run [--progress] OUT BUILD RUNS CASE...   (on a private display)
runs the cases there RUNS times each and writes OUT/<case>.txt, OUT/desktop.txt and
OUT/runs.json; `on_desktop()` starts that on a private display.
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from typing import Dict, Tuple

from runner import catalog, results

ROOT = catalog.ROOT
APPROVED = os.path.join(ROOT, "tests", "approved")
PRIVATE_DISPLAY = os.path.join(ROOT, "tools", "private-display")
TIME_LIMIT = 120  # seconds; only stops a program that would never end by itself
# A record line that names the display, not the desktop.
NOT_RECORDED = ("display",)


@dataclass(frozen=True)
class Desktop:
    name: str
    options: Tuple[str, ...]
    window_manager: bool


DESKTOPS = (Desktop("default", (), True), Desktop("no_wm", ("--no-wm",), False))


@dataclass(frozen=True)
class Case:
    name: str
    program: catalog.Program
    arguments: Tuple[str, ...]
    status: int = None  # None: the status of the program's row
    checked: bool = True  # the output must hold the program's row
    # Environment variables set to folders made fresh for each run: variable ->
    # (path below the run's folder, sub-folders made in it, or None to leave it
    # missing). The run's folder is written as <folder> in the output.
    folders: Dict[str, Tuple[str, object]] = field(default_factory=dict)


FOLDER_MARK = b"<folder>"
TEMPLATES = os.path.join("nerix", "10.0", "template")

# Further runs the tests already make, with what each must end with.
BARCODE_CASES = [
    # label, arguments, status, holds the row's format
    ("qr-1", ("qr", "1", "Nerix"), 0, True),
    ("microqr-1", ("microqr", "1", "Nerix"), 0, True),
    ("datamatrix-0", ("datamatrix", "0", "Nerix"), 0, True),
    ("code128-0", ("code128", "0", "Nerix"), 0, True),
    ("code39-0", ("code39", "0", "NERIX"), 0, True),
    ("code39-umlaut", ("code39", "1", "Gr\u00fc\u00dfe"), 0, False),  # an ERROR line
    ("qr-too-long", ("qr", "1", "A" * 8000), 0, False),  # an ERROR line
    ("qr-eci", ("qr", "1", "a" * 15 + "\u00e9"), 0, True),
    ("datamatrix-eci", ("datamatrix", "0", "\u00e9" * 8), 0, True),
    ("microqr-no-eci", ("microqr", "1", "a" * 14 + "\u00e9"), 0, True),
    ("unknown-kind", ("QR", "1", "Nerix"), 2, False),
    ("too-few-arguments", ("qr", "1"), 2, False),
]
# NERIX_DOCUMENTS_HOME: a folder with the templates levels, one without, a missing
# one, unset. The home and data folders are pinned too, as the program prints them.
DATA_HOME = {"HOME": ("home", ""), "XDG_DATA_HOME": ("data", None)}
DOCUMENTS_CASES = [
    ("documents-prepared", {"NERIX_DOCUMENTS_HOME": ("prepared", TEMPLATES)}),
    ("documents-bare", {"NERIX_DOCUMENTS_HOME": ("bare", "")}),
    ("documents-missing", {"NERIX_DOCUMENTS_HOME": ("missing", None)}),
]


def cases_of(program, desktop):
    """The cases of one program on one desktop (the oracles need no display, so
    they have none on the desktop without a window manager)."""
    if not program.gui and not desktop.window_manager:
        return []
    if program.name == "barcode_matrix_dump":
        return [Case(program.name, program, program.arguments)] + [
            Case(f"{program.name}.{label}", program, arguments, status, checked)
            for label, arguments, status, checked in BARCODE_CASES]
    if program.name == "save_dialog_defaults":
        return [Case(program.name, program, program.arguments, folders=DATA_HOME)] + [
            Case(f"{program.name}.{label}", program, program.arguments,
                 folders={**DATA_HOME, **folders})
            for label, folders in DOCUMENTS_CASES]
    return [Case(program.name, program, program.arguments)]


def all_cases(desktop, programs):
    return [case for program in programs for case in cases_of(program, desktop)]


def folder_of(desktop):
    return os.path.join(APPROVED, desktop.name)


# ---------------------------------------------------------------------------------
# Running cases

def run_case(case, build, env):
    """One run: (status or "timed out", stdout bytes with the run's folder marked)."""
    env = dict(env)
    with tempfile.TemporaryDirectory(prefix="approved-case.") as work:
        work = os.path.realpath(work)
        for variable, (below, made) in case.folders.items():
            path = os.path.join(work, below)
            if made is not None:
                os.makedirs(os.path.join(path, made))
            env[variable] = path
        try:
            done = subprocess.run([case.program.executable(build), *case.arguments],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, env=env, timeout=TIME_LIMIT)
            status, out = done.returncode, done.stdout
        except subprocess.TimeoutExpired as expired:
            status, out = "timed out", expired.stdout or b""
        if case.folders:
            out = out.replace(work.encode(), FOLDER_MARK)
    return status, out


def run_inside(out, build, runs, names, progress=False):
    """On the display already set up: the desktop record and every named case, `runs`
    times each. Writes out/<case>.txt (the first run), out/desktop.txt and
    out/runs.json ({case: {"statuses": [...], "same": bool}})."""
    with open(os.path.join(out, "desktop.txt"), "wb") as record:
        done = subprocess.run([os.path.join(build, "tools", "desktop_info")],
                              stdin=subprocess.DEVNULL, stdout=record, timeout=TIME_LIMIT)
    if done.returncode != 0:
        print("approved: tools/desktop_info could not describe the desktop", file=sys.stderr)
        return 1
    wanted = set(names)
    cases = [case for desktop in DESKTOPS for case in all_cases(desktop, catalog.load())]
    runs_of = {}
    for case in {case.name: case for case in cases if case.name in wanted}.values():
        if progress:
            print(f"  running   {case.name}", flush=True)
        statuses, outputs = [], []
        for _ in range(runs):
            status, output = run_case(case, build, os.environ)
            statuses.append(status)
            outputs.append(output)
        with open(os.path.join(out, case.name + ".txt"), "wb") as file:
            file.write(outputs[0])
        runs_of[case.name] = {"statuses": statuses,
                              "same": all(output == outputs[0] for output in outputs)}
    with open(os.path.join(out, "runs.json"), "w", encoding="utf-8") as file:
        json.dump(runs_of, file)
    return 0


def on_desktop(desktop, cases, build, runs, out, progress=False):
    """Runs the cases on a private display of the desktop's kind, into `out`, naming
    each case as it starts when `progress`, quietly otherwise. Returns
    {case: {"statuses", "same"}}; raises RuntimeError when the display could not be
    made or described."""
    command = [PRIVATE_DISPLAY, *desktop.options, "--", sys.executable, "-m", "runner.approved",
               "run", out, build, str(runs), *[case.name for case in cases]]
    if progress:
        command.insert(command.index("run") + 1, "--progress")
    env = dict(os.environ)
    env["PYTHONPATH"] = os.path.join(ROOT, "tools")
    # What the programs write on standard error (toolkit warnings) is no output here.
    display = subprocess.Popen(command, stdin=subprocess.DEVNULL, env=env,
                               stdout=None if progress else subprocess.PIPE,
                               stderr=subprocess.STDOUT if not progress else None)
    try:
        printed, _ = display.communicate()
    except BaseException:
        # Interrupted: the display tears down its servers and the run on a TERM.
        display.terminate()
        display.wait()
        raise
    if display.returncode != 0 or not os.path.isfile(os.path.join(out, "runs.json")):
        printed = "" if progress else ":\n" + printed.decode("utf-8", "replace")
        raise RuntimeError(f"the private display ({' '.join(desktop.options) or 'default'}) "
                           f"failed with status {display.returncode}{printed}")
    with open(os.path.join(out, "runs.json"), encoding="utf-8") as file:
        return json.load(file)


def display_line(desktop):
    return "display: private" + "".join(" " + option for option in desktop.options)


def record_of(folder, desktop):
    """desktop.txt of a run made by on_desktop, with its display named as approved."""
    with open(os.path.join(folder, "desktop.txt"), encoding="utf-8") as file:
        lines = [line for line in file.read().splitlines() if not line.startswith("display:")]
    return "\n".join([display_line(desktop)] + lines) + "\n"


# ---------------------------------------------------------------------------------
# Reading the approved folder and telling differences

def read_record(text):
    pairs = (line.split(": ", 1) for line in text.splitlines() if ": " in line)
    return {key: value for key, value in pairs if key not in NOT_RECORDED}


def record_differences(approved_text, current_text):
    """Lines naming each desktop setting that differs, approved -> this machine."""
    approved, current = read_record(approved_text), read_record(current_text)
    return [f"{key}: {approved.get(key, '(none)')} -> {current.get(key, '(none)')}"
            for key in list(approved) + [key for key in current if key not in approved]
            if approved.get(key) != current.get(key)]


def read_summary(folder):
    """{case: status} from an approved folder's summary.txt ({} when there is none)."""
    path = os.path.join(folder, "summary.txt")
    statuses = {}
    if not os.path.isfile(path):
        return statuses
    with open(path, encoding="utf-8") as file:
        for line in file.read().splitlines()[2:]:
            words = line.split()
            if len(words) == 3:
                statuses[words[0]] = int(words[1])
    return statuses


def summary_text(desktop, rows):
    """summary.txt of an approved folder; rows are (case, status, lines) in order."""
    out = [f"# approved outputs  {display_line(desktop)}",
           f"{'case':<44} {'status':>6} {'lines':>6}"]
    out += [f"{name:<44} {status:>6} {lines:>6}" for name, status, lines in rows]
    return "\n".join(out) + "\n"


def read_bytes(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def write_if_changed(path, data):
    """Writes the file whole (through a temporary file) unless it holds `data`
    already; returns whether it changed."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    if read_bytes(path) == data:
        return False
    os.makedirs(os.path.dirname(path), exist_ok=True)
    results.write_whole(path, data)
    return True


def output_differences(approved, current):
    """`probes compare`'s lines for two outputs: each number that changed with its
    difference, lines that differ otherwise as - and +."""
    from runner import compare

    def lines(data):
        return data.decode("utf-8", "replace").split("\n")
    return compare.line_differences(lines(approved), lines(current))


def changed_lines(differences):
    """How many lines of the approved output the differences change or remove."""
    return sum(1 for line in differences if line[6:7] != "+")


def stop_on_terminate():
    """A TERM ends the process through its clean-up (temporary folders, children)."""
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))


def main(argv):
    stop_on_terminate()
    progress = argv[1:2] == ["--progress"]
    if progress:
        del argv[1]
    if len(argv) >= 4 and argv[0] == "run":
        out, build, runs = argv[1], argv[2], int(argv[3])
        return run_inside(out, build, runs, argv[4:], progress)
    print("usage: python3 -m runner.approved run OUT BUILD RUNS CASE...", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
