"""The probe kit's run record and pictures, end to end, and the runner's reader
of the record (tools/runner/running/kit_record.py).

    python3 test_kit_record.py [unittest options]   (the build: PROBES_BUILD_DIR, else build/)

The program is tests/kit_run_program.cpp: a frame with a red panel at (30, 20),
80x40, and a button "Press" at (150, 100), 120x40, one wait, an early return.
"""
import copy
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from probetest import BUILD, PRIVATE_DISPLAY, main
from runner.running import kit_record, wayland, window_managers
from runner.reporting import pictures

PROGRAM = os.path.join(BUILD, "tests", "kit_run_program")
# An XWayland session's displays need weston and XWayland (./probes setup installs them).
HAVE_WESTON = not wayland.missing_packages("wayland")
XWAYLAND = ["--session", "wayland"]
RED = b"\xff\x00\x00"
BLUE = b"\x00\x00\xff"

SOUND = {
    "program": "kit_run_program", "ending": "exit", "toolkit_started": True, "waits": 2,
    "bounded": 0, "unproven": 0, "first_unsettled": "", "ended_in_wait": False,
    "wait_ms": 41.5, "windows_shown": 1, "pictures_asked": True,
    "pictures": [{"file": "p.1.png", "widgets": "p.1.widgets.json", "written": True, "error": ""}],
}


def changed(**fields):
    record = copy.deepcopy(SOUND)
    record.update(fields)
    return record


def run(work, display=(), env=None):
    """(status, stdout, stderr) of the program on a private display of its own."""
    done = subprocess.run([PRIVATE_DISPLAY, *display, "--", PROGRAM], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=120, cwd=work,
                          env=dict(os.environ, **(env or {})))
    return done.returncode, done.stdout, done.stderr


class Reader(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)
        self.path = os.path.join(self.work, "record.json")

    def write(self, data):
        with open(self.path, "wb") as file:
            file.write(data if isinstance(data, bytes) else json.dumps(data).encode())

    def test_sound_record(self):
        self.write(SOUND)
        record, error = kit_record.read(self.path)
        self.assertEqual((record, error), (SOUND, ""))
        self.assertEqual(kit_record.problem(record), "")
        self.assertEqual(kit_record.run_problem(self.path), "")
        self.assertFalse(kit_record.hidden(record))
        self.assertTrue(kit_record.hidden(changed(windows_shown=0, pictures=[])))

    def test_missing_or_damaged_records_are_one_line_errors(self):
        picture = SOUND["pictures"][0]
        cases = [
            (None, "the probe kit wrote no record"),
            (b"", "damaged probe kit record: Expecting value"),
            (b'{"waits": 1', "damaged probe kit record:"),
            (b"\xff\xfe", "damaged probe kit record:"),
            (b"[]", "not a JSON object"),
            (b" " * (kit_record.MAX_BYTES + 1), "larger than"),
            ({k: v for k, v in SOUND.items() if k != "bounded"}, "no bounded"),
            (changed(waits="2"), "waits is not a count"),
            (changed(waits=-1), "waits is not a count"),
            (changed(waits=True), "waits is not a count"),
            (changed(ended_in_wait=0), "ended_in_wait is not a true or false"),
            (changed(pictures={}), "pictures is not a list"),
            (changed(bounded=1), "its wait counts do not add up"),
            (changed(unproven=3), "its wait counts do not add up"),
            (changed(pictures=[[]]), "picture 1 is not a JSON object"),
            (changed(pictures=[{k: v for k, v in picture.items() if k != "written"}]),
             "picture 1 has no written"),
            (changed(pictures=[dict(picture, error=None)]), "picture 1: error is not a string"),
            (changed(pictures=[dict(picture, file="../../etc/x.png")]),
             "picture 1: file is not a file name"),
            (changed(pictures=[picture] * (kit_record.MAX_PICTURES + 1)), "more than"),
        ]
        for data, expected in cases:
            with self.subTest(expected=expected):
                if os.path.exists(self.path):
                    os.remove(self.path)
                if data is not None:
                    self.write(data)
                record, error = kit_record.read(self.path)
                self.assertIsNone(record)
                self.assertIn(expected, error)
                self.assertTrue(error.startswith(self.path + ": "), error)
                self.assertNotIn("\n", error)
                self.assertEqual(kit_record.run_problem(self.path), error)

    def test_problems(self):
        missing = {"file": "p.2.png", "widgets": "p.2.widgets.json", "written": False,
                   "error": "p.2.png: No space left on device"}
        cases = [
            (changed(bounded=1, unproven=1, first_unsettled="no answer from the window manager"),
             "measurement unproven: 1 of 2 waits for a settled desktop ended by the safety bound "
             "(first: no answer from the window manager)"),
            (changed(unproven=2, first_unsettled="waits skipped"),
             "measurement unproven: 2 of 2 waits for a settled desktop ended without proof "
             "(first: waits skipped)"),
            (changed(ended_in_wait=True),
             "measurement unproven: the program ended inside a wait for a settled desktop"),
            (changed(pictures=[SOUND["pictures"][0], missing, dict(missing, file="p.3.png")]),
             "pictures missing: p.2.png: p.2.png: No space left on device (and 1 more)"),
            (changed(toolkit_started=False, waits=0, windows_shown=0, pictures=[]),
             "the toolkit did not start"),
            (changed(bounded=1, unproven=1, first_unsettled="not framed", pictures=[missing]),
             "measurement unproven: 1 of 2 waits for a settled desktop ended by the safety bound "
             "(first: not framed); pictures missing: p.2.png: p.2.png: No space left on device"),
        ]
        for record, expected in cases:
            with self.subTest(expected=expected):
                self.assertEqual(kit_record.problem(record), expected)


class Runs(unittest.TestCase):
    """The program's record and pictures on private displays."""

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)

    def record(self):
        record, error = kit_record.read(os.path.join(self.work, "record.json"))
        self.assertEqual(error, "")
        return record

    def test_boxes_place_the_widgets_on_the_picture(self):
        # On XWayland the window is read from itself: no frame, the picture its size.
        for display in ([], ["--no-wm"], ["--scale", "2"], XWAYLAND):
            with self.subTest(display=display):
                if display == XWAYLAND and not HAVE_WESTON:
                    self.skipTest("weston and xwayland are not installed")
                status, out, err = run(self.work, display, {
                    "PROBE_KIT_RECORD": os.path.join(self.work, "record.json"),
                    "PROBE_KIT_PICTURES": os.path.join(self.work, "p")})
                self.assertEqual((status, out), (255, "settled\n"), err)
                record = self.record()
                self.assertEqual(kit_record.problem(record), "")
                self.assertEqual(record["pictures"], [
                    {"file": "p.1.png", "widgets": "p.1.widgets.json", "written": True, "error": ""}])
                width, height, rows = pictures.read_png(os.path.join(self.work, "p.1.png"))
                with open(os.path.join(self.work, "p.1.widgets.json"), encoding="utf-8") as file:
                    boxes = json.load(file)
                scale = 2 if "--scale" in display else 1
                self.assertEqual((boxes["picture"], boxes["picture_width"], boxes["picture_height"],
                                  boxes["scale"]), ("p.1.png", width, height, scale))
                client = boxes["client"]
                self.assertEqual((client["width"], client["height"]), (320, 200))
                if "--no-wm" in display or display == XWAYLAND:
                    self.assertEqual((client["x"], client["y"]), (0, 0))
                    self.assertEqual((width, height), (320 * scale, 200 * scale))
                else:  # the window manager's frame is in the picture
                    self.assertGreater(client["y"], 0)
                by_class = {box.get("wx_class"): box for box in boxes["widgets"]}
                button = by_class["wxButton"]
                self.assertEqual((button["wx_label"], button["x"] - client["x"], button["y"] - client["y"],
                                  button["width"], button["height"]), ("Press", 150, 100, 120, 40))
                # The red panel's box covers its red pixels exactly: red inside, not
                # red one device pixel outside.
                panel = by_class["wxPanel"]
                self.assertEqual((panel["x"] - client["x"], panel["y"] - client["y"]), (30, 20))
                # Places are logical pixels, fractions where the frame is not a whole
                # number of them: times the scale they are whole device pixels.
                left, top = panel["x"] * scale, panel["y"] * scale
                self.assertEqual((left, top), (int(left), int(top)))
                left, top = int(left), int(top)
                right, bottom = left + panel["width"] * scale, top + panel["height"] * scale

                def pixel(x, y):
                    return rows[y][3 * x:3 * x + 3]
                for x, y in ((left, top), (right - 1, top), (left, bottom - 1), (right - 1, bottom - 1)):
                    self.assertEqual(pixel(x, y), RED, (x, y))
                for x, y in ((left - 1, top), (right, top), (left, top - 1), (left, bottom)):
                    self.assertNotEqual(pixel(x, y), RED, (x, y))

    def test_a_2x_picture_is_twice_the_1x_one_frame_included(self):
        # mutter frames a 2x window from an odd device pixel: the picture is the
        # frame exactly, not a row or column of the desktop beside it.
        missing = window_managers.MANAGERS["mutter"].missing()
        if missing:
            self.skipTest("mutter needs " + " ".join(missing))
        found = {}
        for scale in (1, 2):
            status, out, err = run(self.work, ["--wm", "mutter", "--scale", str(scale)],
                                   {"PROBE_KIT_PICTURES": os.path.join(self.work, "p")})
            self.assertEqual((status, out), (255, "settled\n"), err)
            width, height, _ = pictures.read_png(os.path.join(self.work, "p.1.png"))
            with open(os.path.join(self.work, "p.1.widgets.json"), encoding="utf-8") as file:
                client = json.load(file)["client"]
            # picture, and the client's place in it, in device pixels
            found[scale] = (width, height, client["x"] * scale, client["y"] * scale)
        self.assertGreater(found[1][3], 0, "mutter put no frame on the window")
        # mutter draws no side or bottom frame: the picture's width and the window's
        # rows below the title bar are exactly twice, the title bar at least about
        # twice (mutter 43 draws 74 for 37, mutter 48 78).
        (width, height, x, y), (width_2x, height_2x, x_2x, y_2x) = found[1], found[2]
        self.assertEqual((width_2x, x_2x, height_2x - y_2x), (2 * width, 2 * x, 2 * (height - y)), found)
        self.assertGreaterEqual(y_2x, 2 * y - 1, found)

    def test_pictures_are_of_the_last_wait(self):
        # A window whose pixels nothing drew over keeps its picture unread; one
        # drawn over (here in a child X window of its own) is read again, and its
        # boxes are taken at every wait, even when nothing is drawn. A server
        # without shared memory gives the same through the connection.
        plain_server = os.path.join(self.work, "no-shm")
        os.mkdir(plain_server)
        with open(os.path.join(plain_server, "Xvfb"), "w", encoding="utf-8") as file:
            file.write(f'#!/bin/sh\nexec {shutil.which("Xvfb")} "$@" -extension MIT-SHM\n')
        os.chmod(os.path.join(plain_server, "Xvfb"), 0o755)
        no_shm = {"PATH": plain_server + os.pathsep + os.environ["PATH"]}
        # On XWayland nothing tells what was drawn in a window: it is read at every wait.
        for display, env, reads, shared, unchanged in (([], {}, 2, 2, 1), (["--no-wm"], {}, 2, 2, 1),
                                                       ([], no_shm, 2, 0, 1), (XWAYLAND, {}, 3, 3, 0)):
            with self.subTest(display=display, shared_memory=bool(shared)):
                if display == XWAYLAND and not HAVE_WESTON:
                    self.skipTest("weston and xwayland are not installed")
                status, out, err = run(self.work, display, dict(env, **{
                    "PROBE_KIT_PICTURES": os.path.join(self.work, "p"), "PROBE_KIT_DEBUG_PICTURES": "1",
                    "KIT_TEST_CHANGE": "1"}))
                self.assertEqual((status, out), (255, "settled\nsettled\nsettled\n"), err)
                self.assertIn("3 waits pictured in ", err)
                self.assertIn(f"({reads} windows read back, {shared} through shared memory, {unchanged} unchanged; ",
                              err)
                width, height, rows = pictures.read_png(os.path.join(self.work, "p.1.png"))
                with open(os.path.join(self.work, "p.1.widgets.json"), encoding="utf-8") as file:
                    boxes = json.load(file)
                self.assertEqual(boxes["widgets"][0]["wx_label"], "kit run, changed")
                panel = next(box for box in boxes["widgets"] if box.get("wx_class") == "wxPanel")
                x, y = int(panel["x"]) + 1, int(panel["y"]) + 1
                self.assertEqual(rows[y][3 * x:3 * x + 3], BLUE)

    def test_a_stalled_window_manager_ends_a_wait_by_its_bound(self):
        managers = [
            # display options, why the wait after the stop found no proof
            ([], "no answer from the window manager"),
            # mutter composites: the redrawn frame is painted, never reported shown.
            (["--wm", "mutter"], "last frame not shown by the compositor"),
        ]
        for display, reason in managers:
            with self.subTest(display=display):
                status, out, err = run(self.work, display, {
                    "PROBE_KIT_RECORD": os.path.join(self.work, "record.json"), "KIT_TEST_STALL": "wm"})
                self.assertEqual((status, out), (255, "settled\nnot settled\n"), err)
                record = self.record()
                self.assertEqual((record["waits"], record["bounded"], record["unproven"],
                                  record["first_unsettled"]), (2, 1, 1, reason))
                self.assertIn("measurement unproven: 1 of 2 waits", kit_record.problem(record))
                # Waiting out the bound is quiet: no complaints from the main loop.
                self.assertNotIn("CRITICAL", err)

    def test_a_wait_ends_only_once_the_window_is_shown_on_the_server(self):
        # The toolkit takes its window for mapped, while the frame around it is
        # not shown yet, as under a busy reparenting manager.
        status, out, err = run(self.work, ["--no-wm"], {"KIT_TEST_UNSHOWN_FRAME": "1"})
        self.assertEqual((status, out), (255, "settled\nsettled after the frame was shown\n"), err)

    def test_a_wait_without_proof_is_not_counted_as_ended_by_the_bound(self):
        # A skipped wait ends without proof yet not by the bound: the record keeps
        # the two counts apart (a stalled manager's wait above is both).
        status, out, err = run(self.work, [], {
            "PROBE_KIT_RECORD": os.path.join(self.work, "record.json"), "PROBE_KIT_SKIP_WAITS": "1"})
        self.assertEqual((status, out), (255, "not settled\n"), err)
        record = self.record()
        self.assertEqual((record["waits"], record["bounded"], record["unproven"],
                          record["first_unsettled"]), (1, 0, 1, "waits skipped"))
        self.assertEqual(kit_record.problem(record), "measurement unproven: 1 of 1 wait for a settled "
                                                     "desktop ended without proof (first: waits skipped)")

    def test_pictures_that_cannot_be_written_are_in_the_record(self):
        plain = run(self.work)
        cases = [("a missing folder", os.path.join(self.work, "missing", "p"), "No such file or directory")]
        full = self.full_disk()
        if full:
            cases.append(("a full disk", os.path.join(full, "p"), "No space left on device"))
        for what, prefix, error in cases:
            with self.subTest(what):
                status, out, err = run(self.work, [], {
                    "PROBE_KIT_RECORD": os.path.join(self.work, "record.json"),
                    "PROBE_KIT_PICTURES": prefix})
                self.assertEqual((status, out), plain[:2])
                record = self.record()
                self.assertEqual(len(record["pictures"]), 1)
                picture = record["pictures"][0]
                self.assertFalse(picture["written"])
                self.assertIn(error, picture["error"])
                self.assertIn("pictures missing: p.1.png: ", kit_record.problem(record))
                self.assertIn("probe kit: cannot write", err)
        if full:  # nothing half-written is left behind
            self.assertEqual(os.listdir(full), ["filler"])

    def test_debug_pictures_switch(self):
        # Like the kit's other switches, "0" means off.
        for value, said in (("1", True), ("0", False), ("", False)):
            with self.subTest(value=value):
                status, out, err = run(self.work, [], {
                    "PROBE_KIT_PICTURES": os.path.join(self.work, "p"),
                    "PROBE_KIT_DEBUG_PICTURES": value})
                self.assertEqual((status, out), (255, "settled\n"), err)
                self.assertEqual("probe kit: 1 waits pictured in " in err, said, err)

    def full_disk(self):
        """A tmpfs of its own, filled up (root only; None where it cannot be mounted)."""
        point = tempfile.mkdtemp(dir=self.work)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", point],
                              capture_output=True, text=True)
        if done.returncode != 0:
            return None
        self.addCleanup(subprocess.run, ["umount", "-l", point])
        try:
            with open(os.path.join(point, "filler"), "wb") as file:
                file.write(b"\0" * (1 << 20))
        except OSError:
            pass
        return point


if __name__ == "__main__":
    main()
