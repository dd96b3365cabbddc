// How far apart GTK draws the library tree's rows when the tree asks for a row
// height of FromDIP(6) plus the height of "pdI".
#include "kit/probe_kit.h"

#include <wx/dataview.h>

#include <cstdio>

class Probe : public wxApp {
public:
    bool OnInit() override
    {
        wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "Choose Symbol", wxDefaultPosition,
                                        wxSize(900, 600), wxDEFAULT_DIALOG_STYLE);
        wxPanel* panel = new wxPanel(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxBORDER_NONE);

        // The requested height comes from the panel, before the tree exists.
        const wxFont font = panel->GetFont();
        // The row height is the height of "pdI" in the panel's font plus 6 DIPs in pixels: an
        // extent of 17 with FromDIP(6) of 6 gives 23.
        const int ext = panel->GetTextExtent("pdI").y;
        const int dip = panel->FromDIP(6);
        const int rowHeight = ext + dip;
        printf("font                 %s %g pt\n", (const char*)font.GetFaceName().utf8_str(),
               font.GetFractionalPointSize());
        printf("GetTextExtent(pdI).y %d\n", ext);
        printf("FromDIP(6)           %d\n", dip);
        printf("REQUESTED rowHeight  %d   <- what LIB_TREE passes to SetRowHeight\n", rowHeight);

        wxDataViewListCtrl* tree = new wxDataViewListCtrl(panel, wxID_ANY, wxDefaultPosition,
                                                          wxSize(600, 400), 0);
        tree->AppendTextColumn("Item", wxDATAVIEW_CELL_INERT, -1, wxALIGN_LEFT,
                               wxDATAVIEW_COL_RESIZABLE);
        tree->AppendTextColumn("Description", wxDATAVIEW_CELL_INERT, -1, wxALIGN_LEFT,
                               wxDATAVIEW_COL_RESIZABLE);
        // Twelve rows are added, so row index 1, which is queried below, exists.
        for (int k = 1; k <= 12; ++k) {
            wxVector<wxVariant> row;
            row.push_back(wxVariant(wxString::Format("Screw_Terminal_01x%02d", k)));
            row.push_back(wxVariant(wxString("Generic screw terminal")));
            tree->AppendItem(row);
        }
        // The row height is set after the rows are appended.
        tree->SetRowHeight(rowHeight);

        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(tree, 1, wxEXPAND, 0);
        panel->SetSizer(sizer);

        dialog->Show(true);
        // The layout runs after Show, so the tree gets its size in the mapped dialog.
        panel->Layout();
        wxYield();
        // One yield can end before the dialog is mapped and its rows laid out.
        kit::waitUntilSettled();

        std::vector<GtkWidget*> widgets;
        collect(tree->GetHandle(), widgets);
        for (GtkWidget* widget : widgets) {
            // Only the tree-view widgets among those collected are queried.
            if (!GTK_IS_TREE_VIEW(widget))
                continue;
            int separator = 0;
            gtk_widget_style_get(widget, "vertical-separator", &separator, nullptr);
            // Index 1 is the second row, whose background area has a row above it.
            GtkTreePath* path = gtk_tree_path_new_from_indices(1, -1);
            GdkRectangle background = {0, 0, 0, 0};
            gtk_tree_view_get_background_area(GTK_TREE_VIEW(widget), path, nullptr, &background);
            gtk_tree_path_free(path);
            printf("GtkTreeView vertical-separator  %d\n", separator);
            // This pitch is computed as the separator plus the requested height, not read from
            // GTK. The background area's height is printed next so the two can be compared.
            printf("RENDERED row pitch              %d   <- port THIS\n", separator + rowHeight);
            printf("background_area(row 1).height   %d\n", background.height);
        }

        dialog->Destroy();
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(Probe)
