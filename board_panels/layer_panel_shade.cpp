// The background a panel nested in a panel (the board editor's layers panel)
// receives from the toolkit, and its 110 % lightened shade, next to the same
// two values for the system button face.
#include "kit/probe_kit.h"

static void say(const char* label, const wxColour& colour)
{
    wxPrintf("%-38s rgb(%3d, %3d, %3d)  %s\n", label, (int)colour.Red(), (int)colour.Green(),
             (int)colour.Blue(), colour.GetAsString(wxC2S_HTML_SYNTAX));
}

class App : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, -1, "probe", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE, wxFrameNameStr);
        wxPanel* outer = new wxPanel(frame, -1, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER, wxPanelNameStr);
        wxPanel* panelLayers = new wxPanel(outer, -1, wxDefaultPosition, wxDefaultSize,
                                           wxTAB_TRAVERSAL | wxNO_BORDER, wxPanelNameStr);
        frame->Show(true);

        // No main loop runs yet, so this dispatches nothing; the bounded wait
        // lets the shown frame settle before the colour is read.
        while (Pending())
            Dispatch();
        kit::waitUntilSettled();

        const wxColour background = panelLayers->GetBackgroundColour();
        say("m_panelLayers GetBackgroundColour", background);
        say("  .ChangeLightness( 110 )", background.ChangeLightness(110));
        say("wxSYS_COLOUR_BTNFACE", wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        say("  .ChangeLightness( 110 )",
            wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE).ChangeLightness(110));

        frame->Destroy();
        return false;
    }
};

PROBE_DIRECT_ENTRY(App)
