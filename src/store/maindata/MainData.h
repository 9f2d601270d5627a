#pragma once
// The meet's main data: name, place, dates, pool, lanes, timing, age rule, fees, entry rules and
// locks, kept in `meeting.ini` section `Grunddaten`, one key per setting. Other modules read the
// accessors; editors change values by key through set(), which checks the value and the locks.

#include "core/Outcome.h"
#include "core/settings/TVelIniFile.h"
#include "core/values/Money.h"
#include "store/maindata/LaneOrder.h"

#include <QDate>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::store {

enum class MainKeyKind { Text, MultiText, Date, Amount, Percent, Number, Choice, Flag };

struct MainKey {
    const char* key;
    MainKeyKind kind;
    const char* defaultValue; // as stored; "" empty; see MainData::defaults for computed ones
    int min = 0, max = 0;     // numbers and choices: accepted range (max 0: no limit)
};
const std::vector<MainKey>& mainKeys();
const MainKey* findMainKey(std::string_view key);

enum class MeetLock { RnStruct, RnTexte, Meld, Startlist, Vorlauf };
enum class FeeKind { Club, Swimmer, Relay };

class MainData {
public:
    // The defaults of a new meet; nation and currency from the program settings keys
    // `Config`/`lastDefaultNation` and `lastCurrency` when given.
    static MainData defaults(const core::IniFileBase* programSettings = nullptr);
    // Reads section `Grunddaten`; missing keys take their defaults, empty choices become 0.
    static MainData load(const core::IniFileBase& meetingIni, const core::IniFileBase* programSettings = nullptr);
    // Writes every key; checks nation (S45) and currency first.
    Status save(core::IniFileBase& meetingIni, core::IniFileBase* programSettings = nullptr) const;

    // Raw stored text of a key ("" when empty).
    std::string get(std::string_view key) const;
    // Sets one value from its text form ("2024-05-10" or "20240510" for dates, "1"/"0"/"true" for
    // flags). An unknown key, a value that is not of the key's kind, or clearing an implied lock
    // is refused; the error's textId is "LOCK" for a lock.
    Status set(std::string_view key, std::string_view value);

    // Accessors.
    std::string name() const { return get("edtBez"); }
    std::string place() const { return get("edtOrt"); }
    std::string nation() const { return get("ENation"); }
    std::string state() const { return get("EState"); }
    std::string poolName() const { return get("EPoolName"); }
    std::string currency() const { return get("edtCurrency"); }
    QDate ageDate() const;
    int poolIndex() const { return number("RgrBahnLaenge", 1); }
    int poolLengthUnits() const { return poolIndex() == 1 ? 50 : 25; }
    char distanceUnit() const { return poolIndex() == 2 ? 'y' : 'm'; }
    int ageDisplayMode() const { return number("RgrAgeInfo", 0); }
    int ageRule() const { return number("CBCalcAgeType", 0); }
    int meetType() const { return number("CBMeetType", 0); }
    int teamCompetitionType() const { return m_teamType; }
    void setTeamCompetitionType(int t) { m_teamType = t; }
    LaneSettings lanes() const;
    int firstLane() const { return lanes().first; }
    int lastLane() const { return normalizedLanes(lanes()).last; }
    int laneCount() const { return store::laneCount(lanes()); }
    int laneOfSeed(int position) const { return store::laneOfSeed(lanes(), position); }
    // By the rules: `rulesCaption`; user-defined: `userCaption`, two blanks, lanes joined by "-".
    std::string laneOrderText(const std::string& rulesCaption, const std::string& userCaption) const;
    int splitLength() const;                                   // metres: 50, 100, 25
    std::string pointFile() const { return get("PointFile"); } // the points table (bare name)
    bool pointsFromTenths() const { return number("grpLenPkt", 0) == 1; }
    int timingMode() const { return number("grpZeitMess", 0); }
    bool lockSet(MeetLock lock) const;  // as stored
    bool isLocked(MeetLock lock) const; // with the implied locks of the chain
    core::Money fee(FeeKind kind) const;
    int ageOf(const QDate& birth) const;
    int ageFromYear(int year) const;
    std::vector<std::string> headerLines() const;

private:
    int number(std::string_view key, int def) const;
    void applyRules(); // lanes, split length vs pool
    std::map<std::string, std::string, std::less<>> m_values;
    int m_teamType = 0;
};

// Parses the text forms set() accepts for dates.
QDate parseMainDate(std::string_view text);

} // namespace wavelo::store
