// Letting the toolkit and the window manager finish what a probe asked of them.
//
// The fixed pass counts of pump() and settle() can run out before the window
// manager has mapped, framed and sized a window, or before GTK has applied a
// layout, style or font change. Each routine keeps its passes and then waits for
// the real condition: see waitUntilSettled(). The wait ends on proof, not on a
// quiet spell: a frame of every shown toplevel's frame clock (so every pending
// layout ran and every invalid region was drawn), under a compositing window
// manager its report that it showed that frame, then a round trip through the
// window manager (so it answered every request made before it).
#include "kit/kit_internal.h"
#include "kit/placement.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Safety net of one wait; a settling desktop answers in a few frames.
constexpr gint64 LIMIT_US = 10 * 1000 * 1000;
// A frame is never scheduled further ahead than a few refresh intervals.
constexpr gint FRAME_HORIZON_MS = 100;

bool debuggingSettle()
{
    static const bool on = kit::envSet("PROBE_KIT_DEBUG_SETTLE");
    return on;
}

// What the kit knows about one GTK toplevel, kept on the widget itself.
struct ToplevelState {
    int width = -1;
    int height = -1;
    bool needsDraw = true;  // resized (or first seen) and not drawn since
};

// Bumped by anything that shows the desktop is still moving: a toplevel
// allocated or drawn, an X event other than the answer to our own round trip.
unsigned long g_activity = 0;

gboolean onDraw(GtkWidget*, cairo_t*, gpointer state)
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

// ---------------------------------------------------------------------------
// Frames: a toplevel's frame clock runs layout, paint and then "after-paint".
// One frame requested now and finished means every resize queued before it was
// laid out and every region invalidated before it was drawn.

// How far a toplevel's frame clock got: frames laid out, frames finished.
struct FrameCounts {
    unsigned long laidOut = 0;
    unsigned long finished = 0;
    guint sourcesAfter = 0;  // main loop source id at the end of the last frame
};

// The id the main loop gives its next source: ids go up one by one.
guint nextSourceId()
{
    GSource* marker = g_idle_source_new();
    const guint id = g_source_attach(marker, nullptr);
    g_source_destroy(marker);
    g_source_unref(marker);
    return id + 1;
}

FrameCounts* framesOf(GdkFrameClock* clock)
{
    auto* frames = static_cast<FrameCounts*>(g_object_get_data(G_OBJECT(clock), "probe-kit-frames"));
    if (!frames) {
        frames = new FrameCounts;
        g_object_set_data_full(G_OBJECT(clock), "probe-kit-frames", frames,
                               [](gpointer data) { delete static_cast<FrameCounts*>(data); });
        g_signal_connect(clock, "layout", G_CALLBACK(+[](GdkFrameClock*, gpointer counts) {
                             ++static_cast<FrameCounts*>(counts)->laidOut;
                         }),
                         frames);
        g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer counts) {
                             auto* frames = static_cast<FrameCounts*>(counts);
                             ++frames->finished;
                             frames->sourcesAfter = nextSourceId();
                         }),
                         frames);
    }
    return frames;
}

// A frame clock keeps its frames a refresh interval (~16 ms) apart: a frame
// asked for sooner after the last one waits on a timer for the rest of the
// interval. A measurement has no refresh to keep to, so the kit makes such a
// waiting frame due at once: the same frame runs, only sooner. GTK names the
// timers of its frames; those of a clock were made after its last frame, so they
// are looked up by id among the sources made since (among the last few thousand
// for a clock whose frames the kit has not watched yet). A clock that waits for
// the compositor has no timer and is left alone.
void hurryFrames(const std::vector<FrameCounts*>& clocks)
{
    // Beyond this many sources since a frame, its timer has long run out anyway.
    constexpr guint SCAN_LIMIT = 4096;
    const guint next = nextSourceId();
    const guint oldest = next > SCAN_LIMIT ? next - SCAN_LIMIT : 1;
    guint from = next;
    for (const FrameCounts* frames : clocks)
        from = std::min(from, frames->finished ? std::max(frames->sourcesAfter, oldest) : oldest);
    for (guint id = from; id < next; ++id) {
        GSource* source = g_main_context_find_source_by_id(nullptr, id);
        const char* name = source ? g_source_get_name(source) : nullptr;
        if (name && (!strcmp(name, "[gtk+] gdk_frame_clock_flush_idle") ||
                     !strcmp(name, "[gtk+] gdk_frame_clock_paint_idle")))
            g_source_set_ready_time(source, 0);
    }
}

// ---------------------------------------------------------------------------
// Round trips through the window manager. A window manager redirects the
// configure requests of every unmapped top-level window and must carry them
// out, in the order it received them, after everything asked before (maps,
// sizes, frames of our windows). So we resize a private unmapped 1x1 window of
// ours and wait for its ConfigureNotify: once it arrives, the manager has
// answered all we asked before it. With no window manager the server answers
// directly, which proves the same of the server alone.

Window g_pingWindow = None;
int g_pingWidth = 1;     // width asked of the ping window last
bool g_pingAnswered = true;

GdkFilterReturn watchEvents(GdkXEvent* xevent, GdkEvent*, gpointer)
{
    const XEvent* event = static_cast<const XEvent*>(xevent);
    if (g_pingWindow != None && event->xany.window == g_pingWindow) {
        if (event->type == ConfigureNotify && event->xconfigure.width == g_pingWidth)
            g_pingAnswered = true;
        return GDK_FILTER_REMOVE;
    }
    ++g_activity;
    return GDK_FILTER_CONTINUE;
}

void sendPing(GdkDisplay* display)
{
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    if (g_pingWindow == None) {
        // An input-output window: a Wayland compositor's X11 window manager
        // (weston's) never answers the configure requests of input-only ones.
        XSetWindowAttributes attributes;
        attributes.event_mask = StructureNotifyMask;
        g_pingWindow = XCreateWindow(xdisplay, DefaultRootWindow(xdisplay), -10, -10, 1, 1, 0,
                                     CopyFromParent, InputOutput, CopyFromParent, CWEventMask,
                                     &attributes);
    }
    // Widths 1..50 in turn, so an answer names the request it answers.
    g_pingWidth = g_pingWidth % 50 + 1;
    g_pingAnswered = false;
    XResizeWindow(xdisplay, g_pingWindow, g_pingWidth, 1);
    XFlush(xdisplay);
}

// ---------------------------------------------------------------------------
// The condition itself.

bool windowManagerFrames()
{
    GdkScreen* screen = gdk_screen_get_default();
    return screen && GDK_IS_X11_SCREEN(screen) &&
           gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"));
}

// Whether the window manager composites the screen and tells each client when
// it drew the client's frame (mutter). Then a frame the client painted is not yet
// on the screen: the manager paints the screen from it later, and until it says
// so GDK starts no further frame of that window (its frame clock is frozen, with
// no timer pending that would show a frame to come).
bool compositorShowsFrames()
{
    GdkScreen* screen = gdk_screen_get_default();
    return screen && GDK_IS_X11_SCREEN(screen) &&
           gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_FRAME_DRAWN"));
}

// Whether the last frame of `window` is shown: GDK completes a frame's timings
// once the compositor reported the frame drawn and presented, and at once where
// no compositor reports frames or the frame painted nothing.
bool lastFrameShown(GdkWindow* window)
{
    GdkFrameClock* clock = gdk_window_get_frame_clock(window);
    if (!clock)
        return true;
    GdkFrameTimings* timings = gdk_frame_clock_get_timings(clock, gdk_frame_clock_get_frame_counter(clock));
    return !timings || gdk_frame_timings_get_complete(timings);
}

const char* const SIZE_OUTSTANDING = "size request outstanding";
const char* const NOT_SHOWN = "last frame not shown by the compositor";
const char* const NOT_SHOWN_BY_MANAGER = "not yet shown by the window manager";

// Whether the window manager has shown `window`, asked of the server. GDK takes
// a toplevel for mapped as soon as it asks to map it, but a reparenting manager
// first frames the window (and answers a frame-extents request) and shows the
// frame later, on a busy machine half a second later: until then the window's
// size and look are not the manager's answer yet. The server says a window is
// viewable once it and every ancestor, the manager's frame included, are
// mapped; a manager that keeps the ICCCM state says it managed the window as
// normal (not iconic or withdrawn) when it shows it.
bool managerShowed(GdkWindow* window, bool framed)
{
    GdkDisplay* display = gdk_window_get_display(window);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const Window xid = GDK_WINDOW_XID(window);
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes attributes;
    const bool viewable = XGetWindowAttributes(xdisplay, xid, &attributes) && attributes.map_state == IsViewable;
    bool normal = true;
    if (viewable && framed) {
        static Atom wmState = XInternAtom(xdisplay, "WM_STATE", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(xdisplay, xid, wmState, 0, 2, False, wmState, &type,
                                              &format, &count, &after, &data);
        // A manager that keeps no WM_STATE proves nothing more by it.
        if (status == Success && type == wmState && format == 32 && count >= 1)
            normal = reinterpret_cast<long*>(data)[0] == NormalState;
        if (data)
            XFree(data);
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return viewable && normal;
}

// Why `tlw` is not settled yet, or nullptr when it is.
const char* unsettledReason(wxWindow* tlw, bool framed)
{
    GtkWidget* widget = tlw->GetHandle();
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!window || !gdk_window_is_viewable(window))
        return "not mapped";
    long extents[4] = {0, 0, 0, 0};
    if (framed && !kit::frameExtents(window, extents))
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
    if (compositorShowsFrames() && !lastFrameShown(window))
        return NOT_SHOWN;
    return nullptr;
}

// Whether every shown, mapped toplevel's last frame is on the screen.
bool framesShown(const std::vector<wxWindow*>& shown)
{
    for (wxWindow* tlw : shown) {
        GtkWidget* widget = tlw->GetHandle();
        GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
        if (window && gdk_window_is_viewable(window) && !lastFrameShown(window))
            return false;
    }
    return true;
}

// Why the shown top-level windows are not settled yet, or nullptr. A wait would
// end on a window settled or its size refused: only if the manager showed it.
const char* unsettledReason(const std::vector<wxWindow*>& shown, bool framed)
{
    const char* outstanding = nullptr;
    for (wxWindow* tlw : shown) {
        const char* reason = unsettledReason(tlw, framed);
        if (reason && reason != SIZE_OUTSTANDING)
            return reason;
        if (!managerShowed(gtk_widget_get_window(tlw->GetHandle()), framed))
            return NOT_SHOWN_BY_MANAGER;
        if (reason)
            outstanding = reason;
    }
    return outstanding;
}

void installHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_signal_add_emission_hook(g_signal_lookup("size-allocate", GTK_TYPE_WIDGET), 0,
                               onSizeAllocate, nullptr, nullptr);
    gdk_window_add_filter(nullptr, watchEvents, nullptr);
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

// Runs the main loop, waiting when nothing is ready, until `done()` or the deadline.
template <typename Done>
bool iterateUntil(Done done, gint64 deadline)
{
    while (!done()) {
        const gint64 left = deadline - g_get_monotonic_time();
        if (left <= 0)
            return false;
        // Wakes the loop to look again should nothing else arrive: at the
        // deadline, or at the frame horizon, which done() may depend on.
        // A timer that fired is gone already: it says so, and is not removed again.
        guint wake = 0;
        wake = g_timeout_add(guint(std::min<gint64>(left / 1000 + 1, FRAME_HORIZON_MS)),
                             [](gpointer id) {
                                 *static_cast<guint*>(id) = 0;
                                 return G_SOURCE_REMOVE;
                             },
                             &wake);
        g_main_context_iteration(nullptr, TRUE);
        if (wake)
            g_source_remove(wake);
    }
    return true;
}

// Runs whatever is ready now, without waiting.
void dispatchPending(gint64 deadline)
{
    while (gtk_events_pending() && g_get_monotonic_time() < deadline)
        gtk_main_iteration_do(FALSE);
}

// Whether a timer on the main loop is due soon enough to be a frame. GTK
// schedules each toplevel's next frame (its pending layout and redraw) as a
// timer due within about two refresh intervals, so with none due that soon no
// frame is pending; slower timers (the toolkit's own housekeeping) are not frames.
bool frameMayBePending()
{
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context))
        return true;
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    gint timeout = -1;
    GPollFD fds[64];
    g_main_context_query(context, G_MAXINT, &timeout, fds, 64);
    g_main_context_release(context);
    return timeout >= 0 && timeout <= FRAME_HORIZON_MS;
}

// One frame of every shown, mapped toplevel (an unmapped one has its clock
// frozen until the window manager maps it). GTK also freezes the clock in the
// middle of a frame whose layout asked the window manager for a new size, until
// the manager answers; for a window whose size is outstanding, a frame that got
// as far as its layout (the request is sent) is enough: the round trip that
// follows shows whether the manager answered or refused. A clock frozen before
// the frame began shows no layout either; a frame is never due later than the
// horizon, so past it the window is left to the round trip as well.
bool runFrames(const std::vector<wxWindow*>& shown, bool framed, gint64 deadline)
{
    struct Waiting {
        wxWindow* tlw;
        FrameCounts* frames;
        FrameCounts before;
    };
    std::vector<Waiting> waiting;
    std::vector<FrameCounts*> clocks;
    for (wxWindow* tlw : shown) {
        GtkWidget* widget = tlw->GetHandle();
        GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
        GdkFrameClock* clock = window && gdk_window_is_viewable(window) ? gdk_window_get_frame_clock(window)
                                                                        : nullptr;
        if (!clock)
            continue;
        FrameCounts* frames = framesOf(clock);
        waiting.push_back({tlw, frames, *frames});
        clocks.push_back(frames);
        gdk_frame_clock_request_phase(clock, GdkFrameClockPhase(GDK_FRAME_CLOCK_PHASE_LAYOUT |
                                                                GDK_FRAME_CLOCK_PHASE_AFTER_PAINT));
    }
    hurryFrames(clocks);
    const gint64 horizon = g_get_monotonic_time() + FRAME_HORIZON_MS * 1000;
    return iterateUntil(
        [&] {
            for (const Waiting& each : waiting) {
                if (each.frames->finished != each.before.finished)
                    continue;
                if (unsettledReason(each.tlw, framed) == SIZE_OUTSTANDING &&
                    (each.frames->laidOut != each.before.laidOut || g_get_monotonic_time() >= horizon))
                    continue;
                return false;
            }
            return true;
        },
        deadline);
}

using kit::WaitEnding;

// The one way out of waitUntilSettled(): the wait is counted (one that ends
// without proof leaves the measurement unproven), and then the pictures are
// taken, so they show the desktop the wait ended on.
bool endWait(WaitEnding ending, gint64 start, const char* reason, int rounds)
{
    const gint64 spent = g_get_monotonic_time() - start;
    kit::RunAccount& run = kit::account();
    ++run.waits;
    run.waitUs += spent;
    if (ending == WaitEnding::Bound)
        ++run.bounded;
    const bool proven = ending == WaitEnding::Settled || ending == WaitEnding::Refused;
    if (!proven && run.unproven++ == 0)
        run.firstUnsettled = ending == WaitEnding::Bound       ? reason
                             : ending == WaitEnding::Skipped ? "waits skipped"
                                                               : "no X11 display";
    if (debuggingSettle()) {
        const double ms = spent / 1000.0;
        switch (ending) {
        case WaitEnding::Settled:
            fprintf(stderr, "probe kit: settled after %.1f ms, %d rounds\n", ms, rounds);
            break;
        case WaitEnding::Refused:
            fprintf(stderr, "probe kit: settled after %.1f ms, %d rounds (%s: refused)\n", ms, rounds,
                    SIZE_OUTSTANDING);
            break;
        case WaitEnding::Bound:
            fprintf(stderr, "probe kit: not settled after %.1f ms, %d rounds: %s\n", ms, rounds,
                    reason);
            break;
        case WaitEnding::NoDisplay:
            fprintf(stderr, "probe kit: no display to settle\n");
            break;
        case WaitEnding::Skipped:
            fprintf(stderr, "probe kit: wait skipped (PROBE_KIT_SKIP_WAITS)\n");
            break;
        }
    }
    run.inWait = false;
    kit::takePictures();
    return proven;
}

void settlePasses(wxWindow* window, const std::vector<wxWindow*>& windows)
{
    ++kit::account().pumps;
    for (int pass = 0; pass <= 49; ++pass) {
        wxYield();
        if (pass == 0 || pass == 49)
            kit::waitUntilSettled();
        for (wxWindow* each : windows)
            each->InvalidateBestSize();
        window->Layout();
    }
}

}  // namespace

// Settled is proven by a quiet round: with nothing ready to run, a frame of
// every shown toplevel when anything is scheduled (a pending layout or redraw is
// a scheduled frame), the compositor's report that it showed every toplevel's
// last frame where it reports them, then a round trip through the window manager, and during
// all of it no toplevel laid out or drawn, no X event but the round trip's
// answer, no new timer; with every shown toplevel mapped, framed, configured,
// drawn and shown. A size still differing from the one asked after such a round is one the
// window manager refused: that is settled too, once the manager has shown the window
// (before, it has not answered the size yet, whatever round trips it answered).
namespace kit {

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

GdkPoint rootOrigin(GdkWindow* window)
{
    Display* display = GDK_WINDOW_XDISPLAY(window);
    GdkPoint origin{0, 0};
    Window child = None;
    XTranslateCoordinates(display, GDK_WINDOW_XID(window), DefaultRootWindow(display), 0, 0, &origin.x,
                          &origin.y, &child);
    return origin;
}

std::vector<wxWindow*> shownToplevels()
{
    std::vector<wxWindow*> shown;
    for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetFirst(); node;
         node = node->GetNext()) {
        wxWindow* tlw = node->GetData();
        if (tlw->IsShown() && !tlw->IsBeingDeleted())
            shown.push_back(tlw);
    }
    return shown;
}

bool waitUntilSettled()
{
    installHooks();
    account().inWait = true;
    const gint64 start = g_get_monotonic_time();
    // Benchmarks only: what a program costs with nothing but its own passes and sleeps.
    static const bool skipping = envSet("PROBE_KIT_SKIP_WAITS");
    if (skipping)
        return endWait(WaitEnding::Skipped, start, nullptr, 0);
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return endWait(WaitEnding::NoDisplay, start, nullptr, 0);
    const gint64 deadline = start + LIMIT_US;
    const bool framed = windowManagerFrames();
    const char* reason = nullptr;
    for (int round = 1;; ++round) {
        const unsigned long activityBefore = g_activity;
        dispatchPending(deadline);
        const bool scheduled = frameMayBePending();
        const bool framesRan = !scheduled || runFrames(shownToplevels(), framed, deadline);
        // A frame the compositor has not shown yet both keeps the screen from
        // showing it and holds back the window's next frame: wait for its report.
        const bool framesShownNow = framesRan && (!compositorShowsFrames() ||
                                                  iterateUntil([] { return framesShown(shownToplevels()); },
                                                               deadline));
        bool answered = false;
        if (framesShownNow) {
            sendPing(display);
            answered = iterateUntil([] { return g_pingAnswered; }, deadline);
        }
        dispatchPending(deadline);
        reason = unsettledReason(shownToplevels(), framed);
        const bool quiet = answered && g_activity == activityBefore && !gtk_events_pending() &&
                           (scheduled || !frameMayBePending());
        if (debuggingSettle())
            fprintf(stderr, "probe kit:   round %d at %.1f ms: frames %s, %s, %s, %s%s\n", round,
                    (g_get_monotonic_time() - start) / 1000.0,
                    !scheduled ? "none scheduled" : framesRan ? "ran" : "did not finish",
                    framesShownNow ? "shown" : "not shown", answered ? "answered" : "no answer",
                    quiet ? "quiet" : "busy", reason ? (std::string(": ") + reason).c_str() : "");
        if (quiet && !reason)
            return endWait(WaitEnding::Settled, start, nullptr, round);
        if (quiet && reason == SIZE_OUTSTANDING)
            return endWait(WaitEnding::Refused, start, nullptr, round);
        if (quiet && reason == NOT_SHOWN_BY_MANAGER) {
            // The manager answered all we asked and shows the window in its own
            // time: asking again would only take its time. Its showing sends us
            // events (map, state); the wait also looks every frame horizon.
            const unsigned long seen = g_activity;
            iterateUntil(
                [&] {
                    return g_activity != seen ||
                           unsettledReason(shownToplevels(), framed) != NOT_SHOWN_BY_MANAGER;
                },
                deadline);
        }
        if (g_get_monotonic_time() >= deadline) {
            if (!reason)
                reason = !framesRan        ? "a frame did not finish"
                         : !framesShownNow ? NOT_SHOWN
                         : !answered ? (framed ? "no answer from the window manager"
                                               : "no answer from the X server")
                                     : "still busy";
            return endWait(WaitEnding::Bound, start, reason, round);
        }
    }
}

bool compositorPlacesWindows()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return false;
    if (!GDK_IS_X11_DISPLAY(display))
        return true;
    // XWayland has an extension of its own name. Older ones may lack it but named
    // their screens' outputs XWAYLAND0, XWAYLAND1, ... (newer ones take the
    // compositor's output names: "headless"); GDK gives a monitor its output's name
    // as its model.
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (XQueryExtension(GDK_DISPLAY_XDISPLAY(display), "XWAYLAND", &opcode, &event, &error))
        return true;
    for (int index = 0; index < gdk_display_get_n_monitors(display); ++index) {
        const char* model = gdk_monitor_get_model(gdk_display_get_monitor(display, index));
        if (model && g_str_has_prefix(model, "XWAYLAND"))
            return true;
    }
    return false;
}

namespace yielding {
void pump()
{
    ++account().pumps;
    for (int pass = 0; pass <= 19; ++pass) {
        wxAppConsoleBase::GetInstance()->Yield(true);
        wxMilliSleep(5);
        account().sleepUs += 5000;
    }
    waitUntilSettled();
}
}  // namespace yielding

namespace draining {
void pump()
{
    ++account().pumps;
    for (int pass = 0; pass <= 399; ++pass)
        while (gtk_events_pending())
            gtk_main_iteration();
    waitUntilSettled();
}
}  // namespace draining

}  // namespace kit

void settle(wxWindow* window)
{
    settlePasses(window, {});
}

void settle(wxWindow* window, const std::vector<wxWindow*>& windows)
{
    settlePasses(window, windows);
}
