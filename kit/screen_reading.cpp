// Reading the screen back for the pictures, and knowing where it changed.
//
// A picture is read from the root window, so it shows what the X server has on
// the screen: frames, overlapping windows and child X windows included. Where
// the root holds no pixels (XWayland, whose screen the compositor makes of each
// window's own pixels), it is read from the window itself instead. Two
// things make that cheap enough to do at every wait: the pixels come through a
// segment of memory shared with the server (MIT-SHM), not through the
// connection; and the server's own record of where anything was drawn (the
// DAMAGE extension, on the root window, so every window and every program's
// drawing counts) tells which windows need reading at all.
#include "kit/kit_internal.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <gdk/gdkx.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Whether the root visual keeps a pixel the way a picture does: a 32-bit word
// of the host's byte order, red, green and blue in its low three bytes.
bool plainPixels(const XImage* image)
{
    const int host = [] {
        const uint32_t word = 1;
        return *reinterpret_cast<const unsigned char*>(&word) == 1 ? LSBFirst : MSBFirst;
    }();
    return image->bits_per_pixel == 32 && image->byte_order == host && image->red_mask == 0xff0000 &&
           image->green_mask == 0xff00 && image->blue_mask == 0xff;
}

void copyRows(const XImage* image, kit::Picture& picture)
{
    picture.width = image->width;
    picture.height = image->height;
    const size_t row = size_t(image->width) * 4;
    if (size_t(image->bytes_per_line) == row) {  // one copy, no clearing first
        const auto* pixels = reinterpret_cast<const uint32_t*>(image->data);
        picture.pixels.assign(pixels, pixels + size_t(image->width) * image->height);
        return;
    }
    picture.pixels.resize(size_t(image->width) * image->height);
    for (int y = 0; y < image->height; ++y)
        memcpy(&picture.pixels[size_t(y) * image->width], image->data + size_t(y) * image->bytes_per_line, row);
}

// One shared segment, kept for the program's life and grown as larger windows
// come: a new segment costs its pages' first touch. It is marked for removal
// as soon as we are attached, so it goes with the process however that ends.
struct SharedSegment {
    XShmSegmentInfo info{};
    size_t size = 0;
    bool unusable = false;  // the server cannot share memory with us
    bool proven = false;    // a read through it gave what the connection gives
};

SharedSegment& segment()
{
    static auto* shared = new SharedSegment;
    return *shared;
}

bool attach(GdkDisplay* display, size_t size)
{
    SharedSegment& shared = segment();
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    if (shared.size) {
        XShmDetach(xdisplay, &shared.info);
        XSync(xdisplay, False);
        shmdt(shared.info.shmaddr);
        shared.size = 0;
    }
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* address = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1))
        return false;
    shared.info.shmid = id;
    shared.info.shmaddr = static_cast<char*>(address);
    shared.info.readOnly = False;
    gdk_x11_display_error_trap_push(display);
    XShmAttach(xdisplay, &shared.info);
    if (gdk_x11_display_error_trap_pop(display) != 0) {
        shmdt(address);
        return false;
    }
    shared.size = size;
    return true;
}

// Through the shared segment; false when the server offers none.
bool readShared(GdkDisplay* display, GdkWindow* source, const GdkRectangle& area, kit::Picture& picture)
{
    SharedSegment& shared = segment();
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const Window drawable = GDK_WINDOW_XID(source);
    if (shared.unusable)
        return false;
    if (!shared.size && !XShmQueryExtension(xdisplay)) {
        shared.unusable = true;
        return false;
    }
    // A top-level window may have a visual of its own (GTK gives it one with
    // alpha where a compositing manager runs): the image takes the window's.
    GdkVisual* gdkVisual = gdk_window_get_visual(source);
    XImage* image = XShmCreateImage(xdisplay, gdk_x11_visual_get_xvisual(gdkVisual), gdk_visual_get_depth(gdkVisual),
                                    ZPixmap, nullptr, &shared.info, area.width, area.height);
    if (!image)
        return false;
    const size_t needed = size_t(image->bytes_per_line) * area.height;
    if (needed > shared.size && !attach(display, std::max(needed, shared.size * 2))) {
        shared.unusable = true;
        XDestroyImage(image);
        return false;
    }
    image->data = shared.info.shmaddr;
    // A server that cannot see our segment (one in another IPC namespace) may
    // still accept it and fill a segment of its own. So the first read is
    // checked: its first row, set beforehand to the opposite of each pixel the
    // connection gives there, must come back as the connection gives it.
    std::vector<uint32_t> row;
    if (!shared.proven) {
        gdk_x11_display_error_trap_push(display);
        XImage* plainRow = XGetImage(xdisplay, drawable, area.x, area.y,
                                     std::min(area.width, 256), 1, AllPlanes, ZPixmap);
        gdk_x11_display_error_trap_pop_ignored(display);
        if (plainRow && plainPixels(plainRow)) {
            row.assign(reinterpret_cast<const uint32_t*>(plainRow->data),
                       reinterpret_cast<const uint32_t*>(plainRow->data) + plainRow->width);
            auto* first = reinterpret_cast<uint32_t*>(shared.info.shmaddr);
            for (size_t x = 0; x < row.size(); ++x)
                first[x] = ~row[x];
        }
        if (plainRow)
            XDestroyImage(plainRow);
    }
    gdk_x11_display_error_trap_push(display);
    const bool read = XShmGetImage(xdisplay, drawable, image, area.x, area.y, AllPlanes);
    const bool failed = gdk_x11_display_error_trap_pop(display) != 0 || !read;
    const bool plain = plainPixels(image);
    if (!failed && plain && !shared.proven)
        shared.proven = !row.empty() && memcmp(row.data(), shared.info.shmaddr, row.size() * 4) == 0;
    const bool good = !failed && plain && shared.proven;
    if (good)
        copyRows(image, picture);
    image->data = nullptr;
    XDestroyImage(image);
    // From then on the road below: it converts what is not plain, and reads
    // what the segment did not give.
    if (!good)
        shared.unusable = true;
    return good;
}

// Through the connection, or GDK's own conversion for a visual that keeps its
// pixels otherwise.
bool readThroughConnection(GdkDisplay* display, GdkWindow* source, const GdkRectangle& area,
                           kit::Picture& picture)
{
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    gdk_x11_display_error_trap_push(display);
    XImage* image = XGetImage(xdisplay, GDK_WINDOW_XID(source), area.x, area.y, area.width, area.height,
                              AllPlanes, ZPixmap);
    gdk_x11_display_error_trap_pop_ignored(display);
    if (!image)
        return false;
    const bool plain = plainPixels(image);
    if (plain)
        copyRows(image, picture);
    XDestroyImage(image);
    if (plain)
        return true;
    const int scale = gdk_window_get_scale_factor(source);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(source, area.x / scale, area.y / scale, area.width / scale,
                                                   area.height / scale);
    if (!pixbuf)
        return false;
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const guint8* p = pixels + size_t(y) * stride + size_t(x) * channels;
            picture.pixels[size_t(y) * width + x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    g_object_unref(pixbuf);
    return true;
}

// The server's record of drawing on the root window. The damage object
// belongs to a connection of its own, which only receives its events: on
// GDK's connection they would be events the waits see. It is emptied through
// GDK's connection, after everything the program itself asked of the server.
struct Tracking {
    bool tried = false;
    Display* owner = nullptr;
    Damage damage = None;
    XserverRegion parts = None;
};

Tracking& tracking()
{
    static auto* state = new Tracking;
    return *state;
}

bool startTracking(GdkDisplay* display)
{
    Tracking& track = tracking();
    track.tried = true;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    int event = 0;
    int error = 0;
    int major = 1;
    int minor = 1;
    if (!XDamageQueryExtension(xdisplay, &event, &error) || !XDamageQueryVersion(xdisplay, &major, &minor) ||
        !XFixesQueryExtension(xdisplay, &event, &error))
        return false;
    major = 2;
    minor = 0;
    XFixesQueryVersion(xdisplay, &major, &minor);
    if (major < 2)
        return false;
    track.owner = XOpenDisplay(DisplayString(xdisplay));
    if (!track.owner)
        return false;
    major = 1;
    minor = 1;
    if (!XDamageQueryExtension(track.owner, &event, &error) ||
        !XDamageQueryVersion(track.owner, &major, &minor)) {
        XCloseDisplay(track.owner);
        track.owner = nullptr;
        return false;
    }
    track.damage = XDamageCreate(track.owner, DefaultRootWindow(track.owner), XDamageReportNonEmpty);
    XSync(track.owner, False);
    track.parts = XFixesCreateRegion(xdisplay, nullptr, 0);
    return true;
}

}  // namespace

namespace kit {

ScreenRead readScreen(GdkDisplay* display, GdkWindow* source, const GdkRectangle& area, Picture& picture)
{
    if (area.width <= 0 || area.height <= 0)
        return ScreenRead::Failed;
    if (readShared(display, source, area, picture))
        return ScreenRead::Shared;
    return readThroughConnection(display, source, area, picture) ? ScreenRead::Connection : ScreenRead::Failed;
}

void ScreenChanges::take(GdkDisplay* display)
{
    Tracking& track = tracking();
    const bool first = !track.tried;
    if (first && !startTracking(display))
        track.damage = None;
    everything_ = true;
    changed_.clear();
    if (track.damage == None)
        return;
    // The notices the owner gets are of no use: only the region counts.
    while (XPending(track.owner)) {
        XEvent event;
        XNextEvent(track.owner, &event);
    }
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    gdk_x11_display_error_trap_push(display);
    XDamageSubtract(xdisplay, track.damage, None, track.parts);
    int count = 0;
    XRectangle* rectangles = XFixesFetchRegion(xdisplay, track.parts, &count);
    const bool failed = gdk_x11_display_error_trap_pop(display) != 0 || (!rectangles && count);
    if (!failed && !first) {
        everything_ = false;
        for (int i = 0; i < count; ++i)
            changed_.push_back({rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height});
    }
    if (rectangles)
        XFree(rectangles);
}

bool ScreenChanges::touches(const GdkRectangle& area) const
{
    if (everything_)
        return true;
    for (const GdkRectangle& each : changed_)
        if (gdk_rectangle_intersect(&each, &area, nullptr))
            return true;
    return false;
}

}  // namespace kit
