"""Private X displays: an Xvfb of their own and, unless told otherwise, an openbox
window manager, on a fixed and reproducible desktop (GTK settings from a private
folder only, no animations, no cursor blinking). The user's own display is never
used.

    with PrivateDisplay(DesktopOptions(scale=2)) as display:
        subprocess.run(command, env=display.env)
        display.died()     # None, or what died since it started

The servers are watched while they serve (`died()`) and torn down on every exit
path. `python3 -m runner.display` is tools/private-display, the command.
"""
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from xml.sax.saxutils import escape as xml_escape

BUILT_IN_THEMES = ("Adwaita", "HighContrast", "HighContrastInverse")
GENERIC_FAMILIES = ("Sans", "Serif", "Monospace")
SMALLEST_SCREEN = (320, 200)
LARGEST_SCREEN = (8192, 8192)
_THEME_NAME = re.compile(r"[A-Za-z0-9._+-]+")
_SCREEN = re.compile(r"([1-9][0-9]{2,4})x([1-9][0-9]{2,4})")
_FONT_SIZE = re.compile(r"[0-9][0-9.]*")
# The desktop options a private display takes with a value, in the order they are described.
VALUE_OPTIONS = ("--theme", "--font", "--icons", "--scale", "--screen", "--fonts")
# The suite's fonts: those of these Debian packages (installed by `probes setup`).
SUITE_FONT_PACKAGES = ("fonts-dejavu-core", "fonts-liberation2")
# Fontconfig's own rules as Debian 12 enables them: rendering, and the aliases that
# make "Sans", "Serif" and "Monospace" resolve as on a normal system.
STOCK_RULES = ("10-hinting-slight", "10-scale-bitmap-fonts", "10-yes-antialias",
               "11-lcdfilter-default", "20-unhint-small-vera", "30-metric-aliases", "40-nonlatin",
               "45-generic", "45-latin", "48-spacing", "49-sansserif", "60-generic", "60-latin",
               "65-fonts-persian", "65-nonlatin", "69-unifont", "70-no-bitmaps", "80-delicious",
               "90-synthetic")


class OptionError(ValueError):
    """A desktop option that would not give the desktop asked for."""


class DisplayFailed(RuntimeError):
    """A private display could not be started."""


class Interrupted(RuntimeError):
    """Stopped from outside while starting."""


@dataclass(frozen=True)
class DesktopOptions:
    theme: str = "Adwaita"
    font: str = "Sans 10"
    icons: str = "Adwaita"
    scale: str = "1"
    screen: str = "1920x1080"
    fonts: str = "suite"  # the fonts its programs see: the suite's own, or the machine's
    window_manager: bool = True

    @staticmethod
    def from_pairs(pairs, window_manager=True):
        """Options from (option, value) pairs such as ("--theme", "Adwaita:dark");
        later pairs win."""
        values = {}
        for option, value in pairs:
            if option not in VALUE_OPTIONS:
                raise OptionError(f"unknown option {option}")
            values[option[2:]] = value
        return DesktopOptions(window_manager=window_manager, **values)

    def words(self):
        """The options that differ from the default desktop, as command-line words."""
        default = DesktopOptions()
        words = [] if self.window_manager else ["--no-wm"]
        for option in VALUE_OPTIONS:
            value = getattr(self, option[2:])
            if value != getattr(default, option[2:]):
                words += [option, value]
        return words

    def is_default_desktop(self):
        """Whether this is the default private desktop, whichever fonts it shows."""
        return self.words() in ([], ["--fonts", "system"])

    def describe(self):
        return " ".join(shlex.quote(word) for word in self.words())

    def screen_size(self):
        width, height = self.screen.split("x")
        return int(width), int(height)

    def check(self):
        """Raises OptionError unless GTK would give exactly this desktop: GTK falls
        back silently on names it does not know, which would measure the wrong one."""
        theme_name, dark = self.theme_parts()
        if not _theme_found(theme_name, dark):
            installed = ", ".join(["Adwaita", "Adwaita:dark", "HighContrast", "HighContrastInverse"]
                                  + _installed_themes())
            raise OptionError(f"unknown GTK 3 theme '{self.theme}' (installed: {installed})")
        family, _, size = self.font.rpartition(" ")
        if not family or not _FONT_SIZE.fullmatch(size):
            raise OptionError(f"font '{self.font}' is not \"FAMILY SIZE\", e.g. \"DejaVu Sans 11\"")
        if self.fonts not in ("suite", "system"):
            raise OptionError(f"--fonts takes suite or system, not '{self.fonts}'")
        if family not in GENERIC_FAMILIES:
            # The font is looked up among the fonts this desktop sees.
            with tempfile.TemporaryDirectory(prefix="private-display.") as home:
                if family.casefold() not in _font_families(fonts_env(self.fonts, home)):
                    raise OptionError(f"unknown font family '{family}' among the {self.fonts} fonts "
                                      f"(see: tools/private-display --fonts {self.fonts} -- "
                                      "fc-list : family)")
        if not (_THEME_NAME.fullmatch(self.icons) and any(
                os.path.isfile(os.path.join(folder, self.icons, "index.theme"))
                for folder in _data_folders("icons"))):
            raise OptionError(f"unknown icon theme '{self.icons}'")
        if self.scale not in ("1", "2", "3", "4"):
            raise OptionError(f"--scale takes a whole number from 1 to 4, not '{self.scale}'")
        match = _SCREEN.fullmatch(self.screen)
        if not match:
            raise OptionError(f"--screen takes WIDTHxHEIGHT, e.g. 1920x1080, not '{self.screen}'")
        width, height = int(match.group(1)), int(match.group(2))
        if not (SMALLEST_SCREEN[0] <= width <= LARGEST_SCREEN[0]
                and SMALLEST_SCREEN[1] <= height <= LARGEST_SCREEN[1]):
            raise OptionError("--screen takes WIDTHxHEIGHT from {}x{} to {}x{}, not '{}'".format(
                *SMALLEST_SCREEN, *LARGEST_SCREEN, self.screen))

    def theme_parts(self):
        if self.theme.endswith(":dark"):
            return self.theme[:-len(":dark")], True
        return self.theme, False


def _data_folders(kind):
    """Where GTK looks for themes ("themes") or icon themes ("icons")."""
    home = os.path.expanduser("~")
    data_home = os.environ.get("XDG_DATA_HOME") or os.path.join(home, ".local", "share")
    data_dirs = os.environ.get("XDG_DATA_DIRS") or "/usr/local/share:/usr/share"
    return [os.path.join(home, "." + kind)] + [os.path.join(folder, kind) for folder in
                                               [data_home] + data_dirs.split(":") if folder]


def _theme_found(name, dark):
    if name in BUILT_IN_THEMES:
        return True
    if not _THEME_NAME.fullmatch(name):
        return False
    css = "gtk-dark.css" if dark else "gtk.css"
    return any(os.path.isfile(os.path.join(folder, name, "gtk-3.0", css))
               for folder in _data_folders("themes"))


def _installed_themes():
    found = []
    for folder in _data_folders("themes"):
        if os.path.isdir(folder):
            found += [name for name in sorted(os.listdir(folder))
                      if os.path.isfile(os.path.join(folder, name, "gtk-3.0", "gtk.css"))]
    return found


def suite_fonts_conf(home):
    """A fontconfig configuration that shows the programs only the suite's font
    files (their folders may hold other packages' files too), with the rules those
    packages ship, a cache of its own in `home`, and no user font folders or local
    settings: "Sans", "Monospace" and the list of faces are then the same on every
    machine."""
    missing = OptionError("the suite's fonts are missing; install them with: apt-get install "
                          + " ".join(SUITE_FONT_PACKAGES))
    try:
        listed = subprocess.run(["dpkg-query", "-L"] + list(SUITE_FONT_PACKAGES),
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                errors="replace", timeout=60).stdout.splitlines()
    except FileNotFoundError:
        raise missing
    files = sorted({line for line in listed if line.endswith((".ttf", ".otf", ".conf"))
                    and not line.startswith("/etc/fonts/conf.d/")})
    fonts = [file for file in files if file.endswith((".ttf", ".otf"))]
    if not fonts or not all(os.path.isfile(file) for file in fonts):
        raise missing
    lines = ['<?xml version="1.0"?>', '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">',
             "<fontconfig>"]
    lines += [f"  <dir>{xml_escape(folder)}</dir>" for folder in sorted({os.path.dirname(file) for file in fonts})]
    lines += [f"  <cachedir>{xml_escape(os.path.join(home, 'cache', 'fontconfig'))}</cachedir>",
              "  <selectfont>", "    <rejectfont><glob>*</glob></rejectfont>", "    <acceptfont>"]
    lines += [f"      <glob>{xml_escape(file)}</glob>" for file in fonts]
    lines += ["    </acceptfont>", "  </selectfont>"]
    lines += [f"  <include>/usr/share/fontconfig/conf.avail/{rule}.conf</include>" for rule in STOCK_RULES]
    lines += [f"  <include>{xml_escape(file)}</include>" for file in files if file.endswith(".conf")]
    lines.append("</fontconfig>")
    return "\n".join(lines) + "\n"


def fonts_env(fonts, home):
    """The environment under `home` in which programs see the `fonts` fonts
    ("suite" or "system"); writes the suite's configuration there."""
    env = dict(os.environ, PRIVATE_DISPLAY_FONTS=fonts, XDG_CACHE_HOME=os.path.join(home, "cache"))
    for name in ("FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"):
        env.pop(name, None)
    if fonts == "suite":
        path = os.path.join(home, "fonts.conf")
        with open(path, "w", encoding="utf-8") as file:
            file.write(suite_fonts_conf(home))
        env["FONTCONFIG_FILE"] = path
    return env


def _font_families(env):
    if not shutil.which("fc-list"):
        raise OptionError("fc-list is missing; install it with: apt-get install fontconfig")
    listed = subprocess.run(["fc-list", ":", "family"], stdin=subprocess.DEVNULL, env=env,
                            capture_output=True, text=True, errors="replace", timeout=60).stdout
    # fc-list compares family names without regard to case.
    return {name.strip().casefold() for line in listed.splitlines() for name in line.split(",")}


def missing_programs(window_manager=True):
    """The Debian packages whose programs a private display needs and lacks."""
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
    """Ends a process we started: asked first, killed if it does not end soon."""
    if process is None or process.poll() is not None:
        return
    try:
        process.terminate()
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class PrivateDisplay:
    """A private X server with its desktop, as a context manager. `stop`, when
    given, is a threading.Event that abandons a start in progress."""

    START_ATTEMPTS = 3

    def __init__(self, options=DesktopOptions(), stop=None):
        self.options = options
        self.stop = stop
        self.home = None
        self.server = None
        self.window_manager = None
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
        return [process.pid for process in (self.server, self.window_manager) if process]

    def died(self):
        """What has died of this display since it started, or None."""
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

    def answers(self):
        """Whether the server still answers a client (a round trip) and its
        window manager still runs."""
        if self.died():
            return False
        try:
            return subprocess.run(["xprop", "-root", "-display", self.name, "_NET_SUPPORTED"],
                                  env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=5).returncode == 0 \
                and not self.died()
        except subprocess.TimeoutExpired:
            return False

    def start(self):
        missing = missing_programs(self.options.window_manager)
        if missing:
            raise DisplayFailed("missing programs; install them with: apt-get install " + " ".join(missing))
        self.home = tempfile.mkdtemp(prefix="private-display.")
        xauthority = os.path.join(self.home, "Xauthority")
        _write_xauthority(xauthority, os.urandom(16))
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
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.options.screen + "x24",
                     "-nolisten", "tcp", "-noreset", "-auth", xauthority],
                    stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(write_end,),
                    start_new_session=True)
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
                return self._server_log(log_path) or "it named no display"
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
        return self._server_log(log_path) or f"{self.name} did not answer"

    @staticmethod
    def _server_log(path):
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
            env = fonts_env(self.options.fonts, self.home)
        except OptionError as error:
            raise DisplayFailed(str(error))
        for name in ("GTK_THEME", "GDK_SCALE", "GDK_DPI_SCALE", "GTK2_RC_FILES", "GTK_RC_FILES",
                     "SESSION_MANAGER", "PRIVATE_DISPLAY_PIDS"):
            env.pop(name, None)
        env.update(DISPLAY=self.name, XAUTHORITY=xauthority, XDG_CONFIG_HOME=config,
                   XDG_CACHE_HOME=cache, GDK_SCALE=self.options.scale, GDK_BACKEND="x11",
                   NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory",
                   DBUS_SESSION_BUS_ADDRESS="disabled:", LC_ALL="C.UTF-8")
        return env

    def _start_window_manager(self):
        log_path = os.path.join(self.home, "wm.log")
        with open(log_path, "wb") as log:
            self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                                   stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                                   start_new_session=True)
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
        raise DisplayFailed("the window manager did not start: " + self._server_log(log_path))

    def close(self):
        """Stops the window manager and the server, and removes the private folder."""
        for process in (self.window_manager, self.server):
            stop_process(process)
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None


USAGE = """usage: private-display [--no-wm] [--screen WxH] [--theme NAME[:dark]] [--font "FAMILY SIZE"]
                       [--icons NAME] [--scale N] [--fonts suite|system] [--] COMMAND [ARGS...]
       private-display --check [OPTIONS]      only validate the options"""


def main(argv):
    """tools/private-display: runs a command on a private display; its exit status
    is the command's. The command sees DISPLAY, XAUTHORITY and PRIVATE_DISPLAY_PIDS
    (the server's and the manager's process ids)."""
    window_manager, check_only, pairs = True, False, []
    while argv:
        word = argv[0]
        if word == "--no-wm":
            window_manager = False
        elif word == "--check":
            check_only = True
        elif word in VALUE_OPTIONS:
            if len(argv) < 2:
                return _fail(f"{word} needs a value")
            pairs.append((word, argv[1]))
            argv = argv[1:]
        elif word == "--":
            argv = argv[1:]
            break
        elif word.startswith("-"):
            print(f"private-display: unknown option {word}\n{USAGE}", file=sys.stderr)
            return 2
        else:
            break
        argv = argv[1:]
    try:
        options = DesktopOptions.from_pairs(pairs, window_manager)
        options.check()
    except OptionError as error:
        return _fail(str(error))
    if check_only:
        return 0
    if not argv:
        print(USAGE, file=sys.stderr)
        return 2

    received = []

    def on_signal(number, frame):
        if not received:
            received.append(number)
            raise KeyboardInterrupt
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, on_signal)
    display, child = PrivateDisplay(options), None
    try:
        display.start()
        try:
            # Input stays the command's; a signal to us tears everything down at once.
            child = subprocess.Popen(argv, env=display.env)
        except OSError as error:
            print(f"private-display: cannot run {argv[0]}: {error.strerror}", file=sys.stderr)
            return 127
        return child.wait()
    except KeyboardInterrupt:
        return 128 + (received[0] if received else signal.SIGINT)
    except (DisplayFailed, OSError) as error:
        print(f"private-display: {error}", file=sys.stderr)
        return 3
    finally:
        # Nothing interrupts the teardown.
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        stop_process(child)
        display.close()


def _fail(message):
    print(f"private-display: {message}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
