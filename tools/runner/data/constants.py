"""`probes constants`: the values a port may hard-code, and what the others follow.

    probes constants RESULTS... [--out DIR] [--mixed-commits]

RESULTS is one results folder, several, or a matrix run's root (its desktops).
Every value of every program is set side by side across those desktops (by its
key, runner/values.py) and written three ways:

  constants.json  every value with its unit and kind: a constant (or a value that
                  is merely the same on these desktops) typed, a varying one per
                  desktop with the settings it follows (theme, font, scale, ...);
                  and the desktops, with their settings, it was measured on;
  constants.csv   the same as a table, one row per key;
  constants.h     a C++17 header: one constexpr per value that is the same on
                  every desktop, in a namespace per program, its unit in a comment;
                  and the values that follow the theme alone, per desktop.

Every value of a program that failed on any of the desktops is left out, and the
three files and the command say so. Desktops measured by different commits of
the suite are refused unless --mixed-commits accepts them; each desktop's commit
is then a setting its values may follow.

A value is called constant only when the desktops differ in theme, font and scale;
on fewer it is "the same on these N desktops" (runner/value_table.py). The files
go into the first folder given (the matrix root for a matrix run), or into --out
DIR (a new folder, or one that holds nothing but such files); nothing is written
anywhere else, and each file appears whole or not at all.
"""
import csv
import io
import json
import os
import re
import sys

from . import results, value_table, values
from .commands import Usage, guarded
from .units import UNITS

SCHEMA = "probes-constants"
# 2: values of programs that failed on a desktop are "left out" (with where and why);
# the desktops' suite commits; colours with alpha ("#rrggbbaa", and `Colour` in the
# header); one C++ type per unit, flags bool, names without a "_value" suffix, and
# values that follow the theme alone per desktop in the header.
VERSION = 2
FILES = results.CONSTANTS  # constants.csv, constants.json, constants.h
USAGE = ("usage: probes constants RESULTS... [--out DIR] [--mixed-commits]  (results folders, or a "
         "matrix run's root; writes constants.json, constants.csv and constants.h; --mixed-commits "
         "accepts desktops measured by different commits of the suite, marked)")
MAX_FOLDERS = results.MAX_DESKTOPS


class Side:
    """One desktop's values: its name, folder, programs' values and settings."""

    def __init__(self, name, folder):
        self.name = name
        self.folder = folder
        self.desktop = results.describe_desktop(folder)
        self.suite = results.read_run(folder).suite
        self.settings = value_table.settings_of(self.desktop)
        self.values = values.read_folder(folder)


def check_commits(sides, accept):
    """Refuses desktops measured by different commits of the suite unless `accept`;
    accepted, each desktop's commit becomes a setting a value may follow."""
    mixed = results.refuse_mixed_commits([(side.name, side.folder) for side in sides], accept)
    for side, (_, text) in zip(sides, mixed):
        side.settings["suite"] = text
    return bool(mixed)


def leave_out_failed(sides, table):
    """Marks every value of a program that failed on any desktop "left out", with
    where and why (row["failed_on"]); returns {program: [(desktop, reason)]}."""
    failed = value_table.failed_programs(sides)
    for row in table:
        if row["program"] in failed:
            row["state"] = "left out"
            row["failed_on"] = failed[row["program"]]
            row["follows"], row["may_follow"] = [], []
            row["low"] = row["high"] = row["low_desktop"] = row["high_desktop"] = ""
    return failed


def failed_text(failures):
    return "failed on " + ", ".join(f"{desktop} ({reason})" for desktop, reason in failures)


def sides_of(folders):
    """The desktops of the folders given: a matrix root's, or one per folder."""
    if len(folders) == 1 and results.is_matrix(folders[0]):
        return [Side(name, path) for name, path in results.desktops(folders[0])]
    sides, taken = [], set()
    for folder in folders:
        if results.is_matrix(folder):
            raise Usage(f"probes constants: '{folder}' is a matrix run's root; give it alone, "
                        "or name its desktop folders")
        if not results.is_run(folder):
            raise Usage(f"probes constants: '{folder}' is not a results folder of probes run")
        name = os.path.basename(os.path.normpath(folder)) or "results"
        unique, count = name, 1
        while unique in taken:
            count += 1
            unique = f"{name}-{count}"
        taken.add(unique)
        sides.append(Side(unique, folder))
    return sides


# ---------------------------------------------------------------------------
# The three files.

def _typed(row):
    """The fields of a value that is the same everywhere: its value (and a colour's
    channels and alpha) as the first desktop has it."""
    entry = next(entry for entry in row["entries"] if entry is not None)
    found = {"value": entry.get("value")}
    for extra in ("channels", "alpha"):
        if extra in entry:
            found[extra] = entry[extra]
    return found


def document(sides, table):
    proven, missing = value_table.proves_constants(sides)
    note = ("the desktops differ in theme, font and scale: a value the same on all of them is a constant"
            if proven else
            f"the desktops do not differ in {' and '.join(missing)}: a value the same on all of them is "
            f"only the same on these {len(sides)} desktop{'s' if len(sides) != 1 else ''}, not proven "
            "constant")
    items = []
    for row in table:
        item = {"key": row["key"], "unit": row["unit"], "kind": row["kind"], "state": row["state"]}
        if row["state"] == "left out":
            item["failed_on"] = {desktop: reason for desktop, reason in row["failed_on"]}
        elif row["state"] != "varies":
            item.update(_typed(row))
        else:
            item["values"] = {side.name: value for side, value in zip(sides, row["values"])
                              if value is not value_table.ABSENT}
            item["follows"] = row["follows"]
            if row["may_follow"]:
                item["may_follow"] = row["may_follow"]
            if row["absent"]:
                item["absent_on"] = row["absent"]
            if row["low_desktop"]:
                item.update(low=row["low"], low_desktop=row["low_desktop"], high=row["high"],
                            high_desktop=row["high_desktop"])
        items.append(item)
    failed = value_table.failed_programs(sides)
    mixed = len({side.settings.get("suite") for side in sides}) > 1
    return {"schema": SCHEMA, "version": VERSION, "proven": proven, "note": note,
            "mixed_commits": mixed,
            "desktops": [{"name": side.name, "platform": side.settings.get("platform"),
                          "suite": _suite_of(side), "settings": side.settings}
                         for side in sides],
            "left_out": [{"program": program, "failed_on": {desktop: reason for desktop, reason in failures}}
                         for program, failures in failed.items()],
            "units": {unit: description for unit, (_, description) in UNITS.items()},
            "values": items}


def _suite_of(side):
    """run.json's suite of a desktop (the report's desktops do not keep it)."""
    if hasattr(side, "suite"):
        return side.suite
    return results.read_run(side.folder).suite if getattr(side, "folder", None) else None


def csv_text(sides, table):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(["key", "state", "value", "unit", "kind", "follows", "low", "low desktop", "high",
                     "high desktop"] + [side.name for side in sides])
    for row in table:
        if row["state"] == "left out":
            writer.writerow([row["key"], "left out: " + failed_text(row["failed_on"]), "", row["unit"] or "",
                             row["kind"], "", "", "", "", ""] + [""] * len(sides))
            continue
        same = row["state"] != "varies"
        writer.writerow([row["key"], value_table.state_text(row, len(sides)),
                         values.value_text(_typed(row) | {"kind": row["kind"]}) if same else "",
                         row["unit"] or "", row["kind"], value_table.follows_text(row),
                         value_table.value_text(row["low"]), row["low_desktop"],
                         value_table.value_text(row["high"]), row["high_desktop"]]
                        + [value_table.value_text(value) for value in row["values"]])
    return out.getvalue()


CPP_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char
char8_t char16_t char32_t class compl concept const consteval constexpr constinit const_cast
continue co_await co_return co_yield decltype default delete do double dynamic_cast else enum
explicit export extern false float for friend goto if inline int long mutable namespace new
noexcept not not_eq nullptr operator or or_eq private protected public register
reinterpret_cast requires return short signed sizeof static static_assert static_cast struct
switch template this thread_local throw true try typedef typeid typename union unsigned using
virtual void volatile wchar_t while xor xor_eq""".split())


def identifier(text):
    """A C++ identifier made of a key's parts: letters, digits and single _, never
    a keyword, never reserved (no leading _, no __), never starting with a digit."""
    name = re.sub(r"_+", "_", re.sub(r"[^A-Za-z0-9]", "_", text)).strip("_") or "value"
    if name[0].isdigit():
        name = "v" + name
    if name in CPP_KEYWORDS:
        name += "_"
    return name


def cpp_string(text):
    """A C++ string literal of `text` (UTF-8): printable ASCII as itself, every other
    byte as a three-digit octal escape (which no following character can extend)."""
    out = []
    for byte in str(text).encode("utf-8"):
        char = chr(byte)
        if char in '"\\':
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7F and char != "?":
            out.append(char)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def _comment(text):
    """Text safe inside a // comment: one line, no trailing backslash."""
    return " ".join(str(text).split()).replace("\\", "/")


# Units whose numbers are fractions by nature: written as double whatever one
# desktop printed (10 points and 10.5 points are both points).
DOUBLE_UNITS = ("pt", "factor", "m", "ohm", "rad", "dB")
INT32 = 2 ** 31 - 1
# The words a flag prints for "no"; every other word it prints means yes.
FLAG_NO = ("", "0", "no", "false", "off", "hidden", "none")


def _cpp_number(value, unit=None):
    """(C++ type, literal) of a number of `unit`; (None, None) for one C++ has no
    literal for. Integers beyond 32 bits are std::int64_t."""
    if isinstance(value, bool):
        value = int(value)
    if isinstance(value, int) and unit not in DOUBLE_UNITS:
        return ("std::int64_t", f"INT64_C({value})") if abs(value) > INT32 else ("int", str(value))
    number = float(value)
    if number != number or number in (float("inf"), float("-inf")):
        return None, None
    text = repr(number)
    return "double", text if any(c in text for c in ".e") else text + ".0"


def flag_value(value):
    """A printed flag as true or false."""
    return str(value).strip().lower() not in FLAG_NO


def colour_parts(typed):
    """(red, green, blue, alpha 0-255) of a colour's typed fields."""
    value = typed["value"]
    channels = typed.get("channels") or [int(value[i:i + 2], 16) for i in (1, 3, 5)]
    alpha = values.alpha_255(typed["alpha"]) if typed.get("alpha") is not None else 255
    return (*channels, alpha)


COLOUR_TYPE = ["// A colour: its channels and alpha, 0-255 each (alpha 255 is opaque).",
               "struct Colour {", "    std::uint8_t red, green, blue, alpha;", "};"]


def _declaration(name, row, typed):
    """The C++ lines of one value, or a comment saying why it has none."""
    value, kind, unit = typed["value"], row["kind"], row["unit"] or "no unit"
    what = f"// {_comment(row['key'])} ({unit})"
    if value is None:
        return [f"{what}: printed no value"]
    if kind == "colour":
        parts = colour_parts(typed)
        literal = ", ".join(f"0x{part:02x}" for part in parts)
        return [f"constexpr Colour {name}{{{literal}}};  {what} {value}"]
    if kind == "flag":
        return [f"constexpr bool {name} = {'true' if flag_value(value) else 'false'};  {what} "
                f"printed {_comment(repr(value))}"]
    if kind == "number":
        ctype, literal = _cpp_number(value, row["unit"])
        if ctype is None:
            return [f"{what}: {value!r}, which C++ has no literal for"]
        return [f"constexpr {ctype} {name} = {literal};  {what}"]
    if kind == "text":
        return [f"constexpr const char* {name} = {cpp_string(value)};  {what}"]
    if kind == "list" and value:
        if all(isinstance(item, str) for item in value):
            items = ", ".join(cpp_string(item) for item in value)
            return [f"constexpr const char* {name}[] = {{{items}}};  {what}"]
        numbers = [_cpp_number(item, row["unit"]) for item in value if item is not None]
        if len(numbers) == len(value) and all(ctype for ctype, _ in numbers):
            types = {ctype for ctype, _ in numbers}
            ctype = "double" if "double" in types else ("std::int64_t" if "std::int64_t" in types else "int")
            items = ", ".join(_cpp_number(float(item) if ctype == "double" else item, row["unit"])[1]
                              if ctype != "std::int64_t" else f"INT64_C({item})" for item in value)
            return [f"constexpr {ctype} {name}[] = {{{items}}};  {what}"]
    if kind == "runs" and value:
        items = ", ".join(f"{{{a}, {b}, 0x{colour[1:]}}}" for a, b, colour in value)
        return [f"constexpr std::int64_t {name}[][3] = {{{items}}};  {what} first, last, 0xrrggbb"]
    return [f"{what}: an empty {kind}"]


# Fields named for no more than being there: a line's only value, its only colour.
FILLER_FIELDS = ("value", "colour")


def value_name(key):
    """The C++ name of a key's value in its program's namespace: LINE_FIELD, or
    LINE alone for a line's only value or colour."""
    _, line, field = key.split("/")
    return identifier(line if field in FILLER_FIELDS else f"{line}_{field}")


def follows_theme_only(row):
    return row["state"] == "varies" and row["follows"] == ["theme"] and not row["may_follow"]


def _namespaces(rows, typed_of, indent=""):
    """The program namespaces of `rows`, each value declared with typed_of(row)."""
    lines, by_program, taken_namespaces = [], {}, set()
    for row in rows:
        by_program.setdefault(row["program"], []).append(row)
    for program, program_rows in by_program.items():
        namespace = identifier(program)
        while namespace in taken_namespaces:
            namespace += "_"
        taken_namespaces.add(namespace)
        lines += ["", f"namespace {namespace} {{"]
        taken = set()
        for row in program_rows:
            name = value_name(row["key"])
            unique, count = name, 1
            while unique in taken:
                count += 1
                unique = f"{name}_{count}"
            taken.add(unique)
            lines += _declaration(unique, row, typed_of(row))
        lines.append(f"}}  // namespace {namespace}")
    return [indent + line if line else line for line in lines]


def header_text(sides, table, left_out=None):
    proven, missing = value_table.proves_constants(sides)
    lines = ["// Nerix look and layout values, as the probe suite measured them (probes constants).",
             f"// Measured on {len(sides)} desktop{'s' if len(sides) != 1 else ''}:"]
    for side in sides:
        settings = ", ".join(f"{name} {value}" for name, value in side.settings.items() if value)
        lines.append(f"//   {_comment(side.name)}: {_comment(settings) or 'no desktop.txt'}")
    if proven:
        lines.append("// They differ in theme, font and scale, so every value in nerix_probes::PROGRAM is a "
                     "constant.")
    else:
        lines.append(f"// They do not differ in {' and '.join(missing)}: every value in nerix_probes::PROGRAM is "
                     "the same on these desktops, not proven constant.")
    lines += ["// Values that follow the theme alone are in nerix_probes::desktops::DESKTOP::PROGRAM, per "
              "desktop;", "// every other value that varies is in constants.json and constants.csv."]
    for program, failures in (left_out or {}).items():
        where = ", ".join(f"{desktop} ({reason})" for desktop, reason in failures)
        lines.append(f"// Left out: every value of {_comment(program)}, which failed on {_comment(where)}.")
    lines += ["#pragma once", "", "#include <cstdint>", "", "namespace nerix_probes {", ""] + COLOUR_TYPE
    lines += _namespaces([row for row in table if row["state"] in ("constant", "same")], _typed)
    themed = [row for row in table if follows_theme_only(row)]
    if themed:
        lines += ["", "namespace desktops {"]
        taken = set()
        for index, side in enumerate(sides):
            namespace = identifier(side.name)
            while namespace in taken:
                namespace += "_"
            taken.add(namespace)
            present = [row for row in themed if row["entries"][index] is not None]
            lines += ["", f"// {_comment(side.name)}: theme {_comment(side.settings.get('theme') or '?')}",
                      f"namespace {namespace} {{"]
            lines += _namespaces(present, lambda row, index=index: _typed_at(row, index), "")
            lines.append(f"}}  // namespace {namespace}")
        lines += ["", "}  // namespace desktops"]
    lines += ["", "}  // namespace nerix_probes", ""]
    return "\n".join(lines)


def _typed_at(row, index):
    """The typed fields of a value as one desktop has it."""
    entry = row["entries"][index]
    found = {"value": entry.get("value")}
    for extra in ("channels", "alpha"):
        if extra in entry:
            found[extra] = entry[extra]
    return found


# ---------------------------------------------------------------------------
# The command.

def out_folder(folders, out):
    """Where the files go: --out DIR, made when missing, refused when it holds
    anything but these files (unless it is the first folder given, where they go
    anyway); else the first folder given."""
    if out is None:
        return folders[0]
    if os.path.islink(out):
        raise Usage(f"probes constants: --out {out} is a symbolic link; name the folder itself")
    if os.path.exists(out):
        if not os.path.isdir(out):
            raise Usage(f"probes constants: --out {out} is not a folder")
        if os.path.realpath(out) != os.path.realpath(folders[0]):
            foreign = sorted(set(os.listdir(out)) - set(FILES))
            if foreign:
                raise Usage(f"probes constants: --out {out} holds {foreign[0]}, which is no constants "
                            "file; name a new or empty folder")
        return out
    parent = os.path.dirname(os.path.abspath(out))
    if not os.path.isdir(parent):
        raise Usage(f"probes constants: --out {out} cannot be made: {parent} is no folder")
    try:
        os.mkdir(out)
    except OSError as error:
        raise results.ResultsError(f"cannot make {out}: {error.strerror or error}") from None
    return out


def write(folder, sides, table=None):
    """Writes the three files into `folder`; returns their paths."""
    table = value_table.rows(sides) if table is None else table
    left_out = leave_out_failed(sides, table)
    written = []
    for name, text in (("constants.json", json.dumps(document(sides, table), indent=1) + "\n"),
                       ("constants.csv", csv_text(sides, table)),
                       ("constants.h", header_text(sides, table, left_out))):
        path = os.path.join(folder, name)
        if os.path.islink(path):
            raise results.FolderError(f"{path} is a symbolic link; not written through")
        results.write_whole(path, text)
        written.append(path)
    return written


def parse(argv):
    folders, out, mixed = [], None, False
    words = list(argv)
    while words:
        word = words.pop(0)
        if word == "--mixed-commits":
            mixed = True
        elif word == "--out":
            if not words:
                raise Usage("probes constants: --out needs a folder")
            out = words.pop(0)
        elif word.startswith("-"):
            raise Usage(f"probes constants: unknown option {word}\n{USAGE}")
        else:
            folders.append(word)
    if not folders:
        raise Usage(USAGE)
    if len(folders) > MAX_FOLDERS:
        raise Usage(f"probes constants: at most {MAX_FOLDERS} folders")
    for folder in folders:
        if not os.path.isdir(folder):
            raise Usage(f"probes constants: no folder '{folder}'")
    return folders, out, mixed


def main(argv):
    folders, out, mixed = parse(argv)
    sides = sides_of(folders)
    check_commits(sides, mixed)
    folder = out_folder(folders, out)
    with results.Lock(folder):
        table = value_table.rows(sides)
        left_out = leave_out_failed(sides, table)
        paths = write(folder, sides, table)
    counts = {}
    for row in table:
        counts[row["state"]] = counts.get(row["state"], 0) + 1
    states = ", ".join(f"{count} {value_table.state_text({'state': state}, len(sides))}"
                       for state, count in counts.items())
    print(f"{len(table)} values on {len(sides)} desktop{'s' if len(sides) != 1 else ''}: {states}")
    for program, failures in left_out.items():
        print(f"  left out: every value of {program}, which {failed_text(failures)}")
    if len({side.settings.get("suite") for side in sides}) > 1:
        print("  marked: the desktops were measured by different commits of the suite (setting 'suite')")
    for path in paths:
        print(f"  {path}")
    return 0


def command(argv):
    return guarded("constants", main, argv)


if __name__ == "__main__":
    sys.exit(command(sys.argv[1:]))
