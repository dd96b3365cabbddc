// The probe kit's internals, shared by its own source files. Probes include
// kit/probe_kit.h only.
#pragma once

#include "kit/probe_kit.h"

namespace kit {
// With PROBE_KIT_STATS=1 set, the kit prints on standard error, as the program
// ends, how many waits ran, their total time and how many ended by the bound.
// startWaitStats() arranges that for every ending through exit(); endWaitStats()
// prints at once, for endings that skip exit().
void startWaitStats();
void endWaitStats();
}  // namespace kit

// Pictures (only with PROBE_KIT_PICTURES=<prefix> in the environment).

namespace kit {
// Keeps a picture of every shown top-level window as the X server painted it,
// frame included, replacing the window's previous one.
void takePictures();
// Writes the kept pictures as <prefix>.<n>.png, n in the order the windows were
// first shown; once, at the program's end (an exit handler, or hardExit()).
void writePictures();
// Takes the pictures when it goes out of scope: the last thing a wait does.
struct PicturesAfterWait {
    ~PicturesAfterWait();
};
}  // namespace kit
