"""Rows for the toolkit metrics probes."""
import re

from .table import F, Many, R, Rel, Row

SIZE_LINE = "%-28s GetSize %d x %d   GetClientSize %d x %d   (title bar = %d)"

ROWS = {
    "toplevel_size_trace": Row(
        status=255,
        lines=[F(SIZE_LINE, label) for label in (
            "wxFrame  before Show", "wxFrame  after Show", "wxFrame  SetSize mapped",
            "wxDialog before Show", "wxDialog after Show", "wxDialog SetSize mapped")],
        relations=[
            Rel("title bar = outer height - client height on every line",
                lambda lines: all(line[5] == line[2] - line[4] for line in lines)),
        ],
    ),
}


class Indented:
    """A line printed with "%*s" before `fmt`: a run of blanks, then F(fmt).
    Its values are the indent's width followed by the fields of `fmt`."""

    def __init__(self, fmt):
        self.inner = F(fmt)

    def parse(self, line):
        rest = line.lstrip(" ")
        values, error = self.inner.parse(rest)
        if error:
            return None, error
        return (len(line) - len(rest),) + values, None


def padded(text, width):
    """The regex of `text` left-aligned in `width` columns ("%-<width>s")."""
    return re.escape(text.ljust(width))


def hex_is_rgb(hex_text, red, green, blue):
    """The text #rrggbb (in either case) names the channels red, green, blue."""
    return hex_text.lower() == "#%02x%02x%02x" % (red, green, blue)


# ---------------------------------------------------------------------------
# system_look_dump

LOOK_COLOURS = ("3DDKSHADOW", "3DFACE / BTNFACE", "3DHIGHLIGHT", "3DLIGHT", "3DSHADOW",
                "ACTIVEBORDER", "ACTIVECAPTION", "APPWORKSPACE", "BTNHIGHLIGHT", "BTNSHADOW",
                "BTNTEXT", "CAPTIONTEXT", "DESKTOP", "GRAYTEXT", "HIGHLIGHT", "HIGHLIGHTTEXT",
                "INACTIVEBORDER", "INACTIVECAPTION", "INACTIVECAPTIONTEXT", "INFOBK", "INFOTEXT",
                "LISTBOX", "LISTBOXTEXT", "LISTBOXHIGHLIGHTTEXT", "MENU", "MENUBAR",
                "MENUHILIGHT", "MENUTEXT", "SCROLLBAR", "WINDOW", "WINDOWFRAME", "WINDOWTEXT")
LOOK_METRICS = ("BORDER_X", "BORDER_Y", "EDGE_X", "EDGE_Y", "HSCROLL_ARROW_X", "HTHUMB_X",
                "ICON_X", "ICON_Y", "SMALLICON_X", "SMALLICON_Y", "HSCROLL_Y", "VSCROLL_X",
                "MENU_Y", "CAPTION_Y", "SCREEN_X", "SCREEN_Y")
LOOK_FONTS = ("DEFAULT_GUI_FONT", "SYSTEM_FONT", "ANSI_VAR_FONT", "ANSI_FIXED_FONT")


def look_colour(name):
    # Values: name, "#rrggbb", red, green, blue, alpha (None when opaque).
    return R(r"  (" + padded(name, 24) + r") (#[0-9a-f]{6})  rgb\((\d+), (\d+), (\d+)\)(?:  a=(\d+))?")


# Where each section starts among the parsed lines (after its heading).
LOOK_FIRST_COLOUR = 1
LOOK_FIRST_METRIC = LOOK_FIRST_COLOUR + len(LOOK_COLOURS) + 2
LOOK_FIRST_FONT = LOOK_FIRST_METRIC + len(LOOK_METRICS) + 2
LOOK_CHAR_WIDTH = LOOK_FIRST_FONT + len(LOOK_FONTS) + 2
LOOK_CHAR_HEIGHT, LOOK_HUNDRED_DU = LOOK_CHAR_WIDTH + 1, LOOK_CHAR_WIDTH + 2


def look_colours(lines):
    return {line[0].rstrip(" "): line[1:]
            for line in lines[LOOK_FIRST_COLOUR:LOOK_FIRST_COLOUR + len(LOOK_COLOURS)]}


def look_metrics(lines):
    return dict(lines[LOOK_FIRST_METRIC:LOOK_FIRST_METRIC + len(LOOK_METRICS)])


SYSTEM_LOOK_DUMP = Row(
    status=255,
    lines=[
        "== wxSYS_COLOUR_*",
        *[look_colour(name) for name in LOOK_COLOURS],
        "",
        "== wxSYS_METRIC_*",
        *[F("  %-24s %d", name) for name in LOOK_METRICS],
        "",
        "== fonts",
        *[F("  %-20s %s  %dpt  weight %d  %s", name) for name in LOOK_FONTS],
        "",
        "== wxPanel character cell (the dialog-unit base)",
        F("  GetCharWidth()  %d"),
        F("  GetCharHeight() %d"),
        F("  ConvertDialogToPixels(100,100) = %d x %d"),
    ],
    relations=[
        Rel("every colour's #rrggbb is its decimal channels",
            lambda lines: all(hex_is_rgb(*colour[:4]) for colour in look_colours(lines).values())),
        Rel("only a translucent colour carries an alpha, and it is below 255",
            lambda lines: all(colour[4] is None or 0 <= colour[4] < 255
                              for colour in look_colours(lines).values())),
        Rel("the 3D and button names of one index print the same colour",
            lambda lines: look_colours(lines)["3DHIGHLIGHT"] == look_colours(lines)["BTNHIGHLIGHT"]
            and look_colours(lines)["3DSHADOW"] == look_colours(lines)["BTNSHADOW"]),
        Rel("the screen metrics are the private display's 1920 x 1080",
            lambda lines: (look_metrics(lines)["SCREEN_X"], look_metrics(lines)["SCREEN_Y"])
            == (1920, 1080)),
        Rel("every system font has a face and a positive point size",
            lambda lines: all(line[1] and line[2] > 0
                              for line in lines[LOOK_FIRST_FONT:LOOK_FIRST_FONT + len(LOOK_FONTS)])),
        Rel("the panel's character cell and 100 dialog units are positive",
            lambda lines: lines[LOOK_CHAR_WIDTH][0] > 0 and lines[LOOK_CHAR_HEIGHT][0] > 0
            and min(lines[LOOK_HUNDRED_DU]) > 0),
    ],
)

# ---------------------------------------------------------------------------
# checkbox_glyph_dump

MAGENTA = (255, 0, 255)


def glyphs(lines):
    """Each glyph of the dump as (name, size, picture rows, [(r, g, b, count)...])."""
    found = []
    for line in lines[2:]:
        if len(line) == 2:  # "NAME (Npx):"
            found.append((line[0], line[1], [], []))
        elif len(line) == 1:  # a picture row
            found[-1][2].append(line[0])
        elif len(line) == 4:  # a colour with its count
            found[-1][3].append(line)
    return found


def glyph_picture_is_framed(size, rows):
    """size + 8 rows of size + 8 pixels whose outer four rows and columns are magenta."""
    side = size + 8
    return (len(rows) == side and all(len(row) == side for row in rows)
            and all(set(row) == {"."} for row in rows[:4] + rows[-4:])
            and all(set(row[:4] + row[-4:]) == {"."} for row in rows))


def glyph_colours_agree(size, rows, colours):
    """The colour list is the picture's: descending counts (ties from the higher
    colour down), magenta's count is the "." pixels, the ink's the "#" ones, and a
    list shorter than six holds every pixel."""
    picture = "".join(rows)
    counts = [count for *_, count in colours]
    order = [(count, (r << 16) | (g << 8) | b) for r, g, b, count in colours]
    others = [count for r, g, b, count in colours if (r, g, b) != MAGENTA]
    magenta = [count for r, g, b, count in colours if (r, g, b) == MAGENTA]
    return (order == sorted(order, reverse=True)
            and magenta == ([picture.count(".")] if "." in picture else [])
            and picture.count("#") == (max(others) if others else 0)
            and (len(colours) == 6 or sum(counts) == (size + 8) ** 2)
            and sum(counts) <= (size + 8) ** 2)


GLYPH_ROW = R(r"   \|([.#+]+)\|")
GLYPH_COLOUR = F("   rgb(%3u,%3u,%3u)  x%d")

CHECKBOX_GLYPH_DUMP = Row(
    status=255,
    lines=[
        F("wxCheckBox best size: %d x %d"),
        "",
        F("%s (%dpx):", "CHECKED"), Many(GLYPH_ROW, 1), Many(GLYPH_COLOUR, 1, 6), "",
        F("%s (%dpx):", "UNCHECKED"), Many(GLYPH_ROW, 1), Many(GLYPH_COLOUR, 1, 6), "",
    ],
    relations=[
        Rel("both glyphs are drawn at the check box's best height",
            lambda lines: [glyph[1] for glyph in glyphs(lines)] == [lines[0][1]] * 2),
        Rel("each picture is (size + 8) square inside a four-pixel magenta margin",
            lambda lines: all(glyph_picture_is_framed(size, rows)
                              for _, size, rows, _ in glyphs(lines))),
        Rel("each colour list matches its picture's pixels",
            lambda lines: all(glyph_colours_agree(size, rows, colours)
                              for _, size, rows, colours in glyphs(lines))),
        Rel("the checked and the unchecked glyph differ",
            lambda lines: glyphs(lines)[0][2:] != glyphs(lines)[1][2:]),
    ],
)

# ---------------------------------------------------------------------------
# slider_internals

TREE_LINE = Indented("%-16s x=%-5d y=%-5d w=%-4d h=%-4d %-7s %s")
NODE_LINE = ("  node %-10s min-width=%-3d min-height=%-3d  bg #%02x%02x%02x a=%.2f"
             "  margin l%d r%d t%d b%d")
PAINTED_LINE = "  painted %-10s trough/highlight run = %d px (from %d)   thumb run = %d px (from %d)"
POSITIONS = ("LEFT", "RIGHT", "TOP", "BOTTOM")


def tree(lines, first):
    """The tree lines from `first` on, as (indent, type, x, y, w, h, mark, label)."""
    found = []
    for line in lines[first:]:
        if len(line) != 8:
            break
        found.append(line)
    return found


def slider_report(lines):
    """The parsed slider report by name; the two widget trees have as many lines
    as the toolkit builds, so the parts after them are found from there."""
    report = {"size": lines[0], "tree": tree(lines, 3)}
    at = 3 + len(report["tree"]) + 1
    for name in ("scale", "range", "text", "padding", None, "trough", "highlight", "slider", None,
                 "painted", "h allocation", None, None):
        if name:
            report[name] = lines[at]
        at += 1
    report["h tree"] = tree(lines, at)
    at += len(report["h tree"])
    report["h value-pos"], report["h text"], report["h painted"] = lines[at:at + 3]
    return report


def tree_is_nested(widgets, depth):
    """The first widget at `depth`, each next one at most one level deeper, none above it."""
    indents = [widget[0] for widget in widgets]
    return (indents[0] == 2 * depth and all(indent >= indents[0] for indent in indents)
            and all(b <= a + 2 and b % 2 == 0 for a, b in zip(indents, indents[1:])))


def tree_scale(widgets):
    """The allocation (x, y, w, h) of the last GtkScale in the tree."""
    return [widget[2:6] for widget in widgets if widget[1] == "GtkScale"][-1]


def painted_is_consistent(painted, length):
    """Each count with its first index: none gives -1, some lie on the line."""
    return all((count == 0 and first == -1) or (count > 0 and 0 <= first and first + count <= length)
               for count, first in ((painted[1], painted[2]), (painted[3], painted[4])))


SLIDER_INTERNALS = Row(
    status=255,
    lines=[
        F("wx reports: slider size %dx%d  best %dx%d"),
        "",
        "GTK tree under the wxSlider (x/y are window coords):",
        Many(TREE_LINE, 1),
        "",
        F("scale: draw-value=%d value-pos=%s inverted=%d"),
        F("slider range within the scale: %d..%d"),
        F("value text at x=%d y=%d size %dx%d, scale allocation x=%d y=%d %dx%d"),
        F("scale padding l%d r%d t%d b%d"),
        "",
        F(NODE_LINE, "trough"),
        F(NODE_LINE, "highlight"),
        F(NODE_LINE, "slider"),
        "",
        F(PAINTED_LINE, "[vertical]"),
        F("  horizontal scale allocation %dx%d"),
        "",
        "  GTK tree under the HORIZONTAL wxSlider:",
        Many(TREE_LINE, 1),
        F("  horizontal scale: value-pos=%s"),
        F("  horizontal value text at x=%d y=%d"),
        F(PAINTED_LINE, "[horizontal]"),
    ],
    relations=[
        Rel("each tree starts at its depth and nests one level at a time",
            lambda lines: tree_is_nested(slider_report(lines)["tree"], 1)
            and tree_is_nested(slider_report(lines)["h tree"], 2)),
        Rel("the slider's handle has the wxSlider's size",
            lambda lines: slider_report(lines)["tree"][0][4:6] == slider_report(lines)["size"][0:2]),
        Rel("the vertical tree holds a vertical scale, the horizontal one a horizontal scale",
            lambda lines: ("GtkScale", "[vert]") in [w[1:7:5] for w in slider_report(lines)["tree"]]
            and ("GtkScale", "[horz]") in [w[1:7:5] for w in slider_report(lines)["h tree"]]),
        Rel("both sliders label their ends 0 and 255",
            lambda lines: all({"0", "255"} <= {w[7] for w in slider_report(lines)[widgets]
                                               if w[1] == "GtkLabel"}
                              for widgets in ("tree", "h tree"))),
        Rel("the scale draws its value and is inverted; value positions are named",
            lambda lines: slider_report(lines)["scale"][0::2] == (1, 1)
            and slider_report(lines)["scale"][1] in POSITIONS
            and slider_report(lines)["h value-pos"][0] in POSITIONS),
        Rel("the knob's range is ordered",
            lambda lines: slider_report(lines)["range"][0] <= slider_report(lines)["range"][1]),
        Rel("the scale allocation printed with the value text is the tree's GtkScale",
            lambda lines: slider_report(lines)["text"][4:8]
            == tree_scale(slider_report(lines)["tree"])),
        Rel("the horizontal scale allocation is the tree's GtkScale",
            lambda lines: slider_report(lines)["h allocation"]
            == tree_scale(slider_report(lines)["h tree"])[2:4]),
        Rel("the horizontal slider is 300 pixels wide",
            lambda lines: slider_report(lines)["h tree"][0][4] == 300),
        Rel("the node colours' alpha lies in 0..1",
            lambda lines: all(0 <= slider_report(lines)[node][6] <= 1
                              for node in ("trough", "highlight", "slider"))),
        Rel("painted counts lie on their lines (across the slider's width, the scale's height)",
            lambda lines: painted_is_consistent(slider_report(lines)["painted"],
                                                slider_report(lines)["size"][0])
            and painted_is_consistent(slider_report(lines)["h painted"],
                                      slider_report(lines)["h allocation"][1])),
    ],
)

# ---------------------------------------------------------------------------
# swatch_dialog_units

SWATCHES = (("SWATCH_SMALL       (8,6) ", (8, 6)), ("SWATCH_MEDIUM     (24,10)", (24, 10)),
            ("SWATCH_LARGE      (24,16)", (24, 16)), ("CHECKERBOARD       (3,3) ", (3, 3)))
SWATCH_LINE = "  %s -> %d x %d"
SWATCH_CHAR_WIDTH, SWATCH_CHAR_HEIGHT, SWATCH_CONVERTED, SWATCH_HAND_HEADER = 2, 3, 8, 13
SWATCH_HAND = SWATCH_HAND_HEADER + 1


def swatch_hand_check_holds(lines):
    """The hand-computed rows multiply before they divide, truncating, with the cell
    read for their header."""
    char_width, char_height = lines[SWATCH_HAND_HEADER]
    return all(lines[SWATCH_HAND + i][1:] == (du_x * char_width // 4, du_y * char_height // 8)
               for i, (_, (du_x, du_y)) in enumerate(SWATCHES))


SWATCH_DIALOG_UNITS = Row(
    status=0,
    lines=[
        F("font desc        : %s"),
        F("font point size  : %d"),
        F("GetCharWidth()   : %d"),
        F("GetCharHeight()  : %d"),
        F("contentScale     : %.3f"),
        F("DPI              : %d x %d"),
        "",
        "ConvertDialogToPixels, as color_swatch:166-172 calls it:",
        *[F(SWATCH_LINE, label) for label, _ in SWATCHES],
        "",
        F("hand-check  x = du*charW/4, y = du*charH/8  (charW=%d charH=%d):"),
        *[F(SWATCH_LINE, label) for label, _ in SWATCHES],
        "",
        "[done]",
    ],
    relations=[
        Rel("the hand check uses the character cell printed above",
            lambda lines: lines[SWATCH_HAND_HEADER]
            == (lines[SWATCH_CHAR_WIDTH][0], lines[SWATCH_CHAR_HEIGHT][0])),
        Rel("the hand check is units x cell / 4 across and / 8 down, in integers",
            swatch_hand_check_holds),
        Rel("the toolkit's conversion is within a pixel of the hand check",
            lambda lines: all(abs(a - b) <= 1
                              for i in range(len(SWATCHES))
                              for a, b in zip(lines[SWATCH_CONVERTED + i][1:],
                                              lines[SWATCH_HAND + i][1:]))),
    ],
)

# ---------------------------------------------------------------------------
# styled_text_best_size

STYLED_TEXT_BEST_SIZE = Row(
    status=0,
    lines=[
        F("wxStyledTextCtrl GetBestSize   = %d x %d"),
        F("wxStyledTextCtrl GetMinSize    = %d x %d"),
        F("wxStyledTextCtrl TextHeight(0) = %d"),
        F("wxTextCtrl       GetBestSize   = %d x %d"),
        F("ConvertDialogToPixels(320,320) = %d x %d"),
    ],
    relations=[
        Rel("the editor and the text control ask for an area",
            lambda lines: min(lines[0]) > 0 and min(lines[3]) > 0),
        Rel("line 0 of the editor has a height",
            lambda lines: lines[2][0] > 0),
        Rel("320 dialog units come out as a positive size",
            lambda lines: min(lines[4]) > 0),
    ],
)

# ---------------------------------------------------------------------------
# save_dialog_defaults

SUGGESTED_NAME = "complex_hierarchy.nerix_sch"
TEMPLATES_TAIL = "/nerix/10.0/template/"
SAVE_PATH, SAVE_EXISTS, SAVE_DIRECTORY, SAVE_FILENAME, SAVE_FOCUS = 0, 1, 6, 7, 11
SAVE_FOLDER, SAVE_NAME = -2, -1


def save_focus_entry(lines):
    """(entry text, selected, start, end) when the focus is on the name entry, else None."""
    if len(lines) == 18:
        return lines[12] + lines[13]
    return None


def save_selection_fits(lines):
    entry = save_focus_entry(lines)
    if entry is None:
        return True
    text, selected, start, end = entry
    return selected in ("yes", "none") and 0 <= start <= end <= len(text)


def is_folder_or_ancestor(folder, path):
    """`folder` (no trailing separator) is `path` itself or one of its parents."""
    return path.rstrip("/") == folder or path.startswith(folder.rstrip("/") + "/")


SAVE_DIALOG_DEFAULTS = Row(
    status=255,
    lines=[
        F("PATHS::GetUserTemplatesPath() = %s"),
        F("  exists on this machine: %s"),
        F("  g_get_user_data_dir()  : %s"),
        F("  wx documents dir       : %s   <- NOT what Nerix uses on Linux"),
        "",
        "wx reports, before the dialog is shown:",
        F("  GetDirectory() = '%s'"),
        F("  GetFilename()  = '%s'   <- the suggested name"),
        F("  GetPath()      = '%s'"),
        "",
        "focus when the dialog opens:",
        F("  focused widget = %s"),
        Many(F("  entry text     = '%s'"), 0, 1),
        Many(F("  selection      = %s [%d..%d]  <- what typing would replace"), 0, 1),
        "",
        "GTK reports, with the chooser on screen:",
        F("  current folder = '%s'"),
        F("  current name   = '%s'   <- what is typed in the name entry"),
    ],
    relations=[
        Rel("the templates path ends in nerix/10.0/template/",
            lambda lines: lines[SAVE_PATH][0].endswith(TEMPLATES_TAIL)),
        Rel("the existence test answers yes or NO",
            lambda lines: lines[SAVE_EXISTS][0] in ("yes", "NO")),
        Rel("the dialog starts in the templates path and suggests the drawing's name",
            lambda lines: lines[SAVE_DIRECTORY][0] == lines[SAVE_PATH][0]
            and lines[SAVE_FILENAME][0] == SUGGESTED_NAME),
        Rel("the entry text and its selection appear together, only for a focused entry",
            lambda lines: len(lines) == 16
            or (len(lines) == 18 and "Entry" in lines[SAVE_FOCUS][0])),
        Rel("the selection lies within the entry text",
            save_selection_fits),
        Rel("the focused entry holds what the chooser reports as the current name",
            lambda lines: save_focus_entry(lines) is None
            or save_focus_entry(lines)[0] == lines[SAVE_NAME][0]),
        Rel("the chooser shows the suggested name",
            lambda lines: lines[SAVE_NAME][0] == SUGGESTED_NAME),
        Rel("the chooser opens in the templates folder, or in a parent when it is missing",
            lambda lines: lines[SAVE_FOLDER][0] == lines[SAVE_PATH][0].rstrip("/")
            if lines[SAVE_EXISTS][0] == "yes"
            else is_folder_or_ancestor(lines[SAVE_FOLDER][0], lines[SAVE_PATH][0])),
    ],
)

# ---------------------------------------------------------------------------
# property_grid_metrics

GRID_COLOUR_LINE = "%-32s %s  rgb(%d, %d, %d)"
GRID_COLOURS = ("GetCaptionBackgroundColour()", "GetCaptionForegroundColour()",
                "GetCellBackgroundColour()", "GetCellTextColour()", "GetCellDisabledTextColour()",
                "GetLineColour()", "GetMarginColour()", "GetEmptySpaceColour()",
                "GetSelectionBackgroundColour()", "GetSelectionForegroundColour()")
SYSTEM_COLOURS = ("wxSYS_COLOUR_GRAYTEXT", "wxSYS_COLOUR_CAPTIONTEXT", "wxSYS_COLOUR_WINDOW",
                  "wxSYS_COLOUR_WINDOWTEXT")
GRID_ROWS = (("Basic Properties", "[category]"), ("Pin numbers", ""), ("Pin names", ""),
             ("Position X", ""), ("Position Y", ""), ("Orientation", ""), ("Mirror X", ""),
             ("Mirror Y", ""), ("Fields", "[category]"), ("Reference", ""), ("Library Link", ""))
# (label, y, x0, x1 or None for the grid's width)
INK_SCANS = (("category row, whole width", 12, 0, None),
             ("property label column (Pin numbers)", 37, 0, 150),
             ("property value column (Pin numbers)", 37, 151, None),
             ("property value column (Position X)", 87, 151, None))
DUMPED_XS = range(145, 156)

GRID_SIZE, GRID_ROW_HEIGHT, GRID_SPLITTER = 2, 3, 6
GRID_FIRST_COLOUR = 10
GRID_FIRST_SYSTEM = GRID_FIRST_COLOUR + len(GRID_COLOURS) + 1
GRID_FIRST_ROW = GRID_FIRST_SYSTEM + len(SYSTEM_COLOURS) + 1
GRID_FIRST_SCAN = GRID_FIRST_ROW + len(GRID_ROWS) + 1
GRID_FIRST_PIXEL = GRID_FIRST_SCAN + len(INK_SCANS)


def grid_colours(lines):
    """Every dumped colour by label: (html text, red, green, blue)."""
    dumped = lines[GRID_FIRST_COLOUR:GRID_FIRST_COLOUR + len(GRID_COLOURS)]
    dumped += lines[GRID_FIRST_SYSTEM:GRID_FIRST_SYSTEM + len(SYSTEM_COLOURS)]
    return {line[0]: line[1:] for line in dumped}


def grid_rows(lines):
    return lines[GRID_FIRST_ROW:GRID_FIRST_ROW + len(GRID_ROWS)]


def ink_scans_fit(lines):
    """Each scan's ink lies in its own x range, first before last, or is -1..-1."""
    width = lines[GRID_SIZE][0]
    for index, (_, _, x0, x1) in enumerate(INK_SCANS):
        first, last = lines[GRID_FIRST_SCAN + index][4:6]
        end = min(width, x1 if x1 is not None else width)
        if (first, last) != (-1, -1) and not x0 <= first <= last < end:
            return False
    return True


PROPERTY_GRID_METRICS = Row(
    status=255,
    lines=[
        F("font                             %s %dpt (%dpx line)"),
        "",
        F("grid size                        %d x %d"),
        F("GetRowHeight()                   %d"),
        F("GetVerticalSpacing()             %d"),
        F("GetMarginWidth()                 %d"),
        F("GetSplitterPosition()            %d  (%.4f of width)"),
        F("GetImageSize().x                 %d"),
        F("caption best height              %d"),
        "",
        *[F(GRID_COLOUR_LINE, label) for label in GRID_COLOURS],
        "",
        *[F(GRID_COLOUR_LINE, label) for label in SYSTEM_COLOURS],
        "",
        *[F("%-24s y=%-5d h=%-4d %s", label, None, None, mark) for label, mark in GRID_ROWS],
        "",
        *[F("%-40s bg=rgb(%d,%d,%d) ink x=%d..%d", label) for label, *_ in INK_SCANS],
        *[F("  x=%d rgb(%d,%d,%d)", x) for x in DUMPED_XS],
    ],
    relations=[
        Rel("the grid is laid out: it has room for all eleven rows",
            lambda lines: lines[GRID_SIZE][0] > 0
            and lines[GRID_SIZE][1] >= grid_rows(lines)[-1][1] + grid_rows(lines)[-1][2]),
        Rel("the splitter is centred and its fraction is position / width",
            lambda lines: abs(lines[GRID_SPLITTER][0] - lines[GRID_SIZE][0] / 2) <= 1
            and abs(lines[GRID_SPLITTER][1] - lines[GRID_SPLITTER][0] / lines[GRID_SIZE][0])
            <= 0.00005),
        Rel("the rows follow one another from y 0, each a row height high",
            lambda lines: grid_rows(lines)[0][1] == 0
            and all(row[2] == lines[GRID_ROW_HEIGHT][0] for row in grid_rows(lines))
            and all(b[1] == a[1] + a[2] for a, b in zip(grid_rows(lines), grid_rows(lines)[1:]))),
        Rel("every valid colour's #RRGGBB is its channels",
            lambda lines: all(colour[0] == "<invalid>" or hex_is_rgb(*colour)
                              for colour in grid_colours(lines).values())),
        Rel("the disabled text and caption text colours are the system colours set on the grid",
            lambda lines: grid_colours(lines)["GetCellDisabledTextColour()"]
            == grid_colours(lines)["wxSYS_COLOUR_GRAYTEXT"]
            and grid_colours(lines)["GetCaptionForegroundColour()"]
            == grid_colours(lines)["wxSYS_COLOUR_CAPTIONTEXT"]),
        Rel("each ink scan's ink lies within its own x range",
            ink_scans_fit),
        Rel("every dumped pixel was read from the captured grid",
            lambda lines: all(0 <= channel <= 255
                              for line in lines[GRID_FIRST_PIXEL:] for channel in line[1:])),
        Rel("the Position X scan's background is the dumped pixel at x 151",
            lambda lines: lines[GRID_FIRST_SCAN + 3][1:4]
            == lines[GRID_FIRST_PIXEL + DUMPED_XS.index(151)][1:4]),
    ],
)

ROWS.update({
    "system_look_dump": SYSTEM_LOOK_DUMP,
    "checkbox_glyph_dump": CHECKBOX_GLYPH_DUMP,
    "slider_internals": SLIDER_INTERNALS,
    "swatch_dialog_units": SWATCH_DIALOG_UNITS,
    "styled_text_best_size": STYLED_TEXT_BEST_SIZE,
    "save_dialog_defaults": SAVE_DIALOG_DEFAULTS,
    "property_grid_metrics": PROPERTY_GRID_METRICS,
})
