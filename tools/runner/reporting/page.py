"""The report page's HTML: a static page that opens from disk.

Results folders travel between colleagues and CI artifacts, so the page must be
safe to open whatever a folder holds: every text is escaped for where it goes
(element text, attribute, URL, id), ids and links are made from names by a fixed
encoding, and a Content-Security-Policy lets the page load nothing from outside and
run no script but its own (both inline scripts and the style sheet by their hashes).
"""
import base64
import hashlib
import html
import os
import re
import types
import urllib.parse

from . import differences, page_boxes, pictures

STYLE = """
body { font: 14px/1.4 sans-serif; margin: 1em 2em; color: #222; background: #fff; }
h1 { font-size: 1.4em; } h2 { font-size: 1.2em; margin-top: 2em; border-bottom: 1px solid #ccc; }
h3 { font-size: 1.05em; display: inline; margin: 0; }
table { border-collapse: collapse; margin: .5em 0; }
th, td { border: 1px solid #ddd; padding: 2px 6px; text-align: left; vertical-align: top; }
th { background: #f3f3f3; position: sticky; top: 0; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
td.verdict.failed, .failed-text { color: #b00020; }
td.verdict small { color: #555; }
.verdict-note, td.verdict small.verdict-note { color: #7a5a00; }
tr.differs td:first-child { border-left: 4px solid #d0008f; }
pre { background: #f7f7f7; padding: 6px; overflow-x: auto; font-size: 12px; max-height: 40em; }
details.program { border-top: 1px solid #e4e4e4; padding: 4px 0; }
details.program > summary { cursor: pointer; padding: 2px 0; }
details.program > summary .gist { color: #555; margin-left: 1em; }
td .geometry, details.program > summary .geometry { display: block; color: #555; }
details.program[data-verdict=failed] > summary .gist { color: #b00020; }
/* Sections out of view are neither laid out nor painted until they come near. */
details.program[open] { content-visibility: auto; contain-intrinsic-size: auto 900px; }
.hidden { display: none; }
#tools { margin: 1em 0 .5em; }
#tools label { margin-left: 1em; }
#shown-count { margin-left: 1em; color: #555; font-size: 12px; }
.row { display: flex; flex-wrap: wrap; gap: 12px; align-items: flex-start; }
figure { margin: 0; max-width: 100%; overflow-x: auto; } figcaption { font-size: 12px; color: #555; }
img.shot { max-width: 100%; height: auto; border: 1px solid #ccc; display: block; cursor: zoom-in; }
img.shot.actual { max-width: none; cursor: zoom-out; }
.stack { position: relative; display: inline-block; }
.stack img.over { position: absolute; left: 0; top: 0; opacity: 0.5; }
.desktop td.changed { background: #fff3c4; }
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
document.addEventListener('securitypolicyviolation', function (event) {
  window.pageErrors.push('blocked by the page policy: ' + event.violatedDirective + ' ' + event.blockedURI);
});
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
// An onion skin's upper picture lies where its window's insides fall on the lower
// one's (data-shift, logical pixels), scaled as the lower picture is shown.
function placeOnions() {
  Array.prototype.forEach.call(document.querySelectorAll('img.over[data-shift]'), function (over) {
    var shift = over.dataset.shift.split(' ').map(Number);
    var under = over.parentNode.querySelector('img.shot:not(.over)');
    var zoom = under && under.dataset.width ? under.clientWidth / Number(under.dataset.width) : 1;
    if (!isFinite(zoom) || zoom <= 0) zoom = 1;
    over.style.left = (shift[0] * zoom) + 'px';
    over.style.top = (shift[1] * zoom) + 'px';
  });
}
placeOnions();
window.addEventListener('resize', placeOnions);
document.addEventListener('toggle', placeOnions, true);
window.addEventListener('load', function () {
  // Pictures load as they come into view: those not yet near are waiting, not broken.
  var images = Array.prototype.slice.call(document.images);
  var loaded = images.filter(function (image) { return image.complete && image.naturalWidth > 0; });
  var broken = images.filter(function (image) { return image.complete && image.naturalWidth === 0; });
  var status = document.getElementById('page-status');
  status.dataset.images = images.length;
  status.dataset.loaded = loaded.length;
  status.dataset.broken = broken.length;
  status.dataset.errors = window.pageErrors.length;
  status.dataset.state = 'loaded';
  status.textContent = images.length + ' pictures, ' + loaded.length + ' loaded, '
    + (images.length - loaded.length - broken.length) + ' to load when shown, ' + broken.length + ' not loaded'
    + broken.map(function (image) { return ' ' + image.getAttribute('src'); }).join('')
    + '; ' + window.pageErrors.length + ' page errors' + (window.pageErrors.length ? ': ' + window.pageErrors.join('; ') : '');
});
"""


# The programs: folding, filters by verdict and difference, the search over
# outputs and values, and pictures shown at their size on click.
PROGRAMS_SCRIPT = """
(function () {
  var search = document.getElementById('search');
  var verdictFilter = document.getElementById('verdict-filter');
  var differenceFilter = document.getElementById('difference-filter');
  var count = document.getElementById('shown-count');
  var sections = Array.prototype.slice.call(document.querySelectorAll('details.program'));
  var rows = {};
  document.querySelectorAll('#programs tbody tr').forEach(function (row) { rows[row.dataset.program] = row; });
  var texts = null;  // per program: its section's text and its values' text, read once
  function readTexts() {
    texts = {};
    sections.forEach(function (section) {
      texts[section.dataset.program] = {output: section.textContent.toLowerCase(), values: ''};
    });
    document.querySelectorAll('table.values > tbody > tr').forEach(function (row) {
      var entry = texts[row.dataset.program];
      if (entry) entry.values += ' ' + row.textContent.toLowerCase();
    });
  }
  function difference(kind, wanted) {
    return !wanted || wanted === kind || (wanted === 'differs' && kind !== 'none');
  }
  var searched = '';
  function apply() {
    var words = search.value.trim().toLowerCase();
    if (words && !texts) readTexts();
    var shown = 0;
    sections.forEach(function (section) {
      var hit = !words || texts[section.dataset.program].output.indexOf(words) >= 0
        || texts[section.dataset.program].values.indexOf(words) >= 0;
      var visible = hit && (!verdictFilter.value || section.dataset.verdict === verdictFilter.value)
        && difference(section.dataset.difference, differenceFilter && differenceFilter.value);
      section.classList.toggle('hidden', !visible);
      var row = rows[section.dataset.program];
      if (row) row.classList.toggle('hidden', !visible);
      if (visible) shown += 1;
      if (words && visible) {
        // Open what holds the words; the start's folding comes back when the search is cleared.
        section.open = true;
        section.querySelectorAll('details.output').forEach(function (output) {
          output.open = output.textContent.toLowerCase().indexOf(words) >= 0;
        });
      } else if (!words && searched) {
        section.open = section.dataset.unfolded === '1';
        section.querySelectorAll('details.output').forEach(function (output) { output.open = false; });
      }
    });
    searched = words;
    count.textContent = shown + ' of ' + sections.length + ' programs shown';
    count.dataset.shown = shown;
  }
  var pending = null;
  search.addEventListener('input', function () {
    clearTimeout(pending);
    pending = setTimeout(apply, 150);
  });
  verdictFilter.addEventListener('change', apply);
  if (differenceFilter) differenceFilter.addEventListener('change', apply);
  document.getElementById('unfold-all').addEventListener('click', function () {
    sections.forEach(function (section) { if (!section.classList.contains('hidden')) section.open = true; });
  });
  document.getElementById('fold-all').addEventListener('click', function () {
    sections.forEach(function (section) { section.open = false; });
  });
  // A link to a program opens its section.
  function openTarget() {
    var target = location.hash && document.getElementById(decodeURIComponent(location.hash.slice(1)));
    if (target && target.tagName === 'DETAILS') target.open = true;
  }
  window.addEventListener('hashchange', openTarget);
  // A picture is shown in application pixels, fitted to the page; a click shows it
  // pixel for pixel, another brings it back.
  document.addEventListener('click', function (event) {
    var image = event.target;
    if (!(image instanceof HTMLImageElement) || !image.classList.contains('shot') || image.closest('.stack')) return;
    var actual = image.classList.toggle('actual');
    if (image.parentNode.classList.contains('boxed')) image.parentNode.classList.toggle('actual', actual);
    image.width = actual ? image.naturalWidth : Number(image.dataset.width);
    image.height = actual ? image.naturalHeight : Number(image.dataset.height);
  });
  apply();
  openTarget();
})();
"""

# The style and the scripts of the page's parts (page_values.py adds its own),
# each an element of its own; LATE_SCRIPT runs last, once the page is built.
STYLES = [STYLE, page_boxes.STYLE]
SCRIPTS = [PROGRAMS_SCRIPT, page_boxes.SCRIPT]


def _hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def policy():
    """Nothing from outside, no plug-ins, no forms; pictures from the page's own
    folders only; the page's own style sheets and scripts, known by their hashes."""
    styles = " ".join(_hash(style) for style in STYLES)
    scripts = " ".join(_hash(script) for script in [EARLY_SCRIPT, *SCRIPTS, LATE_SCRIPT])
    return (f"default-src 'none'; img-src 'self'; style-src {styles}; script-src {scripts}; "
            "base-uri 'none'; form-action 'none'")


def e(text):
    """Text escaped for element content and quoted attribute values alike."""
    return html.escape(str(text), quote=True)


def anchor(name):
    """A fragment id for a program's section: its name, with every character that is
    not a letter, digit, - or _ written as .<hex>."""
    return "p-" + re.sub(r"[^A-Za-z0-9_-]", lambda match: f".{ord(match.group()):x}", str(name))


def line_anchor(name, side, number):
    """A fragment id for line `number` (from 1) of a program's output on the
    report's side `side` (from 0): its section's id, the side and the line."""
    return f"{anchor(name)}-s{int(side)}-l{int(number)}"


def output_lines(text, name, side):
    """A program's output for a <pre>, escaped, each line in an element of its own
    that line_anchor names."""
    lines = text.split("\n")
    ending = "\n" if len(lines) > 1 and lines[-1] == "" else ""
    if ending:
        lines.pop()
    return "\n".join(f"<span id='{e(line_anchor(name, side, number))}'>{e(line)}</span>"
                     for number, line in enumerate(lines, start=1)) + ending


class Page:
    def __init__(self, out):
        self.out = out
        self.parts = []
        self.boxes_ids = {}  # picture path -> the id of its boxes' data on the page

    def boxes_data(self, path, widgets):
        """(The id of a picture's boxes' data, the element that holds it where it is
        the first picture to show them, else "")."""
        if path in self.boxes_ids:
            return self.boxes_ids[path], ""
        ident = self.boxes_ids[path] = f"boxes-{len(self.boxes_ids) + 1}"
        return ident, f"<div hidden id='{ident}' data-boxes='{e(page_boxes.data_json(widgets))}'></div>"

    def add(self, text):
        self.parts.append(text)

    def src(self, path):
        """A relative URL of a file, safe in an attribute: every character that is
        not plain is percent-encoded, so no scheme (javascript:) can appear."""
        relative = os.path.relpath(path, self.out).replace(os.sep, "/")
        return e(urllib.parse.quote(relative, safe="/"))

    def text(self):
        return "\n".join(self.parts)


def head(page, title):
    page.add("<!DOCTYPE html>\n<html lang='en'><head><meta charset='utf-8'>"
             f"<meta http-equiv='Content-Security-Policy' content=\"{e(policy())}\">"
             f"<title>{e(title)}</title>" + "".join(f"<style>{style}</style>" for style in STYLES)
             + f"<script>{EARLY_SCRIPT}</script></head><body>")
    page.add(f"<h1>{e(title)}</h1>")


def tail(page):
    page.add("<div id='page-status' data-state='pending'>loading&hellip;</div>")
    page.add("".join(f"<script>{script}</script>" for script in SCRIPTS))
    page.add(f"<script>{LATE_SCRIPT}</script></body></html>\n")


def seconds(row):
    return "" if not row or row.seconds is None else f"{row.seconds:.2f}"


def desktops(page, sides):
    page.add("<h2>Desktop</h2><table class='desktop'><thead><tr><th></th>"
             + "".join(f"<th>{e(side.name)}</th>" for side in sides) + "</tr></thead><tbody>")
    keys, maps = [], []
    for side in sides:
        pairs = side.desktop_pairs()
        maps.append(dict(pairs))
        keys += [key for key, _ in pairs if key not in keys]
    if not keys:
        page.add(f"<tr><td colspan='{len(sides) + 1}' class='note'>no desktop.txt</td></tr>")
    for key in keys:
        cells = [found.get(key, "") for found in maps]
        changed = " class='changed'" if len(set(cells)) > 1 else ""
        page.add(f"<tr><th>{e(key)}</th>" + "".join(f"<td{changed}>{e(cell)}</td>" for cell in cells) + "</tr>")
    page.add("</tbody></table>")


def picture_note(side, name, program):
    """What stands in for a program's pictures when it has none."""
    if program is not None and not program.gui:
        return "command line: no window"
    if not any(side.pictures.values()):
        display = dict(side.desktop_pairs()).get("display", "")
        if "--session wayland-native" in display:
            return "no pictures: GTK on Wayland has no X screen to read windows back from"
        return "no pictures in this run"
    if name not in side.outputs:
        return "not run"
    row = side.programs.get(name)
    if row is not None and row.windows:
        return "no picture: it never waited for a settled desktop"
    return "measured hidden"


def verdict_of(sides, name):
    """"failed" when the program failed or did not run on a desktop, else "ok"."""
    rows = [side.programs.get(name) for side in sides]
    return "ok" if all(row and not row.reason for row in rows) else "failed"


def difference_of(differences_found):
    """What differs of a program on any desktop against the first: "lines",
    "pictures" (its pictures only) or "none"."""
    kinds = {difference.kind for difference in differences_found}
    return next((kind for kind in ("lines", "pictures") if kind in kinds), "none")


DIFFERENCE_CHOICES = (("", "all"), ("differs", "differs"), ("lines", "output differs"),
                      ("pictures", "only pictures differ"), ("none", "identical"))


def tools(page, sides, names):
    """The search and the filters over the programs' table and sections."""
    page.add("<div id='tools'><input id='search' type='search' size='36' "
             "placeholder='search outputs and values' aria-label='search outputs and values'>"
             "<label>verdict <select id='verdict-filter'><option value=''>all</option>"
             "<option value='ok'>ok</option><option value='failed'>failed</option></select></label>"
             + ("<label>difference <select id='difference-filter'>"
                + "".join(f"<option value='{value}'>{e(label)}</option>" for value, label in DIFFERENCE_CHOICES)
                + "</select></label>" if len(sides) > 1 else "")
             + ("<label>boxes <select id='boxes-mode'><option value='all'>all</option>"
                + ("<option value='changed'>changed only</option>" if len(sides) > 1 else "")
                + "<option value='none'>none</option></select></label>"
                + (" <span class='box-key'>(<span class='moved'>moved</span>, <span class='resized'>resized</span>, "
                   "<span class='both'>both</span>, <span class='only'>on one desktop only</span>; "
                   "a box's name on hover)</span>"
                   if len(sides) > 1 else " <span class='box-key'>(a box's name on hover)</span>")
                if any(side.pictures for side in sides) else "")
             + " <button type='button' id='unfold-all'>unfold all</button>"
             "<button type='button' id='fold-all'>fold all</button>"
             f"<span id='shown-count' data-shown='{len(names)}'>{len(names)} of {len(names)} programs shown</span>"
             "</div>")


def programs_table(page, sides, names, kinds, found_differences):
    page.add("<h2>Summary</h2><table id='programs'><thead><tr><th>program</th><th>subsystem</th>")
    page.add("".join(f"<th>{e(side.name)}</th>" for side in sides))
    if len(sides) > 1:
        page.add("<th>differences</th>")
    page.add("</tr></thead><tbody>")
    for name in names:
        found = [found_differences[(name, index)] for index in range(1, len(sides))]
        kind = difference_of(found)
        program = kinds.get(name)
        page.add(f"<tr class='{'differs' if kind != 'none' else ''}' data-program='{e(name)}' "
                 f"data-verdict='{verdict_of(sides, name)}' data-difference='{kind}'>"
                 f"<td><a href='#{e(anchor(name))}'>{e(name)}</a></td>"
                 f"<td>{e(program.subsystem if program else '')}</td>")
        for side in sides:
            row = side.programs.get(name)
            if not row:
                page.add("<td class='verdict failed'>not run</td>")
                continue
            verdict = e(row.verdict) + (": " + e(row.reason) if row.reason else "")
            facts = [f"{seconds(row)} s" if seconds(row) else "",
                     f"{row.lines} lines" if row.lines is not None else ""]
            shots = len(side.pictures.get(name, []))
            facts.append(f"{shots} picture{'s' if shots != 1 else ''}" if shots
                         else picture_note(side, name, program))
            notes = "".join(f"<br><small class='verdict-note'>note: {e(note)}</small>" for note in row.notes)
            page.add(f"<td class='verdict{' failed' if row.reason else ''}'><b>{verdict}</b><br>"
                     f"<small>{e(' · '.join(fact for fact in facts if fact))}</small>{notes}</td>")
        if len(sides) > 1:
            geometry = differences.geometry_summary(sides, found)
            page.add(f"<td>{e(differences.summary(sides, found))}"
                     + (f"<span class='geometry'>{e(geometry)}</span>" if geometry else "") + "</td>")
        page.add("</tr>")
    page.add("</tbody></table>")


def program_section(page, sides, name, program, found_differences, port=None):
    """A program's section: folded unless the program failed or differs; with
    `port` (differences.PortPictures), the port's pictures against the first desktop's."""
    found = [found_differences[(name, index)] for index in range(1, len(sides))]
    verdict, kind = verdict_of(sides, name), difference_of(found)
    unfolded = verdict == "failed" or kind != "none"
    geometry = differences.geometry_summary(sides, found) if len(sides) > 1 else ""
    if verdict == "failed":
        gist = "failed"
    elif len(sides) > 1:
        gist = differences.summary(sides, found)
    else:
        gist = "ok"
    page.add(f"<details class='program' id='{e(anchor(name))}' data-program='{e(name)}' "
             f"data-verdict='{verdict}' data-difference='{kind}' data-unfolded='{int(unfolded)}'"
             f"{' open' if unfolded else ''}><summary><h3>{e(name)}</h3>"
             f"<span class='gist'>{e(gist)}</span>"
             + (f"<span class='gist geometry'>{e(geometry)}</span>" if geometry else "") + "</summary>")
    for side in sides:
        row = side.programs.get(name)
        if row and row.reason:
            page.add(f"<p class='failed-text'>{e(side.name)}: failed: {e(row.reason)}</p>")
        for note in row.notes if row else []:
            page.add(f"<p class='verdict-note'>{e(side.name)}: note: {e(note)}</p>")
        record = next((record for record in side.values or [] if record["name"] == name), None)
        for error in record["errors"] if record else []:
            page.add(f"<p class='failed-text'>{e(side.name)}: values not read: {e(error)}</p>")
    base = sides[0]
    for index, other in enumerate(sides[1:], start=1):
        difference = found[index - 1]
        geometry = differences.geometry_gist(difference)
        page.add(f"<h4>{e(base.name)} &rarr; {e(other.name)}: {e(differences.gist(difference) or 'identical')}"
                 + (f"; {e(geometry)}" if geometry else "") + "</h4>")
        if difference.lines:
            page.add("<pre class='deltas'>" + e("\n".join(difference.lines)) + "</pre>")
        for shot in difference.pictures:
            picture_comparison(page, base, other, shot)
    for index, shot in enumerate(port.found.get(name, []) if port else []):
        if index == 0:
            page.add(f"<h4 class='port-pictures'>{e(base.name)} &rarr; port: its pictures of the windows</h4>")
        picture_comparison(page, base, types.SimpleNamespace(name=port.name, scale=shot.scale_b), shot)
    if len(sides) == 1:
        shots = base.pictures.get(name, [])
        if shots:
            page.add("<div class='row'>" + "".join(
                f"<figure><figcaption>window {number}</figcaption>"
                f"{boxed(page, path, base.scale, f'{name} window {number}', *differences.widgets_of(path))}</figure>"
                for number, path in enumerate(shots, start=1)) + "</div>")
        else:
            page.add(f"<p class='note'>{e(picture_note(base, name, program))}</p>")
    for index, side in enumerate(sides):
        text = side.outputs.get(name)
        label = f"output on {side.name}" if len(sides) > 1 else "output"
        if text is None:
            page.add(f"<p class='note'>{e(label)}: none</p>")
            continue
        if side is not base and text == base.outputs.get(name):
            # Said once: the same bytes on another desktop add weight, not news.
            page.add(f"<p class='note'>{e(label)}: the same as on {e(base.name)}</p>")
        else:
            page.add(f"<details class='output'><summary>{e(label)} ({text.count(chr(10))} lines)</summary>"
                     f"<pre>{output_lines(text, name, index)}</pre></details>")
        stderr = side.stderr(name)
        if stderr:
            page.add(f"<details><summary>standard error on {e(side.name)}</summary><pre>{e(stderr)}</pre></details>")
    page.add("</details>")


def picture(page, path, scale, alt, extra_class="", shift=None):
    """A picture at its size in application pixels (its own divided by its
    desktop's scale), loaded once it comes into view; `shift` places an onion
    skin's upper picture (logical pixels)."""
    try:
        width, height = pictures.size_of(path)
    except (OSError, pictures.PictureError) as error:
        return f"<p class='failed-text'>{e(error)}</p>"
    width, height = max(1, width // scale), max(1, height // scale)
    placed = (f" data-shift='{page_boxes.number(shift[0])} {page_boxes.number(shift[1])}'"
              if shift and any(shift) else "")
    return (f"<img class='shot{extra_class}' src='{page.src(path)}' alt='{e(alt)}' loading='lazy' "
            f"decoding='async' width='{width}' height='{height}' data-width='{width}' data-height='{height}'"
            f"{placed}>")


def boxed(page, path, scale, alt, widgets, note, marks="[]", other="", side="", view=None, origin=(0, 0),
          owner=None):
    """A picture with its widget boxes over it, which the page draws once it is
    shown (marks: the changed ones), or with a note saying why it has none.
    `view` is the picture's size in the boxes' logical pixels, `origin` where the
    boxes' top-left lies in it, `owner` the picture they are of when not this one."""
    image = picture(page, path, scale, alt)
    if not image.startswith("<img"):
        return image
    if widgets is None:
        return image + (f"<small class='note'>no widget boxes: {e(note)}</small>" if note else "")
    ident, data = page.boxes_data(owner or path, widgets)
    width, height = view or widgets.size
    number = page_boxes.number
    # What is the same for most pictures is left out: no marks, boxes from the top-left.
    more = f" data-origin='{number(origin[0])} {number(origin[1])}'" if any(origin) else ""
    if marks != "[]":
        more += f" data-marks='{e(marks)}' data-other='{e(other)}' data-side='{e(side)}'"
    return (f"{data}<span class='boxed' data-boxes='{ident}' data-view='{number(width)} {number(height)}'{more}>"
            f"{image}</span>")


def theme_only(base, other):
    """Whether two desktops differ in their theme and nothing else they record."""
    settings_a, settings_b = getattr(base, "settings", None), getattr(other, "settings", None)
    if not settings_a or not settings_b:
        return False
    return {name for name in set(settings_a) | set(settings_b)
            if settings_a.get(name) != settings_b.get(name)} == {"theme"}


def picture_comparison(page, base, other, shot):
    caption = f"window {shot.number}"
    # Another theme changes nearly every pixel's colour: what moved is in the boxes,
    # and a picture of changed pixels would be all magenta.
    by_boxes = bool(shot.changed and shot.geometry and theme_only(base, other))
    if shot.error:
        caption += f": {shot.error}"
    elif shot.changed == 0:
        caption += ": identical" + (f" at scale {shot.scale}" if base.scale != other.scale else "")
    elif by_boxes:
        caption += (f": the theme changes the colours of {differences.percent(shot.share)} of pixels; "
                    "what moved is marked on the boxes")
    else:
        left, top, right, bottom = shot.box
        at = f" at scale {shot.scale}" if base.scale != other.scale else ""
        caption += (f": {differences.percent(shot.share)} of pixels differ{at} ({shot.changed} of "
                    f"{shot.compared}), within x {left}..{right - 1}, y {top}..{bottom - 1}")
    if shot.path_a and shot.path_b:
        caption += "; " + shot.geometry_text
    page.add(f"<div class='shots'><p>{e(caption)}</p><div class='row'>")
    geometry = shot.geometry

    def marks(code):
        return page_boxes.marks_json(geometry, code) if geometry else "[]"
    for side, path, widgets, note, code, against in (
            (base, shot.path_a, shot.widgets_a, shot.note_a, "a", other),
            (other, shot.path_b, shot.widgets_b, shot.note_b, "b", base)):
        if path and code == "b" and widgets is None and getattr(shot, "place", None) is not None:
            # A port's picture of the client area alone: the original's boxes, placed on it.
            try:
                width, height = pictures.size_of(path)
            except (OSError, pictures.PictureError):
                width, height = 0, 0
            shown = boxed(page, path, side.scale, side.name, shot.widgets_a, "", view=(
                width / side.scale, height / side.scale), origin=(-shot.place[0], -shot.place[1]),
                owner=shot.path_a)
            page.add(f"<figure><figcaption>{e(side.name)} (boxes of {e(base.name)})</figcaption>{shown}</figure>")
        elif path:
            shown = boxed(page, path, side.scale, side.name, widgets, note, marks(code), against.name,
                          "base" if code == "a" else "other")
            page.add(f"<figure><figcaption>{e(side.name)}</figcaption>{shown}</figure>")
        else:
            page.add(f"<figure><figcaption>{e(side.name)}</figcaption><p class='note'>no picture</p></figure>")
    if shot.diff_path and by_boxes:
        counts = shot.geometry.counts()
        identical = counts.text() == "geometry identical"
        page.add("<figure class='moved'><figcaption>what moved</figcaption><p>"
                 + ("nothing moved or changed size" if identical else
                    f"{e(counts.text())} (marked on the {e(base.name)} and {e(other.name)} pictures)")
                 + f"; <a href='{page.src(shot.diff_path)}'>the changed pixels</a></p></figure>")
    elif shot.diff_path:
        # The other desktop's boxes, where its picture lies in the difference.
        try:
            width, height = pictures.size_of(shot.diff_path)
        except (OSError, pictures.PictureError):
            width, height = 0, 0
        shown = boxed(page, shot.diff_path, shot.scale, "difference", shot.widgets_b, "", marks("b"), base.name,
                      "other", view=(width / shot.scale, height / shot.scale),
                      origin=(shot.origin_b[0] / shot.scale, shot.origin_b[1] / shot.scale), owner=shot.path_b)
        page.add("<figure><figcaption>difference (magenta: changed)"
                 + (f", boxes of {e(other.name)}" if shot.widgets_b else "") + f"</figcaption>{shown}</figure>")
    if shot.path_a and shot.path_b and shot.changed:
        page.add(f"<figure><figcaption>onion skin: {e(base.name)} &harr; {e(other.name)}</figcaption>"
                 f"<div class='stack'>{picture(page, shot.path_a, base.scale, base.name)}"
                 f"{picture(page, shot.path_b, other.scale, other.name, ' over', differences.onion_shift(shot))}"
                 "</div>"
                 "<br><input type='range' class='onion' min='0' max='100' value='50'></figure>")
    page.add("</div></div>")
