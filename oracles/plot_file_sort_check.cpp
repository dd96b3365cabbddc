// Which input order of one plot run's files makes the plot dialog show them in the
// order Nerix shows. The dialog sorts the names with a comparator that only moves
// drill files to the front; the other names are all equivalent, so where they end
// depends on the input order and on the sort algorithm itself.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// The order Nerix shows for this plot run.
static const char* const REFERENCE[] = {
    "PTH.drl",          "B_Courtyard.gbr",  "F_Fab.gbr",         "Top_layer.gbr",
    "In1_Cu.gbr",       "In2_Cu.gbr",       "B_Cu.gbr",          "F_Adhesive.gbr",
    "B_Adhesive.gbr",   "F_Paste.gbr",      "B_Paste.gbr",       "B_Silkscreen.gbr",
    "F_Mask.gbr",       "B_Mask.gbr",       "User_Drawings.gbr", "User_Comments.gbr",
    "Edge_Cuts.gbr",    "Margin.gbr",       "F_Courtyard.gbr",   "F_Silkscreen.gbr",
};
static const size_t REFERENCE_COUNT = sizeof(REFERENCE) / sizeof(REFERENCE[0]);

// The dialog's comparator: a drill file (a name ending in ".drl", case-sensitive)
// goes before any other name; everything else compares equal.
static bool sortFileExtension(const std::string& a, const std::string& b)
{
    auto key = [](const std::string& name) {
        return name.size() > 3 && name.compare(name.size() - 4, 4, ".drl") == 0 ? 0 : 1;
    };
    return key(a) < key(b);
}

int main()
{
    // The files as the plot run wrote them, newest first.
    const std::vector<std::string> newestFirst = {
        "F_Fab.gbr",        "B_Courtyard.gbr",  "F_Courtyard.gbr", "Margin.gbr",
        "Edge_Cuts.gbr",    "User_Comments.gbr", "User_Drawings.gbr", "B_Mask.gbr",
        "F_Mask.gbr",       "B_Silkscreen.gbr", "F_Silkscreen.gbr", "B_Paste.gbr",
        "F_Paste.gbr",      "B_Adhesive.gbr",   "F_Adhesive.gbr",  "B_Cu.gbr",
        "In2_Cu.gbr",       "In1_Cu.gbr",       "Top_layer.gbr",   "PTH.drl",
    };
    const std::vector<std::string> oldestFirst(newestFirst.rbegin(), newestFirst.rend());
    std::vector<std::string> byName = newestFirst;
    std::sort(byName.begin(), byName.end());

    struct Case {
        const char* name;
        std::vector<std::string> files;
    };
    std::vector<Case> cases = {
        {"newest-first", newestFirst},
        {"oldest-first", oldestFirst},
        {"by name", byName},
    };

    for (Case& c : cases) {
        // std::sort on purpose, as the dialog does. With nineteen equivalent names the
        // order that comes out is whatever libstdc++'s introsort (pivot moves, unguarded
        // partitions, final insertion sort) makes of the input order. A stable sort
        // would simply keep the input order of the non-drill names, which is not what
        // the dialog shows, so it would check the wrong thing.
        if (!c.files.empty())
            std::sort(c.files.begin(), c.files.end(), sortFileExtension);

        // Walk the sorted list against the reference; a position past the end of
        // the reference counts as a difference, so nothing is read out of bounds.
        size_t firstDiff = c.files.size();
        for (size_t i = 0; i < c.files.size(); ++i) {
            if (i >= REFERENCE_COUNT || c.files[i] != REFERENCE[i]) {
                firstDiff = i;
                break;
            }
        }

        if (firstDiff == c.files.size()) {
            printf("%-14s -> %s\n", c.name, "MATCHES Nerix");
        } else {
            printf("%-14s -> %s\n", c.name, "no");
            printf("     first diff at %zu: got %s, Nerix %s\n", firstDiff + 1,
                   c.files[firstDiff].c_str(),
                   firstDiff < REFERENCE_COUNT ? REFERENCE[firstDiff] : "(none)");
        }
    }
    return 0;
}
