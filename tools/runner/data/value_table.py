"""Every value across desktops, by key: which are constants, which vary, and which
desktop settings a varying one follows. The report's values view and `probes
constants` are both made from this table.

A value is "constant" only when it is the same on desktops that between them
differ in theme, font and scale (a matrix such as default, Adwaita:dark,
--scale 2 and "DejaVu Sans 11"); a value that is the same on desktops that do not
is "same", "the same on these N desktops", and nothing more is claimed. A value
"varies" otherwise; it follows a setting when two desktops that differ in that
setting alone give it different values. A setting is ruled out for a value once
two desktops that differ in it alone give the same value: two desktops that
differ in it and others then blame the others, and one left alone is followed.
The screen is the logical one (what programs lay out on), never its device size.
"""
import json

from .. import catalog
from . import results

# A value a desktop has no line for (a value may itself be None: an optional field).
ABSENT = object()

# The settings of a desktop, from its desktop.txt: (name, the lines it is made of).
SETTINGS = (("theme", ("gtk theme",)), ("font", ("font",)), ("scale", ("scale",)),
            ("screen", ("screen",)), ("platform", ("platform",)), ("icons", ("icon theme",)),
            ("fonts", ("fonts",)), ("window manager", ("window manager",)), ("dpi", ("dpi",)),
            ("versions", ("wxWidgets", "GTK", "zint")), ("suite", ()))
# The settings desktops must differ in before a value that is the same on all of
# them is called constant.
PROVING = ("theme", "font", "scale")
# What another platform brings with it: its own toolkit versions. Between desktops
# on two platforms a value follows the platform, not its versions.
WITH_THE_PLATFORM = ("versions",)
# What a scale brings with it: the toolkit reports the resolution times the scale.
WITH_THE_SCALE = ("dpi",)


def settings_of(desktop):
    """{setting: its value on this desktop, None when desktop.txt does not say}; the
    screen without its device size. "suite" (the commit the run measured with) is
    None here: it is set only where desktops of different commits are accepted."""
    found = {}
    for name, lines in SETTINGS:
        parts = [desktop.get(line) for line in lines]
        found[name] = None if all(part is None for part in parts) else \
            " ".join(part or "-" for part in parts)
    if found["screen"]:
        # "1920x1080 (device 3840x2160)": the device size is the scale's doing.
        found["screen"] = found["screen"].split(" (", 1)[0]
    found["suite"] = None
    return found


def proves_constants(sides):
    """Whether the desktops differ in every setting of PROVING (then a value the
    same on all of them is a constant); and the settings they do not differ in."""
    missing = [name for name in PROVING
               if len({side.settings.get(name) for side in sides} - {None}) < 2]
    return not missing, missing


def _same(a, b):
    return json.dumps(a, sort_keys=True) == json.dumps(b, sort_keys=True)


def setting_differences(sides):
    """[(i, j, the settings desktops i and j differ in)] for every pair, i < j; the
    versions of two platforms count as the platform's."""
    pairs = []
    for i in range(len(sides)):
        for j in range(i + 1, len(sides)):
            differing = {name for name, _ in SETTINGS
                         if sides[i].settings.get(name) != sides[j].settings.get(name)}
            if "platform" in differing:
                differing -= set(WITH_THE_PLATFORM)
            if "scale" in differing:
                differing -= set(WITH_THE_SCALE)
            pairs.append((i, j, frozenset(differing)))
    return pairs


def _with_companions(group):
    """A group of settings with what comes with them (a platform's versions, a
    scale's resolution)."""
    found = set(group)
    if "platform" in found:
        found |= set(WITH_THE_PLATFORM)
    if "scale" in found:
        found |= set(WITH_THE_SCALE)
    return found


def follows(values, pairs):
    """(settings a varying value follows, the settings it may follow where no pair of
    desktops tells them apart). `pairs` is setting_differences() of the desktops.

    A setting is followed when two desktops that differ in it alone give different
    values; it is ruled out when two that differ in it alone give the same value
    (and none such differ). Two desktops that differ in several settings and give
    different values are explained by a setting already followed; else, of their
    settings not ruled out, a single one is followed and several may be."""
    texts = [None if value is ABSENT else json.dumps(value, sort_keys=True) for value in values]
    compared = [(differing, texts[i] == texts[j]) for i, j, differing in pairs
                if texts[i] is not None and texts[j] is not None]
    sure, agreeing = set(), set()
    for differing, same in compared:
        if len(differing) == 1:
            (agreeing if same else sure).update(differing)
    ruled_out = agreeing - sure
    groups = {differing - ruled_out for differing, same in compared if not same and len(differing) > 1}
    changed = True
    while changed:
        changed = False
        for group in groups:
            if len(group) == 1 and not _with_companions(group) & sure:
                sure |= group
                changed = True
    # A difference already explained by a setting found for sure needs no guess.
    unexplained = set()
    for group in groups:
        if not _with_companions(group) & sure:
            unexplained |= group if group else {"nothing known (desktops alike in every setting not ruled out)"}
    ordered = [name for name, _ in SETTINGS]
    return ([name for name in ordered if name in sure],
            sorted(unexplained, key=lambda name: ordered.index(name) if name in ordered else len(ordered)))


def failed_programs(sides):
    """{program: [(desktop, reason)]} of the programs (or cases) that failed on some
    desktop: their values are no one's to trust, even where they printed some. A
    desktop's run.json says so too for a program that failed without an output."""
    found = {}
    for side in sides:
        failures = {record["name"]: record.get("reason") or "failed" for record in side.values or []
                    if record.get("verdict", "ok") != "ok"}
        if getattr(side, "folder", None):
            failures.update((entry.name, entry.reason) for entry in results.read_run(side.folder).failures())
        for program, reason in failures.items():
            found.setdefault(program, []).append((side.name, reason))
    return found


def rows(sides):
    """Rows of every value across the desktops, in catalogue then line order: {key,
    program, line, name, label, field, unit, kind, values: [per side or ABSENT],
    entries: [the value's dict per side or None], state, low, low_desktop, high,
    high_desktop, absent, follows, may_follow}. Each side has `name`, `values`
    (the programs of its values.json) and `settings`."""
    keyed = {}
    for index, side in enumerate(sides):
        for record in side.values or []:
            for entry in record.get("lines", []):
                if entry.get("error"):
                    continue
                for value in entry["values"]:
                    row = keyed.get(value["key"])
                    if row is None:
                        row = keyed[value["key"]] = {
                            "key": value["key"], "program": record["name"], "line": entry["line"],
                            "lines": [None] * len(sides), "name": entry["name"],
                            "label": entry["label"], "field": value["field"], "unit": value["unit"],
                            "kind": value["kind"], "values": [ABSENT] * len(sides),
                            "entries": [None] * len(sides)}
                    row["values"][index] = value.get("value")
                    row["entries"][index] = value
                    row["lines"][index] = entry["line"]
    order = {program.name: index for index, program in enumerate(catalog.load())}
    table = sorted(keyed.values(), key=lambda row: (order.get(row["program"].split(".")[0], len(order)),
                                                    row["program"], row["line"]))
    proven, _ = proves_constants(sides)
    pairs = setting_differences(sides)
    for row in table:
        present = [(value, side.name) for value, side in zip(row["values"], sides) if value is not ABSENT]
        same = len(present) == len(sides) and all(_same(value, present[0][0]) for value, _ in present)
        row["state"] = ("constant" if proven else "same") if same else "varies"
        row["low"] = row["high"] = row["low_desktop"] = row["high_desktop"] = ""
        numbers = [(value, name) for value, name in present
                   if isinstance(value, (int, float)) and not isinstance(value, bool)]
        if row["state"] == "varies" and numbers and row["kind"] == "number":
            (row["low"], row["low_desktop"]) = min(numbers, key=lambda pair: pair[0])
            (row["high"], row["high_desktop"]) = max(numbers, key=lambda pair: pair[0])
        row["absent"] = [side.name for value, side in zip(row["values"], sides) if value is ABSENT]
        row["follows"], row["may_follow"] = follows(row["values"], pairs) if row["state"] == "varies" \
            else ([], [])
    return table


def value_text(value):
    """A value as the report and constants.csv show it."""
    if value is ABSENT:
        return ""
    if value is None:
        return "(none)"
    if isinstance(value, list):
        return " ".join(f"{item[0]}-{item[1]}:{item[2]}" if isinstance(item, list) else str(item)
                        for item in value)
    return str(value)


def state_text(row, count):
    """The row's state in words: constant, the same on these N desktops, or varies."""
    if row["state"] == "same":
        return f"the same on these {count} desktop{'s' if count != 1 else ''}"
    return row["state"]


def follows_text(row):
    """What a varying value follows, in words ("" for one that does not vary)."""
    parts = list(row["follows"])
    if row["may_follow"]:
        parts.append("one of " + " or ".join(row["may_follow"]))
    return ", ".join(parts)
