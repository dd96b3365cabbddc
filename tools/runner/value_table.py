"""Every value across the desktops of a report: which are the same on all of them
(constants) and the range of the others, with the desktop of each extreme; a matrix
run's root also gets the table as constants.csv."""
import csv
import io
import json

from . import catalog

# A value a desktop has no line for (a value may itself be None: an optional field).
ABSENT = object()


def rows(sides):
    """Rows of every value across the desktops, in catalogue then line order:
    {program, line, name, label, field, values: [per side or ABSENT], state,
    low, low_desktop, high, high_desktop, absent}; state is "constant" or "varies"."""
    keyed = {}  # (program, name, occurrence, field) -> row
    for index, side in enumerate(sides):
        for record in side.values or []:
            seen = {}
            for entry in record["entries"]:
                if entry.get("error"):
                    continue
                occurrence = seen.get(entry["name"], 0)
                seen[entry["name"]] = occurrence + 1
                for field, value in enumerate(entry["values"], start=1):
                    key = (record["name"], entry["name"], occurrence, field)
                    row = keyed.get(key)
                    if row is None:
                        row = keyed[key] = {"program": record["name"], "line": entry["line"],
                                            "name": entry["name"], "label": entry["label"],
                                            "field": field, "values": [ABSENT] * len(sides)}
                    row["values"][index] = value
    order = {program.name: index for index, program in enumerate(catalog.load())}
    table = sorted(keyed.values(), key=lambda row: (order.get(row["program"], len(order)),
                                                    row["program"], row["line"], row["field"]))
    for row in table:
        present = [(value, side.name) for value, side in zip(row["values"], sides) if value is not ABSENT]
        distinct = {json.dumps(value) for value, _ in present}
        row["state"] = "constant" if len(present) == len(sides) and len(distinct) == 1 else "varies"
        row["low"] = row["high"] = row["low_desktop"] = row["high_desktop"] = ""
        if row["state"] == "varies" and present:
            numbers = all(isinstance(value, (int, float)) and not isinstance(value, bool) for value, _ in present)
            key = (lambda pair: pair[0]) if numbers else (lambda pair: str(pair[0]))
            (row["low"], row["low_desktop"]) = min(present, key=key)
            (row["high"], row["high_desktop"]) = max(present, key=key)
        row["absent"] = [side.name for value, side in zip(row["values"], sides) if value is ABSENT]
    return table


def value_text(value):
    if value is ABSENT:
        return ""
    if value is None:
        return "(none)"
    return str(value)


def constants_csv(sides, table):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(["program", "line", "name", "label", "field", "state", "low", "low desktop",
                     "high", "high desktop"] + [side.name for side in sides])
    for row in table:
        extremes = [value_text(row["low"]), row["low_desktop"], value_text(row["high"]), row["high_desktop"]] \
            if row["state"] == "varies" else ["", "", "", ""]
        writer.writerow([row["program"], row["line"], row["name"], row["label"], row["field"], row["state"]]
                        + extremes
                        + [value_text(value) for value in row["values"]])
    return out.getvalue()
