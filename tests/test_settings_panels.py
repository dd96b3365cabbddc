"""Settings panel probes beyond their rows: the faults their rows must catch.

    python3 test_settings_panels.py BUILD_DIR [unittest options]

BUILD_DIR is the build folder (the probes are in BUILD_DIR/settings_panels); it
may also come from PROBES_BUILD_DIR.
"""
import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from checks.settings_panels import FILTER, ROWS  # noqa: E402
from checks.table import match_lines, read_values  # noqa: E402

PRIVATE_DISPLAY = os.path.join(HERE, "..", "tools", "private-display")
BUILD_DIR = os.environ.get("PROBES_BUILD_DIR", "")


def binary(name):
    return os.path.join(BUILD_DIR, "settings_panels", name)


def run_without_window_manager(*command):
    return subprocess.run([PRIVATE_DISPLAY, "--no-wm", "--"] + list(command), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=300)


class FilterFaults(unittest.TestCase):
    """The selection filter's row refuses the faults this probe is prone to."""

    @classmethod
    def setUpClass(cls):
        done = run_without_window_manager(binary("selection_filter_layout"))
        cls.output = done.stdout.decode("utf-8")

    def test_real_output_passes(self):
        self.assertEqual(match_lines(FILTER, self.output), [])

    def reprinted(self, series, change):
        """The output with the lines of the named Series printed again from changed values."""
        lines = self.output.split("\n")
        items = next(item for item in FILTER.lines if item.name == series).items
        entries, errors = read_values(FILTER, self.output)
        self.assertEqual(errors, [])
        numbers = [entry["line"] for entry in entries if entry["name"].startswith(series + "[")]
        self.assertEqual(len(numbers), len(items))
        for item, number in zip(items, numbers):
            values, error = item.parse(lines[number - 1])
            self.assertIsNone(error)
            lines[number - 1] = item.fmt % change(values)
        return "\n".join(lines)

    def test_faults_are_found(self):
        faults = {
            # The fonts never reached the best sizes: every point size measures alike.
            "fonts not applied": lambda: self.reprinted("sizes", lambda v: (v[0], 85, 22, 85, 22)),
            # The client DC kept the GUI font: text a ninth wider than at the info font.
            "text measured at the GUI font": lambda: self.reprinted(
                "widths", lambda v: (v[0], v[1], v[2] * 10 // 9, v[1] - v[2] * 10 // 9)),
            "grid never laid out": lambda: self.reprinted("cells", lambda v: v[:3] + (0, 0) + v[5:]),
            "hidden suffix dropped": lambda: self.output.replace("    [hidden]", "  "),
            "hidden cell skipped": lambda: re.sub(r"(?m)^   Locked items .*\n", "", self.output),
        }
        for name, fault in faults.items():
            with self.subTest(name):
                faulty = fault()
                self.assertNotEqual(faulty, self.output, "the fault did not change the output")
                self.assertNotEqual(match_lines(FILTER, faulty), [])

if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        BUILD_DIR = sys.argv.pop(1)
    unittest.main()
