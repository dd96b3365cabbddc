"""Wayland sessions of the private displays: weston's headless compositor with the
programs on its XWayland (or on Wayland itself), proven ready, watched, and torn
down with nothing left at any moment of its start-up.

    python3 test_wayland.py [unittest options]   (the build: PROBES_BUILD_DIR, else build/)
"""
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import unittest

from probetest import BUILD, PRIVATE_DISPLAY, PROBES, executable, main

from runner.reporting import pictures
from runner.running import wayland
from runner.running.display import Interrupted, PrivateDisplay
from runner.running.options import DesktopOptions, OptionError

HAVE_WESTON = not wayland.missing_packages("wayland")


def processes_of(folder):
    """The live processes whose environment names `folder` (weston, XWayland and the
    shell's helper all have the session's runtime folder in theirs)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as file:
                environ = file.read()
            with open(f"/proc/{name}/stat", "rb") as file:
                state = file.read().rpartition(b")")[2].split()[0]
        except (OSError, IndexError):
            continue
        if folder.encode() in environ and state != b"Z":
            found.append(int(name))
    return found


def gone(pids, seconds=3):
    """Whether every one of `pids` ended within a few seconds (zombies count as ended)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if all(wayland._state(pid) in ("", "Z") for pid in pids):
            return True
        time.sleep(0.02)
    return False



def weston_version():
    """weston's (major, minor), from `weston --version` ("weston 10.0.1")."""
    words = subprocess.run(["weston", "--version"], capture_output=True, text=True,
                           timeout=30).stdout.split()
    return tuple(int(part) for part in words[-1].split(".")[:2])

class SessionOption(unittest.TestCase):
    def test_values(self):
        for value, error in (("x11", None), ("wayland", None), ("wayland-native", None),
                             ("Wayland", "--session takes x11|wayland|wayland-native"),
                             ("", "--session takes")):
            with self.subTest(value=value):
                options = DesktopOptions(session=value)
                if error is None:
                    options.check()
                    self.assertEqual(options.words(), [] if value == "x11" else ["--session", value])
                else:
                    with self.assertRaisesRegex(OptionError, error):
                        options.check()
        with self.assertRaisesRegex(OptionError, "a Wayland session's compositor manages its windows"):
            DesktopOptions(window_manager=False, session="wayland").check()

    def test_which_sessions_frame_windows(self):
        # XWayland's windows are framed as weston's window manager reports it (weston
        # 10 none, later ones a frame with its shadow); GTK on Wayland draws its own.
        framed = "window frame: left 38, right 38, top 59, bottom 38 (device pixels)"
        for options, frame_line, frames in (
                (DesktopOptions(), "", True),
                (DesktopOptions(window_manager=False), "", False),
                (DesktopOptions(session="wayland"), "window frame: none (the compositor draws none)", False),
                (DesktopOptions(session="wayland"), framed, True),
                (DesktopOptions(session="wayland"), "", False),
                (DesktopOptions(session="wayland-native"), framed, False)):
            with self.subTest(session=options.session, frame_line=frame_line):
                self.assertEqual(wayland.frames_windows(options, frame_line), frames)


class RoundTrip(unittest.TestCase):
    """The compositor's round trip, against stand-ins that do not answer it."""

    def serve(self, answer):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        path = os.path.join(folder, "wayland-0")
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(path)
        listener.listen(1)
        self.addCleanup(listener.close)

        def once():
            connection, _ = listener.accept()
            with connection:
                connection.recv(64)
                answer(connection)
        threading.Thread(target=once, daemon=True).start()
        return path

    def test_only_the_callbacks_done_event_is_an_answer(self):
        cases = [
            # what the stand-in sends back, whether that is an answer
            ("closes at once", lambda connection: None, False),
            ("says nothing", lambda connection: time.sleep(2), False),
            ("an event of another object", lambda connection: connection.sendall(
                struct.pack("<III", 1, (12 << 16) | 1, 2)) or time.sleep(2), False),
            ("a message shorter than its header", lambda connection: connection.sendall(
                struct.pack("<II", 2, 4 << 16)) or time.sleep(2), False),
            ("delete_id, then done", lambda connection: connection.sendall(
                struct.pack("<III", 1, (12 << 16) | 1, 2) + struct.pack("<III", 2, 12 << 16, 7)), True),
        ]
        for label, answer, answered in cases:
            with self.subTest(label):
                path = self.serve(answer)
                self.assertEqual(wayland.round_trip(path, 0.5), answered)

    def test_nobody_listening(self):
        self.assertFalse(wayland.round_trip("/nonexistent/wayland-0", 0.5))


@unittest.skipUnless(HAVE_WESTON, "weston and xwayland are not installed (./probes setup installs them)")
class XWaylandSession(unittest.TestCase):
    def test_programs_run_on_xwayland_and_nothing_stays(self):
        with PrivateDisplay(DesktopOptions(session="wayland")) as display:
            runtime = display.session.runtime
            self.assertEqual(os.stat(runtime).st_mode & 0o777, 0o700)
            self.assertEqual(display.answers(), "")
            self.assertIsNone(display.died())
            self.assertEqual(display.env["GDK_BACKEND"], "x11")
            self.assertEqual(display.env["XDG_RUNTIME_DIR"], runtime)
            self.assertTrue(display.env["DISPLAY"].startswith(":"))
            pids = processes_of(runtime)
            # weston, its XWayland and the shell's helper, in the compositor's group
            self.assertGreaterEqual(len(pids), 3)
            self.assertIn(display.session.x_server, pids)
        self.assertTrue(gone(pids), [wayland._name(pid) for pid in pids])
        self.assertFalse(os.path.exists(runtime))

    def test_what_died_is_named(self):
        for victim, said in (("x_server", "the XWayland server exited"),
                             ("compositor", "the Wayland compositor exited")):
            with self.subTest(victim), PrivateDisplay(DesktopOptions(session="wayland")) as display:
                session = display.session
                pid = session.x_server if victim == "x_server" else session.compositor.pid
                os.kill(pid, signal.SIGKILL)
                deadline = time.monotonic() + 5
                while display.died() is None and time.monotonic() < deadline:
                    time.sleep(0.02)
                self.assertEqual(display.died(), said)
                self.assertEqual(display.answers(), said)

    def test_a_stopped_compositor_is_said(self):
        with PrivateDisplay(DesktopOptions(session="wayland")) as display:
            os.kill(display.session.compositor.pid, signal.SIGSTOP)
            deadline = time.monotonic() + 5
            while wayland._state(display.session.compositor.pid) != "T" and time.monotonic() < deadline:
                time.sleep(0.01)
            self.assertEqual(display.answers(round_trips=False), "the Wayland compositor is stopped")
            self.assertEqual(display.answers(), "the Wayland compositor is stopped")

    def test_stopped_at_any_moment_of_its_start_nothing_stays(self):
        # A stop request at moments spread over the start-up: before the compositor
        # answers, while XWayland starts, while its window manager comes up.
        for delay in (0.0, 0.05, 0.2, 0.5, 1.0, 1.5):
            with self.subTest(delay=delay):
                stop = threading.Event()
                display = PrivateDisplay(DesktopOptions(session="wayland"), stop)
                timer = threading.Timer(delay, stop.set)
                timer.start()
                runtime = None
                try:
                    with display:
                        runtime = display.session.runtime
                except Interrupted:
                    pass
                finally:
                    timer.cancel()
                runtime = runtime or (display.session.runtime if display.session else None)
                if runtime:
                    self.assertEqual(processes_of(runtime), [])
                    self.assertFalse(os.path.exists(runtime))

    def test_sigterm_to_the_private_display_command_during_start(self):
        seen = []
        for delay in (0.1, 0.6, 1.2):
            with self.subTest(delay=delay):
                command = subprocess.Popen([PRIVATE_DISPLAY, "--session", "wayland", "--", "sleep", "30"],
                                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL, start_new_session=True)
                time.sleep(delay)
                before = _descendants(command.pid)
                seen += before
                command.send_signal(signal.SIGTERM)
                command.wait(10)
                self.assertTrue(gone(before), [wayland._name(pid) for pid in before])
        self.assertTrue(seen, "the compositor never started before the signal")

    def test_a_probe_settles_and_measures_there(self):
        with PrivateDisplay(DesktopOptions(session="wayland")) as display:
            env = dict(display.env, PROBE_KIT_DEBUG_SETTLE="1")
            done = subprocess.run([executable("toplevel_size_trace")], env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=120)
        self.assertNotIn(b"not settled", done.stderr)
        # The mapped dialog keeps its size, and its client area is that less the frame
        # the compositor reports: none from weston 10, its own frame and shadow from later
        # ones, which decorate X11 windows too.
        mapped = re.search(rb"^wxDialog SetSize mapped      GetSize 880 x 680   "
                           rb"GetClientSize (\d+) x (\d+)   \(title bar = (\d+)\)$", done.stdout, re.M)
        self.assertIsNotNone(mapped, done.stdout)
        client_width, client_height, title_bar = (int(group) for group in mapped.groups())
        self.assertEqual(client_height + title_bar, 680, mapped.group(0))
        self.assertLessEqual(client_width, 880, mapped.group(0))
        if weston_version() < (11,):
            self.assertEqual((client_width, title_bar), (880, 0), mapped.group(0))

    def test_a_run_takes_pictures_of_each_window_alone(self):
        # XWayland's root holds no pixels: each window is read from itself, so its
        # picture is the window's own size and has no frame, as desktop.txt says.
        out = os.path.join(tempfile.mkdtemp(), "out")
        self.addCleanup(shutil.rmtree, os.path.dirname(out))
        env = dict(os.environ, PROBES_BUILD_DIR=BUILD)
        env.pop("DISPLAY", None)
        done = subprocess.run([PROBES, "run", "--no-build", "--headless", "--session", "wayland",
                               "--out", out, "message_dialog_layout"], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertNotIn("no pictures", done.stdout + done.stderr)
        with open(os.path.join(out, "desktop.txt"), encoding="utf-8") as file:
            self.assertIn(wayland.PICTURES["wayland"] + "\n", file.read())
        shots = pictures.picture_files(out).get("message_dialog_layout", [])
        self.assertTrue(shots, os.listdir(out))
        for path in shots:
            with self.subTest(picture=os.path.basename(path)):
                width, height, rows = pictures.read_png(path)
                with open(path[:-len(".png")] + ".widgets.json", encoding="utf-8") as file:
                    boxes = json.load(file)
                client = boxes["client"]
                self.assertEqual((client["x"], client["y"]), (0, 0))
                self.assertEqual((width, height), (client["width"] * boxes["scale"],
                                                   client["height"] * boxes["scale"]))
                # Pixels the toolkit drew: the window's background and more than it.
                self.assertGreater(len({row[x:x + 3] for row in rows for x in range(0, len(row), 3)}), 1)


def _descendants(pid):
    found, queue = [], [pid]
    while queue:
        each = queue.pop()
        children = wayland._children(each)
        found += children
        queue += children
    return found


@unittest.skipUnless(HAVE_WESTON, "weston is not installed (./probes setup installs it)")
class NativeSession(unittest.TestCase):
    def test_programs_see_wayland_only(self):
        with PrivateDisplay(DesktopOptions(session="wayland-native")) as display:
            self.assertEqual(display.answers(), "")
            self.assertEqual(display.env["GDK_BACKEND"], "wayland")
            self.assertNotIn("DISPLAY", display.env)
            self.assertIsNone(display.session.x_server)
            runtime = display.session.runtime
            pids = processes_of(runtime)
        self.assertTrue(gone(pids))


if __name__ == "__main__":
    main()
