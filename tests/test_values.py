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

from probetest import HERE, main

from runner.checks.table import F, Group, Many, R, Row, Series
from runner.checks.toolkit_metrics import SIZE_LINE
from runner import approved_outputs, constants, pictures, results, schema, value_table, values
LABELS = ("wxFrame  before Show", "wxFrame  after Show", "wxFrame  SetSize mapped",
          "wxDialog before Show", "wxDialog after Show", "wxDialog SetSize mapped")


def size_trace():
    """An output of toplevel_size_trace that holds its row."""
    return "".join(SIZE_LINE % (label, 400 + i, 300, 400 + i, 263, 37) + "\n"
                   for i, label in enumerate(LABELS))


def load_schema():
    with open(values.SCHEMA_FILE, encoding="utf-8") as file:
        return schema.Validator(json.load(file))


def approved_cases():
    """(platform/desktop, case, output text) of every approved output."""
    for platform, desktop, folder in approved_outputs.every_folder():
        for name in sorted(results.outputs(folder, results.read_run(folder))):
            with open(os.path.join(folder, name + ".txt"), encoding="utf-8") as file:
                yield f"{platform}/{desktop.name}", name, file.read()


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
                         ("probes-values", 1, "debian-12"))
        self.assertEqual(document["desktop"]["display"], "private")
        [program] = document["programs"]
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
              ("pair/bg", "colour", "#000000"), ("pair/fg", "colour", "#3584e4")]),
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
        for desktop, case, text in approved_cases():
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
        for platform, desktop, folder in approved_outputs.every_folder():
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
        ]
        validator = schema.Validator(self.SCHEMA)
        for document, errors in cases:
            with self.subTest(document=document):
                self.assertEqual(validator.errors(document), errors)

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
        self.assertIn("constexpr int int_value = 3;", header)
        program = os.path.join(self.folder, "use.cpp")
        with open(program, "w", encoding="utf-8") as file:
            file.write('#include "constants.h"\nstatic_assert(nerix_probes::toplevel_size_trace::int_value == 3);\n'
                       "static_assert(nerix_probes::toplevel_size_trace::v3dface_value > 1.4);\n")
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


class PicturesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="pictures-test-")
        self.addCleanup(shutil.rmtree, self.folder)

    def test_a_written_picture_reads_back(self):
        rows = [bytes((x * 40 + y) % 256 for x in range(3 * 5)) for y in range(4)]
        path = os.path.join(self.folder, "p.1.png")
        results.write_whole(path, pictures.encode_png(5, 4, rows))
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
