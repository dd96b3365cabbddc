// A property grid filled like the symbol properties panel, in a narrow frame:
// its font and row metrics, splitter, colours, row rectangles, and pixels read
// back from the painted grid.
#include "kit/probe_kit.h"

#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

// Prints the label padded to 32 columns, then the colour as HTML hex (or "<invalid>" when IsOk
// fails), then its three channels as decimals.
static void dump(const char* label, const wxColour& colour)
{
    const wxString text = colour.IsOk() ? colour.GetAsString(wxC2S_HTML_SYNTAX) : wxString("<invalid>");
    wxPrintf("%-32s %s  rgb(%d, %d, %d)\n", label, text, int(colour.Red()), int(colour.Green()),
             int(colour.Blue()));
}

// The channels are plain ints rather than bytes so that pixelAt can return -1 for a point outside
// the capture, which no real pixel can equal.
struct Rgb {
    int red, green, blue;
    // Only inequality is defined, since inkScan only needs it; two pixels differ when any one
    // channel differs.
    bool operator!=(const Rgb& other) const
    {
        return red != other.red || green != other.green || blue != other.blue;
    }
};

// A pixel of the captured grid; -1 on every channel outside the capture.
static Rgb pixelAt(const wxImage& image, int x, int y)
{
    // An image that is not OK is the empty one left when the grid had no area, so every lookup
    // then returns the -1 triple.
    if (!image.IsOk() || x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
        return {-1, -1, -1};
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

class Probe : public wxApp {
public:
    bool OnInit() override
    {
        // The 300-pixel width keeps the grid narrow, so the splitter position and the row pixels
        // are measured at a small width.
        wxFrame* frame = new wxFrame(nullptr, -1, "p", wxDefaultPosition, wxSize(300, 700),
                                     wxDEFAULT_FRAME_STYLE, wxFrameNameStr);
        wxPanel* panel = new wxPanel(frame, -1, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER, wxPanelNameStr);
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        wxStaticText* caption = new wxStaticText(panel, -1, "Symbol", wxDefaultPosition,
                                                 wxDefaultSize, 0, wxStaticTextNameStr);
        sizer->Add(caption, 0, wxEXPAND | wxALL, 5);
        wxPropertyGrid* grid = new wxPropertyGrid(panel, -1, wxDefaultPosition, wxDefaultSize, 0,
                                                  wxPropertyGridNameStr);
        // Properties with no value show "<...>"; the null colours leave that text in the grid's
        // normal colours.
        grid->SetUnspecifiedValueAppearance(
            wxPGCell("<...>", wxBitmapBundle(), wxNullColour, wxNullColour));
        grid->SetExtraStyle(wxPG_EX_HELP_AS_TOOLTIPS);
        sizer->Add(grid, 1, wxEXPAND, 5);
        // These two colours come from system settings, and both system values are printed further
        // down, so each can be compared with what the grid reports back.
        grid->SetCellDisabledTextColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        grid->SetCaptionTextColour(wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT));
        // This font is set on the panel, and its face and size are what the "font" line prints;
        // the line height printed beside it comes from the grid.
        const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        panel->SetFont(font);
        panel->SetSizer(sizer, true);
        panel->Layout();

        grid->Append(new wxPropertyCategory("Basic Properties", wxPG_LABEL));
        grid->Append(new wxBoolProperty("Pin numbers", wxPG_LABEL, true));
        grid->Append(new wxBoolProperty("Pin names", wxPG_LABEL, false));
        grid->Append(new wxStringProperty("Position X", wxPG_LABEL, "1900 mils"));
        grid->Append(new wxStringProperty("Position Y", wxPG_LABEL, "4100 mils"));
        // Adding with wxPG_INVALID_VALUE lets each choice take its index as its value: "0" is 0,
        // "90" is 1, "180" is 2 and "270" is 3.
        wxPGChoices orientations;
        for (const char* angle : {"0", "90", "180", "270"})
            orientations.Add(angle, wxPG_INVALID_VALUE);
        // A value of 2 selects the third choice, so the row shows "180".
        grid->Append(new wxEnumProperty("Orientation", wxPG_LABEL, orientations, 2));
        grid->Append(new wxBoolProperty("Mirror X", wxPG_LABEL, false));
        grid->Append(new wxBoolProperty("Mirror Y", wxPG_LABEL, false));
        grid->Append(new wxPropertyCategory("Fields", wxPG_LABEL));
        grid->Append(new wxStringProperty("Reference", wxPG_LABEL, "J1"));
        wxPGProperty* link =
            grid->Append(new wxStringProperty("Library Link", wxPG_LABEL, "Connector:Screw_Terminal"));
        // Read-only, so this row is drawn like a property that cannot be edited.
        link->ChangeFlag(wxPG_PROP_READONLY, true);

        frame->Show(true);
        settle(panel);
        // The splitter is centred only after the frame is shown, so it uses the grid's real width;
        // false stops it from following later resizes.
        grid->CenterSplitter(false);
        settle(panel);

        const wxSize gridSize = grid->GetSize();
        wxPrintf("font                             %s %dpt (%dpx line)\n",
                 (const char*)font.GetFaceName().mb_str(), font.GetPointSize(), grid->GetFontHeight());
        wxPrintf("\n");
        wxPrintf("grid size                        %d x %d\n", gridSize.x, gridSize.y);
        wxPrintf("GetRowHeight()                   %d\n", grid->GetRowHeight());
        wxPrintf("GetVerticalSpacing()             %d\n", grid->GetVerticalSpacing());
        wxPrintf("GetMarginWidth()                 %d\n", grid->GetMarginWidth());
        const int splitter = grid->GetSplitterPosition(0);
        // The fraction is the splitter over the grid's whole width; for example, 145 on a
        // 290-pixel grid prints 0.5000.
        wxPrintf("GetSplitterPosition()            %d  (%.4f of width)\n", splitter,
                 double(splitter) / double(gridSize.x));
        wxPrintf("GetImageSize().x                 %d\n", grid->GetImageSize(NULL, -1).x);
        wxPrintf("caption best height              %d\n", caption->GetBestSize().y);
        wxPrintf("\n");

        dump("GetCaptionBackgroundColour()", grid->GetCaptionBackgroundColour());
        dump("GetCaptionForegroundColour()", grid->GetCaptionForegroundColour());
        dump("GetCellBackgroundColour()", grid->GetCellBackgroundColour());
        dump("GetCellTextColour()", grid->GetCellTextColour());
        dump("GetCellDisabledTextColour()", grid->GetCellDisabledTextColour());
        dump("GetLineColour()", grid->GetLineColour());
        dump("GetMarginColour()", grid->GetMarginColour());
        dump("GetEmptySpaceColour()", grid->GetEmptySpaceColour());
        dump("GetSelectionBackgroundColour()", grid->GetSelectionBackgroundColour());
        dump("GetSelectionForegroundColour()", grid->GetSelectionForegroundColour());
        wxPrintf("\n");

        dump("wxSYS_COLOUR_GRAYTEXT", wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        dump("wxSYS_COLOUR_CAPTIONTEXT", wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT));
        dump("wxSYS_COLOUR_WINDOW", wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        dump("wxSYS_COLOUR_WINDOWTEXT", wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        wxPrintf("\n");

        // Visible iteration includes the two category rows, so they are listed among the
        // properties and tagged.
        for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd(); ++it) {
            wxPGProperty* property = *it;
            // The rectangle runs from the first property given to the second; passing the same one
            // twice gives a single row.
            const wxRect rect = grid->GetPropertyRect(property, property);
            wxPrintf("%-24s y=%-5d h=%-4d %s\n", (const char*)property->GetLabel().mb_str(), rect.y,
                     rect.height, property->IsCategory() ? "[category]" : "");
        }
        wxPrintf("\n");

        // Read back what is painted. A grid without area has nothing to read, and
        // a bitmap of no size is refused by the toolkit: leave the image empty.
        wxImage image;
        if (gridSize.x > 0 && gridSize.y > 0) {
            // Blitting from the grid's client DC copies what is on screen. The bitmap is taken out
            // of the memory DC before being converted to an image.
            wxClientDC screen(grid);
            wxBitmap bitmap(gridSize.x, gridSize.y, -1);
            wxMemoryDC memory;
            memory.SelectObject(bitmap);
            memory.Blit(0, 0, gridSize.x, gridSize.y, &screen, 0, 0, wxCOPY, false);
            memory.SelectObject(wxNullBitmap);
            image = bitmap.ConvertToImage();
        }

        // The pixel at x0 serves as the background. The scan then reports the first and last x in
        // [x0, x1) whose pixel differs from it, or -1..-1 when none do. On an empty image the
        // background is the -1 triple and the loop does not run.
        auto inkScan = [&image](const char* label, int y, int x0, int x1) {
            const Rgb background = pixelAt(image, x0, y);
            int first = -1, last = -1;
            for (int x = x0; x < x1 && x < image.GetWidth(); ++x) {
                if (pixelAt(image, x, y) != background) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
            wxPrintf("%-40s bg=rgb(%d,%d,%d) ink x=%d..%d\n", label, background.red,
                     background.green, background.blue, first, last);
        };
        // The y and x values are fixed pixel positions, and the labels name the rows they are
        // meant to hit. The row rectangles printed above show whether each one lands there.
        inkScan("category row, whole width", 12, 0, gridSize.x);
        inkScan("property label column (Pin numbers)", 37, 0, 150);
        inkScan("property value column (Pin numbers)", 37, 151, gridSize.x);
        inkScan("property value column (Position X)", 87, 151, gridSize.x);
        // Eleven single pixels on the Position X row, around the 150/151 boundary between the
        // label scan and the value scan.
        for (int x = 145; x <= 155; ++x) {
            const Rgb pixel = pixelAt(image, x, 87);
            wxPrintf("  x=%d rgb(%d,%d,%d)\n", x, pixel.red, pixel.green, pixel.blue);
        }

        // OnInit returns false, so the application ends without entering its main loop.
        frame->Close(false);
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(Probe)
