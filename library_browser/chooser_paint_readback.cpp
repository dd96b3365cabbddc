// What the symbol chooser really paints on this desktop: its dialog units and
// font, the splitter's sash, the colours its details pane is given, the colour
// each region paints (read back from the X server) next to what the toolkit
// claims, normal and backdrop theme backgrounds, run-length scans of the
// rendering, the ink of text and symbolic icons, and the search field's entry
// icons. A second frame then takes the focus and the inactive dialog is read
// back again.
#include "kit/probe_kit.h"

#include <wx/dataview.h>
#include <wx/html/htmlwin.h>
#include <wx/srchctrl.h>
#include <wx/splitter.h>
#include <wx/statline.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using kit::draining::pump;
using kit::brightestIn;
using kit::channel;
using kit::rendered;
using kit::scanColumn;
using kit::scanRow;
using kit::widgetOrigin;

// Widths in dialog units; each one is printed below as the pixel width ConvertDialogToPixels gives
// for it on this desktop, with the height passed as 0 and ignored.
static const int DIALOG_UNIT_WIDTHS[] = {220, 230, 340, 440};

// Pairs the label printed for a colour with the system colour id that wxSystemSettings is asked
// for.
struct SystemColour {
    const char* label;
    wxSystemColour id;
};
// The three colours the details pane writes into every page it shows.
static const SystemColour COLOURS[] = {
    {"WINDOWTEXT (body text)", wxSYS_COLOUR_WINDOWTEXT},
    {"WINDOW (bgcolor)", wxSYS_COLOUR_WINDOW},
    {"HOTLIGHT (link)", wxSYS_COLOUR_HOTLIGHT},
};

// Rows that cross the region boundaries of the dialog, before and after it
// loses the focus.
static const int FIRST_PASS_ROWS[] = {4, 20, 60, 200, 340, 355, 420, 660, 690};
// A subset of the first-pass rows, so each row scanned after the dialog loses the focus can be set
// beside the same row scanned while it was active.
static const int SECOND_PASS_ROWS[] = {60, 200, 690};

// Climbs from the window's GTK handle to its topmost ancestor and treats it as a GtkWindow, which
// the focus calls and the is-active checks below need.
static GtkWindow* toplevelOf(wxWindow* window)
{
    return GTK_WINDOW(gtk_widget_get_toplevel(window->GetHandle()));
}

class Probe : public wxApp {
public:
    // All the work is done here, before any main loop runs; returning false at the end tells
    // wxWidgets to exit instead of entering the event loop.
    bool OnInit() override
    {
        // A body panel with a vertical sizer holds two things: the nested splitters, which take
        // all spare height, and a bottom row of controls.
        wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "Choose Symbol", wxDefaultPosition,
                                        wxSize(900, 700), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                                        wxDialogNameStr);
        wxPanel* body = new wxPanel(dialog);
        wxBoxSizer* bodySizer = new wxBoxSizer(wxVERTICAL);
        body->SetSizer(bodySizer);

        // The outer splitter stacks the inner splitter above the details panel, and the inner one
        // puts the tree panel beside the right panel. Each pane is created as a child of the
        // splitter that will split it, as Split* requires.
        wxSplitterWindow* outer = new wxSplitterWindow(body, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                       wxSP_3DSASH | wxSP_LIVE_UPDATE, "splitter");
        bodySizer->Add(outer, 1, wxEXPAND | wxBOTTOM, 5);
        wxSplitterWindow* inner = new wxSplitterWindow(outer, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                       wxSP_3DSASH | wxSP_LIVE_UPDATE, "splitter");

        wxPanel* detailsPanel = new wxPanel(outer);
        wxHtmlWindow* html = new wxHtmlWindow(detailsPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                              wxHW_SCROLLBAR_AUTO, "htmlWindow");
        wxBoxSizer* detailsSizer = new wxBoxSizer(wxVERTICAL);
        detailsSizer->Add(html, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
        detailsPanel->SetSizer(detailsSizer);

        wxPanel* treePanel = new wxPanel(inner);
        wxPanel* libTree = new wxPanel(treePanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxTAB_TRAVERSAL | wxBORDER_NONE | wxWANTS_CHARS);
        wxSearchCtrl* search = new wxSearchCtrl(libTree, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                                wxDefaultSize, 0);
        // Gives the search field a cancel icon and some text, so the icon-slot listing and the ink
        // readings further down have something to find.
        search->ShowCancelButton(true);
        search->SetValue("terminal");
        wxStaticLine* line = new wxStaticLine(libTree, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                              wxLI_VERTICAL);
        wxButton* smallButton = new wxButton(libTree, wxID_ANY, "", wxDefaultPosition, wxSize(24, 24),
                                             wxBU_AUTODRAW);
        wxDataViewListCtrl* treeList = new wxDataViewListCtrl(libTree, wxID_ANY, wxDefaultPosition,
                                                              wxDefaultSize, 0);
        treeList->AppendTextColumn("Item", wxDATAVIEW_CELL_INERT, -1, wxALIGN_LEFT,
                                   wxDATAVIEW_COL_RESIZABLE);
        treeList->AppendTextColumn("Description", wxDATAVIEW_CELL_INERT, -1, wxALIGN_LEFT,
                                   wxDATAVIEW_COL_RESIZABLE);
        // Eight rows, numbered with two digits by %02d; for example k = 3 gives
        // "Screw_Terminal_01x03". They supply the tree row text sampled later.
        for (int k = 1; k <= 8; ++k) {
            wxVector<wxVariant> row;
            row.push_back(wxVariant(wxString::Format("Screw_Terminal_01x%02d", k)));
            row.push_back(wxVariant(wxString("Generic screw terminal")));
            treeList->AppendItem(row);
        }

        // The search field takes all spare width, less a 4-pixel right border. The vertical line
        // stretches to the row's height less 3 pixels at top and bottom, and the small button is
        // centred.
        wxBoxSizer* headerRow = new wxBoxSizer(wxHORIZONTAL);
        headerRow->Add(search, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        headerRow->Add(line, 0, wxEXPAND | wxTOP | wxBOTTOM, 3);
        headerRow->Add(smallButton, 0, wxALIGN_CENTER_VERTICAL, 5);
        wxBoxSizer* libTreeSizer = new wxBoxSizer(wxVERTICAL);
        libTreeSizer->Add(headerRow, 0, wxEXPAND, 5);
        libTreeSizer->Add(treeList, 1, wxEXPAND, 5);
        libTree->SetSizer(libTreeSizer);
        wxBoxSizer* treePanelSizer = new wxBoxSizer(wxVERTICAL);
        // The tree panel's sizer insets libTree by 5 pixels on every side, so a strip of the tree
        // panel's own background shows around it.
        treePanelSizer->Add(libTree, 1, wxEXPAND | wxALL, 5);
        treePanel->SetSizer(treePanelSizer);

        wxPanel* rightPanel = new wxPanel(inner);

        // Gravity 0.8 gives the left pane 80% of any width gained or lost on resize, and the outer
        // splitter's 0.5 shares height evenly. A minimum pane size of 20 keeps either pane from
        // being dragged below 20 pixels. Sash position 0 leaves the first position to the
        // splitter's default.
        inner->SetSashGravity(0.8);
        inner->SetMinimumPaneSize(20);
        inner->SplitVertically(treePanel, rightPanel, 0);
        outer->SetSashGravity(0.5);
        outer->SetMinimumPaneSize(20);
        outer->SplitHorizontally(inner, detailsPanel, 0);

        // The stretch spacer pushes Cancel and OK to the right edge. Given stock ids and empty
        // labels, the buttons take their stock labels.
        wxCheckBox* placeAll = new wxCheckBox(body, wxID_ANY, "Place all units");
        wxButton* cancel = new wxButton(body, wxID_CANCEL, "");
        wxButton* ok = new wxButton(body, wxID_OK, "");
        wxBoxSizer* bottomRow = new wxBoxSizer(wxHORIZONTAL);
        bottomRow->Add(placeAll, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        bottomRow->AddStretchSpacer(1);
        bottomRow->Add(cancel, 0, wxALL, 5);
        bottomRow->Add(ok, 0, wxALL, 5);
        bodySizer->Add(bottomRow, 0, wxEXPAND, 0);

        dialog->Show(true);
        dialog->Layout();
        dialog->Raise();
        gtk_window_present(toplevelOf(dialog));
        pump();

        puts("== dialog units (wxWindow::ConvertDialogToPixels on this machine)");
        printf("  char width %d, char height %d, font %s\n", dialog->GetCharWidth(),
               dialog->GetCharHeight(),
               (const char*)dialog->GetFont().GetNativeFontInfoUserDesc().utf8_str());
        // Only the x of each converted size is printed, one line for each entry of
        // DIALOG_UNIT_WIDTHS.
        for (int width : DIALOG_UNIT_WIDTHS)
            printf("  horizPixelsFromDU(%3d) = %d\n", width,
                   dialog->ConvertDialogToPixels(wxSize(width, 0)).x);
        // FromDIP scales a device-independent length by the DIP factor; for example, at a factor
        // of 1.5 it prints 150.
        printf("  FromDIP(100) = %d  (DIP scale %g)\n", dialog->FromDIP(100),
               dialog->GetDPIScaleFactor());

        puts("\n== splitter");
        // Only the inner splitter is asked; both splitters were created with the same style flags.
        printf("  wxSplitterWindow::GetSashSize()  = %d\n", inner->GetSashSize());
        printf("  wxSplitterWindow::GetBorderSize()= %d\n", inner->GetBorderSize());

        puts("\n== HTML_WINDOW::SetPage's three colours (html_window:56-66)");
        // Each colour is printed in HTML syntax, as a # followed by hex digits, beside its label.
        for (const SystemColour& colour : COLOURS)
            printf("  %-24s %s\n", colour.label,
                   (const char*)wxSystemSettings::GetColour(colour.id)
                       .GetAsString(wxC2S_HTML_SYNTAX).utf8_str());

        puts("\n== what each region PAINTS (read back from the display server)");
        // snapshot runs before the rendered readings and again before the second pass, after the
        // focus has moved.
        snapshot(dialog);
        rendered("wxDialog", dialog, 40, 40);
        rendered("body wxPanel", body, 40, 40);
        rendered("treePanel (splitter pane)", treePanel, 2, 2);
        rendered("LIB_TREE wxPanel", libTree, 2, 2);
        rendered("wxSearchCtrl", search, -1, -1);
        rendered("wxDataViewCtrl", treeList, -1, -1);
        rendered("detailsPanel", detailsPanel, 2, 2);
        rendered("HTML_WINDOW", html, -1, -1);
        rendered("rightPanel", rightPanel, 40, 40);
        rendered("hsplitter (sash strip)", inner, -1, 4);
        rendered("wxButton (OK)", ok, -1, -1);
        rendered("wxCheckBox", placeAll, -1, -1);
        rendered("wxStaticLine (vertical)", line, 0, -1);
        rendered("wxStaticLine col 1", line, 1, -1);

        // The theme's background of one widget, normal and backdrop.
        auto normalAndBackdrop = [](const char* label, wxWindow* window) {
            // Reads the same style context under the NORMAL and the BACKDROP state flags, so both
            // backgrounds are available whatever the widget's real state. The deprecated getter is
            // wrapped so it builds without warnings, and alpha is printed because a theme
            // background can be partly or fully transparent.
            GtkStyleContext* context = gtk_widget_get_style_context(window->GetHandle());
            GdkRGBA normal;
            GdkRGBA backdrop;
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            gtk_style_context_get_background_color(context, GTK_STATE_FLAG_NORMAL, &normal);
            gtk_style_context_get_background_color(context, GTK_STATE_FLAG_BACKDROP, &backdrop);
            G_GNUC_END_IGNORE_DEPRECATIONS
            printf("  %-26s normal #%02x%02x%02x (a %.2f)   backdrop #%02x%02x%02x (a %.2f)\n",
                   label, channel(normal.red), channel(normal.green), channel(normal.blue),
                   normal.alpha, channel(backdrop.red), channel(backdrop.green),
                   channel(backdrop.blue), backdrop.alpha);
        };
        printf("\n== normal vs :backdrop (window active = %d)\n",
               gtk_window_is_active(toplevelOf(dialog)));
        normalAndBackdrop("wxDialog (toplevel)", dialog);
        normalAndBackdrop("body wxPanel", body);
        normalAndBackdrop("wxSearchCtrl", search);
        normalAndBackdrop("wxDataViewCtrl", treeList);
        normalAndBackdrop("wxButton (OK)", ok);

        // The width of g_top's allocation bounds each row scan to columns 0 through width - 1, so
        // each scanned row spans the whole toplevel.
        GtkAllocation top;
        gtk_widget_get_allocation(g_top, &top);
        puts("\n== run-length scan of the rendering (region boundaries)");
        for (int y : FIRST_PASS_ROWS)
            scanRow(y, 0, top.width - 1);

        puts("\n== the wxDataViewCtrl's column header");
        const wxPoint treeOrigin = widgetOrigin(treeList->GetHandle());
        printf("  tree at %d,%d\n", treeOrigin.x, treeOrigin.y);
        // The column starts 200 pixels into the tree and runs from its top edge down 59 pixels, 60
        // pixels in all, which covers the column header.
        scanColumn(treeOrigin.x + 200, treeOrigin.y, treeOrigin.y + 59);

        puts("\n== a cross-section down the wxSearchCtrl (its frame and interior)");
        const wxPoint searchOrigin = widgetOrigin(search->GetHandle());
        // Runs from 2 pixels above the search control's origin to 39 below it, 42 pixels in all,
        // so the scan starts outside the control and crosses its frame.
        scanColumn(searchOrigin.x + 200, searchOrigin.y - 2, searchOrigin.y + 39);

        puts("\n== the colour text and symbolic icons are drawn in");
        const int sx = searchOrigin.x;
        const int sy = searchOrigin.y;
        // Each call samples a box given as an offset from the widget's origin plus a width and
        // height; the two icon boxes are 16 by 16.
        brightestIn("edit-find-symbolic", sx + 9, sy + 9, 16, 16);
        brightestIn("edit-clear-symbolic", sx + 385, sy + 9, 16, 16);
        brightestIn("entry text", sx + 30, sy + 8, 120, 18);
        const int tx = treeOrigin.x;
        const int ty = treeOrigin.y;
        brightestIn("column header text", tx + 4, ty + 4, 120, 20);
        brightestIn("tree row text", tx + 4, ty + 30, 200, 20);

        // The search control's entry: its own widget, or the last entry among
        // the children of the container it is built on.
        GtkWidget* searchWidget = search->GetHandle();
        GtkWidget* entry = searchWidget;
        if (!GTK_IS_ENTRY(searchWidget) && GTK_IS_CONTAINER(searchWidget)) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(searchWidget));
            // The loop does not stop at the first match, so when there are several entries the
            // last one wins. If none is found, entry keeps the control's own widget and the else
            // branch below reports it.
            for (GList* child = children; child; child = child->next)
                if (GTK_IS_ENTRY(child->data))
                    entry = GTK_WIDGET(child->data);
            // Only the list returned by gtk_container_get_children is freed here; the widgets it
            // points to are left alone.
            g_list_free(children);
        }
        puts("\n== the search control's icons (GtkEntry icon slots)");
        printf("  wx widget type          %s\n", G_OBJECT_TYPE_NAME(searchWidget));
        printf("  entry widget type       %s\n", G_OBJECT_TYPE_NAME(entry));
        if (GTK_IS_ENTRY(entry)) {
            const struct {
                const char* name;
                GtkEntryIconPosition position;
            } slots[] = {{"primary", GTK_ENTRY_ICON_PRIMARY}, {"secondary", GTK_ENTRY_ICON_SECONDARY}};
            for (const auto& slot : slots) {
                const char* iconName = gtk_entry_get_icon_name(GTK_ENTRY(entry), slot.position);
                GIcon* gicon = gtk_entry_get_icon_gicon(GTK_ENTRY(entry), slot.position);
                // Not every icon object has a text form (a pixbuf has none).
                gchar* giconText = gicon ? g_icon_to_string(gicon) : nullptr;
                GdkRectangle area = {0, 0, 0, 0};
                gtk_entry_get_icon_area(GTK_ENTRY(entry), slot.position, &area);
                printf("  %-9s icon name %-22s gicon %-24s area %d,%d %dx%d\n", slot.name,
                       iconName ? iconName : "(none)",
                       gicon ? (giconText ? giconText : "(null)") : "(none)", area.x, area.y,
                       area.width, area.height);
                // g_free does nothing when given null, so a slot with no text form needs no check
                // here.
                g_free(giconText);
                // The pixbuf line is printed only for slots that return a pixbuf.
                if (GdkPixbuf* pixbuf = gtk_entry_get_icon_pixbuf(GTK_ENTRY(entry), slot.position))
                    printf("            pixbuf %dx%d\n", gdk_pixbuf_get_width(pixbuf),
                           gdk_pixbuf_get_height(pixbuf));
            }
            GtkAllocation entryAllocation;
            gtk_widget_get_allocation(entry, &entryAllocation);
            printf("  entry allocation        %dx%d\n", entryAllocation.width, entryAllocation.height);
        } else {
            puts("  (not a GtkEntry - wxSearchCtrl is generic here)");
        }
        const wxSize searchBest = search->GetBestSize();
        printf("  wxSearchCtrl best size  %dx%d\n", searchBest.x, searchBest.y);
        // Prints the GTK_THEME environment variable, or an empty string when it is unset, beside
        // the icon theme name from the default settings.
        const char* theme = getenv("GTK_THEME");
        printf("  GTK icon theme          %s\n", theme ? theme : "");
        gchar* iconTheme = nullptr;
        // g_object_get hands back a newly allocated copy of the string property, which is why it
        // is freed right after printing.
        g_object_get(gtk_settings_get_default(), "gtk-icon-theme-name", &iconTheme, nullptr);
        printf("  gtk-icon-theme-name     %s\n", iconTheme ? iconTheme : "(none)");
        g_free(iconTheme);

        // Take the focus away so the dialog is drawn in its inactive state.
        wxFrame* thief = new wxFrame(nullptr, wxID_ANY, "focus thief", wxPoint(0, 0), wxSize(120, 80),
                                     wxDEFAULT_FRAME_STYLE);
        thief->Show(true);
        thief->Raise();
        gtk_window_present(toplevelOf(thief));
        pump();

        printf("\n== the same dialog, now in :backdrop (active = %d)\n",
               gtk_window_is_active(toplevelOf(dialog)));
        snapshot(dialog);
        rendered("treePanel (dialog face)", treePanel, 2, 2);
        rendered("wxSearchCtrl", search, -1, -1);
        rendered("wxDataViewCtrl", treeList, -1, -1);
        rendered("hsplitter (sash strip)", inner, -1, 4);
        // The allocation is read again because `top` is reused, and the row scans must match the
        // toplevel as it is now.
        gtk_widget_get_allocation(g_top, &top);
        for (int y : SECOND_PASS_ROWS)
            scanRow(y, 0, top.width - 1);

        // Both top-level windows are destroyed before OnInit returns false, and stdout is flushed
        // before the dialog is destroyed.
        thief->Destroy();
        puts("\n[done]");
        fflush(stdout);
        dialog->Destroy();
        return false;
    }
};

PROBE_DIRECT_ENTRY_WITH_CLEANUP(Probe)
