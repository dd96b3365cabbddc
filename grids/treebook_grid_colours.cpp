// The background colours that meet on a settings page: a tree book page holding
// a grid. Reports what the tree book, the page and the frame claim, three system
// colours, and the grid's default line colour and label background, all from
// windows that are never shown.
#include "kit/probe_kit.h"

#include <wx/grid.h>
#include <wx/treebook.h>

#include <cstdio>

static void say(const char* label, const wxColour& colour)
{
    printf("%-34s rgb(%d, %d, %d)  %s\n", label, colour.Red(), colour.Green(), colour.Blue(),
           (const char*)colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_str());
}

class Probe : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE, wxFrameNameStr);
        wxTreebook* book = new wxTreebook(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "");
        wxPanel* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTAB_TRAVERSAL | wxBORDER_NONE, wxPanelNameStr);
        book->AddPage(page, "General system design", false, -1);

        say("treebook GetBackgroundColour", book->GetBackgroundColour());
        say("page GetBackgroundColour", page->GetBackgroundColour());
        say("frame GetBackgroundColour", frame->GetBackgroundColour());
        say("wxSYS_COLOUR_WINDOW", wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        say("wxSYS_COLOUR_BTNFACE", wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        say("wxSYS_COLOUR_3DLIGHT", wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT));

        wxGrid* grid = new wxGrid(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxWANTS_CHARS, wxGridNameStr);
        grid->CreateGrid(2, 2, wxGrid::wxGridSelectCells);
        say("wxGrid default line colour", grid->GetGridLineColour());
        say("wxGrid default label bg", grid->GetLabelBackgroundColour());

        // The frame is left to the toolkit's clean-up in main().
        return false;
    }
};

PROBE_DIRECT_ENTRY_WITH_CLEANUP(Probe)
