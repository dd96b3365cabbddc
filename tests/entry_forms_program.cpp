// A minimal probe built once per entry form and ending (ENTRY_FORM 1-3, ENDING
// early/idle/deferred/hard), for checking the kit's shell end to end. Every
// variant also fails a toolkit assertion, which must not stop it.
#include "kit/probe_kit.h"

#include <cstdio>
#include <cstring>

class App : public wxApp {
public:
    bool OnInit() override
    {
        printf("OnInit ran\n");
        wxFAIL_MSG("deliberate assertion");
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "entry forms");
        frame->Show(true);
        if (strcmp(ENDING, "hard") == 0) {
            printf("before the hard exit\n");
            kit::hardExit();
        }
        if (strcmp(ENDING, "idle") == 0) {
            frame->Destroy();
            return true;
        }
        if (strcmp(ENDING, "deferred") == 0) {
            CallAfter([this] {
                kit::waitUntilSettled();
                printf("deferred call ran\n");
                ExitMainLoop();
            });
            return true;
        }
        frame->Destroy();
        return false;
    }
};

#if ENTRY_FORM == 1
PROBE_TOOLKIT_ENTRY(App)
#elif ENTRY_FORM == 2
PROBE_DIRECT_ENTRY_WITH_CLEANUP(App)
#else
PROBE_DIRECT_ENTRY(App)
#endif
