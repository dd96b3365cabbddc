"""Rows for the library browser probes."""
import re

from .table import F, Many, R, Rel, Row

TABLE_FIT = ("rows=%d dialog=%dx%d content=%dx%d notebook=%dx%d nbBest=%dx%d grid=%dx%d "
             "gridBest=%dx%d contentMin=%dx%d")

SNAPSHOT = "  (toplevel read back from the server, %dx%d)"
RENDERED = ("  %-26s at %4d,%4d %4dx%-4d  painted #%02x%02x%02x a=%02x%s   "
            "GetBackgroundColour %s")
BACKDROP = "  %-26s normal #%02x%02x%02x (a %.2f)   backdrop #%02x%02x%02x (a %.2f)"


def scan_row(y):
    """A row scan of row y: "  y=%-4d " and up to 12 runs "start-end:#rrggbb", two
    blanks apart (a twelfth run that is not the last keeps its two blanks)."""
    return R(rf"  y=({y}) +((?:\d+-\d+:#[0-9a-f]{{6}}(?:  |$))*)")


CLOSED_RUN = "    y %d-%d  #%02x%02x%02x"
OPEN_RUN = "    y %d-..  #%02x%02x%02x"
ICON_SLOT = "  %-9s icon name %-22s gicon %-24s area %d,%d %dx%d"
PIXBUF = "            pixbuf %dx%d"

# The fourteen regions of the first pass: label and the offsets read (-1: middle).
CHOOSER_REGIONS = [
    ("wxDialog", 40, 40), ("body wxPanel", 40, 40), ("treePanel (splitter pane)", 2, 2),
    ("LIB_TREE wxPanel", 2, 2), ("wxSearchCtrl", -1, -1), ("wxDataViewCtrl", -1, -1),
    ("detailsPanel", 2, 2), ("HTML_WINDOW", -1, -1), ("rightPanel", 40, 40),
    ("hsplitter (sash strip)", -1, 4), ("wxButton (OK)", -1, -1), ("wxCheckBox", -1, -1),
    ("wxStaticLine (vertical)", 0, -1), ("wxStaticLine col 1", 1, -1),
]
CHOOSER_SECOND_PASS = [
    ("treePanel (dialog face)", 2, 2), ("wxSearchCtrl", -1, -1), ("wxDataViewCtrl", -1, -1),
    ("hsplitter (sash strip)", -1, 4),
]
FIRST_PASS_ROWS = [4, 20, 60, 200, 340, 355, 420, 660, 690]
SECOND_PASS_ROWS = [60, 200, 690]


def runs_of(text):
    """(start, end, colour) of every run printed on a scan row."""
    return [(int(a), int(b), c) for a, b, c in re.findall(r"(\d+)-(\d+):#([0-9a-f]{6})", text)]


def scan_row_sound(row, width, height):
    """A row scan as its rules allow: ascending runs, dropped short runs, at most
    12 runs, the final one reaching width - 1; one black run off the shot."""
    y, text = row
    runs = runs_of(text)
    if not 1 <= len(runs) <= 12:
        return False
    if y >= height:
        return runs == [(0, width - 1, "000000")]
    if any(b < a or b - a + 1 < 4 for a, b, _ in runs[:-1]):
        return False
    if any(runs[i + 1][0] <= runs[i][1] for i in range(len(runs) - 1)):
        return False
    return len(runs) == 12 or runs[-1][1] == width - 1


def rendered_sound(line, offsets, width, height):
    """The pixel is read exactly when the point lies inside the shot, and a point
    not read shows black with alpha 0."""
    label, ox, oy, w, h, r, g, b, a, off, _ = line
    dx, dy = offsets
    x = ox + (w // 2 if dx < 0 else dx)
    y = oy + (h // 2 if dy < 0 else dy)
    inside = 0 <= x < width and 0 <= y < height
    if inside:
        return off == "" and a == 0xFF
    return off == "(OFF)" and (r, g, b, a) == (0, 0, 0, 0)


def column_runs_sound(runs, y0, y1):
    """Vertical runs: contiguous from y0, every one printed, the last one open;
    a start above the shot reads nothing."""
    if y0 < 0:
        return runs == [(-1, 0, 0, 0)]
    closed, open_run = runs[:-1], runs[-1]
    start = y0
    for a, b, *_ in closed:
        if a != start or b < a:
            return False
        start = b + 1
    return open_run[0] == start and start <= y1


def chooser_parts(lines):
    """The parsed chooser report cut into its parts, by position in the row below."""
    parts = {"snapshot": lines[18], "rendered": lines[19:33], "rows": lines[42:51],
             "tree": lines[53]}
    at = 54
    for name in ("header", "search"):
        runs = []
        while len(lines[at]) == 5:  # closed runs, up to the open one
            runs.append(lines[at])
            at += 1
        parts[name] = runs + [lines[at]]
        at += 3  # past the open run, a blank line and the next heading
    # `at` is now on the first brightest-pixel line; the icon section follows.
    at += 5 + 2
    parts["types"] = (lines[at][0], lines[at + 1][0])
    # The end of the report is fixed: counted back from "[done]".
    parts["entry allocation"] = lines[-16]
    parts["second snapshot"] = lines[-10]
    parts["second rendered"] = lines[-9:-5]
    parts["second rows"] = lines[-5:-2]
    return parts


def chooser_relation(description, check):
    return Rel(description, lambda lines: check(chooser_parts(lines)))


CHOOSER_RELATIONS = [
    chooser_relation(
        "the dialog is the toplevel read back: its allocation is the shot",
        lambda p: p["rendered"][0][3:5] == p["snapshot"]),
    chooser_relation(
        "each region's pixel is read exactly when its point lies inside the shot",
        lambda p: all(rendered_sound(line, (dx, dy), *p["snapshot"])
                      for line, (_, dx, dy) in zip(p["rendered"], CHOOSER_REGIONS))),
    chooser_relation(
        "first-pass row scans obey the run rules",
        lambda p: all(scan_row_sound(row, *p["snapshot"]) for row in p["rows"])),
    chooser_relation(
        "'tree at' is the origin of the wxDataViewCtrl region",
        lambda p: p["tree"] == p["rendered"][5][1:3]),
    chooser_relation(
        "the header scan runs down from the tree's top, at most 60 rows",
        lambda p: column_runs_sound(p["header"], p["tree"][1], p["tree"][1] + 59)),
    chooser_relation(
        "the search scan runs down from 2 rows above the search control",
        lambda p: column_runs_sound(p["search"], p["rendered"][4][2] - 2,
                                    p["rendered"][4][2] + 39)),
    chooser_relation(
        "the search control is its own GtkEntry, so the entry has its allocation",
        lambda p: p["types"][0] == p["types"][1]
        and p["entry allocation"] == p["rendered"][4][3:5]),
    chooser_relation(
        "the second read-back has the size of the first",
        lambda p: p["second snapshot"] == p["snapshot"]),
    chooser_relation(
        "second-pass regions are read as the rules say",
        lambda p: all(rendered_sound(line, (dx, dy), *p["second snapshot"])
                      for line, (_, dx, dy) in zip(p["second rendered"], CHOOSER_SECOND_PASS))),
    chooser_relation(
        "second-pass row scans obey the run rules",
        lambda p: all(scan_row_sound(row, *p["second snapshot"]) for row in p["second rows"])),
]


def sections(lines):
    """Parsed lines cut at every blank line and heading (the exact lines, parsed as ())."""
    groups = [[]]
    for line in lines:
        if line == ():
            groups.append([])
        else:
            groups[-1].append(line)
    return groups


def html_parts(lines):
    """The details report cut at its blank lines and headings (parsed as ())."""
    head, _, boxes, table, _, pixels, colours = sections(lines)
    tops = [int(top) for top in head[1][0].split()]
    return {"tops": tops, "deltas": head[2:], "boxes": boxes, "table": table[0],
            "pitches": table[1:]}


def neighbour_differences(values):
    return [(i - 1, i, values[i] - values[i - 1]) for i in range(1, len(values))]


def html_relation(description, check):
    return Rel(description, lambda lines: check(html_parts(lines)))


TABLE_LABELS = ("Reference", "Footprint", "Datasheet")

HTML_RELATIONS = [
    html_relation("line tops ascend without repeats",
                  lambda p: all(a < b for a, b in zip(p["tops"], p["tops"][1:]))),
    html_relation("each delta is the difference of its two printed tops",
                  lambda p: [tuple(d) for d in p["deltas"]] == neighbour_differences(p["tops"])),
    html_relation("the tops are those of the cells of positive width and height",
                  lambda p: sorted({b[2] for b in p["boxes"] if b[3] >= 1 and b[4] >= 1})
                  == p["tops"]),
    html_relation("the page's words are laid out in document order",
                  lambda p: [b[0] for b in p["boxes"]
                             if b[0] in ("Screw_Terminal_01x01", "Keywords:", "J") + TABLE_LABELS]
                  == ["Screw_Terminal_01x01", "Keywords:", "Reference", "J", "Footprint",
                      "Datasheet"]),
    html_relation("the label column is the x of the first label cell, the value column that of J",
                  lambda p: p["table"][:2] == (
                      next(b[1] for b in p["boxes"] if b[0] in TABLE_LABELS),
                      next(b[1] for b in p["boxes"] if b[0] == "J"))),
    html_relation("gap = value column - label column",
                  lambda p: p["table"][2] == p["table"][1] - p["table"][0]),
    html_relation("row pitches are the differences of the label cells' tops",
                  lambda p: [tuple(r) for r in p["pitches"]] == neighbour_differences(
                      [b[2] for b in p["boxes"] if b[0] in TABLE_LABELS])),
]

STYLE_COLOUR = "  %-34s bg rgba(%.0f,%.0f,%.0f,%.3f) #%02x%02x%02x   fg #%02x%02x%02x"
CORNERS = "    y=%d: " + " x+%d #%02x%02x%02x" * 4


def selection_parts(lines):
    """The parsed tree read-back report, cut at its blank lines and headings."""
    _, head, _, styles, control, cut, _, band, corners = sections(lines)
    return {"row height": head[0], "areas": head[4:8], "view": control[0], "mid": cut[0][0],
            "cut": cut[1:], "band": band[0], "span": band[1], "corners": corners[0:3]}


def selection_relation(description, check):
    return Rel(description, lambda lines: check(selection_parts(lines)))


SELECTION_RELATIONS = [
    selection_relation("rowHeight = FromDIP(6) + the height of \"pdI\"",
                       lambda p: p["row height"][2] == p["row height"][0] + p["row height"][1]),
    selection_relation("rows 0-3 are listed in order",
                       lambda p: [area[0] for area in p["areas"]] == [0, 1, 2, 3]),
    selection_relation("each row's background area starts where the one above ends",
                       lambda p: all(b[1] == a[1] + a[2] for a, b in zip(p["areas"], p["areas"][1:]))),
    selection_relation("each cell area lies inside its background area",
                       lambda p: all(a[1] <= a[3] and a[3] + a[4] <= a[1] + a[2] for a in p["areas"])),
    selection_relation("the cut is taken at half the control's width",
                       lambda p: p["mid"] == p["view"][0] // 2),
    selection_relation("the cut starts at the control's top and lists rows downwards",
                       lambda p: p["cut"][0][0] == 0
                       and all(a[0] < b[0] < p["view"][1] for a, b in zip(p["cut"], p["cut"][1:]))),
    selection_relation("the cut prints a line only where the colour changes",
                       lambda p: all(a[1:] != b[1:] for a, b in zip(p["cut"], p["cut"][1:]))),
    selection_relation("band height = last - first + 1, inside the control",
                       lambda p: p["band"][2] == p["band"][1] - p["band"][0] + 1
                       and 0 <= p["band"][0] <= p["band"][1] < p["view"][1]),
    selection_relation("the span is measured on the band's middle row, inside the control",
                       lambda p: p["span"][0] == (p["band"][0] + p["band"][1]) // 2
                       and 0 <= p["span"][1] <= p["span"][2] < p["view"][0]
                       and p["span"][3] == p["view"][0]),
    selection_relation("the corner lines are the band's first three rows, x+0 to x+3",
                       lambda p: [c[0] for c in p["corners"]] == [p["band"][0] + i for i in range(3)]
                       and all(c[1::4] == (0, 1, 2, 3) for c in p["corners"])),
]

DUMP_FONT = ("%-26s face=%-22s pt=%d px=%d  charW(10 digits)=%d -> %.3f/char  extentH=%d  "
             "pdI.y=%d")
LIST_ROWS = ("%-24s itemRect0=(%d,%d %dx%d)  ok=%d  pitch(1-0)=%d  pitch(5-0)/5=%.2f  "
             "charHeight=%d")
FONT_LABELS = ("GetMonospacedUIFont()", "list default (GUI) font", "mono 7pt", "mono 16pt",
               "status wxStaticText font")

FONTS_RELATIONS = [
    Rel("the monospaced UI font has the GUI font's point size",
        lambda lines: lines[3][2] == lines[0][1]),
    Rel("the 7 pt and 16 pt lists report 7 and 16 points",
        lambda lines: (lines[5][2], lines[6][2]) == (7, 16)),
    Rel("per-character width is the ten digits' width over ten",
        lambda lines: all(f"{line[4] / 10:.3f}" == f"{line[5]:.3f}"
                          for line in lines[3:8] + [lines[-3]])),
    Rel("text inset = label x - bounds x",
        lambda lines: lines[9][2] == lines[9][0] - lines[9][1]),
    Rel("every list has its 40 items laid out (ok=1)",
        lambda lines: all(line[5] == 1 for line in lines[10:14])),
    Rel("the caption text edge is -1 or a column of the 300-pixel caption",
        lambda lines: -1 <= lines[-1][0] < 300),
]

ROWS = {
    "footprint_list_fonts": Row(
        status=255,
        lines=[
            F("wxSYS_DEFAULT_GUI_FONT       face=%s  pointSize=%d  pixelSize=%d"),
            F("content scale factor         %.3f"),
            "",
            *[F(DUMP_FONT, label) for label in FONT_LABELS],
            "",
            F("list label rect x=%d (bounds x=%d) -> text inset %d"),
            *[F(LIST_ROWS, label) for label in ("mono list", "plain list", "mono 7pt list",
                                                "mono 16pt list")],
            "", F("status label best height     %d  (text height %d)"),
            "", F("aui caption size            %d"),
            F("aui pane border size        %d"),
            F("aui sash size               %d"),
            F(DUMP_FONT, "aui caption font"),
            F("aui caption colour          #%02x%02x%02x   text #%02x%02x%02x"),
            F("aui caption text left edge    %d"),
        ],
        relations=FONTS_RELATIONS,
    ),
    "tree_selection_readback": Row(
        status=255,
        lines=[
            'LIB_TREE::SetRowHeight( FromDIP(6) + GetTextExtent("pdI").y )',
            F('  FromDIP(6) = %d   GetTextExtent("pdI").y = %d   rowHeight = %d'),
            F("  wxSYS_COLOUR_HIGHLIGHT      %s"),
            F("  wxSYS_COLOUR_HIGHLIGHTTEXT  %s"),
            F("  GtkTreeView vertical-separator = %d"),
            *[F("  row %d background_area y=%d h=%d   cell_area y=%d h=%d", row)
              for row in range(4)],
            "", "GtkStyleContext of wx's own GtkTreeView",
            *[F(STYLE_COLOUR, label) for label in ("treeview NORMAL", "treeview SELECTED (focused)",
                                                   "treeview SELECTED+BACKDROP")],
            F(SNAPSHOT),
            "", F("The dataview is %dx%d at %d,%d in the toplevel"),
            "", F("Vertical cut at the control's mid-x (%d), y in CONTROL coordinates"),
            Many(F("    y=%-4d #%02x%02x%02x"), 1),
            "", "Selected row, painted",
            F("  band y=%d..%d  =>  %d px tall (background_area is 26)"),
            F("  at y=%d the highlight spans x=%d..%d of a %d px wide control"),
            "  the band's own corners (a radius leaves them unpainted):",
            F(CORNERS), F(CORNERS), F(CORNERS),
            F("  the row ABOVE the band, at its own mid-y: #%02x%02x%02x"),
        ],
        relations=SELECTION_RELATIONS,
    ),
    "details_html_metrics": Row(
        status=255,
        lines=[
            F("window font          %s %g pt, char height %d"),
            R(r"line tops:((?: -?\d+)*)"),
            Many(F("  delta %zu->%zu   %d")),
            "", "word cells (x, y, w, h):",
            Many(F("  %-28s x %3d  y %3d  w %3d  h %2d"), 1),
            "", F("table: label column x %d, value column x %d, gap %d px"),
            Many(F("  row pitch %zu->%zu   %d")),
            "", "painted:",
            F("  pixel (%d,%d)  #%02x%02x%02x", 200, 115),
            F("  pixel (%d,%d)  #%02x%02x%02x", 200, 110),
            "", F("HTML_WINDOW::SetPage's colours: text %s  bgcolor %s  link %s"),
        ],
        relations=HTML_RELATIONS,
    ),
    "chooser_paint_readback": Row(
        status=0,
        lines=[
            "== dialog units (wxWindow::ConvertDialogToPixels on this machine)",
            F("  char width %d, char height %d, font %s"),
            *[F("  horizPixelsFromDU(%3d) = %d", du) for du in (220, 230, 340, 440)],
            F("  FromDIP(100) = %d  (DIP scale %g)"),
            "", "== splitter",
            F("  wxSplitterWindow::GetSashSize()  = %d"),
            F("  wxSplitterWindow::GetBorderSize()= %d"),
            "", "== HTML_WINDOW::SetPage's three colours (html_window:56-66)",
            *[F("  %-24s %s", label)
              for label in ("WINDOWTEXT (body text)", "WINDOW (bgcolor)", "HOTLIGHT (link)")],
            "", "== what each region PAINTS (read back from the display server)",
            F(SNAPSHOT),
            *[F(RENDERED, label) for label, _, _ in CHOOSER_REGIONS],
            "", F("== normal vs :backdrop (window active = %d)"),
            *[F(BACKDROP, label) for label in ("wxDialog (toplevel)", "body wxPanel",
                                               "wxSearchCtrl", "wxDataViewCtrl", "wxButton (OK)")],
            "", "== run-length scan of the rendering (region boundaries)",
            *[scan_row(y) for y in FIRST_PASS_ROWS],
            "", "== the wxDataViewCtrl's column header",
            F("  tree at %d,%d"),
            Many(F(CLOSED_RUN)), F(OPEN_RUN),
            "", "== a cross-section down the wxSearchCtrl (its frame and interior)",
            Many(F(CLOSED_RUN)), F(OPEN_RUN),
            "", "== the colour text and symbolic icons are drawn in",
            *[F("  %-30s #%02x%02x%02x", label)
              for label in ("edit-find-symbolic", "edit-clear-symbolic", "entry text",
                            "column header text", "tree row text")],
            "", "== the search control's icons (GtkEntry icon slots)",
            F("  wx widget type          %s"),
            F("  entry widget type       %s"),
            F(ICON_SLOT, "primary"), Many(F(PIXBUF), 0, 1),
            F(ICON_SLOT, "secondary"), Many(F(PIXBUF), 0, 1),
            F("  entry allocation        %dx%d"),
            F("  wxSearchCtrl best size  %dx%d"),
            F("  GTK icon theme          %s"),
            F("  gtk-icon-theme-name     %s"),
            "", F("== the same dialog, now in :backdrop (active = %d)"),
            F(SNAPSHOT),
            *[F(RENDERED, label) for label, _, _ in CHOOSER_SECOND_PASS],
            *[scan_row(y) for y in SECOND_PASS_ROWS],
            "", "[done]",
        ],
        relations=CHOOSER_RELATIONS,
    ),
    "library_table_fit": Row(
        status=255,
        lines=[
            F("display client area %dx%d"),
            F(TABLE_FIT, 1),
            F(TABLE_FIT, 155),
        ],
        relations=[
            # The private display runs at scale 1, so the DIP floor is 1000 x 600.
            Rel("the content panel's minimum is the DIP-scaled 1000 x 600 in both runs",
                lambda lines: all(line[13:15] == (1000, 600) for line in lines[1:])),
            Rel("the content panel is never below its minimum",
                lambda lines: all(line[3] >= line[13] and line[4] >= line[14]
                                  for line in lines[1:])),
            Rel("the dialog holds the content panel and its 5 px side borders",
                lambda lines: all(line[1] >= line[3] + 10 for line in lines[1:])),
            Rel("the notebook fits inside the content panel",
                lambda lines: all(line[5] <= line[3] and line[6] <= line[4]
                                  for line in lines[1:])),
            Rel("155 rows ask for a taller grid than 1 row",
                lambda lines: lines[2][12] > lines[1][12]),
            Rel("auto-sizing only widens: the long table's grid is at least as wide",
                lambda lines: lines[2][11] >= lines[1][11]),
        ],
    ),
    "tree_row_pitch": Row(
        status=255,
        lines=[
            F("font                 %s %g pt"),
            F("GetTextExtent(pdI).y %d"),
            F("FromDIP(6)           %d"),
            F("REQUESTED rowHeight  %d   <- what LIB_TREE passes to SetRowHeight"),
            F("GtkTreeView vertical-separator  %d"),
            F("RENDERED row pitch              %d   <- port THIS"),
            F("background_area(row 1).height   %d"),
        ],
        relations=[
            Rel("requested height = text extent + FromDIP(6)",
                lambda lines: lines[3][0] == lines[1][0] + lines[2][0]),
            Rel("rendered pitch = vertical-separator + requested height",
                lambda lines: lines[5][0] == lines[4][0] + lines[3][0]),
            Rel("row 1 has a real background area",
                lambda lines: lines[6][0] > 0),
        ],
    ),
}
