"""Runs handed to another platform's root (PROBES_TEST_PLATFORM, made and built there
first by the test platform.NAME): a matrix across this machine's platform and that one,
compared and reported; a run stopped while it runs there; approving there; and a
wrong approved number of that platform found there.

    python3 -m unittest test_platform_runs   (the build: PROBES_BUILD_DIR, else build/)
"""
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from probetest import PROBES, ROOT, main
from runner.running import approved_outputs, options
from runner.roots import platforms

PLATFORM = os.environ.get("PROBES_TEST_PLATFORM", "debian-13")
HERE = options.HOST


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def desktop_of(folder):
    return dict(line.split(": ", 1) for line in read(os.path.join(folder, "desktop.txt")).splitlines()
                if ": " in line)


def bwraps_with(token):
    """bwrap processes whose command line holds `token` (a folder bound inside)."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as file:
                words = file.read().split(b"\0")
        except OSError:
            continue
        if words and os.path.basename(words[0]) == b"bwrap" and token.encode() in words:
            found.append(int(entry))
    return found


@unittest.skipIf(PLATFORM == HERE, "the platform is this machine's own")
class HandedRuns(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="platform-runs.")
        self.addCleanup(shutil.rmtree, self.work, True)

    def probes(self, *arguments, timeout=900):
        done = subprocess.run([PROBES, *arguments], stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=timeout)
        return done.returncode, done.stdout, done.stderr

    def test_a_matrix_across_platforms_compared_and_reported(self):
        matrix = os.path.join(self.work, "desktops.txt")
        with open(matrix, "w", encoding="utf-8") as file:
            file.write(f"here\nthere --platform {PLATFORM}\nthere-dark --platform {PLATFORM} "
                       "--theme Adwaita:dark\n")
        out = os.path.join(self.work, "matrix")
        status, stdout, stderr = self.probes(
            "run", "--no-build", "--headless", "--matrix", matrix, "--out", out,
            "message_dialog_layout", "dialog_chrome_metrics", "stripline_reference_table")
        self.assertEqual(status, 0, stdout + stderr)
        self.assertIn("matrix: 3 desktops, all ok on every one", stdout)
        self.assertIn("there: all 3 ok", stdout)
        self.assertEqual(read(os.path.join(out, "matrix.txt")), "here\nthere\nthere-dark\n")
        for name, platform, display in [("here", HERE, "private"),
                                        ("there", PLATFORM, f"private --platform {PLATFORM}"),
                                        ("there-dark", PLATFORM,
                                         f"private --platform {PLATFORM} --theme Adwaita:dark")]:
            with self.subTest(desktop=name):
                desktop = desktop_of(os.path.join(out, name))
                self.assertEqual(desktop["display"], display)
                self.assertEqual(desktop["platform"].split()[0], platform)
                run = json.loads(read(os.path.join(out, name, "run.json")))
                self.assertEqual([program["verdict"] for program in run["programs"]], ["ok"] * 3)
                values = json.loads(read(os.path.join(out, name, "values.json")))
                self.assertEqual(values["platform"], desktop["platform"])

        # The message dialog's layout differs between the two platforms.
        status, compared, _ = self.probes("compare", os.path.join(out, "here"), os.path.join(out, "there"))
        self.assertEqual(status, 1, compared)
        self.assertRegex(compared, r"differs +message_dialog_layout")
        self.assertIn(f"desktop  platform: {desktop_of(os.path.join(out, 'here'))['platform']} -> "
                      f"{desktop_of(os.path.join(out, 'there'))['platform']}", compared)
        self.assertNotRegex(compared, r"differs +stripline_reference_table")

        status, _, stderr = self.probes("report", out)
        self.assertEqual(status, 0, stderr)
        page = read(os.path.join(out, "report.html"))
        row = re.search(r"<tr><th>platform</th>(.*?)</tr>", page)
        self.assertIsNotNone(row, "the desktop table has the platform")
        self.assertIn(HERE, row.group(1))
        self.assertIn(PLATFORM, row.group(1))
        constants = json.loads(read(os.path.join(out, "constants.json")))
        follows = {name for value in constants["values"] for name in value.get("follows", [])}
        self.assertIn("platform", follows)
        self.assertIn("theme", follows)

    def test_stopped_while_it_runs_in_the_root(self):
        out = os.path.join(self.work, "stopped")
        run = subprocess.Popen([PROBES, "run", "--no-build", "--headless", "--jobs", "1", "--platform", PLATFORM,
                                "--out", out], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
        self.addCleanup(run.kill)
        said = []
        for line in run.stderr:
            said.append(line)
            if re.search(r"\[ *2/\d+\]", line):
                break
        self.assertTrue(bwraps_with(out), "the desktop runs in the root")
        signalled = time.monotonic()
        run.send_signal(signal.SIGINT)
        stdout, stderr = run.communicate(timeout=60)
        said.append(stderr)
        self.assertEqual(run.returncode, 130, "".join(said))
        self.assertLess(time.monotonic() - signalled, platforms.STOP_GRACE)
        self.assertIn(f"partial results in {out}", said[-1])
        summary = read(os.path.join(out, "summary.txt"))
        self.assertIn("failed: interrupted", summary)
        self.assertGreaterEqual(summary.count(" ok\n"), 2)
        self.assertEqual(bwraps_with(out), [])
        self.assertEqual([name for name in os.listdir(out) if name.startswith(".")], [])

    def test_approving_in_the_root_writes_nothing_on_an_unchanged_tree(self):
        folder = approved_outputs.folder_of(approved_outputs.DESKTOPS[0], PLATFORM)
        before = {name: os.stat(os.path.join(folder, name)).st_mtime_ns for name in os.listdir(folder)}
        status, stdout, stderr = self.probes("approve", "--no-build", "--platform", PLATFORM,
                                             "stripline_reference_table")
        self.assertEqual(status, 0, stdout + stderr)
        self.assertIn("same      stripline_reference_table", stdout)
        self.assertEqual({name: os.stat(os.path.join(folder, name)).st_mtime_ns
                          for name in os.listdir(folder)}, before)

    def test_a_wrong_approved_number_of_the_platform_fails(self):
        scratch = os.path.join(self.work, "approved")
        shutil.copytree(approved_outputs.platform_folder(PLATFORM), scratch)
        output = os.path.join(scratch, "default", "stripline_reference_table.txt")
        text = read(output)
        self.assertIn(", 0.0016, ", text)
        with open(output, "w", encoding="utf-8") as file:
            file.write(text.replace(", 0.0016, ", ", 0.0017, ", 1))
        done = subprocess.run(["python3", os.path.join(ROOT, "tests", "check_approved.py"),
                               "stripline_reference_table", "--platform", PLATFORM, "--approved", scratch],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn(f"FAIL stripline_reference_table on the default desktop of {PLATFORM}", done.stdout)
        self.assertIn("stripline_reference_table: output differs from the approved one in 1 line(s)",
                      done.stdout)
        self.assertIn("0.0017 -> 0.0016 (-0.0001)", done.stdout)
        self.assertIn(f"./probes approve --platform {PLATFORM} stripline_reference_table", done.stdout)


if __name__ == "__main__":
    main()
