"""Private X displays: an Xvfb of their own and, unless told otherwise, an openbox
window manager, on a fixed and reproducible desktop (GTK settings from a private
folder only, no animations, no cursor blinking). The user's own display is never
used.

    with PrivateDisplay(DesktopOptions(scale="2")) as display:
        subprocess.run(command, env=display.env)
        display.died()     # None, or what died since it started
        display.answers()  # "", or what stopped answering

The server and the manager are watched while they serve, die with the thread that
started them (SIGKILL of the runner included) and are torn down on every exit
path; their private folder goes with them, or with the next display made.
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import time

from . import fonts, leftovers, wayland
from .options import DesktopOptions

# How long a server or a manager may take to answer before it counts as gone.
ANSWER_SECONDS = 5


class DisplayFailed(RuntimeError):
    """A private display could not be started."""


class Interrupted(RuntimeError):
    """Stopped from outside while starting."""


def missing_programs(window_manager=True, session="x11"):
    """The Debian packages whose programs a private display needs and lacks."""
    if session != "x11":
        return wayland.missing_packages(session)
    needed = [("Xvfb", "xvfb"), ("xprop", "x11-utils")] + ([("openbox", "openbox")] if window_manager else [])
    return [package for program, package in needed if not shutil.which(program)]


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
        self.session = None  # a Wayland session (runner.wayland) in place of Xvfb and openbox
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
        return [process.pid for process in (self.server, self.window_manager) if process] + \
            (self.session.pids if self.session else [])

    def died(self):
        """What has died of this display since it started, or None."""
        if self.session is not None:
            return self.session.died()
        if self.server is not None and self.server.poll() is not None:
            return "the X server exited"
        if self.window_manager is not None and self.window_manager.poll() is not None:
            # A manager dies with its server: name the server when it follows.
            try:
                self.server.wait(0.2)
                return "the X server exited"
            except subprocess.TimeoutExpired:
                return "the window manager exited"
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
        for process, what in ((self.server, "the X server"), (self.window_manager, "the window manager")):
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
        try:
            managed = subprocess.run([sys.executable, "-m", "runner.xping", str(ANSWER_SECONDS)],
                                     env=self._python_env(), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     timeout=ANSWER_SECONDS + 5).returncode == 0
        except subprocess.TimeoutExpired:
            managed = False
        return "" if managed else self.died() or "the window manager is not answering"

    def _python_env(self):
        package = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        return dict(self.env, PYTHONPATH=package)

    def start(self):
        missing = missing_programs(self.options.window_manager, self.options.session)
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
            with open(log_path, "wb") as log:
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
                       "gtk-cursor-blink=false\n")
        try:
            env = fonts.environment(self.options.fonts, self.home)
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

    def _start_window_manager(self):
        log_path = os.path.join(self.home, "wm.log")
        with open(log_path, "wb") as log:
            self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                                   stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                                   start_new_session=True,
                                                   preexec_fn=leftovers.die_with_us)
        # The manager is up once it announces itself on the root window.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.window_manager.poll() is None:
            self._check_stop()
            done = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  errors="replace", timeout=10)
            if "window id" in done.stdout:
                return
            time.sleep(0.01)
        raise DisplayFailed("the window manager did not start: " + self._log(log_path))

    def close(self):
        """Stops the window manager and the server, and removes the private folder."""
        if self.session is not None:
            self.session.close()
        for process in (self.window_manager, self.server):
            stop_process(process)
        if self.folder is not None:
            self.folder.close()
            self.folder = None
            self.home = None
