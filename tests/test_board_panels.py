"""Runs of the board and viewer panel probes that the output-check table does not
make: the same rows, on a private display without a window manager. The two
probes that measure from a queued call must still end by themselves and measure
the laid-out windows when nothing frames or maps them for a window manager.

    python3 test_board_panels.py BUILD_DIR [unittest options]

BUILD_DIR is the build folder (the probes are in BUILD_DIR/board_panels).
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
PROGRAMS = ["appearance_row_layout", "layer_panel_shade", "layer_selector_widths",
            "message_panel_columns"]


class WithoutWindowManager(unittest.TestCase):
    def test_each_probe_ends_with_its_status_and_prints_its_row(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                binary = os.path.join(BUILD, "board_panels", name)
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
