// Which fill the grid's cell renderer gives a cell of a selected row in a
// row-selection grid: row not selected; selected with the grid focused; with
// the cell editor open; after the editor was closed again. Each state renders
// cell (2, 0) off screen with its own renderer and reads one pixel inside it.
#include "kit/probe_kit.h"

#include <wx/grid.h>

using kit::html;

// Renders cell (row, col) into a black 60 x 20 bitmap and prints the colour the
// renderer left at (3, 3) next to the grid's selection, focus and editing flags.
static void report(const char* label, wxGrid* grid, int row, int col)
{
    wxBitmap bitmap(60, 20, 24);
    wxMemoryDC dc;
    dc.SelectObject(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();

    wxGridCellAttr* attr = grid->GetOrCreateCellAttr(row, col);
    wxGridCellRenderer* renderer = attr->GetRenderer(grid, row, col);
    renderer->Draw(*grid, *attr, dc, wxRect(0, 0, 60, 20), row, col, grid->IsInSelection(row, col));
    renderer->DecRef();
    attr->DecRef();
    dc.SelectObject(wxNullBitmap);

    const wxImage image = bitmap.ConvertToImage();
    const wxColour fill(image.GetRed(3, 3), image.GetGreen(3, 3), image.GetBlue(3, 3), 255);
    wxPrintf("%-34s inSel=%d gridHasFocus=%d editing=%d  cellFill=%s\n", label,
             (int)grid->IsInSelection(row, col), (int)grid->HasFocus(),
             (int)grid->IsCellEditControlShown(), html(fill));
}

class App : public wxApp {
public:
    bool OnInit() override
    {
        // The application's own dispatch; no main loop runs inside OnInit(), so
        // it finds nothing pending and the kit's bounded wait lets GTK deliver
        // the map, focus and editor events before a state is measured.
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
        grid->SetFocus();
        drain();

        wxPrintf("SelectionBackground = %s\n", html(grid->GetSelectionBackground()));
        wxPrintf("wxSYS_COLOUR_HIGHLIGHT = %s\n",
                 html(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        wxPrintf("wxSYS_COLOUR_BTNSHADOW = %s\n",
                 html(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        wxPrintf("default cell background = %s\n", html(grid->GetDefaultCellBackgroundColour()));
        report("unselected row", grid, 0, 0);

        // Cursor on (2, 1); the reported cell (2, 0) is in the row but not current.
        grid->SetGridCursor(2, 1);
        grid->SelectRow(2, false);
        grid->SetFocus();
        drain();
        report("selected, grid focused", grid, 2, 0);

        grid->EnableCellEditControl(true);
        grid->ShowCellEditControl();
        drain();
        report("selected, editor open", grid, 2, 0);

        grid->DisableCellEditControl();
        grid->SetFocus();
        drain();
        report("selected, editor closed again", grid, 2, 0);

        frame->Destroy();
        return false;
    }
};

PROBE_DIRECT_ENTRY(App)
