"""Rows for the docking and toolbar probes."""
import re

from .table import F, Group, Many, Promise, R, Row, Series, Toolkit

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
    # y is "-" for a hidden pane.
    return R(rf"    {re.escape(f'{name:<16}')} (?P<state>SHOWN  |hidden ) dock_pos=(?P<dock_pos>-?\d+) "
             rf"layer=(?P<layer>-?\d+) row=(?P<row>-?\d+)  y=(?P<y>-?\d+|-)",
             units="flag index index index px", key=name)


ORDER_LINE = R(r"  drawn top-to-bottom:( \(nothing\)|(?: [A-Za-z]+)(?:, [A-Za-z]+)*)", name="order",
               units="text")


def scenario_lines():
    scenarios = []
    for title, first_label, _, steps in SCENARIOS:
        labels = [first_label] + [f"{'Show' if show else 'Hide'} {pane}" for pane, show in steps]
        scenarios.append(Group(
            f"== scenario: {title} ==",
            Series(*[Group(f"-- {label} --", Series(*[pane_line(name) for name in PANE_NAMES],
                                                    name="panes"), ORDER_LINE, "")
                     for label in labels], name="blocks")))
    return [Series(*scenarios, name="scenarios")]


def shown(block):
    """Pane name to whether the block shows it."""
    return {name: pane.state.strip() == "SHOWN" for name, pane in zip(PANE_NAMES, block.panes)}


def ordered(block):
    """The names the block's order line lists."""
    order = block.order.strip()
    return [] if order == "(nothing)" else [name.strip() for name in order.split(",")]


def all_blocks(report):
    return [block for scenario in report.scenarios for block in scenario.blocks]


def order_agrees(report):
    for block in all_blocks(report):
        panes = sorted((pane.y, TIE_RANK[name], name)
                       for name, pane in zip(PANE_NAMES, block.panes) if shown(block)[name])
        if [name for _, _, name in panes] != ordered(block):
            return False
    return True


def y_only_for_shown(report):
    return all(isinstance(pane.y, int) == shown(block)[name]
               for block in all_blocks(report) for name, pane in zip(PANE_NAMES, block.panes))


def filter_follows_others(report):
    for block in all_blocks(report):
        state = shown(block)
        if state["SelectionFilter"] != (state["Hierarchy"] or state["Properties"] or state["NetNavigator"]):
            return False
    return True


def step_states_hold(report):
    """Each scenario starts with the panes it opened itself, and each step leaves its
    pane shown or hidden as asked; the Net Navigator is never opened by a step."""
    for (_, _, initially_shown, steps), scenario in zip(SCENARIOS, report.scenarios):
        first, *after = scenario.blocks
        if {name for name, is_shown in shown(first).items() if is_shown} != initially_shown:
            return False
        for (pane, show), block in zip(steps, after):
            state = shown(block)
            if state[pane] != show or state["NetNavigator"]:
                return False
    return True


# --- vertical_toolbar_dock ------------------------------------------------

ITEM_LINE = "  item %zu  kind %d  rect  x %3d  y %3d  w %2d  h %2d"
# Seven check tools (kind 1) with the separator (kind -1) at index 4.
ITEM_KINDS = (1, 1, 1, 1, -1, 1, 1, 1)


SIZE = "width height"
RECT = "x y width height"
PX2 = "px px"
PX4 = "px px px px"


def toolbar_dump(title, name):
    return Group(
        title,
        F("  GetSize       %d x %d", name="size", fields=SIZE, units=PX2),
        F("  GetBestSize   %d x %d", name="best_size", fields=SIZE, units=PX2),
        F("  GetHintSize(wxLEFT)   %d x %d", name="hint_left", fields=SIZE, units=PX2),
        F("  GetHintSize(wxTOP)    %d x %d", name="hint_top", fields=SIZE, units=PX2),
        F("  ToolPacking %d  ToolBorderPadding %d", name="spacing", fields="packing padding",
          units=PX2),
        Series(*[F(ITEM_LINE, index, kind, fields="index kind x y width height",
                   units="id code px px px px")
                 for index, kind in enumerate(ITEM_KINDS)], name="items"),
        "", name=name)


DOCK_LINES = [
    "after wxAuiManager::Update()",
    "",
    toolbar_dump("VERTICAL (wxAUI_TB_VERTICAL, docked Left)", "vertical"),
    toolbar_dump("HORIZONTAL (wxAUI_TB_HORZ_LAYOUT, docked Top)", "horizontal"),
    "docked pane rects:",
    F("  vertical toolbar  x %3d  y %3d  w %2d  h %3d", name="bar_rect", fields=RECT, units=PX4),
    F("  properties pane   x %3d  y %3d  w %3d  h %3d", name="pane_rect", fields=RECT, units=PX4),
    F("  canvas            x %3d  y %3d  w %3d  h %3d", name="canvas_rect", fields=RECT, units=PX4),
    "",
    F("  gap properties-right -> toolbar-left : %d px", name="gap_pane_bar", units="px"),
    F("  gap toolbar-right    -> canvas-left   : %d px", name="gap_bar_canvas", units="px"),
    F("  wxAUI_DOCKART_SASH_SIZE        %d", name="sash_size", units="px"),
    F("  wxAUI_DOCKART_PANE_BORDER_SIZE %d", name="pane_border_size", units="px"),
]


def rects_positive(report):
    bars = (report.vertical, report.horizontal)
    sizes = [tuple(bar.size) for bar in bars]
    sizes += [(item.width, item.height) for bar in bars for item in bar.items]
    sizes += [(rect.width, rect.height)
              for rect in (report.bar_rect, report.pane_rect, report.canvas_rect)]
    return all(w > 0 and h > 0 for w, h in sizes)


def tools_run_along(points):
    """Tools of one bar, as (along, across), share `across` and advance along."""
    return (len({across for _, across in points}) == 1 and
            all(b[0] > a[0] for a, b in zip(points, points[1:])))


# --- toolbar_overflow_metrics ---------------------------------------------

GLYPH_ROW = R(r"    ([.#+ ]*)", units="text")
# The height is always 24.
OVERFLOW_HEADER = R(r"  overflow button (\d+)x(24):", name="normal", fields=SIZE, units="dpx dpx")
OVERFLOW_HOVER_HEADER = R(r"  overflow button (\d+)x(24) \(hover\):", name="hover", fields=SIZE,
                          units="dpx dpx")


def glyph_maps(report):
    """(width, height, rows) of the two overflow maps."""
    return [(report.normal.width, report.normal.height, [str(row) for row in report.normal_rows]),
            (report.hover.width, report.hover.height, [str(row) for row in report.hover_rows])]


def glyphs_fill_their_size(report):
    return all(width == report.overflow_size and len(rows) == height
               and all(len(row) == width for row in rows)
               for width, height, rows in glyph_maps(report))


# --- dock_art_metrics and toolbar_button_states ---------------------------

def colour_dump(label, name=None):
    return R(rf"{re.escape(f'{label:<28}')} rgb\((?P<red>\d+), (?P<green>\d+), (?P<blue>\d+)\)   "
             rf"(?P<html>#[0-9a-f]{{6}})", name=name, units="r g b hex", key=label)


def hex_matches_decimal(colour):
    return colour.html == f"#{colour.red:02x}{colour.green:02x}{colour.blue:02x}"


def hex_line(prefix, suffix="", name=None, key=None):
    return R(rf"{re.escape(prefix)}(#[0-9a-f]{{6}}){re.escape(suffix)}", name=name, units="hex",
             key=key)


def channels(text):
    return [int(text[i:i + 2], 16) for i in (1, 3, 5)]


STATE_NAMES = ("normal", "CHECKED", "hover", "pressed", "hover + CHECKED")


ROWS = {
    "pane_order_scenarios": Row(
        status=0,
        lines=scenario_lines(),
        relations=[
            Promise("the order line lists the shown panes by ascending y, ties in the fixed pane order",
                order_agrees),
            Promise("a shown pane prints its y, a hidden one '-'", y_only_for_shown),
            Promise("the Selection Filter is shown exactly when another panel is", filter_follows_others),
            Promise("the starting panes and every step's pane are shown or hidden as the scenario says",
                step_states_hold),
        ],
    ),
    "vertical_toolbar_dock": Row(
        status=0,
        lines=DOCK_LINES,
        relations=[
            Promise("gap properties -> toolbar = toolbar x - (properties x + width)",
                lambda report: report.gap_pane_bar ==
                report.bar_rect.x - (report.pane_rect.x + report.pane_rect.width)),
            Promise("gap toolbar -> canvas = canvas x - (toolbar x + width)",
                lambda report: report.gap_bar_canvas ==
                report.canvas_rect.x - (report.bar_rect.x + report.bar_rect.width)),
            Toolkit("the docked vertical toolbar rect has the size its dump reports",
                lambda report: (report.bar_rect.width, report.bar_rect.height)
                == tuple(report.vertical.size)),
            Toolkit("no bar, tool or pane is measured empty (the frame was laid out)", rects_positive),
            Toolkit("the vertical bar's tools go down in one column",
                lambda report: tools_run_along([(item.y, item.x) for item in report.vertical.items])),
            Toolkit("the horizontal bar's tools go right in one row",
                lambda report: tools_run_along([(item.x, item.y) for item in report.horizontal.items])),
        ],
    ),
    "toolbar_overflow_metrics": Row(
        status=0,
        lines=[
            F("wxWidgets %d.%d.%d", 3, 2, name="wx_version", fields="major minor release",
              units="version version version"),
            F("OVERFLOW_SIZE      = %d", name="overflow_size", units="px"),
            F("SEPARATOR_SIZE     = %d", name="separator_size", units="px"),
            F("GRIPPER_SIZE       = %d", name="gripper_size", units="px"),
            F("tool packing/border= %d / %d", name="tool_spacing", fields="packing border", units=PX2),
            F("GetToolBarFits()   = %d", name="fits", units="flag"),
            F("toolbar size       = %d x %d", name="toolbar_size", fields=SIZE, units=PX2),
            F("one tool rect      = %d x %d", name="tool_rect", fields=SIZE, units=PX2),
            F("tools inside the bar = %d of 40", name="tools_inside", units="count"),
            OVERFLOW_HEADER,
            Many(GLYPH_ROW, 1, name="normal_rows"),
            OVERFLOW_HOVER_HEADER,
            Many(GLYPH_ROW, 1, name="hover_rows"),
        ],
        relations=[
            Promise("fits is 0 or 1", lambda report: report.fits in (0, 1)),
            Promise("the count of tools inside lies within 0..40",
                lambda report: 0 <= report.tools_inside <= 40),
            Promise("each map is 24 rows of OVERFLOW_SIZE characters", glyphs_fill_their_size),
            Toolkit("the normal and the hover map are both drawn on (not all background)",
                lambda report: all(any(set(row) - {"."} for row in rows)
                                   for _, _, rows in glyph_maps(report))),
        ],
    ),
    "dock_art_metrics": Row(
        status=0,
        lines=[
            F("gtk-font-name (as wx sees it): %s", name="font", units="text"),
            "",
            "-- metrics (px) --",
            Series(*[F("%-28s %d", label, units="px") for label in
                     ("SASH_SIZE", "GRIPPER_SIZE", "PANE_BORDER_SIZE", "CAPTION_SIZE")], name="metrics"),
            "",
            "-- colours --",
            Series(*[colour_dump(label) for label in
                     ("SASH_COLOUR", "BACKGROUND_COLOUR", "BORDER_COLOUR", "INACTIVE_CAPTION_COLOUR",
                      "INACTIVE_CAPTION_TEXT", "ACTIVE_CAPTION_COLOUR")], name="art_colours"),
            "",
            "-- the system colours wxAuiDefaultDockArt derives them from --",
            Series(colour_dump("wxSYS_COLOUR_3DFACE", "face_3d"),
                   colour_dump("wxSYS_COLOUR_BTNFACE", "button_face"),
                   colour_dump("wxSYS_COLOUR_ACTIVECAPTION"), name="system_colours"),
            "",
            "-- EDA_MSG_PANEL --",
            F("%-28s %s", "panel font", name="panel_font", units="text"),
            F("%-28s %d x %d", 'GetTextExtent("W")', name="w_extent", fields=SIZE, units=PX2),
            F("%-28s %d", "best height (2 * th)", name="best_height", units="px"),
            Series(colour_dump("background (BTNFACE)", "panel_background"),
                   colour_dump("text (WINDOWTEXT)"), colour_dump("dim text (GRAYTEXT)"),
                   name="panel_colours"),
        ],
        relations=[
            Promise("every colour's hexadecimal form matches its decimal channels",
                lambda report: all(hex_matches_decimal(colour) for colour in
                                   report.art_colours + report.system_colours + report.panel_colours)),
            Toolkit("3DFACE and BTNFACE are the same colour",
                lambda report: report.face_3d == report.button_face),
            Toolkit("the message panel background is BTNFACE",
                lambda report: report.panel_background == report.button_face),
            Toolkit("the text extent of W is not empty",
                lambda report: min(report.w_extent) > 0),
            Toolkit("best height = 2 * text height",
                lambda report: report.best_height == 2 * report.w_extent.height),
        ],
    ),
    "toolbar_button_states": Row(
        status=255,
        lines=[
            hex_line("wxSYS_COLOUR_BTNFACE    ", name="button_face"),
            hex_line("wxSYS_COLOUR_HIGHLIGHT  ", name="highlight"),
            hex_line("BITMAP_BUTTON checked   ", "   (highlight at lightness 40)", name="checked"),
            hex_line("BITMAP_BUTTON pressed   ", name="pressed"),
            hex_line("BITMAP_BUTTON hover     ", name="hover"),
            "",
            "wxAuiDefaultToolBarArt::DrawButton, 30x30, sampled mid-button:",
            Series(*[hex_line(f"  {name:<28} ( 25, 25)  ", key=name) for name in STATE_NAMES],
                   name="drawn"),
        ],
        relations=[
            Toolkit("checked and hover are the same colour (both lightness 40)",
                lambda report: report.checked == report.hover),
            Toolkit("pressed (20) is no lighter than checked (40), checked no lighter than the highlight",
                lambda report: all(p <= c <= h for p, c, h in zip(
                    channels(report.pressed), channels(report.checked), channels(report.highlight)))),
        ],
    ),
}
