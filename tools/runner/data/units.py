"""What the numbers of the programs' outputs are: the units the output-check table
gives every value (tools/runner/checks/), and how a line's printed fields make the
values of values.json.

A row's line item says, beside the names of its fields (`fields=`), the unit of
each field, in the same order (`units="px px count"`). A unit is one of UNITS;
`px[]` is a list of such numbers printed in one field ("10 27 44"); `id` marks a
field that is part of the line's label, not a value (the row 0 of "row 0 y=5", an
argument of a call); and a colour is given by its parts:

    r g b        its red, green and blue channels, 0 to 255
    a            its alpha, 0 to 1       a255   its alpha, 0 to 255
    hex          its "#rrggbb" text (either case)

Parts with the same name before a colon make one colour (`bg:r bg:g bg:b fg:hex`);
without one, the colour is named "colour". In values.json a colour is one value:
"#rrggbb" in lower case, its channels [red, green, blue] in that order, and its
alpha from 0 to 1 when the line prints one.
"""
import re

# unit -> (kind, what it is). The kinds: number, text, flag, colour, list, runs.
UNITS = {
    "px": ("number", "logical pixels: sizes and positions as the toolkit reports them "
                     "(the same at every --scale)"),
    "dpx": ("number", "device pixels: positions and sizes in an image, pixel by pixel: read back "
                      "from the screen (twice the logical pixels at --scale 2), or drawn into a "
                      "bitmap or icon of the toolkit's"),
    "pt": ("number", "typographic points (font sizes)"),
    "du": ("number", "dialog units, as the toolkit converts them to pixels"),
    "count": ("number", "how many of something"),
    "index": ("number", "a position in a list or a grid, from 0"),
    "factor": ("number", "a ratio without a unit (a scale, a share, a relative permittivity)"),
    "code": ("number", "a value of one of the toolkit's enumerations (a kind, a weight, a style)"),
    "version": ("number", "a part of a version number"),
    "dpi": ("number", "dots per inch (the screen's resolution as the toolkit reports it)"),
    "text": ("text", "text as printed"),
    "flag": ("flag", "a yes or no as printed: 0 or 1, or a word"),
    "colour": ("colour", "a colour: \"#rrggbb\", its channels red, green, blue (0-255) and "
                         "its alpha (0-1) where printed"),
    "runs": ("runs", "runs of equal pixels along a line of device pixels: first and last "
                     "pixel and the colour of each"),
    "m": ("number", "metres"),
    "ohm": ("number", "ohms (\u03a9)"),
    "rad": ("number", "radians"),
    "dB": ("number", "decibels"),
    "module": ("number", "barcode modules (the barcode's own unit of width and height)"),
}

# The units a list field may hold ("px[]").
LIST_UNITS = ("px", "dpx", "index", "text", "module")
COLOUR_PARTS = ("r", "g", "b", "a", "a255", "hex")
DEFAULT_COLOUR = "colour"
# The units whose values --tolerance lets differ: lengths in pixels.
PIXEL_UNITS = ("px", "dpx")

_NAME = re.compile(r"[a-z][a-z0-9_]*")


class Unit:
    """One field's unit: `unit` (a key of UNITS) and `kind`; `colour` and `part` for a
    part of a colour; `label` for a field that belongs to the line's label."""

    def __init__(self, token):
        self.token = token
        self.label = token == "id"
        self.colour = self.part = None
        name, _, part = token.rpartition(":")
        if token == "id":
            self.unit, self.kind = None, None
        elif part in COLOUR_PARTS:
            if name and not _NAME.fullmatch(name):
                raise ValueError(f"{token!r}: a colour's name is lower-case letters, digits and _")
            self.colour, self.part = name or DEFAULT_COLOUR, part
            self.unit, self.kind = "colour", "colour"
        elif token.endswith("[]") and token[:-2] in LIST_UNITS:
            self.unit, self.kind = token[:-2], "list"
        elif token in UNITS:
            self.unit, self.kind = token, UNITS[token][0]
        else:
            raise ValueError(f"{token!r} is no unit (one of {', '.join(UNITS)}, UNIT[], id, "
                             f"or a colour part {', '.join(COLOUR_PARTS)})")

    def __repr__(self):
        return f"Unit({self.token!r})"


def parse_units(units, count, where):
    """The Units of a line's `count` fields from a blank-separated string (or a list),
    or None when the line gives none."""
    if units is None:
        return None
    tokens = units.split() if isinstance(units, str) else list(units)
    if len(tokens) != count:
        raise ValueError(f"line {where!r}: {len(tokens)} units {tokens} for {count} values")
    parsed = [Unit(token) for token in tokens]
    colours = {}
    for unit in parsed:
        if unit.part:
            parts = colours.setdefault(unit.colour, [])
            if unit.part in parts:
                raise ValueError(f"line {where!r}: colour {unit.colour!r} has two {unit.part!r} parts")
            parts.append(unit.part)
    for name, parts in colours.items():
        if not ("hex" in parts or {"r", "g", "b"} <= set(parts)):
            raise ValueError(f"line {where!r}: colour {name!r} needs hex or r g b, not {parts}")
    return parsed


def describe(unit):
    return UNITS.get(unit, ("", ""))[1]
