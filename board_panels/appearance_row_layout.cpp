// The controls one row of the board appearance panel is made of, and the tab
// book that holds the panel's pages: what size each asks for and gets, and how
// far down the book puts its first page.
#include "kit/probe_kit.h"

#include <wx/notebook.h>

#include <cstdio>

static void report(const char* label, wxWindow* window)
{
    const wxSize best = window->GetBestSize();
    const wxSize size = window->GetSize();
    printf("  %-30s best %3d x %-3d   size %3d x %d\n", label, best.x, best.y, size.x, size.y);
}

class Probe : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, -1, "appearance row layout", wxDefaultPosition,
                                     wxSize(400, 500), wxDEFAULT_FRAME_STYLE, wxFrameNameStr);
        wxPanel* panel = new wxPanel(frame, -1, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER, wxPanelNameStr);
        printf("font: %s\n\n", (const char*)panel->GetFont().GetNativeFontInfoUserDesc().mb_str());

        // No sizer: every control stays at the panel's origin with the size it chose.
        wxSlider* slider = new wxSlider(panel, -1, 100, 0, 100, wxDefaultPosition, wxDefaultSize,
                                        wxSL_HORIZONTAL, wxDefaultValidator, wxSliderNameStr);
        report("opacity wxSlider", slider);
        wxStaticText* label = new wxStaticText(panel, -1, "Footprints Front", wxDefaultPosition,
                                               wxDefaultSize, 0);
        report("row label (wxStaticText)", label);
        wxCheckBox* check = new wxCheckBox(panel, -1, wxEmptyString, wxDefaultPosition,
                                           wxDefaultSize, 0, wxDefaultValidator);
        report("wxCheckBox", check);
        wxTextCtrl* text = new wxTextCtrl(panel, -1, wxEmptyString, wxDefaultPosition,
                                          wxDefaultSize, 0, wxDefaultValidator);
        report("wxTextCtrl (the --ctl-height)", text);

        wxNotebook* book = new wxNotebook(panel, -1, wxDefaultPosition, wxDefaultSize, 0,
                                          wxNotebookNameStr);
        auto newPage = [book] {
            return new wxPanel(book, -1, wxDefaultPosition, wxDefaultSize,
                               wxTAB_TRAVERSAL | wxNO_BORDER);
        };
        wxPanel* layers = newPage();
        wxPanel* objects = newPage();
        wxPanel* nets = newPage();
        book->AddPage(layers, "Layers", true, -1);
        book->AddPage(objects, "Objects", false, -1);
        book->AddPage(nets, "Nets", false, -1);
        book->SetSize(250, 400);
        report("wxNotebook", book);

        frame->Show(true);

        CallAfter([this, slider, book, layers] {
            // The main loop can reach this call before the window manager has
            // mapped and sized the frame; measure the book as it is shown.
            kit::waitUntilSettled();
            puts("\nafter layout:");
            report("opacity wxSlider", slider);
            report("wxNotebook", book);
            const wxPoint at = layers->GetPosition();
            const wxSize page = layers->GetSize();
            const wxSize outer = book->GetSize();
            printf("  page 1 at (%d, %d) size %d x %d inside a %d x %d book\n", at.x, at.y,
                   page.x, page.y, outer.x, outer.y);
            printf("  -> tab strip + frame above the page: %d px\n", at.y);
            ExitMainLoop();
        });
        return true;
    }
};

PROBE_TOOLKIT_ENTRY(Probe)
