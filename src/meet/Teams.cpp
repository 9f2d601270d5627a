/*
 * Manages the club teams of a team competition, stored in vmteam with at most one swimmer per
 * slot, and keeps their individual meldung entries in step. setCompetitionType rebuilds the event
 * structure from a fixed programme per type. saveEntries validates a team through check, then
 * creates, hands over or reuses each member's preliminary entry and writes the team row;
 * saveResults writes times and status to those entries. remove deletes only the team row, and
 * cleanup later deletes IstVM entries that no team names in their slot. Slot s of gender g is
 * event slotEvent(s, g).
 */
#include "meet/Teams.h"
#include "meet/QueryRows.h"

#include "core/Prompter.h"
#include "core/settings/TVelIniFile.h"
#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextFormat.h"
#include "core/values/Texts.h"
#include "store/data/DmoMeet.h"
#include "store/lifecycle/MeetStore.h"
#include "store/schema/Schema.h"

#include <QDate>

#include <map>
#include <set>

namespace wavelo::meet {

using namespace detail;
using store::Database;
using store::Transaction;

namespace {

// Per type: the type, its slot count, the first slot of period two, the long-distance slot (0 for
// none) and one number per slot matched against disziplin.SSCHV; -1 is resolved by gender in
// slotFederationNumber.
const TeamProgramme kProgrammes[] = {
    {1, 20, 12, 0, {3, 13, 11, 16, 18, 1, 14, 10, 12, 5, 2, 13, 11, 16, 18, 14, 10, 15, 9, 2}},
    {2, 26, 14, 25, {3, 13, 11, 16, 18, 1, 14, 10, 15, 20, 5, 12, 2, 3, 13, 11, 16, 18, 5, 14, 10, 15, 20, 9, 6, 2}},
    {3, 28, 15, 27, {3,  13, 11, 16, 18, 1,  14, 20, 10, 17, 19, 5, 12, 2,
                     15, 3,  13, 11, 16, 18, 5,  14, 10, 17, 19, 9, -1, 2}},
};

// Slot 7 gives Id07 and slot 12 gives Id12, matching the vmteam column names.
std::string idField(int slot) { return (slot < 10 ? "Id0" : "Id") + std::to_string(slot); }

// COALESCE turns an empty slot into 0, which every reader here treats as no member.
std::string memberColumns() {
    std::string cols;
    for (int s = 1; s <= kTeamSlots; ++s)
        cols += ", COALESCE(" + idField(s) + ", 0)";
    return cols;
}

// Column order must match kTeamSelect followed by memberColumns: eight fixed columns, then slot s
// at index 7 + s.
Team teamOf(const std::vector<store::Value>& r) {
    Team t;
    t.vmId = r[0].toInt();
    t.club = r[1].toText();
    t.gender = intOf(r[2]);
    t.teamNr = intOf(r[3]);
    t.heat = intOf(r[4]);
    t.startLane = intOf(r[5]);
    t.total = intOf(r[6]);
    t.count = intOf(r[7]);
    for (int s = 1; s <= kTeamSlots; ++s)
        t.members[static_cast<size_t>(s - 1)] = r[static_cast<size_t>(7 + s)].toInt();
    return t;
}

// The eight fixed columns that teamOf reads; missing numeric fields come back as 0.
const std::string kTeamSelect = "SELECT \"VM-ID\", KlubAbk, COALESCE(Geschlecht, 0), COALESCE(TeamNr, 0), "
                                "COALESCE(Lauf, 0), COALESCE(Startbahn, 0), COALESCE(Total, 0), COALESCE(Anzahl, 0)";

// Location text attached to slot errors.
std::string slotWhere(int slot) { return "slot " + std::to_string(slot); }

// The first stage-99 row of the swimmer in the event (primary-key order), not a further age group's copy.
std::optional<std::int64_t> entryRow(const Database& db, std::int64_t swId, int event) {
    // An id of 0 or below is an empty slot and has no entry.
    if (swId <= 0)
        return std::nullopt;
    // A NULL Lauf counts as -1 and passes; only rows with Lauf of -2 or lower are skipped.
    const auto r = rows(db,
                        "SELECT rowid FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = " +
                            sqlStage(core::stage::Prelim) + " AND COALESCE(Lauf, -1) > -2 ORDER BY KatCode LIMIT 1",
                        {p(swId), p(event)});
    if (r.empty())
        return std::nullopt;
    return r[0][0].toInt();
}

} // namespace

// Gives nullptr for type 0 or any unknown type; callers treat that as no team competition.
const TeamProgramme* teamProgramme(int type) {
    for (const auto& pr : kProgrammes)
        if (pr.type == type)
            return &pr;
    return nullptr;
}

// Slots beyond the programme give 0, which callers read as no discipline; -1 entries give 8 for
// gender 0 and 6 for gender 1.
int slotFederationNumber(const TeamProgramme& programme, int slot, int gender) {
    if (slot < 1 || slot > programme.slots)
        return 0;
    const int c = programme.federation[static_cast<size_t>(slot - 1)];
    return c == -1 ? (gender == 0 ? 8 : 6) : c;
}

Teams::Teams(store::MeetStore& store, core::Prompter* ask) : m_store(store), m_ask(ask) {}

Database& Teams::db() const { return *m_store.meet().dbMeeting(); }

int Teams::competitionType() const { return m_store.mainData().teamCompetitionType(); }

// Creates vmteam from the schema only when it is missing, so existing teams survive.
Status Teams::ensureTable() {
    if (db().tableExists("vmteam"))
        return {};
    return db().createTable("vmteam", store::schema::meetDefinition("vmteam"));
}

// A new type 1 to 3 discards the event structure and all teams. It then builds one event per slot
// and gender, each with one open age group. The same type does nothing, and type 0 only records
// the type.
Status Teams::setCompetitionType(int type) {
    if (m_store.openMeetNumber() < 0)
        return makeError("no meet is open");
    if (type < 0 || type > 3)
        return makeError("the competition type is 0 to 3, not " + std::to_string(type), "competition type");
    if (type == competitionType())
        return {};
    // A failed record count reads as 0, so it skips the question rather than blocking the change.
    auto count = [&](const char* t) {
        auto n = db().recordCount(t);
        return n ? *n : 0;
    };
    // Without a prompter the change goes ahead unasked; a refusal returns the text code as the
    // error's third part.
    if (count("meldung") > 0 && m_ask && !m_ask->askYesNo(core::text("M328")))
        return Error{"not confirmed", "competition type", "M328"};
    if (type > 0) {
        if (count("rennen") > 0 && m_ask && !m_ask->askYesNo(core::text("M227")))
            return Error{"not confirmed", "competition type", "M227"};
        if (m_ask)
            m_ask->setStatusText(core::text("M228"));
        // Not null, because type is 1 to 3 here.
        const TeamProgramme& pr = *teamProgramme(type);
        const store::Database* base = m_store.base().dbStamm();
        // Takes the lowest disziplin ID with this SSCHV and Faktor 0; 0 when the catalogue has
        // none.
        auto disciplineOf = [&](int federation) -> int {
            const auto r =
                rows(*base, "SELECT ID FROM disziplin WHERE SSCHV = ?1 AND Faktor = 0 ORDER BY ID", {p(federation)});
            return r.empty() ? 0 : intOf(r[0][0]);
        };
        Database& d = db();
        // Both periods and all events get the age date as their date.
        const std::string date = m_store.mainData().ageDate().toString(Qt::ISODate).toStdString();
        Transaction tx(d);
        if (!tx.status())
            return tx.status();
        // The old event structure goes and vmteam is emptied before the programme is inserted,
        // since event numbers and RN-IDs are rebuilt from scratch.
        store::DeleteParts parts;
        parts.eventStructure = true;
        if (auto st = m_store.deleteParts(parts); !st)
            return st;
        if (auto st = ensureTable(); !st)
            return st;
        if (auto st = d.exec("DELETE FROM vmteam"); !st)
            return st;
        for (int period = 1; period <= 2; ++period)
            if (auto st = d.exec("INSERT INTO abschnitte (Nummer, Datum) VALUES (?1, ?2)", {p(period), p(date)}); !st)
                return st;
        for (int s = 1; s <= kTeamSlots; ++s)
            for (int g = 0; g <= 1; ++g) {
                const int federation = slotFederationNumber(pr, s, g);
                const int discipline = federation == 0 ? 0 : disciplineOf(federation);
                if (discipline == 0)
                    continue; // no such discipline in the catalogue: the slot stays without event
                // RN-ID and Sort interleave the genders: slot 1 gives 1 and 2, slot 3 gives 5 and
                // 6.
                const int rnId = 2 * s + g - 1;
                // Slots before splitSlot go to period 1 and the rest to period 2; for type 1 that
                // is slots 1-11 and 12-20.
                if (auto st = d.exec(
                        "INSERT INTO rennen (Nummer, \"RN-ID\", ANummer, Sort, Datum, DiszipID, "
                        "Geschlecht, MinAlter, MaxAlter, CheckFinal) VALUES (?1, ?2, ?3, ?2, ?4, ?5, ?6, "
                        "0, 99, 0)",
                        {p(slotEvent(s, g)), p(rnId), p(s < pr.splitSlot ? 1 : 2), p(date), p(discipline), p(g)});
                    !st)
                    return st;
                // Each event gets a single age group, code 1, open from 0 to 99 with no finals.
                if (auto st = d.exec("INSERT INTO kategorie (\"RN-ID\", Code, Geschlecht, MinJahr, MaxJahr, Finals, "
                                     "ForceFinal, FinalOrder, ByRgCount) VALUES (?1, 1, ?2, 0, 99, 0, 0, 0, 0)",
                                     {p(rnId), p(g)});
                    !st)
                    return st;
            }
        if (auto st = tx.commit(); !st)
            return st;
        if (m_ask)
            m_ask->setStatusText("");
    }
    // The type reaches the meeting ini and main data only after the database part has committed;
    // for type 0 these are the only changes.
    if (core::TVelIniFile* ini = m_store.meetingIni())
        if (auto st = ini->writeInteger("Grunddaten", "cbxMeetingType", type); !st)
            return st;
    m_store.mainData().setTeamCompetitionType(type);
    return {};
}

// Same order as computeTeamScores uses, so both list teams alike.
std::vector<Team> Teams::list() const {
    std::vector<Team> out;
    if (!db().tableExists("vmteam"))
        return out;
    for (const auto& r :
         rows(db(), kTeamSelect + memberColumns() + " FROM vmteam ORDER BY KlubAbk, Geschlecht, TeamNr"))
        out.push_back(teamOf(r));
    return out;
}

// nullopt both when vmteam is missing and when no row has this VM-ID.
std::optional<Team> Teams::find(std::int64_t vmId) const {
    if (!db().tableExists("vmteam"))
        return std::nullopt;
    const auto r = rows(db(), kTeamSelect + memberColumns() + " FROM vmteam WHERE \"VM-ID\" = ?1", {p(vmId)});
    if (r.empty())
        return std::nullopt;
    return teamOf(r[0]);
}

// Returns one row per slot up to kTeamSlots, empty slots included with member 0 and no entry.
std::vector<TeamMemberEntry> Teams::memberEntries(const Team& team) const {
    std::vector<TeamMemberEntry> out;
    for (int s = 1; s <= kTeamSlots; ++s) {
        TeamMemberEntry e;
        e.slot = s;
        e.event = slotEvent(s, team.gender);
        e.member = team.members[static_cast<size_t>(s - 1)];
        if (e.member > 0) {
            // The name is "Name Vorname" trimmed, so a missing first name leaves no trailing
            // space.
            const auto sw = rows(db(),
                                 "SELECT TRIM(COALESCE(Name, '') || ' ' || COALESCE(Vorname, '')) FROM schwimmer "
                                 "WHERE \"SW-ID\" = ?1",
                                 {p(e.member)});
            if (!sw.empty())
                e.name = sw[0][0].toText();
            // Times and status come from the member's first preliminary entry in the slot's event;
            // without one, hasEntry stays false.
            if (auto row = entryRow(db(), e.member, e.event)) {
                const auto m = rows(db(),
                                    "SELECT COALESCE(RiZeit, 0), COALESCE(Zeit, 0), COALESCE(SortCode, 0) FROM "
                                    "meldung WHERE rowid = ?1",
                                    {p(*row)});
                e.hasEntry = !m.empty();
                if (e.hasEntry) {
                    e.entryTime = intOf(m[0][0]);
                    e.time = intOf(m[0][1]);
                    e.status = intOf(m[0][2]);
                }
            }
        }
        out.push_back(e);
    }
    return out;
}

// Returns the first broken rule, checking slots in order and then swimmers in id order.
Status Teams::check(const Team& team) const {
    const TeamProgramme* pr = teamProgramme(competitionType());
    const QDate ageDate = m_store.mainData().ageDate();
    // Gathers each swimmer's slots so the repeat rules below see them all together.
    std::map<std::int64_t, std::vector<int>> slotsOf;
    for (int s = 1; s <= kTeamSlots; ++s) {
        const std::int64_t id = team.members[static_cast<size_t>(s - 1)];
        if (id <= 0)
            continue;
        const auto sw = rows(db(),
                             "SELECT COALESCE(IstStaffel, 0), COALESCE(Geschlecht, 0), COALESCE(KlubAbk, ''), "
                             "Birthdate FROM schwimmer WHERE \"SW-ID\" = ?1",
                             {p(id)});
        // A missing swimmer, or one with IstStaffel set, is rejected with M136.
        if (sw.empty() || intOf(sw[0][0]) != 0)
            return Error{core::text("M136"), slotWhere(s) + ", swimmer " + std::to_string(id), "M136"};
        const QDate birth = QDate::fromString(QString::fromStdString(sw[0][3].toText()), Qt::ISODate);
        const int age = core::swimmerAge(birth, ageDate, m_store.mainData().ageRule());
        // The swimmer must share the team's gender and club. Type 1 also needs a valid birth date
        // and an age of at most 15 on the age date, by the meet's age rule.
        if (intOf(sw[0][1]) != team.gender || sw[0][2].toText() != team.club ||
            (competitionType() == 1 && (!birth.isValid() || age > 15)))
            return Error{core::text("M234"), slotWhere(s) + ", swimmer " + std::to_string(id), "M234"};
        slotsOf[id].push_back(s);
    }
    // A swimmer may fill at most five slots and no two slots with the same federation number. For
    // type 1, slots 2 and 12 both hold 13, so one swimmer in both fails. Without a programme only
    // the five-slot limit applies.
    for (const auto& [id, slots] : slotsOf) {
        std::set<int> federations;
        bool twice = false;
        for (int s : slots) {
            const int f = pr ? slotFederationNumber(*pr, s, team.gender) : 0;
            if (f != 0 && !federations.insert(f).second)
                twice = true;
        }
        if (slots.size() > 5 || twice) {
            const auto sw = rows(db(),
                                 "SELECT TRIM(COALESCE(Name, '') || ' ' || COALESCE(Vorname, '')) FROM schwimmer "
                                 "WHERE \"SW-ID\" = ?1",
                                 {p(id)});
            const std::string name = sw.empty() ? std::to_string(id) : sw[0][0].toText();
            return Error{core::textFmt("M237", name), "swimmer " + std::to_string(id), "M237"};
        }
    }
    return {};
}

// All validation runs before the transaction; the team is taken by value, so the caller's copy
// keeps its old members and number.
Outcome<std::int64_t> Teams::saveEntries(Team team, const TeamSlots& slots) {
    if (m_store.openMeetNumber() < 0)
        return makeError("no meet is open");
    if (m_store.mainData().isLocked(store::MeetLock::Meld))
        return Error{"entries are locked", "meet", "LOCK"};
    const TeamProgramme* pr = teamProgramme(competitionType());
    if (!pr)
        return makeError("the meet is no team competition (competition type 0)", "competition type");
    if (team.gender != 0 && team.gender != 1)
        return makeError("a team is of men (0) or women (1)", "gender");
    const auto club = rows(*m_store.base().dbStamm(), "SELECT KlubAbk FROM klub WHERE KlubAbk = ?1", {p(team.club)});
    if (team.club.empty() || club.empty())
        return Error{core::text("M138"), "club '" + team.club + "'", "M138"};
    for (int s = 1; s <= kTeamSlots; ++s) {
        const TeamSlot& sl = slots[static_cast<size_t>(s - 1)];
        // A member beyond the programme's slots is an error, while an empty slot there is
        // accepted.
        if (sl.member > 0 && s > pr->slots)
            return makeError("the programme has " + std::to_string(pr->slots) + " slots", slotWhere(s));
        if (sl.status < 0 || sl.status > 8)
            return makeError("the status is 0 to 8", slotWhere(s));
        // Ten minutes or more only where the programme swims its long distance.
        if (sl.time >= 6000000 && sl.time < core::kMaxTime && s != pr->longSlot)
            return makeError("a time of ten minutes or more is taken only in the long-distance slot", slotWhere(s));
        // Negative member ids are stored as 0, an empty slot.
        team.members[static_cast<size_t>(s - 1)] = sl.member > 0 ? sl.member : 0;
    }
    if (auto st = check(team); !st)
        return st.error();

    Database& d = db();
    Transaction tx(d);
    if (!tx.status())
        return tx.status().error();
    if (auto st = ensureTable(); !st)
        return st.error();
    // A positive vmId must name an existing team; the stored copy supplies the old members and
    // gender to compare with.
    std::optional<Team> stored = team.vmId > 0 ? find(team.vmId) : std::nullopt;
    if (team.vmId > 0 && !stored)
        return makeError("no team " + std::to_string(team.vmId), "vmteam");
    const bool genderChanged = stored && stored->gender != team.gender;
    // A team number of 0 or below takes the next one for the club and gender, e.g. existing teams
    // 1 and 3 give 4.
    if (team.teamNr <= 0) {
        const auto r = rows(d, "SELECT COALESCE(MAX(TeamNr), 0) + 1 FROM vmteam WHERE KlubAbk = ?1 AND Geschlecht = ?2",
                            {p(team.club), p(team.gender)});
        team.teamNr = r.empty() ? 1 : intOf(r[0][0], 1);
    }
    // Club, gender and team number identify a team; another team already holding them yields M232.
    const auto taken = rows(d, "SELECT \"VM-ID\" FROM vmteam WHERE KlubAbk = ?1 AND Geschlecht = ?2 AND TeamNr = ?3",
                            {p(team.club), p(team.gender), p(team.teamNr)});
    if (!taken.empty() && taken[0][0].toInt() != team.vmId)
        return Error{core::text("M232"), "team " + team.club + " " + std::to_string(team.teamNr) + " exists already",
                     "M232"};

    // Only slots whose event exists are touched; a programme slot without a catalogue discipline
    // has no event.
    for (int s = 1; s <= pr->slots; ++s) {
        const int event = slotEvent(s, team.gender);
        if (rows(d, "SELECT 1 FROM rennen WHERE Nummer = ?1", {p(event)}).empty())
            continue;
        const std::int64_t oldId = stored ? stored->members[static_cast<size_t>(s - 1)] : 0;
        const TeamSlot& sl = slots[static_cast<size_t>(s - 1)];
        const std::int64_t newId = sl.member > 0 ? sl.member : 0;
        if (newId == 0)
            continue; // an emptied slot leaves the old entry to the clean-up
        const auto newRow = entryRow(d, newId, event);
        const auto oldRow = oldId > 0 ? entryRow(d, oldId, event) : std::nullopt;
        std::optional<std::int64_t> row;
        bool fresh = false;
        // If the new member already has an entry, that entry is used and the old member's entry is
        // deleted.
        if (newId != oldId && newRow) {
            if (oldRow)
                if (auto st = d.exec("DELETE FROM meldung WHERE rowid = ?1", {p(*oldRow)}); !st)
                    return st.error();
            row = newRow;
        } else if (oldRow) {
            // Otherwise the old member's entry is handed to the new one, keeping its row but not
            // its resultate.
            if (newId != oldId) {
                // The old member's details (splits, legs, comment) do not pass to the new one.
                if (auto st =
                        d.exec("DELETE FROM resultate WHERE \"SW-ID\" = ?1 AND Nummer = ?2", {p(oldId), p(event)});
                    !st)
                    return st.error();
                if (auto st = d.exec("UPDATE meldung SET \"SW-ID\" = ?1 WHERE rowid = ?2", {p(newId), p(*oldRow)}); !st)
                    return st.error();
            }
            row = oldRow;
        } else {
            // With neither entry, a new preliminary entry is inserted with Lauf -1 and IstVM set.
            fresh = true;
            if (auto st = d.exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, Bahn, Zeit, "
                                 "SortCode, MReuegeld, IstVM, RiZeit) VALUES (?1, ?2, " +
                                     sqlStage(core::stage::Prelim) + ", 0, -1, 0, 0, 0, 0, 1, ?3)",
                                 {p(newId), p(event), p(sl.time)});
                !st)
                return st.error();
            // The new rowid is read back so the shared updates below can address it.
            const auto r = rows(d, "SELECT last_insert_rowid()");
            row = r.empty() ? 0 : r[0][0].toInt();
        }
        // A changed gender means a different event, so KatCode, Lauf, Bahn, Zeit, Rang and
        // MReuegeld of a reused entry return to the values of a new entry.
        if (!fresh && genderChanged)
            if (auto st = d.exec("UPDATE meldung SET KatCode = 0, Lauf = -1, Bahn = 0, Zeit = 0, Rang = NULL, "
                                 "MReuegeld = 0 WHERE rowid = ?1",
                                 {p(*row)});
                !st)
                return st.error();
        // An entry time of 0 is stored as kMaxTime; the slot status goes to SortCode.
        if (auto st = d.exec("UPDATE meldung SET IstVM = 1, RiZeit = ?1, SortCode = ?2 WHERE rowid = ?3",
                             {p(sl.time == 0 ? core::kMaxTime : sl.time), p(sl.status), p(*row)});
            !st)
            return st.error();
    }

    // Placeholders ?1 to ?5 hold the fixed fields; each slot takes the next number (Id01 = ?6),
    // and VM-ID the number after the last slot.
    std::string set = "KlubAbk = ?1, Geschlecht = ?2, TeamNr = ?3, Lauf = ?4, Startbahn = ?5";
    std::vector<store::Param> params{p(team.club), p(team.gender), p(team.teamNr), p(team.heat), p(team.startLane)};
    for (int s = 1; s <= kTeamSlots; ++s) {
        params.push_back(p(team.members[static_cast<size_t>(s - 1)]));
        set += ", " + idField(s) + " = ?" + std::to_string(params.size());
    }
    // A new team first gets the next VM-ID and an otherwise empty row, so one UPDATE serves both
    // new and existing teams.
    if (team.vmId <= 0) {
        auto next = d.nextAutoInc("vmteam", "VM-ID");
        if (!next)
            return next.error();
        team.vmId = *next;
        if (auto st = d.exec("INSERT INTO vmteam (\"VM-ID\") VALUES (?1)", {p(team.vmId)}); !st)
            return Error{core::text("M232"), st.error().text(), "M232"};
    }
    params.push_back(p(team.vmId));
    if (auto st = d.exec("UPDATE vmteam SET " + set + " WHERE \"VM-ID\" = ?" + std::to_string(params.size()), params);
        !st)
        return Error{core::text("M232"), st.error().text(), "M232"};
    if (auto st = tx.commit(); !st)
        return st.error();
    return team.vmId;
}

// Writes to the entries of the team's stored members, not of slots[].member, so entries are
// expected to be saved first; slots without an entry are skipped.
Status Teams::saveResults(const Team& team, const TeamSlots& slots) {
    if (m_store.openMeetNumber() < 0)
        return makeError("no meet is open");
    if (m_store.mainData().isLocked(store::MeetLock::Vorlauf))
        return Error{"preliminaries are locked", "meet", "LOCK"};
    const TeamProgramme* pr = teamProgramme(competitionType());
    for (int s = 1; s <= kTeamSlots; ++s) {
        const TeamSlot& sl = slots[static_cast<size_t>(s - 1)];
        if (sl.status < 0 || sl.status > 8)
            return makeError("the status is 0 to 8", slotWhere(s));
        // Without a programme there is no long slot, so any time from ten minutes up is rejected.
        if (sl.time >= 6000000 && sl.time < core::kMaxTime && (!pr || s != pr->longSlot))
            return makeError("a time of ten minutes or more is taken only in the long-distance slot", slotWhere(s));
    }
    Database& d = db();
    Transaction tx(d);
    if (!tx.status())
        return tx.status();
    for (int s = 1; s <= kTeamSlots; ++s) {
        const auto row = entryRow(d, team.members[static_cast<size_t>(s - 1)], slotEvent(s, team.gender));
        if (!row)
            continue;
        const TeamSlot& sl = slots[static_cast<size_t>(s - 1)];
        // A time of kMaxTime or more clears Zeit to 0.
        if (auto st = d.exec("UPDATE meldung SET Zeit = ?1, SortCode = ?2 WHERE rowid = ?3",
                             {p(sl.time >= core::kMaxTime ? 0 : sl.time), p(sl.status), p(*row)});
            !st)
            return st;
    }
    return tx.commit();
}

// Only the team row is deleted; its members' entries stay in meldung until cleanup removes them.
Status Teams::remove(std::int64_t vmId) {
    if (!db().tableExists("vmteam") || !find(vmId))
        return makeError("no team " + std::to_string(vmId), "vmteam");
    if (m_store.mainData().isLocked(store::MeetLock::Meld))
        return Error{"entries are locked", "meet", "LOCK"};
    return db().exec("DELETE FROM vmteam WHERE \"VM-ID\" = ?1", {p(vmId)});
}

// Returns the number of entries removed.
Outcome<int> Teams::cleanup() {
    if (m_store.openMeetNumber() < 0)
        return makeError("no meet is open");
    if (m_ask)
        m_ask->setStatusText("Cleanup");
    // Members are collected per slot across all teams, regardless of gender.
    std::map<int, std::set<std::int64_t>> named; // slot -> members of any team
    for (const auto& t : list())
        for (int s = 1; s <= kTeamSlots; ++s)
            if (t.members[static_cast<size_t>(s - 1)] > 0)
                named[s].insert(t.members[static_cast<size_t>(s - 1)]);
    Database& d = db();
    Transaction tx(d);
    if (!tx.status())
        return tx.status().error();
    int removed = 0;
    // The slot is the event number modulo 100, so event 105 is slot 5; an entry stays when any
    // team names its swimmer in that slot.
    for (const auto& r : rows(d, "SELECT rowid, \"SW-ID\", Nummer FROM meldung WHERE COALESCE(IstVM, 0) <> 0")) {
        const int slot = intOf(r[2]) % 100;
        if (named[slot].count(r[1].toInt()))
            continue;
        if (auto st = d.exec("DELETE FROM meldung WHERE rowid = ?1", {p(r[0].toInt())}); !st)
            return st.error();
        ++removed;
    }
    if (auto st = tx.commit(); !st)
        return st.error();
    if (m_ask)
        m_ask->setStatusText("");
    return removed;
}

} // namespace wavelo::meet
