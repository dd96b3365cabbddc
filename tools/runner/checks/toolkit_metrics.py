"""Rows for the toolkit metrics probes."""
import re

from .table import (DefaultDesktop, F, Group, Many, Note, Promise, R, Row, Series, Toolkit, Variant,
                    html_names_rgb, name_fields)

SIZE_LINE = "%-28s GetSize %d x %d   GetClientSize %d x %d   (title bar = %d)"
SIZE = "width height"

ROWS = {
    "toplevel_size_trace": Row(
        status=255,
        lines=[Series(*[F(SIZE_LINE, label, fields="width height client_width client_height title_bar",
                          units="px px px px px")
                        for label in ("wxFrame  before Show", "wxFrame  after Show",
                                      "wxFrame  SetSize mapped", "wxDialog before Show",
                                      "wxDialog after Show", "wxDialog SetSize mapped")],
                      name="sizes")],
        relations=[
            Promise("title bar = outer height - client height on every line",
                lambda report: all(size.title_bar == size.height - size.client_height
                                   for size in report.sizes)),
        ],
    ),
}


class Indented:
    """A line printed with "%*s" before `fmt`: a run of blanks, then F(fmt).
    Its values are the indent's width followed by the fields of `fmt`."""

    def __init__(self, fmt, name=None, fields=None, units=None, key=None):
        self.inner = F(fmt)
        self.name = name
        self.key = key
        name_fields(self, fields, 1 + self.inner.labels.count(False), units)

    def parse(self, line):
        rest = line.lstrip(" ")
        values, error = self.inner.parse(rest)
        if error:
            return None, error
        return (len(line) - len(rest),) + values, None

    def split(self, line):
        rest = line.lstrip(" ")
        values, label, error = self.inner.split(rest)
        if error:
            return None, None, error
        return [len(line) - len(rest)] + values, label, None

    def locate(self, line):
        indent = len(line) - len(line.lstrip(" "))
        return [(0, indent)] + [(start + indent, end + indent)
                                for start, end in self.inner.locate(line[indent:])]


def padded(text, width):
    """The regex of `text` left-aligned in `width` columns ("%-<width>s")."""
    return re.escape(text.ljust(width))


def hex_is_rgb(hex_text, red, green, blue):
    """The text #rrggbb (in either case) names the channels red, green, blue."""
    return html_names_rgb(hex_text, red, green, blue)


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
    # The alpha is None when the colour is opaque.
    return R(r"  " + padded(name, 24) + r" (?P<html>#[0-9a-f]{6})  rgb\((?P<red>\d+), (?P<green>\d+), "
             r"(?P<blue>\d+)\)(?:  a=(?P<alpha>\d+))?",
             name={"3DHIGHLIGHT": "highlight_3d", "BTNHIGHLIGHT": "button_highlight",
                   "3DSHADOW": "shadow_3d", "BTNSHADOW": "button_shadow"}.get(name),
             units="hex r g b a255", key=name)


SYSTEM_LOOK_DUMP = Row(
    status=255,
    lines=[
        "== wxSYS_COLOUR_*",
        Series(*[look_colour(name) for name in LOOK_COLOURS], name="colours"),
        "",
        "== wxSYS_METRIC_*",
        Series(*[F("  %-24s %d", name, name={"SCREEN_X": "screen_x", "SCREEN_Y": "screen_y"}.get(name),
                   units="px") for name in LOOK_METRICS], name="metrics"),
        "",
        "== fonts",
        Series(*[F("  %-20s %s  %dpt  weight %d  %s", name, fields="face points weight style",
                   units="text pt code text") for name in LOOK_FONTS], name="fonts"),
        "",
        "== wxPanel character cell (the dialog-unit base)",
        F("  GetCharWidth()  %d", name="char_width", units="px"),
        F("  GetCharHeight() %d", name="char_height", units="px"),
        F("  ConvertDialogToPixels(100,100) = %d x %d", name="hundred_units", fields="width height",
          units="px px"),
    ],
    relations=[
        Promise("every colour's #rrggbb is its decimal channels",
            lambda report: all(hex_is_rgb(c.html, c.red, c.green, c.blue) for c in report.colours)),
        Promise("only a translucent colour carries an alpha, and it is below 255",
            lambda report: all(c.alpha is None or 0 <= c.alpha < 255 for c in report.colours)),
        Toolkit("the 3D and button names of one index print the same colour",
            lambda report: report.highlight_3d == report.button_highlight
            and report.shadow_3d == report.button_shadow),
        DefaultDesktop("the screen metrics are the private display's 1920 x 1080",
            lambda report: (report.screen_x, report.screen_y) == (1920, 1080)),
        Toolkit("every system font has a face and a positive point size",
            lambda report: all(font.face and font.points > 0 for font in report.fonts)),
        Toolkit("the panel's character cell and 100 dialog units are positive",
            lambda report: report.char_width > 0 and report.char_height > 0
            and min(report.hundred_units) > 0),
    ],
)

# ---------------------------------------------------------------------------
# checkbox_glyph_dump

MAGENTA = (255, 0, 255)


def glyphs(report):
    """Each glyph of the dump as (size, picture rows, [(r, g, b, count)...])."""
    return [(glyph.size, [str(row) for row in glyph.rows], [tuple(c) for c in glyph.colours])
            for glyph in (report.checked, report.unchecked)]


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


GLYPH_ROW = R(r"   \|([.#+]+)\|", units="text")
GLYPH_COLOUR = F("   rgb(%3u,%3u,%3u)  x%d", fields="red green blue count", units="r g b count")

def glyph(title, name):
    return Group(F("%s (%dpx):", title, name="size", units="px"), Many(GLYPH_ROW, 1, name="rows"),
                 Many(GLYPH_COLOUR, 1, 6, name="colours"), "", name=name)


CHECKBOX_GLYPH_DUMP = Row(
    status=255,
    lines=[
        F("wxCheckBox best size: %d x %d", name="best", fields="width height", units="px px"),
        "",
        glyph("CHECKED", "checked"),
        glyph("UNCHECKED", "unchecked"),
    ],
    relations=[
        Toolkit("both glyphs are drawn at the check box's best height",
            lambda report: [size for size, _, _ in glyphs(report)] == [report.best.height] * 2),
        Promise("each picture is (size + 8) square inside a four-pixel magenta margin",
            lambda report: all(glyph_picture_is_framed(size, rows)
                               for size, rows, _ in glyphs(report))),
        Promise("each colour list matches its picture's pixels",
            lambda report: all(glyph_colours_agree(size, rows, colours)
                               for size, rows, colours in glyphs(report))),
        Toolkit("the checked and the unchecked glyph differ",
            lambda report: glyphs(report)[0][1:] != glyphs(report)[1][1:]),
    ],
)

# ---------------------------------------------------------------------------
# slider_internals

TREE_FIELDS = "indent type x y width height mark label"
NODE_LINE = ("  node %-10s min-width=%-3d min-height=%-3d  bg #%02x%02x%02x a=%.2f"
             "  margin l%d r%d t%d b%d")
NODE_FIELDS = "min_width min_height red green blue alpha left right top bottom"
NODE_UNITS = "px px bg:r bg:g bg:b bg:a px px px px"
PAINTED_LINE = "  painted %-10s trough/highlight run = %d px (from %d)   thumb run = %d px (from %d)"
PAINTED_FIELDS = "trough_count trough_first thumb_count thumb_first"
PAINTED_UNITS = "dpx dpx dpx dpx"
POSITIONS = ("LEFT", "RIGHT", "TOP", "BOTTOM")


def tree_line(name):
    return Many(Indented("%-16s x=%-5d y=%-5d w=%-4d h=%-4d %-7s %s", fields=TREE_FIELDS,
                         units="count id px px px px text id"), 1, name=name)


def tree_is_nested(widgets, depth):
    """The first widget at `depth`, each next one at most one level deeper, none above it."""
    indents = [widget.indent for widget in widgets]
    return (indents[0] == 2 * depth and all(indent >= indents[0] for indent in indents)
            and all(b <= a + 2 and b % 2 == 0 for a, b in zip(indents, indents[1:])))


def tree_scale(widgets):
    """The allocation (x, y, w, h) of the last GtkScale in the tree."""
    return [(widget.x, widget.y, widget.width, widget.height)
            for widget in widgets if widget.type == "GtkScale"][-1]


def painted_is_consistent(painted, length):
    """Each count with its first index: none gives -1, some lie on the line."""
    return all((count == 0 and first == -1) or (count > 0 and 0 <= first and first + count <= length)
               for count, first in ((painted.trough_count, painted.trough_first),
                                    (painted.thumb_count, painted.thumb_first)))


SLIDER_INTERNALS = Row(
    status=255,
    lines=[
        F("wx reports: slider size %dx%d  best %dx%d", name="size",
          fields="width height best_width best_height", units="px px px px"),
        "",
        "GTK tree under the wxSlider (x/y are window coords):",
        tree_line("tree"),
        "",
        F("scale: draw-value=%d value-pos=%s inverted=%d", name="scale",
          fields="draw_value value_pos inverted", units="flag text flag"),
        F("slider range within the scale: %d..%d", name="range", fields="low high", units="px px"),
        F("value text at x=%d y=%d size %dx%d, scale allocation x=%d y=%d %dx%d", name="text",
          fields="x y width height scale_x scale_y scale_width scale_height",
          units="px px px px px px px px"),
        F("scale padding l%d r%d t%d b%d", name="padding", fields="left right top bottom",
          units="px px px px"),
        "",
        F(NODE_LINE, "trough", name="trough", fields=NODE_FIELDS, units=NODE_UNITS),
        F(NODE_LINE, "highlight", name="highlight", fields=NODE_FIELDS, units=NODE_UNITS),
        F(NODE_LINE, "slider", name="slider", fields=NODE_FIELDS, units=NODE_UNITS),
        "",
        F(PAINTED_LINE, "[vertical]", name="painted", fields=PAINTED_FIELDS, units=PAINTED_UNITS),
        F("  horizontal scale allocation %dx%d", name="h_allocation", fields="width height",
          units="px px"),
        "",
        "  GTK tree under the HORIZONTAL wxSlider:",
        tree_line("h_tree"),
        F("  horizontal scale: value-pos=%s", name="h_value_pos", units="text"),
        F("  horizontal value text at x=%d y=%d", name="h_text", fields="x y", units="px px"),
        F(PAINTED_LINE, "[horizontal]", name="h_painted", fields=PAINTED_FIELDS, units=PAINTED_UNITS),
    ],
    relations=[
        Promise("each tree starts at its depth and nests one level at a time",
            lambda report: tree_is_nested(report.tree, 1) and tree_is_nested(report.h_tree, 2)),
        Toolkit("the slider's handle has the wxSlider's size",
            lambda report: (report.tree[0].width, report.tree[0].height)
            == (report.size.width, report.size.height)),
        Toolkit("the vertical tree holds a vertical scale, the horizontal one a horizontal scale",
            lambda report: ("GtkScale", "[vert]") in [(w.type, w.mark) for w in report.tree]
            and ("GtkScale", "[horz]") in [(w.type, w.mark) for w in report.h_tree]),
        Toolkit("both sliders label their ends 0 and 255",
            lambda report: all({"0", "255"} <= {w.label for w in widgets if w.type == "GtkLabel"}
                               for widgets in (report.tree, report.h_tree))),
        Toolkit("the scale draws its value and is inverted; value positions are named",
            lambda report: (report.scale.draw_value, report.scale.inverted) == (1, 1)
            and report.scale.value_pos in POSITIONS
            and report.h_value_pos in POSITIONS),
        Toolkit("the knob's range is ordered",
            lambda report: report.range.low <= report.range.high),
        Promise("the scale allocation printed with the value text is the tree's GtkScale",
            lambda report: (report.text.scale_x, report.text.scale_y, report.text.scale_width,
                            report.text.scale_height) == tree_scale(report.tree)),
        Promise("the horizontal scale allocation is the tree's GtkScale",
            lambda report: tuple(report.h_allocation) == tree_scale(report.h_tree)[2:4]),
        Toolkit("the horizontal slider is 300 pixels wide",
            lambda report: report.h_tree[0].width == 300),
        Promise("the node colours' alpha lies in 0..1",
            lambda report: all(0 <= node.alpha <= 1
                               for node in (report.trough, report.highlight, report.slider))),
        Promise("painted counts lie on their lines (across the slider's width, the scale's height)",
            lambda report: painted_is_consistent(report.painted, report.size.width)
            and painted_is_consistent(report.h_painted, report.h_allocation.height)),
    ],
)

# ---------------------------------------------------------------------------
# swatch_dialog_units

SWATCHES = (("SWATCH_SMALL       (8,6) ", (8, 6)), ("SWATCH_MEDIUM     (24,10)", (24, 10)),
            ("SWATCH_LARGE      (24,16)", (24, 16)), ("CHECKERBOARD       (3,3) ", (3, 3)))
SWATCH_LINE = "  %s -> %d x %d"


def swatch_hand_check_holds(report):
    """The hand-computed rows multiply before they divide, truncating, with the cell
    read for their header."""
    char_width, char_height = report.hand_cell
    return all(tuple(hand) == (du_x * char_width // 4, du_y * char_height // 8)
               for hand, (_, (du_x, du_y)) in zip(report.hand, SWATCHES))


def swatch_conversion_note(report):
    """Where the toolkit's conversion and the hand check differ by more than the
    pixel that rounding against truncating makes."""
    apart = [(label.split()[0], converted, hand) for (label, _), converted, hand
             in zip(SWATCHES, report.converted, report.hand)
             if max(abs(a - b) for a, b in zip(converted, hand)) > 1]
    if not apart:
        return ""
    most = max(max(abs(a - b) for a, b in zip(converted, hand)) for _, converted, hand in apart)
    return (f"on this desktop the toolkit's conversion differs from the hand check by up to "
            f"{most} px (" + "; ".join(f"{name} {converted[0]} x {converted[1]} against "
                                        f"{hand[0]} x {hand[1]}" for name, converted, hand in apart)
            + ")")


SWATCH_DIALOG_UNITS = Row(
    status=0,
    lines=[
        F("font desc        : %s", name="font", units="text"),
        F("font point size  : %d", name="points", units="pt"),
        F("GetCharWidth()   : %d", name="char_width", units="px"),
        F("GetCharHeight()  : %d", name="char_height", units="px"),
        F("contentScale     : %.3f", name="content_scale", units="factor"),
        F("DPI              : %d x %d", name="dpi", fields="x y", units="dpi dpi"),
        "",
        "ConvertDialogToPixels, as color_swatch:166-172 calls it:",
        Series(*[F(SWATCH_LINE, label, fields="width height", units="px px") for label, _ in SWATCHES],
               name="converted"),
        "",
        F("hand-check  x = du*charW/4, y = du*charH/8  (charW=%d charH=%d):", name="hand_cell",
          fields="char_width char_height", units="px px"),
        Series(*[F(SWATCH_LINE, label, fields="width height", units="px px") for label, _ in SWATCHES],
               name="hand"),
        "",
        "[done]",
    ],
    relations=[
        Promise("the hand check uses the character cell printed above",
            lambda report: tuple(report.hand_cell) == (report.char_width, report.char_height)),
        Promise("the hand check is units x cell / 4 across and / 8 down, in integers",
            swatch_hand_check_holds),
    ],
    notes=[
        # The toolkit converts from its own average character width, which differs
        # from GetCharWidth() with some fonts (Liberation Sans 10: 8 against 7): the
        # difference is what the program is there to show, so it fails nothing.
        Note("the toolkit's conversion against the hand check", swatch_conversion_note),
    ],
)

# ---------------------------------------------------------------------------
# styled_text_best_size

STYLED_TEXT_BEST_SIZE = Row(
    status=0,
    lines=[
        F("wxStyledTextCtrl GetBestSize   = %d x %d", name="editor_best", fields=SIZE, units="px px"),
        F("wxStyledTextCtrl GetMinSize    = %d x %d", name="editor_min", fields=SIZE, units="px px"),
        F("wxStyledTextCtrl TextHeight(0) = %d", name="line_height", units="px"),
        F("wxTextCtrl       GetBestSize   = %d x %d", name="text_best", fields=SIZE, units="px px"),
        F("ConvertDialogToPixels(320,320) = %d x %d", name="dialog_units", fields=SIZE, units="px px"),
    ],
    relations=[
        Toolkit("the editor and the text control ask for an area",
            lambda report: min(report.editor_best) > 0 and min(report.text_best) > 0),
        Toolkit("line 0 of the editor has a height",
            lambda report: report.line_height > 0),
        Toolkit("320 dialog units come out as a positive size",
            lambda report: min(report.dialog_units) > 0),
    ],
)

# ---------------------------------------------------------------------------
# save_dialog_defaults

SUGGESTED_NAME = "complex_hierarchy.nerix_sch"
TEMPLATES_TAIL = "/nerix/10.0/template/"


def save_focus_entry(report):
    """(entry text, selected, start, end) when the focus is on the name entry, else None."""
    if report.entry_text and report.selection:
        return (report.entry_text[0],) + tuple(report.selection[0])
    return None


def save_selection_fits(report):
    entry = save_focus_entry(report)
    if entry is None:
        return True
    text, selected, start, end = entry
    return selected in ("yes", "none") and 0 <= start <= end <= len(text)


def is_folder_or_ancestor(folder, path):
    """`folder` (no trailing separator) is `path` itself or one of its parents."""
    return path.rstrip("/") == folder or path.startswith(folder.rstrip("/") + "/")


TEMPLATE_LEVELS = ("nerix", "10.0", "template")

SAVE_DIALOG_DEFAULTS = Row(
    status=255,
    # The home and data folders it prints, pinned where its output must not depend
    # on the machine; and NERIX_DOCUMENTS_HOME set to a folder with the templates
    # levels, one without, and a missing one.
    pinned={"HOME": ("home", ""), "XDG_DATA_HOME": ("data", None)},
    variants=[
        Variant("documents-prepared", folders={"NERIX_DOCUMENTS_HOME": ("prepared", "/".join(TEMPLATE_LEVELS))}),
        Variant("documents-bare", folders={"NERIX_DOCUMENTS_HOME": ("bare", "")}),
        Variant("documents-missing", folders={"NERIX_DOCUMENTS_HOME": ("missing", None)}),
    ],
    lines=[
        F("PATHS::GetUserTemplatesPath() = %s", name="templates", units="text"),
        F("  exists on this machine: %s", name="exists", units="flag"),
        F("  g_get_user_data_dir()  : %s", name="user_data_dir", units="text"),
        F("  wx documents dir       : %s   <- NOT what Nerix uses on Linux", name="documents_dir",
          units="text"),
        "",
        "wx reports, before the dialog is shown:",
        F("  GetDirectory() = '%s'", name="directory", units="text"),
        F("  GetFilename()  = '%s'   <- the suggested name", name="filename", units="text"),
        F("  GetPath()      = '%s'", name="path", units="text"),
        "",
        "focus when the dialog opens:",
        F("  focused widget = %s", name="focus", units="text"),
        Many(F("  entry text     = '%s'", units="text"), 0, 1, name="entry_text"),
        Many(F("  selection      = %s [%d..%d]  <- what typing would replace",
               fields="selected start end", units="flag index index"), 0, 1, name="selection"),
        "",
        "GTK reports, with the chooser on screen:",
        F("  current folder = '%s'", name="folder", units="text"),
        F("  current name   = '%s'   <- what is typed in the name entry", name="current_name",
          units="text"),
    ],
    relations=[
        Promise("the templates path ends in nerix/10.0/template/",
            lambda report: report.templates.endswith(TEMPLATES_TAIL)),
        Promise("the existence test answers yes or NO",
            lambda report: report.exists in ("yes", "NO")),
        Toolkit("the dialog starts in the templates path and suggests the drawing's name",
            lambda report: report.directory == report.templates
            and report.filename == SUGGESTED_NAME),
        Toolkit("the entry text and its selection appear together, only for a focused entry",
            lambda report: (len(report.entry_text), len(report.selection)) == (0, 0)
            or ((len(report.entry_text), len(report.selection)) == (1, 1)
                and "Entry" in report.focus)),
        Toolkit("the selection lies within the entry text",
            save_selection_fits),
        Toolkit("the focused entry holds what the chooser reports as the current name",
            lambda report: save_focus_entry(report) is None
            or save_focus_entry(report)[0] == report.current_name),
        Toolkit("the chooser shows the suggested name",
            lambda report: report.current_name == SUGGESTED_NAME),
        Toolkit("the chooser opens in the templates folder, or in a parent when it is missing",
            lambda report: report.folder == report.templates.rstrip("/")
            if report.exists == "yes"
            else is_folder_or_ancestor(report.folder, report.templates)),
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

GRID_COLOUR_FIELDS = "html red green blue"
GRID_COLOUR_UNITS = "hex r g b"


def ink_scans_fit(report):
    """Each scan's ink lies in its own x range, first before last, or is -1..-1."""
    width = report.size.width
    for scan, (_, _, x0, x1) in zip(report.scans, INK_SCANS):
        first, last = scan.first, scan.last
        end = min(width, x1 if x1 is not None else width)
        if (first, last) != (-1, -1) and not x0 <= first <= last < end:
            return False
    return True


def grid_colour(label, name=None):
    return F(GRID_COLOUR_LINE, label, name=name, fields=GRID_COLOUR_FIELDS, units=GRID_COLOUR_UNITS)


def channels(line):
    return line.red, line.green, line.blue


PROPERTY_GRID_METRICS = Row(
    status=255,
    lines=[
        F("font                             %s %dpt (%dpx line)", name="font",
          fields="face points line_height", units="text pt px"),
        "",
        F("grid size                        %d x %d", name="size", fields="width height", units="px px"),
        F("GetRowHeight()                   %d", name="row_height", units="px"),
        F("GetVerticalSpacing()             %d", name="vertical_spacing", units="px"),
        F("GetMarginWidth()                 %d", name="margin_width", units="px"),
        F("GetSplitterPosition()            %d  (%.4f of width)", name="splitter",
          fields="position fraction", units="px factor"),
        F("GetImageSize().x                 %d", name="image_width", units="px"),
        F("caption best height              %d", name="caption_height", units="px"),
        "",
        Series(*[grid_colour(label, {"GetCellDisabledTextColour()": "disabled_text",
                                     "GetCaptionForegroundColour()": "caption_text"}.get(label))
                 for label in GRID_COLOURS], name="grid_colours"),
        "",
        Series(*[grid_colour(label, {"wxSYS_COLOUR_GRAYTEXT": "system_gray_text",
                                     "wxSYS_COLOUR_CAPTIONTEXT": "system_caption_text"}.get(label))
                 for label in SYSTEM_COLOURS], name="system_colours"),
        "",
        Series(*[F("%-24s y=%-5d h=%-4d %s", label, None, None, mark, fields="y height",
                   units="px px") for label, mark in GRID_ROWS], name="rows"),
        "",
        Series(*[F("%-40s bg=rgb(%d,%d,%d) ink x=%d..%d", label,
                   name="position_x_scan" if label == "property value column (Position X)" else None,
                   fields="red green blue first last", units="bg:r bg:g bg:b dpx dpx")
                 for label, *_ in INK_SCANS], name="scans"),
        Series(*[F("  x=%d rgb(%d,%d,%d)", x, name="pixel_151" if x == 151 else None,
                   fields="x red green blue", units="id r g b") for x in DUMPED_XS], name="pixels"),
    ],
    relations=[
        Toolkit("the grid is laid out: it has room for all eleven rows",
            lambda report: report.size.width > 0
            and report.size.height >= report.rows[-1].y + report.rows[-1].height),
        Toolkit("the splitter is centred and its fraction is position / width",
            lambda report: abs(report.splitter.position - report.size.width / 2) <= 1
            and abs(report.splitter.fraction - report.splitter.position / report.size.width)
            <= 0.00005),
        Toolkit("the rows follow one another from y 0, each a row height high",
            lambda report: report.rows[0].y == 0
            and all(row.height == report.row_height for row in report.rows)
            and all(b.y == a.y + a.height for a, b in zip(report.rows, report.rows[1:]))),
        Promise("every valid colour's #RRGGBB is its channels",
            lambda report: all(colour.html == "<invalid>" or hex_is_rgb(*colour)
                               for colour in report.grid_colours + report.system_colours)),
        Toolkit("the disabled text and caption text colours are the system colours set on the grid",
            lambda report: report.disabled_text == report.system_gray_text
            and report.caption_text == report.system_caption_text),
        Promise("each ink scan's ink lies within its own x range",
            ink_scans_fit),
        Promise("every dumped pixel was read from the captured grid",
            lambda report: all(0 <= channel <= 255
                               for pixel in report.pixels for channel in channels(pixel))),
        Promise("the Position X scan's background is the dumped pixel at x 151",
            lambda report: channels(report.position_x_scan) == channels(report.pixel_151)),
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
