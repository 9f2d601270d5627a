/*
 * Exports an open meet as a Lenex document: the invitation with its sessions and events, or
 * entries or results with clubs, swimmers and relays. A Builder reads the meet and base databases
 * into an element tree of the old dialect. Results are read once into a map by swimmer, event,
 * round and age group. Entry rows are read once, grouped by swimmer and sorted before any club is
 * written. For the Lenex 3.0 output the clubs go to a streaming writer one at a time instead of
 * into the tree, and exportLenex packs and saves the document.
 */
#include "exchange/LenexExport.h"

#include "core/values/SwimCodes.h"
#include "core/values/TVelMask.h"
#include "core/values/Texts.h"
#include "exchange/Lenex.h"
#include "exchange/SafeZip.h"
#include "meet/Points.h"
#include "meet/TRennTable.h"
#include "store/engine/Database.h"
#include "store/engine/Statement.h"
#include "store/lifecycle/MeetStore.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTime>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace wavelo::exchange {

using store::Value;

namespace {

using Row = std::vector<Value>;
using Rows = std::vector<Row>;

// Runs a select and hands back its rows; a missing database or a failed select both give an empty
// list, so callers cannot tell "no rows" from an error.
Rows query(const store::Database* db, const std::string& sql, const std::vector<store::Param>& params = {}) {
    if (!db)
        return {};
    auto r = db->select(sql, params);
    return r ? std::move(r->rows) : Rows{};
}
// A positional parameter: the name is left empty, so the value binds to the ?1, ?2 placeholder of
// its place in the list.
store::Param prm(Value v) { return store::Param{"", std::move(v)}; }
// NULL reads as `def`; any other value is cast to int, so a 64-bit value outside int range is cut.
int num(const Value& v, int def = 0) { return v.isNull() ? def : static_cast<int>(v.toInt()); }
std::int64_t num64(const Value& v) { return v.isNull() ? 0 : v.toInt(); }
std::string txt(const Value& v) { return v.isNull() ? std::string() : v.toText(); }
// An entry row read as numbers (each column is one, NULL read as 0 or given a default in the query).
using EntryRow = std::array<std::int64_t, 11>;
// These overloads let the same num and num64 calls work on EntryRow columns, which are already
// plain integers with NULL turned into 0 or -1 by the query.
int num(std::int64_t v, int = 0) { return static_cast<int>(v); }
std::int64_t num64(std::int64_t v) { return v; }

// "hhnn" of a stored time of day; empty for none or midnight.
std::string hhnn(const Value& v) {
    // Both "HH:mm:ss" and "HH:mm" are accepted; for example "09:30:00" gives "0930", and "00:00"
    // gives an empty text just like an unreadable one.
    const std::string s = txt(v);
    QTime t = QTime::fromString(QString::fromStdString(s), "HH:mm:ss");
    if (!t.isValid())
        t = QTime::fromString(QString::fromStdString(s), "HH:mm");
    if (!t.isValid() || (t.hour() == 0 && t.minute() == 0))
        return {};
    return t.toString("HHmm").toStdString();
}

// A stored date "YYYY-MM-DD..." read without Qt's text parsing (it runs for every swimmer);
// anything else as Qt's ISO reading takes it.
QDate dateOf(const Value& v) {
    // The fast path needs exactly four digits, '-', two digits, '-', two digits at the start;
    // QDate itself rejects an impossible month or day, so such text gives an invalid date, not a
    // wrong one.
    const std::string t = txt(v);
    auto digit = [&](std::size_t i) { return t[i] >= '0' && t[i] <= '9'; };
    if (t.size() >= 10 && digit(0) && digit(1) && digit(2) && digit(3) && t[4] == '-' && digit(5) && digit(6) &&
        t[7] == '-' && digit(8) && digit(9)) {
        auto number = [&](std::size_t at, std::size_t n) {
            int x = 0;
            for (std::size_t i = at; i < at + n; ++i)
                x = x * 10 + (t[i] - '0');
            return x;
        };
        return QDate(number(0, 4), number(5, 2), number(8, 2));
    }
    // Only the first ten characters go to Qt, so a trailing time part does not make the date
    // invalid.
    return QDate::fromString(QString::fromStdString(t).left(10), Qt::ISODate);
}

// A stored take-over value ("+012") as the dialect's reaction time ("+00.12"); none for "+---".
std::string reactionText(const std::string& stored) {
    // Exactly a sign and three digits are accepted; anything else, including "+---", gives an
    // empty text. Example: "+012" becomes "+" "0" "0" "." "12", that is "+00.12", and "-105"
    // becomes "-01.05".
    if (stored.size() != 4 || (stored[0] != '+' && stored[0] != '-'))
        return {};
    for (int i = 1; i < 4; ++i)
        if (stored[static_cast<std::size_t>(i)] < '0' || stored[static_cast<std::size_t>(i)] > '9')
            return {};
    return std::string(1, stored[0]) + "0" + stored[1] + "." + stored.substr(2);
}

// The cast to unsigned char keeps std::toupper defined for bytes above 127; only single-byte
// letters change case.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The EVENT phase a round's rows belong to (EVENT id = number * 10 + phase offset).
int phaseOffset(int recType) {
    // These offsets must match the phase loop in periodsAndEvents, where phase p writes EVENT id
    // number * 10 + p - 1; for example the final of event 7 is id 72, and a semi-final swim-off is
    // 73.
    switch (recType) {
    case core::stage::SwimOffPrelim: return 4;
    case core::stage::Final:
    case core::stage::FinalA:
    case core::stage::FinalB:
    case core::stage::FinalC: return 2;
    case core::stage::SwimOffSemi: return 3;
    case core::stage::Semi: return 1;
    default: return 0;
    }
}

// Any gender other than the two known codes gives an empty text, which the tree setters then leave
// out.
const char* sexText(int gender) { return gender == core::Men ? "M" : gender == core::Women ? "F" : ""; }

// One selected race as periodsAndEvents reads it; kept in m_events by race number for the row
// builders. legs and legDistance come from the discipline, and finals/semis say whether
// later-round EVENTs are written.
struct EventInfo {
    int number = 0, rnId = 0, period = 0, gender = 0, legs = 1, legDistance = 0, stroke = 0, discId = 0;
    std::string discName, time;
    std::int64_t feeUnits = 0;
    bool finals = false, semis = false;
    std::set<int> multiCatIds; // EVENT ids whose CATS hold more than one CAT
};

// The result details of the meet, read once: key (SW-ID, event, round, age group).
struct Details {
    std::string comment;
    std::array<core::SwimTime, 30> splits{};
    std::array<std::int64_t, 10> legs{};
    std::array<std::string, 10> takeOvers;
};
using DetailKey = std::tuple<std::int64_t, int, int, int>;

// Builds one export in a single pass: build() checks the options, loads the results details,
// writes the frame and the events, then the clubs. Its maps are filled in that order and later
// steps read them, so each Builder serves one build() call.
class Builder {
public:
    Builder(store::MeetStore& store, const LenexExportOptions& o, LenexExportReport& r)
        : m_store(store), m_opt(o), m_report(r), m_meet(store.meet().dbMeeting()), m_base(store.base().dbStamm()),
          m_main(store.mainData()) {}

    Outcome<std::unique_ptr<TLnxObject>> build();
    // Clubs go to `stream` as they are read instead of into the tree.
    void streamTo(Lenex3Stream* stream) { m_stream = stream; }

private:
    // Competition attributes: lanes, pool, timing, fees, entry settings, points table and contact.
    void frame(TLnxObject* comp);
    // Sessions and their events for every phase of each selected race; fills m_events and
    // m_multiCat, which the row builders need.
    void periodsAndEvents(TLnxObject* comp);
    // The CATS of one event phase, or null when no age group takes part in that phase.
    TLnxCollection* cats(TLnxObject* ev, const EventInfo& e, int phase);
    // Clubs with their swimmers and relays, either appended to the tree or handed to the stream.
    void clubs(TLnxObject* comp);
    // Writes one individual swimmer; always returns true, even when the swimmer has no rows.
    bool person(TLnxCollection* persons, const Row& sw, const std::string& clubNation);
    // Writes one relay team; returns false, dropping the team, when it has no rows.
    bool relay(TLnxCollection* relays, const Row& sw);
    // The results and entries of a swimmer or relay, into the tree or (streaming) handed over
    // beside it; the number of rows.
    int rowsOf(TLnxObject* who, std::int64_t swId, bool isRelay);
    // A swimmer's or relay's rows: results first, then entries, in the order of its sorted entry
    // rows.
    std::vector<Lenex3Row> rowList(std::int64_t swId, bool isRelay);
    // One row as an entry: the entry time, heat and lane, and for relays the leg swimmers.
    Lenex3Row entry(const EntryRow& m, int eid, bool withAgeGroup, bool isRelay, std::int64_t swId);
    // The legs from `d`, the reaction and take-over values from `own` (the round's own row).
    void positions(Lenex3Row& row, const Details* d, const Details* own, int legs, bool withRt);
    static void toTree(TLnxObject* who, const std::vector<Lenex3Row>& rows);
    // `fallback` lets a later round borrow the details of an earlier one, used for leg swimmers
    // only.
    const Details* details(std::int64_t swId, int event, int round, int katCode, bool fallback = true) const;
    // The year ages are taken from: the meet's age date, or the current year when none is set.
    int ageYear() const { return m_main.ageDate().isValid() ? m_main.ageDate().year() : QDate::currentDate().year(); }
    bool results() const {
        return m_opt.kind == LenexExportKind::Results || m_opt.kind == LenexExportKind::ResultsDatabase;
    }

    store::MeetStore& m_store;
    const LenexExportOptions& m_opt;
    LenexExportReport& m_report;
    store::Database* m_meet;
    const store::Database* m_base;
    // A copy of the main data taken when the Builder is made.
    store::MainData m_main;
    std::map<int, EventInfo> m_events; // by number
    // The meet's points table as results files name it; International Point Score points are not written.
    const meet::TPointTable* m_pointTable = nullptr;
    bool m_pointTableIps = false;
    std::unique_ptr<meet::Points> m_points;
    // Example: event 12, stage 9 gives key 120009; this works only while stage codes stay below
    // 10000.
    std::unordered_set<std::int64_t> m_withResults; // number * 10000 + RecType of stages with a result
    std::unordered_set<int> m_multiCat;             // EVENT ids with several CATs
    // Filled by build() for results exports only, so details() finds nothing for entries or
    // invitations.
    std::map<DetailKey, Details> m_details;
    // Filled and sorted in clubs(): by event number, stage code descending, then age group.
    std::unordered_map<std::int64_t, std::vector<EntryRow>> m_rows; // entry rows by SW-ID
    // The race numbers of the chosen events; only read when m_allEvents is false.
    std::set<int> m_selected;
    bool m_allEvents = true;
    Lenex3Stream* m_stream = nullptr;
    Lenex3Rows* m_plainRows = nullptr;                     // while streaming: the rows of the club being written
    std::vector<Lenex3Athlete>* m_plainAthletes = nullptr; // and its swimmers
    TLnxObject* m_root = nullptr;
};

// Fails before writing anything when no meet is open, or when the old dialect is asked for without
// an organiser contact name.
Outcome<std::unique_ptr<TLnxObject>> Builder::build() {
    if (!m_meet)
        return makeError("no meet is open");
    if (m_opt.dialect == LenexDialect::Old && m_opt.contact.name.empty())
        return makeError(core::text("M318"), "organiser contact", "M318");
    // An empty event list means every event; otherwise the numbers of the races the selection
    // names are gathered, and periodsAndEvents skips the rest.
    if (!m_opt.events.empty()) {
        meet::TRennTable rn(*m_meet, m_base);
        rn.select(m_opt.events, true);
        while (rn.next())
            m_selected.insert(rn.number());
        m_allEvents = false;
    }
    if (results()) {
        // The column order fixes the indexes used below: 0 to 3 are the key, 4 the comment, 5 to
        // 34 the splits, 35 to 44 the leg swimmers, 45 to 54 the take-overs; 55 columns in all.
        std::string cols = "\"SW-ID\", Nummer, RecType, KatCode, Kommentar";
        for (int i = 1; i <= 30; ++i)
            cols += ", Split" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        for (int i = 1; i <= 10; ++i)
            cols += ", SwID" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        for (int i = 1; i <= 10; ++i)
            cols += ", Abloes" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        // Read straight from the statement: 55 columns of every result row as values first cost
        // more than the rest of the export's reading together.
        store::Statement st(m_meet->handle(), "SELECT " + cols + " FROM resultate");
        while (st.ok() && st.next()) {
            Details d;
            d.comment = st.columnText(4);
            for (int i = 0; i < 30; ++i)
                d.splits[static_cast<std::size_t>(i)] = static_cast<core::SwimTime>(st.columnInt(5 + i));
            for (int i = 0; i < 10; ++i)
                d.legs[static_cast<std::size_t>(i)] = st.columnInt(35 + i);
            for (int i = 0; i < 10; ++i)
                d.takeOvers[static_cast<std::size_t>(i)] = st.columnText(45 + i);
            // A second row with the same four key values replaces the first.
            m_details[{st.columnInt(0), static_cast<int>(st.columnInt(1)), static_cast<int>(st.columnInt(2)),
                       static_cast<int>(st.columnInt(3))}] = std::move(d);
        }
    }

    // The constructor block goes first, then one competition; build() returns this root even when
    // the clubs step is cancelled, so callers must check report.cancelled.
    auto root = std::make_unique<TLnxObject>(lnx::LENEX);
    m_root = root.get();
    root->setText(lnx::VERSION, TLenex::kWriteVersion);
    auto maker = TLenex::makeConstructor();
    maker->setText(lnx::NAME, "Mar-Tide MEET");
    if (auto* c = maker->findObject(lnx::CONTACT))
        c->setText(lnx::EMAIL, "wavelo-meet@localhost");
    root->append(std::move(maker));
    TLnxObject* comp = root->addCollection(lnx::COMPETITIONS)->addItem();
    frame(comp);
    periodsAndEvents(comp);
    // An invitation has a deadline and no clubs; every other kind writes the clubs.
    if (m_opt.kind == LenexExportKind::Invitation) {
        if (m_opt.deadline.isValid())
            comp->setDate(lnx::DEADLINE, m_opt.deadline);
    } else {
        clubs(comp);
    }
    return root;
}

void Builder::frame(TLnxObject* comp) {
    comp->setInteger(lnx::LANEMIN, m_main.firstLane());
    comp->setInteger(lnx::LANEMAX, m_main.lastLane());
    comp->setText(lnx::NAME, m_main.name());
    comp->setText(lnx::NATION, m_main.nation());
    comp->setText(lnx::ORGANIZER, m_opt.organizer);
    comp->setText(lnx::PLACE, m_main.place().empty() ? "?" : m_main.place());
    const int course = m_main.poolIndex();
    // Pool index 0 and 2 mean 25 m lanes, 1 and 3 mean 50; 0 and 1 are metres, 2 and 3 yards, so
    // index 3 gives 50 yards.
    comp->setInteger(lnx::PL, course == 0 || course == 2 ? 25 : 50);
    comp->setText(lnx::PM, course == 0 || course == 1 ? "m" : "y");
    comp->setText(lnx::POOLNAME, m_main.poolName());
    comp->setText(lnx::PROMOTER, m_opt.promoter);
    comp->setText(lnx::STATE, m_main.state());
    const int timing = m_main.timingMode();
    // Timing mode 1 gives "M3", 2 gives "M1", any other value "A".
    comp->setText(lnx::TI, timing == 1 ? "M3" : timing == 2 ? "M1" : "A");
    const std::pair<store::FeeKind, const char*> fees[] = {
        {store::FeeKind::Club, "CLUB"}, {store::FeeKind::Swimmer, "PERSON"}, {store::FeeKind::Relay, "RELAY"}};
    // Fees of zero or below are left out; a written fee is units divided by 100 with integer
    // division, so 1250 becomes "12".
    for (const auto& [kind, type] : fees) {
        const core::Money m = m_main.fee(kind);
        if (m.units <= 0)
            continue;
        // The trailing true makes findByAttribute add the FEE with that TYPE when the competition
        // has none yet.
        auto* fee = comp->findByAttribute(lnx::FEE, TLnxAttribute::lxaTYPE, type, true);
        fee->setValue(std::to_string(m.units / 100));
        fee->setAttribute(TLnxAttribute::lxaCURRENCY, m_main.currency());
    }
    const std::pair<int, const char*> texts[] = {
        {lnx::MAXIENTRIES, "edtMaxIEntries"},   {lnx::MAXRENTRIES, "edtMaxREntries"},
        {lnx::MAXIRENTRIES, "edtMaxIREntries"}, {lnx::ETMFROM, "edtEntryTimesFrom"},
        {lnx::ETMCORRECTTO, "edtCorrectTo"},    {lnx::STDSFROM, "edtStandardsFrom"},
        {lnx::STDSTO, "edtStandardsTo"},        {lnx::STDSREACHED, "edtStandardsReached"},
        {lnx::CALCAGETYPE, "CBCalcAgeType"}};
    // Each value is the stored setting under that key; ETMFROM, STDSFROM and STDSTO are left out
    // when the text equals the one fixed value tested here.
    for (const auto& [kind, key] : texts) {
        std::string v = m_main.get(key);
        if ((kind == lnx::ETMFROM || kind == lnx::STDSFROM || kind == lnx::STDSTO) && v == "18991230")
            continue;
        comp->setText(kind, v);
    }
    const bool scrambledResults = m_opt.kind == LenexExportKind::Results && m_opt.cryptLxf;
    // Meet type 0 to 3 picks the TYPE text; any other value falls back to "NORMAL".
    if (m_opt.kind == LenexExportKind::ResultsDatabase || scrambledResults) {
        static const char* const types[] = {"NORMAL", "MASTERS", "HIGH SCHOOL", "COLLEGE"};
        const int t = m_main.meetType();
        comp->setText(lnx::TYPE, types[t >= 0 && t < 4 ? t : 0]);
    }
    if (results()) {
        // The points table is loaded for results only; on a load error no POINTTABLE is written
        // and no points go into results, since m_pointTable stays null.
        m_points = std::make_unique<meet::Points>(m_store);
        const meet::TPointTable& table = m_points->table();
        if (!m_points->loadError()) {
            m_pointTable = &table;
            m_pointTableIps = dynamic_cast<const meet::TQQXTable*>(&table) != nullptr;
            TLnxObject* pt = comp->addObject(lnx::POINTTABLE);
            // A "?" in the table's export name or version stands for none: the title is used
            // instead, and the version is left empty.
            pt->setText(lnx::NAME, table.lenexName != "?" ? table.lenexName : table.title);
            pt->setText(lnx::VERSION, table.lenexVersion != "?" ? table.lenexVersion : std::string());
        }
    }
    // The organiser contact is written only when it has a name.
    if (!m_opt.contact.name.empty()) {
        const LenexContact& c = m_opt.contact;
        TLnxObject* o = comp->addObject(lnx::CONTACT);
        o->setText(lnx::NAME, c.name);
        o->setText(lnx::FNAME, c.fname);
        o->setText(lnx::STREET, c.street);
        o->setText(lnx::STREET2, c.street2);
        o->setText(lnx::STATE, c.state);
        o->setText(lnx::ZIP, c.zip);
        o->setText(lnx::PLACE, c.place);
        o->setText(lnx::PHONE, c.phone);
        o->setText(lnx::FAX, c.fax);
        o->setText(lnx::EMAIL, c.email);
        o->setText(lnx::INTERNET, c.internet);
    }
}

TLnxCollection* Builder::cats(TLnxObject* ev, const EventInfo& e, int phase) {
    // NULL age limits read as 0 and 99; with those, the MIN or MAX side gets -1, so a group with
    // no limits stays open at both ends.
    auto groups = query(m_meet,
                        "SELECT Code, IFNULL(MinJahr, 0), IFNULL(MaxJahr, 99), Geschlecht, IFNULL(Finals, 0), "
                        "IFNULL(Limite1, 0), IFNULL(LimiteOther, 0) FROM kategorie WHERE \"RN-ID\" = ?1 ORDER BY Code",
                        {prm(e.rnId)});
    TLnxCollection* cats = nullptr;
    const int year = ageYear();
    // Even pool indexes are the 25-length pools (see frame), so the first limit goes to SCT there
    // and to LCT in the 50-length pools; the other limit goes to the other course.
    const bool evenCourse = m_main.poolIndex() % 2 == 0;
    for (const auto& g : groups) {
        const int finals = num(g[4]);
        // The semi-final phase (2) takes only groups with Finals 4, the final phase (3) groups
        // with Finals 1 to 4, and every other phase takes all groups.
        const bool takes = phase == 2 ? finals == 4 : phase == 3 ? finals >= 1 && finals <= 4 : true;
        if (!takes)
            continue;
        // The collection is made on the first group that takes part, so a phase with none returns
        // null and the caller drops the event.
        if (!cats)
            cats = ev->addCollection(lnx::CATS);
        TLnxObject* cat = cats->addItem(num(g[0]));
        const int minJ = num(g[1]), maxJ = num(g[2], 99);
        // The ages become years: with an upper limit of 12, MIN is the age year minus 12, the
        // earliest year of birth the group takes.
        cat->setInteger(lnx::MIN, maxJ == 0 || maxJ == 99 ? -1 : year - maxJ);
        cat->setInteger(lnx::MAX, minJ == 0 || minJ == 99 ? -1 : year - minJ);
        // SEX is written only where the group's gender differs from the event's.
        if (!g[3].isNull() && num(g[3]) != e.gender)
            cat->setText(lnx::SEX, sexText(num(g[3])));
        if (phase == 1) {
            const auto l1 = static_cast<core::SwimTime>(num64(g[5]));
            const auto lo = static_cast<core::SwimTime>(num64(g[6]));
            // Limits, entry limits in the heats phase only; values of 10 or less count as none.
            if (l1 > 10)
                cat->setSwimTime(evenCourse ? lnx::SCT : lnx::LCT, l1, 'L');
            if (lo > 10)
                cat->setSwimTime(evenCourse ? lnx::LCT : lnx::SCT, lo, 'L');
        }
    }
    return cats;
}

void Builder::periodsAndEvents(TLnxObject* comp) {
    // Sessions are written from abschnitte first, each with an empty EVENTS collection that the
    // events fill; byNumber finds a session by its number.
    TLnxCollection* periods = comp->addCollection(lnx::PERIODS);
    std::map<int, TLnxObject*> byNumber;
    for (const auto& a : query(m_meet, "SELECT Nummer, Datum, Zeit FROM abschnitte ORDER BY Nummer")) {
        TLnxObject* p = periods->addItem();
        p->setInteger(lnx::NUM, num(a[0]));
        // The date is written only when it reads as valid, while the time is always set, possibly
        // to an empty text.
        if (QDate d = dateOf(a[1]); d.isValid())
            p->setDate(lnx::DATE, d);
        p->setText(lnx::TIME, hhnn(a[2]));
        p->addCollection(lnx::EVENTS);
        byNumber[num(a[0])] = p;
    }
    // Returns the session of that number, making a new one with a warning when abschnitte has
    // none.
    auto periodFor = [&](int number) {
        auto it = byNumber.find(number);
        if (it != byNumber.end())
            return it->second;
        // An event must not vanish because its session is missing: it gets a session of its own.
        m_report.warnings.push_back("session " + std::to_string(number) +
                                    " does not exist; its events are written in a session of that number");
        TLnxObject* p = periods->addItem();
        p->setInteger(lnx::NUM, number);
        p->addCollection(lnx::EVENTS);
        byNumber[number] = p;
        return p;
    };
    // The last two columns give, per race, the highest Finals value in 1 to 4 and the count of
    // groups with Finals 4; they decide whether final and semi-final phases exist. Races come in
    // date, time and number order.
    const auto events = query(
        m_meet,
        "SELECT r.Nummer, r.\"RN-ID\", IFNULL(r.ANummer, 0), IFNULL(r.Geschlecht, 0), IFNULL(r.DiszipID, 0), "
        "r.Zeit, IFNULL(r.Startgeld, 0), "
        "(SELECT MAX(IFNULL(Finals, 0)) FROM kategorie k WHERE k.\"RN-ID\" = r.\"RN-ID\" AND Finals BETWEEN 1 AND 4), "
        "(SELECT COUNT(*) FROM kategorie k WHERE k.\"RN-ID\" = r.\"RN-ID\" AND Finals = 4) "
        "FROM rennen r ORDER BY r.Datum, r.Zeit, r.Nummer");
    for (const auto& r : events) {
        EventInfo e;
        e.number = num(r[0]);
        if (!m_allEvents && !m_selected.count(e.number))
            continue;
        e.rnId = num(r[1]);
        e.period = num(r[2]);
        e.gender = num(r[3]);
        e.discId = num(r[4]);
        e.time = hhnn(r[5]);
        e.feeUnits = num64(r[6]);
        e.finals = num(r[7]) > 0;
        e.semis = num(r[8]) > 0;
        // The discipline comes from the base database; without a match the race keeps one leg,
        // distance 0 and stroke 0.
        auto d = query(m_base,
                       "SELECT IFNULL(Faktor, 0), IFNULL(Distanz, 0), IFNULL(Lage, 0), Bezeichnung FROM disziplin "
                       "WHERE ID = ?1",
                       {prm(e.discId)});
        if (!d.empty()) {
            e.legs = core::relaySwimmers(num(d[0][0]));
            e.legDistance = core::distanceMeters(num(d[0][1]));
            e.stroke = num(d[0][2]);
            e.discName = txt(d[0][3]);
        }
        // Stored before the phases are written, so a race whose phases all drop still has its rows
        // checked against m_events later.
        m_events[e.number] = e;
        // Session and time of one stage from rennenX; session -1 and empty time when the stage has
        // no row.
        auto stageOf = [&](int recType) {
            auto x = query(m_meet, "SELECT IFNULL(ANummer, 0), Zeit FROM rennenX WHERE \"RN-ID\" = ?1 AND RecType = ?2",
                           {prm(e.rnId), prm(recType)});
            return x.empty() ? std::pair<int, std::string>{-1, ""}
                             : std::pair<int, std::string>{num(x[0][0]), hhnn(x[0][1])};
        };
        // True when any meldung row of the race has that stage code; swim-off phases are written
        // only then.
        auto hasRows = [&](int recType) {
            return !query(m_meet, "SELECT 1 FROM meldung WHERE Nummer = ?1 AND RecType = ?2 LIMIT 1",
                          {prm(e.number), prm(recType)})
                        .empty();
        };
        const int base = e.number * 10;
        // Phase 1 is the heats, 2 the semi-finals, 3 the final, 4 a semi-final swim-off and 5 a
        // heats swim-off; 2 and 3 need semis and finals, 4 and 5 need rows.
        for (int phase = 1; phase <= 5; ++phase) {
            if (phase == 2 && !e.semis)
                continue;
            if (phase == 3 && !e.finals)
                continue;
            if (phase == 4 && !hasRows(core::stage::SwimOffSemi))
                continue;
            if (phase == 5 && !hasRows(core::stage::SwimOffPrelim))
                continue;
            int session = e.period;
            std::string time;
            const char* type = "TIM";
            // With finals the heats are "PRE" at the race's own time; without them, stage 99 of
            // rennenX may move the event to another session and time.
            if (phase == 1) {
                if (e.finals) {
                    type = "PRE";
                    time = e.time;
                } else {
                    auto [s, t] = stageOf(99);
                    if (s > 0)
                        session = s;
                    time = t.empty() ? e.time : t;
                }
            } else if (phase == 2 || phase == 3) {
                // Semi-finals use stage 50 and finals stage 9 of rennenX; without a row there, the
                // race's session is kept and the time stays empty.
                auto [s, t] = stageOf(phase == 2 ? 50 : 9);
                if (s > 0)
                    session = s, time = t;
                type = e.finals ? (phase == 2 ? "SEM" : "FIN") : "TIM";
            } else {
                type = e.finals ? (phase == 4 ? "SOS" : "SOF") : "TIM";
            }
            TLnxObject* period = periodFor(session);
            // The EVENT id is number * 10 + phase - 1, the same scheme phaseOffset gives to rows.
            TLnxObject* ev = period->findCollection(lnx::EVENTS)->addItem(base + phase - 1);
            ev->setInteger(lnx::NUM, e.number);
            ev->setInteger(lnx::DIS, e.legDistance);
            // Stroke codes 0 to 4 map to the standard texts; any other stroke is written as "XX"
            // with the discipline's id and name.
            if (e.stroke >= 0 && e.stroke <= 4) {
                static const char* const strokes[] = {"FR", "BU", "BA", "BR", "IM"};
                ev->setText(lnx::STR, strokes[e.stroke]);
            } else {
                ev->setText(lnx::STR, "XX");
                ev->findData(lnx::STR)->setAttribute(TLnxAttribute::lxaID, std::to_string(e.discId));
                ev->setText(lnx::NAME, e.discName);
            }
            // The previous EVENT: none for heats, the heats for semi-finals and the semi-final
            // swim-off, and for the final and heats swim-off the semi-final when the race has one.
            // Example: race 7 with semis gives the final PEID 71, without them 70.
            const int peid = phase == 1 ? -1 : phase == 2 || phase == 4 ? base : base + (e.semis ? 1 : 0);
            ev->setInteger(lnx::PEID, peid);
            // The entry fee belongs to the heats phase only, cut to whole units as in frame.
            if (phase == 1 && e.feeUnits > 0) {
                ev->setInteger(lnx::FEE, e.feeUnits / 100);
                ev->findData(lnx::FEE)->setAttribute(TLnxAttribute::lxaCURRENCY, m_main.currency());
            }
            if (e.legs != 1)
                ev->setInteger(lnx::DISCNT, e.legs);
            ev->setText(lnx::SEX, sexText(e.gender));
            ev->setText(lnx::TYPE, type);
            ev->setText(lnx::TIME, time);
            TLnxCollection* c = cats(ev, e, phase);
            if (!c) {
                // A phase without an age group taking part is not an event.
                {
                    auto* evs = period->findCollection(lnx::EVENTS);
                    // The event just added is the last item of its session's EVENTS, so removing
                    // index count - 1 drops exactly it.
                    evs->remove(evs->count() - 1);
                }
                continue;
            }
            ++m_report.events;
            // Several CATs mark the EVENT so that its result and later-round entry rows carry an
            // age-group id.
            if (c->count() > 1) {
                m_multiCat.insert(base + phase - 1);
            } else if (c->count() == 1) {
                TLnxObject* only = c->item(0);
                // A lone CAT with open ages, no limits and no own gender says nothing, so the CATS
                // collection is removed.
                if (only->integer(lnx::MIN) == -1 && only->integer(lnx::MAX) == -1 && !only->has(lnx::LCT) &&
                    !only->has(lnx::SCT) && !only->has(lnx::SEX))
                    ev->remove(c);
            }
        }
    }
    // Sessions that got no event are left out.
    for (std::size_t i = periods->count(); i-- > 0;) {
        TLnxObject* p = periods->item(i);
        if (p && p->findCollection(lnx::EVENTS)->count() == 0)
            periods->remove(p);
    }
}

void Builder::clubs(TLnxObject* comp) {
    TLnxCollection* clubs = comp->addCollection(lnx::CLUBS);
    // When streaming, the frame and events are pruned and handed to the writer before any club is
    // read.
    if (m_stream) {
        m_root->pruneEmpty();
        m_stream->begin(*m_root);
    }
    // The club mask filters only entries exports; an empty mask lets every club through.
    core::TVelMask mask(m_opt.kind == LenexExportKind::Entries ? m_opt.clubMask : std::string());
    std::map<std::string, Row> baseClubs;
    std::set<std::string> baseCodes; // upper case: codes are keys without regard to case
    std::vector<std::string> order;
    // Base clubs are keyed by their exact code, but baseCodes holds them upper case so that the
    // meet's codes match them regardless of case.
    for (auto& r : query(m_base, "SELECT KlubAbk, Name60, Name30, Nation, Region, IFNULL(KlubType, 0) FROM klub "
                                 "ORDER BY KlubAbk")) {
        order.push_back(txt(r[0]));
        baseCodes.insert(upper(txt(r[0])));
        baseClubs[txt(r[0])] = std::move(r);
    }
    // Swimmers whose club is missing from the base data are not dropped: their club is written
    // with its code.
    for (const auto& r : query(m_meet, "SELECT DISTINCT KlubAbk FROM schwimmer WHERE IFNULL(KlubAbk, '') <> '' "
                                       "ORDER BY KlubAbk")) {
        const std::string code = txt(r[0]);
        // A meet code that differs from a base code only by case counts as known and is not added
        // a second time.
        if (baseCodes.count(upper(code)))
            continue;
        m_report.warnings.push_back("club " + code + " is not in the base data; written with its code as name");
        order.push_back(code);
        baseClubs[code] = Row{Value(code), Value(code), Value(code), Value(), Value(), Value(0)};
    }
    // Every swimmer and entry row read once, grouped in memory: one query per club or swimmer
    // made a large meet's export as slow as clubs times swimmers.
    std::map<std::string, Rows> swimmersByClub;
    // Both tables are read in their stored order and sorted here: an ORDER BY the indexes do not
    // serve sorted every row of the meet in the engine first.
    for (auto& sw : query(m_meet, "SELECT \"SW-ID\", Name, Vorname, Geschlecht, Birthdate, Nation, LizNum, "
                                  "IFNULL(IstStaffel, 0), KlubAbk FROM schwimmer"))
        swimmersByClub[upper(txt(sw[8]))].push_back(std::move(sw));
    for (auto& [code, list] : swimmersByClub)
        std::sort(list.begin(), list.end(), [](const Row& a, const Row& b) { return num64(a[0]) < num64(b[0]); });
    {
        store::Statement st(m_meet->handle(),
                            "SELECT Nummer, RecType, IFNULL(KatCode, 0), IFNULL(Lauf, -1), IFNULL(Bahn, 0), "
                            "IFNULL(RiZeit, 0), IFNULL(Zeit, 0), IFNULL(SortCode, 0), IFNULL(Rang, 0), \"SW-ID\", "
                            "IFNULL(Punkte, 0) FROM meldung");
        while (st.ok() && st.next()) {
            EntryRow m;
            for (int i = 0; i < 11; ++i)
                m[static_cast<std::size_t>(i)] = st.columnInt(i);
            // The stages with a result come from the same pass: a query of its own fetched every
            // row of the table a second time, by its index.
            if (m[6] > 10)
                m_withResults.insert(m[0] * 10000 + m[1]);
            m_rows[m[9]].push_back(m);
        }
    }
    // A swimmer's rows by event, the later rounds' stage codes first, then by age group.
    for (auto& [swId, list] : m_rows)
        std::sort(list.begin(), list.end(), [](const EntryRow& a, const EntryRow& b) {
            // Stage codes are negated so that, within one event, higher codes come first, before
            // the age group decides.
            return std::make_tuple(num(a[0]), -num(a[1]), num(a[2])) <
                   std::make_tuple(num(b[0]), -num(b[1]), num(b[2]));
        });
    std::map<std::string, Row> contacts;
    for (auto& a :
         query(m_meet, "SELECT s.KlubAbk, a.Name, a.Strasse, a.Strasse2, a.State, a.PLZ, a.Ort, a.TelefonP, "
                       "a.Telefax, a.\"E-Mail\" FROM statistik s JOIN adressen a ON a.\"AD-ID\" = s.KontaktAdr"))
        contacts[upper(txt(a[0]))] = Row(a.begin() + 1, a.end());
    for (const auto& code : order) {
        const Row& k = baseClubs[code];
        const std::string nation = txt(k[3]), region = txt(k[4]);
        // The mask is matched against "nation,region,code" of the club.
        if (!mask.isEmpty() && !mask.matches(nation + "," + region + "," + code))
            continue;
        // A progress callback that returns false stops the export: cancelled is set and the clubs
        // written so far remain.
        if (m_opt.progress && !m_opt.progress(core::text("M64") + ": " + txt(k[2]))) {
            m_report.cancelled = true;
            return;
        }
        auto club = std::make_unique<TLnxObject>(lnx::CLUB);
        club->setText(lnx::NAME, txt(k[1]));
        club->setText(lnx::CODE, code);
        club->setText(lnx::NATION, nation);
        club->setText(lnx::LSC, region);
        if (m_opt.kind == LenexExportKind::ResultsDatabase) {
            static const char* const types[] = {"CL", "NT", "LT"};
            const int t = num(k[5]);
            // Club type 0 to 2 picks "CL", "NT" or "LT"; any other value gives "CL".
            club->setText(lnx::TYPE, types[t >= 0 && t < 3 ? t : 0]);
        }
        if (auto a = contacts.find(upper(code)); a != contacts.end()) {
            const Row& f = a->second; // name, street, street 2, state, postal code, place, phone, fax, e-mail
            std::string all;
            for (const auto& v : f)
                all += txt(v);
            // A CONTACT is written only when at least one address field holds text, and then with
            // "?" as name when the name is empty.
            if (!all.empty()) {
                TLnxObject* c = club->addObject(lnx::CONTACT);
                const int kinds[] = {lnx::NAME,  lnx::STREET, lnx::STREET2, lnx::STATE, lnx::ZIP,
                                     lnx::PLACE, lnx::PHONE,  lnx::FAX,     lnx::EMAIL};
                for (std::size_t i = 0; i < 9; ++i)
                    c->setText(kinds[i], txt(f[i]));
                if (txt(f[0]).empty())
                    c->setText(lnx::NAME, "?");
            }
        }
        TLnxCollection* persons = club->addCollection(lnx::PERSONS);
        TLnxCollection* relays = club->addCollection(lnx::RELAYS);
        Lenex3Rows plain;
        std::vector<Lenex3Athlete> plainAthletes;
        // Set only for the current club and reset after its swimmers, so person and rowsOf can
        // tell streaming from tree building.
        m_plainRows = m_stream ? &plain : nullptr;
        m_plainAthletes = m_stream ? &plainAthletes : nullptr;
        int persons0 = 0, relays0 = 0;
        for (const auto& sw : swimmersByClub[upper(code)]) {
            if (num(sw[7]))
                relays0 += relay(relays, sw) ? 1 : 0;
            else
                persons0 += person(persons, sw, nation) ? 1 : 0;
        }
        m_plainRows = nullptr;
        m_plainAthletes = nullptr;
        // A club with no written swimmer or relay is left out and not counted.
        if (persons0 == 0 && relays0 == 0)
            continue;
        m_report.persons += persons0;
        m_report.relays += relays0;
        ++m_report.clubs;
        if (m_stream) {
            club->pruneEmpty();
            // The club element carries its header and contact; its swimmers and rows go beside it
            // as values.
            m_stream->club(*club, &plain, &plainAthletes);
        } else {
            clubs->append(std::move(club));
        }
    }
}

bool Builder::person(TLnxCollection* persons, const Row& sw, const std::string& clubNation) {
    const std::int64_t swId = num64(sw[0]);
    if (m_plainAthletes) {
        // Streaming: the swimmer goes to the writer as values, as the element below would hold them.
        Lenex3Athlete a;
        a.id = static_cast<int>(swId);
        a.lastName = txt(sw[1]);
        // An empty first name becomes "?", as in the tree branch.
        a.firstName = txt(sw[2]).empty() ? "?" : txt(sw[2]);
        a.gender = sexText(num(sw[3]));
        if (QDate b = dateOf(sw[4]); b.isValid()) {
            char text[16];
            // The date is written as four-digit year, month and day; a year beyond 9999 falls back
            // to that year with January 1.
            if (b.year() >= 1 && b.year() <= 9999) {
                std::snprintf(text, sizeof text, "%04d-%02d-%02d", b.year(), b.month(), b.day());
                a.birthDate = text;
            }
            if (a.birthDate.empty() && b.year() > 0)
                a.birthDate = std::to_string(b.year()) + "-01-01";
        }
        // A nation is written only when it differs from the club's.
        if (txt(sw[5]) != clubNation)
            a.nation = txt(sw[5]);
        a.licence = txt(sw[6]);
        // Rows go straight into the athlete; the persons collection is not touched when streaming.
        a.rows = rowList(swId, false);
        m_plainAthletes->push_back(std::move(a));
        return true;
    }
    TLnxObject* p = persons->addItem(static_cast<int>(swId));
    p->setText(lnx::NAME, txt(sw[1]));
    p->setText(lnx::FNAME, txt(sw[2]).empty() ? "?" : txt(sw[2]));
    p->setText(lnx::SEX, sexText(num(sw[3])));
    if (QDate b = dateOf(sw[4]); b.isValid()) {
        p->setInteger(lnx::YOB, b.year());
        p->setDate(lnx::BIRTHDATE, b);
    }
    if (txt(sw[5]) != clubNation)
        p->setText(lnx::NATION, txt(sw[5]));
    p->setText(lnx::LICENSE, txt(sw[6]));
    rowsOf(p, swId, false);
    return true;
}

bool Builder::relay(TLnxCollection* relays, const Row& sw) {
    const std::int64_t swId = num64(sw[0]);
    auto r = std::make_unique<TLnxObject>(lnx::RELAY);
    const std::string name = txt(sw[1]);
    // The relay number is the last word of the name when it is one to three digits: "Club 2" gives
    // 2, while "Club", "Club A" or "Club 123" give 1, since only 1 to 50 are kept.
    std::string last = name.substr(name.find_last_of(' ') == std::string::npos ? 0 : name.find_last_of(' ') + 1);
    int n = 0;
    bool digits = !last.empty() && last.size() <= 3;
    for (char c : last)
        digits = digits && c >= '0' && c <= '9';
    if (digits)
        n = std::stoi(last);
    r->setInteger(lnx::NUM, n < 1 || n > 50 ? 1 : n);
    r->setText(lnx::SEX, sexText(num(sw[3])));
    r->setText(lnx::NAME, name);
    if (QDate b = dateOf(sw[4]); b.isValid()) {
        // Age 99 writes no CAT; above 98 the birth year goes to MAX with MIN open, otherwise it
        // goes to MIN with MAX open.
        const int age = ageYear() - b.year();
        if (age != 99) {
            TLnxObject* cat = r->addObject(lnx::CAT);
            cat->setInteger(lnx::MIN, age > 98 ? -1 : b.year());
            cat->setInteger(lnx::MAX, age > 98 ? b.year() : -1);
        }
    }
    // The rows are attached while the element is still owned here; a relay without rows is dropped
    // and not counted.
    if (rowsOf(r.get(), swId, true) == 0)
        return false;
    TLnxObject* stored = static_cast<TLnxObject*>(relays->append(std::move(r)));
    // The id is set after append, on the element the collection now holds.
    stored->setId(static_cast<int>(swId));
    return true;
}

int Builder::rowsOf(TLnxObject* who, std::int64_t swId, bool isRelay) {
    std::vector<Lenex3Row> list = rowList(swId, isRelay);
    const int n = static_cast<int>(list.size());
    if (n == 0)
        return 0;
    // When streaming the rows are keyed by the element they belong to; otherwise they become child
    // elements at once.
    if (m_plainRows)
        (*m_plainRows)[who] = std::move(list);
    else
        toTree(who, list);
    return n;
}

std::vector<Lenex3Row> Builder::rowList(std::int64_t swId, bool isRelay) {
    std::vector<Lenex3Row> out;
    auto found = m_rows.find(swId);
    if (found == m_rows.end())
        return out;
    const std::vector<EntryRow>& rows = found->second;
    // Rows that stay entries are collected here and written after all results.
    std::vector<const EntryRow*> later;
    for (const auto& m : rows) {
        const int number = num(m[0]), recType = num(m[1]);
        auto ev = m_events.find(number);
        if (ev == m_events.end())
            continue; // not selected
        // Lauf is -1 when NULL; values below that are skipped.
        const int lauf = num(m[3], -1), sortCode = num(m[7]);
        if (lauf < -1)
            continue;
        // Entry and invitation exports write only heats rows, leave out rows with SortCode 3, and
        // always use the heats EVENT id.
        if (!results()) {
            if (recType != core::stage::Prelim || sortCode == 3)
                continue;
            out.push_back(entry(m, number * 10, false, isRelay, swId));
            continue;
        }
        const int offset = phaseOffset(recType);
        const int eid = number * 10 + offset;
        const auto zeit = static_cast<core::SwimTime>(num64(m[6]));
        // A row of a swum stage without time or status was not swum: it stays an entry rather
        // than a result with a zero time.
        const bool swum =
            m_withResults.count(static_cast<std::int64_t>(number) * 10000 + recType) && (zeit > 10 || sortCode != 0);
        const int katCode = num(m[2]);
        if (!swum) {
            // Unswum rows are dropped when only final results are wanted, and rows with SortCode 3
            // are never written as entries.
            if (m_opt.finalResultsOnly || sortCode == 3)
                continue;
            later.push_back(&m);
            continue;
        }
        Lenex3Row r;
        r.result = true;
        r.eventId = eid;
        // The age group is written only for EVENTs with several CATs, and never for KatCode 99.
        if (m_multiCat.count(eid) && katCode != 99) {
            r.hasAgeGroup = true;
            r.ageGroup = katCode;
        }
        if (sortCode != 0) {
            r.rank = -1;
            // SortCode 1 gives "EX", 3 and 6 "DNS", 4 "DNF", any other non-zero code "DQ"; such
            // results have no rank.
            r.status = sortCode == 1 ? "EX" : sortCode == 3 || sortCode == 6 ? "DNS" : sortCode == 4 ? "DNF" : "DQ";
        } else {
            const int rang = num(m[8]);
            // Points are written for a rank of the table's own points only; a stored 0 leaves them
            // out.
            r.rank = rang == 0 ? -1 : rang;
            // International Point Score points are not the table's points a results file names.
            if (m_pointTable && !m_pointTableIps && num(m[10]) > 0)
                r.points = num(m[10]);
        }
        const Details* d = details(swId, number, recType, katCode);
        // Lenex 3.0 keeps the heat and lane of a swum result; the dialect's RESULT has neither.
        if (m_opt.dialect == LenexDialect::Lenex3 && lauf >= 0 && num(m[4]) > 0) {
            r.hasHeat = true;
            // Stage codes 10 to 40 give heat 1 to 4 (20 gives heat 2); any other stage uses the
            // stored heat.
            r.heat = recType >= 10 && recType <= 40 ? recType / 10 : lauf;
            r.lane = num(m[4]);
        }
        // Time 0 gives no TIME; a status above 1 selects the other time format.
        r.time = zeit ? formatLnxTime(zeit, sortCode > 1 ? 'I' : 'V') : std::string();
        const EventInfo& e = ev->second;
        // Splits are taken every 50: a 4 x 100 relay has 8 slots, written at 50, 100 up to 400,
        // and never more than 30.
        const int slots = e.legs * e.legDistance / 50;
        // Splits, reaction time and comment are the round's own; only the legs carry over.
        const Details* own = details(swId, number, recType, katCode, false);
        // Splits go only to rows without status or with SortCode 1, and only when the race is
        // longer than one 50 slot; split times of 10 or less are skipped.
        if (sortCode <= 1 && own && slots > 1)
            for (int i = 1; i <= slots && i <= 30; ++i) {
                const core::SwimTime t = own->splits[static_cast<std::size_t>(i - 1)];
                if (t > 10)
                    r.splits.emplace_back(i * 50, formatLnxTime(t, 'V'));
            }
        if (own) {
            r.hasOwn = true;
            r.comment = own->comment;
            r.reaction = reactionText(own->takeOvers[0]);
        }
        // Leg swimmers may come from an earlier round via `d`; take-over reactions come only from
        // this round's own details.
        if (isRelay)
            positions(r, d, own, e.legs, true);
        ++m_report.results;
        out.push_back(std::move(r));
    }
    // The remaining entries follow the results.
    for (const EntryRow* m : later) {
        // The EVENT id comes from the stage, and an age group is added only for later-round stages
        // of EVENTs with several CATs.
        const int number = num((*m)[0]), recType = num((*m)[1]);
        const int eid = number * 10 + phaseOffset(recType);
        out.push_back(entry(*m, eid, recType != core::stage::Prelim && m_multiCat.count(eid), isRelay, swId));
    }
    return out;
}

Lenex3Row Builder::entry(const EntryRow& m, int eid, bool withAgeGroup, bool isRelay, std::int64_t swId) {
    const int number = num(m[0]), recType = num(m[1]), lauf = num(m[3], -1), bahn = num(m[4]);
    Lenex3Row e;
    e.eventId = eid;
    if (withAgeGroup) {
        e.hasAgeGroup = true;
        e.ageGroup = num(m[2]);
    }
    const auto ri = static_cast<core::SwimTime>(num64(m[5]));
    e.time = ri ? formatLnxTime(ri, 'E') : std::string();
    if (isRelay) {
        auto ev = m_events.find(number);
        // Leg swimmers use the details with fallback; no reaction times are written for entries.
        // Without the race, four legs are assumed.
        positions(e, details(swId, number, recType, num(m[2])), nullptr, ev == m_events.end() ? 4 : ev->second.legs,
                  false);
    }
    // Heat and lane need a stored heat and a lane above 0; stage codes 10 to 40 turn into the heat
    // as in rowList.
    if (lauf >= 0 && bahn > 0) {
        e.hasHeat = true;
        e.heat = recType >= 10 && recType <= 40 ? recType / 10 : lauf;
        e.lane = bahn;
    }
    ++m_report.entries;
    return e;
}

void Builder::positions(Lenex3Row& row, const Details* d, const Details* own, int legs, bool withRt) {
    // Set even when there is nothing to list, so the writer treats the row as a relay row.
    row.hasPositions = true;
    if (!d && !own)
        return;
    // At most 10 legs; a leg with neither a swimmer nor a reaction time is skipped, leaving a gap
    // in the numbers.
    for (int i = 1; i <= legs && i <= 10; ++i) {
        const std::int64_t pid = d ? d->legs[static_cast<std::size_t>(i - 1)] : 0;
        std::string rt = withRt && own ? reactionText(own->takeOvers[static_cast<std::size_t>(i - 1)]) : std::string();
        if (pid == 0 && rt.empty())
            continue;
        row.positions.push_back({i, pid, std::move(rt)});
    }
}

// The rows as elements of the dialect tree, in the order the tree has always held them.
void Builder::toTree(TLnxObject* who, const std::vector<Lenex3Row>& rows) {
    // POSITIONS is made on the first leg, so a row without legs gets none; PID is left out for leg
    // swimmer 0.
    auto positions = [](TLnxObject* parent, const Lenex3Row& row) {
        TLnxCollection* c = nullptr;
        for (const auto& p : row.positions) {
            if (!c)
                c = parent->addCollection(lnx::POSITIONS);
            TLnxObject* pos = c->addItem();
            pos->setInteger(lnx::NUM, p.number);
            if (p.athlete != 0)
                pos->setInteger(lnx::PID, p.athlete);
            pos->setText(lnx::RT, p.reaction);
        }
    };
    TLnxCollection* results = nullptr;
    // All results come before all entries, each kind in the order of the row list.
    for (const Lenex3Row& row : rows) {
        if (!row.result)
            continue;
        if (!results)
            results = who->addCollection(lnx::RESULTS);
        TLnxObject* r = results->addItem();
        r->setInteger(lnx::EID, row.eventId);
        if (row.hasAgeGroup)
            r->setInteger(lnx::CID, row.ageGroup);
        r->setInteger(lnx::RANK, row.rank);
        if (!row.status.empty())
            r->setText(lnx::CODE, row.status);
        if (row.points > 0)
            r->setInteger(lnx::POINTS, row.points);
        if (row.hasHeat) {
            r->setInteger(lnx::HEAT, row.heat);
            r->setInteger(lnx::LANE, row.lane);
        }
        r->setText(lnx::TIME, row.time);
        if (!row.splits.empty()) {
            TLnxCollection* splits = r->addCollection(lnx::SPLITS);
            for (const auto& [distance, time] : row.splits)
                splits->addDataItem(time)->setAttribute(TLnxAttribute::lxaDIS, std::to_string(distance));
        }
        // COMMENT and RT are written only for results that found their round's own details.
        if (row.hasOwn) {
            r->setText(lnx::COMMENT, row.comment);
            r->setText(lnx::RT, row.reaction);
        }
        positions(r, row);
    }
    TLnxCollection* entries = nullptr;
    for (const Lenex3Row& row : rows) {
        if (row.result)
            continue;
        if (!entries)
            entries = who->addCollection(lnx::ENTRIES);
        TLnxObject* e = entries->addItem();
        e->setInteger(lnx::EID, row.eventId);
        if (row.hasAgeGroup)
            e->setInteger(lnx::CID, row.ageGroup);
        e->setText(lnx::TIME, row.time);
        positions(e, row);
        // Entries take HEAT and LANE after their positions, results before their splits.
        if (row.hasHeat) {
            e->setInteger(lnx::HEAT, row.heat);
            e->setInteger(lnx::LANE, row.lane);
        }
    }
}

// Heats rows find their details without the age group; later rounds fall back to the semi-final
// (a final after semi-finals) or to the heats.
const Details* Builder::details(std::int64_t swId, int event, int round, int katCode, bool fallback) const {
    // An exact match of all four key parts wins in every round.
    auto exact = m_details.find({swId, event, round, katCode});
    if (exact != m_details.end())
        return &exact->second;
    auto anyCat = [&](int r) -> const Details* {
        // The smallest age group is used as lower bound, so this finds the first details of that
        // swimmer, event and round with any age group, or null.
        auto it = m_details.lower_bound({swId, event, r, std::numeric_limits<int>::min()});
        return it != m_details.end() && std::get<0>(it->first) == swId && std::get<1>(it->first) == event &&
                       std::get<2>(it->first) == r
                   ? &it->second
                   : nullptr;
    };
    // Heats rows fall back to any age group of the heats even without `fallback`.
    if (round == core::stage::Prelim)
        return anyCat(round);
    if (!fallback)
        return nullptr;
    // A final (stage 9) tries the semi-final (stage 50) first; every later round then tries the
    // heats.
    if (round == 9)
        if (const Details* d = anyCat(50))
            return d;
    return anyCat(core::stage::Prelim);
}

} // namespace

// Builds the full tree of the old dialect; with no stream set, the clubs are part of it.
Outcome<std::unique_ptr<TLnxObject>> buildLenexTree(store::MeetStore& store, const LenexExportOptions& options,
                                                    LenexExportReport& report) {
    Builder b(store, options, report);
    return b.build();
}

Outcome<LenexExportReport> exportLenex(store::MeetStore& store, const LenexExportOptions& options,
                                       const std::string& path) {
    LenexExportReport report;
    QFileInfo fi(QString::fromStdString(path));
    // The stem is the folder and file name without its last suffix, so "out/meet.lxf" gives
    // "out/meet"; every written file takes a new suffix.
    const std::string stem = (fi.path() + "/" + fi.completeBaseName()).toStdString();
    if (options.dialect == LenexDialect::Old) {
        auto tree = buildLenexTree(store, options, report);
        if (!tree)
            return tree.error();
        if (report.cancelled)
            return report;
        // The results database is saved as a scrambled ".rxf", scrambled results as ".lxf",
        // anything else as a zip container.
        LnxContainer mode = options.kind == LenexExportKind::ResultsDatabase               ? LnxContainer::ScrambledRxf
                            : options.kind == LenexExportKind::Results && options.cryptLxf ? LnxContainer::ScrambledLxf
                                                                                           : LnxContainer::Zip;
        if (auto st = TLenex::saveToFile(*tree.value(), stem + ".lef", mode); !st)
            return st.error();
        // The saved path is reported as ".rxf" for the results database and ".lxf" for the other
        // two containers.
        report.path = stem + (mode == LnxContainer::ScrambledRxf ? ".rxf" : ".lxf");
        return report;
    }
    if (!store.meet().dbMeeting())
        return makeError("no meet is open");
    const store::MainData main = store.mainData();
    const QDate ageDate = main.ageDate();
    Lenex3Frame frame;
    // The registration falls back from the organiser to the contact name to the stored setting.
    frame.registration = !options.organizer.empty()      ? options.organizer
                         : !options.contact.name.empty() ? options.contact.name
                                                         : main.get("edtBez");
    if (const QDate d = main.ageDate(); d.isValid())
        frame.meetDate = d.toString(Qt::ISODate).toStdString();
    const int ageYear = ageDate.isValid() ? ageDate.year() : QDate::currentDate().year();
    const std::string ageText = ageDate.isValid() ? ageDate.toString(Qt::ISODate).toStdString() : std::string();
    Outcome<std::string> document = std::string();
    // Only the invitation is built as a tree and converted whole; other kinds stream their clubs.
    if (options.kind == LenexExportKind::Invitation) {
        auto tree = buildLenexTree(store, options, report);
        if (!tree)
            return tree.error();
        if (report.cancelled)
            return report;
        tree.value()->pruneEmpty();
        document = lenex3Document(*tree.value(), ageYear, ageText, main.ageRule(), frame);
    } else {
        // The clubs are written as they are read: a large meet's entries never stand as a tree.
        Lenex3Stream stream(ageYear, ageText, main.ageRule(), frame);
        Builder b(store, options, report);
        b.streamTo(&stream);
        // The tree returned here lacks the clubs, which the stream already holds; only errors and
        // cancellation are checked.
        auto tree = b.build();
        if (!tree)
            return tree.error();
        if (report.cancelled)
            return report;
        document = stream.finish();
    }
    if (!document)
        return document.error();
    const std::string& text = *document;
    report.path = stem + (options.zip ? ".lxf" : ".lef");
    std::string packed;
    if (options.zip) {
        // The zip holds a single ".lef" entry named after the target file.
        auto zipped = SafeZip::pack(QFileInfo(QString::fromStdString(stem)).fileName().toStdString() + ".lef", text);
        if (!zipped)
            return zipped.error();
        packed = std::move(zipped.value());
    }
    const std::string& bytes = options.zip ? packed : text;
    // QSaveFile writes into a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file as it was.
    QSaveFile out(QString::fromStdString(report.path));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !out.commit())
        return makeError("Can not write file", report.path);
    return report;
}

} // namespace wavelo::exchange
