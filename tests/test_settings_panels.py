"""Settings panel probes beyond their rows: the faults their rows must catch.

    python3 test_settings_panels.py [unittest options]   (the build: PROBES_BUILD_DIR, else build/)
"""
import re
import unittest

from probetest import main, run

from runner.checks.settings_panels import FILTER
from runner.checks.table import match_lines, read_values


class FilterFaults(unittest.TestCase):
    """The selection filter's row refuses the faults this probe is prone to."""

    @classmethod
    def setUpClass(cls):
        _, cls.output = run("selection_filter_layout", "--no-wm")

    def test_real_output_passes(self):
        self.assertEqual(match_lines(FILTER, self.output), [])

    def reprinted(self, series, change):
        """The output with the lines of the named Series printed again from changed values."""
        lines = self.output.split("\n")
        items = next(item for item in FILTER.lines if item.name == series).items
        entries, errors = read_values(FILTER, self.output)
        self.assertEqual(errors, [])
        # A named element of a Series is read under its own name.
        names = {item.name or f"{series}[{index}]" for index, item in enumerate(items)}
        numbers = [entry["line"] for entry in entries if entry["name"] in names]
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
    main()
