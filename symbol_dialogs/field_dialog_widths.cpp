// Where the width of the "Edit Value Field" dialog comes from: the font list,
// the formatting strip of bitmap buttons and separators beside it, and the rows
// below. The dialog is never shown; every size is taken while it is built.
#include "kit/probe_kit.h"

#include <wx/fontenum.h>
#include <wx/gbsizer.h>
#include <wx/odcombo.h>
#include <wx/settings.h>
#include <wx/statline.h>

// Size of the formatting strip's bitmaps (the "16px" of the report).
static const int BMP = 16;

class App : public wxApp {
public:
    bool OnInit() override
    {
        // The dialog is never shown; every size below is a best or minimum size taken while it is
        // built.
        wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "Edit Value Field", wxDefaultPosition,
                                        wxDefaultSize, wxDEFAULT_DIALOG_STYLE);

        // FONT_CHOICE: the two fixed entries, then every installed face.
        wxOwnerDrawnComboBox* fontChoice = new wxOwnerDrawnComboBox(
            dialog, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxArrayString(), 0);
        fontChoice->Append("Default Font");
        fontChoice->Append("Nerix Font");
        wxArrayString faces = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, false);
        // false means ascending order, so the installed faces follow the two fixed entries
        // alphabetically.
        faces.Sort(false);
        fontChoice->Append(faces);
        wxPrintf("%-38s %d\n", "installed faces", (int)faces.size());

        // The first of equally long names wins.
        wxString longest;
        // Length counts characters, not drawn width, so the name printed may not be the widest in
        // the list.
        for (const wxString& face : faces)
            if (face.length() > longest.length())
                longest = face;
        wxPrintf("%-38s %s\n", "longest face name", (const char*)longest.utf8_str());
        // Best width with all entries present, compared next against a list holding only the two
        // fixed entries.
        wxPrintf("%-38s %d\n", "FONT_CHOICE GetBestSize().x", fontChoice->GetBestSize().x);

        wxArrayString fixedItems;
        fixedItems.Add("Default Font");
        fixedItems.Add("Nerix Font");
        wxOwnerDrawnComboBox* fixedChoice = new wxOwnerDrawnComboBox(
            dialog, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, fixedItems, 0);
        wxPrintf("%-38s %d\n", "  ...with only the 2 static items", fixedChoice->GetBestSize().x);

        wxBoxSizer* formattingSizer = new wxBoxSizer(wxHORIZONTAL);
        // The lambdas capture the pointers by reference and are only called within OnInit while
        // both are alive.
        auto sep = [&dialog, &formattingSizer]() {
            wxStaticLine* line = new wxStaticLine(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                  wxLI_VERTICAL);
            // A border of 5 with no direction flag adds nothing, so the strip's minimum width is
            // only the sum of its items.
            formattingSizer->Add(line, 0, wxALIGN_CENTER_VERTICAL, 5);
        };
        auto bmpBtn = [&dialog, &formattingSizer]() {
            wxBitmapButton* button =
                new wxBitmapButton(dialog, wxID_ANY, wxBitmapBundle(wxBitmap(BMP, BMP, -1)),
                                   wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW);
            formattingSizer->Add(button, 0, wxALIGN_CENTER_VERTICAL, 5);
        };
        // Five separators around groups of 2, 3, 3 and 2 buttons.
        sep();
        bmpBtn(); bmpBtn();
        sep();
        bmpBtn(); bmpBtn(); bmpBtn();
        sep();
        bmpBtn(); bmpBtn(); bmpBtn();
        sep();
        bmpBtn(); bmpBtn();
        sep();
        wxPrintf("%-38s %d\n", "formattingSizer CalcMin().x", formattingSizer->CalcMin().x);

        // Neither lone control is added to a sizer; they exist only to read the best size of a
        // single button and a single line.
        wxBitmapButton* loneButton =
            new wxBitmapButton(dialog, wxID_ANY, wxBitmapBundle(wxBitmap(BMP, BMP, -1)),
                               wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW);
        wxStaticLine* loneLine =
            new wxStaticLine(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
        const wxSize buttonBest = loneButton->GetBestSize();
        wxPrintf("%-38s %d x %d\n", "  one BITMAP_BUTTON best size", buttonBest.x, buttonBest.y);
        wxPrintf("%-38s %d\n", "  one wxLI_VERTICAL best width", loneLine->GetBestSize().x);

        wxStaticText* fontLabel = new wxStaticText(dialog, wxID_ANY, "Font:");
        // Row gap 3, no column gap; SetEmptyCellSize gives the empty row 2 a height of 10.
        wxGridBagSizer* gbSizer1 = new wxGridBagSizer(3, 0);
        gbSizer1->SetEmptyCellSize(wxSize(-1, 10));
        gbSizer1->Add(fontLabel, wxGBPosition(0, 0), wxGBSpan(1, 1),
                      wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        gbSizer1->Add(fontChoice, wxGBPosition(0, 1), wxGBSpan(1, 2), wxEXPAND, 5);
        // The strip occupies columns 3 and 4, which no other row uses, so its width adds to the
        // dialog's width on top of the font list's columns.
        gbSizer1->Add(formattingSizer, wxGBPosition(0, 3), wxGBSpan(1, 2), wxEXPAND, 5);
        // At this point only row 0 is in the grid, so this is the width row 0 alone demands: label
        // + 10, the font list and the strip.
        wxPrintf("%-38s %d\n", "gbSizer1 row 0 CalcMin().x", gbSizer1->CalcMin().x);

        wxPrintf("\n-- BITMAP_BUTTON --\n");
        const wxSize defaultButton = wxButton::GetDefaultSize();
        wxPrintf("%-38s %d x %d\n", "wxButton::GetDefaultSize()", defaultButton.x, defaultButton.y);
        // The sizes Nerix gives a 16 px bitmap button and a separator.
        wxPrintf("%-38s %d x %d\n", "  => a 16px BITMAP_BUTTON", 26, 26);
        wxPrintf("%-38s %d x %d\n", "  => a separator", 10, defaultButton.y);
        const wxColour grayText = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
        wxPrintf("%-38s rgb(%d,%d,%d) %s\n", "  separator line, wxSYS_COLOUR_GRAYTEXT", grayText.Red(),
                 grayText.Green(), grayText.Blue(),
                 (const char*)grayText.GetAsString(wxC2S_HTML_SYNTAX).utf8_str());

        wxPrintf("\n-- font --\n");
        const wxFont guiFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        wxPrintf("%-38s %s %g pt (%d px)\n", "wxSYS_DEFAULT_GUI_FONT",
                 (const char*)guiFont.GetFaceName().utf8_str(), guiFont.GetFractionalPointSize(),
                 guiFont.GetPixelSize().GetHeight());

        wxStaticText* simLabel = new wxStaticText(dialog, wxID_ANY, "Exclude from simulation");
        const wxSize simLabelBest = simLabel->GetBestSize();
        wxPrintf("%-38s %d x %d\n", "  a dialog wxStaticText best size", simLabelBest.x, simLabelBest.y);
        // wxSize(-1, -1) leaves the size to the control's best size.
        wxTextCtrl* textSize = new wxTextCtrl(dialog, wxID_ANY, "", wxDefaultPosition, wxSize(-1, -1), 0);
        const wxSize textSizeBest = textSize->GetBestSize();
        wxPrintf("%-38s %d x %d\n", "wxTextCtrl best size (size/pos)", textSizeBest.x, textSizeBest.y);

        wxStaticText* textSizeLabel = new wxStaticText(dialog, wxID_ANY, "Text size:");
        wxStaticText* textSizeUnits = new wxStaticText(dialog, wxID_ANY, "mils");
        wxStaticText* colorLabel = new wxStaticText(dialog, wxID_ANY, "Color:");
        // Minimum width of this row is text control + 3 + units + 15 + colour label + 5 from the
        // trailing spacer.
        wxBoxSizer* textSizeRow = new wxBoxSizer(wxHORIZONTAL);
        textSizeRow->Add(textSize, 0, wxALIGN_CENTER_VERTICAL, 5);
        textSizeRow->Add(textSizeUnits, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 3);
        textSizeRow->Add(colorLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 15);
        textSizeRow->Add(5, 0, 0, 0, 5);
        gbSizer1->Add(textSizeLabel, wxGBPosition(1, 0), wxGBSpan(1, 1),
                      wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        // Spans columns 1 and 2 like the font list, so whichever of the two is wider sets those
        // columns.
        gbSizer1->Add(textSizeRow, wxGBPosition(1, 1), wxGBSpan(1, 2), wxEXPAND, 5);

        // Rows 3 and 4; row 2 stays empty.
        auto addPositionRow = [&dialog, &gbSizer1](int row, const char* text) {
            wxStaticText* positionLabel = new wxStaticText(dialog, wxID_ANY, text);
            wxTextCtrl* positionEntry =
                new wxTextCtrl(dialog, wxID_ANY, "", wxDefaultPosition, wxSize(-1, -1), 0);
            wxStaticText* positionUnits = new wxStaticText(dialog, wxID_ANY, "mils");
            gbSizer1->Add(positionLabel, wxGBPosition(row, 0), wxGBSpan(1, 1),
                          wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
            // Entry in column 1 and units in column 2 split the width that the font list and
            // text-size row span together.
            gbSizer1->Add(positionEntry, wxGBPosition(row, 1), wxGBSpan(1, 1),
                          wxEXPAND | wxALIGN_CENTER_VERTICAL, 5);
            gbSizer1->Add(positionUnits, wxGBPosition(row, 2), wxGBSpan(1, 1),
                          wxALIGN_CENTER_VERTICAL | wxLEFT, 3);
        };
        addPositionRow(3, "Position X:");
        // Rows 3 and 4 are filled; row 2 has no item and gets the 10 px empty-cell height plus two
        // 3 px gaps.
        addPositionRow(4, "Position Y:");

        wxCheckBox* visible = new wxCheckBox(dialog, wxID_ANY, "Visible");
        wxCheckBox* showName = new wxCheckBox(dialog, wxID_ANY, "Show field name");
        wxCheckBox* autoPlace = new wxCheckBox(dialog, wxID_ANY, "Allow automatic placement");
        // The two stretch spacers have zero minimum size, so CalcMin is visible + show name + 40 +
        // auto place + 37.
        wxBoxSizer* bSizer9 = new wxBoxSizer(wxHORIZONTAL);
        bSizer9->Add(visible, 0, wxBOTTOM, 5);
        bSizer9->Add(0, 0, 1, wxEXPAND, 5);
        bSizer9->Add(showName, 0, wxLEFT | wxRIGHT, 20);
        bSizer9->Add(0, 0, 1, wxEXPAND, 5);
        // wxFIXED_MINSIZE keeps the check box's minimum at its initial size rather than
        // recomputing its best size.
        bSizer9->Add(autoPlace, 0, wxFIXED_MINSIZE | wxRIGHT, 37);
        wxPrintf("%-38s %d\n", "bSizer9 (checkbox row) CalcMin().x", bSizer9->CalcMin().x);

        wxStaticText* valueLabel = new wxStaticText(dialog, wxID_ANY, "Value:");
        wxTextCtrl* valueEntry = new wxTextCtrl(dialog, wxID_ANY, "");
        wxBoxSizer* bTextValueBoxSizer = new wxBoxSizer(wxHORIZONTAL);
        bTextValueBoxSizer->Add(valueLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        // Proportion 1 lets the value entry take any width left in the row once the dialog is
        // wider than this row's minimum.
        bTextValueBoxSizer->Add(valueEntry, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        wxPrintf("%-38s %d\n", "bTextValueBoxSizer CalcMin().x", bTextValueBoxSizer->CalcMin().x);

        wxBoxSizer* body = new wxBoxSizer(wxVERTICAL);
        body->Add(bTextValueBoxSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
        body->Add(bSizer9, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
        // Only the grid has proportion 1, so extra height goes to it, not to the value and
        // check-box rows.
        body->Add(gbSizer1, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
        wxBoxSizer* main = new wxBoxSizer(wxVERTICAL);
        main->Add(body, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
        wxStdDialogButtonSizer* buttons = new wxStdDialogButtonSizer();
        buttons->AddButton(new wxButton(dialog, wxID_OK, ""));
        buttons->AddButton(new wxButton(dialog, wxID_CANCEL, ""));
        // Realize arranges OK and Cancel in the platform's order; the buttons were given empty
        // labels, so the text they show is left to each ID.
        buttons->Realize();
        main->Add(buttons, 0, wxEXPAND | wxALL, 5);
        dialog->SetSizer(main);
        dialog->Layout();
        // Layout followed by Fit sets the dialog to the minimum that main computes from every row
        // above, so the widest row decides the width.
        main->Fit(dialog);
        // GetSize is the outer size of the dialog window, not its client area.
        const wxSize fitted = dialog->GetSize();
        wxPrintf("%-38s %d x %d\n", "WHOLE DIALOG after Fit", fitted.x, fitted.y);

        dialog->Destroy();
        // As in the other probes, returning false ends the run without a main loop.
        return false;
    }
};

PROBE_DIRECT_ENTRY_WITH_CLEANUP(App)
