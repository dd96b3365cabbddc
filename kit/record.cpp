// The run's account and its end: every ending (exit() after an early return, an
// idle exit or a deferred measurement, or the hard exit) passes through endRun(),
// which writes the pictures, then the run record, then the wait statistics.
//
// With PROBE_KIT_RECORD=<path> in the environment the kit writes at the end a
// small JSON record of the run for the runner: how many waits ran and how many
// ended without proof (so the measurement is unproven), how many top-level
// windows were shown, and what became of every picture. Nothing is printed on
// standard output: a program's output and exit status are the same with or
// without the record.
#include "kit/kit_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kit {

bool envSet(const char* name)
{
    const char* value = getenv(name);
    return value && *value && *value != '0';
}

RunAccount& account()
{
    static auto* run = new RunAccount;
    return *run;
}

namespace {

// The program's name as it was started, for the record.
std::string& programName()
{
    static auto* name = new std::string;
    return *name;
}

void endAtExit()
{
    endRun("exit");
}

void printStats()
{
    const RunAccount& run = account();
    fprintf(stderr,
            "probe kit stats: waits=%lu wait_ms=%.1f bound=%lu pumps=%lu sleep_ms=%.1f\n",
            run.waits, run.waitUs / 1000.0, run.bounded, run.pumps, run.sleepUs / 1000.0);
}

const char* boolean(bool value)
{
    return value ? "true" : "false";
}

std::string recordJson(const char* ending, const std::vector<PictureOutcome>& pictures)
{
    const RunAccount& run = account();
    char number[64];
    std::string json = "{\n";
    json += "  \"program\": " + jsonString(programName()) + ",\n";
    json += "  \"ending\": " + jsonString(ending) + ",\n";
    json += std::string("  \"toolkit_started\": ") + boolean(run.toolkitStarted) + ",\n";
    json += "  \"waits\": " + std::to_string(run.waits) + ",\n";
    json += "  \"bounded\": " + std::to_string(run.bounded) + ",\n";
    json += "  \"unproven\": " + std::to_string(run.unproven) + ",\n";
    json += "  \"first_unsettled\": " + jsonString(run.firstUnsettled) + ",\n";
    json += std::string("  \"ended_in_wait\": ") + boolean(run.inWait) + ",\n";
    snprintf(number, sizeof number, "%.1f", run.waitUs / 1000.0);
    json += std::string("  \"wait_ms\": ") + number + ",\n";
    json += "  \"windows_shown\": " + std::to_string(run.windowsShown) + ",\n";
    json += std::string("  \"pictures_asked\": ") + boolean(picturePrefix() != nullptr) + ",\n";
    json += "  \"pictures\": [";
    for (size_t i = 0; i < pictures.size(); ++i) {
        const PictureOutcome& picture = pictures[i];
        json += i ? ",\n    " : "\n    ";
        json += "{\"file\": " + jsonString(picture.file) + ", \"widgets\": " +
                jsonString(picture.widgets) + ", \"written\": " + boolean(picture.written) +
                ", \"error\": " + jsonString(picture.error) + "}";
    }
    json += pictures.empty() ? "]\n" : "\n  ]\n";
    json += "}\n";
    return json;
}

}  // namespace

void beginRun(int argc, char** argv)
{
    static bool begun = false;
    if (begun)
        return;
    begun = true;
    if (argc > 0 && argv[0]) {
        const char* slash = strrchr(argv[0], '/');
        programName() = slash ? slash + 1 : argv[0];
    }
    atexit(endAtExit);
}

void endRun(const char* ending)
{
    static bool ended = false;
    if (ended)
        return;
    ended = true;
    const std::vector<PictureOutcome> pictures = writePictures();
    const char* path = getenv("PROBE_KIT_RECORD");
    if (path && *path) {
        std::string error;
        if (!writeWhole(path, recordJson(ending, pictures), error))
            fprintf(stderr, "probe kit: cannot write %s: %s\n", path, error.c_str());
    }
    if (envSet("PROBE_KIT_STATS"))
        printStats();
}

bool writeWhole(const std::string& path, const std::string& bytes, std::string& error)
{
    const std::string partial = path + ".partial";
    FILE* file = fopen(partial.c_str(), "wb");
    if (!file) {
        error = strerror(errno);
        return false;
    }
    errno = 0;
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int problem = errno;
    if (fclose(file) != 0 && written) {
        written = false;
        problem = errno;
    }
    if (written && rename(partial.c_str(), path.c_str()) != 0) {
        written = false;
        problem = errno;
    }
    if (!written) {
        error = problem ? strerror(problem) : "short write";
        remove(partial.c_str());
    }
    return written;
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
            ++i;
        } else if (c < 0x20) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++i;
        } else if (c < 0x80) {
            out += char(c);
            ++i;
        } else {
            // A whole UTF-8 sequence is copied; a broken one becomes U+FFFD, so
            // the file stays valid JSON whatever a label or name holds.
            const int length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
            bool whole = length > 0 && i + length <= text.size();
            for (int k = 1; whole && k < length; ++k)
                whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (whole && length > 2) {
                // No overlong forms, surrogates or code points past U+10FFFF.
                const unsigned char next = text[i + 1];
                whole = !(c == 0xE0 && next < 0xA0) && !(c == 0xED && next >= 0xA0) &&
                        !(c == 0xF0 && next < 0x90) && !(c == 0xF4 && next >= 0x90);
            }
            if (whole) {
                out.append(text, i, length);
                i += length;
            } else {
                out += "\xEF\xBF\xBD";
                ++i;
            }
        }
    }
    out += '"';
    return out;
}

namespace {

// Notes that the toolkit started and watches the windows it shows.
class RunModule : public wxModule {
public:
    bool OnInit() override
    {
        account().toolkitStarted = true;
        watchWindowsShown();
        return true;
    }
    void OnExit() override {}

private:
    wxDECLARE_DYNAMIC_CLASS(RunModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(RunModule, wxModule);

}  // namespace

}  // namespace kit
