"""Runs of the symbol dialog probes that the output-check table does not make.

With and without a window manager side by side: the frame changes only the
dialog's own outer size and position, never the layout inside it.

    python3 test_symbol_dialogs.py [unittest options]   (the build: PROBES_BUILD_DIR, else build/)
"""
import unittest

from probetest import main, run

from runner.checks import ROWS
from runner.checks.table import match_lines

# Per program: the line prefixes that carry the dialog's outer size or position,
# the only lines a window manager may change.
FRAME_LINES = {
    "dialog_chrome_metrics": (),
    "field_dialog_widths": (),
    "symbol_props_layout": ("dialog after Fit",),
    "update_symbols_layout": ("dialog GetSize (after Fit)",),
    "message_dialog_layout": ("window ", "wxRichMessageDialog "),
}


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
    main()
