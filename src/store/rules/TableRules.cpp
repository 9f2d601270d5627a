/*
 * Attaches insert, post, cancel and delete handlers and calculated display fields to the cursors
 * of the meet and base data modules. installMeetRules passes a fixed list of component names to
 * installMeetTableRules, which picks one attach function per cursor, and installBaseRules does the
 * same for the base module. Most insert rules follow one pattern: beforeInsert runs while the
 * cursor is still on the previous record, snapshots values and works out next numbers into state
 * shared through a shared_ptr, and afterInsert writes that state into the new row. Calculated
 * handlers are chained onto any handler already attached, and each attach that adds calculated
 * fields ends with refresh().
 */
#include "store/rules/TableRules.h"

#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "store/data/DmoBase.h"
#include "store/data/DmoMeet.h"
#include "store/rules/Lookups.h"
#include "store/rules/RecordData.h"
#include "store/rules/RuleContext.h"
#include "store/rules/TableTriggers.h"

#include <array>
#include <map>
#include <memory>
#include <optional>

namespace wavelo::store {

// A function-local static, built on first call with RuleContext's default values and read by every
// calculated handler below, so its current values take effect at the next calculation.
RuleContext& ruleContext() {
    static RuleContext ctx;
    return ctx;
}

namespace {

// Chains a calculated-field handler after one already attached (the data module's lookups).
void addCalc(Table& t, std::function<void(Table&)> fn) {
    // The previous handler is copied into the new lambda and called first, so the lookups attached
    // earlier keep running; assigning onCalcFields directly would drop them.
    auto before = t.onCalcFields;
    t.onCalcFields = [before, fn](Table& r) {
        if (before)
            before(r);
        fn(r);
    };
}

// Names the table already has are skipped, so attaching again does not add a calculated field
// twice.
void addCalcFields(Table& t, std::initializer_list<const char*> names, FieldType type) {
    for (const char* n : names)
        if (!t.hasField(n))
            t.addCalculatedField(n, type);
}

// A stored 0 means no time and shows as empty text; any other value is formatted and trimmed.
std::string timeDisplay(const Table& t, const char* field) {
    const int v = t.asInt(field);
    return v == 0 ? std::string() : core::trim(core::formatTime(v, true));
}

// ---- events ----

struct EventState {
    // Set only when the cursor was on a record with an RN-ID; afterInsert copies that event's age
    // groups.
    std::optional<int> previousRnId;
    // Starts true; every beforeInsert sets it from a count of stored events.
    bool hadEvents = true;
    TRecordData snapshot;
};

void attachEventRules(DmoMeet& meet, Table& renn) {
    auto state = std::make_shared<EventState>();
    Database* db = meet.dbMeeting();
    // The snapshot is taken before the cursor moves to the new row: the RN-ID comes from the last
    // record by the KatID index plus 1, and Nummer from the last record in the default order plus
    // 1.
    renn.beforeInsert = [state, db](Table& t) -> Status {
        state->snapshot.clear();
        auto n = db->recordCount("rennen");
        // A failed count is treated like an empty table.
        state->hadEvents = n.ok() && *n > 0;
        state->previousRnId.reset();
        // A zero bookmark is taken as no current record, so the cursor has no previous event to
        // copy from.
        if (t.bookmark() != 0 && !t.isNull("RN-ID"))
            state->previousRnId = t.asInt("RN-ID");
        state->snapshot.capture(t, "DiszipId;Geschlecht;Startgeld;Reuegeld;Datum;Zeit;MinAlter;MaxAlter;CheckFinal");
        state->snapshot.captureNext(t, "RN-ID", "KatID");
        state->snapshot.captureNext(t, "Nummer", "");
        return {};
    };
    // Handles the first event by giving it discipline 1, gender 0 and one age group with code 1
    // for years 0 to 99. Any later event gets copies of the age groups of the event the cursor was
    // on.
    renn.afterInsert = [state, db](Table& t) {
        state->snapshot.writeTo(t);
        // The new event's RN-ID is the number captureNext remembered, read back from the snapshot.
        const int newRnId = static_cast<int>(state->snapshot.value("RN-ID").toInt());
        Table kat(*db, "kategorie");
        if (!kat.open())
            return;
        if (!state->hadEvents) {
            t.setInt("DiszipID", 1);
            t.setInt("Geschlecht", 0);
            if (!kat.insert())
                return;
            kat.setInt("RN-ID", newRnId);
            kat.setInt("Code", 1);
            kat.setInt("Geschlecht", 0);
            kat.setInt("MinJahr", 0);
            kat.setInt("MaxJahr", 99);
            kat.setInt("Finals", 0);
            kat.setBool("ForceFinal", false);
            kat.setInt("FinalOrder", 0);
            if (!kat.post())
                kat.cancel();
            return;
        }
        if (!state->previousRnId)
            return;
        // Copies of the previous event's age groups, every field as it is, under the new event.
        auto rows = db->select("SELECT * FROM kategorie WHERE \"RN-ID\" = ?1 ORDER BY Code",
                               {{"", Value(*state->previousRnId)}});
        // A failed query copies nothing. A failed insert stops the copying, and a failed post
        // cancels only that row. Codes are copied unchanged, so the new event has the same codes
        // as the previous one.
        if (!rows)
            return;
        for (const auto& row : rows->rows) {
            if (!kat.insert())
                return;
            for (size_t c = 0; c < rows->columns.size(); ++c)
                if (kat.hasField(rows->columns[c]))
                    kat.setValue(rows->columns[c], row[c]);
            kat.setInt("RN-ID", newRnId);
            if (!kat.post())
                kat.cancel();
        }
    };
    // Example: an insert with the new RN-ID 12 has already posted copied age groups under 12. On
    // cancel, the count of stored events with RN-ID 12 is 0, so those groups are deleted and the
    // delete triggers take their records along.
    renn.beforeCancel = [db](Table& t) -> Status {
        if (t.state() == Table::State::Insert && !t.isNull("RN-ID")) {
            // An event never posted leaves no age group behind, unless its RN-ID belongs to a
            // stored event (a number typed over by hand).
            const Value rn = t.value("RN-ID");
            auto used = db->select("SELECT count(*) FROM rennen WHERE \"RN-ID\" = ?1", {{"", rn}});
            if (used && !used->rows.empty() && used->rows[0][0].toInt() == 0)
                deleteAgeGroupsOfEvent(*db, static_cast<int>(rn.toInt()));
        }
        return {};
    };
}

// ---- age groups ----

struct AgeGroupState {
    // The remembered age-group settings and numbers, shared by beforeInsert and afterInsert.
    TRecordData snapshot;
    Value titelZeilen;
    int nextCode = 1;
    int rnId = 0;
};

void attachAgeGroupRules(DmoMeet& meet, Table& kat) {
    auto state = std::make_shared<AgeGroupState>();
    Database* db = meet.dbMeeting();
    Table* renn = meet.table("TblRenn");
    // The RN-ID comes from the event cursor's current record when it has one. Otherwise it comes
    // from this cursor's current row, and 0 applies when neither has a record. nextCode is the
    // largest code of that event plus 1, so codes 1, 2 and 4 give 5, and an event with no groups
    // gives 1.
    kat.beforeInsert = [state, db, renn](Table& t) -> Status {
        state->snapshot.clear();
        state->snapshot.capture(
            t, "Geschlecht;MinJahr;MaxJahr;Finals;ForceFinal;Limite1;Limite2;Limite3;Finalzeit;TitelKurz;WinnerTitle");
        // Copied only from an existing current record; otherwise a null Value is written.
        state->titelZeilen = t.bookmark() != 0 ? t.value("TitelZeilen") : Value();
        state->rnId = renn && renn->bookmark() != 0 ? renn->asInt("RN-ID") : (t.bookmark() != 0 ? t.asInt("RN-ID") : 0);
        auto r = db->select("SELECT max(Code) FROM kategorie WHERE \"RN-ID\" = ?1", {{"", Value(state->rnId)}});
        state->nextCode =
            r && !r->rows.empty() && !r->rows[0][0].isNull() ? static_cast<int>(r->rows[0][0].toInt()) + 1 : 1;
        return {};
    };
    // RN-ID and Code are set first. The snapshot lists neither field, so writeTo cannot overwrite
    // them.
    kat.afterInsert = [state](Table& t) {
        t.setInt("RN-ID", state->rnId);
        t.setInt("Code", state->nextCode);
        state->snapshot.writeTo(t);
        t.setValue("TitelZeilen", state->titelZeilen);
    };
    addCalcFields(kat, {"Text", "CodeNrText"}, FieldType::String);
    // A null MaxJahr counts as 99 for the range text. Code 3 shows as "3.".
    addCalc(kat, [](Table& t) {
        t.setString("Text",
                    core::ageRangeText(t.asInt("MinJahr"), t.isNull("MaxJahr") ? 99 : t.asInt("MaxJahr"), true));
        t.setString("CodeNrText", std::to_string(t.asInt("Code")) + ".");
    });
    kat.refresh();
}

// ---- records ----

void attachRecordRules(Table& rek) {
    addCalcFields(rek, {"RTypName", "Bezeichnung"}, FieldType::String);
    addCalc(rek, [](Table& t) {
        t.setString("RTypName", core::recordTypeName(t.asString("RTyp"), ruleContext().recordTypes));
        const std::string first = t.asString("Vorname");
        // With an empty first name, the record shows the surname alone instead of a styled name.
        t.setString("Bezeichnung", first.empty()
                                       ? t.asString("Name")
                                       : core::swimmerName(t.asString("Name"), first, ruleContext().nameStyle));
    });
    rek.setDisplayText("Zeit", [](const Table& t) { return timeDisplay(t, "Zeit"); });
    rek.refresh();
}

// ---- entries ----

void attachEntryRules(DmoMeet& meet, Table& meld, const Database* base) {
    Database* db = meet.dbMeeting();
    Table* swimShow = meet.table("TblSwimShow");
    // The swimmer comes from the browse cursor. The key fields cannot wait for the insert trigger
    // (the file refuses a row without them), so they start here; the other defaults of a new entry
    // come from the list the trigger writes too.
    meld.onNewRecord = fillNewRowDefaults;
    // The swimmer is taken from the browse cursor only when it is on a record. The key fields
    // start as event 0, preliminaries and age group 0.
    meld.afterInsert = [swimShow](Table& t) {
        if (swimShow && swimShow->bookmark() != 0)
            t.setValue("SW-ID", swimShow->value("SW-ID"));
        t.setInt("Nummer", 0);
        t.setInt("RecType", core::stage::Prelim);
        t.setInt("KatCode", 0);
    };
    // A key used twice cannot be posted; the user is told the event number is not valid for this
    // swimmer (error class ErrRnNrNotValid).
    meld.beforePost = [db](Table& t) -> Status {
        // Only the first matching row is checked. For an insert, any match is a duplicate. For an
        // edit, a match is a duplicate only when its rowid differs from the cursor's bookmark, so
        // the row being edited does not count against itself.
        auto r = db->select(
            "SELECT rowid FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = ?3 AND "
            "KatCode = ?4",
            {{"", t.value("SW-ID")}, {"", t.value("Nummer")}, {"", t.value("RecType")}, {"", t.value("KatCode")}});
        if (r && !r->rows.empty() && (t.state() == Table::State::Insert || r->rows[0][0].toInt() != t.bookmark()))
            return makeError(core::text("M112"), "meldung", "M112");
        return {};
    };
    meld.setDisplayText("RiZeit", [](const Table& t) { return timeDisplay(t, "RiZeit"); });
    meld.setDisplayText("Zeit", [](const Table& t) { return timeDisplay(t, "Zeit"); });
    addCalcFields(meld, {"RennAsText", "KatAsText", "CodeAsText", "HeatLaneDisplay", "IstVmDisplay"},
                  FieldType::String);
    // The event and discipline rows behind the texts, read once per event until their table
    // changes: an import posts thousands of entries of the same few events.
    struct Cache {
        // The tableSerial values the maps were filled under; a different serial empties the
        // matching map before the next lookup.
        std::uint64_t events = 0, disciplines = 0;
        // Numbers not found in rennen are stored as nullopt too, so they are not queried again
        // until the events table changes.
        std::map<std::int64_t, std::optional<std::array<std::int64_t, 3>>> event; // DiszipID, MinAlter, MaxAlter
        std::map<std::int64_t, std::optional<core::DisciplineText>> discipline;
    };
    auto cache = std::make_shared<Cache>();
    addCalc(meld, [db, base, cache](Table& t) {
        // With no event, only RennAsText is cleared, and KatAsText is left as it is.
        if (t.isNull("Nummer") || t.asInt("Nummer") == 0) {
            t.setString("RennAsText", "");
        } else {
            if (const auto serial = db->tableSerial("rennen"); serial != cache->events) {
                cache->event.clear();
                cache->events = serial;
            }
            const std::int64_t number = t.asInt("Nummer");
            auto ev = cache->event.find(number);
            if (ev == cache->event.end()) {
                std::optional<std::array<std::int64_t, 3>> facts;
                auto r = db->select("SELECT DiszipID, MinAlter, MaxAlter FROM rennen WHERE Nummer = ?1",
                                    {{"", Value(number)}});
                if (r && !r->rows.empty())
                    facts = std::array<std::int64_t, 3>{r->rows[0][0].toInt(), r->rows[0][1].toInt(),
                                                        r->rows[0][2].toInt()};
                ev = cache->event.emplace(number, facts).first;
            }
            if (const auto& facts = ev->second) {
                // Without a base database the serial is 0, and disciplineById is asked with a null
                // base.
                if (const auto serial = base ? base->tableSerial("disziplin") : 0; serial != cache->disciplines) {
                    cache->discipline.clear();
                    cache->disciplines = serial;
                }
                auto d = cache->discipline.find((*facts)[0]);
                if (d == cache->discipline.end())
                    d = cache->discipline.emplace((*facts)[0], disciplineById(base, static_cast<int>((*facts)[0])))
                            .first;
                t.setString("RennAsText", d->second ? core::disciplineText(*d->second, ruleContext().distanceUnit)
                                                    : core::unknownDisciplineText());
                t.setString("KatAsText",
                            core::ageRangeText(static_cast<int>((*facts)[1]), static_cast<int>((*facts)[2]), false));
            } else {
                t.setString("RennAsText", core::unknownDisciplineText());
            }
        }
        t.setString("CodeAsText", core::statusLabel(t.asInt("SortCode")));
        // Unseeded entries keep heat -1 from the defaults and show nothing here. Heat 3, lane 5
        // shows as "3/5".
        if (!t.isNull("Lauf") && t.asInt("Lauf") >= 0 && !t.isNull("Nummer"))
            t.setString("HeatLaneDisplay", std::to_string(t.asInt("Lauf")) + "/" + std::to_string(t.asInt("Bahn")));
        t.setString("IstVmDisplay", t.asBool("IstVM") ? core::text("S52") : std::string());
    });
    meld.refresh();
}

// ---- club figures ----

void attachFiguresRules(Table& stat, Table& adr) {
    // adr is captured by reference, so the address cursor must outlive these handlers. Each of the
    // two fields gets a new address whose AD-ID is read before the post. A failed insert leaves
    // that field empty, and a failed post cancels the address.
    stat.afterInsert = [&adr](Table& t) {
        for (const char* field : {"KontaktAdr", "MSChefAdr"}) {
            if (!adr.insert())
                continue;
            const Value id = adr.value("AD-ID");
            if (adr.post())
                t.setValue(field, id);
            else
                adr.cancel();
        }
    };
    // The addresses posted in afterInsert are applied to the database only together with the
    // figures row; beforeCancel drops them.
    stat.beforePost = [&adr](Table&) -> Status { return adr.applyUpdates(); };
    stat.beforeCancel = [&adr](Table&) -> Status {
        adr.cancelUpdates();
        return {};
    };
    // Only linked addresses that locate finds are removed. A failed remove stops the delete with
    // its status, and the remaining address changes are applied before the row goes.
    stat.beforeDelete = [&adr](Table& t) -> Status {
        for (const char* field : {"KontaktAdr", "MSChefAdr"})
            if (!t.isNull(field) && adr.locate("AD-ID", {t.value(field)}))
                if (auto st = adr.remove(); !st)
                    return st;
        return adr.applyUpdates();
    };
}

// ---- combined events ----

void attachCombinedRules(Table& mk) {
    // MK-ID is one letter, the first character of the last MK-ID in the default order plus 1. A
    // last MK-ID of "C" gives "D", and an empty view or empty text gives "A".
    auto state = std::make_shared<TRecordData>();
    auto nextId = std::make_shared<std::string>();
    mk.beforeInsert = [state, nextId](Table& t) -> Status {
        state->clear();
        state->capture(t, "ZuschlagP;ZuschlagF;MinResults;KatRn;SumType;Titel1;Titel2;Titel3;Titel4;Titel5;Titel6;"
                          "Titel7;Titel8;Titel;Disq2FullDisq");
        auto last = TRecordData::lastValue(t, "MK-ID");
        const std::string s = last ? last->toText() : std::string();
        *nextId = s.empty() ? std::string("A") : std::string(1, static_cast<char>(s[0] + 1));
        return {};
    };
    mk.afterInsert = [state, nextId](Table& t) {
        state->writeTo(t);
        t.setString("MK-ID", *nextId);
    };
}

// ---- club teams ----

void attachClubTeamRules(Table& vm, const Database* base) {
    // New club teams get team 1, gender 0 and heat 0 from the shared default list when those
    // fields are empty.
    vm.onNewRecord = fillNewRowDefaults;
    addCalcFields(vm, {"GeschlDisplay", "Bezeichnung", "DisplayLaufBahn"}, FieldType::String);
    addCalc(vm, [base](Table& t) {
        t.setString("GeschlDisplay",
                    t.isNull("Geschlecht") ? std::string() : core::genderLetter(t.asInt("Geschlecht")));
        t.setString("Bezeichnung", clubLongName(base, t.asString("KlubAbk")) + " " + std::to_string(t.asInt("TeamNr")));
        const int lauf = t.asInt("Lauf"), bahn = t.asInt("Startbahn");
        // Heat 2, lane 4 shows as "2/4"; a 0 in either field shows nothing.
        t.setString("DisplayLaufBahn",
                    lauf == 0 || bahn == 0 ? std::string() : std::to_string(lauf) + "/" + std::to_string(bahn));
    });
    vm.refresh();
}

// ---- event browse cursor ----

void attachEventShowRules(Table& show, const Database* base) {
    addCalcFields(show, {"DisziplinAsText", "GeschlechtAsText", "KatAsText", "RennenAsText"}, FieldType::String);
    addCalc(show, [base](Table& t) {
        // With no discipline, none of the four texts is set.
        if (t.asInt("DiszipID") == 0)
            return;
        const std::string d = disciplineTextById(base, t.asInt("DiszipID"), ruleContext().distanceUnit);
        const std::string g = core::genderName(t.asInt("Geschlecht"));
        const std::string k =
            core::ageRangeText(t.asInt("MinAlter"), t.isNull("MaxAlter") ? 99 : t.asInt("MaxAlter"), false);
        t.setString("DisziplinAsText", d);
        t.setString("GeschlechtAsText", g);
        t.setString("KatAsText", k);
        t.setString("RennenAsText", d + " " + g + " " + k);
    });
    show.refresh();
}

} // namespace

// ---- shared cascades ----

// The records and their splits go with the age groups: that cascade is the delete triggers'.
Status deleteRecordsOfAgeGroup(Database& db, int rnId, int code) {
    // Only the rekord rows are deleted here; their splits go through the rekord delete trigger
    // when that trigger is installed.
    return db.exec("DELETE FROM rekord WHERE \"RN-ID\" = ?1 AND Code = ?2", {{"", Value(rnId)}, {"", Value(code)}});
}

Status deleteAgeGroupsOfEvent(Database& db, int rnId) {
    return db.exec("DELETE FROM kategorie WHERE \"RN-ID\" = ?1", {{"", Value(rnId)}});
}

bool findResultOfKey(Table& res, std::int64_t swId, int nummer, int recType, int katCode) {
    // For the preliminaries the age-group code is not part of the key, matching the entry delete
    // trigger, which also ignores KatCode for that stage.
    if (recType == core::stage::Prelim)
        return res.locate("SW-ID;Nummer;RecType", {Value(swId), Value(nummer), Value(recType)});
    return res.locate("SW-ID;Nummer;RecType;KatCode", {Value(swId), Value(nummer), Value(recType), Value(katCode)});
}

bool findResultOfEntry(Table& res, const Table& entry, bool create) {
    const std::int64_t swId = entry.value("SW-ID").toInt();
    const int nummer = entry.asInt("Nummer"), recType = entry.asInt("RecType"), katCode = entry.asInt("KatCode");
    if (findResultOfKey(res, swId, nummer, recType, katCode)) {
        // With create, a found record is put in edit state and the result of edit() is returned.
        if (create)
            return res.edit().ok();
        return true;
    }
    // When no record matches, false is returned unless create is set and the insert succeeds. Only
    // the four key fields of the new record are filled.
    if (!create || !res.insert())
        return false;
    res.setInt("SW-ID", swId);
    res.setInt("Nummer", nummer);
    res.setInt("RecType", recType);
    res.setInt("KatCode", katCode);
    return true;
}

void attachAddressRules(Table& adr) {
    // The next number is the larger of two values: the last AD-ID in the view plus 1, and the
    // largest stored AD-ID plus 1. A view ending at 7 with a stored maximum of 5 gives 8, and one
    // with a stored maximum of 9 gives 10.
    auto next = std::make_shared<std::int64_t>(1);
    adr.beforeInsert = [next](Table& t) -> Status {
        auto last = TRecordData::lastValue(t, "AD-ID");
        std::int64_t n = last && !last->isNull() ? last->toInt() + 1 : 1;
        // Pending inserts of a cached cursor join the view at its end, after the stored ones.
        auto stored = t.database().select("SELECT max(\"AD-ID\") FROM " + quoteIdent(t.name()));
        if (stored && !stored->rows.empty() && !stored->rows[0][0].isNull())
            n = std::max(n, stored->rows[0][0].toInt() + 1);
        *next = n;
        return {};
    };
    adr.afterInsert = [next](Table& t) { t.setInt("AD-ID", *next); };
}

void TSwimTableEvents::attach(Table& sw, const Database* base) {
    auto state = std::make_shared<TRecordData>();
    // Only when the current record is a relay team is its birth date copied as well. The new SW-ID
    // is the last one in the default order plus 1.
    sw.beforeInsert = [state](Table& t) -> Status {
        state->clear();
        const bool relay = t.bookmark() != 0 && t.asBool("IstStaffel");
        state->capture(t, relay ? "Geschlecht;Klubabk;IstStaffel;Birthdate" : "Geschlecht;Klubabk;IstStaffel");
        state->captureNext(t, "SW-ID", "");
        return {};
    };
    sw.onNewRecord = fillNewRowDefaults;
    sw.afterInsert = [state](Table& t) { state->writeTo(t); };
    addCalcFields(sw, {"Alter"}, FieldType::SmallInt);
    addCalcFields(
        sw,
        {"Bezeichnung", "AgeDisplay", "JgAgeDisplay", "JgDisplay", "BirthdateDisplay", "GeschlDisplay", "NameJgKlub"},
        FieldType::String);
    (void)base;
    addCalc(sw, [](Table& t) {
        // Rows without a name get no calculated values at all.
        if (t.asString("Name").empty())
            return;
        const RuleContext& ctx = ruleContext();
        const QDate birth = t.asDate("Birthdate");
        std::string jg;
        if (t.asBool("IstStaffel")) {
            // A relay's age comes from its birth year alone; without a valid birth date the
            // no-birth age applies.
            const int age = birth.isValid() ? core::relayAge(birth.year(), ctx.ageDate) : core::kNoBirthAge;
            t.setInt("Alter", age);
            t.setString("Bezeichnung", t.asString("Name"));
            // An age of 99 shows the first list item of text S7 instead of the number.
            const std::string ageText = age == 99 ? core::listItem(core::text("S7"), 1) : std::to_string(age);
            t.setString("AgeDisplay", ageText);
            t.setString("JgAgeDisplay", ageText);
            t.setString("JgDisplay", "");
            t.setString("BirthdateDisplay", "");
        } else {
            const int age = core::swimmerAge(birth, ctx.ageDate, ctx.ageRule);
            t.setInt("Alter", age);
            t.setString("Bezeichnung", core::swimmerName(t.asString("Name"), t.asString("Vorname"), ctx.nameStyle));
            if (birth.isValid()) {
                // jg holds the last two digits of the birth year and stays empty without a valid
                // birth date.
                jg = birth.toString("yy").toStdString();
                t.setString("BirthdateDisplay", birth.toString("dd.MM.yyyy").toStdString());
            } else {
                t.setString("BirthdateDisplay", "");
            }
            t.setString("JgDisplay", jg);
            t.setString("AgeDisplay", std::to_string(age));
            t.setString("JgAgeDisplay", jg);
        }
        if (!t.isNull("Geschlecht"))
            t.setString("GeschlDisplay", core::genderLetter(t.asInt("Geschlecht")));
        // A swimmer with Bezeichnung "X", jg "11" and club "ABC" gives "X, 11, ABC"; relays leave
        // out the jg part.
        std::string njk = t.asString("Bezeichnung");
        if (!t.asBool("IstStaffel"))
            njk += ", " + jg;
        njk += ", " + t.asString("KlubAbk");
        t.setString("NameJgKlub", njk);
    });
    sw.refresh();
}

void installMeetTableRules(DmoMeet& meet, DmoBase* baseModule, std::string_view component) {
    // Without a base module, base is null and the lookups that use it get null.
    const Database* base = baseModule ? baseModule->dbStamm() : nullptr;
    Table* t = meet.table(component);
    // A component the meet has no cursor for gets no rules.
    if (!t)
        return;
    if (component == "TblRenn")
        attachEventRules(meet, *t);
    else if (component == "TblKat")
        attachAgeGroupRules(meet, *t);
    else if (component == "TblRekord")
        attachRecordRules(*t);
    else if (component == "TblMeld")
        attachEntryRules(meet, *t, base);
    else if (component == "TblMeAdr")
        attachAddressRules(*t);
    else if (component == "TblStat") {
        // The figures rules need the address cursor; without it TblStat gets no rules.
        if (Table* a = meet.table("TblMeAdr"))
            attachFiguresRules(*t, *a);
    } else if (component == "TblMkStruc")
        attachCombinedRules(*t);
    else if (component == "TblVmTeam")
        attachClubTeamRules(*t, base);
    else if (component == "TblRennShow")
        attachEventShowRules(*t, base);
    else if (component == "TblSwim" || component == "TblSwimShow")
        TSwimTableEvents::attach(*t, base);
}

void installMeetRules(DmoMeet& meet, DmoBase* baseModule) {
    // Each name goes through installMeetTableRules and is skipped there when the meet has no such
    // cursor.
    for (const char* c : {"TblRenn", "TblKat", "TblRekord", "TblMeld", "TblMeAdr", "TblStat", "TblMkStruc", "TblVmTeam",
                          "TblRennShow", "TblSwim", "TblSwimShow"})
        installMeetTableRules(meet, baseModule, c);
}

void installBaseRules(DmoBase& baseModule) {
    Table* klub = baseModule.table("TblKlub");
    Table* adr = baseModule.table("TblAdr");
    // The address numbering is attached before the club handlers, which read the AD-ID it sets in
    // afterInsert.
    if (adr)
        attachAddressRules(*adr);
    if (klub && adr) {
        // The address is inserted but not posted here; its AD-ID, set by the address rules, is
        // linked at once.
        klub->afterInsert = [adr](Table& t) {
            // The official address is started with the club and posted together with it.
            if (!adr->insert())
                return;
            t.setValue("MainAdr", adr->value("AD-ID"));
        };
        klub->beforePost = [adr](Table& t) -> Status {
            // The club abbreviation is stored in upper case before the pending address changes are
            // applied.
            t.setString("KlubAbk", core::toUpperUtf8(t.asString("KlubAbk")));
            return adr->applyUpdates();
        };
        klub->beforeCancel = [adr](Table&) -> Status {
            adr->cancelUpdates();
            return {};
        };
        klub->beforeDelete = [adr](Table& t) -> Status {
            if (!t.isNull("MainAdr") && adr->locate("AD-ID", {t.value("MainAdr")}))
                if (auto st = adr->remove(); !st)
                    return st;
            return adr->applyUpdates();
        };
    }
    if (Table* d = baseModule.table("TblDiszip")) {
        auto next = std::make_shared<std::int64_t>(1);
        // The next discipline ID is the last ID in the default order plus 1, or 1 for an empty
        // table or a null value.
        d->beforeInsert = [next](Table& t) -> Status {
            auto last = TRecordData::lastValue(t, "ID", "");
            *next = last && !last->isNull() ? last->toInt() + 1 : 1;
            return {};
        };
        d->afterInsert = [next](Table& t) {
            t.setInt("ID", *next);
            t.setString("Bezeichnung", "");
            t.setInt("Faktor", 0);
        };
        addCalcFields(*d, {"BezAsText"}, FieldType::String);
        // The text is built from the row's own fields, with no lookup, using the current distance
        // unit.
        addCalc(*d, [](Table& t) {
            core::DisciplineText dt{t.asInt("Faktor"), t.asInt("Distanz"), t.asInt("Lage"), t.asString("Bezeichnung"),
                                    t.asInt("SSCHV")};
            t.setString("BezAsText", core::disciplineText(dt, ruleContext().distanceUnit));
        });
        d->refresh();
    }
    // The base swimmer register gets the same swimmer rules, with its own database as base.
    if (Table* s = baseModule.table("TblOrgSwim"))
        TSwimTableEvents::attach(*s, baseModule.dbStamm());
}

} // namespace wavelo::store
