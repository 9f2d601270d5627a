/*
 * Produces certificates by filling a DiplomLayout's text items with the values of entry templates,
 * one page per CertificateData. byRanking and forSwimmer gather the data: they read events through
 * EventListFrame, take ranks and times from the ranked results, and take persons, clubs and prelim
 * times from database queries via dataFor. setupRanking and setupSwimmer delay that gathering
 * until the report initialises, then print the gathered list with printCertificate. writeMailMerge
 * writes the same values as tab-separated columns in the order of diplomPlaceholders, which must
 * stay aligned with templateValueList.
 */
#include "reports/lists/Certificates.h"

#include "core/values/Age.h"
#include "core/values/Dates.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/QueryRows.h"
#include "meet/RankedList.h"
#include "reports/lists/DetailLines.h"
#include "store/base/BaseData.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <map>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

namespace {
// Maps an item's style to text flags: align 1 centres, 2 right-aligns, and any other value leaves
// the text left-aligned.
int flagsOf(const DiplomItem& it) {
    int f = 0;
    if (it.bold)
        f |= tfBold;
    if (it.italic)
        f |= tfItalic;
    if (it.underline)
        f |= tfUnderline;
    if (it.align == 1)
        f |= tfCenter;
    if (it.align == 2)
        f |= tfRight;
    return f;
}

// Ranked and formatted times may carry padding; certificates use them trimmed.
std::string shortTime(const std::string& t) { return core::trim(t); }

} // namespace

// Position i here corresponds to position i in templateValueList; the mail-merge header and its
// data columns depend on the two lists having the same order and length, 18 each.
std::vector<std::string> diplomPlaceholders() {
    return {"@NAME@",       "@AGE@",        "@CLUB_SHORT@",       "@CLUB_LONG@", "@CLUB_NAME@", "@CLUB_FULLNAME@",
            "@CLUB_REGION", "@TIME@",       "@PRE_TIME@",         "@RANK@",      "@POINTS@",    "@EVENT_NUMB@",
            "@EVENT_TEXT@", "@EVENT_DATE@", "@EVENT_DATE_SHORT@", "@SEX_TEXT@",  "@CAT_TEXT@",  "@RELAY_NAMES@"};
}

// The same 18 fields in placeholder order; a field added to one list must be added to the other at
// the same place.
std::vector<std::string> templateValueList(const meet::EntryTemplateValues& v) {
    return {v.name,       v.age,       v.clubShort,      v.clubLong, v.clubName, v.clubFullName,
            v.clubRegion, v.time,      v.preTime,        v.rank,     v.points,   v.eventNumber,
            v.eventText,  v.eventDate, v.eventDateShort, v.sexText,  v.catText,  v.relayNames};
}

// Fixed values for previewing a layout; only the dates, the gender, the category and the relay
// text go through the formatting and language functions.
meet::EntryTemplateValues diplomSampleValues() {
    meet::EntryTemplateValues v;
    v.name = "Muster, Anna";
    v.age = "14";
    v.clubShort = "SCM";
    v.clubLong = "SC Musterstadt";
    v.clubName = "SC Musterstadt";
    v.clubFullName = "Schwimmclub Musterstadt";
    v.clubRegion = "RZW";
    v.time = "1:02.34";
    v.preTime = "1:03.10";
    v.rank = "1.";
    v.points = "612";
    v.eventNumber = "7";
    v.eventText = "100m Freistil";
    v.eventDate = core::longDate(QDate(2024, 6, 1));
    v.eventDateShort = core::shortDate(QDate(2024, 6, 1));
    v.sexText = core::genderName(1);
    v.catText = core::ageRangeText(13, 14, true, 1, 1);
    v.relayNames = core::text("M303");
    return v;
}

// Paged targets place each item at its own position, while HTML prints each item as a full-width
// row. In both, the relay names item expands to one line per leg only when there are at least two
// legs.
void printCertificate(TVelReport& r, const DiplomLayout& layout, const CertificateData& data) {
    const int legs = static_cast<int>(data.legNames.size());
    // Each item becomes a single full-width column whose alignment letter follows the item's
    // alignment.
    if (r.isHtml()) {
        for (const auto& it : layout.items) {
            r.setColumns(it.align == 1 ? "C1000" : it.align == 2 ? "R1000" : "L1000");
            // With at most one leg the relay names item falls to the else branch and prints the
            // joined names from the template values.
            if (it.text == "@RELAY_NAMES@" && legs > 1) {
                for (int k = 1; k <= legs; ++k)
                    r.printRow({data.legNames[static_cast<size_t>(k - 1)]}, flagsOf(it) | (k == data.leg ? tfBold : 0));
            } else {
                // Centre and right flags are dropped because the column already carries the
                // alignment.
                r.printRow({meet::fillEntryTemplate(it.text, data.values)}, flagsOf(it) & ~(tfCenter | tfRight));
            }
        }
        // A rule after each certificate separates consecutive certificates in the HTML flow.
        r.rule(-1);
        return;
    }
    // Item positions and sizes are multiplied by ten to convert layout units to page units; a font
    // name left empty means the layout's standard font.
    for (const auto& it : layout.items) {
        r.setFontName(it.font.empty() ? layout.stdFont : it.font);
        r.setFontSize(it.size * 10);
        const int flags = flagsOf(it);
        // Leg lines step by size*10/2 units. For example, size 12 at y 100 puts leg 1 at 1000, leg
        // 2 at 1060 and leg 3 at 1120.
        if (it.text == "@RELAY_NAMES@") {
            // The legs one under the other, half the font size in mm apart; this certificate's leg bold.
            if (legs > 1)
                for (int k = 1; k <= legs; ++k)
                    r.drawTextAt(it.x * 10, it.y * 10 + (k - 1) * it.size * 10 / 2,
                                 data.legNames[static_cast<size_t>(k - 1)], flags | (k == data.leg ? tfBold : 0));
            // On paged targets this item draws nothing when there are fewer than two legs, so an
            // individual certificate shows no relay block.
            continue;
        }
        r.drawTextAt(it.x * 10, it.y * 10, meet::fillEntryTemplate(it.text, data.values), flags);
    }
}

// ---- the certificates of a meet ----

Certificates::Certificates(store::MeetStore& store, DiplomLayout layout, std::string layoutName,
                           CertificateOptions options)
    : EventListFrame(store, EventListOptions{}), m_layout(std::move(layout)), m_layoutName(std::move(layoutName)),
      m_certOptions(options) {}

// Collects the template values for one certificate: the relay's leg names, the person the texts
// describe, club designations, the prelim time and the event texts. rank, time and points are
// taken as given.
CertificateData Certificates::dataFor(const EventInfo& e, const std::string& catText, std::int64_t swId, int round,
                                      int katCode, const std::string& rank, const std::string& time, int points,
                                      int leg) {
    const auto& style = store::ruleContext().nameStyle;
    const store::Database* base = m_store.base().dbStamm();
    const QDate ageDate = m_store.mainData().ageDate();
    struct Person {
        std::string name, club;
        int year = 0, gender = 0;
        bool relay = false;
    };
    // Looks up a swimmer row by id. The year is Jahrgang, or the first four characters of
    // Birthdate when Jahrgang is 0 or NULL. A missing row yields an empty Person with year and
    // gender 0.
    const auto person = [&](std::int64_t id) {
        Person x;
        const auto r = rows(db(),
                            "SELECT Name, Vorname, COALESCE(NULLIF(Jahrgang, 0), CAST(substr(Birthdate, 1, 4) AS "
                            "INTEGER)), KlubAbk, Geschlecht, IstStaffel FROM schwimmer WHERE \"SW-ID\" = ?1",
                            {p(id)});
        if (r.empty())
            return x;
        x.relay = intOf(r[0][5]) != 0;
        // Relay rows keep Name unchanged as the team name; individuals are formatted with the rule
        // context's name style.
        x.name = x.relay ? r[0][0].toText() : core::swimmerName(r[0][0].toText(), r[0][1].toText(), style);
        x.year = intOf(r[0][2]);
        x.club = r[0][3].toText();
        x.gender = intOf(r[0][4]);
        return x;
    };
    CertificateData d;
    d.leg = leg;
    // Leg names are collected only for relays with more than one leg, capped at kMaxLegs. A failed
    // lookup or a leg id of 0 leaves an empty name so that positions still match leg numbers.
    if (e.relay && e.legs > 1) {
        DetailLines details(m_store);
        const auto legs = details.names(swId, e.number, round, katCode);
        for (int k = 1; k <= e.legs && k <= meet::kMaxLegs; ++k) {
            const std::int64_t id = legs ? legs->legs[static_cast<size_t>(k - 1)] : 0;
            d.legNames.push_back(id > 0 ? person(id).name : std::string());
        }
    }
    const Person team = person(swId);
    // The team's texts with the relay names block on the layout, else the leg's swimmer's.
    Person who = team;
    // The leg's own swimmer is used only when a leg is requested, the layout has no relay names
    // block, and the leg number lies within the collected names. The legs are looked up again
    // here, and a leg without a swimmer keeps the team.
    if (leg > 0 && !m_layout.hasRelayNames() && leg <= static_cast<int>(d.legNames.size())) {
        const auto legs = DetailLines(m_store).names(swId, e.number, round, katCode);
        const std::int64_t id = legs ? legs->legs[static_cast<size_t>(leg - 1)] : 0;
        if (id > 0)
            who = person(id);
    }
    auto& v = d.values;
    v.name = who.name;
    // An age is computed only for individual swimmers with a known year, using the meet's age
    // date.
    v.age = who.year > 0 && !who.relay ? std::to_string(core::ageFromYear(who.year, ageDate)) : std::string();
    v.clubShort = who.club;
    v.clubLong = store::clubDesignation(base, who.club, 1);
    v.clubName = store::clubDesignation(base, who.club, 2);
    v.clubFullName = store::clubDesignation(base, who.club, 3);
    v.clubRegion = store::clubDesignation(base, who.club, 4);
    v.time = time;
    // The prelim time is filled only when the swimmer has a prelim row for this event with
    // SortCode at most 1 and a real time.
    if (const auto heat = rows(db(),
                               "SELECT Zeit, SortCode FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType "
                               "= ?3",
                               {p(swId), p(e.number), p(core::stage::Prelim)});
        !heat.empty() && intOf(heat[0][1]) <= 1 && core::hasTime(intOf(heat[0][0])))
        v.preTime = shortTime(core::formatTime(intOf(heat[0][0])));
    v.rank = rank;
    v.points = points > 0 ? std::to_string(points) : std::string();
    // The printed number goes through printedEventNumber with the frame's divisor rather than
    // using the internal event number.
    v.eventNumber = std::to_string(printedEventNumber(e.number, m_divisor));
    v.eventText = e.discipline;
    v.eventDate = e.date.isValid() ? core::longDate(e.date) : std::string();
    v.eventDateShort = e.date.isValid() ? core::shortDate(e.date) : std::string();
    // Relay teams take the event's gender, because the team row's own gender is not used.
    v.sexText = core::genderName(who.relay ? e.gender : who.gender);
    v.catText = catText;
    // Names of legs without a swimmer are skipped, so no empty entries appear between the commas.
    std::string joined;
    for (const auto& n : d.legNames)
        if (!n.empty())
            joined += (joined.empty() ? "" : ", ") + n;
    v.relayNames = joined;
    d.progress = who.name;
    return d;
}

// Builds the certificates of every ranked group of the selected events whose category lies within
// katFrom..katTo and whose placed rows fall within rankFrom..rankTo. The first error from reading
// events or rankings stops the whole run.
Outcome<std::vector<CertificateData>> Certificates::byRanking(const std::string& selection) {
    if (auto st = readEvents(selection); !st)
        return st.error();
    const CertificateOptions& o = m_certOptions;
    std::vector<CertificateData> out;
    for (const auto& e : m_events) {
        auto groups = meet::rankedEvent(m_store, e.number);
        if (!groups)
            return groups.error();
        for (const auto& g : *groups) {
            if (g.katCode < o.katFrom || (g.katCode > o.katTo && !(g.katCode == 99 && o.katTo > 98)))
                continue;
            for (const auto& row : g.rows) {
                // Rows are taken as ordered by rank: the first row beyond rankTo ends the group,
                // so later rows are never examined.
                if (row.sortRank > o.rankTo)
                    break;
                // Rows without a positive rank (unplaced) never get a certificate, even when
                // rankFrom is 0 or below.
                if (row.sortRank < o.rankFrom || row.sortRank <= 0)
                    continue;
                const std::string time = shortTime(row.timeText);
                // With one certificate per relay swimmer, a 4-leg relay gives legs 1 to 4 and no
                // team certificate; otherwise each row gives one certificate with leg 0.
                const int legs = e.relay && o.onePerRelaySwimmer ? e.legs : 0;
                for (int leg = legs > 0 ? 1 : 0; leg <= legs; ++leg)
                    out.push_back(
                        dataFor(e, g.ageText, row.swId, row.round, g.katCode, row.placeText, time, row.points, leg));
            }
        }
    }
    // An empty result is an error whose text includes the four option bounds.
    if (out.empty())
        return makeError(core::textFmt("M411", o.katFrom, o.katTo, o.rankFrom, o.rankTo), "certificates");
    return out;
}

// Lists each event the swimmer has entries in, with discipline, rank and time when the ranked
// reading of the entry's category contains the swimmer. A Lauf of NULL counts as -1 and is kept.
Outcome<std::vector<SwimmerEventLine>> Certificates::swimmerEvents(std::int64_t swId) {
    if (auto st = readEvents(""); !st)
        return st.error();
    std::vector<SwimmerEventLine> out;
    for (const auto& r : rows(db(),
                              "SELECT Nummer, RecType, KatCode FROM meldung WHERE \"SW-ID\" = ?1 AND "
                              "COALESCE(Lauf, -1) > -2 ORDER BY Nummer, RecType",
                              {p(swId)})) {
        const int event = intOf(r[0]);
        // Rows come sorted by event and RecType, so only the first row of each event is used, and
        // its KatCode picks the ranking.
        if (!out.empty() && out.back().event == event)
            continue;
        SwimmerEventLine l;
        l.event = event;
        for (const auto& e : m_events)
            if (e.number == event)
                l.discipline = e.discipline;
        // A failed or empty ranking leaves rank and time blank instead of failing the list.
        if (auto g = meet::rankedReading(m_store, event, intOf(r[2])))
            for (const auto& row : g->rows)
                if (row.swId == swId) {
                    l.rank = row.placeText;
                    l.time = shortTime(row.timeText);
                }
        out.push_back(std::move(l));
    }
    return out;
}

// Builds certificates only for requested events that the swimmer has entered and that the frame
// knows. The entry row with the lowest RecType supplies the round, category and points, and the
// certificate is always for leg 0.
Outcome<std::vector<CertificateData>> Certificates::forSwimmer(std::int64_t swId, const std::vector<int>& events) {
    auto lines = swimmerEvents(swId);
    if (!lines)
        return lines.error();
    std::vector<CertificateData> out;
    for (const auto& l : *lines) {
        // Requested event numbers the swimmer has no entry for are ignored silently; only an empty
        // result is an error.
        if (std::find(events.begin(), events.end(), l.event) == events.end())
            continue;
        const auto it =
            std::find_if(m_events.begin(), m_events.end(), [&](const EventInfo& e) { return e.number == l.event; });
        if (it == m_events.end())
            continue;
        const auto r = rows(db(),
                            "SELECT RecType, KatCode, Punkte FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND "
                            "COALESCE(Lauf, -1) > -2 ORDER BY RecType LIMIT 1",
                            {p(swId), p(l.event)});
        if (r.empty())
            continue;
        const int kat = intOf(r[0][1]);
        std::string catText;
        // The category text comes from the event's age group with the entry's KatCode, and stays
        // empty when no group matches.
        for (const auto& g : it->ageGroups)
            if (g.code == kat)
                catText = g.ageText;
        CertificateData d = dataFor(*it, catText, swId, intOf(r[0][0]), kat, l.rank, l.time, intOf(r[0][2]), 0);
        d.progress = it->discipline;
        out.push_back(std::move(d));
    }
    if (out.empty())
        return makeError("swimmer " + std::to_string(swId) + " has none of the chosen events", "--events");
    return out;
}

// Shared by both report kinds: read is called once per initialisation, after the layout has been
// checked against the page size divided by ten. Its result is kept in m_data for printing.
void Certificates::setupCommon(TVelReport& report, std::function<Outcome<std::vector<CertificateData>>()> read) {
    report.iniVarSection = "TdlgDiplome";
    // read captures this, so the Certificates object must outlive the report; m_produced restarts
    // at 0 on each run.
    report.onInitReport = [this, read](TVelReport& r) {
        m_produced = 0;
        const PageGeometry& g = r.geometry();
        // A layout that does not fit the page fails the report before any data is read.
        if (auto st = checkDiplomLayout(m_layout, m_layoutName, g.pageWidth / 10, g.pageHeight / 10); !st) {
            r.fail(st.error());
            return;
        }
        auto data = read();
        if (!data) {
            r.fail(data.error());
            return;
        }
        m_data = std::move(*data);
        TVelDocument& d = r.document();
        d.titleLeft.clear(), d.titleRight.clear(), d.headerLeft.clear(), d.headerRight.clear();
        d.footerLeft.clear(), d.footerCenter.clear(), d.footerRight.clear();
        r.setDocumentTitle(m_store.mainData().name() + " - " + m_layout.title);
    };
    // One certificate per page: a page is ended before every certificate except the first. A
    // failure or cancellation stops the loop, so m_produced counts only the certificates printed.
    report.onOneExemplar = [this](TVelReport& r) {
        for (size_t i = 0; i < m_data.size(); ++i) {
            if (r.failed() || r.cancelled())
                break;
            if (i > 0)
                r.endPage();
            if (r.onProgress)
                r.onProgress(m_data[i].progress);
            printCertificate(r, m_layout, m_data[i]);
            ++m_produced;
        }
    };
}

// The selection is captured by value and read only when the report initialises.
void Certificates::setupRanking(TVelReport& report, const std::string& selection) {
    setupCommon(report, [this, selection] { return byRanking(selection); });
}

void Certificates::setupSwimmer(TVelReport& report, std::int64_t swId, const std::vector<int>& events) {
    setupCommon(report, [this, swId, events] { return forSwimmer(swId, events); });
}

// The header is the placeholder names with every '@' removed, followed by one line per
// certificate. Fields are separated by TAB and lines end with CR LF.
Status Certificates::writeMailMerge(const std::vector<CertificateData>& data, const std::string& path) {
    // Tabs and line breaks inside a value would shift columns or split records, so they become
    // spaces.
    const auto clean = [](std::string s) {
        std::replace_if(
            s.begin(), s.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
        return s;
    };
    std::string text;
    bool first = true;
    for (auto name : diplomPlaceholders()) {
        name.erase(std::remove(name.begin(), name.end(), '@'), name.end());
        text += (first ? "" : "\t") + name;
        first = false;
    }
    text += "\r\n";
    for (const auto& d : data) {
        first = true;
        for (const auto& v : templateValueList(d.values)) {
            text += (first ? "" : "\t") + clean(v);
            first = false;
        }
        text += "\r\n";
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any previous file in place.
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly))
        return makeError("cannot write " + path + ": " + f.errorString().toStdString(), path);
    f.write(text.data(), static_cast<qint64>(text.size()));
    if (!f.commit())
        return makeError("cannot write " + path + ": " + f.errorString().toStdString(), path);
    return {};
}

} // namespace wavelo::reports
