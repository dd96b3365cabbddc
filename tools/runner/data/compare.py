"""Compares two results folders of `./probes run` (or two matrix runs, desktop by
desktop, or two desktop subfolders); or a port's own numbers against a results
folder.

Longer than most modules: two runs and a port's file are compared by the same readers
of numbers, ranges and colours, which must agree to the letter.

    probes compare A B [--tolerance N] [--differences-only]
    probes compare RESULTS PORT.json|PORT.csv [--tolerance N] [--differences-only]

Two folders: a one-screen summary comes first, then the details: for each program
whose output differs, the differing lines with every number that changed and its
difference, for example `General box  412 -> 418 (+6)`. Numbers are read as what
they are: a signed number (x=-1), a range (40-63, 101..125) with the difference of
each end, a colour (#f6f5f4). A program that failed on either side (its verdict in
run.json) is reported as failed, never as identical. Exit status: 0 when every
program's output is identical, 1 when anything differs, failed or is missing on
one side, 2 on bad arguments or a folder that is not whole.

A port's file: the values a port of Nerix computes, under the keys of
RESULTS/values.json (runner/values.py), any subset of them: a JSON object
{KEY: VALUE, ...} (or a list of {"key": KEY, "value": VALUE}), or a CSV file of
key,value rows (values.csv's first two columns). Every key it gives is said to
match, to differ (with the difference) or to be unknown; exit status 0 only when
every one matches. Against a matrix run, the values are checked against each of
its desktops; a file may also name its desktop or give values per desktop (see
read_port_desktops). A colour matches only with its alpha ("#rrggbb" is opaque);
a number is written in ASCII digits; a file that gives no key is an error.

--tolerance N lets numbers in pixels (logical or device, runner/units.py) differ
by at most N and still count as the same. It never applies to other numbers
(points, counts, the oracles' units), to text, or to colours: a colour matches
only channel for channel.
"""
import csv
import difflib
import io
import json
import math
import os
import re

from .. import files
from . import results, values
from .commands import Usage, guarded
from .units import PIXEL_UNITS
from ..running.verdicts import escaped

# A port's file is no larger than this, and gives at most this many keys.
MAX_PORT_BYTES = results.MAX_RECORD_BYTES
MAX_PORT_KEYS = 100_000
MAX_TOLERANCE = 1000


# ---------------------------------------------------------------------------
# Reading numbers in a line.

class Token:
    """A number, a range or a colour found in a line: kind, start, end, text, and
    its numbers (one, or the two ends of a range)."""

    def __init__(self, kind, start, end, text, numbers=()):
        self.kind, self.start, self.end, self.text, self.numbers = kind, start, end, text, numbers

    def __repr__(self):
        return f"Token({self.kind}, {self.text!r})"


# ASCII digits only: another script's digits are text, not numbers.
_NUMBER = re.compile(r"[0-9]+(?:\.[0-9]+)?(?:[eE][-+]?[0-9]+)?")
_COLOUR = re.compile(r"#[0-9A-Fa-f]{6}(?:[0-9A-Fa-f]{2})?(?![0-9A-Fa-f])")


def _number_at(text, at, signed):
    """The number starting at `at` (with its sign when `signed` allows one), as
    (end, value), or None."""
    start = at
    if signed and text.startswith("-", at):
        at += 1
    match = _NUMBER.match(text, at)
    if not match or at == len(text):
        return None
    literal = text[start:match.end()]
    value = float(literal) if any(c in literal for c in ".eE") else int(literal)
    return match.end(), value


def _may_sign(text, at):
    """A '-' is a sign where no digit, dot or closing bracket stands before it:
    "x=-1", "(-5", " -3", "l-1"; not the dash of the range "40-63"."""
    return at == 0 or not ("0" <= text[at - 1] <= "9" or text[at - 1] in ".)")


def tokens(text):
    """The numbers, ranges and colours of a line, left to right."""
    found, at = [], 0
    while at < len(text):
        colour = _COLOUR.match(text, at)
        if colour and (at == 0 or not text[at - 1].isalnum()):
            found.append(Token("colour", at, colour.end(), colour.group()))
            at = colour.end()
            continue
        first = None
        if "0" <= text[at] <= "9" or (text[at] == "-" and _may_sign(text, at)):
            first = _number_at(text, at, signed=True)
        if first is None:
            at += 1
            continue
        end, value = first
        # A range: "40-63" (the second end has no sign) or "101..125" (it may).
        for separator, signed in (("..", True), ("-", False)):
            if text.startswith(separator, end):
                second = _number_at(text, end + len(separator), signed)
                if second is not None:
                    found.append(Token("range" + separator, at, second[0], text[at:second[0]],
                                       (value, second[1])))
                    at = second[0]
                    break
        else:
            found.append(Token("number", at, end, text[at:end], (value,)))
            at = end
    return found


def _skeleton(text, found):
    pieces, at = [], 0
    for token in found:
        pieces += [text[at:token.start], "\0" + token.kind]
        at = token.end
    return "".join(pieces + [text[at:]])


def format_number(value):
    return f"{value:+d}" if isinstance(value, int) else f"{value:+.6g}"


def _difference(x, y):
    difference = y - x
    if isinstance(difference, float) and difference.is_integer() and not (
            isinstance(x, float) or isinstance(y, float)):
        difference = int(difference)
    return difference


def changed_line(a, b, tolerance=0, units=None):
    """(`a` with each number that differs in `b` written as `x -> y (+d)`, whether
    some difference is beyond the tolerance); None when the two lines differ in
    more than their numbers. `units` gives, for spans of `a`, the unit of the value
    there ([(start, end, unit)]): only numbers in pixels get the tolerance."""
    found_a, found_b = tokens(a), tokens(b)
    if _skeleton(a, found_a) != _skeleton(b, found_b):
        return None
    pieces, at, beyond = [], 0, False
    for x, y in zip(found_a, found_b):
        pieces.append(a[at:x.start])
        at = x.end
        if x.text == y.text:
            pieces.append(x.text)
            continue
        if x.kind == "colour":
            if x.text.lower() != y.text.lower():
                beyond = True
            pieces.append(f"{x.text} -> {y.text}")
            continue
        differences = [_difference(p, q) for p, q in zip(x.numbers, y.numbers)]
        pixels = _unit_at(units, x.start) in PIXEL_UNITS
        if any(d != 0 and not (pixels and abs(d) <= tolerance) for d in differences):
            beyond = True
        pieces.append(f"{x.text} -> {y.text} ({', '.join(format_number(d) for d in differences)})")
    pieces.append(a[at:])
    return "".join(pieces), beyond


def _unit_at(units, position):
    for start, end, unit in units or ():
        if start <= position < end:
            return unit
    return None


def line_differences(lines_a, lines_b, tolerance=0, units=None):
    """Readable lines for every difference between two outputs. `units` maps a line
    number of lines_a (from 1) to its values' spans and units; with a tolerance, a
    pair of lines whose every difference is a number in pixels within it is left out."""
    out = []
    matcher = difflib.SequenceMatcher(a=lines_a, b=lines_b, autojunk=False)
    for tag, a0, a1, b0, b1 in matcher.get_opcodes():
        if tag == "equal":
            continue
        paired = min(a1 - a0, b1 - b0) if tag == "replace" else 0
        for offset in range(paired):
            a, b = lines_a[a0 + offset], lines_b[b0 + offset]
            merged = changed_line(a, b, tolerance, (units or {}).get(a0 + offset + 1))
            if merged is not None:
                text, beyond = merged
                if beyond or not tolerance:
                    out.append(f"  {a0 + offset + 1:4d}: {escaped(text)}")
            else:
                out.append(f"  {a0 + offset + 1:4d}- {escaped(a)}")
                out.append(f"  {b0 + offset + 1:4d}+ {escaped(b)}")
        for index in range(a0 + paired, a1):
            out.append(f"  {index + 1:4d}- {escaped(lines_a[index])}")
        for index in range(b0 + paired, b1):
            out.append(f"  {index + 1:4d}+ {escaped(lines_b[index])}")
    return out


# ---------------------------------------------------------------------------
# Two results folders.

def read_lines(path):
    return results.read_output(path).split("\n")


def compare_folders(a, b, title, summary, details, tolerance=0):
    """Compares two run folders, read whole; returns True when all outputs are
    identical (or differ only within the tolerance)."""
    record_a, record_b = results.read_run(a), results.read_run(b)
    outputs_a, outputs_b = results.outputs(a, record_a), results.outputs(b, record_b)
    desktop_a, desktop_b = results.describe_desktop(a), results.describe_desktop(b)
    desktop_changes = [f"{key}: {desktop_a.get(key, '(none)')} -> {desktop_b.get(key, '(none)')}"
                       for key in sorted(set(desktop_a) | set(desktop_b))
                       if desktop_a.get(key) != desktop_b.get(key)]
    # A change of the suite's code shows as a change of the desktop would.
    commit_a, commit_b = results.commit_text(record_a.suite), results.commit_text(record_b.suite)
    if commit_a != commit_b:
        desktop_changes.append(f"suite: {commit_a} -> {commit_b}")
    failed_a = {entry.name: entry.reason for entry in record_a.failures()}
    failed_b = {entry.name: entry.reason for entry in record_b.failures()}
    identical, within, failed, rows = 0, 0, 0, []
    for name in sorted(set(outputs_a) | set(outputs_b) | set(failed_a) | set(failed_b)):
        if name in failed_a or name in failed_b:
            failed += 1
            sides = [f"{side}: {escaped(failures[name])}" for side, failures in
                     (("A", failed_a), ("B", failed_b)) if name in failures]
            rows.append(f"  failed        {name} ({'; '.join(sides)})")
            continue
        if name not in outputs_b:
            rows.append(f"  missing in B  {name}")
            continue
        if name not in outputs_a:
            rows.append(f"  missing in A  {name}")
            continue
        lines_a, lines_b = read_lines(outputs_a[name]), read_lines(outputs_b[name])
        if lines_a == lines_b:
            identical += 1
            continue
        units = values.line_units(name, "\n".join(lines_a)) if tolerance else None
        differences = line_differences(lines_a, lines_b, tolerance, units)
        if not differences:
            within += 1
            continue
        changed = sum(1 for line in differences if not line[6:7] == "+")
        rows.append(f"  differs       {name} ({changed} line{'s' if changed != 1 else ''})")
        details.append(f"-- {title}{name}")
        details.extend(differences)
    prefix = f"{title.rstrip('/')}: " if title else ""
    missing = sum(1 for row in rows if row.startswith("  missing"))
    alike = f", {within} within the tolerance of {tolerance} px" if within else ""
    if rows:
        summary.append(f"{prefix}{identical} identical{alike}, {len(rows) - missing - failed} differ, "
                       f"{missing} missing" + (f", {failed} failed" if failed else ""))
    else:
        summary.append(f"{prefix}all {identical + within} identical" +
                       (f" ({within} within the tolerance of {tolerance} px)" if within else ""))
    summary.extend(f"  desktop  {escaped(change)}" for change in desktop_changes)
    summary.extend(rows)
    return not rows


def compare_results(a, b, tolerance):
    summary, details = [f"A: {a}", f"B: {b}"], []
    matrices = [results.is_matrix(folder) for folder in (a, b)]
    if not any(matrices):
        same = compare_folders(a, b, "", summary, details, tolerance)
    elif not all(matrices):
        raise Usage("probes compare: one side is a single run, the other a matrix run; "
                    "name one desktop folder of the matrix instead")
    else:
        desktops_a, desktops_b = dict(results.desktops(a)), dict(results.desktops(b))
        order = list(desktops_a) + [name for name in desktops_b if name not in desktops_a]
        same = True
        for name in order:
            if name not in desktops_a or name not in desktops_b:
                summary.append(f"{name}: missing in {'A' if name not in desktops_a else 'B'}")
                same = False
                continue
            same &= compare_folders(desktops_a[name], desktops_b[name], f"{name}/", summary, details,
                                    tolerance)
    print("\n".join(summary))
    if details:
        print()
        print("\n".join(details))
    return 0 if same else 1


# ---------------------------------------------------------------------------
# A port's numbers against a results folder.

class PortError(ValueError):
    """A port's file that cannot be read: says why in one line."""


def _no_duplicates(pairs):
    keys = [key for key, _ in pairs]
    seen = set()
    for key in keys:
        if key in seen:
            raise PortError(f"the key {key!r} is given twice")
        seen.add(key)
    return dict(pairs)


def read_port(path):
    """[(key, value)] of a port's JSON or CSV file, in its order (a file that holds
    values per desktop is refused here: read_port_desktops reads it)."""
    sets = read_port_desktops(path)
    if len(sets) != 1 or sets[0][0] is not None:
        raise PortError("it holds values per desktop; check it against a matrix run or a desktop of one")
    return sets[0][1]


def read_port_desktops(path):
    """[(desktop or None, [(key, value)])] of a port's file: one set of values for
    any desktop (None), or one per desktop it names. An empty file is an error."""
    try:
        data = files.read_bounded(path, MAX_PORT_BYTES, regular_only=False)
    except files.ReadError as error:
        if error.kind == files.TOO_LARGE:
            raise PortError(f"it is larger than {MAX_PORT_BYTES} bytes") from None
        raise PortError(f"cannot read it: {error.reason}") from None
    try:
        text = data.decode("utf-8-sig")
    except UnicodeDecodeError as error:
        raise PortError(f"it is not UTF-8 text (byte {error.start})") from None
    if path.lower().endswith(".json") or text.lstrip()[:1] in ("{", "["):
        sets = _json_sets(text)
    else:
        sets = _csv_sets(text)
    total = sum(len(pairs) for _, pairs in sets)
    if total > MAX_PORT_KEYS:
        raise PortError(f"it gives {total} keys, more than {MAX_PORT_KEYS}")
    if not total:
        raise PortError("it gives no key: nothing to check")
    for desktop, pairs in sets:
        if desktop is not None and not results.is_plain_name(desktop):
            raise PortError(f"{str(desktop)[:60]!r} is no desktop name")
        for key, _ in pairs:
            if not isinstance(key, str) or not key or len(key) > 1000:
                raise PortError(f"{str(key)[:60]!r} is no key (PROGRAM/LINE/FIELD)")
    return sets


def _json_sets(text):
    try:
        document = json.loads(text, object_pairs_hook=_no_duplicates, parse_constant=_refuse_constant)
    except RecursionError:
        raise PortError("its JSON is nested too deeply") from None
    except json.JSONDecodeError as error:
        raise PortError(f"it is not JSON: {error.msg} at line {error.lineno} column {error.colno}") from None
    if isinstance(document, dict) and set(document) == {"desktop", "values"}:
        # {"desktop": NAME, "values": {KEY: VALUE, ...}}: the values of one desktop.
        if not isinstance(document["desktop"], str) or not isinstance(document["values"], dict):
            raise PortError('its "desktop" is no name or its "values" no object {"KEY": VALUE, ...}')
        return [(document["desktop"], list(document["values"].items()))]
    if isinstance(document, dict) and set(document) == {"desktops"}:
        # {"desktops": {NAME: {KEY: VALUE, ...}, ...}}: a set of values per desktop.
        if not isinstance(document["desktops"], dict) or not all(
                isinstance(each, dict) for each in document["desktops"].values()):
            raise PortError('its "desktops" is no object {"DESKTOP": {"KEY": VALUE, ...}, ...}')
        return [(name, list(each.items())) for name, each in document["desktops"].items()]
    if isinstance(document, dict):
        return [(None, list(document.items()))]
    if isinstance(document, list) and all(isinstance(item, dict) and set(item) >= {"key", "value"}
                                          for item in document):
        pairs = [(item["key"], item["value"]) for item in document]
        _no_duplicates(pairs)
        return [(None, pairs)]
    raise PortError('its JSON is neither an object {"KEY": VALUE, ...} nor a list of '
                    '{"key": KEY, "value": VALUE}')


def _refuse_constant(name):
    raise PortError(f"its JSON holds {name}, which is no number JSON knows")


def _csv_sets(text):
    """key,value rows (a header row optional); or a header row `key,DESKTOP,...`
    without a `value` column: a column of values per desktop, blank where none."""
    try:
        rows = [row for row in csv.reader(io.StringIO(text, newline="")) if row and any(row)]
    except csv.Error as error:
        raise PortError(f"it is not CSV: {error}") from None
    if not rows:
        raise PortError("it holds no key,value rows")
    header = [cell.strip() for cell in rows[0]]
    lowered = [cell.lower() for cell in header]
    if "key" in lowered and "value" not in lowered:  # a column per desktop
        key_column = lowered.index("key")
        columns = [(index, name) for index, name in enumerate(header) if index != key_column and name]
        if not columns:
            raise PortError("its header row names no 'value' column and no desktop")
        sets = []
        for index, name in columns:
            pairs = []
            for number, row in enumerate(rows[1:], start=2):
                if len(row) <= max(key_column, index):
                    raise PortError(f"row {number} has {len(row)} column(s), fewer than its header")
                if row[index].strip():
                    pairs.append((row[key_column].strip(), row[index]))
            _no_duplicates(pairs)
            sets.append((name, pairs))
        if len({name for _, name in columns}) != len(columns):
            raise PortError("its header row names a desktop twice")
        return sets
    key_column, value_column = 0, 1
    if "key" in lowered:  # a header row (no key is "key": keys have slashes)
        key_column, value_column = lowered.index("key"), lowered.index("value")
        rows = rows[1:]
    pairs = []
    for number, row in enumerate(rows, start=1):
        if len(row) <= max(key_column, value_column):
            raise PortError(f"row {number} has {len(row)} column(s), no key and value")
        pairs.append((row[key_column].strip(), row[value_column]))
    _no_duplicates(pairs)
    return [(None, pairs)]


_PORT_INTEGER = re.compile(r"[-+]?[0-9]+")
_PORT_DECIMAL = re.compile(r"[-+]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][-+]?[0-9]+)?")


def _as_number(value):
    """A port's number: a JSON number, or text of ASCII digits (int() and float()
    would take other scripts' digits too)."""
    if isinstance(value, bool):
        return None
    if isinstance(value, (int, float)):
        return value if math.isfinite(value) else None
    if isinstance(value, str):
        text = value.strip()
        if _PORT_INTEGER.fullmatch(text):
            return int(text)
        if _PORT_DECIMAL.fullmatch(text):
            number = float(text)
            return number if math.isfinite(number) else None
    return None


def _as_colour(value):
    """[r, g, b, alpha 0-255] of "#rrggbb" (opaque), "#rrggbbaa", or a list of three
    channels (opaque) or four; else None."""
    if isinstance(value, str) and re.fullmatch(r"\s*#[0-9A-Fa-f]{6}(?:[0-9A-Fa-f]{2})?\s*", value):
        text = value.strip()
        return [int(text[i:i + 2], 16) for i in range(1, len(text), 2)] + ([255] if len(text) == 7 else [])
    if isinstance(value, list) and len(value) in (3, 4) and all(
            isinstance(item, int) and not isinstance(item, bool) and 0 <= item <= 255 for item in value):
        return list(value) + ([255] if len(value) == 3 else [])
    return None


def _measured_colour(expected):
    """[r, g, b, alpha 0-255] of a measured colour (opaque where none is printed)."""
    alpha = expected.get("alpha")
    return list(expected["channels"]) + [255 if alpha is None else values.alpha_255(alpha)]


def _as_list(value, kind):
    if isinstance(value, str):
        if kind == "runs":
            found = values.RUN.findall(value)
            if len(found) != len(value.split()):
                return None
            return [[int(a), int(b), colour.lower()] for a, b, colour in found]
        return value.split()
    return value if isinstance(value, list) else None


def judge(expected, given, tolerance):
    """(verdict, detail) of a port's value against the measured one: "match" or
    "differs", with the difference."""
    kind, unit, measured = expected["kind"], expected["unit"], expected.get("value")
    pixels = unit in PIXEL_UNITS or kind == "runs"
    shown = values.value_text(expected)

    def number_pair(x, y):
        """(the difference, within) of two numbers of this value's unit."""
        difference = _difference(x, y)
        return difference, difference == 0 or (pixels and abs(difference) <= tolerance)

    if measured is None:
        same = given is None or (isinstance(given, str) and not given.strip())
        return ("match", "(none)") if same else ("differs", f"(none) -> {given!r}")
    if kind == "number":
        number = _as_number(given)
        if number is None:
            return "differs", f"{shown} -> {given!r}, not a number"
        difference, within = number_pair(measured, number)
        if difference == 0:
            return "match", shown
        detail = f"{shown} -> {given} ({format_number(difference)}{' ' + unit if unit else ''})"
        return ("match" if within else "differs"), detail + (" within the tolerance" if within else "")
    if kind == "colour":
        channels = _as_colour(given)
        if channels is None:
            return "differs", f"{shown} -> {given!r}, not a colour (#rrggbb, #rrggbbaa, [r, g, b] or [r, g, b, a])"
        measured_channels = _measured_colour(expected)
        if channels == measured_channels:
            return "match", shown
        # Two opaque colours differ in red, green and blue only: no alpha delta to show.
        shown_channels = 3 if channels[3] == measured_channels[3] == 255 else 4
        deltas = " ".join(format_number(b - a)
                          for a, b in list(zip(measured_channels, channels))[:shown_channels])
        written = "#" + "".join(f"{c:02x}" for c in channels[:3]) + (f"{channels[3]:02x}" if channels[3] != 255 else "")
        return "differs", f"{shown} -> {written} ({deltas})"
    if kind in ("list", "runs"):
        items = _as_list(given, kind)
        if items is None or len(items) != len(measured):
            return "differs", f"{shown} -> {given!r}"
        beyond, moved = False, False
        for x, y in zip(measured, items):
            if kind == "runs":
                if not (isinstance(y, list) and len(y) == 3) or str(y[2]).lower() != x[2]:
                    return "differs", f"{shown} -> {values.value_text({'kind': kind, 'value': items})}"
                ends = list(zip(x[:2], y[:2]))
            elif isinstance(x, (int, float)):
                ends = [(x, y)]
            elif str(x) == str(y):
                continue
            else:
                return "differs", f"{shown} -> {values.value_text({'kind': kind, 'value': items})}"
            for a, b in ends:
                number = _as_number(b)
                if number is None:
                    beyond = True
                    continue
                difference, within = number_pair(a, number)
                moved |= difference != 0
                beyond |= not within
        if not beyond:
            return "match", shown + (" within the tolerance" if moved else "")
        return "differs", f"{shown} -> {values.value_text({'kind': kind, 'value': items})}"
    # Text and flags: as printed.
    if str(given).strip() == str(measured).strip():
        return "match", shown
    return "differs", f"{shown!r} -> {str(given)!r}"


def _measured(folder):
    """{key: value entry} of a results folder."""
    found = {}
    for program in values.read_folder(folder):
        for entry in program["lines"]:
            for value in entry["values"]:
                found[value["key"]] = value
    return found


def check_port(folder, pairs, tolerance, differences_only=False, title=""):
    """Prints every key of `pairs` against one desktop's results; returns whether
    every key matches."""
    record = results.read_run(folder)
    failed = {entry.name: entry.reason for entry in record.failures()}
    measured = _measured(folder)
    counts = {"match": 0, "differs": 0, "unknown": 0, "failed": 0}
    lines = []
    for key, given in pairs:
        program = key.split("/", 1)[0]
        if program in failed:
            verdict, detail = "failed", f"the program failed in {folder}: {failed[program]}"
        elif key not in measured:
            verdict, detail = "unknown", "no such key in the results"
        else:
            verdict, detail = judge(measured[key], given, tolerance)
        counts[verdict] += 1
        if verdict != "match" or not differences_only:
            lines.append(f"  {verdict:<8} {escaped(key)}  {escaped(detail)}")
    print(f"{title}results: {folder}: {len(pairs)} key{'s' if len(pairs) != 1 else ''}: "
          f"{counts['match']} match, {counts['differs']} differ, {counts['unknown']} unknown"
          + (f", {counts['failed']} failed" if counts["failed"] else "")
          + (f" (tolerance {tolerance} px)" if tolerance else ""))
    if lines:
        print("\n".join(lines))
    return counts["match"] == len(pairs)


def compare_port(folder, port, tolerance, differences_only=False):
    """A port's file against one results folder or every desktop of a matrix run:
    values for any desktop against each; values per desktop against that desktop."""
    matrix = results.is_matrix(folder)
    if not matrix and not results.is_run(folder):
        raise Usage(f"probes compare: '{folder}' is not a results folder of probes run")
    try:
        sets = read_port_desktops(port)
    except PortError as error:
        raise Usage(f"probes compare: {port}: {error}") from None
    if matrix:
        desktops = results.desktops(folder)
    else:
        desktops = [(os.path.basename(os.path.normpath(folder)), folder)]
    named = [name for name, _ in sets if name is not None]
    if named and None in [name for name, _ in sets]:
        raise Usage(f"probes compare: {port}: it holds values for any desktop and per desktop at once")
    checks = []  # (desktop name, folder, pairs)
    if not named:
        checks = [(name, path, sets[0][1]) for name, path in desktops]
    else:
        known = dict(desktops)
        for name, pairs in sets:
            if name not in known:
                if not matrix and len(sets) == 1:
                    # One desktop's values against one results folder: the folder is that desktop.
                    checks.append((name, folder, pairs))
                    continue
                raise Usage(f"probes compare: {port} names the desktop '{name}', which "
                            f"{folder} does not hold (it holds {', '.join(known)})")
            checks.append((name, known[name], pairs))
    print(f"port: {port}")
    same = True
    for name, path, pairs in checks:
        same &= check_port(path, pairs, tolerance, differences_only, f"{name}: " if matrix else "")
    if len(checks) > 1:
        print(f"{'every desktop matches' if same else 'some desktop differs'} ({len(checks)} desktops)")
    return 0 if same else 1


# ---------------------------------------------------------------------------
# The command.

USAGE = """usage: probes compare A B [--tolerance N] [--differences-only]
       probes compare RESULTS PORT.json|PORT.csv [--tolerance N] [--differences-only]

  A B       two results folders, two matrix runs (desktop by desktop), or two
            desktops of one: a summary, then every differing line with its numbers
  RESULTS PORT   a port's own numbers, any subset of the keys of RESULTS's
            values.json, each said to match, differ, be unknown or have failed;
            RESULTS may be a matrix run: the port's values are checked against each
            of its desktops, or, where the file names desktops ({"desktop": NAME,
            "values": {...}}, {"desktops": {NAME: {...}}}, or a CSV header
            key,NAME,...), each against its own
  --tolerance N        numbers in pixels that differ by at most N count as the same
  --differences-only   leave out what matches
exit status: 0 all the same, 1 something differs, failed or is missing, 2 bad
arguments or files"""


def parse(argv):
    words, tolerance, paths, differences_only = list(argv), 0, [], False
    while words:
        word = words.pop(0)
        if word == "--tolerance":
            if not words:
                raise Usage("probes compare: --tolerance needs a number of pixels")
            text = words.pop(0)
            if not re.fullmatch(r"[0-9]{1,4}", text) or int(text) > MAX_TOLERANCE:
                raise Usage(f"probes compare: --tolerance takes whole pixels from 0 to {MAX_TOLERANCE}, "
                            f"not '{text}'")
            tolerance = int(text)
        elif word == "--differences-only":
            differences_only = True
        elif word.startswith("-") and word != "-":
            raise Usage(f"probes compare: unknown option {word}\n{USAGE}")
        else:
            paths.append(word)
    if len(paths) != 2:
        raise Usage(USAGE)
    return paths, tolerance, differences_only


def main(argv):
    (a, b), tolerance, differences_only = parse(argv)
    if not os.path.isdir(a):
        raise Usage(f"probes compare: no folder '{a}'")
    if os.path.isfile(b):
        return compare_port(a, b, tolerance, differences_only)
    if not os.path.isdir(b):
        raise Usage(f"probes compare: no folder or port file '{b}'")
    return compare_results(a, b, tolerance)


def command(argv):
    return guarded("compare", main, argv)
