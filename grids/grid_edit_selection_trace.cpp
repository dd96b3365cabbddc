// Does opening and closing the cell editor change a row-selection grid's
// selection? Selects row 2, enables and then disables the cell edit control on
// the current cell (2, 1), and prints the selection after each step.
#include "kit/probe_kit.h"

#include <wx/grid.h>

class App : public wxApp {
public:
    bool OnInit() override
    {
        // The application's own dispatch; no main loop runs inside OnInit(), so
        // it finds nothing pending and the kit's bounded wait lets GTK map and
        // size the grid before a step is read.
        const auto drain = [this] {
            while (Pending())
                Dispatch();
            kit::waitUntilSettled();
        };

        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE, wxFrameNameStr);
        wxGrid* grid = new wxGrid(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxWANTS_CHARS, wxGridNameStr);
        grid->CreateGrid(4, 3, wxGrid::wxGridSelectCells);
        grid->SetSelectionMode(wxGrid::wxGridSelectRows);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                grid->SetCellValue(r, c, wxString::Format("r%dc%d", r, c));

        frame->Show(true);
        drain();

        grid->SetGridCursor(2, 1);
        grid->SelectRow(2, false);
        drain();
        wxPrintf("%-38s rows=%zu  inSel(2,1)=%d\n", "after SelectRow(2)",
                 grid->GetSelectedRows().size(), (int)grid->IsInSelection(2, 1));

        // No SetFocus() and no ShowCellEditControl(): whether the editor shows
        // is up to EnableCellEditControl() alone.
        grid->EnableCellEditControl(true);
        drain();
        wxPrintf("%-38s rows=%zu  inSel(2,1)=%d  editing=%d\n", "after EnableCellEditControl(true)",
                 grid->GetSelectedRows().size(), (int)grid->IsInSelection(2, 1),
                 (int)grid->IsCellEditControlShown());

        grid->DisableCellEditControl();
        drain();
        wxPrintf("%-38s rows=%zu  inSel(2,1)=%d\n", "after DisableCellEditControl()",
                 grid->GetSelectedRows().size(), (int)grid->IsInSelection(2, 1));

        frame->Destroy();
        return false;
    }
};

PROBE_DIRECT_ENTRY(App)
