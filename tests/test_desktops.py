"""Private desktops, matrix and parallel runs, and `probes compare`.

    python3 test_desktops.py [unittest options]   (the build: PROBES_BUILD_DIR, else build/)
"""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import probetest
from probetest import BUILD, DESKTOP_INFO, PRIVATE_DISPLAY, PROBES, main

from runner.reporting import differences, pictures
from runner.data import results


def run(command, env=None, **kwargs):
    environment = dict(os.environ, PROBES_BUILD_DIR=BUILD)
    environment.pop("DISPLAY", None)
    environment.update(env or {})
    return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=600, env=environment, **kwargs)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as file:
        file.write(text)


def read(path):
    with open(path) as file:
        return file.read()


class Scratch(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)


class ArgumentErrors(Scratch):
    def test_refused_before_anything_runs(self):
        matrix = os.path.join(self.work, "matrix")
        cases = [
            # options, matrix file text or None, extra environment, words in the message
            (["--headless", "--theme", "Nope"], None, {}, "unknown GTK 3 theme 'Nope'"),
            (["--headless", "--theme", "Nope:dark"], None, {}, "unknown GTK 3 theme"),
            (["--headless", "--theme", "HighContrast:dark"], None, {}, "unknown GTK 3 theme 'HighContrast:dark'"),
            (["--headless", "--font", "Nope Sans 10"], None, {}, "unknown font family 'Nope Sans'"),
            (["--headless", "--font", "DejaVu Sans"], None, {}, "is not \"FAMILY SIZE\""),
            (["--headless", "--icons", "nope"], None, {}, "unknown icon theme 'nope'"),
            (["--headless", "--scale", "9"], None, {}, "--scale takes a whole number"),
            (["--headless", "--scale", "x"], None, {}, "--scale takes a whole number"),
            (["--headless", "--screen", "10x"], None, {}, "--screen takes WIDTHxHEIGHT"),
            (["--headless", "--screen", "99999x99999"], None, {}, "from 320x200 to 8192x8192"),
            (["--headless", "--screen", "319x200"], None, {}, "from 320x200 to 8192x8192"),
            (["--headless", "--scale", "4", "--screen", "2100x1000"], None, {},
             "--screen 2100x1000 at --scale 4 needs a 8400x4000 X screen, larger than 8192x8192"),
            (["--headless", "--scale", "5"], None, {}, "--scale takes a whole number from 1 to 4"),
            (["--headless", "--session", "weston"], None, {}, "--session takes x11|wayland|wayland-native"),
            (["--matrix", matrix], "wl --session Wayland\n", {}, "wl: --session takes x11|wayland"),
            (["--jobs", "0"], None, {}, "--jobs takes a count"),
            (["--jobs", "99999999999999999999"], None, {}, "(4 per core)"),
            (["--jobs", str(4 * (os.cpu_count() or 1) + 1)], None, {}, "(4 per core)"),
            (["--repeat", "-1"], None, {}, "--repeat takes a count"),
            (["--repeat", "99999999999999999999"], None, {}, "--repeat takes a count from 1 to"),
            (["--timeout", "0"], None, {}, "--timeout takes whole seconds"),
            (["--timeout", "\u00b3"], None, {}, "--timeout takes whole seconds"),
            (["--repeat", "\u0663"], None, {}, "--repeat takes a count"),
            (["--headless", "--screen", "\u0661920x1080"], None, {}, "--screen takes WIDTHxHEIGHT"),
            (["--theme"], None, {}, "--theme needs a value"),
            (["--jobs", "2"], None, {"DISPLAY": "stand-in:0"}, "add --headless"),
            (["--theme", "Adwaita"], None, {"DISPLAY": "stand-in:0"}, "add --headless"),
            (["--matrix", matrix + ".none"], None, {}, "no matrix file"),
            (["--matrix", matrix], "plain\ndark --theme Nope:dark\n", {}, "dark: unknown GTK 3 theme"),
            (["--matrix", matrix], "a\na --scale 2\n", {}, "desktop 'a' is listed twice"),
            (["--matrix", matrix], "a --scale 3 --screen 4000x2000\n", {}, "a: --screen 4000x2000 at --scale 3"),
            (["--matrix", matrix], "bad/name --scale 2\n", {}, "is no desktop name"),
            (["--matrix", matrix], "a --font 'DejaVu Sans 11\n", {}, "cannot read"),
            (["--matrix", matrix], "# only a comment\n\n", {}, "lists no desktop"),
        ]
        for options, matrix_text, env, message in cases:
            with self.subTest(options=options, matrix=matrix_text):
                if matrix_text is not None:
                    write(matrix, matrix_text)
                out = os.path.join(self.work, "out")
                done = run([PROBES, "run", "--no-build", "toplevel_size_trace", "--out", out] + options,
                           env=env)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertFalse(os.path.exists(out))
        dangling = os.path.join(self.work, "dangling")
        os.symlink(os.path.join(self.work, "nowhere"), dangling)
        done = run([PROBES, "run", "--no-build", "toplevel_size_trace", "--out", dangling])
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("symbolic link that leads nowhere", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.work, "nowhere")))


class PrivateDesktop(unittest.TestCase):
    def test_gtk_reads_the_chosen_desktop(self):
        options = ["--theme", "Adwaita:dark", "--font", "DejaVu Sans 11", "--icons", "hicolor",
                   "--scale", "2", "--screen", "1280x800"]
        done = run([PRIVATE_DISPLAY] + options + ["--", DESKTOP_INFO])
        self.assertEqual(done.returncode, 0, done.stderr)
        seen = dict(line.split(": ", 1) for line in done.stdout.splitlines())
        self.assertEqual(seen["gtk theme"], "Adwaita:dark")
        self.assertEqual(seen["font"], "DejaVu Sans 11")
        self.assertEqual(seen["icon theme"], "hicolor")
        self.assertEqual(seen["scale"], "2")
        # --screen is in application pixels; the X screen is as many times larger as the scale.
        self.assertEqual(seen["screen"], "1280x800 (device 2560x1600)")
        self.assertEqual(seen["window manager"], "Openbox")
        for options, screen in ((["--scale", "2"], "1920x1080 (device 3840x2160)"),
                                ([], "1920x1080 (device 1920x1080)")):
            done = run([PRIVATE_DISPLAY, *options, "--", DESKTOP_INFO])
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn(f"screen: {screen}\n", done.stdout)

    def test_the_theme_gtk_loaded_is_recorded(self):
        cases = [
            # GTK_THEME, the record's line, the theme GTK loads (None: the one asked for)
            ("Nope", "gtk theme: Adwaita (GTK_THEME asks for Nope, which GTK does not find)", "Adwaita"),
            ("Nope:dark", "gtk theme: Adwaita (GTK_THEME asks for Nope:dark, which GTK does not find)",
             "Adwaita"),
            ("HighContrast:dark", "gtk theme: HighContrast (GTK_THEME asks for HighContrast:dark, "
                                  "which GTK does not find)", "HighContrast"),
            ("HighContrast", "gtk theme: HighContrast (from GTK_THEME)", None),
            ("Adwaita:dark", "gtk theme: Adwaita:dark (from GTK_THEME)", None),
        ]
        for theme, line, loaded in cases:
            with self.subTest(theme=theme):
                done = run([PRIVATE_DISPLAY, "--", "env", f"GTK_THEME={theme}", DESKTOP_INFO])
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(line, done.stdout.splitlines())
                if loaded:
                    # What a program measures says which theme GTK really loaded.
                    self.assertEqual(self.colours(theme), self.colours(loaded))
        self.assertNotEqual(self.colours("Adwaita:dark"), self.colours("Adwaita"))

    def colours(self, theme):
        """The system colours a program measures with GTK_THEME=`theme`."""
        measured = self.__dict__.setdefault("measured", {})
        if theme not in measured:
            status, output = probetest.run("dialog_chrome_metrics", before=["env", f"GTK_THEME={theme}"])
            measured[theme] = status, [line for line in output.splitlines() if line.startswith("wxSYS_COLOUR")]
        return measured[theme]

    def test_settings_file_is_private(self):
        done = run([PRIVATE_DISPLAY, "--theme", "HighContrast", "--", "sh", "-c",
                    'cat "$XDG_CONFIG_HOME/gtk-3.0/settings.ini"; echo "home=$XDG_CONFIG_HOME"'])
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        for expected in ("gtk-theme-name=HighContrast", "gtk-application-prefer-dark-theme=false",
                         "gtk-font-name=Sans 10", "gtk-enable-animations=false"):
            self.assertIn(expected, lines)
        home = lines[-1].split("=", 1)[1]
        self.assertTrue(home.startswith(tempfile.gettempdir()))
        self.assertFalse(os.path.exists(home))  # gone with the display


# A window manager that announces itself, then outlives its X server: only the
# display's own teardown ends it.
STUBBORN_MANAGER = """#!/usr/bin/env python3
import ctypes, signal, time
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
for name in ("XDefaultRootWindow", "XCreateSimpleWindow", "XInternAtom"):
    getattr(x11, name).restype = ctypes.c_ulong
display = ctypes.c_void_p(x11.XOpenDisplay(None))
root = ctypes.c_ulong(x11.XDefaultRootWindow(display))
window = ctypes.c_ulong(x11.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, ctypes.c_ulong(0),
                                                ctypes.c_ulong(0)))
atom = ctypes.c_ulong(x11.XInternAtom(display, b"_NET_SUPPORTING_WM_CHECK", 0))
x11.XChangeProperty(display, root, atom, ctypes.c_ulong(33), 32, 0, ctypes.byref(window), 1)
x11.XCloseDisplay(display)
signal.signal(signal.SIGHUP, signal.SIG_IGN)
time.sleep(600)
"""


class Teardown(Scratch):
    def test_the_display_ends_its_server_and_its_window_manager(self):
        from runner.running.display import PrivateDisplay
        stand_ins = os.path.join(self.work, "bin")
        write(os.path.join(stand_ins, "openbox"), STUBBORN_MANAGER)
        os.chmod(os.path.join(stand_ins, "openbox"), 0o755)
        path = os.environ["PATH"]
        os.environ["PATH"] = stand_ins + os.pathsep + path
        self.addCleanup(os.environ.__setitem__, "PATH", path)
        with PrivateDisplay() as display:
            pids = display.pids
            self.assertEqual(len(pids), 2)
        # In this very thread: nothing but the teardown can have ended them.
        for pid in pids:
            with self.subTest(pid=pid):
                try:
                    with open(f"/proc/{pid}/stat") as stat:
                        state = stat.read().rpartition(")")[2].split()[0]
                except FileNotFoundError:
                    state = "gone"
                self.assertIn(state, ("gone", "Z"))


class Runs(Scratch):
    # In catalogue order, which the summary keeps whatever order they are named in.
    PROGRAMS = ["save_dialog_defaults", "toplevel_size_trace", "plot_file_sort_check",
                "stripline_reference_table"]

    def probes_run(self, out, *options):
        done = run([PROBES, "run", "--no-build", "--headless", "--out", out] + list(options)
                   + self.PROGRAMS[::-1])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done

    @staticmethod
    def rows(summary):
        """The summary's rows without the seconds, which differ from run to run."""
        lines = read(summary).splitlines()[1:]
        return [line.split()[:3] for line in lines]

    def test_parallel_run_writes_what_a_sequential_run_writes(self):
        sequential = os.path.join(self.work, "sequential")
        parallel = os.path.join(self.work, "parallel")
        self.probes_run(sequential, "--jobs", "1")
        self.probes_run(parallel, "--jobs", "2")
        self.assertEqual(sorted(os.listdir(sequential)), sorted(os.listdir(parallel)))
        for name in self.PROGRAMS + ["desktop.txt"]:
            self.assertEqual(read(os.path.join(sequential, name if "." in name else name + ".txt")),
                             read(os.path.join(parallel, name if "." in name else name + ".txt")))
        self.assertEqual(self.rows(os.path.join(sequential, "summary.txt")),
                         self.rows(os.path.join(parallel, "summary.txt")))
        self.assertEqual([row[0] for row in self.rows(os.path.join(parallel, "summary.txt"))[1:]],
                         self.PROGRAMS)
        same = run([PROBES, "compare", sequential, parallel])
        self.assertEqual(same.returncode, 0, same.stdout + same.stderr)

    def test_matrix_run_and_compare_of_its_desktops(self):
        matrix = os.path.join(self.work, "matrix")
        write(matrix, "# name and options\nplain\nlarge --font 'DejaVu Sans 14' --scale 2\n")
        out = os.path.join(self.work, "matrix-run")
        self.probes_run(out, "--matrix", matrix)
        self.assertEqual(sorted(os.listdir(out)), ["large", "matrix.txt", "plain"])
        self.assertEqual(read(os.path.join(out, "matrix.txt")), "plain\nlarge\n")
        self.assertIn("font: DejaVu Sans 14", read(os.path.join(out, "large", "desktop.txt")))
        self.assertIn("scale: 2", read(os.path.join(out, "large", "desktop.txt")))
        self.assertIn("font: Sans 10", read(os.path.join(out, "plain", "desktop.txt")))
        done = run([PROBES, "compare", os.path.join(out, "plain"), os.path.join(out, "large")])
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("desktop  font: Sans 10 -> DejaVu Sans 14", done.stdout)
        # Window sizes are asked in pixels, so scaling shows in what GTK reports back.
        self.assertIn("differs       toplevel_size_trace", done.stdout)
        self.assertNotIn("stripline_reference_table", done.stdout.split("\n\n")[0])


class ScaledDesktop(unittest.TestCase):
    """--scale 2 on the default screen: the same 1920x1080 of application pixels,
    so dialogs keep their size, and pictures that hold whole windows."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.addClassCleanup(shutil.rmtree, cls.work)
        matrix = os.path.join(cls.work, "matrix")
        write(matrix, "plain\nscaled --scale 2\n")
        cls.out = os.path.join(cls.work, "run")
        done = run([PROBES, "run", "--no-build", "--headless", "--matrix", matrix, "--out", cls.out,
                    "symbol_props_layout", "toplevel_size_trace"])
        if done.returncode != 0:
            raise RuntimeError(done.stdout + done.stderr)

    def lines(self, desktop, program):
        return read(os.path.join(self.out, desktop, program + ".txt")).splitlines()

    def numbers(self, desktop, program, label):
        """The numbers of each line that starts with `label`."""
        return [[int(number) for number in line[len(label):].replace("x", " ").split() if number.isdigit()]
                for line in self.lines(desktop, program) if line.startswith(label)]

    def picture(self, desktop, program, number):
        return os.path.join(self.out, desktop, f"{program}.{number}.png")

    def test_no_dialog_is_squeezed(self):
        # The dialog's sizer and client area, in application pixels, are those of scale 1
        # (a 960x540 screen squeezed the dialog's height to fit).
        for label in ("mainSizer CalcMin", "  (client area)"):
            with self.subTest(label):
                plain = self.numbers("plain", "symbol_props_layout", label)
                self.assertTrue(plain, label)
                self.assertEqual(self.numbers("scaled", "symbol_props_layout", label), plain)

    def test_pictures_hold_the_whole_window(self):
        # A picture is the window with its frame, in device pixels: at scale 2 twice the
        # frame's size in application pixels, give or take the frame's rounding.
        line = next(line for line in self.lines("scaled", "toplevel_size_trace") if "SetSize mapped" in line)
        width, height = (int(number) for number in line.split("GetSize ")[1].split()[0:3:2])
        for desktop, scale in (("plain", 1), ("scaled", 2)):
            with self.subTest(desktop):
                found = pictures.size_of(self.picture(desktop, "toplevel_size_trace", 2))
                self.assertLessEqual(abs(found[0] - scale * width), 2 * scale, found)
                self.assertLessEqual(abs(found[1] - scale * height), 2 * scale, found)
        fitted = self.numbers("scaled", "symbol_props_layout", "dialog after Fit")
        found = pictures.size_of(self.picture("scaled", "symbol_props_layout", 1))
        self.assertLessEqual(abs(found[0] - 2 * fitted[0][0]), 4, (found, fitted))
        self.assertLessEqual(abs(found[1] - 2 * fitted[1][0]), 4, (found, fitted))

    def test_scale_2_against_scale_1_shows_the_frame_only(self):
        # The dialog is laid out the same at both scales: what differs is the window
        # manager's frame, drawn in device pixels at every scale.
        diff_folder = os.path.join(self.work, "diff")
        shot = differences.picture_difference(
            "symbol_props_layout", 1, (self.picture("plain", "symbol_props_layout", 1), 1),
            (self.picture("scaled", "symbol_props_layout", 1), 2), diff_folder)
        self.assertEqual(shot.error, "")
        self.assertEqual(shot.scale, 1)
        self.assertLess(shot.share, 0.06, shot.changed)
        width, height, rows = pictures.read_png(shot.diff_path)
        inside = [row[3 * 16:3 * (width - 16)] for row in rows[40:height - 16]]
        changed = sum(row[x:x + 3] == pictures.HIGHLIGHT for row in inside for x in range(0, len(row), 3))
        self.assertLess(changed, 0.005 * len(inside) * (width - 32), changed)


class Compare(Scratch):
    def make(self, name, files):
        """A results folder as the runner writes it: its files, and a run.json (unless
        given) in which every output's program is ok."""
        folder = os.path.join(self.work, name)
        for file, text in files.items():
            write(os.path.join(folder, file), text)
        if "run.json" not in files:
            names = sorted(file[:-4] for file in files if file.endswith(".txt") and file != "desktop.txt")
            results.write_run(folder, results.RunRecord("", "private", [results.Entry(name, reason="")
                                                                        for name in names]))
        else:
            write(os.path.join(folder, "summary.txt"), "# a summary\n")
        return folder

    def test_differences_are_shown_with_their_numbers(self):
        a = self.make("a", {"desktop.txt": "display: private\ngtk theme: Adwaita\n",
                            "box.txt": "General box  412 x 300\ncolour #FFFFFF\nsame\n",
                            "same.txt": "1\n", "gone.txt": "x\n",
                            "words.txt": "value 1.5\n"})
        b = self.make("b", {"desktop.txt": "display: private\ngtk theme: Adwaita:dark\n",
                            "box.txt": "General box  418 x 300\ncolour #000000\nsame\n",
                            "same.txt": "1\n", "new.txt": "y\n",
                            "words.txt": "other 1.25\n"})
        done = run([PROBES, "compare", a, b])
        self.assertEqual(done.returncode, 1)
        summary, details = done.stdout.split("\n\n", 1)
        for line in ("1 identical, 2 differ, 2 missing",
                     "  desktop  gtk theme: Adwaita -> Adwaita:dark",
                     "  differs       box (2 lines)", "  missing in B  gone",
                     "  missing in A  new", "  differs       words (1 line)"):
            self.assertIn(line, summary.splitlines())
        for line in ("-- box", "     1: General box  412 -> 418 (+6) x 300",
                     "     2: colour #FFFFFF -> #000000",
                     "     1- value 1.5", "     1+ other 1.25"):
            self.assertIn(line, details.splitlines())
        self.assertNotIn("same", summary)

    def test_failed_programs_are_never_identical(self):
        def record(verdicts):
            return json.dumps({"started": "", "display": "private", "programs": [
                {"name": name, "subsystem": "s", "status": None, "lines": None, "seconds": None,
                 "verdict": "failed" if reason else "ok", "reason": reason}
                for name, reason in verdicts.items()]})
        a = self.make("a", {"one.txt": "", "two.txt": "1\n", "three.txt": "colour \x1b[31m\n",
                            "run.json": record({"one": "could not start: no display",
                                                "two": "", "three": ""})})
        b = self.make("b", {"one.txt": "", "two.txt": "1\n", "three.txt": "colour red\n",
                            "run.json": record({"one": "could not start: no display",
                                                "two": "timed out after 1 s", "three": ""})})
        done = run([PROBES, "compare", a, b])
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        summary, details = done.stdout.split("\n\n", 1)
        for line in ("0 identical, 1 differ, 0 missing, 2 failed",
                     "  failed        one (A: could not start: no display; B: could not start: no display)",
                     "  failed        two (B: timed out after 1 s)"):
            self.assertIn(line, summary.splitlines())
        self.assertIn("     1- colour \\x1b[31m", details.splitlines())
        self.assertNotIn("\x1b", done.stdout)

    def test_identical_folders(self):
        a = self.make("a", {"one.txt": "1 2 3\n"})
        done = run([PROBES, "compare", a, a])
        self.assertEqual(done.returncode, 0)
        self.assertIn("all 1 identical", done.stdout)

    def test_matrix_runs_differing_on_an_earlier_desktop_differ(self):
        roots = {}
        for side, first in (("a", "1\n"), ("b", "2\n")):
            root = os.path.join(self.work, "matrix-" + side)
            self.make(os.path.join("matrix-" + side, "first"), {"one.txt": first})
            self.make(os.path.join("matrix-" + side, "last"), {"one.txt": "same\n"})
            results.write_matrix(root, ["first", "last"])
            roots[side] = root
        done = run([PROBES, "compare", roots["a"], roots["b"]])
        self.assertEqual(done.returncode, 1, done.stdout)
        self.assertIn("first: 0 identical, 1 differ, 0 missing", done.stdout)
        self.assertIn("last: all 1 identical", done.stdout)

    def test_bad_arguments_and_folders_that_are_not_whole(self):
        a = self.make("a", {"one.txt": "1\n"})
        plain = os.path.join(self.work, "plain")
        os.makedirs(plain)
        cut = self.make("cut", {"one.txt": "1\n"})
        with open(os.path.join(cut, "run.json"), "r+b") as file:
            file.truncate(40)
        lost = self.make("lost", {"one.txt": "1\n"})
        os.unlink(os.path.join(lost, "run.json"))
        cases = [([a], "usage"), ([a, a, a], "usage"),
                 ([a, os.path.join(self.work, "none")], "no folder"),
                 ([a, plain], "not a results folder"),
                 ([a, cut], f"{cut}/run.json is damaged"),
                 ([lost, a], f"{lost}/run.json is missing")]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                done = run([PROBES, "compare"] + arguments)
                self.assertEqual(done.returncode, 2)
                self.assertIn(message, done.stderr)


if __name__ == "__main__":
    main()
