// What the user sees when the "Save Drawing Sheet As" dialog opens: its starting
// folder (the user templates folder), the suggested name, the focused widget
// and what typing into the name entry would replace. The GTK file chooser is
// shown and hidden directly, never run modally, so no input is awaited.
#include "kit/probe_kit.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <cstdio>

// The user templates folder of the given version, ending in a separator.
static wxString userTemplatesPath(const wxString& version)
{
    wxFileName path;
    wxString documentsHome;
    if (wxGetEnv("NERIX_DOCUMENTS_HOME", &documentsHome))
        path.AssignDir(documentsHome);
    else
        path.AssignDir(wxString::FromUTF8(g_get_user_data_dir()));
    path.AppendDir("nerix");
    path.AppendDir(version);
    path.AppendDir("template");
    return path.GetPathWithSep(wxPATH_NATIVE);
}

static const char* orNull(const char* text)
{
    return text ? text : "(null)";
}

class App : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, -1, "save dialog defaults", wxDefaultPosition,
                                     wxDefaultSize, wxDEFAULT_FRAME_STYLE, wxFrameNameStr);

        const wxString templates = userTemplatesPath("10.0");
        printf("PATHS::GetUserTemplatesPath() = %s\n", (const char*)templates.utf8_str());
        printf("  exists on this machine: %s\n", wxDirExists(templates) ? "yes" : "NO");
        printf("  g_get_user_data_dir()  : %s\n", g_get_user_data_dir());
        printf("  wx documents dir       : %s   <- NOT what Nerix uses on Linux\n",
               (const char*)wxStandardPaths::Get().GetDocumentsDir().utf8_str());

        wxFileDialog dialog(frame, "Save Drawing Sheet As", templates, "complex_hierarchy.nerix_sch",
                            "Nerix drawing sheet files (*.nerix_wks)|*.nerix_wks",
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize,
                            wxFileDialogNameStr);
        puts("\nwx reports, before the dialog is shown:");
        printf("  GetDirectory() = '%s'\n", (const char*)dialog.GetDirectory().utf8_str());
        printf("  GetFilename()  = '%s'   <- the suggested name\n",
               (const char*)dialog.GetFilename().utf8_str());
        printf("  GetPath()      = '%s'\n", (const char*)dialog.GetPath().utf8_str());

        GtkWidget* handle = dialog.GetHandle();
        if (handle && GTK_IS_FILE_CHOOSER(handle)) {
            gtk_widget_show(handle);
            for (int pass = 0; pass < 100; ++pass) {
                while (gtk_events_pending())
                    gtk_main_iteration();
                g_usleep(5000);
            }
            // The chooser loads its folder asynchronously; the timed passes can
            // end before it has, so also wait for a quiet spell.
            kit::waitUntilSettled();

            puts("\nfocus when the dialog opens:");
            GtkWidget* focused = gtk_window_get_focus(GTK_WINDOW(handle));
            printf("  focused widget = %s\n", focused ? G_OBJECT_TYPE_NAME(focused) : "(none)");
            if (focused && GTK_IS_ENTRY(focused)) {
                const char* text = gtk_entry_get_text(GTK_ENTRY(focused));
                printf("  entry text     = '%s'\n", text ? text : "");
                int start = 0, end = 0;
                const bool selected =
                    gtk_editable_get_selection_bounds(GTK_EDITABLE(focused), &start, &end);
                printf("  selection      = %s [%d..%d]  <- what typing would replace\n",
                       selected ? "yes" : "none", start, end);
            }

            puts("\nGTK reports, with the chooser on screen:");
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(handle);
            gchar* folder = gtk_file_chooser_get_current_folder(chooser);
            gchar* name = gtk_file_chooser_get_current_name(chooser);
            printf("  current folder = '%s'\n", orNull(folder));
            printf("  current name   = '%s'   <- what is typed in the name entry\n", orNull(name));
            g_free(folder);
            g_free(name);
            gtk_widget_hide(handle);
        } else {
            puts("\nnot a GtkFileChooser");
        }

        fflush(stdout);
        frame->Destroy();
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(App)
