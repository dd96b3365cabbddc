// Where the viewer's message panel starts each of its columns (a caption over
// a value), with the desktop's font: once with the six blanks the panel appends
// to every text and once without them.
#include "kit/probe_kit.h"

#include <vector>

// The blanks the message panel appends to each column's text.
static const int PADDING_SPACES = 6;

class Probe : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, -1, "probe", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE, wxFrameNameStr);
        wxPanel* panel = new wxPanel(frame, -1, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER, wxPanelNameStr);
        const wxFont font = panel->GetFont();
        panel->SetFont(font);

        wxSize m_fontSize;
        panel->GetTextExtent("W", &m_fontSize.x, &m_fontSize.y, NULL, NULL, &font);
        const wxString padding(' ', PADDING_SPACES);

        wxPrintf("font          : %s  %dpt\n", font.GetFaceName(), font.GetPointSize());
        wxPrintf("m_fontSize    : %d x %d   (GetTextExtent \"W\")\n", m_fontSize.x, m_fontSize.y);
        wxPrintf("GetCharWidth  : %d\n", panel->GetCharWidth());
        wxPrintf("GetCharHeight : %d\n", panel->GetCharHeight());
        wxPrintf("space         : %d\n", panel->GetTextExtent(" ").x);
        wxPrintf("%d spaces      : %d\n", PADDING_SPACES, panel->GetTextExtent(padding).x);
        wxPrintf("best height   : %d   (DoGetBestSize = 2 * m_fontSize.y)\n", 2 * m_fontSize.y);

        struct Item {
            wxString upper;
            wxString lower;
        };
        const std::vector<Item> items = {
            {"Format", "X1"},
            {"Graphic layer", "1"},
            {"Img Rot.", "0"},
            {"Polarity", "Normal"},
            {"X Justify", "Normal"},
            {"Y Justify", "Normal"},
            {"Image Justify Offset", "X=0.0000 mm Y=0.0000 mm"},
        };
        // A column is as wide as the longer of its two texts; a tie goes to the value.
        auto columnText = [](const Item& item) {
            return item.lower.length() >= item.upper.length() ? item.lower : item.upper;
        };
        // Start of the column and the next start, advancing m_X as the panel does.
        auto place = [&](int& m_X, const wxString& text, int& start, int& meas) {
            if (m_X == 0)
                m_X = m_fontSize.x;  // left margin of the first column
            start = m_X;
            meas = panel->GetTextExtent(text).x;
            m_X += meas + m_fontSize.x;
        };

        wxPrintf("\n%-24s %-24s %5s %5s %5s\n", "upper", "lower", "m_X", "meas", "pitch");
        int m_X = 0;
        for (const Item& item : items) {
            int start = 0, meas = 0;
            place(m_X, columnText(item) + padding, start, meas);
            wxPrintf("%-24s %-24s %5d %5d %5d\n", item.upper, item.lower, start, meas, m_X - start);
        }

        wxPrintf("\nwithout the %d padding spaces:\n", PADDING_SPACES);
        m_X = 0;
        for (const Item& item : items) {
            int start = 0, meas = 0;
            place(m_X, columnText(item), start, meas);
            wxPrintf("%-24s %5d\n", item.upper, start);
        }
        wxPrintf("\n");

        // The frame is never shown; the toolkit deletes it at clean-up.
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(Probe)
