// The "Update Symbols from Library" dialog as the toolkit lays it out: the five
// match rows and the step between them, the two option boxes side by side, the
// "Output Messages" report panel and the background fills of its parts.
#include "kit/probe_kit.h"

#include <wx/checklst.h>
#include <wx/gbsizer.h>
#include <wx/html/htmlwin.h>
#include <wx/settings.h>
#include <wx/statline.h>

// Prints a label padded to 46 columns, then width x height, each padded to four digits.
static void size(const char* label, const wxSize& size)
{
    wxPrintf("%-46s %4d x %4d\n", label, size.x, size.y);
}

static void say(const char* label, const wxColour& colour)
{
    // wxC2S_HTML_SYNTAX adds the colour's #RRGGBB form next to its three components.
    wxPrintf("%-46s rgb(%3d,%3d,%3d)  %s\n", label, colour.Red(), colour.Green(), colour.Blue(),
             colour.GetAsString(wxC2S_HTML_SYNTAX));
}

// Builds the dialog inside OnInit(), prints its layout and colours, then destroys it; the false
// return ends the program without a main loop.
class App : public wxApp {
public:
    bool OnInit() override
    {
        // Both browse buttons get this 16 x 16 bitmap, so their best size rests on a fixed bitmap
        // size.
        const wxBitmap blank(16, 16, -1);
        wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "Update Symbols from Library", wxDefaultPosition,
                                        wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

        // Which symbols to update.
        wxRadioButton* m_matchAll = new wxRadioButton(dialog, wxID_ANY, "Update all symbols in schematic");
        wxRadioButton* m_matchBySelection = new wxRadioButton(dialog, wxID_ANY, "Update selected symbol(s)");
        wxRadioButton* m_matchByReference =
            new wxRadioButton(dialog, wxID_ANY, "Update symbols matching reference designator:");
        // The 200 px initial width also becomes the entry's minimum, so column 1 of the match grid
        // is at least 200 plus its 5 px right border.
        wxTextCtrl* referenceEntry = new wxTextCtrl(dialog, wxID_ANY, "", wxDefaultPosition, wxSize(200, -1),
                                                    wxTE_PROCESS_ENTER);
        wxRadioButton* m_matchByValue = new wxRadioButton(dialog, wxID_ANY, "Update symbols matching value:");
        wxTextCtrl* valueEntry = new wxTextCtrl(dialog, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                                wxTE_PROCESS_ENTER);
        wxRadioButton* m_matchById =
            new wxRadioButton(dialog, wxID_ANY, "Update symbols matching library identifier:");
        wxTextCtrl* idEntry = new wxTextCtrl(dialog, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                             wxTE_PROCESS_ENTER);
        wxBitmapButton* idBrowse = new wxBitmapButton(dialog, wxID_ANY, wxBitmapBundle(blank),
                                                      wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW);

        // A 3 px gap between rows and none between columns; the row step printed later includes
        // this gap.
        wxGridBagSizer* m_matchSizer = new wxGridBagSizer(3, 0);
        m_matchSizer->SetFlexibleDirection(wxBOTH);
        m_matchSizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
        // Spanning both columns keeps the long first label from widening column 0.
        m_matchSizer->Add(m_matchAll, wxGBPosition(0, 0), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL | wxBOTTOM, 5);
        m_matchSizer->Add(m_matchBySelection, wxGBPosition(1, 0), wxGBSpan(1, 1),
                          wxALIGN_CENTER_VERTICAL | wxBOTTOM, 5);
        // No side flag is given, so the border values 2, 5 and 6 on these three radio cells add no
        // space; only the first two rows' wxBOTTOM 5 does.
        m_matchSizer->Add(m_matchByReference, wxGBPosition(2, 0), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL, 2);
        m_matchSizer->Add(referenceEntry, wxGBPosition(2, 1), wxGBSpan(1, 1),
                          wxEXPAND | wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        m_matchSizer->Add(m_matchByValue, wxGBPosition(3, 0), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL, 5);
        m_matchSizer->Add(valueEntry, wxGBPosition(3, 1), wxGBSpan(1, 1),
                          wxEXPAND | wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        m_matchSizer->Add(m_matchById, wxGBPosition(4, 0), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL, 6);
        wxBoxSizer* idRow = new wxBoxSizer(wxHORIZONTAL);
        // The entry takes the row's spare width, and the browse button keeps its best size to its
        // right.
        idRow->Add(idEntry, 1, wxALIGN_CENTER_VERTICAL, 5);
        idRow->Add(idBrowse, 0, wxALIGN_CENTER_VERTICAL, 5);
        // The whole entry-and-button row fills cell (4,1), 5 px short of the right edge, like the
        // entries above it.
        m_matchSizer->Add(idRow, wxGBPosition(4, 1), wxGBSpan(1, 1), wxEXPAND | wxRIGHT, 5);
        m_matchSizer->AddGrowableCol(1);
        // The grid is only ever given its minimum height, because it and matchBox are added with
        // proportion 0, so this growable row does not stretch the row steps.
        m_matchSizer->AddGrowableRow(1);
        wxBoxSizer* matchBox = new wxBoxSizer(wxVERTICAL);
        matchBox->Add(m_matchSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);

        wxBoxSizer* m_mainSizer = new wxBoxSizer(wxVERTICAL);
        // No right border here, unlike the inner 5 px border on both sides in matchBox.
        m_mainSizer->Add(matchBox, 0, wxEXPAND | wxLEFT | wxTOP, 5);
        // An 8 px spacer, then the separator with 4 px on every side.
        m_mainSizer->Add(0, 8, 0, wxEXPAND, 5);
        wxStaticLine* separator = new wxStaticLine(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                   wxLI_HORIZONTAL);
        m_mainSizer->Add(separator, 0, wxEXPAND | wxALL, 4);

        wxStaticText* newIdLabel = new wxStaticText(dialog, wxID_ANY, "New library identifier:");
        wxTextCtrl* newIdEntry = new wxTextCtrl(dialog, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                                wxTE_PROCESS_ENTER);
        wxBitmapButton* newIdBrowse = new wxBitmapButton(dialog, wxID_ANY, wxBitmapBundle(blank),
                                                         wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW);
        wxBoxSizer* newIdRow = new wxBoxSizer(wxHORIZONTAL);
        newIdRow->Add(newIdLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        // The new identifier entry takes the spare width between its label and its browse button.
        newIdRow->Add(newIdEntry, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        newIdRow->Add(newIdBrowse, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        m_mainSizer->Add(newIdRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);

        // "Update/Reset Fields": the field check list and its two buttons.
        wxStaticBox* fieldsStaticBox = new wxStaticBox(dialog, wxID_ANY, "Update/Reset Fields");
        // The sizer wraps the box made on the line above rather than making its own, so the check
        // list and buttons are built as its children.
        wxStaticBoxSizer* m_updateFieldsSizer = new wxStaticBoxSizer(fieldsStaticBox, wxVERTICAL);
        wxCheckListBox* m_fieldsBox = new wxCheckListBox(fieldsStaticBox, wxID_ANY, wxDefaultPosition,
                                                         wxDefaultSize, wxArrayString(), 0);
        // A 120 px minimum height; the check list has no items to give it a height of its own.
        m_fieldsBox->SetMinSize(wxSize(-1, 120));
        wxButton* selectAll = new wxButton(fieldsStaticBox, wxID_ANY, "Select All");
        wxButton* selectNone = new wxButton(fieldsStaticBox, wxID_ANY, "Select None");
        m_updateFieldsSizer->Add(m_fieldsBox, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
        wxBoxSizer* selectRow = new wxBoxSizer(wxHORIZONTAL);
        // Both buttons have proportion 1, so they split the box's width equally.
        selectRow->Add(selectAll, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
        selectRow->Add(selectNone, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
        m_updateFieldsSizer->Add(selectRow, 0, wxEXPAND, 5);

        // "Update Options": two columns of check boxes, each with a button below.
        wxStaticBox* optionsStaticBox = new wxStaticBox(dialog, wxID_ANY, "Update Options");
        wxStaticBoxSizer* m_updateOptionsSizer = new wxStaticBoxSizer(optionsStaticBox, wxHORIZONTAL);
        // Each option is a check box parented to the options box; they are placed only when added
        // to the two columns below.
        auto option = [&optionsStaticBox](const char* text) {
            return new wxCheckBox(optionsStaticBox, wxID_ANY, text);
        };
        wxCheckBox* removeExtraFields = option("Remove fields if not in library symbol");
        wxCheckBox* resetEmptyFields = option("Reset fields if empty in library symbol");
        wxCheckBox* resetFieldText = option("Update/reset field text");
        wxCheckBox* resetFieldVisibilities = option("Update/reset field visibilities");
        wxCheckBox* resetFieldEffects = option("Update/reset field text sizes and styles");
        wxCheckBox* resetFieldPositions = option("Update/reset field positions");
        wxButton* checkAll = new wxButton(optionsStaticBox, wxID_ANY, "Check All Update Options");
        wxCheckBox* updateShape = option("Update symbol shape and pins");
        updateShape->SetValue(true);
        // These two options are shown checked and cannot be changed by the user.
        updateShape->Enable(false);
        wxCheckBox* updateKeywords = option("Update keywords and footprint filters");
        updateKeywords->SetValue(true);
        updateKeywords->Enable(false);
        wxCheckBox* resetPinTextVisibility = option("Update/reset pin name/number visibilities");
        wxCheckBox* resetAlternates = option("Reset alternate pin functions");
        wxCheckBox* resetAttributes = option("Update/reset symbol attributes");
        wxCheckBox* resetPowerSymbols = option("Reset custom power symbols");
        wxButton* uncheckAll = new wxButton(optionsStaticBox, wxID_ANY, "Uncheck All Update Options");

        wxBoxSizer* bSizer8 = new wxBoxSizer(wxVERTICAL);
        bSizer8->Add(removeExtraFields, 0, wxRIGHT | wxBOTTOM, 5);
        bSizer8->Add(resetEmptyFields, 0, wxRIGHT | wxBOTTOM, 5);
        // A 10 px spacer with proportion 1: any spare height in the left column opens up here,
        // between the first two options and the rest.
        bSizer8->Add(0, 10, 1, wxEXPAND, 5);
        bSizer8->Add(resetFieldText, 0, wxRIGHT | wxBOTTOM, 5);
        bSizer8->Add(resetFieldVisibilities, 0, wxRIGHT | wxBOTTOM, 5);
        bSizer8->Add(resetFieldEffects, 0, wxRIGHT | wxBOTTOM, 5);
        // A 10 px bottom border instead of 5 sets the last option apart from the button below.
        bSizer8->Add(resetFieldPositions, 0, wxRIGHT | wxBOTTOM, 10);
        // wxEXPAND makes the button as wide as the column; its 5 px top border adds to the 10 px
        // above.
        bSizer8->Add(checkAll, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);

        wxBoxSizer* bSizer9 = new wxBoxSizer(wxVERTICAL);
        bSizer9->Add(updateShape, 0, wxRIGHT | wxBOTTOM, 5);
        bSizer9->Add(updateKeywords, 0, wxRIGHT | wxBOTTOM, 5);
        bSizer9->Add(0, 10, 1, wxEXPAND, 5);
        bSizer9->Add(resetPinTextVisibility, 0, wxRIGHT | wxBOTTOM, 5);
        bSizer9->Add(resetAlternates, 0, wxRIGHT | wxBOTTOM, 5);
        // The right column has two stretching spacers, so its spare height is split equally
        // between these two gaps.
        bSizer9->Add(0, 10, 1, wxEXPAND, 5);
        bSizer9->Add(resetAttributes, 0, wxRIGHT | wxBOTTOM, 5);
        bSizer9->Add(resetPowerSymbols, 0, wxRIGHT | wxBOTTOM, 10);
        bSizer9->Add(uncheckAll, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);

        // Both columns have proportion 1; the left one also carries a 10 px right border, so the
        // box's minimum is about twice the larger of left + 10 and right.
        m_updateOptionsSizer->Add(bSizer8, 1, wxEXPAND | wxRIGHT, 10);
        m_updateOptionsSizer->Add(bSizer9, 1, wxEXPAND, 5);

        wxBoxSizer* bSizerUpdate = new wxBoxSizer(wxHORIZONTAL);
        // Proportions 2 and 4 share the width left after the fixed 5 px spacer; the Fields box
        // carries 20 px of horizontal border, the options box 10.
        bSizerUpdate->Add(m_updateFieldsSizer, 2, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
        bSizerUpdate->Add(5, 0, 0, wxEXPAND, 5);
        // For example, a Fields minimum of 180 gives (180 + 20) / 2 = 100 per unit and an options
        // minimum of 430 gives (430 + 10) / 4 = 110, so the row needs about 110 × 6 + 5 = 665.
        bSizerUpdate->Add(m_updateOptionsSizer, 4, wxEXPAND | wxRIGHT | wxTOP, 10);
        // Proportion 0: the two boxes keep their minimum height, and spare dialog height goes to
        // the report panel.
        m_mainSizer->Add(bSizerUpdate, 0, wxEXPAND, 5);

        // "Output Messages": the report view above a strip of message filters.
        wxPanel* m_messagePanel = new wxPanel(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                              wxTAB_TRAVERSAL | wxBORDER_NONE);
        // A 225 px minimum height before the panel is fitted below.
        m_messagePanel->SetMinSize(wxSize(-1, 225));
        wxStaticBox* messagesStaticBox = new wxStaticBox(m_messagePanel, wxID_ANY, "Output Messages");
        wxStaticBoxSizer* messagesSizer = new wxStaticBoxSizer(messagesStaticBox, wxVERTICAL);
        // One column and two rows: the report view above the filter strip.
        wxFlexGridSizer* reportGrid = new wxFlexGridSizer(2, 1, 0, 0);
        reportGrid->AddGrowableCol(0);
        // Row 0 takes all spare height, so the filter strip keeps its minimum under the report
        // view.
        reportGrid->AddGrowableRow(0);
        reportGrid->SetFlexibleDirection(wxBOTH);
        reportGrid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
        wxHtmlWindow* m_htmlView = new wxHtmlWindow(messagesStaticBox, wxID_ANY, wxDefaultPosition,
                                                    wxDefaultSize, wxHW_SCROLLBAR_AUTO, "htmlWindow");
        wxStaticText* showLabel = new wxStaticText(messagesStaticBox, wxID_ANY, "Show:");
        // Each filter check box starts checked.
        auto filter = [&messagesStaticBox](const char* text) {
            wxCheckBox* box = new wxCheckBox(messagesStaticBox, wxID_ANY, text);
            box->SetValue(true);
            return box;
        };
        wxCheckBox* showAll = filter("All");
        wxCheckBox* showErrors = filter("Errors");
        wxCheckBox* showWarnings = filter("Warnings");
        wxCheckBox* showActions = filter("Actions");
        wxCheckBox* showInfos = filter("Infos");
        // Each swatch is a borderless 10 x 10 panel, sized only by its minimum.
        auto swatch = [&messagesStaticBox]() {
            wxPanel* panel = new wxPanel(messagesStaticBox, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxTAB_TRAVERSAL | wxBORDER_NONE);
            panel->SetMinSize(wxSize(10, 10));
            return panel;
        };
        wxPanel* errorsSwatch = swatch();
        wxPanel* warningsSwatch = swatch();
        wxButton* save = new wxButton(messagesStaticBox, wxID_ANY, "Save...");

        wxBoxSizer* bSizerBottom = new wxBoxSizer(wxHORIZONTAL);
        bSizerBottom->Add(showLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxBOTTOM, 2);
        bSizerBottom->Add(showAll, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        bSizerBottom->Add(30, 0, 0, wxEXPAND, 5);
        bSizerBottom->Add(showErrors, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        bSizerBottom->Add(errorsSwatch, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 4);
        bSizerBottom->Add(25, 0, 0, wxEXPAND, 5);
        bSizerBottom->Add(showWarnings, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        bSizerBottom->Add(warningsSwatch, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 4);
        bSizerBottom->Add(25, 0, 0, wxEXPAND, 5);
        bSizerBottom->Add(showActions, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        bSizerBottom->Add(30, 0, 0, wxEXPAND, 5);
        bSizerBottom->Add(showInfos, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        // Proportion 1: this spacer takes the strip's spare width and pushes Save to the right
        // edge.
        bSizerBottom->Add(30, 0, 1, wxEXPAND, 5);
        bSizerBottom->Add(save, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

        // In a flex grid the growable row and column, not the proportion argument, decide how far
        // the report view grows.
        reportGrid->Add(m_htmlView, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
        reportGrid->Add(bSizerBottom, 0, wxEXPAND, 5);
        messagesSizer->Add(reportGrid, 1, wxEXPAND, 5);
        m_messagePanel->SetSizer(messagesSizer);
        m_messagePanel->Layout();
        // Fit sizes the panel to what its sizer needs before the panel is placed in the dialog.
        messagesSizer->Fit(m_messagePanel);
        // The minimum in force when the dialog is fitted.
        m_messagePanel->SetMinSize(wxSize(-1, 200));
        wxBoxSizer* panelHolder = new wxBoxSizer(wxVERTICAL);
        panelHolder->Add(m_messagePanel, 1, wxEXPAND | wxALL, 5);
        // Proportion 1 and the only such item in the main sizer, so the report panel takes all
        // extra height when the dialog is resized.
        m_mainSizer->Add(panelHolder, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);

        wxStdDialogButtonSizer* okCancel = new wxStdDialogButtonSizer();
        okCancel->AddButton(new wxButton(dialog, wxID_OK, ""));
        okCancel->AddButton(new wxButton(dialog, wxID_CANCEL, ""));
        okCancel->Realize();
        // wxEXPAND lets the realized button sizer take the full width of the dialog.
        m_mainSizer->Add(okCancel, 0, wxEXPAND | wxALL, 5);
        dialog->SetSizer(m_mainSizer);
        dialog->Layout();
        // Fit sizes the dialog to the main sizer's minimum, which includes the 200 px panel
        // minimum set above.
        m_mainSizer->Fit(dialog);
        dialog->Show(true);

        // No main loop runs inside OnInit(), so this dispatches nothing ...
        while (Pending())
            Dispatch();
        // ... so let the window manager map and frame the dialog first.
        kit::waitUntilSettled();
        // A second Layout() at the dialog's final size, so the rectangles read below match what is
        // shown.
        dialog->Layout();

        const wxFont font = dialog->GetFont();
        // mb_str(wxConvLibc) converts the face name to the C library's multibyte encoding for the
        // %s format.
        wxPrintf("gtk-font-name sanity (must NOT be Cantarell): %s %gpt\n",
                 (const char*)font.GetFaceName().mb_str(wxConvLibc), font.GetFractionalPointSize());

        wxPrintf("\n=== the dialog ===\n");
        size("dialog GetSize (after Fit)", dialog->GetSize());
        size("dialog GetClientSize", dialog->GetClientSize());
        size("m_mainSizer CalcMin", m_mainSizer->CalcMin());

        wxPrintf("\n=== the five match rows (m_matchSizer) ===\n");
        const char* const rowNames[] = {"m_matchAll", "m_matchBySelection", "m_matchByReference",
                                        "m_matchByValue", "m_matchById"};
        wxRadioButton* const rowRadios[] = {m_matchAll, m_matchBySelection, m_matchByReference,
                                            m_matchByValue, m_matchById};
        // Indexed like the two arrays above; rows 0 and 1 have no entry, so their centre comes
        // from the radio button.
        wxTextCtrl* const rowEntries[] = {nullptr, nullptr, referenceEntry, valueEntry, idEntry};
        // A row's centre is its entry's when it has one; d is the step from the row above.
        int previous = -1;
        for (int row = 0; row < 5; ++row) {
            const wxRect radio = rowRadios[row]->GetRect();
            // Integer halving, for example y = 10, h = 21 gives centre 20.
            int centre = radio.y + radio.height / 2;
            wxPrintf("%-22s radio y=%4d h=%3d centre=%4d", rowNames[row], radio.y, radio.height, centre);
            if (rowEntries[row]) {
                const wxRect entry = rowEntries[row]->GetRect();
                wxPrintf("   entry y=%4d h=%3d centre=%4d", entry.y, entry.height, entry.y + entry.height / 2);
                centre = entry.y + entry.height / 2;
            }
            // The first row has no row above it, since previous starts at -1.
            if (previous >= 0)
                wxPrintf("   d=%d", centre - previous);
            previous = centre;
            wxPrintf("\n");
        }
        size("wxRadioButton GetBestSize", m_matchAll->GetBestSize());
        size("wxTextCtrl GetBestSize", valueEntry->GetBestSize());
        size("wxCheckBox GetBestSize", resetFieldText->GetBestSize());
        size("m_matchSizer CalcMin", m_matchSizer->CalcMin());

        wxPrintf("\n=== the two boxes (bSizerUpdate, proportions 2 and 4) ===\n");
        size("m_updateFieldsSizer CalcMin", m_updateFieldsSizer->CalcMin());
        size("m_updateOptionsSizer CalcMin", m_updateOptionsSizer->CalcMin());
        size("bSizer8 CalcMin (left option column)", bSizer8->CalcMin());
        size("bSizer9 CalcMin (right option column)", bSizer9->CalcMin());
        size("bSizerUpdate CalcMin", bSizerUpdate->CalcMin());
        // GetRect() gives the position relative to the window's parent, so the check list's x is
        // not in the same frame as the two boxes'.
        auto placement = [](const char* label, wxWindow* window) {
            const wxRect rect = window->GetRect();
            wxPrintf("%-46s x=%4d w=%4d\n", label, rect.x, rect.width);
        };
        placement("Update/Reset Fields staticbox", fieldsStaticBox);
        placement("Update Options staticbox", optionsStaticBox);
        placement("m_fieldsBox (checklist)", m_fieldsBox);

        wxPrintf("\n=== the report panel ===\n");
        size("bSizerBottom CalcMin (the Show: strip)", bSizerBottom->CalcMin());
        // The label says m_messagePanel, but the value is its sizer's minimum, without the panel's
        // own minimum size.
        size("m_messagePanel CalcMin", messagesSizer->CalcMin());
        size("Save... button best", save->GetBestSize());
        size("'Show:' static text best", showLabel->GetBestSize());

        wxPrintf("\n=== the fills ===\n");
        say("dialog GetBackgroundColour", dialog->GetBackgroundColour());
        // The check list, text entry and report view are compared with the dialog's own fill and
        // with the three system colours below.
        say("m_fieldsBox GetBackgroundColour", m_fieldsBox->GetBackgroundColour());
        say("wxTextCtrl GetBackgroundColour", valueEntry->GetBackgroundColour());
        say("m_htmlView GetBackgroundColour", m_htmlView->GetBackgroundColour());
        // System colours for list boxes, window interiors and 3D faces, as wxSystemSettings
        // reports them.
        say("wxSYS_COLOUR_LISTBOX", wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
        say("wxSYS_COLOUR_WINDOW", wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        say("wxSYS_COLOUR_3DFACE", wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE));

        // Destroyed at once; nothing is left open when OnInit() returns.
        dialog->Destroy();
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(App)
