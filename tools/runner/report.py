"""The report page of a run: DIR/report.html, a static page that opens from disk.

    probes report DIR          one results folder, or a matrix run's root
    probes report DIR DIR2     two results folders, DIR2 against DIR

It shows the desktop, a table of programs (verdict, time, line count), and per
program its output and pictures. With two desktops (two folders, or a matrix run,
where every desktop is set against the first) each program also gets the two
pictures side by side, their difference with the changed pixels in magenta, an
onion skin to fade one into the other and the changed numbers as `probes compare`
gives them; programs that differ come first. With two desktops or more, a table of
every value across the desktops marks those that are the same on all of them
(constants) and gives the range of the others with the desktop of each extreme;
at a matrix run's root the same table goes to constants.csv.

Difference pictures are written beside the page, in DIR/report-diff/.
"""
import csv
import html
import io
import json
import os
import shutil
import sys
import time
import urllib.parse

from runner import catalog, compare, pictures, results, values

DIFF_FOLDER = "report-diff"


class Usage(Exception):
    pass


# ---------------------------------------------------------------------------
# Reading a results folder.

class Side:
    """One desktop's results folder."""

    def __init__(self, name, folder):
        self.name = name
        self.folder = folder
        self.desktop = _read_text(os.path.join(folder, "desktop.txt"))
        self.programs, self.started = _program_rows(folder)
        self.outputs = {}
        for name_ in os.listdir(folder):
            if name_.endswith(".txt") and name_ not in compare.NOT_OUTPUT:
                self.outputs[name_[:-4]] = _read_text(os.path.join(folder, name_))
        self.pictures = pictures.picture_files(folder)
        self.values, self.values_error = _values_of(folder)

    def desktop_pairs(self):
        pairs = []
        for line in (self.desktop or "").splitlines():
            key, _, value = line.partition(": ")
            pairs.append((key, value))
        return pairs


def _read_text(path):
    if not os.path.isfile(path):
        return None
    with open(path, encoding="utf-8", errors="replace") as file:
        return file.read()


def _program_rows(folder):
    """{program: {verdict, reason, status, lines, seconds}} from run.json, or from
    summary.txt when the run left none; and when the run started."""
    run = os.path.join(folder, "run.json")
    if os.path.isfile(run):
        with open(run, encoding="utf-8") as file:
            document = json.load(file)
        return {row["name"]: row for row in document.get("programs", [])}, document.get("started", "")
    rows, started = {}, ""
    for line in (_read_text(os.path.join(folder, "summary.txt")) or "").splitlines():
        if line.startswith("#"):
            started = line[1:].strip()
            continue
        words = line.split(None, 4)
        if len(words) < 4 or words[0] == "probe":
            continue
        name, status, lines, seconds = words[:4]
        note = words[4].strip() if len(words) > 4 else ""
        rows[name] = {
            "name": name,
            "status": int(status) if status.lstrip("-").isdigit() else None,
            "lines": int(lines) if lines.isdigit() else None,
            "seconds": float(seconds) if seconds.replace(".", "", 1).isdigit() else None,
            # A summary without verdicts: what it says is the exit status, or its note.
            "verdict": "failed" if note else f"exit {status}",
            "reason": note,
        }
    return rows, started


def _values_of(folder):
    """The values records of a folder (values.json, written first when missing),
    or None and why there are none."""
    path = os.path.join(folder, "values.json")
    try:
        if not os.path.isfile(path):
            values.write(folder)
        with open(path, encoding="utf-8") as file:
            return json.load(file)["programs"], ""
    except (ImportError, AttributeError, OSError, ValueError, KeyError) as error:
        return None, f"{type(error).__name__}: {error}"


def sides_of(folders):
    """The desktops a report is about, the first one the baseline."""
    if len(folders) == 1:
        desktops = values.desktops(folders[0])
        if desktops:
            return [Side(name, path) for name, path in desktops], True
        if not _is_results(folders[0]):
            raise Usage(f"probes report: '{folders[0]}' is neither a results folder of probes run "
                        "nor a matrix run's root")
        return [Side(os.path.basename(os.path.normpath(folders[0])), folders[0])], False
    for folder in folders:
        if not _is_results(folder):
            raise Usage(f"probes report: '{folder}' is not a results folder of probes run "
                        "(for a matrix run, name one of its desktop folders)")
    names = ["A", "B"]
    return [Side(f"{name}: {os.path.basename(os.path.normpath(folder))}", folder)
            for name, folder in zip(names, folders)], False


def _is_results(folder):
    return os.path.isfile(os.path.join(folder, "summary.txt")) or \
        os.path.isfile(os.path.join(folder, "run.json"))


# ---------------------------------------------------------------------------
# Comparing two desktops.

class PictureDifference:
    def __init__(self, number, path_a, path_b, diff_path, changed, error="", box=None):
        self.number = number
        self.box = box
        self.path_a, self.path_b, self.diff_path = path_a, path_b, diff_path
        self.changed = changed
        self.error = error


class ProgramDifference:
    """What differs in one program between the baseline and another desktop."""

    def __init__(self, name, base, other, diff_folder):
        text_a, text_b = base.outputs.get(name), other.outputs.get(name)
        self.missing = [side.name for side, text in ((base, text_a), (other, text_b)) if text is None]
        self.lines = []
        if not self.missing and text_a != text_b:
            self.lines = compare.line_differences(text_a.split("\n"), text_b.split("\n"))
        self.pictures = []
        shots_a, shots_b = base.pictures.get(name, []), other.pictures.get(name, [])
        for index in range(max(len(shots_a), len(shots_b))):
            path_a = shots_a[index] if index < len(shots_a) else None
            path_b = shots_b[index] if index < len(shots_b) else None
            self.pictures.append(_picture_difference(name, index + 1, path_a, path_b, diff_folder))

    @property
    def text_differs(self):
        return bool(self.missing or self.lines)

    @property
    def pictures_differ(self):
        return any(shot.changed != 0 for shot in self.pictures)


def _picture_difference(name, number, path_a, path_b, diff_folder):
    if not path_a or not path_b:
        return PictureDifference(number, path_a, path_b, None, None, "only on one side")
    try:
        changed, picture, box = pictures.difference(pictures.read_png(path_a), pictures.read_png(path_b))
    except (OSError, pictures.PictureError) as error:
        return PictureDifference(number, path_a, path_b, None, None, str(error))
    diff_path = None
    if changed:
        os.makedirs(diff_folder, exist_ok=True)
        diff_path = os.path.join(diff_folder, f"{name}.{number}.png")
        results.write_whole(diff_path, pictures.encode_png(*picture))
    return PictureDifference(number, path_a, path_b, diff_path, changed, box=box)


# ---------------------------------------------------------------------------
# Values across desktops.

# A value a desktop has no line for (a value may itself be None: an optional field).
ABSENT = object()


def value_table(sides):
    """Rows of every value across the desktops, in catalogue then line order:
    {program, line, name, label, field, values: [per side or None], state,
    low, low_desktop, high, high_desktop}; state is "constant" or "varies"."""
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
    rows = sorted(keyed.values(), key=lambda row: (order.get(row["program"], len(order)),
                                                   row["program"], row["line"], row["field"]))
    for row in rows:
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
    return rows


def constants_csv(sides, rows):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(["program", "line", "name", "label", "field", "state", "low", "low desktop",
                     "high", "high desktop"] + [side.name for side in sides])
    for row in rows:
        extremes = [_value_text(row["low"]), row["low_desktop"], _value_text(row["high"]), row["high_desktop"]] \
            if row["state"] == "varies" else ["", "", "", ""]
        writer.writerow([row["program"], row["line"], row["name"], row["label"], row["field"], row["state"]]
                        + extremes
                        + [_value_text(value) for value in row["values"]])
    return out.getvalue()


# ---------------------------------------------------------------------------
# The page.

STYLE = """
body { font: 14px/1.4 sans-serif; margin: 1em 2em; color: #222; background: #fff; }
h1 { font-size: 1.4em; } h2 { font-size: 1.2em; margin-top: 2em; border-bottom: 1px solid #ccc; }
h3 { font-size: 1.05em; }
table { border-collapse: collapse; margin: .5em 0; }
th, td { border: 1px solid #ddd; padding: 2px 6px; text-align: left; vertical-align: top; }
th { background: #f3f3f3; position: sticky; top: 0; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
td.verdict.failed, .failed-text { color: #b00020; }
td.verdict small { color: #555; }
tr.differs td:first-child { border-left: 4px solid #d0008f; }
pre { background: #f7f7f7; padding: 6px; overflow-x: auto; font-size: 12px; max-height: 40em; }
.row { display: flex; flex-wrap: wrap; gap: 12px; align-items: flex-start; }
figure { margin: 0; } figcaption { font-size: 12px; color: #555; }
img.shot { max-width: 640px; image-rendering: pixelated; border: 1px solid #ccc; display: block; }
.stack { position: relative; display: inline-block; }
.stack img.over { position: absolute; left: 0; top: 0; }
.desktop td.changed { background: #fff3c4; }
td.range { white-space: nowrap; }
td.constant { color: #11651f; } td.varies { color: #8a4b00; }
.note { color: #666; font-style: italic; }
#page-status { font-size: 12px; color: #555; margin-top: 3em; }
"""

# Collects every error the page meets (scripts, images that fail to load,
# console errors) and, once all is loaded, says how the page fared.
EARLY_SCRIPT = """
window.pageErrors = [];
window.addEventListener('error', function (event) {
  var target = event.target;
  window.pageErrors.push(target && target !== window && target.src ? 'cannot load ' + target.src
                         : String(event.message));
}, true);
(function () {
  var original = console.error;
  console.error = function () {
    window.pageErrors.push(Array.prototype.join.call(arguments, ' '));
    return original.apply(console, arguments);
  };
})();
"""

LATE_SCRIPT = """
document.addEventListener('input', function (event) {
  var slider = event.target;
  if (!slider.classList.contains('onion')) return;
  slider.parentNode.querySelector('img.over').style.opacity = slider.value / 100;
});
var filter = document.getElementById('value-filter');
var onlyVarying = document.getElementById('only-varying');
function filterValues() {
  var words = filter.value.toLowerCase();
  document.querySelectorAll('#values tbody tr').forEach(function (row) {
    var shown = (!onlyVarying.checked || row.dataset.state === 'varies') &&
                row.textContent.toLowerCase().indexOf(words) >= 0;
    row.style.display = shown ? '' : 'none';
  });
}
if (filter) { filter.addEventListener('input', filterValues); onlyVarying.addEventListener('change', filterValues); }
window.addEventListener('load', function () {
  var images = Array.prototype.slice.call(document.images);
  var broken = images.filter(function (image) { return !(image.complete && image.naturalWidth > 0); });
  var status = document.getElementById('page-status');
  status.dataset.images = images.length;
  status.dataset.broken = broken.length;
  status.dataset.errors = window.pageErrors.length;
  status.dataset.state = 'loaded';
  status.textContent = images.length + ' pictures, ' + broken.length + ' not loaded'
    + broken.map(function (image) { return ' ' + image.getAttribute('src'); }).join('')
    + '; ' + window.pageErrors.length + ' page errors' + (window.pageErrors.length ? ': ' + window.pageErrors.join('; ') : '');
});
"""


def _e(text):
    return html.escape(str(text), quote=True)


def _anchor(name):
    return "p-" + name


class Page:
    def __init__(self, out):
        self.out = out
        self.parts = []

    def add(self, text):
        self.parts.append(text)

    def src(self, path):
        return _e(urllib.parse.quote(os.path.relpath(path, self.out).replace(os.sep, "/")))


def _seconds(row):
    return "" if not row or row.get("seconds") is None else f"{row['seconds']:.2f}"


def _value_text(value):
    if value is ABSENT:
        return ""
    if value is None:
        return "(none)"
    return str(value)


def build(folders):
    """Writes the report; returns (path of report.html, notes for standard error)."""
    sides, matrix = sides_of(folders)
    out = folders[0]
    notes = [f"{side.name}: values not read ({side.values_error})" for side in sides if side.values is None]
    programs = catalog.load()
    kinds = {program.name: program for program in programs}
    names = [program.name for program in programs
             if any(program.name in side.outputs or program.name in side.programs for side in sides)]
    known = set(names)
    names += sorted({name for side in sides for name in list(side.outputs) + list(side.programs)} - known)

    # Earlier difference pictures are replaced, never mixed with these.
    diff_root = os.path.join(out, DIFF_FOLDER)
    if os.path.isdir(diff_root):
        shutil.rmtree(diff_root)
    base = sides[0]
    differences = {}  # (program, side index) -> ProgramDifference
    for index, other in enumerate(sides[1:], start=1):
        folder = os.path.join(diff_root, _file_name(other.name))
        for name in names:
            differences[(name, index)] = ProgramDifference(name, base, other, folder)

    def rank(name):
        found = [differences[(name, index)] for index in range(1, len(sides))]
        if any(difference.text_differs for difference in found):
            return 0
        if any(difference.pictures_differ for difference in found):
            return 1
        return 2
    order = {name: position for position, name in enumerate(names)}
    names.sort(key=lambda name: (rank(name), order[name]))

    page = Page(out)
    title = "Probe report: " + (", ".join(side.name for side in sides))
    page.add(f"<!DOCTYPE html>\n<html lang='en'><head><meta charset='utf-8'><title>{_e(title)}</title>"
             f"<style>{STYLE}</style><script>{EARLY_SCRIPT}</script></head><body>")
    page.add(f"<h1>{_e(title)}</h1>")
    page.add("<p>" + " &middot; ".join(f"{_e(side.name)}: <code>{_e(os.path.abspath(side.folder))}</code>"
                                         + (f" started {_e(side.started)}" if side.started else "")
                                         for side in sides) + "</p>")
    page.add("<p><a href='#programs'>summary</a> &middot; <a href='#programs-section'>programs</a>"
             + (" &middot; <a href='#values-section'>values across desktops</a>" if len(sides) > 1 else "")
             + "</p>")
    _desktops(page, sides)
    _programs_table(page, sides, names, kinds, differences)
    page.add("<h2 id='programs-section'>Programs</h2>")
    for name in names:
        _program_section(page, sides, name, kinds.get(name), differences)
    rows = value_table(sides) if len(sides) > 1 else []
    if len(sides) > 1:
        _values_section(page, sides, rows)
    page.add("<div id='page-status' data-state='pending'>loading&hellip;</div>")
    page.add(f"<script>{LATE_SCRIPT}</script></body></html>\n")

    path = os.path.join(out, "report.html")
    results.write_whole(path, "\n".join(page.parts))
    if matrix:
        results.write_whole(os.path.join(out, "constants.csv"), constants_csv(sides, rows))
    return path, notes


def _file_name(text):
    return "".join(c if c.isalnum() or c in "._-" else "_" for c in text)


def _desktops(page, sides):
    page.add("<h2>Desktop</h2><table class='desktop'><thead><tr><th></th>"
             + "".join(f"<th>{_e(side.name)}</th>" for side in sides) + "</tr></thead><tbody>")
    keys = []
    maps = []
    for side in sides:
        pairs = side.desktop_pairs()
        maps.append(dict(pairs))
        keys += [key for key, _ in pairs if key not in keys]
    if not keys:
        page.add("<tr><td colspan='9' class='note'>no desktop.txt</td></tr>")
    for key in keys:
        cells = [found.get(key, "") for found in maps]
        changed = " class='changed'" if len(set(cells)) > 1 else ""
        page.add(f"<tr><th>{_e(key)}</th>" + "".join(f"<td{changed}>{_e(cell)}</td>" for cell in cells) + "</tr>")
    page.add("</tbody></table>")


def _picture_note(side, name, program):
    """What stands in for a program's pictures when it has none."""
    if program is not None and not program.gui:
        return "command line: no window"
    if not any(side.pictures.values()):
        return "no pictures in this run"
    if name not in side.outputs:
        return "not run"
    return "measured hidden"


def _programs_table(page, sides, names, kinds, differences):
    page.add("<h2>Summary</h2><table id='programs'><thead><tr><th>program</th><th>subsystem</th>")
    page.add("".join(f"<th>{_e(side.name)}</th>" for side in sides))
    if len(sides) > 1:
        page.add("<th>differences</th>")
    page.add("</tr></thead><tbody>")
    for name in names:
        found = [differences[(name, index)] for index in range(1, len(sides))]
        differs = any(difference.text_differs or difference.pictures_differ for difference in found)
        program = kinds.get(name)
        page.add(f"<tr class='{'differs' if differs else ''}' data-program='{_e(name)}'>"
                 f"<td><a href='#{_anchor(name)}'>{_e(name)}</a></td>"
                 f"<td>{_e(program.subsystem if program else '')}</td>")
        for side in sides:
            row = side.programs.get(name)
            if not row:
                page.add("<td class='verdict failed'>not run</td>")
                continue
            failed = row.get("verdict") == "failed"
            verdict = _e(row.get("verdict") or "")
            if row.get("reason"):
                verdict += ": " + _e(row["reason"])
            facts = [f"{_seconds(row)} s" if _seconds(row) else "",
                     f"{row['lines']} lines" if row.get("lines") is not None else ""]
            shots = len(side.pictures.get(name, []))
            facts.append(f"{shots} picture{'s' if shots != 1 else ''}" if shots
                         else _picture_note(side, name, program))
            page.add(f"<td class='verdict{' failed' if failed else ''}'><b>{verdict}</b><br>"
                     f"<small>{_e(' · '.join(fact for fact in facts if fact))}</small></td>")
        if len(sides) > 1:
            page.add(f"<td>{_e(_difference_summary(sides, found))}</td>")
        page.add("</tr>")
    page.add("</tbody></table>")


def _difference_summary(sides, found):
    parts = []
    for side, difference in zip(sides[1:], found):
        pieces = []
        if difference.missing:
            pieces.append("missing in " + ", ".join(difference.missing))
        elif difference.lines:
            changed = sum(1 for line in difference.lines if line[6:7] != "+")
            pieces.append(f"{changed} line{'s' if changed != 1 else ''}")
        pixels = sum(shot.changed or 0 for shot in difference.pictures)
        if pixels:
            pieces.append(f"{pixels} pixel{'s' if pixels != 1 else ''}")
        if pieces:
            parts.append(f"{side.name}: " + ", ".join(pieces))
    return "; ".join(parts) if parts else "identical"


def _values_section(page, sides, rows):
    constant = sum(1 for row in rows if row["state"] == "constant")
    page.add(f"<h2 id='values-section'>Values across desktops</h2><p>{len(rows)} values: {constant} constant on every desktop "
             f"(a port may hard-code them), {len(rows) - constant} varying, each with its range and the "
             "desktop of each extreme. The same table is in constants.csv at a matrix run's root.</p>"
             "<p><input id='value-filter' placeholder='filter' size='30'> "
             "<label><input type='checkbox' id='only-varying'> only varying</label></p>")
    page.add("<table id='values'><thead><tr><th>program</th><th>line</th><th>name</th><th>label</th>"
             "<th>field</th><th>state</th><th>range</th>"
             + "".join(f"<th>{_e(side.name)}</th>" for side in sides) + "</tr></thead><tbody>")
    for row in rows:
        if row["state"] == "constant":
            state, spread = "constant", ""
        else:
            state = "varies"
            spread = f"{_value_text(row['low'])} ({row['low_desktop']}) .. {_value_text(row['high'])} ({row['high_desktop']})"
            if row["absent"]:
                spread += "; absent on " + ", ".join(row["absent"])
        page.add(f"<tr data-state='{state}' data-program='{_e(row['program'])}' data-name='{_e(row['name'])}' "
                 f"data-field='{row['field']}'><td>{_e(row['program'])}</td><td class='num'>{row['line']}</td>"
                 f"<td>{_e(row['name'])}</td><td><code>{_e(row['label'])}</code></td><td class='num'>{row['field']}</td>"
                 f"<td class='{state}'>{state}</td><td class='range'>{_e(spread)}</td>"
                 + "".join(f"<td class='num'>{_e(_value_text(value))}</td>" for value in row["values"]) + "</tr>")
    page.add("</tbody></table>")


def _program_section(page, sides, name, program, differences):
    page.add(f"<section class='program' id='{_anchor(name)}' data-program='{_e(name)}'><h3>{_e(name)}</h3>")
    for side in sides:
        row = side.programs.get(name)
        if row and row.get("verdict") == "failed":
            page.add(f"<p class='failed-text'>{_e(side.name)}: failed: {_e(row.get('reason', ''))}</p>")
        record = next((record for record in side.values or [] if record["name"] == name), None)
        for error in record["errors"] if record else []:
            page.add(f"<p class='failed-text'>{_e(side.name)}: values not read: {_e(error)}</p>")
    base = sides[0]
    for index, other in enumerate(sides[1:], start=1):
        difference = differences[(name, index)]
        page.add(f"<h4>{_e(base.name)} &rarr; {_e(other.name)}: {_e(_difference_summary([base, other], [difference]))}</h4>")
        if difference.lines:
            page.add("<pre class='deltas'>" + _e("\n".join(difference.lines)) + "</pre>")
        for shot in difference.pictures:
            _picture_comparison(page, base, other, shot)
    if len(sides) == 1:
        shots = base.pictures.get(name, [])
        if shots:
            page.add("<div class='row'>" + "".join(
                f"<figure><figcaption>window {number}</figcaption><a href='{page.src(path)}'>"
                f"<img class='shot' src='{page.src(path)}' alt='{_e(name)} window {number}'></a></figure>"
                for number, path in enumerate(shots, start=1)) + "</div>")
        else:
            page.add(f"<p class='note'>{_e(_picture_note(base, name, program))}</p>")
    for side in sides:
        text = side.outputs.get(name)
        label = f"output on {side.name}" if len(sides) > 1 else "output"
        if text is None:
            page.add(f"<p class='note'>{_e(label)}: none</p>")
            continue
        page.add(f"<details><summary>{_e(label)} ({text.count(chr(10))} lines)</summary>"
                 f"<pre>{_e(text)}</pre></details>")
        stderr = _read_text(os.path.join(side.folder, name + ".stderr"))
        if stderr:
            page.add(f"<details><summary>standard error on {_e(side.name)}</summary><pre>{_e(stderr)}</pre></details>")
    page.add("</section>")


def _picture_comparison(page, base, other, shot):
    caption = f"window {shot.number}"
    if shot.error:
        caption += f": {shot.error}"
    elif shot.changed == 0:
        caption += ": identical"
    else:
        left, top, right, bottom = shot.box
        caption += (f": {shot.changed} pixel{'s' if shot.changed != 1 else ''} differ"
                    f"{'s' if shot.changed == 1 else ''}, within x {left}..{right - 1}, y {top}..{bottom - 1}")
    page.add(f"<div class='shots'><p>{_e(caption)}</p><div class='row'>")
    for side, path in ((base, shot.path_a), (other, shot.path_b)):
        if path:
            page.add(f"<figure><figcaption>{_e(side.name)}</figcaption><a href='{page.src(path)}'>"
                     f"<img class='shot' src='{page.src(path)}' alt='{_e(side.name)}'></a></figure>")
        else:
            page.add(f"<figure><figcaption>{_e(side.name)}</figcaption><p class='note'>no picture</p></figure>")
    if shot.diff_path:
        page.add(f"<figure><figcaption>difference (magenta: changed)</figcaption><a href='{page.src(shot.diff_path)}'>"
                 f"<img class='shot' src='{page.src(shot.diff_path)}' alt='difference'></a></figure>")
    if shot.path_a and shot.path_b and shot.changed:
        page.add(f"<figure><figcaption>onion skin: {_e(base.name)} &harr; {_e(other.name)}</figcaption>"
                 f"<div class='stack'><img class='shot' src='{page.src(shot.path_a)}' alt='{_e(base.name)}'>"
                 f"<img class='shot over' src='{page.src(shot.path_b)}' alt='{_e(other.name)}' style='opacity:0.5'></div>"
                 "<br><input type='range' class='onion' min='0' max='100' value='50'></figure>")
    page.add("</div></div>")


def main(argv):
    if not 1 <= len(argv) <= 2 or any(arg.startswith("-") for arg in argv):
        raise Usage("usage: probes report DIR [DIR2]  (a results folder or a matrix run's root; "
                    "with DIR2, two results folders)")
    for folder in argv:
        if not os.path.isdir(folder):
            raise Usage(f"probes report: no folder '{folder}'")
    start = time.monotonic()
    path, notes = build(argv)
    for note in notes:
        print(f"probes report: {note}", file=sys.stderr)
    print(f"report in {path} ({time.monotonic() - start:.1f} s)")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except Usage as usage:
        print(usage, file=sys.stderr)
        sys.exit(2)
