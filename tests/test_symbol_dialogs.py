"""Runs of the symbol dialog probes that the output-check table does not make.

With and without a window manager side by side: the frame changes only the
dialog's own outer size and position, never the layout inside it.

    python3 test_symbol_dialogs.py BUILD_DIR [unittest options]

BUILD_DIR is the build folder (the probes are in BUILD_DIR/symbol_dialogs).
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

# Per program: the line prefixes that carry the dialog's outer size or position,
# the only lines a window manager may change.
FRAME_LINES = {
    "dialog_chrome_metrics": (),
    "field_dialog_widths": (),
    "symbol_props_layout": ("dialog after Fit",),
    "update_symbols_layout": ("dialog GetSize (after Fit)",),
    "message_dialog_layout": ("window ", "wxRichMessageDialog "),
}


def run(name, *display_options):
    """Runs one probe on a private display; returns (status, standard output)."""
    binary = os.path.join(BUILD, "symbol_dialogs", name)
    # The timeout only stops a probe that would never end by itself.
    done = subprocess.run([PRIVATE_DISPLAY, *display_options, "--", binary],
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=120)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def inner_lines(name, text):
    """The lines of `text` that no window manager may change."""
    return [line for line in text.splitlines() if not line.startswith(FRAME_LINES[name])]


class WindowManagers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.framed = {name: run(name) for name in FRAME_LINES}
        cls.frameless = {name: run(name, "--no-wm") for name in FRAME_LINES}

    def test_the_frame_changes_only_the_dialogs_outer_size_and_position(self):
        for name in FRAME_LINES:
            with self.subTest(program=name):
                framed_status, framed = self.framed[name]
                frameless_status, frameless = self.frameless[name]
                self.assertEqual(framed_status, ROWS[name].status)
                self.assertEqual(frameless_status, ROWS[name].status)
                self.assertEqual(match_lines(ROWS[name], framed), [])
                self.assertEqual(inner_lines(name, framed), inner_lines(name, frameless))
                # Only the frame lines may differ, and with a frame they must.
                if FRAME_LINES[name]:
                    self.assertNotEqual(framed, frameless)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        BUILD = sys.argv.pop(1)
    unittest.main()
