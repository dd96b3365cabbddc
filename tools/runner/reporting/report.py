"""`probes report`: DIR/report.html, a static page that opens from disk.

    probes report DIR          one results folder, or a matrix run's root
    probes report DIR DIR2     two results folders, DIR2 against DIR
    ... --port FILE            a port's own values beside the run's (the file
                               `probes compare` reads), each judged against the
                               first desktop; and its pictures of the windows,
                               PNG files beside it named as the first desktop's

The values view comes first: every value by its key across the desktops, with its
unit, whether it is constant, what a varying one follows and its range
(runner/reporting/page_values.py); at a matrix run's root the same goes to constants.json,
constants.csv and constants.h. Then the desktop, a search and filters, a table of
programs (verdict, time, line count), and per program a section, folded unless the
program failed or differs, with its output and pictures. With two desktops (two
folders, or a matrix run, where every desktop is set against the first) each
program also gets the two pictures side by side, their difference with the changed
pixels in magenta (see differences.py), an onion skin to fade one into the other
and the changed numbers as `probes compare` gives them; failed programs come first,
then those that differ. Every picture shows its window's widget boxes, and between
two desktops those that moved or changed size (boxes.py, page_boxes.py).

A folder is read whole or refused, and nothing outside the folders given (and the
port's file) is read or written. Difference pictures are written beside the page, in DIR/report-diff/.
"""
import os
import shutil
import sys
import time

from .. import catalog
from ..data import compare, constants, results, value_table, values
from . import differences, page as html, page_values, pictures
from ..running import options
from ..data.commands import Usage, guarded


class Side:
    """One desktop's results folder, read whole (its values by read_values(), so
    that they are read while the pictures are compared)."""

    def __init__(self, name, folder):
        self.name = name
        self.folder = folder
        desktop = os.path.join(folder, results.DESKTOP)
        self.desktop = results.read_text(desktop) if os.path.isfile(desktop) else None
        self.record = results.read_run(folder)
        self.programs = self.record.by_name()
        self.started = self.record.started
        self.outputs = {name: results.read_output(path)
                        for name, path in results.outputs(folder, self.record).items()}
        self.pictures = _pictures_of(folder, self.programs)
        self.values, self.values_error = None, "not read yet"
        self.settings = value_table.settings_of(results.describe_desktop(folder))
        # Its pictures are in device pixels, this many to an application pixel.
        scale = dict(self.desktop_pairs()).get("scale", "1")
        self.scale = int(scale) if scale in [str(n) for n in range(1, options.LARGEST_SCALE + 1)] else 1

    def read_values(self):
        # Read afresh from the outputs with today's table, never from a values.json
        # that the folder may hold from another version.
        self.values, self.values_error = values.read_folder(self.folder), ""

    def desktop_pairs(self):
        return [tuple(line.partition(": ")[::2]) for line in (self.desktop or "").splitlines()]

    def stderr(self, name):
        path = results.inside(self.folder, name + ".stderr")
        return results.read_output(path) if os.path.isfile(path) else ""


def _pictures_of(folder, programs):
    """{program: [picture paths in order]} for the run's programs only."""
    found = {}
    for program, paths in pictures.picture_files(folder).items():
        if program in programs:
            found[program] = [results.inside(folder, os.path.basename(path)) for path in paths]
    return found


def sides_of(folders):
    """The desktops a report is about, the first one the baseline; and whether they
    are a matrix run's."""
    if len(folders) == 1 and results.is_matrix(folders[0]):
        return [Side(name, path) for name, path in results.desktops(folders[0])], True
    for folder in folders:
        if not results.is_run(folder):
            raise Usage(f"probes report: '{folder}' is not a results folder of probes run "
                        + ("nor a matrix run's root" if len(folders) == 1
                           else "(for a matrix run, name one of its desktop folders)"))
    if len(folders) == 1:
        return [Side(os.path.basename(os.path.normpath(folders[0])), folders[0])], False
    return [Side(f"{name}: {os.path.basename(os.path.normpath(folder))}", folder)
            for name, folder in zip("AB", folders)], False


def _file_name(text):
    return "".join(c if c.isalnum() or c in "._-" else "_" for c in text).lstrip(".") or "_"


USAGE = ("usage: probes report DIR [DIR2] [--port FILE] [--mixed-commits]  (a results folder or a "
         "matrix run's root; with DIR2, two results folders; with --port, a port's own values beside "
         "them; --mixed-commits accepts desktops measured by different commits of the suite, marked)")


def read_port(path):
    """The port file's (key, value) pairs, read as `probes compare` reads them."""
    try:
        return compare.read_port(path)
    except compare.PortError as error:
        raise Usage(f"probes report: {path}: {error}") from None


def build(folders, port=None, mixed_commits=False):
    """Writes the report, with the port's values when `port` names its file; returns
    (path of report.html, notes for standard error). Desktops measured by different
    commits of the suite are refused, or with `mixed_commits` marked (their commit a
    setting values may follow)."""
    pairs = read_port(port) if port is not None else None
    sides, matrix = sides_of(folders)
    out = folders[0]
    mixed = constants.check_commits(sides, mixed_commits)
    programs = catalog.load()
    kinds = {program.name: program for program in programs}
    names = [program.name for program in programs
             if any(program.name in side.outputs or program.name in side.programs for side in sides)]
    known = set(names)
    names += sorted({name for side in sides for name in list(side.outputs) + list(side.programs)} - known)

    # Earlier difference pictures are replaced, never mixed with these.
    diff_root = os.path.join(out, results.REPORT_DIFF)
    if os.path.islink(diff_root):
        raise results.FolderError(f"{diff_root} leads out of {out}")
    if os.path.isdir(diff_root):
        shutil.rmtree(diff_root)
    base = sides[0]
    compared = [(name, index) for name in names for index in range(1, len(sides))]
    jobs = [(name, base, sides[index], os.path.join(diff_root, _file_name(sides[index].name)))
            for name, index in compared]
    with differences.Comparison(jobs) as comparison:
        # While the workers compare: the values, their table and the page's start.
        for side in sides:
            side.read_values()
        page = html.Page(out)
        title = "Probe report: " + (", ".join(side.name for side in sides))
        html.head(page, title)
        page.add("<p>" + " &middot; ".join(f"{html.e(side.name)}: <code>{html.e(os.path.abspath(side.folder))}</code>"
                                             + (f" started {html.e(side.started)}" if side.started else "")
                                             for side in sides) + "</p>")
        page.add("<p><a href='#values-section'>values</a> &middot; <a href='#desktop-section'>desktop</a> "
                 "&middot; <a href='#programs'>summary</a> &middot; <a href='#programs-section'>programs</a></p>")
        table = value_table.rows(sides)
        page_values.values_section(page, sides, table,
                                   page_values.Port(port, pairs, sides, table) if port is not None else None)
        found = dict(zip(compared, comparison.results()))  # (program, side index) -> ProgramDifference
    notes = [f"{side.name}: values not read ({side.values_error})" for side in sides if side.values is None]
    if mixed:
        notes.append("the desktops were measured by different commits of the suite: marked as the setting 'suite'")

    def rank(name):
        """Failed programs first, then those whose output differs, then those whose
        pictures only differ, then the rest, each in the catalogue's order."""
        each = [found[(name, index)] for index in range(1, len(sides))]
        if html.verdict_of(sides, name) == "failed":
            return 0
        return {"lines": 1, "pictures": 2, "none": 3}[html.difference_of(each)]
    # A port's pictures: files named as the first desktop's, beside its port file.
    port_pictures = (differences.PortPictures(os.path.dirname(os.path.abspath(port)), base, names,
                                              os.path.join(diff_root, "port+"))
                     if port is not None else None)
    order = {name: position for position, name in enumerate(names)}
    names.sort(key=lambda name: (rank(name), order[name]))

    page.add("<div id='desktop-section'></div>")
    html.desktops(page, sides)
    html.tools(page, sides, names)
    html.programs_table(page, sides, names, kinds, found)
    page.add("<h2 id='programs-section'>Programs</h2>")
    for name in names:
        html.program_section(page, sides, name, kinds.get(name), found, port_pictures)
    html.tail(page)

    path = os.path.join(out, results.REPORT)
    results.write_whole(path, page.text())
    if matrix:
        constants.write(out, sides, table)
    return path, notes


def parse(argv):
    """(folders, the port's file or None, mixed commits accepted) of `probes report ARGUMENTS`."""
    folders, port, mixed_commits, words = [], None, False, list(argv)
    while words:
        word = words.pop(0)
        if word == "--port" and words and port is None:
            port = words.pop(0)
        elif word == "--mixed-commits":
            mixed_commits = True
        elif word.startswith("-"):
            raise Usage(USAGE)
        else:
            folders.append(word)
    if not 1 <= len(folders) <= 2:
        raise Usage(USAGE)
    return folders, port, mixed_commits


def main(argv):
    folders, port, mixed_commits = parse(argv)
    for folder in folders:
        if not os.path.isdir(folder):
            raise Usage(f"probes report: no folder '{folder}'")
    start = time.monotonic()
    with results.Lock(folders[0]):
        path, notes = build(folders, port, mixed_commits)
    for note in notes:
        print(f"probes report: {note}", file=sys.stderr)
    print(f"report in {path} ({time.monotonic() - start:.1f} s)")
    return 0


def command(argv):
    return guarded("report", main, argv)


if __name__ == "__main__":
    sys.exit(command(sys.argv[1:]))
