// How the AUI tool bar copes with a vertical bar holding more tools than fit:
// 40 tools squeezed to 40 x 200 pixels. Prints the art's element sizes, how many
// tools stay inside the bar, and the overflow button as drawn, normal and hover.
#include "kit/probe_kit.h"

#include <wx/aui/aui.h>
#include <wx/dcmemory.h>

#include <cstdio>

// Draws the overflow button on magenta and prints one character per pixel:
// "." untouched background, "#" dark, "+" mid, " " light.
static void dumpGlyph(wxAuiToolBarArt* art, wxWindow* window, int width, int height, bool hover)
{
    wxBitmap bitmap(width, height, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(255, 0, 255), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    art->DrawOverflowButton(dc, window, wxRect(0, 0, width, height),
                            hover ? wxAUI_BUTTON_STATE_HOVER : wxAUI_BUTTON_STATE_NORMAL);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();

    wxPrintf("  overflow button %dx%d%s:\n", width, height, hover ? " (hover)" : "");
    for (int y = 0; y < image.GetHeight(); ++y) {
        wxString row = "    ";
        for (int x = 0; x < image.GetWidth(); ++x) {
            const int red = image.GetRed(x, y);
            const int green = image.GetGreen(x, y);
            const int blue = image.GetBlue(x, y);
            const int sum = red + green + blue;
            if (red == 255 && green == 0 && blue == 255)
                row += '.';
            else if (sum <= 199)
                row += '#';
            else if (sum <= 600)
                row += '+';
            else
                row += ' ';
        }
        wxPrintf("%s\n", row);
    }
}

class App : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxSize(400, 300),
                                     wxDEFAULT_FRAME_STYLE);
        wxAuiToolBar* bar = new wxAuiToolBar(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                             wxAUI_TB_VERTICAL);
        wxBitmap bitmap(24, 24, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxLIGHT_GREY_BRUSH);
            dc.Clear();
        }

        for (int n = 0; n < 40; ++n)
            bar->AddTool(1000 + n, wxString::Format("tool %d", n), bitmap,
                         wxString::Format("Tool number %d\tCtrl+%d", n, n), wxITEM_NORMAL);
        bar->Realize();
        bar->SetSize(wxSize(40, 200));

        wxAuiToolBarArt* art = bar->GetArtProvider();
        const int overflowSize = art->GetElementSize(wxAUI_TBART_OVERFLOW_SIZE);
        wxPrintf("wxWidgets %d.%d.%d\n", wxMAJOR_VERSION, wxMINOR_VERSION, wxRELEASE_NUMBER);
        wxPrintf("OVERFLOW_SIZE      = %d\n", overflowSize);
        wxPrintf("SEPARATOR_SIZE     = %d\n", art->GetElementSize(wxAUI_TBART_SEPARATOR_SIZE));
        wxPrintf("GRIPPER_SIZE       = %d\n", art->GetElementSize(wxAUI_TBART_GRIPPER_SIZE));
        wxPrintf("tool packing/border= %d / %d\n", bar->GetToolPacking(), bar->GetToolBorderPadding());
        wxPrintf("GetToolBarFits()   = %d\n", bar->GetToolBarFits() ? 1 : 0);
        wxPrintf("toolbar size       = %d x %d\n", bar->GetSize().x, bar->GetSize().y);
        const wxRect oneTool = bar->GetToolRect(1000);
        wxPrintf("one tool rect      = %d x %d\n", oneTool.width, oneTool.height);

        // A tool is inside when it has a height and ends within the bar.
        int inside = 0;
        for (int n = 0; n < 40; ++n) {
            const wxRect rect = bar->GetToolRect(1000 + n);
            if (rect.height > 0 && rect.GetBottom() <= bar->GetSize().y)
                ++inside;
        }
        wxPrintf("tools inside the bar = %d of 40\n", inside);

        dumpGlyph(art, bar, overflowSize, 24, false);
        dumpGlyph(art, bar, overflowSize, 24, true);

        kit::hardExit();
    }
};

PROBE_TOOLKIT_ENTRY(App)
