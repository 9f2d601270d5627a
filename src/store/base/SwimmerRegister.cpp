/*
 * Keeps the swimmer records of the meet and base tables consistent. saveSwimmer normalizes and
 * checks a swimmer under edit before posting it. deleteMeetSwimmer removes a meet swimmer only
 * when no entry or live relay entry refers to it. copyBaseSwimmerToMeet and takeSwimmerByLicence
 * bring a base swimmer into the meet, and updateBaseFromMeet writes meet swimmers back to the base
 * in one transaction. sameIdentity treats the same NameJgKlub text with the same Geschlecht as the
 * same person, and a missing question callback counts as "no" or "cancel".
 */
#include "store/base/SwimmerRegister.h"

#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "store/data/DmoMeet.h"
#include "store/rules/Lookups.h"
#include "store/rules/TableRules.h"

#include <QString>

namespace wavelo::store {

namespace {

// For an age date in year Y and age 35 the relay is stored as born on January 1 of Y − 35.
QDate relayBirthdate(int age, const QDate& ageDate) { return QDate(ageDate.year() - age, 1, 1); }

bool sameIdentity(const Table& a, const Table& b) {
    return a.asString("NameJgKlub") == b.asString("NameJgKlub") && a.asInt("Geschlecht") == b.asInt("Geschlecht");
}

void copySwimmerFields(const Table& from, Table& to) {
    to.setBool("IstStaffel", false);
    // Only these six fields and IstStaffel are copied; Nation and SW-ID of the target stay as they
    // were.
    for (const char* f : {"LizNum", "Name", "Vorname", "Birthdate", "KlubAbk", "Geschlecht"})
        to.setValue(f, from.value(f));
}

// Without a yesNo callback every question is answered "no".
bool yes(const SwimmerQuestions& ask, const std::string& q) { return ask.yesNo && ask.yesNo(q); }

} // namespace

Status saveSwimmer(Table& sw, const Database* base, const QDate& ageDate, const SwimmerSaveOptions& opt) {
    if (sw.state() != Table::State::Edit && sw.state() != Table::State::Insert)
        return makeError("the swimmer is not being edited", "schwimmer");
    const std::string club = core::toUpperUtf8(core::trim(sw.asString("KlubAbk")));
    sw.setString("KlubAbk", club);
    const bool clubKnown = !club.empty() && clubLongName(base, club) != "??";
    if (!club.empty() && !clubKnown)
        return Error{core::text("M138"), "schwimmer KlubAbk '" + club + "'", "M138"};
    const std::string clubNationText = clubKnown ? clubNation(base, club) : std::string();
    if (sw.asBool("IstStaffel")) {
        std::string ageText;
        // Dashes are removed and the text is trimmed, so "-35-" gives 35. With empty text and a
        // valid stored birthdate the year difference keeps the old age; any other text gives 99.
        for (char c : opt.relayAgeText)
            if (c != '-')
                ageText += c;
        ageText = core::trim(ageText);
        int age = 99;
        if (!ageText.empty() && ageText.find_first_not_of("0123456789") == std::string::npos && ageText.size() < 5)
            age = std::stoi(ageText);
        else if (opt.relayAgeText.empty() && sw.asDate("Birthdate").isValid())
            age = ageDate.year() - sw.asDate("Birthdate").year(); // age not retyped: keep it
        // Relays keep no licence or first name. An empty name becomes the club's short name, and
        // the nation is always the club's, empty when the club is unknown.
        sw.setString("LizNum", "");
        sw.setDate("Birthdate", relayBirthdate(age, ageDate));
        sw.setString("Vorname", "");
        if (core::trim(sw.asString("Name")).empty() && clubKnown)
            sw.setString("Name", clubShortName(base, club));
        sw.setString("Nation", clubNationText);
    } else {
        // Geschlecht 2 is stored as 1 for individual swimmers.
        if (sw.asInt("Geschlecht") == 2)
            sw.setInt("Geschlecht", 1);
        const std::string lic = core::trim(sw.asString("LizNum"));
        if (!lic.empty()) {
            // The licence must be unique in this swimmer's own table, apart from this record's
            // SW-ID; only a query that succeeds and returns a row refuses it.
            auto r = sw.database().select("SELECT \"SW-ID\" FROM " + quoteIdent(sw.name()) +
                                              " WHERE LizNum = ?1 AND \"SW-ID\" <> ?2",
                                          {{"", Value(lic)}, {"", sw.value("SW-ID")}});
            if (r && !r->rows.empty())
                return Error{core::text("M137"), "schwimmer LizNum '" + lic + "'", "M137"};
        }
        if (core::trim(sw.asString("Nation")).empty() && !clubNationText.empty())
            sw.setString("Nation", clubNationText);
        // yearOnly keeps only the year, as January 1.
        if (opt.yearOnly && sw.asDate("Birthdate").isValid()) {
            const QDate d = sw.asDate("Birthdate");
            sw.setDate("Birthdate", QDate(d.year(), 1, 1));
        }
    }
    // The state is read before post, which ends the insert; G15 reports a failed insert and G16 a
    // failed edit, with the post's text appended.
    const bool inserting = sw.state() == Table::State::Insert;
    if (auto st = sw.post(); !st) {
        const char* id = inserting ? "G15" : "G16";
        return Error{core::text(id) + " " + st.error().text(), st.error().where, id};
    }
    return {};
}

Status deleteMeetSwimmer(DmoMeet& meet, Table& sw, const std::function<bool(const std::string&)>& confirm) {
    Database& db = *meet.dbMeeting();
    const Value id = sw.value("SW-ID");
    const std::string where = "schwimmer SW-ID " + id.toText();
    auto entries = db.select("SELECT count(*) FROM meldung WHERE \"SW-ID\" = ?1", {{"", id}});
    if (!entries)
        return entries.error();
    // Any entry of the swimmer in meldung blocks the deletion.
    if (entries->rows[0][0].toInt() > 0)
        return Error{core::text("G17"), where + ": the swimmer has entries", "G17"};
    std::string legs;
    // Builds "SwID01 = ?1 OR … OR SwID10 = ?1"; the tenth column has no leading zero.
    for (int i = 1; i <= 10; ++i)
        legs += std::string(i > 1 ? " OR " : "") + "SwID" + (i < 10 ? "0" : "") + std::to_string(i) + " = ?1";
    auto legRows = db.select("SELECT \"SW-ID\", Nummer, RecType, KatCode FROM resultate WHERE " + legs, {{"", id}});
    if (!legRows)
        return legRows.error();
    Table meld(db, "meldung");
    Table res(db, "resultate");
    if (auto st = meld.open(); !st)
        return st;
    if (auto st = res.open(); !st)
        return st;
    std::vector<std::vector<Value>> stale;
    for (const auto& r : legRows->rows) {
        const int rec = static_cast<int>(r[2].toInt());
        // Results of RecType 99 are matched to entries without KatCode, all others with KatCode. A
        // result whose entry still exists blocks the deletion; the others are collected as stale.
        const bool entryExists = rec == 99 ? meld.locate("SW-ID;Nummer;RecType", {r[0], r[1], r[2]})
                                           : meld.locate("SW-ID;Nummer;RecType;KatCode", {r[0], r[1], r[2], r[3]});
        if (entryExists)
            return Error{core::text("G17"), where + ": the swimmer swims in a relay of event " + r[1].toText(), "G17"};
        stale.push_back(r);
    }
    // The question comes only after every check. Without a callback the deletion goes ahead
    // unasked, and declining returns a "cancelled" error with an empty id.
    if (confirm && !confirm(sw.asString("NameJgKlub") + "\n" + core::text("M139")))
        return Error{"cancelled", where, ""};
    // The relay's entry is gone: its result record is stale and goes with the swimmer.
    for (const auto& r : stale)
        if (res.locate("SW-ID;Nummer;RecType;KatCode", {r[0], r[1], r[2], r[3]}))
            if (auto st = res.remove(); !st)
                return st;
    if (auto st = sw.remove(); !st)
        return Error{core::text("G17") + " " + st.error().text(), where, "G17"};
    return {};
}

Outcome<bool> copyBaseSwimmerToMeet(const Table& bs, Table& ms, const SwimmerQuestions& ask) {
    const std::string lic = core::trim(bs.asString("LizNum"));
    bool found = false;
    // A licence match with the same identity needs no write. A different identity asks M216: "no"
    // returns false with nothing written, and "yes" overwrites that meet record.
    if (!lic.empty() && ms.locate("LizNum", {Value(lic)})) {
        if (sameIdentity(ms, bs))
            return true;
        if (!yes(ask, core::textFmt("M216", ms.asString("NameJgKlub"), bs.asString("NameJgKlub"))))
            return false;
        found = true;
    }
    // Without a licence match the five fields must all be equal; a match is edited, otherwise a
    // new meet swimmer is inserted.
    if (!found)
        found = ms.locate("KlubAbk;Name;Vorname;Birthdate;Geschlecht",
                          {bs.value("KlubAbk"), bs.value("Name"), bs.value("Vorname"), bs.value("Birthdate"),
                           bs.value("Geschlecht")});
    if (auto st = found ? ms.edit() : ms.insert(); !st)
        return st.error();
    copySwimmerFields(bs, ms);
    if (auto st = ms.post(); !st) {
        ms.cancel();
        return st.error();
    }
    return true;
}

Outcome<std::optional<std::int64_t>> takeSwimmerByLicence(const std::string& textIn, Table& ms, Table& bs,
                                                          const SwimmerQuestions& ask) {
    // Only text starting with '.' is a licence request, e.g. ".12345" looks up "12345". Anything
    // else gives an empty result, not an error.
    if (textIn.empty() || textIn[0] != '.')
        return std::optional<std::int64_t>{};
    const std::string lic = core::trim(textIn.substr(1));
    if (lic.empty())
        return std::optional<std::int64_t>{};
    // The meet is searched first, and the base only when the meet has no such licence.
    if (ms.locate("LizNum", {Value(lic)}))
        return std::optional<std::int64_t>{ms.value("SW-ID").toInt()};
    if (!bs.locate("LizNum", {Value(lic)}))
        return std::optional<std::int64_t>{};
    auto taken = copyBaseSwimmerToMeet(bs, ms, ask);
    if (!taken)
        return taken.error();
    // A declined copy gives an empty result; the meet swimmer's SW-ID is returned only after a
    // copy was posted.
    if (!*taken)
        return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>{ms.value("SW-ID").toInt()};
}

Outcome<UpdateReport> updateBaseFromMeet(Table& ms, Table& bs, const Database* base, const SwimmerQuestions& ask) {
    UpdateReport rep;
    if (ask.status)
        ask.status(core::text("M219"));
    Transaction tx(bs.database());
    if (!tx.status())
        return tx.status().error();
    int n = 0;
    // Relays and swimmers without a licence are passed over; status is reported on every tenth
    // meet record.
    for (bool more = ms.first(); more && !rep.cancelled; more = ms.next()) {
        if (++n % 10 == 0 && ask.status)
            ask.status(core::textFmt("G99", n));
        const std::string lic = core::trim(ms.asString("LizNum"));
        if (ms.asBool("IstStaffel") || lic.empty())
            continue;
        const bool found = bs.locate("LizNum", {Value(lic)});
        if (found && !sameIdentity(bs, ms)) {
            // Without a yesNoCancel callback a conflicting identity counts as Cancel and ends the
            // walk.
            const Reply r =
                ask.yesNoCancel
                    ? ask.yesNoCancel(core::textFmt("M218", bs.asString("NameJgKlub"), ms.asString("NameJgKlub")))
                    : Reply::Cancel;
            // Cancel stops the walk, but the records written so far are still committed below.
            if (r == Reply::Cancel) {
                rep.cancelled = true;
                break;
            }
            if (r == Reply::No) {
                ++rep.skipped;
                continue;
            }
        }
        if (auto st = found ? bs.edit() : bs.insert(); !st)
            return st.error();
        copySwimmerFields(ms, bs);
        // The meet's nation wins; when it is blank the club's nation from the base is used.
        std::string nation = ms.asString("Nation");
        if (core::trim(nation).empty())
            nation = clubNation(base, ms.asString("KlubAbk"));
        bs.setString("Nation", nation);
        // A failed post returns before the commit, so none of this run's writes are committed.
        if (auto st = bs.post(); !st) {
            bs.cancel();
            return Error{st.error().message, "swimmer " + ms.asString("NameJgKlub") + ": " + st.error().where, ""};
        }
        ++(found ? rep.updated : rep.added);
    }
    if (auto st = tx.commit(); !st)
        return st.error();
    return rep;
}

Outcome<std::int64_t> findOrAddSwimmer(Table& sw, const SwimmerKey& key, FindOrAddCounters& c) {
    // The search relies on the "Vereine" index order; any other active index is refused.
    if (!equalsNoCase(sw.activeIndex().name, "Vereine"))
        return makeError("Wrong index for this method!", "schwimmer");
    bool found = false;
    // The index folds case, so rows that differ from the key only in case lie among the exact ones
    // in any order: the walk passes over them and stops only where the folded key changes.
    const auto folded = [](const std::string& a, const std::string& b) {
        return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) == 0;
    };
    if (sw.findNearest({Value(key.klubAbk), Value(key.name), Value(key.vorname)})) {
        for (; !sw.eof(); sw.next()) {
            const std::string club = sw.asString("KlubAbk"), name = sw.asString("Name"), first = sw.asString("Vorname");
            if (!folded(club, key.klubAbk) || !folded(name, key.name) || !folded(first, key.vorname))
                break;
            if (club != key.klubAbk || name != key.name || first != key.vorname)
                continue;
            const QDate b = sw.asDate("Birthdate");
            // A match also needs the same gender, the same relay flag and the same birth year,
            // with an invalid date counting as year 0. A key without a birthdate therefore matches
            // only records without one, and 1990 matches any date in 1990.
            if (sw.asInt("Geschlecht") == key.gender && sw.asBool("IstStaffel") == key.relay &&
                (b.isValid() ? b.year() : 0) == (key.birthdate.isValid() ? key.birthdate.year() : 0)) {
                found = true;
                break;
            }
        }
    }
    // A found record keeps its stored fields and only gets the licence below; a new record takes
    // every field from the key.
    if (found) {
        if (auto st = sw.edit(); !st)
            return st.error();
        ++(key.relay ? c.updatedRelays : c.updatedIndividuals);
    } else {
        if (auto st = sw.insert(); !st)
            return st.error();
        sw.setString("Name", key.name);
        sw.setString("Vorname", key.vorname);
        sw.setString("KlubAbk", key.klubAbk);
        sw.setString("Nation", key.nation);
        sw.setInt("Geschlecht", key.gender);
        sw.setDate("Birthdate", key.birthdate);
        sw.setBool("IstStaffel", key.relay);
        ++(key.relay ? c.newRelays : c.newIndividuals);
    }
    // The key's licence always overwrites the stored one, even when it is empty.
    sw.setString("LizNum", key.lizNum);
    if (auto st = sw.post(); !st) {
        sw.cancel();
        return st.error();
    }
    // The SW-ID of the posted record is the result for both found and new swimmers.
    return sw.value("SW-ID").toInt();
}

} // namespace wavelo::store
