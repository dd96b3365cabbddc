"""Spacing as values: the widget values made of a picture's widget boxes, the same
at scale 1 and 2, in values.json, and checked by `probes compare` against a port.

    python3 -m unittest -v test_widget_values   (no build)
"""
import contextlib
import io
import json
import os
import shutil
import tempfile
import unittest

from probetest import main

from runner.data import compare, results, schema, values, widget_values

PROGRAM = "symbol_props_layout"
TITLE = "Symbol Properties"


def box(parent, type, x, y, width, height, wx_class="", label="", name="", gap=None):
    found = {"parent": parent, "type": type, "x": x, "y": y, "width": width, "height": height}
    found.update({key: value for key, value in (("wx_class", wx_class), ("wx_label", label), ("wx_name", name))
                  if value})
    if gap is not None:
        found["gap"], found["gap_along"] = gap
    return found


def dialog(scale, left, top):
    """The widgets file of a small dialog whose client area lies at (left, top) of its
    picture, in logical pixels: the frame is what differs between two scales."""
    def at(parent, type, x, y, width, height, **more):
        return box(parent, type, left + x, top + y, width, height, **more)
    widgets = [
        at(None, "GtkWindow", 0, 0, 300, 200, wx_class="wxDialog", label=TITLE, name="dialog"),
        at(0, "wxPizza", 0, 0, 300, 200),  # the toolkit's own container: no path segment
        at(1, "GtkButton", 10, 10, 148, 34, wx_class="wxButton", label="Change Symbol...", name="button",
           gap=(10, "y")),
        at(2, "GtkLabel", 20, 18, 100, 17),  # inside a button: no values
        at(1, "GtkButton", 10, 54, 124, 34, wx_class="wxButton", label="Edit Symbol...", name="button",
           gap=(30, "y")),
        at(1, "GtkButton", 10, 118, 173, 34, wx_class="wxButton", label="Edit Library Symbol...",
           name="button"),
        at(1, "GtkButton", 150, 160, 64, 34, wx_class="wxButton", name="button", gap=(6, "x")),
        at(1, "GtkButton", 220, 160, 70, 34, wx_class="wxButton", name="button"),
        at(1, "GtkFrame", 160, 10, 130, 100, wx_class="wxStaticBox", label="General"),
        at(8, "GtkComboBox", 170, 30, 110, 30, wx_class="wxChoice", name="choice"),
    ]
    for index, item in enumerate(widgets):
        item["depth"] = 0 if item["parent"] is None else widgets[item["parent"]]["depth"] + 1
    return {"picture": f"{PROGRAM}.1.png", "picture_width": int((300 + 2 * left) * scale),
            "picture_height": int((200 + top + left) * scale), "scale": scale,
            "client": {"x": left, "y": top, "width": 300, "height": 200}, "widgets": widgets}


class WidgetValues(unittest.TestCase):
    def folder(self, documents, output="no line of this program's row\n"):
        """A results folder of one program with its pictures' widgets files
        ({n: document, or bytes as they are})."""
        folder = tempfile.mkdtemp(prefix="widget-values-test-")
        self.addCleanup(shutil.rmtree, folder)
        with open(os.path.join(folder, PROGRAM + ".txt"), "w", encoding="utf-8") as file:
            file.write(output)
        results.write_whole(os.path.join(folder, "desktop.txt"), "display: private\n")
        results.write_run(folder, results.RunRecord("now", "private", [results.Entry(PROGRAM, reason="")]))
        for number, document in documents.items():
            open(os.path.join(folder, f"{PROGRAM}.{number}.png"), "wb").close()
            if isinstance(document, dict):
                document = dict(document, picture=f"{PROGRAM}.{number}.png")
                document = json.dumps(document).encode("utf-8")
            with open(os.path.join(folder, f"{PROGRAM}.{number}.widgets.json"), "wb") as file:
                file.write(document)
        return folder

    def values_of(self, folder):
        entries, errors = widget_values.program_entries(folder, PROGRAM)
        return {value["key"]: value["value"] for entry in entries for value in entry["values"]}, errors

    def test_client_relative_keyed_by_label_or_name_and_the_same_at_scale_2(self):
        one, _ = self.values_of(self.folder({1: dialog(1, 0, 20)}))
        two, errors = self.values_of(self.folder({1: dialog(2, 0.5, 10)}))
        self.assertEqual(errors, [])
        self.assertEqual(one, two)
        window = f"{PROGRAM}/widgets.Symbol_Properties"
        expected = {
            f"{window}/width": 300, f"{window}/height": 200,
            f"{window}.Change_Symbol/x": 10, f"{window}.Change_Symbol/y": 10,
            f"{window}.Change_Symbol/width": 148, f"{window}.Change_Symbol/height": 34,
            f"{window}.Change_Symbol/gap": 10,
            f"{window}.Edit_Symbol/y": 54, f"{window}.Edit_Symbol/gap": 30,
            f"{window}.Edit_Library_Symbol/y": 118,
            # No label: the name, and a name twice among siblings gets _2.
            f"{window}.button/x": 150, f"{window}.button/gap": 6, f"{window}.button_2/x": 220,
            # The path goes through the box the choice is in.
            f"{window}.General.choice/x": 170, f"{window}.General.choice/y": 30,
        }
        self.assertEqual({key: one.get(key) for key in expected}, expected)
        # A widget without a neighbour in its sizer has no gap; no internal widget has values.
        self.assertNotIn(f"{window}.Edit_Library_Symbol/gap", one)
        self.assertFalse([key for key in one if "GtkLabel" in key or "wxPizza" in key])

    def test_windows_of_one_title_and_windows_without_one(self):
        untitled = dialog(1, 0, 20)
        untitled["widgets"][0]["wx_label"] = ""
        found, _ = self.values_of(self.folder({1: dialog(1, 0, 20), 2: dialog(1, 0, 20), 3: untitled}))
        for window in ("Symbol_Properties", "Symbol_Properties_2", "window3"):
            self.assertEqual(found.get(f"{PROGRAM}/widgets.{window}.Change_Symbol/y"), 10, window)

    def test_a_widgets_file_that_cannot_be_read_is_an_error_and_gives_no_values(self):
        broken = dict(dialog(1, 0, 20), scale=7)
        for document, reason in ((b"{not json", "not JSON"), (broken, "scale")):
            folder = self.folder({1: document, 2: dialog(1, 0, 20)})
            found, errors = self.values_of(folder)
            self.assertEqual(len(errors), 1)
            self.assertIn(f"{PROGRAM}.1.widgets.json", errors[0])
            self.assertIn(reason, errors[0])
            self.assertIn(f"{PROGRAM}/widgets.Symbol_Properties.Change_Symbol/y", found)
            self.assertFalse([key for key in found if "Symbol_Properties_2" in key])

    def test_in_values_json_by_its_schema_and_compared_against_a_port(self):
        folder = self.folder({1: dialog(2, 0.5, 10)})
        with contextlib.redirect_stderr(io.StringIO()):
            values.write(folder)
        with open(os.path.join(folder, results.VALUES_JSON), encoding="utf-8") as file:
            document = json.load(file)
        with open(values.SCHEMA_FILE, encoding="utf-8") as file:
            self.assertEqual(schema.Validator(json.load(file)).errors(document), [])
        lines = [line for line in document["programs"][0]["lines"] if line["line"] == widget_values.LINE]
        self.assertEqual(lines[0]["picture"], f"{PROGRAM}.1.png")
        with open(os.path.join(folder, results.VALUES_CSV), encoding="utf-8") as file:
            self.assertIn(f"{PROGRAM}/widgets.Symbol_Properties.Change_Symbol/gap,10,px,number", file.read())

        key = f"{PROGRAM}/widgets.Symbol_Properties"
        port = os.path.join(folder, "port.json")
        with open(port, "w", encoding="utf-8") as file:
            json.dump({f"{key}.Change_Symbol/gap": 10, f"{key}.Edit_Symbol/y": 55}, file)
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            status = compare.compare_port(folder, port, 0)
        self.assertEqual(status, 1, printed.getvalue())
        self.assertRegex(printed.getvalue(), rf"match +{key}\.Change_Symbol/gap")
        self.assertRegex(printed.getvalue(), rf"differs +{key}\.Edit_Symbol/y +54 -> 55")


if __name__ == "__main__":
    main()
