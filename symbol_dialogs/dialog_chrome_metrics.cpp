// The basic look of a symbol dialog on the running desktop: its font and
// colours, the best sizes of the controls the symbol properties dialog is made
// of, its character height and a 5 dialog-unit border in pixels.
#include "kit/probe_kit.h"

#include <wx/settings.h>

#include <initializer_list>

static void say(const char* name, const wxColour& colour)
{
    wxPrintf("%-34s rgb(%3d,%3d,%3d)  %s\n", name, colour.Red(), colour.Green(), colour.Blue(),
             colour.GetAsString(wxC2S_HTML_SYNTAX));
}

class App : public wxApp {
public:
    bool OnInit() override
    {
        wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxDefaultSize,
                                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        wxStaticText* label = new wxStaticText(dialog, wxID_ANY, "Text size:");
        wxTextCtrl* entry = new wxTextCtrl(dialog, wxID_ANY, "1.27");
        wxButton* ok = new wxButton(dialog, wxID_OK, "OK");
        // Part of the dialog's children for the whole run, never placed.
        new wxStaticBox(dialog, wxID_ANY, "Formatting");

        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(label, 0, wxALL, 5);
        sizer->Add(entry, 0, wxALL, 5);
        sizer->Add(ok, 0, wxALL, 5);
        dialog->SetSizer(sizer);
        sizer->Fit(dialog);
        dialog->Show(true);

        // No main loop runs inside OnInit(), so this dispatches nothing; it is
        // the only settling the dialog gets from the toolkit ...
        while (Pending())
            Dispatch();
        // ... so let the window manager map and frame the dialog before the
        // first reading.
        kit::waitUntilSettled();

        wxPrintf("gtk-font-name (sanity: must NOT be Cantarell)\n");
        const wxFont font = dialog->GetFont();
        wxPrintf("%-34s %s %gpt  px=%d\n", "dialog GetFont",
                 (const char*)font.GetFaceName().mb_str(wxConvLibc), font.GetFractionalPointSize(),
                 font.GetPixelSize().GetHeight());

        say("dialog GetBackgroundColour", dialog->GetBackgroundColour());
        say("dialog GetForegroundColour", dialog->GetForegroundColour());
        say("staticText GetForegroundColour", label->GetForegroundColour());
        say("wxSYS_COLOUR_WINDOWTEXT", wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        say("wxSYS_COLOUR_BTNTEXT", wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        say("wxSYS_COLOUR_3DFACE", wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE));
        say("entry GetBackgroundColour", entry->GetBackgroundColour());

        // The small, borderless library identifier field.
        wxFont smallFont = dialog->GetFont();
        smallFont.SetFractionalPointSize(smallFont.GetFractionalPointSize() - 2.0);
        wxTextCtrl* libId = new wxTextCtrl(dialog, wxID_ANY, "Device:R", wxDefaultPosition, wxDefaultSize,
                                           wxBORDER_NONE | wxTE_READONLY);
        libId->SetFont(smallFont);
        libId->InvalidateBestSize();
        const wxSize libIdBest = libId->GetBestSize();
        wxPrintf("%-34s %gpt  best %d x %d\n", "libid (small, borderless)",
                 smallFont.GetFractionalPointSize(), libIdBest.x, libIdBest.y);

        // One button at a time: each exists only while it is measured.
        for (const wxString& text : std::initializer_list<wxString>{
                 "Update Symbol from Library...", "Change Symbol...", "Edit Symbol...",
                 "Edit Library Symbol...", "Simulation Model..."}) {
            wxButton* button = new wxButton(dialog, wxID_ANY, text);
            const wxSize best = button->GetBestSize();
            wxPrintf("%-34s %d x %d\n", (const char*)("btn: " + text).mb_str(wxConvLibc), best.x, best.y);
            button->Destroy();
        }

        wxCheckBox* excludeCheck = new wxCheckBox(dialog, wxID_ANY, "Exclude from bill of materials");
        wxStaticText* bodyStyleLabel = new wxStaticText(dialog, wxID_ANY, "Body style:");
        wxChoice* mirrorChoice = new wxChoice(dialog, wxID_ANY);
        mirrorChoice->Append("Not mirrored");
        mirrorChoice->SetSelection(0);
        wxPrintf("%-34s %d\n", "checkbox: Exclude from BOM", excludeCheck->GetBestSize().x);
        wxPrintf("%-34s %d\n", "label: Body style:", bodyStyleLabel->GetBestSize().x);
        wxPrintf("%-34s %d\n", "choice: Not mirrored", mirrorChoice->GetBestSize().x);
        excludeCheck->Destroy();
        bodyStyleLabel->Destroy();
        mirrorChoice->Destroy();

        wxStaticText* excludeLabel = new wxStaticText(dialog, wxID_ANY, "Exclude from bill of materials");
        wxPrintf("%-34s %d\n", "label: Exclude from BOM", excludeLabel->GetBestSize().x);
        excludeLabel->Destroy();

        const wxSize entrySize = entry->GetSize();
        const wxSize okSize = ok->GetSize();
        const wxSize labelSize = label->GetSize();
        wxPrintf("%-34s %d x %d\n", "wxTextCtrl size", entrySize.x, entrySize.y);
        wxPrintf("%-34s %d x %d\n", "wxButton  size", okSize.x, okSize.y);
        wxPrintf("%-34s %d x %d\n", "wxStaticText size", labelSize.x, labelSize.y);

        wxPrintf("%-34s %d\n", "dialog char height", dialog->GetCharHeight());
        wxPrintf("%-34s %d\n", "5 DU border in px", dialog->ConvertDialogToPixels(wxSize(5, 0)).x);

        dialog->Destroy();
        return false;
    }
};

PROBE_DIRECT_ENTRY(App)
