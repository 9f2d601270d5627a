#include "reports/lists/HtmlResultList.h"

#include "core/values/Nations.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/QueryRows.h"
#include "meet/RankedList.h"
#include "meet/Ranking.h"
#include "meet/Splits.h"
#include "reports/lists/DetailLines.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <map>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

std::string htmlEventFileName(int event) {
    return QString("event_%1.htm").arg(event, 5, 10, QLatin1Char('0')).toStdString();
}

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
std::string padCut(const std::string& s, int width) {
    return q(s).left(width).leftJustified(width, QLatin1Char(' ')).toStdString();
}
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
    const int start = column > 0 ? column - 1 : -column - len;
    QString l = q(line);
    if (l.size() < start + len)
        l = l.leftJustified(start + len, QLatin1Char(' '));
    l.replace(start, len, q(caption));
    line = l.toStdString();
}

std::string yearText(int year) {
    return year > 0 ? QString::number(year % 100).rightJustified(2, '0').toStdString() : "";
}

std::string shortTime(core::SwimTime t) { return trimmed(core::formatTime(t)); }

std::string roundTimeText(int zeit, int status, const EventListOptions& o) {
    if (!core::hasTime(zeit))
        return {};
    if (status == 0 || status == 1)
        return shortTime(zeit);
    if ((status == 2 || status == 5 || status == 7 || status == 8) && o.disqualifiedTimes)
        return shortTime(zeit);
    return {};
}

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
    return s;
}

std::string readTemplate(const std::string& dir, const char* name, const char* fallback) {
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

struct RoundRow {
    int zeit = 0, status = 0;
};

class HtmlWriter : public EventListFrame {
public:
    HtmlWriter(store::MeetStore& s, const HtmlResultOptions& o) : EventListFrame(s, o.list), m_html(o) {}
    Status read() { return readEvents(m_html.events); }
    Outcome<std::string> block(const EventInfo& e);
    std::string indexEntry(const EventInfo& e) const {
        return core::text("S18") + std::to_string(e.number) + "   " + e.discipline + " " + e.genderText + " " +
               e.ageText;
    }

protected:
    void printEvent(TVelReport&, const EventInfo&) override {}

private:
    int clubWidth() const {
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
    const HtmlResultOptions& m_html;
};

void HtmlWriter::relayLines(std::vector<std::string>& out, const meet::ResultDetails& d, int legs) {
    const auto& style = store::ruleContext().nameStyle;
    auto leg = [&](int k) -> std::pair<std::string, std::string> {
        if (k < 1 || k > legs || k > meet::kMaxLegs || d.legs[static_cast<size_t>(k - 1)] == 0)
            return {};
        const auto r = rows(db(),
                            "SELECT Name, Vorname, COALESCE(NULLIF(Jahrgang, 0), CAST(substr(Birthdate, 1, 4) AS "
                            "INTEGER)) FROM schwimmer WHERE \"SW-ID\" = ?1",
                            {p(d.legs[static_cast<size_t>(k - 1)])});
        if (r.empty())
            return {};
        return {core::swimmerName(r[0][0].toText(), r[0][1].toText(), style), yearText(intOf(r[0][2]))};
    };
    const int h = (legs + 1) / 2;
    for (int c = 1; c <= h; ++c) {
        const auto a = leg(c), b = leg(c + h);
        const std::string line =
            rtrim("       " + cell(a.first, 25) + " " + a.second + "   " + cell(b.first, 25) + " " + b.second);
        if (!line.empty())
            out.push_back(line);
    }
}

void HtmlWriter::splitLines(std::vector<std::string>& out, const meet::ResultDetails& d, const EventInfo& e) {
    const int splitLength = m_store.mainData().splitLength();
    const int race = e.legs * e.legMetres;
    if (splitLength <= 0 || race / splitLength <= 1)
        return;
    const int from = m_options.splits100From;
    const int step = splitLength == 100 || (from > 0 && race >= from) ? 2 : 1;
    std::string text;
    auto flush = [&] {
        if (!text.empty())
            out.push_back(rtrim("       <em id=sp>" + text + "</em>"));
        text.clear();
    };
    for (int k = step;; k += step) {
        const int idx = std::min(k, e.segments);
        if (idx >= 1 && idx <= meet::kMaxSplits) {
            const core::SwimTime t = d.splits[static_cast<size_t>(idx - 1)];
            if (t > 10)
                text += right(shortTime(t), 8) + " ";
        }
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
        if (g.katCode < m_options.katFrom ||
            (g.katCode > m_options.katTo && !(g.katCode == 99 && m_options.katTo >= 99)))
            continue;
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
        const int T = firstStage == core::stage::Final || firstStage == core::stage::Semi ? 3
                      : firstStage == core::stage::FinalA                                 ? 2
                                                                                          : 1;
        const int W = std::max(m_html.splits ? 80 : 70, 10 * T + C + 47);
        // Columns of the result line (1-based): rank 1-6, name from 8, year ending at 40, club from 43,
        // the times from C + 45, the points ending at 10 T + C + 47. The captions use the same figures.
        const int timesStart = C + 45;
        const int pointsEnd = 10 * T + C + 47;
        const bool header = g.katCode != 99;
        if (header) {
            std::string left = core::text("S18") + std::to_string(e.number) + "   " + e.discipline + " " + e.genderText;
            const std::string rightPart = g.ageText.empty() && info ? info->ageText : g.ageText;
            out.push_back("<b>" + cell(left, 50) + rcell(rightPart, W - 50) + "</b>");
            out.push_back(std::string(static_cast<size_t>(W), '-'));
            std::string caps;
            place(caps, core::text("M4"), 8);
            if (!e.relay)
                place(caps, core::text(m_store.mainData().ageDisplayMode() != 0 ? "S51" : "S15"), -40);
            place(caps, core::text("M35"), 43);
            if (m_options.pointsMode > 0 || m_options.reactionTimes)
                place(caps, core::text("S24"), -pointsEnd);
            const std::string m198 = core::text("M198");
            auto item = [&](int n) { return q(core::listItem(m198, n)).remove(' ').toStdString(); };
            // A time's last digit sits 8 columns after its start; the <b> marks take no column.
            if (firstStage == core::stage::Final) {
                place(caps, item(2), -(timesStart + 17));
                place(caps, item(3), -(timesStart + 27));
            } else if (firstStage == core::stage::FinalA) {
                place(caps, item(3), -(timesStart + 17));
            }
            out.push_back(htmlEscape(caps));
            out.push_back(firstStage == core::stage::FinalA
                              ? "<b>" + htmlEscape(core::listItem(core::text("S8"), 2)) + "</b>"
                              : std::string());
        }
        int stage = firstStage;
        std::string prevRank;
        bool first = true;
        for (const meet::RankedRow* rp : shown) {
            const meet::RankedRow& row = *rp;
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
            if (row.status != 0)
                rank = core::statusLabel(row.status);
            else if (!row.timeText.empty())
                rank = row.placeText;
            std::string rankShown = rank;
            // Only places are left out on a tie; a second disqualification still says so.
            if (row.status == 0 && !rank.empty() && rank == prevRank)
                rankShown.clear();
            prevRank = rank;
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
            std::string club = m_options.clubTextType == 3 ? row.nation : row.club;
            club.erase(std::remove(club.begin(), club.end(), ' '), club.end());
            line += "  " + cell(club, C) + "  ";
            const std::string own = trimmed(row.timeText);
            const std::string heats = roundTime(row.swId, core::stage::Prelim);
            const std::string semi = roundTime(row.swId, core::stage::Semi);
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
            if ((m_options.pointsMode == 2 || m_options.reactionTimes) && row.points != 0)
                points = std::to_string(row.points);
            else if (m_options.pointsMode == 1 && row.sortRank <= 1 && row.points != 0)
                points = std::to_string(row.points);
            line += right(points, 5);
            out.push_back(rtrim(line));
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
    for (const auto& l : out)
        text += rtrim(l) + "\n";
    return text;
}

std::string fillTemplate(std::string t, const std::string& title, const std::string& subtitle) {
    auto replaceAll = [&t](const std::string& from, const std::string& to) {
        for (size_t pos = t.find(from); pos != std::string::npos; pos = t.find(from, pos + to.size()))
            t.replace(pos, from.size(), to);
    };
    replaceAll("@SUBTITLE@", subtitle);
    replaceAll("@TITLE@", title);
    return t;
}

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

Status writeWhole(const QString& path, const std::string& content) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return makeError(f.errorString().toStdString(), path.toStdString());
    if (f.write(content.data(), static_cast<qint64>(content.size())) != static_cast<qint64>(content.size()) ||
        !f.commit()) {
        const std::string err = f.errorString().toStdString();
        f.cancelWriting();
        return makeError(err.empty() ? "the file could not be written completely" : err, path.toStdString());
    }
    return {};
}

} // namespace

Outcome<HtmlResultSummary> writeHtmlResults(store::MeetStore& store, const HtmlResultOptions& options,
                                            const std::string& directory) {
    if (directory.empty())
        return makeError("no output folder given", "--out");
    HtmlWriter w(store, options);
    if (auto st = w.read(); !st)
        return st.error();
    if (options.rankFirst) {
        meet::Ranking ranking(store, options.ask);
        std::string numbers;
        for (const auto& e : w.events())
            numbers += (numbers.empty() ? "" : ",") + std::to_string(e.number);
        auto done = ranking.heatsRanking(numbers);
        if (!done)
            return done.error();
        if (!*done)
            return makeError("ranking cancelled: nothing written", directory, "CANCEL");
    }
    const auto& md = store.mainData();
    const std::string title = htmlEscape(md.name());
    std::string first, last;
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
        std::string idx = head + "\n<table cellspacing=0 border=0>\n";
        const auto& ev = w.events();
        for (size_t k = 0; k < ev.size(); k += 2) {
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
        idx += "</table>\n" + foot;
        pages.emplace_back("index.htm", trimLines(idx));
    }

    const QString dir = q(directory);
    if (!QDir().mkpath(dir))
        return makeError("the folder cannot be created", directory);
    if (!QFileInfo(dir).isWritable())
        return makeError("the folder cannot be written to", directory);
    HtmlResultSummary sum;
    sum.directory = directory;
    for (const auto& [name, content] : pages) {
        const QString path = QDir(dir).filePath(q(name));
        if (auto st = writeWhole(path, content); !st)
            return st.error();
        if (name == "index.htm")
            sum.indexFile = path.toStdString();
        else
            sum.files.push_back(path.toStdString());
    }
    return sum;
}

} // namespace wavelo::reports
