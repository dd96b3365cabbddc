"""Every number of a results folder as data: values.json and values.csv.

For each program that left `<program>.txt`, every output line, read with the same
output-check table (tools/runner/checks/) that the runner and the tests check
outputs with: its name, its label and its values, each value under a key of its
own with its unit (runner/units.py). A line that does not parse is kept, with its
text and the reason, in both files and on standard error. Each program carries its
verdict in the run (run.json), and the file the suite's commit: a failed program's
values are kept, but are not to be trusted.

A key is PROGRAM/LINE/FIELD:
  - PROGRAM is the program (or a case of it: barcode_matrix_dump.qr-1);
  - LINE is the name the table gives the line; inside a Group, GROUP.ITEM; an
    element of a Series or a line of a Many is SERIES.ELEMENT, ELEMENT being the
    label the line prints (its fixed text and the fields marked `id`: the
    "wxSYS_COLOUR_3DFACE" of colours.wxSYS_COLOUR_3DFACE, the "0" of "choice 0"),
    or for a Group the label of its first line that prints one; the element's
    `key=` in the table where it prints none; else its name; else its position
    from 0, written [0] (cut[3]). Letters, digits, _ and - are kept, every other
    run of characters is one _, and a label that comes twice among its
    neighbours gets _2, _3, ...;
  - FIELD is the field's name in the table ("width"), a colour's name ("colour",
    "bg"), or "value" for the one value of a line that names none.
No two values of a program share a key (the tests hold that on every approved
output).

    python3 -m runner.data.values DIR     (a results folder, or a matrix run's root)
"""
import csv
import io
import json
import os
import re
import sys

from .. import catalog
from . import results
from .results import write_whole
from .units import UNITS
from ..running.verdicts import ROWS
from ..checks.table import Exact, F, read_lines

SCHEMA = "probes-values"
# 2: a program's verdict and reason; the suite's commit; colours with a translucent
# alpha written "#rrggbbaa"; the widgets of every pictured window (line 0, `picture`).
VERSION = 2
# The JSON Schema of values.json, beside this module.
SCHEMA_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "values.schema.json")
CSV_COLUMNS = ["key", "value", "unit", "kind", "program", "line", "name", "field", "label",
               "channels", "alpha", "error", "verdict"]
HEX = re.compile(r"#[0-9A-Fa-f]{6}(?:[0-9A-Fa-f]{2})?")
RUN = re.compile(r"(-?\d+)-(-?\d+):(#[0-9A-Fa-f]{6})")
_NOT_KEY = re.compile(r"[^A-Za-z0-9_-]+")


# A label longer than this is cut (at a _ where it can be) to make a key segment.
SEGMENT_LENGTH = 40


def slug(text):
    """A key segment made of a printed label."""
    segment = _NOT_KEY.sub("_", str(text)).strip("_-")
    if len(segment) > SEGMENT_LENGTH:
        cut = segment[:SEGMENT_LENGTH + 1].rpartition("_")[0]
        segment = (cut if len(cut) > SEGMENT_LENGTH // 2 else segment[:SEGMENT_LENGTH]).strip("_-")
    return segment


def program_names(folder):
    """The programs with an output in `folder`, in catalogue order (others after)."""
    present = set(results.outputs(folder, results.read_run(folder)))
    ordered = [program.name for program in catalog.load() if program.name in present]
    return ordered + sorted(present - set(ordered))


def row_of(case):
    """The row a program or case (PROGRAM.LABEL) is read with, and whether its output
    is meant to hold it."""
    program, _, label = case.partition(".")
    row = ROWS.get(program)
    if row is None or not label:
        return row, True
    variant = next((variant for variant in row.variants if variant.label == label), None)
    return row, variant is None or variant.checked


# ---------------------------------------------------------------------------
# A line's values.

def _units(item, count):
    units = getattr(item, "units", None)
    return units if units is not None and len(units) == count else [None] * count


def identity(reading):
    """The label a line prints of its own, as a key segment: its pinned texts and its
    `id` fields in order ("" when it has none)."""
    item = reading.item
    if isinstance(item, Exact):
        return slug(reading.text)
    units = _units(item, len(reading.values))
    if isinstance(item, F):
        parsed, _ = item.parse(reading.text)
        parts, kept = [], iter(zip(reading.values, units))
        for value, is_label in zip(parsed, item.labels):
            if is_label:
                parts.append(value)
            else:
                kept_value, unit = next(kept)
                if unit is not None and unit.label:
                    parts.append(kept_value)
    else:
        parts = [value for value, unit in zip(reading.values, units) if unit is not None and unit.label]
    return slug(" ".join(str(part) for part in parts))


# Numbers as the programs print them: ASCII digits only (int() and float() would
# also take other scripts' digits).
_INTEGER = re.compile(r"[-+]?[0-9]+")
_DECIMAL = re.compile(r"[-+]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][-+]?[0-9]+)?|[-+]?(?:inf|nan)")


def number(value):
    """A printed number as int or float; None when it is none (ASCII digits only)."""
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return value
    text = str(value).strip()
    if _INTEGER.fullmatch(text):
        return int(text)
    if _DECIMAL.fullmatch(text):
        return float(text)
    return None


_number = number


def _plain(value, unit):
    """A printed field as the value of its unit's kind."""
    kind = UNITS[unit.unit][0] if unit.kind != "list" else "list"
    if value is None:
        return None
    if kind == "number":
        return _number(value)
    if kind in ("text", "flag"):
        return value.strip() if isinstance(value, str) else value
    if kind == "list":
        words = str(value).split()
        return words if unit.unit == "text" else [_number(word) for word in words]
    if kind == "runs":
        return [[int(a), int(b), colour.lower()] for a, b, colour in RUN.findall(str(value))]
    return value


def _colour(parts):
    """{"value": "#rrggbb", "channels": [r, g, b], "alpha": a} of a colour's parts; a
    colour whose alpha is below 1 is written "#rrggbbaa" (its alpha 0-255 last)."""
    channels, alpha = None, None
    if all(part in parts for part in "rgb"):
        channels = [_channel(parts[part]) for part in "rgb"]
    text = parts.get("hex")
    if text is not None:
        text = str(text).strip()
        if HEX.fullmatch(text):
            text = text.lower()
            if channels is None:
                channels = [int(text[i:i + 2], 16) for i in (1, 3, 5)]
            if len(text) == 9:
                alpha = round(int(text[7:9], 16) / 255, 4)
        else:
            text, channels = None, channels if "hex" not in parts else None
    if parts.get("a") is not None:
        alpha = round(float(parts["a"]), 4)
    elif parts.get("a255") is not None:
        alpha = round(int(parts["a255"]) / 255, 4)
    value = None
    if channels and None not in channels:
        value = "#%02x%02x%02x" % tuple(channels)
        if alpha is not None and alpha < 1:
            value += "%02x" % alpha_255(alpha)
    found = {"value": value, "channels": channels}
    if alpha is not None:
        found["alpha"] = alpha
    return found


def alpha_255(alpha):
    """A colour's alpha 0-1 (as values.json keeps it, to 4 places) as 0-255."""
    return int(round(alpha * 255))


def _channel(value):
    number = _number(value)
    return None if number is None else int(round(number))


def line_values(reading, key_of):
    """(label, values) of one reading: the label is the line's text with each value
    written {field}; the values are dicts with key, field, unit, kind and value."""
    item, values = reading.item, reading.values
    units = _units(item, len(values))
    names = getattr(item, "fields_named", None)
    fields, colours = [], {}  # [kind, field, indexes]
    for index, unit in enumerate(units):
        if unit is not None and unit.label:
            continue
        if unit is not None and unit.part:
            if unit.colour not in colours:
                colours[unit.colour] = ["colour", unit.colour, []]
                fields.append(colours[unit.colour])
            colours[unit.colour][2].append(index)
        else:
            fields.append(["plain", names[index] if names else None, [index]])
    unnamed = [field for field in fields if field[1] is None]
    for position, field in enumerate(unnamed, start=1):
        # Only a line's one value goes without a name; the tests hold every other to one.
        field[1] = "value" if len(fields) == 1 else str(position)
    placeholders = [None] * len(values)
    found = []
    for kind, field, indexes in fields:
        for index in indexes:
            placeholders[index] = names[index] if names else (
                field if kind == "plain" or len(indexes) == 1 else f"{field}.{units[index].part}")
        if kind == "colour":
            entry = {"key": key_of(field), "field": field, "unit": "colour", "kind": "colour"}
            entry.update(_colour({units[index].part: values[index] for index in indexes}))
        else:
            value, unit = values[indexes[0]], units[indexes[0]]
            if unit is None:  # a row that gives no units
                kind = "number" if _number(value) is not None and not isinstance(value, str) else "text"
                entry = {"key": key_of(field), "field": field, "unit": None, "kind": kind, "value": value}
            else:
                entry = {"key": key_of(field), "field": field, "unit": unit.unit, "kind": unit.kind,
                         "value": _plain(value, unit)}
        found.append(entry)
    if not hasattr(item, "locate"):  # a parser of its own: no spans, the table's label
        return reading.label, found
    return _label(reading.text, item.locate(reading.text), placeholders), found


def _label(text, spans, placeholders):
    """The text with each value's span written {name}, blanks run together."""
    pieces, at = [], 0
    for (start, end), name in sorted((span, name) for span, name in zip(spans, placeholders)
                                     if span and name and span[0] >= 0):
        if start < at:
            continue
        pieces += [text[at:start], "{" + name + "}"]
        at = end
    pieces.append(text[at:])
    return " ".join("".join(pieces).split())


# ---------------------------------------------------------------------------
# Keys: the line names of a program's readings.

def _ident(step):
    return (step[0], id(step[-1])) if step[0] == "item" else (step[0], step[1], id(step[2]))


def line_names(readings):
    """{reading number: its LINE name ("" for a line that has none)}."""
    prefixes = [tuple(_ident(step) for step in reading.steps) for reading in readings]
    # The label of each element: its own line's, or a Group's first line's.
    labels = {}
    for reading, prefix in zip(readings, prefixes):
        for depth, step in enumerate(reading.steps):
            if step[0] != "element":
                continue
            where = prefix[:depth + 1]
            if where in labels and labels[where]:
                continue
            found = identity(reading) if reading.item is not None else ""
            if not labels.get(where):
                labels[where] = found
    segments, siblings = {}, {}
    for reading, prefix in zip(readings, prefixes):
        for depth, step in enumerate(reading.steps):
            where = prefix[:depth + 1]
            if where in segments:
                continue
            if step[0] == "item":
                segments[where] = step[1].name or ""
                continue
            index, element = step[1], step[2]
            segment = slug(getattr(element, "key", None) or "") or labels.get(where) \
                or getattr(element, "name", None) or f"[{index}]"
            taken = siblings.setdefault(prefix[:depth], set())
            unique, count = segment, 1
            while unique in taken:
                count += 1
                unique = f"{segment}_{count}"
            taken.add(unique)
            segments[where] = unique
    names = {}
    for reading, prefix in zip(readings, prefixes):
        last = reading.steps[-1]
        if last[0] == "item" and not last[1].name:
            names[reading.number] = ""  # a line of its own without a name
            continue
        name = ""
        for depth in range(len(prefix)):
            segment = segments[prefix[:depth + 1]]
            if segment:
                name += segment if segment.startswith("[") or not name else "." + segment
        names[reading.number] = name
    return names


def line_units(name, text):
    """{line number: [(start, end, unit)]}: where each value of each line of a
    program's output stands and its unit (a run's positions are device pixels)."""
    row, _ = row_of(name)
    if row is None:
        return {}
    readings, _ = read_lines(row, text)
    found = {}
    for reading in readings:
        if not hasattr(reading.item, "locate"):
            continue
        units = _units(reading.item, len(reading.values))
        found[reading.number] = [(start, end, "dpx" if unit.unit == "runs" else unit.unit)
                                 for (start, end), unit in zip(reading.item.locate(reading.text), units)
                                 if unit is not None and not unit.label and start >= 0]
    return found


# ---------------------------------------------------------------------------
# Programs and folders.

def read_program(name, text, failure=""):
    """One program's record: {"name", "verdict", "reason", "lines", "errors"}; every
    line of `text` is a line entry, with its values or with the "error" that kept
    them out. `failure` is why the run failed the program ("" when it was ok)."""
    row, checked = row_of(name)
    if row is None:
        readings, errors = [], ["no row in the output-check table"]
    else:
        readings, error = read_lines(row, text)
        errors = [error] if error else []
    entries = []
    names = line_names(readings)
    for reading in readings:
        line_name = names[reading.number]

        def key_of(field, line_name=line_name, number=reading.number):
            return f"{name}/{line_name or 'line' + str(number)}/{field}"
        label, found = line_values(reading, key_of)
        entries.append({"line": reading.number, "name": line_name, "label": label, "values": found})
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    parsed = {entry["line"] for entry in entries}
    expected = None
    if not checked and errors:
        # A case whose output is not meant to hold the row (an error message): its
        # lines are kept as they are, and that is no fault.
        errors = []
        expected = "this case's output is not meant to hold its program's row"
    for number, line in enumerate(lines, start=1):
        if number in parsed:
            continue
        mine = [error for error in errors if f"line {number} " in error or f"line {number}:" in error]
        if expected:
            reason = expected
        elif mine or row is None:
            reason = (mine or errors)[0]
        elif errors:
            reason = f"not read, the table's walk stopped before it: {errors[0]}"
        else:
            reason = "the output-check table reads no value from it"
            errors.append(f"line {number} {line!r}: {reason}")
        entries.append({"line": number, "name": "", "label": line, "values": [], "error": reason})
    entries.sort(key=lambda entry: entry["line"])
    return {"name": name, "verdict": "failed" if failure else "ok", "reason": failure, "lines": entries,
            "errors": [f"{name}: {error}" for error in errors]}


def program_record(folder, name, reason):
    """The record of one program of a results folder, from its output and its
    pictures' widgets, with its verdict's `reason` ("" when ok)."""
    from . import widget_values  # it names its keys as this module does
    record = read_program(name, results.read_output(results.inside(folder, name + ".txt")), reason)
    return widget_values.add_to(record, folder)


def read_folder(folder, ready=None):
    """Records of every program in a results folder, in catalogue order, each with
    its verdict in the run. `ready` may hold records already read as the programs
    ended ({name: Ready}); one whose verdict is not the run's is read again."""
    return [ready.record for ready in read_ready(folder, ready)]


class Ready:
    """A program's record read as soon as it ended, with its values.json text."""

    def __init__(self, folder, name, reason):
        self.reason = reason
        self.record = program_record(folder, name, reason)
        self.text = json.dumps(self.record, indent=1)
        self.csv = csv_rows(self.record)


def read_ready(folder, ready=None):
    run = results.read_run(folder).by_name()
    ready = ready or {}
    found = []
    for name in program_names(folder):
        entry = run.get(name)
        reason = entry.reason if entry is not None else "not in run.json"
        if name in ready and ready[name].reason == reason:
            found.append(ready[name])
        else:
            found.append(Ready(folder, name, reason))
    return found


def document(folder, records=None):
    """values.json's content for a results folder."""
    records = read_folder(folder) if records is None else records
    desktop = results.describe_desktop(folder)
    return {"schema": SCHEMA, "version": VERSION, "desktop": desktop,
            "platform": desktop.get("platform") or None, "suite": results.read_run(folder).suite,
            "programs": records, "errors": [error for record in records for error in record["errors"]]}


def value_text(entry):
    """A value as values.csv (and a port's CSV file) writes it."""
    value = entry.get("value")
    if value is None:
        return ""
    if entry["kind"] == "runs":
        return " ".join(f"{a}-{b}:{colour}" for a, b, colour in value)
    if isinstance(value, list):
        return " ".join(str(item) for item in value)
    return str(value)


def verdict_text(record):
    """A program's verdict as values.csv writes it: ok, or failed: REASON."""
    return "ok" if record.get("verdict", "ok") == "ok" else f"failed: {record.get('reason') or 'failed'}"


def csv_text(records):
    """One row per value, keyed; and one per line that did not parse, with its
    reason in the error column; every row with its program's verdict."""
    return csv_header() + "".join(csv_rows(record) for record in records)


def csv_header():
    out = io.StringIO()
    csv.writer(out, lineterminator="\n").writerow(CSV_COLUMNS)
    return out.getvalue()


def csv_rows(record):
    """values.csv's rows of one program."""
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    verdict = verdict_text(record)
    for entry in record["lines"]:
        if entry.get("error"):
            writer.writerow(["", "", "", "", record["name"], entry["line"], "", "", entry["label"],
                             "", "", entry["error"], verdict])
        for value in entry["values"]:
            channels = value.get("channels")
            writer.writerow([value["key"], value_text(value), value["unit"] or "", value["kind"],
                             record["name"], entry["line"], entry["name"], value["field"],
                             entry["label"], " ".join(map(str, channels)) if channels else "",
                             value.get("alpha", ""), "", verdict])
    if not record["lines"] and record["errors"]:
        writer.writerow(["", "", "", "", record["name"], "", "", "", "", "", "", record["errors"][0], verdict])
    return out.getvalue()


def json_text(content, programs):
    """json.dumps(content, indent=1) of a values.json document whose programs'
    records are given already encoded alone (json.dumps(record, indent=1)): a run
    encodes each as its program ends, which leaves little to do once the last one
    has. An encoded value's own lines only move right: its strings hold no line break."""
    def nested(text, depth):
        return text.replace("\n", "\n" + " " * depth)
    parts = []
    for key, value in content.items():
        if key == "programs":
            text = "[\n  " + ",\n  ".join(nested(each, 2) for each in programs) + "\n ]" if programs else "[]"
        else:
            text = nested(json.dumps(value, indent=1), 1)
        parts.append(json.dumps(key) + ": " + text)
    return "{\n " + ",\n ".join(parts) + "\n}" if parts else "{}"


def write(folder, ready=None):
    """Writes values.json and values.csv for a results folder; reports every line
    that did not parse on standard error and returns those reports. `ready` as for
    read_folder."""
    found = read_ready(folder, ready)
    records = [each.record for each in found]
    content = document(folder, records)
    write_whole(os.path.join(folder, results.VALUES_JSON), json_text(content, [each.text for each in found]) + "\n")
    write_whole(os.path.join(folder, results.VALUES_CSV), csv_header() + "".join(each.csv for each in found))
    for error in content["errors"]:
        print(f"values: {folder}: {error}", file=sys.stderr)
    return content["errors"]


def write_all(folder):
    """write() for a results folder, or for each desktop of a matrix run."""
    folders = [path for _, path in results.desktops(folder)] if results.is_matrix(folder) else [folder]
    errors = []
    for each in folders:
        errors += write(each)
    return errors


def main(argv):
    if len(argv) != 1 or not os.path.isdir(argv[0]):
        print("usage: python3 -m runner.data.values DIR", file=sys.stderr)
        return 2
    try:
        return 1 if write_all(argv[0]) else 0
    except results.FolderError as error:
        print(f"values: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
