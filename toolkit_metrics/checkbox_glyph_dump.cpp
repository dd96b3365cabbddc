// What the native renderer draws for a check box, checked and unchecked, at the
// height of a real wxCheckBox: an ASCII picture of each glyph and its colours.
#include "kit/probe_kit.h"

#include <wx/renderer.h>

#include <map>
#include <string>

static const unsigned MAGENTA = 0xff00ff;

static unsigned packed(const wxImage& image, int x, int y)
{
    return unsigned(image.GetRed(x, y)) << 16 | unsigned(image.GetGreen(x, y)) << 8 |
           unsigned(image.GetBlue(x, y));
}

static void dump(wxWindow* window, int flags, const char* name, int size)
{
    // The glyph sits in a 4-pixel magenta margin, so its own edge shows.
    wxBitmap bitmap(size + 8, size + 8, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(255, 0, 255, 255), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    wxRendererNative::Get().DrawCheckBox(window, dc, wxRect(4, 4, size, size), flags);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();

    std::map<unsigned, int> colourCounts;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            ++colourCounts[packed(image, x, y)];

    wxPrintf("%s (%dpx):\n", name, size);

    // Equal counts keep ascending colour order, as inserted.
    std::multimap<int, unsigned> coloursByCount;
    for (const auto& [colour, count] : colourCounts)
        coloursByCount.insert({count, colour});

    // The most frequent colour other than the margin; a tie goes to the lower colour.
    unsigned ink = 0;
    int inkCount = 0;
    for (const auto& [colour, count] : colourCounts) {
        if (colour == MAGENTA)
            continue;
        if (count > inkCount) {
            ink = colour;
            inkCount = count;
        }
    }

    for (int y = 0; y < image.GetHeight(); ++y) {
        std::string row;
        for (int x = 0; x < image.GetWidth(); ++x) {
            const unsigned colour = packed(image, x, y);
            row += colour == MAGENTA ? '.' : colour == ink ? '#' : '+';
        }
        wxPrintf("   |%s|\n", row.c_str());
    }

    int listed = 0;
    for (auto it = coloursByCount.rbegin(); it != coloursByCount.rend() && listed < 6; ++it, ++listed)
        wxPrintf("   rgb(%3u,%3u,%3u)  x%d\n", it->second >> 16, (it->second >> 8) & 0xff,
                 it->second & 0xff, it->first);
    wxPrintf("\n");
}

class Probe : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, -1, "p", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE, wxFrameNameStr);
        wxCheckBox* checkBox = new wxCheckBox(frame, -1, "", wxDefaultPosition, wxDefaultSize, 0,
                                              wxDefaultValidator, wxCheckBoxNameStr);
        const wxSize best = checkBox->GetBestSize();
        wxPrintf("wxCheckBox best size: %d x %d\n\n", best.x, best.y);

        // The renderer is handed the frame, as the glyph is drawn outside any check box.
        dump(frame, wxCONTROL_CHECKED, "CHECKED", best.y);
        dump(frame, 0, "UNCHECKED", best.y);
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(Probe)
