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

ROWS = {
    "dialog_chrome_metrics": DIALOG_CHROME_METRICS,
}
