// Does a long library table make the "Footprint Libraries" dialog grow? The
// dialog is built for 1 and for 155 rows, fitted by its sizers alone (never
// shown), and its sizes are printed.
#include "kit/probe_kit.h"

#include <wx/aui/auibook.h>
#include <wx/display.h>
#include <wx/grid.h>

#include <algorithm>
#include <cstdio>

// Preset widths of the library grid's seven columns.
static const int COL_WIDTHS[] = {30, 48, 48, 240, 100, 80, 240};

// Builds the whole dialog for a grid of `rows` rows, fits it with its sizers without showing it,
// prints the sizes of the dialog and its main children, and destroys it.
static void measure(int rows)
{
    wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "Footprint Libraries", wxDefaultPosition,
                                    wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    wxPanel* content = new wxPanel(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL | wxBORDER_NONE);
    wxBoxSizer* contentSizer = new wxBoxSizer(wxVERTICAL);

    wxAuiNotebook* notebook = new wxAuiNotebook(content, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                wxAUI_NB_DEFAULT_STYLE | wxAUI_NB_CLOSE_ON_ALL_TABS);
    // The notebook has proportion 1, so it takes any extra height the content panel gets.
    contentSizer->Add(notebook, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);

    wxBoxSizer* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    wxButton* addExisting = new wxButton(content, wxID_ANY, "Add Existing");
    buttonRow->Add(addExisting, 0, wxRIGHT | wxTOP | wxBOTTOM, 5);
    contentSizer->Add(buttonRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

    wxStaticText* label = new wxStaticText(content, wxID_ANY, "Available path substitutions:");
    contentSizer->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 8);

    wxGrid* substitutions = new wxGrid(content, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxWANTS_CHARS);
    // The substitutions grid has one row and two columns. Its labels are hidden by zero label
    // sizes.
    substitutions->CreateGrid(1, 2, wxGrid::wxGridSelectCells);
    substitutions->SetColLabelSize(0);
    substitutions->SetRowLabelSize(0);
    contentSizer->Add(substitutions, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    content->SetSizer(contentSizer);

    wxPanel* page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL | wxBORDER_NONE);
    wxBoxSizer* pageSizer = new wxBoxSizer(wxVERTICAL);
    wxGrid* grid = new wxGrid(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    // The grid starts with one row, and the rest are appended once the page is in the notebook.
    grid->CreateGrid(1, 7, wxGrid::wxGridSelectCells);
    grid->EnableGridLines(true);
    grid->SetMargins(0, 0);
    for (int col = 0; col < 7; ++col)
        grid->SetColSize(col, COL_WIDTHS[col]);
    grid->SetColLabelSize(22);
    grid->SetRowLabelSize(0);
    pageSizer->Add(grid, 1, wxEXPAND | wxALL, 5);
    page->SetSizer(pageSizer);
    page->Layout();
    // Fit gives the page its sizer's minimum size before the page is added to the notebook.
    pageSizer->Fit(page);

    notebook->AddPage(page, "Global Libraries", false, wxBitmapBundle());

    // rows - 1 rows are appended, so the total equals rows. For rows 1 nothing is appended.
    if (rows > 1)
        grid->AppendRows(rows - 1, true);
    // Only columns 3, 4 and 5 are filled. Column 6 stays empty, so after autosizing it keeps its
    // 240 preset.
    for (int row = 0; row < rows; ++row) {
        const wxString name = wxString::Format("Connector_Phoenix_MC_HighVoltage_%d", row);
        grid->SetCellValue(row, 3, name);
        grid->SetCellValue(row, 4, "https://libraries.example.com/footprints/" + name + ".pretty");
        grid->SetCellValue(row, 5, "Nerix");
    }

    // The dialog widens these columns to their contents but never below the preset.
    for (int col : {3, 4, 5, 6}) {
        const int preset = grid->GetColSize(col);
        grid->AutoSizeColumn(col, false);
        // The wider of the preset and the autosized width is kept. If autosizing gives column 3 a
        // width of 180, its preset 240 stays.
        grid->SetColSize(col, std::max(preset, grid->GetColSize(col)));
    }

    wxBoxSizer* topSizer = new wxBoxSizer(wxVERTICAL);
    dialog->SetSizer(topSizer);
    topSizer->Add(content, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    // FromDIP converts the 1000x600 minimum to pixels for the dialog's display scale.
    content->SetMinSize(dialog->FromDIP(wxSize(1000, 600)));

    wxStdDialogButtonSizer* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(dialog, wxID_OK, ""));
    buttons->AddButton(new wxButton(dialog, wxID_CANCEL, ""));
    // Realize arranges the OK and Cancel buttons in the platform's standard order.
    buttons->Realize();
    topSizer->Add(buttons, 0, wxEXPAND | wxALL, 5);

    // SetSizeHints sets the dialog's minimum size from the sizer and fits the dialog to it, so the
    // printed sizes come from sizer minimums alone.
    topSizer->SetSizeHints(dialog);
    dialog->Layout();

    const wxSize dialogSize = dialog->GetSize();
    const wxSize contentSize = content->GetSize();
    const wxSize notebookSize = notebook->GetSize();
    const wxSize notebookBest = notebook->GetBestSize();
    const wxSize gridSize = grid->GetSize();
    const wxSize gridBest = grid->GetBestSize();
    const wxSize contentMin = content->GetMinSize();
    printf("rows=%d dialog=%dx%d content=%dx%d notebook=%dx%d nbBest=%dx%d grid=%dx%d "
           "gridBest=%dx%d contentMin=%dx%d\n",
           rows, dialogSize.x, dialogSize.y, contentSize.x, contentSize.y, notebookSize.x,
           notebookSize.y, notebookBest.x, notebookBest.y, gridSize.x, gridSize.y, gridBest.x,
           gridBest.y, contentMin.x, contentMin.y);
    dialog->Destroy();
}

class APP : public wxApp {
public:
    bool OnInit() override
    {
        // The client area of display 0 is printed so the dialog sizes can be compared with the
        // space the screen offers.
        const wxRect area = wxDisplay(0u).GetClientArea();
        printf("display client area %dx%d\n", area.width, area.height);
        // The dialogs for one row and for 155 rows are built the same way, so any change in their
        // printed sizes comes from the row count.
        measure(1);
        measure(155);
        // stdout is flushed before OnInit returns false and the program ends.
        fflush(stdout);
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(APP)
