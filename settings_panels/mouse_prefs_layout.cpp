// The mouse preferences panel: pan and zoom options, drag gestures and the
// scroll-gesture grid, laid out on a hidden panel and measured straight from
// the sizers.
#include "kit/probe_kit.h"

#include <wx/gbsizer.h>
#include <wx/slider.h>

class App : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxSize(900, 400),
                                     wxDEFAULT_FRAME_STYLE);
        wxPanel* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER);
        wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

        // Pan and zoom.
        wxGridBagSizer* panZoom = new wxGridBagSizer(0, 0);
        wxCheckBox* centerWarp = new wxCheckBox(panel, wxID_ANY, "Center and warp cursor on zoom");
        // wxALL 5 gives row 0 a height of the taller check box plus 10, e.g. 20 + 10 = 30, which
        // is the row0->row1 pitch printed later.
        panZoom->Add(centerWarp, wxGBPosition(0, 0), wxGBSpan(1, 1), wxALL, 5);
        // A 30 x 0 spacer at cell (0, 1) keeps column 1 at least 30 wide and adds no height to row
        // 0.
        panZoom->Add(30, 0, wxGBPosition(0, 1), wxGBSpan(1, 1), wxEXPAND, 5);
        wxCheckBox* autoPan = new wxCheckBox(panel, wxID_ANY, "Automatically pan while moving object");
        panZoom->Add(autoPan, wxGBPosition(0, 2), wxGBSpan(1, 1), wxALL, 5);
        wxCheckBox* zoomAccel = new wxCheckBox(panel, wxID_ANY, "Use zoom acceleration");
        // Spanning all three columns keeps this check box from widening column 0; with no top
        // border it starts right under row 0's bottom border.
        panZoom->Add(zoomAccel, wxGBPosition(1, 0), wxGBSpan(1, 3), wxLEFT | wxRIGHT | wxBOTTOM, 5);

        wxBoxSizer* zoomSpeedRow = new wxBoxSizer(wxHORIZONTAL);
        wxStaticText* zoomSpeedLabel = new wxStaticText(panel, wxID_ANY, "Zoom speed:");
        // The 8 px on each side of the label is part of the horizontal offset of the slider within
        // the row.
        zoomSpeedRow->Add(zoomSpeedLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
        wxSlider* zoomSlider = new wxSlider(panel, wxID_ANY, 5, 1, 10, wxDefaultPosition,
                                            wxDefaultSize, wxSL_HORIZONTAL);
        // Border 0: the direction flags take no room.
        zoomSpeedRow->Add(zoomSlider, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 0);
        wxCheckBox* automatic = new wxCheckBox(panel, wxID_ANY, "Automatic");
        // In this horizontal box each item's proportion is 0, so the row's minimum width is label
        // + 16 + slider best width + check box + 20.
        zoomSpeedRow->Add(automatic, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 10);
        // Only this row and the centre/warp check box sit in column 0, so the wider of them sets
        // the column's width.
        panZoom->Add(zoomSpeedRow, wxGBPosition(2, 0), wxGBSpan(1, 1), wxEXPAND | wxTOP | wxBOTTOM, 5);

        wxBoxSizer* autoPanSpeedRow = new wxBoxSizer(wxHORIZONTAL);
        wxStaticText* autoPanSpeedLabel = new wxStaticText(panel, wxID_ANY, "Auto pan speed:");
        autoPanSpeedRow->Add(autoPanSpeedLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
        wxSlider* autoPanSlider = new wxSlider(panel, wxID_ANY, 5, 1, 10, wxDefaultPosition,
                                               wxDefaultSize, wxSL_HORIZONTAL);
        // Same slider setup as the zoom row, but without an Automatic check box after it.
        autoPanSpeedRow->Add(autoPanSlider, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 0);
        // Cell 2, 1 stays empty.
        panZoom->Add(autoPanSpeedRow, wxGBPosition(2, 2), wxGBSpan(1, 1), wxEXPAND | wxTOP | wxBOTTOM, 5);
        // With proportion 1 and wxEXPAND the pan/zoom grid receives a share of any extra height of
        // the top sizer, as does the drag grid below.
        top->Add(panZoom, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);

        // Drag gestures: label, choice and a stretching spacer per row.
        const wxString leftDrag[] = {"Draw selection rectangle",
                                     "Drag selected objects; otherwise draw selection rectangle",
                                     "Drag any object (selected or not)"};
        const wxString otherDrag[] = {"Pan", "Zoom", "None"};
        const wxString panKey[] = {"None", "Alt", "Ctrl", "Shift"};
        // WXSIZEOF gives the element count of each C array, so each wxArrayString copies exactly
        // its array's entries.
        const wxArrayString leftChoices(WXSIZEOF(leftDrag), leftDrag);
        const wxArrayString otherChoices(WXSIZEOF(otherDrag), otherDrag);
        const wxArrayString panKeyChoices(WXSIZEOF(panKey), panKey);
        struct DragRow {
            const char* label;
            // Only a reference is held; the three arrays above are declared earlier in the same
            // scope and so outlive dragRows. Middle and right drag share one array.
            const wxArrayString& choices;
        };
        const DragRow dragRows[] = {{"Left button drag:", leftChoices},
                                    {"Middle button drag:", otherChoices},
                                    {"Right button drag:", otherChoices},
                                    {"Pan on mouse movement with key:", panKeyChoices}};

        // Zero rows lets the flex grid add rows as items come, three columns per row, with gaps of
        // 5 both ways.
        wxFlexGridSizer* drag = new wxFlexGridSizer(0, 3, 5, 5);
        wxChoice* dragChoices[4];
        for (int row = 0; row < 4; ++row) {
            wxStaticText* label = new wxStaticText(panel, wxID_ANY, dragRows[row].label);
            drag->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxBOTTOM, 5);
            wxChoice* choice = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                            dragRows[row].choices, 0);
            // Each choice starts on its first entry, so the visible text of the left-drag choice
            // is its first option.
            choice->SetSelection(0);
            drag->Add(choice, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
            // The 0 x 0 spacer fills the third column so each row has exactly three cells and the
            // next label starts a new row.
            drag->Add(0, 0, 1, wxEXPAND, 5);
            dragChoices[row] = choice;
        }
        top->Add(drag, 1, wxEXPAND | wxALL, 5);

        // Scroll gestures: a heading row, then one row of modifier radios per action.
        wxFlexGridSizer* scroll = new wxFlexGridSizer(0, 6, 8, 0);
        // Empty corner cell above the action labels; with four headings and one more empty cell
        // the heading row has six cells, matching the six columns.
        scroll->Add(new wxStaticText(panel, wxID_ANY, ""), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxTOP, 5);
        wxStaticText* noModifierHeading = nullptr;
        for (const char* heading : {"--", "Ctrl", "Shift", "Alt"}) {
            wxStaticText* text = new wxStaticText(panel, wxID_ANY, heading);
            scroll->Add(text, 0, wxALIGN_CENTER | wxTOP, 5);
            // Only the first heading, "--", is kept; its rectangle is the reference for the
            // heading-to-row pitch.
            if (!noModifierHeading)
                noModifierHeading = text;
        }
        scroll->Add(new wxStaticText(panel, wxID_ANY, ""), 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 5);

        const char* const actions[] = {"Zoom:", "Pan up/down:", "Pan left/right:"};
        wxStaticText* actionLabels[3];
        wxRadioButton* firstRadios[3];
        for (int row = 0; row < 3; ++row) {
            actionLabels[row] = new wxStaticText(panel, wxID_ANY, actions[row]);
            scroll->Add(actionLabels[row], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
            for (int modifier = 0; modifier < 4; ++modifier) {
                wxRadioButton* radio = new wxRadioButton(panel, wxID_ANY, "", wxDefaultPosition,
                                                         wxDefaultSize, modifier == 0 ? wxRB_GROUP : 0);
                scroll->Add(radio, 0, wxALIGN_CENTER, 5);
                if (modifier == 0)
                    firstRadios[row] = radio;
            }
            // The pan up/down row gets an empty text where the other rows have a Reverse check
            // box, keeping every row at six cells.
            if (row == 1)
                scroll->Add(new wxStaticText(panel, wxID_ANY, ""), 0, wxALL, 5);
            else
                scroll->Add(new wxCheckBox(panel, wxID_ANY, "Reverse"), 0, wxLEFT | wxRIGHT, 5);
        }
        // Proportion 0 means the scroll grid keeps its minimum height; 24 px indents it on both
        // sides.
        top->Add(scroll, 0, wxLEFT | wxRIGHT, 24);

        panel->SetSizer(top, true);
        panel->Layout();
        top->Fit(panel);

        // Everything is read from the layout just computed; nothing is shown.
        const wxRect slider = zoomSlider->GetRect();
        // The slider was added with proportion 0, so its width is its best width, while wxEXPAND
        // in the horizontal row stretches its height to the row's height; printing both sizes
        // shows that difference.
        const wxSize sliderBest = zoomSlider->GetBestSize();
        wxPrintf("zoom slider    %d x %d   (best %d x %d)\n", slider.width, slider.height,
                 sliderBest.x, sliderBest.y);
        wxPrintf("\"Zoom speed:\"   label %d wide\n", zoomSpeedLabel->GetRect().width);
        for (int row = 0; row < 4; ++row) {
            const wxRect choice = dragChoices[row]->GetRect();
            wxPrintf("choice %d       x=%3d y=%3d w=%3d h=%d\n", row, choice.x, choice.y,
                     choice.width, choice.height);
        }

        const wxRect centerWarpRect = centerWarp->GetRect();
        const wxRect autoPanRect = autoPan->GetRect();
        const int zoomAccelY = zoomAccel->GetRect().y;
        const int zoomSpeedLabelY = zoomSpeedLabel->GetRect().y;
        const wxRect autoPanSpeedRect = autoPanSpeedLabel->GetRect();
        wxPrintf("\nPan and Zoom rows (top of each control):\n");
        wxPrintf("  Center and warp      y=%3d h=%d\n", centerWarpRect.y, centerWarpRect.height);
        wxPrintf("  Automatically pan    y=%3d x=%3d\n", autoPanRect.y, autoPanRect.x);
        wxPrintf("  Use zoom accel       y=%3d\n", zoomAccelY);
        wxPrintf("  Zoom speed: label    y=%3d   slider y=%3d\n", zoomSpeedLabelY, slider.y);
        wxPrintf("  Auto pan speed lbl   y=%3d x=%3d\n", autoPanSpeedRect.y, autoPanSpeedRect.x);
        // The second pitch is the accel check box height, its 5 px bottom border, the zoom row's 5
        // px top border and the label's centring offset inside the row.
        wxPrintf("  pitch: row0->row1 %d, row1->row2 %d\n", zoomAccelY - centerWarpRect.y,
                 zoomSpeedLabelY - zoomAccelY);

        // With the choice as the tallest item in its row, the pitch is choice height + 5 (bottom
        // border) + 5 (vertical gap), e.g. 30 + 10 = 40.
        wxPrintf("\nDrag Gestures pitch: %d\n",
                 dragChoices[1]->GetRect().y - dragChoices[0]->GetRect().y);

        const wxRect heading = noModifierHeading->GetRect();
        wxPrintf("\nScroll grid:\n");
        wxPrintf("  headings y=%3d h=%d\n", heading.y, heading.height);
        int radioY[3];
        for (int row = 0; row < 3; ++row) {
            const wxRect radio = firstRadios[row]->GetRect();
            radioY[row] = radio.y;
            wxPrintf("  %-16s y=%3d  radio y=%3d h=%d\n", actions[row], actionLabels[row]->GetRect().y,
                     radio.y, radio.height);
        }
        // Each pitch includes the scroll grid's vertical gap of 8, e.g. a 20 px radio row gives a
        // row-to-row pitch of 28.
        wxPrintf("  pitch: head->row0 %d, row0->row1 %d, row1->row2 %d\n", radioY[0] - heading.y,
                 radioY[1] - radioY[0], radioY[2] - radioY[1]);

        frame->Destroy();
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(App)
