/*
 * Presents the meet's event table as a cursor over a chosen list of events. select() reads the
 * event structure and builds the list, and next() or gotoEvent() positions the underlying "rennen"
 * table on an event. The other accessors read the current row or query rennenX, meldung, kategorie
 * and rekord by the current event's number or RN-ID. Only the highest heat is cached, and it is
 * dropped whenever the cursor moves to another event. Age groups and records are queried afresh on
 * every call.
 */
#include "meet/TRennTable.h"
#include "meet/QueryRows.h"

#include "core/settings/TVelIniFile.h"
#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "meet/EventStructure.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"

#include <QLocale>

#include <algorithm>

namespace wavelo::meet {

using store::Param;
using store::Value;

namespace {

using detail::intOf;

// Accepts times with or without milliseconds. Text matching neither yields an invalid QTime, which
// startTimeText treats as no time.
QTime timeOf(const Value& v) {
    const QString s = QString::fromStdString(v.toText());
    QTime t = QTime::fromString(s, "HH:mm:ss.zzz");
    return t.isValid() ? t : QTime::fromString(s, "HH:mm:ss");
}

} // namespace

// The result of opening the table is ignored. ERTypVorjahr names the record type that
// brokenRecordName never reports.
TRennTable::TRennTable(store::Database& meet, const store::Database* base, const core::IniFileBase* ini)
    : m_db(meet), m_base(base), m_renn(meet, "rennen") {
    (void)m_renn.open();
    if (ini)
        m_lastYearType = ini->readString("Rennen", "ERTypVorjahr", "");
}

// Rereads the structure on every call, so changes since the previous selection are seen. m_current
// is set to -1 so the first next() returns item 0.
void TRennTable::select(std::string_view text, bool sorted, bool allWhenEmpty) {
    m_view = readEventStructure(m_db, m_base);
    m_items = buildSelection(text, sorted, allWhenEmpty, m_view);
    m_sorted = sorted;
    m_current = -1;
    m_visited.clear();
}

// Items whose event is missing from the structure are skipped. In a sorted selection an event
// already visited is skipped too, so each event is returned once even when several items name it.
bool TRennTable::next() {
    while (m_current + 1 < itemCount()) {
        ++m_current;
        const TEventListKey& k = m_items[static_cast<size_t>(m_current)];
        if (!m_view.eventByNumber(k.event))
            continue;
        if (m_sorted && std::find(m_visited.begin(), m_visited.end(), k.event) != m_visited.end())
            continue;
        m_visited.push_back(k.event);
        loadEvent(k.event);
        return true;
    }
    // Parking at itemCount makes further calls return false at once until select() runs again.
    m_current = itemCount();
    return false;
}

// Returns true only if the located row carries the requested number.
bool TRennTable::gotoEvent(int number) {
    loadEvent(number);
    return !m_renn.eof() && m_renn.asInt("Nummer") == number;
}

void TRennTable::loadEvent(int number) {
    // Relocates only when bookmark() is 0 or the row is another event, so reloading the same event
    // keeps the cached heat count.
    if (m_renn.bookmark() == 0 || m_renn.asInt("Nummer") != number) {
        m_renn.locate("Nummer", {Value(number)});
        m_highestHeat.reset(); // the query runs again for the new event
    }
}

int TRennTable::number() const { return m_renn.asInt("Nummer"); }
int TRennTable::rnId() const { return m_renn.asInt("RN-ID"); }
int TRennTable::gender() const { return m_renn.asInt("Geschlecht"); }
QDate TRennTable::date() const { return m_renn.asDate("Datum"); }

std::string TRennTable::disciplineText() const {
    return store::disciplineTextById(m_base, m_renn.asInt("DiszipID"), store::ruleContext().distanceUnit);
}
std::string TRennTable::genderText() const { return core::genderName(gender()); }

// A negative factor code counts as a single swimmer.
int TRennTable::legs() const {
    const auto c = store::disciplineCodes(m_base, m_renn.asInt("DiszipID"));
    return c.factor < 0 ? 1 : core::relaySwimmers(c.factor);
}
int TRennTable::legDistance() const {
    const auto c = store::disciplineCodes(m_base, m_renn.asInt("DiszipID"));
    return c.distance < 0 ? 50 : core::distanceMeters(c.distance);
}
// Leg count × leg metres; an unknown distance gives 50 whatever the leg count.
int TRennTable::totalDistance() const {
    const auto c = store::disciplineCodes(m_base, m_renn.asInt("DiszipID"));
    return c.distance < 0 ? 50 : legs() * core::distanceMeters(c.distance);
}
std::string TRennTable::strokeText() const {
    const auto c = store::disciplineCodes(m_base, m_renn.asInt("DiszipID"));
    // The stroke code is clamped to 0..6, and a positive factor selects the relay name.
    return core::strokeName(std::clamp(c.stroke, 0, 6), c.factor > 0);
}

std::string TRennTable::startTimeText() const {
    QTime t;
    const int s = stage();
    // Stage -1 and prelims use the event's own Zeit. Other stages read the rennenX row whose
    // RecType is the stage; with no such row the result is empty.
    if (s == -1 || s == core::stage::Prelim) {
        t = m_renn.asTime("Zeit");
    } else {
        auto r = m_db.select("SELECT Zeit FROM rennenX WHERE \"RN-ID\" = ?1 AND RecType = ?2",
                             {Param{"", Value(rnId())}, Param{"", Value(s)}});
        if (!r || r->rows.empty())
            return {};
        t = timeOf(r->rows[0][0]);
    }
    // Midnight counts as no start time.
    if (!t.isValid() || t == QTime(0, 0))
        return {};
    // The separator follows the locale's short time format. The hour is unpadded and the minute
    // has two digits, so 9:05 prints as "9:05" or "9.05".
    const QString sep = QLocale().timeFormat(QLocale::ShortFormat).contains('.') ? "." : ":";
    return (QString::number(t.hour()) + sep + QString("%1").arg(t.minute(), 2, 10, QChar('0'))).toStdString();
}

int TRennTable::highestHeat() {
    // Queried once per event. A null or negative maximum gives 0.
    if (!m_highestHeat) {
        auto r = m_db.select("select max(Lauf) from meldung where RecType = " + detail::sqlStage(core::stage::Prelim) +
                                 " and Nummer = :PNummer",
                             {Param{":PNummer", Value(number())}});
        m_highestHeat = r && !r->rows.empty() ? std::max(0, intOf(r->rows[0][0])) : 0;
    }
    return *m_highestHeat;
}

// Unlike highestHeat, this is queried on every call.
int TRennTable::mainHeatCount() const {
    auto r = m_db.select("SELECT HHeatCount FROM rennenX WHERE \"RN-ID\" = ?1 AND RecType = " +
                             detail::sqlStage(core::stage::Prelim),
                         {Param{"", Value(rnId())}});
    return r && !r->rows.empty() ? intOf(r->rows[0][0]) : 0;
}

std::string TRennTable::heatDesignations(int s) {
    std::vector<AgeGroupFinals> groups;
    for (const auto& g : ageGroups())
        groups.push_back({g.code, g.finals, g.finalOrder});
    return meet::heatDesignations(s, groups, highestHeat(), mainHeatCount());
}

std::vector<AgeGroupRow> TRennTable::ageGroups() const {
    std::vector<AgeGroupRow> out;
    // Rows come ordered by Code; a failed query gives an empty list. MaxJahr is read with 99
    // passed to intOf.
    auto r = m_db.select("SELECT Code, Geschlecht, MinJahr, MaxJahr, Finals, FinalsEff, FinalOrder, Total, Limite1 "
                         "FROM kategorie WHERE \"RN-ID\" = ?1 ORDER BY Code",
                         {Param{"", Value(rnId())}});
    if (!r)
        return out;
    for (const auto& row : r->rows)
        out.push_back({intOf(row[0]), intOf(row[1]), intOf(row[2]), intOf(row[3], 99), intOf(row[4]), intOf(row[5]),
                       intOf(row[6]), intOf(row[7]), intOf(row[8])});
    return out;
}

std::optional<AgeGroupRow> TRennTable::ageGroup(int code) const {
    for (const auto& g : ageGroups())
        if (g.code == code)
            return g;
    return std::nullopt;
}

bool TRennTable::anyFinals() const {
    const auto g = ageGroups();
    return std::any_of(g.begin(), g.end(), [](const auto& a) { return a.finals > 0; });
}
bool TRennTable::anySemiFinals() const {
    const auto g = ageGroups();
    return std::any_of(g.begin(), g.end(), [](const auto& a) { return a.finals == 4; });
}
int TRennTable::finalsCount(int s) const {
    // For semifinals, groups with Finals above 1 are counted; for other stages, groups above 0.
    // Groups with Finals 1 and 4 give 1 for Semi and 2 otherwise.
    const int threshold = s == core::stage::Semi ? 1 : 0;
    const auto g = ageGroups();
    return static_cast<int>(std::count_if(g.begin(), g.end(), [&](const auto& a) { return a.finals > threshold; }));
}
bool TRennTable::isOpenAgeGroup(int code) const {
    const auto g = ageGroup(code);
    // An unknown code counts as open. An open group spans ages 0..99.
    return !g || (g->minJahr == 0 && g->maxJahr == 99);
}
bool TRennTable::containsAge(int age) const {
    const auto g = ageGroups();
    return std::any_of(g.begin(), g.end(), [&](const auto& a) { return a.minJahr <= age && age <= a.maxJahr; });
}
std::string TRennTable::ageRangeText(int code, bool longForm) const {
    const auto g = ageGroup(code);
    return g ? core::ageRangeText(g->minJahr, g->maxJahr, longForm, g->gender, gender()) : std::string();
}
std::string TRennTable::ageTextFor(int age, int swimmerGender, bool longForm) const {
    const auto groups = ageGroups();
    // Only with several groups is a matching group by age and gender searched. A single group, or
    // no match, falls back to the event's own age range.
    if (groups.size() > 1)
        for (const auto& g : groups)
            if (g.minJahr <= age && age <= g.maxJahr && core::genderFits(swimmerGender, g.gender))
                return core::ageRangeText(g.minJahr, g.maxJahr, longForm, g.gender, gender());
    return eventAgeText(longForm);
}
std::string TRennTable::eventAgeText(bool longForm) const {
    // A null MaxAlter is read as 99.
    return core::ageRangeText(m_renn.asInt("MinAlter"), m_renn.isNull("MaxAlter") ? 99 : m_renn.asInt("MaxAlter"),
                              longForm);
}
std::vector<std::pair<std::string, int>> TRennTable::rankedAgeGroupChoices() const {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& g : ageGroups())
        if (g.total > 0 && g.finalsEff > 0)
            out.push_back({core::ageRangeText(g.minJahr, g.maxJahr, true, g.gender, gender()), g.code});
    return out;
}

std::vector<RecordRow> TRennTable::records(int code) const {
    std::vector<RecordRow> out;
    // Ordered by Sort, so the first-match lookups below take the record with the lowest Sort.
    auto r = m_db.select("SELECT ID, Sort, RTyp, Zeit, Datum, Name, Vorname, KlubAbk, Ort, Jahrgang FROM rekord "
                         "WHERE \"RN-ID\" = ?1 AND Code = ?2 ORDER BY Sort",
                         {Param{"", Value(rnId())}, Param{"", Value(code)}});
    if (!r)
        return out;
    for (const auto& row : r->rows)
        out.push_back({intOf(row[0]), intOf(row[1]), row[2].toText(), intOf(row[3]),
                       QDate::fromString(QString::fromStdString(row[4].toText()), Qt::ISODate), row[5].toText(),
                       row[6].toText(), row[7].toText(), row[8].toText(), intOf(row[9])});
    return out;
}

bool TRennTable::hasRecord(int code, std::string_view type) const {
    const auto recs = records(code);
    return std::any_of(recs.begin(), recs.end(), [&](const auto& r) { return r.type == type; });
}
int TRennTable::recordTime(int code, std::string_view type) const {
    for (const auto& r : records(code))
        if (r.type == type)
            return r.time;
    // Returns 0 when no record of that type exists.
    return 0;
}
std::string TRennTable::brokenRecordName(int code, int time) const {
    for (const auto& r : records(code))
        if (r.type != m_lastYearType && r.time > 10 && time <= r.time)
            return core::recordTypeName(r.type, store::ruleContext().recordTypes);
    return {};
}

} // namespace wavelo::meet
