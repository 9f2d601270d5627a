/*
 * Moves record times between the meet's record lines and the RECORDLISTS of a Lenex element tree,
 * in both directions. meetEvents reads each event's discipline and age groups from the meet
 * database into EventFacts, and both directions walk event, then age group, then record line. The
 * import looks for the first list that fits pool, sex, ages and the type mapping, and in it the
 * first RECORD that fits the distance, legs and stroke. It copies that record's time, meet, holder
 * and splits into the line inside one transaction. The export's Merger finds or creates a list and
 * a RECORD for each line and fills it from the line or from the ranking winner. exportRecordFile
 * then writes the tree in either dialect.
 */
#include "exchange/RecordLists.h"

#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "exchange/Lenex.h"
#include "exchange/LenexExport.h"
#include "exchange/SafeZip.h"
#include "meet/QueryRows.h"
#include "meet/RankedList.h"
#include "meet/Records.h"
#include "meet/Results.h"
#include "store/base/BaseData.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace wavelo::exchange {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

namespace {

// Calls fn for each item of the parent's collection of that kind, skipping null items and items
// whose kind differs from the collection's item kind; a null parent or a missing collection calls
// nothing.
template <typename Fn> void forEachItem(const TLnxAbstractObject* parent, int kind, Fn fn) {
    auto* c = parent ? parent->findCollection(kind) : nullptr;
    if (!c)
        return;
    for (std::size_t i = 0; i < c->count(); ++i)
        if (auto* o = c->item(i); o && o->kind() == c->itemKind())
            fn(o);
}

// Compares ignoring case by upper-casing both UTF-8 strings, so "m" matches "M" and "fr" matches
// "FR".
bool same(const std::string& a, const std::string& b) { return core::toUpperUtf8(a) == core::toUpperUtf8(b); }

// What the import and the export need of an event and its age groups.
struct AgeGroupFacts {
    // The defaults 0 and 99 are the open lower and upper bounds; gender 0 reads as "M" in
    // sexLetter.
    int code = 0, minAge = 0, maxAge = 99, gender = 0;
};
struct EventFacts {
    // legs stays 1 for a single swimmer and stroke stays -1 until meetEvents fills them from the
    // discipline codes.
    int number = 0, rnId = 0, legs = 1, legDistance = 0, stroke = -1, factor = 0, discId = 0;
    std::string strokeCode, discipline;
    QDate date;
    std::vector<AgeGroupFacts> ageGroups;
};

// Stroke numbers 0 to 4 get a code; anything else, including -1, gives "XX", and for "XX" the
// export also writes the discipline text as the RECORD's NAME.
std::string strokeCodeOf(int stroke) {
    static const char* const codes[] = {"FR", "BU", "BA", "BR", "IM"};
    return stroke >= 0 && stroke <= 4 ? codes[stroke] : "XX";
}

// Builds one EventFacts per row of rennen, ordered by Nummer, and skips events whose discipline
// has a negative factor or distance. Age groups come from kategorie ordered by Code, with NULL
// bounds read as 0 and 99 and a NULL gender as 0.
std::vector<EventFacts> meetEvents(store::MeetStore& store) {
    const auto& db = *store.meet().dbMeeting();
    const store::Database* base = store.base().dbStamm();
    std::vector<EventFacts> out;
    for (const auto& r : rows(db, "SELECT Nummer, \"RN-ID\", DiszipID, Datum FROM rennen ORDER BY Nummer")) {
        EventFacts e;
        e.number = intOf(r[0]);
        e.rnId = intOf(r[1]);
        e.discId = intOf(r[2]);
        e.date = QDate::fromString(QString::fromStdString(r[3].toText()), Qt::ISODate);
        const auto codes = store::disciplineCodes(base, e.discId);
        if (codes.factor < 0 || codes.distance < 0)
            continue;
        e.factor = codes.factor;
        e.legs = core::relaySwimmers(codes.factor);
        e.legDistance = core::distanceMeters(codes.distance);
        e.stroke = codes.stroke;
        e.strokeCode = strokeCodeOf(codes.stroke);
        e.discipline = store::disciplineTextById(base, e.discId, store.mainData().distanceUnit());
        for (const auto& k : rows(db,
                                  "SELECT Code, IFNULL(MinJahr, 0), IFNULL(MaxJahr, 99), IFNULL(Geschlecht, 0) FROM "
                                  "kategorie WHERE \"RN-ID\" = ?1 ORDER BY Code",
                                  {p(e.rnId)}))
            e.ageGroups.push_back({intOf(k[0]), intOf(k[1]), intOf(k[2], 99), intOf(k[3])});
        out.push_back(std::move(e));
    }
    return out;
}

// Gender 0 gives "M", 1 gives "F", and any other value gives "X".
std::string sexLetter(int gender) { return gender == 0 ? "M" : gender == 1 ? "F" : "X"; }

// Pool index 1 means 50 and every other index means 25; index 2 alone gives yards, so index 2 is
// 25 y and index 0 is 25 m.
int poolLength(store::MeetStore& s) { return s.mainData().poolIndex() == 1 ? 50 : 25; }
std::string poolUnit(store::MeetStore& s) { return s.mainData().poolIndex() == 2 ? "y" : "m"; }

// A list's age bounds: -1 (or a missing element) is open.
int listAge(const TLnxObject* rl, int kind) { return rl->find(kind) ? rl->integer(kind) : -1; }

// A list without PM counts as metres, and PL must equal the pool length exactly: a list with PL 50
// and no PM fits only a meet whose pool index is 1.
bool listFitsPool(const TLnxObject* rl, store::MeetStore& s) {
    return same(rl->text(lnx::PM).empty() ? "m" : rl->text(lnx::PM), poolUnit(s)) &&
           rl->integer(lnx::PL) == poolLength(s);
}

// The age group's ages against the list's: an open bound is -1 in a list and 0 / 99 in the meet.
bool agesEqual(const TLnxObject* rl, const AgeGroupFacts& g) {
    // Example: a list with no MINAGE and MAXAGE 12 reads as 0 to 12 and equals an age group 0 to
    // 12.
    const int lo = listAge(rl, lnx::MINAGE), hi = listAge(rl, lnx::MAXAGE);
    return (lo < 0 ? 0 : lo) == g.minAge && (hi < 0 ? 99 : hi) == g.maxAge;
}

// Subset takes a list whose range lies inside the group's: for group 10 to 14, a list 11 to 12
// fits, while an open list (0 to 99) fits only a group 0 to 99. OpenOnly needs both bounds open,
// whatever the group's ages are.
bool agesFit(const TLnxObject* rl, const AgeGroupFacts& g, RecordImportOptions::Ages rule) {
    const int lo = listAge(rl, lnx::MINAGE), hi = listAge(rl, lnx::MAXAGE);
    switch (rule) {
    case RecordImportOptions::Ages::Exact: return agesEqual(rl, g);
    case RecordImportOptions::Ages::Subset: return (lo < 0 ? 0 : lo) >= g.minAge && (hi < 0 ? 99 : hi) <= g.maxAge;
    case RecordImportOptions::Ages::OpenOnly: return lo < 0 && hi < 0;
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

// A missing or zero DISCNT counts as one leg. DIS is the distance of one leg, so a 4x100 relay
// fits a RECORD with DIS 100, DISCNT 4 and the event's stroke code.
bool recordFits(const TLnxObject* r, const EventFacts& e) {
    return r->integer(lnx::DIS) == e.legDistance && std::max(1, r->integer(lnx::DISCNT)) == e.legs &&
           same(r->text(lnx::STR), e.strokeCode);
}

} // namespace

// emplace keeps the NAME of the first list of each TYPE. Keys are compared exactly, so "open" and
// "OPEN" stay two entries.
std::map<std::string, std::string> recordListTypes(const TLnxObject& root) {
    std::map<std::string, std::string> out;
    forEachItem(&root, lnx::RECORDLISTS,
                [&](const TLnxObject* rl) { out.emplace(rl->text(lnx::TYPE), rl->text(lnx::NAME)); });
    return out;
}

// The key is the file's TYPE as written and the value is its upper-case form. A type is kept only
// when some meet record code equals it ignoring case.
std::map<std::string, std::string> defaultRecordMapping(store::MeetStore& store, const TLnxObject& root) {
    std::map<std::string, std::string> out;
    const auto types = meet::meetRecordTypes(store);
    for (const auto& listType : recordListTypes(root)) {
        const std::string& type = listType.first; // a named copy: lambdas may not capture bindings
        if (std::any_of(types.begin(), types.end(), [&](const auto& t) { return same(t.code, type); }))
            out[type] = core::toUpperUtf8(type);
    }
    return out;
}

// Every record line of every event and age group is looked at. An error from an update returns
// before the commit.
Outcome<RecordImportReport> importRecords(store::MeetStore& store, const TLnxObject& root,
                                          const RecordImportOptions& options, const std::string& fileName) {
    RecordImportReport report;
    meet::Records records(store);
    auto& db = *store.meet().dbMeeting();
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    // This name stands in front of the line number in each warning.
    const std::string file = fileName.empty() ? std::string("record file") : fileName;
    for (const EventFacts& e : meetEvents(store)) {
        for (const AgeGroupFacts& g : e.ageGroups) {
            // The line is a copy; the changes reach the meet only through records.update.
            for (meet::RecordLine line : records.lines(e.rnId, g.code)) {
                const TLnxObject* found = nullptr;
                // found stops the search at the first fitting RECORD. A list that fits but holds
                // no fitting RECORD lets the search go on to later lists.
                forEachItem(&root, lnx::RECORDLISTS, [&](const TLnxObject* rl) {
                    if (found || !listFitsPool(rl, store) || !same(rl->text(lnx::SEX), sexLetter(g.gender)) ||
                        !agesFit(rl, g, options.ages))
                        return;
                    // Some ticked mapping row must name this list's TYPE and this line's type,
                    // both compared ignoring case.
                    const bool mapped = std::any_of(options.mapping.begin(), options.mapping.end(), [&](const auto& m) {
                        return same(m.first, rl->text(lnx::TYPE)) && same(m.second, line.type);
                    });
                    if (!mapped)
                        return;
                    forEachItem(rl, lnx::RECORDS, [&](const TLnxObject* r) {
                        if (!found && recordFits(r, e))
                            found = r;
                    });
                });
                if (!found)
                    continue;
                // A time that reads as 10 or less counts as unreadable: the line stays as it is
                // and a warning carries the RECORD's line in the file.
                const core::SwimTime time = found->swimTime(lnx::TIME, 'A');
                if (time <= 10) {
                    report.warnings.push_back(makeError("the record time '" + found->text(lnx::TIME) +
                                                            "' cannot be read; the record is passed over",
                                                        file + ", line " + std::to_string(found->line())));
                    continue;
                }
                // Whether the line already has a valid time decides KeepExisting and OnlyBetter,
                // and whether it is counted as replaced or added.
                const bool existing = meet::isValidResult(line.time);
                if (options.overwrite == RecordImportOptions::Overwrite::KeepExisting && existing)
                    continue;
                // The old time, without its judge mark, stays when it is as fast or faster in
                // hundredths, so a tie keeps the old swim: 6235 against 6235 is passed over.
                if (options.overwrite == RecordImportOptions::Overwrite::OnlyBetter && existing &&
                    core::toHundredths(meet::withoutJudge(line.time)) <= core::toHundredths(time))
                    continue;
                line.time = time;
                const TLnxObject* mi = found->findObject(lnx::MEETINFO);
                // Without MEETINFO every meet field is cleared rather than kept from the old swim.
                line.date = mi ? mi->date(lnx::DATE) : QDate();
                line.meetName = mi ? mi->text(lnx::NAME) : std::string();
                line.poolName = mi ? mi->text(lnx::POOLNAME) : std::string();
                line.place = mi ? mi->text(lnx::PLACE) : std::string();
                line.meetState = mi ? mi->text(lnx::STATE) : std::string();
                line.meetNation = mi ? mi->text(lnx::NATION) : std::string();
                const TLnxObject* holder = nullptr;
                // A relay's holder is its RELAY and the line keeps no first name or year. A
                // swimmer's holder is PERSON, with YOB first and the BIRTHDATE's year only when
                // YOB reads 0.
                if (e.legs > 1) {
                    holder = found->findObject(lnx::RELAY);
                    line.firstName.clear();
                    line.yearOfBirth = 0;
                } else {
                    holder = found->findObject(lnx::PERSON);
                    line.firstName = holder ? holder->text(lnx::FNAME) : std::string();
                    line.yearOfBirth = holder ? holder->integer(lnx::YOB) : 0;
                    if (line.yearOfBirth == 0 && holder && holder->date(lnx::BIRTHDATE).isValid())
                        line.yearOfBirth = holder->date(lnx::BIRTHDATE).year();
                }
                // Without a holder, name, club and nation become empty.
                line.name = holder ? holder->text(lnx::NAME) : std::string();
                line.club = holder ? holder->text(lnx::CODE) : std::string();
                line.nation = holder ? holder->text(lnx::NATION) : std::string();
                // The splits of the new swim; the old swim's splits do not stay with it.
                line.splits.fill(0);
                line.hasSplitRow = false;
                if (const auto* splits = found->findCollection(lnx::SPLITS))
                    for (std::size_t i = 0; i < splits->count(); ++i)
                        if (const auto* d = dynamic_cast<const TLnxDataElement*>(splits->child(i))) {
                            // The slot is DIS / 50: DIS 150 goes to splits[2]. A distance below 50
                            // or above 1500 is dropped, and DIS 75 truncates to slot 1.
                            const int k = parseLnxInt(d->attribute(TLnxAttribute::lxaDIS)) / 50;
                            if (k < 1 || k > 30)
                                continue;
                            line.splits[static_cast<size_t>(k - 1)] = parseLnxTime(d->value(), 'A');
                            line.hasSplitRow = true;
                        }
                if (auto st = records.update(line); !st)
                    return st.error();
                // A line that had a valid time before counts as replaced, and any other line
                // counts as added.
                ++(existing ? report.replaced : report.added);
            }
        }
    }
    // One commit after all lines, so the import is written as a whole or returns the error.
    if (auto st = tx.commit(); !st)
        return st.error();
    return report;
}

namespace {

// A file that does not load or has no root gives S43 with the document's errors joined.
Outcome<std::unique_ptr<TLenex>> loadRecordFile(const std::string& path) {
    auto doc = std::make_unique<TLenex>();
    if (!doc->loadFromFile(path) || !doc->root())
        return Error{core::textFmt("S43", joinLines(doc->errors())), path, "S43"};
    return doc;
}

} // namespace

Outcome<RecordImportReport> importRecordFile(store::MeetStore& store, const std::string& path,
                                             const RecordImportOptions& options) {
    auto doc = loadRecordFile(path);
    if (!doc)
        return doc.error();
    // A file without RECORDLISTS is refused before the transaction starts.
    if (!(*doc)->hasRecordLists())
        return makeError("the file holds no record lists (RECORDLISTS)", path);
    auto r = importRecords(store, *(*doc)->root(), options, path);
    // The document's load warnings are added only when the import succeeded.
    if (r)
        for (const auto& w : (*doc)->warnings())
            r->warnings.push_back(makeError(w, path));
    return r;
}

// ---- export ----

namespace {

// Holds the options by value and the meet's record types for list names. m_touched keeps each list
// used in this run, so only the first use resets a list and the report counts distinct lists.
class Merger {
public:
    Merger(store::MeetStore& store, TLnxObject& root, const RecordExportOptions& o)
        : m_store(store), m_root(root), m_o(o), m_types(meet::meetRecordTypes(store)) {}

    Outcome<RecordExportReport> run() {
        RecordExportReport report;
        // The root is stamped with the writing version, and any CONSTRUCTOR is replaced by a fresh
        // one.
        m_root.setText(lnx::VERSION, TLenex::kWriteVersion);
        m_root.removeKind(lnx::CONSTRUCTOR);
        m_root.append(TLenex::makeConstructor());
        TLnxCollection* lists = m_root.collection(lnx::RECORDLISTS, true);
        meet::Records records(m_store);
        // After the merge, every RECORD in every list whose time reads 10 or less is removed,
        // whether or not this run used its list, counting down so that a removal shifts no item
        // still to be checked.
        for (const EventFacts& e : meetEvents(m_store))
            for (const AgeGroupFacts& g : e.ageGroups)
                for (const meet::RecordLine& line : records.lines(e.rnId, g.code)) {
                    if (!m_o.types.empty() && std::none_of(m_o.types.begin(), m_o.types.end(),
                                                           [&](const auto& t) { return same(t, line.type); }))
                        continue;
                    TLnxObject* rl = listFor(*lists, line.type, g);
                    TLnxObject* rec = recordFor(*rl, e);
                    fill(*rec, e, g, line);
                    ++report.records;
                }
        // A RECORD without a time is no record.
        for (std::size_t i = 0; i < lists->count(); ++i)
            if (auto* rl = lists->item(i))
                if (auto* recs = rl->findCollection(lnx::RECORDS))
                    for (std::size_t k = recs->count(); k-- > 0;)
                        if (auto* r = recs->item(k); r && r->swimTime(lnx::TIME, 'A') <= 10)
                            recs->remove(k);
        // Counts the lists this run used, not every list in the file.
        report.lists = static_cast<int>(m_touched.size());
        return report;
    }

private:
    // A list matches by TYPE, sex, pool and exactly equal ages. A new list starts open and is
    // named from the meet's record type. On its first use in the run, replace empties its RECORDS,
    // UPDATED gets the meet's age date, and the ages are written with 0 and 99 as -1: group 10 to
    // 12 gives 10 and 12, and group 0 to 99 gives -1 and -1.
    TLnxObject* listFor(TLnxCollection& lists, const std::string& type, const AgeGroupFacts& g) {
        TLnxObject* found = nullptr;
        for (std::size_t i = 0; i < lists.count() && !found; ++i) {
            TLnxObject* rl = lists.item(i);
            if (rl && same(rl->text(lnx::TYPE), type) && same(rl->text(lnx::SEX), sexLetter(g.gender)) &&
                listFitsPool(rl, m_store) && agesEqual(rl, g))
                found = rl;
        }
        if (!found) {
            found = lists.addItem();
            found->setInteger(lnx::PL, poolLength(m_store));
            found->setText(lnx::PM, poolUnit(m_store));
            found->setText(lnx::SEX, sexLetter(g.gender));
            found->setInteger(lnx::MINAGE, -1);
            found->setInteger(lnx::MAXAGE, -1);
            found->setText(lnx::TYPE, type);
            found->setText(lnx::NAME, core::recordTypeName(type, m_types));
            found->collection(lnx::RECORDS, true);
        }
        if (m_touched.insert(found).second) {
            if (m_o.replace)
                found->removeKind(lnx::RECORDS);
            found->collection(lnx::RECORDS, true);
            found->setDate(lnx::UPDATED, m_store.mainData().ageDate());
            found->setInteger(lnx::MINAGE, g.minAge <= 0 ? -1 : g.minAge);
            found->setInteger(lnx::MAXAGE, g.maxAge >= 99 ? -1 : g.maxAge);
        }
        return found;
    }

    // The first RECORD that fits the event is reused. A new one gets DISCNT only for relays, and
    // for a relay of 4 it holds DISCNT 4 and the leg's DIS.
    TLnxObject* recordFor(TLnxObject& rl, const EventFacts& e) {
        TLnxCollection* recs = rl.collection(lnx::RECORDS, true);
        for (std::size_t i = 0; i < recs->count(); ++i)
            if (TLnxObject* r = recs->item(i); r && recordFits(r, e))
                return r;
        TLnxObject* r = recs->addItem();
        if (e.legs != 1)
            r->setInteger(lnx::DISCNT, e.legs);
        r->setInteger(lnx::DIS, e.legDistance);
        r->setText(lnx::STR, e.strokeCode);
        if (e.strokeCode == "XX")
            r->setText(lnx::NAME, e.discipline);
        return r;
    }

    // Option 1 takes clubDesignation with 4 and falls back to the code when it is empty. Option 2
    // takes the nation, or clubDesignation with 5 when the nation is empty. Option 3 gives "CODE
    // NAT". Any other value gives the plain code.
    std::string clubText(const std::string& code, const std::string& nation) const {
        const store::Database* base = m_store.base().dbStamm();
        switch (m_o.clubDesignation) {
        case 1: {
            const std::string region = store::clubDesignation(base, code, 4);
            return region.empty() ? code : region;
        }
        case 2: return nation.empty() ? store::clubDesignation(base, code, 5) : nation;
        case 3: return code + (nation.empty() ? std::string() : " " + nation);
        default: return code;
        }
    }

    // Removes the splits, meet and holder of a reused RECORD so that none of the previous swim
    // stays with the new one.
    static void clearHolder(TLnxObject& r) {
        for (int k : {lnx::SPLITS, lnx::MEETINFO, lnx::PERSON, lnx::RELAY})
            r.removeKind(k);
    }

    // n is the number of 50 sections, clamped to 1 to 30: a 4x100 relay gives 8. Only splits above
    // 10 are written, each with DIS k*50. Nothing is written when there are none or when only the
    // last section, k equal to n, has one.
    void splitsOf(TLnxObject& r, const EventFacts& e, const std::array<core::SwimTime, 30>& splits) {
        const int n = std::clamp(e.legs * e.legDistance / 50, 1, 30);
        std::vector<int> with;
        for (int k = 1; k <= n; ++k)
            if (splits[static_cast<size_t>(k - 1)] > 10)
                with.push_back(k);
        if (with.empty() || (with.size() == 1 && with[0] == n))
            return;
        TLnxCollection* c = r.collection(lnx::SPLITS, true);
        for (int k : with) {
            auto* d = c->addDataItem(formatLnxTime(splits[static_cast<size_t>(k - 1)], 'V'));
            d->setAttribute(TLnxAttribute::lxaDIS, std::to_string(k * 50));
        }
    }

    // YOB and a BIRTHDATE on January 1 of that year are written only for a year above 0.
    void person(TLnxObject& parent, const std::string& family, const std::string& first, int yob,
                const std::string& nation, const std::string& code) {
        TLnxObject* p = parent.addObject(lnx::PERSON);
        p->setText(lnx::NAME, family);
        p->setText(lnx::FNAME, first);
        if (yob > 0) {
            p->setInteger(lnx::YOB, yob);
            p->setDate(lnx::BIRTHDATE, QDate(yob, 1, 1));
        }
        p->setText(lnx::NATION, nation);
        p->setText(lnx::CODE, code);
    }

    // The best ranked result of the age group with status 0; nothing when none.
    std::optional<meet::RankedRow> winner(const EventFacts& e, const AgeGroupFacts& g) {
        auto group = meet::rankedReading(m_store, e.number, g.code);
        if (!group || group->rows.empty())
            return std::nullopt;
        const meet::RankedRow& best = group->rows.front();
        if (best.status != 0 || !meet::isValidResult(best.time))
            return std::nullopt;
        return best;
    }

    // The time is the winner's without the judge mark. The splits and the relay's leg swimmers
    // come from this swimmer's resultate row for the event, round and age group (any age group for
    // RecType 99). The meet info comes from the meet's main data and the event's date.
    void fillFromResult(TLnxObject& r, const EventFacts& e, const meet::RankedRow& w) {
        clearHolder(r);
        r.setSwimTime(lnx::TIME, meet::withoutJudge(w.time), 'V');
        const auto& db = *m_store.meet().dbMeeting();
        std::string fields;
        // Builds "IFNULL(Split01, 0), ..., IFNULL(Split30, 0)", so columns 0 to 29 are the splits.
        for (int k = 1; k <= 30; ++k)
            fields +=
                (k > 1 ? ", " : "") + std::string("IFNULL(Split") + (k < 10 ? "0" : "") + std::to_string(k) + ", 0)";
        const auto details = rows(db,
                                  "SELECT " + fields +
                                      ", SwID01, SwID02, SwID03, SwID04, SwID05, SwID06, SwID07, SwID08, SwID09, "
                                      "SwID10 FROM resultate WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = ?3 "
                                      "AND (RecType = 99 OR KatCode = ?4)",
                                  {p(w.swId), p(e.number), p(w.round), p(w.katCode)});
        if (!details.empty()) {
            std::array<core::SwimTime, 30> splits{};
            for (int k = 0; k < 30; ++k)
                splits[static_cast<size_t>(k)] = intOf(details[0][static_cast<size_t>(k)]);
            splitsOf(r, e, splits);
        }
        const auto& main = m_store.mainData();
        TLnxObject* mi = r.addObject(lnx::MEETINFO);
        mi->setDate(lnx::DATE, e.date);
        mi->setText(lnx::NAME, main.name());
        mi->setText(lnx::POOLNAME, main.poolName());
        mi->setText(lnx::PLACE, main.place());
        mi->setText(lnx::STATE, main.state());
        mi->setText(lnx::NATION, main.nation());
        if (e.legs > 1) {
            TLnxObject* t = r.addObject(lnx::RELAY);
            t->setText(lnx::CODE, clubText(w.club, w.nation));
            t->setText(lnx::NAME, w.name);
            t->setText(lnx::NATION, w.nation);
            if (!details.empty()) {
                TLnxCollection* positions = nullptr;
                for (int leg = 1; leg <= std::min(e.legs, 10); ++leg) {
                    // Columns 30 to 39 are SwID01 to SwID10: leg 1 reads column 30.
                    const std::int64_t id = details[0][static_cast<size_t>(29 + leg)].toInt();
                    if (id <= 0)
                        continue;
                    const auto s = rows(db,
                                        "SELECT Name, Vorname, Birthdate, Nation, KlubAbk FROM schwimmer WHERE "
                                        "\"SW-ID\" = ?1",
                                        {p(id)});
                    // Legs with no id or no swimmer row are skipped. POSITIONS is created at the
                    // first swimmer found, so a relay with none known gets no POSITIONS.
                    if (s.empty())
                        continue;
                    if (!positions)
                        positions = t->collection(lnx::POSITIONS, true);
                    TLnxObject* pos = positions->addItem();
                    pos->setInteger(lnx::NUM, leg);
                    // An unreadable Birthdate gives year 0, so the PERSON gets no YOB or
                    // BIRTHDATE.
                    const QDate b = QDate::fromString(QString::fromStdString(s[0][2].toText()), Qt::ISODate);
                    person(*pos, s[0][0].toText(), s[0][1].toText(), b.isValid() ? b.year() : 0, s[0][3].toText(),
                           clubText(s[0][4].toText(), s[0][3].toText()));
                }
            }
        } else {
            person(r, w.familyName, w.firstName, w.birthYear, w.nation, clubText(w.club, w.nation));
        }
    }

    void fillFromLine(TLnxObject& r, const EventFacts& e, const meet::RecordLine& l) {
        clearHolder(r);
        // A time of 10 or less is written as 0, and run then removes that RECORD.
        r.setSwimTime(lnx::TIME, l.time > 10 ? meet::withoutJudge(l.time) : 0, 'V');
        if (l.hasSplitRow)
            splitsOf(r, e, l.splits);
        TLnxObject* mi = r.addObject(lnx::MEETINFO);
        if (l.date.isValid())
            mi->setDate(lnx::DATE, l.date);
        mi->setText(lnx::NAME, l.meetName);
        mi->setText(lnx::POOLNAME, l.poolName);
        mi->setText(lnx::PLACE, l.place);
        mi->setText(lnx::STATE, l.meetState);
        mi->setText(lnx::NATION, l.meetNation);
        if (e.legs > 1) {
            TLnxObject* t = r.addObject(lnx::RELAY);
            t->setText(lnx::CODE, l.club);
            t->setText(lnx::NAME, l.name);
            t->setText(lnx::NATION, l.nation);
        } else {
            person(r, l.name, l.firstName, l.yearOfBirth, l.nation, l.club);
        }
    }

    // With fromRanking, an existing winner always fills the RECORD. With integrateNew, the winner
    // fills it only when the line has no valid time or the winner is faster in hundredths: 58.40
    // against 58.40 keeps the line. In every other case the line fills it.
    void fill(TLnxObject& r, const EventFacts& e, const AgeGroupFacts& g, const meet::RecordLine& l) {
        if (m_o.fromRanking || m_o.integrateNew) {
            if (auto w = winner(e, g)) {
                const bool better = !meet::isValidResult(l.time) || core::toHundredths(meet::withoutJudge(w->time)) <
                                                                        core::toHundredths(meet::withoutJudge(l.time));
                if (m_o.fromRanking || better) {
                    fillFromResult(r, e, *w);
                    return;
                }
            }
        }
        fillFromLine(r, e, l);
    }

    store::MeetStore& m_store;
    TLnxObject& m_root;
    RecordExportOptions m_o;
    std::vector<core::RecordType> m_types;
    std::set<const TLnxObject*> m_touched;
};

} // namespace

Outcome<RecordExportReport> mergeRecords(store::MeetStore& store, TLnxObject& root,
                                         const RecordExportOptions& options) {
    // Each call uses a fresh Merger, so m_touched starts empty and every list's first use counts
    // again.
    return Merger(store, root, options).run();
}

// The old dialect always loads the existing file. Lenex 3.0 loads the file when it exists and
// otherwise starts from a bare LENEX root, which fresh owns until the function returns.
Outcome<RecordExportReport> exportRecordFile(store::MeetStore& store, const std::string& pathIn,
                                             const RecordExportOptions& options, bool lenex3) {
    const QFileInfo fi(QString::fromStdString(pathIn));
    std::string path = pathIn;
    std::unique_ptr<TLenex> doc;
    std::unique_ptr<TLnxObject> fresh;
    TLnxObject* root = nullptr;
    if (fi.exists() || !lenex3) {
        auto loaded = loadRecordFile(path);
        if (!loaded)
            return loaded.error();
        doc = std::move(*loaded);
        root = doc->root();
    } else {
        fresh = std::make_unique<TLnxObject>(lnx::LENEX);
        root = fresh.get();
    }
    auto report = mergeRecords(store, *root, options);
    if (!report)
        return report;
    if (!lenex3) {
        // The stem is the directory plus the name without its last suffix: ".../recs.lxf" gives
        // ".../recs".
        const std::string stem = (fi.path() + "/" + fi.completeBaseName()).toStdString();
        if (auto st = TLenex::saveToFile(*root, stem + ".lef", LnxContainer::Zip); !st)
            return st.error();
        report->path = stem + ".lxf";
        return report;
    }
    root->pruneEmpty();
    const QDate ageDate = store.mainData().ageDate();
    // The age year is the age date's year, or the current year when that date is invalid, in which
    // case the date text is empty.
    const std::string text = lenex3Text(*root, ageDate.isValid() ? ageDate.year() : QDate::currentDate().year(),
                                        ageDate.isValid() ? ageDate.toString(Qt::ISODate).toStdString() : std::string(),
                                        store.mainData().ageRule());
    std::string bytes = text;
    // Any suffix other than "lef", ignoring case, is zipped with one entry named after the base
    // name: "recs.lxf" holds "recs.lef", while "recs.LEF" is written as plain text.
    if (fi.suffix().compare("lef", Qt::CaseInsensitive) != 0) {
        auto packed = SafeZip::pack(fi.completeBaseName().toStdString() + ".lef", text);
        if (!packed)
            return packed.error();
        bytes = std::move(*packed);
    }
    // QSaveFile replaces the target only on commit, so a failed open, short write or failed commit
    // leaves the old file and returns "Can not write file".
    QSaveFile out(QString::fromStdString(path));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !out.commit())
        return makeError("Can not write file", path);
    report->path = path;
    return report;
}

} // namespace wavelo::exchange
