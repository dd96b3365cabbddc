"""The output-check table's own pieces (a check that cannot fail would pass anything),
and every row held against every approved output.

    python3 test_table.py [unittest options]   (needs no build)
"""
import os
import unittest

from probetest import HERE, approved_folders, main

from runner.running import approved_outputs, wayland
from runner import catalog
from runner.checks import ROWS
from runner.checks.table import (
    DefaultDesktop,
    F,
    Group,
    Many,
    Note,
    Promise,
    R,
    Rel,
    Row,
    Series,
    Toolkit,
    every_relation,
    match_lines,
    read_values,
    take_notes)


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
              lines=["== head", F("%-3s %d", "a"), Many(R(r"  run (\d+)"), min=1, max=3, name="runs"),
                     F("total %d", name="total")],
              relations=[Promise("total is the sum of the runs",
                             lambda report: report.total == sum(report.runs))])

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
        row = Row(status=0, lines=[F("%d", name="n")], relations=[Promise("bad", lambda report: 1 / report.n)])
        self.assertNotEqual(match_lines(row, "0\n"), [])


class Records(unittest.TestCase):
    """What a relation receives: the parsed output as a record of named items."""

    def report(self, lines, text):
        seen = []
        row = Row(status=0, lines=lines, relations=[Promise("keep", lambda report: seen.append(report) or True)])
        self.assertEqual(match_lines(row, text), [])
        return seen[0]

    def test_shapes(self):
        report = self.report(
            [F("%-6s %d x %d", "client", name="client", fields="width height"),
             F("%-6s %d x %d", "frame", name="frame"),
             F("chars %d", name="chars"),
             Many(F("  run %d of %s"), name="runs"),
             Many(R(r"  (?P<word>\w+)=(?P<count>\d+)"), name="words"),
             Series(F("a %d", name="a"), F("b %d"), name="letters"),
             Group("--", F("size %d", name="size"), Many(F("  item %d"), name="items"), name="block"),
             R(r"text: (.*)", name="text")],
            "client 3 x 4\nframe  5 x 6\nchars 8\n  run 1 of x\n  run 2 of y\n  ab=3\n"
            "a 1\nb 2\n--\nsize 7\n  item 9\ntext: 12 monkeys\n")
        self.assertEqual((report.client.width, report.client.height), (3, 4))
        self.assertEqual(report.frame, (5, 6))            # no field names: a tuple
        self.assertEqual(report.chars, 8)                 # one value: the value itself
        self.assertEqual(report.runs, [(1, "x"), (2, "y")])  # a Many: a list of its lines
        self.assertEqual((report.words[0].word, report.words[0].count), ("ab", 3))
        self.assertEqual((report.letters, report.a), ([1, 2], 1))
        self.assertEqual((report.block.size, report.block.items), (7, [9]))
        self.assertEqual(report.text, "12 monkeys")

    def test_empty_many_is_an_empty_list(self):
        report = self.report([F("n %d", name="n"), Many(F("  run %d"), name="runs")], "n 0\n")
        self.assertEqual(report.runs, [])


def helper_reading_a_missing_line(report):
    return report.absent > 0


class UnknownNames(unittest.TestCase):
    """A relation that reads what its row does not name is the table's fault: it is
    reported as such wherever it is read, and nothing a relation does can hide it."""
    LINES = [F("client %d x %d", name="client", fields="width height"),
             Group(F("size %d", name="size"), name="block"), F("chars %d", name="chars")]
    OUTPUT = "client 1 x 2\nsize 3\nchars 4\n"
    CASES = [
        # relation, a word the failure must hold
        (lambda report: report.absent > 0, "'absent'"),
        (lambda report: all(report.absent for _ in range(2)), "'absent'"),   # inside a generator
        (lambda report: report.client.depth > 0, "'depth'"),                 # no such field
        (lambda report: report.block.missing > 0, "'missing'"),              # not in the group
        (lambda report: helper_reading_a_missing_line(report), "'absent'"),  # in a called helper
        (lambda report: not hasattr(report, "absent"), "'absent'"),          # hasattr cannot hide it
        (lambda report: getattr(report.client, "depth", 0) == 0, "'depth'"),  # nor a default
        (lambda report: report.chars > 0 or report.absent, None),            # never read: holds
    ]

    def test_reading_an_unknown_name_is_the_tables_fault(self):
        for function, word in self.CASES:
            with self.subTest(word=word):
                row = Row(status=0, lines=self.LINES, relations=[Promise("r", function)])
                failures = match_lines(row, self.OUTPUT)
                if word is None:
                    self.assertEqual(failures, [])
                    continue
                self.assertEqual(len(failures), 1, failures)
                self.assertIn("output-check table is at fault", failures[0])
                self.assertIn(word, failures[0])

    def test_without_a_window_manager_every_relation_stays_or_is_replaced(self):
        framed = Promise("framed", lambda report: report.chars > 1)
        bare = Promise("bare", lambda report: report.chars > 0)
        kept = Promise("kept", lambda report: report.chars > 2)
        screen = DefaultDesktop("screen", lambda report: report.chars == 4)
        note = Note("note", lambda report: "")
        row = Row(status=0, lines=self.LINES, relations=[framed, kept, screen], framed={framed: bare},
                  notes=[note])
        self.assertEqual(row.without_window_manager().relations, [bare, kept, screen])
        self.assertEqual(row.on_any_desktop().relations, [framed, kept])
        for other in (row.without_window_manager(), row.on_any_desktop()):
            self.assertEqual(other.notes, [note])

    def test_a_relation_takes_the_report_alone(self):
        for function in (lambda lines: lines.chars > 0, lambda report, extra: True):
            with self.assertRaises(ValueError):
                Row(status=0, lines=self.LINES, relations=[Promise("r", function)])
        good = Promise("good", lambda report: report.chars > 0)
        with self.assertRaises(ValueError):
            Row(status=0, lines=self.LINES, relations=[good],
                framed={good: Promise("bad", lambda lines: True)})

    def test_malformed_names_fail_at_load(self):
        cases = {
            "two lines with one name": lambda: Row(0, [F("%d", name="n"), F("x %d", name="n")]),
            "a name that is no identifier": lambda: Row(0, [F("%d", name="two words")]),
            "field names for the wrong count": lambda: F("%d x %d", fields="width"),
            "a pinned label is no value": lambda: F("%-5s %d", "a", fields="label width"),
        }
        for name, make in cases.items():
            with self.subTest(name):
                self.assertRaises(ValueError, make)

    def test_the_relations_read_known_names(self):
        row = Row(status=0, lines=self.LINES,
                  relations=[Promise("ok", lambda report: report.client.width + report.block.size)])
        self.assertEqual(match_lines(row, self.OUTPUT), [])


class Grounds(unittest.TestCase):
    """What a relation rests on decides where it guards; a note never fails."""
    LINES = [F("converted %d", name="converted"), F("hand %d", name="hand")]
    OUTPUT = "converted 48\nhand 42\n"

    def test_a_relation_says_what_it_rests_on(self):
        for rests_on in (None, "", "because", "a note"):
            with self.subTest(rests_on=rests_on):
                self.assertRaises(ValueError, Rel, "r", lambda report: True, rests_on)

    def test_notes_and_relations_keep_to_their_lists(self):
        note = Note("n", lambda report: "")
        relation = Promise("p", lambda report: True)
        self.assertRaises(TypeError, Row, 0, self.LINES, [note])
        self.assertRaises(TypeError, Row, 0, self.LINES, [relation], notes=[relation])
        self.assertRaises(ValueError, Row, 0, self.LINES, notes=[Note("n", lambda lines: "")])

    def test_a_note_says_what_it_sees_and_fails_nothing(self):
        cases = [
            # the note's function, what take_notes gives
            (lambda report: f"differs by {report.converted - report.hand} px"
             if report.converted != report.hand else "", ["differs by 6 px"]),
            (lambda report: "" if report.converted - report.hand < 10 else "far apart", []),
            (lambda report: report.converted / 0, ["n: not taken (ZeroDivisionError: division by zero)"]),
        ]
        for function, notes in cases:
            with self.subTest(notes=notes):
                row = Row(0, self.LINES, [Promise("p", lambda report: report.hand > 0)],
                          notes=[Note("n", function)])
                self.assertEqual(match_lines(row, self.OUTPUT), [])
                self.assertEqual(take_notes(row, self.OUTPUT), notes)
                # An output that does not hold the lines gets its failure, no notes.
                self.assertEqual(take_notes(row, "converted 48\n"), [])
                self.assertNotEqual(match_lines(row, "converted 48\n"), [])
        row = Row(0, self.LINES, notes=[Note("n", lambda report: report.absent)])
        self.assertIn("output-check table is at fault", take_notes(row, self.OUTPUT)[0])

    def test_every_relation_lists_each_with_why_it_failed(self):
        holds = Promise("holds", lambda report: report.hand == 42)
        breaks = Toolkit("within a pixel", lambda report: abs(report.converted - report.hand) <= 1)
        screen = DefaultDesktop("screen", lambda report: False)
        note = Note("note", lambda report: "six apart")
        row = Row(0, self.LINES, [holds, breaks, screen], notes=[note])
        self.assertEqual(every_relation(row, self.OUTPUT),
                         (None, [(holds, ""), (breaks, "relation does not hold: within a pixel"),
                                 (screen, "relation does not hold: screen"), (note, "six apart")]))
        error, judged = every_relation(row, "hand 42\n")
        self.assertIn("does not match", error)
        self.assertEqual(judged, [])


class InsertedLines(unittest.TestCase):
    """A line added to a report and its row needs no edit to the row's relations."""
    RELATIONS = [Promise("the window holds the client", lambda report: report.window >= report.client),
                 Promise("the border is the difference", lambda report: report.border == report.window - report.client)]

    def row(self, inserted):
        return Row(status=0, relations=self.RELATIONS, lines=[
            F("client %d", name="client"), *inserted, F("window %d", name="window"),
            F("border %d", name="border")])

    def test_same_relations_before_and_after(self):
        before = self.row([])
        after = self.row(["-- new heading --", Many(F("  extra %d"))])
        self.assertEqual(match_lines(before, "client 5\nwindow 9\nborder 4\n"), [])
        self.assertEqual(match_lines(after, "client 5\n-- new heading --\n  extra 1\nwindow 9\nborder 4\n"), [])
        self.assertNotEqual(match_lines(after, "client 5\n-- new heading --\nwindow 9\nborder 3\n"), [])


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

    def test_names_inside_groups_and_series(self):
        row = Row(status=0, lines=[
            Series(Group(F("size %d", name="size"), Many(F("  item %d"), name="items")),
                   F("b %d", name="b"), F("c %d"), name="parts")])
        entries, errors = read_values(row, "size 1\n  item 2\n  item 3\nb 4\nc 5\n")
        self.assertEqual(errors, [])
        self.assertEqual([entry["name"] for entry in entries],
                         ["parts[0].size", "parts[0].items[0]", "parts[0].items[1]", "b", "parts[2]"])

    def test_errors_name_the_line_and_keep_what_was_read(self):
        cases = [
            # output, lines read before the fault, a word the (last) error must hold
            ("== head\nclient   3 x\n", 1, "line 2"),
            ("== head\nclient   3 x -4\n  run 2 of ab\n", 3, "missing"),
            (self.GOOD + "more\n", 6, "line 7"),
            # Cut off in its last line: the lines before it are read all the same.
            (self.GOOD[:-1], 5, "line 6 'ok    |end': cut off"),
        ]
        for text, read, word in cases:
            with self.subTest(text=text):
                entries, errors = read_values(self.ROW, text)
                self.assertEqual(len(entries), read)
                self.assertIn(word, errors[-1])
                failures = match_lines(self.ROW, text)
                self.assertEqual(len(failures), 1)
                if text.endswith("\n"):
                    self.assertEqual(failures, errors)
                else:
                    self.assertIn("newline", failures[0])


class WrappedMessage(unittest.TestCase):
    """A toolkit that wraps the long message into a text per line (wxWidgets 3.2.8) still
    shows the dialog's own message; texts that leave a part out, or come apart, do not."""

    def test_a_message_wrapped_into_texts_a_line_each(self):
        with open(os.path.join(HERE, "approved", "debian-12", "default", "message_dialog_layout.txt"),
                  encoding="utf-8") as file:
            text = file.read()
        whole = next(line for line in text.splitlines() if "The board file" in line)
        message = whole[whole.index("label='") + len("label='"):-1]
        # Where wxWidgets 3.2.8 breaks it on the default desktop.
        first, rest = message.split(" version does ", 1)
        second, third = ("version does " + rest).split(" before saving", 1)
        third = "before saving" + third
        self.assertEqual(" ".join([first, second, third]), message)

        def wrapped(*parts):
            prefix = whole[:whole.index("label='")]
            return text.replace(whole, "\n".join(f"{prefix}label='{part}'" for part in parts))
        row = ROWS["message_dialog_layout"]
        fails = "relation does not hold: each dialog shows its own message"
        for parts, failure in [((first, second, third), None),
                               ((first, third), fails),
                               ((first, second + " " + third), None),
                               ((first + " " + second, "", third), fails)]:
            with self.subTest(parts=parts):
                failures = match_lines(row, wrapped(*parts))
                self.assertEqual(failures, [] if failure is None else [failure])


def frame_line(folder):
    """The approved desktop.txt's line of the window frame, "" when it has none."""
    try:
        with open(os.path.join(folder, "desktop.txt"), encoding="utf-8") as file:
            return next((line.strip() for line in file if line.startswith("window frame: ")), "")
    except OSError:
        return ""


class RowsAgainstApprovedOutputs(unittest.TestCase):
    """Every relation of every row runs on real outputs: one that reads a name its row
    lacks, or that no longer holds, is found here before any user meets it."""

    def test_every_row_holds_on_its_approved_outputs(self):
        for platform, desktop, folder in approved_folders(self):
            for program in catalog.load():
                path = os.path.join(folder, program.name + ".txt")
                if not os.path.isfile(path):
                    continue
                row = ROWS[program.name]
                if not desktop.default_desktop:
                    row = row.on_any_desktop()
                if not wayland.frames_windows(desktop.options, frame_line(folder)):
                    row = row.without_window_manager()
                with open(path, encoding="utf-8") as file:
                    text = file.read()
                with self.subTest(platform=platform, desktop=desktop.name, program=program.name):
                    self.assertEqual(match_lines(row, text), [])
                    # A note that reads a name its row lacks, or cannot be taken, is a fault.
                    self.assertEqual([note for note in take_notes(row, text)
                                      if "table is at fault" in note or "not taken" in note], [])

    def test_every_program_has_approved_outputs_to_hold(self):
        for platform, desktop, folder in approved_folders(self):
            # A named desktop keeps only the cases that ran ok and alike there.
            if desktop not in approved_outputs.DESKTOPS:
                continue
            missing = [program.name for program in catalog.load()
                       if program.gui or desktop.options.window_manager
                       if not os.path.isfile(os.path.join(folder, program.name + ".txt"))]
            with self.subTest(platform=platform, desktop=desktop.name):
                self.assertEqual(missing, [])


if __name__ == "__main__":
    main()
