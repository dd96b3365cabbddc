// What the docking manager's default art draws panes with (sash, gripper, border
// and caption sizes and colours), the system colours it takes them from, and the
// font, text size and colours the message panel works with. Nothing is shown.
#include "kit/probe_kit.h"

#include <wx/aui/aui.h>

#include <cstdio>

// Prints each channel twice, in decimal and as two hex digits; the channels arrive as ints through
// the variadic call, so rgb(255, 128, 0) prints as #ff8000.
static void dump(const char* label, const wxColour& colour)
{
    printf("%-28s rgb(%d, %d, %d)   #%02x%02x%02x\n", label, colour.Red(), colour.Green(), colour.Blue(),
           colour.Red(), colour.Green(), colour.Blue());
}

class App : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE);
        // Read from the system settings and not from a window, so it can be set against the
        // panel's own font printed further down.
        const wxFont guiFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        printf("gtk-font-name (as wx sees it): %s\n", guiFont.GetNativeFontInfoUserDesc().utf8_str().data());

        // The manager lives on the stack and manages the frame; UnInit further down detaches it
        // from the frame before the frame is destroyed.
        wxAuiManager manager(frame, wxAUI_MGR_DEFAULT);
        // The art belongs to the manager, so this pointer is used only while the manager exists.
        wxAuiDockArt* art = manager.GetArtProvider();

        puts("\n-- metrics (px) --");
        // Each metric is a plain pixel count returned by the art.
        printf("%-28s %d\n", "SASH_SIZE", art->GetMetric(wxAUI_DOCKART_SASH_SIZE));
        printf("%-28s %d\n", "GRIPPER_SIZE", art->GetMetric(wxAUI_DOCKART_GRIPPER_SIZE));
        printf("%-28s %d\n", "PANE_BORDER_SIZE", art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE));
        printf("%-28s %d\n", "CAPTION_SIZE", art->GetMetric(wxAUI_DOCKART_CAPTION_SIZE));

        puts("\n-- colours --");
        dump("SASH_COLOUR", art->GetColour(wxAUI_DOCKART_SASH_COLOUR));
        dump("BACKGROUND_COLOUR", art->GetColour(wxAUI_DOCKART_BACKGROUND_COLOUR));
        dump("BORDER_COLOUR", art->GetColour(wxAUI_DOCKART_BORDER_COLOUR));
        dump("INACTIVE_CAPTION_COLOUR", art->GetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR));
        dump("INACTIVE_CAPTION_TEXT", art->GetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR));
        dump("ACTIVE_CAPTION_COLOUR", art->GetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR));

        puts("\n-- the system colours wxAuiDefaultDockArt derives them from --");
        dump("wxSYS_COLOUR_3DFACE", wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE));
        dump("wxSYS_COLOUR_BTNFACE", wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        dump("wxSYS_COLOUR_ACTIVECAPTION", wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION));

        // The message panel: an unshown panel, used for its font and text measuring.
        wxPanel* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER);
        // The panel is never shown, so its font is the one a new child of the frame gets by
        // default.
        const wxFont panelFont = panel->GetFont();
        int textWidth = 0;
        int textHeight = 0;
        // Only the height is used for the best-height line: a "W" 17 px high gives 2 * 17 = 34.
        panel->GetTextExtent("W", &textWidth, &textHeight);

        puts("\n-- EDA_MSG_PANEL --");
        printf("%-28s %s\n", "panel font", panelFont.GetNativeFontInfoUserDesc().utf8_str().data());
        printf("%-28s %d x %d\n", "GetTextExtent(\"W\")", textWidth, textHeight);
        printf("%-28s %d\n", "best height (2 * th)", 2 * textHeight);
        dump("background (BTNFACE)", wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        dump("text (WINDOWTEXT)", wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        dump("dim text (GRAYTEXT)", wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));

        // UnInit must come before Destroy, while the frame the manager works on still exists.
        manager.UnInit();
        frame->Destroy();
        // Returning false ends the program without starting the main loop.
        return false;
    }
};

PROBE_DIRECT_ENTRY_WITH_CLEANUP(App)
