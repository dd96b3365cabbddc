"""`probes run`: every program on a desktop, each with a verdict.

A run measures the user's desktop (DISPLAY, one program after another: programs
would steal each other's focus) or private displays (as many at once as the
machine has cores, unless --jobs says otherwise), or one private desktop after
another from a matrix file. Ctrl-C, SIGTERM and SIGHUP stop everything the run
started and keep what was measured.
"""
import difflib
import os
import queue
import re
import shlex
import signal
import subprocess
import sys
import threading
import time
from dataclasses import dataclass, field
from typing import Optional

from . import catalog, results, values
from .display import (DesktopOptions, DisplayFailed, Interrupted, OptionError, PrivateDisplay,
                      VALUE_OPTIONS)
from .execute import DisplayDied, Stopped, execute, kill_group
from .results import ResultsError
from .verdicts import ROWS, escaped, first_line, judge

DEFAULT_TIMEOUT = 120
MAX_TIMEOUT = 3600
MAX_REPEAT = 1000
CORES = os.cpu_count() or 1
# Where the kit writes pictures of a program's windows: <folder>/<program>.<n>.png.
PICTURES = "PROBE_KIT_PICTURES"
MAX_JOBS = 4 * CORES
_DESKTOP_NAME = r"[A-Za-z0-9._][A-Za-z0-9._-]*"

USAGE = """usage: ./probes COMMAND [OPTIONS]

  run [NAME...] [OPTIONS]   build if needed, then run the named programs (all when none
            is named), each checked against its row in the output-check table;
            DIR/NAME.txt holds its standard output, DIR/desktop.txt describes the
            desktop, DIR/summary.txt and DIR/run.json give every program's verdict.
            Measures the desktop in DISPLAY, or private ones when DISPLAY is unset.
      --out DIR           results folder (default results/<date>-<time>)
      --overwrite         let --out name a folder that holds results (emptied first)
      --repeat N          run each program N times; fail those whose output changed
      --timeout SECONDS   time limit of one program run (120)
      --no-build          run what is built, without set-up or build
      --no-pictures       no pictures of the GUI programs' windows (DIR/NAME.N.png)
      --headless          measure private displays even when DISPLAY is set; then also:
      --theme NAME[:dark] --font "FAMILY SIZE" --icons NAME --scale N --screen WxH
                          the private desktop (Adwaita, "Sans 10", Adwaita, 1, 1920x1080)
      --fonts suite|system  the fonts it sees: the suite's own (default) or all the machine's
      --matrix FILE       one run per desktop listed in FILE, a line each: a name and
                          desktop options, e.g.  dark --theme Adwaita:dark --scale 2
      --jobs N            N private displays at once (default: one per core, {cores};
                          at most {max_jobs})
  compare A B   compare two results folders (or two desktops of a matrix run)
  report DIR [DIR2]   write DIR/report.html: desktop, programs, outputs and pictures;
            with DIR2 or a matrix run, pictures side by side, differences, values across desktops
  approve [--no-build] [NAME...]   run the named programs (all when none is named) on the
            fixed private desktop and re-approve the outputs that ran ok and alike 3 times
  test      set up, build, and run the whole test suite on private displays
  setup     install the Debian packages the suite needs (as root)
  build     configure and build into build/
  list      name every program with its subsystem""".format(cores=CORES, max_jobs=MAX_JOBS)


class Usage(ValueError):
    """Bad arguments or files: refused before anything runs (exit status 2)."""


class Fatal(RuntimeError):
    """The run cannot go on (exit status 1)."""


@dataclass
class Settings:
    names: list = field(default_factory=list)
    out: Optional[str] = None
    overwrite: bool = False
    repeat: int = 1
    timeout: int = DEFAULT_TIMEOUT
    jobs: Optional[int] = None
    no_build: bool = False
    pictures: bool = True
    headless: bool = False
    pairs: list = field(default_factory=list)  # desktop options, (option, value)
    matrix: Optional[str] = None


def _count(option, text, low, high, what):
    if not text.isdigit() or not low <= int(text) <= high:
        raise Usage(f"{option} takes {what} from {low} to {high}, not '{text}'")
    return int(text)


def parse(argv):
    settings = Settings()
    words = list(argv)
    while words:
        word = words.pop(0)
        if word == "--headless":
            settings.headless = True
        elif word == "--no-build":
            settings.no_build = True
        elif word == "--no-pictures":
            settings.pictures = False
        elif word == "--overwrite":
            settings.overwrite = True
        elif word in ("--out", "--repeat", "--timeout", "--jobs", "--matrix") + VALUE_OPTIONS:
            if not words:
                raise Usage(f"{word} needs a value")
            value = words.pop(0)
            if word == "--out":
                settings.out = value
            elif word == "--repeat":
                settings.repeat = _count(word, value, 1, MAX_REPEAT, "a count")
            elif word == "--timeout":
                settings.timeout = _count(word, value, 1, MAX_TIMEOUT, "whole seconds")
            elif word == "--jobs":
                if value.isdigit() and int(value) > MAX_JOBS:
                    raise Usage(f"--jobs takes a count from 1 to {MAX_JOBS} (4 per core), "
                                f"not '{value}'")
                settings.jobs = _count(word, value, 1, MAX_JOBS, "a count")
            elif word == "--matrix":
                settings.matrix = value
            else:
                settings.pairs.append((word, value))
        elif word.startswith("-"):
            raise Usage(f"unknown option {word}\n{USAGE}")
        elif word not in settings.names:
            settings.names.append(word)
    return settings


def read_matrix(path, pairs):
    """The desktops of a matrix file as [(name, DesktopOptions)]. The file is data:
    a line is a desktop name and desktop options with their values, nothing else."""
    try:
        with open(path, encoding="utf-8") as file:
            text = file.read()
    except FileNotFoundError:
        raise Usage(f"no matrix file '{path}'")
    except (OSError, UnicodeDecodeError) as error:
        raise Usage(f"cannot read the matrix file '{path}': {error}")
    desktops = []
    errors = []
    for number, line in enumerate(text.splitlines(), start=1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        try:
            desktop = _matrix_line(f"{path}:{number}", line, pairs, desktops)
        except Usage as error:
            errors.append(str(error))  # every bad line is named, not only the first
            continue
        if desktop:
            desktops.append(desktop)
    if errors:
        raise Usage("\n".join(errors))
    if not desktops:
        raise Usage(f"{path} lists no desktop")
    return desktops


def _matrix_line(where, line, pairs, desktops):
    """One matrix line as (name, DesktopOptions), None for a line of only a comment;
    Usage naming the line and the word when it is anything else."""
    try:
        words = shlex.split(line, comments=True)
    except ValueError as error:
        raise Usage(f"{where}: cannot read '{escaped(line)}' ({error})")
    if not words:
        return None
    name = words[0]
    if not re.fullmatch(_DESKTOP_NAME, name):
        raise Usage(f"{where}: '{escaped(name)}' is no desktop name (letters, digits, . _ -, "
                    "not starting with -)")
    if any(name == other for other, _ in desktops):
        raise Usage(f"{where}: desktop '{name}' is listed twice")
    line_pairs = []
    rest = words[1:]
    while rest:
        word = rest.pop(0)
        if word not in VALUE_OPTIONS:
            raise Usage(f"{where}: '{escaped(word)}' is not a desktop option "
                        f"({', '.join(VALUE_OPTIONS)} with a value)")
        if not rest:
            raise Usage(f"{where}: {word} needs a value")
        line_pairs.append((word, rest.pop(0)))
    options = DesktopOptions.from_pairs(pairs + line_pairs)
    try:
        options.check()
    except OptionError as error:
        raise Usage(f"{where}: {name}: {error}")
    return name, options


@dataclass
class Outcome:
    name: str
    subsystem: str
    status: Optional[int] = None
    lines: Optional[int] = None
    seconds: Optional[float] = None
    reason: str = "not run"
    unstable: str = ""  # with --repeat: how the output changed

    @property
    def verdict(self):
        return "failed" if self.reason else "ok"

    def row(self):
        def shown(value, form="{}"):
            return "-" if value is None else form.format(value)
        return "{:<28} {:>6} {:>6} {:>8}  {}".format(
            self.name, shown(self.status), shown(self.lines), shown(self.seconds, "{:.2f}"),
            "ok" if not self.reason else "failed: " + self.reason)

    def record(self):
        return {"name": self.name, "subsystem": self.subsystem, "status": self.status,
                "lines": self.lines,
                "seconds": None if self.seconds is None else round(self.seconds, 2),
                "verdict": self.verdict, "reason": self.reason}


class Desktop:
    """Where one desktop's programs run: the user's (options None) or private
    displays with the given options, `jobs` at once."""

    def __init__(self, run, folder, options, jobs):
        self.run = run
        self.folder = folder
        self.options = options
        self.jobs = jobs
        self.outcomes = {}
        self.lock = threading.Lock()

    @property
    def private(self):
        return self.options is not None

    @property
    def default_desktop(self):
        """Whether this is the fixed private desktop, where every relation of the
        table holds; elsewhere (another theme, font, scale or screen, the user's
        desktop) those that hold on any desktop are checked."""
        return self.private and self.options.is_default_desktop()

    def display_line(self):
        if self.private:
            described = self.options.describe()
            return "display: private" + (" " + described if described else "")
        return f"display: desktop {os.environ.get('DISPLAY', '')}"

    def user_env(self):
        # GTK is told to use X11 even in a Wayland session.
        return dict(os.environ, GDK_BACKEND="x11")

    def describe(self, gui):
        """desktop.txt: the display line, then what desktop_info reads there."""
        lines = [self.display_line()]
        info = os.path.join(self.run.build, "tools", "desktop_info")
        if not gui:
            lines.append("(no GUI program ran: the display was not opened)")
        elif not os.access(info, os.X_OK):
            lines.append(f"(desktop_info is not built: {info})")
        elif self.private:
            with PrivateDisplay(self.options, self.run.stop) as display:
                lines += self._desktop_info(info, display.env, display)
        else:
            lines += self._desktop_info(info, self.user_env(), None)
        return "\n".join(lines) + "\n"

    def _desktop_info(self, info, env, display):
        try:
            done = execute([info], env, 60, self.run.stop, display)
        except Stopped:
            raise Interrupted("stopped")
        except DisplayDied as died:
            raise DisplayFailed(f"the private display died while it was described ({died})")
        text = done.stdout.decode("utf-8", "replace")
        return [line for line in text.splitlines() if not line.startswith("display:")]

    def go(self, programs):
        if not self.default_desktop:
            self.run.say("probes: on this desktop the relations between lines that hold on the "
                         "default private desktop only are not checked")
        runnable = []
        for program in programs:
            outcome = Outcome(program.name, program.subsystem)
            executable = program.executable(self.run.build)
            if not os.access(executable, os.X_OK):
                outcome.reason = f"not built ({executable} is missing)"
                self.outcomes[program.name] = outcome
            else:
                runnable.append(program)
        gui = any(program.gui for program in runnable)
        try:
            results.write_whole(os.path.join(self.folder, "desktop.txt"), self.describe(gui))
        except DisplayFailed as error:
            # No GUI program can run here: each says why; the others need no display.
            results.write_whole(os.path.join(self.folder, "desktop.txt"), self.display_line() + "\n")
            for program in runnable:
                if program.gui:
                    self.finish(Outcome(program.name, program.subsystem,
                                        reason=f"display lost (no private display: {first_words(error)})"))
            runnable = [program for program in runnable if not program.gui]
        work = queue.Queue()
        for program in runnable:
            work.put(program)
        count = min(self.jobs, max(1, sum(1 for program in runnable if program.gui)))
        workers = [threading.Thread(target=self.work, args=(number, work), daemon=True)
                   for number in range(1, count + 1)]
        for worker in workers:
            worker.start()
        self.run.wait_for(workers)
        for program in programs:
            if program.name not in self.outcomes:
                self.outcomes[program.name] = Outcome(
                    program.name, program.subsystem,
                    reason="interrupted" if self.run.received is not None else "not run")
        return [self.outcomes[program.name] for program in programs]

    def work(self, number, work):
        """One worker: takes programs from the queue until it is empty, on a
        private display of its own (started when a GUI program first needs it)."""
        display = None
        try:
            while not self.run.stop.is_set():
                try:
                    program = work.get_nowait()
                except queue.Empty:
                    return
                outcome = None
                for attempt in (1, 2):
                    if program.gui and self.private and display is None:
                        display = PrivateDisplay(self.options, self.run.stop)
                        try:
                            display.start()
                        except DisplayFailed as error:
                            self.finish(Outcome(program.name, program.subsystem,
                                                reason=f"display lost (no private display: {first_words(error)})"))
                            self.run.say(f"probes: worker {number}: no private display ({first_words(error)}); "
                                         "it stops")
                            return
                    try:
                        outcome = self.attempt(program, display if program.gui else None)
                        break
                    except DisplayDied as died:
                        display.close()
                        display = None
                        again = "running it again on a fresh display" if attempt == 1 else "giving up"
                        self.run.say(f"probes: worker {number}: {died} while {program.name} ran; {again}")
                if outcome is None:
                    outcome = Outcome(program.name, program.subsystem,
                                      reason="display lost (it died twice while the program ran)")
                self.finish(outcome)
        except (Stopped, Interrupted):
            pass
        except ResultsError as error:
            self.run.fault(str(error))
        except Exception as error:  # a fault of the runner itself must still end the run cleanly
            self.run.fault(f"worker {number}: {type(error).__name__}: {error}")
        finally:
            if display is not None:
                display.close()

    def attempt(self, program, display):
        """Runs a program (`repeat` times); returns its Outcome once its files are
        written. Raises DisplayDied when its display died meanwhile, Stopped when
        the run stops: then nothing of it stays, its pictures included."""
        try:
            return self._attempt(program, display)
        except (DisplayDied, Stopped):
            results.remove_pictures(self.folder, program.name)
            raise

    def _attempt(self, program, display):
        if display is not None:
            env = display.env
        elif self.private:
            env = dict(os.environ, LC_ALL="C.UTF-8")
        else:
            env = self.user_env()
        row = ROWS.get(program.name)
        env = dict(env, **(row.env if row else {}))
        env.pop(PICTURES, None)
        argv = [program.executable(self.run.build)] + list(program.arguments)
        window_manager = not self.private or self.options.window_manager
        # The kit keeps pictures of the first run's windows, each written whole.
        first_env = dict(env)
        if program.gui and self.run.settings.pictures:
            first_env[PICTURES] = os.path.join(self.folder, program.name)
        first = execute(argv, first_env, self.run.settings.timeout, self.run.stop, display)
        # A command-line program's output does not depend on the desktop.
        reason = judge(program.name, first, self.run.settings.timeout, window_manager,
                       self.default_desktop or not program.gui)
        # A failure may be the display's: a client that lost its server ends at
        # once, sometimes before the server's own end shows.
        if reason and display is not None and not display.answers():
            raise DisplayDied(display.died() or "the X server stopped answering")
        unstable = ""
        # A run that failed already says enough: it is not repeated.
        repeats = 1 if reason else self.run.settings.repeat
        for index in range(2, repeats + 1):
            again = execute(argv, env, self.run.settings.timeout, self.run.stop, display)
            if (again.stdout, again.status, again.signal) != (first.stdout, first.status, first.signal):
                unstable = changes(program.name, index, first, again)
                reason = reason or f"output changed in run {index}"
                break
        outcome = Outcome(program.name, program.subsystem, first.status, first.lines,
                          first.seconds, reason, unstable)
        results.write_whole(os.path.join(self.folder, program.name + ".txt"), first.stdout)
        if first.stderr:
            results.write_whole(os.path.join(self.folder, program.name + ".stderr"), first.stderr)
        return outcome

    def finish(self, outcome):
        with self.lock:
            self.outcomes[outcome.name] = outcome
        self.run.say("probes: " + outcome.row())


def first_words(error):
    """An error's first line, for a summary's one line."""
    lines = str(error).strip().splitlines()
    return escaped(lines[0]) if lines else type(error).__name__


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


class Runner:
    def __init__(self, settings):
        self.settings = settings
        self.build = os.environ.get("PROBES_BUILD_DIR") or os.path.join(catalog.ROOT, "build")
        self.stop = threading.Event()
        self.received = None
        self.faults = []
        self.print_lock = threading.Lock()

    def say(self, message):
        with self.print_lock:
            print(message, file=sys.stderr, flush=True)

    def fault(self, message):
        """Ends the run: something that no program's verdict can hold."""
        self.faults.append(message)
        self.stop.set()

    def on_signal(self, number, frame):
        if self.received is None:
            self.received = number
        self.stop.set()

    def wait_for(self, threads):
        while any(thread.is_alive() for thread in threads):
            for thread in threads:
                thread.join(0.05)

    def build_suite(self):
        """`probes build`, stopped with the run."""
        process = subprocess.Popen([os.path.join(catalog.ROOT, "probes"), "build"],
                                   stdin=subprocess.DEVNULL, start_new_session=True)
        while process.poll() is None:
            if self.stop.is_set():
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                    process.wait(1)
                except subprocess.TimeoutExpired:
                    kill_group(process)
                    process.wait()
                except ProcessLookupError:
                    pass
                raise Interrupted("stopped while building")
            time.sleep(0.05)
        if process.returncode != 0:
            raise Fatal("the build failed; nothing was run")

    def check_user_display(self):
        """The user's display must open before anything runs on it."""
        name = os.environ.get("DISPLAY", "")
        try:
            done = subprocess.run(["xprop", "-root", "-display", name, "_NET_SUPPORTED"],
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        except FileNotFoundError:
            raise Fatal("xprop is missing; install it with: apt-get install x11-utils")
        except subprocess.TimeoutExpired:
            raise Fatal(f"the display {name} does not answer; nothing was run")
        if done.returncode != 0:
            why = first_line(done.stderr) or f"xprop ended with status {done.returncode}"
            raise Fatal(f"cannot open the display {name} ({why}); nothing was run")

    def programs(self):
        programs = catalog.load()
        known = {program.name for program in programs}
        unknown = [name for name in self.settings.names if name not in known]
        if unknown:
            listing = "\n".join(f"  {program.name:<28} {program.subsystem}" for program in programs)
            raise Usage(f"no program named '{unknown[0]}'. The programs are:\n{listing}")
        if self.settings.names:
            programs = [program for program in programs if program.name in self.settings.names]
        return programs

    def desktops(self):
        """[(subfolder or None, DesktopOptions or None)], every one checked."""
        settings = self.settings
        if not os.environ.get("DISPLAY"):
            settings.headless = True
        if not settings.headless and (settings.pairs or settings.matrix or
                                      (settings.jobs or 1) != 1):
            raise Usage("--theme, --font, --icons, --scale, --screen, --fonts, --jobs and --matrix "
                        "set up private displays: add --headless")
        if settings.matrix:
            return read_matrix(settings.matrix, settings.pairs)
        if not settings.headless:
            return [(None, None)]
        try:
            options = DesktopOptions.from_pairs(settings.pairs)
            options.check()
        except OptionError as error:
            raise Usage(str(error))
        return [(None, options)]

    def main(self):
        settings = self.settings
        programs = self.programs()
        desktops = self.desktops()
        if settings.out is not None:
            refused = results.refusal(settings.out, settings.overwrite)
            if refused:
                raise Usage(refused)
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, self.on_signal)
        try:
            if not settings.no_build:
                self.build_suite()
            # Only the command-line programs can run without the display.
            if desktops == [(None, None)] and any(program.gui for program in programs):
                self.check_user_display()
            if settings.out is None:
                out = results.default_folder(catalog.ROOT)
            else:
                out = settings.out
                results.prepare(out, settings.overwrite)
            failed = False
            if desktops[0][0] is not None:
                results.write_whole(os.path.join(out, "matrix.txt"),
                                    "".join(name + "\n" for name, _ in desktops))
            for name, options in desktops:
                if self.stop.is_set():
                    break
                folder = out if name is None else os.path.join(out, name)
                if name is not None:
                    self.say(f"probes: desktop {name}")
                    results.prepare(folder, False)
                failed |= not self.run_desktop(folder, options, programs)
            if self.received is not None:
                self.say(f"probes: interrupted by {signal.Signals(self.received).name}; "
                         f"partial results in {out}")
                return 128 + self.received
            if self.faults:
                raise Fatal(self.faults[0] + "; the run ends")
            print(f"results in {out}")
            return 1 if failed else 0
        except Interrupted:
            self.say(f"probes: interrupted by {signal.Signals(self.received or 2).name}")
            return 128 + (self.received or signal.SIGINT)
        except ResultsError as error:
            raise Fatal(f"{error}; the run ends")

    def run_desktop(self, folder, options, programs):
        """Runs the programs on one desktop into `folder`; True when all are ok."""
        started = time.strftime("%Y-%m-%d %H:%M:%S")
        jobs = self.settings.jobs or (CORES if options is not None else 1)
        desktop = Desktop(self, folder, options, jobs)
        try:
            outcomes = desktop.go(programs)
        except Interrupted:
            outcomes = [desktop.outcomes.get(program.name) or
                        Outcome(program.name, program.subsystem, reason="interrupted")
                        for program in programs]
        finally:
            results.remove_temporary(folder)
        summary = [f"# {started}  {desktop.display_line()}",
                   "{:<28} {:>6} {:>6} {:>8}  {}".format("probe", "status", "lines", "seconds",
                                                        "verdict")]
        summary += [outcome.row() for outcome in outcomes]
        record = {"started": started, "display": desktop.display_line()[len("display: "):],
                  "programs": [outcome.record() for outcome in outcomes]}
        unstable = "".join(outcome.unstable for outcome in outcomes)
        failures = [outcome for outcome in outcomes if outcome.reason]
        try:
            results.write_whole(os.path.join(folder, "summary.txt"), "\n".join(summary) + "\n")
            results.write_json(os.path.join(folder, "run.json"), record)
            if unstable:
                results.write_whole(os.path.join(folder, "unstable.txt"), unstable)
            # Every number as data, read with the same table that gave the verdicts.
            values.write(folder)
        finally:
            results.remove_temporary(folder)
            print("\n".join(summary), flush=True)
        if self.settings.repeat > 1 and not self.stop.is_set():
            if unstable:
                print(f"unstable over {self.settings.repeat} runs:")
                print("".join("  " + line + "\n" for line in unstable.splitlines()), end="")
            else:
                print(f"all stable over {self.settings.repeat} runs")
        if failures:
            print(f"{len(failures)} of {len(outcomes)} failed:")
            for outcome in failures:
                print(f"  {outcome.name}: {outcome.reason}")
        else:
            print(f"all {len(outcomes)} ok")
        sys.stdout.flush()
        return not failures


def main(argv):
    try:
        settings = parse(argv)
        return Runner(settings).main()
    except Usage as error:
        print("".join(f"probes: {line}\n" for line in str(error).splitlines()), end="",
              file=sys.stderr)
        return 2
    except (Fatal, catalog.CatalogError) as error:
        print(f"probes: {error}", file=sys.stderr)
        return 1
