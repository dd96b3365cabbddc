"""Runs of the library browser probes that the output-check table does not make:
the chooser prints the GTK_THEME variable it is given, and an empty text when it
has none.

    python3 test_library_browser.py [unittest options]   (the build: PROBES_BUILD_DIR, else build/)
"""
import unittest

from probetest import main, run


class ChooserThemeVariable(unittest.TestCase):
    LABEL = "  GTK icon theme          "

    def theme_line(self, text):
        return next(line for line in text.splitlines() if line.startswith(self.LABEL))

    def test_the_variable_is_printed_as_given(self):
        for value, expected in [(None, ""), ("Adwaita", "Adwaita"), ("Adwaita:dark", "Adwaita:dark")]:
            with self.subTest(GTK_THEME=value):
                # private-display clears GTK_THEME, so it is set for the probe alone.
                status, text = run("chooser_paint_readback",
                                   before=["env", f"GTK_THEME={value}"] if value is not None else [])
                self.assertEqual(status, 0)
                self.assertEqual(self.theme_line(text), self.LABEL + expected)


if __name__ == "__main__":
    main()
