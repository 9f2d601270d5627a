/*
 * Writes a meet's definitions, entries and results as DSV text lists, in format 7 and, for all but
 * definitions, in format 4. buildDsvDocuments first has the Lenex export build its tree (final
 * results only, clubs chosen by mask) and takes the first competition in it. It hands that
 * competition, with the meet's main data, to a Writer; each of the Writer's list methods fills its
 * own TVelDsvWriter and returns one document. Entries and club results give one document per club
 * that has any. exportDsv then saves every document to its own file.
 */
#include "exchange/DsvExport.h"

#include "core/values/TVelMask.h"
#include "core/values/TextLists.h"
#include "exchange/DsvReader.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>

#ifndef WAVELO_VERSION
// When the build defines no version, "0" is written wherever the generator's version goes.
#define WAVELO_VERSION "0"
#endif

namespace wavelo::exchange {

namespace {

using Fields = std::vector<std::string>;

// Calls fn on each item of the parent's collection of that kind, in collection order. A null
// parent, a missing collection, a null item or an item of another kind than the collection's item
// kind is skipped, so the callbacks only ever see elements of the expected kind.
template <typename Fn> void eachItem(const TLnxAbstractObject* parent, int collectionKind, Fn fn) {
    auto* c = parent ? parent->findCollection(collectionKind) : nullptr;
    if (!c)
        return;
    for (std::size_t i = 0; i < c->count(); ++i)
        if (auto* o = c->item(i); o && o->kind() == c->itemKind())
            fn(o);
}

// Turns a Lenex round type into the DSV round letter: PRE → V, SEM → Z, FIN → F, SOS and SOF → A,
// and any other type, an empty one included, → E. Entry lines and fees only take V and E rounds.
std::string artOf(const std::string& type) {
    if (type == "PRE")
        return "V";
    if (type == "SEM")
        return "Z";
    if (type == "FIN")
        return "F";
    if (type == "SOS" || type == "SOF")
        return "A";
    return "E";
}

// M stays M, F becomes W, and anything else, mixed or empty included, becomes X.
std::string sexLetter(const std::string& s) { return s == "M" ? "M" : s == "F" ? "W" : "X"; }

// Technique and practice of an event: the stroke letter, and for a style outside the catalogue the
// words of its name ("50m Brust Beine").
std::pair<std::string, std::string> techniqueOf(const TLnxObject* ev) {
    // A known stroke code decides on its own and always gives the full-stroke practice GL.
    const std::string str = ev->text(lnx::STR);
    if (str == "FR")
        return {"F", "GL"};
    if (str == "BU")
        return {"S", "GL"};
    if (str == "BA")
        return {"R", "GL"};
    if (str == "BR")
        return {"B", "GL"};
    if (str == "IM")
        return {"L", "GL"};
    // Otherwise the lower-cased name is searched. The first stroke word in list order and the
    // first practice word found win, so "50m Brust Beine" gives B and BE. A stroke without a
    // practice word counts as full stroke. Without a stroke word both stay X.
    const std::string name = core::toLowerUtf8(ev->text(lnx::NAME));
    std::string t = "X", p = "X";
    const std::pair<const char*, const char*> strokes[] = {{"freistil", "F"},      {"rücken", "R"},  {"brust", "B"},
                                                           {"schmetterling", "S"}, {"delphin", "S"}, {"lagen", "L"}};
    for (const auto& [word, letter] : strokes)
        if (name.find(word) != std::string::npos) {
            t = letter;
            break;
        }
    const std::pair<const char*, const char*> practices[] = {
        {"beine", "BE"}, {"arme", "AR"}, {"start", "ST"}, {"wende", "WE"}, {"gleit", "GB"}};
    for (const auto& [word, code] : practices)
        if (name.find(word) != std::string::npos) {
            p = code;
            break;
        }
    if (t != "X" && p == "X")
        p = "GL";
    return {t, p};
}

// "HH:MM" from the dialect's "hhmm".
std::string clock(const std::string& hhmm) {
    // "0930" → "09:30"; any text that is not four characters long, an empty one included, gives an
    // empty field.
    if (hhmm.size() != 4)
        return {};
    return hhmm.substr(0, 2) + ":" + hhmm.substr(2, 2);
}

// Writes cents as units and hundredths with a comma: 1250 → "12,50", 5 → "0,05".
std::string money(std::int64_t cents) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld,%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return buf;
}

// The federation's club number: four digits; any other code is no number.
std::string clubNumber(const std::string& code) {
    // "0815" stays "0815"; "12345", "AB" or an empty code become "0".
    const bool digits = !code.empty() && code.size() <= 4 &&
                        std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? code : "0";
}

// A year of 0 or below gives an empty field.
std::string years(int year) { return year > 0 ? std::to_string(year) : std::string(); }

// Names a class from its year bounds, where 0 or below means open. (2010, 2012) → "Jahrgang 2010 -
// 2012"; (2010, 2010) → "Jahrgang 2010"; (2010, 0) → "Jahrgang 2010 und jünger"; (0, 2012) →
// "Jahrgang 2012 und älter"; both open → "Offene Wertung".
std::string classText(int oldest, int youngest) {
    if (oldest <= 0 && youngest <= 0)
        return "Offene Wertung";
    if (oldest > 0 && youngest > 0)
        return oldest == youngest ? "Jahrgang " + std::to_string(oldest)
                                  : "Jahrgang " + std::to_string(oldest) + " - " + std::to_string(youngest);
    if (oldest > 0)
        return "Jahrgang " + std::to_string(oldest) + " und jünger";
    return "Jahrgang " + std::to_string(youngest) + " und älter";
}

// Maps a result's status code to the DSV reason. No code, EX and EXH give an empty reason, so the
// result counts as swum. DNS and WDR give AB, DNF gives AU, and any other code gives DS.
std::string reasonOf(const std::string& code) {
    if (code.empty())
        return {};
    if (code == "DNS" || code == "WDR")
        return "AB";
    if (code == "DNF")
        return "AU";
    if (code == "EX" || code == "EXH")
        return {};
    return "DS";
}

// Gives "Name, Vorname"; an empty first name or "?" leaves the surname alone.
std::string fullName(const TLnxObject* p) {
    const std::string f = p->text(lnx::FNAME);
    return f.empty() || f == "?" ? p->text(lnx::NAME) : p->text(lnx::NAME) + ", " + f;
}

// Reaction and take-over times of the dialect ("+00.65") as a sign and a time.
std::pair<std::string, std::string> reactionOf(const std::string& rt) {
    // The first character is the sign and the rest is the time, so "+00.65" gives "+" and the time
    // in the seven-field format. Any first character other than '-' counts as "+". A text shorter
    // than two characters, or one that parses to no time, gives two empty strings, and callers
    // then write no element.
    if (rt.size() < 2)
        return {};
    const core::SwimTime t = dsv::parseTime(rt.substr(1)).value_or(0);
    if (!core::hasTime(t))
        return {};
    return {rt[0] == '-' ? "-" : "+", dsv::formatTime7(t)};
}

// Turns one competition element of the Lenex tree into DSV lists. The constructor indexes periods
// and events once; each list method then counts what it writes into the shared report. One Writer
// serves every club's list in a run, so the maps one call fills (relay numbers, persons by id)
// stay for the next call.
class Writer {
public:
    Writer(const TLnxObject& comp, const store::MainData& main, const DsvExportOptions& o, DsvExportReport& report)
        : m_comp(comp), m_main(main), m_opt(o), m_report(report) {
        // Events are gathered period by period in tree order, and each one records its period's
        // number, which the event lines write as the session.
        eachItem(&comp, lnx::PERIODS, [&](TLnxObject* p) {
            m_periods.push_back(p);
            eachItem(p, lnx::EVENTS, [&](TLnxObject* ev) {
                m_events.push_back(ev);
                m_eventById[ev->id()] = ev;
                m_periodOf[ev] = p->integer(lnx::NUM);
            });
        });
        // Only the period list is sorted, by number, for the session lines. m_events keeps
        // collection order, and that order fixes the order of event lines and of results.
        std::stable_sort(m_periods.begin(), m_periods.end(),
                         [](auto* a, auto* b) { return a->integer(lnx::NUM) < b->integer(lnx::NUM); });
        // The meet's year, used by the format 4 relay ages: the age date's year, or the current
        // year when the meet sets no age date.
        m_year = m_main.ageDate().isValid() ? m_main.ageDate().year() : QDate::currentDate().year();
    }

    DsvDocument definitions();
    DsvDocument entries(const TLnxObject* club);
    DsvDocument meetResults();
    DsvDocument clubResults(const TLnxObject* club);

    // Format 4. `strokes` gives the stroke code of each event number (kick and free disciplines
    // look alike in the tree).
    void setStrokes(std::map<int, int> strokes) { m_strokes = std::move(strokes); }
    DsvDocument entries4(const TLnxObject* club);
    DsvDocument meetResults4();
    DsvDocument clubResults4(const TLnxObject* club);

private:
    void header4(TVelDsvWriter& w, DsvListType type);
    void events4(TVelDsvWriter& w, bool withPhase);
    std::string clubLine4(const char* name, const TLnxObject* club) const;
    std::string relayText4(const TLnxObject* relay) const;
    // "999", "DS", "AB", "AU" or the place.
    std::string placeText4(const TLnxObject* res) const;
    // The split times (each ended by ";") and the result time.
    std::string timesText4(const TLnxObject* res) const;
    // The leg swimmers' person texts and the disqualification remark that follow a result.
    void afterResult4(TVelDsvWriter& w, const TLnxObject* res);

    void header(TVelDsvWriter& w, DsvListType type);
    void organisers(TVelDsvWriter& w, bool withAddresses);
    void sessions(TVelDsvWriter& w, bool definition);
    void events(TVelDsvWriter& w, bool withBestList, bool entryRoundsOnly);
    void classes(TVelDsvWriter& w);
    void qualifyingTimes(TVelDsvWriter& w);
    Fields clubFields(const TLnxObject* club) const;
    std::string wertung(const TLnxObject* res) const;
    // Finds an event by its tree id; null when the id names no event of this competition.
    const TLnxObject* event(int id) const {
        auto it = m_eventById.find(id);
        return it == m_eventById.end() ? nullptr : it->second;
    }
    // Numbers relays 1, 2, 3 … in the order they are first asked for, and returns the same number
    // on later calls. A relay therefore keeps its number across every list this Writer writes, its
    // STMELDUNG and its STARTST lines included.
    int relayId(const TLnxObject* relay) {
        auto [it, isNew] = m_relayIds.emplace(relay, static_cast<int>(m_relayIds.size()) + 1);
        return it->second;
    }
    // Each swim once, the events in programme order, each age group by place (the unranked last).
    std::vector<std::pair<const TLnxObject*, const TLnxObject*>> results(const TLnxObject* onlyClub, bool relays);
    void personResult(TVelDsvWriter& w, const TLnxObject* club, const TLnxObject* p, const TLnxObject* res,
                      bool meetList);
    void relayResult(TVelDsvWriter& w, const TLnxObject* club, const TLnxObject* r, const TLnxObject* res,
                     bool meetList);

    const TLnxObject& m_comp;
    const store::MainData& m_main;
    const DsvExportOptions& m_opt;
    DsvExportReport& m_report;
    std::vector<TLnxObject*> m_periods, m_events;
    std::map<int, TLnxObject*> m_eventById;
    // Event → number of its period; operator[] on an unknown event would add a 0.
    std::map<const TLnxObject*, int> m_periodOf;
    std::map<const TLnxObject*, int> m_relayIds;
    // PERSON id → element. The result lists fill it before relayResult and afterResult4 look up
    // the leg swimmers.
    std::map<std::int64_t, const TLnxObject*> m_personById;
    // Event number → stroke code 0–6, used by format 4 only; it stays empty for format 7.
    std::map<int, int> m_strokes;
    int m_year = 0;
};

void Writer::header(TVelDsvWriter& w, DsvListType type) {
    w.element("FORMAT", {dsvListName(type), "7"});
    w.element("ERZEUGER", {"Wavelo Meet", WAVELO_VERSION, m_opt.contact.email});
    // A pool index of 1 or 3 is written as a 50 m course and every other index as 25 m. Timing 0
    // is written as automatic, 2 as half-automatic and any other value as hand timing.
    const int course = m_main.poolIndex();
    const int timing = m_main.timingMode();
    w.element("VERANSTALTUNG", {m_main.name(), m_main.place(), course == 1 || course == 3 ? "50" : "25",
                                timing == 0   ? "AUTOMATISCH"
                                : timing == 2 ? "HALBAUTOMATISCH"
                                              : "HANDZEIT"});
}

// Only the definitions list asks for the addresses (venue, notice link, entry address and
// deadline). Organiser and host are also written for the results lists. The contact's name takes
// the "Name, Vorname" form when a first name is set.
void Writer::organisers(TVelDsvWriter& w, bool withAddresses) {
    const LenexContact& c = m_opt.contact;
    const std::string name = c.fname.empty() ? c.name : c.name + ", " + c.fname;
    if (withAddresses) {
        w.element("VERANSTALTUNGSORT", {m_main.poolName(), "", "", m_main.place(),
                                        m_main.nation().empty() ? "GER" : m_main.nation(), "", "", ""});
        w.element("AUSSCHREIBUNGIMNETZ", {c.internet});
    }
    w.element("VERANSTALTER", {m_opt.organizer});
    w.element("AUSRICHTER", {m_opt.host, name, c.street, c.zip, c.place, m_main.nation(), c.phone, c.fax, c.email});
    if (withAddresses) {
        w.element("MELDEADRESSE", {name, c.street, c.zip, c.place, m_main.nation(), c.phone, c.fax, c.email});
        // Without a deadline time, 18:00 is written. Without a valid deadline date the time field
        // stays empty too, so a time never stands without a date.
        const QTime at = m_opt.deadlineTime.isValid() ? m_opt.deadlineTime : QTime(18, 0);
        w.element("MELDESCHLUSS", {dsv::formatDate(m_opt.deadline),
                                   m_opt.deadline.isValid() ? at.toString(QStringLiteral("HH:mm")).toStdString() : ""});
    }
}

// The definitions session line carries two empty fields between date and start that the other
// lists leave out.
void Writer::sessions(TVelDsvWriter& w, bool definition) {
    for (const TLnxObject* p : m_periods) {
        const std::string date = dsv::formatDate(p->date(lnx::DATE));
        const std::string start = clock(p->text(lnx::TIME));
        if (definition)
            w.element("ABSCHNITT", {p->text(lnx::NUM), date, "", "", start, "N"});
        else
            w.element("ABSCHNITT", {p->text(lnx::NUM), date, start, "N"});
    }
}

// withBestList adds an "SW" field before the qualifying round. entryRoundsOnly keeps only V and E
// rounds, the only ones an entry list offers.
void Writer::events(TVelDsvWriter& w, bool withBestList, bool entryRoundsOnly) {
    for (const TLnxObject* ev : m_events) {
        const std::string art = artOf(ev->text(lnx::TYPE));
        if (entryRoundsOnly && art != "V" && art != "E")
            continue;
        const auto [technique, practice] = techniqueOf(ev);
        const int legs = ev->integer(lnx::DISCNT);
        std::string qNumber, qArt;
        // The round an event qualifies from (PEID) supplies its number and round letter. Without a
        // PEID, or with one that names no known event, both fields stay empty.
        if (const TLnxObject* q = ev->integer(lnx::PEID) > 0 ? event(ev->integer(lnx::PEID)) : nullptr) {
            qNumber = q->text(lnx::NUM);
            qArt = artOf(q->text(lnx::TYPE));
        }
        // The legs field is filled only for relays (4 for a 4×100), with DIS as the leg distance
        // beside it.
        Fields f = {ev->text(lnx::NUM),
                    art,
                    std::to_string(m_periodOf[ev]),
                    legs > 1 ? std::to_string(legs) : "",
                    ev->text(lnx::DIS),
                    technique,
                    practice,
                    sexLetter(ev->text(lnx::SEX))};
        if (withBestList)
            f.push_back("SW");
        f.push_back(qNumber);
        f.push_back(qArt);
        w.element("WETTKAMPF", f);
    }
}

void Writer::classes(TVelDsvWriter& w) {
    for (const TLnxObject* ev : m_events) {
        // The tree leaves out the one open age group of an event; every round needs a class here.
        if (auto* cats = ev->findCollection(lnx::CATS); !cats || cats->count() == 0) {
            // A class id is the event id × 100 + the age group id, so group 3 of event 7 is "703".
            // The open class takes group 1 ("701"), which is also what wertung gives a result of
            // an event without age groups.
            w.element("WERTUNG", {ev->text(lnx::NUM), artOf(ev->text(lnx::TYPE)), std::to_string(ev->id() * 100 + 1),
                                  "JG", "0", "9999", "", classText(-1, -1)});
            continue;
        }
        eachItem(ev, lnx::CATS, [&](TLnxObject* cat) {
            // A missing lower bound is written as 0 and a missing upper bound as 9999, so the
            // range always has two ends; the class name comes from the bounds when the group has
            // none.
            const int oldest = cat->integer(lnx::MIN), youngest = cat->integer(lnx::MAX);
            w.element("WERTUNG",
                      {ev->text(lnx::NUM), artOf(ev->text(lnx::TYPE)), std::to_string(ev->id() * 100 + cat->id()), "JG",
                       oldest > 0 ? years(oldest) : "0", youngest > 0 ? years(youngest) : "9999",
                       cat->has(lnx::SEX) ? sexLetter(cat->text(lnx::SEX)) : "",
                       cat->text(lnx::NAME).empty() ? classText(oldest, youngest) : cat->text(lnx::NAME)});
        });
    }
}

// The first-level qualifying time of each age group (the tree gives it for the meet's own course).
void Writer::qualifyingTimes(TVelDsvWriter& w) {
    // An even pool index counts as short course, so the group's short-course time is read; an odd
    // index reads the long-course time.
    const bool shortCourse = m_main.poolIndex() % 2 == 0;
    for (const TLnxObject* ev : m_events)
        eachItem(ev, lnx::CATS, [&](TLnxObject* cat) {
            const core::SwimTime t = cat->swimTime(shortCourse ? lnx::SCT : lnx::LCT, 'L');
            // A group without a time, or with the maximum time, gets no line.
            if (!core::hasTime(t) || t >= core::kMaxTime)
                return;
            const int oldest = cat->integer(lnx::MIN), youngest = cat->integer(lnx::MAX);
            const std::string sex = cat->has(lnx::SEX) ? sexLetter(cat->text(lnx::SEX)) : "";
            // A mixed group (X) writes an empty sex field, as does a group without a sex.
            w.element("PFLICHTZEIT",
                      {ev->text(lnx::NUM), artOf(ev->text(lnx::TYPE)), "JG", oldest > 0 ? years(oldest) : "0",
                       youngest > 0 ? years(youngest) : "9999", dsv::formatTime7(t), sex == "X" ? "" : sex});
        });
}

Fields Writer::clubFields(const TLnxObject* club) const {
    // The nation defaults to GER. The region is kept only when it is one or two digits, otherwise
    // "0". Field 3, the nation, is what persons without their own nation inherit elsewhere.
    const std::string nation = club->text(lnx::NATION).empty() ? "GER" : club->text(lnx::NATION);
    const std::string region = club->text(lnx::LSC);
    const bool regionNumber = !region.empty() && region.size() <= 2 &&
                              std::all_of(region.begin(), region.end(), [](char c) { return c >= '0' && c <= '9'; });
    return {club->text(lnx::NAME), clubNumber(club->text(lnx::CODE)), regionNumber ? region : "0", nation};
}

// The class a result was ranked in: its own age group, else the first of its round.
std::string Writer::wertung(const TLnxObject* res) const {
    // A result of no known event gives "0". A result without an age group falls back to the
    // event's first group, and to group 1 when the event has none. Event 7 with CID 0 and no
    // groups thus gives "701", the id classes wrote.
    const TLnxObject* ev = event(res->integer(lnx::EID));
    if (!ev)
        return "0";
    int cid = res->integer(lnx::CID);
    if (cid <= 0)
        if (auto* cats = ev->findCollection(lnx::CATS); cats && cats->count() > 0)
            cid = cats->item(0)->id();
    return std::to_string(ev->id() * 100 + std::max(cid, 1));
}

// The elements are written in the list's fixed order: header, organisers with addresses, sessions,
// all events with the best-list field, classes, qualifying times, then the fees.
DsvDocument Writer::definitions() {
    TVelDsvWriter w;
    header(w, DsvListType::Definitions);
    organisers(w, true);
    sessions(w, true);
    events(w, true, false);
    classes(w);
    qualifyingTimes(w);
    // The flat fee per club is the list's Meldegeldpauschale. The format's other fees are paid per
    // start: the fee most individual (and most relay) events share is named once for all of them,
    // the other events' fees each on their own. The meet's fees per swimmer and per relay, paid
    // once whatever the starts, have no element.
    bool anyFee = false;
    // The flat club fee is written only when it is above zero; its units are divided by 100 before
    // money formats them.
    if (const core::Money m = m_main.fee(store::FeeKind::Club); m.units > 0) {
        w.element("MELDEGELD", {"Meldegeldpauschale", money(m.units / 100), ""});
        anyFee = true;
    }
    // Individual events come first, then relays. Each pass covers V and E rounds only, and each
    // event number once: a later event with the same number is skipped.
    for (const bool relays : {false, true}) {
        std::map<int, int> eventsOfFee;
        std::vector<std::pair<const TLnxObject*, int>> own;
        std::set<std::string> numbers;
        for (const TLnxObject* ev : m_events) {
            const std::string art = artOf(ev->text(lnx::TYPE));
            if ((art != "V" && art != "E") || (ev->integer(lnx::DISCNT) > 1) != relays ||
                !numbers.insert(ev->text(lnx::NUM)).second)
                continue;
            const int cents = std::max(0, ev->integer(lnx::FEE));
            own.emplace_back(ev, cents);
            ++eventsOfFee[cents];
        }
        // The fee shared by most events wins. On a tie, the map's ascending order keeps the lower
        // fee. Fees 3,00, 3,00 and 5,00 thus give Einzelmeldegeld 3,00 plus one Wkmeldegeld 5,00
        // for the third event. When the common fee is 0, no general line is written, but every
        // event with a fee still gets its own line.
        int common = 0, most = 0;
        for (const auto& [cents, n] : eventsOfFee)
            if (n > most)
                most = n, common = cents;
        if (common > 0) {
            w.element("MELDEGELD", {relays ? "Staffelmeldegeld" : "Einzelmeldegeld", money(common), ""});
            anyFee = true;
        }
        for (const auto& [ev, cents] : own)
            if (cents != common) {
                w.element("MELDEGELD", {"Wkmeldegeld", money(cents), ev->text(lnx::NUM)});
                anyFee = true;
            }
    }
    // The per-swimmer and per-relay fees only raise report warnings.
    for (const auto& [kind, what] :
         {std::pair{store::FeeKind::Swimmer, "per swimmer"}, std::pair{store::FeeKind::Relay, "per relay team"}})
        if (const core::Money m = m_main.fee(kind); m.units > 0)
            m_report.warnings.push_back(std::string("the meet's fee ") + what + " (" + money(m.units / 100) +
                                        ") has no element in a definitions list and is not written");
    // The element must appear once at least: an invitation without fees says so.
    if (!anyFee)
        w.element("MELDEGELD", {"Einzelmeldegeld", "0,00", ""});
    // Counts every event of the competition, whichever rounds were written.
    m_report.events = static_cast<int>(m_events.size());
    return {{}, w.lines()};
}

// Writes the entry list of one club. The contact comes from the club's CONTACT element, or else
// from the exporter's own name and email, and its nation is always the club's.
DsvDocument Writer::entries(const TLnxObject* club) {
    TVelDsvWriter w;
    header(w, DsvListType::ClubEntries);
    sessions(w, false);
    events(w, false, true);
    w.element("VEREIN", clubFields(club));
    const LenexContact& own = m_opt.contact;
    if (const TLnxObject* c = club->findObject(lnx::CONTACT))
        w.element("ANSPRECHPARTNER",
                  {c->text(lnx::NAME), c->text(lnx::STREET), c->text(lnx::ZIP), c->text(lnx::PLACE),
                   clubFields(club)[3], c->text(lnx::PHONE), c->text(lnx::FAX), c->text(lnx::EMAIL)});
    else
        w.element("ANSPRECHPARTNER", {own.name, "", "", "", clubFields(club)[3], "", "", own.email});
    // A missing or maximum entry time is written as zero time.
    auto entryTime = [](const TLnxObject* en) {
        const core::SwimTime t = en->swimTime(lnx::TIME, 'A');
        return dsv::formatTime7(t >= core::kMaxTime ? 0 : t);
    };
    // Each swimmer's tree id serves as its number in this list; the STARTPN lines repeat it. The
    // licence is "0" when none is set, and the nation is the club's when the swimmer has none.
    eachItem(club, lnx::PERSONS, [&](TLnxObject* p) {
        ++m_report.persons;
        w.element("PNMELDUNG", {fullName(p), p->text(lnx::LICENSE).empty() ? "0" : p->text(lnx::LICENSE),
                                std::to_string(p->id()), sexLetter(p->text(lnx::SEX)), p->text(lnx::YOB), "", "",
                                p->text(lnx::NATION).empty() ? clubFields(club)[3] : p->text(lnx::NATION), "", ""});
        eachItem(p, lnx::ENTRIES, [&](TLnxObject* en) {
            const TLnxObject* ev = event(en->integer(lnx::EID));
            // Entries of events outside this competition, and of rounds other than V and E, are
            // skipped without being counted.
            if (!ev || (artOf(ev->text(lnx::TYPE)) != "V" && artOf(ev->text(lnx::TYPE)) != "E"))
                return;
            w.element("STARTPN", {std::to_string(p->id()), ev->text(lnx::NUM), entryTime(en)});
            ++m_report.entries;
        });
    });
    // The relay line gives its team number, the Writer's relay number and its year bounds. Here a
    // missing upper bound stays empty rather than 9999.
    eachItem(club, lnx::RELAYS, [&](TLnxObject* r) {
        ++m_report.relays;
        const int id = relayId(r);
        const TLnxObject* cat = r->findObject(lnx::CAT);
        const int oldest = cat ? cat->integer(lnx::MIN) : -1, youngest = cat ? cat->integer(lnx::MAX) : -1;
        w.element("STMELDUNG", {r->text(lnx::NUM), std::to_string(id), "JG", oldest > 0 ? years(oldest) : "0",
                                youngest > 0 ? years(youngest) : "", ""});
        eachItem(r, lnx::ENTRIES, [&](TLnxObject* en) {
            const TLnxObject* ev = event(en->integer(lnx::EID));
            if (!ev || (artOf(ev->text(lnx::TYPE)) != "V" && artOf(ev->text(lnx::TYPE)) != "E"))
                return;
            w.element("STARTST", {std::to_string(id), ev->text(lnx::NUM), entryTime(en)});
            ++m_report.entries;
            // Only positions naming a swimmer (PID > 0) give a leg line: relay number, event
            // number, swimmer id and leg.
            eachItem(en, lnx::POSITIONS, [&](TLnxObject* pos) {
                if (pos->integer(lnx::PID) > 0)
                    w.element("STAFFELPERSON",
                              {std::to_string(id), ev->text(lnx::NUM), pos->text(lnx::PID), pos->text(lnx::NUM)});
            });
        });
    });
    return {club->text(lnx::NAME), w.lines()};
}

// Collects (owner, result) pairs from every club, or from onlyClub alone. Results of events not in
// m_events are dropped, so every pair returned has a known event. Sorting is by event position,
// then age group id, then rank. Unranked results take rank 1 << 30 to follow the ranked ones, and
// the stable sort keeps tree order among equal keys.
std::vector<std::pair<const TLnxObject*, const TLnxObject*>> Writer::results(const TLnxObject* onlyClub, bool relays) {
    struct Item {
        std::size_t eventIndex;
        int cid, rank;
        const TLnxObject* owner;
        const TLnxObject* res;
    };
    std::map<int, std::size_t> order;
    for (std::size_t i = 0; i < m_events.size(); ++i)
        order[m_events[i]->id()] = i;
    std::vector<Item> items;
    eachItem(&m_comp, lnx::CLUBS, [&](TLnxObject* club) {
        if (onlyClub && club != onlyClub)
            return;
        eachItem(club, relays ? lnx::RELAYS : lnx::PERSONS, [&](TLnxObject* who) {
            eachItem(who, lnx::RESULTS, [&](TLnxObject* res) {
                auto it = order.find(res->integer(lnx::EID));
                if (it == order.end())
                    return;
                const int rank = res->integer(lnx::RANK);
                items.push_back({it->second, res->integer(lnx::CID), rank > 0 ? rank : 1 << 30, who, res});
            });
        });
    });
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return std::tie(a.eventIndex, a.cid, a.rank) < std::tie(b.eventIndex, b.cid, b.rank);
    });
    std::vector<std::pair<const TLnxObject*, const TLnxObject*>> out;
    for (const auto& i : items)
        out.emplace_back(i.owner, i.res);
    return out;
}

// event() cannot return null here, because results() keeps only results of known events. The place
// is "0" for any reason code and for a missing rank. The judges' comment goes out only with DS.
// The meet list repeats the swimmer and club data in each result line, while the club list refers
// to its PERSON line by id.
void Writer::personResult(TVelDsvWriter& w, const TLnxObject* club, const TLnxObject* p, const TLnxObject* res,
                          bool meetList) {
    const TLnxObject* ev = event(res->integer(lnx::EID));
    const std::string number = ev->text(lnx::NUM), art = artOf(ev->text(lnx::TYPE));
    const std::string reason = reasonOf(res->text(lnx::CODE));
    const int rank = res->integer(lnx::RANK);
    const std::string place = reason.empty() && rank > 0 ? std::to_string(rank) : "0";
    const std::string time = dsv::formatTime7(res->swimTime(lnx::TIME, 'A'));
    const std::string vid = std::to_string(p->id());
    const std::string nation = p->text(lnx::NATION).empty() ? clubFields(club)[3] : p->text(lnx::NATION);
    const std::string comment = reason == "DS" ? res->text(lnx::COMMENT) : std::string();
    if (meetList)
        w.element("PNERGEBNIS", {number, art, wertung(res), place, reason, fullName(p),
                                 p->text(lnx::LICENSE).empty() ? "0" : p->text(lnx::LICENSE), vid,
                                 sexLetter(p->text(lnx::SEX)), p->text(lnx::YOB), "", club->text(lnx::NAME),
                                 clubNumber(club->text(lnx::CODE)), time, comment, "", nation, "", ""});
    else
        w.element("PERSONENERGEBNIS", {vid, number, art, wertung(res), place, time, reason, comment, ""});
    ++m_report.results;
    // Each data child of SPLITS gives a distance attribute and a time, written in collection
    // order.
    if (auto* splits = res->findCollection(lnx::SPLITS))
        for (std::size_t i = 0; i < splits->count(); ++i)
            if (auto* d = dynamic_cast<const TLnxDataElement*>(splits->child(i)))
                w.element("PNZWISCHENZEIT", {vid, number, art, d->attribute(TLnxAttribute::lxaDIS),
                                             dsv::formatTime7(parseLnxTime(d->value(), 'A'))});
    // Only a result with a parsable reaction time gets a reaction line.
    if (const auto [sign, t] = reactionOf(res->text(lnx::RT)); !t.empty())
        w.element("PNREAKTION", {vid, number, art, sign, t});
}

// Same fields as personResult, but identified by the Writer's relay number.
void Writer::relayResult(TVelDsvWriter& w, const TLnxObject* club, const TLnxObject* r, const TLnxObject* res,
                         bool meetList) {
    const TLnxObject* ev = event(res->integer(lnx::EID));
    const std::string number = ev->text(lnx::NUM), art = artOf(ev->text(lnx::TYPE));
    const std::string reason = reasonOf(res->text(lnx::CODE));
    const int rank = res->integer(lnx::RANK);
    const std::string place = reason.empty() && rank > 0 ? std::to_string(rank) : "0";
    const std::string time = dsv::formatTime7(res->swimTime(lnx::TIME, 'A'));
    const std::string vid = std::to_string(relayId(r));
    const std::string comment = reason == "DS" ? res->text(lnx::COMMENT) : std::string();
    if (meetList)
        w.element("STERGEBNIS", {number, art, wertung(res), place, reason, r->text(lnx::NUM), vid,
                                 club->text(lnx::NAME), clubNumber(club->text(lnx::CODE)), time, "", comment, ""});
    else
        w.element("STAFFELERGEBNIS", {vid, number, art, wertung(res), place, time, reason, "", comment, ""});
    ++m_report.results;
    // Leg swimmers are looked up in m_personById; a position whose swimmer is not in it gets no
    // line.
    eachItem(res, lnx::POSITIONS, [&](TLnxObject* pos) {
        auto p = m_personById.find(pos->integer(lnx::PID));
        if (p == m_personById.end())
            return;
        const TLnxObject* sw = p->second;
        w.element("STAFFELPERSON",
                  {vid, number, art, fullName(sw), sw->text(lnx::LICENSE).empty() ? "0" : sw->text(lnx::LICENSE),
                   pos->text(lnx::NUM), sexLetter(sw->text(lnx::SEX)), sw->text(lnx::YOB), "",
                   sw->text(lnx::NATION).empty() ? clubFields(club)[3] : sw->text(lnx::NATION), "", ""});
    });
    // Splits of a relay every 50 m; the leg swum at each is the one whose distance holds it.
    const int legs = std::max(1, ev->integer(lnx::DISCNT)), legDistance = ev->integer(lnx::DIS);
    if (auto* splits = res->findCollection(lnx::SPLITS))
        for (std::size_t i = 0; i < splits->count(); ++i)
            if (auto* d = dynamic_cast<const TLnxDataElement*>(splits->child(i))) {
                const int dist = parseLnxInt(d->attribute(TLnxAttribute::lxaDIS));
                // The leg is the distance divided by the leg distance, rounded up and held to
                // 1…legs. With 4×100, the split at 150 → (150 + 99) / 100 = 2, so leg 2; at 100 →
                // leg 1; at 500 → clamped to 4. An event without a distance puts every split on
                // leg 1.
                const int leg = legDistance > 0 ? std::clamp((dist + legDistance - 1) / legDistance, 1, legs) : 1;
                w.element("STZWISCHENZEIT", {vid, number, art, std::to_string(leg), std::to_string(dist),
                                             dsv::formatTime7(parseLnxTime(d->value(), 'A'))});
            }
    eachItem(res, lnx::POSITIONS, [&](TLnxObject* pos) {
        if (const auto [sign, t] = reactionOf(pos->text(lnx::RT)); !t.empty())
            w.element("STABLOESE", {vid, number, art, pos->text(lnx::NUM), sign, t});
    });
}

// The first club pass must run before the results: it maps each swimmer and relay to its club and
// fills m_personById for the relay legs. It also writes a VEREIN line only for clubs with at least
// one result.
DsvDocument Writer::meetResults() {
    TVelDsvWriter w;
    header(w, DsvListType::MeetResults);
    organisers(w, false);
    sessions(w, false);
    events(w, true, false);
    classes(w);
    std::map<const TLnxObject*, const TLnxObject*> clubOf;
    eachItem(&m_comp, lnx::CLUBS, [&](TLnxObject* club) {
        bool any = false;
        for (int kind : {lnx::PERSONS, lnx::RELAYS})
            eachItem(club, kind, [&](TLnxObject* who) {
                clubOf[who] = club;
                if (kind == lnx::PERSONS)
                    m_personById[who->id()] = who;
                auto* rs = who->findCollection(lnx::RESULTS);
                any = any || (rs && rs->count() > 0);
            });
        if (any) {
            w.element("VEREIN", clubFields(club));
            ++m_report.clubs;
        }
    });
    // All individual results come first, then all relay results, each in the order results()
    // sorts.
    for (const auto& [p, res] : results(nullptr, false))
        personResult(w, clubOf[p], p, res, true);
    for (const auto& [r, res] : results(nullptr, true))
        relayResult(w, clubOf[r], r, res, true);
    m_report.events = static_cast<int>(m_events.size());
    return {{}, w.lines()};
}

// Writes one club's result list: the club line, then each swimmer's PERSON line before their first
// result, then the relays with their STAFFEL lines.
DsvDocument Writer::clubResults(const TLnxObject* club) {
    TVelDsvWriter w;
    header(w, DsvListType::ClubResults);
    organisers(w, false);
    sessions(w, false);
    events(w, true, false);
    classes(w);
    w.element("VEREIN", clubFields(club));
    ++m_report.clubs;
    eachItem(club, lnx::PERSONS, [&](TLnxObject* p) { m_personById[p->id()] = p; });
    // Keyed by element, shared by swimmers and relays, so each gets its PERSON or STAFFEL line
    // once however many results it has.
    std::map<const TLnxObject*, bool> written;
    for (const auto& [p, res] : results(club, false)) {
        if (!written[p]) {
            written[p] = true;
            ++m_report.persons;
            w.element("PERSON", {fullName(p), p->text(lnx::LICENSE).empty() ? "0" : p->text(lnx::LICENSE),
                                 std::to_string(p->id()), sexLetter(p->text(lnx::SEX)), p->text(lnx::YOB), "",
                                 p->text(lnx::NATION).empty() ? clubFields(club)[3] : p->text(lnx::NATION), "", ""});
        }
        personResult(w, club, p, res, false);
    }
    for (const auto& [r, res] : results(club, true)) {
        if (!written[r]) {
            written[r] = true;
            ++m_report.relays;
            const TLnxObject* cat = r->findObject(lnx::CAT);
            const int oldest = cat ? cat->integer(lnx::MIN) : -1, youngest = cat ? cat->integer(lnx::MAX) : -1;
            w.element("STAFFEL", {r->text(lnx::NUM), std::to_string(relayId(r)), "JG", oldest > 0 ? years(oldest) : "0",
                                  youngest > 0 ? years(youngest) : ""});
        }
        relayResult(w, club, r, res, false);
    }
    return {club->text(lnx::NAME), w.lines()};
}

// Format 4 ------------------------------------------------------------------------------------

// A value inside a format 4 line: a ";" would end its field.
std::string v4(std::string s) {
    // Semicolons, line feeds and carriage returns become spaces, so "A;B" is written "A B".
    for (char& c : s)
        if (c == ';' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

// "Name, Vorname;Liznum;gender;year;;" of a swimmer.
std::string personText4(const TLnxObject* p) {
    // A first name of "?" is left empty and a negative year becomes 0, e.g. "Meier,
    // Anna;123;W;2010;;".
    const std::string first = p->text(lnx::FNAME) == "?" ? std::string() : p->text(lnx::FNAME);
    return v4(p->text(lnx::NAME)) + ", " + v4(first) + ";" + v4(p->text(lnx::LICENSE)) + ";" +
           sexLetter(p->text(lnx::SEX)) + ";" + std::to_string(std::max(0, p->integer(lnx::YOB))) + ";;";
}

void Writer::header4(TVelDsvWriter& w, DsvListType type) {
    // Format 4 lines are written raw, exactly as built. The list name is upper-cased and followed
    // by ":".
    w.raw("(* Erstellt mit Wavelo Meet " WAVELO_VERSION " *)");
    w.raw("(* https://wavelo.org/ *)");
    std::string list = dsvListName(type);
    for (char& c : list)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    w.raw(list + ":");
    w.raw("FORMAT:4;ANSI;");
    w.raw("VERANSTALTUNG: " + v4(m_main.name()) + ";" + v4(m_main.place()) + ";");
    const int course = m_main.poolIndex();
    // Format 4 knows only automatic and hand timing, so timing mode 2 is written as HANDZEIT.
    w.raw(std::string(course == 1 || course == 3 ? "50" : "25") + ";" +
          (m_main.timingMode() == 0 ? "AUTOMATISCH" : "HANDZEIT") + ";");
    // The organiser, the host and the sender's address line are left out of the entry list.
    if (type != DsvListType::ClubEntries) {
        const LenexContact& c = m_opt.contact;
        w.raw("VERANSTALTER:" + v4(m_opt.organizer) + ";");
        w.raw("AUSRICHTER:" + v4(m_opt.host) + ";");
        const std::string name = c.fname.empty() ? c.name : c.name + ", " + c.fname;
        std::string sender;
        for (const std::string& f : {name, c.street, c.zip, c.place, m_main.nation(), c.phone, c.fax, c.email})
            sender += v4(f) + ";";
        w.raw(sender);
    }
    for (const TLnxObject* p : m_periods)
        w.raw("ABSCHNITT:" + std::to_string(p->integer(lnx::NUM)) + ";" + dsv::formatDate(p->date(lnx::DATE)) + ";" +
              clock(p->text(lnx::TIME)) + ";");
}

void Writer::events4(TVelDsvWriter& w, bool withPhase) {
    // Indexed by stroke code 0–6; 6 is X.
    static const char* const strokeLetters = "FSRBLTX";
    for (const TLnxObject* ev : m_events) {
        const std::string art = artOf(ev->text(lnx::TYPE));
        if (!withPhase && art != "V" && art != "E")
            continue;
        const int number = ev->integer(lnx::NUM);
        auto stroke = m_strokes.find(number);
        // An event number missing from m_strokes, which is always the case for format 7, takes
        // code 6. Other codes are clamped to 0–6.
        const int code = stroke == m_strokes.end() ? 6 : std::clamp(stroke->second, 0, 6);
        const int legs = ev->integer(lnx::DISCNT), session = m_periodOf[ev];
        // For example, number 3, round E, session 1, 4 legs of 100, code 0, men:
        // "WETTKAMPF:3;E;1;4x100 F M;". Without withPhase the round field is left out, and a
        // session of 0 leaves its field empty.
        w.raw("WETTKAMPF:" + std::to_string(number) + ";" + (withPhase ? art + ";" : std::string()) +
              (session > 0 ? std::to_string(session) : std::string()) + ";" +
              (legs > 1 ? std::to_string(legs) + "x" : std::string()) + ev->text(lnx::DIS) + " " + strokeLetters[code] +
              " " + sexLetter(ev->text(lnx::SEX)) + ";");
    }
}

// The region becomes the LSV number when it is one or two digits and at most 18, padded to two
// places ("5" → "05"); anything else gives "00".
std::string Writer::clubLine4(const char* name, const TLnxObject* club) const {
    const std::string region = club->text(lnx::LSC);
    int number = 0;
    if (!region.empty() && region.size() <= 2 &&
        std::all_of(region.begin(), region.end(), [](char c) { return c >= '0' && c <= '9'; }))
        number = std::stoi(region);
    char lsv[16];
    std::snprintf(lsv, sizeof lsv, "%02d", number <= 18 ? number : 0);
    return std::string(name) + ":" + v4(club->text(lnx::NAME)) + ";LSV:" + lsv + ";NATION:" + clubFields(club)[3] + ";";
}

// The relay's number and its age: "JG:" the years of birth up to the meet's year when its age is
// below 99, "AK:" the age and "+" from 100 on, nothing for 99.
std::string Writer::relayText4(const TLnxObject* r) const {
    // The age is counted from MIN, or from MAX when MIN is unset. With a meet year of 2024 and
    // 1990, the age 34 gives "JG:1990-2024"; 1920 gives the age 104 and "AK:104+"; an age of
    // exactly 99 gives an empty age.
    std::string age;
    if (const TLnxObject* cat = r->findObject(lnx::CAT)) {
        const int year = cat->integer(lnx::MIN) > 0 ? cat->integer(lnx::MIN) : cat->integer(lnx::MAX);
        if (year > 0 && m_year > 0) {
            const int a = m_year - year;
            if (a < 99)
                age = "JG:" + std::to_string(m_year - a) + "-" + std::to_string(m_year);
            else if (a >= 100)
                age = "AK:" + std::to_string(a) + "+";
        }
    }
    // A relay number below 1 is written as 1.
    return std::to_string(std::max(1, r->integer(lnx::NUM))) + ";" + age + ";";
}

// Unlike reasonOf, EX and EXH are written as "999" and DNS-NE as "NA". A result without a code
// writes its rank, 0 when it has none.
std::string Writer::placeText4(const TLnxObject* res) const {
    const std::string code = res->text(lnx::CODE);
    if (code == "EX" || code == "EXH")
        return "999";
    if (code == "DNS" || code == "WDR")
        return "AB";
    if (code == "DNS-NE")
        return "NA";
    if (code == "DNF")
        return "AU";
    if (!code.empty())
        return "DS";
    return std::to_string(std::max(0, res->integer(lnx::RANK)));
}

// Collects the splits, sorts them by distance and writes the chosen ones, each ended by ";",
// before the final time.
std::string Writer::timesText4(const TLnxObject* res) const {
    std::string out;
    const TLnxObject* ev = event(res->integer(lnx::EID));
    // Relays of 50 m legs keep every split.
    const bool relayOf50 = ev && ev->integer(lnx::DISCNT) > 1 && ev->integer(lnx::DIS) == 50;
    if (auto* splits = res->findCollection(lnx::SPLITS)) {
        std::vector<std::pair<int, core::SwimTime>> list;
        for (std::size_t i = 0; i < splits->count(); ++i)
            if (auto* d = dynamic_cast<const TLnxDataElement*>(splits->child(i)))
                list.emplace_back(parseLnxInt(d->attribute(TLnxAttribute::lxaDIS)), parseLnxTime(d->value(), 'A'));
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Otherwise the first split and then every second one are kept. Splits at 50, 100, 150 and
        // 200 write 50, 100 and 200; with 50 m splits this means 50 m and then every 100 m.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (relayOf50 || i == 0 || (i + 1) % 2 == 0)
                out += dsv::formatTime4(list[i].second) + ";";
    }
    return out + dsv::formatTime4(res->swimTime(lnx::TIME, 'A')) + ";";
}

// Writes the leg swimmers found in m_personById, then a DSBEM line when a DS, AB, AU or NA result
// carries a comment.
void Writer::afterResult4(TVelDsvWriter& w, const TLnxObject* res) {
    eachItem(res, lnx::POSITIONS, [&](TLnxObject* pos) {
        if (auto p = m_personById.find(pos->integer(lnx::PID)); p != m_personById.end())
            w.raw(personText4(p->second));
    });
    const std::string place = placeText4(res);
    if (!res->text(lnx::COMMENT).empty() && (place == "DS" || place == "AB" || place == "AU" || place == "NA"))
        w.raw("DSBEM:" + v4(res->text(lnx::COMMENT)) + ";");
}

// Writes the header without the organiser block, the V and E events, the club and contact lines,
// then a PNMELDUNG or STMELDUNG line per swimmer or relay, each followed by its STARTS line.
DsvDocument Writer::entries4(const TLnxObject* club) {
    TVelDsvWriter w;
    header4(w, DsvListType::ClubEntries);
    events4(w, false);
    w.raw(clubLine4("VEREIN", club));
    const TLnxObject* c = club->findObject(lnx::CONTACT);
    std::string contact = "ANSPRECHPARTNER:";
    // The -1 slot is the nation field, always written empty; any field that reads "?" is emptied
    // too.
    for (const int kind :
         std::initializer_list<int>{lnx::NAME, lnx::STREET, lnx::ZIP, lnx::PLACE, -1, lnx::PHONE, lnx::FAX, lnx::EMAIL})
        contact += (c && kind >= 0 && c->text(kind) != "?" ? v4(c->text(kind)) : std::string()) + ";";
    w.raw(contact);
    // Each owner gets one STARTS line, even a bare "STARTS:" when it has no V or E entries; the
    // line lists number;time; pairs.
    const auto starts = [&](const TLnxObject* who) {
        std::string line = "STARTS:";
        eachItem(who, lnx::ENTRIES, [&](TLnxObject* en) {
            const TLnxObject* ev = event(en->integer(lnx::EID));
            if (!ev || (artOf(ev->text(lnx::TYPE)) != "V" && artOf(ev->text(lnx::TYPE)) != "E"))
                return;
            const core::SwimTime t = en->swimTime(lnx::TIME, 'A');
            line += ev->text(lnx::NUM) + ";" + dsv::formatTime4(t >= core::kMaxTime ? 0 : t) + ";";
            ++m_report.entries;
        });
        w.raw(line);
    };
    eachItem(club, lnx::PERSONS, [&](TLnxObject* p) {
        ++m_report.persons;
        w.raw("PNMELDUNG:" + personText4(p));
        starts(p);
    });
    eachItem(club, lnx::RELAYS, [&](TLnxObject* r) {
        ++m_report.relays;
        w.raw("STMELDUNG:" + relayText4(r));
        starts(r);
    });
    w.raw("DATEIENDE");
    return {club->text(lnx::NAME), w.lines()};
}

// Groups the club's results per swimmer or relay. Swimmers come first, then relays, each in the
// order of their first sorted result, and their results follow in that order.
DsvDocument Writer::clubResults4(const TLnxObject* club) {
    TVelDsvWriter w;
    header4(w, DsvListType::ClubResults);
    events4(w, true);
    w.raw(clubLine4("VEREIN", club));
    ++m_report.clubs;
    eachItem(club, lnx::PERSONS, [&](TLnxObject* p) { m_personById[p->id()] = p; });
    std::map<const TLnxObject*, std::vector<const TLnxObject*>> resultsOf;
    std::vector<const TLnxObject*> order;
    for (const bool relays : {false, true})
        for (const auto& [who, res] : results(club, relays)) {
            if (resultsOf[who].empty())
                order.push_back(who);
            resultsOf[who].push_back(res);
        }
    for (const TLnxObject* who : order) {
        // Relays are told from swimmers by element kind, which picks the line prefix, the owner
        // text and the count raised.
        const bool relay = who->kind() == lnx::RELAY;
        ++(relay ? m_report.relays : m_report.persons);
        w.raw(relay ? "STERGEBNIS:" + relayText4(who) : "PNERGEBNIS:" + personText4(who));
        for (const TLnxObject* res : resultsOf[who]) {
            const TLnxObject* ev = event(res->integer(lnx::EID));
            w.raw("WK:" + ev->text(lnx::NUM) + ";" + artOf(ev->text(lnx::TYPE)) + ";" + placeText4(res) + ";" +
                  timesText4(res));
            ++m_report.results;
            afterResult4(w, res);
        }
    }
    w.raw("DATEIENDE");
    return {club->text(lnx::NAME), w.lines()};
}

// Like meetResults, the first club pass fills clubOf and m_personById and names only clubs with
// results; the result lines depend on both.
DsvDocument Writer::meetResults4() {
    TVelDsvWriter w;
    header4(w, DsvListType::MeetResults);
    events4(w, true);
    std::map<const TLnxObject*, const TLnxObject*> clubOf;
    eachItem(&m_comp, lnx::CLUBS, [&](TLnxObject* club) {
        bool any = false;
        for (int kind : {lnx::PERSONS, lnx::RELAYS})
            eachItem(club, kind, [&](TLnxObject* who) {
                clubOf[who] = club;
                if (kind == lnx::PERSONS)
                    m_personById[who->id()] = who;
                auto* rs = who->findCollection(lnx::RESULTS);
                any = any || (rs && rs->count() > 0);
            });
        if (any) {
            w.raw(clubLine4("VEREINSBEZEICHNUNG", club));
            ++m_report.clubs;
        }
    });
    // One block per round and age group, each in ranking order.
    auto all = results(nullptr, false);
    for (const auto& r : results(nullptr, true))
        all.push_back(r);
    std::map<int, std::size_t> order;
    for (std::size_t i = 0; i < m_events.size(); ++i)
        order[m_events[i]->id()] = i;
    std::stable_sort(all.begin(), all.end(), [&](const auto& a, const auto& b) {
        return std::pair(order[a.second->integer(lnx::EID)], a.second->integer(lnx::CID)) <
               std::pair(order[b.second->integer(lnx::EID)], b.second->integer(lnx::CID));
    });
    // A new WK line starts whenever the event or age group changes from the previous result.
    std::pair<int, int> block{-1, -1};
    for (const auto& [who, res] : all) {
        const TLnxObject* ev = event(res->integer(lnx::EID));
        if (std::pair(ev->id(), res->integer(lnx::CID)) != block) {
            block = {ev->id(), res->integer(lnx::CID)};
            w.raw("WK:" + ev->text(lnx::NUM) + ";" + artOf(ev->text(lnx::TYPE)) + ";");
        }
        const TLnxObject* club = clubOf[who];
        const bool relay = who->kind() == lnx::RELAY;
        // For example "1;Meier, Anna;123;W;2010;;0815;" followed by the times. The club code
        // passes through v4 only, not clubNumber.
        w.raw(placeText4(res) + ";" + (relay ? relayText4(who) : personText4(who)) + v4(club->text(lnx::CODE)) + ";" +
              timesText4(res));
        ++m_report.results;
        afterResult4(w, res);
    }
    m_report.events = static_cast<int>(m_events.size());
    w.raw("DATEIENDE");
    return {{}, w.lines()};
}

// A file name part from a club's name: letters and digits, umlauts folded, at most 16 characters.
std::string fileNamePart(const std::string& name) {
    // Keeps the first 16 letters and digits of the folded name; a name without any gives "Verein".
    std::string out;
    for (char c : core::foldName(name))
        if (std::isalnum(static_cast<unsigned char>(c)) && out.size() < 16)
            out += c;
    return out.empty() ? "Verein" : out;
}

} // namespace

Outcome<std::vector<DsvDocument>> buildDsvDocuments(store::MeetStore& store, const DsvExportOptions& options,
                                                    DsvExportReport& report) {
    // Only formats 7 and 4 are written; any other number fails before any work is done.
    if (options.format != 7 && options.format != 4)
        return makeError("format " + std::to_string(options.format) + " is not written; formats 7 and 4 are",
                         "--format");
    if (options.format == 4 && options.kind == DsvExportKind::Definition)
        return makeError("format 4 has no definitions list; format 7 has", "--format");
    // The DSV list kind picks the Lenex export kind. The Lenex 3 dialect is used, with final
    // results only and the options' club mask.
    LenexExportOptions lo;
    lo.kind = options.kind == DsvExportKind::Definition ? LenexExportKind::Invitation
              : options.kind == DsvExportKind::Entries  ? LenexExportKind::Entries
                                                        : LenexExportKind::Results;
    lo.dialect = LenexDialect::Lenex3;
    lo.finalResultsOnly = true;
    lo.clubMask = options.clubMask;
    LenexExportReport lr;
    auto tree = buildLenexTree(store, lo, lr);
    if (!tree)
        return tree.error();
    report.warnings = lr.warnings;
    const TLnxObject* comp = nullptr;
    // Only the first competition in the tree is written.
    eachItem(tree.value().get(), lnx::COMPETITIONS, [&](TLnxObject* c) { comp = comp ? comp : c; });
    if (!comp)
        return makeError("the meet gives no competition to write");
    const store::MainData main = store.mainData();
    Writer w(*comp, main, options, report);
    const bool four = options.format == 4;
    // Format 4 needs each event's stroke: the base catalogue maps disciplines to their stroke (6
    // when null), and each meet event number takes its discipline's stroke, 6 when unknown. A
    // failed query leaves its map empty, so the strokes fall back to 6, X.
    if (four) {
        std::map<int, int> strokeOfDiscipline, strokes;
        if (auto d = store.base().dbStamm()->select("SELECT ID, IFNULL(Lage, 6) FROM disziplin"))
            for (const auto& r : d->rows)
                strokeOfDiscipline[static_cast<int>(r[0].toInt())] = static_cast<int>(r[1].toInt());
        if (auto e = store.meet().dbMeeting()->select("SELECT Nummer, IFNULL(DiszipID, 0) FROM rennen"))
            for (const auto& r : e->rows) {
                auto s = strokeOfDiscipline.find(static_cast<int>(r[1].toInt()));
                strokes[static_cast<int>(r[0].toInt())] = s == strokeOfDiscipline.end() ? 6 : s->second;
            }
        w.setStrokes(std::move(strokes));
    }
    std::vector<DsvDocument> docs;
    switch (options.kind) {
    case DsvExportKind::Definition: docs.push_back(w.definitions()); break;
    case DsvExportKind::Results: docs.push_back(four ? w.meetResults4() : w.meetResults()); break;
    case DsvExportKind::Entries:
    case DsvExportKind::ClubResults:
        // A club gets a document when any of its swimmers or relays has an entry (for entry lists)
        // or a result (for club results); the others are passed over.
        eachItem(comp, lnx::CLUBS, [&](TLnxObject* club) {
            bool any = false;
            for (int kind : {lnx::PERSONS, lnx::RELAYS})
                eachItem(club, kind, [&](TLnxObject* who) {
                    auto* c = who->findCollection(options.kind == DsvExportKind::Entries ? lnx::ENTRIES : lnx::RESULTS);
                    any = any || (c && c->count() > 0);
                });
            if (any)
                docs.push_back(options.kind == DsvExportKind::Entries
                                   ? (four ? w.entries4(club) : w.entries(club))
                                   : (four ? w.clubResults4(club) : w.clubResults(club)));
        });
        // Only entry lists take the club count from the documents; the result lists count clubs as
        // they write them.
        if (options.kind == DsvExportKind::Entries)
            report.clubs = static_cast<int>(docs.size());
        // An entry or club results run with no document at all is an error rather than an empty
        // export.
        if (docs.empty())
            return makeError("no club has " +
                             std::string(options.kind == DsvExportKind::Entries ? "entries" : "results") + " to write");
        break;
    }
    return docs;
}

// Builds the documents and writes each one in turn, returning the report with every file written.
Outcome<DsvExportReport> exportDsv(store::MeetStore& store, const DsvExportOptions& options, const std::string& path) {
    DsvExportReport report;
    auto docs = buildDsvDocuments(store, options, report);
    if (!docs)
        return docs.error();
    const QFileInfo info(QString::fromStdString(path));
    // The base keeps the path's directory and its name up to the last suffix, so "out/meet.dsv7"
    // gives "out/meet". A path without a suffix takes ".dsv" for format 4 and ".dsv7" otherwise.
    const std::string base = info.dir().filePath(info.completeBaseName()).toStdString();
    const std::string ext = !info.suffix().isEmpty() ? "." + info.suffix().toStdString()
                            : options.format == 4    ? ".dsv"
                                                     : ".dsv7";
    for (const auto& d : docs.value()) {
        TVelDsvWriter w;
        for (const auto& l : d.lines)
            w.raw(l);
        // With more than one document, each file name adds the club's part, as
        // "out/meet-SVNord.dsv7"; a single document uses the base name alone.
        const std::string file = docs->size() > 1 ? base + "-" + fileNamePart(d.clubName) + ext : base + ext;
        // Format 4 files are in the ANSI code page.
        auto saved = w.save(file, options.zip, options.format == 4);
        // The first failed save ends the export with its error, and no later document is written.
        if (!saved)
            return saved.error();
        report.files.push_back(saved.value());
    }
    return report;
}

} // namespace wavelo::exchange
