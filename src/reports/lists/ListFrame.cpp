/*
 * Shared ground for the per-event lists. readEvents turns a selection text into m_events, each
 * event with its discipline data and age groups in selection order, and reloads the meet's
 * periods; subclasses read their rows against these. attach wires the report callbacks that walk
 * m_events, printing period and event headings before each subclass's printEvent, so readEvents
 * has to succeed before printing. clubText turns a club code into the column text chosen in the
 * options, caching base-database lookups. readListOptions and writeListOptions map
 * EventListOptions to and from the Rennen section of an ini file.
 */
#include "reports/lists/ListFrame.h"

#include "core/settings/TVelIniFile.h"
#include "core/values/Age.h"
#include "core/values/Dates.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/EventStructure.h"
#include "meet/QueryRows.h"
#include "meet/Records.h"
#include "meet/SelectionText.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"

#include <QString>
#include <algorithm>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

// A divisor of 1 or less, or a number below the divisor, prints unchanged; with divisor 100, 305
// prints as 3 and 50 stays 50.
int printedEventNumber(int number, int divisor) {
    if (divisor <= 1 || number < divisor)
        return number;
    return number / divisor;
}

std::string dateText(const QDate& d) { return core::shortDate(d); }
// An invalid time gives an empty text rather than a placeholder.
std::string timeText(const QTime& t) { return t.isValid() ? t.toString("hh:mm").toStdString() : std::string(); }

EventListFrame::EventListFrame(store::MeetStore& store, EventListOptions options)
    : m_store(store), m_options(std::move(options)) {}

const store::Database& EventListFrame::db() const { return *m_store.meet().dbMeeting(); }

namespace {
QDate dateOf(const store::Value& v) { return QDate::fromString(QString::fromStdString(v.toText()), Qt::ISODate); }
QTime timeOf(const store::Value& v) {
    const QString s = QString::fromStdString(v.toText());
    // Only the first eight characters are parsed, so a stored "09:30:00.000" still reads as
    // 09:30:00; anything not in that form gives an invalid time.
    return QTime::fromString(s.left(8), "HH:mm:ss");
}
} // namespace

Status EventListFrame::readEvents(const std::string& selection) {
    const store::Database& d = db();
    const store::Database* base = m_store.base().dbStamm();
    if (m_store.meetingIni())
        m_divisor = std::max(1, m_store.meetingIni()->readInteger("Special", "PrintEventNrDiv", 1));
    const auto view = meet::readEventStructure(d, base);
    const auto items = meet::visitedItems(meet::buildSelection(selection, false, true, view), false, view);
    std::vector<int> numbers;
    // Event numbers are kept in visit order with duplicates and non-positive numbers dropped, so
    // an event chosen twice prints once.
    for (const auto& it : items)
        if (it.event > 0 && std::find(numbers.begin(), numbers.end(), it.event) == numbers.end())
            numbers.push_back(it.event);
    // The error names the --events option, with one message for an empty selection and another for
    // one that matches nothing.
    if (numbers.empty())
        return makeError(selection.empty() ? "the meet has no events" : "no event matches '" + selection + "'",
                         "--events");
    const char unit = m_store.mainData().distanceUnit();
    m_events.clear();
    for (int n : numbers) {
        const auto r = rows(d,
                            "SELECT Nummer, \"RN-ID\", ANummer, Datum, Zeit, DiszipID, Geschlecht, MinAlter, MaxAlter "
                            "FROM rennen WHERE Nummer = ?1",
                            {p(n)});
        // A number without a row in rennen is skipped silently, so m_events can be shorter than
        // the selection.
        if (r.empty())
            continue;
        EventInfo e;
        e.number = intOf(r[0][0]);
        e.rnId = intOf(r[0][1]);
        e.period = intOf(r[0][2]);
        e.date = dateOf(r[0][3]);
        e.time = timeOf(r[0][4]);
        e.disciplineId = intOf(r[0][5]);
        e.gender = intOf(r[0][6]);
        e.minAge = intOf(r[0][7]);
        e.maxAge = intOf(r[0][8], 99);
        const auto codes = store::disciplineCodes(base, e.disciplineId);
        // A positive factor marks a relay; negative discipline codes fall back to one segment, one
        // leg and zero leg metres.
        e.relay = codes.factor > 0;
        e.segments = codes.factor >= 0 && codes.distance >= 0 ? core::splitSegments(codes.factor, codes.distance) : 1;
        e.legs = codes.factor >= 0 ? core::relaySwimmers(codes.factor) : 1;
        e.legMetres = codes.distance >= 0 ? core::distanceMeters(codes.distance) : 0;
        e.discipline = store::disciplineTextById(base, e.disciplineId, unit);
        e.genderText = core::genderName(e.gender);
        e.ageText = core::ageRangeText(e.minAge, e.maxAge, true, e.gender, e.gender);
        // Age groups come in code order, so front() in eventTitle is the group with the lowest
        // code.
        for (const auto& k : rows(d,
                                  "SELECT Code, MinJahr, MaxJahr, Geschlecht, TitelKurz, WinnerTitle, TitelZeilen, "
                                  "Limite1, HauptLaufNr, FinalOrder FROM kategorie WHERE \"RN-ID\" = ?1 ORDER BY Code",
                                  {p(e.rnId)})) {
            AgeGroupInfo g;
            g.code = intOf(k[0]);
            g.minAge = intOf(k[1]);
            g.maxAge = intOf(k[2], 99);
            g.gender = intOf(k[3]);
            g.shortTitle = k[4].toText();
            g.winnerTitle = k[5].toText();
            g.titleLines = k[6].toText();
            g.limit1 = intOf(k[7]);
            g.mainHeat = intOf(k[8]);
            g.finalOrder = intOf(k[9]);
            g.ageText = core::ageRangeText(g.minAge, g.maxAge, true, g.gender, e.gender);
            e.ageGroups.push_back(g);
        }
        m_events.push_back(std::move(e));
    }
    // Periods are cleared and reloaded on each call, so a second readEvents does not duplicate
    // them.
    m_periods.clear();
    for (const auto& r : rows(d, "SELECT Nummer, Datum, Zeit, Titel FROM abschnitte ORDER BY Nummer"))
        m_periods.push_back({intOf(r[0]), dateOf(r[1]), timeOf(r[2]), r[3].toText()});
    return {};
}

std::string EventListFrame::clubText(const std::string& club, const std::string& nation) const {
    // Type 0 or an empty code returns the code untouched, except type 3, which returns the nation
    // as given, even when empty.
    if (m_options.clubTextType == 0 || club.empty())
        return m_options.clubTextType == 3 ? nation : club;
    auto it = m_clubs.find(club);
    // Each code is looked up at most once per frame; a code with no row, or no base database,
    // caches empty texts, so the cases below fall back to the code.
    if (it == m_clubs.end()) {
        ClubTexts t;
        if (const store::Database* base = m_store.base().dbStamm()) {
            const auto r =
                rows(*base, "SELECT AbkLang, Name30, Region, Nation FROM klub WHERE KlubAbk = ?1", {p(club)});
            if (!r.empty())
                t = {core::trim(r[0][0].toText()), core::trim(r[0][1].toText()), core::trim(r[0][2].toText()),
                     core::trim(r[0][3].toText())};
        }
        it = m_clubs.emplace(club, t).first;
    }
    const ClubTexts& t = it->second;
    // A nation passed in with the row wins over the club's stored nation.
    const std::string nat = nation.empty() ? t.nation : nation;
    // A club without the asked-for text keeps its code, so the column is never blank.
    const auto joined = [&](const std::string& first) { return first.empty() ? club : first + " " + club; };
    switch (m_options.clubTextType) {
    case 1:
        // Clubs from imports often have no long code; their short name says more than the code.
        return !t.longCode.empty() ? t.longCode : !t.shortName.empty() ? t.shortName : club;
    case 2: return t.region.empty() ? club : t.region;
    case 3: return nat.empty() ? club : nat;
    // Types 4 and 5 put the nation or region before the code: nation "AAA" and code "BBB" give
    // "AAA BBB", and just "BBB" when the nation is empty.
    case 4: return joined(nat);
    case 5: return joined(t.region);
    default: return club;
    }
}

EventListOptions readListOptions(const core::IniFileBase& ini) {
    const std::string s = "Rennen";
    EventListOptions o;
    // Out-of-range ini numbers are clamped rather than rejected: the club type to 0 to 5, the
    // points mode to 0 to 2, counts to at least 0 and the rank count to at least 1.
    o.clubTextType = std::clamp(ini.readInteger(s, "rgrAbkType", 0), 0, 5);
    o.katFrom = ini.readInteger(s, "edtKatVon", 0);
    o.katTo = ini.readInteger(s, "edtKatBis", 99);
    o.startTime = ini.readBool(s, "ChkAnfangszeit", true);
    o.infoLines = ini.readBool(s, "ChkInfoZeilen", true);
    o.useFirstInfo = ini.readBool(s, "ChkUseFirstInfo", true);
    o.periodTitles = ini.readBool(s, "ChkDoAbsTitel", false);
    o.eventNewPage = ini.readBool(s, "ChkRennNewPage", false);
    o.htmlTopLinks = ini.readBool(s, "chkHtmlTopLinks", true);
    o.nullHeat = ini.readBool(s, "chkDoNullHeat", true);
    o.fullHeatTitle = ini.readBool(s, "chkFullHeatTitle", true);
    o.doubleHeats = ini.readBool(s, "chkDoubleHeats", false);
    o.minSingleHeats = std::max(0, ini.readInteger(s, "edtMinSingleHeats", 0));
    o.relayNames = ini.readBool(s, "chkStaffelNamen", false);
    o.markWarnings = ini.readBool(s, "chkMarkWarnings", false);
    o.reserveCount = std::max(0, ini.readInteger(s, "EReserveCount", 0));
    o.rankCount = std::max(1, ini.readInteger(s, "edtRgCount", 999));
    o.limitMissCode = ini.readString(s, "ELimitMissedCode", "");
    o.pointsMode = std::clamp(ini.readInteger(s, "rgrLENPunkte", 0), 0, 2);
    o.twoColumns = ini.readBool(s, "ChkTwoCol", true);
    o.disqualifiedTimes = ini.readBool(s, "ChkDisqPrintTime", true);
    o.limitMissTimes = ini.readBool(s, "ChkNoLimitPrintTime", true);
    o.reactionTimes = ini.readBool(s, "ChkBlockOff", false);
    o.relayTakeOvers = ini.readBool(s, "ChkStAbloeseZeit", false);
    // Positions 0 to 3: from 200, 400, 800, 1500 m; 4: every 50 m. A meet that never chose keeps
    // the lists' splits every 50 m.
    static const int from100[] = {200, 400, 800, 1500, 0};
    // An index outside 0 to 4 is clamped, so 7 reads as 4, stored as 0 for every 50 m.
    o.splits100From = from100[std::clamp(ini.readInteger(s, "cbx100ESplit", 4), 0, 4)];
    o.cumulativeSplits = ini.readInteger(s, "CbSplitType", 0) == 1;
    return o;
}

Status writeListOptions(core::IniFileBase& ini, const EventListOptions& o) {
    const auto b = [](bool v) { return std::string(v ? "1" : "0"); };
    const auto i = [](int v) { return std::to_string(v); };
    // Inverse of the table in readListOptions: 200, 400, 800 and 1500 write indices 0 to 3, and
    // any other value, 0 included, writes 4, so 300 comes back as 0 on the next read.
    int split = 4;
    for (int k : {0, 1, 2, 3})
        if (o.splits100From == (k == 0 ? 200 : k == 1 ? 400 : k == 2 ? 800 : 1500))
            split = k;
    // All values go in one writeValues call, whose status is returned as is.
    return ini.writeValues("Rennen", {{"rgrAbkType", i(o.clubTextType)},
                                      {"edtKatVon", i(o.katFrom)},
                                      {"edtKatBis", i(o.katTo)},
                                      {"ChkAnfangszeit", b(o.startTime)},
                                      {"ChkInfoZeilen", b(o.infoLines)},
                                      {"ChkUseFirstInfo", b(o.useFirstInfo)},
                                      {"ChkDoAbsTitel", b(o.periodTitles)},
                                      {"ChkRennNewPage", b(o.eventNewPage)},
                                      {"chkHtmlTopLinks", b(o.htmlTopLinks)},
                                      {"chkDoNullHeat", b(o.nullHeat)},
                                      {"chkFullHeatTitle", b(o.fullHeatTitle)},
                                      {"chkDoubleHeats", b(o.doubleHeats)},
                                      {"edtMinSingleHeats", i(o.minSingleHeats)},
                                      {"chkStaffelNamen", b(o.relayNames)},
                                      {"chkMarkWarnings", b(o.markWarnings)},
                                      {"EReserveCount", i(o.reserveCount)},
                                      {"edtRgCount", i(o.rankCount)},
                                      {"ELimitMissedCode", o.limitMissCode},
                                      {"rgrLENPunkte", i(o.pointsMode)},
                                      {"ChkTwoCol", b(o.twoColumns)},
                                      {"ChkDisqPrintTime", b(o.disqualifiedTimes)},
                                      {"ChkNoLimitPrintTime", b(o.limitMissTimes)},
                                      {"ChkBlockOff", b(o.reactionTimes)},
                                      {"ChkStAbloeseZeit", b(o.relayTakeOvers)},
                                      {"cbx100ESplit", i(split)},
                                      {"CbSplitType", i(o.cumulativeSplits ? 1 : 0)}});
}

std::string EventListFrame::eventDateTime(const EventInfo& e) const {
    std::string s = dateText(e.date);
    if (m_options.startTime && e.time.isValid())
        s += (s.empty() ? "" : " - ") + timeText(e.time);
    return s;
}

std::string EventListFrame::eventTitleText(const EventInfo& e) const {
    return core::text("S18") + std::to_string(printedEventNumber(e.number, m_divisor)) + "   " + e.discipline + "  " +
           e.genderText + "  " + e.ageText;
}

void EventListFrame::periodTitle(TVelReport& r, const EventInfo& e) {
    // m_lastPeriod makes the heading print once per run of events in the same period; attach
    // resets it to -1 for each exemplar.
    if (!m_options.periodTitles || e.period == m_lastPeriod)
        return;
    // Set before the lookup, so a period without a row is searched for only once per run of its
    // events.
    m_lastPeriod = e.period;
    const auto it =
        std::find_if(m_periods.begin(), m_periods.end(), [&](const PeriodInfo& p) { return p.number == e.period; });
    if (it == m_periods.end())
        return;
    r.needSpace(300);
    r.setColumns("L600;R400");
    r.setFontPercent(120);
    std::string right = dateText(it->date);
    if (it->time.isValid())
        right += " - " + timeText(it->time);
    // An untitled period prints the M333 text followed by its number.
    r.printRow({it->title.empty() ? core::text("M333") + std::to_string(it->number) : it->title, right}, tfBold);
    r.setFontPercent(100);
    r.rule(-1);
    r.lineFeed(5);
}

void EventListFrame::eventTitle(TVelReport& r, const EventInfo& e) {
    r.needSpace(reservedLines(e) + 30);
    // The anchor is built from the stored event number, not the printed one.
    r.anchor("event_" + std::to_string(e.number));
    const AgeGroupInfo* first = e.ageGroups.empty() ? nullptr : &e.ageGroups.front();
    if (m_options.infoLines) {
        r.setColumns("L200;C600;R200");
        r.printRow({core::text("S18") + std::to_string(printedEventNumber(e.number, m_divisor)),
                    e.discipline + "  " + e.genderText, e.ageText},
                   tfBold);
        std::string limit;
        // With several age groups, a limit on the first and useFirstInfo off, the M56 text is
        // shown; otherwise a positive limit on the first group prints trimmed after M58, a first
        // group without one gives M57, and an event without groups leaves the cell empty.
        if (first && e.ageGroups.size() > 1 && first->limit1 > 0 && !m_options.useFirstInfo)
            limit = core::text("M56");
        else if (first && first->limit1 > 0)
            limit = core::text("M58") + QString::fromStdString(core::formatTime(first->limit1)).trimmed().toStdString();
        else if (first)
            limit = core::text("M57");
        r.printRow({eventDateTime(e), first ? first->shortTitle : std::string(), limit});
        if (first)
            recordLines(r, e, first->code);
    } else {
        r.setColumns("L800;R200");
        r.printRow({eventTitleText(e), eventDateTime(e)}, tfBold);
    }
    r.rule(1);
    r.lineFeed(3);
}

void EventListFrame::recordLines(TVelReport& r, const EventInfo& e, int code) {
    meet::Records records(m_store);
    const auto types = meet::meetRecordTypes(m_store);
    bool ruled = false;
    for (const auto& l : records.lines(e.rnId, code)) {
        // Record lines without a time are skipped, and the rule and record columns are set only
        // before the first printed line, so an event without a timed record gets neither.
        if (!core::hasTime(l.time))
            continue;
        if (!ruled) {
            r.rule(1);
            r.setColumns("L230;L60;R80;L20;L290;L40;L110;L170");
            ruled = true;
        }
        const std::string holder =
            l.firstName.empty() ? l.name : core::swimmerName(l.name, l.firstName, store::ruleContext().nameStyle);
        r.printRow({core::recordTypeName(l.type, types), l.type,
                    QString::fromStdString(core::formatTime(l.time)).trimmed().toStdString(), "", holder,
                    l.club.empty() ? l.nation : l.club, dateText(l.date), l.place},
                   tfItalic);
    }
}

void EventListFrame::attach(TVelReport& r, const std::string& headTextId) {
    r.firstPage = m_options.firstPage;
    r.onPageHead = [this, headTextId](TVelReport& r) {
        // The page head repeats the current event's title only while its rows print; m_current is
        // null during period and event headings, so a break there prints no head.
        if (!m_current)
            return;
        r.setColumns("L1000");
        r.printCell(0, core::text("M54") + eventTitleText(*m_current), tfRight | tfItalic);
        r.lineFeed(12);
    };
    r.onOneExemplar = [this](TVelReport& r) {
        // Per-exemplar state is reset so each copy prints its period headings and page heads
        // afresh.
        m_current = nullptr;
        m_lastPeriod = -1;
        r.beginList(10);
        for (const auto& e : m_events) {
            if (r.failed() || r.cancelled())
                break;
            // Comparing addresses finds the first event, so new pages and HTML top links come only
            // between events, never before the first.
            if (m_options.eventNewPage && &e != &m_events.front())
                r.nextPage();
            if (r.isHtml() && m_options.htmlTopLinks && &e != &m_events.front())
                r.topLink();
            periodTitle(r, e);
            m_current = nullptr; // the title itself is not a continuation
            eventTitle(r, e);
            m_current = &e;
            printEvent(r, e);
            m_current = nullptr;
            r.lineFeed(10);
        }
    };
}

} // namespace wavelo::reports
