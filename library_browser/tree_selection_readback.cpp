// What GTK makes of the library tree's rows: the row height the tree asks for,
// the tree view's row geometry, the theme's colours for normal, selected and
// inactive-selected rows, and, read back from the X server, a vertical cut
// through the control and the selected row's highlight band.
#include "kit/probe_kit.h"

#include <wx/dataview.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using kit::channel;
using kit::draining::pump;
using kit::widgetOrigin;

// The tree's cell renderer: one line of text on the row's background.
class LibTreeRenderer : public wxDataViewCustomRenderer {
public:
    ~LibTreeRenderer() override = default;

    bool SetValue(const wxVariant& variant) override
    {
        // The variant's string is stored for Render and GetSize.
        value = variant.GetString();
        return true;
    }

    bool GetValue(wxVariant& variant) const override
    {
        variant = value;
        return true;
    }

    bool Render(wxRect rect, wxDC* dc, int state) override
    {
        RenderBackground(dc, rect);
        // Deflate(1) removes one pixel on each side, so the text sits inside the background that
        // was painted.
        rect.Deflate(1);
        RenderText(value, 0, rect, dc, state);
        return true;
    }

    wxSize GetSize() const override
    {
        // The width is the owning column's width. The height is the text height plus 2, matching
        // the pixel that Deflate takes from the top and the bottom.
        wxSize size(GetOwner()->GetWidth(), GetTextExtent(value).y + 2);
        // IncTo keeps the size at least 1x1, for example when the column's width is zero.
        size.IncTo(wxSize(1, 1));
        return size;
    }

private:
    wxString value;
};

// Foreground and background the theme gives the context in `state`.
static void styleColour(GtkStyleContext* context, GtkStateFlags state, const char* label)
{
    // save and restore wrap the state change, so the widget's context is back in its own state
    // after the query.
    gtk_style_context_save(context);
    gtk_style_context_set_state(context, state);
    GdkRGBA foreground;
    gtk_style_context_get_color(context, state, &foreground);
    GdkRGBA* background = nullptr;
    // background-color comes back as a newly allocated GdkRGBA, or null. A null result prints as
    // transparent black, and the copy is freed below.
    gtk_style_context_get(context, state, "background-color", &background, nullptr);
    gtk_style_context_restore(context);
    const GdkRGBA none = {0, 0, 0, 0};
    const GdkRGBA& bg = background ? *background : none;
    // Each background channel is printed twice: on the 0..255 scale with the alpha, and as hex
    // through channel.
    printf("  %-34s bg rgba(%.0f,%.0f,%.0f,%.3f) #%02x%02x%02x   fg #%02x%02x%02x\n", label,
           bg.red * 255, bg.green * 255, bg.blue * 255, bg.alpha, channel(bg.red),
           channel(bg.green), channel(bg.blue), channel(foreground.red),
           channel(foreground.green), channel(foreground.blue));
    if (background)
        gdk_rgba_free(background);
}

class App : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "tree selection readback", wxDefaultPosition,
                                     wxSize(420, 380), wxDEFAULT_FRAME_STYLE);
        wxPanel* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxBORDER_NONE);
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        // wxDV_MULTIPLE allows several rows to be selected, though only row 3 is selected here.
        wxDataViewListCtrl* tree = new wxDataViewListCtrl(panel, wxID_ANY, wxDefaultPosition,
                                                          wxDefaultSize, wxDV_MULTIPLE);
        // Model columns 0 and 1, with widths 300 and 600, together run wider than the 420-pixel
        // frame.
        tree->AppendColumn(new wxDataViewColumn("Item", new LibTreeRenderer, 0, 300, wxALIGN_LEFT,
                                                wxDATAVIEW_COL_RESIZABLE),
                           "string");
        tree->AppendColumn(new wxDataViewColumn("Description", new LibTreeRenderer, 1, 600,
                                                wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE),
                           "string");
        for (int i = 0; i < 10; ++i) {
            wxVector<wxVariant> row;
            row.push_back(wxVariant(wxString::Format("Amplifier_Audio_%d", i)));
            row.push_back(wxVariant(wxString("a description")));
            tree->AppendItem(row);
        }
        sizer->Add(tree, 1, wxEXPAND, 5);
        panel->SetSizer(sizer);

        // The tree's row height, as its owner computes it before showing.
        const int rowHeight = frame->FromDIP(6) + tree->GetTextExtent("pdI").y;
        // The height is set before Show, as the tree's owner does it.
        tree->SetRowHeight(rowHeight);

        frame->Show(true);
        pump();

        // Row 3 is selected, then the tree is focused and its toplevel presented, so the selection
        // can be painted in its focused state.
        tree->SelectRow(3);
        tree->SetFocus();
        gtk_window_present(GTK_WINDOW(gtk_widget_get_toplevel(frame->GetHandle())));
        pump();

        puts("LIB_TREE::SetRowHeight( FromDIP(6) + GetTextExtent(\"pdI\").y )");
        printf("  FromDIP(6) = %d   GetTextExtent(\"pdI\").y = %d   rowHeight = %d\n",
               frame->FromDIP(6), tree->GetTextExtent("pdI").y, rowHeight);
        printf("  wxSYS_COLOUR_HIGHLIGHT      %s\n",
               (const char*)wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)
                   .GetAsString(wxC2S_HTML_SYNTAX).utf8_str());
        printf("  wxSYS_COLOUR_HIGHLIGHTTEXT  %s\n",
               (const char*)wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                   .GetAsString(wxC2S_HTML_SYNTAX).utf8_str());

        std::vector<GtkWidget*> widgets;
        collect(tree->GetHandle(), widgets);
        for (GtkWidget* widget : widgets) {
            if (!GTK_IS_TREE_VIEW(widget))
                continue;
            int separator = 0;
            gtk_widget_style_get(widget, "vertical-separator", &separator, nullptr);
            printf("  GtkTreeView vertical-separator = %d\n", separator);
            // Rows 0 to 3 are queried, which ends at the selected row 3. The background area
            // includes the separator, while the cell area does not.
            for (int row = 0; row < 4; ++row) {
                GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
                GdkRectangle background = {0, 0, 0, 0};
                GdkRectangle cell = {0, 0, 0, 0};
                gtk_tree_view_get_background_area(GTK_TREE_VIEW(widget), path, nullptr, &background);
                gtk_tree_view_get_cell_area(GTK_TREE_VIEW(widget), path, nullptr, &cell);
                gtk_tree_path_free(path);
                printf("  row %d background_area y=%d h=%d   cell_area y=%d h=%d\n", row,
                       background.y, background.height, cell.y, cell.height);
            }
        }

        puts("\nGtkStyleContext of wx's own GtkTreeView");
        // This is the style context of the wx control's own handle, not of any tree view collected
        // above.
        GtkStyleContext* context = gtk_widget_get_style_context(tree->GetHandle());
        styleColour(context, GTK_STATE_FLAG_NORMAL, "treeview NORMAL");
        styleColour(context, GTK_STATE_FLAG_SELECTED, "treeview SELECTED (focused)");
        // BACKDROP is the state GTK gives a window that does not have focus, so this shows an
        // unfocused selection.
        styleColour(context, GtkStateFlags(GTK_STATE_FLAG_SELECTED | GTK_STATE_FLAG_BACKDROP),
                    "treeview SELECTED+BACKDROP");

        snapshot(frame);
        GtkAllocation allocation;
        gtk_widget_get_allocation(tree->GetHandle(), &allocation);
        const wxPoint origin = widgetOrigin(tree->GetHandle());
        // x and y are the control's origin in the toplevel, and each shotPixel call below adds
        // them to a control-relative offset.
        const int x = origin.x, y = origin.y, w = allocation.width, h = allocation.height;
        printf("\nThe dataview is %dx%d at %d,%d in the toplevel\n", w, h, x, y);

        // Pixels below are in control coordinates.
        printf("\nVertical cut at the control's mid-x (%d), y in CONTROL coordinates\n", w / 2);
        // Only colour changes are printed, along with the first pixel read, so each line marks
        // where a run begins. Only the three RGB bytes are compared.
        unsigned char previous[4] = {0, 0, 0, 0};
        bool anyRead = false;
        for (int row = 0; row < h; ++row) {
            unsigned char pixel[4];
            if (!shotPixel(x + w / 2, y + row, pixel))
                continue;
            if (!anyRead || memcmp(pixel, previous, 3) != 0)
                printf("    y=%-4d #%02x%02x%02x\n", row, pixel[0], pixel[1], pixel[2]);
            memcpy(previous, pixel, 4);
            anyRead = true;
        }

        const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        const unsigned char reference[3] = {highlight.Red(), highlight.Green(), highlight.Blue()};
        // Each channel may differ by up to 7: 0x35 against 0x3b passes with a difference of 6.
        auto near = [](const unsigned char* pixel, const unsigned char* to) {
            for (int c = 0; c < 3; ++c)
                if (abs(pixel[c] - to[c]) > 7)
                    return false;
            return true;
        };

        // The band: rows whose pixel near the right edge is the highlight colour.
        // `pixel` keeps the last pixel read successfully.
        unsigned char pixel[4] = {0, 0, 0, 0};
        int first = -1;
        int last = -1;
        for (int row = 0; row < h; ++row) {
            // The column 6 pixels from the right edge is sampled. first and last are the outermost
            // matching rows, and rows between them are not required to match.
            if (shotPixel(x + w - 6, y + row, pixel) && near(pixel, reference)) {
                if (first < 0)
                    first = row;
                last = row;
            }
        }
        puts("\nSelected row, painted");
        printf("  band y=%d..%d  =>  %d px tall (background_area is 26)\n", first, last,
               last - first + 1);

        if (first >= 0) {
            // The band's middle row is scanned across the control's full width to find how far the
            // highlight reaches on each side.
            const int middle = (first + last) / 2;
            int left = -1;
            int right = -1;
            for (int col = 0; col < w; ++col) {
                if (shotPixel(x + col, y + middle, pixel) && near(pixel, reference)) {
                    if (left < 0)
                        left = col;
                    right = col;
                }
            }
            printf("  at y=%d the highlight spans x=%d..%d of a %d px wide control\n", middle, left,
                   right, w);
            puts("  the band's own corners (a radius leaves them unpainted):");
            // Read unchecked: a pixel outside the shot repeats the last one read.
            for (int row = first; row <= first + 2; ++row) {
                printf("    y=%d: ", row);
                for (int n = 0; n <= 3; ++n) {
                    shotPixel(x + left + n, y + row, pixel);
                    printf(" x+%d #%02x%02x%02x", n, pixel[0], pixel[1], pixel[2]);
                }
                putchar('\n');
            }
            shotPixel(x + w - 6, y + first - 13, pixel);
            printf("  the row ABOVE the band, at its own mid-y: #%02x%02x%02x\n", pixel[0],
                   pixel[1], pixel[2]);
        }

        // stdout is flushed before the frame is destroyed and OnInit returns false.
        fflush(stdout);
        frame->Destroy();
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(App)
