"""Runs of the grid probes that the output-check table does not make: the same
rows, on a private display without a window manager. Nothing then frames, maps
on request or focuses the probes' frames for them; each probe must still end by
itself with its status and print lines that fit its row, including the idle-exit
probe whose main loop only ends once its destroyed frame is gone.

    python3 test_grids.py BUILD_DIR [unittest options]

BUILD_DIR is the build folder (the probes are in BUILD_DIR/grids).
"""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from checks import ROWS  # noqa: E402
from checks.table import match_lines  # noqa: E402

BUILD = os.environ.get("PROBES_BUILD_DIR", "")
PRIVATE_DISPLAY = os.path.join(HERE, "..", "tools", "private-display")
PROGRAMS = ["fields_grid_metrics", "grid_selection_fill", "grid_edit_selection_trace",
            "track_via_grid_widths", "treebook_grid_colours"]


class WithoutWindowManager(unittest.TestCase):
    def test_each_probe_ends_with_its_status_and_prints_its_row(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                binary = os.path.join(BUILD, "grids", name)
                # The timeout only stops a probe that would never end by itself.
                done = subprocess.run([PRIVATE_DISPLAY, "--no-wm", "--", binary],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      timeout=120)
                self.assertEqual(done.returncode, ROWS[name].status)
                self.assertEqual(match_lines(ROWS[name], done.stdout.decode("utf-8", "replace")), [])


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        BUILD = sys.argv.pop(1)
    unittest.main()
