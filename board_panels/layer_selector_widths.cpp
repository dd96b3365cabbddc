// The viewer tool bar's layer selector and layer information field: their
// best, actual and minimum sizes before and after the frame is laid out, and
// the width the information field would be widened to for its longest text.
#include "kit/probe_kit.h"

#include <wx/bmpcbox.h>

#include <cstdio>

static void report(const char* label, wxWindow* window)
{
    const wxSize best = window->GetBestSize();
    const wxSize size = window->GetSize();
    const wxSize min = window->GetMinSize();
    printf("  %-26s best %3d x %-3d   size %3d x %-3d   min %3d x %d\n", label, best.x, best.y,
           size.x, size.y, min.x, min.y);
}

class Probe : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, -1, "probe", wxDefaultPosition, wxSize(900, 200),
                                     wxDEFAULT_FRAME_STYLE, wxFrameNameStr);
        wxPanel* panel = new wxPanel(frame, -1, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER, wxPanelNameStr);
        printf("font: %s\n", (const char*)panel->GetFont().GetNativeFontInfoUserDesc().mb_str());
        printf("GetCharWidth() = %d   GetCharHeight() = %d\n\n", panel->GetCharWidth(),
               panel->GetCharHeight());

        // No sizer: all three controls sit at the panel's origin.
        wxBitmapComboBox* emptySelector =
            new wxBitmapComboBox(panel, -1, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                 nullptr, wxCB_READONLY, wxDefaultValidator, wxBitmapComboBoxNameStr);
        report("layer selector, empty", emptySelector);
        wxBitmapComboBox* oneRowSelector =
            new wxBitmapComboBox(panel, -1, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                 nullptr, wxCB_READONLY, wxDefaultValidator, wxBitmapComboBoxNameStr);
        oneRowSelector->Append("Graphic layer 1", wxBitmapBundle());
        report("layer selector, one row", oneRowSelector);
        wxTextCtrl* info = new wxTextCtrl(panel, -1, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                          wxTE_READONLY, wxDefaultValidator, wxTextCtrlNameStr);
        report("text info, empty", info);

        // The viewer widens the field to the text's extent in its own font plus 10 px.
        const wxString longest = "Drawing layer not in use";
        const wxSize extent = info->GetTextExtent(longest);
        printf("\n  \"%s\"\n", (const char*)longest.mb_str());
        printf("  text extent %d x %d  ->  EnsureTextCtrlWidth would set width %d (text + 10)\n",
               extent.x, extent.y, extent.x + 10);

        frame->Show(true);

        CallAfter([this, emptySelector, info] {
            // The main loop can reach this call before the window manager has
            // mapped and sized the frame; measure the controls as they are shown.
            kit::waitUntilSettled();
            puts("\nafter layout:");
            report("layer selector, empty", emptySelector);
            report("text info, empty", info);
            ExitMainLoop();
        });
        return true;
    }
};

PROBE_TOOLKIT_ENTRY(Probe)
