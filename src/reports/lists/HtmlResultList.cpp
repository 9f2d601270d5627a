/*
 * Writes a meet's result lists as HTML: one page per event, whose body is a preformatted
 * plain-text block, plus an index page when more than one event is written. HtmlWriter reads the
 * selected events (read must come first) and may reorder them into publication order. It then
 * composes each event's block age group by age group and builds the index by gender and stroke.
 * writeHtmlResults can first rank events still in their heats inside a transaction, fills the head
 * and foot templates with the meet's title and subtitle, and composes every page in memory before
 * it creates the folder and writes the files. Column widths count characters, and text is padded
 * before it is escaped.
 */
#include "reports/lists/HtmlResultList.h"

#include "core/settings/SafeFile.h"
#include "core/values/Nations.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/EventStructure.h"
#include "meet/PointTable.h"
#include "meet/QueryRows.h"
#include "meet/RankedList.h"
#include "meet/Ranking.h"
#include "meet/Records.h"
#include "meet/SelectionText.h"
#include "meet/Splits.h"
#include "reports/lists/DetailLines.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <map>
#include <optional>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

// Five zero-padded digits: event 7 gives "event_00007.htm"; the index links and the written file
// names both come from here.
std::string htmlEventFileName(int event) {
    return QString("event_%1.htm").arg(event, 5, 10, QLatin1Char('0')).toStdString();
}

// Works byte by byte: only the five ASCII characters are replaced, so UTF-8 sequences pass
// unchanged, and "Tom & Jerry" becomes "Tom &amp; Jerry".
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// Widths count characters, not bytes: a name with umlauts must fill the same columns.
QString q(const std::string& s) { return QString::fromStdString(s); }
// Cuts, then pads, to exactly `width` characters: "Müller" gives "Müll" at width 4 and "Müller  "
// at width 8.
std::string padCut(const std::string& s, int width) {
    return q(s).left(width).leftJustified(width, QLatin1Char(' ')).toStdString();
}
// Pads on the left but never cuts, so a text longer than `width` pushes the rest of the line to
// the right.
std::string right(const std::string& s, int width) {
    return q(s).rightJustified(width, QLatin1Char(' ')).toStdString();
}
// Plain text padded first, escaped after, so an entity never upsets the columns.
std::string cell(const std::string& s, int width) { return htmlEscape(padCut(s, width)); }
std::string rcell(const std::string& s, int width) { return htmlEscape(right(s, width)); }
std::string trimmed(const std::string& s) { return q(s).trimmed().toStdString(); }
int textLength(const std::string& s) { return static_cast<int>(q(s).size()); }

// A caption placed at a 1-based column; a negative column right-aligns it ending there.
void place(std::string& line, const std::string& caption, int column) {
    const int len = textLength(caption);
    // Column 8 with "Name" starts at index 7; column -40 with a two-character caption starts at
    // index 38, so its last character sits in column 40. A shorter line is padded first, and the
    // caption overwrites whatever stood there.
    const int start = column > 0 ? column - 1 : -column - len;
    QString l = q(line);
    if (l.size() < start + len)
        l = l.leftJustified(start + len, QLatin1Char(' '));
    l.replace(start, len, q(caption));
    line = l.toStdString();
}

std::string yearText(int year) {
    // Two digits of the year: 2009 gives "09" and 1985 gives "85"; zero or a negative year gives
    // an empty text.
    return year > 0 ? QString::number(year % 100).rightJustified(2, '0').toStdString() : "";
}

std::string shortTime(core::SwimTime t) { return trimmed(core::formatTime(t)); }

std::string roundTimeText(int zeit, int status, const EventListOptions& o) {
    // Without a time nothing shows; statuses 0 and 1 show the time, statuses 2, 5, 7 and 8 show it
    // only when disqualified times are wanted, and any other status shows none.
    if (!core::hasTime(zeit))
        return {};
    if (status == 0 || status == 1)
        return shortTime(zeit);
    if ((status == 2 || status == 5 || status == 7 || status == 8) && o.disqualifiedTimes)
        return shortTime(zeit);
    return {};
}

std::string rtrim(std::string s) {
    // Only the line's end is stripped, so leading blanks that align columns stay.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
    return s;
}

std::string readTemplate(const std::string& dir, const char* name, const char* fallback) {
    // A template file in the definitions folder wins even when it is empty; only a missing or
    // unreadable file, or no folder at all, falls back to the built-in text.
    if (!dir.empty()) {
        QFile f(QDir(q(dir)).filePath(name));
        if (f.exists() && f.open(QIODevice::ReadOnly))
            return f.readAll().toStdString();
    }
    return fallback;
}

// Without the meet's own templates the page still declares UTF-8 (so ü shows in every browser)
// and fits a phone screen.
constexpr const char* kDefaultHead = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                                     "<title>@TITLE@</title></head><body>\n<h3>@TITLE@</h3>\n<p>@SUBTITLE@</p>";
constexpr const char* kDefaultFoot = "</body></html>";

// Time and sort code of one meldung row, kept per swimmer and round so a final's line can show the
// earlier rounds' times.
struct RoundRow {
    int zeit = 0, status = 0;
};

// An event frame used only for reading events: printEvent draws nothing, and block composes the
// text itself. m_html refers to the caller's options, which must outlive the writer.
class HtmlWriter : public EventListFrame {
public:
    HtmlWriter(store::MeetStore& s, const HtmlResultOptions& o) : EventListFrame(s, o.list), m_html(o) {
        // The International Point Score names its table beside the age group and captions its column.
        const std::string stored = s.mainData().pointFile();
        // A stored point file starting with the IPS prefix names its table by the rest of the
        // text, which is replaced by the caption of the matching point table choice when one is
        // found; any other point file leaves m_ipsName empty.
        if (stored.rfind(meet::kIpsPrefix, 0) == 0) {
            m_ipsName = stored.substr(std::string(meet::kIpsPrefix).size());
            for (const auto& c : meet::pointTableChoices(s.definitionsDir()))
                if (c.stored == stored)
                    m_ipsName = c.caption;
        }
    }
    Status read() {
        if (auto st = readEvents(m_html.events); !st)
            return st;
        if (m_html.publishOrder) {
            // The event cursor's sorted order: by gender, relay, stroke and distance.
            const auto view = meet::readEventStructure(db(), m_store.base().dbStamm());
            // Event numbers in the order the selection's items are visited, each number once;
            // items without an event (number 0 or less) are skipped.
            std::vector<int> order;
            for (const auto& it : meet::visitedItems(meet::buildSelection(m_html.events, true, true, view), true, view))
                if (it.event > 0 && std::find(order.begin(), order.end(), it.event) == order.end())
                    order.push_back(it.event);
            // An event missing from the order gets the order's size as its position, so the stable
            // sort puts such events last, in their read order.
            auto pos = [&](int n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
            std::stable_sort(m_events.begin(), m_events.end(),
                             [&](const EventInfo& a, const EventInfo& b) { return pos(a.number) < pos(b.number); });
        }
        return {};
    }
    // The index by gender and stroke: one link per gender, relay, distance and stroke (to the first
    // event of each), the relays in a column of their own.
    std::string publicationIndex() const;
    Outcome<std::string> block(const EventInfo& e);
    // The line of the two-column index: caption S18, the number, then discipline, gender and age
    // group; the caller escapes it.
    std::string indexEntry(const EventInfo& e) const {
        return core::text("S18") + std::to_string(e.number) + "   " + e.discipline + " " + e.genderText + " " +
               e.ageText;
    }

protected:
    void printEvent(TVelReport&, const EventInfo&) override {}

private:
    int clubWidth() const {
        // Width of the club column by club text type: types 2 and 3 get three characters, and an
        // unknown type gets six.
        switch (m_options.clubTextType) {
        case 1: return 15;
        case 2: return 3;
        case 3: return 3;
        case 4: return 10;
        default: return 6;
        }
    }
    void relayLines(std::vector<std::string>& out, const meet::ResultDetails& d, int legs);
    void splitLines(std::vector<std::string>& out, const meet::ResultDetails& d, const EventInfo& e);
    std::vector<std::string> recordLines(const EventInfo& e, int code, int& width);
    const HtmlResultOptions& m_html;
    std::string m_ipsName; // empty unless the points are the International Point Score
};

std::string HtmlWriter::publicationIndex() const {
    const char unit = m_store.mainData().distanceUnit();
    std::map<std::pair<int, int>, std::string> cells; // (gender, column) -> ", <a ...>..</a>" ...
    std::vector<std::string> keys;
    for (const auto& e : m_events) {
        const auto c = store::disciplineCodes(m_store.base().dbStamm(), e.disciplineId);
        // Gender, relay factor, distance and stroke make up the key; a later event with the same
        // key is skipped, so only the first event read gets a link.
        const std::string key = std::to_string(e.gender) + "_" + std::to_string(c.factor) + "_" +
                                std::to_string(c.distance) + "_" + std::to_string(c.stroke);
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            continue;
        keys.push_back(key);
        // Strokes fill columns 0 to kStrokeCount - 1, with out-of-range strokes clamped; relays
        // take the extra column kStrokeCount. Genders outside 0 to 2 are clamped too.
        const int column = e.relay ? core::kStrokeCount : std::clamp(c.stroke, 0, core::kStrokeCount - 1);
        const std::string text = e.relay ? e.discipline : std::to_string(core::distanceMeters(c.distance)) + unit;
        // Each cell collects ", <a ...>" pieces; when the row is written, substr(1) drops the
        // leading comma, so ", 50m, 100m" shows as " 50m, 100m".
        cells[{std::clamp(e.gender, 0, 2), column}] +=
            ", <a href=\"" + htmlEventFileName(e.number) + "\">" + htmlEscape(text) + "</a>";
    }
    std::string out = "<table cellspacing=\"0\" cellpadding=\"0\">\n";
    for (int gender = 0; gender <= 2; ++gender) {
        bool first = true;
        for (int column = 0; column <= core::kStrokeCount; ++column) {
            const auto it = cells.find({gender, column});
            if (it == cells.end())
                continue;
            std::string caption;
            // The first row of each gender gets a blank spacer row and the bold gender name; the
            // gender's later rows leave that cell empty.
            if (first) {
                out += "<tr><td>&nbsp;</td></tr>\n";
                caption = "<b>" + htmlEscape(core::genderName(gender)) + "</b> &nbsp;&nbsp;&nbsp;";
                first = false;
            }
            const std::string stroke = column == core::kStrokeCount ? core::text("S19") : core::strokeName(column);
            out += "<tr><td>" + caption + "</td><td>" + htmlEscape(stroke) + " &nbsp;&nbsp;</td><td>" +
                   it->second.substr(1) + "</td></tr>\n";
        }
    }
    return out + "</table>\n";
}

// The record lines of an age group under its title: type, year, time, holder, year of birth, club
// and place, each column as wide as its widest entry.
std::vector<std::string> HtmlWriter::recordLines(const EventInfo& e, int code, int& width) {
    struct Line {
        std::string type, year, time, holder, born, club, place;
    };
    std::vector<Line> lines;
    meet::Records records(m_store);
    const auto& style = store::ruleContext().nameStyle;
    // Record lines without a time are left out; the year shows only for a valid date after 1904.
    for (const auto& l : records.lines(e.rnId, code)) {
        if (!core::hasTime(l.time))
            continue;
        Line x;
        x.type = meet::recordTypeName(m_store, l.type);
        x.year = l.date.isValid() && l.date.year() > 1904 ? std::to_string(l.date.year()) : std::string();
        x.time = shortTime(l.time);
        x.holder = l.firstName.empty() ? l.name : core::swimmerName(l.name, l.firstName, style);
        x.born = yearText(l.yearOfBirth);
        x.club = l.club;
        x.place = l.place;
        lines.push_back(std::move(x));
    }
    // Each column is as wide as its widest entry plus a gap, so with the types "WR" and "ER" typeW
    // is 3. Year (6) and time (8, right-aligned) have fixed widths.
    int typeW = 0, holderW = 0, bornW = 0, clubW = 0;
    for (const auto& x : lines) {
        typeW = std::max(typeW, textLength(x.type) + 1);
        holderW = std::max(holderW, textLength(x.holder) + 1);
        bornW = std::max(bornW, textLength(x.born) + 2);
        clubW = std::max(clubW, textLength(x.club) + 2);
    }
    std::vector<std::string> out;
    for (const auto& x : lines) {
        const std::string plain =
            rtrim(padCut(x.type, typeW) + padCut(x.year, 6) + right(x.time, 8) + "  " + padCut(x.holder, holderW) +
                  padCut(x.born, bornW) + padCut(x.club, clubW) + x.place);
        // `width` is raised to the widest plain line, so the caller's title line and rules also
        // span the records.
        width = std::max(width, textLength(plain));
        out.push_back(htmlEscape(plain));
    }
    return out;
}

void HtmlWriter::relayLines(std::vector<std::string>& out, const meet::ResultDetails& d, int legs) {
    const auto& style = store::ruleContext().nameStyle;
    auto leg = [&](int k) -> std::pair<std::string, std::string> {
        // A leg outside 1..legs or the leg limit, one without a swimmer id, or one whose swimmer
        // row is missing gives an empty pair.
        if (k < 1 || k > legs || k > meet::kMaxLegs || d.legs[static_cast<size_t>(k - 1)] == 0)
            return {};
        // The year of birth comes from Jahrgang, or from the first four characters of Birthdate
        // when Jahrgang is 0 or NULL.
        const auto r = rows(db(),
                            "SELECT Name, Vorname, COALESCE(NULLIF(Jahrgang, 0), CAST(substr(Birthdate, 1, 4) AS "
                            "INTEGER)) FROM schwimmer WHERE \"SW-ID\" = ?1",
                            {p(d.legs[static_cast<size_t>(k - 1)])});
        if (r.empty())
            return {};
        return {core::swimmerName(r[0][0].toText(), r[0][1].toText(), style), yearText(intOf(r[0][2]))};
    };
    // Legs print in two columns: with 4 legs h is 2, so the lines pair legs 1 and 3, then 2 and 4;
    // with 3 legs the second line pairs leg 2 with an empty leg 4.
    const int h = (legs + 1) / 2;
    for (int c = 1; c <= h; ++c) {
        const auto a = leg(c), b = leg(c + h);
        const std::string line =
            rtrim("       " + cell(a.first, 25) + " " + a.second + "   " + cell(b.first, 25) + " " + b.second);
        // A line with both legs empty trims down to nothing and is dropped.
        if (!line.empty())
            out.push_back(line);
    }
}

void HtmlWriter::splitLines(std::vector<std::string>& out, const meet::ResultDetails& d, const EventInfo& e) {
    const int splitLength = m_store.mainData().splitLength();
    const int race = e.legs * e.legMetres;
    // No split length, or a race of at most one split, shows no split lines: 200 m with a split
    // length of 100 gives 2 and is shown, while 100 m is not.
    if (splitLength <= 0 || race / splitLength <= 1)
        return;
    const int from = m_options.splits100From;
    // Every second split is shown when the split length is 100 or the race reaches splits100From;
    // otherwise every split is shown.
    const int step = splitLength == 100 || (from > 0 && race >= from) ? 2 : 1;
    std::string text;
    auto flush = [&] {
        if (!text.empty())
            out.push_back(rtrim("       <em id=sp>" + text + "</em>"));
        text.clear();
    };
    // k runs in steps, but idx is capped at e.segments, so the last split always shows: with 5
    // segments and step 2, splits 2, 4 and 5 are printed. Times of 10 or less are skipped.
    for (int k = step;; k += step) {
        const int idx = std::min(k, e.segments);
        if (idx >= 1 && idx <= meet::kMaxSplits) {
            const core::SwimTime t = d.splits[static_cast<size_t>(idx - 1)];
            if (t > 10)
                text += right(shortTime(t), 8) + " ";
        }
        // Each time takes 9 characters, so a line is flushed once its eighth time brings it past
        // 70.
        if (textLength(text) > 70)
            flush();
        if (k >= e.segments)
            break;
    }
    flush();
}

Outcome<std::string> HtmlWriter::block(const EventInfo& e) {
    meet::ListOptions lo;
    lo.disqualifiedTimes = m_options.disqualifiedTimes;
    lo.limitMissTimes = m_options.limitMissTimes;
    lo.limitMissCode = m_options.limitMissCode;
    auto groups = meet::rankedEvent(m_store, e.number, lo);
    if (!groups)
        return groups.error();
    const int C = clubWidth();
    DetailLines details(m_store);
    std::vector<std::string> out;
    for (const auto& g : *groups) {
        // Age groups outside katFrom..katTo are skipped; code 99 still passes when katTo is 99 or
        // more.
        if (g.katCode < m_options.katFrom ||
            (g.katCode > m_options.katTo && !(g.katCode == 99 && m_options.katTo >= 99)))
            continue;
        // Holds every meldung row of this event and age group, keyed by swimmer id and RecType, so
        // a finalist's line can show the heat and semifinal times.
        std::map<std::pair<std::int64_t, int>, RoundRow> rounds;
        for (const auto& r : rows(db(),
                                  "SELECT \"SW-ID\", RecType, Zeit, SortCode FROM meldung WHERE Nummer = ?1 AND "
                                  "KatCode = ?2",
                                  {p(e.number), p(g.katCode)}))
            rounds[{r[0].toInt(), intOf(r[1])}] = {intOf(r[2]), intOf(r[3])};
        auto roundTime = [&](std::int64_t sw, int round) {
            const auto it = rounds.find({sw, round});
            return it == rounds.end() ? std::string() : roundTimeText(it->second.zeit, it->second.status, m_options);
        };
        std::vector<const meet::RankedRow*> shown;
        for (const auto& row : g.rows) {
            // Hides heat rows with a status above 2, and rows with status 0 whose sortRank is
            // beyond rankCount.
            if (row.round == core::stage::Prelim && row.status > 2)
                continue;
            if (row.status == 0 && row.sortRank > m_options.rankCount)
                continue;
            shown.push_back(&row);
        }
        if (shown.empty())
            continue;
        const AgeGroupInfo* info = nullptr;
        for (const auto& a : e.ageGroups)
            if (a.code == g.katCode)
                info = &a;
        const int firstStage = shown.front()->round;
        // T counts the time columns: 3 when the first shown stage is a final or semifinal, 2 for
        // FinalA, and 1 otherwise. With T 3 and club width 6, W is at least 83.
        const int T = firstStage == core::stage::Final || firstStage == core::stage::Semi ? 3
                      : firstStage == core::stage::FinalA                                 ? 2
                                                                                          : 1;
        int W = std::max(m_html.splits ? 80 : 70, 10 * T + C + 47);
        std::vector<std::string> records;
        if (m_options.infoLines && g.katCode != 99) {
            // With useFirstInfo, the records of the event's first age group show under every
            // group.
            const int code = m_options.useFirstInfo && !e.ageGroups.empty() ? e.ageGroups.front().code : g.katCode;
            records = recordLines(e, code, W);
        }
        // Columns of the result line (1-based): rank 1-6, name from 8, year ending at 40, club from 43,
        // the times from C + 45, the points ending at 10 T + C + 47. The captions use the same figures.
        const int timesStart = C + 45;
        // Tracing a final's line with C 6: rank and space end at column 7, name and year at 40,
        // and the club at 50. The times start at 51 and take 28 columns (three times of 8 with two
        // gaps), so the points' 5 columns end at 83 = 10 × 3 + 6 + 47.
        const int pointsEnd = 10 * T + C + 47;
        // Age group 99 prints its rows without a title, rules, captions or trailing blank lines.
        const bool header = g.katCode != 99;
        if (header) {
            const std::string left = m_html.publishOrder ? e.genderText + " " + e.discipline
                                                         : core::text("S18") + std::to_string(e.number) + "   " +
                                                               e.discipline + " " + e.genderText;
            std::string rightPart = g.ageText.empty() && info ? info->ageText : g.ageText;
            if (!m_ipsName.empty() && m_options.pointsMode > 0)
                rightPart += "   " + m_ipsName;
            // The title line puts the left part in 50 columns and right-aligns the age group, with
            // the IPS table name when points are shown, to W.
            out.push_back("<b>" + cell(left, 50) + rcell(rightPart, W - 50) + "</b>");
            out.push_back(std::string(static_cast<size_t>(W), '-'));
            if (!records.empty()) {
                out.insert(out.end(), records.begin(), records.end());
                out.push_back(std::string(static_cast<size_t>(W), '-'));
            }
            std::string caps;
            place(caps, core::text("M4"), 8);
            if (!e.relay)
                place(caps, core::text(m_store.mainData().ageDisplayMode() != 0 ? "S51" : "S15"), -40);
            place(caps, core::text("M35"), 43);
            if (m_options.pointsMode > 0 || m_options.reactionTimes)
                place(caps, m_ipsName.empty() || m_options.reactionTimes ? core::text("S24") : std::string("IPS"),
                      -pointsEnd);
            const std::string m198 = core::text("M198");
            // List item n of text M198 with its spaces removed, used as a time column caption.
            auto item = [&](int n) { return q(core::listItem(m198, n)).remove(' ').toStdString(); };
            // A time's last digit sits 8 columns after its start; the <b> marks take no column.
            if (firstStage == core::stage::Final) {
                // Item 2 sits over the second time column, ending at timesStart + 17, and item 3
                // over the third, ending at timesStart + 27.
                place(caps, item(2), -(timesStart + 17));
                place(caps, item(3), -(timesStart + 27));
            } else if (firstStage == core::stage::FinalA) {
                place(caps, item(3), -(timesStart + 17));
            }
            out.push_back(htmlEscape(caps));
            // A FinalA group starts with item 2 of S8 in bold; other groups get an empty line
            // here.
            out.push_back(firstStage == core::stage::FinalA
                              ? "<b>" + htmlEscape(core::listItem(core::text("S8"), 2)) + "</b>"
                              : std::string());
        }
        int stage = firstStage;
        std::string prevRank;
        bool first = true;
        for (const meet::RankedRow* rp : shown) {
            const meet::RankedRow& row = *rp;
            // On a change of round, FinalB up to 40 open with a blank line and S8 item round / 10
            // + 1, and a change to the prelim stage gets a dashed rule.
            if (row.round != stage) {
                if (row.round >= core::stage::FinalB && row.round <= 40) {
                    out.emplace_back();
                    out.push_back("<b>" + htmlEscape(core::listItem(core::text("S8"), row.round / 10 + 1)) + "</b>");
                } else if (row.round == core::stage::Prelim) {
                    out.push_back(std::string(static_cast<size_t>(W), '-'));
                }
                stage = row.round;
            }
            std::string rank;
            // The rank text is the status label for any status, the place only for a row with a
            // time, and otherwise empty.
            if (row.status != 0)
                rank = core::statusLabel(row.status);
            else if (!row.timeText.empty())
                rank = row.placeText;
            std::string rankShown = rank;
            // Only places are left out on a tie; a second disqualification still says so.
            if (row.status == 0 && !rank.empty() && rank == prevRank)
                rankShown.clear();
            prevRank = rank;
            // Only the group's first shown row can carry the winner title: it gets its own line "
            // 1. <title>", and its result line shows no place.
            if (first && rankShown == "1." && info && !info->winnerTitle.empty()) {
                out.push_back(rtrim("    1. " + htmlEscape(info->winnerTitle)));
                rankShown.clear();
            }
            first = false;
            std::string line = rcell(rankShown, 6) + " ";
            if (e.relay)
                line += cell(row.name, 33);
            else
                line += cell(row.name, 30) + " " + right(yearText(row.birthYear), 2);
            // Club type 3 shows the nation instead of the club; all spaces are removed before the
            // text is fitted to C columns.
            std::string club = m_options.clubTextType == 3 ? row.nation : row.club;
            club.erase(std::remove(club.begin(), club.end(), ' '), club.end());
            line += "  " + cell(club, C) + "  ";
            const std::string own = trimmed(row.timeText);
            const std::string heats = roundTime(row.swId, core::stage::Prelim);
            const std::string semi = roundTime(row.swId, core::stage::Semi);
            // Time columns depend on the row's round: a final shows heat, semifinal and own time;
            // FinalA shows heat and own time; a semifinal shows heat and semifinal time with the
            // third column blank. FinalB..40 show heat and own time, and other rows pad the own
            // time to 10 T - 2 so the points still end at pointsEnd.
            switch (row.round) {
            case core::stage::Final:
                line += right(heats, 8) + "  " + right(semi, 8) + "  <b>" + right(own, 8) + "</b>";
                break;
            case core::stage::FinalA: line += right(heats, 8) + "  <b>" + right(own, 8) + "</b>"; break;
            case core::stage::Semi: line += right(heats, 8) + "  " + right(semi, 8) + std::string(10, ' '); break;
            default:
                if (row.round >= core::stage::FinalB && row.round <= 40)
                    line += right(heats, 8) + "  " + right(own, 8);
                else
                    line += padCut(right(own, 8), 10 * T - 2);
                break;
            }
            std::string points;
            // Points mode 2 or reaction times show any nonzero points, and mode 1 shows them only
            // for a sortRank of 1 or less.
            if ((m_options.pointsMode == 2 || m_options.reactionTimes) && row.points != 0)
                points = std::to_string(row.points);
            else if (m_options.pointsMode == 1 && row.sortRank <= 1 && row.points != 0)
                points = std::to_string(row.points);
            line += right(points, 5);
            out.push_back(rtrim(line));
            // Relay swimmer names and split times follow their result line, and splits appear only
            // for rows with a time.
            if (e.relay && m_html.relaySwimmers)
                if (const auto d = details.names(row.swId, e.number, row.round, g.katCode))
                    relayLines(out, *d, e.legs);
            if (m_html.splits && !own.empty())
                if (const auto d = details.own(row.swId, e.number, row.round, g.katCode))
                    splitLines(out, *d, e);
        }
        if (header)
            out.insert(out.end(), 3, std::string());
    }
    std::string text;
    // Padded cells can leave trailing blanks, so every line is trimmed again here.
    for (const auto& l : out)
        text += rtrim(l) + "\n";
    return text;
}

std::string fillTemplate(std::string t, const std::string& title, const std::string& subtitle) {
    auto replaceAll = [&t](const std::string& from, const std::string& to) {
        // The search resumes after the inserted text, so a replacement that contains its own
        // placeholder is not expanded again.
        for (size_t pos = t.find(from); pos != std::string::npos; pos = t.find(from, pos + to.size()))
            t.replace(pos, from.size(), to);
    };
    replaceAll("@SUBTITLE@", subtitle);
    replaceAll("@TITLE@", title);
    return t;
}

// Trims the end of each line and makes sure the page ends with a newline.
std::string trimLines(const std::string& page) {
    std::string out;
    const QStringList lines = q(page).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += rtrim(lines[i].toStdString());
        if (i + 1 < lines.size())
            out += "\n";
    }
    if (!out.empty() && out.back() != '\n')
        out += "\n";
    return out;
}

} // namespace

Outcome<HtmlResultSummary> writeHtmlResults(store::MeetStore& store, const HtmlResultOptions& options,
                                            const std::string& directory) {
    // An empty folder name is refused before anything is read or ranked.
    if (directory.empty())
        return makeError("no output folder given", "--out");
    HtmlWriter w(store, options);
    if (auto st = w.read(); !st)
        return st.error();
    // The pages show the events ranked as they stand, but writing a list stores nothing: the
    // ranking runs in a transaction that is rolled back once every page is composed, and it asks
    // nothing (a swimmer without time stays unranked rather than becoming "did not start").
    std::optional<store::Transaction> inMemory;
    if (options.rankFirst) {
        inMemory.emplace(*store.meet().dbMeeting());
        // A transaction that cannot open ends the run before any ranking.
        if (!inMemory->status())
            return inMemory->status().error();
        meet::Ranking ranking(store);
        // Only events still in their heats: ranking the heats again would offer to rebuild finals
        // already swum, which writing a list must never do.
        std::string numbers;
        // Events with no meldung row outside the prelim stage are collected as a list like "3,5,8"
        // and ranked in one call.
        for (const auto& e : w.events())
            if (rows(w.db(),
                     "SELECT 1 FROM meldung WHERE Nummer = ?1 AND RecType <> " +
                         meet::detail::sqlStage(core::stage::Prelim) + " LIMIT 1",
                     {p(e.number)})
                    .empty())
                numbers += (numbers.empty() ? "" : ",") + std::to_string(e.number);
        auto done = numbers.empty() ? Outcome<bool>(true) : ranking.heatsRanking(numbers);
        if (!done)
            return done.error();
        // A ranking that returns false was cancelled; the error carries "CANCEL", and nothing is
        // written.
        if (!*done)
            return makeError("ranking cancelled: nothing written", directory, "CANCEL");
    }
    const auto& md = store.mainData();
    const std::string title = htmlEscape(md.name());
    std::string first, last;
    // Takes the earliest and latest non-empty session dates, reading their first ten characters as
    // ISO dates; a single day shows once.
    for (const auto& r : rows(w.db(), "SELECT MIN(Datum), MAX(Datum) FROM abschnitte WHERE Datum <> ''")) {
        first = dateText(QDate::fromString(q(r[0].toText()).left(10), Qt::ISODate));
        last = dateText(QDate::fromString(q(r[1].toText()).left(10), Qt::ISODate));
    }
    const std::string dates = first == last ? first : first + " - " + last;
    std::string pool = std::to_string(md.poolLengthUnits()) + md.distanceUnit();
    if (!md.poolName().empty())
        pool = md.poolName() + " " + pool;
    // A meet without a place or dates leaves its part out rather than a dangling comma.
    std::string subtitle;
    // The title and each subtitle part are escaped on their own, so the separators' &nbsp;
    // entities survive; a separator is used only after an earlier part.
    const std::pair<std::string, const char*> parts[] = {{md.place(), ""},
                                                         {core::Nations::instance().nationName(md.nation()), ", "},
                                                         {dates, ", &nbsp;&nbsp;&nbsp;"},
                                                         {pool, ", &nbsp;&nbsp;&nbsp; "}};
    for (const auto& [text, sep] : parts)
        if (!text.empty())
            subtitle += (subtitle.empty() ? std::string() : std::string(sep)) + htmlEscape(text);
    const std::string head =
        fillTemplate(readTemplate(store.definitionsDir(), "htmlResultHead.htt", kDefaultHead), title, subtitle);
    const std::string foot =
        fillTemplate(readTemplate(store.definitionsDir(), "htmlResultFoot.htt", kDefaultFoot), title, subtitle);

    // Every page is composed before the first is written: a failing event leaves the folder as it was.
    const bool withIndex = w.events().size() > 1;
    std::vector<std::pair<std::string, std::string>> pages;
    for (const auto& e : w.events()) {
        auto b = w.block(e);
        if (!b)
            return b.error();
        std::string page = head + "\n";
        if (withIndex)
            page += "<a href=\"index.htm\">TOP</a>\n";
        page += "<br><br><pre>\n" + *b + "</pre>\n" + foot;
        pages.emplace_back(htmlEventFileName(e.number), trimLines(page));
    }
    if (withIndex) {
        std::string idx =
            head + "\n" + (options.publishOrder ? w.publicationIndex() : "<table cellspacing=0 border=0>\n");
        const auto& ev = w.events();
        // Without publication order, the index is a table with two events per row; an odd count
        // leaves the last cell empty.
        for (size_t k = 0; k < ev.size() && !options.publishOrder; k += 2) {
            idx += "<tr>";
            for (size_t c = k; c < k + 2; ++c) {
                idx += "<td>";
                if (c < ev.size())
                    idx += "<a href=\"" + htmlEventFileName(ev[c].number) + "\">" + htmlEscape(w.indexEntry(ev[c])) +
                           "</a>";
                idx += "&nbsp;&nbsp;&nbsp;</td>";
            }
            idx += "</tr>\n";
        }
        idx += (options.publishOrder ? "" : "</table>\n") + foot;
        pages.emplace_back("index.htm", trimLines(idx));
    }
    // The transaction ends before any file is written, so only the composed pages reflect the
    // in-memory ranking.
    inMemory.reset();

    const QString dir = q(directory);
    // The folder is created (with its parents) and checked for writing only now, once every page
    // is composed.
    if (!QDir().mkpath(dir))
        return makeError("the folder cannot be created", directory);
    if (!QFileInfo(dir).isWritable())
        return makeError("the folder cannot be written to", directory);
    HtmlResultSummary sum;
    sum.directory = directory;
    for (const auto& [name, content] : pages) {
        const QString path = QDir(dir).filePath(q(name));
        // Inside the folder only: a link planted under a page's name is replaced, not followed.
        if (auto st = core::writeFileInFolder(directory, name, content); !st)
            return st.error();
        // A page that fails to write stops the run, leaving the pages before it on disk; index.htm
        // is reported apart from the event files.
        if (name == "index.htm")
            sum.indexFile = path.toStdString();
        else
            sum.files.push_back(path.toStdString());
    }
    return sum;
}

} // namespace wavelo::reports
