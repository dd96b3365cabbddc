"""Every number of a results folder as data: values.json and values.csv.

For each program that left `<program>.txt`, every output line with its item's
name, its label (the literal text with the number fields taken out) and its
values, typed, read with the same output-check table (tools/runner/checks/) that the
runner and the tests check outputs with. A line that does not parse is kept, with
its text and the reason, in both files and on standard error.

    python3 -m runner.values DIR     (a results folder, or a matrix run's root)
"""
import csv
import io
import json
import os
import sys

from . import catalog, results
from .results import write_whole
from .verdicts import ROWS, read_values


def program_names(folder):
    """The programs with an output in `folder`, in catalogue order (others after)."""
    present = set(results.outputs(folder, results.read_run(folder)))
    ordered = [program.name for program in catalog.load() if program.name in present]
    return ordered + sorted(present - set(ordered))


def read_program(name, text):
    """One program's record: {"name", "entries", "errors"}; every line of `text`
    is either an entry or named in an entry of its own with an "error"."""
    row = ROWS.get(name)
    if row is None:
        entries, errors = [], ["no row in the output-check table"]
    else:
        entries, errors = read_values(row, text)
        entries = [dict(entry) for entry in entries]
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    parsed = {entry["line"] for entry in entries}
    for number, line in enumerate(lines, start=1):
        if number in parsed:
            continue
        mine = [error for error in errors if f"line {number} " in error or f"line {number}:" in error]
        if mine or row is None:
            reason = (mine or errors)[0]
        elif errors:
            reason = f"not read, the table's walk stopped before it: {errors[0]}"
        else:
            reason = "the output-check table reads no value from it"
            errors.append(f"line {number} {line!r}: {reason}")
        entries.append({"line": number, "name": "", "label": line, "values": [], "error": reason})
    entries.sort(key=lambda entry: entry["line"])
    return {"name": name, "entries": entries, "errors": [f"{name}: {error}" for error in errors]}


def read_folder(folder):
    """Records of every program in a results folder, in catalogue order."""
    records = []
    for name in program_names(folder):
        records.append(read_program(name, results.read_output(results.inside(folder, name + ".txt"))))
    return records


def csv_text(records):
    """One row per value (a line without values: one row with none), and one per
    line that did not parse, with its reason in the last column."""
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(["program", "line", "name", "label", "field", "value", "type", "error"])
    for record in records:
        for entry in record["entries"]:
            head = [record["name"], entry["line"], entry["name"], entry["label"]]
            if entry.get("error") or not entry["values"]:
                writer.writerow(head + ["", "", "", entry.get("error", "")])
            for field, value in enumerate(entry["values"], start=1):
                writer.writerow(head + [field, value, type(value).__name__, ""])
        if not record["entries"] and record["errors"]:
            writer.writerow([record["name"], "", "", "", "", "", "", record["errors"][0]])
    return out.getvalue()


def write(folder):
    """Writes values.json and values.csv for a results folder; reports every line
    that did not parse on standard error and returns those reports."""
    records = read_folder(folder)
    errors = [error for record in records for error in record["errors"]]
    document = {"programs": records, "errors": errors}
    write_whole(os.path.join(folder, "values.json"), json.dumps(document, indent=1) + "\n")
    write_whole(os.path.join(folder, "values.csv"), csv_text(records))
    for error in errors:
        print(f"values: {folder}: {error}", file=sys.stderr)
    return errors


def write_all(folder):
    """write() for a results folder, or for each desktop of a matrix run."""
    folders = [path for _, path in results.desktops(folder)] if results.is_matrix(folder) else [folder]
    errors = []
    for each in folders:
        errors += write(each)
    return errors


def main(argv):
    if len(argv) != 1 or not os.path.isdir(argv[0]):
        print("usage: python3 -m runner.values DIR", file=sys.stderr)
        return 2
    try:
        return 1 if write_all(argv[0]) else 0
    except results.FolderError as error:
        print(f"values: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
