"""Rows for the library browser probes."""
from .table import F, Rel, Row

TABLE_FIT = ("rows=%d dialog=%dx%d content=%dx%d notebook=%dx%d nbBest=%dx%d grid=%dx%d "
             "gridBest=%dx%d contentMin=%dx%d")

ROWS = {
    "library_table_fit": Row(
        status=255,
        lines=[
            F("display client area %dx%d"),
            F(TABLE_FIT, 1),
            F(TABLE_FIT, 155),
        ],
        relations=[
            # The private display runs at scale 1, so the DIP floor is 1000 x 600.
            Rel("the content panel's minimum is the DIP-scaled 1000 x 600 in both runs",
                lambda lines: all(line[13:15] == (1000, 600) for line in lines[1:])),
            Rel("the content panel is never below its minimum",
                lambda lines: all(line[3] >= line[13] and line[4] >= line[14]
                                  for line in lines[1:])),
            Rel("the dialog holds the content panel and its 5 px side borders",
                lambda lines: all(line[1] >= line[3] + 10 for line in lines[1:])),
            Rel("the notebook fits inside the content panel",
                lambda lines: all(line[5] <= line[3] and line[6] <= line[4]
                                  for line in lines[1:])),
            Rel("155 rows ask for a taller grid than 1 row",
                lambda lines: lines[2][12] > lines[1][12]),
            Rel("auto-sizing only widens: the long table's grid is at least as wide",
                lambda lines: lines[2][11] >= lines[1][11]),
        ],
    ),
    "tree_row_pitch": Row(
        status=255,
        lines=[
            F("font                 %s %g pt"),
            F("GetTextExtent(pdI).y %d"),
            F("FromDIP(6)           %d"),
            F("REQUESTED rowHeight  %d   <- what LIB_TREE passes to SetRowHeight"),
            F("GtkTreeView vertical-separator  %d"),
            F("RENDERED row pitch              %d   <- port THIS"),
            F("background_area(row 1).height   %d"),
        ],
        relations=[
            Rel("requested height = text extent + FromDIP(6)",
                lambda lines: lines[3][0] == lines[1][0] + lines[2][0]),
            Rel("rendered pitch = vertical-separator + requested height",
                lambda lines: lines[5][0] == lines[4][0] + lines[3][0]),
            Rel("row 1 has a real background area",
                lambda lines: lines[6][0] > 0),
        ],
    ),
}
