// Letting the toolkit and the window manager finish what a probe asked of them.
//
// The fixed pass counts of pump() and settle() can run out before the window
// manager has mapped, framed and sized a window, or before GTK has applied a
// layout, style or font change. Each routine keeps its passes and then waits,
// bounded, for the real condition: see waitUntilSettled().
#include "kit/probe_kit.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <cstdio>
#include <cstdlib>

namespace {

// How long nothing may happen before the desktop counts as settled: longer
// than a frame-clock tick plus a window-manager round trip.
constexpr gint64 QUIET_US = 60 * 1000;
// A window manager may refuse a size (a window larger than the screen): once it
// has been quiet this long, the size the toolkit asked for is taken as refused.
constexpr gint64 REFUSED_US = 400 * 1000;
// Upper bound of one wait.
constexpr gint64 LIMIT_US = 2 * 1000 * 1000;

// What the kit knows about one GTK toplevel, kept on the widget itself.
struct ToplevelState {
    int width = -1;
    int height = -1;
    bool needsDraw = true;  // resized (or first seen) and not drawn since
};

// Bumped whenever a toplevel is allocated or drawn.
unsigned long g_activity = 0;


gboolean onDraw(GtkWidget* widget, cairo_t*, gpointer state)
{
    static_cast<ToplevelState*>(state)->needsDraw = false;
    ++g_activity;
    return FALSE;
}

ToplevelState* stateOf(GtkWidget* widget)
{
    auto* state = static_cast<ToplevelState*>(g_object_get_data(G_OBJECT(widget), "probe-kit-state"));
    if (!state) {
        state = new ToplevelState;
        g_object_set_data_full(G_OBJECT(widget), "probe-kit-state", state,
                               [](gpointer data) { delete static_cast<ToplevelState*>(data); });
        // GTK calls a widget's draw function directly unless a handler is
        // connected, so an emission hook would never see the toplevel drawn.
        g_signal_connect(widget, "draw", G_CALLBACK(onDraw), state);
    }
    return state;
}

gboolean onSizeAllocate(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    GtkWidget* widget = GTK_WIDGET(g_value_get_object(&params[0]));
    if (!gtk_widget_is_toplevel(widget))
        return TRUE;
    const auto* allocation = static_cast<const GtkAllocation*>(g_value_get_boxed(&params[1]));
    ToplevelState* state = stateOf(widget);
    if (allocation->width != state->width || allocation->height != state->height) {
        state->width = allocation->width;
        state->height = allocation->height;
        state->needsDraw = true;
    }
    ++g_activity;
    return TRUE;
}

bool debugging()
{
    static const bool on = getenv("PROBE_KIT_DEBUG_SETTLE") != nullptr;
    return on;
}

// Frame extents the window manager put on `window`, if any.
bool frameExtents(GdkWindow* window, long extents[4])
{
    Display* display = GDK_WINDOW_XDISPLAY(window);
    static Atom atom = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(gdk_window_get_display(window));
    const int status = XGetWindowProperty(display, GDK_WINDOW_XID(window), atom, 0, 4, False,
                                          XA_CARDINAL, &type, &format, &count, &after, &data);
    gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(window));
    const bool found = status == Success && type == XA_CARDINAL && format == 32 && count == 4;
    if (found)
        for (int i = 0; i < 4; ++i)
            extents[i] = reinterpret_cast<long*>(data)[i];
    if (data)
        XFree(data);
    return found;
}

bool windowManagerFrames()
{
    GdkScreen* screen = gdk_screen_get_default();
    return screen && GDK_IS_X11_SCREEN(screen) &&
           gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"));
}

const char* const SIZE_OUTSTANDING = "size request outstanding";

// Why `tlw` is not settled yet, or nullptr when it is.
const char* unsettledReason(wxWindow* tlw, bool framed)
{
    GtkWidget* widget = tlw->GetHandle();
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!window || !gdk_window_is_viewable(window))
        return "not mapped";
    long extents[4] = {0, 0, 0, 0};
    if (framed && !frameExtents(window, extents))
        return "not framed";
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    if (allocation.width != gdk_window_get_width(window) ||
        allocation.height != gdk_window_get_height(window))
        return "allocation differs from the configured size";
    // The toolkit's outer size is the client area plus the frame once the
    // window manager has answered every size request. The manager gives the
    // frame in device pixels, the toolkit sizes in scaled ones.
    const int scale = gdk_window_get_scale_factor(window);
    const wxSize outer = tlw->GetSize();
    if (outer.x != allocation.width + (extents[0] + extents[1]) / scale ||
        outer.y != allocation.height + (extents[2] + extents[3]) / scale)
        return SIZE_OUTSTANDING;
    ToplevelState* state = stateOf(widget);
    if (state->width < 0) {
        // Mapped before the hooks saw it: have it drawn once more to know.
        state->width = allocation.width;
        state->height = allocation.height;
        gtk_widget_queue_draw(widget);
    }
    if (state->needsDraw)
        return "not drawn since its last size change";
    return nullptr;
}

// Why the shown top-level windows are not settled yet, or nullptr.
const char* unsettledReason()
{
    const bool framed = windowManagerFrames();
    for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetFirst(); node;
         node = node->GetNext()) {
        wxWindow* tlw = node->GetData();
        if (!tlw->IsShown() || tlw->IsBeingDeleted())
            continue;
        if (const char* reason = unsettledReason(tlw, framed))
            return reason;
    }
    return nullptr;
}

void installHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_signal_add_emission_hook(g_signal_lookup("size-allocate", GTK_TYPE_WIDGET), 0,
                               onSizeAllocate, nullptr, nullptr);
}

// Installs the hooks as soon as the toolkit is up, before any probe window exists.
class SettlingModule : public wxModule {
public:
    bool OnInit() override
    {
        installHooks();
        return true;
    }
    void OnExit() override {}

private:
    wxDECLARE_DYNAMIC_CLASS(SettlingModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(SettlingModule, wxModule);

void settlePasses(wxWindow* window, const std::vector<wxWindow*>& windows)
{
    for (int pass = 0; pass <= 49; ++pass) {
        wxYield();
        if (pass == 0 || pass == 49)
            waitUntilSettled();
        for (wxWindow* each : windows)
            each->InvalidateBestSize();
        window->Layout();
    }
}

}  // namespace

bool waitUntilSettled()
{
    kit::PicturesAfterWait picturesAfterWait;
    installHooks();
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return false;
    const gint64 start = g_get_monotonic_time();
    gint64 lastActivity = start;
    unsigned long activitySeen = g_activity;
    for (;;) {
        // A round trip makes the server's answers to everything asked so far visible.
        gdk_display_sync(display);
        bool dispatched = false;
        while (gtk_events_pending() && g_get_monotonic_time() - start < LIMIT_US) {
            gtk_main_iteration_do(FALSE);
            dispatched = true;
        }
        const gint64 now = g_get_monotonic_time();
        if (dispatched || g_activity != activitySeen) {
            lastActivity = now;
            activitySeen = g_activity;
        }
        const char* reason = unsettledReason();
        const gint64 quiet = now - lastActivity;
        if ((!reason && quiet >= QUIET_US) || (reason == SIZE_OUTSTANDING && quiet >= REFUSED_US)) {
            if (debugging())
                fprintf(stderr, "probe kit: settled after %lld ms\n", (long long)(now - start) / 1000);
            return true;
        }
        if (now - start >= LIMIT_US) {
            if (debugging())
                fprintf(stderr, "probe kit: not settled after %lld ms: %s\n",
                        (long long)(now - start) / 1000, reason ? reason : "still busy");
            return false;
        }
        g_usleep(5000);
    }
}

namespace yielding {
void pump()
{
    for (int pass = 0; pass <= 19; ++pass) {
        wxAppConsoleBase::GetInstance()->Yield(true);
        wxMilliSleep(5);
    }
    waitUntilSettled();
}
}  // namespace yielding

namespace draining {
void pump()
{
    for (int pass = 0; pass <= 399; ++pass)
        while (gtk_events_pending())
            gtk_main_iteration();
    waitUntilSettled();
}
}  // namespace draining

void settle(wxWindow* window)
{
    settlePasses(window, {});
}

void settle(wxWindow* window, const std::vector<wxWindow*>& windows)
{
    settlePasses(window, windows);
}
