"""Rows for the library browser probes."""
import re

from .table import DefaultDesktop, F, Many, Promise, R, Row, Series, Toolkit

TABLE_FIT = ("rows=%d dialog=%dx%d content=%dx%d notebook=%dx%d nbBest=%dx%d grid=%dx%d "
             "gridBest=%dx%d contentMin=%dx%d")
TABLE_FIT_FIELDS = ("rows dialog_width dialog_height content_width content_height notebook_width "
                    "notebook_height notebook_best_width notebook_best_height grid_width grid_height "
                    "grid_best_width grid_best_height content_min_width content_min_height")
TABLE_FIT_UNITS = "id" + " px" * 14

SNAPSHOT = "  (toplevel read back from the server, %dx%d)"
RENDERED = ("  %-26s at %4d,%4d %4dx%-4d  painted #%02x%02x%02x a=%02x%s   "
            "GetBackgroundColour %s")
BACKDROP = "  %-26s normal #%02x%02x%02x (a %.2f)   backdrop #%02x%02x%02x (a %.2f)"
BACKDROP_UNITS = "normal:r normal:g normal:b normal:a backdrop:r backdrop:g backdrop:b backdrop:a"


def scan_row(y):
    """A row scan of row y: "  y=%-4d " and up to 12 runs "start-end:#rrggbb", two
    blanks apart (a twelfth run that is not the last keeps its two blanks)."""
    return R(rf"  y=(?P<y>{y}) +(?P<runs>(?:\d+-\d+:#[0-9a-f]{{6}}(?:  |$))*)", units="id runs")


CLOSED_RUN = "    y %d-%d  #%02x%02x%02x"
OPEN_RUN = "    y %d-..  #%02x%02x%02x"
ICON_SLOT = "  %-9s icon name %-22s gicon %-24s area %d,%d %dx%d"
ICON_FIELDS = "icon_name gicon x y width height"
ICON_UNITS = "text text px px px px"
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
    y, text = row.y, row.runs
    runs = runs_of(str(text))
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
    ox, oy, w, h, r, g, b, a, off, _ = line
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


RENDERED_FIELDS = "x y width height red green blue alpha off background"
RENDERED_UNITS = "px px px px painted:r painted:g painted:b painted:a255 flag background:hex"
SIZE = "width height"
RUN_FIELDS = "first last red green blue"
RUN_UNITS = "dpx dpx r g b"


def rendered(label, name=None):
    return F(RENDERED, label, name=name, fields=RENDERED_FIELDS, units=RENDERED_UNITS)


def closed_run(name):
    return Many(F(CLOSED_RUN, fields=RUN_FIELDS, units=RUN_UNITS), name=name)


def open_run(name):
    return F(OPEN_RUN, name=name, fields="first red green blue", units="dpx r g b")


def header_runs(report):
    return list(report.header_runs) + [report.header_open]


def search_runs(report):
    return list(report.search_runs) + [report.search_open]


CHOOSER_RELATIONS = [
    Toolkit("the dialog is the toplevel read back: its allocation is the shot",
        lambda report: (report.dialog.width, report.dialog.height) == tuple(report.snapshot)),
    Promise("each region's pixel is read exactly when its point lies inside the shot",
        lambda report: all(rendered_sound(line, (dx, dy), *report.snapshot)
                           for line, (_, dx, dy) in zip(report.rendered, CHOOSER_REGIONS))),
    Promise("first-pass row scans obey the run rules",
        lambda report: all(scan_row_sound(row, *report.snapshot) for row in report.rows)),
    Promise("'tree at' is the origin of the wxDataViewCtrl region",
        lambda report: tuple(report.tree) == (report.tree_view.x, report.tree_view.y)),
    Promise("the header scan runs down from the tree's top, at most 60 rows",
        lambda report: column_runs_sound(header_runs(report), report.tree.y, report.tree.y + 59)),
    Promise("the search scan runs down from 2 rows above the search control",
        lambda report: column_runs_sound(search_runs(report), report.search.y - 2,
                                         report.search.y + 39)),
    Toolkit("the search control is its own GtkEntry, so the entry has its allocation",
        lambda report: report.wx_type == report.entry_type
        and tuple(report.entry_allocation) == (report.search.width, report.search.height)),
    Toolkit("the second read-back has the size of the first",
        lambda report: report.second_snapshot == report.snapshot),
    Promise("second-pass regions are read as the rules say",
        lambda report: all(rendered_sound(line, (dx, dy), *report.second_snapshot)
                           for line, (_, dx, dy) in zip(report.second_rendered, CHOOSER_SECOND_PASS))),
    Promise("second-pass row scans obey the run rules",
        lambda report: all(scan_row_sound(row, *report.second_snapshot)
                           for row in report.second_rows)),
]


def neighbour_differences(values):
    return [(i - 1, i, values[i] - values[i - 1]) for i in range(1, len(values))]


TABLE_LABELS = ("Reference", "Footprint", "Datasheet")


def tops(report):
    return [int(top) for top in str(report.tops).split()]


HTML_RELATIONS = [
    Toolkit("line tops ascend without repeats",
        lambda report: all(a < b for a, b in zip(tops(report), tops(report)[1:]))),
    Promise("each delta is the difference of its two printed tops",
        lambda report: [tuple(d) for d in report.deltas] == neighbour_differences(tops(report))),
    Promise("the tops are those of the cells of positive width and height",
        lambda report: sorted({b.y for b in report.boxes if b.width >= 1 and b.height >= 1})
        == tops(report)),
    Toolkit("the page's words are laid out in document order",
        lambda report: [b.word for b in report.boxes
                        if b.word in ("Screw_Terminal_01x01", "Keywords:", "J") + TABLE_LABELS]
        == ["Screw_Terminal_01x01", "Keywords:", "Reference", "J", "Footprint", "Datasheet"]),
    Promise("the label column is the x of the first label cell, the value column that of J",
        lambda report: (report.table.label_x, report.table.value_x) == (
            next(b.x for b in report.boxes if b.word in TABLE_LABELS),
            next(b.x for b in report.boxes if b.word == "J"))),
    Promise("gap = value column - label column",
        lambda report: report.table.gap == report.table.value_x - report.table.label_x),
    Promise("row pitches are the differences of the label cells' tops",
        lambda report: [tuple(r) for r in report.pitches] == neighbour_differences(
            [b.y for b in report.boxes if b.word in TABLE_LABELS])),
]

STYLE_COLOUR = "  %-34s bg rgba(%.0f,%.0f,%.0f,%.3f) #%02x%02x%02x   fg #%02x%02x%02x"
# The background as GTK holds it (channels x 255, unrounded, and its alpha), the same
# rounded to bytes, and the foreground.
STYLE_UNITS = "bg:r bg:g bg:b bg:a bg_bytes:r bg_bytes:g bg_bytes:b fg:r fg:g fg:b"
CORNERS = "    y=%d: " + " x+%d #%02x%02x%02x" * 4
CORNER_FIELDS = " ".join(["y"] + [f"x{n} red{n} green{n} blue{n}" for n in range(4)])
CORNER_UNITS = " ".join(["dpx"] + [f"id x{n}:r x{n}:g x{n}:b" for n in range(4)])


AREA_FIELDS = "row y height cell_y cell_height"


def corner_offsets(corner):
    """The x offsets of a corner line (its y, then offset and channels four times)."""
    return corner[1::4]


SELECTION_RELATIONS = [
    Promise("rowHeight = FromDIP(6) + the height of \"pdI\"",
        lambda report: report.row_height.height
        == report.row_height.from_dip + report.row_height.text_height),
    Promise("rows 0-3 are listed in order",
        lambda report: [area.row for area in report.areas] == [0, 1, 2, 3]),
    Toolkit("each row's background area starts where the one above ends",
        lambda report: all(b.y == a.y + a.height for a, b in zip(report.areas, report.areas[1:]))),
    Toolkit("each cell area lies inside its background area",
        lambda report: all(a.y <= a.cell_y and a.cell_y + a.cell_height <= a.y + a.height
                           for a in report.areas)),
    Promise("the cut is taken at half the control's width",
        lambda report: report.mid == report.view.width // 2),
    Promise("the cut starts at the control's top and lists rows downwards",
        lambda report: report.cut[0].y == 0
        and all(a.y < b.y < report.view.height for a, b in zip(report.cut, report.cut[1:]))),
    Promise("the cut prints a line only where the colour changes",
        lambda report: all((a.red, a.green, a.blue) != (b.red, b.green, b.blue)
                           for a, b in zip(report.cut, report.cut[1:]))),
    Promise("band height = last - first + 1, inside the control",
        lambda report: report.band.height == report.band.last - report.band.first + 1
        and 0 <= report.band.first <= report.band.last < report.view.height),
    Promise("the span is measured on the band's middle row, inside the control",
        lambda report: report.span.y == (report.band.first + report.band.last) // 2
        and 0 <= report.span.left <= report.span.right < report.view.width
        and report.span.width == report.view.width),
    Promise("the corner lines are the band's first three rows, x+0 to x+3",
        lambda report: [corner[0] for corner in report.corners]
        == [report.band.first + i for i in range(3)]
        and all(corner_offsets(corner) == (0, 1, 2, 3) for corner in report.corners)),
]

DUMP_FONT = ("%-26s face=%-22s pt=%d px=%d  charW(10 digits)=%d -> %.3f/char  extentH=%d  "
             "pdI.y=%d")
DUMP_FIELDS = "face points pixels digits_width per_char extent_height pdi_height"
DUMP_UNITS = "text pt px px px px px"
LIST_ROWS = ("%-24s itemRect0=(%d,%d %dx%d)  ok=%d  pitch(1-0)=%d  pitch(5-0)/5=%.2f  "
             "charHeight=%d")
FONT_LABELS = ("GetMonospacedUIFont()", "list default (GUI) font", "mono 7pt", "mono 16pt",
               "status wxStaticText font")

FONTS_RELATIONS = [
    Toolkit("the monospaced UI font has the GUI font's point size",
        lambda report: report.mono_font.points == report.gui_font.points),
    Toolkit("the 7 pt and 16 pt lists report 7 and 16 points",
        lambda report: (report.mono_7.points, report.mono_16.points) == (7, 16)),
    Promise("per-character width is the ten digits' width over ten",
        lambda report: all(f"{font.digits_width / 10:.3f}" == f"{font.per_char:.3f}"
                           for font in report.fonts + [report.caption_font])),
    Promise("text inset = label x - bounds x",
        lambda report: report.label_rect.inset == report.label_rect.x - report.label_rect.bounds_x),
    Toolkit("every list has its 40 items laid out (ok=1)",
        lambda report: all(rows.ok == 1 for rows in report.lists)),
    Promise("the caption text edge is -1 or a column of the 300-pixel caption",
        lambda report: -1 <= report.caption_text_edge < 300),
]

ROWS = {
    "footprint_list_fonts": Row(
        status=255,
        lines=[
            F("wxSYS_DEFAULT_GUI_FONT       face=%s  pointSize=%d  pixelSize=%d", name="gui_font",
              fields="face points pixels", units="text pt px"),
            F("content scale factor         %.3f", name="content_scale", units="factor"),
            "",
            Series(*[F(DUMP_FONT, label, name=name, fields=DUMP_FIELDS, units=DUMP_UNITS)
                     for label, name in zip(FONT_LABELS, ("mono_font", "list_font", "mono_7",
                                                          "mono_16", "status_font"))],
                   name="fonts"),
            "",
            F("list label rect x=%d (bounds x=%d) -> text inset %d", name="label_rect",
              fields="x bounds_x inset", units="px px px"),
            Series(*[F(LIST_ROWS, label,
                       fields="x y width height ok pitch pitch_average char_height",
                       units="px px px px flag px px px")
                     for label in ("mono list", "plain list", "mono 7pt list", "mono 16pt list")],
                   name="lists"),
            "", F("status label best height     %d  (text height %d)", name="status_label",
                  fields="best_height height", units="px px"),
            "", F("aui caption size            %d", name="caption_size", units="px"),
            F("aui pane border size        %d", name="pane_border", units="px"),
            F("aui sash size               %d", name="sash", units="px"),
            F(DUMP_FONT, "aui caption font", name="caption_font", fields=DUMP_FIELDS, units=DUMP_UNITS),
            F("aui caption colour          #%02x%02x%02x   text #%02x%02x%02x", name="caption_colours",
              units="caption:r caption:g caption:b text:r text:g text:b"),
            F("aui caption text left edge    %d", name="caption_text_edge", units="dpx"),
        ],
        relations=FONTS_RELATIONS,
    ),
    "tree_selection_readback": Row(
        status=255,
        lines=[
            'LIB_TREE::SetRowHeight( FromDIP(6) + GetTextExtent("pdI").y )',
            F('  FromDIP(6) = %d   GetTextExtent("pdI").y = %d   rowHeight = %d', name="row_height",
              fields="from_dip text_height height", units="px px px"),
            F("  wxSYS_COLOUR_HIGHLIGHT      %s", name="highlight", units="hex"),
            F("  wxSYS_COLOUR_HIGHLIGHTTEXT  %s", name="highlight_text", units="hex"),
            F("  GtkTreeView vertical-separator = %d", name="vertical_separator", units="px"),
            Series(*[F("  row %d background_area y=%d h=%d   cell_area y=%d h=%d", row,
                       fields=AREA_FIELDS, units="id px px px px") for row in range(4)], name="areas"),
            "", "GtkStyleContext of wx's own GtkTreeView",
            Series(*[F(STYLE_COLOUR, label, units=STYLE_UNITS)
                     for label in ("treeview NORMAL", "treeview SELECTED (focused)",
                                   "treeview SELECTED+BACKDROP")], name="styles"),
            F(SNAPSHOT, name="snapshot", fields=SIZE, units="px px"),
            "", F("The dataview is %dx%d at %d,%d in the toplevel", name="view",
                  fields="width height x y", units="px px px px"),
            "", F("Vertical cut at the control's mid-x (%d), y in CONTROL coordinates", name="mid",
                  units="px"),
            Many(F("    y=%-4d #%02x%02x%02x", fields="y red green blue", units="dpx r g b"), 1,
                 name="cut"),
            "", "Selected row, painted",
            F("  band y=%d..%d  =>  %d px tall (background_area is 26)", name="band",
              fields="first last height", units="dpx dpx dpx"),
            F("  at y=%d the highlight spans x=%d..%d of a %d px wide control", name="span",
              fields="y left right width", units="dpx dpx dpx px"),
            "  the band's own corners (a radius leaves them unpainted):",
            Series(*[F(CORNERS, fields=CORNER_FIELDS, units=CORNER_UNITS, key=f"band_row_{row}")
                     for row in range(3)], name="corners"),
            F("  the row ABOVE the band, at its own mid-y: #%02x%02x%02x", name="row_above", units="r g b"),
        ],
        relations=SELECTION_RELATIONS,
    ),
    "details_html_metrics": Row(
        status=255,
        lines=[
            F("window font          %s %g pt, char height %d", name="font",
              fields="face points char_height", units="text pt px"),
            R(r"line tops:((?: -?\d+)*)", name="tops", units="px[]"),
            Many(F("  delta %zu->%zu   %d", fields="first second delta", units="id id px"),
                 name="deltas"),
            "", "word cells (x, y, w, h):",
            Many(F("  %-28s x %3d  y %3d  w %3d  h %2d", fields="word x y width height",
                   units="id px px px px"), 1, name="boxes"),
            "", F("table: label column x %d, value column x %d, gap %d px", name="table",
                  fields="label_x value_x gap", units="px px px"),
            Many(F("  row pitch %zu->%zu   %d", fields="first second pitch", units="id id px"),
                 name="pitches"),
            "", "painted:",
            Series(*[F("  pixel (%d,%d)  #%02x%02x%02x", 200, y, fields="x y red green blue",
                       units="id id r g b") for y in (115, 110)], name="pixels"),
            "", F("HTML_WINDOW::SetPage's colours: text %s  bgcolor %s  link %s", name="page_colours",
                  units="text:hex bgcolor:hex link:hex"),
        ],
        relations=HTML_RELATIONS,
    ),
    "chooser_paint_readback": Row(
        status=0,
        lines=[
            "== dialog units (wxWindow::ConvertDialogToPixels on this machine)",
            F("  char width %d, char height %d, font %s", name="char",
              fields="width height font", units="px px text"),
            Series(*[F("  horizPixelsFromDU(%3d) = %d", du, fields="du pixels", units="id px")
                     for du in (220, 230, 340, 440)], name="dialog_units"),
            F("  FromDIP(100) = %d  (DIP scale %g)", name="dip", fields="from_dip_100 scale",
              units="px factor"),
            "", "== splitter",
            F("  wxSplitterWindow::GetSashSize()  = %d", name="sash_size", units="px"),
            F("  wxSplitterWindow::GetBorderSize()= %d", name="border_size", units="px"),
            "", "== HTML_WINDOW::SetPage's three colours (html_window:56-66)",
            Series(*[F("  %-24s %s", label, units="hex")
                     for label in ("WINDOWTEXT (body text)", "WINDOW (bgcolor)", "HOTLIGHT (link)")],
                   name="page_colours"),
            "", "== what each region PAINTS (read back from the display server)",
            F(SNAPSHOT, name="snapshot", fields=SIZE, units="px px"),
            Series(*[rendered(label, {"wxDialog": "dialog", "wxSearchCtrl": "search",
                                      "wxDataViewCtrl": "tree_view"}.get(label))
                     for label, _, _ in CHOOSER_REGIONS], name="rendered"),
            "", F("== normal vs :backdrop (window active = %d)", name="active", units="flag"),
            Series(*[F(BACKDROP, label, units=BACKDROP_UNITS)
                     for label in ("wxDialog (toplevel)", "body wxPanel", "wxSearchCtrl",
                                   "wxDataViewCtrl", "wxButton (OK)")], name="backgrounds"),
            "", "== run-length scan of the rendering (region boundaries)",
            Series(*[scan_row(y) for y in FIRST_PASS_ROWS], name="rows"),
            "", "== the wxDataViewCtrl's column header",
            F("  tree at %d,%d", name="tree", fields="x y", units="px px"),
            closed_run("header_runs"), open_run("header_open"),
            "", "== a cross-section down the wxSearchCtrl (its frame and interior)",
            closed_run("search_runs"), open_run("search_open"),
            "", "== the colour text and symbolic icons are drawn in",
            Series(*[F("  %-30s #%02x%02x%02x", label, units="r g b")
                     for label in ("edit-find-symbolic", "edit-clear-symbolic", "entry text",
                                   "column header text", "tree row text")], name="brightest"),
            "", "== the search control's icons (GtkEntry icon slots)",
            F("  wx widget type          %s", name="wx_type", units="text"),
            F("  entry widget type       %s", name="entry_type", units="text"),
            F(ICON_SLOT, "primary", name="primary_icon", fields=ICON_FIELDS, units=ICON_UNITS),
            Many(F(PIXBUF, fields=SIZE, units="dpx dpx"), 0, 1, name="primary_pixbuf"),
            F(ICON_SLOT, "secondary", name="secondary_icon", fields=ICON_FIELDS, units=ICON_UNITS),
            Many(F(PIXBUF, fields=SIZE, units="dpx dpx"), 0, 1, name="secondary_pixbuf"),
            F("  entry allocation        %dx%d", name="entry_allocation", fields=SIZE, units="px px"),
            F("  wxSearchCtrl best size  %dx%d", name="search_best", fields=SIZE, units="px px"),
            F("  GTK icon theme          %s", name="gtk_theme_variable", units="text"),
            F("  gtk-icon-theme-name     %s", name="icon_theme", units="text"),
            "", F("== the same dialog, now in :backdrop (active = %d)", name="second_active",
                  units="flag"),
            F(SNAPSHOT, name="second_snapshot", fields=SIZE, units="px px"),
            Series(*[rendered(label) for label, _, _ in CHOOSER_SECOND_PASS], name="second_rendered"),
            Series(*[scan_row(y) for y in SECOND_PASS_ROWS], name="second_rows"),
            "", "[done]",
        ],
        relations=CHOOSER_RELATIONS,
    ),
    "library_table_fit": Row(
        status=255,
        lines=[
            F("display client area %dx%d", name="client_area", fields=SIZE, units="px px"),
            Series(F(TABLE_FIT, 1, name="one_row", fields=TABLE_FIT_FIELDS, units=TABLE_FIT_UNITS),
                   F(TABLE_FIT, 155, name="long_table", fields=TABLE_FIT_FIELDS, units=TABLE_FIT_UNITS),
                   name="fits"),
        ],
        relations=[
            # The private display runs at scale 1, so the DIP floor is 1000 x 600.
            Toolkit("the content panel's minimum is the DIP-scaled 1000 x 600 in both runs",
                lambda report: all((fit.content_min_width, fit.content_min_height) == (1000, 600)
                                   for fit in report.fits)),
            # a dialog larger than the screen is cut
            DefaultDesktop("the content panel is never below its minimum",
                lambda report: all(fit.content_width >= fit.content_min_width
                                   and fit.content_height >= fit.content_min_height
                                   for fit in report.fits)),
            Toolkit("the dialog holds the content panel and its 5 px side borders",
                lambda report: all(fit.dialog_width >= fit.content_width + 10 for fit in report.fits)),
            Toolkit("the notebook fits inside the content panel",
                lambda report: all(fit.notebook_width <= fit.content_width
                                   and fit.notebook_height <= fit.content_height
                                   for fit in report.fits)),
            Toolkit("155 rows ask for a taller grid than 1 row",
                lambda report: report.long_table.grid_best_height > report.one_row.grid_best_height),
            Toolkit("auto-sizing only widens: the long table's grid is at least as wide",
                lambda report: report.long_table.grid_best_width >= report.one_row.grid_best_width),
        ],
    ),
    "tree_row_pitch": Row(
        status=255,
        lines=[
            F("font                 %s %g pt", name="font", fields="face points", units="text pt"),
            F("GetTextExtent(pdI).y %d", name="text_height", units="px"),
            F("FromDIP(6)           %d", name="from_dip", units="px"),
            F("REQUESTED rowHeight  %d   <- what LIB_TREE passes to SetRowHeight", name="requested",
              units="px"),
            F("GtkTreeView vertical-separator  %d", name="separator", units="px"),
            F("RENDERED row pitch              %d   <- port THIS", name="pitch", units="px"),
            F("background_area(row 1).height   %d", name="row_1_height", units="px"),
        ],
        relations=[
            Promise("requested height = text extent + FromDIP(6)",
                lambda report: report.requested == report.text_height + report.from_dip),
            Toolkit("rendered pitch = vertical-separator + requested height",
                lambda report: report.pitch == report.separator + report.requested),
            Toolkit("row 1 has a real background area",
                lambda report: report.row_1_height > 0),
        ],
    ),
}
