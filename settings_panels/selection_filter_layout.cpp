// The selection filter panel's check-box grid, in three sections: check box and
// radio button heights at 8 to 12 pt; how much wider than its text a check box
// is at the smaller "info" font; and where each check box of the filter lands in
// a grid-bag sizer.
#include "kit/probe_kit.h"

#include <wx/gbsizer.h>

#include <vector>

// One check box of the filter grid: its text, its grid-bag cell, the border directions it gets and
// whether it is hidden before being added.
struct Cell {
    const char* label;
    int row;
    int col;
    // Border directions only; the border width is always 5 where the cells are added.
    int flags;
    bool hidden;
};

// Listed in the filter's own order: "Locked items" comes third although it
// lies alone in the last row.
static const Cell CELLS[] = {
    {"All items", 0, 0, wxLEFT | wxTOP, false},
    {"Rule Areas", 0, 1, wxLEFT | wxRIGHT | wxTOP, false},
    {"Locked items", 5, 0, wxLEFT | wxRIGHT | wxTOP, true},
    {"Symbols", 1, 0, wxLEFT | wxRIGHT, false},
    {"Pins", 1, 1, wxLEFT | wxRIGHT, false},
    {"Wires", 2, 0, wxLEFT | wxRIGHT, false},
    {"Labels", 2, 1, wxLEFT | wxRIGHT, false},
    {"Graphics", 3, 0, wxLEFT | wxRIGHT, false},
    {"Images", 3, 1, wxLEFT | wxRIGHT, false},
    {"Text", 4, 0, wxLEFT | wxRIGHT, false},
    {"Other items", 4, 1, wxLEFT | wxRIGHT | wxBOTTOM, false},
};

// The labels of CELLS without the hidden "Locked items", in the same order; index i pairs each
// measured check box with its text.
static const char* const SECTION_2_LABELS[] = {"All items", "Rule Areas", "Symbols", "Pins", "Wires",
                                                "Labels", "Graphics", "Images", "Text", "Other items"};

class Probe : public wxApp {
public:
    // Three independent measurements run in order, each creating its windows, reading them and
    // destroying them before the next starts.
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "p", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE);
        wxPanel* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER);
        const wxFont guiFont = panel->GetFont();
        wxFont infoFont = guiFont;
        // The info font is the panel font one point smaller, e.g. 10 pt becomes 9 pt.
        infoFont.SetPointSize(infoFont.GetPointSize() - 1);

        wxPrintf("GUI font (wxSYS_DEFAULT_GUI_FONT): %s %dpt\n", guiFont.GetFaceName(), guiFont.GetPointSize());
        wxPrintf("Info font (getGUIFont( win, -1 )): %s %dpt\n\n", infoFont.GetFaceName(),
                 infoFont.GetPointSize());

        // 1. A check box and a radio button "Graphics" at each point size.
        std::vector<wxWindow*> sized;
        // Each size pushes a check box then a radio button, so after the loop sized holds ten
        // entries followed by the indicator at index 10.
        for (int points = 8; points <= 12; ++points) {
            wxFont font = guiFont;
            font.SetPointSize(points);
            wxCheckBox* check = new wxCheckBox(panel, wxID_ANY, "Graphics");
            check->SetFont(font);
            sized.push_back(check);
            wxRadioButton* radio = new wxRadioButton(panel, wxID_ANY, "Graphics");
            radio->SetFont(font);
            sized.push_back(radio);
        }
        // An unlabelled check box gives the width of the indicator alone, for comparison with the
        // widths in section 2.
        wxCheckBox* indicator = new wxCheckBox(panel, wxID_ANY, "");
        indicator->SetFont(infoFont);
        sized.push_back(indicator);
        // The frame is shown and settle is called before any best size is read.
        frame->Show(true);
        settle(panel, sized);

        wxPrintf("1. row height by font ('Graphics')\n");
        wxPrintf("   %-5s %-16s %s\n", "pt", "wxCheckBox", "wxRadioButton");
        for (int points = 8; points <= 12; ++points) {
            // Check box for a size sits at an even index and its radio button right after, e.g. 10
            // pt gives indices 4 and 5.
            const int index = 2 * (points - 8);
            const wxSize check = sized[index]->GetBestSize();
            const wxSize radio = sized[index + 1]->GetBestSize();
            wxPrintf("   %-5d %4d x %-9d %4d x %d\n", points, check.x, check.y, radio.x, radio.y);
        }
        wxPrintf("   indicator alone (no label): %d wide\n\n", indicator->GetBestSize().x);
        // Destroyed before section 2 so its check boxes are the panel's only children.
        for (wxWindow* window : sized)
            window->Destroy();

        // 2. Check box width against the width of its text, at the info font.
        std::vector<wxWindow*> labelled;
        for (const char* label : SECTION_2_LABELS) {
            wxCheckBox* check = new wxCheckBox(panel, wxID_ANY, label);
            check->SetFont(infoFont);
            labelled.push_back(check);
        }
        settle(panel, labelled);
        // The device context uses the same info font as the check boxes, so text widths and widget
        // widths are measured in one font.
        wxClientDC* dc = new wxClientDC(panel);
        dc->SetFont(infoFont);

        wxPrintf("2. widget width vs text width, at the info font\n");
        wxPrintf("   %-13s %-6s %-6s %s\n", "label", "cbox", "text", "cbox - text");
        for (size_t i = 0; i < labelled.size(); ++i) {
            const int boxWidth = labelled[i]->GetBestSize().x;
            const int textWidth = dc->GetTextExtent(SECTION_2_LABELS[i]).x;
            // The difference is what the check box adds around its text, e.g. a box of 80 and text
            // of 58 gives 22.
            wxPrintf("   %-13s %-6d %-6d %d\n", SECTION_2_LABELS[i], boxWidth, textWidth, boxWidth - textWidth);
        }
        wxPrintf("\n");
        for (wxWindow* window : labelled)
            window->Destroy();
        // Deleted only after the loop, as each row reads text extents from it.
        delete dc;

        // 3. The filter grid itself, on a second panel.
        wxPanel* gridPanel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxTAB_TRAVERSAL | wxNO_BORDER);
        // No gaps, so the only space between cells is the 5 px borders each cell's flags ask for.
        wxGridBagSizer* grid = new wxGridBagSizer(0, 0);
        grid->SetFlexibleDirection(wxBOTH);
        grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
        std::vector<wxWindow*> cells;
        for (const Cell& cell : CELLS) {
            wxCheckBox* check = new wxCheckBox(gridPanel, wxID_ANY, cell.label);
            // Every check box is checked so its drawn state matches across cells.
            check->SetValue(true);
            check->SetFont(infoFont);
            // A hidden check box still takes its place in the grid.
            if (cell.hidden)
                check->Hide();
            // "All items" gets left and top borders but no right border, while "Rule Areas" beside
            // it gets both sides; only "Other items" has a bottom border.
            grid->Add(check, wxGBPosition(cell.row, cell.col), wxGBSpan(1, 1), cell.flags, 5);
            cells.push_back(check);
        }
        gridPanel->SetSizer(grid, true);
        settle(gridPanel, cells);
        // Fit sizes the second panel to the grid's minimum, so the client size printed below is
        // that minimum.
        grid->Fit(gridPanel);

        const wxSize client = gridPanel->GetClientSize();
        wxPrintf("3. the grid, laid out\n");
        wxPrintf("   panel client size: %d x %d\n", client.x, client.y);
        wxPrintf("   %-13s %-6s %-10s %s\n", "label", "cell", "pos", "size");
        // cells was filled in CELLS order, so cells[i] is the check box for CELLS[i].
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& cell = CELLS[i];
            const wxPoint position = cells[i]->GetPosition();
            const wxSize size = cells[i]->GetSize();
            wxPrintf("   %-13s (%d,%d)  %4d,%-5d %4d x %-4d%s\n", cell.label, cell.row, cell.col, position.x,
                     position.y, size.x, size.y, cell.hidden ? "  [hidden]" : "");
        }
        wxPrintf("   column widths:");
        // The widths and heights come from the layout just computed.
        for (int width : grid->GetColWidths())
            wxPrintf(" %d", width);
        wxPrintf("\n   row heights  :");
        for (int height : grid->GetRowHeights())
            wxPrintf(" %d", height);
        wxPrintf("\n");

        frame->Destroy();
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(Probe)
