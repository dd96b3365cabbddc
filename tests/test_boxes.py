"""The widget boxes beside the pictures: reading a widgets file (and refusing a
damaged one in one line), pairing two desktops' boxes of a window, and what moved
or changed size between them, with small hand-made widget files.

    python3 test_boxes.py [unittest options]
"""
import json
import os
import shutil
import tempfile
import unittest

from probetest import main

from runner.reporting import boxes
from runner.data import results

# A dialog as the kit lists it, places relative to the client box: a label, an
# entry and a button with its inner label, in a wxPizza.
DIALOG = ("GtkWindow", "wxDialog", "Title", "dialog", 0, 0, 300, 200, [
    ("wxPizza", "", "", "", 0, 0, 300, 200, [
        ("GtkLabel", "wxStaticText", "Name:", "staticText", 10, 10, 50, 17, []),
        ("GtkEntry", "wxTextCtrl", "", "text", 70, 8, 200, 34, []),
        ("GtkButton", "wxButton", "OK", "button", 200, 150, 85, 34, [
            ("GtkLabel", "", "", "", 220, 158, 45, 17, [])]),
    ])])


def changed(tree, path, **fields):
    """The tree with the node at `path` (child indices) given other fields, or,
    with insert=node, that node inserted at `path`; with wrap=(type, ...), the
    node at `path` put inside such a widget of the same box."""
    head, rest = tree[:-1], tree[-1]
    if not path:
        names = ["type", "wx_class", "label", "name", "x", "y", "width", "height"]
        return tuple(fields.get(name, value) for name, value in zip(names, head)) + (rest,)
    children = list(rest)
    if len(path) == 1 and "insert" in fields:
        children.insert(path[0], fields["insert"])
    elif len(path) == 1 and "wrap" in fields:
        node = children[path[0]]
        children[path[0]] = fields["wrap"] + tuple(node[4:8]) + ([node],)
    else:
        children[path[0]] = changed(children[path[0]], path[1:], **fields)
    return tuple(head) + (children,)


def document(tree, scale=1, client=(1, 20), picture="p.1.png"):
    """A widgets file's object of `tree`, its window's client box at `client`
    (logical pixels in the picture) and its frame 1 logical pixel wide."""
    widgets = []

    def walk(node, parent, depth):
        kind, wx_class, label, name, x, y, width, height, children = node
        item = {"parent": parent, "depth": depth, "type": kind, "x": client[0] + x, "y": client[1] + y,
                "width": width, "height": height}
        item.update({key: value for key, value in (("wx_class", wx_class), ("wx_label", label), ("wx_name", name))
                     if value})
        widgets.append(item)
        index = len(widgets) - 1
        for child in children:
            walk(child, index, depth + 1)
    walk(tree, None, 0)
    width, height = tree[6] + 2, tree[7] + client[1] + 1
    return {"picture": picture, "picture_width": int(width * scale), "picture_height": int(height * scale),
            "scale": scale, "client": {"x": client[0], "y": client[1], "width": tree[6], "height": tree[7]},
            "widgets": widgets}


def widgets(tree, **options):
    return boxes.parse(json.dumps(document(tree, **options)).encode())


def label(widgets_, index):
    box = widgets_.boxes[index]
    return box.wx_label or box.wx_name or box.type


class Pairing(unittest.TestCase):
    def test_cases(self):
        inserted = ("GtkCheckButton", "wxCheckBox", "Keep", "check", 10, 100, 80, 22, [
            ("GtkLabel", "", "", "", 30, 102, 60, 18, [])])
        wider = changed(DIALOG, [0, 0], width=60)
        wider = changed(wider, [0, 1], x=80)
        cases = [
            # name, first desktop, other desktop, (moved, resized, added, removed),
            # {the changed boxes' labels: (moved, resized)}
            ("identical trees", widgets(DIALOG), widgets(DIALOG), (0, 0, 0, 0), {}),
            ("the same window on a wider frame", widgets(DIALOG), widgets(DIALOG, client=(4, 30)), (0, 0, 0, 0), {}),
            ("one widget inserted", widgets(DIALOG), widgets(changed(DIALOG, [0, 2], insert=inserted)),
             (0, 0, 2, 0), {"Keep": (None, None), "GtkLabel": (None, None)}),
            ("one widget fewer", widgets(changed(DIALOG, [0, 2], insert=inserted)), widgets(DIALOG),
             (0, 0, 0, 2), {"Keep": (None, None), "GtkLabel": (None, None)}),
            # The entry moves in its parent; the button moves and its label with it: only
            # the button moved.
            ("a widget moved and one resized", widgets(DIALOG),
             widgets(changed(changed(wider, [0, 2], x=204, y=147), [0, 2, 0], x=224, y=155)),
             (2, 1, 0, 0), {"Name:": (None, (10, 0)), "text": ((10, 0), None), "OK": ((4, -3), None)}),
            ("a widget moved inside its moving parent", widgets(DIALOG),
             widgets(changed(changed(DIALOG, [0, 2], x=204), [0, 2, 0], x=226, y=160)),
             (2, 0, 0, 0), {"OK": ((4, 0), None), "GtkLabel": ((2, 2), None)}),
            ("a wx window wrapped in a widget more", widgets(DIALOG),
             widgets(changed(DIALOG, [0, 1], wrap=("GtkBox", "", "", ""))),
             (0, 0, 1, 0), {"GtkBox": (None, None)}),
            ("a label that reads otherwise pairs by place", widgets(DIALOG),
             widgets(changed(DIALOG, [0, 0], label="Nom :", width=48)),
             (0, 1, 0, 0), {"Name:": (None, (-2, 0))}),
            # A 2x desktop: its frame is half as wide in logical pixels, its places
            # fractions; the same layout is the same geometry.
            ("different scales, the same layout", widgets(DIALOG), widgets(DIALOG, scale=2, client=(0.5, 10)),
             (0, 0, 0, 0), {}),
            ("different scales, a widget moved", widgets(DIALOG, scale=2, client=(0.5, 10)),
             widgets(changed(DIALOG, [0, 1], y=11)), (1, 0, 0, 0), {"text": ((0, 3), None)}),
            ("a resized window", widgets(DIALOG), widgets(changed(changed(DIALOG, [], width=320), [0], width=320)),
             (0, 2, 0, 0), {"Title": (None, (20, 0)), "wxPizza": (None, (20, 0))}),
        ]
        for name, first, other, counts, expected in cases:
            with self.subTest(name):
                geometry = boxes.compare(first, other)
                found = geometry.counts()
                self.assertEqual((found.moved, found.resized, found.added, found.removed), counts)
                described = {label(first if change.a is not None else other,
                                   change.a if change.a is not None else change.b): (change.moved, change.resized)
                             for change in geometry.changes}
                self.assertEqual(described, expected)
                # Every box pairs with at most one, and pairs hold both ways.
                for i, j in enumerate(geometry.to_b):
                    if j is not None:
                        self.assertEqual(geometry.to_a[j], i)

    def test_siblings_stay_paired_around_an_inserted_widget(self):
        inserted = ("GtkLabel", "wxStaticText", "Comment:", "staticText", 10, 40, 50, 17, [])
        first, other = widgets(DIALOG), widgets(changed(DIALOG, [0, 1], insert=inserted))
        to_b, _ = boxes.pair(first, other)
        # The label, entry, button and its label pair with their own, the label
        # inserted between them with nothing.
        self.assertEqual([label(other, j) for j in to_b],
                         ["Title", "wxPizza", "Name:", "text", "OK", "GtkLabel"])
        self.assertEqual(to_b, [0, 1, 2, 4, 5, 6])

    def test_counts_as_text(self):
        for counts, text in [((0, 0, 0, 0), "geometry identical"), ((3, 1, 0, 0), "3 boxes moved, 1 resized"),
                             ((0, 1, 0, 0), "1 box resized"), ((0, 0, 2, 1), "2 boxes added, 1 removed"),
                             ((1, 0, 0, 1), "1 box moved, 1 removed")]:
            with self.subTest(text):
                self.assertEqual(boxes.Counts(*counts).text(), text)


class Reading(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="boxes-test-")
        self.addCleanup(shutil.rmtree, self.folder)

    def test_damaged_files_are_refused_in_one_line(self):
        good = document(DIALOG)

        def with_(change):
            copy = json.loads(json.dumps(good))
            change(copy)
            return json.dumps(copy).encode()
        cases = [
            # label, bytes, words of the error
            ("not JSON", b"{\"picture\": ", "not JSON"),
            ("not UTF-8", b"\xff\xfe{}", "not JSON"),
            ("a list", b"[]", "not a JSON object"),
            ("another picture", with_(lambda d: d.update(picture="other.1.png")), "describes another picture"),
            ("another size", with_(lambda d: d.update(picture_width=10)), "describes a 10x221 picture"),
            ("scale 0", with_(lambda d: d.update(scale=0)), "scale is not a whole number"),
            ("no client", with_(lambda d: d.pop("client")), "no client box"),
            ("widgets not a list", with_(lambda d: d.update(widgets={})), "no list of widgets"),
            ("a parent after its child", with_(lambda d: d["widgets"][1].update(parent=3)),
             "widget 1's parent is not a widget before it"),
            ("a window with a parent", with_(lambda d: d["widgets"][0].update(parent=0)), "the window, has a parent"),
            ("a wrong depth", with_(lambda d: d["widgets"][2].update(depth=5)), "widget 2's depth"),
            ("no type", with_(lambda d: d["widgets"][3].pop("type")), "widget 3 has no type"),
            ("a place that is text", with_(lambda d: d["widgets"][4].update(x="10")), "widget 4's place or size"),
            ("a place that is not finite", with_(lambda d: d["widgets"][4].update(x=float("nan"))),
             "widget 4's place or size"),
            ("a size that is true", with_(lambda d: d["widgets"][4].update(width=True)), "widget 4's place or size"),
            ("a label that is a number", with_(lambda d: d["widgets"][2].update(wx_label=3)), "widget 2's wx class"),
            ("too many widgets", with_(lambda d: d.update(widgets=[d["widgets"][0]] + [
                {"parent": 0, "depth": 1, "type": "GtkLabel", "x": 0, "y": 0, "width": 1, "height": 1}]
                * boxes.MAX_WIDGETS)), f"more than {boxes.MAX_WIDGETS} widgets"),
        ]
        for name, data, words in cases:
            with self.subTest(name):
                with self.assertRaises(boxes.BoxesError) as caught:
                    boxes.parse(data, "p.1.png", (302, 221))
                self.assertIn(words, str(caught.exception))
                self.assertEqual(len(str(caught.exception).splitlines()), 1)

    def test_a_picture_without_a_widgets_file_or_with_one_too_large(self):
        picture = os.path.join(self.folder, "p.1.png")
        results.write_whole(picture, b"not read here")
        self.assertEqual(boxes.of_picture(picture), (None, "no widgets file"))
        path = os.path.join(self.folder, "p.1.widgets.json")
        os.mkdir(path)
        self.assertEqual(boxes.of_picture(picture)[1], "p.1.widgets.json is not a file")
        os.rmdir(path)
        with open(path, "wb") as file:
            file.write(b" " * (boxes.MAX_FILE_BYTES + 1))
        found, note = boxes.of_picture(picture)
        self.assertIsNone(found)
        self.assertIn("larger than any widgets file", note)
        results.write_whole(path, json.dumps(document(DIALOG)).encode())
        found, note = boxes.of_picture(picture, (302, 221))
        self.assertEqual((len(found.boxes), note), (6, ""))

    def test_a_widgets_file_leading_out_of_its_folder_is_refused(self):
        outside = tempfile.mkdtemp(prefix="boxes-outside-")
        self.addCleanup(shutil.rmtree, outside)
        results.write_whole(os.path.join(outside, "p.1.widgets.json"), json.dumps(document(DIALOG)))
        os.symlink(os.path.join(outside, "p.1.widgets.json"), os.path.join(self.folder, "p.1.widgets.json"))
        with self.assertRaises(results.FolderError):
            boxes.of_picture(os.path.join(self.folder, "p.1.png"))


if __name__ == "__main__":
    main()
