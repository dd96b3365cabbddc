"""Rows for the toolkit metrics probes."""
from .table import F, Rel, Row

SIZE_LINE = "%-28s GetSize %d x %d   GetClientSize %d x %d   (title bar = %d)"

ROWS = {
    "toplevel_size_trace": Row(
        status=255,
        lines=[F(SIZE_LINE, label) for label in (
            "wxFrame  before Show", "wxFrame  after Show", "wxFrame  SetSize mapped",
            "wxDialog before Show", "wxDialog after Show", "wxDialog SetSize mapped")],
        relations=[
            Rel("title bar = outer height - client height on every line",
                lambda lines: all(line[5] == line[2] - line[4] for line in lines)),
        ],
    ),
}
