"""The output-check table's own pieces: a check that cannot fail would pass anything."""
import unittest

from checks.table import F, Many, R, Rel, Row, match_lines, read_values


class FormatLines(unittest.TestCase):
    CASES = [
        # format, line, parsed values or None when the line must be refused
        ("%-6s|%d", "ab    |12", ("ab", 12)),
        ("%-6s|%d", "ab   |12", None),            # label one column short
        ("%-6s|%d", "abcdefgh|12", ("abcdefgh", 12)),
        ("%4d|", "  12|", (12,)),
        ("%4d|", "12  |", None),                  # left- instead of right-aligned
        ("%4d|", " 12|", None),                   # too narrow
        ("%4d|", "12345|", (12345,)),
        ("%-4d|", "-3  |", (-3,)),
        ("%-4d|", "  -3|", None),
        ("%02x%02x", "0aff", (10, 255)),
        ("%02x%02x", "a ff", None),
        ("#%02X", "#0A", (10,)),
        ("%.3f mm", "1.250 mm", (1.25,)),
        ("%d x %d", "3 x -4", (3, -4)),
        ("%d x %d", "3x-4", None),
        ("a %% b %d", "a % b 7", (7,)),
        ("(%s)", "(any text at all)", ("any text at all",)),
        ("size %d", "size 12 ", None),            # trailing blank
        ("#%02x%02x%02x", "#aabbcc", (0xaa, 0xbb, 0xcc)),   # adjacent fields
        ("%-5d %4d", "12     345", (12, 345)),   # left-aligned beside right-aligned
        ("%-5d %4d", "12    345", None),
        ("%-3d%d", "1  2", (1, 2)),
        ("%4d|", "  -1|", (-1,)),
        ("%*s%s", "   abc", ("", "abc")),       # width from an argument: unchecked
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
                values, error = F(fmt).parse(line)
                if expected is None:
                    self.assertIsNotNone(error)
                else:
                    self.assertIsNone(error)
                    self.assertEqual(values, expected)

    def test_pinned_values(self):
        self.assertIsNone(F("%-5s=%d", "x", None).parse("x    =3")[1])
        self.assertIsNotNone(F("%-5s=%d", "y", None).parse("x    =3")[1])
        self.assertIsNotNone(F("%-5s=%d", None, 4).parse("x    =3")[1])


class WholeOutputs(unittest.TestCase):
    ROW = Row(status=0,
              lines=["== head", F("%-3s %d", "a"), Many(R(r"  run (\d+)"), min=1, max=3),
                     F("total %d")],
              relations=[Rel("total is the sum of the runs",
                             lambda lines: lines[-1][0] == sum(l[0] for l in lines[2:-1]))])

    def failures(self, text):
        return match_lines(self.ROW, text)

    def test_good_output(self):
        self.assertEqual(self.failures("== head\na   1\n  run 2\n  run 3\ntotal 5\n"), [])

    def test_faults_are_found(self):
        cases = {
            "missing line": "== head\na   1\n  run 2\n",
            "extra line": "== head\na   1\n  run 2\ntotal 2\nmore\n",
            "wrong order": "a   1\n== head\n  run 2\ntotal 2\n",
            "too few repeats": "== head\na   1\ntotal 0\n",
            "too many repeats": "== head\na   1\n  run 1\n  run 1\n  run 1\n  run 1\ntotal 4\n",
            "relation broken": "== head\na   1\n  run 2\ntotal 3\n",
            "no final newline": "== head\na   1\n  run 2\ntotal 2",
            "nothing printed": "",
        }
        for name, text in cases.items():
            with self.subTest(name):
                self.assertNotEqual(self.failures(text), [])

    def test_relation_that_raises_fails(self):
        row = Row(status=0, lines=[F("%d")], relations=[Rel("bad", lambda lines: lines[5])])
        self.assertNotEqual(match_lines(row, "1\n"), [])


class Values(unittest.TestCase):
    """read_values walks the row as match_lines does and labels what it reads."""
    ROW = Row(status=0,
              lines=["== head", F("%-8s %d x %d", "client", name="client"),
                     Many(R(r"  run (\d+) of (\w+)"), name="runs"), F("total %.1f"),
                     F("%-6s|%s", None, "end")])
    GOOD = "== head\nclient   3 x -4\n  run 2 of ab\n  run 3 of cd\ntotal 5.0\nok    |end\n"

    def test_entries(self):
        entries, errors = read_values(self.ROW, self.GOOD)
        self.assertEqual(errors, [])
        self.assertEqual(entries, [
            {"line": 1, "name": "", "label": "== head", "values": []},
            {"line": 2, "name": "client", "label": "client x", "values": [3, -4]},
            {"line": 3, "name": "runs[0]", "label": "run of", "values": [2, "ab"]},
            {"line": 4, "name": "runs[1]", "label": "run of", "values": [3, "cd"]},
            {"line": 5, "name": "", "label": "total", "values": [5.0]},
            # A free string field is a value; the one pinned to a text is label.
            {"line": 6, "name": "", "label": "|end", "values": ["ok"]},
        ])

    def test_errors_name_the_line_and_keep_what_was_read(self):
        cases = [
            # output, lines read before the fault, a word the error must hold
            ("== head\nclient   3 x\n", 1, "line 2"),
            ("== head\nclient   3 x -4\n  run 2 of ab\n", 3, "missing"),
            (self.GOOD + "more\n", 6, "line 7"),
            (self.GOOD[:-1], 0, "newline"),
        ]
        for text, read, word in cases:
            with self.subTest(text=text):
                entries, errors = read_values(self.ROW, text)
                self.assertEqual(len(entries), read)
                self.assertEqual(len(errors), 1)
                self.assertIn(word, errors[0])
                self.assertEqual(match_lines(self.ROW, text), errors)


if __name__ == "__main__":
    unittest.main()
