/*
 * Holds every main-data setting as its stored text in one map, keyed by the canonical names of the
 * mainKeys table. load starts from defaults and passes each value in the file through set() as a
 * check, and save checks nation and currency before it writes anything. set() normalizes a value,
 * refuses it when it is invalid, and always ends in applyRules(), which rewrites the lane slots
 * and the split choice. The accessors parse the text each time they are called.
 */
#include "store/maindata/MainData.h"

#include "core/values/Dates.h"

#include "core/values/Age.h"
#include "core/values/Nations.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "store/engine/TableDef.h"

namespace wavelo::store {

namespace {
// The meeting.ini section that load and save both use.
constexpr const char* kSection = "Grunddaten";

std::string lower(std::string_view s) { return core::toLowerUtf8(s); }
} // namespace

// Each key has a kind, a default and, for numbers and choices, a range. A max of 0 only forbids
// negative values. save writes the keys in this order.
const std::vector<MainKey>& mainKeys() {
    using K = MainKeyKind;
    static const std::vector<MainKey> keys = {
        {"edtBez", K::Text, ""},
        {"EPoolName", K::Text, ""},
        {"edtOrt", K::Text, ""},
        {"ENation", K::Text, "USA"},
        {"EState", K::Text, ""},
        {"edtCurrency", K::Text, "USD"},
        {"edtDatum", K::Date, ""},
        {"memKopfz", K::MultiText, ""},
        {"CbxPointType", K::Choice, "0", -1, 99},
        {"CBCalcAgeType", K::Choice, "0", 0, 4},
        {"CBMeetType", K::Choice, "0", 0, 3},
        {"RgrAgeInfo", K::Choice, "0", 0, 1},
        {"RgrBahnLaenge", K::Choice, "1", 0, 2},
        {"edtBahnVon", K::Number, "1", 0, 10},
        {"edtBahnBis", K::Number, "8", 0, 10},
        {"rboNachRegl", K::Flag, "1"},
        {"rboUserSpec", K::Flag, "0"},
        {"edtBahn1", K::Number, "", 0, 10},
        {"edtBahn2", K::Number, "", 0, 10},
        {"edtBahn3", K::Number, "", 0, 10},
        {"edtBahn4", K::Number, "", 0, 10},
        {"edtBahn5", K::Number, "", 0, 10},
        {"edtBahn6", K::Number, "", 0, 10},
        {"edtBahn7", K::Number, "", 0, 10},
        {"edtBahn8", K::Number, "", 0, 10},
        {"edtBahn9", K::Number, "", 0, 10},
        {"edtBahn10", K::Number, "", 0, 10},
        {"grpZeitMess", K::Choice, "0", 0, 2},
        {"grpPadDist", K::Choice, "1", 0, 2},
        {"grpLenPkt", K::Choice, "0", 0, 1},
        {"PointFile", K::Text, "lenpunkte.len"},
        {"chkLockRnStruct", K::Flag, "0"},
        {"chkLockRnTexte", K::Flag, "0"},
        {"chkLockMeld", K::Flag, "0"},
        {"chkLockStartlist", K::Flag, "0"},
        {"chkLockVorlauf", K::Flag, "0"},
        {"ESwimmerFee", K::Amount, ""},
        {"ERelayFee", K::Amount, ""},
        {"EClubFee", K::Amount, ""},
        {"edtMaxIEntries", K::Number, "", 0, 0},
        {"edtMaxREntries", K::Number, "", 0, 0},
        {"edtMaxIREntries", K::Number, "", 0, 0},
        {"edtEntryTimesFrom", K::Date, ""},
        {"edtCorrectTo", K::Percent, "100"},
        {"edtStandardsFrom", K::Date, ""},
        {"edtStandardsTo", K::Date, ""},
        {"edtStandardsReached", K::Percent, "100"},
    };
    return keys;
}

// The search is linear and ignores case. It returns a pointer into the static table, so k->key is
// the canonical spelling, and get and set with any casing reach the same map entry.
const MainKey* findMainKey(std::string_view key) {
    for (const auto& k : mainKeys())
        if (equalsNoCase(k.key, key))
            return &k;
    return nullptr;
}

// Tries yyyyMMdd, then ISO, then dd.MM.yyyy. Example: "10.05.2024" only matches the third. It
// returns an invalid QDate when no form matches.
QDate parseMainDate(std::string_view text) {
    // The form the settings keep, read without Qt's general parser: ages are computed per row.
    if (QDate fast = core::storedDate(text, true); fast.isValid())
        return fast;
    const QString s = QString::fromStdString(core::trim(text));
    QDate d = QDate::fromString(s, "yyyyMMdd");
    if (!d.isValid())
        d = QDate::fromString(s, Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(s, "dd.MM.yyyy");
    return d;
}

// With the rule order for lanes 1..8, applyRules fills edtBahn1..8 with 4,5,3,6,2,7,1,8 and clears
// edtBahn9 and 10.
MainData MainData::defaults(const core::IniFileBase* program) {
    MainData m;
    for (const auto& k : mainKeys())
        m.m_values[k.key] = k.defaultValue;
    // The age date defaults to today, stored directly without going through set().
    m.m_values["edtDatum"] = QDate::currentDate().toString("yyyyMMdd").toStdString();
    if (program) {
        m.m_values["ENation"] = program->readString("Config", "lastDefaultNation", "USA");
        m.m_values["edtCurrency"] = program->readString("Config", "lastCurrency", "USD");
    }
    m.applyRules();
    return m;
}

MainData MainData::load(const core::IniFileBase& ini, const core::IniFileBase* program) {
    MainData m = defaults(program);
    // cbxMeetingType is not in mainKeys, so it is read on its own. A non-zero value makes isLocked
    // report RnStruct as locked.
    m.m_teamType = ini.readInteger(kSection, "cbxMeetingType", 0);
    for (const auto& k : mainKeys()) {
        auto v = ini.value(kSection, k.key);
        // Multi-line texts are stored as a line count and numbered lines.
        if (k.kind == MainKeyKind::MultiText && ini.valueExists(kSection, core::textCountKey(k.key)))
            v = ini.readText(kSection, k.key, "");
        // A key missing from the file keeps its default.
        if (!v)
            continue;
        std::string text = *v;
        // Text values keep their surrounding blanks. Other kinds are trimmed before the check.
        if (k.kind != MainKeyKind::Text && k.kind != MainKeyKind::MultiText)
            text = core::trim(text);
        // A value that cannot be read as its kind leaves the setting empty.
        if (!text.empty() && !m.set(k.key, text).ok() && k.kind != MainKeyKind::Flag)
            text.clear();
        m.m_values[k.key] = k.kind == MainKeyKind::Date && !text.empty()
                                ? parseMainDate(text).toString("yyyyMMdd").toStdString()
                                : text;
        if (k.kind == MainKeyKind::Flag)
            m.m_values[k.key] = ini.readBool(kSection, k.key, std::string_view(k.defaultValue) == "1") ? "1" : "0";
    }
    // Empty choices read as 0.
    for (const char* c : {"CBCalcAgeType", "CBMeetType", "grpPadDist"})
        if (m.m_values[c].empty())
            m.m_values[c] = "0";
    m.applyRules();
    return m;
}

Status MainData::save(core::IniFileBase& ini, core::IniFileBase* program) const {
    // Both checks come before any write, so a refused save leaves the file unchanged.
    if (core::Nations::instance().nationName(nation()).empty())
        return Error{core::text("S45"), "ENation '" + nation() + "'", "S45"};
    bool currencyKnown = false;
    // An exact match on the code. set() already stores the currency in upper case.
    for (const auto& c : core::currencies())
        currencyKnown = currencyKnown || currency() == c.code;
    if (!currencyKnown)
        return Error{"unknown currency", "edtCurrency '" + currency() + "'", ""};
    std::vector<std::pair<std::string, std::string>> kv;
    // Multi-line texts are left out here and written below with writeText, as the line count and
    // numbered lines that load reads back.
    for (const auto& k : mainKeys())
        if (k.kind != MainKeyKind::MultiText)
            kv.emplace_back(k.key, get(k.key));
    if (auto st = ini.writeValues(kSection, kv); !st)
        return st;
    for (const auto& k : mainKeys())
        if (k.kind == MainKeyKind::MultiText)
            if (auto st = ini.writeText(kSection, k.key, get(k.key)); !st)
                return st;
    // Nation and currency are remembered in the program settings only after the meet is written;
    // defaults() reads them back for the next new meet.
    if (program) {
        program->writeString("Config", "lastCurrency", currency());
        program->writeString("Config", "lastDefaultNation", nation());
    }
    return {};
}

// An unknown key reads as empty, the same as a key that is set to empty.
std::string MainData::get(std::string_view key) const {
    const MainKey* k = findMainKey(key);
    if (!k)
        return {};
    auto it = m_values.find(k->key);
    return it == m_values.end() ? std::string() : it->second;
}

// stoi takes the leading digits, so "12abc" reads as 12. Text with no number gives `def`.
int MainData::number(std::string_view key, int def) const {
    const std::string v = get(key);
    if (v.empty())
        return def;
    try {
        return std::stoi(v);
    } catch (...) {
        return def;
    }
}

Status MainData::set(std::string_view key, std::string_view valueIn) {
    const MainKey* k = findMainKey(key);
    // The error's text is the key as the caller wrote it.
    if (!k)
        return makeError("unknown main-data key", std::string(key));
    const std::string where = std::string(k->key) + "='" + std::string(valueIn) + "'";
    std::string v(valueIn);
    switch (k->kind) {
    case MainKeyKind::Text:
    case MainKeyKind::MultiText:
        // Nation and currency are trimmed and upper-cased. Only the nation is checked against the
        // known list here; the currency is checked at save.
        if (std::string_view(k->key) == "ENation" || std::string_view(k->key) == "edtCurrency")
            v = core::toUpperUtf8(core::trim(v));
        if (std::string_view(k->key) == "ENation" && core::Nations::instance().nationName(v).empty())
            return Error{core::text("S45"), where, "S45"};
        // A points table is a bare name inside the definitions directory, never a path to elsewhere.
        if (std::string_view(k->key) == "PointFile") {
            v = core::trim(v);
            // A name with a slash, backslash or colon, or one that is "." or "..", is refused, so
            // the file always lies in the definitions directory.
            if (v.empty() || v.find_first_of("/\\:") != std::string::npos || v == "." || v == "..")
                return makeError("a points table is named by its bare file name in the definitions directory", where);
        }
        break;
    case MainKeyKind::Date: {
        // Other dates may be cleared. The age date may not, because ageDate() depends on it.
        if (core::trim(v).empty()) {
            if (std::string_view(k->key) == "edtDatum")
                return makeError("the age date cannot be empty", where);
            v.clear();
            break;
        }
        const QDate d = parseMainDate(v);
        if (!d.isValid())
            return makeError("not a date (YYYY-MM-DD)", where);
        // Example: "2024-05-10" is stored as "20240510".
        v = d.toString("yyyyMMdd").toStdString();
        break;
    }
    case MainKeyKind::Amount:
    case MainKeyKind::Percent:
        // parseMoney only checks the value; the trimmed text is what gets stored.
        if (!core::trim(v).empty()) {
            auto m = core::parseMoney(core::trim(v));
            if (!m)
                return makeError("not a number", where);
            v = core::trim(v);
        }
        break;
    case MainKeyKind::Number:
    case MainKeyKind::Choice: {
        v = core::trim(v);
        if (v.empty())
            break;
        int n = 0;
        try {
            size_t used = 0;
            n = std::stoi(v, &used);
            // Unlike number(), the whole text must be the number, so "12abc" is refused here.
            if (used != v.size())
                throw 0;
        } catch (...) {
            return makeError("not a whole number", where);
        }
        // Example: CbxPointType accepts -1..99. edtMaxIEntries has max 0, so it accepts any value
        // of zero or more.
        if (k->max != 0 && (n < k->min || n > k->max))
            return makeError("out of range " + std::to_string(k->min) + ".." + std::to_string(k->max), where);
        if (k->max == 0 && n < 0)
            return makeError("must not be negative", where);
        // Writing the number back normalizes it: "007" is stored as "7".
        v = std::to_string(n);
        break;
    }
    case MainKeyKind::Flag: {
        // Case is ignored, so "Yes" and "ON" both read as "1".
        const std::string t = lower(core::trim(v));
        if (t == "1" || t == "true" || t == "yes" || t == "on")
            v = "1";
        else if (t == "0" || t == "false" || t == "no" || t == "off")
            v = "0";
        else
            return makeError("not a flag (0 or 1)", where);
        // A lock implied by a later one of the chain cannot be cleared.
        static const std::pair<const char*, MeetLock> locks[] = {{"chkLockRnStruct", MeetLock::RnStruct},
                                                                 {"chkLockRnTexte", MeetLock::RnTexte},
                                                                 {"chkLockMeld", MeetLock::Meld},
                                                                 {"chkLockStartlist", MeetLock::Startlist},
                                                                 {"chkLockVorlauf", MeetLock::Vorlauf}};
        // A copy with the flag cleared shows whether the lock still holds through another one.
        // Example: with chkLockStartlist set, clearing chkLockMeld is refused with "LOCK", because
        // Startlist implies Meld.
        for (const auto& [name, lock] : locks)
            if (equalsNoCase(name, k->key) && v == "0" && isLocked(lock)) {
                MainData probe = *this;
                probe.m_values[k->key] = "0";
                if (probe.isLocked(lock))
                    return Error{"the lock is implied by another lock and cannot be cleared", where, "LOCK"};
            }
        break;
    }
    }
    m_values[k->key] = v;
    // The two radio flags are always complements, whichever one is set.
    if (std::string_view(k->key) == "rboUserSpec")
        m_values["rboNachRegl"] = v == "1" ? "0" : "1";
    if (std::string_view(k->key) == "rboNachRegl")
        m_values["rboUserSpec"] = v == "1" ? "0" : "1";
    // Runs after every accepted value, so the lane slots and the split choice always agree with
    // the lane range and the pool.
    applyRules();
    return {};
}

void MainData::applyRules() {
    // The normalized range is written back. Example: 0..10 becomes 0..9, so n is 10.
    LaneSettings s = normalizedLanes(lanes());
    m_values["edtBahnVon"] = std::to_string(s.first);
    m_values["edtBahnBis"] = std::to_string(s.last);
    const int n = s.last - s.first + 1;
    for (int i = 1; i <= 10; ++i) {
        std::string& slot = m_values["edtBahn" + std::to_string(i)];
        // Slots past the lane count are cleared. In rule mode the filled slots are recomputed;
        // user-defined slots are kept as they are.
        if (i > n)
            slot.clear();
        else if (!s.userDefined)
            slot = std::to_string(store::laneOfSeed(s, i));
    }
    const int pool = poolIndex();
    const std::string split = m_values["grpPadDist"];
    // splitLength maps choice 1 to 100 and choice 2 to 25. A 50 pool (index 1) cannot keep 25
    // splits, and the 25 pools (indexes 0 and 2) cannot keep 100 splits, so both fall back to
    // choice 0, which is 50.
    if ((pool == 1 && split == "2") || ((pool == 0 || pool == 2) && split == "1"))
        m_values["grpPadDist"] = "0";
}

QDate MainData::ageDate() const {
    const QDate d = parseMainDate(get("edtDatum"));
    // An unreadable age date gives today.
    return d.isValid() ? d : QDate::currentDate();
}

// Raw values, not normalized; the lane accessors normalize them where needed.
LaneSettings MainData::lanes() const {
    LaneSettings s;
    s.first = number("edtBahnVon", 1);
    s.last = number("edtBahnBis", 8);
    s.userDefined = get("rboUserSpec") == "1";
    for (int i = 1; i <= 10; ++i)
        s.userLanes[static_cast<size_t>(i - 1)] = number("edtBahn" + std::to_string(i), 0);
    return s;
}

std::string MainData::laneOrderText(const std::string& rulesCaption, const std::string& userCaption) const {
    if (!lanes().userDefined)
        return rulesCaption;
    // Example: user lanes 1..4 with slots 2,3,1,4 give userCaption followed by "  2-3-1-4".
    std::string out = userCaption + "  ";
    for (int i = 1; i <= laneCount(); ++i)
        out += (i > 1 ? "-" : "") + std::to_string(laneOfSeed(i));
    return out;
}

int MainData::splitLength() const {
    switch (number("grpPadDist", 0)) {
    case 1: return 100;
    case 2: return 25;
    default: return 50;
    }
}

bool MainData::lockSet(MeetLock lock) const {
    static const char* names[] = {"chkLockRnStruct", "chkLockRnTexte", "chkLockMeld", "chkLockStartlist",
                                  "chkLockVorlauf"};
    // The names follow the order of the MeetLock enumerators, which the cast uses as the index.
    return get(names[static_cast<int>(lock)]) == "1";
}

// The locks form a chain: Vorlauf implies Startlist, Startlist implies Meld, and Meld implies
// RnStruct. RnTexte, or a non-zero team type, also implies RnStruct.
bool MainData::isLocked(MeetLock lock) const {
    const bool vorlauf = lockSet(MeetLock::Vorlauf);
    const bool startlist = lockSet(MeetLock::Startlist) || vorlauf;
    const bool meld = lockSet(MeetLock::Meld) || startlist;
    const bool texte = lockSet(MeetLock::RnTexte);
    switch (lock) {
    case MeetLock::Vorlauf: return vorlauf;
    case MeetLock::Startlist: return startlist;
    case MeetLock::Meld: return meld;
    case MeetLock::RnTexte: return texte;
    case MeetLock::RnStruct: return lockSet(MeetLock::RnStruct) || meld || texte || m_teamType != 0;
    }
    return false;
}

core::Money MainData::fee(FeeKind kind) const {
    const char* key = kind == FeeKind::Club ? "EClubFee" : kind == FeeKind::Swimmer ? "ESwimmerFee" : "ERelayFee";
    auto m = core::parseMoney(get(key));
    // An empty or unreadable fee gives a default Money.
    return m ? *m : core::Money{};
}

int MainData::ageOf(const QDate& birth) const { return core::swimmerAge(birth, ageDate(), ageRule()); }
int MainData::ageFromYear(int year) const { return core::ageFromYear(year, ageDate()); }

std::vector<std::string> MainData::headerLines() const {
    std::vector<std::string> out;
    std::string all = get("memKopfz");
    size_t pos;
    // A literal backslash followed by n counts as a line break.
    while ((pos = all.find("\\n")) != std::string::npos)
        all.replace(pos, 2, "\n");
    for (auto& l : core::splitList(all, '\n'))
        out.push_back(l);
    // An empty header gives no lines rather than one empty line.
    if (out.size() == 1 && out[0].empty())
        out.clear();
    return out;
}

} // namespace wavelo::store
