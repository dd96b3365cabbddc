"""`probes run`: every program on a desktop, each with a verdict.

Longer than most modules: the desktops, their workers, the display watch, retries on a
fresh display and the interrupt share one run's state, so they stay together.

A run measures the user's desktop (DISPLAY, one program after another: programs
would steal each other's focus) or private displays (as many at once as the
machine has cores, unless --jobs says otherwise), or one private desktop after
another from a matrix file. Ctrl-C, SIGTERM and SIGHUP stop everything the run
started and keep what was measured.

A desktop on another platform than this machine's (--platform) is handed to a run
inside that platform's root (runner.roots.platforms: made or reused first, the suite built
there in a build folder of its own), which writes the desktop's folder, bound
writable, and leaves its verdicts there for this run to read.
"""
import contextlib
import os
import queue
import signal
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from typing import Optional

from . import cases, early, leftovers, matrix, timeline, wayland
from .. import catalog
from ..roots import platforms
from ..data import results, values
from .display import DisplayFailed, Interrupted, PrivateDisplay
from .execute import DisplayDied, Stopped, Unsettled, execute, kill_group
from .options import DesktopOptions, OptionError
from ..data.results import Entry, ResultsError, RunRecord
from .verdicts import escaped, first_line

DEFAULT_TIMEOUT = 120
MAX_TIMEOUT = 3600
MAX_REPEAT = 1000
CORES = os.cpu_count() or 1
MAX_JOBS = 4 * CORES
# The programs that run longest by their design (many passes, each with the sleeps it
# prescribes): seconds where the rest take tenths. A run of private displays starts
# them first, so that none is left to run alone on one worker at the run's end.
LONGEST_FIRST = ("pane_order_scenarios", "slider_internals", "footprint_list_fonts",
                 "save_dialog_defaults")
# Set for a run inside a platform's root to the desktop folder the run outside handed
# it: that run holds the folder's lock, has made it ready, and reports the verdicts.
HANDED = "PROBES_HANDED_FOLDER"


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
    pairs: list = field(default_factory=list)  # desktop options, (flag, value)
    matrix: Optional[str] = None
    desktops: Optional[list] = None  # the names of the matrix's desktops to run (None: all)


@dataclass
class Outcome(Entry):
    unstable: str = ""  # with --repeat: how the output changed


class Desktop:
    """Where one desktop's programs run: the user's (options None) or private
    displays with the given options, `jobs` at once."""

    def __init__(self, runner, folder, options, jobs):
        self.runner = runner
        self.folder = folder
        self.options = options
        self.jobs = jobs
        self.outcomes = {}
        self.reader = ValuesReader(folder)
        self.total = 0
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

    def pictures(self):
        """Whether the kit takes pictures of the programs' windows: it reads them back
        from the X server, which GTK on Wayland does not have."""
        return self.runner.settings.pictures and (not self.private or self.options.session != "wayland-native")

    def display_line(self):
        if self.private:
            described = self.options.describe()
            return "display: private" + (" " + described if described else "")
        return f"display: desktop {os.environ.get('DISPLAY', '')}"

    def user_env(self):
        # GTK is told to use X11 even in a Wayland session.
        return dict(os.environ, GDK_BACKEND="x11")

    def where(self, display):
        if display is not None:
            return cases.Where(display, None, display.frames_windows(), self.default_desktop)
        env = dict(os.environ, LC_ALL="C.UTF-8") if self.private else self.user_env()
        return cases.Where(None, env, True, self.default_desktop)

    def describe(self, gui, display=None):
        """desktop.txt: the display line, then what desktop_info reads there (on
        `display`, a private desktop's)."""
        lines = [self.display_line()]
        info = os.path.join(catalog.build_folder(), "tools", "desktop_info")
        if not gui:
            lines.append("(no GUI program ran: the display was not opened)")
        elif not os.access(info, os.X_OK):
            lines.append(f"(desktop_info is not built: {info})")
        elif self.private:
            lines += self._desktop_info(info, display.env, display)
        else:
            lines += self._desktop_info(info, self.user_env(), None)
        return "\n".join(lines) + "\n"

    def _desktop_info(self, info, env, display):
        try:
            done = execute([info], env, 60, self.runner.stop, display)
        except Stopped:
            raise Interrupted("stopped")
        except DisplayDied as died:
            raise DisplayFailed(f"the private display died while it was described ({died})")
        text = done.stdout.decode("utf-8", "replace")
        lines = [line for line in text.splitlines() if not line.startswith("display:")]
        if display is not None:
            at = min(2, len(lines))  # after the window manager's name
            lines[at:at] = display.described()
        return lines

    def go(self, programs):
        self.total = len(programs)
        if self.private and any(program.gui for program in programs):
            self.runner.note_private_displays()
        if self.runner.settings.pictures and not self.pictures():
            self.runner.say(f"probes: no pictures on this desktop: {wayland.NO_PICTURES}")
        if not self.default_desktop:
            self.runner.say("probes: on this desktop the relations between lines that hold on the "
                            "default private desktop only are not checked")
        runnable = []
        for program in programs:
            executable = program.executable(catalog.build_folder())
            if not os.access(executable, os.X_OK):
                self.finish(Outcome(program.name, program.subsystem,
                                    reason=f"not built ({executable} is missing)"))
            else:
                runnable.append(program)
        gui = [program for program in runnable if program.gui]
        commands = [program for program in runnable if not program.gui]
        self.desktop_txt = os.path.join(self.folder, results.DESKTOP)
        self.described = False
        self.describing = False
        self.description_tries = 0
        self.no_display = None  # why a worker could not start a display
        if not (self.private and gui):
            # A private desktop is described on the first worker's display, before its
            # first program: no display is started for the description alone.
            with timeline.phase("description"):
                results.write_whole(self.desktop_txt, self.describe(bool(gui)))
            self.described = True
        if self.private:
            # The command-line programs need no display: they run one after another
            # beside the display workers, while those start their displays.
            shared = Work(gui)
            takes = [shared] * min(self.jobs, len(gui)) + ([Work(commands)] if commands else [])
        else:
            takes = [Work(runnable)]
        workers = [threading.Thread(target=self.work, args=(number, work), daemon=True)
                   for number, work in enumerate(takes, start=1)]
        for worker in workers:
            worker.start()
        self.runner.wait_for(workers)
        if not self.described:
            results.write_whole(self.desktop_txt, self.display_line() + "\n")
        for program in programs:
            if program.name not in self.outcomes:
                if self.runner.received is not None:
                    reason = "interrupted"
                elif self.no_display is not None and program.gui:
                    reason = f"display lost (no private display: {first_words(self.no_display)})"
                else:
                    reason = "not run"
                self.outcomes[program.name] = Outcome(program.name, program.subsystem, reason=reason)
        return [self.outcomes[program.name] for program in programs]

    def fresh_display(self, number):
        """A worker's private display, started and proven; the first one up describes
        the desktop first. Raises DisplayFailed when none starts."""
        while True:
            display = PrivateDisplay(self.options, self.runner.stop)
            try:
                with timeline.phase("display start", f"worker{number}"):
                    display.start()
                with self.lock:
                    describes = not self.described and not self.describing
                    if describes:
                        self.describing = True
                if describes:
                    try:
                        self.describe_on(display, number)
                    except DisplayFailed as error:  # the display died while it described
                        display.close()
                        if self.runner.stop.is_set():
                            raise
                        self.description_lost(error, number)
                        continue
                return display
            except BaseException:
                display.close()
                raise

    def describe_on(self, display, number):
        """Writes desktop.txt from a worker's fresh display. Raises DisplayFailed when
        the display died meanwhile."""
        try:
            self.description_tries += 1
            with timeline.phase("description", f"worker{number}"):
                text = self.describe(True, display)
            results.write_whole(self.desktop_txt, text)
            self.described = True
        finally:
            with self.lock:
                self.describing = False

    def description_lost(self, error, number):
        """A display died while it described the desktop: a fresh one describes it
        again, once; after that desktop.txt keeps the display line only."""
        again = self.description_tries < 2
        self.runner.say(f"probes: worker {number}: {first_words(error)}; "
                        + ("describing it on a fresh display" if again else "it stays undescribed"))
        if not again:
            with self.lock:
                self.described = True
            results.write_whole(self.desktop_txt, self.display_line() + "\n")

    def work(self, number, work):
        """One worker: takes programs from its queue until it is empty, on a private
        display of its own (started when a GUI program first needs it)."""
        display = None
        try:
            while not self.runner.stop.is_set():
                program = work.take()
                if program is None:
                    return
                outcome, trouble = None, None
                for attempt in (1, 2):
                    if program.gui and self.private and display is None:
                        try:
                            display = self.fresh_display(number)
                        except DisplayFailed as error:
                            if self.runner.stop.is_set():
                                return  # the failure was the run's own stop
                            self.no_display = error
                            self.finish(Outcome(program.name, program.subsystem,
                                                reason=f"display lost (no private display: {first_words(error)})"))
                            self.runner.say(f"probes: worker {number}: no private display "
                                            f"({first_words(error)}); it stops")
                            return
                    try:
                        with timeline.phase("program " + program.name, f"worker{number}"):
                            outcome = self.attempt(program, display if program.gui else None)
                        self.reader.add(outcome)
                        break
                    except ResultsError as error:
                        # Its files could not be written (a full disk): that is its
                        # verdict, and the run ends.
                        self.finish(Outcome(program.name, program.subsystem, reason=first_words(error)))
                        raise
                    except DisplayDied as died:
                        trouble = died
                        display.close()
                        display = None
                        again = "running it again on a fresh display" if attempt == 1 else "giving up"
                        self.runner.say(f"probes: worker {number}: {died} while {program.name} ran; {again}")
                if outcome is None:
                    reason = (f"desktop did not settle ({trouble})" if isinstance(trouble, Unsettled)
                              else "display lost (it died twice while the program ran)")
                    outcome = Outcome(program.name, program.subsystem, reason=reason)
                self.finish(outcome)
        except (Stopped, Interrupted):
            pass
        except ResultsError as error:
            self.runner.fault(str(error))
        except Exception as error:  # a fault of the runner itself must still end the run cleanly
            self.runner.fault(f"worker {number}: {type(error).__name__}: {error}")
        finally:
            if display is not None:
                with timeline.phase("display close", f"worker{number}"):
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
        settings = self.runner.settings
        case = cases.cases_of(program)[0]
        pictures = os.path.join(self.folder, program.name) if program.gui and self.pictures() else None
        done = cases.run(case, self.where(display), settings.repeat, settings.timeout,
                         self.runner.stop, pictures)
        first = done.first
        windows = first.record["windows_shown"] if first.record else None
        outcome = Outcome(program.name, program.subsystem, first.status, first.lines,
                          first.seconds, done.reason, windows, notes=done.notes,
                          unstable=done.unstable)
        results.write_whole(os.path.join(self.folder, program.name + ".txt"), first.stdout)
        if first.stderr:
            results.write_whole(os.path.join(self.folder, program.name + ".stderr"), first.stderr)
        return outcome

    def finish(self, outcome):
        with self.lock:
            self.outcomes[outcome.name] = outcome
            done = len(self.outcomes)
        width = len(str(self.total))
        self.runner.say(f"probes: [{done:>{width}}/{self.total}] {outcome.row()}")


class ValuesReader:
    """Reads each program's values as it ends, for values.json and values.csv, in a
    thread of its own: the worker's display goes on to its next program meanwhile, and
    the files are written at once after the last."""

    def __init__(self, folder):
        self.folder = folder
        self.ready = {}  # name: values.Ready
        self.queue = queue.Queue()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def add(self, outcome):
        self.queue.put(outcome)

    def _read(self):
        while True:
            outcome = self.queue.get()
            if outcome is None:
                return
            with timeline.phase("values " + outcome.name, "reader"):
                try:
                    self.ready[outcome.name] = values.Ready(self.folder, outcome.name, outcome.reason)
                except Exception:  # noqa: BLE001  read again once every program ended, and reported then
                    pass

    def finish(self):
        """{name: values.Ready} of every program added."""
        if self.thread.is_alive():
            self.queue.put(None)
            self.thread.join()
        return self.ready


def longest_first(programs):
    """The programs in catalogue order, but those of LONGEST_FIRST first, in its order."""
    rank = {name: number for number, name in enumerate(LONGEST_FIRST)}
    return sorted(programs, key=lambda program: rank.get(program.name, len(rank)))


class Work:
    """Programs that workers take one at a time; several workers may share one."""

    def __init__(self, programs):
        self.left = list(programs)
        self.lock = threading.Lock()

    def take(self):
        """The next program, or None when none is left."""
        with self.lock:
            return self.left.pop(0) if self.left else None


def first_words(error):
    """An error's first line, for a summary's one line."""
    lines = str(error).strip().splitlines()
    return escaped(lines[0]) if lines else type(error).__name__


class Runner:
    def __init__(self, settings):
        self.settings = settings
        self.stop = threading.Event()
        self.received = None
        self.faults = []
        self.noted_private = False
        self.finished = []  # each desktop's outcomes
        self.print_lock = threading.Lock()
        self.roots = {}  # platform name: its platforms.Root, for the desktops on other platforms
        self.handed = False  # a desktop handed over by a run outside this platform's root

    def say(self, message):
        with self.print_lock:
            print(message, file=sys.stderr, flush=True)

    def note_private_displays(self):
        """Said once a run, before its first private display starts."""
        if not self.noted_private and not self.handed:
            self.noted_private = True
            self.say("probes: measuring on private displays (an X server and a window manager of "
                     "their own, on a fixed desktop); your own desktop is not touched")

    def fault(self, message):
        """Ends the run: something that no program's verdict can hold."""
        self.faults.append(message)
        self.stop.set()

    def on_signal(self, number, frame=None):
        if self.received is None:
            self.received = number
        self.stop.set()

    def wait_for(self, threads):
        while any(thread.is_alive() for thread in threads):
            for thread in threads:
                thread.join(0.05)

    def build_suite(self, programs):
        """`probes build` of the programs to run (not the tests), stopped with the run."""
        process = subprocess.Popen([os.path.join(catalog.ROOT, "probes"), "build",
                                    *(program.name for program in programs)],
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

    def prepare_roots(self, desktops, held):
        """Makes (or reuses) the root of every other platform the desktops are on, held
        until the run ends, and checks there the names each desktop looks up."""
        wanted = []
        for _, options in desktops:
            if options is not None and not options.runs_here() and options.platform not in wanted:
                wanted.append(options.platform)
        if not wanted:
            return
        try:
            description = platforms.load()
            for name in wanted:
                self.roots[name] = held.enter_context(platforms.prepare(
                    description, description.find(name), say=lambda message: self.say(f"probes: {message}")))
        except platforms.Interrupted as stop:
            self.on_signal(stop.number)
            raise Interrupted(f"{stop.during}".strip())
        except platforms.PlatformError as error:
            raise Usage(str(error))
        except (platforms.Unavailable, platforms.MakeFailed) as error:
            raise Fatal(f"{error}; nothing was run")
        for name, options in desktops:
            if options is None or options.runs_here():
                continue
            with tempfile.TemporaryFile() as said:
                status = self.inside(options.platform, [os.path.join(catalog.ROOT, "tools", "private-display"),
                                                        "--check", *options.words()], stderr=said)
                said.seek(0)
                text = said.read(4096).decode("utf-8", "replace").strip()
            if status == 2:
                lines = [line.removeprefix("private-display: ") for line in text.splitlines()]
                raise Usage(f"{name + ': ' if name else ''}{lines[0] if lines else 'refused'} "
                            f"(in the {options.platform} root)")
            if status != 0:
                raise Fatal(f"cannot check the desktop in the {options.platform} root "
                            f"(status {status}{': ' + escaped(text.splitlines()[0]) if text else ''})")

    def inside(self, platform, command, **options):
        """`command` run in a platform's root; its exit status. A signal to this run
        reaches the command there, and stops this run too."""
        try:
            return platforms.run_inside(self.roots[platform], command, notify=self.on_signal, **options)
        except platforms.Unavailable as error:
            raise Fatal(f"{error}; nothing more runs")

    def build_in_roots(self, programs):
        """`probes build` of the programs to run in every root the run uses, into its
        own build folder."""
        for name in self.roots:
            self.say(f"probes: building the suite in the {name} root "
                     f"({os.path.relpath(platforms.build_folder(catalog.ROOT, self.roots[name].platform))})")
            status = self.inside(name, [os.path.join(catalog.ROOT, "probes"), "build",
                                       *(program.name for program in programs)])
            if self.received is not None:
                raise Interrupted("stopped while building")
            if status != 0:
                raise Fatal(f"the build in the {name} root failed; nothing was run")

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
            raise Usage(f"no program named '{escaped(unknown[0])}'. The programs are:\n{listing}")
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
            raise Usage("desktop options, --jobs and --matrix set up private displays: add --headless")
        if settings.matrix:
            try:
                desktops = matrix.read(settings.matrix, settings.pairs)
            except matrix.MatrixError as error:
                raise Usage(str(error))
            if settings.desktops is not None:
                desktops = [(name, options) for name, options in desktops
                            if name in settings.desktops]
            return desktops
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
        # Heard from the start: an interrupt while the arguments are checked ends the
        # run as one at any later moment does.
        for number in early.SIGNALS:
            signal.signal(number, self.on_signal)
        if early.received:
            self.on_signal(early.received[0])
            raise Interrupted("stopped")
        programs = self.programs()
        desktops = self.desktops()
        leftovers.sweep()  # what a run killed before it could clean up left behind
        names = [program.name for program in catalog.load()]
        handed = os.environ.get(HANDED)
        self.handed = handed is not None and settings.out is not None and \
            os.path.realpath(settings.out) == os.path.realpath(handed) and len(desktops) == 1
        with contextlib.ExitStack() as held:
            # A folder another run is writing is refused at once, before anything else.
            locked = settings.out is not None and os.path.isdir(settings.out) \
                and not os.path.islink(settings.out) and not self.handed
            if locked:
                held.enter_context(results.Lock(settings.out))
            if settings.out is not None and not self.handed:
                refused = results.refusal(settings.out, settings.overwrite, names)
                if refused:
                    raise Usage(refused)
            try:
                if self.stop.is_set():
                    raise Interrupted("stopped")
                self.prepare_roots(desktops, held)
                here = any(options is None or options.runs_here() for _, options in desktops)
                if not settings.no_build:
                    if here:
                        with timeline.phase("build check"):
                            self.build_suite(programs)
                    self.build_in_roots(programs)
                # Only the command-line programs can run without the display.
                if desktops == [(None, None)] and any(program.gui for program in programs):
                    self.check_user_display()
                if settings.out is None:
                    out = results.default_folder(catalog.ROOT)
                    held.enter_context(results.Lock(out))
                elif self.handed:
                    out = settings.out
                else:
                    out = settings.out
                    if not locked:
                        results.prepare(out, False)
                        held.enter_context(results.Lock(out))
                        # Checked again now that it is ours: another run may have written meanwhile.
                        refused = results.refusal(out, settings.overwrite, names)
                        if refused:
                            raise Usage(refused)
                    results.prepare(out, settings.overwrite, names)
                if self.stop.is_set():
                    raise Interrupted("stopped")
                return self.run_desktops(out, desktops, programs)
            except Interrupted as stop:
                during = f" {stop}" if str(stop).startswith(("while", "after")) else ""
                self.say(f"probes: interrupted by {signal.Signals(self.received or 2).name}{during}")
                return 128 + (self.received or signal.SIGINT)
            except ResultsError as error:
                raise Fatal(f"{error}; the run ends")

    def run_desktops(self, out, desktops, programs):
        failed = {}
        if desktops[0][0] is not None:
            results.write_matrix(out, [name for name, _ in desktops])
        for number, (name, options) in enumerate(desktops, start=1):
            if self.stop.is_set():
                break
            folder = out if name is None else os.path.join(out, name)
            if name is not None:
                described = options.describe() or "the default private desktop"
                self.say(f"probes: desktop {number} of {len(desktops)}: {name} ({described})")
                results.prepare(folder, False)
            if options is not None and not options.runs_here():
                failed[name] = self.hand_over(folder, options, programs, name)
            else:
                failed[name] = self.run_desktop(folder, options, programs, name)
        if self.handed:
            # The run outside reports on the desktop.
            if self.received is not None:
                return 128 + self.received
            if self.faults:
                raise Fatal(self.faults[0] + "; the run ends")
            return 1 if any(failed.values()) else 0
        statuses = sorted({outcome.status for outcomes in self.finished for outcome in outcomes
                           if not outcome.reason and outcome.status not in (0, None)})
        if statuses:
            self.say(f"probes: exit status {', '.join(map(str, statuses))} beside \"ok\" is the "
                     "program's design (an early return out of the toolkit's entry ends with 255); "
                     "the verdict checks it is the one expected")
        if self.received is not None:
            self.say(f"probes: interrupted by {signal.Signals(self.received).name}; "
                     f"partial results in {out}")
            return 128 + self.received
        if self.faults:
            raise Fatal(self.faults[0] + "; the run ends")
        if len(desktops) > 1:
            bad = [f"{name} ({count} failed)" for name, count in failed.items() if count]
            print(f"matrix: {len(desktops)} desktops, "
                  + (f"{len(desktops) - len(bad)} all ok, failures on {', '.join(bad)}" if bad
                     else "all ok on every one"))
        print(f"results in {out}")
        return 1 if any(failed.values()) else 0

    def run_desktop(self, folder, options, programs, name=None):
        """Runs the programs on one desktop into `folder`; the number that failed."""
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
            ready = desktop.reader.finish()
            results.remove_temporary(folder)
        self.finished.append(outcomes)
        record = RunRecord(started, desktop.display_line()[len("display: "):], outcomes)
        unstable = "".join(outcome.unstable for outcome in outcomes)
        try:
            with timeline.phase("run record"):
                results.write_run(folder, record)
            if unstable:
                results.write_whole(os.path.join(folder, results.UNSTABLE), unstable)
            # Every number as data, read with the same table that gave the verdicts.
            with timeline.phase("values"):
                values.write(folder, ready)
        finally:
            results.remove_temporary(folder)
        return self.report_desktop(folder, record, unstable, name)

    def report_desktop(self, folder, record, unstable, name):
        """Says how one desktop went (unless the run outside reports it); returns the
        number of programs that failed."""
        failures = record.failures()
        if self.handed:
            return len(failures)
        prefix = f"{name}: " if name else ""
        if self.settings.repeat > 1 and not self.stop.is_set():
            if unstable:
                print(f"{prefix}unstable over {self.settings.repeat} runs:")
                print("".join("  " + line + "\n" for line in unstable.splitlines()), end="")
            else:
                print(f"{prefix}all stable over {self.settings.repeat} runs")
        if failures:
            print(f"{prefix}{len(failures)} of {len(record.entries)} failed (every verdict: "
                  f"{os.path.join(folder, results.SUMMARY)}):")
            for outcome in failures:
                print(f"  {outcome.name}: {outcome.reason}")
        else:
            print(f"{prefix}all {len(record.entries)} ok")
        for outcome in record.entries:
            for note in outcome.notes:
                print(f"  note: {outcome.name}: {note}")
        sys.stdout.flush()
        return len(failures)

    def hand_over(self, folder, options, programs, name=None):
        """Runs the programs on a desktop of another platform: a run inside its root
        writes `folder` (made ready here, bound writable there) and its verdicts, which
        this run reads back; the number that failed."""
        self.note_private_displays()
        settings = self.settings
        command = [os.path.join(catalog.ROOT, "probes"), "run", "--no-build", "--headless",
                   "--out", folder, "--timeout", str(settings.timeout), "--repeat", str(settings.repeat)]
        if settings.jobs:
            command += ["--jobs", str(settings.jobs)]
        if not settings.pictures:
            command.append("--no-pictures")
        command += options.words() + list(settings.names)
        status = self.inside(options.platform, command, results=folder, extra_env={HANDED: folder})
        try:
            record = results.read_run(folder)
            known = record.by_name()
            # Every program gets a verdict, whatever the run inside wrote.
            outcomes = [known.get(program.name) or Outcome(program.name, program.subsystem,
                                                           reason="not run")
                        for program in programs]
        except results.FolderError:
            reason = "interrupted" if self.received is not None else \
                f"not run (the run in the {options.platform} root ended with status {status})"
            outcomes = [Outcome(program.name, program.subsystem, reason=reason) for program in programs]
            record = RunRecord(time.strftime("%Y-%m-%d %H:%M:%S"), options.describe(), outcomes)
            try:
                results.write_run(folder, record)
            finally:
                results.remove_temporary(folder)
        if status not in (0, 1) and self.received is None:
            self.say(f"probes: the run in the {options.platform} root ended with status {status}")
        self.finished.append(outcomes)
        unstable_path = os.path.join(folder, results.UNSTABLE)
        unstable = results.read_text(unstable_path) if os.path.isfile(unstable_path) else ""
        return self.report_desktop(folder, RunRecord(record.started, record.display, outcomes), unstable, name)


def main(settings):
    runner = Runner(settings)
    try:
        return runner.main()
    except (results.FolderError, Usage, Fatal, catalog.CatalogError, Interrupted) as error:
        if runner.received is not None:
            # A check whose command the interrupt killed tells nothing true: the
            # interrupt is what happened.
            runner.say(f"probes: interrupted by {signal.Signals(runner.received).name}")
            return 128 + runner.received
        lines = str(error).splitlines() if isinstance(error, Usage) else [str(error)]
        print("".join(f"probes: {line}\n" for line in lines), end="", file=sys.stderr)
        return 2 if isinstance(error, (results.FolderError, Usage)) else 1
