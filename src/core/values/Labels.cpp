/*
 * Holds the one set of swim labels the program prints with, built from the German defaults on
 * first use. setSwimLabels merges a loaded language into it list by list, and resetSwimLabels goes
 * back to the defaults.
 */
#include "core/values/Labels.h"

#include "core/values/TextLists.h"

namespace wavelo::core {

namespace {
std::vector<std::string> split(const char* text) { return splitList(text, ';'); }

SwimLabels& current() {
    static SwimLabels labels = SwimLabels::germanDefaults();
    return labels;
}

// A given list is taken whole and replaces every entry, even when it is shorter; only an empty
// list leaves the current one.
void keep(std::vector<std::string>& target, const std::vector<std::string>& given) {
    if (!given.empty())
        target = given;
}
} // namespace

SwimLabels SwimLabels::germanDefaults() {
    SwimLabels l;
    l.factor = split("Einzel;4 x;5 x;8 x;10 x;2 x;3 x;6 x");
    l.stroke = split("Freistil;Delphin;Rücken;Brust;Vierlagen;Beinschlag;frei");
    // Relay events start with the same stroke names as individual events until a language gives
    // its own.
    l.relayStroke = l.stroke;
    l.strokeShort = split("Cr;De;Rü;Br;La;Bs;..");
    l.gender = split("Herren;Damen;mixed");
    l.genderLetter = split("H;D;X");
    l.status = split(";hc.;disq.;forf.;aufg.;disq. sport.;forf. unent.;dq.10%;dq.20%");
    l.openAge = split("allg.;allg. Kategorie");
    l.yearsTemplate = split("%s Jahre;AK.  %s");
    l.youngerTemplate = split("%d Jahre und jünger;AK. %d und jünger");
    l.olderTemplate = split("%d Jahre und älter;AK. %d und älter");
    l.stageLong = split("Lauf %d;Final;A - Final;B - Final;C - Final;%d. Halbfinal;Lauf %d;Lauf %d");
    l.stageShort = split("%d;F;A;B;C;H%d;X%d;Y%d");
    l.recordNames = split("Meetingrekord;Weltrekord;Olympiarekord;Europarekord;Pan American Rekord;African Record;"
                          "Asian Rekord;Commonwealth Rekord;Landesrekord;Juniorenweltrekord;Junioreneuroparekord");
    l.pool = split("25m-Bahn;50m-Bahn;25y-Bahn;33m-Bahn");
    l.teamTemplate = "%d. Mannschaft";
    return l;
}

const SwimLabels& swimLabels() { return current(); }

void setSwimLabels(const SwimLabels& given) {
    // Works on the shared instance in place, so references returned earlier by swimLabels see the
    // new lists.
    SwimLabels& l = current();
    keep(l.factor, given.factor);
    keep(l.stroke, given.stroke);
    keep(l.relayStroke, given.relayStroke);
    keep(l.strokeShort, given.strokeShort);
    keep(l.gender, given.gender);
    keep(l.genderLetter, given.genderLetter);
    keep(l.status, given.status);
    keep(l.openAge, given.openAge);
    keep(l.yearsTemplate, given.yearsTemplate);
    keep(l.youngerTemplate, given.youngerTemplate);
    keep(l.olderTemplate, given.olderTemplate);
    keep(l.stageLong, given.stageLong);
    keep(l.stageShort, given.stageShort);
    keep(l.recordNames, given.recordNames);
    keep(l.pool, given.pool);
    if (!given.teamTemplate.empty())
        l.teamTemplate = given.teamTemplate;
}

// Replaces every list with a fresh copy of the defaults, including lists a language had set.
void resetSwimLabels() { current() = SwimLabels::germanDefaults(); }

} // namespace wavelo::core
