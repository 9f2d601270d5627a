/*
 * Turns the meet's dBase entry files into LENEX entries. A builder fills a DbfEntryTree with the
 * meet's events, one club, its persons, relays and entries, and logs the rows it skips.
 * DbfDiskSource hands the finished tree to a LENEX document and adds its log to the import report.
 * DbfMeldDisk flattens the tree into a list of swimmers with their entries, which the entry-disk
 * import walks with first/next calls. storeClubData then writes relay legs against the ids that
 * import stored, so it needs that walk to have run first.
 */
#include "exchange/DbfEntries.h"

#include "core/settings/SafeFile.h"
#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "meet/EntryQueries.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unordered_map>

namespace wavelo::exchange {

namespace {

// Indexes 0 to 4 map to the five LENEX stroke codes in order; any other value, negative included,
// gives "XX".
const char* lnxStrokeOf(int stroke) {
    static const char* const codes[] = {"FR", "BU", "BA", "BR", "IM"};
    return stroke >= 0 && stroke < 5 ? codes[stroke] : "XX";
}

// 0 is "M", 1 is "F", and every other value is "X", the LENEX code for a mixed event or relay.
const char* sexOf(int g) { return g == 0 ? "M" : g == 1 ? "F" : "X"; }

} // namespace

// Loads the disciplines and the meet's events once, so later lookups need no database access. It
// then builds the LENEX skeleton: one competition with one period numbered 1, an empty event list
// and an empty club list.
DbfEntryTree::DbfEntryTree(store::MeetStore& store) : m_store(store) {
    m_ageDate = store.mainData().ageDate();
    m_ageRule = store.mainData().ageRule();
    // Without a valid age date the reference year is the current one and ages count to 31 December
    // of it. For example, in 2024 a meet with no age date uses 2024-12-31.
    m_refYear = m_ageDate.isValid() ? m_ageDate.year() : QDate::currentDate().year();
    if (!m_ageDate.isValid())
        m_ageDate = QDate(m_refYear, 12, 31);
    std::map<std::int64_t, std::tuple<int, int, int>> disc;
    if (auto d = store.base().dbStamm()->select(
            "SELECT ID, IFNULL(Faktor, 0), IFNULL(Distanz, 0), IFNULL(Lage, 0), IFNULL(Bezeichnung, '') FROM disziplin"))
        for (const auto& row : d->rows) {
            // NULL columns arrive as 0 or "" through IFNULL, so a discipline with no values still
            // gets an entry here.
            disc[row[0].toInt()] = {static_cast<int>(row[1].toInt()), static_cast<int>(row[2].toInt()),
                                    static_cast<int>(row[3].toInt())};
            m_discNames[row[0].toInt()] = row[4].toText();
        }
    if (auto ev = store.meet().dbMeeting()->select("SELECT Nummer, IFNULL(DiszipID, 0), IFNULL(Geschlecht, 0), "
                                                   "IFNULL(MinAlter, 0), IFNULL(MaxAlter, 0) FROM rennen ORDER BY "
                                                   "Nummer"))
        for (const auto& row : ev->rows) {
            DbfEvent e;
            e.number = static_cast<int>(row[0].toInt());
            e.discId = row[1].toInt();
            e.gender = static_cast<int>(row[2].toInt());
            e.minAge = static_cast<int>(row[3].toInt());
            e.maxAge = static_cast<int>(row[4].toInt());
            // Events whose discipline id is not in the discipline table keep their defaults, and
            // discKnown stays false.
            if (auto it = disc.find(e.discId); it != disc.end()) {
                std::tie(e.factor, e.distance, e.stroke) = it->second;
                e.discKnown = true;
                e.discName = m_discNames[e.discId];
            }
            // Kept in event-number order through the ORDER BY, which the linear searches below
            // rely on when they return the first match.
            m_events.push_back(e);
        }
    m_root = std::make_unique<TLnxObject>(lnx::LENEX, 1);
    TLnxObject* comp = m_root->addCollection(lnx::COMPETITIONS)->addItem();
    comp->setText(lnx::NAME, store.mainData().name());
    TLnxObject* period = comp->addCollection(lnx::PERIODS)->addItem();
    period->setInteger(lnx::NUM, 1);
    m_eventList = period->addCollection(lnx::EVENTS);
    comp->addCollection(lnx::CLUBS);
}

// Linear search; with duplicate numbers the first one in number order wins; nullptr when the meet
// has no such event.
const DbfEvent* DbfEntryTree::event(int number) const {
    for (const auto& e : m_events)
        if (e.number == number)
            return &e;
    return nullptr;
}

// The first event in number order that has the discipline, a fitting gender and the age within
// bounds. A bound of 0 means open on that side, so min 0 and max 12 takes any age up to 12.
const DbfEvent* DbfEntryTree::eventFor(std::int64_t discId, int gender, int age) const {
    for (const auto& e : m_events) {
        if (e.discId != discId || !core::genderFits(gender, e.gender))
            continue;
        if ((e.minAge > 0 && age < e.minAge) || (e.maxAge > 0 && age > e.maxAge))
            continue;
        return &e;
    }
    return nullptr;
}

std::string DbfEntryTree::disciplineName(std::int64_t discId) const {
    auto it = m_discNames.find(discId);
    return it == m_discNames.end() ? std::string() : it->second;
}

// Creates the LENEX EVENT only once for each meet number and returns the cached element
// afterwards, so each entry referring to the number shares one EVENT id. Ids count up from 1 in
// order of first use.
TLnxObject* DbfEntryTree::eventElement(int number) {
    if (auto it = m_eventElements.find(number); it != m_eventElements.end())
        return it->second;
    const DbfEvent* e = event(number);
    TLnxObject* ev = m_eventList->addItem(++m_nextEvent);
    ev->setInteger(lnx::NUM, number);
    // The meet's own discipline and gender, so the import takes the event as it is.
    ev->setInteger(lnx::DISCNT, core::relaySwimmers(e ? e->factor : 0));
    ev->setInteger(lnx::DIS, core::distanceMeters(e ? e->distance : 0));
    ev->setText(lnx::STR, lnxStrokeOf(e ? e->stroke : 0));
    ev->setText(lnx::SEX, sexOf(e ? e->gender : 2));
    ev->setText(lnx::TYPE, "TIM");
    m_eventElements[number] = ev;
    return ev;
}

// Only one club per tree: the first call creates it from `c`, and every later call returns that
// club unchanged, ignoring its argument. It must run before person() or relay(), which use m_club
// without checking it.
TLnxObject* DbfEntryTree::club(const DbfClub& c) {
    if (m_club)
        return m_club;
    TLnxObject* comp = m_root->findCollection(lnx::COMPETITIONS)->item(0);
    m_club = comp->findCollection(lnx::CLUBS)->addItem();
    m_club->setLine(1);
    m_club->setText(lnx::CODE, c.code);
    m_club->setText(lnx::NAME, c.name);
    m_club->setText(lnx::TYPE, "CL");
    // A CONTACT object is written only when at least one of the four address texts is non-empty.
    if (!c.contact.empty() || !c.street.empty() || !c.zip.empty() || !c.place.empty()) {
        TLnxObject* ct = m_club->addObject(lnx::CONTACT);
        ct->setText(lnx::NAME, c.contact);
        ct->setText(lnx::STREET, c.street);
        ct->setText(lnx::ZIP, c.zip);
        ct->setText(lnx::PLACE, c.place);
    }
    m_club->addCollection(lnx::PERSONS);
    m_club->addCollection(lnx::RELAYS);
    return m_club;
}

TLnxObject* DbfEntryTree::person(const std::string& surname, const std::string& firstName, int gender,
                                 const QDate& birth, const std::string& licence, int line) {
    // Person ids count from 1 in order of creation; DbfMeldDisk later uses them as the PID keys of
    // relay positions.
    TLnxObject* o = m_club->findCollection(lnx::PERSONS)->addItem(++m_nextPerson);
    o->setLine(line);
    o->setText(lnx::NAME, surname);
    o->setText(lnx::FNAME, firstName);
    // Any gender other than 0 is written as "F"; unlike sexOf, persons never get "X".
    o->setText(lnx::SEX, gender == 0 ? "M" : "F");
    if (!licence.empty())
        o->setText(lnx::LICENSE, licence);
    if (birth.isValid())
        o->setDate(lnx::BIRTHDATE, birth);
    return o;
}

TLnxObject* DbfEntryTree::relay(const std::string& name, int gender, int birthYear, int line) {
    TLnxObject* r = m_club->findCollection(lnx::RELAYS)->addItem(++m_nextRelay);
    r->setLine(line);
    r->setText(lnx::NAME, name);
    r->setText(lnx::SEX, sexOf(gender));
    // A relay carries its birth year as an age category whose MIN and MAX are both that year;
    // prepare() reads MIN back as 1 January of it.
    TLnxObject* cat = r->addObject(lnx::CAT);
    cat->setInteger(lnx::MIN, birthYear);
    cat->setInteger(lnx::MAX, birthYear);
    return r;
}

TLnxObject* DbfEntryTree::entry(TLnxObject* owner, int number, core::SwimTime t, int line) {
    // The owner's ENTRIES collection is created on the first entry. EID points to the EVENT
    // element, which is created here when the number is new.
    TLnxObject* en = owner->collection(lnx::ENTRIES, true)->addItem();
    en->setLine(line);
    en->setInteger(lnx::EID, eventElement(number)->id());
    // An entry without a time gets no entry time at all, rather than a zero.
    if (core::hasTime(t))
        en->setSwimTime(lnx::TIME, t, 'E');
    return en;
}

// Appends one tab-separated log line: name, birth year (blank when 0 or less), reason, time. The
// time is blank when there is none or it is at or above kMaxTime, and its leading blanks are
// trimmed.
void DbfEntryTree::invalid(const std::string& name, int birthYear, const std::string& what, core::SwimTime t) {
    std::string time = core::hasTime(t) && t < core::kMaxTime ? core::formatTime(t) : std::string();
    while (!time.empty() && time.front() == ' ')
        time.erase(time.begin());
    m_log.push_back(name + "\t" + (birthYear > 0 ? std::to_string(birthYear) : std::string()) + "\t" + what + "\t" +
                    time);
    ++m_skipped;
}

Status DbfDiskSource::toLenex(TLenex& doc) {
    DbfEntryTree tree(m_store);
    // A failing builder leaves the document untouched, and log and skip count stay as they were.
    if (auto st = build(tree); !st)
        return st;
    m_log = tree.log();
    m_skipped = tree.skipped();
    // The tree is moved out here; `tree` holds no root afterwards.
    doc.adoptTree(tree.take(), fileName());
    return Status::success();
}

Status DbfDiskSource::storeExtras(store::MeetStore& store, LenexImportReport& report) {
    (void)store;
    // The builder's lines go before the report's existing log lines.
    report.log.insert(report.log.begin(), m_log.begin(), m_log.end());
    report.skippedEntries += m_skipped;
    return Status::success();
}

namespace {

// Calls `f` on each non-null item of o's collection of that kind. A null object or a missing
// collection calls nothing.
template <typename F> void forEachTreeItem(TLnxObject* o, int kind, F f) {
    if (TLnxCollection* c = o ? o->findCollection(kind) : nullptr)
        for (std::size_t i = 0; i < c->count(); ++i)
            if (TLnxObject* item = c->item(i))
                f(item);
}

} // namespace

// ---- the entry-disk reader over the tree ----

DbfMeldDisk::DbfMeldDisk(std::string clubCode, std::string clubName, EntryDiskAddress address, std::string info,
                         Builder build)
    : m_build(std::move(build)) {
    m_clubCode = std::move(clubCode);
    m_clubName = std::move(clubName);
    m_clubAddress = std::move(address);
    m_info = std::move(info);
}

// Builds the tree through m_build, then copies it into m_prepared with every person before every
// relay. It returns false without a meet store, and also when the builder fails, adding its error
// text to the warnings.
bool DbfMeldDisk::prepare() {
    if (!m_meet || !m_meet->store)
        return false;
    DbfEntryTree tree(*m_meet->store);
    if (auto st = m_build(tree); !st) {
        m_warnings.push_back(st.error().text());
        return false;
    }
    m_invalid = tree.log();
    std::unique_ptr<TLnxObject> root = tree.take();
    TLnxObject* comp = root->findCollection(lnx::COMPETITIONS)->item(0);
    // Entries refer to events by EVENT id; this map turns them back into meet numbers.
    std::map<int, int> numberOf; // EVENT id -> meet event number
    forEachTreeItem(comp, lnx::PERIODS, [&](TLnxObject* period) {
        forEachTreeItem(period, lnx::EVENTS, [&](TLnxObject* ev) { numberOf[ev->id()] = ev->integer(lnx::NUM); });
    });
    TLnxObject* club = comp->findCollection(lnx::CLUBS)->item(0);
    // A tree without a club still counts as prepared, with no swimmers.
    if (!club)
        return true;
    auto add = [&](TLnxObject* o, bool relay) {
        Prepared p;
        p.swimmer.relay = relay;
        p.swimmer.surname = o->text(lnx::NAME);
        p.swimmer.firstName = relay ? std::string() : o->text(lnx::FNAME);
        p.swimmer.licence = o->text(lnx::LICENSE);
        p.swimmer.quebecCle = relay ? std::string() : tree.quebecKey(o->id());
        const std::string sex = o->text(lnx::SEX);
        // "M" becomes 0, "F" becomes 1, and any other text, "X" included, becomes 2.
        p.swimmer.gender = sex == "M" ? 0 : sex == "F" ? 1 : 2;
        if (relay) {
            if (TLnxObject* cat = o->findObject(lnx::CAT))
                p.swimmer.birthDate = QDate(cat->integer(lnx::MIN), 1, 1);
        } else {
            p.swimmer.birthDate = o->date(lnx::BIRTHDATE);
        }
        // Relays get 0 here, so only persons can be found as leg swimmers in storeClubData.
        p.person = relay ? 0 : o->id();
        forEachTreeItem(o, lnx::ENTRIES, [&](TLnxObject* en) {
            Entry e;
            // operator[] yields 0 for an EID not among the events; storeClubData skips entries
            // whose event is 0 or less.
            e.event = numberOf[en->integer(lnx::EID)];
            e.time = en->swimTime(lnx::TIME, 'E');
            p.entries.push_back(e);
            std::map<int, int> legs;
            forEachTreeItem(en, lnx::POSITIONS,
                            [&](TLnxObject* pos) { legs[pos->integer(lnx::NUM)] = pos->integer(lnx::PID); });
            // One leg map per entry, pushed even when empty, so legs[k] always belongs to
            // entries[k].
            p.legs.push_back(std::move(legs));
        });
        m_prepared.push_back(std::move(p));
    };
    forEachTreeItem(club, lnx::PERSONS, [&](TLnxObject* o) { add(o, false); });
    forEachTreeItem(club, lnx::RELAYS, [&](TLnxObject* o) { add(o, true); });
    return true;
}

void DbfMeldDisk::firstSwimmer() {
    m_swimmerAt = 0;
    showSwimmer();
}

void DbfMeldDisk::nextSwimmer() {
    ++m_swimmerAt;
    showSwimmer();
}

// Past the end this does nothing, so endOfSwimmers() is what ends the walk.
void DbfMeldDisk::showSwimmer() {
    if (m_swimmerAt >= m_prepared.size())
        return;
    Prepared& p = m_prepared[m_swimmerAt];
    setSwimmer(p.swimmer);
    // The names as the import stores them, for the relay legs.
    p.stored = swimmer();
}

void DbfMeldDisk::firstEntry() {
    m_entryAt = 0;
    showEntry();
}

void DbfMeldDisk::nextEntry() {
    ++m_entryAt;
    showEntry();
}

// Out of range, m_entry keeps the previous entry; callers check endOfEntries() first.
void DbfMeldDisk::showEntry() {
    if (m_swimmerAt < m_prepared.size() && m_entryAt < m_prepared[m_swimmerAt].entries.size())
        m_entry = m_prepared[m_swimmerAt].entries[m_entryAt];
}

bool DbfMeldDisk::endOfSwimmers() const { return m_swimmerAt >= m_prepared.size(); }

bool DbfMeldDisk::endOfEntries() const {
    return m_swimmerAt >= m_prepared.size() || m_entryAt >= m_prepared[m_swimmerAt].entries.size();
}

// The legs of the relays: the details row of each relay entry names its leg swimmers.
Status DbfMeldDisk::storeClubData(store::MeetStore& store) {
    // Runs after the import has stored swimmers and relays. For each relay entry with legs it
    // makes sure a RecType 99 row exists in resultate, then writes each leg's stored swimmer id
    // into the SwIDnn column for its position.
    store::Database& db = *store.meet().dbMeeting();
    std::map<int, const Prepared*> byPerson;
    for (const auto& p : m_prepared)
        if (p.person > 0)
            byPerson[p.person] = &p;
    // The club's swimmers and relays as stored, read once: looking each relay and leg up in the table
    // would read the whole table once per lookup. Names compare as SQLite's NOCASE does (ASCII
    // letters without regard to case); of equal keys the highest id wins.
    const auto fold = [](std::string t) {
        for (char& c : t)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return t;
    };
    const auto keyOf = [&](const std::string& surname, const std::string& firstName, bool relay,
                           const std::string& licence) {
        return fold(surname) + '\x1f' + fold(firstName) + '\x1f' + (relay ? '1' : '0') + '\x1f' + licence;
    };
    std::unordered_map<std::string, std::int64_t> ids;
    auto stored = meet::EntryQueries(db).clubSwimmers(m_clubCode);
    if (!stored)
        return stored.error();
    for (const auto& row : *stored) {
        // Rows whose relay flag is neither 0 nor 1 are left out, so no key can be built from them.
        if (row.relayFlag != 0 && row.relayFlag != 1)
            continue;
        std::int64_t& id = ids[keyOf(row.name, row.first, row.relayFlag == 1, row.licence)];
        id = std::max(id, row.id);
    }
    auto idOf = [&](const TMeldDisk::Swimmer& s) -> std::int64_t {
        auto it = ids.find(
            keyOf(s.surname, s.relay ? std::string() : s.firstName, s.relay, s.relay ? std::string() : s.licence));
        return it == ids.end() ? 0 : it->second;
    };
    for (const auto& p : m_prepared) {
        if (!p.swimmer.relay)
            continue;
        for (std::size_t k = 0; k < p.entries.size(); ++k) {
            if (p.legs[k].empty() || p.entries[k].event <= 0)
                continue;
            const std::int64_t relay = idOf(p.stored);
            // A relay the import did not store (id 0) gets no legs.
            if (relay <= 0)
                continue;
            const int number = p.entries[k].event;
            auto have = db.select("SELECT 1 FROM resultate WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = 99",
                                  {{"", store::Value(relay)}, {"", store::Value(number)}});
            if (!have)
                return have.error();
            // The details row is inserted only when missing, so running this twice updates the
            // existing row and adds no second one.
            if (have->rows.empty())
                if (auto st = db.exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode) VALUES (?1, ?2, "
                                      "99, 0)",
                                      {{"", store::Value(relay)}, {"", store::Value(number)}});
                    !st)
                    return st;
            for (const auto& [leg, pid] : p.legs[k]) {
                auto it = byPerson.find(pid);
                // Only positions 1 to 10 that name a known person are written; other positions are
                // passed over.
                if (leg < 1 || leg > 10 || it == byPerson.end())
                    continue;
                // A leg swimmer not found among the stored ones writes id 0 into its column.
                const std::int64_t swId = idOf(it->second->stored);
                char field[8];
                // "%.2d" pads the leg to two digits: leg 3 gives "SwID03" and leg 10 gives
                // "SwID10", which fits in the 8-byte buffer.
                std::snprintf(field, sizeof field, "SwID%.2d", leg);
                if (auto st =
                        db.exec(std::string("UPDATE resultate SET ") + field +
                                    " = ?1 WHERE \"SW-ID\" = ?2 AND Nummer = ?3 AND RecType = 99",
                                {{"", store::Value(swId)}, {"", store::Value(relay)}, {"", store::Value(number)}});
                    !st)
                    return st;
            }
        }
    }
    return Status::success();
}

// The entry disk's invalid entries go before the import log and are added to its skip count, one
// for each line.
LenexImportReport lenexReportOf(const EntryDiskReport& report) {
    LenexImportReport r = report.import;
    r.log.insert(r.log.begin(), report.invalidEntries.begin(), report.invalidEntries.end());
    r.skippedEntries += static_cast<int>(report.invalidEntries.size());
    return r;
}

Error withoutM119(const Error& e) {
    Error out = e;
    const std::string m119 = core::text("M119");
    // rfind from position 0 tests for a prefix only. The M119 text and the newlines and blanks
    // after it are cut off; any other message is returned unchanged.
    if (out.message.rfind(m119, 0) == 0) {
        out.message.erase(0, m119.size());
        while (!out.message.empty() && (out.message.front() == '\n' || out.message.front() == ' '))
            out.message.erase(out.message.begin());
    }
    return out;
}

// Makes sure the transfer directory exists and takes a file, and optionally empties it. It returns
// how many files it found.
Outcome<int> prepareTransferDir(const std::string& dir, bool clear) {
    QDir d(QString::fromStdString(dir));
    if (!d.exists() && !QDir().mkpath(d.absolutePath()))
        return makeError("the directory can not be created", dir, "G2");
    // The write test of the transfer step: a directory that takes no file is refused before anything.
    // A fresh, exclusively created name: a link planted under a fixed one would be written through.
    core::SafeOutputFile probe;
    if (!probe.openInFolder(dir, "write-test"))
        return makeError(core::text("G24"), dir, "G24");
    // The probe is discarded, so the write test leaves no file behind.
    probe.cancel();
    // Only files are listed, hidden and system ones included; subdirectories are neither counted
    // nor removed.
    const QFileInfoList files = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    if (clear)
        for (const auto& f : files)
            if (!QFile::remove(f.absoluteFilePath()))
                return makeError("the file " + f.fileName().toStdString() + " can not be deleted", dir, "G39");
    // The count is taken before deletion, so with `clear` it tells how many files were removed.
    return static_cast<int>(files.size());
}

} // namespace wavelo::exchange
