// A small program for the kit's run record and pictures: a frame with a red
// panel and a button at known places, one wait for a settled desktop, then an
// early return. With KIT_TEST_STALL=wm it then stops the private display's
// window manager (SIGSTOP), asks for a redraw and waits again, which can only
// end by the wait's bound, and lets the manager go on. With KIT_TEST_CHANGE=1
// the panel is a child X window of its own; the program waits again with
// nothing changed, then turns the panel blue and renames the frame (which
// draws nothing without a window manager) and waits a third time. With
// KIT_TEST_UNSHOWN_FRAME=1 (and no window manager) it then does what a busy
// reparenting manager does: puts the frame into an unmapped frame window of its
// own and shows that window only a second later; it prints whether the wait in
// between ended before or after.
#include "kit/probe_kit.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>

// The window manager of the private display the program runs on, or 0.
static pid_t windowManager()
{
    const char* pids = getenv("PRIVATE_DISPLAY_PIDS");
    long server = 0;
    long manager = 0;
    return pids && sscanf(pids, "%ld %ld", &server, &manager) == 2 ? pid_t(manager) : 0;
}

class App : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "kit run");
        frame->SetClientSize(320, 200);
        wxPanel* red = new wxPanel(frame, wxID_ANY, wxPoint(30, 20), wxSize(80, 40));
        red->SetBackgroundColour(*wxRED);
        new wxButton(frame, wxID_ANY, "Press", wxPoint(150, 100), wxSize(120, 40));
        frame->Show(true);
        const char* change = getenv("KIT_TEST_CHANGE");
        if (change && strcmp(change, "1") == 0)
            gdk_window_ensure_native(gtk_widget_get_window(red->GetHandle()));
        printf("%s\n", kit::waitUntilSettled() ? "settled" : "not settled");
        if (change && strcmp(change, "1") == 0) {
            printf("%s\n", kit::waitUntilSettled() ? "settled" : "not settled");
            red->SetBackgroundColour(*wxBLUE);
            red->Refresh();
            frame->SetTitle("kit run, changed");
            printf("%s\n", kit::waitUntilSettled() ? "settled" : "not settled");
        }

        const char* unshown = getenv("KIT_TEST_UNSHOWN_FRAME");
        if (unshown && strcmp(unshown, "1") == 0) {
            GdkWindow* window = gtk_widget_get_window(frame->GetHandle());
            Display* display = GDK_WINDOW_XDISPLAY(window);
            static Window holder = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
            XReparentWindow(display, GDK_WINDOW_XID(window), holder, 0, 0);
            XFlush(display);
            static bool holderShown = false;
            g_timeout_add(1000, [](gpointer xdisplay) {
                XMapWindow(static_cast<Display*>(xdisplay), holder);
                XFlush(static_cast<Display*>(xdisplay));
                holderShown = true;
                return G_SOURCE_REMOVE;
            }, display);
            const bool settled = kit::waitUntilSettled();
            printf("%s %s the frame was shown\n", settled ? "settled" : "not settled",
                   holderShown ? "after" : "before");
        }

        const char* stall = getenv("KIT_TEST_STALL");
        if (stall && strcmp(stall, "wm") == 0) {
            const pid_t manager = windowManager();
            if (manager <= 0 || kill(manager, SIGSTOP) != 0) {
                printf("no window manager to stop\n");
            } else {
                frame->Refresh();
                printf("%s\n", kit::waitUntilSettled() ? "settled" : "not settled");
                kill(manager, SIGCONT);
            }
        }
        fflush(stdout);
        frame->Destroy();
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(App)
