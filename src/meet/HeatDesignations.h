#pragma once
// Heat designation lists of a stage (';'-separated), used by the timing console and by lists.
//
//   stage 9    per age group in code order: "F" with finals scheme 4, else "A", "B", "C" (as
//              many as the scheme has; reversed with FinalOrder 1)
//   stage 50   per age group with scheme 4: "H1", "H2"
//   stage 99   the main heats: h - m + 1 .. h
//   otherwise  the preliminaries as a whole: 1 .. h - m
//
// h is the highest heat number of the preliminaries, m the number of main heats. For stages 9 and
// 50 each designation is followed by a blank and the age-group code when more than one age group
// counts for the stage (9: scheme above 0; 50: scheme above 1).

#include <string>
#include <vector>

namespace wavelo::meet {

struct AgeGroupFinals {
    int code = 1;
    int finals = 0;     // `Finals`
    int finalOrder = 0; // `FinalOrder`
};

std::string heatDesignations(int stage, std::vector<AgeGroupFinals> groups, int highestHeat, int mainHeats);

} // namespace wavelo::meet
