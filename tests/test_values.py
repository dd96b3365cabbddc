"""values.json and values.csv of a results folder: keys, units and the schema; the
table of values across desktops and the constants files made of it; and the
report's reading of pictures (PNG in and out, the difference of two pictures).

    python3 test_values.py [unittest options]   (needs g++ for the header; no build)
"""
import contextlib
import csv
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import types
import unittest

from probetest import HERE, approved_folders, main

from runner.checks.table import F, Group, Many, R, Row, Series
from runner.checks.toolkit_metrics import SIZE_LINE
from runner.data import constants, results, schema, units, value_table, values
from runner.reporting import pictures, report
LABELS = ("wxFrame  before Show", "wxFrame  after Show", "wxFrame  SetSize mapped",
          "wxDialog before Show", "wxDialog after Show", "wxDialog SetSize mapped")


def size_trace():
    """An output of toplevel_size_trace that holds its row."""
    return "".join(SIZE_LINE % (label, 400 + i, 300, 400 + i, 263, 37) + "\n"
                   for i, label in enumerate(LABELS))


def load_schema():
    with open(values.SCHEMA_FILE, encoding="utf-8") as file:
        return schema.Validator(json.load(file))


def approved_cases(test):
    """[(platform/desktop, case, output text)] of every approved output; the test fails
    when the tree has no approved folder, or a folder no output."""
    found = []
    for platform, desktop, folder in approved_folders(test):
        names = sorted(results.outputs(folder, results.read_run(folder)))
        if not names:
            test.fail(f"no approved output in {folder}")
        for name in names:
            with open(os.path.join(folder, name + ".txt"), encoding="utf-8") as file:
                found.append((f"{platform}/{desktop.name}", name, file.read()))
    return found


class ValuesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="values-test-")
        self.addCleanup(shutil.rmtree, self.folder)

    def write_output(self, name, text, desktop="display: private\n"):
        with open(os.path.join(self.folder, name + ".txt"), "w", encoding="utf-8") as file:
            file.write(text)
        results.write_whole(os.path.join(self.folder, "desktop.txt"), desktop)
        results.write_run(self.folder, results.RunRecord("now", "private", [results.Entry(name, reason="")]))

    def written(self):
        stderr = io.StringIO()
        with contextlib.redirect_stderr(stderr):
            errors = values.write(self.folder)
        with open(os.path.join(self.folder, "values.json"), encoding="utf-8") as file:
            document = json.load(file)
        with open(os.path.join(self.folder, "values.csv"), encoding="utf-8", newline="") as file:
            rows = list(csv.DictReader(file))
        self.assertEqual(load_schema().errors(document), [])
        return errors, stderr.getvalue(), document, rows

    def test_every_value_keyed_with_its_unit(self):
        self.write_output("toplevel_size_trace", size_trace(), "display: private\nplatform: debian-12\n")
        errors, stderr, document, rows = self.written()
        self.assertEqual((errors, stderr, document["errors"]), ([], "", []))
        self.assertEqual((document["schema"], document["version"], document["platform"]),
                         ("probes-values", 2, "debian-12"))
        self.assertEqual(document["desktop"]["display"], "private")
        [program] = document["programs"]
        self.assertEqual((program["verdict"], program["reason"]), ("ok", ""))
        third = program["lines"][2]
        self.assertEqual((third["line"], third["name"]), (3, "sizes.wxFrame_SetSize_mapped"))
        self.assertEqual(third["label"], "wxFrame SetSize mapped GetSize {width} x {height} GetClientSize "
                                         "{client_width} x {client_height} (title bar = {title_bar})")
        self.assertEqual([(value["key"], value["unit"], value["value"]) for value in third["values"][:2]],
                         [("toplevel_size_trace/sizes.wxFrame_SetSize_mapped/width", "px", 402),
                          ("toplevel_size_trace/sizes.wxFrame_SetSize_mapped/height", "px", 300)])
        self.assertEqual(len(rows), 6 * 5)
        self.assertEqual(rows[0]["key"], "toplevel_size_trace/sizes.wxFrame_before_Show/width")
        self.assertEqual((rows[0]["value"], rows[0]["unit"], rows[0]["kind"]), ("400", "px", "number"))

    def test_values_carry_their_programs_verdict(self):
        self.write_output("toplevel_size_trace", size_trace())
        results.write_run(self.folder, results.RunRecord("now", "private", [
            results.Entry("toplevel_size_trace", status=0, reason="desktop did not settle")]))
        _, _, document, rows = self.written()
        [program] = document["programs"]
        self.assertEqual((program["verdict"], program["reason"]), ("failed", "desktop did not settle"))
        self.assertEqual({row["verdict"] for row in rows}, {"failed: desktop did not settle"})

    def test_no_platform_line_is_null(self):
        self.write_output("toplevel_size_trace", size_trace())
        self.assertIsNone(self.written()[2]["platform"])

    def test_a_changed_line_is_reported_not_dropped(self):
        lines = size_trace().split("\n")
        lines[2] = "wxFrame  SetSize mapped      GetSize 402 by 300"
        self.write_output("toplevel_size_trace", "\n".join(lines))
        errors, stderr, document, rows = self.written()
        self.assertTrue(errors)
        self.assertIn("toplevel_size_trace", stderr)
        self.assertIn("line 3", stderr)
        entries = document["programs"][0]["lines"]
        # Every line is still there; the changed one carries its text and reason.
        self.assertEqual([entry["line"] for entry in entries], [1, 2, 3, 4, 5, 6])
        self.assertEqual(entries[2]["label"], lines[2])
        self.assertIn("line 3", entries[2]["error"])
        self.assertEqual([value["value"] for value in entries[0]["values"]], [400, 300, 400, 263, 37])
        failed = [row for row in rows if row["error"]]
        self.assertEqual(failed[0]["line"], "3")
        self.assertIn("line 3", failed[0]["error"])

    def test_an_output_cut_off_mid_line_keeps_that_line(self):
        self.write_output("toplevel_size_trace", size_trace()[:-20])
        errors, _, document, rows = self.written()
        entries = document["programs"][0]["lines"]
        self.assertEqual([entry["line"] for entry in entries], [1, 2, 3, 4, 5, 6])
        # The lines before it are read.
        self.assertEqual([value["value"] for value in entries[4]["values"]], [404, 300, 404, 263, 37])
        self.assertEqual(entries[5]["label"], size_trace()[:-20].split("\n")[-1])
        self.assertIn("cut off", entries[5]["error"])
        self.assertTrue(errors)

    def test_a_program_the_table_does_not_know(self):
        self.write_output("no_such_probe", "x 1\n")
        errors, _, document, rows = self.written()
        self.assertEqual(len(errors), 1)
        self.assertIn("no row", errors[0])
        [entry] = document["programs"][0]["lines"]
        self.assertEqual((entry["label"], entry["values"]), ("x 1", []))
        self.assertEqual(rows[0]["error"], "no row in the output-check table")


class ReadAsProgramsEnd(unittest.TestCase):
    """A run reads each program's values as it ends and writes the files at the end."""

    def test_the_same_files_as_one_reading_at_the_end(self):
        _, _, approved = approved_folders(self)[0]
        folder = os.path.join(tempfile.mkdtemp(prefix="values-test-"), "run")
        self.addCleanup(shutil.rmtree, os.path.dirname(folder))
        shutil.copytree(approved, folder)

        def files():
            contents = []
            for name in ("values.json", "values.csv"):
                with open(os.path.join(folder, name), "rb") as file:
                    contents.append(file.read())
            return contents
        with contextlib.redirect_stderr(io.StringIO()):
            values.write(folder)
            whole = files()
            ready = {each.record["name"]: each for each in values.read_ready(folder)}
            # A record read before its verdict changed is read again.
            changed = sorted(ready)[0]
            ready[changed] = values.Ready(folder, changed, "a verdict that changed since")
            values.write(folder, ready)
        self.assertEqual(files(), whole)

    def test_json_text_is_json_dumps(self):
        cases = [
            {},
            {"programs": []},
            {"schema": "s", "programs": [{}, {"lines": [], "name": "a\nb"}], "errors": []},
            {"desktop": {"theme": "\u00e9", "nested": {"list": [1, [2, {}]]}},
             "programs": [{"lines": [{"values": [{"value": [1, 2]}]}]}], "errors": ["x: \"y\""]},
        ]
        for content in cases:
            with self.subTest(content=content):
                encoded = [json.dumps(record, indent=1) for record in content.get("programs", [])]
                self.assertEqual(values.json_text(content, encoded), json.dumps(content, indent=1))


class Keys(unittest.TestCase):
    """How a line's values are named and typed, on small rows."""

    def keys(self, row, text):
        readings, error = values.read_lines(row, text)
        self.assertIsNone(error)
        names = values.line_names(readings)
        return [values.line_values(reading, lambda field, name=names[reading.number]: f"{name}/{field}")[1]
                for reading in readings]

    def test_table_of_rows(self):
        colour = "%-12s rgb(%d,%d,%d) %s"
        cases = [
            # row lines, output, [(key, unit, value)] of every value
            ([Series(*[F(colour, label, fields="red green blue html", units="r g b hex")
                       for label in ("wxSYS_3DFACE", "entry bg")], name="colours")],
             "wxSYS_3DFACE rgb(241,240,238) #F1F0EE\nentry bg     rgb(255,255,255) #FFFFFF\n",
             [("colours.wxSYS_3DFACE/colour", "colour", "#f1f0ee"), ("colours.entry_bg/colour", "colour", "#ffffff")]),
            # An id field is the label a series element is keyed by; the other its value.
            ([Series(*[F("choice %d x=%d", row, fields="row x", units="id px") for row in range(2)],
                     name="choices")],
             "choice 0 x=5\nchoice 1 x=9\n", [("choices.0/x", "px", 5), ("choices.1/x", "px", 9)]),
            # Lines alike but for their values are keyed by position; a label twice gets _2.
            ([Many(F("  y=%d", units="dpx"), name="cut"),
              Series(F("%s %d", "wxButton", units="px"), F("%s %d", "wxButton", units="px"), name="buttons")],
             "  y=3\n  y=7\nwxButton 1\nwxButton 2\n",
             [("cut[0]/value", "dpx", 3), ("cut[1]/value", "dpx", 7), ("buttons.wxButton/value", "px", 1),
              ("buttons.wxButton_2/value", "px", 2)]),
            # A Group in a Series is keyed by its first line's label; key= where none is printed.
            ([Series(Group("-- Show Hierarchy --", F("  size %d", name="size", units="px")),
                     Group(F("  size %d", name="size", units="px"), key="second"), name="blocks")],
             "-- Show Hierarchy --\n  size 4\n  size 6\n",
             [("blocks.Show_Hierarchy.size/value", "px", 4), ("blocks.second.size/value", "px", 6)]),
            # Lists, runs, alpha in 0-255 and 0-1, a hex colour on its own.
            ([R(r"tops:((?: -?\d+)*)", name="tops", units="px[]"),
              R(r"  y=(\d+) +(.*)", name="row", units="id runs"),
              F("bg #%02x%02x%02x a=%02x  fg %s (a %.2f)", name="pair",
                units="bg:r bg:g bg:b bg:a255 fg:hex fg:a")],
             "tops: 10 -2 44\n  y=4   0-4:#f6f5f4  5-897:#FFFFFF\nbg #000000 a=ff  fg #3584E4 (a 0.50)\n",
             [("tops/value", "px", [10, -2, 44]),
              ("row/value", "runs", [[0, 4, "#f6f5f4"], [5, 897, "#ffffff"]]),
              ("pair/bg", "colour", "#000000"), ("pair/fg", "colour", "#3584e480")]),
        ]
        for lines, text, expected in cases:
            with self.subTest(text=text):
                found = [value for line in self.keys(Row(0, lines), text) for value in line]
                self.assertEqual([(value["key"], value["unit"], value["value"]) for value in found], expected)

    def test_colour_channels_and_alpha(self):
        [[background, foreground]] = self.keys(Row(0, [F("bg #%02x%02x%02x a=%02x  fg %s (a %.2f)", name="pair",
                                                       units="bg:r bg:g bg:b bg:a255 fg:hex fg:a")]),
                                               "bg #0a0b0c a=ff  fg #3584E4 (a 0.50)\n")
        self.assertEqual((background["channels"], background["alpha"]), ([10, 11, 12], 1.0))
        self.assertEqual((foreground["channels"], foreground["alpha"]), ([53, 132, 228], 0.5))

    def test_a_colour_with_alpha_in_its_hex_is_kept(self):
        row = Row(0, [F("  %s   GetBackgroundColour %s", name="pair", units="id background:hex")])
        cases = [
            # printed, value, channels, alpha (absent: None)
            ("#0000001A", "#0000001a", [0, 0, 0], 0.102),
            ("#F1F0EEFF", "#f1f0ee", [241, 240, 238], 1.0),
            ("#F1F0EE", "#f1f0ee", [241, 240, 238], None),
            ("#00000000", "#00000000", [0, 0, 0], 0.0),
        ]
        for printed, value, channels, alpha in cases:
            with self.subTest(printed):
                [[found]] = self.keys(row, f"  line   GetBackgroundColour {printed}\n")
                self.assertEqual((found["value"], found["channels"], found.get("alpha")), (value, channels, alpha))
                self.assertEqual(load_schema().errors(
                    {"schema": "probes-values", "version": values.VERSION, "desktop": {}, "platform": None,
                     "suite": None, "errors": [],
                     "programs": [{"name": "p", "verdict": "ok", "reason": "", "errors": [],
                                   "lines": [{"line": 1, "name": "pair", "label": "",
                                              "values": [found | {"key": "p/pair/background"}]}]}]}), [])

    def test_a_table_slip_is_refused_when_the_row_is_made(self):
        cases = [
            (lambda: F("%d %d", units="px"), "1 units"),
            (lambda: F("%d", units="furlongs"), "no unit"),
            (lambda: F("%d %d", units="r g"), "needs hex or r g b"),
        ]
        for make, words in cases:
            with self.subTest(words):
                with self.assertRaises(ValueError) as raised:
                    make()
                self.assertIn(words, str(raised.exception))


class ApprovedOutputs(unittest.TestCase):
    """Every value of every approved output has a key of its own, made of names the
    table gives, and a unit; and every folder's values.json holds the schema."""

    def test_every_value_named_and_with_a_unit(self):
        for desktop, case, text in approved_cases(self):
            with self.subTest(desktop=desktop, case=case):
                record = values.read_program(case, text)
                self.assertEqual(record["errors"], [])
                problems, keys, positional = [], set(), {}
                for line in record["lines"]:
                    if line.get("error"):
                        continue
                    if line["values"] and not line["name"]:
                        problems.append(f"line {line['line']} has no name: {line['label']}")
                    for value in line["values"]:
                        if value["key"] in keys:
                            problems.append(f"two values share {value['key']}")
                        keys.add(value["key"])
                        if value["unit"] is None:
                            problems.append(f"{value['key']} has no unit")
                        if value["field"].isdigit():
                            problems.append(f"{value['key']}: a field the row does not name")
                    # Keyed by position only where lines differ in nothing but their values.
                    for match in re.finditer(r"\[\d+\]", line["name"]):
                        siblings = line["name"][:match.start()] + "[]" + line["name"][match.end():]
                        positional.setdefault(siblings, set()).add(re.sub(r"\{[^}]*\}", "", line["label"]))
                problems += [f"{name} keyed by position, yet its lines print labels {sorted(labels)}"
                             for name, labels in positional.items() if len(labels) > 1]
                self.assertEqual(problems, [])

    def test_every_folder_holds_the_schema(self):
        validator = load_schema()
        for platform, desktop, folder in approved_folders(self):
            with self.subTest(platform=platform, desktop=desktop.name):
                self.assertEqual(validator.errors(values.document(folder)), [])


class SchemaValidator(unittest.TestCase):
    """The validator the schema test relies on finds what is wrong, where."""

    SCHEMA = {"type": "object", "required": ["a"], "additionalProperties": False,
              "properties": {"a": {"$ref": "#/$defs/number"}, "b": {"enum": ["x", None]},
                             "c": {"type": "array", "items": {"type": "string", "pattern": "^#"},
                                   "maxItems": 2},
                             "d": {"anyOf": [{"type": "integer"}, {"type": "string"}]}},
              "$defs": {"number": {"type": "number", "minimum": 0, "maximum": 1}}}

    def test_documents(self):
        cases = [
            ({"a": 0.5, "b": None, "c": ["#1"], "d": 3}, []),
            ({}, ['/: "a" is missing']),
            ({"a": 2}, ["/a: 2 is above 1"]),
            ({"a": True}, ["/a: true is not of type number"]),
            ({"a": 1, "e": 1}, ['/: "e" is not allowed']),
            ({"a": 1, "b": "y"}, ['/b: "y" is not one of ["x", null]']),
            ({"a": 1, "c": ["#", "x", "#"]}, ['/c: 3 items, more than 2', '/c/1: "x" does not match ^#']),
            ({"a": 1, "d": 1.5}, ["/d: matches none of 2 forms; the closest: /d: 1.5 is not of type integer"]),
            # JSON's true is no integer (Python's bool is an int).
            ({"a": 1, "d": True}, ["/d: matches none of 2 forms; the closest: /d: true is not of type integer"]),
        ]
        validator = schema.Validator(self.SCHEMA)
        for document, errors in cases:
            with self.subTest(document=document):
                self.assertEqual(validator.errors(document), errors)

    def test_values_schema_takes_no_flag_for_a_number(self):
        document = {"schema": "probes-values", "version": values.VERSION, "desktop": {}, "platform": None,
                    "suite": None, "errors": [],
                    "programs": [{"name": "p", "verdict": "ok", "reason": "", "errors": [],
                                  "lines": [{"line": 1, "name": "l", "label": "", "values": []}]}]}
        self.assertEqual(load_schema().errors(document), [])
        document["programs"][0]["lines"][0]["line"] = True
        self.assertEqual(load_schema().errors(document), ["/programs/0/lines/0/line: true is not of type integer"])

    def test_a_schema_with_keywords_it_does_not_check_is_refused(self):
        with self.assertRaises(schema.SchemaError):
            schema.Validator({"type": "object", "patternProperties": {}})


def side(name, settings, entries):
    """A desktop of the value table: its name, settings and one program's lines."""
    found = types.SimpleNamespace(name=name, settings=dict(settings))
    found.values = [{"name": "toplevel_size_trace", "lines": [
        {"line": number, "name": line, "label": "l",
         "values": [{"key": f"toplevel_size_trace/{line}/value", "field": "value", "unit": "px",
                     "kind": "number" if not isinstance(value, str) else "text", "value": value}]}
        for number, (line, value) in enumerate(entries, start=1)]}]
    return found


BASE = {"theme": "Adwaita", "font": "Sans 10", "scale": "1", "screen": "1920x1080"}


class ValueTableTest(unittest.TestCase):
    """Constant only where the desktops differ in theme, font and scale; what a
    varying value follows."""

    def test_states_and_what_values_follow(self):
        matrix = [side("default", BASE, [("w", 10), ("c", 3), ("t", "b"), ("x", 1)]),
                  side("dark", BASE | {"theme": "Adwaita:dark"}, [("w", 10), ("c", 3), ("t", "a"), ("x", 2)]),
                  side("scale", BASE | {"scale": "2"}, [("w", 10), ("c", 3), ("t", "b"), ("x", 1)]),
                  side("font", BASE | {"font": "DejaVu Sans 11"}, [("w", 12), ("c", 3), ("t", "b")])]
        rows = {row["key"].split("/")[1]: row for row in value_table.rows(matrix)}
        cases = [
            # line -> state, follows, low, low desktop, high, high desktop, absent on
            ("c", ("constant", [], "", "", "", "", [])),
            ("w", ("varies", ["font"], 10, "default", 12, "font", [])),
            # Text has no range (no alphabetical low and high).
            ("t", ("varies", ["theme"], "", "", "", "", [])),
            ("x", ("varies", ["theme"], 1, "default", 2, "dark", ["font"])),
        ]
        for line, expected in cases:
            row = rows[line]
            self.assertEqual((row["state"], row["follows"], row["low"], row["low_desktop"], row["high"],
                              row["high_desktop"], row["absent"]), expected, line)

    def test_a_value_follows_the_platform_not_its_versions(self):
        twelve = BASE | {"platform": "debian-12 (Debian GNU/Linux 12 (bookworm))", "versions": "3.2.2 3.24.38 2.11.1"}
        thirteen = BASE | {"platform": "debian-13 (Debian GNU/Linux 13 (trixie))", "versions": "3.2.8 3.24.49 2.15.0"}
        sides = [side("d12", twelve, [("w", 10), ("x", 1), ("y", 1)]),
                 side("d12-dark", twelve | {"theme": "Adwaita:dark"}, [("w", 10), ("x", 2), ("y", 1)]),
                 side("d13", thirteen, [("w", 11), ("x", 1), ("y", 1)]),
                 side("d12-update", twelve | {"versions": "3.2.2 3.24.39 2.11.1"}, [("w", 10), ("x", 1), ("y", 2)])]
        rows = {row["key"].split("/")[1]: row for row in value_table.rows(sides)}
        # y: the same platform with other versions differs too.
        for line, follows in [("w", ["platform"]), ("x", ["theme"]), ("y", ["platform", "versions"])]:
            self.assertEqual((rows[line]["follows"], rows[line]["may_follow"]), (follows, []), line)

    def test_fewer_desktops_prove_no_constant(self):
        two = [side("default", BASE, [("c", 3), ("w", 1)]),
               side("big", BASE | {"font": "Sans 14", "scale": "2"}, [("c", 3), ("w", 2)])]
        rows = value_table.rows(two)
        self.assertEqual([row["state"] for row in rows], ["same", "varies"])
        self.assertEqual(value_table.state_text(rows[0], 2), "the same on these 2 desktops")
        # Font and scale changed together: either may be the cause.
        self.assertEqual((rows[1]["follows"], rows[1]["may_follow"]), ([], ["font", "scale"]))


class ConstantsFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="constants-test-")
        self.addCleanup(shutil.rmtree, self.folder)

    def test_identifiers_and_strings_a_compiler_takes(self):
        cases = [("int", "int_"), ("3d_face", "v3d_face"), ("a..b__c", "a_b_c"), ("_x_", "x"), ("", "value")]
        for key, expected in cases:
            self.assertEqual(constants.identifier(key), expected, key)
        self.assertEqual(constants.cpp_string('a"b\\c\n\u00e9?1'), '"a\\"b\\\\c\\012\\303\\251\\0771"')

    def test_the_header_compiles(self):
        gxx = shutil.which("g++")
        if not gxx:
            self.skipTest("no g++")
        sides = [side("one", BASE, [("int", 3), ("text", 'say "hi"\\ \u00e9'), ("3dface", 1.5)])]
        for value in sides[0].values[0]["lines"]:
            value["values"][0]["kind"] = "text" if isinstance(value["values"][0]["value"], str) else "number"
        constants.write(self.folder, sides)
        with open(os.path.join(self.folder, "constants.h"), encoding="utf-8") as file:
            header = file.read()
        self.assertIn("the same on these desktops, not proven constant", header)
        self.assertIn("constexpr int int_ = 3;", header)
        program = os.path.join(self.folder, "use.cpp")
        with open(program, "w", encoding="utf-8") as file:
            file.write('#include "constants.h"\nstatic_assert(nerix_probes::toplevel_size_trace::int_ == 3);\n'
                       "static_assert(nerix_probes::toplevel_size_trace::v3dface > 1.4);\n")
        done = subprocess.run([gxx, "-std=c++17", "-fsyntax-only", "-Wall", "-Werror", program],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_the_files_go_only_where_they_may(self):
        run = os.path.join(self.folder, "run")
        os.makedirs(run)
        results.write_whole(os.path.join(run, "toplevel_size_trace.txt"), size_trace())
        results.write_whole(os.path.join(run, "desktop.txt"), "display: private\n")
        results.write_run(run, results.RunRecord("now", "private", [results.Entry("toplevel_size_trace", reason="")]))
        foreign = os.path.join(self.folder, "mine")
        os.makedirs(foreign)
        results.write_whole(os.path.join(foreign, "notes.txt"), "keep\n")
        link = os.path.join(self.folder, "link")
        os.symlink(foreign, link)
        other = os.path.join(self.folder, "other")  # another run's results
        shutil.copytree(run, other)
        cases = [
            # arguments, exit status, words of the message, a folder that must then hold the files
            ([run], 0, "30 values on 1 desktop", run),
            ([run, "--out", os.path.join(self.folder, "new")], 0, "", os.path.join(self.folder, "new")),
            ([run, "--out", foreign], 2, "notes.txt, which is no constants file", None),
            ([run, "--out", other], 2, "desktop.txt, which is no constants file", None),
            ([run, "--out", run], 0, "30 values on 1 desktop", run),
            ([run, "--out", link], 2, "symbolic link", None),
            ([run, "--out", os.path.join(self.folder, "no", "such")], 2, "cannot be made", None),
            ([os.path.join(self.folder, "mine")], 2, "not a results folder", None),
            ([], 2, "usage", None),
        ]
        for arguments, status, words, where in cases:
            with self.subTest(arguments=arguments):
                out, err = io.StringIO(), io.StringIO()
                with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                    self.assertEqual(constants.command(arguments), status)
                self.assertIn(words, out.getvalue() + err.getvalue())
                if where:
                    self.assertEqual(sorted(name for name in os.listdir(where) if name.startswith("constants")),
                                     ["constants.csv", "constants.h", "constants.json"])
                else:
                    self.assertEqual(len(err.getvalue().strip().splitlines()), 1, err.getvalue())
        self.assertEqual(os.listdir(foreign), ["notes.txt"])
        self.assertEqual([name for name in os.listdir(other) if name.startswith("constants")], [])


def desktop(name, settings, found, failed=None):
    """A desktop of the value table with values of several kinds: `found` maps
    PROGRAM/LINE/FIELD to (unit, value), a colour's value being its dict; `failed`
    maps a program to the reason it failed here."""
    programs = {}
    for key, (unit, value) in found.items():
        program, line, field = key.split("/")
        entry = {"key": key, "field": field, "unit": unit, "kind": units.UNITS[unit][0]}
        entry.update(value if isinstance(value, dict) else {"value": value})
        programs.setdefault(program, []).append({"line": len(programs.get(program, [])) + 1, "name": line,
                                                 "label": line, "values": [entry]})
    records = [{"name": program, "verdict": "failed" if program in (failed or {}) else "ok",
                "reason": (failed or {}).get(program, ""), "lines": lines, "errors": []}
               for program, lines in programs.items()]
    return types.SimpleNamespace(name=name, settings=dict(settings), values=records, suite=None)


def colour(text, alpha=None):
    found = {"value": text, "channels": [int(text[i:i + 2], 16) for i in (1, 3, 5)]}
    return found if alpha is None else found | {"alpha": alpha}


class WhatValuesFollow(unittest.TestCase):
    """A setting is blamed only where the desktops leave it in doubt."""

    MATRIX = [("default", BASE), ("dark", BASE | {"theme": "Adwaita:dark"}),
              ("scale2", BASE | {"scale": "2", "dpi": "192.0"})]

    def test_settings_ruled_out_by_desktops_that_agree(self):
        cases = [
            # values on default, dark, scale2 -> follows, may_follow
            ((640, 640, 653), ["scale"], []),
            ((640, 650, 640), ["theme"], []),
            ((640, 650, 660), ["theme", "scale"], []),
            ((640, 640, 640), [], []),
        ]
        for found, follows, may_follow in cases:
            with self.subTest(found=found):
                sides = [desktop(name, settings, {"d/vertical.size/height": ("px", value)})
                         for (name, settings), value in zip(self.MATRIX, found)]
                [row] = value_table.rows(sides)
                self.assertEqual((row["follows"], row["may_follow"]), (follows, may_follow))
        # Theme and scale changed together, and nothing rules either out.
        sides = [desktop("default", BASE, {"d/x/value": ("px", 1)}),
                 desktop("big-dark", BASE | {"theme": "Adwaita:dark", "scale": "2"}, {"d/x/value": ("px", 2)})]
        [row] = value_table.rows(sides)
        self.assertEqual((row["follows"], row["may_follow"]), ([], ["theme", "scale"]))

    def test_the_screen_is_the_logical_one(self):
        one = value_table.settings_of({"screen": "1920x1080 (device 1920x1080)", "scale": "1"})
        two = value_table.settings_of({"screen": "1920x1080 (device 3840x2160)", "scale": "2"})
        self.assertEqual((one["screen"], two["screen"]), ("1920x1080", "1920x1080"))
        sides = [desktop("default", one, {"d/x/value": ("px", 1)}), desktop("scale2", two, {"d/x/value": ("px", 2)})]
        [row] = value_table.rows(sides)
        self.assertEqual((row["follows"], row["may_follow"]), (["scale"], []))

    def test_a_varying_rows_low_and_high_in_the_csv(self):
        sides = [desktop(name, settings, {"d/x/value": ("px", value)})
                 for (name, settings), value in zip(self.MATRIX, (12, 9, 30))]
        table = value_table.rows(sides)
        [row] = csv.DictReader(io.StringIO(constants.csv_text(sides, table)))
        self.assertEqual((row["state"], row["low"], row["low desktop"], row["high"], row["high desktop"]),
                         ("varies", "9", "dark", "30", "scale2"))
        self.assertEqual((row["default"], row["dark"], row["scale2"]), ("12", "9", "30"))


class ConstantsForAPort(unittest.TestCase):
    """What constants.json, constants.csv and constants.h give a port."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="constants-port-test-")
        self.addCleanup(shutil.rmtree, self.folder)

    def written(self, sides):
        with contextlib.redirect_stdout(io.StringIO()):
            constants.write(self.folder, sides)
        with open(os.path.join(self.folder, "constants.json"), encoding="utf-8") as file:
            document = json.load(file)
        with open(os.path.join(self.folder, "constants.csv"), encoding="utf-8", newline="") as file:
            rows = {row["key"]: row for row in csv.DictReader(file)}
        with open(os.path.join(self.folder, "constants.h"), encoding="utf-8") as file:
            header = file.read()
        return {item["key"]: item for item in document["values"]}, document, rows, header

    def compiles(self, checks):
        """Compiles a use of constants.h with `checks` (C++ lines) as a port would."""
        gxx = shutil.which("g++")
        if not gxx:
            self.skipTest("no g++")
        program = os.path.join(self.folder, "use.cpp")
        with open(program, "w", encoding="utf-8") as file:
            file.write('#include "constants.h"\n#include <type_traits>\nusing namespace nerix_probes;\n'
                       + "".join(line + "\n" for line in checks))
        done = subprocess.run([gxx, "-std=c++17", "-fsyntax-only", "-Wall", "-Wextra", "-Werror", "-pedantic",
                               program], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_values_of_a_program_that_failed_anywhere_are_left_out(self):
        found = {"dialog_chrome_metrics/buttons.btn_Change_Symbol/width": ("px", 148),
                 "toplevel_size_trace/sizes/width": ("px", 400)}
        sides = [desktop("default", BASE, found, failed={"dialog_chrome_metrics": "desktop did not settle"}),
                 desktop("dark", BASE | {"theme": "Adwaita:dark"}, found)]
        items, document, rows, header = self.written(sides)
        key = "dialog_chrome_metrics/buttons.btn_Change_Symbol/width"
        self.assertEqual((items[key]["state"], items[key]["failed_on"]),
                         ("left out", {"default": "desktop did not settle"}))
        self.assertNotIn("value", items[key])
        self.assertEqual(document["left_out"], [{"program": "dialog_chrome_metrics",
                                                 "failed_on": {"default": "desktop did not settle"}}])
        self.assertEqual((rows[key]["state"], rows[key]["value"]),
                         ("left out: failed on default (desktop did not settle)", ""))
        self.assertNotIn("btn_Change_Symbol", header)
        self.assertIn("Left out: every value of dialog_chrome_metrics, which failed on default "
                      "(desktop did not settle).", header)
        self.assertEqual(items["toplevel_size_trace/sizes/width"]["state"], "same")

    def test_a_program_that_failed_without_an_output_leaves_out_its_values_elsewhere(self):
        folders = []
        for name, output in (("default", True), ("dark", False)):
            folder = os.path.join(self.folder, name)
            os.makedirs(folder)
            if output:
                results.write_whole(os.path.join(folder, "toplevel_size_trace.txt"), size_trace())
            results.write_whole(os.path.join(folder, "desktop.txt"), "display: private\n")
            results.write_run(folder, results.RunRecord("now", "private", [results.Entry(
                "toplevel_size_trace", reason="" if output else "crashed (SIGSEGV)")]))
            folders.append(folder)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            self.assertEqual(constants.command(folders + ["--out", os.path.join(self.folder, "c")]), 0)
        self.assertIn("left out: every value of toplevel_size_trace, which failed on dark (crashed (SIGSEGV))",
                      out.getvalue())
        with open(os.path.join(self.folder, "c", "constants.json"), encoding="utf-8") as file:
            states = {item["state"] for item in json.load(file)["values"]}
        self.assertEqual(states, {"left out"})

    def test_colours_with_alpha_in_all_three_files(self):
        found = {"p/line/background": ("colour", colour("#000000", 0.102)),
                 "p/line/painted": ("colour", colour("#478fe7", 1.0)), "p/line/plain": ("colour", colour("#f1f0ee"))}
        found["p/line/background"][1]["value"] = "#0000001a"
        items, _, rows, header = self.written([desktop("one", BASE, found)])
        self.assertEqual((items["p/line/background"]["value"], items["p/line/background"]["alpha"]),
                         ("#0000001a", 0.102))
        self.assertEqual(rows["p/line/background"]["value"], "#0000001a")
        self.assertIn("constexpr Colour line_background{0x00, 0x00, 0x00, 0x1a};", header)
        self.compiles(["static_assert(p::line_background.alpha == 0x1a);",
                       "static_assert(p::line_painted.alpha == 0xff && p::line_painted.red == 0x47);",
                       "static_assert(p::line_plain.alpha == 0xff && p::line_plain.blue == 0xee);"])

    def test_one_cpp_type_per_kind_and_plain_names(self):
        found = {"p/font/points": ("pt", 10), "p/small/points": ("pt", 8.5), "p/default_row/value": ("px", 24),
                 "p/shown/value": ("flag", "SHOWN"), "p/hidden/value": ("flag", "hidden"), "p/on/value": ("flag", 1),
                 "p/off/value": ("flag", 0), "p/big/value": ("count", 3_000_000_000),
                 "p/below/value": ("px", -(2 ** 31) - 5), "p/share/value": ("factor", 1)}
        _, _, _, header = self.written([desktop("one", BASE, found)])
        self.assertNotIn("default_row_value", header)
        self.compiles([
            "static_assert(std::is_same_v<decltype(p::font_points), const double> && p::font_points == 10.0);",
            "static_assert(std::is_same_v<decltype(p::small_points), const double>);",
            "static_assert(std::is_same_v<decltype(p::share), const double>);",
            "static_assert(std::is_same_v<decltype(p::default_row), const int> && p::default_row == 24);",
            "static_assert(p::shown && !p::hidden && p::on && !p::off);",
            "static_assert(std::is_same_v<decltype(p::on), const bool>);",
            "static_assert(p::big == 3000000000LL && p::big > 0);",
            "static_assert(p::below == -2147483653LL);",
        ])

    def test_values_that_follow_the_theme_alone_per_desktop(self):
        def palette(face, text, width):
            return {"p/face/colour": ("colour", colour(face)), "p/text/colour": ("colour", colour(text)),
                    "p/dialog/width": ("px", width)}
        sides = [desktop("default", BASE, palette("#f6f5f4", "#000000", 400)),
                 desktop("dark", BASE | {"theme": "Adwaita:dark"}, palette("#353535", "#ffffff", 400)),
                 desktop("big", BASE | {"scale": "2"}, palette("#f6f5f4", "#000000", 420))]
        _, _, _, header = self.written(sides)
        self.compiles([
            "static_assert(desktops::default_::p::face.red == 0xf6);",
            "static_assert(desktops::dark::p::face.red == 0x35 && desktops::dark::p::text.red == 0xff);",
            "static_assert(desktops::big::p::text.red == 0x00);",
        ])
        # A value that follows the scale is in none of them.
        self.assertNotIn("dialog_width", header)


class DifferentCommits(unittest.TestCase):
    """Two runs of different commits of the suite are no two desktops: constants and
    the report refuse them, or, told to accept them, blame the commit, not the desktop."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="commits-test-")
        self.addCleanup(shutil.rmtree, self.folder)

    def run_of(self, name, commit, desktop_text, width):
        folder = os.path.join(self.folder, name)
        os.makedirs(folder)
        results.write_whole(os.path.join(folder, "toplevel_size_trace.txt"),
                            size_trace().replace("GetSize 400 ", f"GetSize {width} ", 1))
        results.write_whole(os.path.join(folder, "desktop.txt"), desktop_text)
        record = results.RunRecord("now", "private", [results.Entry("toplevel_size_trace", reason="")])
        record.suite = {"commit": commit, "local_changes": False}
        results.write_run(folder, record)
        return folder

    def test_refused_or_marked(self):
        light = self.run_of("light", "1" * 40, "display: private\ngtk theme: Adwaita\n", 400)
        dark = self.run_of("dark", "2" * 40, "display: private\ngtk theme: Adwaita:dark\n", 410)
        for command, arguments in ((constants.command, [light, dark]), (report.command, [light, dark])):
            with self.subTest(command.__module__):
                out, err = io.StringIO(), io.StringIO()
                with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                    self.assertEqual(command(arguments), 2)
                self.assertIn("different commits of the suite", err.getvalue())
                self.assertRegex(err.getvalue(), "light 111111111111, .*dark 222222222222")
                self.assertFalse(any(name.startswith(("constants", "report")) for name in os.listdir(light)))
        with contextlib.redirect_stdout(io.StringIO()):
            self.assertEqual(constants.command([light, dark, "--mixed-commits"]), 0)
        with open(os.path.join(light, "constants.json"), encoding="utf-8") as file:
            document = json.load(file)
        self.assertTrue(document["mixed_commits"])
        self.assertEqual([side["suite"]["commit"] for side in document["desktops"]], ["1" * 40, "2" * 40])
        width = next(item for item in document["values"]
                     if item["key"] == "toplevel_size_trace/sizes.wxFrame_before_Show/width")
        # Theme and commit changed together: either may be the cause, never the theme alone.
        self.assertEqual((width["follows"], width["may_follow"]), ([], ["theme", "suite"]))
def decode_png(data):
    """(width, height, RGB rows) of an 8-bit RGB PNG, read by the file format's rules
    alone, apart from the runner's reader: chunks in order, every checksum, every
    filter, nothing after the end."""
    import struct
    import zlib
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        raise ValueError("no PNG signature")
    at, kinds, header, packed = 8, [], None, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body, crc = data[at + 8:at + 8 + length], data[at + 8 + length:at + 12 + length]
        if len(crc) != 4 or struct.unpack(">I", crc)[0] != zlib.crc32(kind + body):
            raise ValueError(f"chunk {kind!r}: wrong checksum")
        kinds.append(kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            packed += body
        at += 12 + length
    if kinds[0] != b"IHDR" or kinds[-1] != b"IEND" or kinds.count(b"IEND") != 1 or b"IDAT" not in kinds:
        raise ValueError(f"chunks out of order: {kinds}")
    width, height, depth, colour, compression, filtering, interlace = header
    if (depth, colour, compression, filtering, interlace) != (8, 2, 0, 0, 0):
        raise ValueError(f"not an 8-bit RGB picture: {header}")
    raw = zlib.decompress(packed)
    stride = 3 * width
    if len(raw) != height * (stride + 1):
        raise ValueError(f"{len(raw)} bytes of pixels for {width}x{height}")
    rows, above = [], bytes(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        row = bytearray()
        for i, value in enumerate(line):
            a = row[i - 3] if i >= 3 else 0
            b, c = above[i], above[i - 3] if i >= 3 else 0
            p = a + b - c
            paeth = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c
            row.append((value + (0, a, b, (a + b) // 2, paeth)[kind]) & 0xFF)
        rows.append(bytes(row))
        above = row
    return width, height, rows


class PicturesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="pictures-test-")
        self.addCleanup(shutil.rmtree, self.folder)

    def test_a_written_picture_reads_back(self):
        # Distinct channels, so that a swapped channel, row or column shows.
        rows = [bytes((x * 40 + y * 3 + channel * 70) % 256 for x in range(5) for channel in range(3))
                for y in range(4)]
        path = os.path.join(self.folder, "p.1.png")
        results.write_whole(path, pictures.encode_png(5, 4, rows))
        with open(path, "rb") as file:
            self.assertEqual(decode_png(file.read()), (5, 4, rows))
        self.assertEqual(pictures.read_png(path), (5, 4, rows))
        self.assertEqual(pictures.picture_files(self.folder), {"p": [path]})

    def test_filtered_rows_are_undone(self):
        # One row per filter type (None, Sub, Up, Average, Paeth) over known pixels.
        import struct
        import zlib
        width, height = 3, 5
        pixels = [bytes((7 * x + 31 * y + c * 11) % 256 for x in range(width) for c in range(3))
                  for y in range(height)]

        def filtered(kind, row, previous):
            out = bytearray()
            for i, value in enumerate(row):
                a = row[i - 3] if i >= 3 else 0
                b = previous[i]
                c = previous[i - 3] if i >= 3 else 0
                predictor = [0, a, b, (a + b) >> 1,
                             min((a, b, c), key=lambda v, p=a + b - c: (abs(p - v), (a, b, c).index(v)))][kind]
                out.append((value - predictor) & 0xFF)
            return bytes(out)
        raw, previous = b"", bytes(width * 3)
        for kind, row in enumerate(pixels):
            raw += bytes([kind]) + filtered(kind, row, previous)
            previous = row

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        path = os.path.join(self.folder, "filtered.png")
        with open(path, "wb") as file:
            file.write(pictures.SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                       + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
        self.assertEqual(pictures.read_png(path), (width, height, pixels))
        with open(path, "rb") as file:  # the test's own decoder reads every filter too
            self.assertEqual(decode_png(file.read()), (width, height, pixels))

    def test_difference_highlights_changed_and_uncovered_pixels(self):
        white = b"\xff\xff\xff"
        a = (3, 2, [white * 3, white * 3])
        b = (4, 2, [white * 3 + white, white + b"\x00\x00\x00" + white + white])
        changed, (width, height, rows), box = pictures.difference(a, b)
        # One changed pixel, and the column only b covers on both rows.
        self.assertEqual((changed, width, height, box), (3, 4, 2, (1, 0, 4, 2)))
        self.assertEqual(rows[0][9:12], pictures.HIGHLIGHT)
        self.assertEqual(rows[1][3:6], pictures.HIGHLIGHT)
        self.assertNotEqual(rows[1][0:3], pictures.HIGHLIGHT)
        self.assertEqual(pictures.difference(a, a)[0], 0)

    def test_pictures_it_cannot_read_are_refused(self):
        import struct
        import zlib

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        def png(header, pixels=b"\x00\xff\xff\xff"):
            return pictures.SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels)) \
                + chunk(b"IEND", b"")
        one = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
        cases = [
            # file bytes, words of the error
            (b"GIF89a", "not a PNG file"),
            (png(one[:9]), "header is 9 bytes long"),
            (png(struct.pack(">IIBBBBB", 40000, 40000, 8, 2, 0, 0, 0)), "40000x40000 pixels, larger than any window"),
            (png(struct.pack(">IIBBBBB", 0, 1, 8, 2, 0, 0, 0)), "0x1 pixels"),
            (png(one, b"\x00\xff"), "bytes of pixels"),
            (png(one)[:30], "cut short"),
            (png(struct.pack(">IIBBBBB", 1, 1, 16, 2, 0, 0, 0)), "only 8-bit"),
        ]
        path = os.path.join(self.folder, "bad.png")
        for data, words in cases:
            with self.subTest(words):
                with open(path, "wb") as file:
                    file.write(data)
                with self.assertRaises(pictures.PictureError) as raised:
                    pictures.read_png(path)
                self.assertIn(words, str(raised.exception))


if __name__ == "__main__":
    main()
