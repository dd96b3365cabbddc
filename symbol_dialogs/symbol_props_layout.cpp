// How the toolkit sizes the symbol properties dialog: the fields grid above a
// lower row of "General" options, "Attributes" check boxes and the symbol action
// buttons, two further notebook pages, and the library-link row with OK/Cancel.
// Reports the minimum widths that decide how the lower row shares its width, the
// heights of every block, the fitted dialog, and what each control on the
// General page asked for and got.
#include "kit/probe_kit.h"

#include <wx/artprov.h>
#include <wx/gbsizer.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <functional>
#include <vector>

// Builds the whole dialog inside OnInit(), prints its measurements and destroys it again; the
// false return tells wxWidgets to end the program without entering a main loop.
class App : public wxApp {
public:
    bool OnInit() override
    {
        // The lower row's sizers are first built with this dialog as the parent of their windows,
        // which is why they are reparented to the General page further down.
        wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxDefaultSize,
                                        wxDEFAULT_DIALOG_STYLE);
        wxStaticBoxSizer* generalBox = new wxStaticBoxSizer(wxVERTICAL, dialog, "General");
        // A 3 px gap between rows and between columns, added to every border below.
        wxGridBagSizer* generalGrid = new wxGridBagSizer(3, 3);
        generalGrid->SetFlexibleDirection(wxBOTH);
        generalGrid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
        // Row 2 holds no item, so the grid gives it this 12 px height, plus the 3 px gaps around
        // it.
        generalGrid->SetEmptyCellSize(wxSize(-1, 12));

        // One label and choice per row of the "General" options; row 2 stays empty.
        struct GBRow {
            // Grid row of this label and choice; 2 is left out so the empty row separates the two
            // pairs.
            int row;
            const char* label;
            // Sizer flags for the label cell; each flag gets the 5 px border passed to Add().
            int labelFlags;
            int choiceFlags;
            // Items to append; empty for "Unit:" and "Body style:", so those choices stay empty.
            std::vector<const char*> choices;
            // When true, the choice gets a 100 px minimum width, which also sets a floor for the
            // whole choice column.
            bool setMinWidth;
        };
        // Unlike the other three labels, "Body style:" has no wxRIGHT, so only the widest of the
        // rest decides how much column 0 adds on the right.
        const std::vector<GBRow> rows{
            {0, "Unit:", wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, wxEXPAND | wxRIGHT, {}, true},
            {1, "Body style:", wxALIGN_CENTER_VERTICAL | wxLEFT,
             wxEXPAND | wxALIGN_CENTER_VERTICAL | wxRIGHT, {}, false},
            {3, "Angle:", wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT,
             wxEXPAND | wxALIGN_CENTER_VERTICAL | wxRIGHT, {"0", "+90", "-90", "180"}, false},
            {4, "Mirror:", wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, wxEXPAND | wxRIGHT,
             {"Not mirrored", "Around X axis", "Around Y axis"}, false},
        };
        for (const GBRow& row : rows) {
            // The labels and choices are children of the box's own static box, so they move with
            // it when it is reparented.
            wxStaticText* label = new wxStaticText(generalBox->GetStaticBox(), wxID_ANY, row.label,
                                                   wxDefaultPosition, wxDefaultSize, 0);
            // A width of -1 turns wrapping off, so the label stays on one line and its best width
            // is the full text.
            label->Wrap(-1);
            wxChoice* choice = new wxChoice(generalBox->GetStaticBox(), wxID_ANY, wxDefaultPosition,
                                            wxDefaultSize, 0, nullptr, 0);
            // Nothing is appended to the first two choices, so their best width comes from the
            // control alone.
            for (const char* item : row.choices)
                choice->Append(item);
            // The empty "Unit:" and "Body style:" choices are told to select too.
            choice->SetSelection(0);
            // Only the "Unit:" row sets this; the others keep their best size as their minimum.
            if (row.setMinWidth)
                choice->SetMinSize(wxSize(100, -1));
            // Column 0 becomes as wide as the widest label plus its left and right borders.
            generalGrid->Add(label, wxGBPosition(row.row, 0), wxGBSpan(1, 1), row.labelFlags, 5);
            generalGrid->Add(choice, wxGBPosition(row.row, 1), wxGBSpan(1, 1), row.choiceFlags, 5);
        }
        // Column 1 takes any extra width, and the choices, added with wxEXPAND, widen with it.
        generalGrid->AddGrowableCol(1);
        // Proportion 1 lets the grid take the box's spare height above the pin check boxes.
        generalBox->Add(generalGrid, 1, wxEXPAND, 5);

        wxBoxSizer* pinOptions = new wxBoxSizer(wxHORIZONTAL);
        wxCheckBox* showPinNumbers = new wxCheckBox(generalBox->GetStaticBox(), wxID_ANY,
                                                    "Show pin numbers", wxDefaultPosition, wxDefaultSize, 0);
        // Both check boxes have proportion 1, so any spare width is split equally between them.
        pinOptions->Add(showPinNumbers, 1, wxALL, 3);
        wxCheckBox* showPinNames = new wxCheckBox(generalBox->GetStaticBox(), wxID_ANY,
                                                  "Show pin names", wxDefaultPosition, wxDefaultSize, 0);
        pinOptions->Add(showPinNames, 1, wxALL, 3);
        // The 13 px top border sets the pin check boxes apart from the last grid row.
        generalBox->Add(pinOptions, 0, wxEXPAND | wxTOP, 13);

        wxStaticBoxSizer* attributesBox = new wxStaticBoxSizer(wxVERTICAL, dialog, "Attributes");
        wxWindow* attributesParent = attributesBox->GetStaticBox();
        attributesBox->Add(new wxCheckBox(attributesParent, wxID_ANY, "Exclude from simulation",
                                          wxDefaultPosition, wxDefaultSize, 0),
                           0, wxLEFT | wxRIGHT, 5);
        // A 10 px spacer between the first two check boxes; its wxEXPAND and border add nothing,
        // since it has no side flags.
        attributesBox->Add(0, 10, 0, wxEXPAND, 5);
        attributesBox->Add(new wxCheckBox(attributesParent, wxID_ANY, "Exclude from bill of materials",
                                          wxDefaultPosition, wxDefaultSize, 0),
                           0, wxALL, 5);
        for (const char* text : {"Exclude from board", "Exclude from position files", "Do not populate"})
            attributesBox->Add(new wxCheckBox(attributesParent, wxID_ANY, text, wxDefaultPosition,
                                              wxDefaultSize, 0),
                               0, wxLEFT | wxRIGHT | wxBOTTOM, 5);

        // The buttons are direct children of the dialog, not of a static box, so each is
        // reparented one by one later.
        wxBoxSizer* buttonsColumn = new wxBoxSizer(wxVERTICAL);
        // Each button has wxEXPAND, so all of them take the width of the widest button plus 5 px
        // on each side.
        buttonsColumn->Add(new wxButton(dialog, wxID_ANY, "Update Symbol from Library...", wxDefaultPosition,
                                        wxDefaultSize, 0),
                           0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
        buttonsColumn->Add(new wxButton(dialog, wxID_ANY, "Change Symbol...", wxDefaultPosition,
                                        wxDefaultSize, 0),
                           0, wxEXPAND | wxALL, 5);
        buttonsColumn->Add(new wxButton(dialog, wxID_ANY, "Edit Symbol...", wxDefaultPosition,
                                        wxDefaultSize, 0),
                           0, wxEXPAND | wxALL, 5);
        // A 20 px gap before the last button.
        buttonsColumn->Add(0, 20, 0, wxEXPAND, 5);
        buttonsColumn->Add(new wxButton(dialog, wxID_ANY, "Edit Library Symbol...", wxDefaultPosition,
                                        wxDefaultSize, 0),
                           0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);

        wxBoxSizer* middleColumn = new wxBoxSizer(wxVERTICAL);
        // The middle column adds 5 px on each side around the Attributes box, and the lower row
        // adds another 5 on each side around the column.
        middleColumn->Add(attributesBox, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);

        wxBoxSizer* lowerRow = new wxBoxSizer(wxHORIZONTAL);
        // wxBoxSizer shares width by proportion (4 + 3 + 3 = 10 units), so its minimum is about
        // the largest of minimum-with-border divided by proportion, times 10; the "gen/4", "mid/3"
        // and "btns/3" lines print these.
        lowerRow->Add(generalBox, 4, wxEXPAND | wxLEFT | wxRIGHT, 5);
        lowerRow->Add(middleColumn, 3, wxEXPAND | wxLEFT | wxRIGHT, 5);
        // wxALL gives the buttons column the same 5 + 5 horizontal border as the other two, so the
        // per-unit figures stay comparable.
        lowerRow->Add(buttonsColumn, 3, wxEXPAND | wxALL, 5);

        // Taken now, before the columns move to the notebook page.
        const int lowerRowFirstWidth = lowerRow->CalcMin().x;

        wxNotebook* notebook = new wxNotebook(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
        wxPanel* generalPage = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                           wxTAB_TRAVERSAL | wxBORDER_NONE);
        wxBoxSizer* generalPageSizer = new wxBoxSizer(wxVERTICAL);
        wxStaticBoxSizer* fieldsBox = new wxStaticBoxSizer(wxVERTICAL, generalPage, "Fields");

        wxGrid* fieldsGrid = new wxGrid(fieldsBox->GetStaticBox(), wxID_ANY, wxDefaultPosition,
                                        wxDefaultSize, wxWANTS_CHARS);
        // Four rows and eight columns; the widths set below add up to 442 px.
        fieldsGrid->CreateGrid(4, 8, wxGrid::wxGridSelectCells);
        const int fieldColumnWidths[] = {72, 10, 48, 84, 66, 66, 48, 48};
        for (int col = 0; col < 8; ++col)
            fieldsGrid->SetColSize(col, fieldColumnWidths[col]);
        // With the row labels hidden, only the columns and column labels add to the grid's best
        // width.
        fieldsGrid->HideRowLabels();
        // The height is fixed at 160 px at least; the -1 leaves the minimum width to the grid's
        // best size.
        fieldsGrid->SetMinSize(wxSize(-1, 160));

        // Makes a bitmap-only button in the Fields box; the art id and client are passed as plain
        // strings.
        auto gridButton = [&fieldsBox](const char* artId) {
            wxButton* button = new wxButton(fieldsBox->GetStaticBox(), wxID_ANY, wxEmptyString,
                                            wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW);
            button->SetBitmap(wxBitmapBundle(wxArtProvider::GetBitmap(artId, "wxART_BUTTON_C", wxDefaultSize)),
                              wxLEFT);
            return button;
        };
        wxBoxSizer* gridButtons = new wxBoxSizer(wxHORIZONTAL);
        // Three identical add buttons, each with 5 px on its right.
        for (int add = 0; add < 3; ++add)
            gridButtons->Add(gridButton("wxART_PLUS"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        // A fixed 20 px gap before the delete button.
        gridButtons->Add(20, 0, 0, wxEXPAND, 10);
        gridButtons->Add(gridButton("wxART_DELETE"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        // A stretching spacer at the end takes the spare width, so the buttons stay at the left.
        gridButtons->Add(0, 0, 1, wxEXPAND, 5);

        // Proportion 1 lets the grid take the Fields box's spare height; the button strip below
        // keeps its minimum.
        fieldsBox->Add(fieldsGrid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
        fieldsBox->Add(gridButtons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
        // The Fields box is the only part of the page with proportion 1, so it takes all spare
        // page height.
        generalPageSizer->Add(fieldsBox, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

        // The lower row was built on the dialog; its windows move to the page.
        generalBox->GetStaticBox()->Reparent(generalPage);
        // Reparenting a static box takes its child windows (the labels, choices and check boxes)
        // with it.
        attributesBox->GetStaticBox()->Reparent(generalPage);
        // Spacer items have no window, so only the four buttons are moved.
        for (wxSizerItem* item : buttonsColumn->GetChildren())
            if (wxWindow* window = item->GetWindow())
                window->Reparent(generalPage);

        // Proportion 0: the lower row keeps its minimum height under the Fields box.
        generalPageSizer->Add(lowerRow, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);
        generalPage->SetSizer(generalPageSizer);
        // The true argument selects this page.
        notebook->AddPage(generalPage, "General", true);

        wxPanel* pinPage = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxTAB_TRAVERSAL | wxBORDER_NONE);
        wxBoxSizer* pinPageSizer = new wxBoxSizer(wxVERTICAL);
        wxGrid* pinGrid = new wxGrid(pinPage, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
        // Five columns whose widths add up to 760 px.
        pinGrid->CreateGrid(4, 5, wxGrid::wxGridSelectCells);
        const int pinColumnWidths[] = {160, 160, 160, 140, 140};
        for (int col = 0; col < 5; ++col)
            pinGrid->SetColSize(col, pinColumnWidths[col]);
        pinGrid->HideRowLabels();
        // Only this grid is added with wxFIXED_MINSIZE; the embedded-files grid is not, and the
        // printed best and CalcMin widths of both pages show what each gets.
        pinPageSizer->Add(pinGrid, 1, wxFIXED_MINSIZE | wxEXPAND | wxALL, 5);
        pinPage->SetSizer(pinPageSizer);
        notebook->AddPage(pinPage, "Pin Functions", false);

        wxPanel* embeddedPage = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                            wxTAB_TRAVERSAL | wxBORDER_NONE);
        wxBoxSizer* embeddedPageSizer = new wxBoxSizer(wxVERTICAL);
        wxGrid* embeddedGrid = new wxGrid(embeddedPage, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxWANTS_CHARS);
        // One row, two columns of 100 + 180 = 280 px.
        embeddedGrid->CreateGrid(1, 2, wxGrid::wxGridSelectCells);
        embeddedGrid->SetColSize(0, 100);
        embeddedGrid->SetColSize(1, 180);
        embeddedGrid->HideRowLabels();
        embeddedPageSizer->Add(embeddedGrid, 1, wxEXPAND | wxALL, 5);
        embeddedPage->SetSizer(embeddedPageSizer);
        notebook->AddPage(embeddedPage, "Embedded Files", false);

        // The pages before the dialog has a sizer or is shown.
        wxPrintf("%-26s %d\n", "emb grid best width", embeddedGrid->GetBestSize().x);
        // The page sizer adds the 5 px border on each side to the grid's minimum width.
        wxPrintf("%-26s %d\n", "emb page CalcMin", embeddedPageSizer->CalcMin().x);
        wxPrintf("%-26s %d\n", "pin grid best width", pinGrid->GetBestSize().x);
        wxPrintf("%-26s %d\n", "pin page CalcMin", pinPageSizer->CalcMin().x);

        wxBoxSizer* mainSizer = new wxBoxSizer(wxVERTICAL);
        // The notebook gets a 10 px border on every side, so the main sizer's minimum is at least
        // the notebook's best width plus 20.
        mainSizer->Add(notebook, 1, wxEXPAND | wxALL, 10);
        wxBoxSizer* bottomRow = new wxBoxSizer(wxHORIZONTAL);
        wxFont smallFont = dialog->GetFont();
        // The library-link row uses a font 2 points smaller than the dialog's.
        smallFont.SetFractionalPointSize(smallFont.GetFractionalPointSize() - 2.0);
        wxStaticText* libraryLinkLabel = new wxStaticText(dialog, wxID_ANY, "Library link:",
                                                          wxDefaultPosition, wxDefaultSize, 0);
        wxTextCtrl* libraryLink = new wxTextCtrl(dialog, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                                 wxDefaultSize, wxBORDER_NONE | wxTE_READONLY);
        libraryLinkLabel->SetFont(smallFont);
        libraryLink->SetFont(smallFont);
        bottomRow->Add(libraryLinkLabel, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 2);
        // Proportion 1: the read-only link field takes whatever width the row has left.
        bottomRow->Add(libraryLink, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        bottomRow->Add(10, 0, 0, wxALIGN_CENTER_VERTICAL, 5);
        bottomRow->Add(new wxButton(dialog, wxID_ANY, "Simulation Model...", wxDefaultPosition,
                                    wxDefaultSize, 0),
                       0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 15);
        wxStdDialogButtonSizer* okCancel = new wxStdDialogButtonSizer();
        okCancel->AddButton(new wxButton(dialog, wxID_OK, wxEmptyString));
        okCancel->AddButton(new wxButton(dialog, wxID_CANCEL, wxEmptyString));
        // Realize() arranges OK and Cancel in the order the platform expects before the sizer is
        // used.
        okCancel->Realize();
        bottomRow->Add(okCancel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        // Only a 12 px left border, so the main sizer needs the bottom row's minimum plus 12 as
        // well as the notebook's plus 20, and takes the larger.
        mainSizer->Add(bottomRow, 0, wxEXPAND | wxLEFT, 12);

        dialog->SetSizer(mainSizer);
        // Fit sizes the dialog to the main sizer's minimum, plus the frame around the client area.
        mainSizer->Fit(dialog);
        dialog->Show(true);

        // No main loop runs inside OnInit(), so this dispatches nothing ...
        while (Pending())
            Dispatch();
        // ... and the window manager may not have framed the dialog yet.
        kit::waitUntilSettled();

        // Taken after the reparenting and the fit, to set against the lower row width taken before
        // the move.
        const int generalMin = generalBox->CalcMin().x;
        const int middleMin = middleColumn->CalcMin().x;
        const int buttonsMin = buttonsColumn->CalcMin().x;
        wxPrintf("%-26s %d\n", "General  min (prop 4)", generalMin);
        wxPrintf("%-26s %d\n", "Attributes min (prop 3)", attributesBox->CalcMin().x);
        wxPrintf("%-26s %d\n", "Buttons  min (prop 3)", buttonsMin);
        wxPrintf("%-26s %d\n", "MiddleCol min (prop 3)", middleMin);
        wxPrintf("%-26s %d\n", "bLowerSizer CalcMin", lowerRowFirstWidth);
        // Width per unit of proportion each column asks for, with its 5 + 5 border.
        wxPrintf("%-26s %.1f\n", "  gen/4", (generalMin + 10) / 4.0);
        wxPrintf("%-26s %.1f\n", "  mid/3", (middleMin + 10) / 3.0);
        wxPrintf("%-26s %.1f\n", "  btns/3", (buttonsMin + 10) / 3.0);
        // This chain runs from the inner minimum to the outer one: grid, page, notebook, main
        // sizer, then the dialog after Fit.
        wxPrintf("%-26s %d\n", "grid best width", fieldsGrid->GetBestSize().x);
        wxPrintf("%-26s %d\n", "page CalcMin", generalPageSizer->CalcMin().x);
        wxPrintf("%-26s %d\n", "notebook best", notebook->GetBestSize().x);
        wxPrintf("%-26s %d\n", "bottom row CalcMin", bottomRow->CalcMin().x);
        // The larger of notebook best + 20 and bottom row + 12.
        wxPrintf("%-26s %d\n", "mainSizer CalcMin", mainSizer->CalcMin().x);
        wxPrintf("%-26s %d\n", "dialog after Fit", dialog->GetSize().x);

        wxPrintf("\n-- heights --\n");
        // The effective minimum combines the 160 px set above with the grid's best height.
        wxPrintf("%-26s %d\n", "fields grid min", fieldsGrid->GetEffectiveMinSize().y);
        wxPrintf("%-26s %d\n", "sbFields CalcMin", fieldsBox->CalcMin().y);
        wxPrintf("%-26s %d\n", "  bButtonSize", gridButtons->CalcMin().y);
        wxPrintf("%-26s %d\n", "General  min", generalBox->CalcMin().y);
        wxPrintf("%-26s %d\n", "Attributes min", attributesBox->CalcMin().y);
        wxPrintf("%-26s %d\n", "Buttons  min", buttonsColumn->CalcMin().y);
        wxPrintf("%-26s %d\n", "bLowerSizer CalcMin", lowerRow->CalcMin().y);
        wxPrintf("%-26s %d\n", "general page CalcMin", generalPageSizer->CalcMin().y);
        wxPrintf("%-26s %d\n", "pin page CalcMin", pinPageSizer->CalcMin().y);
        wxPrintf("%-26s %d\n", "emb page CalcMin", embeddedPageSizer->CalcMin().y);
        wxPrintf("%-26s %d\n", "notebook best", notebook->GetBestSize().y);
        wxPrintf("%-26s %d\n", "bottom row CalcMin", bottomRow->CalcMin().y);
        for (wxSizerItem* item : buttonsColumn->GetChildren())
            if (wxWindow* button = item->GetWindow())
                wxPrintf("%-26s %d  \"%s\"\n", "  button best height", button->GetBestSize().y,
                         button->GetLabel());
        // A wxTextCtrl's best height, to compare the button heights against.
        wxPrintf("%-26s %d\n", "  a wxTextCtrl for scale", libraryLink->GetBestSize().y);
        wxPrintf("%-26s %d\n", "mainSizer CalcMin", mainSizer->CalcMin().y);
        wxPrintf("%-26s %d\n", "dialog after Fit", dialog->GetSize().y);
        // The client area leaves out the frame and title bar counted in GetSize().
        wxPrintf("%-26s %d\n", "  (client area)", dialog->GetClientSize().y);

        // Layout() places every child at the dialog's current size, so the sizes read below are
        // what each box got, not what it asked for.
        dialog->Layout();
        wxPrintf("\n-- allocated after Fit --\n");
        wxPrintf("%-26s %d\n", "General box", generalBox->GetStaticBox()->GetSize().x);
        wxPrintf("%-26s %d\n", "Attributes box", attributesBox->GetStaticBox()->GetSize().x);

        // Every button, check box, choice and label on the General page, depth first.
        std::function<void(wxWindow*, int)> walk = [&walk](wxWindow* window, int depth) {
            // The class name comes from wxWidgets' class info, so exact string matches select the
            // four kinds printed.
            const wxString className = window->GetClassInfo()->GetClassName();
            if (className == "wxCheckBox" || className == "wxButton" || className == "wxChoice" ||
                className == "wxStaticText")
                wxPrintf("%-30s best %4d  alloc %4d  \"%s\"\n", className, window->GetBestSize().x,
                         window->GetSize().x, window->GetLabel());
            // The recursion reaches into the static boxes, where the labels, choices and check
            // boxes are children.
            for (wxWindow* child : window->GetChildren())
                walk(child, depth + 1);
        };
        // The fields grid and its button strip are walked too, but only their wxButton children
        // match the filter.
        walk(generalPage, 0);

        dialog->Destroy();
        // Nothing has been run yet, so returning false ends the program once the dialog is
        // destroyed.
        return false;
    }
};

PROBE_DIRECT_ENTRY(App)
