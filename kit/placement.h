// Where top-level windows land, for the probes that print a window's place on the
// screen. Kept out of kit/probe_kit.h, which every program loads precompiled.
#pragma once

namespace kit {
// Whether a Wayland compositor places the top-level windows (GTK on Wayland, or an
// X server that is XWayland): where a window lands is then the compositor's choice,
// which a program can neither ask for nor count on from one run to the next.
bool compositorPlacesWindows();
}  // namespace kit
