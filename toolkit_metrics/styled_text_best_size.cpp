// The size a styled text control asks for when set up as a plain text editor
// (tabs, width and indent 4, no margins), beside a plain text control and
// 320 x 320 dialog units on the same dialog.
#include "kit/probe_kit.h"

#include <wx/stc/stc.h>

#include <cstdio>

class App : public wxApp {
public:
    bool OnInit() override
    {
        // Lives until OnInit() returns and takes its children with it.
        wxDialog dialog(nullptr, -1, "probe", wxDefaultPosition, wxDefaultSize,
                        wxDEFAULT_DIALOG_STYLE, wxDialogNameStr);
        wxStyledTextCtrl* editor =
            new wxStyledTextCtrl(&dialog, -1, wxDefaultPosition, wxDefaultSize, 0, wxString());
        editor->SetUseTabs(true);
        editor->SetTabWidth(4);
        editor->SetIndent(4);
        editor->SetMarginWidth(2, 0);
        editor->SetMarginWidth(1, 0);
        editor->SetMarginWidth(0, 0);
        wxTextCtrl* text = new wxTextCtrl(&dialog, -1, wxString(), wxDefaultPosition,
                                          wxDefaultSize, 0, wxDefaultValidator, wxTextCtrlNameStr);

        const wxSize editorBest = editor->GetBestSize();
        printf("wxStyledTextCtrl GetBestSize   = %d x %d\n", editorBest.x, editorBest.y);
        const wxSize editorMin = editor->GetMinSize();
        printf("wxStyledTextCtrl GetMinSize    = %d x %d\n", editorMin.x, editorMin.y);
        printf("wxStyledTextCtrl TextHeight(0) = %d\n", editor->TextHeight(0));
        const wxSize textBest = text->GetBestSize();
        printf("wxTextCtrl       GetBestSize   = %d x %d\n", textBest.x, textBest.y);
        const wxSize pixels = dialog.ConvertDialogToPixels(wxSize(320, 320));
        printf("ConvertDialogToPixels(320,320) = %d x %d\n", pixels.x, pixels.y);

        fflush(stdout);
        return false;
    }
};

PROBE_DIRECT_ENTRY_WITH_CLEANUP(App)
