"""Spacing as values: the widgets of every pictured window, keyed, from the widget
boxes beside its picture (<program>.<n>.widgets.json, runner/boxes.py).

For each wx window of a window the kit pictured: `x`, `y` (its place in the window's
client area, the frame left out), `width`, `height`, and `gap`, the space to the next
shown item of its sizer along the sizer's direction (a box sizer's next window or
sizer, spacers counting as space; a grid's next cell in the row), where it has one;
for the window itself its client area's `width` and `height`. All in logical pixels,
the same at every scale.

A key is PROGRAM/widgets.WINDOW.PATH/FIELD: WINDOW is the window's title (or
`window<n>`, n from its picture, where it has none), PATH the wx windows from the
window down to the widget, each by its label, else its name, else its class (a
segment that comes twice among its siblings gets _2, _3, ...), as values.py makes
key segments.
"""
import json
import os
import re

from ..reporting import boxes
from . import results
from . import values

# The LINE of a widget's values starts with this; its line number is 0, as no
# output line holds it.
PREFIX = "widgets"
LINE = 0
FIELDS = ("x", "y", "width", "height", "gap")
_PICTURE = re.compile(r"^(?P<program>.+)\.(?P<number>[0-9]+)\.png$")


def pictures_of(folder, program):
    """[(n, picture file name)] of a program's pictures in a results folder, by n."""
    found = []
    for name in os.listdir(folder):
        match = _PICTURE.match(name)
        if match and match["program"] == program:
            found.append((int(match["number"]), name))
    return sorted(found)


def _number(value):
    """A place as a number: whole where it is, else to two decimals."""
    rounded = round(value, 2)
    return int(rounded) if rounded == int(rounded) else rounded


def _unique(segments):
    """Segments made unique among their neighbours: a repeated one gets _2, _3, ..."""
    seen, out = {}, []
    for segment in segments:
        seen[segment] = seen.get(segment, 0) + 1
        out.append(segment if seen[segment] == 1 else f"{segment}_{seen[segment]}")
    return out


def _segment(box):
    return values.slug(box.wx_label) or values.slug(box.wx_name) or values.slug(box.wx_class) or values.slug(box.type)


def window_entries(program, widgets, window, gaps):
    """The line entries of one window's widgets: its wx windows in pre-order, each
    {"line": 0, "name", "label", "values", "picture"}. `gaps` maps a box's index to
    (gap, axis) for the boxes that have one."""
    client_x, client_y, client_width, client_height = widgets.client
    # The wx windows' tree: each wx box's nearest wx ancestor.
    wx_parent = {}
    for index, box in enumerate(widgets.boxes):
        parent = box.parent
        while parent not in (None, 0) and not widgets.boxes[parent].wx_class:
            parent = widgets.boxes[parent].parent
        if box.wx_class or index == 0:
            wx_parent[index] = parent
    names = {0: f"{PREFIX}.{window}"}
    children = {}
    for index, parent in wx_parent.items():
        if parent is not None:
            children.setdefault(parent, []).append(index)
    for parent in sorted(children):
        kids = children[parent]
        for index, segment in zip(kids, _unique([_segment(widgets.boxes[kid]) for kid in kids])):
            names[index] = f"{names[parent]}.{segment}"
    entries = []
    for index in sorted(names):
        box = widgets.boxes[index]
        name = names[index]
        if index == 0:
            found = {"width": client_width, "height": client_height}
        else:
            found = {"x": box.x - client_x, "y": box.y - client_y, "width": box.width, "height": box.height}
            if index in gaps:
                found["gap"] = gaps[index][0]
        values = [{"key": f"{program}/{name}/{field}", "field": field, "unit": "px", "kind": "number",
                   "value": _number(found[field])} for field in FIELDS if field in found]
        what = box.wx_class or box.type
        text = f' "{box.wx_label}"' if box.wx_label else ""
        label = f"{what}{text}: " + " ".join(f"{field} {{{field}}}" for field in FIELDS if field in found)
        entries.append({"line": LINE, "name": name, "label": label, "values": values,
                        "picture": widgets.picture})
    return entries


def gaps_of(document):
    """{box index: (gap, axis)} of a widgets file's JSON (boxes.py reads places, not
    gaps); a gap that is not a whole number along x or y is none."""
    found = {}
    for index, item in enumerate(document.get("widgets", [])):
        gap, axis = item.get("gap"), item.get("gap_along")
        if isinstance(gap, int) and not isinstance(gap, bool) and abs(gap) <= 1 << 20 and axis in ("x", "y"):
            found[index] = (gap, axis)
    return found


def add_to(record, folder):
    """Adds the widget values of the program of `record` (values.py's) to its lines,
    and the widgets files it could not read to its errors."""
    entries, errors = program_entries(folder, record["name"])
    record["lines"] += entries
    record["errors"] += [f"{record['name']}: {error}" for error in errors]
    return record


def program_entries(folder, program):
    """(line entries of every pictured window of a program, errors): a widgets file
    that cannot be read is an error naming it, and gives no values."""
    entries, errors, windows = [], [], []
    read = []
    for number, picture in pictures_of(folder, program):
        path = results.inside(folder, boxes.widgets_name(picture))
        if not os.path.lexists(path):
            continue  # a picture without boxes gives no widget values
        try:
            data = results.read_bounded(path, limit=boxes.MAX_FILE_BYTES)
            widgets = boxes.parse(data, picture)
            gaps = gaps_of(json.loads(data.decode("utf-8")))
        except (boxes.BoxesError, results.FolderError, OSError, ValueError) as error:
            errors.append(f"{os.path.basename(path)}: {error}")
            continue
        title = values.slug(widgets.boxes[0].wx_label) if widgets.boxes else ""
        windows.append(title or f"window{number}")
        read.append((widgets, gaps))
    for (widgets, gaps), window in zip(read, _unique(windows)):
        entries += window_entries(program, widgets, window, gaps)
    return entries, errors
