// How top-level windows report their size around the moment they are mapped:
// a frame and a dialog asked for 880 x 680 before and after Show().
#include "kit/probe_kit.h"

#include <cstdio>

using kit::draining::pump;

static const wxSize REQUESTED(880, 680);

static void report(const char* label, wxTopLevelWindow* window)
{
    const wxSize outer = window->GetSize();
    const wxSize client = window->GetClientSize();
    printf("%-28s GetSize %d x %d   GetClientSize %d x %d   (title bar = %d)\n", label,
           outer.x, outer.y, client.x, client.y, outer.y - client.y);
}

class App : public wxApp {
public:
    bool OnInit() override
    {
        // A warm-up frame, so the measured frame is not the first one mapped.
        wxFrame* warm = new wxFrame(nullptr, wxID_ANY, "warm");
        warm->Show(true);
        pump();
        warm->Destroy();
        pump();

        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "frame");
        frame->SetSize(REQUESTED);
        report("wxFrame  before Show", frame);
        frame->Show(true);
        pump();
        report("wxFrame  after Show", frame);
        frame->SetSize(REQUESTED);
        pump();
        report("wxFrame  SetSize mapped", frame);

        wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "dialog");
        dialog->SetSize(REQUESTED);
        report("wxDialog before Show", dialog);
        dialog->Show(true);
        pump();
        report("wxDialog after Show", dialog);
        dialog->SetSize(REQUESTED);
        pump();
        report("wxDialog SetSize mapped", dialog);

        frame->Destroy();
        dialog->Destroy();
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(App)
