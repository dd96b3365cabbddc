"""Wayland sessions of the private displays: a headless weston compositor of the
display's own, in a runtime folder of its own, with the programs either on its
XWayland server (`--session wayland`, how the design suite runs in a Wayland
session) or on Wayland itself (`--session wayland-native`, GTK's Wayland backend).

    session = Session(options, home, check_stop)
    session.start()             # the compositor answers a round trip
    session.environment(env)    # what its programs see
    session.wait_for_x(env)     # XWayland and weston's X11 window manager answer
    session.died(), session.answers(...), session.close()

The compositor runs in a process group of its own; what it starts (XWayland, its
shell's helper) is in that group or, with later westons, in sessions of their own:
close() ends the group and every process the compositor started, whatever moment
of the start-up it comes at.
"""
import os
import re
import select
import signal
import socket
import struct
import subprocess
import time

from . import leftovers

SESSIONS = ("x11", "wayland", "wayland-native")
# Said where a run of GTK on Wayland would have taken pictures.
NO_PICTURES = ("GTK on Wayland has no X screen to read windows back from, and the compositor's "
               "screenshots are not taken")
# desktop.txt's line of what a session's pictures show. XWayland's root window holds
# no pixels, but each of its top-level windows keeps its own: the kit reads those.
PICTURES = {"wayland": "pictures: each window alone, read back from XWayland (the compositor's "
                       "frame, shadow and other windows are not in them)",
            "wayland-native": f"pictures: none ({NO_PICTURES})"}
SOCKET = "wayland-0"
START_SECONDS = 10
# weston says which X display its XWayland listens on as it loads the module.
_LISTENING = re.compile(rb"xserver listening on display (:[0-9]+)")
_NEEDED = {"wayland": [("weston", "weston"), ("Xwayland", "xwayland"), ("xprop", "x11-utils")],
           "wayland-native": [("weston", "weston")]}

# The compositor's desktop: no panel, no animations, no on-screen keyboard, never idle.
CONFIG = """[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff808080
animation=none
startup-animation=none
close-animation=none
focus-animation=none
[input-method]
path=
"""


class SessionFailed(RuntimeError):
    """The compositor, or its X server, did not come up."""


def frames_windows(options, frame_line=""):
    """Whether the desktop's window manager puts a frame around the programs' windows.
    GTK on Wayland draws its own; weston's X11 window manager frames none in weston 10
    and frames them in later ones, as the session's desktop.txt line of the frame
    (`frame_line`) says. Where none does, a program's row holds in its frameless forms."""
    if options.session == "wayland":
        return frame_line.startswith("window frame: ") and not frame_line.startswith("window frame: none")
    return bool(options.window_manager) and options.session == "x11"


def check(options):
    """Raises ValueError for a session the other options contradict."""
    if options.session != "x11" and not options.window_manager:
        raise ValueError("--no-wm leaves an X server without a window manager; a Wayland "
                         "session's compositor manages its windows itself")
    if options.session != "x11" and options.wm != "openbox":
        raise ValueError(f"--wm {options.wm} manages an X server's windows; a Wayland "
                         "session's compositor manages its windows itself")


def missing_packages(session):
    """The Debian packages whose programs a session needs and lacks."""
    import shutil
    return [package for program, package in _NEEDED.get(session, []) if not shutil.which(program)]


def round_trip(path, seconds):
    """Whether the compositor listening at `path` answers a wl_display.sync with its
    callback's done event within `seconds`: everything asked of it before is done."""
    deadline = time.monotonic() + seconds
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
            connection.settimeout(seconds)
            connection.connect(path)
            # Object 1 is the display; sync (opcode 0) makes callback object 2.
            connection.sendall(struct.pack("<III", 1, 12 << 16, 2))
            data = b""
            while time.monotonic() < deadline:
                connection.settimeout(max(0.01, deadline - time.monotonic()))
                chunk = connection.recv(4096)
                if not chunk:
                    return False
                data += chunk
                while len(data) >= 8:
                    sender, word = struct.unpack_from("<II", data)
                    size = word >> 16
                    if size < 8:
                        return False
                    if len(data) < size:
                        break
                    if sender == 2 and word & 0xFFFF == 0:
                        return True
                    data = data[size:]
    except OSError:
        return False
    return False


def _variant(text):
    """A string as a GVariant text (the settings store's keyfile holds such values)."""
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


def _state(pid):
    """A process's state letter from /proc ("" when there is none)."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as file:
            return file.read().rpartition(")")[2].split()[0]
    except (OSError, IndexError):
        return ""


def _children(pid):
    """The children of every thread of a process."""
    found = []
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return found
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/children", encoding="ascii") as file:
                found += [int(word) for word in file.read().split()]
        except (OSError, ValueError):
            continue
    return found


def _descendants(pid):
    found, queue = [], _children(pid)
    while queue:
        child = queue.pop()
        if child not in found:
            found.append(child)
            queue += _children(child)
    return found


def _handles(pids):
    """Process file descriptors of the processes still there: a signal through one
    reaches that process only, never one that took its number after it ended, and
    one that is readable says its process has ended (ours or not)."""
    handles = []
    for pid in pids:
        try:
            handles.append(os.pidfd_open(pid))
        except OSError:
            continue
    return handles


def _signal_all(handles, number):
    for handle in handles:
        try:
            signal.pidfd_send_signal(handle, number)
        except OSError:
            continue


def _ended(handle):
    return bool(select.select([handle], [], [], 0)[0])


def _name(pid):
    try:
        with open(f"/proc/{pid}/comm", encoding="utf-8", errors="replace") as file:
            return file.read().strip()
    except OSError:
        return ""


class Session:
    def __init__(self, options, home, check_stop):
        self.options = options
        self.native = options.session == "wayland-native"
        self.home = home
        self.check_stop = check_stop
        self.runtime = os.path.join(home, "runtime")
        self.log_path = os.path.join(home, "weston.log")
        self.compositor = None
        self.x_server = None   # XWayland's process id, once it runs
        self.x_display = None  # ":N"

    @property
    def socket_path(self):
        return os.path.join(self.runtime, SOCKET)

    @property
    def pids(self):
        return [pid for pid in (self.compositor and self.compositor.pid, self.x_server) if pid]

    def _log(self):
        try:
            with open(self.log_path, "rb") as file:
                return file.read()
        except OSError:
            return b""

    def _last_words(self):
        lines = [line for line in self._log().decode("utf-8", "replace").splitlines() if line.strip()]
        return lines[-1].strip() if lines else "no log"

    def _wait(self, condition, what):
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            self.check_stop()
            found = condition()
            if found:
                return found
            if self.compositor.poll() is not None:
                raise SessionFailed(f"weston exited while {what} ({self._last_words()})")
            time.sleep(0.01)
        raise SessionFailed(f"weston did not come up: {what} for {START_SECONDS} s ({self._last_words()})")

    def start(self):
        """Starts the compositor; returns once it answers a round trip (and, for an
        XWayland session, has named the X display it listens on)."""
        os.mkdir(self.runtime, 0o700)
        config = os.path.join(self.home, "weston.ini")
        with open(config, "w", encoding="utf-8") as file:
            file.write(CONFIG)
        if not self.native and not os.path.isdir("/tmp/.X11-unix"):
            # weston binds XWayland's socket there and gives up when it is missing.
            os.makedirs("/tmp/.X11-unix", exist_ok=True)
            os.chmod("/tmp/.X11-unix", 0o1777)
        width, height = self.options.device_screen_size()
        command = ["weston", "--backend=headless-backend.so", "--use-pixman", f"--width={width}",
                   f"--height={height}", f"--socket={SOCKET}", f"--config={config}",
                   f"--log={self.log_path}"]
        if self.native:
            # GTK on Wayland scales with its output, as on a HiDPI desktop.
            command.append(f"--scale={self.options.scale}")
        else:
            command.append("--xwayland")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        for name in ("WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY"):
            env.pop(name, None)
        with leftovers.recorded():
            self.compositor = subprocess.Popen(command, env=env, cwd=self.home, stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                               start_new_session=True, preexec_fn=leftovers.die_with_us)
        self._wait(lambda: os.path.exists(self.socket_path) and round_trip(self.socket_path, 1),
                   "waiting for its round trip")
        if not self.native:
            found = self._wait(lambda: _LISTENING.search(self._log()), "waiting for XWayland's display")
            self.x_display = found.group(1).decode()

    def pictures_line(self):
        """desktop.txt's line of what the pictures of windows show in this session."""
        return PICTURES[self.options.session]

    def environment(self, env):
        """The session's part of a program's environment."""
        env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=SOCKET,
                   GDK_BACKEND="wayland" if self.native else "x11")
        if self.native:
            for name in ("DISPLAY", "XAUTHORITY"):
                env.pop(name, None)
            # GTK on Wayland takes the theme, icons and font from the desktop's settings
            # store, over settings.ini: a private one says the same as settings.ini.
            folder = os.path.join(env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
            os.makedirs(folder, exist_ok=True)
            theme, _ = self.options.theme_parts()
            with open(os.path.join(folder, "keyfile"), "w", encoding="utf-8") as file:
                file.write("[org/gnome/desktop/interface]\n"
                           f"gtk-theme={_variant(theme)}\n"
                           f"icon-theme={_variant(self.options.icons)}\n"
                           f"font-name={_variant(self.options.font)}\n"
                           "enable-animations=false\n"
                           "cursor-blink=false\n")
            env["GSETTINGS_BACKEND"] = "keyfile"

    def wait_for_x(self, env):
        """XWayland starts on its first client: once it answers, weston's X11 window
        manager must announce itself on its root window before a program runs."""
        if self.native:
            return

        def managed():
            done = subprocess.run(["xprop", "-root", "-display", self.x_display, "_NET_SUPPORTING_WM_CHECK"],
                                  env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  errors="replace", timeout=START_SECONDS)
            return "window id" in done.stdout
        self._wait(managed, "waiting for XWayland and its window manager")
        servers = [pid for pid in _children(self.compositor.pid) if _name(pid) == "Xwayland"]
        if not servers:
            raise SessionFailed("XWayland answered but is no child of weston")
        self.x_server = servers[0]

    def died(self):
        """What of the session has died since it started, or None."""
        if self.compositor is not None and self.compositor.poll() is not None:
            return "the Wayland compositor exited"
        if self.x_server is not None and _state(self.x_server) in ("", "Z", "X"):
            return "the XWayland server exited"
        return None

    def stopped(self):
        """What of the session is stopped (SIGSTOP, a debugger), or ""."""
        for pid, what in ((self.compositor and self.compositor.pid, "the Wayland compositor"),
                          (self.x_server, "the XWayland server")):
            if pid and _state(pid) in ("T", "t"):
                return f"{what} is stopped"
        return ""

    def answers(self, seconds, x_answers):
        """"" when the compositor answers a round trip and, for an XWayland session,
        `x_answers()` (the X server's and weston's window manager's round trips)
        gives "" too; else what does not answer."""
        if not round_trip(self.socket_path, seconds):
            return self.died() or "the Wayland compositor is not answering"
        return "" if self.native else x_answers()

    def close(self):
        """Ends the compositor and everything it started (asked first, then killed)."""
        compositor, self.compositor = self.compositor, None
        if compositor is None:
            return
        if compositor.poll() is None:
            # Its group is ours while it lives, and while it is an unreaped zombie.
            # Later westons start XWayland and the shell's helper in sessions of their
            # own, out of its group: it is held still first, so that it starts no
            # more, and what it started is found among its descendants. One of them
            # may have just started and be deaf to the request.
            try:
                os.killpg(compositor.pid, signal.SIGSTOP)
            except ProcessLookupError:
                pass
            # The signal is taken at its next return from the kernel: a start in
            # progress ends first.
            deadline = time.monotonic() + 1
            while _state(compositor.pid) not in ("T", "t", "Z", "X", "") and time.monotonic() < deadline:
                time.sleep(0.005)
            started = _handles(_descendants(compositor.pid))
            try:
                for number in (signal.SIGTERM, signal.SIGCONT):
                    try:
                        os.killpg(compositor.pid, number)
                    except ProcessLookupError:
                        pass
                    _signal_all(started, number)
                # A start the stop cut short is made again once weston goes on: what
                # it starts until it has ended is looked for and told to end too.
                known = set(_descendants(compositor.pid))
                deadline = time.monotonic() + 1
                while time.monotonic() < deadline:
                    gone = os.waitid(os.P_PID, compositor.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT)
                    if gone and all(_ended(handle) for handle in started):
                        break
                    if not gone:
                        new = [pid for pid in _descendants(compositor.pid) if pid not in known]
                        known.update(new)
                        more = _handles(new)
                        _signal_all(more, signal.SIGTERM)
                        started += more
                    time.sleep(0.002)
                try:
                    os.killpg(compositor.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                _signal_all(started, signal.SIGKILL)
                # Ended, not only told to: none of them is ours to reap once weston
                # is gone, so their end is waited for here.
                deadline = time.monotonic() + 5
                while not all(_ended(handle) for handle in started) and time.monotonic() < deadline:
                    time.sleep(0.01)
            finally:
                for handle in started:
                    os.close(handle)
        compositor.wait()
