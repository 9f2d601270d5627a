/*
 * Builds one federation form page per team of a team competition from the meet database, then
 * prints those pages. readTeamForms checks the meet and the requested teams, then fills a
 * TeamFormPage per team: one line per slot with event, discipline, member, name, licence, and with
 * results also time and points. TeamForm::setup registers two callbacks: onInitReport reads the
 * pages and sets m_pages, m_type, m_date, m_pointsTitle and the document's margins and font, and
 * onOneExemplar prints one page per team through printPage. printPage relies on those members, so
 * the init callback must run before the exemplar callback.
 */
#include "reports/lists/TeamForm.h"

#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "meet/Points.h"
#include "meet/QueryRows.h"
#include "meet/TeamScores.h"
#include "meet/Teams.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <set>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

namespace {

// Indexed by the discipline's stroke code; disciplineText reads it only for codes 0 to 4.
constexpr const char* kStrokes[] = {"Freistil/Libre", "Delphin/Dauphin", "R\u00fccken/Dos", "Brust/Brasse",
                                    "Lagen/4-nages"};
// Slot mark, discipline, name, licence, time, points, with a little room next to each rule.
constexpr const char* kTableColumns = "R45;L15;L220;L8;L312;L8;L112;R132;R140";
// The x positions of the column rules drawn by columnRules, on the same 0 to 1000 width that the
// outer borders use.
constexpr int kInnerRules[] = {280, 600, 720, 860};
// A line across the table: its text, and a sum in the points column.
constexpr const char* kSumColumns = "L20;L700;R272";

// Uses the default QLocale, so digit grouping follows the system locale.
std::string numberText(std::int64_t n) { return QLocale().toString(static_cast<qlonglong>(n)).toStdString(); }

// Builds "<metres> <unit> <stroke>", with "<swimmers> x " in front for relays. Example: distance
// 100 m, factor 0, stroke 0 gives "100 m Freistil/Libre". Without a positive distance it falls
// back to the stored discipline text.
std::string disciplineText(const store::Database* base, int disciplineId, char unit) {
    const auto codes = store::disciplineCodes(base, disciplineId);
    // A negative distance code means none, so distanceMeters is only called for codes of 0 and up.
    const int metres = codes.distance >= 0 ? core::distanceMeters(codes.distance) : 0;
    if (metres <= 0)
        return store::disciplineTextById(base, disciplineId, unit);
    std::string text = std::to_string(metres) + " " + std::string(1, unit);
    if (codes.factor > 0)
        text = std::to_string(core::relaySwimmers(codes.factor)) + " x " + text;
    if (codes.stroke >= 0 && codes.stroke <= 4)
        text += " " + std::string(kStrokes[codes.stroke]);
    return text;
}

// Text wrapped to `width` thousandths from x, lines spaced for the current font.
void paragraph(TVelReport& r, int x, int flags, const char* text, int width) {
    // The spacing is a tenth of the font percent, at least 1. printBlock returns the number of
    // lines it wrote, and y moves down 10 per line. Example: three wrapped lines give
    // lineFeed(30).
    const int lines = r.printBlock(x, r.y(), flags, text, std::max(1, r.fontPercent() / 10), width);
    r.lineFeed(10 * lines);
}

} // namespace

// Only types 1 and 3 have named rounds; any other type gets an empty list.
std::vector<std::string> teamFormRounds(int type) {
    if (type == 1)
        return {"Vorrunde / Eliminatoire", "Finalrunde / Finale"};
    if (type == 3)
        return {"Nationalliga / Ligue nationale  A", "Nationalliga / Ligue nationale  B",
                "Nationalliga / Ligue nationale  C"};
    return {};
}

std::string teamFormTitle(int type) {
    // The form number counts down with the type: type 1 gives "3.7.3" and type 3 gives "3.7.1".
    return "Form. 3.7." + std::to_string(4 - type) + ":  Vereinsmeisterschaften / Championat des Clubs";
}

std::string teamCompetitionName(int type) {
    switch (type) {
    case 1: return "Nachwuchs / Espoirs";
    case 2: return "Promotion";
    case 3: return "Nationalligen / Ligues nationales";
    default: return {};
    }
}

// Checks in order: an open meet, a team competition (slot count not 0), at least one team, and
// each requested team number. The first failure returns an error naming the setting at fault. An
// empty options.teams selects every team.
Outcome<std::vector<TeamFormPage>> readTeamForms(store::MeetStore& store, const TeamFormOptions& options) {
    if (store.openMeetNumber() <= 0 || !store.meet().dbMeeting())
        return makeError("no meet is open");
    meet::Teams teams(store);
    const int type = teams.competitionType();
    const int slots = meet::teamSlotCount(type);
    if (slots == 0)
        return makeError("the meet is not a team competition (competition type " + std::to_string(type) + ")",
                         "competition type");
    const auto all = teams.list();
    if (all.empty())
        return makeError("the meet has no teams", "teams");
    // As a set, repeated team numbers in the options are checked and matched once.
    std::set<std::int64_t> chosen(options.teams.begin(), options.teams.end());
    for (std::int64_t id : chosen)
        if (std::none_of(all.begin(), all.end(), [id](const meet::Team& t) { return t.vmId == id; }))
            return makeError("no team has the number " + std::to_string(id), "--team");

    const store::Database& db = *store.meet().dbMeeting();
    const store::Database* base = store.base().dbStamm();
    const char unit = store.mainData().distanceUnit();
    std::vector<TeamFormPage> out;
    for (const auto& team : all) {
        if (!chosen.empty() && !chosen.count(team.vmId))
            continue;
        TeamFormPage page;
        page.vmId = team.vmId;
        page.club = team.club;
        page.clubName = store::clubLongName(base, team.club);
        // Clamped to 0 or 1, the two values used for slotEvent and genderName.
        page.gender = std::clamp(team.gender, 0, 1);
        page.teamNumber = team.teamNr;
        page.secondPeriodSlot = meet::teamSecondPeriodSlot(type);
        for (int s = 1; s <= slots; ++s) {
            TeamFormLine line;
            line.slot = s;
            line.event = meet::slotEvent(s, page.gender);
            const auto ev = rows(db, "SELECT DiszipID FROM rennen WHERE Nummer = ?1", {p(line.event)});
            if (!ev.empty())
                line.discipline = disciplineText(base, intOf(ev[0][0]), unit);
            line.member = team.members[static_cast<size_t>(s - 1)];
            // Taken before this slot adds its points, so the subtotal covers only the slots before
            // the second-period slot. Example: with slot 5 as second-period slot, it holds slots 1
            // to 4.
            if (s == page.secondPeriodSlot)
                page.subtotal = page.total;
            // An empty slot keeps only its number, event and discipline, so the printed row stays
            // blank for handwriting.
            if (line.member <= 0) {
                page.lines.push_back(std::move(line));
                continue;
            }
            // Every round of the member in the slot's event, in key order.
            const auto swims = rows(db,
                                    "SELECT RecType, IFNULL(Zeit, 0), IFNULL(SortCode, 0), IFNULL(Punkte, 0) "
                                    "FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 ORDER BY RecType, KatCode",
                                    {p(line.member), p(line.event)});
            // Entered means the member has at least one row in this event. Without one, name,
            // licence, time and points stay empty.
            line.entered = !swims.empty();
            if (line.entered) {
                const auto sw = rows(db,
                                     "SELECT IFNULL(Name, ''), IFNULL(Vorname, ''), IFNULL(LizNum, '') "
                                     "FROM schwimmer WHERE \"SW-ID\" = ?1",
                                     {p(line.member)});
                if (!sw.empty()) {
                    line.name = core::swimmerName(sw[0][0].toText(), sw[0][1].toText(), store::ruleContext().nameStyle);
                    line.licence = core::trim(sw[0][2].toText());
                }
            }
            if (line.entered && options.results) {
                // The heat's time and points are what the team is scored by; a member with no heat
                // row (a final only) shows the first round it has.
                const auto heat = std::find_if(swims.begin(), swims.end(),
                                               [](const auto& r) { return intOf(r[0]) == core::stage::Prelim; });
                // swims is not empty here, because line.entered is true.
                const auto& shown = heat != swims.end() ? *heat : swims.front();
                const int zeit = intOf(shown[1]);
                // Time and status label are joined with a space. Either one may be empty, and so
                // may the result.
                std::string time = core::hasTime(zeit) ? core::trim(core::formatTime(zeit)) : std::string();
                const std::string label = core::trim(core::statusLabel(intOf(shown[2])));
                if (!label.empty())
                    time += (time.empty() ? "" : " ") + label;
                line.time = time;
                // The points column shows the best points over all rounds. The team total adds
                // only the heat's points, so a member with a final only adds 0.
                std::int64_t best = 0;
                for (const auto& r : swims)
                    best = std::max(best, r[3].toInt());
                line.points = best > 0 ? numberText(best) : std::string();
                line.heatPoints = heat != swims.end() ? (*heat)[3].toInt() : 0;
                page.total += line.heatPoints;
            }
            page.lines.push_back(std::move(line));
        }
        out.push_back(std::move(page));
    }
    return out;
}

TeamForm::TeamForm(store::MeetStore& store, TeamFormOptions options) : m_store(store), m_options(std::move(options)) {}

void TeamForm::setup(TVelReport& report) {
    report.iniVarSection = "TdlgVmFormular";
    // The callbacks capture this, so the TeamForm must outlive the report.
    report.onInitReport = [this](TVelReport& r) {
        auto pages = readTeamForms(m_store, m_options);
        if (!pages) {
            r.fail(pages.error());
            return;
        }
        m_pages = std::move(*pages);
        m_type = meet::Teams(m_store).competitionType();
        const QDate date = store::parseMainDate(m_store.mainData().get("edtDatum"));
        // An unreadable date prints as an empty field.
        m_date = date.isValid() ? date.toString("dd.MM.yyyy").toStdString() : std::string();
        m_pointsTitle.clear();
        if (m_options.results) {
            meet::Points points(m_store);
            // The points table's title is shown above the table only with results and an IPS
            // table.
            if (points.table().isIps())
                m_pointsTitle = points.table().title;
        }
        // The federation's form: its own margins and face, no list headers.
        TVelDocument& d = r.document();
        d.marginLeft = 160;
        d.marginRight = 160;
        d.marginTop = 100;
        d.marginBottom = 0;
        d.columns = 1;
        d.propFont = "Arial";
        d.headerLeft.clear();
        d.headerRight.clear();
        d.titleLeft.clear();
        d.titleRight.clear();
        r.setDocumentTitle(m_store.mainData().name() + " - " + teamFormTitle(m_type));
    };
    report.onOneExemplar = [this](TVelReport& r) {
        r.beginList(10);
        // Stops between pages once the report has failed or been cancelled.
        for (size_t i = 0; i < m_pages.size(); ++i) {
            if (r.failed() || r.cancelled())
                return;
            // A page break comes before every page except the first, so there is no blank trailing
            // page.
            if (i > 0)
                r.nextPage();
            printPage(r, m_pages[i]);
        }
    };
}

void TeamForm::printPage(TVelReport& r, const TeamFormPage& page) {
    // Header: the federation, the form's title and the competition.
    r.setColumns("L1000");
    r.setFontPercent(80);
    r.printRow({"Schweiz. Schwimmverband"}, tfBold);
    r.printRow({"F\u00e9d\u00e9ration Suisse de Natation"}, tfBold);
    r.printRow({"Federazione Svizzera di Nuoto"}, tfBold);
    r.setFontPercent(100);
    r.lineFeed(5);
    r.setFontPercent(120);
    r.printRow({teamFormTitle(m_type)}, tfBold);
    r.setFontPercent(100);
    r.printRow({teamCompetitionName(m_type)}, tfBold);
    r.lineFeed(5);

    // The team's box.
    const int boxTop = r.y();
    r.lineFeed(3);
    r.setColumns("L20;L960;L20");
    r.setFontPercent(130);
    r.printRow({"", page.clubName}, tfBold);
    r.setFontPercent(100);
    r.setColumns("L20;L480;L480;L20");
    r.printRow({"", "Mannschaft Nr. / Equipe No. " + std::to_string(page.teamNumber), core::genderName(page.gender)},
               tfBold);
    r.printRow({"", "Datum / Date: " + m_date, m_options.round});
    r.printRow({"", "Ort / Lieu: " + m_options.place, "Bad / Piscine: " + m_options.pool});
    r.lineFeed(3);
    const int boxBottom = r.y();
    r.drawLine(0, boxTop, 1, 1000, boxTop);
    r.drawLine(0, boxBottom, 1, 1000, boxBottom);
    r.drawLine(0, boxTop, 1, 0, boxBottom);
    r.drawLine(1000, boxTop, 1, 1000, boxBottom);
    r.lineFeed(4);

    // The table.
    if (!m_pointsTitle.empty()) {
        r.setColumns("L870;R130");
        r.setFontPercent(80);
        r.printRow({"", m_pointsTitle}, tfItalic);
        r.setFontPercent(100);
    }
    const int tableTop = r.y();
    r.rule(2);
    r.setColumns(kTableColumns);
    r.lineFeed(3);
    r.setFontPercent(75);
    r.printRow({"", "", "Strecke / Discipline", "", "Name und Vorname / Nom et pr\u00e9nom", "", "Lizenz-Nr.",
                "Zeit / Temps", "Punkte / Points"},
               tfBold);
    r.setFontPercent(85);
    r.lineFeed(1);
    r.rule(1);
    // Each line sits between two rules with a little air, so the sheet can be written on by hand.
    auto tableRow = [&r](const std::vector<std::string>& cells, int flags) {
        r.lineFeed(2);
        r.printRow(cells, flags);
        r.lineFeed(1);
        // Closes each row with a line one unit below the row's bottom.
        r.drawLine(0, r.y() + 1, -2, 1000, r.y() + 1);
    };
    // The column rules stop at the subtotal and total lines, which run across the table.
    int columnsTop = tableTop;
    auto columnRules = [&r, &columnsTop] {
        for (int x : kInnerRules)
            r.drawLine(x, columnsTop, 1, x, r.y() + 1);
    };
    std::int64_t sum = 0;
    for (const auto& line : page.lines) {
        // The subtotal row is printed before the slot's own row. sum holds the same value as
        // page.subtotal, because heatPoints are added in the same slot order.
        if (line.slot == page.secondPeriodSlot) {
            columnRules();
            r.setColumns(kSumColumns);
            tableRow({"", "Zwischentotal / Total interm\u00e9diaire", sum > 0 ? numberText(sum) : std::string()},
                     tfBold);
            // The next run of column rules starts below the subtotal line, so the rules do not
            // cross it.
            columnsTop = r.y() + 1;
            r.setColumns(kTableColumns);
        }
        sum += line.heatPoints;
        // A slot without an entered member gets only its mark and discipline; the rest of the row
        // is left for handwriting.
        std::vector<std::string> cells{std::to_string(line.slot) + ".", "", line.discipline};
        if (line.entered)
            cells.insert(cells.end(), {"", line.name, "", line.licence, line.time, line.points});
        tableRow(cells, 0);
    }
    columnRules();
    r.setColumns(kSumColumns);
    r.lineFeed(3);
    // A sum of 0 prints as an empty cell, the same as for the subtotal.
    r.printRow({"", "Total", sum > 0 ? numberText(sum) : std::string()}, tfBold);
    r.lineFeed(1);
    r.setFontPercent(100);
    const int tableBottom = r.y() + 1;
    r.rule(2);
    // The side borders span from the table's top to just below the total.
    r.drawLine(0, tableTop, 1, 0, tableBottom);
    r.drawLine(1000, tableTop, 1, 1000, tableBottom);
    r.lineFeed(5);

    // The referee's report.
    const int refereeTop = r.y();
    r.lineFeed(3);
    r.setColumns("L20;L960;L20");
    r.printRow({"", "Schiedsrichterrapport / Rapport du Juge-arbitre"}, tfBold);
    r.setFontPercent(85);
    for (const char* sentence :
         {"Der Schiedsrichter best\u00e4tigt, dass der Wettkampf nach den Reglementen des Schweiz. "
          "Schwimmverbandes durchgef\u00fchrt wurde.",
          "Le juge-arbitre confirme que la comp\u00e9tition s'est d\u00e9roul\u00e9e selon les r\u00e8glements de "
          "la F\u00e9d\u00e9ration Suisse de Natation."})
        paragraph(r, 20, 0, sentence, 960);
    r.setFontPercent(100);
    r.lineFeed(4);
    r.printRow({"", "Bemerkungen / Remarques:"});
    r.lineFeed(20);
    r.setColumns("L20;L580;L400");
    // Only the first referee line decides: if it is blank, space is left for handwriting even when
    // later lines hold text.
    const bool named = !core::trim(m_options.referee[0]).empty();
    r.printRow({"", "Name, Adresse, Tel. / Nom, adresse, t\u00e9l.:", "Unterschrift / Signature:"}, tfItalic);
    if (named) {
        for (const auto& l : m_options.referee)
            if (!core::trim(l).empty())
                r.printRow({"", l});
        if (!core::trim(m_options.refereePhone).empty())
            r.printRow({"", "Tel. " + m_options.refereePhone});
    } else {
        // Leaves room for the referee's details to be written by hand.
        r.lineFeed(24);
    }
    r.lineFeed(3);
    const int refereeBottom = r.y();
    r.drawLine(0, refereeTop, 1, 1000, refereeTop);
    r.drawLine(0, refereeBottom, 1, 1000, refereeBottom);
    r.drawLine(0, refereeTop, 1, 0, refereeBottom);
    r.drawLine(1000, refereeTop, 1, 1000, refereeBottom);
    r.lineFeed(5);
    r.setFontPercent(75);
    // The closing notes run across the full width in small italic type.
    for (const char* note : {"Die Protokolle sind innert 5 Tagen dem Regionalvorstand und in zwei Exemplaren dem "
                             "Verantwortlichen der technischen Kommission zuzustellen.",
                             "Les proc\u00e8s-verbaux sont \u00e0 envoyer dans les 5 jours au comit\u00e9 "
                             "r\u00e9gional et, en deux exemplaires, au responsable de la commission technique."})
        paragraph(r, 0, tfItalic, note, 1000);
    r.setFontPercent(100);
}

} // namespace wavelo::reports
