"""The widget boxes of a window's picture, and how a window's geometry changed
between two desktops.

Beside every picture <program>.<n>.png a GUI program leaves
<program>.<n>.widgets.json: the window's widgets as the toolkit allocated them at
the moment of the picture, in depth-first pre-order from the window itself, each
with its parent's index, its GTK type, the wx class, label and name of a wx
window's widget, and its place and size in logical pixels from the picture's
top-left corner (a place may be a fraction at a scale above 1).

Two desktops' boxes of one window are paired by their place in the widget tree:
the two windows pair; the children of two paired widgets are set against each
other in order, as a text difference sets lines, first by type, wx class, name
and label, then, between the widgets so paired, by type, wx class and name, and
last by type alone. A widget one desktop has more or less is left unpaired with
everything inside it, and its siblings stay paired. A wx window still unpaired
(one that a desktop wraps in a widget more) is paired with the one of the same
type, wx class, name and label when that is the only such one on either side.

A paired box moved when its place in its parent (the nearest ancestor paired
with one of its partner's ancestors) changed, and resized when its size did, in
logical pixels, whatever the two desktops' scales: a widget carried along by its
moving parent did not move. Boxes of one side only are "added" (on the other
desktop only) or "removed" (on the first desktop only).
"""
import difflib
import functools
import json
import math
import os

from ..data import results

SUFFIX = ".widgets.json"
# A window of a few hundred widgets writes some 50 KB; far more is no widgets file.
MAX_FILE_BYTES = 4 * 1024 * 1024
MAX_WIDGETS = 10000
MAX_TEXT = 1000  # characters of a type, a wx class, name or label (the kit keeps 200 of a label)
LARGEST_SCALE = 4
# Places are written to two decimals; a difference below this is none.
EPSILON = 0.005


class BoxesError(ValueError):
    """A widgets file that is missing or cannot be read: one line."""


class Box:
    __slots__ = ("parent", "depth", "type", "wx_class", "wx_label", "wx_name", "x", "y", "width", "height")

    def __init__(self, parent, depth, type, x, y, width, height, wx_class="", wx_label="", wx_name=""):
        self.parent, self.depth, self.type = parent, depth, type
        self.wx_class, self.wx_label, self.wx_name = wx_class, wx_label, wx_name
        self.x, self.y, self.width, self.height = x, y, width, height


class Widgets:
    """A window's boxes, as its widgets file gives them."""

    def __init__(self, picture, picture_width, picture_height, scale, client, boxes):
        self.picture = picture
        self.picture_width, self.picture_height = picture_width, picture_height
        self.scale = scale
        self.client = client  # (x, y, width, height)
        self.boxes = boxes
        self.children = [[] for _ in boxes]
        for index, box in enumerate(boxes):
            if box.parent is not None:
                self.children[box.parent].append(index)

    @property
    def size(self):
        """The picture's size in logical pixels."""
        return self.picture_width / self.scale, self.picture_height / self.scale


def widgets_name(picture_name):
    """The widgets file's name beside a picture <program>.<n>.png."""
    return picture_name[:-len(".png")] + SUFFIX if picture_name.endswith(".png") else picture_name + SUFFIX


def _whole(value):
    return isinstance(value, int) and not isinstance(value, bool)


def _number(value):
    return (isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value)
            and abs(value) <= 1 << 20)


def _text(value):
    return isinstance(value, str) and len(value) <= MAX_TEXT


def parse(data, picture_name=None, picture_size=None):
    """Widgets from a widgets file's bytes; BoxesError saying in one line what is
    wrong. With `picture_name` and `picture_size` (device pixels), the file must
    describe that picture."""
    try:
        document = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError, RecursionError) as error:
        raise BoxesError(f"not JSON ({str(error).splitlines()[0][:120]})") from None
    if not isinstance(document, dict):
        raise BoxesError("not a JSON object")
    picture, width, height = document.get("picture"), document.get("picture_width"), document.get("picture_height")
    scale, client, found = document.get("scale"), document.get("client"), document.get("widgets")
    if not _text(picture) or not _whole(width) or not _whole(height) or width <= 0 or height <= 0:
        raise BoxesError("no picture with its width and height")
    if picture_name is not None and picture != picture_name:
        raise BoxesError("it describes another picture")
    if picture_size is not None and (width, height) != tuple(picture_size):
        raise BoxesError(f"it describes a {width}x{height} picture, the picture is {picture_size[0]}x{picture_size[1]}")
    if not _whole(scale) or not 1 <= scale <= LARGEST_SCALE:
        raise BoxesError(f"its scale is not a whole number from 1 to {LARGEST_SCALE}")
    if not isinstance(client, dict) or not all(_number(client.get(key)) for key in ("x", "y", "width", "height")):
        raise BoxesError("no client box")
    if not isinstance(found, list):
        raise BoxesError("no list of widgets")
    if len(found) > MAX_WIDGETS:
        raise BoxesError(f"more than {MAX_WIDGETS} widgets")
    boxes = []
    for index, item in enumerate(found):
        where = f"widget {index}"
        if not isinstance(item, dict):
            raise BoxesError(f"{where} is not a JSON object")
        parent = item.get("parent")
        if index == 0 and parent is not None:
            raise BoxesError(f"{where}, the window, has a parent")
        if index > 0 and not (_whole(parent) and 0 <= parent < index):
            # Depth-first pre-order: a parent comes before its children.
            raise BoxesError(f"{where}'s parent is not a widget before it")
        depth = 0 if parent is None else boxes[parent].depth + 1
        if item.get("depth") != depth:
            raise BoxesError(f"{where}'s depth is not its parent's and one")
        if not _text(item.get("type")) or not item["type"]:
            raise BoxesError(f"{where} has no type")
        texts = {key: item.get(key, "") for key in ("wx_class", "wx_label", "wx_name")}
        if not all(_text(text) for text in texts.values()):
            raise BoxesError(f"{where}'s wx class, label or name is not a text")
        if not all(_number(item.get(key)) for key in ("x", "y", "width", "height")):
            raise BoxesError(f"{where}'s place or size is not a number")
        boxes.append(Box(parent, depth, item["type"], item["x"], item["y"], item["width"], item["height"], **texts))
    return Widgets(picture, width, height, scale,
                   tuple(client[key] for key in ("x", "y", "width", "height")), boxes)


def read(path, picture_size=None):
    """The Widgets of the file at `path`, which must describe the picture beside it."""
    try:
        data = results.read_bounded(path, limit=MAX_FILE_BYTES)
    except results.FolderError as error:
        message = str(error)
        if message.endswith(" is missing"):
            raise BoxesError("no widgets file") from None
        raise BoxesError(message.replace(path, os.path.basename(path)).replace("results file", "widgets file")) from None
    name = os.path.basename(path)
    return parse(data, name[:-len(SUFFIX)] + ".png", picture_size)


def of_picture(picture_path, picture_size=None):
    """(Widgets or None, a note saying why there are none) for a picture; the
    widgets file's path is its own name beside it, inside its folder."""
    folder, name = os.path.split(picture_path)
    path = results.inside(folder, widgets_name(name))
    found = os.lstat(path) if os.path.lexists(path) else None
    stamp = (found.st_ino, found.st_size, found.st_mtime_ns) if found else None
    return _read_once(path, picture_size and tuple(picture_size), stamp)


@functools.lru_cache(maxsize=64)
def _read_once(path, picture_size, stamp):
    # A baseline's boxes are set against every other desktop's, and read once.
    try:
        return read(path, picture_size), ""
    except BoxesError as error:
        return None, str(error)


# ---------------------------------------------------------------------------
# Pairing.

def _keys(box):
    """What two widgets must share to pair, most to least: every tier pairs only
    between the widgets the tiers before it paired."""
    return ((box.type, box.wx_class, box.wx_name, box.wx_label), (box.type, box.wx_class, box.wx_name), (box.type,))


def _align(a, b, first, second, tier=0):
    """[(index in a, index in b)] pairing the boxes `first` of a with `second` of
    b, in order, by the keys of `tier` and, between those, the later tiers."""
    if not first or not second or tier == 3:
        return []
    keys_a = [_keys(a.boxes[index])[tier] for index in first]
    keys_b = [_keys(b.boxes[index])[tier] for index in second]
    pairs, at_a, at_b = [], 0, 0
    for start_a, start_b, size in difflib.SequenceMatcher(None, keys_a, keys_b, autojunk=False).get_matching_blocks():
        pairs += _align(a, b, first[at_a:start_a], second[at_b:start_b], tier + 1)
        pairs += zip(first[start_a:start_a + size], second[start_b:start_b + size])
        at_a, at_b = start_a + size, start_b + size
    return pairs


def pair(a, b):
    """[partner in b or None for each box of a], [partner in a or None for each
    box of b]."""
    to_b, to_a = [None] * len(a.boxes), [None] * len(b.boxes)
    if not a.boxes or not b.boxes:
        return to_b, to_a
    waiting = [(0, 0)]
    while waiting:
        for i, j in waiting:
            to_b[i], to_a[j] = j, i
        next_round = []
        for i, j in waiting:
            next_round += _align(a, b, a.children[i], b.children[j])
        if not next_round:
            # wx windows that a desktop wraps in a widget more: by what they are, when unique.
            next_round = _unique_wx_pairs(a, b, to_b, to_a)
        waiting = next_round
    return to_b, to_a


def _unique_wx_pairs(a, b, to_b, to_a):
    def unique(widgets, partners):
        seen = {}
        for index, box in enumerate(widgets.boxes):
            if partners[index] is None and box.wx_class:
                key = _keys(box)[0]
                seen[key] = None if key in seen else index
        return seen
    in_a, in_b = unique(a, to_b), unique(b, to_a)
    return [(i, in_b[key]) for key, i in in_a.items() if i is not None and in_b.get(key) is not None]


# ---------------------------------------------------------------------------
# Geometry.

class Change:
    """One box that moved, changed size or is on one side only; deltas in logical
    pixels, the other desktop's less the first's."""
    __slots__ = ("a", "b", "moved", "resized")

    def __init__(self, a, b, moved=None, resized=None):
        self.a, self.b = a, b  # its index on either side, None on the side it is not on
        self.moved = moved  # (dx, dy) in its parent
        self.resized = resized  # (dwidth, dheight)


def _delta(value):
    value = round(value, 2)
    return int(value) if value == int(value) else value


class Geometry:
    """How one window's boxes changed from desktop a to desktop b."""

    def __init__(self, a, b):
        self.a, self.b = a, b
        self.to_b, self.to_a = pair(a, b)
        self.changes = []
        for i, j in enumerate(self.to_b):
            if j is None:
                self.changes.append(Change(i, None))
                continue
            moved = self._moved(i, j)
            box_a, box_b = a.boxes[i], b.boxes[j]
            resized = (_delta(box_b.width - box_a.width), _delta(box_b.height - box_a.height))
            resized = resized if any(abs(value) > EPSILON for value in resized) else None
            if moved or resized:
                self.changes.append(Change(i, j, moved, resized))
        self.changes += [Change(None, j) for j, i in enumerate(self.to_a) if i is None]

    def _reference(self, i, j):
        """The places box i of a and box j of b are measured from: their nearest
        ancestors that pair with each other, or the client boxes."""
        ancestors_b = set()
        at = self.b.boxes[j].parent
        while at is not None:
            ancestors_b.add(at)
            at = self.b.boxes[at].parent
        at = self.a.boxes[i].parent
        while at is not None:
            if self.to_b[at] in ancestors_b:
                return self.a.boxes[at], self.b.boxes[self.to_b[at]]
            at = self.a.boxes[at].parent
        return None, None

    def _moved(self, i, j):
        box_a, box_b = self.a.boxes[i], self.b.boxes[j]
        from_a, from_b = self._reference(i, j)
        origin_a = (from_a.x, from_a.y) if from_a else self.a.client[:2]
        origin_b = (from_b.x, from_b.y) if from_b else self.b.client[:2]
        moved = (_delta((box_b.x - origin_b[0]) - (box_a.x - origin_a[0])),
                 _delta((box_b.y - origin_b[1]) - (box_a.y - origin_a[1])))
        return moved if any(abs(value) > EPSILON for value in moved) else None

    def counts(self):
        return Counts(moved=sum(1 for change in self.changes if change.moved),
                      resized=sum(1 for change in self.changes if change.resized),
                      added=sum(1 for change in self.changes if change.a is None),
                      removed=sum(1 for change in self.changes if change.b is None))


class Counts:
    FIELDS = ("moved", "resized", "added", "removed")

    def __init__(self, moved=0, resized=0, added=0, removed=0):
        self.moved, self.resized, self.added, self.removed = moved, resized, added, removed

    def __add__(self, other):
        return Counts(*(getattr(self, name) + getattr(other, name) for name in self.FIELDS))

    def __bool__(self):
        return any(getattr(self, name) for name in self.FIELDS)

    def text(self):
        """"3 boxes moved, 1 resized", or "geometry identical"."""
        pieces = [(getattr(self, name), name) for name in self.FIELDS if getattr(self, name)]
        if not pieces:
            return "geometry identical"
        (count, word), rest = pieces[0], pieces[1:]
        return ", ".join([f"{count} box{'es' if count != 1 else ''} {word}"]
                         + [f"{count} {word}" for count, word in rest])


def compare(a, b):
    return Geometry(a, b)
