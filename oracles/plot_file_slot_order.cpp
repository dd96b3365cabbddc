// The inverse of the plot-file sort check: for every input position ("slot") of the
// drill file, the input order that the plot dialog's sort turns into exactly the order
// Nerix shows.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

static const char* const REFERENCE[] = {
    "PTH.drl",          "B_Courtyard.gbr",  "F_Fab.gbr",         "Top_layer.gbr",
    "In1_Cu.gbr",       "In2_Cu.gbr",       "B_Cu.gbr",          "F_Adhesive.gbr",
    "B_Adhesive.gbr",   "F_Paste.gbr",      "B_Paste.gbr",       "B_Silkscreen.gbr",
    "F_Mask.gbr",       "B_Mask.gbr",       "User_Drawings.gbr", "User_Comments.gbr",
    "Edge_Cuts.gbr",    "Margin.gbr",       "F_Courtyard.gbr",   "F_Silkscreen.gbr",
};

int main()
{
    const std::vector<std::string> reference(std::begin(REFERENCE), std::end(REFERENCE));
    const size_t n = reference.size();

    for (size_t s = 0; s < n; ++s) {
        // Sort the positions 0..n-1 the way the dialog sorts names: index s plays the
        // drill file, every other index is equivalent. The permutation that comes out
        // is the one the dialog's sort applies to an input with its drill file at s.
        std::vector<size_t> permutation(n);
        for (size_t i = 0; i < n; ++i)
            permutation[i] = i;

        // std::sort on purpose: the dialog's sort is libstdc++'s unstable introsort, and
        // the order the equivalent entries end in is exactly what is worked out here. A
        // stable sort would leave every other index in place and give the trivial,
        // wrong answer.
        std::sort(permutation.begin(), permutation.end(), [s](size_t a, size_t b) {
            return (a == s ? 0 : 1) < (b == s ? 0 : 1);
        });

        // Output position k holds the input at permutation[k], so that input position
        // must hold the k-th reference name.
        std::vector<std::string> input(n);
        for (size_t k = 0; k < n; ++k)
            input[permutation[k]] = reference[k];

        if (input[s] != "PTH.drl")
            continue;

        printf("drill at input slot %2d gives dialog order:\n   ", static_cast<int>(s));
        for (const std::string& name : input)
            printf("%s ", name.c_str());
        putchar('\n');
    }
    return 0;
}
