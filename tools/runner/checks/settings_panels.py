"""Rows for the settings panel probes.

Most figures are theme-dependent; the relations check what the sizers must make
of them whatever the theme: pitches are differences of the printed positions,
borders show up as fixed offsets, and a layout that was never applied (or a font
that never reached the best sizes) breaks them.
"""

from .table import F, Promise, R, Row, Series, Toolkit

# ---------------------------------------------------------------------------
# mouse_prefs_layout

MOUSE_ACTIONS = ("Zoom:", "Pan up/down:", "Pan left/right:")


def _ascending(values):
    return all(a < b for a, b in zip(values, values[1:]))


def _mouse_scroll_pitches(report):
    radio = [action.radio_y for action in report.actions]
    return tuple(report.scroll_pitch) == (radio[0] - report.headings.y, radio[1] - radio[0],
                                          radio[2] - radio[1])


MOUSE = Row(
    status=255,
    lines=[
        F("zoom slider    %d x %d   (best %d x %d)", name="slider",
          fields="width height best_width best_height", units="px px px px"),
        F("\"Zoom speed:\"   label %d wide", name="zoom_label_width", units="px"),
        Series(*[F("choice %d       x=%3d y=%3d w=%3d h=%d", row, fields="row x y width height",
                   units="id px px px px") for row in range(4)], name="choices"),
        "",
        "Pan and Zoom rows (top of each control):",
        F("  Center and warp      y=%3d h=%d", name="warp", fields="y height", units="px px"),
        F("  Automatically pan    y=%3d x=%3d", name="autopan", fields="y x", units="px px"),
        F("  Use zoom accel       y=%3d", name="acceleration", units="px"),
        F("  Zoom speed: label    y=%3d   slider y=%3d", name="zoom_row", fields="y slider_y",
          units="px px"),
        F("  Auto pan speed lbl   y=%3d x=%3d", name="autopan_speed", fields="y x", units="px px"),
        F("  pitch: row0->row1 %d, row1->row2 %d", name="pan_zoom_pitch", fields="first second",
          units="px px"),
        "",
        F("Drag Gestures pitch: %d", name="drag_pitch", units="px"),
        "",
        "Scroll grid:",
        F("  headings y=%3d h=%d", name="headings", fields="y height", units="px px"),
        Series(*[F("  %-16s y=%3d  radio y=%3d h=%d", action, fields="y radio_y radio_height",
                   units="px px px") for action in MOUSE_ACTIONS], name="actions"),
        F("  pitch: head->row0 %d, row0->row1 %d, row1->row2 %d", name="scroll_pitch",
          fields="head_row_0 row_0_row_1 row_1_row_2", units="px px px"),
    ],
    relations=[
        Promise("pan-and-zoom pitches are the differences of the printed tops",
            lambda report: tuple(report.pan_zoom_pitch) == (
                report.acceleration - report.warp.y, report.zoom_row.y - report.acceleration)),
        Promise("drag-gesture pitch is choice 1 y - choice 0 y",
            lambda report: report.drag_pitch == report.choices[1].y - report.choices[0].y),
        Promise("scroll-grid pitches are the differences of the printed tops", _mouse_scroll_pitches),
        Toolkit("the slider keeps its best width (proportion 0) and fills the row's height",
            lambda report: report.slider.width == report.slider.best_width
            and report.slider.height >= report.slider.best_height),
        Toolkit("first row sits below the top border 5 and its own border 5",
            lambda report: report.warp.y == 10 and report.autopan.y == 10),
        Toolkit("\"Use zoom acceleration\" has no top border: pitch = check box height + 5",
            lambda report: report.pan_zoom_pitch.first == report.warp.height + 5),
        Toolkit("\"Automatically pan\" (border 5) and \"Auto pan speed:\" (border 8) share column 2",
            lambda report: report.autopan.x - 5 == report.autopan_speed.x - 8),
        Toolkit("the four choices share x, width and height, and rows repeat at height + 5 + gap 5",
            lambda report: len({(c.x, c.width, c.height) for c in report.choices}) == 1
            and all(b.y - a.y == report.choices[0].height + 10
                    for a, b in zip(report.choices, report.choices[1:]))),
        Toolkit("rows of radio buttons lie below the headings",
            lambda report: _ascending([report.headings.y]
                                      + [action.radio_y for action in report.actions])),
    ],
)

# ---------------------------------------------------------------------------
# common_prefs_layout

COMMON_ROW = "%-46s x=%4d y=%4d w=%4d h=%3d  (bottom %d)"
# Label of each row line, and its name.
COMMON_LABELS = (
    ("Show scrollbars in editors", "scrollbars"), ("Focus follows mouse ...", "focus_follows"),
    ("Show popup indicator ...", "popup_indicator"),
    ("Use alternating row colors in tables", "alternating_rows"),
    ("Disable custom cursors", "custom_cursors"),
    ("Icon theme: (label)", "icon_label"), ("  Light", "light"), ("  Dark", "dark"),
    ("  Automatic", "automatic"),
    ("Toolbar icon size: (label)", "toolbar_label"), ("  Small", "small"), ("  Normal", "normal"),
    ("  Large", "large"),
    ("High-contrast ... (label)", "contrast_label"), ("  field", "contrast_field"),
    ("  %", "percent"))


def _right_plus_one(line):
    return line.x + line.width


def _common_left_edges(report):
    """Every check box, both radio-row labels and the dimming label."""
    return [report.scrollbars.x, report.focus_follows.x, report.popup_indicator.x,
            report.alternating_rows.x, report.custom_cursors.x, report.icon_label.x,
            report.toolbar_label.x, report.contrast_label.x]


COMMON = Row(
    status=255,
    lines=[
        F("GUI font: %s", name="gui_font", units="text"),
        "",
        Series(*[F(COMMON_ROW, label, name=name, fields="x y width height bottom",
                   units="px px px px px") for label, name in COMMON_LABELS], name="rows"),
        "",
        "row pitch (top to top):",
        Series(F("  checkbox to checkbox      %d", name="checkbox_pitch", units="px"),
               F("  last checkbox to Icon     %d", units="px", key="checkbox_to_icon"),
               F("  Icon theme to Toolbar     %d", units="px", key="icon_to_toolbar"),
               F("  Toolbar to High-contrast  %d", units="px", key="toolbar_to_contrast"),
               name="pitches"),
        "",
        "horizontal:",
        Series(F("  Icon theme label right edge -> first radio left   %d", units="px",
                 key="icon_label_to_radio"),
               F("  radio to radio (Light right -> Dark left)         %d", units="px",
                 key="radio_to_radio"),
               F("  Toolbar label right edge -> first radio left      %d", units="px",
                 key="toolbar_label_to_radio"), name="gaps"),
        F("  left edge: checkbox %d, Icon theme label %d, Toolbar label %d", name="left_edges",
          fields="checkbox icon_label toolbar_label", units="px px px"),
        F("  high-contrast field width %d", name="field_width", units="px"),
    ],
    relations=[
        Promise("bottom = y + h on every row line",
            lambda report: all(row.bottom == row.y + row.height for row in report.rows)),
        Promise("row pitches are the differences of the printed tops",
            lambda report: report.pitches == [
                report.focus_follows.y - report.scrollbars.y,
                report.light.y - report.custom_cursors.y,
                report.small.y - report.light.y,
                report.contrast_field.y - report.small.y]),
        Promise("horizontal gaps are the empty columns between the printed rectangles",
            lambda report: report.gaps == [
                report.light.x - _right_plus_one(report.icon_label),
                report.dark.x - _right_plus_one(report.light),
                report.small.x - _right_plus_one(report.toolbar_label)]),
        Promise("left edges and field width repeat the row lines",
            lambda report: report.left_edges == (
                report.scrollbars.x, report.icon_label.x, report.toolbar_label.x)
            and report.field_width == report.contrast_field.width),
        Toolkit("neighbours in a radio row are 5 + 5 border pixels apart",
            lambda report: report.gaps == [10, 10, 10]
            and report.automatic.x - _right_plus_one(report.dark) == 10
            and report.large.x - _right_plus_one(report.normal) == 10),
        Toolkit("every check box, both radio-row labels and the dimming label start at border 5",
            lambda report: all(x == 5 for x in _common_left_edges(report))),
        Toolkit("\"Disable custom cursors\" follows the column at the same pitch as the column's boxes",
            lambda report: report.custom_cursors.y - report.alternating_rows.y
            == report.checkbox_pitch == report.scrollbars.height + 5),
        Toolkit("the first check box has no top border",
            lambda report: report.scrollbars.y == 0),
        Toolkit("radio rows are top-aligned: label and radios share their y",
            lambda report: len({line.y for line in (report.icon_label, report.light, report.dark,
                                                    report.automatic)}) == 1
            and len({line.y for line in (report.toolbar_label, report.small, report.normal,
                                         report.large)}) == 1),
        Toolkit("the dimming row is centred: label and \"%\" share their centre with the field",
            lambda report: all(abs(2 * line.y + line.height - 2 * report.contrast_field.y
                                   - report.contrast_field.height) <= 1
                               for line in (report.contrast_label, report.percent))),
    ],
)

# ---------------------------------------------------------------------------
# motion_device_prefs_layout

MOTION_ROW = "%-34s x=%3d y=%3d w=%3d h=%2d"
MOTION_LABELS = (
    ("Rotation speed: (label)", "rotation_label"), ("  rotation slider", "rotation_slider"),
    ("Reverse rotation direction", "reverse_rotation"), ("Pan speed: (label)", "pan_label"),
    ("  pan slider", "pan_slider"), ("Reverse vertical pan direction", "reverse_vertical"),
    ("Reverse horizontal pan direction", "reverse_horizontal"),
    ("Reverse zoom direction", "reverse_zoom"))


def _motion_pitches(report):
    tops = [line.y for line in (report.rotation_slider, report.reverse_rotation, report.pan_slider,
                                report.reverse_vertical, report.reverse_horizontal,
                                report.reverse_zoom)]
    return report.pitches == [b - a for a, b in zip(tops, tops[1:])]


def _empty_rows_take_the_same_room(report):
    # From the top of a check box to the next item's top, across one empty row:
    # the check box, a gap, the empty row, a gap.
    across_row_2 = report.across_row_2 - report.reverse_rotation.height - 2
    across_row_6 = report.across_row_6 - report.reverse_horizontal.height - 2
    return across_row_2 == across_row_6 > 0


MOTION = Row(
    status=255,
    lines=[
        *[F(MOTION_ROW, label, name=name, fields="x y width height", units="px px px px")
          for label, name in MOTION_LABELS],
        "",
        "pitch (top to top):",
        Series(F("  rotation row -> reverse rotation   %d", units="px", key="rotation_to_reverse"),
               F("  reverse rotation -> pan row (EMPTY row 2 between)  %d", name="across_row_2",
                 units="px"),
               F("  pan row -> reverse vertical        %d", units="px", key="pan_to_reverse_vertical"),
               F("  reverse vertical -> horizontal     %d", units="px", key="vertical_to_horizontal"),
               F("  horizontal -> zoom (EMPTY row 6)   %d", name="across_row_6", units="px"),
               name="pitches"),
        F("  label column width                 %d", name="label_column", units="px"),
    ],
    relations=[
        Promise("pitches are the differences of the printed tops (sliders for slider rows)", _motion_pitches),
        Promise("label column width is the rotation slider's x",
            lambda report: report.label_column == report.rotation_slider.x),
        Toolkit("column 0 starts at the top sizer's left border 10",
            lambda report: all(line.x == 10 for line in (
                report.rotation_label, report.reverse_rotation, report.pan_label,
                report.reverse_vertical, report.reverse_horizontal, report.reverse_zoom))),
        Toolkit("the sliders share column 1, past border 10, the widest label, gap 10 and border 5",
            lambda report: report.rotation_slider.x == report.pan_slider.x
            and report.rotation_slider.x
            >= 25 + max(report.rotation_label.width, report.pan_label.width)),
        Toolkit("the grid starts below the top border 10", lambda report: report.rotation_slider.y >= 10),
        Toolkit("rows 2 and 6 are empty yet take the same room", _empty_rows_take_the_same_room),
        Toolkit("\"Reverse horizontal pan direction\" sits 3 px (its top border) into its row",
            lambda report: report.reverse_horizontal.y - report.reverse_vertical.y
            == report.reverse_vertical.height + 1 + 3),
    ],
)

# ---------------------------------------------------------------------------
# board_constraints_layout

BOARD = Row(
    status=0,
    lines=[
        F("page min size                 %d x %d", name="page", fields="width height", units="px px"),
        F("left grid min width           %d", name="grid_width", units="px"),
        F("rules column min width        %d", name="rules_width", units="px"),
        "",
        F("column 0 (bitmap)  x=%d w=%d   \"Copper\" heading sets it", name="column_0",
          fields="x width", units="px px"),
        F("column 1 (label)   x=%d w=%d", name="column_1", fields="x width", units="px px"),
        F("column 2 (entry)   x=%d w=%d   <- SetMinSize(120,-1)", name="column_2", fields="x width",
          units="px px"),
        F("bare wxTextCtrl best width    %d", name="bare_width", units="px"),
        F("entry height                  %d", name="entry_height", units="px"),
        "",
        F("rules: deviation label x=%d  entry x=%d w=%d", name="deviation",
          fields="label_x entry_x entry_width", units="px px px"),
        F("spin ctrl          x=%d w=%d h=%d   best=%d", name="spin", fields="x width height best",
          units="px px px px"),
        F("spoke label        x=%d", name="spoke_x", units="px"),
        F("fillets checkbox   x=%d", name="fillets_x", units="px"),
        F("stackup checkbox   x=%d w=%d", name="stackup", fields="x width", units="px px"),
        F("rules column start x=%d", name="rules_start", units="px"),
    ],
    relations=[
        Promise("rules column start is the deviation label's x minus 18",
            lambda report: report.rules_start == report.deviation.label_x - 18),
        Toolkit("page min width = grid + right border 5 + spacer borders 30 + rules column + border 5",
            lambda report: report.page.width == report.grid_width + 5 + 30 + report.rules_width + 5),
        Toolkit("the page is laid out at its minimum: the rules column starts right after the spacer",
            lambda report: report.deviation.label_x == report.grid_width + 5 + 30 + 5),
        Toolkit("the stack-up check box (border 5 all round) lines up with the deviation label",
            lambda report: report.stackup.x == report.deviation.label_x),
        Toolkit("fillet check box and spoke label line up behind their icon places",
            lambda report: report.fillets_x == report.spoke_x > report.deviation.label_x),
        Toolkit("the remembered (not wide) field expands to the column the wide rows set",
            lambda report: report.column_2.width == max(120, report.bare_width)),
        Toolkit("grid columns go left to right without overlap",
            lambda report: report.column_0.x + report.column_0.width <= report.column_1.x
            and report.column_1.x + report.column_1.width < report.column_2.x),
        Toolkit("the spin control keeps its best width (proportion 0 in its row)",
            lambda report: report.spin.width == report.spin.best),
        Toolkit("the deviation field follows its label",
            lambda report: report.deviation.entry_x > report.deviation.label_x),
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


def _numbers(value):
    return [int(word) for word in str(value).split()]


def _cell_positions(report):
    cols, rows = _numbers(report.column_widths), _numbers(report.row_heights)
    for cell, (label, row, col, top, hidden) in zip(report.cells, FILTER_CELLS):
        if hidden:
            continue
        if cell.x != sum(cols[:col]) + 5 or cell.y != sum(rows[:row]) + (5 if top else 0):
            return False
    return True


def _cells_keep_section_2_widths(report):
    best = {label: line.checkbox for label, line in zip(FILTER_SECTION_2, report.widths)}
    return all(cell.width == best[label]
               for cell, (label, _, _, _, hidden) in zip(report.cells, FILTER_CELLS) if not hidden)


def _info_font_row(report):
    rows = [size for size in report.sizes if size.points == report.info_font.points]
    return not rows or rows[0].checkbox_width == report.graphics.checkbox


FILTER = Row(
    status=255,
    lines=[
        F("GUI font (wxSYS_DEFAULT_GUI_FONT): %s %dpt", name="gui_font", fields="face points",
          units="text pt"),
        F("Info font (getGUIFont( win, -1 )): %s %dpt", name="info_font", fields="face points",
          units="text pt"),
        "",
        "1. row height by font ('Graphics')",
        "   pt    wxCheckBox       wxRadioButton",
        Series(*[F("   %-5d %4d x %-9d %4d x %d", points,
                   fields="points checkbox_width checkbox_height radio_width radio_height",
                   units="id px px px px")
                 for points in range(8, 13)], name="sizes"),
        F("   indicator alone (no label): %d wide", name="indicator_width", units="px"),
        "",
        "2. widget width vs text width, at the info font",
        "   label         cbox   text   cbox - text",
        Series(*[F("   %-13s %-6d %-6d %d", label, fields="checkbox text difference",
                   units="px px px", name="graphics" if label == "Graphics" else None)
                 for label in FILTER_SECTION_2],
               name="widths"),
        "",
        "3. the grid, laid out",
        F("   panel client size: %d x %d", name="client", fields="width height", units="px px"),
        "   label         cell   pos        size",
        Series(*[F(CELL_LINE + ("  [hidden]" if hidden else ""), label, row, col,
                   fields="row column x y width height", units="index index px px px px")
                 for label, row, col, _, hidden in FILTER_CELLS], name="cells"),
        R(r"   column widths:((?: -?\d+)+)", name="column_widths", units="px[]"),
        R(r"   row heights  :((?: -?\d+)+)", name="row_heights", units="px[]"),
    ],
    relations=[
        Toolkit("the info font is the GUI font one point smaller",
            lambda report: tuple(report.info_font)
            == (report.gui_font.face, report.gui_font.points - 1)),
        Toolkit("the fonts reached the best sizes: 12 pt is wider than 8 pt, heights never shrink",
            lambda report: report.sizes[-1].checkbox_width > report.sizes[0].checkbox_width
            and report.sizes[-1].radio_width > report.sizes[0].radio_width
            and all(b.checkbox_height >= a.checkbox_height and b.radio_height >= a.radio_height
                    for a, b in zip(report.sizes, report.sizes[1:]))),
        Toolkit("the bare indicator is narrower than any labelled check box",
            lambda report: all(report.indicator_width < size.checkbox_width for size in report.sizes)),
        Promise("cbox - text is the difference of the two printed widths",
            lambda report: all(line.difference == line.checkbox - line.text for line in report.widths)),
        Toolkit("text is measured at the check boxes' font: cbox - text is the same for every label",
            lambda report: len({line.difference for line in report.widths}) == 1),
        Toolkit("section 2's \"Graphics\" at the info font is as wide as section 1's at that size",
            _info_font_row),
        Toolkit("the panel fits the grid: client size = sum of column widths x sum of row heights",
            lambda report: report.client == (sum(_numbers(report.column_widths)),
                                             sum(_numbers(report.row_heights)))),
        Toolkit("each shown check box sits at its cell's origin plus its left and top borders",
            _cell_positions),
        Toolkit("each shown check box keeps its best width at the info font",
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
