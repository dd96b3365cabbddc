"""Rows for the docking and toolbar probes."""
import re

from .table import F, Many, R, Rel, Row

# --- pane_order_scenarios -------------------------------------------------

PANE_NAMES = ("NetNavigator", "Hierarchy", "Properties", "SelectionFilter")
# Among panes at the same height the order line lists them in this order.
TIE_RANK = {"Hierarchy": 0, "Properties": 1, "SelectionFilter": 2, "NetNavigator": 3}

HIDDEN = "after AddPane + Update (both hidden)"
STARTUP = "startup: hierarchy + properties shown in ONE Update"
BOTH = {"Hierarchy", "Properties", "SelectionFilter"}
# (title, label of the first block, panes shown in the first block, steps as (pane, show))
SCENARIOS = [
    ("Hierarchy first, then Properties", HIDDEN, set(),
     [("Hierarchy", True), ("Properties", True)]),
    ("Properties first, then Hierarchy", HIDDEN, set(),
     [("Properties", True), ("Hierarchy", True)]),
    ("both, then hide Hierarchy, then show it again", HIDDEN, set(),
     [("Hierarchy", True), ("Properties", True), ("Hierarchy", False), ("Hierarchy", True)]),
    ("Properties first, then Hierarchy, then re-open Properties", HIDDEN, set(),
     [("Properties", True), ("Hierarchy", True), ("Properties", False), ("Properties", True)]),
    ("all four shown in ONE Update (a restored frame)", "one Update with all four already shown",
     set(PANE_NAMES), []),
    ("startup, close both, then Properties, then Hierarchy", STARTUP, BOTH,
     [("Hierarchy", False), ("Properties", False), ("Properties", True), ("Hierarchy", True)]),
    ("startup, close both, then Hierarchy, then Properties", STARTUP, BOTH,
     [("Hierarchy", False), ("Properties", False), ("Hierarchy", True), ("Properties", True)]),
    ("startup, close Properties first, then Properties, then Hierarchy", STARTUP, BOTH,
     [("Properties", False), ("Hierarchy", False), ("Properties", True), ("Hierarchy", True)]),
    ("restored perspective (Properties pos=0), then the same sequence",
     "restored perspective, hierarchy + properties shown", BOTH,
     [("Hierarchy", False), ("Properties", False), ("Properties", True), ("Hierarchy", True)]),
]


def pane_line(name):
    # Groups: name, state, dock_pos, layer, row, y ("-" for a hidden pane).
    return R(rf"    ({name:<16}) (SHOWN  |hidden ) dock_pos=(-?\d+) layer=(-?\d+) row=(-?\d+)  y=(-?\d+|-)")


ORDER_LINE = R(r"  drawn top-to-bottom:( \(nothing\)|(?: [A-Za-z]+)(?:, [A-Za-z]+)*)")


def scenario_lines():
    lines = []
    for title, first_label, _, steps in SCENARIOS:
        lines.append(f"== scenario: {title} ==")
        labels = [first_label] + [f"{'Show' if show else 'Hide'} {pane}" for pane, show in steps]
        for label in labels:
            lines.append(f"-- {label} --")
            lines += [pane_line(name) for name in PANE_NAMES]
            lines += [ORDER_LINE, ""]
    return lines


def blocks(parsed):
    """The report blocks as lists of (name, shown, dock_pos, layer, row, y) plus the order line."""
    result = []
    panes = []
    for values in parsed:
        if len(values) == 6:
            name, state, pos, layer, row, y = values
            panes.append((name.strip(), state.strip() == "SHOWN", pos, layer, row, y))
        elif len(values) == 1 and panes:
            order = values[0].strip()
            names = [] if order == "(nothing)" else [n.strip() for n in order.split(",")]
            result.append((panes, names))
            panes = []
    return result


def order_agrees(parsed):
    for panes, names in blocks(parsed):
        shown = sorted(((y, TIE_RANK[name], name) for name, is_shown, _, _, _, y in panes if is_shown))
        if [name for _, _, name in shown] != names:
            return False
    return True


def y_only_for_shown(parsed):
    return all(isinstance(y, int) == is_shown
               for panes, _ in blocks(parsed) for _, is_shown, _, _, _, y in panes)


def filter_follows_others(parsed):
    for panes, _ in blocks(parsed):
        state = {name: is_shown for name, is_shown, _, _, _, _ in panes}
        if state["SelectionFilter"] != (state["Hierarchy"] or state["Properties"] or state["NetNavigator"]):
            return False
    return True


def step_states_hold(parsed):
    """Each scenario starts with the panes it opened itself, and each step leaves its
    pane shown or hidden as asked; the Net Navigator is never opened by a step."""
    found = blocks(parsed)
    at = 0
    for _, _, initially_shown, steps in SCENARIOS:
        first, _ = found[at]
        if {name for name, is_shown, *_ in first if is_shown} != initially_shown:
            return False
        for (pane, show), (panes, _) in zip(steps, found[at + 1:at + 1 + len(steps)]):
            state = {name: is_shown for name, is_shown, *_ in panes}
            if state[pane] != show or state["NetNavigator"]:
                return False
        at += 1 + len(steps)
    return at == len(found)


# --- vertical_toolbar_dock ------------------------------------------------

ITEM_LINE = "  item %zu  kind %d  rect  x %3d  y %3d  w %2d  h %2d"
# Seven check tools (kind 1) with the separator (kind -1) at index 4.
ITEM_KINDS = (1, 1, 1, 1, -1, 1, 1, 1)


def toolbar_dump(title):
    return [title,
            F("  GetSize       %d x %d"),
            F("  GetBestSize   %d x %d"),
            F("  GetHintSize(wxLEFT)   %d x %d"),
            F("  GetHintSize(wxTOP)    %d x %d"),
            F("  ToolPacking %d  ToolBorderPadding %d"),
            *[F(ITEM_LINE, index, kind) for index, kind in enumerate(ITEM_KINDS)],
            ""]


DOCK_LINES = [
    "after wxAuiManager::Update()",
    "",
    *toolbar_dump("VERTICAL (wxAUI_TB_VERTICAL, docked Left)"),
    *toolbar_dump("HORIZONTAL (wxAUI_TB_HORZ_LAYOUT, docked Top)"),
    "docked pane rects:",
    F("  vertical toolbar  x %3d  y %3d  w %2d  h %3d"),
    F("  properties pane   x %3d  y %3d  w %3d  h %3d"),
    F("  canvas            x %3d  y %3d  w %3d  h %3d"),
    "",
    F("  gap properties-right -> toolbar-left : %d px"),
    F("  gap toolbar-right    -> canvas-left   : %d px"),
    F("  wxAUI_DOCKART_SASH_SIZE        %d"),
    F("  wxAUI_DOCKART_PANE_BORDER_SIZE %d"),
]
# Where things are among the parsed lines: each bar's GetSize line, then its items.
V_SIZE, H_SIZE = 3, 18
V_ITEMS, H_ITEMS = range(8, 16), range(23, 31)
BAR_RECT, PANE_RECT, CANVAS_RECT = 33, 34, 35
GAP_PANE_BAR, GAP_BAR_CANVAS = 37, 38


def rects_positive(lines):
    sizes = [lines[V_SIZE], lines[H_SIZE]]
    sizes += [lines[i][4:6] for i in (*V_ITEMS, *H_ITEMS)]
    sizes += [lines[i][2:4] for i in (BAR_RECT, PANE_RECT, CANVAS_RECT)]
    return all(w > 0 and h > 0 for w, h in sizes)


def tools_run_along(items, axis):
    """Tools of one bar share the other coordinate and advance along `axis` (2 = x, 3 = y)."""
    across = 5 - axis
    return (len({item[across] for item in items}) == 1 and
            all(b[axis] > a[axis] for a, b in zip(items, items[1:])))


# --- toolbar_overflow_metrics ---------------------------------------------

GLYPH_ROW = R(r"    ([.#+ ]*)")
# Groups: width, height (always 24).
OVERFLOW_HEADER = R(r"  overflow button (\d+)x(24):")
OVERFLOW_HOVER_HEADER = R(r"  overflow button (\d+)x(24) \(hover\):")


def glyph_maps(lines):
    """(width, height, rows) of the two overflow maps."""
    maps = []
    for values in lines[9:]:
        if len(values) == 2:
            maps.append((values[0], values[1], []))
        else:
            maps[-1][2].append(str(values[0]))
    return maps


def glyphs_fill_their_size(lines):
    overflow = lines[1][0]
    return all(width == overflow and len(rows) == height and all(len(row) == width for row in rows)
               for width, height, rows in glyph_maps(lines))


# --- dock_art_metrics and toolbar_button_states ---------------------------

def colour_dump(label):
    # Groups: the padded label, red, green, blue in decimal, then "#rrggbb".
    return R(rf"({re.escape(f'{label:<28}')}) rgb\((\d+), (\d+), (\d+)\)   (#[0-9a-f]{{6}})")


def by_label(lines):
    """The values of every labelled line, keyed by the label."""
    return {values[0].strip(): values[1:] for values in lines
            if len(values) >= 2 and isinstance(values[0], str)}


def hex_matches_decimal(values):
    red, green, blue, text = values
    return text == f"#{red:02x}{green:02x}{blue:02x}"


def hex_line(prefix, suffix=""):
    return R(rf"{re.escape(prefix)}(#[0-9a-f]{{6}}){re.escape(suffix)}")


def channels(text):
    return [int(text[i:i + 2], 16) for i in (1, 3, 5)]


STATE_NAMES = ("normal", "CHECKED", "hover", "pressed", "hover + CHECKED")


ROWS = {
    "pane_order_scenarios": Row(
        status=0,
        lines=scenario_lines(),
        relations=[
            Rel("the order line lists the shown panes by ascending y, ties in the fixed pane order",
                order_agrees),
            Rel("a shown pane prints its y, a hidden one '-'", y_only_for_shown),
            Rel("the Selection Filter is shown exactly when another panel is", filter_follows_others),
            Rel("the starting panes and every step's pane are shown or hidden as the scenario says",
                step_states_hold),
        ],
    ),
    "vertical_toolbar_dock": Row(
        status=0,
        lines=DOCK_LINES,
        relations=[
            Rel("gap properties -> toolbar = toolbar x - (properties x + width)",
                lambda lines: lines[GAP_PANE_BAR][0] ==
                lines[BAR_RECT][0] - (lines[PANE_RECT][0] + lines[PANE_RECT][2])),
            Rel("gap toolbar -> canvas = canvas x - (toolbar x + width)",
                lambda lines: lines[GAP_BAR_CANVAS][0] ==
                lines[CANVAS_RECT][0] - (lines[BAR_RECT][0] + lines[BAR_RECT][2])),
            Rel("the docked vertical toolbar rect has the size its dump reports",
                lambda lines: tuple(lines[BAR_RECT][2:4]) == tuple(lines[V_SIZE])),
            Rel("no bar, tool or pane is measured empty (the frame was laid out)", rects_positive),
            Rel("the vertical bar's tools go down in one column",
                lambda lines: tools_run_along([lines[i] for i in V_ITEMS], 3)),
            Rel("the horizontal bar's tools go right in one row",
                lambda lines: tools_run_along([lines[i] for i in H_ITEMS], 2)),
        ],
    ),
    "toolbar_overflow_metrics": Row(
        status=0,
        lines=[
            F("wxWidgets %d.%d.%d", 3, 2),
            F("OVERFLOW_SIZE      = %d"),
            F("SEPARATOR_SIZE     = %d"),
            F("GRIPPER_SIZE       = %d"),
            F("tool packing/border= %d / %d"),
            F("GetToolBarFits()   = %d"),
            F("toolbar size       = %d x %d"),
            F("one tool rect      = %d x %d"),
            F("tools inside the bar = %d of 40"),
            OVERFLOW_HEADER,
            Many(GLYPH_ROW, 1),
            OVERFLOW_HOVER_HEADER,
            Many(GLYPH_ROW, 1),
        ],
        relations=[
            Rel("fits is 0 or 1", lambda lines: lines[5][0] in (0, 1)),
            Rel("the count of tools inside lies within 0..40", lambda lines: 0 <= lines[8][0] <= 40),
            Rel("each map is 24 rows of OVERFLOW_SIZE characters", glyphs_fill_their_size),
            Rel("the normal and the hover map are both drawn on (not all background)",
                lambda lines: all(any(set(row) - {"."} for row in rows)
                                  for _, _, rows in glyph_maps(lines))),
        ],
    ),
    "dock_art_metrics": Row(
        status=0,
        lines=[
            F("gtk-font-name (as wx sees it): %s"),
            "",
            "-- metrics (px) --",
            *[F("%-28s %d", label) for label in
              ("SASH_SIZE", "GRIPPER_SIZE", "PANE_BORDER_SIZE", "CAPTION_SIZE")],
            "",
            "-- colours --",
            *[colour_dump(label) for label in
              ("SASH_COLOUR", "BACKGROUND_COLOUR", "BORDER_COLOUR", "INACTIVE_CAPTION_COLOUR",
               "INACTIVE_CAPTION_TEXT", "ACTIVE_CAPTION_COLOUR")],
            "",
            "-- the system colours wxAuiDefaultDockArt derives them from --",
            *[colour_dump(label) for label in
              ("wxSYS_COLOUR_3DFACE", "wxSYS_COLOUR_BTNFACE", "wxSYS_COLOUR_ACTIVECAPTION")],
            "",
            "-- EDA_MSG_PANEL --",
            F("%-28s %s", "panel font"),
            F("%-28s %d x %d", 'GetTextExtent("W")'),
            F("%-28s %d", "best height (2 * th)"),
            *[colour_dump(label) for label in
              ("background (BTNFACE)", "text (WINDOWTEXT)", "dim text (GRAYTEXT)")],
        ],
        relations=[
            Rel("every colour's hexadecimal form matches its decimal channels",
                lambda lines: all(hex_matches_decimal(values) for values in by_label(lines).values()
                                  if len(values) == 4)),
            Rel("3DFACE and BTNFACE are the same colour",
                lambda lines: by_label(lines)["wxSYS_COLOUR_3DFACE"] == by_label(lines)["wxSYS_COLOUR_BTNFACE"]),
            Rel("the message panel background is BTNFACE",
                lambda lines: by_label(lines)["background (BTNFACE)"] == by_label(lines)["wxSYS_COLOUR_BTNFACE"]),
            Rel("the text extent of W is not empty",
                lambda lines: min(by_label(lines)['GetTextExtent("W")']) > 0),
            Rel("best height = 2 * text height",
                lambda lines: by_label(lines)["best height (2 * th)"][0] ==
                2 * by_label(lines)['GetTextExtent("W")'][1]),
        ],
    ),
    "toolbar_button_states": Row(
        status=255,
        lines=[
            hex_line("wxSYS_COLOUR_BTNFACE    "),
            hex_line("wxSYS_COLOUR_HIGHLIGHT  "),
            hex_line("BITMAP_BUTTON checked   ", "   (highlight at lightness 40)"),
            hex_line("BITMAP_BUTTON pressed   "),
            hex_line("BITMAP_BUTTON hover     "),
            "",
            "wxAuiDefaultToolBarArt::DrawButton, 30x30, sampled mid-button:",
            *[hex_line(f"  {name:<28} ( 25, 25)  ") for name in STATE_NAMES],
        ],
        relations=[
            Rel("checked and hover are the same colour (both lightness 40)",
                lambda lines: lines[2] == lines[4]),
            Rel("pressed (20) is no lighter than checked (40), checked no lighter than the highlight",
                lambda lines: all(p <= c <= h for p, c, h in zip(channels(lines[3][0]), channels(lines[2][0]),
                                                                 channels(lines[1][0])))),
        ],
    ),
}
