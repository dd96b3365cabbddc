// The first column of the board setup's track-width and via-size grids: the
// dialog's base definition gives it 120 pixels, but the board setup widens it
// to the text extent of a sample value in the grid's font. Prints that extent,
// the height of an auto-sized column-label row and the default row height.
#include "kit/probe_kit.h"

#include <wx/grid.h>

#include <cstdio>

class App : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE, wxFrameNameStr);
        wxPanel* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxBORDER_NONE, wxPanelNameStr);
        wxGrid* grid = new wxGrid(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxWANTS_CHARS, wxGridNameStr);
        grid->CreateGrid(2, 2, wxGrid::wxGridSelectCells);
        grid->SetColSize(0, 120);
        grid->SetColLabelValue(0, "Diameter");
        grid->SetColLabelValue(1, "Hole");
        grid->SetRowLabelSize(0);
        grid->SetColLabelSize(wxGRID_AUTOSIZE);
        grid->SetCellValue(0, 0, "0.8 mm");

        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND | wxRIGHT, 5);
        panel->SetSizer(sizer);

        // Measured straight away: no event is dispatched, so the auto-sized
        // label row is what the grid computes synchronously.
        frame->Show(true);
        panel->Layout();

        printf("GetTextExtent(\"000.000000 mm \")  %d\n", grid->GetTextExtent("000.000000 mm ").x);
        printf("column label height (AUTOSIZE)    %d\n", grid->GetColLabelSize());
        printf("default row size                  %d\n", grid->GetDefaultRowSize());
        puts("base-file SetColSize( 0, 120 )    120 (overridden by the extent above)");
        fflush(stdout);

        // The main loop deletes the frame at its first idle time and, with no
        // top-level window left, ends.
        frame->Destroy();
        return true;
    }
};

PROBE_TOOLKIT_ENTRY(App)
