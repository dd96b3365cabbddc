"""The kit's entry forms and endings, end to end: exit status, output, the
assertion going to standard error, and no display at all.

    python3 test_entry_forms.py [unittest options]   (the build: PROBES_BUILD_DIR, else build/)
"""
import os
import shutil
import subprocess
import tempfile
import unittest

from probetest import BUILD, PRIVATE_DISPLAY, main
from runner.running import kit_record

# The variants are built with the tests.
BUILT = os.path.join(BUILD, "tests")

# variant, status with a display, lines it prints
CASES = [
    ("entry_form1_early", 255, ["OnInit ran"]),
    ("entry_form1_idle", 0, ["OnInit ran"]),
    ("entry_form1_deferred", 0, ["OnInit ran", "deferred call ran"]),
    ("entry_form1_hard", 0, ["OnInit ran", "before the hard exit"]),
    ("entry_form2_early", 0, ["OnInit ran"]),
    ("entry_form3_early", 0, ["OnInit ran"]),
]


def run(command, **kwargs):
    return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=60, **kwargs)


class EntryForms(unittest.TestCase):
    def test_on_a_display(self):
        for wm in ([], ["--no-wm"]):
            for variant, status, lines in CASES:
                with self.subTest(variant=variant, wm=wm):
                    done = run([PRIVATE_DISPLAY] + wm + ["--", os.path.join(BUILT, variant)])
                    self.assertEqual(done.returncode, status, done.stderr)
                    # A pipe, not a terminal: the hard exit must still have flushed.
                    self.assertEqual(done.stdout.splitlines(), lines)
                    self.assertIn("deliberate assertion", done.stderr)

    def test_wait_stats_printed_once_at_every_ending(self):
        env = dict(os.environ, PROBE_KIT_STATS="1")
        for wm in ([], ["--no-wm"]):
            for variant, _, _ in CASES:
                with self.subTest(variant=variant, wm=wm):
                    done = run([PRIVATE_DISPLAY] + wm + ["--", os.path.join(BUILT, variant)], env=env)
                    stats = [line for line in done.stderr.splitlines()
                             if line.startswith("probe kit stats:")]
                    self.assertEqual(len(stats), 1, done.stderr)
                    fields = dict(word.split("=") for word in stats[0].split()[3:])
                    self.assertEqual(fields["bound"], "0", stats[0])
                    if variant == "entry_form1_deferred":
                        self.assertEqual(fields["waits"], "1", stats[0])
        # Without a display the toolkit never starts; the count is still given.
        bare = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        done = run([os.path.join(BUILT, "entry_form1_early")], env=bare)
        self.assertIn("probe kit stats: waits=0 ", done.stderr)

    def test_record_written_at_every_ending(self):
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        path = os.path.join(work, "record.json")
        env = dict(os.environ, PROBE_KIT_RECORD=path)
        for wm in ([], ["--no-wm"]):
            for variant, status, lines in CASES:
                with self.subTest(variant=variant, wm=wm):
                    if os.path.exists(path):
                        os.remove(path)
                    done = run([PRIVATE_DISPLAY] + wm + ["--", os.path.join(BUILT, variant)], env=env)
                    # The same status and output as without the record.
                    self.assertEqual(done.returncode, status, done.stderr)
                    self.assertEqual(done.stdout.splitlines(), lines)
                    record, error = kit_record.read(path)
                    self.assertEqual(error, "")
                    self.assertEqual(kit_record.problem(record), "")
                    self.assertEqual(record["program"], variant)
                    self.assertEqual(record["ending"], "hard exit" if variant.endswith("_hard") else "exit")
                    self.assertEqual(record["waits"], 1 if variant.endswith("_deferred") else 0)
                    self.assertEqual((record["toolkit_started"], record["pictures_asked"],
                                      record["pictures"]), (True, False, []))
                    # A window counts as shown once it is on the screen. With a window
                    # manager the toolkit maps a frame only once the manager told it
                    # the frame's size, so one destroyed before any event ran was never
                    # shown; the idle exit's main loop may or may not map it first.
                    if wm or variant.endswith("_deferred"):
                        self.assertEqual(record["windows_shown"], 1)
                    elif not variant.endswith("_idle"):
                        self.assertEqual(record["windows_shown"], 0)
                    self.assertEqual(os.listdir(work), ["record.json"])
        # Without a display the toolkit never starts, and the record says so.
        bare = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        os.remove(path)
        done = run([os.path.join(BUILT, "entry_form1_early")], env=bare)
        self.assertEqual((done.returncode, done.stdout), (255, ""))
        record, error = kit_record.read(path)
        self.assertEqual(error, "")
        self.assertEqual(kit_record.problem(record), "the toolkit did not start")
        self.assertFalse(kit_record.hidden(record))

    def test_without_a_display(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for variant, _, _ in CASES:
            with self.subTest(variant=variant):
                done = run([os.path.join(BUILT, variant)], env=env)
                self.assertEqual(done.returncode, 255)
                self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    main()
