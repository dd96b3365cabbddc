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

# ---------------------------------------------------------------------------
# symbol_props_layout

PROPS_LINE = "%-26s %d"
PROPS_SHARE = "%-26s %.1f"
PROPS_WALK = '%-30s best %4d  alloc %4d  "%s"'
PROPS_ACTION_BUTTONS = ("Update Symbol from Library...", "Change Symbol...", "Edit Symbol...",
                        "Edit Library Symbol...")

# The General page, depth first: the grid's add and delete buttons, the "General"
# box's labels, choices and check boxes, the "Attributes" check boxes, then the
# action buttons in the order they were moved onto the page.
PROPS_WALKED = (
    [("wxButton", "")] * 4
    + [item for label in ("Unit:", "Body style:", "Angle:", "Mirror:")
       for item in (("wxStaticText", label), ("wxChoice", ""))]
    + [("wxCheckBox", "Show pin numbers"), ("wxCheckBox", "Show pin names")]
    + [("wxCheckBox", label) for label in (
        "Exclude from simulation", "Exclude from bill of materials", "Exclude from board",
        "Exclude from position files", "Do not populate")]
    + [("wxButton", label) for label in PROPS_ACTION_BUTTONS])

# Line indexes of the parsed report.
(PROPS_EMB_GRID, PROPS_EMB_PAGE, PROPS_PIN_GRID, PROPS_PIN_PAGE, PROPS_GENERAL_W, PROPS_ATTR_W,
 PROPS_BUTTONS_W, PROPS_MIDDLE_W, PROPS_LOWER_FIRST_W, PROPS_GEN_SHARE, PROPS_MID_SHARE,
 PROPS_BTNS_SHARE, PROPS_GRID_W, PROPS_PAGE_W, PROPS_NOTEBOOK_W, PROPS_BOTTOM_W, PROPS_MAIN_W,
 PROPS_DIALOG_W) = range(18)
(PROPS_GRID_H, PROPS_FIELDS_H, PROPS_GRID_BUTTONS_H, PROPS_GENERAL_H, PROPS_ATTR_H, PROPS_BUTTONS_H,
 PROPS_LOWER_H, PROPS_PAGE_H, PROPS_PIN_PAGE_H, PROPS_EMB_PAGE_H, PROPS_NOTEBOOK_H,
 PROPS_BOTTOM_H) = range(20, 32)
PROPS_BUTTON_HEIGHTS = range(32, 36)
PROPS_LINK_H, PROPS_MAIN_H, PROPS_DIALOG_H, PROPS_CLIENT_H = range(36, 40)
PROPS_GENERAL_BOX, PROPS_ATTR_BOX = 42, 43
PROPS_FIRST_WALKED = 44


def share(lines, minimum, proportion):
    """Width per unit of proportion a lower-row column asks for (5 + 5 border)."""
    return (lines[minimum][1] + 10) / proportion


def printed_share_is(lines, at, minimum, proportion):
    return abs(lines[at][1] - share(lines, minimum, proportion)) <= 0.05 + 1e-9


def lower_row_min_width(lines):
    """A box sizer's minimum: the largest width per proportion times all proportions."""
    return int(10 * max(share(lines, PROPS_GENERAL_W, 4), share(lines, PROPS_MIDDLE_W, 3),
                        share(lines, PROPS_BUTTONS_W, 3)))


def walked(lines, label):
    return next(line for line in lines[PROPS_FIRST_WALKED:] if line[3] == label)


PROPS_FRAMED = Rel("measured once framed: the dialog is higher than its client area (title bar)",
                   lambda lines: lines[PROPS_DIALOG_H][1] > lines[PROPS_CLIENT_H][1])
PROPS_UNFRAMED = Rel("with no window manager there is no frame: the dialog is its client area",
                     lambda lines: lines[PROPS_DIALOG_W][1] == lines[PROPS_MAIN_W][1]
                     and lines[PROPS_DIALOG_H][1] == lines[PROPS_CLIENT_H][1])

SYMBOL_PROPS_LAYOUT = Row(
    status=0,
    lines=[
        F(PROPS_LINE, "emb grid best width"),
        F(PROPS_LINE, "emb page CalcMin"),
        F(PROPS_LINE, "pin grid best width"),
        F(PROPS_LINE, "pin page CalcMin"),
        F(PROPS_LINE, "General  min (prop 4)"),
        F(PROPS_LINE, "Attributes min (prop 3)"),
        F(PROPS_LINE, "Buttons  min (prop 3)"),
        F(PROPS_LINE, "MiddleCol min (prop 3)"),
        F(PROPS_LINE, "bLowerSizer CalcMin"),
        F(PROPS_SHARE, "  gen/4"),
        F(PROPS_SHARE, "  mid/3"),
        F(PROPS_SHARE, "  btns/3"),
        *[F(PROPS_LINE, label) for label in (
            "grid best width", "page CalcMin", "notebook best", "bottom row CalcMin",
            "mainSizer CalcMin", "dialog after Fit")],
        "",
        "-- heights --",
        *[F(PROPS_LINE, label) for label in (
            "fields grid min", "sbFields CalcMin", "  bButtonSize", "General  min",
            "Attributes min", "Buttons  min", "bLowerSizer CalcMin", "general page CalcMin",
            "pin page CalcMin", "emb page CalcMin", "notebook best", "bottom row CalcMin")],
        *[F('%-26s %d  "%s"', "  button best height", None, label) for label in PROPS_ACTION_BUTTONS],
        F(PROPS_LINE, "  a wxTextCtrl for scale"),
        F(PROPS_LINE, "mainSizer CalcMin"),
        F(PROPS_LINE, "dialog after Fit"),
        F(PROPS_LINE, "  (client area)"),
        "",
        "-- allocated after Fit --",
        F(PROPS_LINE, "General box"),
        F(PROPS_LINE, "Attributes box"),
        *[F(PROPS_WALK, name, None, None, label) for name, label in PROPS_WALKED],
    ],
    relations=[
        Rel("gen/4 = (General min + 10) / 4",
            lambda lines: printed_share_is(lines, PROPS_GEN_SHARE, PROPS_GENERAL_W, 4)),
        Rel("mid/3 = (MiddleCol min + 10) / 3",
            lambda lines: printed_share_is(lines, PROPS_MID_SHARE, PROPS_MIDDLE_W, 3)),
        Rel("btns/3 = (Buttons min + 10) / 3",
            lambda lines: printed_share_is(lines, PROPS_BTNS_SHARE, PROPS_BUTTONS_W, 3)),
        Rel("the General page is at least as wide as the lower row's proportional minimum",
            lambda lines: lines[PROPS_PAGE_W][1] >= lower_row_min_width(lines)),
        Rel("the embedded-files page is its grid plus a 5 + 5 border",
            lambda lines: lines[PROPS_EMB_PAGE][1] == lines[PROPS_EMB_GRID][1] + 10),
        Rel("the notebook is at least as wide as its widest page",
            lambda lines: lines[PROPS_NOTEBOOK_W][1]
            >= max(lines[i][1] for i in (PROPS_PAGE_W, PROPS_PIN_PAGE, PROPS_EMB_PAGE))),
        Rel("main sizer width = max(notebook + 10 + 10, bottom row + 12)",
            lambda lines: lines[PROPS_MAIN_W][1]
            == max(lines[PROPS_NOTEBOOK_W][1] + 20, lines[PROPS_BOTTOM_W][1] + 12)),
        Rel("main sizer height = notebook + 10 + 10 + bottom row",
            lambda lines: lines[PROPS_MAIN_H][1]
            == lines[PROPS_NOTEBOOK_H][1] + 20 + lines[PROPS_BOTTOM_H][1]),
        Rel("the lower row is as high as its highest column with its borders",
            lambda lines: lines[PROPS_LOWER_H][1]
            == max(lines[PROPS_GENERAL_H][1], lines[PROPS_ATTR_H][1], lines[PROPS_BUTTONS_H][1] + 10)),
        Rel("the General page height = Fields box + 5 + lower row + 5 + 5",
            lambda lines: lines[PROPS_PAGE_H][1]
            == lines[PROPS_FIELDS_H][1] + 5 + lines[PROPS_LOWER_H][1] + 10),
        Rel("the Fields box holds the 160-pixel grid and the button row with their borders",
            lambda lines: lines[PROPS_GRID_H][1] == 160 and lines[PROPS_FIELDS_H][1]
            >= lines[PROPS_GRID_H][1] + 5 + lines[PROPS_GRID_BUTTONS_H][1] + 5),
        Rel("the fitted client area is the main sizer's minimum height",
            lambda lines: lines[PROPS_CLIENT_H][1] == lines[PROPS_MAIN_H][1]),
        Rel("the dialog is at least its main sizer's minimum",
            lambda lines: lines[PROPS_DIALOG_W][1] >= lines[PROPS_MAIN_W][1]
            and lines[PROPS_DIALOG_H][1] >= lines[PROPS_CLIENT_H][1]),
        PROPS_FRAMED,
        Rel("the small-font link field is lower than a button",
            lambda lines: 0 < lines[PROPS_LINK_H][1] < lines[PROPS_BUTTON_HEIGHTS[0]][1]),
        Rel("the static boxes got at least their minimum widths",
            lambda lines: lines[PROPS_GENERAL_BOX][1] >= lines[PROPS_GENERAL_W][1]
            and lines[PROPS_ATTR_BOX][1] >= lines[PROPS_ATTR_W][1]),
        Rel("the action buttons, expanded in one column, share one allocated width",
            lambda lines: len({walked(lines, label)[2] for label in PROPS_ACTION_BUTTONS}) == 1),
        Rel("the expanded action buttons are at least as wide as the widest asks",
            lambda lines: all(walked(lines, label)[2]
                              >= max(walked(lines, other)[1] for other in PROPS_ACTION_BUTTONS)
                              for label in PROPS_ACTION_BUTTONS)),
        Rel("the four choices share the growable column's width",
            lambda lines: len({line[2] for line in lines[PROPS_FIRST_WALKED:]
                               if line[0] == "wxChoice"}) == 1),
    ],
)

# ---------------------------------------------------------------------------
# update_symbols_layout

UPDATE_SIZE = "%-46s %4d x %4d"
UPDATE_SAY = "%-46s rgb(%3d,%3d,%3d)  %s"
UPDATE_PLACE = "%-46s x=%4d w=%4d"
RADIO = "%-22s radio y=%4d h=%3d centre=%4d"
ENTRY = "   entry y=%4d h=%3d centre=%4d"
STEP = "   d=%d"

# Line indexes of the parsed report.
UPDATE_DIALOG, UPDATE_CLIENT, UPDATE_MAIN = 3, 4, 5
UPDATE_ROWS = range(8, 13)
UPDATE_RADIO_BEST, UPDATE_ENTRY_BEST, UPDATE_CHECKBOX_BEST, UPDATE_MATCH = range(13, 17)
UPDATE_FIELDS, UPDATE_OPTIONS, UPDATE_LEFT, UPDATE_RIGHT, UPDATE_BOTH = range(19, 24)
UPDATE_FIELDS_BOX, UPDATE_OPTIONS_BOX, UPDATE_CHECKLIST = range(24, 27)
UPDATE_STRIP, UPDATE_PANEL, UPDATE_SAVE, UPDATE_SHOW = range(29, 33)
UPDATE_COLOURS = range(35, 42)


def match_rows(lines):
    """(radio y, h, centre, entry y, h, centre or None..., d or None) of each match row."""
    rows = []
    for index in UPDATE_ROWS:
        values = lines[index][1:]
        radio, rest = values[:3], values[3:]
        entry = rest[:3] if len(rest) >= 3 else None
        step = rest[-1] if len(rest) in (1, 4) else None
        rows.append((radio, entry, step))
    return rows


def row_centre(row):
    radio, entry, _ = row
    return entry[2] if entry else radio[2]


def centres_are_halved_heights(lines):
    for radio, entry, _ in match_rows(lines):
        for y, h, centre in filter(None, (radio, entry)):
            if centre != y + h // 2:
                return False
    return True


def steps_are_centre_differences(lines):
    rows = match_rows(lines)
    return rows[0][2] is None and all(
        rows[i][2] == row_centre(rows[i]) - row_centre(rows[i - 1]) for i in range(1, len(rows)))


def update_row_min_width(lines):
    """bSizerUpdate: the larger width per proportion of the two boxes times 6, plus the spacer."""
    fields = (lines[UPDATE_FIELDS][1] + 20) / 2
    options = (lines[UPDATE_OPTIONS][1] + 10) / 4
    return int(6 * max(fields, options)) + 5


UPDATE_FRAMED = Rel("measured once framed: the dialog is higher than its client area (title bar)",
                    lambda lines: lines[UPDATE_DIALOG][2] > lines[UPDATE_CLIENT][2])
UPDATE_UNFRAMED = Rel("with no window manager there is no frame: the dialog is its client area",
                      lambda lines: lines[UPDATE_DIALOG][1:] == lines[UPDATE_CLIENT][1:])

UPDATE_SYMBOLS_LAYOUT = Row(
    status=255,
    lines=[
        F("gtk-font-name sanity (must NOT be Cantarell): %s %gpt"),
        "",
        "=== the dialog ===",
        F(UPDATE_SIZE, "dialog GetSize (after Fit)"),
        F(UPDATE_SIZE, "dialog GetClientSize"),
        F(UPDATE_SIZE, "m_mainSizer CalcMin"),
        "",
        "=== the five match rows (m_matchSizer) ===",
        F(RADIO, "m_matchAll"),
        F(RADIO + STEP, "m_matchBySelection"),
        F(RADIO + ENTRY + STEP, "m_matchByReference"),
        F(RADIO + ENTRY + STEP, "m_matchByValue"),
        F(RADIO + ENTRY + STEP, "m_matchById"),
        F(UPDATE_SIZE, "wxRadioButton GetBestSize"),
        F(UPDATE_SIZE, "wxTextCtrl GetBestSize"),
        F(UPDATE_SIZE, "wxCheckBox GetBestSize"),
        F(UPDATE_SIZE, "m_matchSizer CalcMin"),
        "",
        "=== the two boxes (bSizerUpdate, proportions 2 and 4) ===",
        *[F(UPDATE_SIZE, label) for label in (
            "m_updateFieldsSizer CalcMin", "m_updateOptionsSizer CalcMin",
            "bSizer8 CalcMin (left option column)", "bSizer9 CalcMin (right option column)",
            "bSizerUpdate CalcMin")],
        F(UPDATE_PLACE, "Update/Reset Fields staticbox"),
        F(UPDATE_PLACE, "Update Options staticbox"),
        F(UPDATE_PLACE, "m_fieldsBox (checklist)"),
        "",
        "=== the report panel ===",
        F(UPDATE_SIZE, "bSizerBottom CalcMin (the Show: strip)"),
        F(UPDATE_SIZE, "m_messagePanel CalcMin"),
        F(UPDATE_SIZE, "Save... button best"),
        F(UPDATE_SIZE, "'Show:' static text best"),
        "",
        "=== the fills ===",
        *[F(UPDATE_SAY, label) for label in (
            "dialog GetBackgroundColour", "m_fieldsBox GetBackgroundColour",
            "wxTextCtrl GetBackgroundColour", "m_htmlView GetBackgroundColour",
            "wxSYS_COLOUR_LISTBOX", "wxSYS_COLOUR_WINDOW", "wxSYS_COLOUR_3DFACE")],
    ],
    relations=[
        Rel("each centre is y + h / 2, rounded down",
            centres_are_halved_heights),
        Rel("d = this row's centre - the previous row's (the entry's centre where there is one)",
            steps_are_centre_differences),
        Rel("the rows go down the dialog",
            lambda lines: all(step > 0 for _, _, step in match_rows(lines)[1:])),
        Rel("every radio is its best height; every entry is the entry's best height",
            lambda lines: all(radio[1] == lines[UPDATE_RADIO_BEST][2]
                              and (entry is None or entry[1] == lines[UPDATE_ENTRY_BEST][2])
                              for radio, entry, _ in match_rows(lines))),
        Rel("the fitted client area is the main sizer's minimum",
            lambda lines: lines[UPDATE_CLIENT][1:] == lines[UPDATE_MAIN][1:]),
        Rel("the dialog is at least its client area",
            lambda lines: lines[UPDATE_DIALOG][1] >= lines[UPDATE_CLIENT][1]
            and lines[UPDATE_DIALOG][2] >= lines[UPDATE_CLIENT][2]),
        UPDATE_FRAMED,
        Rel("bSizerUpdate's minimum width shares by proportions 2 and 4, plus the 5-pixel spacer",
            lambda lines: lines[UPDATE_BOTH][1] == update_row_min_width(lines)),
        Rel("bSizerUpdate is as high as its higher box plus the 10-pixel top border",
            lambda lines: lines[UPDATE_BOTH][2]
            == max(lines[UPDATE_FIELDS][2], lines[UPDATE_OPTIONS][2]) + 10),
        Rel("the options box holds both equal-proportion columns (left with its 10 border)",
            lambda lines: lines[UPDATE_OPTIONS][1]
            >= 2 * max(lines[UPDATE_LEFT][1] + 10, lines[UPDATE_RIGHT][1])),
        Rel("the fields box starts after its 10-pixel left border",
            lambda lines: lines[UPDATE_FIELDS_BOX][1] == 10),
        Rel("the options box follows the fields box, its 10 border and the 5-pixel spacer",
            lambda lines: lines[UPDATE_OPTIONS_BOX][1]
            == lines[UPDATE_FIELDS_BOX][1] + lines[UPDATE_FIELDS_BOX][2] + 10 + 5),
        Rel("the two boxes share their row 2 : 4 (with their borders, to a pixel)",
            lambda lines: abs(2 * (lines[UPDATE_FIELDS_BOX][2] + 20)
                              - (lines[UPDATE_OPTIONS_BOX][2] + 10)) <= 2),
        Rel("the boxes got at least their minimum widths",
            lambda lines: lines[UPDATE_FIELDS_BOX][2] >= lines[UPDATE_FIELDS][1]
            and lines[UPDATE_OPTIONS_BOX][2] >= lines[UPDATE_OPTIONS][1]),
        Rel("the check list sits inside its box, 5 + 5 narrower at least",
            lambda lines: lines[UPDATE_CHECKLIST][1] >= 5
            and lines[UPDATE_CHECKLIST][2] <= lines[UPDATE_FIELDS_BOX][2] - 10),
        Rel("the Show: strip holds the Save... button with its 5 + 5 border",
            lambda lines: lines[UPDATE_STRIP][2] >= lines[UPDATE_SAVE][2] + 10),
        Rel("the messages sizer is at least as wide as the Show: strip",
            lambda lines: lines[UPDATE_PANEL][1] >= lines[UPDATE_STRIP][1]),
        Rel("every colour line's #RRGGBB is its rgb channels",
            lambda lines: all(colour_matches_hex(lines[i]) for i in UPDATE_COLOURS)),
    ],
)

# ---------------------------------------------------------------------------
# message_dialog_layout

OCCUPIED = "This position is already occupied by another pin, in unit 2."
LONG_MESSAGE = ("The board file was written by a newer version of Nerix and contains features "
                "this version does not understand, so opening it here may silently drop them; "
                "keep a copy before saving over the original.")
EXTENDED = "Disable the 'Synchronized Pins Mode' option to avoid this message."
CHECK_BOX = "Do not show again"
# label, check box, extended message, message
VARIANTS = (
    ("checkbox + extended message", True, True, OCCUPIED),
    ("extended message, NO checkbox", False, True, OCCUPIED),
    ("checkbox, no extended message", True, False, OCCUPIED),
    ("neither", False, False, OCCUPIED),
    ("a very long message", True, False, LONG_MESSAGE),
)


def walk_line(indent, class_name):
    """A window-tree line: indent, class padded to 22, rect, colour, font, label."""
    return R(rf"({indent})({class_name} *) rect=\((-?\d+),(-?\d+) (-?\d+)x(-?\d+)\) "
             rf"fg=(#[0-9a-f]{{6}}) font=(\d+)pt( bold)? label='(.*)'")


def message_block(label):
    return ["", F("== %s ==", label), F("window %d x %d, client %d x %d"),
            walk_line("", "wxRichMessageDialog"), Many(walk_line("(?:  )+", r"\w+"), min=1)]


def message_blocks(lines):
    """Per variant: (label, (w, h, client w, client h), dialog line, child lines)."""
    blocks = []
    for line in lines:
        if line == ():
            blocks.append([])
        else:
            blocks[-1].append(line)
    return [(block[0][0], block[1], block[2], block[3:]) for block in blocks]


def depth(line):
    return len(line[0]) // 2


def labels(children, class_name):
    return [child[9] for child in children if child[1].rstrip() == class_name]


def class_padded(line):
    return len(line[1]) == max(22, len(line[1].rstrip()))


def trees_are_nested(children):
    """Children start at depth 1 and go at most one level deeper per line."""
    previous = 0
    for child in children:
        if not 1 <= depth(child) <= previous + 1:
            return False
        previous = depth(child)
    return True


def inside_client(child, size):
    x, y, w, h = child[2:6]
    return depth(child) > 1 or (x >= 0 and y >= 0 and x + w <= size[2] and y + h <= size[3])


MESSAGE_FRAMED = Rel(
    "every dialog is measured once framed: higher than its client area (title bar)",
    lambda lines: all(size[1] > size[3] for _, size, _, _ in message_blocks(lines)))
MESSAGE_UNFRAMED = Rel(
    "with no window manager there is no frame: every dialog is its client area",
    lambda lines: all(size[:2] == size[2:] for _, size, _, _ in message_blocks(lines)))

MESSAGE_DIALOG_LAYOUT = Row(
    status=0,
    lines=[item for label, *_ in VARIANTS for item in message_block(label)],
    relations=[
        Rel("the five variants come in order",
            lambda lines: [block[0] for block in message_blocks(lines)]
            == [variant[0] for variant in VARIANTS]),
        Rel("the dialog comes first, unindented, with the size of its header and the caption",
            lambda lines: all(dialog[4:6] == size[:2] and dialog[9] == "Confirmation"
                              for _, size, dialog, _ in message_blocks(lines))),
        Rel("the client area is inside the window",
            lambda lines: all(size[2] <= size[0] and size[3] <= size[1]
                              for _, size, _, _ in message_blocks(lines))),
        Rel("class names are padded to 22 columns",
            lambda lines: all(class_padded(line) for _, _, dialog, children in message_blocks(lines)
                              for line in [dialog] + children)),
        Rel("every window is indented two spaces per level below its parent",
            lambda lines: all(trees_are_nested(children) for *_, children in message_blocks(lines))),
        Rel("the dialog's direct children lie inside its client area",
            lambda lines: all(inside_client(child, size) for _, size, _, children in message_blocks(lines)
                              for child in children)),
        Rel("the OK button says Place Pin Anyway in every variant",
            lambda lines: all("Place Pin Anyway" in labels(children, "wxButton")
                              for *_, children in message_blocks(lines))),
        Rel("the check box is there exactly in the variants that ask for it",
            lambda lines: all((CHECK_BOX in labels(children, "wxCheckBox")) == variant[1]
                              for variant, (*_, children) in zip(VARIANTS, message_blocks(lines)))),
        Rel("the extended message is there exactly in the variants that set it",
            lambda lines: all((EXTENDED in labels(children, "wxStaticText")) == variant[2]
                              for variant, (*_, children) in zip(VARIANTS, message_blocks(lines)))),
        Rel("each dialog shows its own message",
            lambda lines: all(variant[3] in labels(children, "wxStaticText")
                              for variant, (*_, children) in zip(VARIANTS, message_blocks(lines)))),
        MESSAGE_FRAMED,
        Rel("a check box or an extended message makes the dialog higher",
            lambda lines: all(message_blocks(lines)[more][1][3] > message_blocks(lines)[3][1][3]
                              for more in (0, 1, 2))),
    ],
)

# The relations that hold only when a window manager frames the dialogs, and
# what holds in their place without one.
FRAMING = {
    "symbol_props_layout": (PROPS_FRAMED, PROPS_UNFRAMED),
    "update_symbols_layout": (UPDATE_FRAMED, UPDATE_UNFRAMED),
    "message_dialog_layout": (MESSAGE_FRAMED, MESSAGE_UNFRAMED),
}

ROWS = {
    "dialog_chrome_metrics": DIALOG_CHROME_METRICS,
    "field_dialog_widths": FIELD_DIALOG_WIDTHS,
    "symbol_props_layout": SYMBOL_PROPS_LAYOUT,
    "update_symbols_layout": UPDATE_SYMBOLS_LAYOUT,
    "message_dialog_layout": MESSAGE_DIALOG_LAYOUT,
}

for _name, (_framed, _unframed) in FRAMING.items():
    ROWS[_name].framed[_framed] = _unframed
