// Two ways of colouring a tool button's states: the colours the editor's own
// BITMAP_BUTTON derives from the highlight colour, and what the default AUI
// tool-bar art really draws for a check tool in five states, drawn off screen.
#include "kit/probe_kit.h"

#include <wx/aui/aui.h>
#include <wx/dcmemory.h>

#include <cstdio>

// Reads one pixel; x and y must lie inside the image, here 60 x 60.
static void sample(const wxImage& image, const char* label, int x, int y)
{
    printf("  %-28s (%3d,%3d)  #%02x%02x%02x\n", label, x, y, image.GetRed(x, y), image.GetGreen(x, y),
           image.GetBlue(x, y));
}

class Probe : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxSize(400, 120),
                                     wxDEFAULT_FRAME_STYLE);

        const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        printf("wxSYS_COLOUR_BTNFACE    #%02x%02x%02x\n", face.Red(), face.Green(), face.Blue());
        printf("wxSYS_COLOUR_HIGHLIGHT  #%02x%02x%02x\n", highlight.Red(), highlight.Green(), highlight.Blue());

        // Checked and hover use the same lightness, 40, and pressed is darker at 20; any value
        // under 100 darkens the highlight.
        const wxColour checked = highlight.ChangeLightness(40);
        const wxColour hover = highlight.ChangeLightness(40);
        const wxColour pressed = highlight.ChangeLightness(20);
        printf("BITMAP_BUTTON checked   #%02x%02x%02x   (highlight at lightness 40)\n", checked.Red(),
               checked.Green(), checked.Blue());
        printf("BITMAP_BUTTON pressed   #%02x%02x%02x\n", pressed.Red(), pressed.Green(), pressed.Blue());
        printf("BITMAP_BUTTON hover     #%02x%02x%02x\n\n", hover.Red(), hover.Green(), hover.Blue());

        // The art draws on its own here and is attached to no tool bar; the frame is passed only
        // as the window argument.
        wxAuiGenericToolBarArt art;
        puts("wxAuiDefaultToolBarArt::DrawButton, 30x30, sampled mid-button:");

        struct State {
            const char* name;
            int state;
        };
        // Hover + CHECKED combines two flags with |; normal is no flag at all.
        static const State STATES[] = {
            {"normal", 0},
            {"CHECKED", wxAUI_BUTTON_STATE_CHECKED},
            {"hover", wxAUI_BUTTON_STATE_HOVER},
            {"pressed", wxAUI_BUTTON_STATE_PRESSED},
            {"hover + CHECKED", wxAUI_BUTTON_STATE_HOVER | wxAUI_BUTTON_STATE_CHECKED},
        };
        for (const State& each : STATES) {
            // The 60 x 60 bitmap leaves a 10 px margin of face colour around the 30 x 30 button.
            wxBitmap bitmap(60, 60, -1);
            wxMemoryDC dc(bitmap);
            // Filled with the button face, so pixels the art leaves untouched read as the face
            // colour.
            dc.SetBackground(wxBrush(face, wxBRUSHSTYLE_SOLID));
            dc.Clear();

            wxAuiToolBarItem item;
            item.SetKind(wxITEM_CHECK);
            item.SetState(each.state);
            // The rect covers 10 to 39 on both axes, so its centre is 10 + 15 = 25.
            art.DrawButton(dc, frame, item, wxRect(10, 10, 30, 30));

            // The bitmap is released from the DC before it is converted, so the image holds the
            // finished drawing.
            dc.SelectObject(wxNullBitmap);
            // The centre of the 30 x 30 button.
            sample(bitmap.ConvertToImage(), each.name, 25, 25);
        }

        // Returning false after Destroy ends the program without starting the main loop.
        frame->Destroy();
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(Probe)
