"""The report page of a small real matrix run, checked in a headless browser; the
constants of that matrix; and the page of a hostile results folder, which must
run nothing it holds.

Four private desktops (the default one, Adwaita:dark, --scale 2 and the font
"DejaVu Sans 11") run five programs with pictures on (`probes run --matrix`, so
the page is checked against what a run writes); `probes report` writes the page;
Chromium loads it from disk (driven through its DevTools pipe, tests/browser.py)
and the page's own status line (filled in once everything loaded) says how many
pictures loaded and which errors occurred. The checks read the page's DOM as the
browser left it, use its search, filters and folding as a reader would, and
screenshots (the page, and its values view at 1400 pixels) are kept beside the
fixture. The widget boxes over the pictures are drawn, switched off and on and named
under the pointer, and marked moved where the programs' numbers say so. A made-up
matrix (a failed program, two scales, a damaged widgets file) checks the folding, the
filters, the search, the pictures' sizes and their boxes against what it holds; another
has a port's own values set beside it (`probes report --port`).

    python3 tests/test_report.py [unittest options]   (the build: PROBES_BUILD_DIR, else build/)
    REPORT_TEST_OUTPUT=DIR keeps the fixture, the page and the screenshot in DIR.
"""
import csv
import html
import html.parser
import io
import json
import os
import random
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from browser import Browser, chromium
from probetest import PROBES, main

from runner.reporting import page, page_boxes, pictures, report
from runner.data import results, schema, values

# A hidden-window probe whose widths follow the font and whose "16px BITMAP_BUTTON"
# is 26 x 26 by design; a probe that ends by a hard exit; a probe that shows windows
# and ends by an early return; a later font-dependent probe (so that "differing
# first" is not the catalogue's order); an oracle.
PROGRAMS = ["field_dialog_widths", "message_dialog_layout", "toplevel_size_trace", "layer_selector_widths",
            "plot_file_slot_order"]
DESKTOPS = [("default", []), ("dark", ["--theme", "Adwaita:dark"]), ("scale", ["--scale", "2"]),
            ("font", ["--font", "DejaVu Sans 11"])]


class Dom(html.parser.HTMLParser):
    """What the checks need from the page: the status line, the programs table's
    rows, the values table's rows and each cell's text."""

    def __init__(self):
        super().__init__()
        self.status = None
        self.program_rows = []  # (data-program, [cell texts])
        self.comparisons = {}  # data-program of a section -> its pictures set side by side
        self.geometry = {}  # data-program of a row -> its geometry line
        self._geometry = None
        self._section = None
        self.value_rows = []  # (attributes, [cell texts])
        self.values_table = None
        self.links = []  # href of every link
        self.ids = set()
        self.order = []  # ids of the h2 headings, in order
        self._table = None
        self._row = None
        self._cell = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if attrs.get("id") == "page-status":
            self.status = attrs
        if tag in ("section", "details") and "data-program" in attrs:
            self._section = attrs["data-program"]
        if tag == "div" and "shots" in (attrs.get("class") or "").split() and self._section:
            self.comparisons[self._section] = self.comparisons.get(self._section, 0) + 1
        if "id" in attrs:
            self.ids.add(attrs["id"])
            if tag == "h2":
                self.order.append(attrs["id"])
        if tag == "a" and "href" in attrs:
            self.links.append(attrs["href"])
        if tag == "table":
            # The values view is one table, then blocks of rows in tables of their own.
            self._table = attrs.get("id") or \
                ("values" if "values" in (attrs.get("class") or "").split() else None)
            if attrs.get("id") == "values":
                self.values_table = attrs
        elif tag == "tr" and self._table in ("programs", "values") and "data-program" in attrs:
            self._row = (attrs, [])
        elif tag == "td" and self._row is not None:
            self._cell = []
        elif tag == "span" and self._row is not None and attrs.get("class") == "geometry":
            self._geometry = []

    def handle_endtag(self, tag):
        if tag == "span" and self._geometry is not None:
            self.geometry[self._row[0]["data-program"]] = "".join(self._geometry)
            self._geometry = None
        if tag == "td" and self._cell is not None and self._row is not None:
            self._row[1].append("".join(self._cell).strip())
            self._cell = None
        elif tag == "tr" and self._row is not None:
            target = self.program_rows if self._table == "programs" else self.value_rows
            target.append((self._row[0] if self._table == "values" else self._row[0]["data-program"],
                           self._row[1]))
            self._row = None
        elif tag == "table":
            self._table = None

    def handle_data(self, data):
        if self._cell is not None:
            self._cell.append(data)
        if self._geometry is not None:
            self._geometry.append(data)


def page_dom(page):
    """The page's DOM once loaded, as HTML."""
    with Browser() as browser:
        return browser.open("file://" + page).evaluate("document.documentElement.outerHTML")


# Unfolds every section, has every picture load and resolves once all have ended.
LOAD_EVERY_PICTURE = """
new Promise(function (resolve) {
  document.querySelectorAll('details').forEach(function (details) { details.open = true; });
  var images = Array.prototype.slice.call(document.images);
  images.forEach(function (image) { image.loading = 'eager'; });
  function done() {
    if (images.some(function (image) { return !image.complete; })) return setTimeout(done, 50);
    resolve({images: images.length,
             broken: images.filter(function (image) { return image.naturalWidth === 0; })
                           .map(function (image) { return image.getAttribute('src'); }),
             errors: window.pageErrors});
  }
  done();
})
"""


# Once every picture has loaded: each picture and the boxes drawn over it.
BOXES_OF_EVERY_PICTURE = """
new Promise(function (resolve) {
  var started = Date.now();
  function done() {
    var holders = Array.prototype.slice.call(document.querySelectorAll('.boxed'));
    if (holders.some(function (holder) { return !holder.dataset.drawn; }) && Date.now() - started < 20000)
      return setTimeout(done, 50);
    resolve(Array.prototype.map.call(document.querySelectorAll('img.shot'), function (image) {
      var holder = image.closest('.boxed');
      return {src: image.getAttribute('src'), program: image.closest('details.program').dataset.program,
              onion: Boolean(image.closest('.stack')), boxed: Boolean(holder),
              drawn: holder ? Number(holder.dataset.drawn || -1) : null,
              marks: holder ? JSON.parse(holder.dataset.marks || '[]') : null,
              side: holder ? holder.dataset.side || '' : null, other: holder ? holder.dataset.other || '' : null,
              note: image.parentNode.textContent};
    }));
  }
  done();
})
"""

# Unfolds a program's section and has its pictures load; resolves once their
# boxes are drawn.
SHOW_BOXES = """
new Promise(function (resolve) {
  var section = document.getElementById(%s);
  section.open = true;
  section.querySelectorAll('img').forEach(function (image) { image.loading = 'eager'; });
  function done() {
    var holders = Array.prototype.slice.call(section.querySelectorAll('.boxed'));
    if (!holders.length || holders.some(function (holder) { return !holder.dataset.drawn; })) return setTimeout(done, 50);
    resolve(holders.length);
  }
  done();
})
"""


def point_of(tab, holder, label, inset):
    """Where the box labelled `label` in the picture `holder` (a CSS selector) lies
    in the window, `inset` logical pixels into it from its left edge and half its
    height down; the picture is scrolled into view first."""
    return tab.evaluate("""(function () {
      var holder = document.querySelector(%s), image = holder.querySelector('img');
      holder.scrollIntoView({block: 'center'});
      var data = JSON.parse(document.getElementById(holder.dataset.boxes).dataset.boxes);
      var box = data.b.filter(function (box) { return data.s[box[7]] === %s; })[0];
      var frame = image.getBoundingClientRect(), view = holder.dataset.view.split(' ').map(Number);
      return [frame.left + image.clientLeft + (box[1] + %s) * image.clientWidth / view[0],
              frame.top + image.clientTop + (box[2] + box[4] / 2) * image.clientHeight / view[1]];
    })()""" % (json.dumps(holder), json.dumps(label), json.dumps(inset)))


def hover(tab, x, y):
    """Moves the pointer there, as a reader does; the name the page shows then."""
    tab.browser.call("Input.dispatchMouseEvent", tab.session, type="mouseMoved", x=x, y=y)
    return tab.evaluate("(function () { var name = document.getElementById('box-name');"
                        " return name && !name.hidden ? name.textContent : null; })()")


def probes_run(*arguments):
    """`probes run` of the test's programs on private displays; every one must be ok."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    done = subprocess.run([PROBES, "run", "--headless", "--no-build", *PROGRAMS, *arguments],
                          capture_output=True, text=True, timeout=900, env=env, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise RuntimeError(f"probes run failed ({done.returncode}):\n{done.stdout}\n{done.stderr}")


class ReportPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not chromium():
            raise RuntimeError("no chromium: `./probes test` installs it (Debian package chromium)")
        kept = os.environ.get("REPORT_TEST_OUTPUT")
        if kept:
            shutil.rmtree(kept, ignore_errors=True)
            os.makedirs(kept)
            cls.work = kept
        else:
            cls.work = tempfile.mkdtemp(prefix="report-test-")
            cls.addClassCleanup(shutil.rmtree, cls.work)
        cls.run_root = os.path.join(cls.work, "run")
        matrix = os.path.join(cls.work, "desktops.txt")
        with open(matrix, "w", encoding="utf-8") as file:
            file.writelines(" ".join([name] + [shlex.quote(word) for word in options]) + "\n"
                            for name, options in DESKTOPS)
        probes_run("--matrix", matrix, "--out", cls.run_root)
        # The same programs without pictures, to hold their outputs against.
        cls.without = os.path.join(cls.work, "without-pictures")
        probes_run("--no-pictures", "--out", cls.without)
        start = time.monotonic()
        cls.report = subprocess.run([PROBES, "report", cls.run_root],
                                    capture_output=True, text=True, timeout=300)
        cls.report_seconds = time.monotonic() - start
        cls.report_constants = {}  # as the report wrote them, before `probes constants` below
        for name in results.CONSTANTS:
            path = os.path.join(cls.run_root, name)
            if os.path.isfile(path):
                with open(path, "rb") as file:
                    cls.report_constants[name] = file.read()
        cls.page = os.path.join(cls.run_root, "report.html")
        cls.screenshot = os.path.join(cls.work, "report.png")
        with Browser(1400, 1000) as browser:
            tab = browser.open("file://" + cls.page)
            cls.dumped = tab.evaluate("document.documentElement.outerHTML")
            cls.everything = tab.evaluate(LOAD_EVERY_PICTURE)
            cls.boxes = tab.evaluate(BOXES_OF_EVERY_PICTURE)
            tab.screenshot(cls.screenshot, 1400, 2400)
        cls.dom = Dom()
        cls.dom.feed(cls.dumped)
        # The values view at 1400 pixels, narrowed by a filter given in the address.
        view = "file://" + cls.page + "#" + urllib.parse.quote("values?filter=field_dialog_widths/", safe="")
        cls.values_screenshot = os.path.join(cls.work, "report-values.png")
        with Browser(1400, 1200) as browser:
            tab = browser.open(view)
            narrowed = tab.evaluate("document.documentElement.outerHTML")
            tab.screenshot(cls.values_screenshot, 1400, 1200)
        cls.narrow = Dom()
        cls.narrow.feed(narrowed)
        cls.constants = subprocess.run([PROBES, "constants", cls.run_root], capture_output=True, text=True,
                                       timeout=300)

    def output(self, desktop, program):
        with open(os.path.join(self.run_root, desktop, program + ".txt"), encoding="utf-8") as file:
            return file.read().split("\n")

    def line_of(self, program, text):
        return next(number for number, line in enumerate(self.output("default", program), start=1)
                    if text in line)

    def test_pictures_change_no_output_and_hold_the_frame(self):
        with open(os.path.join(self.run_root, "default", "run.json"), encoding="utf-8") as file:
            with_pictures = {row["name"]: row for row in json.load(file)["programs"]}
        with open(os.path.join(self.without, "run.json"), encoding="utf-8") as file:
            without = {row["name"]: row for row in json.load(file)["programs"]}
        for name in PROGRAMS:
            with open(os.path.join(self.without, name + ".txt"), "rb") as file:
                plain = file.read()
            with open(os.path.join(self.run_root, "default", name + ".txt"), "rb") as file:
                self.assertEqual(file.read(), plain, name)
            self.assertEqual(with_pictures[name]["status"], without[name]["status"], name)
        self.assertFalse([name for name in os.listdir(self.without) if name.endswith(".png")])
        found = pictures.picture_files(os.path.join(self.run_root, "default"))
        self.assertNotIn("field_dialog_widths", found)  # its dialog is never shown
        self.assertNotIn("plot_file_slot_order", found)
        self.assertTrue(found.get("message_dialog_layout"))  # written before its hard exit
        # The warm-up frame, the frame and the dialog; the frame's picture is its outer
        # size, title bar and borders included.
        self.assertEqual(len(found["toplevel_size_trace"]), 3)
        line = next(line for line in self.output("default", "toplevel_size_trace") if "SetSize mapped" in line)
        outer = tuple(int(number) for number in re.search(r"GetSize (\d+) x (\d+)", line).groups())
        width, height, _ = pictures.read_png(found["toplevel_size_trace"][1])
        self.assertEqual((width, height), outer)

    def test_report_is_written_with_its_constants(self):
        self.assertEqual(self.report.returncode, 0, self.report.stderr)
        self.assertIn("report in", self.report.stdout)
        self.assertEqual(sorted(self.report_constants), ["constants.csv", "constants.h", "constants.json"])
        # The same files `probes constants` writes of the run, whose content is checked below.
        self.assertEqual(self.constants.returncode, 0, self.constants.stderr)
        for name, data in self.report_constants.items():
            with open(os.path.join(self.run_root, name), "rb") as file:
                self.assertEqual(data, file.read(), name)
        document = json.loads(self.report_constants["constants.json"])
        self.assertEqual([desktop["name"] for desktop in document["desktops"]], [name for name, _ in DESKTOPS])
        keys = [item["key"] for item in document["values"]]
        self.assertIn("field_dialog_widths/bitmap_button_16/width", keys)
        rows = list(csv.reader(io.StringIO(self.report_constants["constants.csv"].decode("utf-8"))))
        self.assertEqual([row[0] for row in rows[1:]], keys)
        print(f"\nreport built in {self.report_seconds:.1f} s", file=sys.stderr)

    def test_every_desktop_values_json_holds_the_schema(self):
        with open(values.SCHEMA_FILE, encoding="utf-8") as file:
            validator = schema.Validator(json.load(file))
        for name, options in DESKTOPS:
            with self.subTest(desktop=name):
                with open(os.path.join(self.run_root, name, "values.json"), encoding="utf-8") as file:
                    document = json.load(file)
                self.assertEqual(validator.errors(document), [])
                self.assertEqual(document["desktop"]["display"], " ".join(["private"] + [
                    shlex.quote(word) for word in options]))
                self.assertEqual(sorted(program["name"] for program in document["programs"]), sorted(PROGRAMS))

    def test_constants_of_the_matrix(self):
        self.assertEqual(self.constants.returncode, 0, self.constants.stderr)
        self.assertIn("on 4 desktops", self.constants.stdout)
        with open(os.path.join(self.run_root, "constants.json"), encoding="utf-8") as file:
            document = json.load(file)
        self.assertTrue(document["proven"], document["note"])
        self.assertEqual([desktop["name"] for desktop in document["desktops"]], [name for name, _ in DESKTOPS])
        found = {item["key"]: item for item in document["values"]}
        button = found["field_dialog_widths/bitmap_button_16/width"]
        self.assertEqual((button["state"], button["value"], button["unit"]), ("constant", 26, "px"))
        self.assertEqual(found["field_dialog_widths/dialog/width"]["follows"], ["font"])
        self.assertIn("theme", found["field_dialog_widths/gray_text/colour"]["follows"])
        with open(os.path.join(self.run_root, "constants.csv"), encoding="utf-8") as file:
            self.assertIn("field_dialog_widths/bitmap_button_16/width,constant,26,px,number", file.read())
        # The header as a port includes it.
        source = os.path.join(self.work, "port.cpp")
        with open(source, "w", encoding="utf-8") as file:
            file.write('#include "constants.h"\n'
                       "static_assert(nerix_probes::field_dialog_widths::bitmap_button_16_width == 26);\n")
        done = subprocess.run(["g++", "-std=c++17", "-fsyntax-only", "-Wall", "-Werror",
                               "-I", self.run_root, source], capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr[-3000:])

    def test_every_picture_loads_and_no_page_error(self):
        status = self.dom.status
        self.assertIsNotNone(status, self.dumped[-2000:])
        self.assertEqual(status.get("data-state"), "loaded", status)
        self.assertEqual(status["data-broken"], "0", status)
        self.assertEqual(status["data-errors"], "0", status)
        # Pictures load as they come into view; unfolded and asked for, every one loads.
        self.assertLessEqual(int(status["data-loaded"]), int(status["data-images"]))
        self.assertGreaterEqual(self.everything["images"], 2, self.everything)
        self.assertEqual(self.everything["images"], int(status["data-images"]))
        self.assertEqual(self.everything["broken"], [])
        self.assertEqual(self.everything["errors"], [])

    def test_sections_start_folded_unless_they_differ(self):
        sections = Sections()
        sections.feed(self.dumped)
        self.assertEqual(sorted(sections.found), sorted(PROGRAMS))
        for name, (attributes, unfolded) in sections.found.items():
            with self.subTest(name):
                self.assertEqual(attributes["data-verdict"], "ok")
                self.assertEqual(unfolded, attributes["data-difference"] != "none", attributes)
        self.assertEqual(sections.found["plot_file_slot_order"][0]["data-difference"], "none")
        self.assertEqual(sections.found["field_dialog_widths"][0]["data-difference"], "lines")

    def test_search_finds_a_value_name_no_output_holds(self):
        # A value's name comes from the output-check table, not from the output.
        outputs = "\n".join("\n".join(self.output(desktop, name)) for desktop, _ in DESKTOPS for name in PROGRAMS)
        attributes, cells = next((attributes, cells) for attributes, cells in self.dom.value_rows
                                 if cells[2] and cells[2] not in outputs
                                 and sum(cells[2] in other[2] for _, other in self.dom.value_rows
                                         if _["data-program"] != attributes["data-program"]) == 0)
        with Browser() as browser:
            tab = browser.open("file://" + self.page)
            shown = search(tab, cells[2])
        self.assertEqual(shown, [attributes["data-program"]])

    def test_every_window_is_compared(self):
        found = pictures.picture_files(os.path.join(self.run_root, "default"))
        for name in ("toplevel_size_trace", "message_dialog_layout"):
            with self.subTest(name):
                # Each window, on every desktop against the first.
                self.assertEqual(self.dom.comparisons.get(name, 0), len(found[name]) * (len(DESKTOPS) - 1))

    def widgets(self, src):
        """The widgets file beside a picture of the run."""
        with open(os.path.join(self.run_root, src[:-len(".png")] + ".widgets.json"), encoding="utf-8") as file:
            return json.load(file)["widgets"]

    def test_every_picture_has_its_boxes(self):
        shown = [picture for picture in self.boxes if not picture["onion"]]
        self.assertEqual({picture["program"] for picture in shown},
                         {"message_dialog_layout", "toplevel_size_trace", "layer_selector_widths"})
        for picture in shown:
            with self.subTest(picture["src"]):
                self.assertTrue(picture["boxed"], picture)
                if picture["src"].startswith(results.REPORT_DIFF + "/"):
                    # The other desktop's boxes, over the difference.
                    self.assertGreater(picture["drawn"], 0)
                else:
                    self.assertEqual(picture["drawn"], len(self.widgets(picture["src"])))

    def numbers_of(self, desktop, program):
        """A program's output without its colours: its geometry's numbers and the rest."""
        return [re.sub(r"#[0-9a-fA-F]{6}\b|rgb\([^)]*\)", "#", line) for line in self.output(desktop, program)]

    def test_dark_moves_no_box_where_the_numbers_hold_and_a_font_moves_them(self):
        programs = ("message_dialog_layout", "toplevel_size_trace", "layer_selector_widths")
        for program in programs:
            # The dark theme changes colours only; the font moves the message dialog's
            # and the layer selector's widgets.
            self.assertEqual(self.numbers_of("dark", program), self.numbers_of("default", program), program)
        for program in ("message_dialog_layout", "layer_selector_widths"):
            self.assertNotEqual(self.numbers_of("font", program), self.numbers_of("default", program), program)
        marked = {}  # (program, desktop) -> kinds of the marks on its pictures
        for picture in self.boxes:
            if picture["onion"] or not picture["boxed"]:
                continue
            desktop = picture["src"].removeprefix(results.REPORT_DIFF + "/").split("/")[0]
            if desktop == "default":
                desktop = picture["other"] or "default"
            kinds = marked.setdefault((picture["program"], desktop), set())
            kinds.update(kind for _, kind, *_ in picture["marks"])
        for program in programs:
            with self.subTest(program):
                self.assertEqual(marked.get((program, "dark"), set()), set())
        for program in ("message_dialog_layout", "layer_selector_widths"):
            with self.subTest(program):
                self.assertTrue(any(kind & page_boxes.MOVED for kind in marked[(program, "font")]), marked)
        # The summary says so without a picture opened.
        for program in programs:
            self.assertNotIn("dark:", self.dom.geometry[program], program)
        for program in ("message_dialog_layout", "layer_selector_widths"):
            self.assertRegex(self.dom.geometry[program], r"font: \d+ boxes? moved", program)

    def test_boxes_on_and_off_and_named_on_hover(self):
        with Browser(1400, 1000) as browser:
            tab = browser.open("file://" + self.page)
            self.assertGreater(tab.evaluate(SHOW_BOXES % json.dumps(page.anchor("message_dialog_layout"))), 0)
            font = "#p-message_dialog_layout .boxed[data-side=other]:has(img[src^='font/'])"
            dark = "#p-message_dialog_layout .boxed:has(img[src^='dark/'])"
            # A point of the button that its inner label does not cover.
            name = hover(tab, *point_of(tab, font, "Place Pin Anyway", 3))
            self.assertRegex(name, r"^GtkButton · wxButton · 'Place Pin Anyway' · x \d+, y \d+, \d+ x 34 · "
                                   r"against default: moved \+\d+, \+?\d+ in its parent, resized \+\d+ x 0$")
            name = hover(tab, *point_of(tab, dark, "Place Pin Anyway", 3))
            self.assertRegex(name, r"^GtkButton · wxButton · 'Place Pin Anyway' · x \d+, y \d+, 149 x 34$")
            # Its label inside: named with the button it belongs to.
            name = hover(tab, *point_of(tab, dark, "Place Pin Anyway", 60))
            self.assertRegex(name, r"^GtkLabel · in wxButton 'Place Pin Anyway' · x \d+")
            count = """Array.prototype.map.call(document.querySelectorAll('#p-message_dialog_layout svg.boxes'),
                function (svg) { return Array.prototype.filter.call(svg.querySelectorAll('rect'), function (rect) {
                  return getComputedStyle(svg).display !== 'none' && getComputedStyle(rect).display !== 'none'; }).length;
                }).reduce(function (a, b) { return a + b; }, 0)"""
            changed = tab.evaluate("document.querySelectorAll('#p-message_dialog_layout svg.boxes rect.changed').length")
            every = tab.evaluate("document.querySelectorAll('#p-message_dialog_layout svg.boxes rect').length")
            self.assertGreater(every, changed)
            self.assertGreater(changed, 0)
            for mode, expected in (("none", 0), ("changed", changed), ("all", every)):
                with self.subTest(mode):
                    tab.evaluate(f"""(function () {{ var choice = document.getElementById('boxes-mode');
                        choice.value = {json.dumps(mode)}; choice.dispatchEvent(new Event('change')); }})()""")
                    self.assertEqual(tab.evaluate(count), expected)
            self.assertIsNone(hover(tab, 1, 1))
            # Drawn and named within the page's policy.
            self.assertEqual(tab.evaluate("window.pageErrors"), [])

    def test_programs_that_differ_come_first(self):
        order = [name for name, _ in self.dom.program_rows]
        self.assertEqual(sorted(order), sorted(PROGRAMS))
        differs = {name: any(self.output("default", name) != self.output(desktop, name)
                             for desktop, _ in DESKTOPS[1:]) for name in PROGRAMS}
        self.assertTrue(differs["field_dialog_widths"] and differs["layer_selector_widths"], differs)
        self.assertFalse(differs["plot_file_slot_order"])
        ranks = [not differs[name] for name in order]
        self.assertEqual(ranks, sorted(ranks), order)
        self.assertEqual(order[0], "field_dialog_widths")
        self.assertLess(order.index("layer_selector_widths"), order.index("plot_file_slot_order"))
        cells = {name: " ".join(texts) for name, texts in self.dom.program_rows}
        self.assertIn("measured hidden", cells["field_dialog_widths"])
        self.assertIn("command line: no window", cells["plot_file_slot_order"])
        self.assertIn("3 pictures", cells["toplevel_size_trace"])

    def value_row(self, key):
        [(attributes, cells)] = [(attributes, cells) for attributes, cells in self.dom.value_rows
                                 if attributes["data-key"] == key]
        return attributes, cells

    def test_a_design_constant_is_constant_and_a_font_width_varies(self):
        # key, label, unit, state, follows, range, then one cell per desktop
        for field in ("width", "height"):
            attributes, cells = self.value_row(f"field_dialog_widths/bitmap_button_16/{field}")
            self.assertEqual(attributes["data-state"], "constant", cells)
            self.assertEqual(cells[2:4] + cells[6:], ["px", "constant"] + ["26"] * len(DESKTOPS))
        attributes, cells = self.value_row("field_dialog_widths/dialog/width")
        self.assertEqual((attributes["data-state"], cells[4]), ("varies", "font"), cells)
        self.assertIn("(default)", cells[5])
        self.assertIn("(font)", cells[5])
        # Every number that varies has its range.
        for attributes, cells in self.dom.value_rows:
            if attributes["data-state"] == "varies" and cells[2] in ("px", "dpx") and "absent" not in cells:
                self.assertIn("..", cells[5], cells)

    def test_values_come_first_and_lead_to_their_lines(self):
        self.assertLess(self.dom.order.index("values-section"), self.dom.order.index("programs-section"))
        rows = {attributes["data-key"]: attributes for attributes, _ in self.dom.value_rows}
        self.assertIn("toplevel_size_trace/sizes.wxFrame_SetSize_mapped/height", rows)
        links = [link for link in self.dom.links if re.fullmatch(r"#p-.*-s\d+-l\d+", link)]
        # A widget's values lead to its program's section, where its picture is.
        widgets = [key for key in rows if "/widgets." in key]
        self.assertTrue(widgets)
        self.assertEqual(len(links), len(rows) - len(widgets))
        self.assertEqual([link for link in links if link[1:] not in self.dom.ids], [])
        self.assertEqual([link for link in self.dom.links if link.startswith("#p-") and link[1:] not in self.dom.ids],
                         [])
        line = self.line_of("field_dialog_widths", "WHOLE DIALOG after Fit")
        self.assertIn(f"#{page.line_anchor('field_dialog_widths', 0, line)}", links)

    def test_the_values_view_at_1400_pixels(self):
        width, height, _ = pictures.read_png(self.values_screenshot, top=0)
        self.assertEqual((width, height), (1400, 1200))
        layout = json.loads(self.narrow.values_table["data-layout"])
        self.assertEqual(sorted(layout["columns"]), sorted(name for name, _ in DESKTOPS))
        for name, (left, right) in layout["columns"].items():
            self.assertTrue(0 <= left < right <= layout["viewport"] <= 1400, (name, layout))
        # The filter came from the address and holds on the rows.
        shown = [attributes["data-key"] for attributes, _ in self.narrow.value_rows if "hidden" not in attributes]
        self.assertTrue(shown)
        self.assertTrue(all(key.startswith("field_dialog_widths/") for key in shown), shown)
        self.assertLess(len(shown), len(self.narrow.value_rows))

    def test_screenshot_shows_the_page(self):
        width, height, rows = pictures.read_png(self.screenshot, top=1200)
        self.assertEqual((width, height), (1400, 2400))
        # A heading's rule, across the page (#ccc, 800 pixels at least), which no
        # error page or blank page has.
        rule = bytes.fromhex("cccccc") * 800
        self.assertTrue(any(rule in row for row in rows), "the page is not on the screenshot")


def search(tab, words):
    """The programs whose sections the search leaves shown."""
    return tab.evaluate("""
new Promise(function (resolve) {
  var search = document.getElementById('search');
  search.value = %s;
  search.dispatchEvent(new Event('input'));
  setTimeout(function () {
    resolve(Array.prototype.filter.call(document.querySelectorAll('details.program'), function (section) {
      return !section.classList.contains('hidden');
    }).map(function (section) { return section.dataset.program; }));
  }, 400);
})""" % json.dumps(words))


class Sections(html.parser.HTMLParser):
    """Each program section's attributes and whether it starts unfolded."""

    def __init__(self):
        super().__init__()
        self.found = {}

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == "details" and "program" in attributes.get("class", "").split():
            self.found[attributes["data-program"]] = (attributes, "open" in attributes)


class PageBehaviour(unittest.TestCase):
    """A made-up matrix of two desktops, the second at scale 2: a program that
    failed there, one whose output differs, two the same on both. The page folds,
    orders, filters and searches them by what they are, and shows pictures at
    their size in application pixels, pixel for pixel on a click, with their
    widget boxes (one widgets file damaged)."""

    @classmethod
    def setUpClass(cls):
        work = tempfile.TemporaryDirectory(prefix="report-page.")
        cls.addClassCleanup(work.cleanup)
        cls.root = work.name
        results.write_matrix(cls.root, ["one", "two"])
        white, black = b"\xff\xff\xff", b"\x00\x00\x00"
        for name, scale in (("one", 1), ("two", 2)):
            folder = os.path.join(cls.root, name)
            os.makedirs(folder)
            results.write_whole(os.path.join(folder, "desktop.txt"), f"display: private\nscale: {scale}\n")
            entries = [results.Entry("message_dialog_layout", "symbol_dialogs", 0, 1, 0.1, ""),
                       results.Entry("toplevel_size_trace", "toolkit_metrics", 255, 1, 0.1, ""),
                       results.Entry("plot_file_sort_check", "oracles", 0, 1, 0.1, ""),
                       results.Entry("plot_file_slot_order", "oracles", None, 1, 1.0,
                                     "timed out after 1 s" if name == "two" else "")]
            results.write_run(folder, results.RunRecord("", "private", entries))
            outputs = {"message_dialog_layout": "same\n", "plot_file_sort_check": "same\n",
                       "plot_file_slot_order": "same\n",
                       "toplevel_size_trace": "plain\n" if name == "one" else "zebra crossing\n"}
            for program, text in outputs.items():
                results.write_whole(os.path.join(folder, program + ".txt"), text)
            for program, size in (("message_dialog_layout", (20, 10)), ("toplevel_size_trace", (40, 30))):
                width, height = size[0] * scale, size[1] * scale
                rows = [(black if program == "toplevel_size_trace" and name == "two" and y < scale else white)
                        * width for y in range(height)]
                results.write_whole(os.path.join(folder, f"{program}.1.png"),
                                    pictures.encode_png(width, height, rows))
                window = {"picture": f"{program}.1.png", "picture_width": width, "picture_height": height,
                          "scale": scale, "client": {"x": 0, "y": 0, "width": size[0], "height": size[1]},
                          "widgets": [{"parent": None, "depth": 0, "type": "GtkWindow", "wx_class": "wxDialog",
                                       "x": 0, "y": 0, "width": size[0], "height": size[1]},
                                      {"parent": 0, "depth": 1, "type": "GtkButton", "wx_class": "wxButton",
                                       "wx_label": "OK", "x": 2, "y": 2.5, "width": 10, "height": 5}]}
                text = json.dumps(window)
                if program == "toplevel_size_trace" and name == "two":
                    text = text[:len(text) // 2]
                results.write_whole(os.path.join(folder, f"{program}.1.widgets.json"), text)
        done = subprocess.run([PROBES, "report", cls.root], capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise RuntimeError(done.stderr)
        cls.browser = Browser()
        cls.browser.start()
        cls.addClassCleanup(cls.browser.close)
        cls.tab = cls.browser.open("file://" + os.path.join(cls.root, "report.html"))

    def shown(self):
        return self.tab.evaluate("""
            [Array.prototype.filter.call(document.querySelectorAll('details.program'), function (section) {
               return !section.classList.contains('hidden'); }).map(function (section) { return section.dataset.program; }),
             Array.prototype.filter.call(document.querySelectorAll('#programs tbody tr'), function (row) {
               return !row.classList.contains('hidden'); }).map(function (row) { return row.dataset.program; })]""")

    def choose(self, verdict, difference):
        self.tab.evaluate(f"""(function () {{
            var verdict = document.getElementById('verdict-filter'), difference = document.getElementById('difference-filter');
            verdict.value = {json.dumps(verdict)}; difference.value = {json.dumps(difference)};
            verdict.dispatchEvent(new Event('change')); difference.dispatchEvent(new Event('change'));
        }})()""")

    def test_order_and_folding(self):
        sections = self.tab.evaluate("""Array.prototype.map.call(document.querySelectorAll('details.program'),
            function (section) { return [section.dataset.program, section.dataset.verdict,
                                         section.dataset.difference, section.open]; })""")
        # Failed first, then what differs, then the rest in the catalogue's order.
        self.assertEqual(sections, [["plot_file_slot_order", "failed", "none", True],
                                    ["toplevel_size_trace", "ok", "lines", True],
                                    ["message_dialog_layout", "ok", "none", False],
                                    ["plot_file_sort_check", "ok", "none", False]])

    def test_filters_by_verdict_and_difference(self):
        cases = [
            # verdict, difference, programs shown
            ("failed", "", ["plot_file_slot_order"]),
            ("ok", "", ["toplevel_size_trace", "message_dialog_layout", "plot_file_sort_check"]),
            ("", "lines", ["toplevel_size_trace"]),
            ("", "differs", ["toplevel_size_trace"]),
            ("", "pictures", []),
            ("", "none", ["plot_file_slot_order", "message_dialog_layout", "plot_file_sort_check"]),
            ("failed", "lines", []),
            ("", "", ["plot_file_slot_order", "toplevel_size_trace", "message_dialog_layout",
                      "plot_file_sort_check"]),
        ]
        for verdict, difference, expected in cases:
            with self.subTest(verdict=verdict, difference=difference):
                self.choose(verdict, difference)
                self.assertEqual(self.shown(), [expected, expected])
                self.assertEqual(self.tab.evaluate("document.getElementById('shown-count').dataset.shown"),
                                 str(len(expected)))

    def test_search_opens_what_it_finds_and_gives_back_the_folding(self):
        self.choose("", "")
        self.assertEqual(search(self.tab, "ZEBRA"), ["toplevel_size_trace"])
        opened = self.tab.evaluate("""Array.prototype.map.call(
            document.querySelectorAll('#p-toplevel_size_trace details.output'), function (output) {
              return [output.querySelector('summary').textContent, output.open]; })""")
        self.assertEqual(opened, [["output on one (1 lines)", False], ["output on two (1 lines)", True]])
        self.assertEqual(search(self.tab, "same"), ["plot_file_slot_order", "message_dialog_layout",
                                                    "plot_file_sort_check"])
        self.assertEqual(search(self.tab, "no such words"), [])
        search(self.tab, "")
        self.assertEqual(self.tab.evaluate("""Array.prototype.map.call(document.querySelectorAll('details.program'),
            function (section) { return section.open; })"""), [True, True, False, False])

    def test_pictures_load_lazily_at_their_size_and_show_every_pixel_on_a_click(self):
        images = self.tab.evaluate("""Array.prototype.map.call(document.images, function (image) {
            return [image.getAttribute('src'), image.loading, image.getAttribute('width'), image.getAttribute('height'),
                    image.closest('details.program').open || !image.complete]; })""")
        self.assertTrue(images)
        for src, loading, width, height, fine in images:
            with self.subTest(src):
                self.assertEqual(loading, "lazy")
                # In application pixels: the 2x pictures at half their size.
                expected = {"message_dialog_layout": ("20", "10"), "toplevel_size_trace": ("40", "30")}
                self.assertEqual((width, height), expected[os.path.basename(src).split(".")[0]])
                # A folded section's pictures are not loaded.
                self.assertTrue(fine)
        click = """(function () {
            var image = document.querySelector('#p-toplevel_size_trace img[src^="two/"]');
            // A lazy picture loads once near the view: brought there, whatever was scrolled before.
            image.scrollIntoView();
            return new Promise(function (resolve) {
              function go() {
                if (!image.complete) return setTimeout(go, 20);
                image.click();
                resolve([image.width, image.height, image.classList.contains('actual')]);
              }
              go();
            });
        })()"""
        self.assertEqual(self.tab.evaluate(click), [80, 60, True])
        self.assertEqual(self.tab.evaluate(click), [40, 30, False])

    def test_the_summary_gives_the_share_of_changed_pixels_and_the_geometry(self):
        cells = self.tab.evaluate("""Array.prototype.map.call(document.querySelectorAll('#programs tbody tr'),
            function (row) { var cell = row.lastElementChild, geometry = cell.querySelector('.geometry');
              return [row.dataset.program, cell.firstChild.textContent, geometry && geometry.textContent]; })""")
        # One row of 30 at scale 1 is black on the 2x desktop. The same boxes at
        # scales 1 and 2 are the same geometry; a damaged widgets file leaves it unknown.
        self.assertEqual(cells, [["plot_file_slot_order", "identical", None],
                                 ["toplevel_size_trace", "two: 1 line, 3.3% of pixels",
                                  "two: geometry unknown (no widget boxes)"],
                                 ["message_dialog_layout", "identical", "geometry identical"],
                                 ["plot_file_sort_check", "identical", None]])

    def test_a_picture_with_a_damaged_widgets_file_shows_with_a_note(self):
        # A tab of its own: it has every picture load.
        tab = self.browser.open("file://" + os.path.join(self.root, "report.html"))
        found = tab.evaluate("""new Promise(function (resolve) {
            var section = document.getElementById('p-toplevel_size_trace');
            var images = Array.prototype.slice.call(section.querySelectorAll('figure img'));
            images.forEach(function (image) { image.loading = 'eager'; });
            function done() {
              if (images.some(function (image) { return !image.complete; })) return setTimeout(done, 20);
              resolve(Array.prototype.map.call(section.querySelectorAll('.shots figure'), function (figure) {
                var image = figure.querySelector('img');
                return [figure.querySelector('figcaption').textContent, image.naturalWidth > 0,
                        Boolean(figure.querySelector('.boxed')), (figure.querySelector('.note') || {}).textContent];
              }));
            }
            done();
        })""")
        found[1][3] = found[1][3].split(" (")[0]
        self.assertEqual(found[:2], [["one", True, True, None], ["two", True, False, "no widget boxes: not JSON"]])

    def test_boxes_follow_a_picture_shown_pixel_for_pixel(self):
        click = """new Promise(function (resolve) {
            var holder = document.querySelector('#p-message_dialog_layout .boxed:has(img[src^="two/"])');
            var image = holder.querySelector('img');
            document.getElementById('p-message_dialog_layout').open = true;
            image.loading = 'eager';
            function go() {
              if (!holder.dataset.drawn) return setTimeout(go, 20);
              image.click();
              // The picture's pixels, inside its border.
              var svg = holder.querySelector('svg').getBoundingClientRect(), frame = image.getBoundingClientRect();
              var left = frame.left + image.clientLeft, top = frame.top + image.clientTop;
              var button = holder.querySelectorAll('rect')[1].getBoundingClientRect();
              resolve([image.clientWidth, image.clientHeight, svg.width, svg.height, svg.left - left, svg.top - top,
                       button.left - left, button.top - top]);
            }
            go();
        })"""
        # Pixel for pixel, then at its size in application pixels again: the button
        # 2 and 2.5 application pixels in.
        tab = self.browser.open("file://" + os.path.join(self.root, "report.html"))
        self.assertEqual(tab.evaluate(click), [40, 20, 40, 20, 0, 0, 4, 5])
        self.assertEqual(tab.evaluate(click), [20, 10, 20, 10, 0, 0, 2, 2.5])


# Text a hostile results folder holds wherever text can go: each would run script,
# add an element or leave the page if it were not escaped.
HOSTILE = ["<script>document.body.dataset.pwned = 1</script>", "\"><img src=x onerror=\"document.body.dataset.pwned=1\">",
           "' onfocus='document.body.dataset.pwned=1' autofocus x='", "javascript:document.body.dataset.pwned=1",
           "</pre></details><svg onload=document.body.dataset.pwned=1>"]
HOSTILE_TEXT = " ".join(HOSTILE)


# field_dialog_widths as it prints on the default desktop.
FIELD_DIALOG_WIDTHS = """\
installed faces                        10
longest face name                      DejaVu Sans Mono
FONT_CHOICE GetBestSize().x            105
  ...with only the 2 static items      92
formattingSizer CalcMin().x            370
  one BITMAP_BUTTON best size          36 x 34
  one wxLI_VERTICAL best width         2
gbSizer1 row 0 CalcMin().x             512

-- BITMAP_BUTTON --
wxButton::GetDefaultSize()             85 x 27
  => a 16px BITMAP_BUTTON              26 x 26
  => a separator                       10 x 27
  separator line, wxSYS_COLOUR_GRAYTEXT rgb(146,149,149) #929595

-- font --
wxSYS_DEFAULT_GUI_FONT                 Sans 10 pt (17 px)
  a dialog wxStaticText best size      160 x 17
wxTextCtrl best size (size/pos)        97 x 27
bSizer9 (checkbox row) CalcMin().x     492
bTextValueBoxSizer CalcMin().x         153
WHOLE DIALOG after Fit                 652 x 255
"""

# Each port cell as the browser shows it, the swatches' colours, and the rows the
# "only where the port differs" box leaves.
PORT_CELLS = """(function () {
  var cells = Array.prototype.map.call(document.querySelectorAll('tr[data-port]'), function (row) {
    var cell = row.querySelector('td.port');
    return [row.dataset.key, row.dataset.port, cell.textContent.trim(), cell.title];
  });
  var swatches = Array.prototype.map.call(document.querySelectorAll('#values .swatch'), function (swatch) {
    return [swatch.closest('td').classList.contains('port') ? 'port' : 'run', getComputedStyle(swatch).boxShadow];
  });
  var box = document.getElementById('only-port-differs');
  box.checked = true;
  box.dispatchEvent(new Event('change'));
  var left = Array.prototype.filter.call(document.querySelectorAll('#values tbody tr'), function (row) {
    return !row.hidden; }).map(function (row) { return row.dataset.key; });
  var units = {};
  Array.prototype.forEach.call(document.querySelectorAll('#units dt'), function (term) {
    units[term.textContent] = term.nextElementSibling.textContent; });
  return {cells: cells, swatches: swatches, left: left, units: units, address: location.hash,
          summary: Object.assign({}, document.getElementById('port-summary').dataset),
          pwned: document.body.dataset.pwned || null, errors: window.pageErrors};
})()"""


def window_picture(scale, frame, block, client=(30, 20), dark=False):
    """A window's picture: a grey frame `frame` device pixels high over a white
    client area of `client` logical pixels with a black 5x5 block at `block` in it
    (`dark`: every colour inverted)."""
    width, height = client[0] * scale, client[1] * scale
    grey, white, black = b"\x80\x80\x80", b"\xff\xff\xff", b"\x00\x00\x00"
    if dark:
        grey, white, black = b"\x7f\x7f\x7f", black, white
    left, top = block[0] * scale, block[1] * scale
    rows = [grey * width] * frame + [
        b"".join(black if left <= x < left + 5 * scale and top <= y < top + 5 * scale else white
                 for x in range(width)) for y in range(height)]
    return pictures.encode_png(width, frame + height, rows)


class PortBesideTheRun(unittest.TestCase):
    """`probes report --port FILE`: a port's own values beside a made-up matrix's (the
    second desktop's dialog wider, its scale 2), each judged against the first desktop
    as `probes compare` judges it; colours with swatches; the units spelt out; the
    port's picture of the dialog's client area against the first desktop's, with its
    boxes; onion skins that lay the windows' insides on each other."""
    maxDiff = None

    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="report-port.")
        self.addCleanup(work.cleanup)
        self.root = work.name
        results.write_matrix(self.root, ["one", "two"])
        for name, dialog, scale in (("one", "652 x 255", 1), ("two", "700 x 255", 2)):
            folder = os.path.join(self.root, name)
            os.makedirs(folder)
            results.write_whole(os.path.join(folder, "desktop.txt"), f"display: private\nscale: {scale}\n")
            entries = [results.Entry("field_dialog_widths", "symbol_dialogs", 0, 22, 0.1, ""),
                       results.Entry("toplevel_size_trace", "toolkit_metrics", None, 0, 1.0, "timed out after 1 s")]
            results.write_run(folder, results.RunRecord("", "private", entries))
            results.write_whole(os.path.join(folder, "field_dialog_widths.txt"),
                                FIELD_DIALOG_WIDTHS.replace("652 x 255", dialog))
            # The frame is 20 device pixels high at every scale.
            results.write_whole(os.path.join(folder, "field_dialog_widths.1.png"), window_picture(scale, 20, (5, 5)))
            top = 20 / scale
            results.write_json(os.path.join(folder, "field_dialog_widths.1.widgets.json"), {
                "picture": "field_dialog_widths.1.png", "picture_width": 30 * scale,
                "picture_height": 20 * scale + 20, "scale": scale,
                "client": {"x": 0, "y": top, "width": 30, "height": 20},
                "widgets": [{"parent": None, "depth": 0, "type": "GtkWindow", "wx_class": "wxDialog",
                             "x": 0, "y": 0, "width": 30, "height": 20 + top},
                            {"parent": 0, "depth": 1, "type": "GtkButton", "wx_class": "wxButton",
                             "wx_label": "OK", "x": 5, "y": top + 5, "width": 5, "height": 5}]})
        self.port = os.path.join(self.root, "port.json")
        # The port's picture of the client area alone, its block a pixel to the right.
        results.write_whole(os.path.join(self.root, "field_dialog_widths.1.png"), window_picture(1, 0, (6, 5)))

    def report(self, port):
        return subprocess.run([PROBES, "report", self.root, "--port", port], capture_output=True, text=True,
                              timeout=120)

    def test_match_and_differs_cells_and_swatches(self):
        results.write_json(self.port, {
            "field_dialog_widths/dialog/width": 700,  # the second desktop's
            "field_dialog_widths/dialog/height": "255",
            "field_dialog_widths/bitmap_button_16/width": 27,
            "field_dialog_widths/gray_text/colour": "#929596",
            "field_dialog_widths/longest_face/value": "<svg onload=document.body.dataset.pwned=1>",
            "toplevel_size_trace/frame/width": 400,  # failed on the first desktop
            "field_dialog_widths/no_such/value": 1})
        done = self.report(self.port)
        self.assertEqual(done.returncode, 0, done.stderr)
        with Browser() as browser:
            found = browser.open("file://" + os.path.join(self.root, "report.html")).evaluate(PORT_CELLS)
        self.assertEqual((found["errors"], found["pwned"]), ([], None))
        self.assertEqual({key: found["summary"][key] for key in ("match", "differs", "failed", "unknown")},
                         {"match": "1", "differs": "4", "failed": "1", "unknown": "1"})
        cells = {key: (verdict, text, title) for key, verdict, text, title in found["cells"]}
        self.assertEqual({key: cell[:2] for key, cell in cells.items()}, {
            "field_dialog_widths/dialog/width": ("differs", "700 differs"),
            "field_dialog_widths/dialog/height": ("match", "255 match"),
            "field_dialog_widths/bitmap_button_16/width": ("differs", "27 differs"),
            "field_dialog_widths/gray_text/colour": ("differs", "#929596 differs"),
            "field_dialog_widths/longest_face/value":
                ("differs", "<svg onload=document.body.dataset.pwned=1> differs")})
        # The hover text: by how much, and which desktops the port's value matches.
        self.assertEqual(cells["field_dialog_widths/dialog/width"][2], "652 -> 700 (+48 px); matches two")
        self.assertEqual(cells["field_dialog_widths/dialog/height"][2], "255; matches one, two")
        self.assertEqual(cells["field_dialog_widths/gray_text/colour"][2],
                         "#929595 -> #929596 (+0 +0 +1); matches no desktop")
        # A swatch beside each desktop's colour and the port's.
        self.assertEqual(sorted((where, shadow.split(")")[0] + ")") for where, shadow in found["swatches"]),
                         [("port", "rgb(146, 149, 150)")] + [("run", "rgb(146, 149, 149)")] * 2)
        self.assertEqual(found["left"], ["field_dialog_widths/longest_face/value",
                                         "field_dialog_widths/bitmap_button_16/width",
                                         "field_dialog_widths/gray_text/colour",
                                         "field_dialog_widths/dialog/width"])
        self.assertIn("port=1", urllib.parse.unquote(found["address"]))
        self.assertEqual(sorted(found["units"]), ["colour", "count", "pt", "px", "text"])
        self.assertIn("logical pixels", found["units"]["px"])

    def test_port_pictures_and_onion_skins_are_aligned(self):
        results.write_json(self.port, {"field_dialog_widths/dialog/width": 652})
        done = self.report(self.port)
        self.assertEqual(done.returncode, 0, done.stderr)
        with Browser() as browser:
            tab = browser.open("file://" + os.path.join(self.root, "report.html"))
            found = tab.evaluate("""(function () {
              var section = document.querySelector('details.program[data-program=field_dialog_widths]');
              section.open = true;
              window.dispatchEvent(new Event('resize'));
              return {
                headings: Array.prototype.map.call(section.querySelectorAll('h4'), function (h) { return h.textContent; }),
                captions: Array.prototype.map.call(section.querySelectorAll('.shots > p'), function (p) { return p.textContent; }),
                onions: Array.prototype.map.call(section.querySelectorAll('img.over'), function (over) {
                  return [over.getAttribute('alt'), over.dataset.shift || '', over.style.left, over.style.top]; }),
                portBoxes: Array.prototype.map.call(section.querySelectorAll('span.boxed'), function (span) {
                  return [span.querySelector('img').getAttribute('src'), span.dataset.origin || '']; }),
                errors: window.pageErrors};
            })()""")
        self.assertEqual(found["errors"], [])
        self.assertEqual(found["headings"][-1], "one \u2192 port: its pictures of the windows")
        # The port's block lies a pixel to the right: a column of 5 pixels changed at each end,
        # in the client area it is of.
        self.assertTrue(found["captions"][-1].startswith("window 1: "), found["captions"])
        self.assertIn("(10 of 600), within x 5..10, y 5..9", found["captions"][-1])
        # Across scales the insides lie on each other (the frame is half as high at scale 2),
        # and the port's picture of the client area lies on the first desktop's.
        self.assertEqual(found["onions"], [["two", "0 10", "0px", "10px"], ["port", "0 20", "0px", "20px"]])
        self.assertIn(["field_dialog_widths.1.png", "0 -20"], found["portBoxes"])

    def test_a_port_file_it_cannot_read_writes_no_page(self):
        with open(self.port, "w", encoding="utf-8") as file:
            file.write('{"field_dialog_widths/dialog/width": 1, "field_dialog_widths/dialog/width": 2}')
        cases = [(os.path.join(self.root, "missing.json"), "cannot read it"),
                 (self.port, "given twice")]
        for port, words in cases:
            with self.subTest(words):
                done = self.report(port)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertTrue(done.stderr.startswith(f"probes report: {port}: "), done.stderr)
                self.assertIn(words, done.stderr)
                self.assertEqual(len(done.stderr.strip().splitlines()), 1, done.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.root, "report.html")))
        done = subprocess.run([PROBES, "report", self.root, "--port"], capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("--port FILE", done.stderr)


class ThemeOnly(unittest.TestCase):
    """Two desktops that differ in their theme alone: nearly every pixel changes colour,
    so a window's comparison says what moved, from its boxes, in place of a picture of
    changed pixels."""

    def test_what_moved_in_place_of_changed_pixels(self):
        cases = [
            # the button's place on the dark desktop, what the comparison says
            ((5, 5), "nothing moved or changed size"),
            ((9, 5), "1 box moved (marked on the light and dark pictures)"),
        ]
        for button, said in cases:
            with self.subTest(said):
                work = tempfile.TemporaryDirectory(prefix="report-theme.")
                self.addCleanup(work.cleanup)
                results.write_matrix(work.name, ["light", "dark"])
                for name in ("light", "dark"):
                    folder = os.path.join(work.name, name)
                    os.makedirs(folder)
                    theme = "Adwaita:dark" if name == "dark" else "Adwaita"
                    results.write_whole(os.path.join(folder, "desktop.txt"),
                                        f"display: private\ngtk theme: {theme}\n")
                    results.write_run(folder, results.RunRecord("", "private", [
                        results.Entry("field_dialog_widths", "symbol_dialogs", 0, 22, 0.1, "")]))
                    results.write_whole(os.path.join(folder, "field_dialog_widths.txt"), FIELD_DIALOG_WIDTHS)
                    x, y = button if name == "dark" else (5, 5)
                    results.write_whole(os.path.join(folder, "field_dialog_widths.1.png"),
                                        window_picture(1, 20, (x, y), dark=name == "dark"))
                    results.write_json(os.path.join(folder, "field_dialog_widths.1.widgets.json"), {
                        "picture": "field_dialog_widths.1.png", "picture_width": 30, "picture_height": 40,
                        "scale": 1, "client": {"x": 0, "y": 20, "width": 30, "height": 20},
                        "widgets": [{"parent": None, "depth": 0, "type": "GtkWindow", "wx_class": "wxDialog",
                                     "x": 0, "y": 0, "width": 30, "height": 40},
                                    {"parent": 0, "depth": 1, "type": "GtkButton", "wx_class": "wxButton",
                                     "wx_label": "OK", "x": x, "y": 20 + y, "width": 5, "height": 5}]})
                done = subprocess.run([PROBES, "report", work.name], capture_output=True, text=True, timeout=120)
                self.assertEqual(done.returncode, 0, done.stderr)
                with open(os.path.join(work.name, "report.html"), encoding="utf-8") as file:
                    page = file.read()
                self.assertNotIn("difference (magenta", page)
                self.assertIn(f"<figcaption>what moved</figcaption><p>{html.escape(said, quote=True)}; "
                              "<a href='report-diff/dark/field_dialog_widths.1.png'>the changed pixels</a>", page)
                self.assertIn("the theme changes the colours of", page)


class Interrupted(unittest.TestCase):
    """A report stopped while its workers compare ends them and leaves no
    half-written picture and no page."""

    def matrix(self, folder):
        noise = random.Random(11)
        side = 1200
        results.write_matrix(folder, ["one", "two"])
        for name in ("one", "two"):
            desktop = os.path.join(folder, name)
            os.makedirs(desktop)
            results.write_whole(os.path.join(desktop, "desktop.txt"), "display: private\n")
            programs = [f"noise_{number}" for number in range(4)]
            results.write_run(desktop, results.RunRecord("", "private", [
                results.Entry(program, "toolkit_metrics", 0, 1, 0.1, "") for program in programs]))
            for program in programs:
                results.write_whole(os.path.join(desktop, program + ".txt"), "1\n")
                # Every pixel differs: each comparison takes a while.
                data = noise.randbytes(side * 3 * side)
                results.write_whole(os.path.join(desktop, program + ".1.png"), pictures.encode_png(
                    side, side, [data[y * side * 3:(y + 1) * side * 3] for y in range(side)]))

    def test_a_signal_ends_the_workers_and_leaves_nothing_half_written(self):
        work = tempfile.TemporaryDirectory(prefix="report-interrupted.")
        self.addCleanup(work.cleanup)
        self.matrix(work.name)
        def running(pid):
            try:
                with open(f"/proc/{pid}/stat", encoding="ascii") as file:
                    return file.read().rpartition(") ")[2][0] != "Z"
            except OSError:
                return False
        # Ctrl-C reaches the whole process group; `kill` the report alone.
        for number, send in ((signal.SIGINT, os.killpg), (signal.SIGTERM, os.kill)):
            with self.subTest(signal=number.name):
                process = subprocess.Popen([PROBES, "report", work.name], start_new_session=True,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                self.addCleanup(lambda: process.poll() is None and os.killpg(process.pid, signal.SIGKILL))
                children_file = f"/proc/{process.pid}/task/{process.pid}/children"
                workers, bound = [], time.monotonic() + 120
                while not workers and process.poll() is None and time.monotonic() < bound:
                    try:
                        with open(children_file, encoding="ascii") as file:
                            workers = [int(pid) for pid in file.read().split()]
                    except OSError:
                        pass
                    time.sleep(0.05)
                self.assertTrue(workers, "the report never started its workers")
                send(process.pid, number)
                self.assertEqual(process.wait(timeout=60), -number)
                self.assertEqual([pid for pid in workers if running(pid)], [])
                left = [name for _, _, names in os.walk(work.name) for name in names
                        if name.endswith(results.TEMPORARY_SUFFIX)]
                self.assertEqual(left, [])
                self.assertFalse(os.path.exists(os.path.join(work.name, results.REPORT)))


class HostileFolders(unittest.TestCase):
    """A results folder is data: whatever it holds, the page runs only its own script,
    and a folder that names paths outside itself is refused."""

    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="report-hostile.")
        self.addCleanup(work.cleanup)
        self.root = work.name

    def desktop(self, name, reason):
        folder = os.path.join(self.root, name)
        os.makedirs(folder)
        results.write_whole(os.path.join(folder, "desktop.txt"),
                            f"display: private\n{HOSTILE[0]}: {HOSTILE_TEXT}\ngtk theme: {HOSTILE[1]}\n")
        entries = [results.Entry("plot_file_slot_order", "oracles", 0, 2, 0.1, reason),
                   results.Entry("toplevel_size_trace", "toolkit_metrics", 255, 1, 0.5, "")]
        results.write_run(folder, results.RunRecord(HOSTILE[2], HOSTILE[3], entries))
        results.write_whole(os.path.join(folder, "plot_file_slot_order.txt"), f"{HOSTILE_TEXT}\n{name}\n")
        results.write_whole(os.path.join(folder, "plot_file_slot_order.stderr"), HOSTILE_TEXT)
        results.write_whole(os.path.join(folder, "toplevel_size_trace.txt"), f"{HOSTILE[4]} {name}\n")
        results.write_whole(os.path.join(folder, "x'><img src=x onerror=document.body.dataset.pwned=1>.txt"),
                            "not a program's\n")
        results.write_whole(os.path.join(folder, "toplevel_size_trace.1.png"),
                            pictures.encode_png(30, 20, [b"\xff" * 90] * 20))
        widgets = {"picture": "toplevel_size_trace.1.png", "picture_width": 30, "picture_height": 20, "scale": 1,
                   "client": {"x": 0, "y": 0, "width": 30, "height": 20},
                   "widgets": [{"parent": None, "depth": 0, "type": "GtkWindow", "x": 0, "y": 0, "width": 30, "height": 20},
                               {"parent": 0, "depth": 1, "type": HOSTILE[4], "wx_class": HOSTILE[0],
                                "wx_label": HOSTILE_TEXT, "wx_name": HOSTILE[1], "x": 2, "y": 2, "width": 20, "height": 10}]}
        results.write_json(os.path.join(folder, "toplevel_size_trace.1.widgets.json"), widgets)
        return folder

    def report(self, *folders):
        return subprocess.run([PROBES, "report", *folders], capture_output=True, text=True, timeout=120)

    def test_the_page_runs_nothing_the_folder_holds(self):
        results.write_matrix(self.root, ["one", "two"])
        self.desktop("one", "")
        self.desktop("two", "failed " + HOSTILE_TEXT)
        done = self.report(self.root)
        self.assertEqual(done.returncode, 0, done.stderr)
        with Browser() as browser:
            tab = browser.open("file://" + os.path.join(self.root, "report.html"))
            # Searched for, filtered and unfolded, its boxes drawn and named, it stays text.
            tab.evaluate(SHOW_BOXES % json.dumps(page.anchor("toplevel_size_trace")))
            name = hover(tab, *point_of(tab, "#p-toplevel_size_trace .boxed", HOSTILE_TEXT, 5))
            found = search(tab, HOSTILE[1])
            tab.evaluate("document.getElementById('unfold-all').click()")
            dumped = tab.evaluate("document.documentElement.outerHTML")
        self.assertEqual(name, " · ".join([HOSTILE[4], HOSTILE[0], f"'{HOSTILE_TEXT}'", "x 2, y 2, 20 x 10"]))
        self.assertIn("plot_file_slot_order", found)
        elements = Elements()
        elements.feed(dumped)
        self.assertNotIn("data-pwned", dumped)
        self.assertEqual(elements.scripts, 2 + len(page.SCRIPTS))  # the page's own
        self.assertEqual(elements.injected, [])
        self.assertIn("Content-Security-Policy", dumped)
        # The hostile text is there, as text.
        self.assertIn(html.escape("<script>document.body.dataset.pwned = 1</script>", quote=False), dumped)

    def test_a_folder_that_is_not_whole_or_leads_out_is_refused(self):
        outside = self.desktop("outside", "")
        cases = [
            # what is done to a fresh desktop folder, words of the one-line error
            ("run.json cut short", lambda folder: self.cut(os.path.join(folder, "run.json")), "run.json is damaged"),
            ("run.json missing", lambda folder: os.unlink(os.path.join(folder, "run.json")), "run.json is missing"),
            ("a name with a quote", lambda folder: self.replace(os.path.join(folder, "run.json"),
                                                                 "plot_file_slot_order", "q' onfocus=x"),
             "without a plain name"),
            ("a picture leading out", lambda folder: os.symlink(os.path.join(outside, "toplevel_size_trace.txt"),
                                                                os.path.join(folder, "toplevel_size_trace.2.png")),
             "leads out of"),
            ("widgets leading out", lambda folder: self.swap_for_link(
                os.path.join(outside, "toplevel_size_trace.1.widgets.json"),
                os.path.join(folder, "toplevel_size_trace.1.widgets.json")), "leads out of"),
        ]
        for label, damage, words in cases:
            with self.subTest(label):
                folder = self.desktop(label.replace(" ", "-").replace(".", "-"), "")
                damage(folder)
                done = self.report(folder)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                self.assertIn(words, done.stderr)
                self.assertEqual(len(done.stderr.strip().splitlines()), 1, done.stderr)
                self.assertFalse(os.path.exists(os.path.join(folder, "report.html")))
        # A matrix naming a folder outside its root.
        results.write_matrix(self.root, ["outside", "../elsewhere"])
        done = self.report(self.root)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("'../elsewhere' is no desktop name", done.stderr)

    @staticmethod
    def swap_for_link(target, path):
        os.unlink(path)
        os.symlink(target, path)

    @staticmethod
    def cut(path):
        with open(path, "rb") as file:
            data = file.read()
        with open(path, "wb") as file:
            file.write(data[:len(data) // 2])

    @staticmethod
    def replace(path, old, new):
        with open(path, encoding="utf-8") as file:
            text = file.read()
        with open(path, "w", encoding="utf-8") as file:
            file.write(text.replace(old, new))


class Elements(html.parser.HTMLParser):
    """Script elements, and any element or attribute a page of ours never has."""

    def __init__(self):
        super().__init__()
        self.scripts = 0
        self.injected = []

    def handle_starttag(self, tag, attrs):
        if tag == "script":
            self.scripts += 1
        # The page's own script draws widget boxes as an SVG of that class.
        if tag in ("svg", "iframe", "object", "embed", "base", "form") and \
                not (tag == "svg" and dict(attrs).get("class") == "boxes"):
            self.injected.append(tag)
        for name, value in attrs:
            if name.startswith("on") or name == "autofocus" or (value or "").lstrip().lower().startswith("javascript:"):
                self.injected.append(f"{tag} {name}={value}")
        if tag == "img" and not dict(attrs).get("src", "").endswith(".png"):
            self.injected.append(f"img {attrs}")


if __name__ == "__main__":
    main()
