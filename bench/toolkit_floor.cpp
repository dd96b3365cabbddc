// The floor of every GUI probe's run time: start the toolkit on the display,
// create nothing, and leave again.
#include "kit/probe_kit.h"

class App : public wxApp {
public:
    bool OnInit() override { return false; }
};

PROBE_TOOLKIT_ENTRY(App)
