// The symbol fields grid: 5 rows by 14 columns in the default GUI font, a
// 22-pixel column-label row and no row labels, with a check-box cell and an
// alignment choice cell in the second row. Reports the row heights the grid
// gives (is the check-box and choice row taller than a plain one?), the width
// of a column whose width is never set, and the grid's colours.
#include "kit/probe_kit.h"

#include <wx/grid.h>

using kit::html;

static const wxString ALIGNMENTS[] = {"Left", "Center", "Right"};

class Probe : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "p", wxDefaultPosition, wxSize(1000, 400),
                                     wxDEFAULT_FRAME_STYLE, wxFrameNameStr);
        wxPanel* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxBORDER_NONE, wxPanelNameStr);

        const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        wxPrintf("GUI font (wxSYS_DEFAULT_GUI_FONT): %s %dpt\n\n", font.GetFaceName(),
                 font.GetPointSize());

        wxGrid* grid = new wxGrid(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxWANTS_CHARS, wxGridNameStr);
        grid->CreateGrid(5, 14, wxGrid::wxGridSelectCells);
        grid->SetLabelFont(font);
        grid->SetDefaultCellFont(font);
        grid->SetColLabelSize(22);
        grid->SetRowLabelSize(0);
        grid->SetMargins(0, 0);
        // The second row: a check-box cell and an alignment choice (no other values).
        grid->SetCellRenderer(1, 2, new wxGridCellBoolRenderer);
        grid->SetCellEditor(1, 2, new wxGridCellBoolEditor);
        grid->SetCellEditor(1, 4, new wxGridCellChoiceEditor(WXSIZEOF(ALIGNMENTS), ALIGNMENTS, false));

        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND, 0);
        panel->SetSizer(sizer);

        frame->Show(true);
        settle(panel);

        wxPrintf("GetDefaultRowSize()      %d\n", grid->GetDefaultRowSize());
        // The default, not the 0 set above: what a grid with row labels would use.
        wxPrintf("GetDefaultRowLabelSize() %d\n", grid->GetDefaultRowLabelSize());
        wxPrintf("GetColLabelSize()        %d\n", grid->GetColLabelSize());
        wxPrintf("GetRowSize( 0 )          %d   (plain text row)\n", grid->GetRowSize(0));
        wxPrintf("GetRowSize( 1 )          %d   (bool + choice cells)\n", grid->GetRowSize(1));
        for (int row = 0; row < 5; ++row)
            wxPrintf("  row %d height = %d\n", row, grid->GetRowSize(row));
        wxPrintf("\nGetDefaultColSize()      %d\n", grid->GetDefaultColSize());
        wxPrintf("GetColSize( 14th )       %d   (Allow Autoplacement: no SetColSize)\n",
                 grid->GetColSize(13));
        wxPrintf("\nlabel bg   %s\n", html(grid->GetLabelBackgroundColour()));
        wxPrintf("cell bg    %s\n", html(grid->GetDefaultCellBackgroundColour()));
        wxPrintf("grid lines %s\n", html(grid->GetGridLineColour()));
        wxPrintf("selection  %s\n", html(grid->GetSelectionBackground()));
        wxPrintf("\nBTNFACE (GetDialogBGColour) %s\n",
                 html(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));

        frame->Destroy();
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(Probe)
