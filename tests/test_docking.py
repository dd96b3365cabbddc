"""Runs of the docking and toolbar probes that the output-check table does not
make: the same rows, on a private display without a window manager. No frame then
gets decorations or a size from a manager; each probe must still end by itself
with its status and print lines that fit its row. This matters most for the
deferred-measurement probe, whose queued call waits for a settled layout, and for
the scenario probe, which shows and destroys nine frames.

    python3 test_docking.py BUILD_DIR [unittest options]

BUILD_DIR is the build folder (the probes are in BUILD_DIR/docking).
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
PROGRAMS = ["pane_order_scenarios", "vertical_toolbar_dock", "toolbar_overflow_metrics",
            "dock_art_metrics", "toolbar_button_states"]


class WithoutWindowManager(unittest.TestCase):
    def test_each_probe_ends_with_its_status_and_prints_its_row(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                binary = os.path.join(BUILD, "docking", name)
                # The timeout only stops a probe that would never end by itself.
                done = subprocess.run([PRIVATE_DISPLAY, "--no-wm", "--", binary],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      timeout=180)
                self.assertEqual(done.returncode, ROWS[name].status)
                self.assertEqual(match_lines(ROWS[name], done.stdout.decode("utf-8", "replace")), [])


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        BUILD = sys.argv.pop(1)
    unittest.main()
