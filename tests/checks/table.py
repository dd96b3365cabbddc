"""The pieces of the output-check table.

A row says how one program must end and what it must print:

    Row(status=255, lines=[...], relations=[...])

`lines` lists, in order, what each output line must look like:
  - F(fmt, *values): a line printed with the C format `fmt` (the format string as
    the program passes it to printf/wxPrintf, without the trailing newline).
    Widths, flags and literal text are checked exactly. Optional `values` pin
    fields to fixed values in order (None leaves a field free).
  - R(regex): a line that fully matches the regular expression.
  - Many(item, min=0, max=None): the item repeated, as many lines as match.
  - a plain string: that exact line (Exact(text) when it needs a name).
Each takes `name=`: what the line is called where its text alone says too little
(read_values gives it; a Many's k-th line is NAME[k]).
`relations` are Rel(description, function); the function receives the list of
parsed lines (each a tuple of its field values: int for %d/%x, float for %f/%g,
str for %s/%c, regex groups for R) and returns True when the relation holds.
`framed={relation: replacement}` names relations that hold only under a window
manager, with what holds in their place on a display without one.
"""
import re

_CONVERSION = re.compile(r"%([-+ #0]*)(\d+|\*)?(?:\.(\d+))?(hh|h|ll|l|z|L)?([diouxXeEfgGsc%])")


class F:
    def __init__(self, fmt, *values, name=None):
        self.fmt = fmt
        self.values = values
        self.name = name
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
        self.regex = re.compile(pattern)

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
        for index, (value, field) in enumerate(zip(values, self.fields)):
            pinned = self.values[index] if index < len(self.values) else None
            if pinned is not None and field[3] in "sc":
                continue
            kept.append(value)
            spans.append(m.span(index + 1))
        return kept, _label(line, spans), None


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
    def __init__(self, regex, name=None):
        self.regex = re.compile(regex)
        self.name = name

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
    def __init__(self, text, name=None):
        self.text = text
        self.name = name

    def parse(self, line):
        if line != self.text:
            return None, f"expected exactly {self.text!r}"
        return (), None

    def split(self, line):
        values, error = self.parse(line)
        return ([], _label(line, []), None) if not error else (None, None, error)


class Many:
    def __init__(self, item, min=0, max=None, name=None):
        self.item = _item(item)
        self.min = min
        self.max = max
        self.name = name if name is not None else getattr(self.item, "name", None)


class Rel:
    def __init__(self, description, function):
        self.description = description
        self.function = function


class Row:
    """`framed` maps a relation that holds only when a window manager frames the
    windows to the one that holds in its place without a manager."""

    def __init__(self, status, lines, relations=(), gui=True, framed=None, env=None, args=None):
        self.status = status
        self.lines = [item if isinstance(item, Many) else _item(item) for item in lines]
        self.relations = list(relations)
        self.gui = gui
        self.framed = dict(framed or {})
        self.env = env or {}
        self.args = args or []

    def without_window_manager(self):
        """The row as it must hold on a display with no window manager."""
        row = Row(self.status, [], self.relations, self.gui, None, self.env, self.args)
        row.lines = self.lines
        row.relations = [self.framed.get(relation, relation) for relation in self.relations]
        return row


def _item(item):
    return Exact(item) if isinstance(item, str) else item


class _Reading:
    """One output line as the walk read it: its number (1-based), the row's item
    that matched it (a Many's own item for a repeated line), the Many when the line
    is one of its repeats and which (0-based), the values the item parses to, and
    the values and label it splits into."""

    def __init__(self, number, item, many, repeat, parsed, values, label):
        self.number = number
        self.item = item
        self.many = many
        self.repeat = repeat
        self.parsed = parsed
        self.values = values
        self.label = label


def _split(item, line):
    """(parsed, values, label, error) of one line; an item without labels of its
    own (a custom parser) gives its parsed values and no label."""
    parsed, error = item.parse(line)
    if error:
        return None, None, None, error
    if hasattr(item, "split"):
        values, label, _ = item.split(line)
    else:
        values, label = list(parsed), ""
    return parsed, values, label, None


def _walk(row, text):
    """Reads `text` line by line against the row's items; returns (readings, error),
    the error naming where the output first departs from the row (None when it
    does not). Every check and every reading of values goes through here."""
    if text and not text.endswith("\n"):
        return [], "the output does not end with a newline"
    lines = text.split("\n")[:-1] if text else []
    readings = []
    at = 0
    for number, item in enumerate(row.lines, start=1):
        if isinstance(item, Many):
            count = 0
            while at < len(lines) and (item.max is None or count < item.max):
                parsed, values, label, error = _split(item.item, lines[at])
                if error:
                    break
                readings.append(_Reading(at + 1, item.item, item, count, parsed, values, label))
                at += 1
                count += 1
            if count < item.min:
                where = repr(lines[at]) if at < len(lines) else "the end of the output"
                return readings, (f"item {number}: {count} matching line(s), at least "
                                  f"{item.min} expected; stopped at line {at + 1}: {where}")
            continue
        if at >= len(lines):
            return readings, f"output ends after {len(lines)} lines; item {number} is missing"
        parsed, values, label, error = _split(item, lines[at])
        if error:
            return readings, f"line {at + 1} {lines[at]!r}: {error}"
        readings.append(_Reading(at + 1, item, None, None, parsed, values, label))
        at += 1
    if at < len(lines):
        return readings, f"{len(lines) - at} unexpected line(s) from line {at + 1}: {lines[at]!r}"
    return readings, None


def match_lines(row, text):
    """Checks `text` against the row's line items and relations; returns failures."""
    readings, error = _walk(row, text)
    if error:
        return [error]
    parsed = [reading.parsed for reading in readings]
    failures = []
    for relation in row.relations:
        try:
            holds = relation.function(parsed)
        except Exception as error:  # a relation that cannot be evaluated fails
            holds = False
            relation_error = f" ({type(error).__name__}: {error})"
        else:
            relation_error = ""
        if not holds:
            failures.append(f"relation does not hold: {relation.description}{relation_error}")
    return failures


def read_values(row, text):
    """The values of every line of `text` read against the row: (entries, errors).

    An entry is {"line": N (1-based), "name": the item's name ("" when it has none;
    "NAME[k]" for the k-th line of a Many, counted from 0), "label": the line's
    text with its values taken out, "values": [int, float or str, ...]}. A string
    field pinned to a text is part of the label, not a value. `errors` names where
    the output departs from the row's lines (the lines before it are still read);
    relations are not evaluated here (match_lines does that)."""
    readings, error = _walk(row, text)
    entries = []
    for reading in readings:
        owner = reading.many if reading.many is not None else reading.item
        name = getattr(owner, "name", None) or ""
        if reading.many is not None:
            name += f"[{reading.repeat}]"
        entries.append({"line": reading.number, "name": name, "label": reading.label,
                        "values": list(reading.values)})
    return entries, [error] if error else []
