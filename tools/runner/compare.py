"""Compares two results folders of `./probes run` (or two matrix runs, desktop by
desktop, or two desktop subfolders).

    probes compare A B

A one-screen summary comes first, then the details: for each program whose output
differs, the differing lines with every number that changed and its difference,
for example `General box  412 -> 418 (+6)`. A program that failed on either side
(its verdict in run.json) is reported as failed, never as identical. Exit status:
0 when every program's output is identical, 1 when anything differs, failed or is
missing on one side, 2 on bad arguments or a folder that is not whole (a missing or
damaged run.json or summary.txt, named in the error).
"""
import difflib
import os
import re
import sys

from . import results
from .results import FolderError
from .verdicts import escaped

NUMBER = re.compile(r"#[0-9A-Fa-f]{6}\b|-?\d+(?:\.\d+)?")


class Usage(Exception):
    pass


def read_lines(path):
    return results.read_output(path).split("\n")


def format_number(value):
    return f"{value:+d}" if isinstance(value, int) else f"{value:+.6g}"


def parse_number(text):
    return float(text) if "." in text else int(text)


def changed_line(a, b):
    """`a` with each number that differs in `b` written as `x -> y (+d)`, or None
    when the two lines differ in more than their numbers."""
    if NUMBER.sub("\0", a) != NUMBER.sub("\0", b):
        return None
    numbers_b = NUMBER.findall(b)
    pieces, at = [], 0
    for index, match in enumerate(NUMBER.finditer(a)):
        pieces.append(a[at:match.start()])
        x, y = match.group(), numbers_b[index]
        if x == y:
            pieces.append(x)
        elif x.startswith("#"):
            pieces.append(f"{x} -> {y}")
        else:
            difference = parse_number(y) - parse_number(x)
            pieces.append(f"{x} -> {y} ({format_number(difference)})")
        at = match.end()
    pieces.append(a[at:])
    return "".join(pieces)


def line_differences(lines_a, lines_b):
    """Readable lines for every difference between two outputs."""
    out = []
    matcher = difflib.SequenceMatcher(a=lines_a, b=lines_b, autojunk=False)
    for tag, a0, a1, b0, b1 in matcher.get_opcodes():
        if tag == "equal":
            continue
        paired = min(a1 - a0, b1 - b0) if tag == "replace" else 0
        for offset in range(paired):
            a, b = lines_a[a0 + offset], lines_b[b0 + offset]
            merged = changed_line(a, b)
            if merged is not None:
                out.append(f"  {a0 + offset + 1:4d}: {escaped(merged)}")
            else:
                out.append(f"  {a0 + offset + 1:4d}- {escaped(a)}")
                out.append(f"  {b0 + offset + 1:4d}+ {escaped(b)}")
        for index in range(a0 + paired, a1):
            out.append(f"  {index + 1:4d}- {escaped(lines_a[index])}")
        for index in range(b0 + paired, b1):
            out.append(f"  {index + 1:4d}+ {escaped(lines_b[index])}")
    return out


def compare_folders(a, b, title, summary, details):
    """Compares two run folders, read whole; returns True when all outputs are identical."""
    record_a, record_b = results.read_run(a), results.read_run(b)
    outputs_a, outputs_b = results.outputs(a, record_a), results.outputs(b, record_b)
    desktop_a, desktop_b = results.describe_desktop(a), results.describe_desktop(b)
    desktop_changes = [f"{key}: {desktop_a.get(key, '(none)')} -> {desktop_b.get(key, '(none)')}"
                       for key in sorted(set(desktop_a) | set(desktop_b))
                       if desktop_a.get(key) != desktop_b.get(key)]
    failed_a = {entry.name: entry.reason for entry in record_a.failures()}
    failed_b = {entry.name: entry.reason for entry in record_b.failures()}
    identical, failed, rows = 0, 0, []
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
        differences = line_differences(lines_a, lines_b)
        changed = sum(1 for line in differences if not line[6:7] == "+")
        rows.append(f"  differs       {name} ({changed} line{'s' if changed != 1 else ''})")
        details.append(f"-- {title}{name}")
        details.extend(differences)
    prefix = f"{title.rstrip('/')}: " if title else ""
    missing = sum(1 for row in rows if row.startswith("  missing"))
    if rows:
        summary.append(f"{prefix}{identical} identical, {len(rows) - missing - failed} differ, "
                       f"{missing} missing" + (f", {failed} failed" if failed else ""))
    else:
        summary.append(f"{prefix}all {identical} identical")
    summary.extend(f"  desktop  {escaped(change)}" for change in desktop_changes)
    summary.extend(rows)
    return not rows


def main(argv):
    if len(argv) != 2:
        raise Usage("usage: probes compare A B  (two results folders)")
    for folder in argv:
        if not os.path.isdir(folder):
            raise Usage(f"probes compare: no folder '{folder}'")
    a, b = argv
    summary, details = [f"A: {a}", f"B: {b}"], []
    matrices = [results.is_matrix(folder) for folder in (a, b)]
    if not any(matrices):
        same = compare_folders(a, b, "", summary, details)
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
            same &= compare_folders(desktops_a[name], desktops_b[name], f"{name}/", summary, details)
    print("\n".join(summary))
    if details:
        print()
        print("\n".join(details))
    return 0 if same else 1


def command(argv):
    try:
        return main(argv)
    except Usage as usage:
        print(usage, file=sys.stderr)
        return 2
    except FolderError as error:
        print(f"probes compare: {error}", file=sys.stderr)
        return 2
