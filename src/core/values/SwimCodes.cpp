/*
 * Maps the small integer codes for relay factors, distances, strokes, genders, stages, statuses,
 * record types and pools to numbers and texts. Numeric tables are fixed here, while texts come
 * from the swimLabels() lists indexed by code. at() turns any index outside a list into an empty
 * string, so unknown codes print as nothing. The parsers turn typed text back into codes; strokes
 * are tried against fixed codes first and then the loaded short names.
 */
#include "core/values/SwimCodes.h"

#include "core/values/Labels.h"
#include "core/values/TextFormat.h"
#include "core/values/TextLists.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace wavelo::core {

namespace {
std::string at(const std::vector<std::string>& list, int i) {
    // A negative index, such as the -1 that stageSlot gives for an unknown stage, yields an empty
    // string.
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : std::string();
}
// The list is indexed by factor and is not in ascending order: index 5 means 2 swimmers and index
// 4 means 10.
constexpr std::array<int, kFactorCount> kSwimmers = {1, 4, 5, 8, 10, 2, 3, 6};
// Entries after 5000 (500, 1650, 33, 66, 133) are appended out of order, so indices do not follow
// length.
constexpr std::array<int, kDistanceCount> kMeters = {25,   50,   100,  200,  300, 400,  800, 1000, 1500,
                                                     2000, 3000, 4000, 5000, 500, 1650, 33,  66,   133};
} // namespace

int relaySwimmers(int f) { return f >= 0 && f < kFactorCount ? kSwimmers[static_cast<size_t>(f)] : 1; }
bool isRelayFactor(int f) { return f > 0; }
// Factor 0 is a single swimmer and gets no label.
std::string factorLabel(int f) { return f == 0 ? std::string() : at(swimLabels().factor, f); }

int distanceMeters(int d) { return d >= 0 && d < kDistanceCount ? kMeters[static_cast<size_t>(d)] : 0; }
int distanceIndexOf(int meters) {
    auto it = std::find(kMeters.begin(), kMeters.end(), meters);
    return it == kMeters.end() ? -1 : static_cast<int>(it - kMeters.begin());
}
int totalDistance(int f, int d) { return relaySwimmers(f) * distanceMeters(d); }
// For example, 4×100 (factor 1, distance 2) is 400 m, giving 8 segments. 25 m gives 0 and is
// raised to 1, and 1500 m gives exactly 30.
int splitSegments(int f, int d) { return std::clamp(totalDistance(f, d) / 50, 1, 30); }

namespace {
// Codes accepted for each stroke, as other programs and federations write them.
const std::array<std::vector<std::string>, kStrokeCount> kStrokeCodes = {{
    {"CR", "NL", "FR", "LI", "FF", "KR"},
    {"DE", "DP", "FL", "SM", "SS", "BU", "PA"},
    {"RÜ", "DO", "BA", "RR", "EP", "CO", "BK"},
    {"BR", "BB", "RA"},
    {"LA", "VL", "IM", "MD", "ME", "4N", "ES", "ET", "LL"},
    {"BS", "KI", "PE"},
    {},
}};
} // namespace

int parseStroke(std::string_view text) {
    // The fixed codes are checked before the labels, so a label that equals another stroke's code
    // cannot take it over.
    const std::string t = toUpperUtf8(trim(text));
    if (t.empty())
        return -1;
    for (int s = 0; s < kStrokeCount; ++s)
        for (const auto& code : kStrokeCodes[static_cast<size_t>(s)])
            if (code == t)
                return s;
    // The short stroke names the lists print in the loaded language ("PAP", "DOS" in French, "SL",
    // "FA" in Italian): a user types what the lists show. The codes above keep their meaning.
    const auto& shown = swimLabels().strokeShort;
    // Empty labels and ".." placeholders are skipped so they never match typed text.
    for (size_t s = 0; s < shown.size() && s < static_cast<size_t>(kStrokeCount); ++s)
        if (!shown[s].empty() && shown[s] != ".." && toUpperUtf8(trim(shown[s])) == t)
            return static_cast<int>(s);
    return -1;
}

std::string strokeName(int s, bool relay) { return at(relay ? swimLabels().relayStroke : swimLabels().stroke, s); }
std::string strokeShort(int s) { return at(swimLabels().strokeShort, s); }

std::string disciplineText(const DisciplineText& d, char unit) {
    // A free discipline prints only its own name.
    if (d.stroke == FreeDiscipline)
        return d.bezeichnung;
    std::string out;
    // For example, factor 1, distance 2 and stroke 0 give "<factor label> 100m <relay freestyle
    // name>". The unit letter is attached directly to the metres.
    if (d.factor > 0)
        out = factorLabel(d.factor) + " ";
    out += std::to_string(distanceMeters(d.distance));
    out += unit;
    out += " ";
    out += strokeName(d.stroke, d.factor > 0);
    if (d.sschv >= 44 && d.sschv <= 46)
        out += " NM";
    return out;
}

int parseGender(std::string_view text) {
    const std::string t = toUpperUtf8(trim(text));
    if (t.empty())
        return Mixed;
    // The typed text must be a substring of the letter set: "H", "M" and "HM" give Men, while "D",
    // "F", "W", "DF", "FW" and "DFW" give Women. Anything else is Mixed.
    if (std::string_view("HM").find(t) != std::string_view::npos)
        return Men;
    if (std::string_view("DFW").find(t) != std::string_view::npos)
        return Women;
    return Mixed;
}

std::string genderName(int g) { return at(swimLabels().gender, g); }
std::string genderLetter(int g) { return at(swimLabels().genderLetter, g); }

namespace {
// Position of each stage in the label lists.
int stageSlot(int code) {
    // Stage codes are not contiguous, so they are mapped to their positions in the stageShort and
    // stageLong lists.
    switch (code) {
    case stage::Prelim: return 0;
    case stage::Final: return 1;
    case stage::FinalA: return 2;
    case stage::FinalB: return 3;
    case stage::FinalC: return 4;
    case stage::Semi: return 5;
    case stage::SwimOffPrelim: return 6;
    case stage::SwimOffSemi: return 7;
    default: return -1;
    }
}

int readNumber(std::string_view s, int fallback) {
    std::string t = trim(s);
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole trimmed text must be a number. Empty text, trailing characters or an out-of-range
    // value give the fallback.
    if (t.empty() || ec != std::errc() || p != t.data() + t.size())
        return fallback;
    return v;
}
} // namespace

bool isKnownStage(int code) { return stageSlot(code) >= 0; }

StageRef parseStage(std::string_view text) {
    const std::string t = trim(text);
    // Blank text is a prelim with heat 0.
    if (t.empty())
        return {stage::Prelim, 0};
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    StageRef r;
    switch (c) {
    // Finals A, B, C and F always get number 1, and the rest of the text is ignored.
    case 'A': return {stage::FinalA, 1};
    case 'B': return {stage::FinalB, 1};
    case 'C': return {stage::FinalC, 1};
    case 'F': return {stage::Final, 1};
    case 'H':
    case 'S': r.code = stage::Semi; break;
    case 'X': r.code = stage::SwimOffPrelim; break;
    case 'Y': r.code = stage::SwimOffSemi; break;
    // Any other first character reads the whole text as a heat number: "3" is heat 3, "Z" falls
    // back to 1 and "-2" is raised to 0.
    default: return {stage::Prelim, std::max(0, readNumber(t, 1))};
    }
    // The number follows the letter: "S2" is semi-final 2. "S" alone and "S0" both give 1.
    r.number = std::max(1, readNumber(std::string_view(t).substr(1), 1));
    return r;
}

std::string stageShortText(int code, int number) {
    // The stage number is passed to formatText as the only argument. An unknown stage gets an
    // empty template.
    return formatText(at(swimLabels().stageShort, stageSlot(code)), {static_cast<std::int64_t>(number)});
}

std::string stageLongText(int code, int number) {
    return formatText(at(swimLabels().stageLong, stageSlot(code)), {static_cast<std::int64_t>(number)});
}

std::string statusLabel(int sortCode) { return at(swimLabels().status, sortCode); }

int pointsAfterStatus(int points, int sortCode) {
    if (sortCode == 5)
        return 0; // unsporting conduct loses every point
    // Integer division rounds the deduction down: 95 points become 86 under status 7 and 76 under
    // status 8.
    if (sortCode == 7)
        return points - points / 10;
    if (sortCode == 8)
        return points - points / 5;
    return points;
}

std::vector<RecordType> builtInRecordTypes() {
    // The order of the codes must match the order of swimLabels().recordNames, which supplies the
    // names by position.
    static const char* codes[] = {"MR", "WR", "OR", "ER", "PAR", "AFR", "AR", "CR", "NR", "WJR", "EJR"};
    std::vector<RecordType> out;
    const auto& names = swimLabels().recordNames;
    for (size_t i = 0; i < std::size(codes); ++i)
        out.push_back({codes[i], at(names, static_cast<int>(i))});
    return out;
}

std::string recordTypeName(std::string_view code, const std::vector<RecordType>& meetTypes) {
    // The meet's types are searched first, so they can rename built-in codes. An unknown code gets
    // " ?NAME?" after it.
    for (const auto& t : meetTypes)
        if (t.code == code)
            return t.name;
    for (const auto& t : builtInRecordTypes())
        if (t.code == code)
            return t.name;
    return std::string(code) + " ?NAME?";
}

// Only index 1 is 50; every other index, including 2, gives 25. Only index 2 is measured in yards.
int poolLength(int p) { return p == 1 ? 50 : 25; }
char poolUnit(int p) { return p == 2 ? 'y' : 'm'; }
std::string poolName(int p) { return at(swimLabels().pool, p); }

} // namespace wavelo::core
