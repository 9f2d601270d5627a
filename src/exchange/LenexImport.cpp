/*
 * Imports a parsed Lenex document into the open meet and its base data inside one transaction on
 * each database, which are rolled back on any failure or cancel. `run` drives the sequence: it may
 * create the events from the file, checks the file's events against the meet's, works out which
 * clubs to take, then imports each ticked club with its swimmers, relays, entries and results, and
 * finally recomputes the points of the imported results. Swimmer, entry and detail rows go through
 * a `meet::ImportWriter` that `run` owns and exposes as `m_writer` only while it runs. The state
 * shared between the steps lives in members: `m_skip` holds the events that are not imported,
 * `m_persons` maps a file's athlete id to a swimmer id for relay legs, `m_filePoints` maps a
 * written row to the file's points, and `m_clubNation` holds the current club's nation.
 */
#include "exchange/LenexImport.h"
#include "meet/Points.h"

#include "exchange/ContactFields.h"

#include "core/Prompter.h"
#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/TVelMask.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/EventStructure.h"
#include "meet/ImportWriter.h"
#include "store/base/BaseData.h"
#include "store/base/SwimmerRegister.h"
#include "store/data/DmoBase.h"
#include "store/data/DmoMeet.h"
#include "store/engine/Database.h"
#include "store/engine/Table.h"
#include "store/lifecycle/MeetStore.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QTime>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace wavelo::exchange {

using store::Param;
using store::Value;

namespace {
// An unnamed parameter, so it binds by position to the `?1`, `?2` markers of the queries below.
Param p(Value v) { return Param{"", std::move(v)}; }

// Calls `fn` on each item of `parent`'s collection of `collectionKind`. A null parent or a missing
// collection yields no calls, and null items or items of a kind other than the collection's item
// kind are passed over.
template <typename Fn> void forEachItem(const TLnxAbstractObject* parent, int collectionKind, Fn fn) {
    auto* c = parent ? parent->findCollection(collectionKind) : nullptr;
    if (!c)
        return;
    for (std::size_t i = 0; i < c->count(); ++i)
        if (auto* o = c->item(i); o && o->kind() == c->itemKind())
            fn(o);
}

// Any sex other than "M" or "F", the empty text included, counts as mixed.
int genderOf(const std::string& sex) { return sex == "M" ? core::Men : sex == "F" ? core::Women : core::Mixed; }

// "XX" (other) is the free discipline.
int strokeOf(const std::string& str) {
    // The position in this list is the stroke number: "FR" is 0 and "IM" is 4.
    static const char* const codes[] = {"FR", "BU", "BA", "BR", "IM"};
    for (int i = 0; i < 5; ++i)
        if (str == codes[i])
            return i;
    return core::FreeDiscipline;
}

// "50m Brust Beine Frauen" → "50m Brust Beine": files name a style per event, gender included.
std::string disciplineNameWithoutGender(std::string name) {
    name = core::trim(name);
    static const char* const genders[] = {"frauen", "männer",  "damen",  "herren", "weiblich", "männlich",
                                          "women",  "men",     "female", "male",   "girls",    "boys",
                                          "mixed",  "mädchen", "jungen", "mix",    "ladies",   "gents"};
    // Only the last word is tested, compared in lower case, so "50m Freestyle Men" loses "Men"
    // while "Men's 50m Free" keeps every word.
    const auto space = name.find_last_of(' ');
    if (space != std::string::npos) {
        const std::string last = core::toLowerUtf8(name.substr(space + 1));
        for (const char* g : genders)
            if (last == g)
                return core::trim(name.substr(0, space));
    }
    return name;
}

// Finds the factor index whose relay has `legs` swimmers. When no factor matches, it falls back to
// 0, so an unknown leg count reads as factor 0.
int factorOfLegs(int legs) {
    for (int i = 0; i < core::kFactorCount; ++i)
        if (core::relaySwimmers(i) == legs)
            return i;
    return 0;
}

// `fromRawData` does not copy the bytes, so the check reads `s` in place; only the decoder's error
// flag decides the result.
bool validUtf8(const std::string& s) {
    const QByteArray bytes = QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size()));
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString text = dec.decode(bytes); // the decoder works when its result is taken
    return !dec.hasError();
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). For example, "Müller" is 7
// bytes but 6 characters.
std::size_t charCount(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// `text` for a field of `size` characters. An import never changes a name without a word: bytes
// that are not UTF-8 (they become U+FFFD) and a cut to the field's size are warnings naming the
// element and its line.
std::string fieldText(const std::string& text, std::size_t size, const TLnxAbstractElement& e, const char* field,
                      std::vector<std::string>& warnings) {
    const std::string place = "Line " + std::to_string(e.line()) + ": " + e.tag() + " " + field;
    std::string out = text;
    // Invalid bytes are replaced before the length is measured. Otherwise the cut could split a
    // broken sequence and leave the result still invalid.
    if (!validUtf8(out)) {
        out = QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size())).toStdString();
        warnings.push_back(place + " holds bytes that are not UTF-8; they were replaced by \xEF\xBF\xBD: \"" +
                           cutChars(out, 40) + (charCount(out) > 40 ? "..." : "") + "\"");
    }
    // Example: a 75-character club name in a 60-character field gets a warning that gives 75 and
    // the kept 60-character text.
    if (const std::size_t n = charCount(out); n > size) {
        out = cutChars(out, size);
        warnings.push_back(place + " of " + std::to_string(n) + " characters cut to " + std::to_string(size) + ": \"" +
                           out + "\"");
    }
    return out;
}

// Guards one database's transaction. If `begin` succeeded and `commit` was never called, the
// destructor rolls back, so every early `return` in `run` undoes what was written so far.
struct Rollback {
    store::Database* db;
    bool open = false;
    explicit Rollback(store::Database* d) : db(d) {}
    Status begin() {
        auto st = db->begin();
        open = st.ok();
        return st;
    }
    Status commit() {
        // The flag is cleared before the commit, so the destructor never issues a rollback after a
        // commit has been tried.
        open = false;
        return db->commit();
    }
    ~Rollback() {
        if (open)
            db->rollback();
    }
};
} // namespace

std::string LenexImport::properCase(const std::string& text) { return core::capitalizeName(text); }

Status LenexImport::checkEvents(TLenex& doc, const LenexImportOptions& options, std::vector<std::string>& log) {
    // The skip set is rebuilt on every check, so events skipped by an earlier file do not carry
    // over.
    m_skip.clear();
    store::Database& meet = *m_store.meet().dbMeeting();
    const store::Database* base = m_store.base().dbStamm();
    Status result;
    forEachItem(doc.competition(), lnx::PERIODS, [&](TLnxObject* period) {
        forEachItem(period, lnx::EVENTS, [&](TLnxObject* ev) {
            // Once one event has failed, the remaining callbacks do nothing, because `forEachItem`
            // cannot stop early.
            if (!result.ok())
                return;
            std::string type = ev->text(lnx::TYPE);
            // Only timed-final and preliminary events are compared; later rounds reuse an event
            // number that is already checked.
            if (type != "TIM" && type != "PRE")
                return;
            int num = ev->integer(lnx::NUM);
            auto rn = meet.select("SELECT DiszipID, Geschlecht FROM rennen WHERE Nummer = ?1", {p(num)});
            // An event that is missing from the meet does not stop the import: its id goes into
            // `m_skip`, and its entries and results are later counted as skipped.
            if (!rn || rn->rows.empty()) {
                log.push_back(core::textFmt("M171", std::to_string(num)) + " " + core::text("M302"));
                m_skip.insert(ev->id());
                return;
            }
            int disc = static_cast<int>(rn->rows[0][0].toInt());
            int gender = static_cast<int>(rn->rows[0][1].toInt());
            auto d = base->select("SELECT Faktor, Distanz, Lage FROM disziplin WHERE ID = ?1", {p(disc)});
            // If the discipline row is missing, distance -1 and stroke -1 keep the comparison
            // below from ever matching by accident.
            int factor = 0, distance = -1, stroke = -1;
            if (d && !d->rows.empty()) {
                factor = static_cast<int>(d->rows[0][0].toInt());
                distance = static_cast<int>(d->rows[0][1].toInt());
                stroke = static_cast<int>(d->rows[0][2].toInt());
            }
            int fileFactor = factorOfLegs(std::max(1, ev->integer(lnx::DISCNT)));
            // A relay in one place and an individual event in the other cannot be reconciled, so
            // this is a hard error and no question is asked.
            if ((factor == 0) != (fileFactor == 0)) {
                result = makeError(core::textFmt("M299", std::to_string(num)), "event " + std::to_string(num), "M299");
                return;
            }
            // All four properties must agree: relay factor, gender, distance in metres and stroke.
            bool same = factor == fileFactor && gender == genderOf(ev->text(lnx::SEX)) &&
                        core::distanceMeters(distance) == ev->integer(lnx::DIS) &&
                        stroke == strokeOf(ev->text(lnx::STR));
            if (same)
                return;
            // Negative distance and stroke are clamped to 0 only to build the readable question
            // text.
            core::DisciplineText dt{factor, std::max(distance, 0), std::max(stroke, 0), {}, 0};
            std::string question =
                core::textFmt("M276", std::to_string(num), core::disciplineText(dt) + " " + core::genderName(gender));
            // Without an `ask` callback, a differing event is only logged and the import goes on.
            // A "no" answer aborts the whole import.
            if (options.ask && !options.ask->askYesNo(question)) {
                result = makeError(question, "event " + std::to_string(num), "M276");
                return;
            }
            log.push_back(question);
        });
    });
    return result;
}

std::vector<LenexClubChoice> LenexImport::clubList(TLenex& doc, const LenexImportOptions& options) {
    std::vector<LenexClubChoice> out;
    // Clubs count only when they carry entries, or results too if results are read as entries.
    const std::uint8_t wanted = lnxflag::IndivEntries | lnxflag::RelayEntries |
                                (options.resultsAsEntries ? lnxflag::IndivResults | lnxflag::RelayResults : 0);
    core::TVelMask mask(options.clubMask);
    const store::Database* base = m_store.base().dbStamm();
    std::set<std::string> used;
    forEachItem(doc.competition(), lnx::CLUBS, [&](TLnxObject* club) {
        if (!(club->flags() & wanted))
            return;
        LenexClubChoice c;
        c.club = club;
        c.name = club->text(lnx::NAME);
        c.fileCode = club->text(lnx::CODE);
        c.code = c.fileCode;
        // A club without a code in the file borrows the code of the base-data club that has
        // exactly the same 60-character name.
        if (c.code.empty()) {
            auto r = base->select("SELECT KlubAbk FROM klub WHERE Name60 = ?1", {p(c.name)});
            if (r && !r->rows.empty())
                c.code = r->rows[0][0].toText();
        }
        // An empty mask ticks every club. Otherwise the mask may match either the code or the
        // name.
        c.ticked = mask.isEmpty() || mask.matches(c.code) || mask.matches(c.name);
        out.push_back(std::move(c));
    });
    // A stable sort keeps the file's order for clubs with the same name.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    if (options.assignMissingCodes) {
        // A made code must not meet another club's code, whatever its case.
        auto upper = [](std::string v) {
            for (char& ch : v)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            return v;
        };
        // Every existing code is reserved before any code is made, so a made code cannot take a
        // code another club in the file already uses.
        for (auto& c : out)
            used.insert(upper(c.code));
        auto taken = [&](const std::string& code) {
            if (used.count(upper(code)))
                return true;
            // The base data is checked too, in upper case on both sides, so "abc" clashes with a
            // stored "ABC".
            auto r = base->select("SELECT 1 FROM klub WHERE upper(KlubAbk) = ?1", {p(upper(code))});
            return r && !r->rows.empty();
        };
        for (auto& c : out) {
            if (!c.code.empty())
                continue;
            // Letters and digits of the name, upper case, made unique with a number.
            std::string stem;
            // The stem is at most 6 upper-case letters and digits of the folded name. A name with
            // none of them becomes "CLUB".
            for (char ch : core::foldName(c.name))
                if (std::isalnum(static_cast<unsigned char>(ch)) && stem.size() < 6)
                    stem += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (stem.empty())
                stem = "CLUB";
            std::string code = stem;
            // Collisions take a number suffix while the code stays at 6 characters. With stem
            // "SWIMTE", the tries are "SWIMTE", "SWIMT2", "SWIMT3", and at 10 the stem is cut to 4
            // characters, giving "SWIM10".
            for (int n = 2; taken(code); ++n)
                code = stem.substr(0, 6 - std::to_string(n).size()) + std::to_string(n);
            used.insert(upper(code));
            c.code = code;
        }
    }
    return out;
}

Status LenexImport::createEvents(TLenex& doc, bool withAgeGroups, LenexImportReport& report) {
    store::Database& meet = *m_store.meet().dbMeeting();
    // Events are created only in an empty meet. A meet that already has events, or a failed count,
    // leaves everything as it is and reports success.
    auto any = meet.select("SELECT COUNT(*) FROM rennen");
    if (!any || any->rows.empty() || any->rows[0][0].toInt() > 0)
        return Status::success();
    meet::EventStructure structure(m_store);
    store::Database& base = *m_store.base().dbStamm();
    Status result;
    int periodNo = 0;
    forEachItem(doc.competition(), lnx::PERIODS, [&](TLnxObject* period) {
        if (!result.ok())
            return;
        ++periodNo;
        // A period without a positive number takes its position in the file: the third period
        // becomes 3.
        int number = period->integer(lnx::NUM) > 0 ? period->integer(lnx::NUM) : periodNo;
        std::string t = period->text(lnx::TIME);
        // A four-character time such as "0930" is split into hours "09" and minutes "30". Any
        // other length leaves the time null.
        QTime time = t.size() == 4 ? QTime(parseLnxInt(t.substr(0, 2)), parseLnxInt(t.substr(2, 2))) : QTime();
        auto exists = meet.select("SELECT 1 FROM abschnitte WHERE Nummer = ?1", {p(number)});
        // An existing period is reused. The events below still name it by `number`.
        if (exists && exists->rows.empty())
            if (auto st = structure.addPeriod(number, period->date(lnx::DATE), time); !st)
                result = st;
        forEachItem(period, lnx::EVENTS, [&](TLnxObject* ev) {
            if (!result.ok())
                return;
            int num = ev->integer(lnx::NUM);
            auto dup = meet.select("SELECT 1 FROM rennen WHERE Nummer = ?1", {p(num)});
            // A later round of an event already made (a final under the heats' number) is a stage of it.
            const std::string round = ev->text(lnx::TYPE);
            // A final or semi-final under a number that already exists is another round of that
            // event, so it is passed over silently. A repeated TIM or PRE number is reported
            // below.
            if (num >= 1 && dup && !dup->rows.empty() && round != "TIM" && round != "PRE")
                return;
            if (num < 1 || (dup && !dup->rows.empty())) {
                report.warnings.push_back("Line " + std::to_string(ev->line()) + ": event " + std::to_string(num) +
                                          " not created (number missing or used twice)");
                return;
            }
            int factor = factorOfLegs(std::max(1, ev->integer(lnx::DISCNT)));
            int distance = core::distanceIndexOf(ev->integer(lnx::DIS));
            int stroke = strokeOf(ev->text(lnx::STR));
            // A distance outside the catalogue stops only this event, with a warning.
            if (distance < 0) {
                report.warnings.push_back("Line " + std::to_string(ev->line()) + ": event " + std::to_string(num) +
                                          ": distance " + ev->text(lnx::DIS) + " not known, event not created");
                return;
            }
            // A style outside the catalogue (kick, a skill event) keeps the file's name as a
            // discipline of its own; one discipline serves the women's and the men's event.
            // A name longer than the discipline's field is cut with a warning (the same cut finds
            // the discipline again), rather than stopping the whole import.
            std::string styleName =
                stroke == core::FreeDiscipline ? disciplineNameWithoutGender(ev->text(lnx::NAME)) : std::string();
            if (!styleName.empty())
                if (const store::FieldDef* f = m_store.base().tblDiszip().def().field("Bezeichnung"))
                    styleName = fieldText(styleName, static_cast<std::size_t>(f->size), *ev, "NAME", report.warnings);
            // Catalogue strokes are found by factor, distance and stroke. Free disciplines are
            // found by their name with the gender stripped, so the women's and the men's event
            // share one discipline.
            auto d = styleName.empty()
                         ? base.select("SELECT ID FROM disziplin WHERE Faktor = ?1 AND Distanz = ?2 AND Lage = ?3 "
                                       "ORDER BY ID",
                                       {p(factor), p(distance), p(stroke)})
                         : base.select("SELECT ID FROM disziplin WHERE Faktor = ?1 AND Distanz = ?2 AND "
                                       "Bezeichnung = ?3 ORDER BY ID",
                                       {p(factor), p(distance), p(styleName)});
            // Taking the lowest matching ID makes the choice stable when duplicates exist.
            int disc = 0;
            if (d && !d->rows.empty())
                disc = static_cast<int>(d->rows[0][0].toInt());
            else {
                // The discipline table is refreshed before a user discipline is added, so the
                // insert works on current rows.
                m_store.base().tblDiszip().refresh();
                auto added = store::addUserDiscipline(m_store.base(), factor, distance, stroke, styleName);
                if (!added) {
                    result = added.error();
                    return;
                }
                disc = added.value();
            }
            meet::NewEvent ne;
            ne.number = num;
            ne.disciplineId = disc;
            ne.gender = genderOf(ev->text(lnx::SEX));
            ne.period = number;
            if (withAgeGroups) {
                // The dialect bounds a CAT by years of birth; the meet keeps ages.
                const int year = doc.meetYear() ? doc.meetYear() : QDate::currentDate().year();
                forEachItem(ev, lnx::CATS, [&](TLnxObject* cat) {
                    const int oldest = cat->integer(lnx::MIN), youngest = cat->integer(lnx::MAX);
                    // MIN is the oldest year of birth and MAX the youngest. With year 2020, MIN
                    // 2006 and MAX 2008 the range is ages 12 to 14. A bound of 0 is open: 0 for
                    // the lowest age, 99 for the highest.
                    const int lo = youngest > 0 ? std::clamp(year - youngest, 0, 99) : 0;
                    const int hi = oldest > 0 ? std::clamp(year - oldest, 0, 99) : 99;
                    // The range is ordered whatever order the bounds came in, and a CAT repeating
                    // a range adds no second age group.
                    const std::pair<int, int> range{std::min(lo, hi), std::max(lo, hi)};
                    if (std::find(ne.ages.begin(), ne.ages.end(), range) == ne.ages.end())
                        ne.ages.push_back(range);
                });
            }
            auto r = structure.addEvent(ne);
            if (!r)
                result = r.error();
            else
                ++report.eventsCreated;
        });
    });
    return result;
}

Outcome<LenexImportReport> LenexImport::run(TLenex& doc, const LenexImportOptions& options) {
    LenexImportReport report;
    // A document with parse errors is refused as a whole; its warnings, however, are carried into
    // the report.
    if (!doc.errors().empty())
        return makeError(core::textFmt("S43", joinLines(doc.errors())), doc.fileName(), "S43");
    if (!doc.competition() && !doc.selectCompetition(0))
        return makeError("No competition in the file", doc.fileName());
    report.warnings = doc.warnings();
    store::Database* meetDb = m_store.meet().dbMeeting();
    store::Database* baseDb = m_store.base().dbStamm();
    if (!meetDb || !baseDb)
        return makeError("No meet is open");

    // The base database is begun before the meet database. Both stay open until the very end, so
    // clubs, disciplines and meet rows succeed or fail together.
    Rollback meetTx(meetDb), baseTx(baseDb);
    if (auto st = baseTx.begin(); !st)
        return st.error();
    if (auto st = meetTx.begin(); !st)
        return st.error();

    // Events are created before the check, so a fresh meet compares the file's events with the
    // ones just made from it.
    if (options.createEvents)
        if (auto st = createEvents(doc, options.createAgeGroups, report); !st)
            return st.error();
    if (auto st = checkEvents(doc, options, report.log); !st)
        return st.error();
    // Clubs picked by the caller replace the list worked out from the file and the mask.
    const auto clubs = options.clubs ? *options.clubs : clubList(doc, options);
    // A ticked club without a code cannot be keyed, so the import stops before any club is
    // written.
    for (const auto& c : clubs)
        if (c.ticked && c.code.empty())
            return makeError(c.name + "\n" + core::text("M300"), "club " + c.name, "M300");
    m_persons.clear();
    m_filePoints.clear();
    m_keepResults = options.keepResults;
    // Swimmers, entries and result details are written past the cursors, matched in memory.
    meet::ImportWriter writer(m_store);
    if (auto st = writer.load(); !st)
        return st.error();
    m_writer = &writer;
    // Clears `m_writer` on every way out of `run`, so it never outlives the local `writer`.
    struct Unset {
        meet::ImportWriter*& w;
        ~Unset() { w = nullptr; }
    } unset{m_writer};
    const int total =
        static_cast<int>(std::count_if(clubs.begin(), clubs.end(), [](const auto& c) { return c.ticked; }));
    int done = 0;
    // Without a progress callback the import always goes on. A `false` from the callback cancels
    // it, and the transactions roll back.
    const auto goOn = [&](const std::string& club) { return !options.progress || options.progress(done, total, club); };
    for (const auto& c : clubs) {
        if (!c.ticked)
            continue;
        if (!goOn(c.name))
            return makeError("cancelled");
        if (auto st = importClub(doc, c, options, report); !st)
            return st.error();
        ++done;
    }
    // Points are recomputed only after all clubs have been imported, because `m_filePoints` is
    // filled by every club's results.
    if (auto st = pointsOfResults(doc, report); !st)
        return st.error();
    // A final progress call with an empty club name gives one last chance to cancel before
    // anything is committed.
    if (!goOn({}))
        return makeError("cancelled");
    // `beforeCommit` can still refuse the import after seeing the complete report, and its error
    // rolls everything back.
    if (options.beforeCommit)
        if (auto st = options.beforeCommit(report); !st)
            return st.error();
    if (auto st = meetTx.commit(); !st)
        return st.error();
    if (auto st = baseTx.commit(); !st)
        return st.error();
    // The swimmer and entry cursors are refreshed because the writer stored rows past them.
    m_store.meet().tblSwim().refresh();
    m_store.meet().tblMeld().refresh();
    report.warningsTotal = capWarnings(report.warnings);
    return report;
}

// Keeps the first `kWarningsKept` warnings and adds one line counting the rest. With 5 more than
// the limit, the list ends with a line for those 5. The return value is the count before the cut.
int capWarnings(std::vector<std::string>& warnings) {
    const int total = static_cast<int>(warnings.size());
    if (warnings.size() > kWarningsKept) {
        warnings.resize(kWarningsKept);
        warnings.push_back(core::textFmt("M424", total - static_cast<int>(kWarningsKept)));
    }
    return total;
}

Status LenexImport::importClub(TLenex& doc, const LenexClubChoice& c, const LenexImportOptions& options,
                               LenexImportReport& report) {
    // Stored club codes have at most 6 characters. A longer file code is cut, and a warning
    // records the cut.
    std::string code = cutChars(c.code, 6);
    if (code != c.code)
        report.warnings.push_back("club code " + c.code + " shortened to " + code);
    store::Table& klub = m_store.base().tblKlub();
    // Codes are keys without regard to case; the stored spelling wins.
    if (klub.locate("KlubAbk", {Value(code)}, true)) {
        // An existing club keeps its stored name, nation and region; only the file's new clubs are
        // filled from the file.
        ++report.clubsExisting;
        code = klub.asString("KlubAbk");
    } else {
        ++report.clubsNew;
        if (auto st = klub.insert(); !st)
            return st;
        klub.setString("KlubAbk", code);
        std::string name = fieldText(c.name, 60, *c.club, "NAME", report.warnings);
        klub.setString("Name60", name);
        // The short name is the first 30 characters of the checked long name, with trailing blanks
        // removed.
        klub.setString("Name30", trimBlanks(cutChars(name, 30)));
        std::string nation = c.club->text(lnx::NATION);
        if (!nation.empty())
            klub.setString("Nation", cutChars(nation, 3));
        std::string lsc = c.club->text(lnx::LSC);
        if (!lsc.empty())
            klub.setString("Region", cutChars(lsc, 6));
        // The club's official address was started with it and is posted together with it.
        if (const TLnxObject* contact = c.club->findObject(lnx::CONTACT))
            if (store::Table& adr = m_store.base().tblAdr(); adr.state() == store::Table::State::Insert)
                fillAddress(adr, contact);
        // If the post fails, the insert is cancelled so the club cursor is not left in insert
        // state.
        if (auto st = klub.post(); !st) {
            klub.cancel();
            return Error{st.error().message, "club " + code, st.error().textId};
        }
        code = klub.asString("KlubAbk"); // the club rules store codes upper case
    }
    // Swimmers without a nation of their own take this one, as do all relays.
    m_clubNation = klub.asString("Nation");
    // The meet-side contact is imported for existing and new clubs alike.
    if (const TLnxObject* contact = c.club->findObject(lnx::CONTACT))
        if (auto st = importContact(code, contact); !st)
            return st;
    LenexClubChoice current = c;
    current.code = code;
    Status result;
    // Persons come before relays because relay positions look up the swimmer ids that persons put
    // into `m_persons`.
    forEachItem(c.club, lnx::PERSONS, [&](TLnxObject* person) {
        if (result.ok())
            result = importSwimmer(doc, person, current, report);
    });
    forEachItem(c.club, lnx::RELAYS, [&](TLnxObject* relay) {
        if (result.ok())
            result = importSwimmer(doc, relay, current, report);
    });
    (void)options;
    return result;
}

// The club's contact for this meet: its figures record and the address it points to.
Status LenexImport::importContact(const std::string& code, const TLnxObject* contact) {
    store::DmoMeet& meet = m_store.meet();
    if (auto st = store::ensureClubFigures(meet, code); !st)
        return st;
    store::Table& stat = meet.tblStat();
    store::Table& adr = meet.tblMeAdr();
    // The club's known address is edited in place. Otherwise a new address is inserted and linked
    // below.
    const bool known = !stat.isNull("KontaktAdr") && adr.locate("AD-ID", {stat.value("KontaktAdr")});
    if (auto st = known ? adr.edit() : adr.insert(); !st)
        return st;
    fillAddress(adr, contact);
    // The address cursor keeps its changes until they are applied.
    Status posted = adr.post();
    // Posting only changes the cursor. `applyUpdates` is what writes the change, and a failure in
    // either step discards the pending changes.
    if (posted.ok())
        posted = adr.applyUpdates();
    if (!posted.ok()) {
        adr.cancelUpdates();
        return Error{posted.error().message, "contact of club " + code, posted.error().textId};
    }
    // An edited address keeps its id, so the figures record needs no change.
    if (known)
        return Status::success();
    if (auto st = stat.edit(); !st)
        return st;
    // The new address's id becomes the club's contact link in the figures record.
    stat.setValue("KontaktAdr", adr.value("AD-ID"));
    if (auto st = stat.post(); !st) {
        stat.cancel();
        return Error{st.error().message, "contact of club " + code, st.error().textId};
    }
    return Status::success();
}

Status LenexImport::importSwimmer(TLenex& doc, TLnxObject* e, const LenexClubChoice& club, LenexImportReport& report) {
    const bool relay = e->kind() == lnx::RELAY;
    store::SwimmerKey key;
    key.klubAbk = club.code;
    key.relay = relay;
    key.gender = genderOf(e->text(lnx::SEX));
    // Licences longer than 15 characters are cut without a warning.
    key.lizNum = cutChars(e->text(lnx::LICENSE), 15);
    const QDate ageDate = m_store.mainData().ageDate();
    // The meet's age date comes first, then the file's meet year, then the current year.
    const int refYear =
        ageDate.isValid() ? ageDate.year() : (doc.meetYear() ? doc.meetYear() : QDate::currentDate().year());
    if (!relay) {
        key.name = properCase(fieldText(e->text(lnx::NAME), 60, *e, "NAME", report.warnings));
        key.vorname = properCase(fieldText(e->text(lnx::FNAME), 30, *e, "FNAME", report.warnings));
        QDate b = e->date(lnx::BIRTHDATE);
        // With only a year of birth, the birthdate is set to 1 January of that year.
        if (!b.isValid() && e->integer(lnx::YOB) > 0)
            b = QDate(e->integer(lnx::YOB), 1, 1);
        key.birthdate = b;
        std::string nation = e->text(lnx::NATION);
        key.nation = cutChars(nation.empty() ? m_clubNation : nation, 3);
    } else {
        std::string name = e->text(lnx::NAME);
        // A relay without a name becomes the club name plus its number, for example "Swim Club 2".
        if (name.empty())
            name = club.name + " " + std::to_string(e->integer(lnx::NUM));
        key.name = fieldText(name, 60, *e, "NAME", report.warnings);
        int year = refYear - 99;
        if (auto* cat = e->findObject(lnx::CAT)) {
            // Two-digit bounds from 0 to 99 are read as 19xx years of birth, so 85 becomes 1985.
            auto years = [](int v) { return v >= 0 && v < 100 ? v + 1900 : v; };
            int mn = years(cat->integer(lnx::MIN)), mx = years(cat->integer(lnx::MAX));
            // A set MIN gives the year of birth directly. An open MIN (-1) takes MAX, capped at 99
            // years before the reference year.
            year = mn == -1 ? std::min(mx, refYear - 99) : mn;
            // Both bounds open: the relay is open to every age.
            if (year < 1000)
                year = refYear - 99;
        }
        // Relays are keyed by a birthdate built from that year. Example: reference year 2020
        // without a CAT gives 1921-01-01.
        key.birthdate = QDate(year, 1, 1);
        key.nation = cutChars(m_clubNation, 3);
    }
    // The writer matches the key against swimmers already known, or adds the swimmer, without
    // going back to the tables.
    auto id = m_writer->findOrAddSwimmer(key);
    if (!id)
        return Error{id.error().message, "swimmer " + key.name, id.error().textId};
    if (id->added)
        ++(relay ? report.relaysNew : report.swimmersNew);
    else
        ++(relay ? report.relaysExisting : report.swimmersExisting);
    // Only persons are recorded here. Relays are not athletes that a POSITION can name.
    if (!relay)
        m_persons[e->id()] = id->id;
    std::string who = relay ? key.name : key.name + ", " + key.vorname;
    // `seen` is shared by entries and results, so a RESULT for an event already entered does not
    // write the entry again.
    std::set<int> seen;
    Status result;
    forEachItem(e, lnx::ENTRIES, [&](TLnxObject* entry) {
        if (result.ok())
            result = importEntry(doc, entry, id->id, key.gender, key.birthdate, who, seen, report);
    });
    // Each result first serves as an entry. Its round row and details are written only when
    // results are kept.
    forEachItem(e, lnx::RESULTS, [&](TLnxObject* res) {
        if (result.ok())
            result = importEntry(doc, res, id->id, key.gender, key.birthdate, who, seen, report);
        if (result.ok() && m_keepResults)
            result = importResult(doc, res, id->id, who, report);
    });
    return result;
}

Status LenexImport::importEntry(TLenex& doc, TLnxObject* entry, std::int64_t swId, int gender, const QDate& birth,
                                const std::string& who, std::set<int>& seen, LenexImportReport& report) {
    const bool isResult = entry->kind() == lnx::RESULT;
    int eid = entry->integer(lnx::EID);
    // Events refused by `checkEvents` are counted as skipped and do not count as errors.
    if (m_skip.count(eid)) {
        ++report.skippedEntries;
        return Status::success();
    }
    TLnxObject* ev = doc.findEvent(eid);
    if (!ev) {
        report.warnings.push_back("Line " + std::to_string(entry->line()) + ": no EVENT with id " +
                                  std::to_string(eid));
        ++report.skippedEntries;
        return Status::success();
    }
    int number = ev->integer(lnx::NUM);
    // A RESULT after the ENTRY of the same event adds no second entry; `importSwimmer` may still
    // write its result.
    if (isResult && seen.count(number))
        return Status::success(); // the ENTRY of this event came first
    seen.insert(number);
    const auto rn = m_writer->event(number);
    if (!rn) {
        report.warnings.push_back("Line " + std::to_string(entry->line()) + ": event " + std::to_string(number) +
                                  " is not in the meet; entry skipped");
        ++report.skippedEntries;
        return Status::success();
    }
    using Kind = meet::ImportWriter::Kind;
    // A RESULT does not provide an entry time, so an entry created from it has none.
    const core::SwimTime riZeit = isResult ? core::kNoTime : entry->swimTime(lnx::TIME, 'E');
    // The entry row is the preliminary row of the event with category 0.
    auto row = m_writer->row(Kind::Entry, swId, number, core::stage::Prelim, 0);
    if (!row)
        return row.error();
    // An existing entry is only updated from an ENTRY, and then only its entry time; a RESULT
    // leaves it untouched.
    if (row->stored()) {
        ++report.entriesExisting;
        if (!isResult) {
            m_writer->set(Kind::Entry, *row, "RiZeit", Value(riZeit));
            if (auto st = m_writer->write(Kind::Entry, *row); !st)
                return st;
        }
    } else {
        ++report.entriesNew;
        m_writer->set(Kind::Entry, *row, "RiZeit", Value(riZeit));
        if (auto st = m_writer->write(Kind::Entry, *row); !st)
            return Error{st.error().message, "entry " + who + " event " + std::to_string(number), st.error().textId};
    }
    // Checks for the log; they never stop the import.
    std::vector<std::string> problems;
    // The writer's event values hold the gender at index 0, and the lowest and highest age at 1
    // and 2.
    const int evGender = (*rn)[0];
    if (!core::genderFits(gender, evGender))
        problems.push_back(core::text("M311"));
    const int minAge = (*rn)[1], maxAge = (*rn)[2];
    // Age is checked only for a person: the element two levels up from the entry must be a PERSON.
    // Relay ages are checked per leg in `checkLegs`.
    if (birth.isValid() && (minAge > 0 || maxAge > 0) && entry->parent() && entry->parent()->parent() &&
        entry->parent()->parent()->kind() == lnx::PERSON) {
        int age = core::ageFromYear(birth.year(), m_store.mainData().ageDate());
        if ((minAge > 0 && age < minAge) || (maxAge > 0 && age > maxAge))
            problems.push_back(core::text("M312"));
    }
    if (!problems.empty()) {
        report.log.push_back(who + ", " + core::text("M28") + " " + std::to_string(number) + " " +
                             core::formatTime(riZeit));
        for (auto& pr : problems)
            report.log.push_back("  " + pr);
    }
    // Relay legs live in the positions record of the entry.
    auto* positions = entry->findCollection(lnx::POSITIONS);
    if (!positions || positions->count() == 0)
        return Status::success();
    auto details = m_writer->row(Kind::Details, swId, number, core::stage::Prelim, 0);
    if (!details)
        return details.error();
    std::map<int, std::int64_t> legs;
    forEachItem(entry, lnx::POSITIONS, [&](TLnxObject* pos) {
        int leg = pos->integer(lnx::NUM), pid = pos->integer(lnx::PID);
        // Legs outside 1 to 10 and positions without an athlete are passed over.
        if (leg < 1 || leg > 10 || pid == 0)
            return;
        auto it = m_persons.find(pid);
        char field[8];
        // Leg 3 writes the field "SwID03".
        std::snprintf(field, sizeof field, "SwID%.2d", leg);
        // An athlete not imported in this club is stored as 0, so the leg stays empty.
        legs[leg] = it == m_persons.end() ? 0 : it->second;
        m_writer->set(Kind::Details, *details, field, Value(legs[leg]));
    });
    if (auto st = m_writer->write(Kind::Details, *details); !st)
        return st;
    if (!legs.empty())
        checkLegs(legs, gender, birth, who, number, riZeit, report);
    return Status::success();
}

// The log lines for the legs of a relay entry; they never stop the import.
void LenexImport::checkLegs(const std::map<int, std::int64_t>& legs, int relayGender, const QDate& relayBirth,
                            const std::string& who, int number, core::SwimTime riZeit, LenexImportReport& report) {
    const QDate ageDate = m_store.mainData().ageDate();
    const int rule = m_store.mainData().ageRule();
    // A relay without a valid year gets `kNoBirthAge`, and that value disables the summed-age
    // check below.
    const int relayAge = relayBirth.isValid() ? core::relayAge(relayBirth.year(), ageDate) : core::kNoBirthAge;
    std::vector<std::string> problems;
    std::set<std::int64_t> used;
    int ageSum = 0;
    for (const auto& [leg, swId] : legs) {
        if (swId == 0)
            continue;
        const meet::ImportWriter::SwimmerFacts* sw = m_writer->swimmer(swId);
        if (!sw)
            continue;
        const std::string name = trimBlanks(sw->name + " " + sw->first);
        const int g = sw->gender.isNull() ? core::Mixed : static_cast<int>(sw->gender.toInt());
        const int age = core::swimmerAge(QDate::fromString(QString::fromStdString(sw->birthdate.toText()), Qt::ISODate),
                                         ageDate, rule);
        if (relayGender != core::Mixed && g != relayGender)
            problems.push_back(core::textFmt("M307", name));
        // The same swimmer on two legs is reported once for each repeat.
        if (!used.insert(swId).second)
            problems.push_back(core::textFmt("M308", name));
        // Below 100, the relay's age acts as a per-leg limit. At 100 or more, it is compared with
        // the legs' summed ages after the loop.
        if (relayAge < 100 && age > relayAge)
            problems.push_back(core::textFmt("M309", name));
        ageSum += age;
    }
    if (relayAge >= 100 && relayAge != core::kNoBirthAge && ageSum < relayAge)
        problems.push_back(core::text("M310"));
    if (problems.empty())
        return;
    report.log.push_back(who + ", " + core::text("M28") + " " + std::to_string(number) + " " +
                         core::formatTime(riZeit));
    for (auto& pr : problems)
        report.log.push_back("  " + pr);
}

namespace {

// The round of a RESULT from its EVENT: a final after semi-finals when the EVENT follows a
// semi-final, else the A, B or C final by the heat the export wrote for it.
int roundOfResult(TLenex& doc, const TLnxObject* ev, int heat) {
    // SEM, SOS and SOF map directly. Every type that is not FIN, TIM and PRE included, is a
    // preliminary round.
    const std::string type = ev->text(lnx::TYPE);
    if (type == "SEM")
        return core::stage::Semi;
    if (type == "SOS")
        return core::stage::SwimOffSemi;
    if (type == "SOF")
        return core::stage::SwimOffPrelim;
    if (type != "FIN")
        return core::stage::Prelim;
    // A final whose previous event is a semi-final is the single final. Otherwise the heat picks
    // the final: 2 is B, 3 is C, anything else is A.
    const TLnxObject* before = ev->integer(lnx::PEID) > 0 ? doc.findEvent(ev->integer(lnx::PEID)) : nullptr;
    if (before && before->text(lnx::TYPE) == "SEM")
        return core::stage::Final;
    return heat == 2 ? core::stage::FinalB : heat == 3 ? core::stage::FinalC : core::stage::FinalA;
}

// Maps the result codes to stored status numbers: empty gives 0, EX or EXH 1, DNS or WDR 3, DNF 4,
// DNS-NE 6, and every other code 2.
int statusOf(const std::string& code) {
    if (code.empty())
        return 0;
    if (code == "EX" || code == "EXH")
        return 1;
    if (code == "DNS" || code == "WDR")
        return 3;
    if (code == "DNF")
        return 4;
    if (code == "DNS-NE") // did not start without excuse: other formats tell it apart
        return 6;
    return 2;
}

// The dialect's reaction time ("+00.65") in the stored form ("+065"); empty when it is none.
std::string storedTakeOver(const std::string& rt) {
    // Only a signed text is read. A missing sign, a stray character, no digits or more than 9
    // whole seconds give the empty text.
    if (rt.size() < 2 || (rt[0] != '+' && rt[0] != '-'))
        return {};
    int whole = 0, hundredths = 0, fraction = 0;
    bool dot = false, digits = false;
    for (char c : rt.substr(1)) {
        if (c == '.' || c == ',') {
            dot = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (!dot)
                whole = whole * 10 + (c - '0');
            else if (fraction < 2) {
                hundredths = hundredths * 10 + (c - '0');
                ++fraction;
            }
        } else {
            return {};
        }
    }
    // A single fractional digit means tenths: "+1.5" becomes "+150".
    if (fraction == 1)
        hundredths *= 10;
    if (!digits || whole > 9)
        return {};
    return std::string(1, rt[0]) + static_cast<char>('0' + whole) + static_cast<char>('0' + hundredths / 10) +
           static_cast<char>('0' + hundredths % 10);
}

} // namespace

// A RESULT read back: the row of its round gets heat, lane, time, status and place, and the round's
// details row the splits, reaction and take-over times, relay swimmers and comment.
Status LenexImport::importResult(TLenex& doc, TLnxObject* res, std::int64_t swId, const std::string& who,
                                 LenexImportReport& report) {
    const int eid = res->integer(lnx::EID);
    // Results of skipped events, and of unknown event ids, are ignored without a warning.
    TLnxObject* ev = m_skip.count(eid) ? nullptr : doc.findEvent(eid);
    if (!ev)
        return Status::success();
    const int number = ev->integer(lnx::NUM);
    store::Database& meet = *m_store.meet().dbMeeting();
    auto rn = meet.select("SELECT r.\"RN-ID\", r.DiszipID FROM rennen r WHERE r.Nummer = ?1", {p(number)});
    if (!rn || rn->rows.empty())
        return Status::success();
    const int heat = res->integer(lnx::HEAT), lane = res->integer(lnx::LANE);
    const int round = roundOfResult(doc, ev, heat);
    int katCode = 0;
    // Only rounds after the preliminary get a category. It comes from CID, or else the lowest
    // category code of the event, or else 1.
    if (round != core::stage::Prelim) {
        katCode = res->integer(lnx::CID);
        if (katCode <= 0) {
            auto first = meet.select("SELECT min(Code) FROM kategorie WHERE \"RN-ID\" = ?1", {p(rn->rows[0][0])});
            katCode = first && !first->rows.empty() && !first->rows[0][0].isNull()
                          ? static_cast<int>(first->rows[0][0].toInt())
                          : 1;
        }
    }
    const std::string where =
        "result " + who + " event " + std::to_string(number) + " (line " + std::to_string(res->line()) + ")";
    using Kind = meet::ImportWriter::Kind;
    // Each round has its own entry row. A new row gets no entry time.
    auto meld = m_writer->row(Kind::Entry, swId, number, round, katCode);
    if (!meld)
        return Error{meld.error().message, where, meld.error().textId};
    if (!meld->stored())
        m_writer->set(Kind::Entry, *meld, "RiZeit", Value(core::kNoTime));
    // Rows of later rounds and seeded heats carry the heat the result was swum in.
    if (lane > 0) {
        // The heat of an A, B or C final names the final, so those rows store heat 1. Other rounds
        // store the heat, with negative values set to 0. Heat and lane are written only when a
        // lane is given.
        m_writer->set(Kind::Entry, *meld, "Lauf",
                      Value(round >= core::stage::FinalA && round <= core::stage::FinalC ? 1 : std::max(heat, 0)));
        m_writer->set(Kind::Entry, *meld, "Bahn", Value(lane));
    }
    const int status = statusOf(res->text(lnx::CODE));
    const core::SwimTime zeit = res->swimTime(lnx::TIME, 'A');
    // A missing or non-positive time is stored as 0, and a place is written only when it is
    // positive.
    m_writer->set(Kind::Entry, *meld, "Zeit", Value(zeit > 0 ? zeit : 0));
    m_writer->set(Kind::Entry, *meld, "SortCode", Value(status));
    if (res->integer(lnx::RANK) > 0)
        m_writer->set(Kind::Entry, *meld, "Rang", Value(res->integer(lnx::RANK)));
    const int filePoints = std::max(0, res->integer(lnx::POINTS));
    m_writer->set(Kind::Entry, *meld, "Punkte", Value(filePoints));
    if (auto st = m_writer->write(Kind::Entry, *meld); !st)
        return Error{st.error().message, where, st.error().textId};
    // The file's points are remembered per row, so `pointsOfResults` can recompute them and count
    // the differences.
    m_filePoints[meld->rowid] = filePoints;
    ++report.results;

    // The details row of the round.
    std::array<core::SwimTime, 30> splits{};
    bool anySplit = false;
    if (auto* c = res->findCollection(lnx::SPLITS))
        for (std::size_t i = 0; i < c->count(); ++i)
            if (auto* d = dynamic_cast<const TLnxDataElement*>(c->child(i))) {
                // Each split is filed by its distance in 50 m steps: 100 m goes to slot 1, which
                // is Split02, and 1500 m goes to slot 29, which is Split30.
                const int dis = parseLnxInt(d->attribute(TLnxAttribute::lxaDIS));
                const core::SwimTime t = parseLnxTime(d->value(), 'A');
                // Splits every 25 m or of odd distances have no place in the 50 m positions.
                if (dis <= 0 || dis % 50 != 0 || dis / 50 > 30 || t <= 0)
                    continue;
                splits[static_cast<size_t>(dis / 50 - 1)] = t;
                anySplit = true;
            }
    std::array<std::string, 10> takeOvers;
    // The result's own reaction time goes into the first take-over slot. A leg-1 position with its
    // own time overwrites it.
    takeOvers[0] = storedTakeOver(res->text(lnx::RT));
    std::array<std::int64_t, 10> legs{};
    bool anyLeg = false;
    forEachItem(res, lnx::POSITIONS, [&](TLnxObject* pos) {
        const int leg = pos->integer(lnx::NUM);
        if (leg < 1 || leg > 10)
            return;
        if (const int pid = pos->integer(lnx::PID)) {
            auto it = m_persons.find(pid);
            // A leg naming an athlete who is not in `m_persons` gets a warning and stays empty.
            if (it == m_persons.end())
                report.warnings.push_back("Line " + std::to_string(pos->line()) + ": athlete " + std::to_string(pid) +
                                          " of leg " + std::to_string(leg) + " is not in the file's club");
            else {
                legs[static_cast<size_t>(leg - 1)] = it->second;
                anyLeg = true;
            }
        }
        if (const std::string t = storedTakeOver(pos->text(lnx::RT)); !t.empty())
            takeOvers[static_cast<size_t>(leg - 1)] = t;
    });
    const std::string comment = res->text(lnx::COMMENT);
    const bool anyTakeOver = std::any_of(takeOvers.begin(), takeOvers.end(), [](const auto& t) { return !t.empty(); });
    // No details row is created when there is nothing to put in one.
    if (!anySplit && !anyLeg && !anyTakeOver && comment.empty())
        return Status::success();
    auto tbl = m_writer->row(Kind::Details, swId, number, round, katCode);
    if (!tbl)
        return Error{tbl.error().message, where, tbl.error().textId};
    char field[12];
    // When any split exists, all 30 split fields are written, with the missing ones as 0. Leg and
    // take-over fields work the same way below.
    for (int k = 1; k <= 30; ++k)
        if (anySplit) {
            std::snprintf(field, sizeof field, "Split%.2d", k);
            m_writer->set(Kind::Details, *tbl, field, Value(splits[static_cast<size_t>(k - 1)]));
        }
    for (int k = 1; k <= 10; ++k) {
        if (anyLeg) {
            std::snprintf(field, sizeof field, "SwID%.2d", k);
            m_writer->set(Kind::Details, *tbl, field, Value(legs[static_cast<size_t>(k - 1)]));
        }
        if (anyTakeOver) {
            std::snprintf(field, sizeof field, "Abloes%.2d", k);
            m_writer->set(Kind::Details, *tbl, field, Value(takeOvers[static_cast<size_t>(k - 1)]));
        }
    }
    if (!comment.empty())
        m_writer->set(Kind::Details, *tbl, "Kommentar", Value(comment));
    if (auto st = m_writer->write(Kind::Details, *tbl); !st)
        return Error{st.error().message, where, st.error().textId};
    return Status::success();
}

// The points of the results read back: the meet's own table gives every points value of the meet,
// so the rows are recomputed with it and the results whose file points differ are counted (a file
// of another table). Without a usable table of its own the meet keeps the file's points.
Status LenexImport::pointsOfResults(TLenex& doc, LenexImportReport& report) {
    // Without imported results there is nothing to recompute.
    if (m_filePoints.empty())
        return Status::success();
    meet::Points points(m_store);
    (void)points.table();
    if (points.loadError()) {
        report.warnings.push_back("the meet's points table cannot be used (" + points.loadError()->text() +
                                  "): the points of the file are kept");
        return Status::success();
    }
    std::vector<std::int64_t> rowids;
    for (const auto& [rowid, filePoints] : m_filePoints)
        rowids.push_back(rowid);
    // Recalculation replaces the points of every imported row with the meet table's values.
    if (auto st = meet::refreshPoints(m_store, rowids); !st)
        return st;
    store::Database& meet = *m_store.meet().dbMeeting();
    for (const auto& [rowid, filePoints] : m_filePoints) {
        // Rows whose file points are 0 are not compared.
        if (filePoints <= 0)
            continue;
        auto now = meet.select("SELECT IFNULL(Punkte, 0) FROM meldung WHERE rowid = ?1", {p(rowid)});
        if (now && !now->rows.empty() && now->rows[0][0].toInt() != filePoints)
            ++report.pointsDiffering;
    }
    if (report.pointsDiffering > 0) {
        // The warning names the file's points table with its version, when the file gives one.
        const TLnxObject* pt = doc.pointTable();
        const std::string named = pt ? core::trim(pt->text(lnx::NAME) + " " + pt->text(lnx::VERSION)) : std::string();
        report.warnings.push_back(std::to_string(report.pointsDiffering) + " results have other points in the file" +
                                  (named.empty() ? std::string() : " (table " + named + ")") +
                                  " than by the meet's points table, whose points they now carry");
    }
    return Status::success();
}

} // namespace wavelo::exchange
