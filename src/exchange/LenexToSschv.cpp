/*
 * Turns a Lenex results document into the five files of the central results set, held in memory as
 * byte strings by file name. Converter::run() takes only the clubs whose NATION is "SUI", and for
 * each club calls persons() before relays(). persons() writes one lizenz.dat record, one
 * resultat.dat row of kSlots times and one rang.dat row per swimmer, and records each PERSON id's
 * record number. relays() can therefore refer to swimmers already written. SschvSlots turns (legs,
 * metres, stroke) into the catalogue's SSCHV code, and writeLenexToSschv() puts the finished set
 * into a transfer directory.
 */
#include "exchange/LenexToSschv.h"

#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "exchange/ContactFields.h"
#include "exchange/EntryDiskTransfer.h"
#include "exchange/Lenex.h"
#include "store/engine/Database.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace wavelo::exchange {

namespace {

// The largest licence, place or slot number written. Anything above it is clamped, so 40000 is
// written as 32000.
constexpr int kMaxNumber = 32000;
constexpr const char* kCreator = "LENEX to CENTRO Converter";

// Calls fn on each object of the parent's collection of `kind`. A null parent or a missing
// collection calls nothing. Children that are not objects of the collection's item kind are
// skipped, which covers item() returning null for data items.
template <class Fn> void forEachItem(const TLnxAbstractObject* parent, int kind, Fn fn) {
    auto* c = parent ? parent->findCollection(kind) : nullptr;
    if (!c)
        return;
    for (std::size_t i = 0; i < c->count(); ++i)
        if (auto* o = c->item(i); o && o->kind() == c->itemKind())
            fn(o);
}

// Negative numbers become 0.
int clampNumber(int v) { return std::clamp(v, 0, kMaxNumber); }

// A licence or rank text as a number; anything that is not one (letters, a sign, a dotted code)
// is 0, as the central database knows no such licence.
int numberOf(const std::string& text) {
    // At most nine digits keeps std::stoi within int range, since 999999999 fits. For example,
    // "12345" gives 12345, "40000" gives 32000, and "-5" or "A123" give 0.
    const std::string t = trimBlanks(text);
    if (t.empty() || t.size() > 9 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return clampNumber(std::stoi(t));
}

// Lenex "M" becomes "H" and "F" becomes "D". Any other text, such as "X" or an empty one, is
// passed on unchanged.
std::string genderLetter(const std::string& sex) { return sex == "M" ? "H" : sex == "F" ? "D" : sex; }

// The stroke's position in this list is the stroke code the catalogue uses, so "BR" gives 3. Any
// other stroke gives -1, which makes slotOf() return 0.
int strokeCode(const std::string& str) {
    static const char* const codes[] = {"FR", "BU", "BA", "BR", "IM"};
    for (int i = 0; i < 5; ++i)
        if (str == codes[i])
            return i;
    return -1;
}

// The relay factor index whose swimmer count equals legs; -1 when no factor has that count.
int factorOfLegs(int legs) {
    for (int i = 0; i < core::kFactorCount; ++i)
        if (core::relaySwimmers(i) == legs)
            return i;
    return -1;
}

// The time of the first SPLIT whose distance attribute equals `distance`. It is read with prefix
// 'A', so any leading letter is accepted. It is kNoTime when the result has no such split or no
// SPLITS at all.
core::SwimTime splitAt(const TLnxObject* result, int distance) {
    const auto* c = result->findCollection(lnx::SPLITS);
    for (std::size_t i = 0; c && i < c->count(); ++i)
        if (auto* d = dynamic_cast<const TLnxDataElement*>(c->child(i)))
            if (parseLnxInt(d->attribute(TLnxAttribute::lxaDIS)) == distance)
                return parseLnxTime(d->value(), 'A');
    return core::kNoTime;
}

// One swimmer's best time and place per individual slot.
struct Slots {
    // Index slot-1 holds the best time of SSCHV slot `slot`. A time of 0 means the slot is empty.
    std::array<core::SwimTime, sschv::kSlots> times{};
    std::array<int, sschv::kSlots> places{};

    // A better time brings its own place (0 for a split or a first leg), so a split that beats a
    // placed result never shows that result's place.
    void keep(int slot, core::SwimTime t, int place) {
        // Slot 0 (a discipline without a catalogue code) and missing or zero times are ignored. A
        // time equal to the one held keeps the earlier place. For example, if 1:05.00 with place 3
        // is held, a split of 1:04.50 replaces it and the place becomes 0.
        if (slot < 1 || slot > sschv::kSlots || t <= 0)
            return;
        auto& held = times[static_cast<std::size_t>(slot - 1)];
        if (held > 0 && t >= held)
            return;
        held = t;
        places[static_cast<std::size_t>(slot - 1)] = clampNumber(place);
    }
};

// The first swimmer's split of one relay result: the person, the leg distance, the stroke swum and
// the time.
struct FirstLeg {
    int pid = 0, distance = 0;
    std::string stroke;
    core::SwimTime time = 0;
};

class Converter {
public:
    Converter(TLenex& doc, const SschvSlots& slots, const LenexToSschvOptions& o, LenexToSschvReport& r)
        : m_doc(doc), m_slots(slots), m_o(o), m_report(r), m_lizenz(true), m_results(false), m_rang(false),
          m_relays(true) {}

    Outcome<std::map<std::string, std::string>> run();

private:
    void persons(const TLnxObject* club);
    void relays(const TLnxObject* club);
    std::vector<FirstLeg> firstLegs(const TLnxObject* club) const;
    void writeClubCode(TVelBinFile& f, const std::string& code);

    TLenex& m_doc;
    const SschvSlots& m_slots;
    const LenexToSschvOptions& m_o;
    LenexToSschvReport& m_report;
    // Each file is filled record by record as the clubs are walked. m_lizenz is patched at the end
    // by run().
    TVelBinFile m_lizenz, m_results, m_rang, m_relays;
    // Filled by persons(). relays() reads it for the clubs already walked.
    std::map<int, int> m_recordOf; // PID -> record number
    // The number of filled slots per swimmer, by 0-based record number. Its size is the number of
    // records written.
    std::vector<int> m_resultsOf;
    // The number of swimmers with a time in each slot, across all clubs. It is written to id.dat.
    std::array<int, sschv::kSlots> m_slotResults{};
    // Limits the M297 notice to one per conversion.
    bool m_longCodeNoted = false;
};

// Only relay results that have both SPLITS and POSITIONS are used, and an event EID must be found.
// The split at the event's DIS is taken as the first leg's time. A first swimmer with no such
// split adds nothing.
std::vector<FirstLeg> Converter::firstLegs(const TLnxObject* club) const {
    std::vector<FirstLeg> legs;
    forEachItem(club, lnx::RELAYS, [&](TLnxObject* relay) {
        forEachItem(relay, lnx::RESULTS, [&](TLnxObject* result) {
            if (!result->findCollection(lnx::SPLITS) || !result->findCollection(lnx::POSITIONS))
                return;
            const TLnxObject* event = m_doc.findEvent(result->integer(lnx::EID));
            if (!event)
                return;
            forEachItem(result, lnx::POSITIONS, [&](TLnxObject* pos) {
                if (pos->integer(lnx::NUM) != 1)
                    return;
                const int distance = event->integer(lnx::DIS);
                const core::SwimTime t = splitAt(result, distance);
                if (t <= 0)
                    return;
                // The first swimmer of a medley relay swims backstroke.
                std::string stroke = event->text(lnx::STR);
                if (stroke == "IM")
                    stroke = "BA";
                legs.push_back({pos->integer(lnx::PID), distance, stroke, t});
            });
        });
    });
    return legs;
}

void Converter::writeClubCode(TVelBinFile& f, const std::string& code) {
    // The club code is written four characters wide. A longer code adds the M297 notice once,
    // however many codes are long.
    if (code.size() > 4 && !m_longCodeNoted) {
        m_report.notices.push_back(core::text("M297"));
        m_longCodeNoted = true;
    }
    f.writeText(code, 4);
}

void Converter::persons(const TLnxObject* club) {
    const std::vector<FirstLeg> legs = firstLegs(club);
    const std::string code = club->text(lnx::CODE);
    forEachItem(club, lnx::PERSONS, [&](TLnxObject* person) {
        // The 0-based record number this person gets, taken before m_resultsOf grows.
        const int record = static_cast<int>(m_resultsOf.size());
        // A person id met twice refers to its first record.
        m_recordOf.emplace(person->id(), record);
        m_resultsOf.push_back(0);
        // Field order of a lizenz.dat record: three blanks, licence number, name (20), first name
        // (20), birth date (10), gender letter (1), result count, club code (4).
        m_lizenz.writeText("", 3);
        m_lizenz.writeInt(numberOf(person->text(lnx::LICENSE)));
        m_lizenz.writeText(person->text(lnx::NAME), 20);
        m_lizenz.writeText(person->text(lnx::FNAME), 20);
        // Lenex gives only the year of birth here, so the date is written as the first of January
        // of that year.
        m_lizenz.writeText("01.01." + person->text(lnx::YOB), 10);
        m_lizenz.writeText(genderLetter(person->text(lnx::SEX)), 1);
        // run() overwrites this 0 through seek() once the swimmer's slot count is known.
        m_lizenz.writeInt(0); // results of the swimmer, filled in at the end
        writeClubCode(m_lizenz, code);

        Slots s;
        // First relay legs count as individual swims of one leg, with place 0. They go in before
        // the results, so a result wins only if its time is strictly better.
        for (const auto& leg : legs)
            if (leg.pid == person->id())
                s.keep(m_slots.slotOf(1, leg.distance, leg.stroke), leg.time, 0);
        forEachItem(person, lnx::RESULTS, [&](TLnxObject* result) {
            const TLnxObject* event = m_doc.findEvent(result->integer(lnx::EID));
            if (!event)
                return;
            const int distance = event->integer(lnx::DIS);
            const std::string stroke = event->text(lnx::STR);
            // Only a valid swim counts; a disqualified one carries its time under another mark.
            s.keep(m_slots.slotOf(1, distance, stroke), result->swimTime(lnx::TIME, 'V'), result->integer(lnx::RANK));
            // A long swim with splits also fills the shorter slots. For example, a 1500 FR result
            // fills the 400 FR slot with its 400 split and the 800 FR slot with its 800 split.
            if (distance > 400 && result->findCollection(lnx::SPLITS)) {
                s.keep(m_slots.slotOf(1, 400, stroke), splitAt(result, 400), 0);
                if (distance > 800)
                    s.keep(m_slots.slotOf(1, 800, stroke), splitAt(result, 800), 0);
            }
        });
        for (int k = 0; k < sschv::kSlots; ++k) {
            const auto i = static_cast<std::size_t>(k);
            // Every swimmer gets all kSlots times, empty slots included, so the rows of
            // resultat.dat and rang.dat stay aligned with the lizenz.dat records.
            m_results.writeTime(s.times[i]);
            if (s.times[i] > 0) {
                m_rang.writeInt(s.places[i]);
                m_rang.writeRaw("  ");
                ++m_resultsOf[static_cast<std::size_t>(record)];
                ++m_slotResults[i];
                ++m_report.results;
            } else {
                // An empty slot writes blanks in place of the place and its two blanks, so the
                // next slot starts where it would after a placed slot.
                m_rang.writeRaw("    ");
            }
        }
        ++m_report.swimmers;
    });
}

void Converter::relays(const TLnxObject* club) {
    forEachItem(club, lnx::RELAYS, [&](TLnxObject* relay) {
        forEachItem(relay, lnx::RESULTS, [&](TLnxObject* result) {
            const TLnxObject* event = m_doc.findEvent(result->integer(lnx::EID));
            if (!event)
                return;
            // The slot is looked up with the event's relay count, at least 1. The distance is read
            // from the event's DIS.
            const int code = m_slots.slotOf(std::max(1, event->integer(lnx::DISCNT)), event->integer(lnx::DIS),
                                            event->text(lnx::STR));
            const core::SwimTime t = result->swimTime(lnx::TIME, 'V');
            // Only relay codes with a valid time become staffel.res records. Individual events and
            // disciplines the catalogue lacks are skipped.
            if (t <= 0 || code < sschv::kFirstRelayCode || code > sschv::kLastRelayCode)
                return;
            m_relays.writeText(club->text(lnx::NAME), 30);
            writeClubCode(m_relays, club->text(lnx::CODE));
            m_relays.writeText(genderLetter(relay->text(lnx::SEX)), 1);
            m_relays.writeInt(code);
            m_relays.writeTime(t);
            m_relays.writeInt(clampNumber(result->integer(lnx::RANK)));
            // Ten leg positions. Positions outside 1..10 are ignored, and legs that are not given
            // stay 0.
            std::array<int, 10> legs{};
            forEachItem(result, lnx::POSITIONS, [&](TLnxObject* pos) {
                const int n = pos->integer(lnx::NUM);
                if (n < 1 || n > 10)
                    return;
                // A swimmer not written yet (of a club further down, or of another nation) is 0.
                const auto it = m_recordOf.find(pos->integer(lnx::PID));
                // Record numbers are written 1-based, so 0 stays free for a swimmer with no
                // record. For example, the first lizenz.dat record is written as 1.
                legs[static_cast<std::size_t>(n - 1)] = it == m_recordOf.end() ? 0 : it->second + 1;
            });
            for (int leg : legs)
                m_relays.writeInt(leg);
            ++m_report.relays;
        });
    });
}

Outcome<std::map<std::string, std::string>> Converter::run() {
    // When no competition is selected, the first one is selected. A document with no competition,
    // or whose competition has no clubs, fails with M418 before anything is written.
    if (!m_doc.competition() && !m_doc.selectCompetition(0))
        return makeError(core::text("M418"), m_doc.fileName(), "M418");
    const TLnxObject* comp = m_doc.competition();
    const auto* clubs = comp->findCollection(lnx::CLUBS);
    if (!clubs || clubs->count() == 0)
        return makeError(core::text("M418"), m_doc.fileName(), "M418");
    forEachItem(comp, lnx::CLUBS, [&](TLnxObject* club) {
        if (club->text(lnx::NATION) != "SUI")
            return;
        ++m_report.clubs;
        persons(club);
        relays(club);
    });
    for (std::size_t r = 0; r < m_resultsOf.size(); ++r) {
        // Jumps to the result-count field of record r, which starts at r times the record size
        // plus the field's offset, and replaces the 0 persons() wrote.
        m_lizenz.seek(r * sschv::kLicenceCentral + sschv::kLicence);
        m_lizenz.writeInt(m_resultsOf[r]);
    }

    TVelBinFile id(true);
    // A 50 m pool is written as '2'. Any other length, or a missing one, is written as '1'.
    const int pool = comp->integer(lnx::PL);
    sschv::writeHeader(id, sschv::kCentral, kCreator, comp->text(lnx::NAME), m_doc.lastDate(), pool == 50 ? '2' : '1',
                       "...", m_o.contact);
    // After the header come the number of swimmer records, the total of filled slots, and then the
    // count for each slot in slot order.
    id.writeInt(static_cast<int>(m_resultsOf.size()));
    int total = 0;
    for (int n : m_slotResults)
        total += n;
    id.writeInt(total);
    for (int n : m_slotResults)
        id.writeInt(n);

    std::map<std::string, std::string> files;
    files["id.dat"] = id.bytes();
    files["lizenz.dat"] = m_lizenz.bytes();
    files["resultat.dat"] = m_results.bytes();
    files["rang.dat"] = m_rang.bytes();
    files["staffel.res"] = m_relays.bytes();
    return files;
}

} // namespace

Outcome<SschvSlots> SschvSlots::fromBase(const store::Database& base) {
    // NULL columns read as 0. Only disciplines with an SSCHV code above 0 are loaded.
    auto rows = base.select("SELECT IFNULL(Faktor, 0), IFNULL(Lage, 0), IFNULL(Distanz, 0), IFNULL(SSCHV, 0) FROM "
                            "disziplin WHERE IFNULL(SSCHV, 0) > 0");
    if (!rows)
        return rows.error();
    SschvSlots slots;
    for (const auto& row : rows->rows)
        slots.add(static_cast<int>(row[0].toInt()), static_cast<int>(row[1].toInt()), static_cast<int>(row[2].toInt()),
                  static_cast<int>(row[3].toInt()));
    return slots;
}

void SschvSlots::add(int factor, int stroke, int distanceIndex, int code) {
    // The first discipline of a kind wins, as a look-up in the catalogue's order finds it.
    m_codes.emplace(std::make_tuple(factor, stroke, distanceIndex), code);
}

// Returns 0 when the legs, the stroke or the metres do not map to a catalogue index, or when no
// discipline has that combination.
int SschvSlots::slotOf(int legs, int meters, const std::string& stroke) const {
    const int factor = factorOfLegs(legs), code = strokeCode(stroke), distance = core::distanceIndexOf(meters);
    if (factor < 0 || code < 0 || distance < 0)
        return 0;
    const auto it = m_codes.find({factor, code, distance});
    return it == m_codes.end() ? 0 : it->second;
}

std::vector<std::string> lenexToSschvFiles() {
    // The same five names run() gives its files.
    return {"id.dat", "lizenz.dat", "resultat.dat", "rang.dat", "staffel.res"};
}

Outcome<std::map<std::string, std::string>> buildLenexToSschv(TLenex& doc, const SschvSlots& slots,
                                                              const LenexToSschvOptions& options,
                                                              LenexToSschvReport& report) {
    Converter c(doc, slots, options, report);
    return c.run();
}

Outcome<LenexToSschvReport> writeLenexToSschv(TLenex& doc, const SschvSlots& slots, const LenexToSschvOptions& options,
                                              const std::string& directory) {
    // The directory is checked before any conversion. The whole set is then built in memory, so a
    // failing conversion leaves the directory as it was.
    if (auto st = checkTransferDirWritable(directory); !st)
        return st.error();
    LenexToSschvReport report;
    auto files = buildLenexToSschv(doc, slots, options, report);
    if (!files)
        return files.error();
    // The files of the other two sets go as well, so that no file of an earlier set is read as
    // part of this one.
    const std::vector<std::string> all = {"id.dat",     "lizenz.dat",   "adressen.dat", "melden.dat", "staffel.mel",
                                          "melden.sta", "resultat.dat", "rang.dat",     "staffel.res"};
    if (auto st = clearTransferSet(directory, all); !st)
        return makeError(core::text("G39") + "\n" + st.error().text(), directory, "G39");
    for (const auto& [name, bytes] : *files)
        if (auto st = writeTransferFile(directory, name, bytes); !st)
            return makeError(core::text("G39") + "\n" + st.error().text(), directory, "G39");
    // comp is set here, because buildLenexToSschv() fails when no competition can be selected.
    const TLnxObject* comp = doc.competition();
    const QDate date = doc.lastDate();
    // The label is the meet's name followed by ", dd.MM.yyyy" of the document's last date, or the
    // name alone when that date is invalid.
    const std::string meetText =
        comp->text(lnx::NAME) +
        (date.isValid() ? ", " + date.toString(QStringLiteral("dd.MM.yyyy")).toStdString() : "");
    if (auto st = writeTransferLabel(directory, core::text("G28"), meetText); !st)
        return makeError(core::text("G41") + "\n" + st.error().text(), directory, "G41");
    return report;
}

} // namespace wavelo::exchange
