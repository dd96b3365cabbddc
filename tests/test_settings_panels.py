"""Settings panel probes beyond their rows: runs without a window manager, the
faults their rows must catch, and the row helper that reads printf lines back.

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

from checks.settings_panels import FILTER, ROWS, Printed  # noqa: E402
from checks.table import match_lines  # noqa: E402

PRIVATE_DISPLAY = os.path.join(HERE, "..", "tools", "private-display")
BUILD_DIR = os.environ.get("PROBES_BUILD_DIR", "")


def binary(name):
    return os.path.join(BUILD_DIR, "settings_panels", name)


class PrintedLines(unittest.TestCase):
    CASES = [
        # format, line, parsed values or None when the line must be refused
        ("   %-5d %4d x %-9d %4d x %d", "   8       76 x 20          76 x 20", (8, 76, 20, 76, 20)),
        ("   %-5d %4d x %-9d %4d x %d", "   12      98 x 24          98 x 24", (12, 98, 24, 98, 24)),
        ("   %-5d %4d x %-9d %4d x %d", "   8      76 x 20          76 x 20", None),   # one blank short
        ("   %-5d %4d x %-9d %4d x %d", "   8       76 x 20         76 x 20", None),
        ("   %-5d %4d x %-9d %4d x %d", "   8       76x20           76 x 20", None),
        ("  %-13s (%d,%d)  %4d,%-5d", "  All items     (0,0)     5,5    ", ("All items", 0, 0, 5, 5)),
        ("  %-13s (%d,%d)  %4d,%-5d", "  All items    (0,0)     5,5    ", None),  # label too narrow
        ("  %-13s (%d,%d)  %4d,%-5d", "  All items     (0,0)     5,5", None),     # lost its padding
        ("%4d x %-4d  [hidden]", " 114 x 22    [hidden]", (114, 22)),
        ("%4d x %-4d  [hidden]", " 114 x 22  ", None),
        ("%4d x %-4d", " 114 x 22    [hidden]", None),
        ("%4d|%d", "  -3|-12", (-3, -12)),
    ]

    def test_cases(self):
        for fmt, line, expected in self.CASES:
            with self.subTest(fmt=fmt, line=line):
                values, error = Printed(fmt).parse(line)
                if expected is None:
                    self.assertIsNotNone(error)
                else:
                    self.assertIsNone(error)
                    self.assertEqual(values, expected)

    def test_pinned_values(self):
        self.assertIsNone(Printed("%-5s=%d", "x", 3).parse("x    =3")[1])
        self.assertIsNotNone(Printed("%-5s=%d", "y").parse("x    =3")[1])
        self.assertIsNotNone(Printed("%-5s=%d", None, 4).parse("x    =3")[1])


def run_without_window_manager(*command):
    return subprocess.run([PRIVATE_DISPLAY, "--no-wm", "--"] + list(command), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=300)


class WithoutWindowManager(unittest.TestCase):
    """Every probe ends by itself and passes its row when nothing manages its windows."""

    def test_rows_hold(self):
        for name in sorted(ROWS):
            with self.subTest(name):
                done = run_without_window_manager(sys.executable, os.path.join(HERE, "check_probe.py"),
                                                  name, binary(name), "--inside", "--runs", "3")
                self.assertEqual(done.returncode, 0, done.stdout.decode("utf-8", "replace"))


class FilterFaults(unittest.TestCase):
    """The selection filter's row refuses the faults this probe is prone to."""

    @classmethod
    def setUpClass(cls):
        done = run_without_window_manager(binary("selection_filter_layout"))
        cls.output = done.stdout.decode("utf-8")

    def test_real_output_passes(self):
        self.assertEqual(match_lines(FILTER, self.output), [])

    def reprinted(self, first, last, change):
        """The output with lines first..last-1 printed again from changed values."""
        lines = self.output.split("\n")
        for index in range(first, last):
            item = FILTER.lines[index]
            values, error = item.parse(lines[index])
            self.assertIsNone(error)
            lines[index] = item.fmt % change(values)
        return "\n".join(lines)

    def test_faults_are_found(self):
        faults = {
            # The fonts never reached the best sizes: every point size measures alike.
            "fonts not applied": lambda: self.reprinted(5, 10, lambda v: (v[0], 85, 22, 85, 22)),
            # The client DC kept the GUI font: text a ninth wider than at the info font.
            "text measured at the GUI font": lambda: self.reprinted(
                14, 24, lambda v: (v[0], v[1], v[2] * 10 // 9, v[1] - v[2] * 10 // 9)),
            "grid never laid out": lambda: self.reprinted(28, 39, lambda v: v[:3] + (0, 0) + v[5:]),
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
