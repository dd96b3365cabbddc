"""Rows for the board and viewer panel probes."""
from .table import F, Rel, Row

# appearance_row_layout
ROW_REPORT = "  %-30s best %3d x %-3d   size %3d x %d"
PAGE_LINE = "  page 1 at (%d, %d) size %d x %d inside a %d x %d book"
TAB_STRIP_LINE = "  -> tab strip + frame above the page: %d px"

# layer_selector_widths
SELECTOR_REPORT = "  %-26s best %3d x %-3d   size %3d x %-3d   min %3d x %d"
EXTENT_LINE = "  text extent %d x %d  ->  EnsureTextCtrlWidth would set width %d (text + 10)"

# layer_panel_shade
SHADE_LINE = "%-38s rgb(%3d, %3d, %3d)  %s"

# message_panel_columns
COLUMN_LINE = "%-24s %-24s %5d %5d %5d"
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


def shade_is_110_of(shade, base):
    return shade[1:4] == tuple(lightened_110(channel) for channel in base[1:4])


def hex_matches_rgb(line):
    return line[4] == "#%02X%02X%02X" % line[1:4]


# Indices of the parsed lines of message_panel_columns.
FONT_SIZE, BEST_HEIGHT, SIX_SPACES = 1, 6, 5
FIRST_COLUMN = 9  # after the seven figures, a blank line and the header
FIRST_START = FIRST_COLUMN + len(ITEMS) + 2


def padded_columns(lines):
    return lines[FIRST_COLUMN:FIRST_COLUMN + len(ITEMS)]


def unpadded_starts(lines):
    return [line[1] for line in lines[FIRST_START:FIRST_START + len(ITEMS)]]


def unpadded_widths(lines):
    """Width of each column text without blanks, from the starts of the second pass
    (the last column has no successor, so it is left out)."""
    w = lines[FONT_SIZE][0]
    starts = unpadded_starts(lines)
    return [b - a - w for a, b in zip(starts, starts[1:])]


ROWS = {
    "appearance_row_layout": Row(
        status=0,
        lines=[
            F("font: %s"),
            "",
            F(ROW_REPORT, "opacity wxSlider"),
            F(ROW_REPORT, "row label (wxStaticText)"),
            F(ROW_REPORT, "wxCheckBox"),
            F(ROW_REPORT, "wxTextCtrl (the --ctl-height)"),
            F(ROW_REPORT, "wxNotebook", None, None, 250, 400),
            "",
            "after layout:",
            F(ROW_REPORT, "opacity wxSlider"),
            F(ROW_REPORT, "wxNotebook", None, None, 250, 400),
            F(PAGE_LINE, None, None, None, None, 250, 400),
            F(TAB_STRIP_LINE),
        ],
        relations=[
            Rel("the four row controls are created at their best size",
                lambda lines: all(line[1:3] == line[3:5] for line in lines[2:6])),
            Rel("no sizer resizes the slider between creation and layout",
                lambda lines: lines[2][1:] == lines[9][1:]),
            Rel("the shown book puts its first page below a tab strip",
                lambda lines: lines[11][1] > 0 and lines[11][2] > 0 and lines[11][3] > 0),
            Rel("the first page lies inside the book",
                lambda lines: lines[11][0] >= 0 and lines[11][0] + lines[11][2] <= lines[11][4]
                and lines[11][1] + lines[11][3] <= lines[11][5]),
            Rel("the tab strip figure is the page's y position",
                lambda lines: lines[12][0] == lines[11][1]),
        ],
    ),
    "layer_selector_widths": Row(
        status=0,
        lines=[
            F("font: %s"),
            F("GetCharWidth() = %d   GetCharHeight() = %d"),
            "",
            F(SELECTOR_REPORT, "layer selector, empty"),
            F(SELECTOR_REPORT, "layer selector, one row"),
            F(SELECTOR_REPORT, "text info, empty"),
            "",
            '  "Drawing layer not in use"',
            F(EXTENT_LINE),
            "",
            "after layout:",
            F(SELECTOR_REPORT, "layer selector, empty"),
            F(SELECTOR_REPORT, "text info, empty"),
        ],
        relations=[
            Rel("the widened width is the text extent plus 10",
                lambda lines: lines[8][2] == lines[8][0] + 10 and lines[8][0] > 0 and lines[8][1] > 0),
            Rel("no sizer moves or resizes the empty selector or the info field",
                lambda lines: lines[11][1:] == lines[3][1:] and lines[12][1:] == lines[5][1:]),
            Rel("a row wider than the empty selector asks for more width, never less",
                lambda lines: lines[4][1] >= lines[3][1]),
        ],
    ),
    "layer_panel_shade": Row(
        status=0,
        lines=[
            F(SHADE_LINE, "m_panelLayers GetBackgroundColour"),
            F(SHADE_LINE, "  .ChangeLightness( 110 )"),
            F(SHADE_LINE, "wxSYS_COLOUR_BTNFACE"),
            F(SHADE_LINE, "  .ChangeLightness( 110 )"),
        ],
        relations=[
            Rel("every hexadecimal text spells the line's channels",
                lambda lines: all(hex_matches_rgb(line) for line in lines)),
            Rel("each shade is its base colour lightened once by 110",
                lambda lines: shade_is_110_of(lines[1], lines[0]) and shade_is_110_of(lines[3], lines[2])),
        ],
    ),
    "message_panel_columns": Row(
        status=255,
        lines=[
            F("font          : %s  %dpt"),
            F("m_fontSize    : %d x %d   (GetTextExtent \"W\")"),
            F("GetCharWidth  : %d"),
            F("GetCharHeight : %d"),
            F("space         : %d"),
            F("%d spaces      : %d", 6),
            F("best height   : %d   (DoGetBestSize = 2 * m_fontSize.y)"),
            "",
            F("%-24s %-24s %5s %5s %5s", "upper", "lower", "m_X", "meas", "pitch"),
        ] + [F(COLUMN_LINE, upper, lower) for upper, lower in ITEMS] + [
            "",
            F("without the %d padding spaces:", 6),
        ] + [F(START_LINE, upper) for upper, _ in ITEMS] + [
            "",
        ],
        relations=[
            Rel("best height is twice the height of \"W\"",
                lambda lines: lines[BEST_HEIGHT][0] == 2 * lines[FONT_SIZE][1]),
            Rel("both passes start one \"W\" width from the left",
                lambda lines: padded_columns(lines)[0][2] == lines[FONT_SIZE][0]
                and unpadded_starts(lines)[0] == lines[FONT_SIZE][0]),
            Rel("each pitch is the text width plus one \"W\" width",
                lambda lines: all(c[4] == c[3] + lines[FONT_SIZE][0] for c in padded_columns(lines))),
            Rel("each column starts where the previous one's pitch ends",
                lambda lines: all(b[2] == a[2] + a[4]
                                  for a, b in zip(padded_columns(lines), padded_columns(lines)[1:]))),
            Rel("the padded texts are the unpadded ones plus six blanks",
                lambda lines: all(c[3] == w + lines[SIX_SPACES][1] and w > 0
                                  for c, w in zip(padded_columns(lines), unpadded_widths(lines)))),
        ],
    ),
}
