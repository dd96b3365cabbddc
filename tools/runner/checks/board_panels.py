"""Rows for the board and viewer panel probes."""
from .table import F, Note, Promise, Row, Series, Toolkit

# appearance_row_layout
ROW_REPORT = "  %-30s best %3d x %-3d   size %3d x %d"
SIZES = "best_width best_height width height"
PX4 = "px px px px"
PAGE_LINE = "  page 1 at (%d, %d) size %d x %d inside a %d x %d book"
TAB_STRIP_LINE = "  -> tab strip + frame above the page: %d px"

# layer_selector_widths
SELECTOR_REPORT = "  %-26s best %3d x %-3d   size %3d x %-3d   min %3d x %d"
SELECTOR_SIZES = "best_width best_height width height min_width min_height"
PX6 = "px px px px px px"
EXTENT_LINE = "  text extent %d x %d  ->  EnsureTextCtrlWidth would set width %d (text + 10)"

# layer_panel_shade
SHADE_LINE = "%-38s rgb(%3d, %3d, %3d)  %s"


def shade(label, name):
    return F(SHADE_LINE, label, name=name, fields="red green blue html", units="r g b hex")

# message_panel_columns
COLUMN_LINE = "%-24s %-24s %5d %5d %5d"
COLUMN_FIELDS = "x width pitch"  # m_X, measured text width, pitch
START_LINE = "%-24s %5d"
ITEMS = [
    ("Format", "X1"),
    ("Graphic layer", "1"),
    ("Img Rot.", "0"),
    ("Polarity", "Normal"),
    ("X Justify", "Normal"),
    ("Y Justify", "Normal"),
    ("Image Justify Offset", "X=0.0000 mm Y=0.0000 mm"),
]


def lightened_110(channel):
    """A channel blended 10 % of the way to white, as the toolkit's ChangeLightness(110) does."""
    alpha = 1.0 - (110 - 100) / 100.0
    return int(min(max(255 + alpha * (channel - 255), 0.0), 255.0))


def rgb(line):
    return line.red, line.green, line.blue


def shade_is_110_of(shade, base):
    return rgb(shade) == tuple(lightened_110(channel) for channel in rgb(base))


def hex_matches_rgb(line):
    return line.html == "#%02X%02X%02X" % rgb(line)


def unpadded_widths(report):
    """Width of each column text without blanks, from the starts of the second pass
    (the last column has no successor, so it is left out)."""
    starts = report.unpadded_starts
    return [b - a - report.w_size.width for a, b in zip(starts, starts[1:])]


ROWS = {
    "appearance_row_layout": Row(
        status=0,
        lines=[
            F("font: %s", name="font", units="text"),
            "",
            Series(
                F(ROW_REPORT, "opacity wxSlider", name="slider", fields=SIZES, units=PX4),
                F(ROW_REPORT, "row label (wxStaticText)", fields=SIZES, units=PX4),
                F(ROW_REPORT, "wxCheckBox", fields=SIZES, units=PX4),
                F(ROW_REPORT, "wxTextCtrl (the --ctl-height)", fields=SIZES, units=PX4),
                name="row_controls"),
            F(ROW_REPORT, "wxNotebook", None, None, 250, 400, name="book_before_layout", fields=SIZES,
              units=PX4),
            "",
            "after layout:",
            F(ROW_REPORT, "opacity wxSlider", name="slider_laid_out", fields=SIZES, units=PX4),
            F(ROW_REPORT, "wxNotebook", None, None, 250, 400, name="book", fields=SIZES, units=PX4),
            F(PAGE_LINE, None, None, None, None, 250, 400, name="page",
              fields="x y width height book_width book_height", units="px px px px px px"),
            F(TAB_STRIP_LINE, name="tab_strip", units="px"),
        ],
        relations=[
            Toolkit("the four row controls are created at their best size",
                lambda report: all((c.best_width, c.best_height) == (c.width, c.height)
                                   for c in report.row_controls)),
            Toolkit("no sizer resizes the slider between creation and layout",
                lambda report: report.slider_laid_out == report.slider),
            Toolkit("the shown book puts its first page below a tab strip",
                lambda report: report.page.y > 0 and report.page.width > 0
                and report.page.height > 0),
            Toolkit("the first page lies inside the book",
                lambda report: report.page.x >= 0
                and report.page.x + report.page.width <= report.page.book_width
                and report.page.y + report.page.height <= report.page.book_height),
            Promise("the tab strip figure is the page's y position",
                lambda report: report.tab_strip == report.page.y),
        ],
    ),
    "layer_selector_widths": Row(
        status=0,
        lines=[
            F("font: %s", name="font", units="text"),
            F("GetCharWidth() = %d   GetCharHeight() = %d", name="char", fields="width height",
              units="px px"),
            "",
            F(SELECTOR_REPORT, "layer selector, empty", name="empty_selector", fields=SELECTOR_SIZES,
              units=PX6),
            F(SELECTOR_REPORT, "layer selector, one row", name="one_row_selector",
              fields=SELECTOR_SIZES, units=PX6),
            F(SELECTOR_REPORT, "text info, empty", name="info", fields=SELECTOR_SIZES, units=PX6),
            "",
            '  "Drawing layer not in use"',
            F(EXTENT_LINE, name="extent", fields="width height widened", units="px px px"),
            "",
            "after layout:",
            F(SELECTOR_REPORT, "layer selector, empty", name="empty_selector_laid_out",
              fields=SELECTOR_SIZES, units=PX6),
            F(SELECTOR_REPORT, "text info, empty", name="info_laid_out", fields=SELECTOR_SIZES,
              units=PX6),
        ],
        relations=[
            Promise("the widened width is the text extent plus 10",
                lambda report: report.extent.widened == report.extent.width + 10
                and report.extent.width > 0 and report.extent.height > 0),
            Toolkit("no sizer moves or resizes the empty selector or the info field",
                lambda report: report.empty_selector_laid_out == report.empty_selector
                and report.info_laid_out == report.info),
        ],
        notes=[
            # An empty combo box asks for a default width of the toolkit's, which a
            # short row in a small font (Liberation Sans 8) does not reach.
            Note("the selector with one row against the empty one",
                 lambda report: "" if report.one_row_selector.best_width
                 >= report.empty_selector.best_width else
                 f"on this desktop the selector with one row asks for less width "
                 f"({report.one_row_selector.best_width} px) than the empty one "
                 f"({report.empty_selector.best_width} px)"),
        ],
    ),
    "layer_panel_shade": Row(
        status=0,
        lines=[
            Series(
                shade("m_panelLayers GetBackgroundColour", "panel"),
                shade("  .ChangeLightness( 110 )", "panel_lightened"),
                shade("wxSYS_COLOUR_BTNFACE", "button_face"),
                shade("  .ChangeLightness( 110 )", "button_face_lightened"),
                name="colours"),
        ],
        relations=[
            Promise("every hexadecimal text spells the line's channels",
                lambda report: all(hex_matches_rgb(line) for line in report.colours)),
            Toolkit("each shade is its base colour lightened once by 110",
                lambda report: shade_is_110_of(report.panel_lightened, report.panel)
                and shade_is_110_of(report.button_face_lightened, report.button_face)),
        ],
    ),
    "message_panel_columns": Row(
        status=255,
        lines=[
            F("font          : %s  %dpt", name="font", fields="face points", units="text pt"),
            F("m_fontSize    : %d x %d   (GetTextExtent \"W\")", name="w_size", fields="width height",
              units="px px"),
            F("GetCharWidth  : %d", name="char_width", units="px"),
            F("GetCharHeight : %d", name="char_height", units="px"),
            F("space         : %d", name="space_width", units="px"),
            F("%d spaces      : %d", 6, name="six_spaces", fields="count width", units="count px"),
            F("best height   : %d   (DoGetBestSize = 2 * m_fontSize.y)", name="best_height", units="px"),
            "",
            F("%-24s %-24s %5s %5s %5s", "upper", "lower", "m_X", "meas", "pitch"),
            Series(*[F(COLUMN_LINE, upper, lower, fields=COLUMN_FIELDS, units="px px px")
                     for upper, lower in ITEMS], name="padded_columns"),
            "",
            F("without the %d padding spaces:", 6, name="padding_spaces", units="count"),
            Series(*[F(START_LINE, upper, units="px") for upper, _ in ITEMS], name="unpadded_starts"),
            "",
        ],
        relations=[
            Promise("best height is twice the height of \"W\"",
                lambda report: report.best_height == 2 * report.w_size.height),
            Promise("both passes start one \"W\" width from the left",
                lambda report: report.padded_columns[0].x == report.w_size.width
                and report.unpadded_starts[0] == report.w_size.width),
            Promise("each pitch is the text width plus one \"W\" width",
                lambda report: all(c.pitch == c.width + report.w_size.width
                                   for c in report.padded_columns)),
            Promise("each column starts where the previous one's pitch ends",
                lambda report: all(b.x == a.x + a.pitch for a, b
                                   in zip(report.padded_columns, report.padded_columns[1:]))),
            Toolkit("the padded texts are the unpadded ones plus six blanks",
                lambda report: all(c.width == w + report.six_spaces.width and w > 0
                                   for c, w in zip(report.padded_columns, unpadded_widths(report)))),
        ],
    ),
}
