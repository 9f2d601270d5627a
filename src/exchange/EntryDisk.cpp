/*
 * Bridges club entry disks to the common Lenex import. Formats register by name in a lazily
 * created list, and the SSCHV format is added whenever no registered format has the key "ssch".
 * EntryDiskMeet loads the disciplines and events a disk is matched against. TMeldDisk helpers
 * normalise swimmer names, derive age from birth date or birth date from age, and map a discipline
 * to a meet event, collecting entries that fit none. DiskSource turns a prepared disk into one
 * club's element tree and stores the club data and Quebec keys inside the import's transaction.
 */
#include "exchange/EntryDisk.h"

#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "exchange/ContactFields.h"
#include "exchange/SschvDisk.h"
#include "store/data/DmoBase.h"
#include "store/data/DmoMeet.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QString>

#include <algorithm>
#include <mutex>

namespace wavelo::exchange {

namespace {

// Created on first use, so it is ready whenever a registration runs, whatever the order of static
// initialisation.
std::vector<EntryDiskFormat>& registry() {
    static std::vector<EntryDiskFormat> formats;
    return formats;
}

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values; only
// letters the C library lowers are changed.
std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Stroke numbers 0 to 4 map to Lenex codes (3 gives "BR"); any other number becomes "XX".
const char* lnxStroke(int stroke) {
    static const char* const codes[] = {"FR", "BU", "BA", "BR", "IM"};
    return stroke >= 0 && stroke < 5 ? codes[stroke] : "XX";
}

// Gender 0 is male, 1 female, and every other value mixed.
const char* lnxSex(int gender) { return gender == 0 ? "M" : gender == 1 ? "F" : "X"; }

// The disk as the element tree of the common import: one club, its swimmers and relay teams, and
// one event per meet event the entries name (numbered as in the meet, so the import takes them).
class DiskSource : public EntriesSource {
public:
    // Keeps references only, so the disk and meet must outlive the source; importEntryDisk holds
    // both on its own stack for the whole import.
    DiskSource(TMeldDisk& disk, const EntryDiskMeet& meet) : m_disk(disk), m_meet(meet) {}

    // Builds one competition named after the club, with one period numbered 1 whose events are
    // added lazily by eventElement as entries name them. It holds one club with an optional
    // contact, then each swimmer or relay with its entries.
    Status toLenex(TLenex& doc) override {
        auto root = std::make_unique<TLnxObject>(lnx::LENEX, 1);
        TLnxObject* comp = root->addCollection(lnx::COMPETITIONS)->addItem();
        comp->setText(lnx::NAME, m_disk.clubName());
        TLnxObject* period = comp->addCollection(lnx::PERIODS)->addItem();
        period->setInteger(lnx::NUM, 1);
        m_events = period->addCollection(lnx::EVENTS);
        TLnxObject* club = comp->addCollection(lnx::CLUBS)->addItem();
        club->setText(lnx::CODE, m_disk.clubCode());
        club->setText(lnx::NAME, m_disk.clubName());
        club->setText(lnx::TYPE, "CL");
        const EntryDiskAddress& a = m_disk.clubAddress();
        // A contact is written only when name, street or place is set; a postal code or phone
        // alone adds none.
        if (!a.name.empty() || !a.street.empty() || !a.place.empty()) {
            TLnxObject* ct = club->addObject(lnx::CONTACT);
            ct->setText(lnx::NAME, a.name);
            ct->setText(lnx::STREET, a.street);
            ct->setText(lnx::ZIP, a.postalCode);
            ct->setText(lnx::PLACE, a.place);
            ct->setText(lnx::PHONE, a.phonePrivate);
        }
        TLnxCollection* persons = club->addCollection(lnx::PERSONS);
        TLnxCollection* relays = club->addCollection(lnx::RELAYS);
        // Reference year for relay categories without a birth date: the meet's age date, or the
        // current year when that is unset.
        const int refYear = m_meet.ageDate.isValid() ? m_meet.ageDate.year() : QDate::currentDate().year();
        // Swimmers and relays share one id counter, so ids are unique across both collections
        // (swimmer 1, relay 2, swimmer 3).
        int nextId = 0;
        // The disk is walked with its own cursor, swimmer by swimmer, and inside each swimmer the
        // entries of that swimmer.
        for (m_disk.firstSwimmer(); !m_disk.endOfSwimmers(); m_disk.nextSwimmer()) {
            const TMeldDisk::Swimmer& s = m_disk.swimmer();
            TLnxObject* o = (s.relay ? relays : persons)->addItem(++nextId);
            o->setText(lnx::NAME, s.surname);
            o->setText(lnx::SEX, lnxSex(s.gender));
            if (s.relay) {
                o->setInteger(lnx::NUM, 1);
                TLnxObject* cat = o->addObject(lnx::CAT);
                // Without a birth date, the category minimum is the reference year minus the age,
                // e.g. year 2010 and age 40 give 1970.
                cat->setInteger(lnx::MIN, s.birthDate.isValid() ? s.birthDate.year() : refYear - s.age);
                cat->setInteger(lnx::MAX, -1);
            } else {
                o->setText(lnx::FNAME, s.firstName);
                if (s.birthDate.isValid())
                    o->setDate(lnx::BIRTHDATE, s.birthDate);
                if (!s.licence.empty())
                    o->setText(lnx::LICENSE, s.licence);
            }
            // The swimmer is copied together with the key, because the disk's current swimmer
            // changes as the walk moves on; storeQuebecKeys writes them later.
            if (!s.quebecCle.empty())
                m_quebec.emplace_back(s, s.quebecCle);
            for (m_disk.firstEntry(); !m_disk.endOfEntries(); m_disk.nextEntry()) {
                const TMeldDisk::Entry& e = m_disk.entry();
                // Entries without an event number (0 or below) are dropped silently, and
                // eventElement drops numbers the meet does not know.
                if (e.event <= 0)
                    continue;
                TLnxObject* ev = eventElement(e.event);
                if (!ev)
                    continue;
                TLnxObject* en = o->collection(lnx::ENTRIES, true)->addItem();
                en->setInteger(lnx::EID, ev->id());
                // An entry without a time is sent as core::kMaxTime rather than left empty.
                en->setSwimTime(lnx::TIME, core::hasTime(e.time) ? e.time : core::kMaxTime, 'E');
            }
        }
        // finish runs before adoptTree, so the warnings handed over are the disk's warnings after
        // finish.
        m_disk.finish();
        doc.adoptTree(std::move(root), m_disk.clubCode(), m_disk.warnings());
        return Status::success();
    }
    // Disk files carry entries only, so the import never keeps results from them.
    bool carriesResults() const override { return false; }
    // Club data goes first, then Quebec keys; either error is returned and, coming from inside the
    // import's transaction, undoes the whole import.
    Status storeExtras(store::MeetStore& store, LenexImportReport& report) override {
        (void)report;
        if (auto st = m_disk.storeClubData(store); !st)
            return st;
        return storeQuebecKeys(store);
    }

private:
    // Returns the element for a meet event number, created on first request and reused afterwards.
    // Tree ids count 1, 2, 3 in order of first use, while NUM keeps the meet's number; meet events
    // 7 then 3 get ids 1 and 2.
    TLnxObject* eventElement(int number) {
        if (auto it = m_eventOf.find(number); it != m_eventOf.end())
            return it->second;
        const EntryDiskMeet::Event* me = m_meet.event(number);
        if (!me)
            return nullptr;
        auto d = m_meet.disciplines.find(me->diszipId);
        TLnxObject* ev = m_events->addItem(static_cast<int>(m_eventOf.size()) + 1);
        ev->setInteger(lnx::NUM, number);
        // A discipline missing from the table yields factor, distance and stroke 0, so the event
        // reads as stroke "FR".
        const int factor = d == m_meet.disciplines.end() ? 0 : d->second.factor;
        ev->setInteger(lnx::DISCNT, core::relaySwimmers(factor));
        ev->setInteger(lnx::DIS, core::distanceMeters(d == m_meet.disciplines.end() ? 0 : d->second.distance));
        ev->setText(lnx::STR, lnxStroke(d == m_meet.disciplines.end() ? 0 : d->second.stroke));
        ev->setText(lnx::SEX, lnxSex(me->gender));
        ev->setText(lnx::TYPE, "TIM");
        m_eventOf[number] = ev;
        return ev;
    }

    // The federation key of Quebec swimmers has no place in the element tree.
    Status storeQuebecKeys(store::MeetStore& store) {
        // Runs one UPDATE per kept key, matching club code, surname and first name without regard
        // to case. Relays match with an empty first name and IstStaffel 1, and a NULL IstStaffel
        // counts as 0. Every matching row gets the key, and the first failing statement ends the
        // loop.
        for (const auto& [s, key] : m_quebec) {
            auto st = store.meet().dbMeeting()->exec(
                "UPDATE schwimmer SET QuebecCle = ?1 WHERE KlubAbk = ?2 COLLATE NOCASE AND Name = ?3 COLLATE NOCASE "
                "AND Vorname = ?4 COLLATE NOCASE AND IFNULL(IstStaffel, 0) = ?5",
                {{"", store::Value(key)},
                 {"", store::Value(m_disk.clubCode())},
                 {"", store::Value(s.surname)},
                 {"", store::Value(s.relay ? std::string() : s.firstName)},
                 {"", store::Value(s.relay ? 1 : 0)}});
            if (!st)
                return st;
        }
        return Status::success();
    }

    TMeldDisk& m_disk;
    const EntryDiskMeet& m_meet;
    TLnxCollection* m_events = nullptr;
    std::map<int, TLnxObject*> m_eventOf;
    // Swimmer copies paired with their Quebec keys, filled during toLenex and read in storeExtras.
    std::vector<std::pair<TMeldDisk::Swimmer, std::string>> m_quebec;
};

} // namespace

// Takes the age date and rule from the meet's main data, every discipline from the base database
// keyed by ID, and every event from the meet database. NULL columns become 0 or empty text, and a
// failed select leaves that part empty rather than failing the load.
EntryDiskMeet EntryDiskMeet::load(store::MeetStore& store) {
    EntryDiskMeet m;
    m.store = &store;
    m.ageDate = store.mainData().ageDate();
    m.ageRule = store.mainData().ageRule();
    if (auto d = store.base().dbStamm()->select("SELECT ID, IFNULL(Faktor, 0), IFNULL(Distanz, 0), IFNULL(Lage, 0), "
                                                "IFNULL(SSCHV, 0), IFNULL(Bezeichnung, '') FROM disziplin ORDER BY ID"))
        for (const auto& row : d->rows) {
            Discipline x;
            x.id = static_cast<int>(row[0].toInt());
            x.factor = static_cast<int>(row[1].toInt());
            x.distance = static_cast<int>(row[2].toInt());
            x.stroke = static_cast<int>(row[3].toInt());
            x.sschv = static_cast<int>(row[4].toInt());
            x.name = row[5].toText();
            m.disciplines[x.id] = x;
        }
    // findEvent takes the first fitting event in this order, so for one discipline an event with
    // MinAlter 0 comes before age-bounded ones.
    if (auto ev = store.meet().dbMeeting()->select(
            "SELECT Nummer, IFNULL(DiszipID, 0), IFNULL(Geschlecht, 0), IFNULL(MinAlter, 0), IFNULL(MaxAlter, 0) "
            "FROM rennen ORDER BY DiszipID, MinAlter, Nummer"))
        for (const auto& row : ev->rows)
            m.events.push_back({static_cast<int>(row[0].toInt()), static_cast<int>(row[1].toInt()),
                                static_cast<int>(row[2].toInt()), static_cast<int>(row[3].toInt()),
                                static_cast<int>(row[4].toInt())});
    return m;
}

// Linear search returning the first event with that number, or null when there is none.
const EntryDiskMeet::Event* EntryDiskMeet::event(int number) const {
    for (const auto& e : events)
        if (e.number == number)
            return &e;
    return nullptr;
}

// Codes of 0 or below map to no discipline. Otherwise the lowest ID with that SSCHV code is
// returned, because the map is ordered by ID, and 0 when none has it.
int EntryDiskMeet::disciplineOfSschv(int code) const {
    if (code <= 0)
        return 0;
    for (const auto& [id, d] : disciplines)
        if (d.sschv == code)
            return id;
    return 0;
}

// Prefers the table's name. An empty name is replaced by a text built from factor, distance and
// stroke, and an unknown ID comes back as the bare number.
std::string EntryDiskMeet::disciplineName(int diszipId) const {
    auto it = disciplines.find(diszipId);
    if (it == disciplines.end())
        return std::to_string(diszipId);
    const auto& d = it->second;
    if (!d.name.empty())
        return d.name;
    return core::disciplineText({d.factor, d.distance, d.stroke, {}, 0});
}

// Only individual names are recapitalised, while relay names stay as given. A valid birth date
// recomputes the age, replacing any age carried in `s`.
void TMeldDisk::setSwimmer(Swimmer s) {
    if (!s.relay) {
        s.surname = core::capitalizeName(s.surname);
        s.firstName = core::capitalizeName(s.firstName);
    }
    m_swimmer = std::move(s);
    if (m_swimmer.birthDate.isValid())
        setBirthDate(m_swimmer.birthDate);
}

// The age is computed against the meet's age date with its age rule. Without a meet, or with an
// invalid date, today and rule 0 are used.
void TMeldDisk::setBirthDate(const QDate& date) {
    m_swimmer.birthDate = date;
    const QDate ref = m_meet && m_meet->ageDate.isValid() ? m_meet->ageDate : QDate::currentDate();
    m_swimmer.age = core::swimmerAge(date, ref, m_meet ? m_meet->ageRule : 0);
}

// The birth date becomes 1 January of the reference year minus the age: age 12 in reference year Y
// gives 1 January of Y minus 12.
void TMeldDisk::setAge(int age) {
    m_swimmer.age = age;
    const QDate ref = m_meet && m_meet->ageDate.isValid() ? m_meet->ageDate : QDate::currentDate();
    m_swimmer.birthDate = QDate(ref.year() - age, 1, 1);
}

// Returns the first event, in EntryDiskMeet's order, with this discipline, a gender that fits and
// age limits that hold the swimmer; a limit of 0 means none. When nothing fits, or no meet is
// bound, a tab-separated line of name, birth year, discipline and time is recorded and -1
// returned.
int TMeldDisk::findEvent(int diszipId, core::SwimTime time) {
    if (m_meet)
        for (const auto& e : m_meet->events) {
            if (e.diszipId != diszipId || !core::genderFits(m_swimmer.gender, e.gender))
                continue;
            if ((e.minAge > 0 && m_swimmer.age < e.minAge) || (e.maxAge > 0 && m_swimmer.age > e.maxAge))
                continue;
            return e.number;
        }
    const std::string year = m_swimmer.birthDate.isValid() ? std::to_string(m_swimmer.birthDate.year()) : "";
    m_invalid.push_back(trimBlanks(m_swimmer.surname + " " + m_swimmer.firstName) + "\t" + year + "\t" +
                        (m_meet ? m_meet->disciplineName(diszipId) : std::to_string(diszipId)) + "\t" +
                        trimBlanks(core::formatTime(time)));
    return -1;
}

// A format whose name matches one already registered, ignoring case, replaces it in place;
// otherwise it is appended.
void registerEntryDiskFormat(EntryDiskFormat format) {
    auto& r = registry();
    for (auto& f : r)
        if (lower(f.name) == lower(format.name)) {
            f = std::move(format);
            return;
        }
    r.push_back(std::move(format));
}

// Works on a copy, so adding the SSCHV format never changes the registry. The stable sort keeps
// formats with equal order values in registration order.
std::vector<EntryDiskFormat> entryDiskFormats() {
    std::vector<EntryDiskFormat> out = registry();
    if (std::none_of(out.begin(), out.end(), [](const auto& f) { return f.key == "ssch"; }))
        out.push_back(sschvEntryDiskFormat());
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    return out;
}

// Name or key match without regard to case, and the first match in sorted order wins.
std::optional<EntryDiskFormat> findEntryDiskFormat(const std::string& nameOrKey) {
    const std::string wanted = lower(nameOrKey);
    for (auto& f : entryDiskFormats())
        if (lower(f.name) == wanted || lower(f.key) == wanted)
            return f;
    return std::nullopt;
}

// A format that needs a club code refuses a blank one before opening. An open error is wrapped in
// M119 and placed at its own location or the directory, and an open that yields no disk is refused
// the same way. The disk is then bound to params.meet, which must stay alive while the disk uses
// it.
Outcome<std::unique_ptr<TMeldDisk>> openEntryDisk(const EntryDiskFormat& format, const EntryDiskParams& params) {
    if (format.needsClubCode && trimBlanks(params.clubCode).empty())
        return makeError(core::text("M138"), format.name, "M138");
    auto disk = format.open ? format.open(params) : Outcome<std::unique_ptr<TMeldDisk>>(makeError("no reader"));
    if (!disk)
        return makeError(core::text("M119") + "\n" + disk.error().message,
                         disk.error().where.empty() ? params.directory : disk.error().where, "M119");
    if (!*disk)
        return makeError(core::text("M119"), params.directory, "M119");
    disk.value()->setMeet(params.meet);
    return disk;
}

std::string entryDiskQuestion(const TMeldDisk& disk) {
    return disk.clubCode() + " - " + disk.clubName() + "\n" + disk.info() + "\n\n" + core::text("M120");
}

// New swimmers and new entries are always listed; existing counts are appended only when above 0.
std::string entryDiskSummary(const EntryDiskReport& r) {
    std::string s = r.clubCode + " - " + r.clubName + "\n" + core::text("M121") + std::to_string(r.swimmersNew()) +
                    core::text("M122");
    if (r.swimmersExisting() > 0)
        s += ",  " + std::to_string(r.swimmersExisting()) + " " + core::text("M123");
    s += "\n" + core::text("M44") + ":  " + std::to_string(r.import.entriesNew) + core::text("M122");
    if (r.import.entriesExisting > 0)
        s += ",  " + std::to_string(r.import.entriesExisting) + " " + core::text("M123");
    return s;
}

// Refused when the meet has any team competition type other than 0. A fresh meet is loaded and
// bound for prepare and the import. The report adds the club and the entries findEvent could not
// place.
Outcome<EntryDiskReport> importEntryDisk(store::MeetStore& store, TMeldDisk& disk, const LenexImportOptions& options) {
    if (store.mainData().teamCompetitionType() != 0)
        return makeError(core::text("M335"), disk.clubCode(), "M335");
    EntryDiskMeet meet = EntryDiskMeet::load(store);
    disk.setMeet(&meet);
    if (!disk.prepare())
        return makeError(core::text("M119"), disk.clubCode(), "M119");
    DiskSource source(disk, meet);
    auto imported = importEntries(store, source, options);
    // Unbinds the local meet before it goes out of scope, whether the import succeeded or failed.
    disk.setMeet(nullptr);
    if (!imported)
        return imported.error();
    EntryDiskReport r;
    r.import = std::move(imported.value());
    r.clubCode = disk.clubCode();
    r.clubName = disk.clubName();
    r.invalidEntries = disk.invalidEntries();
    return r;
}

Outcome<EntryDiskReport> importEntryDiskDir(store::MeetStore& store, const EntryDiskFormat& format,
                                            const std::string& directory, const std::string& clubCode) {
    // The meet is loaded here so the format opens the disk against it, and loaded again inside
    // importEntryDisk, which binds its own copy.
    EntryDiskMeet meet = EntryDiskMeet::load(store);
    EntryDiskParams params{directory, clubCode, &meet};
    auto disk = openEntryDisk(format, params);
    if (!disk)
        return disk.error();
    return importEntryDisk(store, **disk);
}

} // namespace wavelo::exchange
