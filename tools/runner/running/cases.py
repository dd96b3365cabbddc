"""One way to run a case: a program with its arguments and environment, run N times
on a desktop, held against its row in the output-check table, with the reason it
failed. `probes run`, `probes approve`, the approved-output and output tests and
the benchmark all run programs through here.

A case is a program's catalogue run (named like the program) or one of its row's
variants (named PROGRAM.LABEL). A pinned case sets the variables its row pins to
folders made fresh for each run, written <folder> in its output.
"""
import contextlib
import difflib
import os
from dataclasses import dataclass, field
from typing import List, Optional, Tuple

from .. import catalog
from . import kit_record, leftovers
from .execute import DisplayDied, Unsettled, execute
from ..data.results import ResultsError
from .verdicts import ROWS, escaped, judge, notes as notes_of

FOLDER_MARK = b"<folder>"
# How the kit's record says a wait had no X11 display to settle on.
NO_X11 = "no X11 display"
# Where the kit writes pictures of a program's windows: <prefix>.<n>.png.
PICTURES = "PROBE_KIT_PICTURES"


@dataclass(frozen=True)
class Case:
    name: str
    program: catalog.Program
    arguments: Tuple[str, ...]
    status: Optional[int] = None   # the exit status it must end with (None: its row's)
    checked: bool = True           # its output must hold its row
    folders: Tuple = ()            # ((variable, below, made), ...): see the row's Variant

    @property
    def env(self):
        row = ROWS.get(self.program.name)
        return dict(row.env) if row else {}


def cases_of(program, pinned=False):
    """The program's catalogue case, then its row's variants. With `pinned` the
    catalogue case sets the folders the row pins too (the variants always do)."""
    row = ROWS.get(program.name)
    pins = tuple((variable, *where) for variable, where in sorted(row.pinned.items())) if row else ()
    cases = [Case(program.name, program, program.arguments, folders=pins if pinned else ())]
    for variant in row.variants if row else ():
        folders = dict(row.pinned)
        folders.update(variant.folders)
        cases.append(Case(f"{program.name}.{variant.label}", program,
                          variant.args if variant.args is not None else program.arguments,
                          variant.status, variant.checked,
                          tuple((variable, *where) for variable, where in sorted(folders.items()))))
    return cases


def every_case(programs, pinned=False):
    return [case for program in programs for case in cases_of(program, pinned)]


@dataclass
class Where:
    """The desktop cases run on: a private display (or None: the environment's own
    display, or none for a command-line program), the environment (by default the
    display's, else this process's), and what the verdict may expect of it."""
    display: object = None
    env: Optional[dict] = None
    window_manager: bool = True
    default_desktop: bool = True
    proof: bool = True  # a GUI program's waits must end on proof (not so when a benchmark skips them)

    def environment(self):
        if self.env is not None:
            return dict(self.env)
        return dict(self.display.env) if self.display is not None else dict(os.environ)


@dataclass
class Result:
    case: Case
    first: object                  # the first run (execute.Run)
    reason: str = ""               # "" when every run was ok
    notes: List[str] = field(default_factory=list)  # the row's notes on the first run
    unstable: str = ""             # how a later run differed from the first
    runs: List[object] = field(default_factory=list)  # every run made, the first included


def run(case, where, runs, timeout, stop, pictures=None):
    """Runs the case `runs` times (the first with the kit's pictures at the prefix
    `pictures`) and judges it. A run that failed is not repeated. Raises DisplayDied
    when the display died meanwhile, Unsettled when it stopped answering or a GUI
    program's waits could not end on proof (its output then measures nothing),
    ResultsError when a picture it was asked for could not be written, Stopped when
    `stop` was set."""
    argv = [case.program.executable(catalog.build_folder())] + list(case.arguments)
    env = where.environment()
    env.update(case.env)
    env.pop(PICTURES, None)
    first = _once(case, argv, dict(env, **({PICTURES: pictures} if pictures else {})), timeout, stop, where)
    # A command-line program's output does not depend on the desktop.
    reason = judge(case.program.name, first, timeout, where.window_manager,
                   where.default_desktop or not case.program.gui, case.status, case.checked)
    reason = _proven(case, first, reason, where)
    result = Result(case, first, reason, runs=[first])
    if case.checked:
        result.notes = notes_of(case.program.name, first, where.window_manager)
    for index in range(2, 1 + (1 if reason else runs)):
        again = _once(case, argv, env, timeout, stop, where)
        result.runs.append(again)
        reason = _proven(case, again, "", where)
        if reason:
            result.reason = reason
            break
        if (again.stdout, again.status, again.signal) != (first.stdout, first.status, first.signal):
            result.unstable = changes(case.name, index, first, again)
            result.reason = f"output changed in run {index}"
            break
    return result


def _proven(case, done, reason, where):
    """`reason`, or why the run of a GUI program measured nothing sound: its display
    stopped serving (raised, so that it runs again on a fresh one), a wait of its that
    could not end on proof, or a picture it did not write (raised: the run ends)."""
    if not case.program.gui:
        return reason
    display = where.display
    # Between programs the display must still serve: a server or a manager that
    # died or stopped measured nothing. A failure may be the display's too (a client
    # that lost its server ends at once, sometimes before the server's end shows):
    # then both are asked for a round trip.
    if display is not None:
        gone = display.answers(round_trips=bool(reason))
        if gone:
            raise DisplayDied(gone) if display.died() else Unsettled(gone)
    if done.record is None:
        # A program that failed may have had no chance to write it.
        return reason or (f"the probe kit left no sound record of the run ({done.record_error})"
                          if done.record_error else "")
    record = done.record
    if where.proof and record["toolkit_started"] and (record["unproven"] or record["ended_in_wait"]):
        unproven = kit_record.problem(dict(record, pictures=[]))
        if record["first_unsettled"] == NO_X11:
            # GTK on Wayland itself: the kit proves a settled desktop through X11 only,
            # and a fresh display would not change that.
            return f"not measured: the desktop could not be proven settled ({NO_X11}: GTK runs on Wayland)"
        # What stopped answering, if the display can tell; else what the wait saw.
        what = (display.answers() if display is not None else "") or unproven
        if display is not None:
            raise Unsettled(what)
        return f"desktop did not settle ({what})"
    missing = [picture for picture in record["pictures"] if not picture["written"]]
    if missing:
        raise ResultsError(f"cannot write the picture {missing[0]['file']}: "
                           f"{missing[0]['error'] or 'not written'}")
    return reason


def _once(case, argv, env, timeout, stop, where):
    """One run; a GUI program's carries the probe kit's record of it (`record`, or
    None and why in `record_error`)."""
    with contextlib.ExitStack() as stack:
        if case.program.gui:
            record = os.path.join(stack.enter_context(leftovers.Folder("record")), "kit.json")
            env = dict(env, **{kit_record.RECORD: record})
        if case.folders:
            work = os.path.realpath(stack.enter_context(leftovers.Folder("case")))
            for variable, below, made in case.folders:
                path = os.path.join(work, below)
                if made is not None:
                    os.makedirs(os.path.join(path, made))
                env = dict(env, **{variable: path})
        done = execute(argv, env, timeout, stop, where.display)
        if case.folders:
            done.stdout = done.stdout.replace(work.encode(), FOLDER_MARK)
        if case.program.gui:
            done.record, done.record_error = kit_record.read(record)
        return done


def changes(name, index, first, again):
    """How run `index` differed from the first, in two lines at most."""
    lines = [f"{name} changed in run {index}:"]
    if (again.status, again.signal) != (first.status, first.signal):
        lines.append(f"  exit status {first.status} -> {again.status}")
    a = first.stdout.decode("utf-8", "replace").split("\n")
    b = again.stdout.decode("utf-8", "replace").split("\n")
    shown = [line for line in difflib.unified_diff(a, b, lineterm="", n=0)
             if line[:1] in "-+" and not line.startswith(("---", "+++"))]
    lines += ["  " + ("< " if line[0] == "-" else "> ") + escaped(line[1:]) for line in shown[:2]]
    return "\n".join(lines) + "\n"
