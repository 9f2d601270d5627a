#pragma once
// The label lists of the swim values. They start with the German defaults and are replaced
// when a language is loaded, so every module prints codes the same way.

#include <string>
#include <vector>

namespace wavelo::core {

struct SwimLabels {
    std::vector<std::string> factor;          // relay factor labels, index 0..7
    std::vector<std::string> stroke;          // individual stroke names, code 0..6
    std::vector<std::string> relayStroke;     // stroke names of relay events
    std::vector<std::string> strokeShort;     // short stroke names
    std::vector<std::string> gender;          // Herren;Damen;mixed
    std::vector<std::string> genderLetter;    // H;D;X
    std::vector<std::string> status;          // labels of SortCode 0..8
    std::vector<std::string> openAge;         // short;long text of the open range
    std::vector<std::string> yearsTemplate;   // "%s Jahre" style 1; style 2
    std::vector<std::string> youngerTemplate; // style 1; style 2
    std::vector<std::string> olderTemplate;   // style 1; style 2
    std::vector<std::string> stageLong;       // 99,9,10,20,30,50,8,49
    std::vector<std::string> stageShort;      // 99,9,10,20,30,50,8,49
    std::vector<std::string> recordNames;     // names of the built-in record codes
    std::vector<std::string> pool;            // 25m-Bahn;50m-Bahn;25y-Bahn;33m-Bahn
    std::string teamTemplate;                 // "%d. Mannschaft"

    static SwimLabels germanDefaults();
};

const SwimLabels& swimLabels();
// Installs the lists of a loaded language; lists left empty keep their defaults.
void setSwimLabels(const SwimLabels& labels);
void resetSwimLabels();

} // namespace wavelo::core
