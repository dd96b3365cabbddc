// Program entry forms and the hard-exit ending.
#include "kit/kit_internal.h"

#include <cstdio>
#include <unistd.h>

namespace {

// A probe must never stop on an assertion dialog: report on standard error, go on.
void reportAssertion(const wxString& file, int line, const wxString& func,
                     const wxString& cond, const wxString& msg)
{
    fprintf(stderr, "%s(%d): assertion \"%s\" failed in %s()%s%s\n",
            (const char*)file.utf8_str(), line, (const char*)cond.utf8_str(),
            (const char*)func.utf8_str(), msg.empty() ? "" : ": ",
            (const char*)msg.utf8_str());
}

}  // namespace

namespace kit {

int toolkitEntry(int argc, char** argv)
{
    beginRun(argc, argv);
    wxSetAssertHandler(reportAssertion);
    return wxEntry(argc, argv);
}

int directEntry(int argc, char** argv, bool cleanUp)
{
    beginRun(argc, argv);
    wxSetAssertHandler(reportAssertion);
    // The toolkit has already said on standard error why it could not start.
    if (!wxEntryStart(argc, argv))
        return 255;
    wxAppConsoleBase::GetInstance()->CallOnInit();
    if (cleanUp)
        wxEntryCleanup();
    return 0;
}

void hardExit()
{
    fflush(stdout);
    endRun("hard exit");  // no exit handler runs after _exit
    _exit(0);
}

}  // namespace kit
