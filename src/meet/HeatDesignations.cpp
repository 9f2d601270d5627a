/*
 * Joins the designations of one stage with ';'. Finals and semi-finals name each age group's
 * finals in age-group code order; every other stage gives a run of heat numbers on one side of the
 * main heats.
 */
#include "meet/HeatDesignations.h"

#include "core/values/SwimCodes.h"

#include <algorithm>

namespace wavelo::meet {

std::string heatDesignations(int stage, std::vector<AgeGroupFinals> groups, int highestHeat, int mainHeats) {
    std::vector<std::string> items;
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    if (stage == core::stage::Final || stage == core::stage::Semi) {
        const int threshold = stage == core::stage::Final ? 0 : 1;
        const bool withCode =
            std::count_if(groups.begin(), groups.end(), [&](const auto& g) { return g.finals > threshold; }) > 1;
        for (const auto& g : groups) {
            std::vector<std::string> names;
            if (stage == core::stage::Semi) {
                if (g.finals == 4)
                    names = {"H1", "H2"};
            } else if (g.finals == 4) {
                names = {"F"};
            } else {
                static const char* letters[] = {"A", "B", "C"};
                // The cap stops the loop at the three letters for a scheme above 3 that is not 4.
                for (int i = 0; i < std::min(g.finals, 3); ++i)
                    names.push_back(letters[i]);
                if (g.finalOrder != 0)
                    std::reverse(names.begin(), names.end());
            }
            for (const auto& n : names)
                items.push_back(withCode ? n + " " + std::to_string(g.code) : n);
        }
    } else {
        // m is held to 0..h so the two ranges split the heats cleanly. For h=5, m=2, Prelim gives
        // 4..5 and other stages 1..3. For m=9, m becomes 5, so Prelim gives 1..5 and the others
        // nothing. A negative h gives an empty range.
        const int m = std::clamp(mainHeats, 0, std::max(highestHeat, 0));
        const int from = stage == core::stage::Prelim ? highestHeat - m + 1 : 1;
        const int to = stage == core::stage::Prelim ? highestHeat : highestHeat - m;
        for (int h = from; h <= to; ++h)
            items.push_back(std::to_string(h));
    }
    std::string out;
    // Separators go only between items, so no groups or an empty range yield an empty string.
    for (const auto& i : items)
        out += (out.empty() ? "" : ";") + i;
    return out;
}

} // namespace wavelo::meet
