// How the docking manager lays out an editor frame around its tool bars: a
// horizontal tool bar on top, a vertical one on the left between the Properties
// pane and the canvas. Everything is measured once the main loop is running.
#include "kit/probe_kit.h"

#include <wx/aui/aui.h>
#include <wx/dcmemory.h>

#include <cstdio>

// A size x size bitmap filled with one colour.
static wxBitmap solid(int size, const wxColour& colour)
{
    // A depth of -1 gives the bitmap the screen's depth.
    wxBitmap bitmap(size, size, -1);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    dc.Clear();
    // The bitmap is deselected before it is returned so that the memory DC has finished drawing
    // into it.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

static void dump(const char* title, wxAuiToolBar* bar)
{
    puts(title);
    const wxSize size = bar->GetSize();
    const wxSize best = bar->GetBestSize();
    // Both hint sizes are asked for whichever dock the bar is in, so each bar reports what it
    // would need in the other orientation too.
    const wxSize hintLeft = bar->GetHintSize(wxAUI_DOCK_LEFT);
    const wxSize hintTop = bar->GetHintSize(wxAUI_DOCK_TOP);
    printf("  GetSize       %d x %d\n", size.x, size.y);
    printf("  GetBestSize   %d x %d\n", best.x, best.y);
    printf("  GetHintSize(wxLEFT)   %d x %d\n", hintLeft.x, hintLeft.y);
    printf("  GetHintSize(wxTOP)    %d x %d\n", hintTop.x, hintTop.y);
    printf("  ToolPacking %d  ToolBorderPadding %d\n", bar->GetToolPacking(), bar->GetToolBorderPadding());
    for (size_t i = 0; i < bar->GetToolCount(); ++i) {
        // A null item for an index is skipped rather than dereferenced.
        wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
        if (!item)
            continue;
        const wxRect rect = bar->GetToolRect(item->GetId());
        printf("  item %zu  kind %d  rect  x %3d  y %3d  w %2d  h %2d\n", i, item->GetKind(), rect.x, rect.y,
               rect.width, rect.height);
    }
    putchar('\n');
}

class Probe : public wxApp {
public:
    // Pane settings the editor gives its tool bars.
    struct EDA_HTOOLBAR : wxAuiPaneInfo {
        EDA_HTOOLBAR()
        {
            Gripper(false);
            CloseButton(false);
            PaneBorder(false);
            SetFlag(wxAuiPaneInfo::optionToolbar, true);
            CaptionVisible(false);
            TopDockable(true);
            BottomDockable(true);
            // A fixed dock and Movable(false) keep the bar where it was added, while
            // Resizable(true) still lets the manager size it.
            DockFixed(true);
            Movable(false);
            Resizable(true);
        }
    };

    // The vertical counterpart of the settings above, docking only on the left or right.
    struct EDA_VTOOLBAR : wxAuiPaneInfo {
        EDA_VTOOLBAR()
        {
            Gripper(false);
            CloseButton(false);
            PaneBorder(false);
            SetFlag(wxAuiPaneInfo::optionToolbar, true);
            CaptionVisible(false);
            LeftDockable(true);
            RightDockable(true);
            DockFixed(true);
            Movable(false);
            Resizable(true);
        }
    };

    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "vertical toolbar dock", wxDefaultPosition,
                                     wxSize(900, 700), wxDEFAULT_FRAME_STYLE);
        wxAuiManager* manager = new wxAuiManager(frame, wxAUI_MGR_DEFAULT);

        // One 24 x 24 grey bitmap is shared by every tool on both bars, so any size difference
        // between them comes from orientation and layout, not from the images.
        const wxBitmap bitmap = solid(24, *wxLIGHT_GREY);

        // Four tools, a separator, three tools: ids 5999 to 6005 on both bars.
        auto makeToolBar = [&](long style) {
            wxAuiToolBar* bar = new wxAuiToolBar(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
            for (int n = 0; n < 7; ++n) {
                // The separator goes in before the fifth AddTool, so FindToolByIndex later sees
                // eight items: tools at indexes 0 to 3 and 5 to 7, the separator at 4.
                if (n == 4)
                    bar->AddSeparator();
                bar->AddTool(5999 + n, wxEmptyString, bitmap, wxEmptyString, wxITEM_CHECK);
            }
            // Realize() computes the tool layout and the bar's size; the sizes read later depend
            // on it being called once all items are added.
            bar->Realize();
            return bar;
        };
        // Both bars get identical contents and differ only in style, so the two dumps compare the
        // vertical and horizontal layouts directly.
        wxAuiToolBar* vertical = makeToolBar(wxAUI_TB_VERTICAL);
        wxAuiToolBar* horizontal = makeToolBar(wxAUI_TB_HORZ_LAYOUT);

        wxPanel* canvas = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxTAB_TRAVERSAL | wxNO_BORDER);
        canvas->SetBackgroundColour(wxColour(0, 16, 35));
        wxPanel* properties = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxTAB_TRAVERSAL | wxNO_BORDER);
        properties->SetBackgroundColour(wxColour(39, 39, 39));

        // In a dock direction the higher layer lies further out: the top bar at layer 6 spans the
        // frame, and on the left the Properties pane at layer 5 sits outside the vertical bar at
        // layer 3, giving pane, bar, canvas from left to right.
        manager->AddPane(horizontal, EDA_HTOOLBAR().Top().Layer(6));
        manager->AddPane(vertical, EDA_VTOOLBAR().Left().Layer(3));
        manager->AddPane(properties, wxAuiPaneInfo().Left().Layer(5).Caption("Properties").PaneBorder(false)
                                         .MinSize(240, 60).BestSize(300, 200));
        // The centre pane takes whatever space the docked panes leave.
        manager->AddPane(canvas, wxAuiPaneInfo().CenterPane().PaneBorder(true));

        // Update() applies all pane settings at once, so it must follow the last AddPane.
        manager->Update();
        frame->Show(true);

        // The queued call runs only once the main loop dispatches it, which needs OnInit() to
        // return true first.
        CallAfter([vertical, horizontal, properties, canvas, manager, this] {
            // The queued call can come before the window manager has given the
            // frame its size, and then every bar and pane measures 0 x 0.
            kit::waitUntilSettled();

            puts("after wxAuiManager::Update()\n");
            dump("VERTICAL (wxAUI_TB_VERTICAL, docked Left)", vertical);
            dump("HORIZONTAL (wxAUI_TB_HORZ_LAYOUT, docked Top)", horizontal);

            // All three windows are children of the frame, so their positions share one coordinate
            // system and can be subtracted.
            const wxRect bar(vertical->GetPosition(), vertical->GetSize());
            const wxRect pane(properties->GetPosition(), properties->GetSize());
            const wxRect centre(canvas->GetPosition(), canvas->GetSize());
            puts("docked pane rects:");
            printf("  vertical toolbar  x %3d  y %3d  w %2d  h %3d\n", bar.x, bar.y, bar.width, bar.height);
            printf("  properties pane   x %3d  y %3d  w %3d  h %3d\n", pane.x, pane.y, pane.width, pane.height);
            printf("  canvas            x %3d  y %3d  w %3d  h %3d\n", centre.x, centre.y, centre.width,
                   centre.height);
            // With the pane at x 0, w 300 and the bar at x 303 this prints 3; zero means the two
            // touch and a negative value means they overlap.
            printf("\n  gap properties-right -> toolbar-left : %d px\n", bar.x - (pane.x + pane.width));
            printf("  gap toolbar-right    -> canvas-left   : %d px\n", centre.x - (bar.x + bar.width));

            // The sash and pane border sizes are printed after the gaps so the two can be
            // compared.
            wxAuiDockArt* art = manager->GetArtProvider();
            printf("  wxAUI_DOCKART_SASH_SIZE        %d\n", art->GetMetric(wxAUI_DOCKART_SASH_SIZE));
            printf("  wxAUI_DOCKART_PANE_BORDER_SIZE %d\n", art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE));

            // Ending the main loop here ends the run once the report is complete.
            ExitMainLoop();
        });
        return true;
    }
};

PROBE_TOOLKIT_ENTRY(Probe)
