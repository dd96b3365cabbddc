"""Rows for the grid probes."""
import re

from .table import F, Promise, R, Row, Series, Toolkit

HTML = "(#[0-9A-F]{6}(?:[0-9A-F]{2})?)"  # #RRGGBBAA for a translucent colour

FILL_LINE = "%-34s inSel=%d gridHasFocus=%d editing=%d  cellFill=%s"
FILL_FIELDS = "in_selection grid_has_focus editing fill"
FILL_UNITS = "flag flag flag fill:hex"
FILL_STATES = ("unselected row", "selected, grid focused", "selected, editor open",
               "selected, editor closed again")

TRACE_LINE = "%-38s rows=%zu  inSel(2,1)=%d"
TRACE_FIELDS = "rows in_selection"
TRACE_EDITING_LINE = "%-38s rows=%zu  inSel(2,1)=%d  editing=%d"

COLOUR_LINE = "%-34s rgb(%d, %d, %d)  %s"
COLOUR_LABELS = ("treebook GetBackgroundColour", "page GetBackgroundColour",
                 "frame GetBackgroundColour", "wxSYS_COLOUR_WINDOW", "wxSYS_COLOUR_BTNFACE",
                 "wxSYS_COLOUR_3DLIGHT", "wxGrid default line colour", "wxGrid default label bg")


def _html(line):
    return "#%02X%02X%02X" % (line.red, line.green, line.blue)


ROWS = {
    "fields_grid_metrics": Row(
        status=255,
        lines=[
            F("GUI font (wxSYS_DEFAULT_GUI_FONT): %s %dpt", name="font", fields="face points",
              units="text pt"),
            "",
            F("GetDefaultRowSize()      %d", name="default_row", units="px"),
            F("GetDefaultRowLabelSize() %d", name="default_row_label", units="px"),
            F("GetColLabelSize()        %d", 22, name="column_label", units="px"),
            F("GetRowSize( 0 )          %d   (plain text row)", name="row_0", units="px"),
            F("GetRowSize( 1 )          %d   (bool + choice cells)", name="row_1", units="px"),
            Series(*[F("  row %d height = %d", row, fields="row height", units="id px")
                     for row in range(5)], name="listed_rows"),
            "",
            F("GetDefaultColSize()      %d", name="default_column", units="px"),
            F("GetColSize( 14th )       %d   (Allow Autoplacement: no SetColSize)", name="column_14",
              units="px"),
            "",
            R(r"label bg   " + HTML, name="label_background", units="hex"),
            R(r"cell bg    " + HTML, name="cell_background", units="hex"),
            R(r"grid lines " + HTML, name="grid_lines", units="hex"),
            R(r"selection  " + HTML, name="selection", units="hex"),
            "",
            R(r"BTNFACE \(GetDialogBGColour\) " + HTML, name="button_face", units="hex"),
        ],
        relations=[
            Toolkit("the GUI font has a face name and a positive point size",
                lambda report: report.font.face != "" and report.font.points > 0),
            Toolkit("the default row label size is the grid's default, not the 0 that was set",
                lambda report: report.default_row_label > 0),
            Promise("the row listing repeats GetRowSize(0) and GetRowSize(1)",
                lambda report: report.listed_rows[0].height == report.row_0
                and report.listed_rows[1].height == report.row_1),
            Toolkit("the plain rows 0, 2, 3 and 4 have the default row size",
                lambda report: all(row.height == report.default_row
                                   for row in report.listed_rows if row.row in (0, 2, 3, 4))),
            Toolkit("the 14th column, never sized, has the default column width",
                lambda report: report.column_14 == report.default_column),
        ],
    ),
    "grid_selection_fill": Row(
        status=0,
        lines=[
            R(r"SelectionBackground = " + HTML, name="selection_background", units="hex"),
            R(r"wxSYS_COLOUR_HIGHLIGHT = " + HTML, name="highlight", units="hex"),
            R(r"wxSYS_COLOUR_BTNSHADOW = " + HTML, name="button_shadow", units="hex"),
            R(r"default cell background = " + HTML, name="cell_background", units="hex"),
            Series(F(FILL_LINE, FILL_STATES[0], name="unselected", fields=FILL_FIELDS, units=FILL_UNITS),
                   *[F(FILL_LINE, state, fields=FILL_FIELDS, units=FILL_UNITS)
                     for state in FILL_STATES[1:]],
                   name="states"),
        ],
        relations=[
            Promise("every flag is 0 or 1 and every fill an HTML colour",
                lambda report: all(flag in (0, 1) for state in report.states
                                   for flag in (state.in_selection, state.grid_has_focus, state.editing))
                and all(re.fullmatch(HTML, state.fill) for state in report.states)),
            Toolkit("cell (0, 0) is not selected; cell (2, 0) is, in every later state",
                lambda report: [state.in_selection for state in report.states] == [0, 1, 1, 1]),
            Toolkit("the unselected cell is filled with the default cell background",
                lambda report: report.unselected.fill == report.cell_background),
            # The fill is read as an opaque colour: a translucent button shadow (#RRGGBBAA,
            # as some themes give it) fills with its red, green and blue.
            Toolkit("a selected cell is filled with the selection background or the button shadow",
                lambda report: all(state.fill in (report.selection_background, report.button_shadow[:7])
                                   for state in report.states if state is not report.unselected)),
            Toolkit("the renderer painted the cell: no fill is the bitmap's black (but where it "
                    "paints with a wholly transparent button shadow)",
                lambda report: all(state.fill != "#000000" or report.button_shadow[7:] == "00"
                                   for state in report.states)),
        ],
    ),
    "grid_edit_selection_trace": Row(
        status=0,
        lines=[
            Series(F(TRACE_LINE, "after SelectRow(2)", name="row_selected", fields=TRACE_FIELDS,
                     units="count flag"),
                   F(TRACE_EDITING_LINE, "after EnableCellEditControl(true)", name="editing",
                     fields=TRACE_FIELDS + " editing", units="count flag flag"),
                   F(TRACE_LINE, "after DisableCellEditControl()", fields=TRACE_FIELDS,
                     units="count flag"),
                   name="steps"),
        ],
        relations=[
            Toolkit("SelectRow(2) selects one row, and the cursor cell (2, 1) with it",
                lambda report: (report.row_selected.rows, report.row_selected.in_selection) == (1, 1)),
            Toolkit("the cursor cell counts as selected exactly while a row is selected",
                lambda report: all(step.in_selection == (1 if step.rows > 0 else 0)
                                   for step in report.steps)),
            Promise("the editing flag is 0 or 1", lambda report: report.editing.editing in (0, 1)),
        ],
    ),
    "track_via_grid_widths": Row(
        status=0,
        lines=[
            F('GetTextExtent("000.000000 mm ")  %d', name="sample_width", units="px"),
            F("column label height (AUTOSIZE)    %d", name="label_height", units="px"),
            F("default row size                  %d", name="default_row", units="px"),
            "base-file SetColSize( 0, 120 )    120 (overridden by the extent above)",
        ],
        relations=[
            Toolkit("the sample text has a positive width",
                lambda report: report.sample_width > 0),
            Toolkit("the auto-sized label row holds a line of text (positive, not the -1 asked for)",
                lambda report: report.label_height > 0),
            Toolkit("the default row size is positive", lambda report: report.default_row > 0),
        ],
    ),
    "treebook_grid_colours": Row(
        status=0,
        lines=[Series(*[F(COLOUR_LINE, label, fields="red green blue html", units="r g b hex")
                        for label in COLOUR_LABELS],
                      name="colours")],
        relations=[
            Promise("each HTML colour spells the decimal channels beside it",
                lambda report: all(colour.html == _html(colour) for colour in report.colours)),
        ],
    ),
}
