// The toolkit's view of the desktop's look: every system colour, a set of system
// metrics, four system fonts and the character cell that dialog units rest on.
#include "kit/probe_kit.h"

// Prints the toolkit's system look as plain text: each colour in COLOURS, each metric in METRICS,
// four system fonts and a fresh panel's character cell. Each entry pairs a printed label with a
// raw index. That index is cast straight to wxSystemColour, wxSystemMetric or wxSystemFont, so the
// label is right only while the index matches that enum. The tables are printed in their written
// order and are not sorted. The font table is local to OnInit, while the colour and metric tables
// are file statics.
struct Entry {
    const char* name;
    int index;
};

// Indices 20 and 16 appear twice on purpose: once under their 3D name, once
// under their button name.
static const Entry COLOURS[] = {
    {"3DDKSHADOW", 21},
    {"3DFACE / BTNFACE", 15},
    {"3DHIGHLIGHT", 20},
    {"3DLIGHT", 22},
    {"3DSHADOW", 16},
    {"ACTIVEBORDER", 10},
    {"ACTIVECAPTION", 2},
    {"APPWORKSPACE", 12},
    {"BTNHIGHLIGHT", 20},
    {"BTNSHADOW", 16},
    {"BTNTEXT", 18},
    {"CAPTIONTEXT", 9},
    {"DESKTOP", 1},
    {"GRAYTEXT", 17},
    {"HIGHLIGHT", 13},
    {"HIGHLIGHTTEXT", 14},
    {"INACTIVEBORDER", 11},
    {"INACTIVECAPTION", 3},
    {"INACTIVECAPTIONTEXT", 19},
    {"INFOBK", 24},
    {"INFOTEXT", 23},
    {"LISTBOX", 25},
    {"LISTBOXTEXT", 31},
    {"LISTBOXHIGHLIGHTTEXT", 32},
    {"MENU", 4},
    {"MENUBAR", 30},
    {"MENUHILIGHT", 29},
    {"MENUTEXT", 7},
    {"SCROLLBAR", 0},
    {"WINDOW", 5},
    {"WINDOWFRAME", 6},
    {"WINDOWTEXT", 8},
};

static const Entry METRICS[] = {
    {"BORDER_X", 2},
    {"BORDER_Y", 3},
    {"EDGE_X", 10},
    {"EDGE_Y", 11},
    {"HSCROLL_ARROW_X", 12},
    {"HTHUMB_X", 14},
    {"ICON_X", 15},
    {"ICON_Y", 16},
    {"SMALLICON_X", 25},
    {"SMALLICON_Y", 26},
    {"HSCROLL_Y", 27},
    {"VSCROLL_X", 28},
    {"MENU_Y", 33},
    {"CAPTION_Y", 32},
    {"SCREEN_X", 21},
    {"SCREEN_Y", 22},
};

class Probe : public wxApp {
public:
    bool OnInit() override
    {
        wxPrintf("== wxSYS_COLOUR_*\n");
        for (const Entry& entry : COLOURS) {
            const wxColour colour = wxSystemSettings::GetColour(wxSystemColour(entry.index));
            // The suffix stays empty for a fully opaque colour, so only translucent colours get an
            // "a=" field after the rgb part.
            const wxString alpha =
                colour.Alpha() == 255 ? wxString() : wxString::Format("  a=%d", int(colour.Alpha()));
            // The same three channels are printed twice, as a hex triplet and as decimal rgb, both
            // from the unchanged colour.
            wxPrintf("  %-24s #%02x%02x%02x  rgb(%d, %d, %d)%s\n", entry.name,
                     int(colour.Red()), int(colour.Green()), int(colour.Blue()),
                     int(colour.Red()), int(colour.Green()), int(colour.Blue()), alpha);
        }

        wxPrintf("\n== wxSYS_METRIC_*\n");
        for (const Entry& entry : METRICS)
            wxPrintf("  %-24s %d\n", entry.name,
                     wxSystemSettings::GetMetric(wxSystemMetric(entry.index), NULL));

        const Entry fonts[] = {
            {"DEFAULT_GUI_FONT", 17},
            {"SYSTEM_FONT", 13},
            {"ANSI_VAR_FONT", 12},
            {"ANSI_FIXED_FONT", 11},
        };
        wxPrintf("\n== fonts\n");
        for (const Entry& entry : fonts) {
            const wxFont font = wxSystemSettings::GetFont(wxSystemFont(entry.index));
            // The weight is printed as its integer value. The native description comes last
            // because its length varies.
            wxPrintf("  %-20s %s  %dpt  weight %d  %s\n", entry.name,
                     (const char*)font.GetFaceName().mb_str(), font.GetPointSize(),
                     int(font.GetWeight()), (const char*)font.GetNativeFontInfoDesc().mb_str());
        }

        // Never shown nor laid out: the cell comes from the font a new panel gets.
        wxFrame* frame = new wxFrame(nullptr, -1, "probe", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE, wxFrameNameStr);
        wxPanel* panel = new wxPanel(frame, -1, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER, wxPanelNameStr);
        wxPrintf("\n== wxPanel character cell (the dialog-unit base)\n");
        wxPrintf("  GetCharWidth()  %d\n", panel->GetCharWidth());
        wxPrintf("  GetCharHeight() %d\n", panel->GetCharHeight());
        // Converting 100 by 100 dialog units shows the pixel span of a hundred units along each
        // axis, from the same cell printed just above.
        const wxSize hundred = panel->ConvertDialogToPixels(wxSize(100, 100));
        wxPrintf("  ConvertDialogToPixels(100,100) = %d x %d\n", hundred.x, hundred.y);

        // The frame is destroyed before OnInit returns false, so nothing is left open when the
        // application ends without a main loop.
        frame->Destroy();
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(Probe)
