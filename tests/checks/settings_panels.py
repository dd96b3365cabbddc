"""Rows for the settings panel probes.

Most figures are theme-dependent; the relations check what the sizers must make
of them whatever the theme: pitches are differences of the printed positions,
borders show up as fixed offsets, and a layout that was never applied (or a font
that never reached the best sizes) breaks them.
"""

from .table import F, R, Rel, Row

# ---------------------------------------------------------------------------
# mouse_prefs_layout

MOUSE_ACTIONS = ("Zoom:", "Pan up/down:", "Pan left/right:")
# Line indexes of the mouse report.
M_SLIDER, M_LABEL, M_CHOICE0 = 0, 1, 2
M_WARP, M_AUTOPAN, M_ACCEL, M_ZOOMROW, M_AUTOPANROW, M_PZPITCH = 8, 9, 10, 11, 12, 13
M_DRAGPITCH, M_HEADINGS, M_ACTION0, M_SCROLLPITCH = 15, 18, 19, 22


def _mouse_scroll_pitches(lines):
    radio = [lines[M_ACTION0 + i][2] for i in range(3)]
    return lines[M_SCROLLPITCH] == (radio[0] - lines[M_HEADINGS][0], radio[1] - radio[0],
                                    radio[2] - radio[1])


MOUSE = Row(
    status=255,
    lines=[
        F("zoom slider    %d x %d   (best %d x %d)"),
        F("\"Zoom speed:\"   label %d wide"),
        *[F("choice %d       x=%3d y=%3d w=%3d h=%d", row) for row in range(4)],
        "",
        "Pan and Zoom rows (top of each control):",
        F("  Center and warp      y=%3d h=%d"),
        F("  Automatically pan    y=%3d x=%3d"),
        F("  Use zoom accel       y=%3d"),
        F("  Zoom speed: label    y=%3d   slider y=%3d"),
        F("  Auto pan speed lbl   y=%3d x=%3d"),
        F("  pitch: row0->row1 %d, row1->row2 %d"),
        "",
        F("Drag Gestures pitch: %d"),
        "",
        "Scroll grid:",
        F("  headings y=%3d h=%d"),
        *[F("  %-16s y=%3d  radio y=%3d h=%d", action) for action in MOUSE_ACTIONS],
        F("  pitch: head->row0 %d, row0->row1 %d, row1->row2 %d"),
    ],
    relations=[
        Rel("pan-and-zoom pitches are the differences of the printed tops",
            lambda l: l[M_PZPITCH] == (l[M_ACCEL][0] - l[M_WARP][0], l[M_ZOOMROW][0] - l[M_ACCEL][0])),
        Rel("drag-gesture pitch is choice 1 y - choice 0 y",
            lambda l: l[M_DRAGPITCH][0] == l[M_CHOICE0 + 1][2] - l[M_CHOICE0][2]),
        Rel("scroll-grid pitches are the differences of the printed tops", _mouse_scroll_pitches),
        Rel("the slider keeps its best width (proportion 0) and fills the row's height",
            lambda l: l[M_SLIDER][0] == l[M_SLIDER][2] and l[M_SLIDER][1] >= l[M_SLIDER][3]),
        Rel("first row sits below the top border 5 and its own border 5",
            lambda l: l[M_WARP][0] == 10 and l[M_AUTOPAN][0] == 10),
        Rel("\"Use zoom acceleration\" has no top border: pitch = check box height + 5",
            lambda l: l[M_PZPITCH][0] == l[M_WARP][1] + 5),
        Rel("\"Automatically pan\" (border 5) and \"Auto pan speed:\" (border 8) share column 2",
            lambda l: l[M_AUTOPAN][1] - 5 == l[M_AUTOPANROW][1] - 8),
        Rel("the four choices share x, width and height, and rows repeat at height + 5 + gap 5",
            lambda l: len({(l[M_CHOICE0 + i][1], l[M_CHOICE0 + i][3], l[M_CHOICE0 + i][4])
                           for i in range(4)}) == 1
            and all(l[M_CHOICE0 + i + 1][2] - l[M_CHOICE0 + i][2] == l[M_CHOICE0][4] + 10
                    for i in range(3))),
        Rel("rows of radio buttons lie below the headings",
            lambda l: l[M_HEADINGS][0] < l[M_ACTION0][2] < l[M_ACTION0 + 1][2] < l[M_ACTION0 + 2][2]),
    ],
)

# ---------------------------------------------------------------------------
# common_prefs_layout

COMMON_ROW = "%-46s x=%4d y=%4d w=%4d h=%3d  (bottom %d)"
COMMON_LABELS = ("Show scrollbars in editors", "Focus follows mouse ...", "Show popup indicator ...",
                 "Use alternating row colors in tables", "Disable custom cursors",
                 "Icon theme: (label)", "  Light", "  Dark", "  Automatic",
                 "Toolbar icon size: (label)", "  Small", "  Normal", "  Large",
                 "High-contrast ... (label)", "  field", "  %")
# Line index of each row line, by label; the row lines start after the font and a blank.
C = {label: 2 + i for i, label in enumerate(COMMON_LABELS)}
C_PITCH, C_GAP = 20, 26  # first line of each trailer block


def _x(l, label):
    return l[C[label]][1]


def _y(l, label):
    return l[C[label]][2]


def _right_plus_one(l, label):
    return l[C[label]][1] + l[C[label]][3]


COMMON = Row(
    status=255,
    lines=[
        F("GUI font: %s"),
        "",
        *[F(COMMON_ROW, label) for label in COMMON_LABELS],
        "",
        "row pitch (top to top):",
        F("  checkbox to checkbox      %d"),
        F("  last checkbox to Icon     %d"),
        F("  Icon theme to Toolbar     %d"),
        F("  Toolbar to High-contrast  %d"),
        "",
        "horizontal:",
        F("  Icon theme label right edge -> first radio left   %d"),
        F("  radio to radio (Light right -> Dark left)         %d"),
        F("  Toolbar label right edge -> first radio left      %d"),
        F("  left edge: checkbox %d, Icon theme label %d, Toolbar label %d"),
        F("  high-contrast field width %d"),
    ],
    relations=[
        Rel("bottom = y + h on every row line",
            lambda l: all(l[i][5] == l[i][2] + l[i][4] for i in C.values())),
        Rel("row pitches are the differences of the printed tops",
            lambda l: [l[C_PITCH + i][0] for i in range(4)] == [
                _y(l, "Focus follows mouse ...") - _y(l, "Show scrollbars in editors"),
                _y(l, "  Light") - _y(l, "Disable custom cursors"),
                _y(l, "  Small") - _y(l, "  Light"),
                _y(l, "  field") - _y(l, "  Small")]),
        Rel("horizontal gaps are the empty columns between the printed rectangles",
            lambda l: [l[C_GAP + i][0] for i in range(3)] == [
                _x(l, "  Light") - _right_plus_one(l, "Icon theme: (label)"),
                _x(l, "  Dark") - _right_plus_one(l, "  Light"),
                _x(l, "  Small") - _right_plus_one(l, "Toolbar icon size: (label)")]),
        Rel("left edges and field width repeat the row lines",
            lambda l: l[C_GAP + 3] == (_x(l, "Show scrollbars in editors"), _x(l, "Icon theme: (label)"),
                                       _x(l, "Toolbar icon size: (label)"))
            and l[C_GAP + 4][0] == l[C["  field"]][3]),
        Rel("neighbours in a radio row are 5 + 5 border pixels apart",
            lambda l: [l[C_GAP + i][0] for i in range(3)] == [10, 10, 10]
            and _x(l, "  Automatic") - _right_plus_one(l, "  Dark") == 10
            and _x(l, "  Large") - _right_plus_one(l, "  Normal") == 10),
        Rel("every check box, both radio-row labels and the dimming label start at border 5",
            lambda l: all(_x(l, label) == 5 for label in COMMON_LABELS[:6] + COMMON_LABELS[9:10]
                          + COMMON_LABELS[13:14])),
        Rel("\"Disable custom cursors\" follows the column at the same pitch as the column's boxes",
            lambda l: _y(l, "Disable custom cursors") - _y(l, "Use alternating row colors in tables")
            == l[C_PITCH][0] == l[C["Show scrollbars in editors"]][4] + 5),
        Rel("the first check box has no top border",
            lambda l: _y(l, "Show scrollbars in editors") == 0),
        Rel("radio rows are top-aligned: label and radios share their y",
            lambda l: len({_y(l, t) for t in COMMON_LABELS[5:9]}) == 1
            and len({_y(l, t) for t in COMMON_LABELS[9:13]}) == 1),
        Rel("the dimming row is centred: label and \"%\" share their centre with the field",
            lambda l: all(abs(2 * _y(l, t) + l[C[t]][4] - 2 * _y(l, "  field") - l[C["  field"]][4]) <= 1
                          for t in ("High-contrast ... (label)", "  %"))),
    ],
)

# ---------------------------------------------------------------------------
# motion_device_prefs_layout

MOTION_ROW = "%-34s x=%3d y=%3d w=%3d h=%2d"
MOTION_LABELS = ("Rotation speed: (label)", "  rotation slider", "Reverse rotation direction",
                 "Pan speed: (label)", "  pan slider", "Reverse vertical pan direction",
                 "Reverse horizontal pan direction", "Reverse zoom direction")
(D_ROT_LABEL, D_ROT_SLIDER, D_REV_ROT, D_PAN_LABEL, D_PAN_SLIDER, D_REV_VERT, D_REV_HORIZ,
 D_REV_ZOOM) = range(8)
D_PITCH = 10


def _motion_pitches(l):
    tops = [l[i][2] for i in (D_ROT_SLIDER, D_REV_ROT, D_PAN_SLIDER, D_REV_VERT, D_REV_HORIZ, D_REV_ZOOM)]
    return [l[D_PITCH + i][0] for i in range(5)] == [b - a for a, b in zip(tops, tops[1:])]


def _empty_rows_take_the_same_room(l):
    # From the top of a check box to the next item's top, across one empty row:
    # the check box, a gap, the empty row, a gap.
    across_row_2 = l[D_PITCH + 1][0] - l[D_REV_ROT][4] - 2
    across_row_6 = l[D_PITCH + 4][0] - l[D_REV_HORIZ][4] - 2
    return across_row_2 == across_row_6 > 0


MOTION = Row(
    status=255,
    lines=[
        *[F(MOTION_ROW, label) for label in MOTION_LABELS],
        "",
        "pitch (top to top):",
        F("  rotation row -> reverse rotation   %d"),
        F("  reverse rotation -> pan row (EMPTY row 2 between)  %d"),
        F("  pan row -> reverse vertical        %d"),
        F("  reverse vertical -> horizontal     %d"),
        F("  horizontal -> zoom (EMPTY row 6)   %d"),
        F("  label column width                 %d"),
    ],
    relations=[
        Rel("pitches are the differences of the printed tops (sliders for slider rows)", _motion_pitches),
        Rel("label column width is the rotation slider's x",
            lambda l: l[D_PITCH + 5][0] == l[D_ROT_SLIDER][1]),
        Rel("column 0 starts at the top sizer's left border 10",
            lambda l: all(l[i][1] == 10 for i in (D_ROT_LABEL, D_REV_ROT, D_PAN_LABEL, D_REV_VERT,
                                                   D_REV_HORIZ, D_REV_ZOOM))),
        Rel("the sliders share column 1, past border 10, the widest label, gap 10 and border 5",
            lambda l: l[D_ROT_SLIDER][1] == l[D_PAN_SLIDER][1]
            and l[D_ROT_SLIDER][1] >= 25 + max(l[D_ROT_LABEL][3], l[D_PAN_LABEL][3])),
        Rel("the grid starts below the top border 10", lambda l: l[D_ROT_SLIDER][2] >= 10),
        Rel("rows 2 and 6 are empty yet take the same room", _empty_rows_take_the_same_room),
        Rel("\"Reverse horizontal pan direction\" sits 3 px (its top border) into its row",
            lambda l: l[D_REV_HORIZ][2] - l[D_REV_VERT][2] == l[D_REV_VERT][4] + 1 + 3),
    ],
)

# ---------------------------------------------------------------------------
# board_constraints_layout

(B_PAGE, B_GRID, B_RULES, _, B_COL0, B_COL1, B_COL2, B_BARE, B_ENTRY_H, _, B_DEVIATION, B_SPIN,
 B_SPOKE, B_FILLETS, B_STACKUP, B_START) = range(16)

BOARD = Row(
    status=0,
    lines=[
        F("page min size                 %d x %d"),
        F("left grid min width           %d"),
        F("rules column min width        %d"),
        "",
        F("column 0 (bitmap)  x=%d w=%d   \"Copper\" heading sets it"),
        F("column 1 (label)   x=%d w=%d"),
        F("column 2 (entry)   x=%d w=%d   <- SetMinSize(120,-1)"),
        F("bare wxTextCtrl best width    %d"),
        F("entry height                  %d"),
        "",
        F("rules: deviation label x=%d  entry x=%d w=%d"),
        F("spin ctrl          x=%d w=%d h=%d   best=%d"),
        F("spoke label        x=%d"),
        F("fillets checkbox   x=%d"),
        F("stackup checkbox   x=%d w=%d"),
        F("rules column start x=%d"),
    ],
    relations=[
        Rel("rules column start is the deviation label's x minus 18",
            lambda l: l[B_START][0] == l[B_DEVIATION][0] - 18),
        Rel("page min width = grid + right border 5 + spacer borders 30 + rules column + border 5",
            lambda l: l[B_PAGE][0] == l[B_GRID][0] + 5 + 30 + l[B_RULES][0] + 5),
        Rel("the page is laid out at its minimum: the rules column starts right after the spacer",
            lambda l: l[B_DEVIATION][0] == l[B_GRID][0] + 5 + 30 + 5),
        Rel("the stack-up check box (border 5 all round) lines up with the deviation label",
            lambda l: l[B_STACKUP][0] == l[B_DEVIATION][0]),
        Rel("fillet check box and spoke label line up behind their icon places",
            lambda l: l[B_FILLETS][0] == l[B_SPOKE][0] > l[B_DEVIATION][0]),
        Rel("the remembered (not wide) field expands to the column the wide rows set",
            lambda l: l[B_COL2][1] == max(120, l[B_BARE][0])),
        Rel("grid columns go left to right without overlap",
            lambda l: l[B_COL0][0] + l[B_COL0][1] <= l[B_COL1][0]
            and l[B_COL1][0] + l[B_COL1][1] < l[B_COL2][0]),
        Rel("the spin control keeps its best width (proportion 0 in its row)",
            lambda l: l[B_SPIN][1] == l[B_SPIN][3]),
        Rel("the deviation field follows its label",
            lambda l: l[B_DEVIATION][1] > l[B_DEVIATION][0]),
    ],
)

# ---------------------------------------------------------------------------
# selection_filter_layout

FILTER_SECTION_2 = ("All items", "Rule Areas", "Symbols", "Pins", "Wires", "Labels", "Graphics",
                    "Images", "Text", "Other items")
# label, row, col, has a top border, hidden
FILTER_CELLS = (
    ("All items", 0, 0, True, False),
    ("Rule Areas", 0, 1, True, False),
    ("Locked items", 5, 0, True, True),
    ("Symbols", 1, 0, False, False),
    ("Pins", 1, 1, False, False),
    ("Wires", 2, 0, False, False),
    ("Labels", 2, 1, False, False),
    ("Graphics", 3, 0, False, False),
    ("Images", 3, 1, False, False),
    ("Text", 4, 0, False, False),
    ("Other items", 4, 1, False, False),
)
CELL_LINE = "   %-13s (%d,%d)  %4d,%-5d %4d x %-4d"
S_FONTS, S_SIZES, S_INDICATOR = 0, 5, 10
S_WIDTHS = 14
S_CLIENT, S_CELLS = 26, 28
S_COLS, S_ROWS = 39, 40


def _numbers(text):
    return [int(word) for word in text.split()]


def _cell_positions(l):
    cols, rows = _numbers(l[S_COLS][0]), _numbers(l[S_ROWS][0])
    for index, (label, row, col, top, hidden) in enumerate(FILTER_CELLS):
        if hidden:
            continue
        x, y = l[S_CELLS + index][3], l[S_CELLS + index][4]
        if x != sum(cols[:col]) + 5 or y != sum(rows[:row]) + (5 if top else 0):
            return False
    return True


def _cells_keep_section_2_widths(l):
    best = {l[S_WIDTHS + i][0]: l[S_WIDTHS + i][1] for i in range(len(FILTER_SECTION_2))}
    return all(l[S_CELLS + i][5] == best[label]
               for i, (label, _, _, _, hidden) in enumerate(FILTER_CELLS) if not hidden)


def _info_font_row(l):
    info_points = l[S_FONTS + 1][1]
    rows = [l[S_SIZES + i] for i in range(5) if l[S_SIZES + i][0] == info_points]
    graphics = [l[S_WIDTHS + i][1] for i in range(len(FILTER_SECTION_2)) if l[S_WIDTHS + i][0] == "Graphics"]
    return not rows or rows[0][1] == graphics[0]


FILTER = Row(
    status=255,
    lines=[
        F("GUI font (wxSYS_DEFAULT_GUI_FONT): %s %dpt"),
        F("Info font (getGUIFont( win, -1 )): %s %dpt"),
        "",
        "1. row height by font ('Graphics')",
        "   pt    wxCheckBox       wxRadioButton",
        *[F("   %-5d %4d x %-9d %4d x %d", points) for points in range(8, 13)],
        F("   indicator alone (no label): %d wide"),
        "",
        "2. widget width vs text width, at the info font",
        "   label         cbox   text   cbox - text",
        *[F("   %-13s %-6d %-6d %d", label) for label in FILTER_SECTION_2],
        "",
        "3. the grid, laid out",
        F("   panel client size: %d x %d"),
        "   label         cell   pos        size",
        *[F(CELL_LINE + ("  [hidden]" if hidden else ""), label, row, col)
          for label, row, col, _, hidden in FILTER_CELLS],
        R(r"   column widths:((?: -?\d+)+)"),
        R(r"   row heights  :((?: -?\d+)+)"),
    ],
    relations=[
        Rel("the info font is the GUI font one point smaller",
            lambda l: l[S_FONTS + 1] == (l[S_FONTS][0], l[S_FONTS][1] - 1)),
        Rel("the fonts reached the best sizes: 12 pt is wider than 8 pt, heights never shrink",
            lambda l: l[S_SIZES + 4][1] > l[S_SIZES][1] and l[S_SIZES + 4][3] > l[S_SIZES][3]
            and all(l[S_SIZES + i + 1][2] >= l[S_SIZES + i][2] and l[S_SIZES + i + 1][4] >= l[S_SIZES + i][4]
                    for i in range(4))),
        Rel("the bare indicator is narrower than any labelled check box",
            lambda l: all(l[S_INDICATOR][0] < l[S_SIZES + i][1] for i in range(5))),
        Rel("cbox - text is the difference of the two printed widths",
            lambda l: all(l[S_WIDTHS + i][3] == l[S_WIDTHS + i][1] - l[S_WIDTHS + i][2]
                          for i in range(len(FILTER_SECTION_2)))),
        Rel("text is measured at the check boxes' font: cbox - text is the same for every label",
            lambda l: len({l[S_WIDTHS + i][3] for i in range(len(FILTER_SECTION_2))}) == 1),
        Rel("section 2's \"Graphics\" at the info font is as wide as section 1's at that size",
            _info_font_row),
        Rel("the panel fits the grid: client size = sum of column widths x sum of row heights",
            lambda l: l[S_CLIENT] == (sum(_numbers(l[S_COLS][0])), sum(_numbers(l[S_ROWS][0])))),
        Rel("each shown check box sits at its cell's origin plus its left and top borders",
            _cell_positions),
        Rel("each shown check box keeps its best width at the info font",
            _cells_keep_section_2_widths),
    ],
)

ROWS = {
    "mouse_prefs_layout": MOUSE,
    "common_prefs_layout": COMMON,
    "motion_device_prefs_layout": MOTION,
    "board_constraints_layout": BOARD,
    "selection_filter_layout": FILTER,
}
