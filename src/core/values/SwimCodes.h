#pragma once
// The codes stored for disciplines, genders, stages, statuses, record types and pools, with their
// text forms. Texts come from the current label lists (German until a language is loaded).

#include <string>
#include <string_view>
#include <vector>

namespace wavelo::core {

// ---- relay factor (an index, not a count) ----
constexpr int kFactorCount = 8;
int relaySwimmers(int factorIndex);  // 1,4,5,8,10,2,3,6; 1 outside the table
bool isRelayFactor(int factorIndex); // index > 0
std::string factorLabel(int factorIndex);

// ---- distance ----
constexpr int kDistanceCount = 18;
int distanceMeters(int distanceIndex); // 25,50,...,133; 0 outside the table
int distanceIndexOf(int meters);       // -1 when not in the list
int totalDistance(int factorIndex, int distanceIndex);
int splitSegments(int factorIndex, int distanceIndex); // total div 50, clamped to 1..30

// ---- stroke ----
enum Stroke { Freestyle = 0, Butterfly, Backstroke, Breaststroke, Medley, Kick, FreeDiscipline };
constexpr int kStrokeCount = 7;
int parseStroke(std::string_view text); // -1 when not found or empty
std::string strokeName(int stroke, bool relay = false);
std::string strokeShort(int stroke);

// ---- discipline text ----
struct DisciplineText {
    int factor = 0;
    int distance = 0;
    int stroke = 0;
    std::string bezeichnung; // own name, used for stroke 6
    int sschv = 0;           // federation number; 44..46 are the national-championship variants
};
std::string disciplineText(const DisciplineText& d, char distanceUnit = 'm');
inline const char* unknownDisciplineText() { return "??"; }

// ---- gender ----
enum Gender { Men = 0, Women = 1, Mixed = 2 };
int parseGender(std::string_view text);
std::string genderName(int gender);
std::string genderLetter(int gender);
// A swimmer of gender s may swim an event or age group of gender e.
constexpr bool genderFits(int swimmer, int event) { return event > 1 || event == swimmer; }

// ---- stage (RecType) ----
namespace stage {
constexpr int Prelim = 99, Final = 9, FinalA = 10, FinalB = 20, FinalC = 30, Semi = 50, SwimOffPrelim = 8,
              SwimOffSemi = 49;
}
struct StageRef {
    int code = stage::Prelim;
    int number = 0; // heat number for 99, semi-final or swim-off number
    bool operator==(const StageRef&) const = default;
};
StageRef parseStage(std::string_view text);
std::string stageShortText(int code, int number);
std::string stageLongText(int code, int number);
bool isKnownStage(int code);

// ---- result status (SortCode) ----
constexpr int kStatusCount = 9;
std::string statusLabel(int sortCode);
// Points kept for a status: 7 keeps points less a tenth, 8 less a fifth (integer division).
int pointsAfterStatus(int points, int sortCode);

// ---- record types ----
struct RecordType {
    std::string code;
    std::string name;
};
std::vector<RecordType> builtInRecordTypes();
// `meetTypes` holds the meet's additions and renames (code=name lines already split).
std::string recordTypeName(std::string_view code, const std::vector<RecordType>& meetTypes = {});

// ---- pool length (meet setting) ----
int poolLength(int poolIndex); // 25 or 50
char poolUnit(int poolIndex);  // 'm' or 'y'
std::string poolName(int poolIndex);

} // namespace wavelo::core
