"""Rows for the grid probes."""
import re

from .table import F, R, Rel, Row

HTML = "(#[0-9A-F]{6})"

# fields_grid_metrics: parsed-line positions of the values the relations compare.
FONT, DEFAULT_ROW, DEFAULT_ROW_LABEL, ROW_0, ROW_1 = 0, 2, 3, 5, 6
LISTED_ROWS = 7  # "  row 0 height", then rows 1 to 4
DEFAULT_COL, COL_14 = 13, 14

FILL_LINE = "%-34s inSel=%d gridHasFocus=%d editing=%d  cellFill=%s"
FILL_STATES = ("unselected row", "selected, grid focused", "selected, editor open",
               "selected, editor closed again")

TRACE_LINE = "%-38s rows=%zu  inSel(2,1)=%d"
TRACE_EDITING_LINE = "%-38s rows=%zu  inSel(2,1)=%d  editing=%d"

COLOUR_LINE = "%-34s rgb(%d, %d, %d)  %s"
COLOUR_LABELS = ("treebook GetBackgroundColour", "page GetBackgroundColour",
                 "frame GetBackgroundColour", "wxSYS_COLOUR_WINDOW", "wxSYS_COLOUR_BTNFACE",
                 "wxSYS_COLOUR_3DLIGHT", "wxGrid default line colour", "wxGrid default label bg")


def _html(red, green, blue):
    return "#%02X%02X%02X" % (red, green, blue)


ROWS = {
    "fields_grid_metrics": Row(
        status=255,
        lines=[
            F("GUI font (wxSYS_DEFAULT_GUI_FONT): %s %dpt"),
            "",
            F("GetDefaultRowSize()      %d"),
            F("GetDefaultRowLabelSize() %d"),
            F("GetColLabelSize()        %d", 22),
            F("GetRowSize( 0 )          %d   (plain text row)"),
            F("GetRowSize( 1 )          %d   (bool + choice cells)"),
            *[F("  row %d height = %d", row) for row in range(5)],
            "",
            F("GetDefaultColSize()      %d"),
            F("GetColSize( 14th )       %d   (Allow Autoplacement: no SetColSize)"),
            "",
            R(r"label bg   " + HTML),
            R(r"cell bg    " + HTML),
            R(r"grid lines " + HTML),
            R(r"selection  " + HTML),
            "",
            R(r"BTNFACE \(GetDialogBGColour\) " + HTML),
        ],
        relations=[
            Rel("the GUI font has a face name and a positive point size",
                lambda lines: lines[FONT][0] != "" and lines[FONT][1] > 0),
            Rel("the default row label size is the grid's default, not the 0 that was set",
                lambda lines: lines[DEFAULT_ROW_LABEL][0] > 0),
            Rel("the row listing repeats GetRowSize(0) and GetRowSize(1)",
                lambda lines: lines[LISTED_ROWS][1] == lines[ROW_0][0]
                and lines[LISTED_ROWS + 1][1] == lines[ROW_1][0]),
            Rel("the plain rows 0, 2, 3 and 4 have the default row size",
                lambda lines: all(lines[LISTED_ROWS + row][1] == lines[DEFAULT_ROW][0]
                                  for row in (0, 2, 3, 4))),
            Rel("the 14th column, never sized, has the default column width",
                lambda lines: lines[COL_14][0] == lines[DEFAULT_COL][0]),
        ],
    ),
    "grid_selection_fill": Row(
        status=0,
        lines=[
            R(r"SelectionBackground = " + HTML),
            R(r"wxSYS_COLOUR_HIGHLIGHT = " + HTML),
            R(r"wxSYS_COLOUR_BTNSHADOW = " + HTML),
            R(r"default cell background = " + HTML),
            *[F(FILL_LINE, state) for state in FILL_STATES],
        ],
        relations=[
            Rel("every flag is 0 or 1 and every fill an HTML colour",
                lambda lines: all(flag in (0, 1) for line in lines[4:] for flag in line[1:4])
                and all(re.fullmatch(HTML, line[4]) for line in lines[4:])),
            Rel("cell (0, 0) is not selected; cell (2, 0) is, in every later state",
                lambda lines: [line[1] for line in lines[4:]] == [0, 1, 1, 1]),
            Rel("the unselected cell is filled with the default cell background",
                lambda lines: lines[4][4] == lines[3][0]),
            Rel("a selected cell is filled with the selection background or the button shadow",
                lambda lines: all(line[4] in (lines[0][0], lines[2][0]) for line in lines[5:])),
            Rel("the renderer painted the cell: no fill is the bitmap's black",
                lambda lines: all(line[4] != "#000000" for line in lines[4:])),
        ],
    ),
    "grid_edit_selection_trace": Row(
        status=0,
        lines=[
            F(TRACE_LINE, "after SelectRow(2)"),
            F(TRACE_EDITING_LINE, "after EnableCellEditControl(true)"),
            F(TRACE_LINE, "after DisableCellEditControl()"),
        ],
        relations=[
            Rel("SelectRow(2) selects one row, and the cursor cell (2, 1) with it",
                lambda lines: lines[0][1:3] == (1, 1)),
            Rel("the cursor cell counts as selected exactly while a row is selected",
                lambda lines: all(line[2] == (1 if line[1] > 0 else 0) for line in lines)),
            Rel("the editing flag is 0 or 1", lambda lines: lines[1][3] in (0, 1)),
        ],
    ),
    "track_via_grid_widths": Row(
        status=0,
        lines=[
            F('GetTextExtent("000.000000 mm ")  %d'),
            F("column label height (AUTOSIZE)    %d"),
            F("default row size                  %d"),
            "base-file SetColSize( 0, 120 )    120 (overridden by the extent above)",
        ],
        relations=[
            Rel("the sample text has a positive width",
                lambda lines: lines[0][0] > 0),
            Rel("the auto-sized label row holds a line of text (positive, not the -1 asked for)",
                lambda lines: lines[1][0] > 0),
            Rel("the default row size is positive", lambda lines: lines[2][0] > 0),
        ],
    ),
    "treebook_grid_colours": Row(
        status=0,
        lines=[F(COLOUR_LINE, label) for label in COLOUR_LABELS],
        relations=[
            Rel("each HTML colour spells the decimal channels beside it",
                lambda lines: all(line[4] == _html(*line[1:4]) for line in lines)),
        ],
    ),
}
