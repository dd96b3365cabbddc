// The 3D motion controller preferences grid: two speed sliders with labels and
// four reverse-direction check boxes in a grid-bag sizer with rows 2 and 6 left
// empty, laid out on a hidden panel and measured straight from the sizers.
#include "kit/probe_kit.h"

#include <wx/gbsizer.h>
#include <wx/slider.h>

class App : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxSize(800, 400),
                                     wxDEFAULT_FRAME_STYLE);
        wxPanel* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER);
        wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
        // The first gap (1) is added between every pair of rows and the second (10) between the
        // label column and the slider column, so each pitch printed below includes one vertical
        // gap of 1 per row boundary it crosses.
        wxGridBagSizer* grid = new wxGridBagSizer(1, 10);

        // Items without a direction flag take no border although one is given.
        wxStaticText* rotationLabel = new wxStaticText(panel, wxID_ANY, "Rotation speed:");
        // The border of 5 here is left out of all the arithmetic below; only wxRIGHT, wxLEFT and
        // wxTOP items in this grid contribute a border.
        grid->Add(rotationLabel, wxGBPosition(0, 0), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL, 5);
        wxSlider* rotationSlider = new wxSlider(panel, wxID_ANY, 5, 1, 10, wxDefaultPosition,
                                                wxDefaultSize, wxSL_HORIZONTAL);
        // wxLEFT | wxRIGHT put 5 px on each side of the slider inside column 1, so its x is 5 past
        // the column start.
        grid->Add(rotationSlider, wxGBPosition(0, 1), wxGBSpan(1, 1),
                  wxEXPAND | wxALIGN_BOTTOM | wxLEFT | wxRIGHT, 5);
        wxCheckBox* reverseRotation = new wxCheckBox(panel, wxID_ANY, "Reverse rotation direction");
        grid->Add(reverseRotation, wxGBPosition(1, 0), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL, 5);
        // Row 2 stays empty.
        wxStaticText* panLabel = new wxStaticText(panel, wxID_ANY, "Pan speed:");
        grid->Add(panLabel, wxGBPosition(3, 0), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL, 5);
        wxSlider* panSlider = new wxSlider(panel, wxID_ANY, 5, 1, 10, wxDefaultPosition,
                                           wxDefaultSize, wxSL_HORIZONTAL);
        grid->Add(panSlider, wxGBPosition(3, 1), wxGBSpan(1, 1),
                  wxEXPAND | wxALIGN_BOTTOM | wxLEFT | wxRIGHT, 5);
        wxCheckBox* reverseVertical = new wxCheckBox(panel, wxID_ANY, "Reverse vertical pan direction");
        grid->Add(reverseVertical, wxGBPosition(4, 0), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL, 5);
        wxCheckBox* reverseHorizontal = new wxCheckBox(panel, wxID_ANY, "Reverse horizontal pan direction");
        // The only item with a top border, so the vertical to horizontal pitch carries 3 px more
        // than the other check-box pitches.
        grid->Add(reverseHorizontal, wxGBPosition(5, 0), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL | wxTOP, 3);
        // Row 6 stays empty.
        wxCheckBox* reverseZoom = new wxCheckBox(panel, wxID_ANY, "Reverse zoom direction");
        grid->Add(reverseZoom, wxGBPosition(7, 0), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL, 5);

        // The 10 px left border shifts every x in the grid, so all rectangles printed below are
        // relative to the panel with that offset included.
        top->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
        panel->SetSizer(top, true);
        // Layout places the children at the panel's current size, then Fit shrinks the panel to
        // the sizer's minimum; the rectangles are read only after both steps.
        panel->Layout();
        top->Fit(panel);

        // Everything is read from the layout just computed; nothing is shown.
        auto rect = [](const char* label, wxWindow* window) {
            // GetRect gives position relative to the parent panel, not the screen.
            const wxRect r = window->GetRect();
            wxPrintf("%-34s x=%3d y=%3d w=%3d h=%2d\n", label, r.x, r.y, r.width, r.height);
        };
        rect("Rotation speed: (label)", rotationLabel);
        rect("  rotation slider", rotationSlider);
        rect("Reverse rotation direction", reverseRotation);
        rect("Pan speed: (label)", panLabel);
        rect("  pan slider", panSlider);
        rect("Reverse vertical pan direction", reverseVertical);
        rect("Reverse horizontal pan direction", reverseHorizontal);
        rect("Reverse zoom direction", reverseZoom);

        // The slider rows are measured on their sliders, not on their labels.
        const int rotationY = rotationSlider->GetRect().y;
        const int reverseRotationY = reverseRotation->GetRect().y;
        const int panY = panSlider->GetRect().y;
        const int verticalY = reverseVertical->GetRect().y;
        const int horizontalY = reverseHorizontal->GetRect().y;
        const int zoomY = reverseZoom->GetRect().y;
        wxPrintf("\npitch (top to top):\n");
        wxPrintf("  rotation row -> reverse rotation   %d\n", reverseRotationY - rotationY);
        // This pitch spans row 1, the empty row 2 and two gaps of 1, so it shows how much height
        // an empty grid-bag row is given.
        wxPrintf("  reverse rotation -> pan row (EMPTY row 2 between)  %d\n", panY - reverseRotationY);
        wxPrintf("  pan row -> reverse vertical        %d\n", verticalY - panY);
        wxPrintf("  reverse vertical -> horizontal     %d\n", horizontalY - verticalY);
        wxPrintf("  horizontal -> zoom (EMPTY row 6)   %d\n", zoomY - horizontalY);
        // The slider's x is 10 (top border) + column 0 width + 10 (gap) + 5 (slider's left
        // border), so for a 100 px label column it prints 125.
        wxPrintf("  label column width                 %d\n", rotationSlider->GetRect().x);

        frame->Destroy();
        // Returning false from OnInit makes the application exit without entering its main loop,
        // so the printed readings are the whole output.
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(App)
