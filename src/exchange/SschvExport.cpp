/*
 * Builds the federation's three transfer sets from a meet: the entries set for one club, the club
 * results set, and the central results set for all swimmers of nation SUI. buildSschvSet settles
 * the club code and hands the options to a Builder. Builder::build reads every meldung row in
 * swimmer order and adds each swimmer once as a lizenz.dat record with a blank block of 23 slots.
 * It fills slots through writeSlot, appends relay records, and only then writes the headers, whose
 * counts need the whole pass. exportSschvSet clears the directory of every set's files and writes
 * the name-to-bytes map and a label.
 */
#include "exchange/SschvExport.h"

#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "exchange/ContactFields.h"
#include "exchange/EntryDiskTransfer.h"
#include "store/base/BaseData.h"
#include "store/data/DmoBase.h"
#include "store/data/DmoMeet.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <set>

#ifndef WAVELO_VERSION
#define WAVELO_VERSION ""
#endif

namespace wavelo::exchange {

namespace {

using store::Value;

// Cap on lizenz.dat records: addSwimmer refuses the 1501st new swimmer.
constexpr int kMaxSwimmers = 1500;

// Per relay code 24..46: the individual slot of the first leg and the 50 m splits of one leg.
constexpr std::array<int, 23> kFirstLegSlot = {1,  1,  1,  2, 2,  3, 9, 10, 11, 12, 13, 14,
                                               15, 16, 17, 9, 10, 0, 0, 0,  2,  3,  10};
// Both tables are indexed by code - 24. Code 29 has index 5, first-leg slot 3 and 4 splits per
// leg. Codes 41 to 43 have zeros in both, so their splits never reach an individual slot.
constexpr std::array<int, 23> kSplitsPerLeg = {1, 1, 1, 2, 2, 4, 1, 2, 4, 1, 2, 4, 1, 2, 4, 1, 2, 0, 0, 0, 2, 4, 4};

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Licence numbers are a trimmed text of at most 5 digits, capped at 32767. "00123" gives 123 and
// "99999" gives 32767; "123456", "12a" or a blank text give 0.
int number(const std::string& text) {
    const std::string t = trimBlanks(text);
    if (t.empty() || t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::min(std::stoi(t), 32767);
}

// Gender 0 gives "H", 1 gives "D", and any other value gives "X".
const char* genderLetter(int g) { return g == 0 ? "H" : g == 1 ? "D" : "X"; }

// The part after ':' of a stored phone text ("P: 031 111" → "031 111").
std::string phonePart(const std::string& stored) {
    const auto colon = stored.find(':');
    return trimBlanks(colon == std::string::npos ? stored : stored.substr(colon + 1));
}

// One schwimmer row, with NULLs read as empty texts or 0. relay is true for a relay team stored as
// a swimmer.
struct Swimmer {
    std::int64_t id = 0;
    std::string club, name, firstName, birth, licence, nation;
    int gender = 0;
    bool relay = false;
};

// Collects one set in memory. m_lizenz holds one record per swimmer, and m_slots holds 23 slots
// per swimmer in the same record order. m_rang holds the places of the central set and m_relays
// the relay records. m_recordOf maps a swimmer's SW-ID to its record number.
class Builder {
public:
    Builder(store::MeetStore& store, const SschvExportOptions& o, SschvExportReport& report)
        : m_store(store), m_o(o), m_report(report), m_central(o.set == SschvSet::Central),
          m_results(o.set != SschvSet::Entries), m_lizenz(true), m_slots(false), m_rang(false), m_relays(true) {}

    Outcome<std::map<std::string, std::string>> build();

private:
    // The slot width depends on the set: 8 bytes for central results, 10 for club results and for
    // entries.
    std::size_t slotSize() const {
        return m_central ? sschv::kCentralSlot : m_results ? sschv::kResultSlot : sschv::kEntrySlot;
    }
    Outcome<int> addSwimmer(const Swimmer& s);
    Outcome<Swimmer> swimmerById(std::int64_t id);
    void writeSlot(int record, int slot, int place, core::SwimTime t, bool final);
    std::string header(const char* signature);
    std::string addresses();

    store::MeetStore& m_store;
    const SschvExportOptions& m_o;
    SschvExportReport& m_report;
    bool m_central, m_results;
    TVelBinFile m_lizenz, m_slots, m_rang, m_relays;
    std::map<std::int64_t, int> m_recordOf;
    // Results per record, written into the central lizenz.dat at the end of build.
    std::vector<int> m_resultsOf;
    // Results per slot code for the central header; index 0 is unused.
    std::array<int, sschv::kSlots + 1> m_slotResults{};
    // Record and slot pairs already filled from a final.
    std::set<std::pair<int, int>> m_finals;
    std::map<std::int64_t, int> m_sschv; // DiszipID -> SSCHV code
    // Counts for melden.sta and the report: individual entries, relay entries, and men and women
    // added.
    int m_men = 0, m_women = 0, m_entries = 0, m_relayEntries = 0;
    // Ensures the long-code notice is added once per central build.
    bool m_longCodeNoted = false;
};

// Reads one swimmer by SW-ID, with NULLs as empty texts or 0. A missing row is an error naming the
// id.
Outcome<Swimmer> Builder::swimmerById(std::int64_t id) {
    auto r = m_store.meet().dbMeeting()->select(
        "SELECT \"SW-ID\", IFNULL(KlubAbk, ''), IFNULL(Name, ''), IFNULL(Vorname, ''), IFNULL(Birthdate, ''), "
        "IFNULL(Liznum, ''), IFNULL(Nation, ''), IFNULL(Geschlecht, 0), IFNULL(IstStaffel, 0) FROM schwimmer "
        "WHERE \"SW-ID\" = ?1",
        {{"", Value(id)}});
    if (!r)
        return r.error();
    if (r->rows.empty())
        return makeError("no swimmer " + std::to_string(id), "schwimmer");
    const auto& row = r->rows[0];
    Swimmer s;
    s.id = row[0].toInt();
    s.club = row[1].toText();
    s.name = row[2].toText();
    s.firstName = row[3].toText();
    s.birth = row[4].toText();
    s.licence = row[5].toText();
    s.nation = row[6].toText();
    s.gender = static_cast<int>(row[7].toInt());
    s.relay = row[8].toInt() != 0;
    return s;
}

// Returns the swimmer's lizenz.dat record number, adding the record on first sight. Repeated calls
// return the same number, and relay teams get -1, which writeSlot ignores.
Outcome<int> Builder::addSwimmer(const Swimmer& s) {
    if (auto it = m_recordOf.find(s.id); it != m_recordOf.end())
        return it->second;
    if (s.relay)
        return -1;
    if (static_cast<int>(m_recordOf.size()) >= kMaxSwimmers)
        return makeError("To many swimmers for FSN Format !", s.name);
    // Record numbers are 0-based and follow first appearance, so slot and rank blocks are appended
    // in the same order as the lizenz.dat records.
    const int record = static_cast<int>(m_recordOf.size());
    m_recordOf[s.id] = record;
    m_resultsOf.push_back(0);
    std::string region;
    // The region comes from the base club table, found by case-insensitive code. An unknown club
    // leaves it blank.
    if (auto k = m_store.base().dbStamm()->select("SELECT IFNULL(Region, '') FROM klub WHERE upper(KlubAbk) = ?1",
                                                  {{"", Value(upper(s.club))}});
        k && !k->rows.empty())
        region = k->rows[0][0].toText();
    m_lizenz.writeText(region, 3);
    m_lizenz.writeInt(number(s.licence));
    m_lizenz.writeText(s.name, 20);
    m_lizenz.writeText(s.firstName, 20);
    // Only the year is kept, as 1 January: a stored birth text beginning "1998" gives
    // "01.01.1998". A text shorter than four characters is used as far as it goes.
    m_lizenz.writeText("01.01." + s.birth.substr(0, std::min<std::size_t>(4, s.birth.size())), 10);
    m_lizenz.writeText(genderLetter(s.gender), 1);
    // The central record adds a result count, written as 0 here and set in build, and a
    // 4-character club code: 56 + 2 + 4 = 62 bytes.
    if (m_central) {
        m_lizenz.writeInt(0);
        if (s.club.size() > 4 && !m_longCodeNoted) {
            m_report.notices.push_back(core::text("M297"));
            m_longCodeNoted = true;
        }
        m_lizenz.writeText(s.club, 4);
    }
    (s.gender == 0 ? m_men : m_women) += 1;
    // A new record gets a block of 23 blank slots appended at the end, and in the central set 23
    // blank 4-byte ranks as well, so writeSlot can seek into them.
    m_slots.seek(m_slots.size());
    m_slots.writeRaw(std::string(sschv::kSlots * slotSize(), ' '));
    if (m_central) {
        m_rang.seek(m_rang.size());
        m_rang.writeRaw(std::string(sschv::kSlots * sschv::kRankSlot, ' '));
    }
    ++m_report.swimmers;
    return record;
}

// Writes a time and a number into slot 1..23 of a record. Relay records (-1), other codes, and
// times of 0 or less are ignored.
void Builder::writeSlot(int record, int slot, int place, core::SwimTime t, bool final) {
    if (record < 0 || slot < 1 || slot > sschv::kSlots || t <= 0)
        return;
    // Example: record 2, slot 4, with 10-byte slots, lies at 2 * 230 + 3 * 10 = 490.
    const std::size_t pos =
        static_cast<std::size_t>(record) * sschv::kSlots * slotSize() + static_cast<std::size_t>(slot - 1) * slotSize();
    m_slots.seek(pos);
    // A slot still blank (or holding 0) is empty; one with a time keeps the better one.
    const core::SwimTime held = m_slots.readTime();
    if (held > 0 && held <= t)
        return;
    m_slots.seek(pos);
    m_slots.writeTime(t);
    if (m_results) {
        if (final)
            m_finals.insert({record, slot});
        else if (m_finals.count({record, slot}))
            return;
    }
    // Central places go to rang.dat as the number followed by two blanks. Counts grow only when
    // the slot was blank before, so a faster second time is not counted twice.
    if (m_central) {
        m_rang.seek(static_cast<std::size_t>(record) * sschv::kSlots * sschv::kRankSlot +
                    static_cast<std::size_t>(slot - 1) * sschv::kRankSlot);
        m_rang.writeInt(place);
        m_rang.writeRaw("  ");
        if (held <= 0) {
            ++m_resultsOf[static_cast<std::size_t>(record)];
            ++m_slotResults[static_cast<std::size_t>(slot)];
            ++m_report.results;
        }
    } else {
        // The other sets put the number right after the time in the same slot: the place for
        // results, the event number for entries.
        m_slots.writeInt(place);
        if (m_results && held <= 0)
            ++m_report.results;
    }
}

// Writes the shared header with the creator "Wavelo Meet" plus the build version and an empty free
// text. poolIndex 1 gives course digit '2'; any other value gives '1'. Club results then add the
// club code and its 60-character name. Central results add the swimmer count, the total results
// and the count for each slot 1 to 23.
std::string Builder::header(const char* signature) {
    const store::MainData& main = m_store.mainData();
    TVelBinFile id(true);
    sschv::writeHeader(id, signature, std::string("Wavelo Meet ") + WAVELO_VERSION, main.name(),
                       store::parseMainDate(main.get("edtDatum")), main.poolIndex() == 1 ? '2' : '1', "", m_o.contact);
    if (m_o.set == SschvSet::ClubResults) {
        id.writeText(m_o.clubCode, 4);
        std::string name;
        if (auto k = m_store.base().dbStamm()->select("SELECT IFNULL(Name60, '') FROM klub WHERE upper(KlubAbk) = ?1",
                                                      {{"", Value(upper(m_o.clubCode))}});
            k && !k->rows.empty())
            name = k->rows[0][0].toText();
        id.writeText(name, 60);
    } else if (m_central) {
        id.writeInt(static_cast<int>(m_recordOf.size()));
        int total = 0;
        for (int k = 1; k <= sschv::kSlots; ++k)
            total += m_slotResults[static_cast<std::size_t>(k)];
        id.writeInt(total);
        for (int k = 1; k <= sschv::kSlots; ++k)
            id.writeInt(m_slotResults[static_cast<std::size_t>(k)]);
    }
    return id.bytes();
}

// Writes adressen.dat in the 364-byte layout that SschvDisk reads: club designation 60, code 4,
// then the official address, the team leader and the contact.
std::string Builder::addresses() {
    const store::Database* base = m_store.base().dbStamm();
    const store::Database* meet = m_store.meet().dbMeeting();
    TVelBinFile a(true);
    a.writeText(store::clubDesignation(base, m_o.clubCode, 3), 60);
    a.writeText(m_o.clubCode, 4);
    auto postal = [&](const std::string& stored) {
        auto [country, code] = sschv::splitPostalCode(stored);
        a.writeText(country, 8);
        a.writeText(code, 8);
    };
    const auto main = store::clubAddress(base, meet, m_o.clubCode, store::AddressKind::Official);
    a.writeText(main.name, 20);
    a.writeText(main.strasse, 20);
    postal(main.plz);
    a.writeText(main.ort, 20);
    const auto leader = store::clubAddress(base, meet, m_o.clubCode, store::AddressKind::TeamLeader);
    const std::string leaderName = trimBlanks(leader.name);
    // The leader's name is split at its first blank: "Muster Hans Peter" gives surname "Muster"
    // and first name "Hans Peter". With no blank, the whole name goes into the surname.
    const auto blank = leaderName.find(' ');
    a.writeText(leaderName.substr(0, blank), 20);
    a.writeText(blank == std::string::npos ? std::string() : trimBlanks(leaderName.substr(blank + 1)), 20);
    a.writeText(leader.strasse, 20);
    postal(leader.plz);
    a.writeText(leader.ort, 20);
    a.writeText(phonePart(leader.telefonP), 13);
    a.writeText(phonePart(leader.telefonG), 13);
    const auto contact = store::clubAddress(base, meet, m_o.clubCode, store::AddressKind::Contact);
    a.writeText(contact.name, 20);
    a.writeText(contact.strasse, 20);
    postal(contact.plz);
    a.writeText(contact.ort, 20);
    a.writeText(phonePart(contact.telefonP), 13);
    a.writeText(phonePart(contact.telefonG), 13);
    return a.bytes();
}

// The three sets differ in which rows count and how slots are filled, but they share one pass over
// the rows, ordered by SW-ID.
Outcome<std::map<std::string, std::string>> Builder::build() {
    // Maps each discipline ID to its SSCHV code, with 0 for NULL. Rows of disciplines without a
    // code fill no slot.
    if (auto d = m_store.base().dbStamm()->select("SELECT ID, IFNULL(SSCHV, 0) FROM disziplin"))
        for (const auto& row : d->rows)
            m_sschv[row[0].toInt()] = static_cast<int>(row[1].toInt());
    store::Database& meet = *m_store.meet().dbMeeting();
    // Ordered by SW-ID so that each swimmer's rows come together and the swimmer is looked up once
    // per run of rows.
    auto rows = meet.select(
        "SELECT m.\"SW-ID\", m.Nummer, m.RecType, m.KatCode, IFNULL(m.RiZeit, 0), IFNULL(m.Zeit, 0), "
        "IFNULL(m.SortCode, 0), IFNULL(m.Rang, 0), IFNULL(s.KlubAbk, ''), IFNULL(s.Nation, ''), IFNULL(r.DiszipID, 0), "
        "IFNULL(s.IstStaffel, 0) FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" LEFT JOIN rennen r ON "
        "r.Nummer = m.Nummer ORDER BY m.\"SW-ID\", m.Nummer, m.RecType, m.KatCode");
    if (!rows)
        return rows.error();
    std::int64_t current = -1;
    int record = -1;
    for (const auto& row : rows->rows) {
        const std::int64_t swId = row[0].toInt();
        const int event = static_cast<int>(row[1].toInt()), recType = static_cast<int>(row[2].toInt());
        const int katCode = static_cast<int>(row[3].toInt());
        const core::SwimTime riZeit = static_cast<core::SwimTime>(row[4].toInt());
        const core::SwimTime zeit = static_cast<core::SwimTime>(row[5].toInt());
        const int sortCode = static_cast<int>(row[6].toInt()), rang = static_cast<int>(row[7].toInt());
        // The central set takes every swimmer of nation SUI; the other sets take the chosen club,
        // compared ignoring case.
        const bool inSet = m_central ? upper(row[9].toText()) == "SUI" : upper(row[8].toText()) == upper(m_o.clubCode);
        // Results count only rows with sort code 0 or 1 and a time; entries count only
        // preliminary-stage rows.
        const bool qualifies =
            m_results ? (sortCode == 0 || sortCode == 1) && zeit > 0 : recType == core::stage::Prelim;
        if (!inSet || !qualifies)
            continue;
        const bool relay = row[11].toInt() != 0;
        // A relay team is looked up here too, and its record stays -1, so its individual slots are
        // never written.
        if (swId != current) {
            auto s = swimmerById(swId);
            if (!s)
                return s.error();
            auto r = addSwimmer(*s);
            if (!r)
                return r.error();
            record = *r;
            current = swId;
        }
        const auto code = m_sschv.find(row[10].toInt());
        const int slot = code == m_sschv.end() ? 0 : code->second;
        if (!relay) {
            // For results the rank is the place, and a time from any stage other than the
            // preliminary counts as a final.
            if (m_results) {
                writeSlot(record, slot, rang, zeit, recType != core::stage::Prelim);
                // A result in slot 6 also puts its Split08 time into slot 5. A result in slot 8
                // puts Split08 into slot 5 and Split16 into slot 6. Both go in with place 0, and
                // writeSlot keeps them only where they are faster.
                if (slot == 6 || slot == 8) {
                    auto sp = meet.select(
                        "SELECT IFNULL(Split08, 0), IFNULL(Split16, 0) FROM resultate WHERE "
                        "\"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = ?3 AND KatCode = ?4",
                        {{"", Value(swId)}, {"", Value(event)}, {"", Value(recType)}, {"", Value(katCode)}});
                    if (sp && !sp->rows.empty()) {
                        writeSlot(record, 5, 0, static_cast<core::SwimTime>(sp->rows[0][0].toInt()), false);
                        if (slot == 8)
                            writeSlot(record, 6, 0, static_cast<core::SwimTime>(sp->rows[0][1].toInt()), false);
                    }
                }
            } else if (slot >= 1 && slot <= sschv::kSlots) {
                // Entries put the event number where the place goes. An entry time that is
                // missing, or not below kMaxTime, is written as 10000.
                writeSlot(record, slot, event, core::hasTime(riZeit) && riZeit < core::kMaxTime ? riZeit : 10000,
                          false);
                ++m_entries;
            }
            continue;
        }
        // Relay rows count only with a code from 24 to 46.
        if (slot < sschv::kFirstRelayCode || slot > sschv::kLastRelayCode)
            continue;
        auto team = swimmerById(swId);
        if (!team)
            return team.error();
        const std::string relayName = trimBlanks(team->name + " " + team->firstName);
        if (!m_results) {
            // The entries relay record has no legs: name, gender, code, age, entry time and one
            // blank, 44 bytes in all. The age comes from core::relayAge, or is 99 when the team's
            // birth field holds no date; a time not below kMaxTime is written as 0.
            const QDate birth = store::parseMainDate(team->birth);
            const int age = birth.isValid() ? core::relayAge(birth.year(), m_store.mainData().ageDate()) : 99;
            m_relays.writeText(relayName, 30);
            m_relays.writeText(genderLetter(team->gender), 1);
            m_relays.writeInt(slot);
            m_relays.writeInt(age);
            m_relays.writeTime(riZeit < core::kMaxTime ? riZeit : 0);
            m_relays.writeText("", 1);
            ++m_relayEntries;
            continue;
        }
        // The results relay record holds the name, the club code in the central set, gender, code,
        // time, rank, then ten leg numbers.
        m_relays.writeText(relayName, 30);
        if (m_central)
            m_relays.writeText(team->club, 4);
        m_relays.writeText(genderLetter(team->gender), 1);
        m_relays.writeInt(slot);
        m_relays.writeTime(zeit);
        m_relays.writeInt(rang);
        std::string legCols, splitCols;
        // Builds the column list IFNULL(SwID01, 0) through IFNULL(SwID10, 0).
        for (int leg = 1; leg <= 10; ++leg) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "IFNULL(SwID%02d, 0)", leg);
            legCols += (leg > 1 ? ", " : "") + std::string(buf);
        }
        const std::size_t code0 = static_cast<std::size_t>(slot - sschv::kFirstRelayCode);
        char splitCol[40];
        // The split read for the first leg is Split followed by the code's split count, at least
        // 01: code 29 reads Split04.
        std::snprintf(splitCol, sizeof splitCol, "IFNULL(Split%02d, 0)", std::max(1, kSplitsPerLeg[code0]));
        auto legs = meet.select("SELECT " + legCols + ", " + splitCol +
                                    " FROM resultate WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = ?3 AND "
                                    "KatCode = ?4",
                                {{"", Value(swId)}, {"", Value(event)}, {"", Value(recType)}, {"", Value(katCode)}});
        if (!legs)
            return legs.error();
        int firstLegRecord = -1;
        // Each leg is written as its swimmer's record number plus 1, so 0 means no leg. A leg that
        // is a relay team, or that cannot be read, stays 0. A leg swimmer not yet in the set is
        // added here, whatever their club or nation.
        for (int leg = 0; leg < 10; ++leg) {
            const std::int64_t legId = legs->rows.empty() ? 0 : legs->rows[0][static_cast<std::size_t>(leg)].toInt();
            int written = 0;
            if (legId > 0) {
                auto s = swimmerById(legId);
                if (s && !s->relay) {
                    auto r = addSwimmer(*s);
                    if (!r)
                        return r.error();
                    written = *r + 1;
                    if (leg == 0)
                        firstLegRecord = *r;
                }
            }
            m_relays.writeInt(written);
        }
        // The first leg's split goes, with place 0, into that swimmer's individual slot from
        // kFirstLegSlot. Codes whose entry there is 0 write none.
        if (firstLegRecord >= 0 && kFirstLegSlot[code0] != 0 && kSplitsPerLeg[code0] > 0 && !legs->rows.empty())
            writeSlot(firstLegRecord, kFirstLegSlot[code0], 0, static_cast<core::SwimTime>(legs->rows[0][10].toInt()),
                      false);
        ++m_relayEntries;
    }
    m_report.entries = m_entries;
    m_report.relays = m_relayEntries;

    std::map<std::string, std::string> files;
    // Files are assembled only after the pass, because the headers, melden.sta and the central
    // result counts need its totals.
    switch (m_o.set) {
    case SschvSet::Entries: {
        files["id.dat"] = header(sschv::kEntries);
        files["adressen.dat"] = addresses();
        TVelBinFile sta(false);
        // melden.sta holds four numbers: individual entries, relay entries, men, women.
        for (int v : {m_entries, m_relayEntries, m_men, m_women})
            sta.writeInt(v);
        files["melden.sta"] = sta.bytes();
        files["melden.dat"] = m_slots.bytes();
        files["staffel.mel"] = m_relays.bytes();
        break;
    }
    case SschvSet::ClubResults:
        files["id.dat"] = header(sschv::kClubResults);
        files["resultat.dat"] = m_slots.bytes();
        files["staffel.res"] = m_relays.bytes();
        break;
    case SschvSet::Central:
        // Each central lizenz.dat record gets its result count at byte 56, the field addSwimmer
        // left at 0: record 3 has it at 3 * 62 + 56 = 242.
        for (std::size_t r = 0; r < m_resultsOf.size(); ++r) {
            m_lizenz.seek(r * sschv::kLicenceCentral + sschv::kLicence);
            m_lizenz.writeInt(m_resultsOf[r]);
        }
        files["id.dat"] = header(sschv::kCentral);
        files["resultat.dat"] = m_slots.bytes();
        files["rang.dat"] = m_rang.bytes();
        files["staffel.res"] = m_relays.bytes();
        break;
    }
    files["lizenz.dat"] = m_lizenz.bytes();
    return files;
}

} // namespace

// Every file each set can write. exportSschvSet clears the union of all three lists before
// writing.
std::vector<std::string> sschvSetFiles(SschvSet set) {
    switch (set) {
    case SschvSet::Entries: return {"id.dat", "lizenz.dat", "adressen.dat", "melden.dat", "staffel.mel", "melden.sta"};
    case SschvSet::ClubResults: return {"id.dat", "lizenz.dat", "resultat.dat", "staffel.res"};
    case SschvSet::Central: return {"id.dat", "lizenz.dat", "resultat.dat", "rang.dat", "staffel.res"};
    }
    return {};
}

std::string sschvSetTitle(SschvSet set) {
    return core::text(set == SschvSet::Entries ? "G26" : set == SschvSet::ClubResults ? "G27" : "G28");
}

// Label text: the meet name, the first day as dd.MM.yyyy or empty, and the course text (S22 for
// poolIndex 1, otherwise S21). The two club sets add the club code in brackets.
std::string sschvMeetText(store::MeetStore& store, const SschvExportOptions& options) {
    const store::MainData& main = store.mainData();
    const QDate first = store::parseMainDate(main.get("edtDatum"));
    std::string text = main.name() + ", " +
                       (first.isValid() ? first.toString(QStringLiteral("dd.MM.yyyy")).toStdString() : "") + ", " +
                       core::text(main.poolIndex() == 1 ? "S22" : "S21");
    if (options.set != SschvSet::Central)
        text += "  (" + options.clubCode + ")";
    return text;
}

Outcome<std::map<std::string, std::string>> buildSschvSet(store::MeetStore& store, const SschvExportOptions& options,
                                                          SschvExportReport& report) {
    // Works on a copy so the club code can be replaced by its stored spelling: the code is
    // trimmed, matched ignoring case, and the base table's spelling is used from then on.
    SschvExportOptions o = options;
    if (o.set != SschvSet::Central) {
        o.clubCode = trimBlanks(o.clubCode);
        auto k = store.base().dbStamm()->select("SELECT KlubAbk FROM klub WHERE upper(KlubAbk) = ?1",
                                                {{"", Value(upper(o.clubCode))}});
        // An empty or unknown club code fails with text M138 before anything is built.
        if (o.clubCode.empty() || !k || k->rows.empty())
            return makeError(core::text("M138"), o.clubCode, "M138");
        o.clubCode = k->rows[0][0].toText();
    }
    // A club code longer than 4 characters draws notice M297 here. The central set adds that
    // notice per swimmer in addSwimmer instead.
    if (o.set != SschvSet::Central && o.clubCode.size() > 4)
        report.notices.push_back(core::text("M297"));
    Builder b(store, o, report);
    return b.build();
}

// Checks the directory first and builds the whole set in memory, so a failed build never reaches
// the files.
Outcome<SschvExportReport> exportSschvSet(store::MeetStore& store, const SschvExportOptions& options,
                                          const std::string& directory) {
    if (auto st = checkTransferDirWritable(directory); !st)
        return st.error();
    SschvExportReport report;
    auto files = buildSschvSet(store, options, report);
    if (!files)
        return files.error();
    // Every file of any of the three sets goes, so that no file of an earlier set is read as part
    // of this one; whatever else the directory holds stays.
    std::vector<std::string> all;
    for (SschvSet s : {SschvSet::Entries, SschvSet::ClubResults, SschvSet::Central})
        for (const auto& n : sschvSetFiles(s))
            all.push_back(n);
    if (auto st = clearTransferSet(directory, all); !st)
        return makeError(core::text("G39") + "\n" + st.error().text(), directory, "G39");
    // Files are written in the map's name order. A failed write stops the export, leaving the
    // files before it already written.
    for (const auto& [name, bytes] : *files) {
        if (auto st = writeTransferFile(directory, name, bytes); !st)
            return makeError(core::text("G39") + "\n" + st.error().text(), directory, "G39");
        report.files.push_back(name);
    }
    // The label is written last, with the set's title and the meet text.
    if (auto st = writeTransferLabel(directory, sschvSetTitle(options.set), sschvMeetText(store, options)); !st)
        return makeError(core::text("G41") + "\n" + st.error().text(), directory, "G41");
    return report;
}

} // namespace wavelo::exchange
