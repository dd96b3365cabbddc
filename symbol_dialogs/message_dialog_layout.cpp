// How the toolkit lays out the rich message dialog the symbol editor puts up
// when a pin lands on a taken position ("Place Pin Anyway" / Cancel, with an
// optional extended message and "Do not show again" check box), and how a long
// message wraps. Each variant is opened modally, measured from inside its own
// modal loop and closed with Cancel; no input is ever awaited.
#include "kit/probe_kit.h"

#include "kit/placement.h"

#include <wx/richmsgdlg.h>

// One line per window: class, rectangle, text colour, font and label, indented
// two spaces per level; then its children. A dialog a Wayland compositor placed
// has no place of its own to print: the note says so in its stead.
static void walk(wxWindow* window, int depth)
{
    const wxRect rect = window->GetRect();
    const wxColour fg = window->GetForegroundColour();
    const wxFont font = window->GetFont();
    const wxString place = depth == 0 && kit::compositorPlacesWindows()
                               ? wxString("placed by the compositor")
                               : wxString::Format("%d,%d", rect.x, rect.y);
    wxPrintf("%*s%-22s rect=(%s %dx%d) fg=#%02x%02x%02x font=%dpt%s label='%s'\n", depth * 2, "",
             window->GetClassInfo()->GetClassName(), place, rect.width, rect.height, fg.Red(),
             fg.Green(), fg.Blue(), font.GetPointSize(), font.GetWeight() == wxFONTWEIGHT_BOLD ? " bold" : "",
             (const char*)window->GetLabel().utf8_str());
    for (wxWindow* child : window->GetChildren())
        walk(child, depth + 1);
}

static void measure(wxWindow* parent, const char* label, bool checkBox, bool extended, const char* message)
{
    wxRichMessageDialog dialog(parent, message, "Confirmation", wxOK | wxCANCEL | wxICON_WARNING);
    if (extended)
        dialog.SetExtendedMessage("Disable the 'Synchronized Pins Mode' option to avoid this message.");
    dialog.SetOKLabel("Place Pin Anyway");
    if (checkBox)
        dialog.ShowCheckBox("Do not show again", false);

    // Runs from the dialog's own modal loop, so the dialog is on screen.
    dialog.CallAfter([&dialog, label]() {
        // The loop can get here before the window manager has framed and
        // placed the dialog.
        kit::waitUntilSettled();
        const wxSize outer = dialog.GetSize();
        const wxSize client = dialog.GetClientSize();
        wxPrintf("\n== %s ==\nwindow %d x %d, client %d x %d\n", label, outer.x, outer.y, client.x, client.y);
        walk(&dialog, 0);
        dialog.EndModal(wxID_CANCEL);
    });
    dialog.ShowModal();
}

class App : public wxApp {
public:
    bool OnInit() override
    {
        // The owner of the dialogs: never shown, never destroyed.
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE);

        const char* const occupied = "This position is already occupied by another pin, in unit 2.";
        measure(frame, "checkbox + extended message", true, true, occupied);
        measure(frame, "extended message, NO checkbox", false, true, occupied);
        measure(frame, "checkbox, no extended message", true, false, occupied);
        measure(frame, "neither", false, false, occupied);
        measure(frame, "a very long message", true, false,
                "The board file was written by a newer version of Nerix and contains features this "
                "version does not understand, so opening it here may silently drop them; keep a copy "
                "before saving over the original.");

        kit::hardExit();
    }
};

PROBE_TOOLKIT_ENTRY(App)
