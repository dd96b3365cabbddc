// How the HTML renderer lays out the chooser's details page: line tops and their
// pitch, every word cell, the field table's columns and row pitch, two painted
// pixels of an offscreen render, and the colours the details pane feeds its pages.
#include "kit/probe_kit.h"

#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

// The page has the shape of a details pane: a bold name, a description line, a keywords line and a
// horizontal rule, then a three-row table without borders that pairs bold field names with values.
// Two of the value cells are empty, so "J" is the only word that shows where the second column
// starts.
static const char PAGE[] =
    "<b>Screw_Terminal_01x01</b><br>Generic screw terminal, single row, 01x01, script generated "
    "(nerix-library-utils/schlib/autogen/connector/)<br>Keywords: screw terminal<hr>"
    "<table border=0><tr><td><b>Reference</b></td><td>J</td></tr>"
    "<tr><td><b>Footprint</b></td><td></td></tr>"
    "<tr><td><b>Datasheet</b></td><td></td></tr></table>";

// Tops of the drawn (non-container, non-empty) cells, in page coordinates.
static void walk(wxHtmlCell* cell, int y0, std::vector<int>& tops)
{
    for (; cell; cell = cell->GetNext()) {
        // A cell's position is relative to its parent container, so each recursion passes y0 plus
        // this container's own y. Absolute page y therefore builds up level by level down the
        // tree.
        if (wxDynamicCast(cell, wxHtmlContainerCell)) {
            walk(cell->GetFirstChild(), y0 + cell->GetPosY(), tops);
        } else if (cell->GetHeight() >= 1 && cell->GetWidth() >= 1) {
            // Leaves with no width or no height are skipped, so empty table cells and breaks add
            // no tops of their own. The several words that share a line each push the same top,
            // and the caller removes those duplicates.
            tops.push_back(y0 + cell->GetPosY());
        }
    }
}

// One leaf cell in page coordinates. x and y are added up through every enclosing container, and w
// and h are the cell's own size. text holds the word for a word cell, or the class name in angle
// brackets for any other leaf.
struct Box {
    int x;
    int y;
    int w;
    int h;
    wxString text;
};

// Every word cell, and every other leaf cell of some height, in document order.
static void walkBoxes(wxHtmlCell* cell, int x0, int y0, std::vector<Box>& boxes)
{
    for (; cell; cell = cell->GetNext()) {
        // Both coordinates are computed before the type test. A container passes them down as its
        // children's origin, and a leaf records them in its box.
        const int x = x0 + cell->GetPosX();
        const int y = y0 + cell->GetPosY();
        if (wxDynamicCast(cell, wxHtmlContainerCell)) {
            walkBoxes(cell->GetFirstChild(), x, y, boxes);
        } else if (wxDynamicCast(cell, wxHtmlWordCell)) {
            // With no selection passed, ConvertToText returns the whole word, and the table search
            // below compares that text with the field labels.
            boxes.push_back({x, y, cell->GetWidth(), cell->GetHeight(), cell->ConvertToText(nullptr)});
        } else if (cell->GetHeight() > 0) {
            boxes.push_back({x, y, cell->GetWidth(), cell->GetHeight(),
                             wxString::Format("<%s>", cell->GetClassInfo()->GetClassName())});
        }
    }
}

class Probe : public wxApp {
public:
    // Builds the dialog, loads the page, waits for layout, then prints everything from the
    // laid-out cell tree and an offscreen render of it. Returning false ends the program after
    // printing instead of entering the main loop.
    bool OnInit() override
    {
        wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "Choose Symbol", wxDefaultPosition,
                                        wxSize(700, 500), wxDEFAULT_DIALOG_STYLE);
        wxHtmlWindow* html = new wxHtmlWindow(dialog, wxID_ANY, wxDefaultPosition, wxSize(520, 300),
                                              wxHW_SCROLLBAR_AUTO, "htmlWindow");

        // These are read before SetPage, so they describe the window's own font, not the fonts
        // chosen by the page's markup.
        const int charHeight = html->GetCharHeight();
        const wxFont font = html->GetFont();
        printf("window font          %s %g pt, char height %d\n",
               (const char*)font.GetFaceName().utf8_str(), font.GetFractionalPointSize(), charHeight);

        html->SetPage(wxString::FromUTF8(PAGE));

        dialog->Show(true);
        html->Layout();
        wxYield();
        // One yield can end before the dialog is mapped and the page laid out
        // again at its final size.
        kit::waitUntilSettled();

        // The root is null when no page has been parsed, so every use below is guarded.
        wxHtmlContainerCell* root = html->GetInternalRepresentation();

        std::vector<int> tops;
        if (root)
            walk(root->GetFirstChild(), 0, tops);
        // Each line holds several cells with the same top. Sorting and then std::unique keeps one
        // top per line: 0,0,17,17,34 becomes 0,17,34.
        std::sort(tops.begin(), tops.end());
        tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
        printf("line tops:");
        for (int top : tops)
            printf(" %d", top);
        printf("\n");
        // Each difference between neighbouring tops is one line pitch. For the tops 0,17,34 this
        // prints 17 twice.
        for (size_t i = 1; i < tops.size(); ++i)
            printf("  delta %zu->%zu   %d\n", i - 1, i, tops[i] - tops[i - 1]);

        std::vector<Box> boxes;
        if (root)
            walkBoxes(root->GetFirstChild(), 0, 0, boxes);
        puts("\nword cells (x, y, w, h):");
        for (const Box& box : boxes)
            printf("  %-28s x %3d  y %3d  w %3d  h %2d\n", (const char*)box.text.utf8_str(), box.x,
                   box.y, box.w, box.h);

        // The bold labels mark the table's first column, "J" its second.
        int labelX = -1;
        int valueX = -1;
        std::vector<int> rowY;
        // labelX keeps the x of the first label found. rowY receives the y of every label, which
        // gives one entry per table row in document order.
        for (const Box& box : boxes) {
            if (box.text == "Reference" || box.text == "Footprint" || box.text == "Datasheet") {
                if (labelX < 0)
                    labelX = box.x;
                rowY.push_back(box.y);
            } else if (box.text == "J" && valueX < 0) {
                valueX = box.x;
            }
        }
        // A label or "J" that is not found leaves its x at -1, and the gap is still printed from
        // that value.
        printf("\ntable: label column x %d, value column x %d, gap %d px\n", labelX, valueX,
               valueX - labelX);
        for (size_t i = 1; i < rowY.size(); ++i)
            printf("  row pitch %zu->%zu   %d\n", i - 1, i, rowY[i] - rowY[i - 1]);

        // Render the cell tree offscreen, on the window's own background.
        wxBitmap bitmap(520, 300, -1);
        // The bitmap has the size the window was created with, so the render covers the same area
        // as the window.
        wxMemoryDC dc(bitmap);
        // Every pixel the cells leave unpainted reads back as the window's background colour.
        dc.SetBackground(wxBrush(html->GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
        dc.Clear();
        // The default rendering style takes its colours from the html window it is given.
        wxDefaultHtmlRenderingStyle style(html);
        wxHtmlRenderingInfo info;
        info.SetStyle(&style);
        // Drawing at offset 0,0 with a view from 0 to INT_MAX renders every cell, whatever its
        // vertical position.
        if (root)
            root->Draw(dc, 0, 0, 0, INT_MAX, info);
        // The bitmap is deselected from the DC before ConvertToImage, so the image holds
        // everything drawn into it.
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        // No bounds check is made, so x and y must stay inside the 520x300 bitmap.
        auto pixel = [&image](int x, int y) {
            printf("  pixel (%d,%d)  #%02x%02x%02x\n", x, y, image.GetRed(x, y),
                   image.GetGreen(x, y), image.GetBlue(x, y));
        };
        puts("\npainted:");
        pixel(200, 115);
        pixel(200, 110);

        // The three colours are read from system settings, not from the window, and are printed in
        // #rrggbb form.
        printf("\nHTML_WINDOW::SetPage's colours: text %s  bgcolor %s  link %s\n",
               (const char*)wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)
                   .GetAsString(wxC2S_HTML_SYNTAX).utf8_str(),
               (const char*)wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)
                   .GetAsString(wxC2S_HTML_SYNTAX).utf8_str(),
               (const char*)wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT)
                   .GetAsString(wxC2S_HTML_SYNTAX).utf8_str());

        // Destroy is called before returning false, so the dialog does not outlive OnInit.
        dialog->Destroy();
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(Probe)
