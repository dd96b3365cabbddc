// The user-interface group of the common preferences panel: option check boxes,
// the icon-theme and toolbar-icon-size radio rows and the dimming-factor field,
// laid out on a hidden panel and measured straight from the sizers.
#include "kit/probe_kit.h"

// One window's rectangle (relative to the panel) and the first row below it.
static void row(const char* label, wxWindow* window)
{
    // GetRect is relative to the parent panel, and GetBottom is the last pixel row, so +1 gives
    // the first row below: y=10, h=20 prints bottom 30.
    const wxRect rect = window->GetRect();
    wxPrintf("%-46s x=%4d y=%4d w=%4d h=%3d  (bottom %d)\n", label, rect.x, rect.y, rect.width,
             rect.height, rect.GetBottom() + 1);
}

class App : public wxApp {
public:
    bool OnInit() override
    {
        // The 700x500 frame is never shown; it only gives the panel a parent.
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxSize(700, 500),
                                     wxDEFAULT_FRAME_STYLE);
        wxPanel* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER);
        wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

        wxBoxSizer* checkColumn = new wxBoxSizer(wxVERTICAL);
        const char* const options[] = {"Show scrollbars in editors",
                                       "Focus follows mouse between schematic and PCB editors",
                                       "Show popup indicator when toggling settings with hotkeys",
                                       "Use alternating row colors in tables"};
        wxCheckBox* optionBoxes[4];
        // No top border, only 5 px at the bottom, so the distance from one box's top to the next
        // is the box height plus 5.
        for (int i = 0; i < 4; ++i) {
            optionBoxes[i] = new wxCheckBox(panel, wxID_ANY, options[i]);
            checkColumn->Add(optionBoxes[i], 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
        }
        top->Add(checkColumn, 0, wxEXPAND, 5);
        // This one sits in the top sizer itself, not in the column.
        wxCheckBox* disableCursors = new wxCheckBox(panel, wxID_ANY, "Disable custom cursors");
        top->Add(disableCursors, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);

        wxBoxSizer* iconThemeRow = new wxBoxSizer(wxHORIZONTAL);
        wxStaticText* iconThemeLabel = new wxStaticText(panel, wxID_ANY, "Icon theme:");
        iconThemeRow->Add(iconThemeLabel, 0, wxALL, 5);
        // wxRB_GROUP starts a new radio group here, and Small starts another below, so the two
        // rows select independently.
        wxRadioButton* light = new wxRadioButton(panel, wxID_ANY, "Light", wxDefaultPosition,
                                                 wxDefaultSize, wxRB_GROUP);
        iconThemeRow->Add(light, 0, wxALL, 5);
        wxRadioButton* dark = new wxRadioButton(panel, wxID_ANY, "Dark");
        iconThemeRow->Add(dark, 0, wxALL, 5);
        wxRadioButton* automatic = new wxRadioButton(panel, wxID_ANY, "Automatic");
        iconThemeRow->Add(automatic, 0, wxALL, 5);
        // The row's own 5 px top border adds to each item's 5 px all-round border, giving 10 px
        // above the radios.
        top->Add(iconThemeRow, 0, wxEXPAND | wxTOP, 5);

        wxBoxSizer* iconSizeRow = new wxBoxSizer(wxHORIZONTAL);
        wxStaticText* iconSizeLabel = new wxStaticText(panel, wxID_ANY, "Toolbar icon size:");
        iconSizeRow->Add(iconSizeLabel, 0, wxALL, 5);
        wxRadioButton* small = new wxRadioButton(panel, wxID_ANY, "Small", wxDefaultPosition,
                                                 wxDefaultSize, wxRB_GROUP);
        iconSizeRow->Add(small, 0, wxALL, 5);
        wxRadioButton* normal = new wxRadioButton(panel, wxID_ANY, "Normal");
        iconSizeRow->Add(normal, 0, wxALL, 5);
        wxRadioButton* large = new wxRadioButton(panel, wxID_ANY, "Large");
        iconSizeRow->Add(large, 0, wxALL, 5);
        top->Add(iconSizeRow, 0, wxEXPAND, 5);

        wxBoxSizer* contrastRow = new wxBoxSizer(wxHORIZONTAL);
        wxStaticText* contrastLabel = new wxStaticText(panel, wxID_ANY, "High-contrast mode dimming factor:");
        contrastRow->Add(contrastLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        wxTextCtrl* field = new wxTextCtrl(panel, wxID_ANY, "80");
        // Wide enough for "XXX.XXX" whatever the value; the height stays as it is.
        field->SetMinSize(wxSize(field->GetTextExtent("XXX.XXX").x, field->GetMinSize().y));
        contrastRow->Add(field, 0, wxALIGN_CENTER_VERTICAL, 5);
        wxStaticText* percent = new wxStaticText(panel, wxID_ANY, "%");
        contrastRow->Add(percent, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        top->Add(contrastRow, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);

        // Every item has proportion 0 and no row stretches its children, so the positions below do
        // not depend on the panel's size; Fit then shrinks the panel to the sizer's minimum.
        panel->SetSizer(top, true);
        panel->Layout();
        top->Fit(panel);

        // Everything is read from the layout just computed; nothing is shown.
        wxPrintf("GUI font: %s\n\n",
                 wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetNativeFontInfoUserDesc());
        row("Show scrollbars in editors", optionBoxes[0]);
        row("Focus follows mouse ...", optionBoxes[1]);
        row("Show popup indicator ...", optionBoxes[2]);
        row("Use alternating row colors in tables", optionBoxes[3]);
        row("Disable custom cursors", disableCursors);
        row("Icon theme: (label)", iconThemeLabel);
        row("  Light", light);
        row("  Dark", dark);
        row("  Automatic", automatic);
        row("Toolbar icon size: (label)", iconSizeLabel);
        row("  Small", small);
        row("  Normal", normal);
        row("  Large", large);
        row("High-contrast ... (label)", contrastLabel);
        row("  field", field);
        row("  %", percent);

        wxPrintf("\nrow pitch (top to top):\n");
        // With the borders above this is the checkbox height plus 5.
        wxPrintf("  checkbox to checkbox      %d\n", optionBoxes[1]->GetRect().y - optionBoxes[0]->GetRect().y);
        // Traced through the borders: the cursor box's height, its 5 px bottom border, the row's 5
        // px top border and Light's 5 px top border.
        wxPrintf("  last checkbox to Icon     %d\n", light->GetRect().y - disableCursors->GetRect().y);
        // The Toolbar row has no border of its own, so this is the tallest Icon theme item plus
        // the 10 px of its top and bottom borders.
        wxPrintf("  Icon theme to Toolbar     %d\n", small->GetRect().y - light->GetRect().y);
        wxPrintf("  Toolbar to High-contrast  %d\n", field->GetRect().y - small->GetRect().y);

        // Gaps count the empty pixel columns between two windows.
        wxPrintf("\nhorizontal:\n");
        // GetRight()+1 is the first column past the label: label at x=5, w=70 ends at 74, so a
        // radio at 85 gives a gap of 10, the two 5 px borders.
        wxPrintf("  Icon theme label right edge -> first radio left   %d\n",
                 light->GetRect().x - (iconThemeLabel->GetRect().GetRight() + 1));
        wxPrintf("  radio to radio (Light right -> Dark left)         %d\n",
                 dark->GetRect().x - (light->GetRect().GetRight() + 1));
        wxPrintf("  Toolbar label right edge -> first radio left      %d\n",
                 small->GetRect().x - (iconSizeLabel->GetRect().GetRight() + 1));
        wxPrintf("  left edge: checkbox %d, Icon theme label %d, Toolbar label %d\n",
                 optionBoxes[0]->GetRect().x, iconThemeLabel->GetRect().x, iconSizeLabel->GetRect().x);
        wxPrintf("  high-contrast field width %d\n", field->GetRect().width);

        frame->Destroy();
        // Returning false ends the application at once, without running an event loop.
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(App)
