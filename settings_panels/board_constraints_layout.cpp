// The design-rule constraints page of the board setup dialog: a grid of minimum
// values under "Copper", "Holes", "uVias" and "Silk" on the left, the rule groups
// on the right. The page is shown, laid out once more and measured at once.
#include "kit/probe_kit.h"

#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statline.h>

#include <cstdio>

// Only OnInit is overridden: it builds the whole page, prints its measurements and destroys the
// frame before returning.
class App : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE);
        wxPanel* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER);
        wxBoxSizer* page = new wxBoxSizer(wxHORIZONTAL);
        wxBoxSizer* leftColumn = new wxBoxSizer(wxVERTICAL);

        // Zero rows lets the grid add rows as cells arrive, four per row in the order they are
        // added, so every Add below must keep that count. Each heading adds eight cells (two rows)
        // and each constraint four (one row).
        wxFlexGridSizer* constraints = new wxFlexGridSizer(0, 4, 0, 0);
        constraints->SetFlexibleDirection(wxBOTH);
        // No row or column of this grid is made growable, so every column keeps the width of its
        // widest cell.
        constraints->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
        // Width is left at -1, so the cells alone decide it; the height floor of 0 also leaves the
        // grid's height to its rows.
        constraints->SetMinSize(wxSize(-1, 0));

        // The placeholder holds a null bitmap, so it has nothing of its own to widen column 0; the
        // heading texts in that column decide its width.
        auto iconPlace = [panel]() { return new wxStaticBitmap(panel, wxID_ANY, wxBitmapBundle(wxNullBitmap)); };
        auto line = [panel]() {
            return new wxStaticLine(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
        };

        // A heading fills two grid rows: the text and three spacers, then a rule
        // under each of the four columns.
        auto heading = [&](const char* text) {
            // The heading text lands in column 0, so its text width plus the 13 px left border
            // sets the width of column 0 for the whole grid, including the icon places below.
            constraints->Add(new wxStaticText(panel, wxID_ANY, text), 0, wxLEFT | wxTOP, 13);
            for (int i = 0; i < 3; ++i)
                constraints->Add(0, 0, 1, wxEXPAND, 5);
            for (int i = 0; i < 4; ++i)
                constraints->Add(line(), 0, wxEXPAND | wxTOP | wxBOTTOM, 2);
        };

        // The first row ever built is the one the report measures.
        wxStaticBitmap* firstIcon = nullptr;
        wxStaticText* firstLabel = nullptr;
        wxTextCtrl* firstField = nullptr;
        // Adds one row: icon place, label, field and "mm" in columns 0 to 3. A wide field gets a
        // 120 px minimum width, and because a column is as wide as its widest cell, this widens
        // column 2 for every row.
        auto constraint = [&](const char* text, bool wide) {
            wxStaticBitmap* icon = iconPlace();
            constraints->Add(icon, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 5);
            wxStaticText* label = new wxStaticText(panel, wxID_ANY, text);
            constraints->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
            wxTextCtrl* field = new wxTextCtrl(panel, wxID_ANY, "");
            if (wide)
                field->SetMinSize(wxSize(120, -1));
            // wxEXPAND makes every field fill column 2, so a field not marked wide still takes the
            // width the wide rows gave that column.
            constraints->Add(field, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 5);
            constraints->Add(new wxStaticText(panel, wxID_ANY, "mm"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
            // The first call is "Minimum clearance:", which is not wide, so its field shows the
            // width column 2 gets from the wide rows rather than its own best width.
            if (!firstIcon) {
                firstIcon = icon;
                firstLabel = label;
                firstField = field;
            }
        };

        heading("Copper");
        constraint("Minimum clearance:", false);
        constraint("Minimum track width:", true);
        constraint("Minimum connection width:", true);
        constraint("Minimum annular width:", false);
        constraint("Minimum via diameter:", false);
        constraint("Copper to hole clearance:", false);
        constraint("Copper to edge clearance:", false);
        constraint("Minimum groove for creepage:", false);
        heading("Holes");
        constraint("Minimum drill size:", false);
        constraint("Hole to hole clearance:", false);
        heading("uVias");
        constraint("Minimum uVia diameter:", false);
        constraint("Minimum uVia hole:", false);
        heading("Silk");
        // Silk rows have no icon place and put their borders on top only.
        for (const char* text : {"Minimum item clearance:", "Minimum text height:", "Minimum text thickness:"}) {
            // A spacer stands in column 0 in place of the icon, so the label, field and unit still
            // fall in columns 1 to 3.
            constraints->Add(0, 0, 1, wxEXPAND, 5);
            constraints->Add(new wxStaticText(panel, wxID_ANY, text), 0,
                             wxALIGN_CENTER_VERTICAL | wxTOP | wxRIGHT, 5);
            constraints->Add(new wxTextCtrl(panel, wxID_ANY, ""), 0,
                             wxEXPAND | wxALIGN_CENTER_VERTICAL | wxTOP, 5);
            constraints->Add(new wxStaticText(panel, wxID_ANY, "mm"), 0,
                             wxALIGN_CENTER_VERTICAL | wxTOP | wxLEFT, 5);
        }

        // The left column takes no share of extra width; only the grid's minimum decides it.
        leftColumn->Add(constraints, 1, wxEXPAND, 5);
        page->Add(leftColumn, 0, wxEXPAND | wxRIGHT, 5);
        // An empty spacer with 15 px on both sides keeps a 30 px gap between the two columns.
        page->Add(0, 0, 0, wxEXPAND | wxLEFT | wxRIGHT, 15);

        wxBoxSizer* rules = new wxBoxSizer(wxVERTICAL);

        wxBoxSizer* arcGroup = new wxBoxSizer(wxVERTICAL);
        arcGroup->Add(new wxStaticText(panel, wxID_ANY, "Arc/Circle Approximations"), 0, wxLEFT | wxTOP, 13);
        arcGroup->Add(line(), 0, wxEXPAND | wxTOP | wxBOTTOM, 2);
        // Four columns, three cells.
        wxFlexGridSizer* deviationGrid = new wxFlexGridSizer(0, 4, 3, 0);
        // Column 2 holds the "mm" text, so any spare width goes to the unit column, not to the
        // field in column 1.
        deviationGrid->AddGrowableCol(2, 0);
        deviationGrid->SetFlexibleDirection(wxBOTH);
        deviationGrid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
        wxStaticText* deviationLabel = new wxStaticText(panel, wxID_ANY, "Maximum allowed deviation:");
        deviationGrid->Add(deviationLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        wxTextCtrl* deviationField = new wxTextCtrl(panel, wxID_ANY, "");
        deviationGrid->Add(deviationField, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        deviationGrid->Add(new wxStaticText(panel, wxID_ANY, "mm"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        arcGroup->Add(deviationGrid, 0, wxEXPAND | wxBOTTOM, 5);
        arcGroup->Add(new wxStaticText(panel, wxID_ANY, "Note: zone filling can be slow when < 0.005 mm."), 0,
                      wxLEFT | wxRIGHT | wxBOTTOM, 5);
        rules->Add(arcGroup, 0, wxEXPAND, 5);

        wxBoxSizer* zoneGroup = new wxBoxSizer(wxVERTICAL);
        zoneGroup->Add(new wxStaticText(panel, wxID_ANY, "Zone Fill Strategy"), 0, wxLEFT | wxTOP, 13);
        zoneGroup->Add(line(), 0, wxEXPAND | wxTOP | wxBOTTOM, 2);
        wxBoxSizer* filletRow = new wxBoxSizer(wxHORIZONTAL);
        filletRow->Add(iconPlace(), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        wxCheckBox* fillets = new wxCheckBox(panel, wxID_ANY, "Allow fillets/chamfers outside zone outline");
        filletRow->Add(fillets, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        zoneGroup->Add(filletRow, 0, wxEXPAND | wxTOP, 7);
        wxBoxSizer* spokeRow = new wxBoxSizer(wxHORIZONTAL);
        spokeRow->Add(iconPlace(), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        wxStaticText* spokeLabel = new wxStaticText(panel, wxID_ANY, "Minimum thermal relief spoke count:");
        spokeRow->Add(spokeLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        // The range is 0 to 10, with 0 as the start value.
        wxSpinCtrl* spokes = new wxSpinCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxSize(-1, -1),
                                            wxSP_ARROW_KEYS, 0, 10, 0, "wxSpinCtrl");
        spokeRow->Add(spokes, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        zoneGroup->Add(spokeRow, 1, wxEXPAND | wxTOP | wxBOTTOM, 5);
        rules->Add(zoneGroup, 0, wxEXPAND | wxTOP, 10);

        wxBoxSizer* tuningGroup = new wxBoxSizer(wxVERTICAL);
        tuningGroup->Add(new wxStaticText(panel, wxID_ANY, "Length Tuning"), 0, wxLEFT | wxTOP, 13);
        tuningGroup->Add(line(), 0, wxEXPAND | wxTOP | wxBOTTOM, 2);
        wxCheckBox* stackup = new wxCheckBox(panel, wxID_ANY, "Include stackup height in track length calculations");
        tuningGroup->Add(stackup, 0, wxALL, 5);
        // Proportion 1 gives this last group whatever height the rules column has left over.
        rules->Add(tuningGroup, 1, wxEXPAND, 5);

        page->Add(rules, 0, wxEXPAND | wxRIGHT, 5);
        // This stretch spacer takes all extra page width, so both columns stay at their minimum
        // widths.
        page->Add(0, 0, 1, wxEXPAND, 0);

        // The panel now owns the sizer; true also deletes any sizer it held before.
        panel->SetSizer(page, true);
        panel->Layout();
        // Sizing the client area to the page minimum makes the positions read below those of the
        // tightest layout.
        frame->SetClientSize(page->GetMinSize());
        frame->Show(true);
        // A second layout after showing places the children at whatever size the shown frame
        // really gave the panel.
        panel->Layout();

        // Read at once: no events are drained after showing.
        const wxSize pageMin = page->GetMinSize();
        printf("page min size                 %d x %d\n", pageMin.x, pageMin.y);
        printf("left grid min width           %d\n", constraints->GetMinSize().x);
        printf("rules column min width        %d\n", rules->GetMinSize().x);
        printf("\ncolumn 0 (bitmap)  x=%d w=%d   \"Copper\" heading sets it\n", firstIcon->GetPosition().x,
               firstIcon->GetSize().x);
        printf("column 1 (label)   x=%d w=%d\n", firstLabel->GetPosition().x, firstLabel->GetSize().x);
        printf("column 2 (entry)   x=%d w=%d   <- SetMinSize(120,-1)\n", firstField->GetPosition().x,
               firstField->GetSize().x);
        // A fresh field with no minimum set shows the width a text control would take without the
        // 120 px floor; it is destroyed right after the reading.
        wxTextCtrl* bare = new wxTextCtrl(panel, wxID_ANY, "");
        printf("bare wxTextCtrl best width    %d\n", bare->GetBestSize().x);
        bare->Destroy();
        printf("entry height                  %d\n", firstField->GetSize().y);
        printf("\nrules: deviation label x=%d  entry x=%d w=%d\n", deviationLabel->GetPosition().x,
               deviationField->GetPosition().x, deviationField->GetSize().x);
        printf("spin ctrl          x=%d w=%d h=%d   best=%d\n", spokes->GetPosition().x, spokes->GetSize().x,
               spokes->GetSize().y, spokes->GetBestSize().x);
        printf("spoke label        x=%d\n", spokeLabel->GetPosition().x);
        printf("fillets checkbox   x=%d\n", fillets->GetPosition().x);
        printf("stackup checkbox   x=%d w=%d\n", stackup->GetPosition().x, stackup->GetSize().x);
        printf("rules column start x=%d\n", deviationLabel->GetPosition().x - 18);

        // Output is flushed while the frame still exists, before anything is torn down.
        fflush(stdout);
        frame->Destroy();
        return true;
    }
};

PROBE_TOOLKIT_ENTRY(App)
