"""Rows for the symbol dialog probes."""
from .table import F, Many, R, Rel, Row


def colour_matches_hex(line):
    """A colour line's rgb channels and its #RRGGBB text name the same colour."""
    red, green, blue, html = line[-4:]
    return html == "#%02X%02X%02X" % (red, green, blue)


# ---------------------------------------------------------------------------
# dialog_chrome_metrics

CHROME_SAY = "%-34s rgb(%3d,%3d,%3d)  %s"
CHROME_COLOURS = ("dialog GetBackgroundColour", "dialog GetForegroundColour",
                  "staticText GetForegroundColour", "wxSYS_COLOUR_WINDOWTEXT",
                  "wxSYS_COLOUR_BTNTEXT", "wxSYS_COLOUR_3DFACE", "entry GetBackgroundColour")
CHROME_BUTTONS = ("Update Symbol from Library...", "Change Symbol...", "Edit Symbol...",
                  "Edit Library Symbol...", "Simulation Model...")

# Line indexes of the parsed chrome report.
CHROME_FONT, CHROME_LIBID = 1, 9
CHROME_FIRST_BUTTON = 10
CHROME_CHECKBOX_WIDTH, CHROME_BOM_LABEL_WIDTH = 15, 18
CHROME_SIZES = range(19, 22)

DIALOG_CHROME_METRICS = Row(
    status=0,
    lines=[
        "gtk-font-name (sanity: must NOT be Cantarell)",
        F("%-34s %s %gpt  px=%d", "dialog GetFont"),
        *[F(CHROME_SAY, name) for name in CHROME_COLOURS],
        F("%-34s %gpt  best %d x %d", "libid (small, borderless)"),
        *[F("%-34s %d x %d", "btn: " + label) for label in CHROME_BUTTONS],
        F("%-34s %d", "checkbox: Exclude from BOM"),
        F("%-34s %d", "label: Body style:"),
        F("%-34s %d", "choice: Not mirrored"),
        F("%-34s %d", "label: Exclude from BOM"),
        F("%-34s %d x %d", "wxTextCtrl size"),
        F("%-34s %d x %d", "wxButton  size"),
        F("%-34s %d x %d", "wxStaticText size"),
        F("%-34s %d", "dialog char height"),
        F("%-34s %d", "5 DU border in px"),
    ],
    relations=[
        Rel("every colour line's #RRGGBB is its rgb channels",
            lambda lines: all(colour_matches_hex(line) for line in lines[2:9])),
        Rel("the libid font is 2 points below the dialog font",
            lambda lines: abs(lines[CHROME_LIBID][1] - (lines[CHROME_FONT][2] - 2.0)) < 1e-6),
        Rel("the small font gives the libid field a lower best height than a button's",
            lambda lines: 0 < lines[CHROME_LIBID][3] < lines[CHROME_FIRST_BUTTON][2]),
        Rel("the five buttons share one best height",
            lambda lines: len({lines[CHROME_FIRST_BUTTON + i][2] for i in range(5)}) == 1),
        Rel("the longest button label gives the widest button",
            lambda lines: lines[CHROME_FIRST_BUTTON][1]
            == max(lines[CHROME_FIRST_BUTTON + i][1] for i in range(5))),
        Rel("the check box is wider than the same text as a label",
            lambda lines: lines[CHROME_CHECKBOX_WIDTH][1] > lines[CHROME_BOM_LABEL_WIDTH][1]),
        Rel("the laid-out entry, button and label have positive sizes",
            lambda lines: all(lines[i][1] > 0 and lines[i][2] > 0 for i in CHROME_SIZES)),
        Rel("the laid-out label is as high as the dialog's characters",
            lambda lines: lines[21][2] == lines[22][1]),
    ],
)

# ---------------------------------------------------------------------------
# field_dialog_widths

FIELD_LINE = "%-38s %d"
FIELD_SIZE = "%-38s %d x %d"
# Line indexes of the parsed field dialog report.
(FIELD_FACES, FIELD_LONGEST, FIELD_FONT_CHOICE, FIELD_FIXED_CHOICE, FIELD_STRIP, FIELD_BUTTON,
 FIELD_LINE_WIDTH, FIELD_ROW0) = range(8)
FIELD_DEFAULT_BUTTON, FIELD_BMP_BUTTON, FIELD_SEPARATOR, FIELD_GRAYTEXT = 10, 11, 12, 13
FIELD_CHECKBOX_ROW, FIELD_VALUE_ROW, FIELD_DIALOG = 19, 20, 21

FIELD_DIALOG_WIDTHS = Row(
    status=0,
    lines=[
        F(FIELD_LINE, "installed faces"),
        F("%-38s %s", "longest face name"),
        F(FIELD_LINE, "FONT_CHOICE GetBestSize().x"),
        F(FIELD_LINE, "  ...with only the 2 static items"),
        F(FIELD_LINE, "formattingSizer CalcMin().x"),
        F(FIELD_SIZE, "  one BITMAP_BUTTON best size"),
        F(FIELD_LINE, "  one wxLI_VERTICAL best width"),
        F(FIELD_LINE, "gbSizer1 row 0 CalcMin().x"),
        "",
        "-- BITMAP_BUTTON --",
        F(FIELD_SIZE, "wxButton::GetDefaultSize()"),
        F(FIELD_SIZE, "  => a 16px BITMAP_BUTTON", 26, 26),
        F(FIELD_SIZE, "  => a separator", 10),
        F("%-38s rgb(%d,%d,%d) %s", "  separator line, wxSYS_COLOUR_GRAYTEXT"),
        "",
        "-- font --",
        F("%-38s %s %g pt (%d px)", "wxSYS_DEFAULT_GUI_FONT"),
        F(FIELD_SIZE, "  a dialog wxStaticText best size"),
        F(FIELD_SIZE, "wxTextCtrl best size (size/pos)"),
        F(FIELD_LINE, "bSizer9 (checkbox row) CalcMin().x"),
        F(FIELD_LINE, "bTextValueBoxSizer CalcMin().x"),
        F(FIELD_SIZE, "WHOLE DIALOG after Fit"),
    ],
    relations=[
        Rel("a longest face name is printed exactly when faces are installed",
            lambda lines: (lines[FIELD_FACES][1] > 0) == (lines[FIELD_LONGEST][1] != "")),
        Rel("the installed faces make the font list at least as wide as the two fixed items",
            lambda lines: lines[FIELD_FONT_CHOICE][1] >= lines[FIELD_FIXED_CHOICE][1]),
        Rel("the strip is 10 bitmap buttons and 5 separators side by side, no borders",
            lambda lines: lines[FIELD_STRIP][1]
            == 10 * lines[FIELD_BUTTON][1] + 5 * lines[FIELD_LINE_WIDTH][1]),
        Rel("row 0 holds the label (5 + 5 border), the font list and the strip",
            lambda lines: lines[FIELD_ROW0][1]
            > 10 + lines[FIELD_FONT_CHOICE][1] + lines[FIELD_STRIP][1]),
        Rel("the separator line is as high as a default button",
            lambda lines: lines[FIELD_SEPARATOR][2] == lines[FIELD_DEFAULT_BUTTON][2]),
        Rel("the grey text colour's #RRGGBB is its rgb channels",
            lambda lines: colour_matches_hex(lines[FIELD_GRAYTEXT])),
        Rel("the fitted dialog holds row 0 (borders 5 + 5 twice)",
            lambda lines: lines[FIELD_DIALOG][1] >= lines[FIELD_ROW0][1] + 20),
        Rel("the fitted dialog holds the check-box row (borders 10 + 10 and 5 + 5)",
            lambda lines: lines[FIELD_DIALOG][1] >= lines[FIELD_CHECKBOX_ROW][1] + 30),
        Rel("the fitted dialog holds the value row (borders 5 + 5 twice)",
            lambda lines: lines[FIELD_DIALOG][1] >= lines[FIELD_VALUE_ROW][1] + 20),
    ],
)

ROWS = {
    "dialog_chrome_metrics": DIALOG_CHROME_METRICS,
    "field_dialog_widths": FIELD_DIALOG_WIDTHS,
}
