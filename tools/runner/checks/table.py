"""The pieces of the output-check table.

Longer than most modules: the pieces of a row, matching an output against them and
reading its values by the same walk are one small language, kept in one place.

A row says how one program must end and what it must print:

    Row(status=255, lines=[...], relations=[...])

`lines` lists, in order, what each output line must look like:
  - F(fmt, *values): a line printed with the C format `fmt` (the format string as
    the program passes it to printf/wxPrintf, without the trailing newline).
    Widths, flags and literal text are checked exactly. Optional `values` pin
    fields to fixed values in order (None leaves a field free).
  - R(regex): a line that fully matches the regular expression.
  - a plain string: that exact line (Exact(text) when it needs a name).
  - Many(item, min=0, max=None): the item repeated, as many lines as match.
  - Group(*items): a fixed run of items read as one record (a block printed
    once per case, say).
  - Series(*items): a fixed run of lines or Groups read as a list, for relations
    that hold for each of them.
Each takes `name=`; a line also `fields=` ("width height"), the names of its
values (R takes them from named groups, (?P<width>...), too), and `units=`
("px px"), the unit of each value in the same order (runner/data/units.py lists them;
`id` marks a field that belongs to the line's label). A line or Group in a Series
takes `key=`, the name its values are kept under in values.json when the line
prints no label of its own to name it by (runner/data/values.py says how keys are made).

`relations` are Rel(description, function, rests_on), written Promise(...),
Toolkit(...) or DefaultDesktop(...) after what they rest on: function(report) is
True when the relation holds; `rests_on` says why it must hold, and so where it
guards:
  - PROMISE: the program's own logic, whatever the toolkit measured: a sum or a
    difference it prints, an order it keeps, a line that repeats another, a
    colour spelled twice. It holds on every desktop; when it fails, the program
    is broken.
  - TOOLKIT: a property of the toolkit (a sizer adds its borders, a larger font
    is wider) that `probes sweep` shows to hold on every desktop of its list.
  - DEFAULT_DESKTOP: a fact of the fixed private desktop only (its 1920x1080
    screen, dialogs that fit it); left out on any other desktop.
What is none of these (a closeness the toolkit does not promise, a width that
depends on the faces installed) guards nothing: it is a Note(description,
function), whose function(report) gives a text worth showing beside the
verdict ("" when there is nothing to say), never a failure. Notes go in the
row's `notes=[...]`. `report` is the parsed output as a record, one attribute per
named item: `report.client` is the client line's value (its one value, else a
tuple of them, or a record of them when the line names its fields:
report.client.width), a Many or a Series a list of its items' values, a Group a
record of its own named items. A string field pinned to a text is the line's
label, not one of its values. Relations read lines by name only, so a line
added to a report and its row leaves the relations as they are. Reading a name
the row does not have (a line, a Group's item, a line's field) raises
UnknownName, which no relation can mistake for a failed check: the output check
reports the table's fault, and the table's tests evaluate every row's relations
against every approved output, so such a slip never reaches a user.

`variants=[Variant(...)]` are further runs of the program that the tests and the
approved outputs make (other arguments, environment variables set to folders made
fresh for each run); `pinned={VARIABLE: (below, made)}` pins folders in every run
whose output must not depend on the machine (see Variant).

`framed={relation: replacement}` names relations that hold only under a window
manager, with what holds in their place on a display without one.

read_values(row, text) gives every line's name, label and values, read by the
same walk as match_lines(row, text).
"""
import collections
import functools
import inspect
import keyword
import re

from ..data.units import parse_units

_CONVERSION = re.compile(r"%([-+ #0]*)(\d+|\*)?(?:\.(\d+))?(hh|h|ll|l|z|L)?([diouxXeEfgGsc%])")


def html_names_rgb(text, red, green, blue):
    """Whether a colour's HTML text (#rrggbb in either case) names these channels. The
    toolkit writes a translucent colour's alpha as two more digits (#rrggbbaa: themes such
    as Breeze give some system colours one), which say nothing of its channels."""
    rgb = "#%02x%02x%02x" % (red, green, blue)
    text = text.lower()
    return text == rgb or (len(text) == 9 and text.startswith(rgb) and text[7:] != "ff"
                           and all(c in "0123456789abcdef" for c in text[7:]))


class F:
    def __init__(self, fmt, *values, name=None, fields=None, units=None, key=None):
        self.fmt = fmt
        self.values = values
        self.name = name
        self.key = key
        self.fields = []  # (flags, width, precision, conversion)
        pattern = ""
        position = 0
        for m in _CONVERSION.finditer(fmt):
            pattern += re.escape(fmt[position:m.start()])
            position = m.end()
            flags, width, precision, _, conversion = m.groups()
            if conversion == "%":
                pattern += "%"
                continue
            # A width given as an argument ("*") is not known here: no width check.
            width = width if width and width != "*" else None
            self.fields.append((flags, int(width) if width else 0,
                                int(precision) if precision is not None else None, conversion))
            pattern += "(" + _field_pattern(conversion, flags, int(width) if width else 0) + ")"
        pattern += re.escape(fmt[position:])
        self.pattern = pattern
        self.labels = [index < len(values) and values[index] is not None and field[3] in "sc"
                       for index, field in enumerate(self.fields)]
        name_fields(self, fields, self.labels.count(False), units)

    @functools.cached_property
    def regex(self):
        # Compiled when a line is first read: a run reads the rows of its own programs
        # only, and compiling every row's formats would cost each start most of a second.
        return re.compile(self.pattern)

    def parse(self, line):
        """The field values of `line`, or an error message."""
        m = self.regex.fullmatch(line)
        if not m:
            return None, f"does not match the format {self.fmt!r}"
        values = []
        for text, (flags, width, precision, conversion) in zip(m.groups(), self.fields):
            error = _width_error(text, flags, width, precision, conversion)
            if error:
                return None, error
            values.append(_convert(text, conversion, flags))
        for index, expected in enumerate(self.values):
            if expected is not None and values[index] != expected:
                return None, f"field {index + 1} is {values[index]!r}, expected {expected!r}"
        return tuple(values), None

    def split(self, line):
        """(values, label, error): the line's values, without the string fields pinned
        to a text (those are part of its label), and its text without those values."""
        values, error = self.parse(line)
        if error:
            return None, None, error
        m = self.regex.fullmatch(line)
        kept, spans = [], []
        for index, (value, label) in enumerate(zip(values, self.labels)):
            if not label:
                kept.append(value)
                spans.append(m.span(index + 1))
        return kept, _label(line, spans), None

    def locate(self, line):
        """Where each value of split(line) stands in the line: [(start, end)]."""
        m = self.regex.fullmatch(line)
        return [m.span(index + 1) for index, label in enumerate(self.labels) if not label]


def name_fields(item, fields, count, units=None):
    """Gives a line item the names of its `count` values (a list or a string of
    blank-separated names, or None): the relations then read them as attributes;
    and their units (runner/data/units.py), None when the line gives none."""
    if isinstance(fields, str):
        fields = fields.split()
    where = getattr(item, "name", None) or getattr(item, "fmt", None) or \
        getattr(getattr(item, "regex", None), "pattern", type(item).__name__)
    item.units = parse_units(units, count, where)
    item.fields_named = tuple(fields) if fields else None
    if item.fields_named:
        if len(item.fields_named) != count:
            raise ValueError(f"line {item.name or ''!r}: {len(item.fields_named)} field names "
                             f"{item.fields_named} for {count} values")
        for field in item.fields_named:
            _check_name(field)
        item.record = _LazyRecord(item.fields_named)


class UnknownName(LookupError):
    """A relation read a line, item or field its row does not name: a fault of the
    table, never a verdict on the program's output. Not an AttributeError, so
    that neither hasattr() nor getattr() with a default can hide it."""


@functools.lru_cache(maxsize=None)
def _strict_record(fields):
    """A named tuple of a line's fields whose unknown attributes raise UnknownName."""
    base = collections.namedtuple("Line", fields)

    def __getattr__(self, name):
        if name.startswith("__"):
            raise AttributeError(name)
        raise UnknownName(f"the line has no field named {name!r} (it has {', '.join(fields)})")
    return type("Line", (base,), {"__slots__": (), "__getattr__": __getattr__})


class _LazyRecord:
    """Makes a line's record of its fields (_strict_record) when the line is first read:
    making a type for every line of the table costs each start a good part of a second."""

    __slots__ = ("fields", "made")

    def __init__(self, fields):
        self.fields = fields
        self.made = None

    def __call__(self, *values):
        if self.made is None:
            self.made = _strict_record(self.fields)
        return self.made(*values)


def _check_name(name):
    if not (isinstance(name, str) and name.isidentifier() and not name.startswith("_")
            and not keyword.iskeyword(name)):
        raise ValueError(f"{name!r} is no name for a line or a field (a Python name, no leading _)")


def _label(line, spans):
    """The line's text with the given spans taken out, blanks run together."""
    covered = [False] * len(line)
    for start, end in spans:
        for at in range(max(start, 0), end):
            covered[at] = True
    return " ".join("".join(c for c, out in zip(line, covered) if not out).split())


def _width_error(text, flags, width, precision, conversion):
    """Whether a field's text is what printf makes of the value it holds."""
    if len(text) < width:
        return f"field {text!r} narrower than its width {width}"
    if conversion in "sc":
        return None
    value = _convert(text, conversion, flags)
    directive = "%" + flags + (str(width) if width else "") + \
        ("." + str(precision) if precision is not None else "") + conversion.replace("u", "d")
    printed = directive % value
    if printed != text:
        return f"field {text!r} is not {directive!r} of {value!r} ({printed!r})"
    return None


_DIGITS = {"d": r"\d", "i": r"\d", "u": r"\d", "x": "[0-9a-fA-F]", "X": "[0-9a-fA-F]",
           "o": "[0-7]"}


def _field_pattern(conversion, flags, width):
    """The regex of one field; widths and alignment are checked after matching."""
    if conversion == "s":
        return f".{{{width},}}?" if width else ".*?"
    if conversion == "c":
        return f".{{{width}}}" if width > 1 else "."
    if conversion in _DIGITS:
        digit = _DIGITS[conversion]
        if "0" in flags and "-" not in flags and width:
            return f"(?:-{digit}{{{width - 1},}}?|[+ ]?{digit}{{{width},}}?)"
        if width:
            # One alternative per length of the number itself, so that the padding
            # always makes up exactly the width, whatever stands beside the field.
            def number(length):
                return f"(?:[-+ ]{digit}{{{length - 1}}}|{digit}{{{length}}})" if length > 1 else digit
            padded = [number(k) + " " * (width - k) if "-" in flags else " " * (width - k) + number(k)
                      for k in range(1, width)]
            return "(?:" + "|".join(padded + [f"(?:[-+ ]{digit}{{{width - 1},}}|{digit}{{{width},}})"]) + ")"
        core = f"[-+ ]?{digit}+"
    else:
        core = r"[-+ ]?(?:\d+\.?\d*(?:[eE][-+]?\d+)?|inf|nan)"
    if not width:
        return core
    return core + " *" if "-" in flags else " *" + core


def _convert(text, conversion, flags):
    if conversion == "s":
        return text.rstrip(" ") if "-" in flags else text.lstrip(" ")
    if conversion == "c":
        return text.strip(" ") if len(text.strip(" ")) else text[-1:]
    core = text.strip(" ")
    if conversion in "diu":
        return int(core)
    if conversion in "xX":
        return int(core, 16)
    if conversion == "o":
        return int(core, 8)
    return float(core)


class R:
    """Named groups, (?P<width>...), name the fields when all groups are named."""

    def __init__(self, regex, name=None, fields=None, units=None, key=None):
        self.regex = re.compile(regex)
        self.name = name
        self.key = key
        named = sorted(self.regex.groupindex, key=self.regex.groupindex.get)
        if fields is None and named and len(named) == self.regex.groups:
            fields = named
        name_fields(self, fields, self.regex.groups, units)

    def parse(self, line):
        m = self.regex.fullmatch(line)
        if not m:
            return None, f"does not match /{self.regex.pattern}/"
        return tuple(_number(g) for g in m.groups()), None

    def split(self, line):
        values, error = self.parse(line)
        if error:
            return None, None, error
        m = self.regex.fullmatch(line)
        return list(values), _label(line, [m.span(k) for k in range(1, len(values) + 1)]), None

    def locate(self, line):
        m = self.regex.fullmatch(line)
        return [m.span(k) for k in range(1, self.regex.groups + 1)]


def _number(text):
    if text is None:
        return None
    try:
        return int(text)
    except ValueError:
        try:
            return float(text)
        except ValueError:
            return text


class Exact:
    def __init__(self, text, name=None, key=None):
        self.text = text
        self.name = name
        self.key = key
        self.fields_named = None
        self.units = []

    def parse(self, line):
        if line != self.text:
            return None, f"expected exactly {self.text!r}"
        return (), None

    def split(self, line):
        values, error = self.parse(line)
        return ([], _label(line, []), None) if not error else (None, None, error)

    def locate(self, line):
        return []


class Many:
    """The item repeated, as many lines as match; a list of their values."""

    def __init__(self, item, min=0, max=None, name=None):
        self.item = _item(item)
        if not _is_line(self.item):
            raise TypeError(f"Many repeats one line item, not {type(self.item).__name__}")
        self.min = min
        self.max = max
        self.name = name if name is not None else getattr(self.item, "name", None)


class Group:
    """A fixed run of items read as one record: its named items (and the named
    elements of a Series in it) are its attributes (report.NAME.ITEM)."""

    def __init__(self, *items, name=None, key=None):
        self.items = [_item(item) for item in items]
        self.name = name
        self.key = key
        try:
            self.names = _row_names(self.items)
        except ValueError as error:
            raise ValueError(f"group {name!r}: {error}") from None


class Series:
    """A fixed run of lines or Groups read as a list of their values, for relations
    that hold for each of them. A named element is also a line of the row."""

    def __init__(self, *items, name=None):
        self.items = [_item(item) for item in items]
        self.name = name
        for item in self.items:
            if not (_is_line(item) or isinstance(item, Group)):
                raise TypeError(f"a Series holds lines and Groups, not {type(item).__name__}")


PROMISE = "the program's own logic"
TOOLKIT = "a toolkit property shown on every desktop of the sweep"
DEFAULT_DESKTOP = "the default desktop only"
NOTE = "a note"
GROUNDS = (PROMISE, TOOLKIT, DEFAULT_DESKTOP)


class Rel:
    """A relation between the row's values: `function(report)` is True when it holds.
    `report` is the parsed output as a record, one attribute per named line.
    `rests_on` (PROMISE, TOOLKIT or DEFAULT_DESKTOP) says why it holds; one of the
    default desktop only (its screen size, a scale at which every dialog fits the
    screen) is left out on every other desktop."""

    def __init__(self, description, function, rests_on):
        if rests_on not in GROUNDS:
            raise ValueError(f"relation {description!r}: rests_on is one of PROMISE, TOOLKIT "
                             f"or DEFAULT_DESKTOP, not {rests_on!r}")
        self.description = description
        self.function = function
        self.rests_on = rests_on

    @property
    def default_desktop_only(self):
        return self.rests_on == DEFAULT_DESKTOP


class Promise(Rel):
    """A relation that rests on the program's own logic."""

    def __init__(self, description, function):
        super().__init__(description, function, PROMISE)


class Toolkit(Rel):
    """A relation that rests on a property of the toolkit, held on every desktop of
    the sweep."""

    def __init__(self, description, function):
        super().__init__(description, function, TOOLKIT)


class DefaultDesktop(Rel):
    """A relation that holds on the fixed private desktop only."""

    def __init__(self, description, function):
        super().__init__(description, function, DEFAULT_DESKTOP)


class Note:
    """What a run shows beside a program's verdict and never fails it for:
    `function(report)` gives the note's text, or "" when there is nothing to say."""
    rests_on = NOTE
    default_desktop_only = False

    def __init__(self, description, function):
        self.description = description
        self.function = function


class Report:
    """The parsed output (or a Group of it): one attribute per named item; a line is
    its value, or a tuple of its values (a record of them with `fields`), a Many and
    a Series a list."""

    def __init__(self, values):
        self.__dict__.update(values)

    def __getattr__(self, name):
        if name.startswith("__"):  # copy, pickle and friends probe for these
            raise AttributeError(name)
        raise UnknownName(f"the row has no line named {name!r}")

    def __repr__(self):
        return "Report(" + ", ".join(f"{k}={v!r}" for k, v in self.__dict__.items()) + ")"


class Variant:
    """A further run of a program, named PROGRAM.LABEL: its arguments (None: the
    catalogue's), the exit status it must end with (None: the row's), whether its
    output must hold the row, and environment variables set to folders made fresh
    for each run, {VARIABLE: (path below the run's folder, sub-folders made in it,
    or None to leave it missing)}; the run's folder is written <folder> in its
    output, so that the output is the same on every machine."""

    def __init__(self, label, args=None, status=None, checked=True, folders=None):
        if not re.fullmatch(r"[a-z0-9][a-z0-9-]*", label):
            raise ValueError(f"variant {label!r}: a label is lower-case letters, digits and -")
        self.label = label
        self.args = tuple(args) if args is not None else None
        self.status = status
        self.checked = checked
        self.folders = dict(folders or {})


class Row:
    """`framed` maps a relation that holds only when a window manager frames the
    windows to the one that holds in its place without a manager.

    A relation takes one argument, the report; one that reads a line the row does
    not name raises UnknownName when it runs."""

    def __init__(self, status, lines, relations=(), gui=True, framed=None, env=None, args=None,
                 variants=(), pinned=None, notes=()):
        self.status = status
        self.lines = [item if isinstance(item, (Many, Group, Series)) else _item(item)
                      for item in lines]
        self.relations = list(relations)
        self.notes = list(notes)
        self.gui = gui
        self.framed = dict(framed or {})
        self.env = env or {}
        self.args = args or []
        self.variants = list(variants)
        self.pinned = dict(pinned or {})
        self.names = _row_names(self.lines)
        for relation in self.framed:
            if relation not in self.relations:
                raise ValueError(f"framed relation {relation.description!r} is not one of the row's")
        for relation in self.relations + list(self.framed.values()):
            if not isinstance(relation, Rel):
                raise TypeError(f"{relation.description!r}: a row's relations are Rel; a Note "
                                "goes in its notes")
            _check_signature(relation)
        for note in self.notes:
            if not isinstance(note, Note):
                raise TypeError(f"{note.description!r}: a row's notes are Note")
            _check_signature(note)

    def without_window_manager(self):
        """The row as it must hold on a display with no window manager."""
        return Row(self.status, self.lines,
                   [self.framed.get(relation, relation) for relation in self.relations],
                   self.gui, None, self.env, self.args, self.variants, self.pinned, self.notes)

    def on_any_desktop(self):
        """The row as it must hold on any desktop: without the relations that hold
        on the fixed private desktop only."""
        relations = [relation for relation in self.relations
                     if not relation.default_desktop_only]
        return Row(self.status, self.lines, relations, self.gui,
                   {relation: replacement for relation, replacement in self.framed.items()
                    if relation in relations}, self.env, self.args, self.variants, self.pinned,
                   self.notes)


def _is_line(item):
    return hasattr(item, "parse")


def _item(item):
    return Exact(item) if isinstance(item, str) else item


def _row_names(items):
    """The row's names: each named item, and each named element of a Series."""
    names = {}

    def add(item):
        name = getattr(item, "name", None)
        if not name:
            return
        _check_name(name)
        if name in names:
            raise ValueError(f"two lines named {name!r}")
        names[name] = item

    for item in items:
        add(item)
        if isinstance(item, Series):
            for element in item.items:
                add(element)
    return names


def _check_signature(relation):
    parameters = list(inspect.signature(relation.function).parameters)
    if parameters != ["report"]:
        raise ValueError(f"relation {relation.description!r}: its function takes one "
                         f"argument named report, not {parameters}")


def _line_value(item, values):
    record = getattr(item, "record", None)
    if record is not None:
        return record(*values)
    return values[0] if len(values) == 1 else tuple(values)


class _Reading:
    """One output line as the walk read it: its number (1-based), the name it is
    read under, its values and its label; and for runner/data/values.py, its text, the
    line item that read it and where that item stands in the row: `steps`, from
    the row down, ("item", item) for an item of the row or of a Group and
    ("element", index, item) for the index-th element of a Series or line of a Many."""

    def __init__(self, number, name, values, label, text="", item=None, steps=()):
        self.number = number
        self.name = name
        self.values = values
        self.label = label
        self.text = text
        self.item = item
        self.steps = steps


class _Walk:
    """Reads output lines in order against a row's items. Every check and every
    reading of values goes through here."""

    def __init__(self, lines):
        self.lines = lines
        self.at = 0
        self.readings = []

    def line(self, item, name, steps=()):
        """Reads one line with a line item; returns (value, error)."""
        line = self.lines[self.at]
        parsed, error = item.parse(line)
        if error:
            return None, error
        if hasattr(item, "split"):
            values, label, _ = item.split(line)
        else:  # a custom parser: its parsed values, no label of its own
            values, label = list(parsed), ""
        self.readings.append(_Reading(self.at + 1, name, values, label, line, item, steps))
        self.at += 1
        return _line_value(item, values), None

    def item(self, item, name, number, exports, steps=None):
        """Reads one item of the row (a line, Many, Group or Series) under `name`;
        returns (value, error). A Series' named elements go into `exports`."""
        steps = (("item", item),) if steps is None else steps
        if isinstance(item, Many):
            values = []
            while self.at < len(self.lines) and (item.max is None or len(values) < item.max):
                value, error = self.line(item.item, f"{name}[{len(values)}]",
                                         steps + (("element", len(values), item.item),))
                if error:
                    break
                values.append(value)
            if len(values) < item.min:
                where = repr(self.lines[self.at]) if self.at < len(self.lines) else "the end of the output"
                return None, (f"item {number}: {len(values)} matching line(s), at least "
                              f"{item.min} expected; stopped at line {self.at + 1}: {where}")
            return values, None
        if isinstance(item, Group):
            record = {}
            for inner in item.items:
                inner_name = ".".join(part for part in (name, inner.name) if part)
                value, error = self.item(inner, inner_name, number, record, steps + (("item", inner),))
                if error:
                    return None, error
                if inner.name:
                    record[inner.name] = value
            return Report(record), None
        if isinstance(item, Series):
            values = []
            # A named element is read under its own name, beside the Series.
            parent = name.rpartition(".")[0]
            for index, element in enumerate(item.items):
                own = ".".join(part for part in (parent, element.name) if part)
                value, error = self.item(element, own if element.name else f"{name}[{index}]",
                                         number, None, steps + (("element", index, element),))
                if error:
                    return None, error
                values.append(value)
                if element.name:
                    exports[element.name] = value
            return values, None
        if self.at >= len(self.lines):
            return None, f"output ends after {len(self.lines)} lines; item {number} is missing"
        line = self.lines[self.at]
        value, error = self.line(item, name, steps)
        if error:
            return None, f"line {self.at + 1} {line!r}: {error}"
        return value, None


def _walk(row, text):
    """Reads `text` against the row; returns (report, readings, error): the report
    as a record for the relations, every line read, and where the output first
    departs from the row's lines (None when it does not)."""
    if text and not text.endswith("\n"):
        return None, [], "the output does not end with a newline"
    walk = _Walk(text.split("\n")[:-1] if text else [])
    values = {}
    for number, item in enumerate(row.lines, start=1):
        value, error = walk.item(item, item.name or "", number, values)
        if error:
            return None, walk.readings, error
        if item.name:
            values[item.name] = value
    if walk.at < len(walk.lines):
        return None, walk.readings, (f"{len(walk.lines) - walk.at} unexpected line(s) from "
                                     f"line {walk.at + 1}: {walk.lines[walk.at]!r}")
    return Report(values), walk.readings, None


def match_lines(row, text):
    """Checks `text` against the row's line items and relations; returns failures."""
    report, _, error = _walk(row, text)
    if error:
        return [error]
    return [failure for _, failure in _judged(row.relations, report) if failure]


def take_notes(row, text):
    """The texts of the row's notes on `text`, those with something to say; none
    when the output does not hold the row's lines (its verdict says why)."""
    report, _, error = _walk(row, text)
    if error:
        return []
    return [failure for _, failure in _judged(row.notes, report) if failure]


def every_relation(row, text):
    """(error, [(relation or note, failure)]): each relation and note of the row
    on `text`, whatever it rests on, with why it failed ("" when it held; a
    note's text when it had one); error as in match_lines when the lines depart
    from the row, and then no relation."""
    report, _, error = _walk(row, text)
    if error:
        return error, []
    return None, _judged(row.relations + row.notes, report)


def _judged(relations, report):
    judged = []
    for relation in relations:
        try:
            outcome = relation.function(report)
        except UnknownName as error:
            judged.append((relation, f"the output-check table is at fault: "
                           f"{'note' if isinstance(relation, Note) else 'relation'} "
                           f"{relation.description!r} reads a name its row lacks ({error})"))
            continue
        except Exception as error:  # a relation that cannot be evaluated fails
            outcome, relation_error = False, f" ({type(error).__name__}: {error})"
        else:
            relation_error = ""
        if isinstance(relation, Note):
            judged.append((relation, f"{relation.description}: not taken{relation_error}"
                           if relation_error else str(outcome or "")))
        else:
            judged.append((relation, "" if outcome else
                           f"relation does not hold: {relation.description}{relation_error}"))
    return judged


def read_lines(row, text):
    """Every line of `text` as the row's walk reads it: (readings, error), each
    reading with its number, text, values, label, line item and the steps to that
    item (see _Reading); error as in read_values. An output cut off in the middle
    of a line is read up to that line, which the error names as cut off."""
    if not text or text.endswith("\n"):
        _, readings, error = _walk(row, text)
        return readings, error
    complete = text[:text.rfind("\n") + 1]
    _, readings, error = _walk(row, complete)
    if error is None or error.startswith("output ends after"):
        error = (f"line {complete.count(chr(10)) + 1} {text[len(complete):]!r}: cut off "
                 "(the output does not end with a newline)")
    return readings, error


def read_values(row, text):
    """The values of every line of `text` read against the row: (entries, errors).

    An entry is {"line": N (1-based), "name": the name it is read under ("" when it
    has none; "NAME[k]" for the k-th line of a Many or an unnamed element of a
    Series, counted from 0; "GROUP.NAME" inside a Group), "label": the line's text
    with its values taken out, "values": [int, float or str, ...]}. A string field
    pinned to a text is part of the label, not a value. `errors` names where the
    output departs from the row's lines (the lines before it are still read);
    relations are not evaluated here (match_lines does that)."""
    readings, error = read_lines(row, text)
    entries = [{"line": reading.number, "name": reading.name, "label": reading.label,
                "values": list(reading.values)} for reading in readings]
    return entries, [error] if error else []
