"""Rows for the symbol dialog probes.

One module for the subsystem's five rows, as for every subsystem: each row reads top to
bottom like its program, and the rows share their line formats and colour helpers."""
from .table import DefaultDesktop, F, Group, Many, Note, Promise, R, Row, Series, Toolkit, html_names_rgb

SIZE = "width height"
PX2 = "px px"
COLOUR = "red green blue html"
RGB_HEX = "r g b hex"


def colour_matches_hex(colour):
    """A colour line's rgb channels and its #RRGGBB text (upper case, as the toolkit
    writes it) name the same colour."""
    return colour.html == colour.html.upper() and html_names_rgb(colour.html, colour.red, colour.green, colour.blue)


# ---------------------------------------------------------------------------
# dialog_chrome_metrics

CHROME_SAY = "%-34s rgb(%3d,%3d,%3d)  %s"
CHROME_COLOURS = ("dialog GetBackgroundColour", "dialog GetForegroundColour",
                  "staticText GetForegroundColour", "wxSYS_COLOUR_WINDOWTEXT",
                  "wxSYS_COLOUR_BTNTEXT", "wxSYS_COLOUR_3DFACE", "entry GetBackgroundColour")
CHROME_BUTTONS = ("Update Symbol from Library...", "Change Symbol...", "Edit Symbol...",
                  "Edit Library Symbol...", "Simulation Model...")

DIALOG_CHROME_METRICS = Row(
    status=0,
    lines=[
        "gtk-font-name (sanity: must NOT be Cantarell)",
        F("%-34s %s %gpt  px=%d", "dialog GetFont", name="font", fields="face points pixels",
          units="text pt px"),
        Series(*[F(CHROME_SAY, label, fields=COLOUR, units=RGB_HEX) for label in CHROME_COLOURS],
               name="colours"),
        F("%-34s %gpt  best %d x %d", "libid (small, borderless)", name="libid",
          fields="points best_width best_height", units="pt px px"),
        Series(*[F("%-34s %d x %d", "btn: " + label, fields=SIZE, units=PX2) for label in CHROME_BUTTONS],
               name="buttons"),
        F("%-34s %d", "checkbox: Exclude from BOM", name="checkbox_width", units="px"),
        F("%-34s %d", "label: Body style:", name="body_style_label_width", units="px"),
        F("%-34s %d", "choice: Not mirrored", name="mirror_choice_width", units="px"),
        F("%-34s %d", "label: Exclude from BOM", name="bom_label_width", units="px"),
        Series(F("%-34s %d x %d", "wxTextCtrl size", name="entry_size", fields=SIZE, units=PX2),
               F("%-34s %d x %d", "wxButton  size", name="button_size", fields=SIZE, units=PX2),
               F("%-34s %d x %d", "wxStaticText size", name="label_size", fields=SIZE, units=PX2),
               name="sizes"),
        F("%-34s %d", "dialog char height", name="char_height", units="px"),
        F("%-34s %d", "5 DU border in px", name="border_5_du", units="px"),
    ],
    relations=[
        Promise("every colour line's #RRGGBB is its rgb channels",
            lambda report: all(colour_matches_hex(colour) for colour in report.colours)),
        Toolkit("the libid font is 2 points below the dialog font",
            lambda report: abs(report.libid.points - (report.font.points - 2.0)) < 1e-6),
        Toolkit("the small font gives the libid field a lower best height than a button's",
            lambda report: 0 < report.libid.best_height < report.buttons[0].height),
        Toolkit("the five buttons share one best height",
            lambda report: len({button.height for button in report.buttons}) == 1),
        Toolkit("the longest button label gives the widest button",
            lambda report: report.buttons[0].width == max(button.width for button in report.buttons)),
        Toolkit("the check box is wider than the same text as a label",
            lambda report: report.checkbox_width > report.bom_label_width),
        Toolkit("the laid-out entry, button and label have positive sizes",
            lambda report: all(size.width > 0 and size.height > 0 for size in report.sizes)),
        Toolkit("the laid-out label is as high as the dialog's characters",
            lambda report: report.label_size.height == report.char_height),
    ],
)

# ---------------------------------------------------------------------------
# field_dialog_widths

FIELD_LINE = "%-38s %d"
FIELD_SIZE = "%-38s %d x %d"

FIELD_DIALOG_WIDTHS = Row(
    status=0,
    lines=[
        F(FIELD_LINE, "installed faces", name="faces", units="count"),
        F("%-38s %s", "longest face name", name="longest_face", units="text"),
        F(FIELD_LINE, "FONT_CHOICE GetBestSize().x", name="font_choice", units="px"),
        F(FIELD_LINE, "  ...with only the 2 static items", name="fixed_choice", units="px"),
        F(FIELD_LINE, "formattingSizer CalcMin().x", name="strip", units="px"),
        F(FIELD_SIZE, "  one BITMAP_BUTTON best size", name="bitmap_button", fields=SIZE, units=PX2),
        F(FIELD_LINE, "  one wxLI_VERTICAL best width", name="line_width", units="px"),
        F(FIELD_LINE, "gbSizer1 row 0 CalcMin().x", name="row_0", units="px"),
        "",
        "-- BITMAP_BUTTON --",
        F(FIELD_SIZE, "wxButton::GetDefaultSize()", name="default_button", fields=SIZE, units=PX2),
        F(FIELD_SIZE, "  => a 16px BITMAP_BUTTON", 26, 26, name="bitmap_button_16", fields=SIZE,
          units=PX2),
        F(FIELD_SIZE, "  => a separator", 10, name="separator", fields=SIZE, units=PX2),
        F("%-38s rgb(%d,%d,%d) %s", "  separator line, wxSYS_COLOUR_GRAYTEXT", name="gray_text",
          fields=COLOUR, units=RGB_HEX),
        "",
        "-- font --",
        F("%-38s %s %g pt (%d px)", "wxSYS_DEFAULT_GUI_FONT", name="gui_font",
          fields="face points pixels", units="text pt px"),
        F(FIELD_SIZE, "  a dialog wxStaticText best size", name="label_best", fields=SIZE, units=PX2),
        F(FIELD_SIZE, "wxTextCtrl best size (size/pos)", name="entry_best", fields=SIZE, units=PX2),
        F(FIELD_LINE, "bSizer9 (checkbox row) CalcMin().x", name="checkbox_row", units="px"),
        F(FIELD_LINE, "bTextValueBoxSizer CalcMin().x", name="value_row", units="px"),
        F(FIELD_SIZE, "WHOLE DIALOG after Fit", name="dialog", fields=SIZE, units=PX2),
    ],
    relations=[
        Promise("a longest face name is printed exactly when faces are installed",
            lambda report: (report.faces > 0) == (report.longest_face != "")),
        Toolkit("the strip is 10 bitmap buttons and 5 separators side by side, no borders",
            lambda report: report.strip == 10 * report.bitmap_button.width + 5 * report.line_width),
        Toolkit("row 0 holds the label (5 + 5 border), the font list and the strip",
            lambda report: report.row_0 > 10 + report.font_choice + report.strip),
        Toolkit("the separator line is as high as a default button",
            lambda report: report.separator.height == report.default_button.height),
        Promise("the grey text colour's #RRGGBB is its rgb channels",
            lambda report: colour_matches_hex(report.gray_text)),
        Toolkit("the fitted dialog holds row 0 (borders 5 + 5 twice)",
            lambda report: report.dialog.width >= report.row_0 + 20),
        Toolkit("the fitted dialog holds the check-box row (borders 10 + 10 and 5 + 5)",
            lambda report: report.dialog.width >= report.checkbox_row + 30),
        Toolkit("the fitted dialog holds the value row (borders 5 + 5 twice)",
            lambda report: report.dialog.width >= report.value_row + 20),
    ],
    notes=[
        # With a larger font the list of every installed face can come out narrower
        # than the list of the two fixed items: the toolkit does not promise the order.
        Note("the font list against the list of the two fixed items",
             lambda report: "" if report.font_choice >= report.fixed_choice else
             f"on this desktop the font list with the installed faces ({report.font_choice} px) "
             f"is narrower than with only the two fixed items ({report.fixed_choice} px)"),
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
# What names a walked window's values where its line prints no label of its own:
# the grid's bitmap buttons by their art, a choice by the label before it.
PROPS_WALKED_KEYS = (
    ["wxButton_plus"] * 3 + ["wxButton_delete"]
    + [key for label in ("Unit", "Body style", "Angle", "Mirror") for key in (None, f"wxChoice {label}")]
    + [None] * (len(PROPS_WALKED) - 12))


def share(minimum, proportion):
    """Width per unit of proportion a lower-row column asks for (5 + 5 border)."""
    return (minimum + 10) / proportion


def printed_share_is(printed, minimum, proportion):
    return abs(printed - share(minimum, proportion)) <= 0.05 + 1e-9


def lower_row_min_width(report):
    """A box sizer's minimum: the largest width per proportion times all proportions."""
    return int(10 * max(share(report.general_min, 4), share(report.middle_min, 3),
                        share(report.buttons_min, 3)))


def walked(report, label):
    """The first walked window with this label."""
    return next(line for (_, walked_label), line in zip(PROPS_WALKED, report.walked)
                if walked_label == label)


def props_line(label, name=None):
    return F(PROPS_LINE, label, name=name, units="px")


PROPS_FRAMED = Toolkit("measured once framed: the dialog is higher than its client area (title bar)",
                   lambda report: report.dialog_height > report.client_height)
PROPS_UNFRAMED = Toolkit("with no window manager there is no frame: the dialog is its client area",
                     lambda report: report.dialog_width == report.main_width
                     and report.dialog_height == report.client_height)

SYMBOL_PROPS_LAYOUT = Row(
    status=0,
    lines=[
        props_line("emb grid best width", "emb_grid"),
        props_line("emb page CalcMin", "emb_page"),
        props_line("pin grid best width", "pin_grid"),
        props_line("pin page CalcMin", "pin_page"),
        props_line("General  min (prop 4)", "general_min"),
        props_line("Attributes min (prop 3)", "attributes_min"),
        props_line("Buttons  min (prop 3)", "buttons_min"),
        props_line("MiddleCol min (prop 3)", "middle_min"),
        props_line("bLowerSizer CalcMin", "lower_min"),
        F(PROPS_SHARE, "  gen/4", name="general_share", units="px"),
        F(PROPS_SHARE, "  mid/3", name="middle_share", units="px"),
        F(PROPS_SHARE, "  btns/3", name="buttons_share", units="px"),
        props_line("grid best width", "grid_width"),
        props_line("page CalcMin", "page_width"),
        props_line("notebook best", "notebook_width"),
        props_line("bottom row CalcMin", "bottom_width"),
        props_line("mainSizer CalcMin", "main_width"),
        props_line("dialog after Fit", "dialog_width"),
        "",
        "-- heights --",
        props_line("fields grid min", "grid_height"),
        props_line("sbFields CalcMin", "fields_height"),
        props_line("  bButtonSize", "grid_buttons_height"),
        props_line("General  min", "general_height"),
        props_line("Attributes min", "attributes_height"),
        props_line("Buttons  min", "buttons_height"),
        props_line("bLowerSizer CalcMin", "lower_height"),
        props_line("general page CalcMin", "page_height"),
        props_line("pin page CalcMin", "pin_page_height"),
        props_line("emb page CalcMin", "emb_page_height"),
        props_line("notebook best", "notebook_height"),
        props_line("bottom row CalcMin", "bottom_height"),
        Series(*[F('%-26s %d  "%s"', "  button best height", None, label, units="px")
                 for label in PROPS_ACTION_BUTTONS], name="button_heights"),
        props_line("  a wxTextCtrl for scale", "link_height"),
        props_line("mainSizer CalcMin", "main_height"),
        props_line("dialog after Fit", "dialog_height"),
        props_line("  (client area)", "client_height"),
        "",
        "-- allocated after Fit --",
        props_line("General box", "general_box"),
        props_line("Attributes box", "attributes_box"),
        Series(*[F(PROPS_WALK, class_name, None, None, label, fields="best alloc", units=PX2, key=key)
                 for (class_name, label), key in zip(PROPS_WALKED, PROPS_WALKED_KEYS)], name="walked"),
    ],
    relations=[
        Promise("gen/4 = (General min + 10) / 4",
            lambda report: printed_share_is(report.general_share, report.general_min, 4)),
        Promise("mid/3 = (MiddleCol min + 10) / 3",
            lambda report: printed_share_is(report.middle_share, report.middle_min, 3)),
        Promise("btns/3 = (Buttons min + 10) / 3",
            lambda report: printed_share_is(report.buttons_share, report.buttons_min, 3)),
        Toolkit("the General page is at least as wide as the lower row's proportional minimum",
            lambda report: report.page_width >= lower_row_min_width(report)),
        Toolkit("the embedded-files page is its grid plus a 5 + 5 border",
            lambda report: report.emb_page == report.emb_grid + 10),
        Toolkit("the notebook is at least as wide as its widest page",
            lambda report: report.notebook_width
            >= max(report.page_width, report.pin_page, report.emb_page)),
        Toolkit("main sizer width = max(notebook + 10 + 10, bottom row + 12)",
            lambda report: report.main_width
            == max(report.notebook_width + 20, report.bottom_width + 12)),
        Toolkit("main sizer height = notebook + 10 + 10 + bottom row",
            lambda report: report.main_height
            == report.notebook_height + 20 + report.bottom_height),
        Toolkit("the lower row is as high as its highest column with its borders",
            lambda report: report.lower_height == max(
                report.general_height, report.attributes_height, report.buttons_height + 10)),
        Toolkit("the General page height = Fields box + 5 + lower row + 5 + 5",
            lambda report: report.page_height
            == report.fields_height + 5 + report.lower_height + 10),
        Toolkit("the Fields box holds the 160-pixel grid and the button row with their borders",
            lambda report: report.grid_height == 160 and report.fields_height
            >= report.grid_height + 5 + report.grid_buttons_height + 5),
        # a dialog larger than the screen is cut
        DefaultDesktop("the fitted client area is the main sizer's minimum height",
            lambda report: report.client_height == report.main_height),
        Toolkit("the dialog is at least its main sizer's minimum",
            lambda report: report.dialog_width >= report.main_width
            and report.dialog_height >= report.client_height),
        PROPS_FRAMED,
        Toolkit("the small-font link field is lower than a button",
            lambda report: 0 < report.link_height < report.button_heights[0]),
        Toolkit("the static boxes got at least their minimum widths",
            lambda report: report.general_box >= report.general_min
            and report.attributes_box >= report.attributes_min),
        Toolkit("the action buttons, expanded in one column, share one allocated width",
            lambda report: len({walked(report, label).alloc for label in PROPS_ACTION_BUTTONS}) == 1),
        Toolkit("the expanded action buttons are at least as wide as the widest asks",
            lambda report: all(walked(report, label).alloc
                               >= max(walked(report, other).best for other in PROPS_ACTION_BUTTONS)
                               for label in PROPS_ACTION_BUTTONS)),
        Toolkit("the four choices share the growable column's width",
            lambda report: len({line.alloc for (class_name, _), line in zip(PROPS_WALKED, report.walked)
                                if class_name == "wxChoice"}) == 1),
    ],
    framed={PROPS_FRAMED: PROPS_UNFRAMED},
)

# ---------------------------------------------------------------------------
# update_symbols_layout

UPDATE_SIZE = "%-46s %4d x %4d"
UPDATE_SAY = "%-46s rgb(%3d,%3d,%3d)  %s"
UPDATE_PLACE = "%-46s x=%4d w=%4d"
RADIO = "%-22s radio y=%4d h=%3d centre=%4d"
ENTRY = "   entry y=%4d h=%3d centre=%4d"
STEP = "   d=%d"
RADIO_FIELDS = "radio_y radio_height radio_centre"
ENTRY_FIELDS = " entry_y entry_height entry_centre"


def update_size(label, name=None):
    return F(UPDATE_SIZE, label, name=name, fields=SIZE, units=PX2)


def match_rows(report):
    """(radio y, h, centre, entry y, h, centre or None..., d or None) of each match row."""
    rows = []
    for line in report.match_rows:
        values = tuple(line)
        radio, rest = values[:3], values[3:]
        entry = rest[:3] if len(rest) >= 3 else None
        step = rest[-1] if len(rest) in (1, 4) else None
        rows.append((radio, entry, step))
    return rows


def row_centre(row):
    radio, entry, _ = row
    return entry[2] if entry else radio[2]


def centres_are_halved_heights(report):
    for radio, entry, _ in match_rows(report):
        for y, h, centre in filter(None, (radio, entry)):
            if centre != y + h // 2:
                return False
    return True


def steps_are_centre_differences(report):
    rows = match_rows(report)
    return rows[0][2] is None and all(
        rows[i][2] == row_centre(rows[i]) - row_centre(rows[i - 1]) for i in range(1, len(rows)))


def update_row_min_width(report):
    """bSizerUpdate: the larger width per proportion of the two boxes times 6, plus the spacer."""
    fields = (report.fields_min.width + 20) / 2
    options = (report.options_min.width + 10) / 4
    return int(6 * max(fields, options)) + 5


UPDATE_FRAMED = Toolkit("measured once framed: the dialog is higher than its client area (title bar)",
                    lambda report: report.dialog.height > report.client.height)
UPDATE_UNFRAMED = Toolkit("with no window manager there is no frame: the dialog is its client area",
                      lambda report: tuple(report.dialog) == tuple(report.client))

UPDATE_SYMBOLS_LAYOUT = Row(
    status=255,
    lines=[
        F("gtk-font-name sanity (must NOT be Cantarell): %s %gpt", name="font",
          fields="face points", units="text pt"),
        "",
        "=== the dialog ===",
        update_size("dialog GetSize (after Fit)", "dialog"),
        update_size("dialog GetClientSize", "client"),
        update_size("m_mainSizer CalcMin", "main"),
        "",
        "=== the five match rows (m_matchSizer) ===",
        Series(F(RADIO, "m_matchAll", fields=RADIO_FIELDS, units="px px px"),
               F(RADIO + STEP, "m_matchBySelection", fields=RADIO_FIELDS + " step",
                 units="px px px px"),
               *[F(RADIO + ENTRY + STEP, label, fields=RADIO_FIELDS + ENTRY_FIELDS + " step",
                   units="px px px px px px px")
                 for label in ("m_matchByReference", "m_matchByValue", "m_matchById")],
               name="match_rows"),
        update_size("wxRadioButton GetBestSize", "radio_best"),
        update_size("wxTextCtrl GetBestSize", "entry_best"),
        update_size("wxCheckBox GetBestSize", "checkbox_best"),
        update_size("m_matchSizer CalcMin", "match_sizer"),
        "",
        "=== the two boxes (bSizerUpdate, proportions 2 and 4) ===",
        update_size("m_updateFieldsSizer CalcMin", "fields_min"),
        update_size("m_updateOptionsSizer CalcMin", "options_min"),
        update_size("bSizer8 CalcMin (left option column)", "left_column"),
        update_size("bSizer9 CalcMin (right option column)", "right_column"),
        update_size("bSizerUpdate CalcMin", "update_row"),
        F(UPDATE_PLACE, "Update/Reset Fields staticbox", name="fields_box", fields="x width", units=PX2),
        F(UPDATE_PLACE, "Update Options staticbox", name="options_box", fields="x width", units=PX2),
        F(UPDATE_PLACE, "m_fieldsBox (checklist)", name="checklist", fields="x width", units=PX2),
        "",
        "=== the report panel ===",
        update_size("bSizerBottom CalcMin (the Show: strip)", "strip"),
        update_size("m_messagePanel CalcMin", "panel"),
        update_size("Save... button best", "save"),
        update_size("'Show:' static text best", "show_label"),
        "",
        "=== the fills ===",
        Series(*[F(UPDATE_SAY, label, fields=COLOUR, units=RGB_HEX) for label in (
            "dialog GetBackgroundColour", "m_fieldsBox GetBackgroundColour",
            "wxTextCtrl GetBackgroundColour", "m_htmlView GetBackgroundColour",
            "wxSYS_COLOUR_LISTBOX", "wxSYS_COLOUR_WINDOW", "wxSYS_COLOUR_3DFACE")], name="colours"),
    ],
    relations=[
        Promise("each centre is y + h / 2, rounded down",
            centres_are_halved_heights),
        Promise("d = this row's centre - the previous row's (the entry's centre where there is one)",
            steps_are_centre_differences),
        Toolkit("the rows go down the dialog",
            lambda report: all(step > 0 for _, _, step in match_rows(report)[1:])),
        Toolkit("every radio is its best height; every entry is the entry's best height",
            lambda report: all(radio[1] == report.radio_best.height
                               and (entry is None or entry[1] == report.entry_best.height)
                               for radio, entry, _ in match_rows(report))),
        # a dialog larger than the screen is cut
        DefaultDesktop("the fitted client area is the main sizer's minimum",
            lambda report: tuple(report.client) == tuple(report.main)),
        Toolkit("the dialog is at least its client area",
            lambda report: report.dialog.width >= report.client.width
            and report.dialog.height >= report.client.height),
        UPDATE_FRAMED,
        Toolkit("bSizerUpdate's minimum width shares by proportions 2 and 4, plus the 5-pixel spacer",
            lambda report: report.update_row.width == update_row_min_width(report)),
        Toolkit("bSizerUpdate is as high as its higher box plus the 10-pixel top border",
            lambda report: report.update_row.height
            == max(report.fields_min.height, report.options_min.height) + 10),
        Toolkit("the options box holds both equal-proportion columns (left with its 10 border)",
            lambda report: report.options_min.width
            >= 2 * max(report.left_column.width + 10, report.right_column.width)),
        Toolkit("the fields box starts after its 10-pixel left border",
            lambda report: report.fields_box.x == 10),
        Toolkit("the options box follows the fields box, its 10 border and the 5-pixel spacer",
            lambda report: report.options_box.x
            == report.fields_box.x + report.fields_box.width + 10 + 5),
        Toolkit("the two boxes share their row 2 : 4 (with their borders, to a pixel)",
            lambda report: abs(2 * (report.fields_box.width + 20)
                               - (report.options_box.width + 10)) <= 2),
        Toolkit("the boxes got at least their minimum widths",
            lambda report: report.fields_box.width >= report.fields_min.width
            and report.options_box.width >= report.options_min.width),
        Toolkit("the check list sits inside its box, 5 + 5 narrower at least",
            lambda report: report.checklist.x >= 5
            and report.checklist.width <= report.fields_box.width - 10),
        Toolkit("the Show: strip holds the Save... button with its 5 + 5 border",
            lambda report: report.strip.height >= report.save.height + 10),
        Toolkit("the messages sizer is at least as wide as the Show: strip",
            lambda report: report.panel.width >= report.strip.width),
        Promise("every colour line's #RRGGBB is its rgb channels",
            lambda report: all(colour_matches_hex(colour) for colour in report.colours)),
    ],
    framed={UPDATE_FRAMED: UPDATE_UNFRAMED},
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


def walk_line(indent, class_name, name, placed=False):
    """A window-tree line: indent, class padded to 22, rect, colour, font, label. With
    `placed` (a top-level window) its place may be the note that a Wayland compositor
    placed it, which a program can neither ask for nor read back reproducibly."""
    place = r"(?:(?P<x>-?\d+),(?P<y>-?\d+)|placed by the compositor)" if placed else r"(?P<x>-?\d+),(?P<y>-?\d+)"
    return R(rf"(?P<indent>{indent})(?P<class_name>{class_name} *) rect=\({place} "
             rf"(?P<width>-?\d+)x(?P<height>-?\d+)\) fg=(?P<fg>#[0-9a-f]{{6}}) font=(?P<points>\d+)pt"
             rf"(?P<bold> bold)? label='(?P<label>.*)'", name=name,
             units="id id px px px px fg:hex pt flag id")


def message_block():
    return Group("", F("== %s ==", name="title", units="id"),
                 F("window %d x %d, client %d x %d", name="size",
                   fields="width height client_width client_height", units="px px px px"),
                 walk_line("", "wxRichMessageDialog", "dialog", placed=True),
                 Many(walk_line("(?:  )+", r"\w+", None), min=1, name="children"))


def depth(line):
    return len(str(line.indent)) // 2


def labels(children, class_name):
    return [child.label for child in children if child.class_name.rstrip() == class_name]


def class_padded(line):
    return len(line.class_name) == max(22, len(line.class_name.rstrip()))


def trees_are_nested(children):
    """Children start at depth 1 and go at most one level deeper per line."""
    previous = 0
    for child in children:
        if not 1 <= depth(child) <= previous + 1:
            return False
        previous = depth(child)
    return True


def inside_client(child, size):
    return depth(child) > 1 or (child.x >= 0 and child.y >= 0 and child.x + child.width <= size.client_width
                                and child.y + child.height <= size.client_height)


def shows_message(children, message):
    """Whether the dialog's texts show the message: as one text, or wrapped into texts
    that follow one another, a line each (the toolkit breaks a long message at blanks)."""
    texts = labels(children, "wxStaticText")
    return any(" ".join(texts[first:last]) == message
               for first in range(len(texts)) for last in range(first + 1, len(texts) + 1))


def by_title(report):
    return {variant.title: variant for variant in report.variants}


def variants_with_their_dialogs(report):
    """(label, check box, extended message, message) beside each printed variant."""
    return zip(VARIANTS, report.variants)


MESSAGE_FRAMED = Toolkit(
    "every dialog is measured once framed: higher than its client area (title bar)",
    lambda report: all(v.size.height > v.size.client_height for v in report.variants))
MESSAGE_UNFRAMED = Toolkit(
    "with no window manager there is no frame: every dialog is its client area",
    lambda report: all((v.size.width, v.size.height) == (v.size.client_width, v.size.client_height)
                       for v in report.variants))

MESSAGE_DIALOG_LAYOUT = Row(
    status=0,
    lines=[Series(*[message_block() for _ in VARIANTS], name="variants")],
    relations=[
        Promise("the five variants come in order",
            lambda report: [v.title for v in report.variants] == [variant[0] for variant in VARIANTS]),
        Promise("the dialog comes first, unindented, with the size of its header and the caption",
            lambda report: all((v.dialog.width, v.dialog.height) == (v.size.width, v.size.height)
                               and v.dialog.label == "Confirmation" for v in report.variants)),
        Toolkit("the client area is inside the window",
            lambda report: all(v.size.client_width <= v.size.width
                               and v.size.client_height <= v.size.height for v in report.variants)),
        Promise("class names are padded to 22 columns",
            lambda report: all(class_padded(line) for v in report.variants
                               for line in [v.dialog] + v.children)),
        Promise("every window is indented two spaces per level below its parent",
            lambda report: all(trees_are_nested(v.children) for v in report.variants)),
        Toolkit("the dialog's direct children lie inside its client area",
            lambda report: all(inside_client(child, v.size) for v in report.variants
                               for child in v.children)),
        Toolkit("the OK button says Place Pin Anyway in every variant",
            lambda report: all("Place Pin Anyway" in labels(v.children, "wxButton")
                               for v in report.variants)),
        Toolkit("the check box is there exactly in the variants that ask for it",
            lambda report: all((CHECK_BOX in labels(v.children, "wxCheckBox")) == variant[1]
                               for variant, v in variants_with_their_dialogs(report))),
        Toolkit("the extended message is there exactly in the variants that set it",
            lambda report: all((EXTENDED in labels(v.children, "wxStaticText")) == variant[2]
                               for variant, v in variants_with_their_dialogs(report))),
        Toolkit("each dialog shows its own message",
            lambda report: all(shows_message(v.children, variant[3])
                               for variant, v in variants_with_their_dialogs(report))),
        MESSAGE_FRAMED,
        # An extended message may fit beside the icon (DejaVu Sans 8): it only never
        # makes the dialog lower.
        Toolkit("a check box makes the dialog higher, an extended message never lower",
            lambda report: all(by_title(report)[higher].size.client_height
                               > by_title(report)[lower].size.client_height
                               for higher, lower in (("checkbox + extended message",
                                                      "extended message, NO checkbox"),
                                                     ("checkbox, no extended message", "neither")))
            and all(by_title(report)[longer].size.client_height
                    >= by_title(report)[shorter].size.client_height
                    for longer, shorter in (("checkbox + extended message",
                                             "checkbox, no extended message"),
                                            ("extended message, NO checkbox", "neither")))),
    ],
    framed={MESSAGE_FRAMED: MESSAGE_UNFRAMED},
)

ROWS = {
    "dialog_chrome_metrics": DIALOG_CHROME_METRICS,
    "field_dialog_widths": FIELD_DIALOG_WIDTHS,
    "symbol_props_layout": SYMBOL_PROPS_LAYOUT,
    "update_symbols_layout": UPDATE_SYMBOLS_LAYOUT,
    "message_dialog_layout": MESSAGE_DIALOG_LAYOUT,
}
