"""Results folders: what they hold, how they are written and read.

Longer than most modules: every file of a folder, its lock, joining runs and the commit
that measured them obey the same rules (plain names, paths inside the folder, files
written whole or not at all), which live here once.

A run's folder (one desktop) holds desktop.txt, summary.txt and run.json, and per
program <program>.txt (its standard output), <program>.stderr, pictures
<program>.<n>.png with their widgets <program>.<n>.widgets.json, and values.json,
values.csv and, with --repeat, unstable.txt. A matrix run's root holds matrix.txt,
naming its desktop folders in order, each a run's folder. `probes report` adds
report.html, report-diff/ and the constants files. Nothing else belongs there.

Every file appears only once complete (written under a temporary name, then
renamed). A folder is read whole or refused with an error naming the file: every
name read from a folder (a desktop in matrix.txt, a program in run.json) is a
plain name, and every path resolves inside the folder it belongs to.
"""
import fcntl
import functools
import json
import os
import re
import shutil
import subprocess
import time
from dataclasses import dataclass, field
from typing import List, Optional

from .. import files

DESKTOP = "desktop.txt"
SUMMARY = "summary.txt"
RUN = "run.json"
MATRIX = "matrix.txt"
UNSTABLE = "unstable.txt"
VALUES_JSON = "values.json"
VALUES_CSV = "values.csv"
REPORT = "report.html"
REPORT_DIFF = "report-diff"
CONSTANTS = ("constants.csv", "constants.json", "constants.h")
# The files a run or a report writes at the top of a desktop's folder, and at a matrix run's root.
RUN_FILES = (DESKTOP, SUMMARY, RUN, UNSTABLE, VALUES_JSON, VALUES_CSV, REPORT) + CONSTANTS
MATRIX_FILES = (MATRIX, REPORT) + CONSTANTS
TEMPORARY_SUFFIX = ".partial"
# What an approved folder's record says where a run's says when it started.
APPROVED = "approved outputs"
# A program's files: its output, its standard error, its pictures and their widgets.
_PROGRAM_FILE = re.compile(r"(?P<program>[a-z][a-z0-9_]*(?:\.[A-Za-z0-9_-]+)?)"
                           r"(?:\.txt|\.stderr|\.(?P<number>[1-9][0-9]{0,3})\.(?:png|widgets\.json))")
# Names that become paths: no "." or "..", no "/", no leading "-" or ".".
_PLAIN_NAME = re.compile(r"[A-Za-z0-9_][A-Za-z0-9._-]{0,99}")
# Far above anything a run writes; a larger file is no results file.
MAX_RECORD_BYTES = 4 * 1024 * 1024
# What a run keeps of a program's output, per stream.
MAX_OUTPUT_BYTES = 16 * 1024 * 1024
MAX_DESKTOPS = 100


class ResultsError(RuntimeError):
    """The results cannot be written: a folder that refuses files, a full disk."""


class FolderError(ValueError):
    """A folder that is not a results folder, or a damaged one: names the file."""


def _describe(error, path):
    return f"cannot write {path}: {error.strerror or error}"


def is_plain_name(name):
    return isinstance(name, str) and bool(_PLAIN_NAME.fullmatch(name)) and ".." not in name


def program_file(name):
    """The program (or case) a file of a run's folder belongs to, or None."""
    match = _PROGRAM_FILE.fullmatch(name)
    return match.group("program") if match else None


def inside(folder, name):
    """The path of `name` in `folder`, refused when the name is no plain name or the
    path (a symbolic link) leads out of the folder."""
    if not is_plain_name(name):
        raise FolderError(f"{folder}: '{name}' is no plain file name")
    path = os.path.join(folder, name)
    real, home = os.path.realpath(path), os.path.realpath(folder)
    if os.path.lexists(path) and os.path.dirname(real) != home:
        raise FolderError(f"{path} leads out of {folder}")
    return path


# ---------------------------------------------------------------------------
# Writing.

def write_whole(path, data):
    """Writes `data` (bytes or str) to `path` under a temporary name first."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    folder, name = os.path.split(path)
    temporary = os.path.join(folder, "." + name + TEMPORARY_SUFFIX)
    try:
        with open(temporary, "wb") as file:
            file.write(data)
        os.replace(temporary, path)
    except OSError as error:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise ResultsError(_describe(error, path)) from error


def write_json(path, value):
    write_whole(path, json.dumps(value, indent=1) + "\n")


@dataclass
class Entry:
    """One program's (or case's) line of a run: how it ended and its verdict."""
    name: str
    subsystem: str = ""
    status: Optional[int] = None
    lines: Optional[int] = None
    seconds: Optional[float] = None
    reason: str = "not run"
    windows: Optional[int] = None  # top-level windows a GUI program showed, as its kit saw
    notes: List[str] = field(default_factory=list)  # what its row's notes say, never a failure

    @property
    def verdict(self):
        return "failed" if self.reason else "ok"

    def row(self):
        def shown(value, form="{}"):
            return "-" if value is None else form.format(value)
        return "{:<28} {:>6} {:>6} {:>8}  {}".format(
            self.name, shown(self.status), shown(self.lines), shown(self.seconds, "{:.2f}"),
            ("ok" if not self.reason else "failed: " + self.reason)
            + "".join(f" (note: {note})" for note in self.notes))

    def record(self):
        record = {"name": self.name, "subsystem": self.subsystem, "status": self.status,
                  "lines": self.lines,
                  "seconds": None if self.seconds is None else round(self.seconds, 2),
                  "verdict": self.verdict, "reason": self.reason}
        if self.windows is not None:
            record["windows"] = self.windows
        if self.notes:
            record["notes"] = list(self.notes)
        return record


# The suite's own folder: the commit a run measured with is read from its git.
SUITE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
_COMMIT = re.compile(r"[0-9a-f]{40}(?:[0-9a-f]{24})?")


@functools.lru_cache(maxsize=None)
def suite_origin(root=SUITE_ROOT):
    """{"commit": the suite's commit or None, "local_changes": whether tracked files
    differ from it (None when unknown)}: where a run's numbers came from. Asked once
    a process: a run's desktops all measure with the code it started with."""
    def git(*arguments):
        try:
            # Read only: no hook, no monitor; a checkout owned by another user still answers.
            done = subprocess.run(["git", "-c", "core.fsmonitor=false", "-c", "safe.directory=*", "-C", root,
                                   *arguments], capture_output=True, text=True,
                                  timeout=20, stdin=subprocess.DEVNULL)
        except (OSError, subprocess.SubprocessError):
            return None
        return done.stdout if done.returncode == 0 else None
    # The suite's own checkout only: a copy of it inside another repository is none.
    answer = (git("rev-parse", "--show-toplevel", "--verify", "HEAD") or "").split("\n")
    commit = answer[1].strip() if len(answer) > 1 else ""
    if not _COMMIT.fullmatch(commit) or os.path.realpath(answer[0]) != os.path.realpath(root):
        return {"commit": None, "local_changes": None}
    status = git("status", "--porcelain", "--untracked-files=no")
    return {"commit": commit, "local_changes": None if status is None else bool(status.strip())}


@dataclass
class RunRecord:
    """run.json and summary.txt of one desktop: the same facts in two forms. `suite`
    is suite_origin() of the run (None in a run.json written before it was kept)."""
    started: str
    display: str
    entries: List[Entry] = field(default_factory=list)
    suite: Optional[dict] = None

    def summary(self):
        lines = [f"# {self.started}  display: {self.display}",
                 "{:<28} {:>6} {:>6} {:>8}  {}".format("probe", "status", "lines", "seconds", "verdict")]
        return "\n".join(lines + [entry.row() for entry in self.entries]) + "\n"

    def document(self):
        found = {"started": self.started, "display": self.display}
        if self.suite is not None:
            found["suite"] = self.suite
        return found | {"programs": [entry.record() for entry in self.entries]}

    def failures(self):
        return [entry for entry in self.entries if entry.reason]

    def by_name(self):
        return {entry.name: entry for entry in self.entries}


def write_run(folder, record):
    if record.suite is None:
        record.suite = dict(suite_origin())
    write_whole(os.path.join(folder, SUMMARY), record.summary())
    write_json(os.path.join(folder, RUN), record.document())


def write_matrix(folder, names):
    write_whole(os.path.join(folder, MATRIX), "".join(name + "\n" for name in names))


def join(folder, names=(), mixed=False):
    """Makes `folder` a matrix run's root over runs made apart (a CI matrix's jobs,
    each a results folder inside it): writes matrix.txt naming `names` in order, or
    every subfolder holding a run, by name. Returns the names; FolderError when one
    is no plain name or no run's folder, when `folder` is a run itself, or when the
    runs were measured by different commits of the suite (unless `mixed`)."""
    if not os.path.isdir(folder):
        raise FolderError(f"{folder} is no folder")
    if is_run(folder):
        raise FolderError(f"{folder} holds a run itself; join the runs in a folder of their own")
    if not names:
        names = sorted(name for name in os.listdir(folder)
                       if is_plain_name(name) and os.path.isdir(os.path.join(folder, name))
                       and not os.path.islink(os.path.join(folder, name)) and is_run(os.path.join(folder, name)))
        if not names:
            raise FolderError(f"{folder} holds no results folder of a run")
    if len(names) > MAX_DESKTOPS:
        raise FolderError(f"at most {MAX_DESKTOPS} desktops, not {len(names)}")
    for name in names:
        if not is_plain_name(name):
            raise FolderError(f"'{name}' is no desktop name (letters, digits, . _ -, not starting "
                              "with - or .)")
        path = inside(folder, name)
        if not os.path.isdir(path) or os.path.islink(path) or not is_run(path):
            raise FolderError(f"{path} is no results folder of a run")
        read_run(path)  # whole, or refused naming the file
    if len(set(names)) != len(names):
        raise FolderError("a desktop is named twice")
    refuse_mixed_commits([(name, inside(folder, name)) for name in names], mixed)
    write_matrix(folder, names)
    return list(names)


# ---------------------------------------------------------------------------
# Reading.

def read_bounded(path, what=None, limit=MAX_RECORD_BYTES):
    """A results file's bytes; FolderError naming it when it is missing, no regular
    file, or larger than `limit` (far beyond any such file the runner writes)."""
    try:
        return files.read_bounded(path, limit)
    except files.ReadError as error:
        raise FolderError({
            files.NOT_A_FILE: f"{path} is not a file",
            files.MISSING: f"{path} is missing" + (f" ({what})" if what else ""),
            files.TOO_LARGE: f"{path} is larger than any results file ({limit} bytes)",
        }.get(error.kind, f"cannot read {path}: {error.reason}")) from None


def read_text(path):
    return read_bounded(path).decode("utf-8", "replace")


def read_output(path):
    """A program's output, as much as a run keeps of one."""
    return read_bounded(path, limit=MAX_OUTPUT_BYTES).decode("utf-8", "replace")


def _number(value, path, key, kinds=(int,)):
    if value is None or (isinstance(value, kinds) and not isinstance(value, bool)):
        return value
    raise FolderError(f"{path} is damaged ('{key}' is not a number)")


def read_run(folder):
    """The RunRecord of a run's folder, read whole from run.json (summary.txt must be
    there too); FolderError naming the file when either is missing or damaged."""
    path = os.path.join(folder, RUN)
    data = read_bounded(path, "not a results folder of probes run, or an interrupted one")
    read_bounded(os.path.join(folder, SUMMARY), "not a results folder of probes run")
    try:
        document = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        raise FolderError(f"{path} is damaged ({error})") from None
    if not isinstance(document, dict) or not isinstance(document.get("programs"), list):
        raise FolderError(f"{path} is damaged (no list of programs)")
    entries = []
    for item in document["programs"]:
        if not isinstance(item, dict) or not is_plain_name(item.get("name")):
            raise FolderError(f"{path} is damaged (a program without a plain name)")
        reason = item.get("reason") or ""
        verdict = item.get("verdict")
        if verdict not in ("ok", "failed") or not isinstance(reason, str) or (verdict == "ok") != (not reason):
            raise FolderError(f"{path} is damaged ({item['name']}: verdict {verdict!r})")
        notes = item.get("notes", [])
        if not isinstance(notes, list) or not all(isinstance(note, str) for note in notes):
            raise FolderError(f"{path} is damaged ({item['name']}: notes are not texts)")
        entries.append(Entry(item["name"], str(item.get("subsystem") or ""),
                             _number(item.get("status"), path, "status"),
                             _number(item.get("lines"), path, "lines"),
                             _number(item.get("seconds"), path, "seconds", (int, float)), reason,
                             _number(item.get("windows"), path, "windows"), notes))
    suite = document.get("suite")
    if suite is not None and not (
            isinstance(suite, dict) and (suite.get("commit") is None or _COMMIT.fullmatch(str(suite["commit"])))
            and suite.get("local_changes") in (None, True, False)):
        raise FolderError(f"{path} is damaged (suite {_short(suite)})")
    if suite is not None:
        suite = {"commit": suite.get("commit"), "local_changes": suite.get("local_changes")}
    return RunRecord(str(document.get("started") or ""), str(document.get("display") or ""), entries,
                     suite)


def _short(value):
    text = json.dumps(value)
    return text if len(text) <= 60 else text[:57] + "..."


def commit_text(suite):
    """A run's commit in words: its first 12 digits, with local changes, or unknown."""
    if not suite or not suite.get("commit"):
        return "an unknown commit"
    return suite["commit"][:12] + (" with local changes" if suite.get("local_changes") else "")


def mixed_commits(named_folders):
    """[(name, commit text)] of desktops measured by different known commits of the
    suite, [] when they agree (a run that recorded none is not held against them;
    local changes are said, not refused: their files are not kept)."""
    origins = [(name, read_run(folder).suite or {}) for name, folder in named_folders]
    known = {suite.get("commit") for _, suite in origins if suite.get("commit")}
    if len(known) < 2:
        return []
    return [(name, commit_text(suite)) for name, suite in origins]


def refuse_mixed_commits(named_folders, accept, option="--mixed-commits"):
    """FolderError naming the commits when the desktops were measured by different
    commits and `accept` is false; else the [(name, commit text)] to mark."""
    mixed = mixed_commits(named_folders)
    if mixed and not accept:
        listed = ", ".join(f"{name} {text}" for name, text in mixed)
        raise FolderError(f"the desktops were measured by different commits of the suite ({listed}): a "
                          f"difference between them may be the code's, not the desktop's; give {option} "
                          "to accept them, marked")
    return mixed


def is_run(folder):
    return os.path.isfile(os.path.join(folder, RUN)) or os.path.isfile(os.path.join(folder, SUMMARY))


def holds_results(folder):
    """Whether a run of ours wrote here (whole, or until it was stopped)."""
    return is_matrix(folder) or any(os.path.isfile(os.path.join(folder, name))
                                    for name in (DESKTOP, SUMMARY, RUN))


def is_approved(folder):
    """Whether `folder` holds approved outputs (which `probes approve` alone writes,
    in the shape of a run's results, its record marked APPROVED)."""
    try:
        with open(os.path.join(folder, SUMMARY), "rb") as file:
            first = file.readline(256)
    except OSError:
        return False
    return first.startswith(f"# {APPROVED}  ".encode())


def is_matrix(folder):
    return os.path.isfile(os.path.join(folder, MATRIX))


def desktops(folder):
    """[(name, path)] of a matrix run's desktops in matrix.txt's order, each a plain
    name of a folder inside the root; FolderError when one is not."""
    path = os.path.join(folder, MATRIX)
    names = [line.strip() for line in read_text(path).splitlines()
             if line.strip() and not line.lstrip().startswith("#")]
    if not names:
        raise FolderError(f"{path} names no desktop")
    if len(names) > MAX_DESKTOPS:
        raise FolderError(f"{path} names more than {MAX_DESKTOPS} desktops")
    found = []
    for name in names:
        if not is_plain_name(name):
            raise FolderError(f"{path}: '{name}' is no desktop name")
        desktop = inside(folder, name)
        if not os.path.isdir(desktop) or os.path.islink(desktop):
            raise FolderError(f"{path} names '{name}', which is no folder of {folder}")
        found.append((name, desktop))
    return found


def outputs(folder, record):
    """{program: path of its output} for the programs of a run that left one."""
    found = {}
    for entry in record.entries:
        path = inside(folder, entry.name + ".txt")
        if os.path.isfile(path):
            found[entry.name] = path
    return found


def describe_desktop(folder):
    """desktop.txt as {key: value}; {} when there is none."""
    path = os.path.join(folder, DESKTOP)
    if not os.path.isfile(path):
        return {}
    pairs = (line.split(": ", 1) for line in read_text(path).splitlines() if ": " in line)
    return {key: value for key, value in pairs}


# ---------------------------------------------------------------------------
# Making a folder ready, and keeping it.

def default_folder(root):
    """A new folder results/<date>-<time>, with a suffix when another run took
    that name in the same second; made here, so no two runs share one."""
    base = os.path.join(root, "results", time.strftime("%Y%m%d-%H%M%S"))
    try:
        os.makedirs(os.path.dirname(base), exist_ok=True)
    except OSError as error:
        raise ResultsError(_describe(error, os.path.dirname(base))) from error
    for index in range(1, 1000):
        path = base if index == 1 else f"{base}-{index}"
        try:
            os.mkdir(path)
            return path
        except FileExistsError:
            continue
        except OSError as error:
            raise ResultsError(_describe(error, path)) from error
    raise ResultsError(f"cannot make a new results folder beside {base}")


def _foreign(folder, programs, depth=0):
    """The first thing in `folder` that no run or report of ours wrote, or None."""
    try:
        names = sorted(os.listdir(folder))
    except OSError as error:
        return f"{folder} ({error.strerror})"
    matrix = []
    if MATRIX in names and depth == 0:
        try:
            matrix = [name for name, _ in desktops(folder)]
        except FolderError:
            return os.path.join(folder, MATRIX)
    for name in names:
        path = os.path.join(folder, name)
        if _ours_aside(name, programs):
            continue  # what an interrupted write of ours left
        if os.path.islink(path):
            return path
        if name in matrix or name == REPORT_DIFF:
            if not os.path.isdir(path):
                return path
            inner = _foreign(path, programs, depth + 1) if name in matrix else _foreign_diffs(path)
            if inner:
                return inner
            continue
        if os.path.isdir(path):
            return path
        if name in (RUN_FILES if not matrix else MATRIX_FILES):
            continue
        if not matrix and program_file(name) and program_file(name).split(".")[0] in programs:
            continue
        return path
    return None


def _foreign_diffs(folder):
    """report-diff/ holds a folder per desktop, and in it difference pictures."""
    for desktop in sorted(os.listdir(folder)):
        path = os.path.join(folder, desktop)
        if os.path.islink(path) or not os.path.isdir(path):
            return path
        for name in sorted(os.listdir(path)):
            if not re.fullmatch(r"[a-z][a-z0-9_]*(\.[A-Za-z0-9_-]+)?\.[0-9]+\.png", name) \
                    or not os.path.isfile(os.path.join(path, name)):
                return os.path.join(path, name)
    return None


def _ours_aside(name, programs):
    """A file written aside by an interrupted write of ours: .<name>.partial by the
    runner, <program>.<n>.png.partial by the kit."""
    if not name.endswith(TEMPORARY_SUFFIX):
        return False
    stem = name[:-len(TEMPORARY_SUFFIX)]
    return stem.startswith(".") or (program_file(stem) or "").split(".")[0] in programs


def refusal(folder, overwrite, programs):
    """Why the runner must not write into `folder`, or None. `programs` are the
    names of the catalogue's programs, whose files a run writes."""
    if os.path.islink(folder) and not os.path.exists(folder):
        return f"--out {folder} is a symbolic link that leads nowhere"
    if not os.path.exists(folder):
        parent = os.path.dirname(os.path.abspath(folder))
        while not os.path.exists(parent):
            parent = os.path.dirname(parent)
        if not os.path.isdir(parent) or not os.access(parent, os.W_OK | os.X_OK):
            return f"--out {folder} cannot be made: {parent} is not a folder we may write"
        return None
    if not os.path.isdir(folder):
        return f"--out {folder} is not a folder"
    if not os.access(folder, os.W_OK | os.X_OK):
        return f"--out {folder} is a folder we may not write"
    if not os.listdir(folder):
        return None
    if not holds_results(folder):
        return f"--out {folder} holds files that are not results of probes run; name another folder"
    if is_approved(folder):
        return f"--out {folder} holds approved outputs, which only probes approve writes; name another folder"
    if not overwrite:
        return f"--out {folder} already holds results; add --overwrite to replace them"
    foreign = _foreign(folder, set(programs))
    if foreign:
        return (f"--out {folder} holds {foreign}, which no run wrote; --overwrite replaces only "
                "results: move it away or name another folder")
    return None


def _clear(folder, programs):
    """Removes what a run or a report of ours wrote in `folder` (checked by refusal)."""
    names = os.listdir(folder)
    matrix = [name for name, _ in desktops(folder)] if MATRIX in names else []
    for name in names:
        path = os.path.join(folder, name)
        if name in matrix:
            _clear(path, programs)
            os.rmdir(path)
        elif name == REPORT_DIFF:
            shutil.rmtree(path)
        elif name in RUN_FILES or name in MATRIX_FILES or _ours_aside(name, programs) or \
                (program_file(name) or "").split(".")[0] in programs:
            os.unlink(path)


def prepare(folder, overwrite, programs=()):
    """Makes `folder` ready and empty (removing a run's results there when
    `overwrite`; refusal() has checked it holds nothing else), and proves that
    files can be written there."""
    try:
        if overwrite and os.path.isdir(folder):
            foreign = _foreign(folder, set(programs))
            if foreign:
                raise ResultsError(f"{folder} holds {foreign}, which no run wrote; nothing removed")
            _clear(folder, set(programs))
        os.makedirs(folder, exist_ok=True)
    except OSError as error:
        raise ResultsError(_describe(error, folder)) from error
    write_whole(os.path.join(folder, ".write-test"), b"\n")
    try:
        os.unlink(os.path.join(folder, ".write-test"))
    except OSError as error:
        raise ResultsError(_describe(error, folder)) from error


class Lock:
    """A results folder in use: a second run (or report) into it is refused at once.
    The lock is the kernel's (flock on the folder itself), so it ends with its
    holder however that ends, and leaves no file behind."""

    def __init__(self, folder):
        self.folder = folder
        self._fd = None

    def __enter__(self):
        try:
            self._fd = os.open(self.folder, os.O_RDONLY | os.O_DIRECTORY)
            fcntl.flock(self._fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            os.close(self._fd)
            raise FolderError(f"{self.folder} is in use by another run of probes; "
                              "wait for it or name another folder") from None
        except OSError as error:
            if self._fd is not None:
                os.close(self._fd)
            raise ResultsError(f"cannot use {self.folder}: {error.strerror or error}") from None
        return self

    def __exit__(self, *exception):
        os.close(self._fd)


def remove_pictures(folder, program):
    """Removes a program's pictures and widgets of a run that does not count."""
    for name in os.listdir(folder):
        match = _PROGRAM_FILE.fullmatch(name.removesuffix(TEMPORARY_SUFFIX))
        if match and match.group("program") == program and match.group("number"):
            try:
                os.unlink(os.path.join(folder, name))
            except OSError:
                pass


def remove_temporary(folder):
    """Removes what an interrupted write may have left (the kit's pictures are
    written aside as <name>.partial too)."""
    try:
        names = os.listdir(folder)
    except OSError:
        return
    for name in names:
        if name.endswith(TEMPORARY_SUFFIX) or name == ".write-test":
            try:
                os.unlink(os.path.join(folder, name))
            except OSError:
                pass
