"""A program's verdict: its run held against its row in the output-check table
(runner/checks/): exit status, every line's format in order, and the relations
between lines that hold on any desktop."""
import signal
from dataclasses import dataclass
from typing import Optional

from ..checks import ROWS
from ..checks.table import match_lines, read_values, take_notes  # noqa: F401

# Signals a program raises on itself when it goes wrong, as against being stopped.
CRASH_SIGNALS = {signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT,
                 signal.SIGTRAP, signal.SIGSYS}


@dataclass
class Run:
    """One run of a program as the runner saw it end."""
    status: Optional[int]   # the exit status, or None when a signal ended it
    signal: Optional[int]   # the signal that ended it
    stdout: bytes
    stderr: bytes
    seconds: float
    timed_out: bool = False
    too_much: bool = False  # stopped for printing more than the runner keeps
    not_started: str = ""   # why the system would not start it
    record: Optional[dict] = None  # a GUI program's record from the probe kit
    record_error: str = ""         # or why there is none

    @property
    def lines(self):
        return self.stdout.count(b"\n") + (0 if self.stdout.endswith(b"\n") or not self.stdout else 1)


def escaped(text):
    """Text with every control character written as a visible escape."""
    return "".join(character if character.isprintable() or character == " "
                   else repr(character)[1:-1] for character in text)


def first_line(data):
    for line in data.decode("utf-8", "replace").splitlines():
        if line.strip():
            return escaped(line.strip())
    return ""


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"signal {number}"


def judge(name, run, timeout, window_manager=True, default_desktop=True, status=None, checked=True):
    """The reason `run` of program `name` failed, or "" when it is ok: it must end
    with `status` (None: its row's) and, when `checked`, print what its row says.
    Away from the default private desktop (`default_desktop` false) the relations
    that hold there only (a screen size, every dialog fitting the screen) are not
    checked."""
    if run.not_started:
        return f"could not start: {escaped(run.not_started)}"
    if run.timed_out:
        return f"timed out after {timeout} s"
    if run.too_much:
        return "printed more than the runner keeps; stopped"
    if run.signal is not None:
        kind = "crashed" if run.signal in CRASH_SIGNALS else "killed"
        return f"{kind} ({signal_name(run.signal)})"
    row = ROWS.get(name)
    if row is None:
        return "no row in the output-check table"
    if not default_desktop:
        row = row.on_any_desktop()
    if not window_manager:
        row = row.without_window_manager()
    expected = row.status if status is None else status
    failures = match_lines(row, run.stdout.decode("utf-8", "replace")) if checked else []
    if not run.stdout and (failures or run.status != expected):
        why = first_line(run.stderr) or f"exit status {run.status} and no output"
        return f"could not start: {why}"
    if run.status != expected:
        return f"exit status {run.status}, expected {expected}"
    if failures:
        return "output does not match its format: " + escaped(failures[0])
    return ""


def notes(name, run, window_manager=True):
    """What the notes of program `name`'s row have to say on `run`: shown beside its
    verdict, never a failure."""
    row = ROWS.get(name)
    if row is None or not run.stdout:
        return []
    if not window_manager:
        row = row.without_window_manager()
    return [escaped(note) for note in take_notes(row, run.stdout.decode("utf-8", "replace"))]
