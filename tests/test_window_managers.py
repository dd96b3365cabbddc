"""Window managers and named desktops: the options that ask for them, desktops.txt, and
each manager on a private display of its own (started, framing windows, scaling its
frames, stopped with the display at any moment).

    python3 -m unittest -v test_window_managers
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import uuid

from probetest import PRIVATE_DISPLAY

from runner.running import desktops, fonts, leftovers, matrix, window_managers, xframe
from runner.running.display import PrivateDisplay
from runner.running.options import BY_FLAG, DesktopOptions, OptionError



def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    return path


class Options(unittest.TestCase):
    def test_option_forms(self):
        for flag, value, error in (
                ("--wm", "mutter", None),
                ("--wm", "none", None),
                ("--wm", "twm", "--wm takes openbox|mutter|kwin|xfwm4|marco|none"),
                ("--text-scale", "1.25", None),
                ("--text-scale", "1.5", None),
                ("--text-scale", "1.50", "written as short as it goes"),
                ("--text-scale", "0.4", "from 0.5 to 3"),
                ("--text-scale", "3.5", "from 0.5 to 3"),
                ("--text-scale", "large", "--text-scale takes")):
            with self.subTest(flag=flag, value=value):
                if error is None:
                    BY_FLAG[flag].check(value)
                    continue
                with self.assertRaises(OptionError) as raised:
                    BY_FLAG[flag].check(value)
                self.assertIn(error, str(raised.exception))
        with self.assertRaises(OptionError) as raised:
            DesktopOptions.from_pairs([("--desktop", "beos")])
        self.assertIn("no desktop named 'beos' in desktops.txt (known: gnome, kde", str(raised.exception))

    def test_no_window_manager_is_wm_none(self):
        # Today's --no-wm and --wm none are one desktop, written one way.
        self.assertEqual(DesktopOptions(window_manager=False), DesktopOptions.from_pairs([("--wm", "none")]))
        self.assertFalse(DesktopOptions(window_manager=False).window_manager)
        self.assertEqual(DesktopOptions(window_manager=False).words(), ["--wm", "none"])
        with self.assertRaises(OptionError):
            DesktopOptions.from_pairs([("--wm", "kwin")], window_manager=False)

    def test_a_named_desktop_stands_for_its_options_in_its_place(self):
        named = desktops.load().find("gnome")
        self.assertIn(("--wm", "mutter"), named)
        before = DesktopOptions.from_pairs([("--font", "DejaVu Sans 9"), ("--desktop", "gnome")])
        after = DesktopOptions.from_pairs([("--desktop", "gnome"), ("--font", "DejaVu Sans 9")])
        self.assertEqual(before.font, "Cantarell 11")
        self.assertEqual(after.font, "DejaVu Sans 9")
        self.assertEqual(after.wm, "mutter")

    def test_text_scale_gives_the_xft_dpi(self):
        for factor, dpi in (("1", 96), ("1.25", 120), ("1.5", 144), ("2", 192)):
            self.assertEqual(DesktopOptions(text_scale=factor).xft_dpi(), dpi)


class DesktopsFile(unittest.TestCase):
    FLAGS = ("--wm", "--theme", "--font")

    def test_every_shipped_desktop_reads(self):
        names = desktops.load().names()
        self.assertEqual(names[:4], ["gnome", "kde", "xfce", "mate"])
        for name in names:
            DesktopOptions.from_pairs([("--desktop", name)])

    def test_errors_name_the_line_and_the_word(self):
        for text, error in (
                ("a --wm mutter --run x\n", "x.txt:1: '--run' is not a desktop option"),
                ("a --wm\n", "x.txt:1: --wm needs a value"),
                ("a --wm kwin\n\na --wm marco\n", "x.txt:3: desktop 'a' is named twice"),
                ("-a --wm kwin\n", "x.txt:1: '-a' is no desktop name"),
                ("a --font 'Sans 10\n", "x.txt:1: cannot read the line")):
            with self.subTest(text=text):
                with self.assertRaises(desktops.DesktopsError) as raised:
                    desktops.parse(text, "x.txt", self.FLAGS)
                self.assertIn(error, str(raised.exception))

    def test_comments_quotes_and_blank_lines(self):
        found = desktops.parse("# desktops\n\nb --font \"Noto Sans 10\"  # KDE's\n", "x.txt", self.FLAGS)
        self.assertEqual(found.entries, [("b", [("--font", "Noto Sans 10")])])

    def test_a_matrix_line_takes_a_named_desktop(self):
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        path = write(work, "m.txt", "plain --wm none\nbig --desktop xfce --scale 2\n")
        try:
            found = dict(matrix.read(path))
        except matrix.MatrixError as error:
            self.skipTest(f"the xfce desktop is not installed here: {error}")
        self.assertEqual((found["big"].wm, found["big"].theme, found["big"].scale), ("xfwm4", "Greybird", "2"))
        self.assertFalse(found["plain"].window_manager)


class FrameAskedBeforeShowing(unittest.TestCase):
    def test_said_only_where_a_first_window_would_be_sized_otherwise(self):
        asked = "window frame asked before showing"
        for answer, drawn, question_offered, expected in (
                ([0, 0, 37, 0], [0, 0, 37, 0], True, None),  # mutter at 1x
                ([1, 1, 29, 1], [2, 2, 58, 2], True,  # marco at 2x
                 f"{asked}: left 1, right 1, top 29, bottom 1 (device pixels)"),
                (None, [0, 0, 37, 0], False, f"{asked}: no answer (the window manager does not offer the question)"),
                (None, [0, 0, 37, 0], True, f"{asked}: no answer"),
                # Nothing drawn and nothing answered, or a frame answered and none drawn.
                (None, None, False, None),
                (None, [0, 0, 0, 0], True, None),
                ([0, 0, 20, 0], None, True, f"{asked}: left 0, right 0, top 20, bottom 0 (device pixels)")):
            with self.subTest(answer=answer, drawn=drawn, question_offered=question_offered):
                self.assertEqual(xframe.asked_line(answer, drawn, question_offered), expected)


class ReadinessChecks(unittest.TestCase):
    def test_a_check_that_outran_its_own_time_is_asked_again(self):
        # On a starved machine the check of a helper's readiness (a selection's owner, a
        # bus name) can take longer than its own time: that proves nothing yet, and the
        # start goes on to its bound, where it fails as a display that did not start.
        class Running:
            def poll(self):
                return None
        display = PrivateDisplay.__new__(PrivateDisplay)
        display._check_stop = lambda: None
        for answers, proven in ((["slow", True], True), (["slow", "slow", "slow"], False)):
            with self.subTest(answers=answers):
                asked = []

                def proof():
                    answer = answers[min(len(asked), len(answers) - 1)]
                    asked.append(answer)
                    if answer == "slow":
                        raise subprocess.TimeoutExpired(["xping"], 5)
                    return answer
                self.assertEqual(display._wait_for(proof, Running(), seconds=0.2), proven)
                self.assertGreaterEqual(len(asked), 2)


class DesktopFonts(unittest.TestCase):
    def test_a_family_is_told_by_its_file_names(self):
        for path, family, expected in (
                ("/f/NotoSans-Regular.ttf", "Noto Sans", True),
                ("/f/NotoSans-BoldItalic.ttf", "noto sans", True),
                ("/f/NotoSansArabic-Regular.ttf", "Noto Sans", False),
                ("/f/NotoSerif-Regular.ttf", "Noto Sans", False),
                ("/f/Cantarell-VF.otf", "Cantarell", True),
                ("/f/Cantarell[wght].ttf", "Cantarell", True)):
            with self.subTest(path=path):
                self.assertEqual(fonts.family_file(path, family), expected)


def installed(name):
    return not window_managers.MANAGERS[name].missing()


class Managers(unittest.TestCase):
    """Each manager on a display of its own. A manager this machine lacks is
    skipped, naming its packages."""

    def frame_top(self, options):
        with PrivateDisplay(options) as display:
            self.assertEqual(display.answers(), "")
            # The session bus and settings daemons are the display's own, watched.
            self.assertEqual(len(display.pids), 2 + len(display.helpers))
            line, *asked = display.frame().splitlines()
            pids = display.pids
        for pid in pids:
            self.assertFalse(os.path.exists(f"/proc/{pid}"), f"{line}: {pid} still runs")
        self.assertRegex(line, r"^window frame: left \d+, right \d+, top \d+, bottom \d+ \(device pixels\)$")
        # A manager whose answer to a frame request is another frame, or none, says so on
        # a line of its own.
        for other in asked:
            self.assertRegex(other, r"^window frame asked before showing: (left \d+, right \d+, top \d+, "
                                    r"bottom \d+ \(device pixels\)|no answer( \(.+\))?)$")
            self.assertNotEqual(other.split(": ", 1)[1], line.split(": ", 1)[1])
        return int(line.split("top ")[1].split(",")[0])

    def test_each_manager_frames_windows_and_scales_its_frames(self):
        for name in window_managers.MANAGERS:
            with self.subTest(wm=name):
                if not installed(name):
                    self.skipTest(f"{name} needs {' '.join(window_managers.MANAGERS[name].missing())}")
                top = self.frame_top(DesktopOptions(wm=name))
                self.assertGreater(top, 0)
                if name == "openbox":
                    continue  # it draws its frame in device pixels at every scale
                top_2x = self.frame_top(DesktopOptions(wm=name, scale="2"))
                # At twice the DPI a decoration sized by its font rounds: mutter 43 draws
                # 74 for 37, mutter 48 78, KDE's decoration one less than twice.
                self.assertGreaterEqual(top_2x, 2 * top - 1)

    def test_settings_stay_in_the_display(self):
        if not installed("mutter"):
            self.skipTest("mutter is not installed")
        with PrivateDisplay(DesktopOptions(wm="mutter", scale="2", text_scale="1.25")) as display:
            home = display.home
            with open(os.path.join(home, "xsettings"), encoding="utf-8") as file:
                self.assertEqual(file.read(), "Gdk/WindowScalingFactor 2\nGdk/UnscaledDPI 122880\n"
                                              "Xft/DPI 245760\n")
            with open(f"/proc/{display.window_manager.pid}/environ", "rb") as file:
                env = dict(item.split(b"=", 1) for item in file.read().split(b"\0") if b"=" in item)
        for name in (b"HOME", b"XDG_CONFIG_HOME", b"XDG_DATA_HOME", b"XDG_RUNTIME_DIR"):
            self.assertTrue(env[name].startswith(home.encode()), name)
        self.assertIn(home.encode(), env[b"DBUS_SESSION_BUS_ADDRESS"])
        self.assertEqual(env[b"GSETTINGS_BACKEND"], b"keyfile")


class Interrupted(unittest.TestCase):
    """A signal at any moment of a display's start leaves nothing running."""

    def test_sigterm_while_starting(self):
        name = next((name for name in ("xfwm4", "kwin", "mutter") if installed(name)), None)
        if name is None:
            self.skipTest("no manager with a session bus and helpers is installed")
        # Counted from the X server's start: the bus, the settings daemons and the
        # manager start in the seconds after it.
        for delay in (0, 0.5, 1.5, 3.0):
            with self.subTest(wm=name, delay=delay):
                marker = uuid.uuid4().hex
                env = dict(os.environ, WM_TEST_MARKER=marker)
                child = subprocess.Popen([PRIVATE_DISPLAY, "--wm", name, "--", "sleep", "60"], env=env,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.PIPE)
                needle = f"WM_TEST_MARKER={marker}".encode()
                deadline = time.monotonic() + 60
                while not self.running(needle, "Xvfb") and time.monotonic() < deadline:
                    time.sleep(0.02)
                time.sleep(delay)
                child.send_signal(signal.SIGTERM)
                _, stderr = child.communicate(timeout=30)
                self.assertEqual(child.returncode, 128 + signal.SIGTERM, stderr)
                self.assertEqual(self.running(needle), [])

    def test_a_signal_waits_for_the_start_in_progress(self):
        # A start is a process started and its Popen kept: an interrupt inside it
        # comes once the outermost start is done, never in between.
        steps = []
        with self.assertRaises(KeyboardInterrupt):
            with leftovers.recorded():
                with leftovers.recorded():
                    leftovers.interrupt()
                    steps.append("started")
                steps.append("kept")
            steps.append("after")
        self.assertEqual(steps, ["started", "kept"])
        with self.assertRaises(KeyboardInterrupt):
            leftovers.interrupt()
        with leftovers.recorded():  # the interrupt taken is not raised again
            steps.append("next start")

    @staticmethod
    def running(needle, command=None):
        """The processes whose environment holds `needle` (named `command`)."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/environ", "rb") as file:
                    if needle not in file.read():
                        continue
                with open(f"/proc/{pid}/comm", encoding="utf-8") as file:
                    if command is None or file.read().strip() == command:
                        found.append(pid)
            except OSError:
                continue
        return found


if __name__ == "__main__":
    unittest.main()
