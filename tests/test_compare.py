"""`probes compare` reading numbers as what they are, its tolerance, and a port's own
numbers checked against a results folder (the approved outputs serve as one).

    python3 test_compare.py [unittest options]   (needs no build)
"""
import contextlib
import io
import json
import os
import shutil
import tempfile
import unittest

from probetest import HERE, main

from runner.data import compare, results, values

APPROVED = os.path.join(HERE, "approved", "debian-12", "default")


def quietly(function, *arguments):
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = function(*arguments)
    return status, out.getvalue(), err.getvalue()


class Deltas(unittest.TestCase):
    def test_lines_of_real_outputs(self):
        cases = [
            # line in A, line in B, as compare writes the change
            ("    y 40-63  #ffffff", "    y 74-77  #ffffff", "    y 40-63 -> 74-77 (+34, +14)  #ffffff"),
            ("  y=340  0-4:#f6f5f4  5-892:#ffffff  893-897:#f6f5f4",
             "  y=340  0-4:#f6f5f4  12-887:#ffffff  893-897:#f6f5f4",
             "  y=340  0-4:#f6f5f4  5-892 -> 12-887 (+7, -5):#ffffff  893-897:#f6f5f4"),
            ("  y=20   0-4:#f6f5f4  7-13:#ffffff", "  y=20   0-4:#f6f5f4  7-13:#fafafa",
             "  y=20   0-4:#f6f5f4  7-13:#ffffff -> #fafafa"),
            ("  x=-1 y=3", "  x=2 y=3", "  x=-1 -> 2 (+3) y=3"),
            ("  node highlight  margin l-1 r-1 t-1 b-1", "  node highlight  margin l0 r-1 t-1 b-1",
             "  node highlight  margin l-1 -> 0 (+1) r-1 t-1 b-1"),
            ("  band y=101..125  =>  25 px tall", "  band y=-1..-1  =>  1 px tall",
             "  band y=101..125 -> -1..-1 (-102, -126)  =>  25 -> 1 (-24) px tall"),
            ("property value column (Pin numbers)      bg=rgb(255,255,255) ink x=-1..-1",
             "property value column (Pin numbers)      bg=rgb(255,255,255) ink x=5..297",
             "property value column (Pin numbers)      bg=rgb(255,255,255) ink x=-1..-1 -> 5..297 (+6, +298)"),
            ("    y 98-..  #fcfcfc", "    y 80-..  #fcfcfc", "    y 98 -> 80 (-18)-..  #fcfcfc"),
            ("  delta 3->4   34", "  delta 3->4   36", "  delta 3->4   34 -> 36 (+2)"),
            ("  [0.0002, 0.0016, 3.5e-05, 77.5]", "  [0.0002, 0.0016, 3.5e-05, 77.25]",
             "  [0.0002, 0.0016, 3.5e-05, 77.5 -> 77.25 (-0.25)]"),
            ("General box  412 x 300", "General box  418 x 300", "General box  412 -> 418 (+6) x 300"),
        ]
        for a, b, expected in cases:
            with self.subTest(a=a):
                text, _ = compare.changed_line(a, b)
                self.assertEqual(text, expected)

    def test_a_range_against_a_number_is_another_line(self):
        self.assertIsNone(compare.changed_line("  y 40-63  #ffffff", "  y 40  #ffffff"))

    def test_tolerance_applies_to_pixels_only(self):
        # tree_selection_readback's row line: row (label), then y and heights in pixels.
        units = values.line_units("tree_selection_readback",
                                  "LIB_TREE::SetRowHeight( FromDIP(6) + GetTextExtent(\"pdI\").y )\n"
                                  "  FromDIP(6) = 6   GetTextExtent(\"pdI\").y = 17   rowHeight = 23\n")
        cases = [
            # A, B, tolerance, whether a difference is beyond it
            ("  FromDIP(6) = 6   GetTextExtent(\"pdI\").y = 17   rowHeight = 23",
             "  FromDIP(6) = 6   GetTextExtent(\"pdI\").y = 18   rowHeight = 24", 1, False),
            ("  FromDIP(6) = 6   GetTextExtent(\"pdI\").y = 17   rowHeight = 23",
             "  FromDIP(6) = 6   GetTextExtent(\"pdI\").y = 19   rowHeight = 23", 1, True),
            # The 6 of FromDIP(6) is the line's label: no unit, no tolerance.
            ("  FromDIP(6) = 6   GetTextExtent(\"pdI\").y = 17   rowHeight = 23",
             "  FromDIP(7) = 6   GetTextExtent(\"pdI\").y = 17   rowHeight = 23", 1, True),
        ]
        for a, b, tolerance, beyond in cases:
            with self.subTest(b=b):
                self.assertEqual(compare.changed_line(a, b, tolerance, units[2])[1], beyond)
        # A colour never passes by tolerance.
        colour_units = [(0, 30, "colour")]
        self.assertTrue(compare.changed_line("#f6f5f4", "#f6f5f5", 5, colour_units)[1])


class Folders(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="compare-test-")
        self.addCleanup(shutil.rmtree, self.work)

    def copy(self, name, change=None):
        folder = os.path.join(self.work, name)
        os.makedirs(folder)
        for program in ("tree_row_pitch", "dialog_chrome_metrics"):
            with open(os.path.join(APPROVED, program + ".txt"), encoding="utf-8") as file:
                text = file.read()
            results.write_whole(os.path.join(folder, program + ".txt"), change(program, text) if change else text)
        results.write_run(folder, results.RunRecord("now", "private", [
            results.Entry(program, reason="") for program in ("tree_row_pitch", "dialog_chrome_metrics")]))
        return folder

    def test_differences_within_the_tolerance_count_as_the_same(self):
        a = self.copy("a")

        def moved(program, text):
            if program == "tree_row_pitch":
                return text.replace("REQUESTED rowHeight  23", "REQUESTED rowHeight  24")
            return text.replace("wxSYS_COLOUR_3DFACE                rgb(241,240,238)  #F1F0EE",
                                "wxSYS_COLOUR_3DFACE                rgb(241,240,239)  #F1F0EF")
        b = self.copy("b", moved)
        status, out, _ = quietly(compare.command, [a, b])
        self.assertEqual(status, 1)
        self.assertIn("REQUESTED rowHeight  23 -> 24 (+1)", out)
        status, out, _ = quietly(compare.command, [a, b, "--tolerance", "1"])
        self.assertEqual(status, 1, out)
        self.assertIn("0 identical, 1 within the tolerance of 1 px, 1 differ", out)
        # Channels are colour, not pixels: the tolerance lets no colour pass.
        self.assertIn("rgb(241,240,238 -> 239 (+1))  #F1F0EE -> #F1F0EF", out)
        self.assertNotIn("rowHeight", out)

    def test_a_change_of_the_suites_commit_is_said(self):
        a, b = self.copy("a"), self.copy("b")
        for folder, commit in ((a, "1" * 40), (b, "2" * 40)):
            record = results.read_run(folder)
            record.suite = {"commit": commit, "local_changes": folder == b}
            results.write_run(folder, record)
        status, out, _ = quietly(compare.command, [a, b])
        self.assertEqual(status, 0, out)
        self.assertIn("  desktop  suite: 111111111111 -> 222222222222 with local changes", out)


class Port(unittest.TestCase):
    """A port's numbers against the approved outputs, as a port's developer checks."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="port-test-")
        self.addCleanup(shutil.rmtree, self.work)
        self.measured = {value["key"]: value for record in values.read_folder(APPROVED)
                         for line in record["lines"] for value in line["values"]}

    def write(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "wb") as file:
            file.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return path

    def test_ten_keys_three_a_pixel_off(self):
        pixels = [key for key, value in self.measured.items()
                  if key.startswith("symbol_props_layout/") and value["unit"] == "px"][:7]
        colours = [key for key, value in self.measured.items()
                   if key.startswith("dialog_chrome_metrics/colours.")][:3]
        port = {key: self.measured[key]["value"] + (1 if index < 3 else 0) for index, key in enumerate(pixels)}
        port.update({key: self.measured[key]["value"].upper() for key in colours})
        self.assertEqual(len(port), 10)
        as_json = self.write("port.json", json.dumps(port))
        as_csv = self.write("port.csv", "key,value\n" + "".join(f"{key},{value}\n" for key, value in port.items()))
        for path in (as_json, as_csv):
            with self.subTest(path=path):
                status, out, _ = quietly(compare.command, [APPROVED, path])
                self.assertEqual(status, 1, out)
                differing = [line.split()[1] for line in out.splitlines() if line.startswith("  differs")]
                self.assertEqual(differing, pixels[:3])
                self.assertIn("10 keys: 7 match, 3 differ, 0 unknown", out)
                self.assertIn("(+1 px)", out)
                status, out, _ = quietly(compare.command, [APPROVED, path, "--tolerance", "1"])
                self.assertEqual(status, 0, out)
                self.assertIn("10 keys: 10 match", out)

    def test_values_of_every_kind(self):
        def key_of(kind, prefix=""):
            return next(key for key, value in self.measured.items()
                        if value["kind"] == kind and key.startswith(prefix) and value["value"] is not None)
        runs = key_of("runs")
        first_run = self.measured[runs]["value"]
        moved = [[first_run[0][0], first_run[0][1] + 1, first_run[0][2]]] + first_run[1:]
        cases = [
            # key, the port's value, tolerance, verdict
            (key_of("colour"), [0, 0, 1], 0, "differs"),
            (key_of("colour"), self.measured[key_of("colour")]["channels"], 0, "match"),
            (key_of("text"), self.measured[key_of("text")]["value"], 0, "match"),
            (key_of("list", "details_html_metrics"), self.measured[key_of("list", "details_html_metrics")]["value"],
             0, "match"),
            (runs, moved, 0, "differs"),
            (runs, moved, 1, "match"),
            (runs, values.value_text({"kind": "runs", "value": moved}), 1, "match"),
            ("stripline_reference_table/cases.case_1/z0", 77.613162978390775, 5, "match"),
            # Ohms are no pixels: the tolerance does not apply.
            ("stripline_reference_table/cases.case_1/z0", 77.6, 5, "differs"),
            ("dialog_chrome_metrics/font/points", 11, 5, "differs"),
            ("dialog_chrome_metrics/font/pixels", "seventeen", 5, "differs"),
            ("no_such_program/line/value", 1, 0, "unknown"),
        ]
        for key, given, tolerance, verdict in cases:
            with self.subTest(key=key, given=given):
                path = self.write("one.json", json.dumps({key: given}))
                status, out, _ = quietly(compare.command, [APPROVED, path, "--tolerance", str(tolerance)])
                self.assertIn(f"  {verdict:<8} {key}", out)
                self.assertEqual(status, 0 if verdict == "match" else 1)

    def test_bad_input_is_one_line(self):
        cases = [
            ("cut.json", '{"a/b/c": 1,', "it is not JSON"),
            ("twice.json", '{"a/b/c": 1, "a/b/c": 2}', "given twice"),
            ("number.json", "7", "neither an object"),
            ("nan.json", '{"a/b/c": NaN}', "no number JSON knows"),
            ("deep.json", "[" * 100000, "nested too deeply"),
            ("big.json", b"{" + b" " * (compare.MAX_PORT_BYTES + 10) + b"}", "larger than"),
            ("latin.csv", b"key,value\nx/y/z,\xe9\n", "not UTF-8"),
            ("short.csv", "key,value\nx/y/z\n", "no key and value"),
            ("header.csv", "name,number\nx/y/z,1\n", None),
            ("quote.csv", 'key,value\n"x/y/z,1\n', None),
        ]
        for name, data, words in cases:
            with self.subTest(name):
                status, out, err = quietly(compare.command, [APPROVED, self.write(name, data)])
                if words is None:
                    # Read as key,value rows: the keys are unknown, no crash.
                    self.assertIn(status, (1, 2), out + err)
                    continue
                self.assertEqual(status, 2, out + err)
                self.assertIn(words, err)
                self.assertEqual(len(err.strip().splitlines()), 1, err)
        status, _, err = quietly(compare.command, [APPROVED, self.write("p.json", "{}"), "--tolerance", "-1"])
        self.assertEqual(status, 2)
        self.assertIn("--tolerance", err)


class PortAsPortersUseIt(unittest.TestCase):
    """Colours with alpha, numbers in ASCII digits only, empty files, what matches left
    out on request, and one port file against every desktop of a matrix run."""

    BACKGROUND = "chooser_paint_readback/rendered.wxStaticLine_vertical/background"
    WIDTH = "toplevel_size_trace/sizes.wxFrame_before_Show/width"

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="port-use-test-")
        self.addCleanup(shutil.rmtree, self.work)

    def write(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "w", encoding="utf-8") as file:
            file.write(data if isinstance(data, str) else json.dumps(data))
        return path

    def verdicts(self, out):
        return [tuple(line.split()[:2]) for line in out.splitlines() if line.startswith("  ")]

    def test_colours_with_alpha_and_numbers_in_ascii_digits(self):
        measured = {value["key"]: value["value"] for record in values.read_folder(APPROVED)
                    for line in record["lines"] for value in line["values"]}
        self.assertEqual(measured[self.BACKGROUND], "#0000001a")
        number = measured[self.WIDTH]
        cases = [
            # key, the port's value, verdict
            (self.BACKGROUND, "#0000001A", "match"),
            (self.BACKGROUND, [0, 0, 0, 26], "match"),
            (self.BACKGROUND, "#000000", "differs"),  # opaque
            (self.BACKGROUND, [0, 0, 0], "differs"),
            ("chooser_paint_readback/rendered.LIB_TREE_wxPanel/painted", "#478fe7", "match"),  # a=ff: opaque
            ("chooser_paint_readback/rendered.LIB_TREE_wxPanel/painted", "#478fe780", "differs"),
            (self.WIDTH, str(number), "match"),
            (self.WIDTH, str(number).translate(str.maketrans("0123456789", "\uff10\uff11\uff12\uff13\uff14"
                                                                           "\uff15\uff16\uff17\uff18\uff19")), "differs"),
            (self.WIDTH, str(number).translate(str.maketrans("0123456789", "\u0660\u0661\u0662\u0663\u0664"
                                                                           "\u0665\u0666\u0667\u0668\u0669")), "differs"),
        ]
        for key, given, verdict in cases:
            with self.subTest(given=given):
                status, out, _ = quietly(compare.command, [APPROVED, self.write("one.json", {key: given})])
                self.assertEqual(self.verdicts(out), [(verdict, key)], out)
                self.assertEqual(status, 0 if verdict == "match" else 1)
        # In two outputs' lines too, a number is made of ASCII digits only.
        self.assertEqual([token.text for token in compare.tokens("w=148 \uff11\uff14\uff18 \u0661\u0664\u0668")],
                         ["148"])

    def test_an_empty_port_file_is_an_error(self):
        for name, data in [("empty.json", "{}"), ("empty-list.json", "[]"), ("header.csv", "key,value\n"),
                           ("blank.csv", "\n"), ("no-values.json", {"desktops": {"default": {}}})]:
            with self.subTest(name):
                status, out, err = quietly(compare.command, [APPROVED, self.write(name, data)])
                self.assertEqual((status, out), (2, ""), err)
                self.assertEqual(len(err.strip().splitlines()), 1, err)

    def test_differences_only(self):
        port = self.write("port.json", {self.WIDTH: -1, self.BACKGROUND: "#0000001a"})
        status, out, _ = quietly(compare.command, [APPROVED, port, "--differences-only"])
        self.assertEqual((status, self.verdicts(out)), (1, [("differs", self.WIDTH)]))
        self.assertIn("2 keys: 1 match, 1 differ", out)
        status, out, _ = quietly(compare.command, [APPROVED, port])
        self.assertEqual(self.verdicts(out), [("differs", self.WIDTH), ("match", self.BACKGROUND)])

    def test_one_port_file_against_every_desktop_of_a_matrix(self):
        matrix = os.path.join(self.work, "matrix")
        for name in ("default", "dark"):
            shutil.copytree(APPROVED, os.path.join(matrix, name))
        # The dark desktop is one pixel wider.
        path = os.path.join(matrix, "dark", "toplevel_size_trace.txt")
        with open(path, encoding="utf-8") as file:
            text = file.read()
        number = text.split("GetSize ", 1)[1].split(" ", 1)[0]
        with open(path, "w", encoding="utf-8") as file:
            file.write(text.replace(f"GetSize {number} ", f"GetSize {int(number) + 1} ", 1))
        results.write_matrix(matrix, ["default", "dark"])
        wide = str(int(number) + 1)
        cases = [
            # port file, exit status, (desktop, verdict) in order
            ({self.WIDTH: int(number)}, 1, [("default", "match"), ("dark", "differs")]),
            ({"desktop": "dark", "values": {self.WIDTH: int(wide)}}, 0, [("dark", "match")]),
            ({"desktops": {"default": {self.WIDTH: int(number)}, "dark": {self.WIDTH: int(wide)}}}, 0,
             [("default", "match"), ("dark", "match")]),
            (f"key,dark,default\n{self.WIDTH},{wide},{wide}\n", 1, [("dark", "match"), ("default", "differs")]),
        ]
        for data, status, expected in cases:
            with self.subTest(data=data):
                port = self.write("port.csv" if isinstance(data, str) else "port.json", data)
                found, out, err = quietly(compare.command, [matrix, port])
                self.assertEqual(found, status, out + err)
                desktops = [line.split(":")[0] for line in out.splitlines() if ": results: " in line]
                self.assertEqual(list(zip(desktops, [verdict for verdict, _ in self.verdicts(out)])), expected)
        # A desktop the matrix does not hold is an error, before anything is checked.
        status, out, err = quietly(compare.command, [matrix, self.write("p.json", {"desktop": "light",
                                                                                 "values": {self.WIDTH: 1}})])
        self.assertEqual((status, out), (2, ""))
        self.assertIn("'light'", err)


if __name__ == "__main__":
    main()
