"""The report page's values view: every value across the desktops by its key, with
its unit, whether it is constant (or only the same on these desktops), what a
varying one follows and its range, and each desktop's value; each key leads to
its line in the program's output. A filter narrows the rows and is kept in the
page's address (#values?filter=...&varying=1), so a reload or a link keeps it.

With a port's own values (`probes report DIR --port FILE`, the file `probes compare`
reads), a column beside the desktops gives each of them with its verdict against the
first desktop, as `probes compare` judges it: match, differs, or failed where the
program failed there. Colours get a swatch; the units the table uses are spelt out
above it.

Laid out to be read at 1400 pixels: fixed columns, long labels cut with the whole
text on hover, values that wrap, so that every desktop's column stays in view."""
import re

from ..data import compare
from .page import SCRIPTS, STYLES, anchor, e, line_anchor
from ..data.units import UNITS, describe
from ..data.value_table import ABSENT, follows_text, proves_constants, state_text, value_text

# A value longer than this is cut in its cell, whole on hover.
SHOWN_VALUE = 48
# Rows in the table under the header, and in each block after it (see the style).
FIRST_ROWS = 60
BLOCK_ROWS = 100

STYLE = """
table.values { table-layout: fixed; width: 100%; font-size: 12px; }
table.values td, table.values th { overflow: hidden; }
table.values col.key { width: 22%; } table.values col.label { width: 15%; } table.values col.unit { width: 4em; }
table.values col.state { width: 6.5em; } table.values col.follows { width: 6.5em; }
table.values col.range { width: 11%; }
table.values td.key { overflow-wrap: anywhere; font-family: monospace; }
table.values td.label { white-space: nowrap; text-overflow: ellipsis; }
table.values td.value, table.values td.range { overflow-wrap: anywhere; }
table.values td.constant { color: #11651f; } table.values td.same { color: #4d5d00; }
table.values td.varies { color: #8a4b00; } table.values td.absent { color: #999; }
/* Rows after the first ones come in blocks the browser lays out only once they are
   near the view: one table of thousands of rows took seconds to lay out. */
div.value-rows { content-visibility: auto; contain-intrinsic-size: auto 2400px; }
pre span:target { background: #ffef9e; outline: 1px solid #d4b000; }
table.values col.port { width: 9em; }
table.values td.port.match { background: #e6f4e8; } table.values td.port.differs { background: #fde8e8; }
table.values td.port.failed { background: #f1e4f7; } table.values td.port b { font-weight: normal; font-size: 11px; }
/* A colour over a checkerboard, so that a translucent one shows as such. */
.swatch { display: inline-block; width: 1em; height: 1em; margin-right: 3px; vertical-align: -2px;
          border: 1px solid #888; background: repeating-conic-gradient(#ccc 0 25%, #fff 0 50%) 0 0 / 6px 6px; }
dl.units { display: grid; grid-template-columns: max-content 1fr; gap: 0 1em; font-size: 12px; margin: .5em 0; }
dl.units dt { font-family: monospace; } dl.units dd { margin: 0; }
#port-summary .unknown { color: #8a4b00; }
"""

SCRIPT = """
(function () {
  // Swatches take their colour here: the page's policy allows no style attribute.
  Array.prototype.forEach.call(document.querySelectorAll('.swatch[data-colour]'), function (swatch) {
    var colour = swatch.dataset.colour;
    if (/^#[0-9a-f]{6}([0-9a-f]{2})?$/.test(colour)) swatch.style.boxShadow = 'inset 0 0 0 1em ' + colour;
  });
  var filter = document.getElementById('value-filter');
  var onlyVarying = document.getElementById('only-varying');
  var onlyPort = document.getElementById('only-port-differs');
  var table = document.getElementById('values');
  if (!filter || !table) return;
  var rows = Array.prototype.slice.call(document.querySelectorAll('table.values > tbody > tr'));
  var blocks = Array.prototype.slice.call(document.querySelectorAll('div.value-rows'));
  // What a filter looks in: each cell's text and its title (a cut value's whole text).
  function searched(row) {
    if (row.searched === undefined) {
      row.searched = Array.prototype.map.call(row.cells, function (cell) {
        return cell.textContent + ' ' + cell.title;
      }).join(' ').toLowerCase();
    }
    return row.searched;
  }
  var shown = document.getElementById('values-shown');
  function fromAddress() {
    var hash = decodeURIComponent(location.hash.slice(1));
    if (hash.indexOf('values?') !== 0) return false;
    var words = {};
    hash.slice(7).split('&').forEach(function (pair) {
      var at = pair.indexOf('=');
      if (at > 0) words[pair.slice(0, at)] = pair.slice(at + 1);
    });
    filter.value = words.filter || '';
    onlyVarying.checked = words.varying === '1';
    if (onlyPort) onlyPort.checked = words.port === '1';
    return true;
  }
  function toAddress() {
    var hash = '#' + encodeURIComponent('values?filter=' + filter.value.replace(/[&=]/g, ' ')
                                         + (onlyVarying.checked ? '&varying=1' : '')
                                         + (onlyPort && onlyPort.checked ? '&port=1' : ''));
    try { history.replaceState(null, '', hash); } catch (error) { location.hash = hash; }
  }
  function apply() {
    var words = filter.value.toLowerCase().split(/\\s+/).filter(function (word) { return word; });
    var count = 0;
    rows.forEach(function (row) {
      var visible = (!onlyVarying.checked || row.dataset.state === 'varies') &&
                    (!onlyPort || !onlyPort.checked || /^(differs|failed)$/.test(row.dataset.port || '')) &&
                    (!words.length || words.every(function (word) { return searched(row).indexOf(word) >= 0; }));
      row.hidden = !visible;
      if (visible) count += 1;
    });
    // A block with no row shown would still keep its estimated height.
    blocks.forEach(function (block) {
      block.hidden = !block.querySelector('tr:not([hidden])');
    });
    shown.textContent = count + ' of ' + rows.length + ' shown';
  }
  function changed() { apply(); toAddress(); }
  filter.addEventListener('input', changed);
  onlyVarying.addEventListener('change', changed);
  if (onlyPort) onlyPort.addEventListener('change', changed);
  // A link to an output line opens the output it is in.
  function reveal() {
    var target = document.getElementById(decodeURIComponent(location.hash.slice(1)));
    if (!target) return;
    for (var node = target; node; node = node.parentNode) {
      if (node.tagName === 'DETAILS') node.open = true;
    }
    target.scrollIntoView({block: 'center'});
  }
  window.addEventListener('hashchange', function () { if (fromAddress()) apply(); else reveal(); });
  fromAddress();
  apply();
  // Once laid out, show the output line the address names, if it names one.
  window.addEventListener('load', reveal);
  // Where each desktop's column lies, for whoever checks the page's layout.
  window.addEventListener('load', function () {
    var columns = {};
    Array.prototype.forEach.call(table.querySelectorAll('th.desktop'), function (cell) {
      var box = cell.getBoundingClientRect();
      columns[cell.dataset.desktop] = [Math.round(box.left), Math.round(box.right)];
    });
    table.dataset.layout = JSON.stringify({viewport: document.documentElement.clientWidth,
                                           columns: columns});
  });
})();
"""

STYLES.append(STYLE)
SCRIPTS.append(SCRIPT)


def _cut(text):
    return text if len(text) <= SHOWN_VALUE else text[:SHOWN_VALUE - 1] + "\u2026"


_HEX = re.compile(r"#[0-9A-Fa-f]{6}(?:[0-9A-Fa-f]{2})?")


def swatch(kind, value):
    """A swatch of a colour value ("#rrggbb", "#rrggbbaa", or a list of its channels),
    or "" for anything else."""
    if kind != "colour":
        return ""
    if isinstance(value, list) and len(value) in (3, 4) and all(
            isinstance(part, int) and not isinstance(part, bool) and 0 <= part <= 255 for part in value):
        value = "#" + "".join(f"{part:02x}" for part in value)
    if not isinstance(value, str) or not _HEX.fullmatch(value.strip()):
        return ""
    return f"<span class='swatch' data-colour='{value.strip().lower()}'></span>"


class Port:
    """A port's own values (a file `probes compare` reads) against the run's first
    desktop: each key's verdict as `probes compare` gives it, and the desktops whose
    value the port's matches."""

    def __init__(self, path, pairs, sides, table):
        self.path = path
        self.against = sides[0].name
        self.given = dict(pairs)
        rows = {row["key"]: row for row in table}
        self.unknown = []
        self.verdicts = {}  # key -> (verdict, detail, [desktops it matches])
        for key, given in pairs:
            row = rows.get(key)
            program = sides[0].programs.get(key.split("/", 1)[0])
            if program is not None and program.reason:
                detail = f"the program failed on {self.against}: {program.reason}"
                self.verdicts[key] = ("failed", detail, [])
                continue
            if row is None:
                self.unknown.append(key)
                continue
            entry = row["entries"][0]
            if entry is None:
                verdict, detail = "differs", f"absent on {self.against}"
            else:
                verdict, detail = compare.judge(entry, given, 0)
            matching = [side.name for side, each in zip(sides, row["entries"])
                        if each is not None and compare.judge(each, given, 0)[0] == "match"]
            self.verdicts[key] = (verdict, detail, matching)

    def counts(self):
        found = {"match": 0, "differs": 0, "failed": 0}
        for verdict, _, _ in self.verdicts.values():
            found[verdict] += 1
        return found

    def summary(self):
        counts = self.counts()
        unknown = ""
        if self.unknown:
            shown = ", ".join(self.unknown[:20])
            if len(self.unknown) > 20:
                shown += f" and {len(self.unknown) - 20} more"
            unknown = (f" <span class='unknown'>{len(self.unknown)} unknown (no such key in the run): "
                       f"{e(shown)}</span>")
        return (f"<p id='port-summary' data-match='{counts['match']}' data-differs='{counts['differs']}' "
                f"data-failed='{counts['failed']}' data-unknown='{len(self.unknown)}'>"
                f"Port <code>{e(self.path)}</code> against {e(self.against)}: {len(self.given)} keys: "
                f"{counts['match']} match, {counts['differs']} differ"
                + (f", {counts['failed']} failed" if counts["failed"] else "")
                + f".{unknown} The port column gives its values, each judged as <code>probes compare</code> "
                "judges it (no tolerance); the hover text says by how much, and on which desktops it "
                "matches.</p>")

    def cell(self, row):
        found = self.verdicts.get(row["key"])
        if found is None:
            return "<td class='port'></td>"
        verdict, detail, matching = found
        given = self.given[row["key"]]
        text = given if isinstance(given, str) else value_text(given)
        title = detail + ("; matches " + ", ".join(matching) if matching else "; matches no desktop")
        return (f"<td class='value port {verdict}' data-port='{verdict}' title='{e(title)}'>"
                f"{swatch(row['kind'], given)}{e(_cut(text))} <b>{verdict}</b></td>")


def _range_text(row):
    if row["state"] != "varies":
        return ""
    spread = ""
    if row["low_desktop"]:
        spread = (f"{value_text(row['low'])} ({row['low_desktop']}) .. "
                  f"{value_text(row['high'])} ({row['high_desktop']})")
    if row["absent"]:
        spread += ("; " if spread else "") + "absent on " + ", ".join(row["absent"])
    return spread


def units_list(table):
    """Every unit the table uses, spelt out once, in the order of the units' table."""
    used = {row["unit"] for row in table}
    return ("<dl class='units' id='units'>"
            + "".join(f"<dt>{e(unit)}</dt><dd>{e(description)}</dd>"
                      for unit, (_, description) in UNITS.items() if unit in used)
            + "</dl>")


def values_section(page, sides, table, port=None):
    counts = {}
    for row in table:
        counts[row["state"]] = counts.get(row["state"], 0) + 1
    proven, missing = proves_constants(sides)
    if proven:
        meaning = ("These desktops differ in theme, font and scale: a value the same on all of them "
                   "is a constant, which a port may hard-code.")
    else:
        meaning = (f"These desktops do not differ in {' and '.join(missing)}: a value the same on all of "
                   "them is only the same on these desktops, not proven constant; run a matrix that "
                   "varies theme, font and scale to find the constants.")
    states = ", ".join(f"{count} {state_text({'state': state}, len(sides))}" for state, count in counts.items())
    page.add(f"<h2 id='values-section'>Values</h2><p>{len(table)} values: {e(states)}. {e(meaning)} "
             "A varying value says which desktop settings it follows. Every key is "
             "PROGRAM/LINE/FIELD, as in values.json; it leads to its line in the program's output. "
             "<code>probes constants</code> writes the same as constants.json, constants.csv and "
             "a C++ header. The units:</p>" + units_list(table)
             + (port.summary() if port else "")
             + "<p><input id='value-filter' placeholder='filter: words of the key, label, unit or values' "
             "size='50'> <label><input type='checkbox' id='only-varying'> only varying</label> "
             + ("<label><input type='checkbox' id='only-port-differs'> only where the port differs</label> "
                if port else "")
             + "<span id='values-shown'></span></p>")
    columns = ("<colgroup><col class='key'><col class='label'><col class='unit'>"
               "<col class='state'><col class='follows'><col class='range'>"
               + "".join("<col class='desktop'>" for _ in sides)
               + ("<col class='port'>" if port else "") + "</colgroup>")
    page.add(f"<table id='values' class='values'>{columns}"
             "<thead><tr><th>key</th><th>label</th><th>unit</th><th>state</th><th>follows</th>"
             "<th>range</th>"
             + "".join(f"<th class='desktop' data-desktop='{e(side.name)}'>{e(side.name)}</th>"
                       for side in sides)
             + (f"<th class='port' title='{e(port.path)}'>port</th>" if port else "") + "</tr></thead><tbody>")
    for number, row in enumerate(table):
        if number >= FIRST_ROWS and (number - FIRST_ROWS) % BLOCK_ROWS == 0:
            page.add(("</tbody></table>" if number == FIRST_ROWS else "</tbody></table></div>")
                     + f"<div class='value-rows'><table class='values'>{columns}<tbody>")
        index = next(index for index, entry in enumerate(row["entries"]) if entry is not None)
        # A widget's values come from its window's picture, in the program's
        # section, not from a line of its output.
        line = row["lines"][index]
        link = line_anchor(row["program"], index, line) if line else anchor(row["program"])
        state = row["state"]
        cells = []
        for value in row["values"]:
            if value is ABSENT:
                cells.append("<td class='value absent'>absent</td>")
                continue
            text = value_text(value)
            title = f" title='{e(text)}'" if len(text) > SHOWN_VALUE else ""
            cells.append(f"<td class='value'{title}>{swatch(row['kind'], value)}{e(_cut(text))}</td>")
        if port:
            cells.append(port.cell(row))
        verdict = port.verdicts.get(row["key"]) if port else None
        follows = follows_text(row)
        page.add(f"<tr data-state='{state}' data-program='{e(row['program'])}' data-key='{e(row['key'])}'"
                 + (f" data-port='{verdict[0]}'" if verdict else "") + ">"
                 f"<td class='key'><a href='#{e(link)}'>{e(row['key'])}</a></td>"
                 f"<td class='label' title='{e(row['label'])}'>{e(row['label'])}</td>"
                 f"<td title='{e(describe(row['unit']))}'>{e(row['unit'] or '')}</td>"
                 f"<td class='{state}' title='{e(state_text(row, len(sides)))}'>"
                 f"{e('same' if state == 'same' else state)}</td>"
                 f"<td>{e(follows)}</td><td class='range'>{e(_range_text(row))}</td>"
                 + "".join(cells) + "</tr>")
    page.add("</tbody></table>" + ("</div>" if len(table) > FIRST_ROWS else ""))
