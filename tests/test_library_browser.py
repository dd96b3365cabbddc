"""Runs of the library browser probes that the output-check table does not make:
the chooser prints the GTK_THEME variable it is given, and an empty text when it
has none.

    python3 test_library_browser.py BUILD_DIR [unittest options]

BUILD_DIR is the build folder (the probes are in BUILD_DIR/library_browser).
"""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

BUILD = os.environ.get("PROBES_BUILD_DIR", "")
PRIVATE_DISPLAY = os.path.join(HERE, "..", "tools", "private-display")


def run(name, *display_options, env=()):
    """Runs one probe on its own private display; returns (status, stdout text)."""
    binary = os.path.join(BUILD, "library_browser", name)
    command = [PRIVATE_DISPLAY, *display_options, "--"]
    if env:
        # private-display clears GTK_THEME, so it is set for the probe alone.
        command += ["env", *env]
    # The timeout only stops a probe that would never end by itself.
    done = subprocess.run(command + [binary], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          timeout=120)
    return done.returncode, done.stdout.decode("utf-8", "replace")


class ChooserThemeVariable(unittest.TestCase):
    LABEL = "  GTK icon theme          "

    def theme_line(self, text):
        return next(line for line in text.splitlines() if line.startswith(self.LABEL))

    def test_the_variable_is_printed_as_given(self):
        for value, expected in [(None, ""), ("Adwaita", "Adwaita"), ("Adwaita:dark", "Adwaita:dark")]:
            with self.subTest(GTK_THEME=value):
                status, text = run("chooser_paint_readback",
                                   env=[f"GTK_THEME={value}"] if value is not None else [])
                self.assertEqual(status, 0)
                self.assertEqual(self.theme_line(text), self.LABEL + expected)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        BUILD = sys.argv.pop(1)
    unittest.main()
