"""A slice of `probes sweep`: four desktops of sweep.txt, chosen for the relations they
exercise: Liberation Sans 10 dark (the toolkit converts dialog units from another
average width than GetCharWidth), DejaVu Sans 16 (that too, and the font list narrower
than its two fixed items), Liberation Sans 8 on a 1024x768 screen (an extended message
beside the icon, a one-row selector narrower than an empty one, the default desktop's
screen left out) and scale 3 on a 1600x900 screen (read back in device pixels).
Every program must be ok on each; and an output doctored so that a relation resting
on the program's own logic breaks (a printed difference that no longer adds up)
must still fail there.

    python3 test_sweep.py [unittest options]   (needs the build: PROBES_BUILD_DIR)
"""
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from probetest import BUILD, PROBES, main

from runner.running import matrix, verdicts
from runner.checks import ROWS
from runner.checks.table import PROMISE, take_notes

SLICE = ("liberation-10-dark", "dejavu-16", "liberation-8", "scale-3-small")


def add_one(match):
    """The matched number plus one, as wide as it was printed."""
    return f"{int(match.group(0)) + 1:>{len(match.group(0))}}"


def doctor(pattern):
    """A change to an output: the number of the first match of `pattern` (its group
    'n') one larger."""
    def change(text):
        match = re.search(pattern, text, re.MULTILINE)
        if not match:
            raise AssertionError(f"no line matches {pattern!r}")
        return text[:match.start("n")] + add_one(re.match(r"\s*\d+", match.group("n"))) + \
            text[match.end("n"):]
    return change


BREAKS = [
    # program, a change to its output, the relation it breaks (resting on the program's logic)
    ("toplevel_size_trace", doctor(r"\(title bar = (?P<n>\d+)\)"),
     "title bar = outer height - client height on every line"),
    ("message_panel_columns", doctor(r"^Format +X1 +\d+ +\d+(?P<n> +\d+)$"),
     'each pitch is the text width plus one "W" width'),
    ("swatch_dialog_units", doctor(r"charH=\d+\):\n  SWATCH_SMALL +\(8,6\)  -> (?P<n>\d+)"),
     "the hand check is units x cell / 4 across and / 8 down, in integers"),
]


class Slice(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="sweep-test.")
        cls.out = os.path.join(cls.work, "slice")
        env = dict(os.environ, PROBES_BUILD_DIR=BUILD)
        env.pop("DISPLAY", None)
        done = subprocess.run([PROBES, "sweep", "--no-build", "--only", ",".join(SLICE),
                               "--out", cls.out], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, env=env, timeout=1800)
        cls.status, cls.log = done.returncode, done.stdout

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def desktops(self):
        everything = dict(matrix.read(os.path.join(os.path.dirname(PROBES), "sweep.txt")))
        return [(name, everything[name]) for name in SLICE]

    def test_every_program_is_ok_on_every_desktop_of_the_slice(self):
        self.assertEqual(self.status, 0, self.log)
        self.assertIn(f"sweep: every program ok on all {len(SLICE)} desktops", self.log)

    def test_the_notes_are_kept_with_the_verdicts(self):
        noted = 0
        for name, _ in self.desktops():
            with open(os.path.join(self.out, name, "run.json"), encoding="utf-8") as file:
                programs = json.load(file)["programs"]
            for program in programs:
                with open(os.path.join(self.out, name, program["name"] + ".txt"), encoding="utf-8") as file:
                    said = take_notes(ROWS[program["name"]], file.read())
                with self.subTest(desktop=name, program=program["name"]):
                    self.assertEqual(program.get("notes", []), said)
                noted += len(said)
        # The slice has desktops where the toolkit's conversion differs from the hand check.
        self.assertGreater(noted, 0, self.log)

    def test_a_broken_promise_fails_on_every_desktop_of_the_slice(self):
        for program, change, description in BREAKS:
            self.assertEqual([relation.rests_on for relation in ROWS[program].relations
                              if relation.description == description], [PROMISE])
            for name, options in self.desktops():
                with self.subTest(program=program, desktop=name):
                    with open(os.path.join(self.out, name, program + ".txt"), encoding="utf-8") as file:
                        text = file.read()
                    status = ROWS[program].status
                    run = verdicts.Run(status, None, text.encode(), b"", 1.0)
                    self.assertEqual(verdicts.judge(program, run, 60, True, options.is_default_desktop()), "")
                    run.stdout = change(text).encode()
                    reason = verdicts.judge(program, run, 60, True, options.is_default_desktop())
                    self.assertIn("relation does not hold: " + description, reason)


if __name__ == "__main__":
    main()
