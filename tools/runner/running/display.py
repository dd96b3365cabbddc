"""Private X displays: an Xvfb of their own and, unless told otherwise, a window
manager (openbox by default; runner.running.window_managers has the others, each with the
session bus and settings daemon it needs), on a fixed and reproducible desktop (GTK
and the manager's settings from a private folder only, no animations, no cursor
blinking). The user's own display and settings are never used.

    with PrivateDisplay(DesktopOptions(scale="2")) as display:
        subprocess.run(command, env=display.env)
        display.died()     # None, or what died since it started
        display.answers()  # "", or what stopped answering

The server, the manager and its pieces are watched while they serve, die with the
thread that started them (SIGKILL of the runner included) and are torn down on every exit
path; their private folder goes with them, or with the next display made.
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import time

from . import fonts, leftovers, wayland, window_managers
from .options import DesktopOptions

# How long a server or a manager may take to answer before it counts as gone.
ANSWER_SECONDS = 5
# How long a window manager may take to start: announce itself and answer a round trip.
START_SECONDS = 20
# How long a command of ours killed by a signal waits for the stop request that
# signal brings.
STOP_SECONDS = 1


class DisplayFailed(RuntimeError):
    """A private display could not be started."""


class Interrupted(RuntimeError):
    """Stopped from outside while starting."""


def missing_programs(wm="openbox", session="x11"):
    """The Debian packages whose programs a private display needs and lacks (`wm`:
    the window manager's name, or "none"; `session`: x11, or a Wayland session's)."""
    if session != "x11":
        return wayland.missing_packages(session)
    needed = [("Xvfb", "xvfb"), ("xprop", "x11-utils")]
    missing = [package for program, package in needed if not shutil.which(program)]
    if wm in window_managers.MANAGERS:
        missing += window_managers.MANAGERS[wm].missing()
    return missing


def _write_xauthority(path, cookie):
    """One entry that matches every display of this machine (family "wild"), so
    the file is complete before the server has picked its display number."""
    def counted(data):
        return len(data).to_bytes(2, "big") + data
    entry = (0xFFFF).to_bytes(2, "big") + counted(b"") + counted(b"") + \
        counted(b"MIT-MAGIC-COOKIE-1") + counted(cookie)
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "wb") as file:
        file.write(entry)


def stop_process(process, grace=0.5):
    """Ends a process we started: asked first, killed if it does not end soon. A
    stopped process is continued, so that it can hear the request."""
    if process is None or process.poll() is not None:
        return
    try:
        process.terminate()
        os.kill(process.pid, signal.SIGCONT)
        process.wait(grace)
    except ProcessLookupError:
        pass
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def stop_group(process, grace=0.5):
    """stop_process for a process that leads a session of its own, with whatever
    it started there (a manager's helper programs). A leader already reaped is left
    alone: its number may be another process's by now."""
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        os.killpg(process.pid, signal.SIGCONT)
    except ProcessLookupError:
        pass
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def stopped(process):
    """Whether a running process of ours is stopped (SIGSTOP, a debugger)."""
    try:
        with open(f"/proc/{process.pid}/stat", encoding="ascii", errors="replace") as file:
            return file.read().rpartition(")")[2].split()[0] in ("T", "t")
    except (OSError, IndexError):
        return False


class PrivateDisplay:
    """A private X server with its desktop, as a context manager. `stop`, when
    given, is a threading.Event that abandons a start in progress."""

    START_ATTEMPTS = 3

    def __init__(self, options=DesktopOptions(), stop=None):
        self.options = options
        self.stop = stop
        self.folder = None
        self.home = None
        self.server = None
        self.window_manager = None
        self.helpers = []  # [(what, process)]: the session bus, settings daemons
        self.session = None  # a Wayland session (runner.running.wayland) in place of Xvfb and openbox
        self._session_frame = None  # its frame line, once measured
        self.name = None
        self.env = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exception):
        self.close()

    @property
    def pids(self):
        return [process.pid for process in [self.server, self.window_manager] +
                [process for _, process in self.helpers] if process] + \
            (self.session.pids if self.session else [])

    def _watched(self):
        """(process, what) of the desktop's pieces, the server first."""
        return [(self.server, "the X server"), (self.window_manager, "the window manager")] + \
            [(process, what) for what, process in self.helpers]

    def died(self):
        """What has died of this display since it started, or None."""
        if self.session is not None:
            return self.session.died()
        if self.server is not None and self.server.poll() is not None:
            return "the X server exited"
        for process, what in self._watched()[1:]:
            if process is not None and process.poll() is not None:
                # A manager dies with its server: name the server when it follows.
                try:
                    self.server.wait(0.2)
                    return "the X server exited"
                except subprocess.TimeoutExpired:
                    return f"{what} exited"
        return None

    def answers(self, round_trips=True):
        """"" when the server and the window manager (if any) answer, else what does
        not: one that died or is stopped, or, with `round_trips`, one that does not
        answer a client's round trip (the server) or a request it must carry out (the
        manager) within a few seconds. died() says which of these ended."""
        died = self.died()
        if died:
            return died
        if self.session is not None:
            return self.session.stopped() or (
                self.session.answers(ANSWER_SECONDS, self._x_answers) if round_trips else "")
        for process, what in self._watched():
            if process is not None and stopped(process):
                return f"{what} is stopped"
        if not round_trips:
            return ""
        return self._x_answers()

    def _x_answers(self):
        """"" when the X server answers a round trip and its window manager (if any)
        a request it must carry out."""
        try:
            served = subprocess.run(["xprop", "-root", "-display", self.name, "_NET_SUPPORTED"],
                                    env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, timeout=ANSWER_SECONDS).returncode == 0
        except subprocess.TimeoutExpired:
            served = False
        if not served:
            return self.died() or "the X server is not answering"
        if self.window_manager is None and self.session is None:
            return ""
        return "" if self._round_trip() else self.died() or "the window manager is not answering"

    def _python_env(self):
        package = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        return dict(self.env, PYTHONPATH=package)

    def start(self):
        missing = missing_programs(self.options.wm, self.options.session)
        if missing:
            raise DisplayFailed("missing programs; install them with: apt-get install " + " ".join(missing))
        self.folder = leftovers.Folder("display")
        self.home = self.folder.path
        xauthority = os.path.join(self.home, "Xauthority")
        _write_xauthority(xauthority, os.urandom(16))
        if self.options.session != "x11":
            self._start_session(xauthority)
            return
        for attempt in range(1, self.START_ATTEMPTS + 1):
            # Servers starting at the same moment can race for a display number.
            failure = self._start_server(xauthority)
            if failure is None:
                break
            stop_process(self.server)
            self.server = None
            if attempt == self.START_ATTEMPTS:
                raise DisplayFailed("Xvfb did not start: " + failure)
        self.env = self._desktop_env(xauthority)
        if self.options.window_manager:
            self._start_window_manager()
        self.env["PRIVATE_DISPLAY_PIDS"] = " ".join(str(pid) for pid in self.pids)

    def _start_session(self, xauthority):
        """A Wayland compositor in place of Xvfb and openbox, proven to answer."""
        self.session = wayland.Session(self.options, self.home, self._check_stop)
        try:
            self.session.start()
            self.name = self.session.x_display
            self.env = self._desktop_env(xauthority)
            self.session.wait_for_x(self.env)
        except wayland.SessionFailed as error:
            raise DisplayFailed(str(error))
        self.env["PRIVATE_DISPLAY_PIDS"] = " ".join(str(pid) for pid in self.pids)

    def _check_stop(self):
        if self.stop is not None and self.stop.is_set():
            raise Interrupted("stopped while starting a private display")

    def _start_server(self, xauthority):
        """Starts Xvfb, which writes its display number to a pipe once it listens;
        returns None once a client holding the cookie is answered there, or why not."""
        log_path = os.path.join(self.home, "server.log")
        read_end, write_end = os.pipe()
        try:
            with open(log_path, "wb") as log, leftovers.recorded():
                self.server = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.options.device_screen() + "x24",
                     "-nolisten", "tcp", "-noreset", "-auth", xauthority],
                    stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(write_end,),
                    start_new_session=True, preexec_fn=leftovers.die_with_us)
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + 10
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                self._check_stop()
                ready, _, _ = select.select([read_end], [], [], 0.05)
                if ready:
                    chunk = os.read(read_end, 64)
                    if not chunk:
                        break
                    number += chunk
            if not number.strip().isdigit():
                return self._log(log_path) or "it named no display"
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.name = ":" + number.strip().decode()
        env = dict(os.environ, DISPLAY=self.name, XAUTHORITY=xauthority)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            self._check_stop()
            if subprocess.run(["xprop", "-root", "-display", self.name], env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=10).returncode == 0:
                return None
            if self.server.poll() is not None:
                break
            time.sleep(0.01)
        return self._log(log_path) or f"{self.name} did not answer"

    @staticmethod
    def _log(path):
        try:
            with open(path, encoding="utf-8", errors="replace") as file:
                return file.read().strip()
        except OSError:
            return ""

    def _desktop_env(self, xauthority):
        """A private desktop: settings and caches of its own. The user's data
        folder stays as it is: probes only read it (the templates path is built on
        it), and a path that changed with every display would change their output
        from one display to the next."""
        config = os.path.join(self.home, "config")
        cache = os.path.join(self.home, "cache")
        for folder in (os.path.join(config, "gtk-3.0"), os.path.join(config, "openbox"), cache):
            os.makedirs(folder)
        theme_name, dark = self.options.theme_parts()
        with open(os.path.join(config, "gtk-3.0", "settings.ini"), "w", encoding="utf-8") as file:
            file.write("[Settings]\n"
                       f"gtk-theme-name={theme_name}\n"
                       f"gtk-application-prefer-dark-theme={'true' if dark else 'false'}\n"
                       f"gtk-icon-theme-name={self.options.icons}\n"
                       f"gtk-font-name={self.options.font}\n"
                       "gtk-enable-animations=false\n"
                       "gtk-cursor-blink=false\n"
                       # Text scaling reaches GTK as a desktop's settings daemon gives
                       # it: as the Xft DPI, in 1024ths of a dot per inch.
                       + (f"gtk-xft-dpi={self.options.xft_dpi() * 1024}\n"
                          if self.options.text_scale != "1" else ""))
        try:
            env = fonts.environment(self.options.fonts, self.home, self.options.font.rpartition(" ")[0],
                                    self.stop)
        except fonts.FontsStopped as error:
            # A signal to the run's process group kills the look-up's command before the
            # runner hears of it: its stop request follows at once.
            if self.stop is not None and self.stop.wait(STOP_SECONDS):
                raise Interrupted("stopped while starting a private display")
            raise DisplayFailed(str(error))
        except fonts.FontsError as error:
            raise DisplayFailed(str(error))
        for name in ("GTK_THEME", "GDK_SCALE", "GDK_DPI_SCALE", "GTK2_RC_FILES", "GTK_RC_FILES",
                     "SESSION_MANAGER", "PRIVATE_DISPLAY_PIDS"):
            env.pop(name, None)
        env.update(DISPLAY=self.name or "", XAUTHORITY=xauthority, XDG_CONFIG_HOME=config,
                   XDG_CACHE_HOME=cache, GDK_SCALE=self.options.scale, GDK_BACKEND="x11",
                   NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory",
                   DBUS_SESSION_BUS_ADDRESS="disabled:", LC_ALL="C.UTF-8")
        if self.session is not None:
            self.session.environment(env)
        return env

    def _spawn(self, command, env, log_name, **extra):
        """A piece of the desktop, in a session of its own, logging to the folder."""
        with open(os.path.join(self.home, log_name), "ab") as log:
            return subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                    start_new_session=True, preexec_fn=leftovers.die_with_us, **extra)

    def _wait_for(self, proof, process, seconds=10):
        """Polls `proof()` until it holds, the process ended or the time is up. A check
        that itself took longer than its own time (a starved machine) proves nothing yet."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and process.poll() is None:
            self._check_stop()
            try:
                if proof():
                    return True
            except subprocess.TimeoutExpired:
                pass
            time.sleep(0.01)
        return False

    def _start_session_bus(self):
        """A session bus of the display's own; its address once it listens."""
        config = window_managers.session_bus_config(self.home)
        read_end, write_end = os.pipe()
        address = b""
        try:
            with leftovers.recorded():
                process = self._spawn(["dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                                       f"--print-address={write_end}"], self.env, "bus.log",
                                      pass_fds=(write_end,))
                self.helpers.append(("the session bus", process))
            os.close(write_end)
            write_end = None
            deadline = time.monotonic() + 10
            while not address.endswith(b"\n") and time.monotonic() < deadline:
                self._check_stop()
                ready, _, _ = select.select([read_end], [], [], 0.05)
                if ready:
                    chunk = os.read(read_end, 256)
                    if not chunk:
                        break
                    address += chunk
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        if not address.strip():
            raise DisplayFailed("the session bus did not start: " + self._log(os.path.join(self.home, "bus.log")))
        return address.strip().decode()

    def _owns(self, env, name):
        done = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                               "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                               "string:" + name], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, errors="replace", timeout=ANSWER_SECONDS)
        return "boolean true" in done.stdout

    def _owns_selection(self, name):
        return subprocess.run([sys.executable, "-m", "runner.running.xping", "--owner", name], env=self._python_env(),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=ANSWER_SECONDS).returncode == 0

    def _start_window_manager(self):
        manager = window_managers.MANAGERS[self.options.wm]
        setup = manager.setup(window_managers.Setting(self.options, self.home, self.env))
        if manager.scale_by_settings:
            # As on that desktop, programs take the scale from its settings daemon, and
            # then the DPI without the scale: with GDK_SCALE fixing the scale, GTK
            # takes the scaled Xft/DPI (192 at 200 %) and draws text twice its size.
            self.env.pop("GDK_SCALE", None)
        env = setup.env
        if manager.session_bus:
            env = dict(env, DBUS_SESSION_BUS_ADDRESS=self._start_session_bus())
        for helper in setup.helpers:
            with leftovers.recorded():
                process = self._spawn(helper.command, env, "helpers.log")
                self.helpers.append((helper.what, process))
            kind, _, name = helper.ready.partition(":")
            proof = (lambda: self._owns(env, name)) if kind == "bus-name" else \
                (lambda: self._owns_selection(name))
            if not self._wait_for(proof, process):
                self._check_stop()
                raise DisplayFailed(f"{helper.what} did not start: " +
                                    self._log(os.path.join(self.home, "helpers.log")))
        with leftovers.recorded():
            self.window_manager = self._spawn(setup.command, env, "wm.log")

        # The manager is up once it announces itself on the root window and carries
        # out a request asked of it (the round trip that later proves it answering).
        def announced():
            done = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  errors="replace", timeout=10)
            return "window id" in done.stdout
        # A manager just started may take longer than a running one to answer its first
        # round trip (on a loaded machine, its start-up reads themes and fonts): it is
        # asked again until the start's bound, and each answer ends the wait at once.
        deadline = time.monotonic() + START_SECONDS
        if self._wait_for(announced, self.window_manager, START_SECONDS):
            while self.window_manager.poll() is None:
                self._check_stop()
                if self._round_trip():
                    return
                if time.monotonic() > deadline:
                    break
        self._check_stop()
        why = "did not answer a round trip" if self.window_manager.poll() is None else "exited"
        raise DisplayFailed(f"the window manager ({manager.name}) did not start ({why} within "
                            f"{START_SECONDS} s): " + (self.died() or "") + " " +
                            self._log(os.path.join(self.home, "wm.log")))

    def _round_trip(self):
        try:
            return subprocess.run([sys.executable, "-m", "runner.running.xping", str(ANSWER_SECONDS)],
                                  env=self._python_env(), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  timeout=ANSWER_SECONDS + 5).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def described(self):
        """desktop.txt's lines that the display says of itself, after the window
        manager's name: the frame put around a window, then, in a Wayland session,
        what the pictures of windows show there."""
        lines = self.frame().splitlines()
        if self.session is not None:
            lines.append(self.session.pictures_line())
        return lines

    def frame(self):
        """desktop.txt's line of the frame the window manager puts around a window,
        and a second where the manager answers a toolkit's question about it with
        another frame (xframe.py)."""
        if self.session is not None:
            if not self.session.x_display:
                return "window frame: drawn by GTK itself (client-side)"
            # weston 10's X11 window manager frames no window, later ones do (with a
            # shadow); theirs is measured once, it is the same for every window.
            if self._session_frame is None:
                measured = self._measured_frame()
                self._session_frame = ("window frame: none (the compositor draws none)"
                                       if measured == "window frame: none" else measured)
            return self._session_frame
        if self.window_manager is None:
            return "window frame: none (no window manager)"
        return self._measured_frame()

    def _measured_frame(self):
        try:
            done = subprocess.run([sys.executable, "-m", "runner.running.xframe", str(ANSWER_SECONDS)],
                                  env=self._python_env(), stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, errors="replace",
                                  timeout=ANSWER_SECONDS + 5)
        except subprocess.TimeoutExpired:
            return "window frame: unknown (the window manager did not answer)"
        return done.stdout.strip() or "window frame: unknown"

    def frames_windows(self):
        """Whether the programs' windows get a frame here (their rows then hold in
        their framed forms)."""
        return wayland.frames_windows(self.options, self.frame() if self.session is not None else "")

    def close(self):
        """Stops the window manager and the server, and removes the private folder."""
        if self.session is not None:
            self.session.close()
        # The manager first, then the pieces it used, the server last.
        stop_group(self.window_manager)
        for _, process in reversed(self.helpers):
            stop_group(process)
        stop_process(self.server)
        if self.folder is not None:
            self.folder.close()
            self.folder = None
            self.home = None
