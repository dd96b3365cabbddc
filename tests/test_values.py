"""values.json and values.csv of a results folder, and the report's reading of
pictures (PNG in and out, the difference of two pictures).

    python3 test_values.py [unittest options]   (needs no build)
"""
import contextlib
import csv
import io
import json
import os
import shutil
import tempfile
import types
import unittest

from probetest import main

from runner.checks.toolkit_metrics import SIZE_LINE
from runner import pictures, results, value_table, values

LABELS = ("wxFrame  before Show", "wxFrame  after Show", "wxFrame  SetSize mapped",
          "wxDialog before Show", "wxDialog after Show", "wxDialog SetSize mapped")


def size_trace():
    """An output of toplevel_size_trace that holds its row."""
    return "".join(SIZE_LINE % (label, 400 + i, 300, 400 + i, 263, 37) + "\n"
                   for i, label in enumerate(LABELS))


class ValuesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="values-test-")
        self.addCleanup(shutil.rmtree, self.folder)

    def write_output(self, name, text):
        with open(os.path.join(self.folder, name + ".txt"), "w", encoding="utf-8") as file:
            file.write(text)
        results.write_run(self.folder, results.RunRecord("now", "private", [results.Entry(name, reason="")]))

    def written(self):
        stderr = io.StringIO()
        with contextlib.redirect_stderr(stderr):
            errors = values.write(self.folder)
        with open(os.path.join(self.folder, "values.json"), encoding="utf-8") as file:
            document = json.load(file)
        with open(os.path.join(self.folder, "values.csv"), encoding="utf-8", newline="") as file:
            rows = list(csv.DictReader(file))
        return errors, stderr.getvalue(), document, rows

    def test_every_line_with_its_label_and_typed_numbers(self):
        self.write_output("toplevel_size_trace", size_trace())
        errors, stderr, document, rows = self.written()
        self.assertEqual((errors, stderr, document["errors"]), ([], "", []))
        [program] = document["programs"]
        self.assertEqual(program["name"], "toplevel_size_trace")
        self.assertEqual([entry["line"] for entry in program["entries"]], [1, 2, 3, 4, 5, 6])
        third = program["entries"][2]
        self.assertEqual(third["values"], [402, 300, 402, 263, 37])
        self.assertNotIn("402", third["label"])
        self.assertIn("SetSize mapped", third["label"])
        self.assertIn("GetClientSize", third["label"])
        self.assertEqual(len(rows), 6 * 5)
        self.assertEqual({row["type"] for row in rows}, {"int"})

    def test_a_changed_line_is_reported_not_dropped(self):
        lines = size_trace().split("\n")
        lines[2] = "wxFrame  SetSize mapped      GetSize 402 by 300"
        self.write_output("toplevel_size_trace", "\n".join(lines))
        errors, stderr, document, rows = self.written()
        self.assertTrue(errors)
        self.assertIn("toplevel_size_trace", stderr)
        self.assertIn("line 3", stderr)
        entries = document["programs"][0]["entries"]
        # Every line is still there; the changed one carries its text and reason.
        self.assertEqual([entry["line"] for entry in entries], [1, 2, 3, 4, 5, 6])
        self.assertEqual(entries[2]["label"], lines[2])
        self.assertIn("line 3", entries[2]["error"])
        self.assertEqual(entries[0]["values"], [400, 300, 400, 263, 37])
        failed = [row for row in rows if row["error"]]
        self.assertEqual(failed[0]["line"], "3")
        self.assertIn("line 3", failed[0]["error"])

    def test_an_output_cut_off_mid_line_keeps_that_line(self):
        self.write_output("toplevel_size_trace", size_trace()[:-20])
        errors, _, document, rows = self.written()
        entries = document["programs"][0]["entries"]
        self.assertEqual([entry["line"] for entry in entries], [1, 2, 3, 4, 5, 6])
        self.assertEqual(entries[4]["values"], [404, 300, 404, 263, 37])  # the lines before it are read
        self.assertEqual(entries[5]["label"], size_trace()[:-20].split("\n")[-1])
        self.assertIn("cut off", entries[5]["error"])
        self.assertTrue(errors)

    def test_a_program_the_table_does_not_know(self):
        self.write_output("no_such_probe", "x 1\n")
        errors, _, document, rows = self.written()
        self.assertEqual(len(errors), 1)
        self.assertIn("no row", errors[0])
        [entry] = document["programs"][0]["entries"]
        self.assertEqual((entry["label"], entry["values"]), ("x 1", []))
        self.assertEqual(rows[0]["error"], "no row in the output-check table")


class ValueTableTest(unittest.TestCase):
    """Values across desktops: constant, or a range with the desktop of each extreme."""

    @staticmethod
    def side(name, *entries):
        side = types.SimpleNamespace(name=name)
        side.values = [{"name": "toplevel_size_trace", "entries": [
            {"line": number, "name": item, "label": "l", "values": list(found)}
            for number, (item, found) in enumerate(entries, start=1)]}]
        return side

    def test_states_and_extremes(self):
        sides = [self.side("a", ("w", [10, None, "x"]), ("[0]", [1])),
                 self.side("b", ("w", [12, None, "x"]), ("[0]", [1]), ("[1]", [5])),
                 self.side("c", ("w", [9, None, "y"]), ("[0]", [1]))]
        rows = {(row["name"], row["field"]): row for row in value_table.rows(sides)}
        cases = [  # (name, field) -> state, low, low desktop, high, high desktop, absent on
            (("w", 1), ("varies", 9, "c", 12, "b", [])),
            # An optional field left empty on every desktop is a constant, not missing.
            (("w", 2), ("constant", "", "", "", "", [])),
            (("w", 3), ("varies", "x", "a", "y", "c", [])),
            (("[0]", 1), ("constant", "", "", "", "", [])),
            # A line only one desktop printed varies, and says where it is missing.
            (("[1]", 1), ("varies", 5, "b", 5, "b", ["a", "c"])),
        ]
        for key, expected in cases:
            row = rows[key]
            self.assertEqual((row["state"], row["low"], row["low_desktop"], row["high"],
                              row["high_desktop"], row["absent"]), expected, key)
        text = value_table.constants_csv(sides, value_table.rows(sides))
        self.assertIn("toplevel_size_trace,1,w,l,2,constant,,,,,(none),(none),(none)", text)
        self.assertIn("toplevel_size_trace,3,[1],l,1,varies,5,b,5,b,,5,", text)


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
