/*
 * Builds the press list: the ranked places of the selected events, restricted by rank ranges and
 * club masks, either as a text file or as a printed report. readPressList does all the data work:
 * it reads the events through an EventReader, can reorder them by selection order, can rank
 * heats-only events first inside a transaction, and then collects one PressBlock per event, age
 * group and gender pass. pressListText turns that data into running wire text (list type 0) or
 * tab-separated table lines, and writePressListFile saves that text. PressList uses the same data
 * for a TVelReport: setup installs callbacks that read the data when the report starts and then
 * print either wire paragraphs or blocks paired side by side.
 */
#include "reports/lists/PressList.h"

#include "core/settings/SafeFile.h"
#include "core/values/Nations.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TVelMask.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/EventStructure.h"
#include "meet/QueryRows.h"
#include "meet/RankedList.h"
#include "meet/Ranking.h"
#include "meet/Records.h"
#include "meet/SelectionText.h"
#include "reports/lists/DetailLines.h"
#include "reports/lists/ListFrame.h"
#include "store/base/BaseData.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <QString>

#include <algorithm>
#include <map>
#include <optional>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

namespace {

// Trimming goes through QString, so whitespace is stripped from both ends as Qt defines it.
std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }
// Keeps the last two digits, zero-padded: 1987 gives "87" and 2005 gives "05". A year of zero or
// below gives an empty text.
std::string yearText(int year) {
    return year > 0 ? QString::number(year % 100).rightJustified(2, '0').toStdString() : std::string();
}
// Removes trailing spaces and tabs from each line but keeps the line breaks. The final pop_back
// drops the newline added after the last line, so "a \nb\t" becomes "a\nb".
std::string rtrimLines(const std::string& text) {
    std::string out;
    for (const QString& l : QString::fromStdString(text).split('\n')) {
        QString line = l;
        while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\t'))
            line.chop(1);
        out += line.toStdString() + "\n";
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

// Reads the events of the selection; the frame's own printing is not used.
class EventReader : public EventListFrame {
public:
    using EventListFrame::EventListFrame;
    // Gives mutable access to the events filled by readEvents, so readPressList can reorder them
    // in place.
    std::vector<EventInfo>& list() { return m_events; }

protected:
    void printEvent(TVelReport&, const EventInfo&) override {}
};

// Club texts by code: the designation a row shows and the text the masks are matched against.
class ClubTexts {
public:
    // The kind selects the designation a row shows. Kind 3 shows the club's nation instead.
    ClubTexts(const store::Database* base, int kind) : m_base(base), m_kind(kind) {}
    // Returns a reference into the map. std::map references survive later emplaces, so the
    // structured binding in readPressList stays valid. The key joins code and nation with a unit
    // separator, so the same code under two nations is cached twice.
    const std::pair<std::string, std::string>& of(const std::string& code, const std::string& nation) {
        const std::string key = code + "\x1f" + nation;
        auto it = m_cache.find(key);
        if (it != m_cache.end())
            return it->second;
        // The clamp keeps any kind inside this four-entry table. For example, kind 7 uses index 3
        // and kind -1 uses index 0.
        static constexpr int kinds[] = {0, 1, 4, 5};
        std::string shown = code;
        std::string region, clubNation;
        if (m_base && !code.empty()) {
            region = store::clubDesignation(m_base, code, 4);
            clubNation = store::clubDesignation(m_base, code, 5);
            const std::string d = store::clubDesignation(m_base, code, kinds[std::clamp(m_kind, 0, 3)]);
            if (!d.empty())
                shown = d;
        }
        // When the base data has no nation for the club, the row's own nation is used.
        if (clubNation.empty())
            clubNation = nation;
        if (m_kind == 3 && !clubNation.empty())
            shown = clubNation;
        // The mask text joins code, region and nation, so a range mask in readPressList is tested
        // against all three at once.
        return m_cache.emplace(key, std::make_pair(shown, code + "," + region + "," + clubNation)).first->second;
    }

private:
    const store::Database* m_base;
    int m_kind;
    std::map<std::string, std::pair<std::string, std::string>> m_cache;
};

// Event numbers in the order the selection visits them, each number kept once even when several
// items name it.
std::vector<int> sortedNumbers(store::MeetStore& store, const std::string& selection) {
    const auto view = meet::readEventStructure(*store.meet().dbMeeting(), store.base().dbStamm());
    std::vector<int> out;
    for (const auto& it : meet::visitedItems(meet::buildSelection(selection, true, true, view), true, view))
        if (it.event > 0 && std::find(out.begin(), out.end(), it.event) == out.end())
            out.push_back(it.event);
    return out;
}

// The aggregate query yields a single row. When the first and last session dates are equal, only
// one date is shown.
std::string dateRangeText(const store::Database& db) {
    std::string first, last;
    for (const auto& r : rows(db, "SELECT MIN(Datum), MAX(Datum) FROM abschnitte WHERE Datum <> ''")) {
        first = dateText(QDate::fromString(QString::fromStdString(r[0].toText()).left(10), Qt::ISODate));
        last = dateText(QDate::fromString(QString::fromStdString(r[1].toText()).left(10), Qt::ISODate));
    }
    return first == last ? first : first + " - " + last;
}

} // namespace

// Prelim, Semi and Final take items 1 to 3 of text list M198. Any other round uses its long stage
// text.
std::string pressStageHeading(int round) {
    const std::string m198 = core::text("M198");
    switch (round) {
    case core::stage::Prelim: return core::listItem(m198, 1);
    case core::stage::Semi: return core::listItem(m198, 2);
    case core::stage::Final: return core::listItem(m198, 3);
    default: return core::stageLongText(round, 0);
    }
}

Outcome<PressListData> readPressList(store::MeetStore& store, const PressListOptions& o) {
    EventReader reader(store, EventListOptions{});
    if (auto st = reader.readEvents(o.events); !st)
        return st.error();
    std::vector<EventInfo>& events = reader.list();
    // pos gives order.size() for an event missing from the order, so such events sort last.
    // stable_sort keeps the reader's order among equal positions.
    if (o.publishOrder) {
        const auto order = sortedNumbers(store, o.events);
        auto pos = [&](int n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
        std::stable_sort(events.begin(), events.end(),
                         [&](const EventInfo& a, const EventInfo& b) { return pos(a.number) < pos(b.number); });
    }
    // Ranked as the events stand, in a transaction rolled back when the data is read: a list
    // stores nothing and asks nothing.
    std::optional<store::Transaction> inMemory;
    if (o.rankFirst) {
        inMemory.emplace(*store.meet().dbMeeting());
        if (!inMemory->status())
            return inMemory->status().error();
        meet::Ranking ranking(store);
        // Only events still in their heats: ranking the heats again would rebuild finals already
        // swum, which a list must never offer.
        std::string numbers;
        // An event is added only if it has no entry outside the Prelim stage.
        for (const auto& e : events)
            if (rows(*store.meet().dbMeeting(),
                     "SELECT 1 FROM meldung WHERE Nummer = ?1 AND RecType <> " +
                         meet::detail::sqlStage(core::stage::Prelim) + " LIMIT 1",
                     {p(e.number)})
                    .empty())
                numbers += (numbers.empty() ? "" : ",") + std::to_string(e.number);
        // An empty list counts as a successful ranking. A false result from heatsRanking means it
        // was cancelled, and then nothing is listed.
        auto done = numbers.empty() ? Outcome<bool>(true) : ranking.heatsRanking(numbers);
        if (!done)
            return done.error();
        if (!*done)
            return makeError("ranking cancelled: nothing listed", "press list", "CANCEL");
    }

    // Reading happens after the ranking, on the same database, so the ranking done inside the open
    // transaction is what gets listed.
    const auto& db = *store.meet().dbMeeting();
    const auto& md = store.mainData();
    PressListData data;
    data.title1 = md.name();
    // The title becomes, for example, "Meet name,  d1 - d2", or just the dates when the meet has
    // no name.
    if (const std::string dates = dateRangeText(db); !dates.empty())
        data.title1 += (data.title1.empty() ? "" : ",  ") + dates;
    // The second line: where the meet is swum, and in what pool.
    std::string pool = std::to_string(md.poolLengthUnits()) + md.distanceUnit();
    if (!md.poolName().empty())
        pool = md.poolName() + " " + pool;
    for (const std::string& part : {md.place(), core::Nations::instance().nationName(md.nation()), pool})
        if (!part.empty())
            data.title2 += (data.title2.empty() ? "" : ", ") + part;

    // Uppercased masks, parallel to o.ranges by index. The loop at 330 relies on this pairing.
    std::vector<core::TVelMask> masks;
    for (const auto& range : o.ranges)
        masks.emplace_back(core::toUpperUtf8(range.mask));
    ClubTexts clubs(store.base().dbStamm(), o.clubKind);
    DetailLines details(store);
    meet::Records records(store);
    const auto& style = store::ruleContext().nameStyle;
    auto swimmerName = [&](std::int64_t id) {
        const auto r = rows(db, "SELECT Name, Vorname FROM schwimmer WHERE \"SW-ID\" = ?1", {p(id)});
        return r.empty() ? std::string() : core::swimmerName(r[0][0].toText(), r[0][1].toText(), style);
    };
    auto swimmerGender = [&](std::int64_t id, int fallback) {
        const auto r = rows(db, "SELECT Geschlecht FROM schwimmer WHERE \"SW-ID\" = ?1", {p(id)});
        return r.empty() ? fallback : intOf(r[0][0], fallback);
    };
    // Earlier rounds are only gathered for the wire text (list type 0). Table lists show only the
    // ranked round.
    const bool earlier = o.earlierRounds && o.listType == 0;

    // With splitSex there are two passes: pass 0 takes events of gender 0 and pass 1 those of
    // gender 1. An event of any other gender value matches neither pass.
    const int passes = o.splitSex ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (const EventInfo& e : events) {
            if (o.splitSex && e.gender != pass)
                continue;
            auto groups = meet::rankedEvent(store, e.number);
            if (!groups)
                return groups.error();
            for (const auto& g : *groups) {
                // When several age groups share the code, the last match is used.
                const AgeGroupInfo* info = nullptr;
                for (const auto& a : e.ageGroups)
                    if (a.code == g.katCode)
                        info = &a;
                if (!info)
                    continue; // swimmers who fit no age group have no block of their own
                struct Candidate {
                    const meet::RankedRow* row;
                    int round, rank, status;
                    std::string time;
                };
                std::vector<Candidate> candidates;
                if (earlier) {
                    // Every round of every swimmer, in the order of the ranking index.
                    std::map<std::int64_t, const meet::RankedRow*> bySwimmer;
                    for (const auto& row : g.rows)
                        bySwimmer[row.swId] = &row;
                    for (const auto& r :
                         rows(db,
                              "SELECT \"SW-ID\", RecType, Rang, DispRang, Zeit, SortCode FROM meldung "
                              "WHERE Nummer = ?1 AND KatCode = ?2 AND RecType NOT IN (" +
                                  meet::detail::sqlStages({core::stage::SwimOffPrelim, core::stage::SwimOffSemi}) +
                                  ") ORDER BY RecType, Rang",
                              {p(e.number), p(g.katCode)})) {
                        const auto it = bySwimmer.find(r[0].toInt());
                        if (it == bySwimmer.end())
                            continue;
                        const int round = intOf(r[1]);
                        // DispRang is used when positive; otherwise Rang.
                        const int rank = intOf(r[3]) > 0 ? intOf(r[3]) : intOf(r[2]);
                        const int zeit = intOf(r[4]);
                        // For the round the ranking row itself belongs to, its time text is used.
                        // Other rounds format the stored Zeit, or stay empty when there is no
                        // time, and the check at 326 then drops them.
                        std::string time = round == it->second->round
                                               ? trimmed(it->second->timeText)
                                               : (core::hasTime(zeit) ? trimmed(core::formatTime(zeit)) : "");
                        // In this branch the status field is filled from SortCode.
                        candidates.push_back({it->second, round, rank, intOf(r[5]), time});
                    }
                } else {
                    for (const auto& row : g.rows)
                        candidates.push_back({&row, row.round, row.sortRank, row.status, trimmed(row.timeText)});
                }
                PressBlock block;
                block.event = e.number;
                block.katCode = g.katCode;
                block.pass = pass;
                block.relay = e.relay;
                block.discipline = e.discipline;
                // A group spanning age 0 (or below) to 99 (or above) is treated as open, so it
                // gets no age text.
                block.ageText = info->minAge <= 0 && info->maxAge >= 99 ? std::string() : info->ageText;
                std::string prevRank;
                for (const Candidate& c : candidates) {
                    // Only rows with status 0, a positive rank and a time can be listed.
                    if (c.status != 0 || c.rank <= 0 || c.time.empty())
                        continue;
                    const auto& [shownClub, maskText] = clubs.of(c.row->club, c.row->nation);
                    bool listed = false;
                    // The first range whose rank span covers the row and whose mask matches its
                    // club lists it. A range with to of 0 or below never lists anything.
                    for (size_t i = 0; i < o.ranges.size() && !listed; ++i) {
                        const auto& range = o.ranges[i];
                        listed =
                            range.to > 0 && range.from <= c.rank && c.rank <= range.to && masks[i].matches(maskText);
                    }
                    if (!listed)
                        continue;
                    // The gender text comes from the first listed row. Relays use the event's
                    // gender; individual events use the swimmer's own gender, falling back to the
                    // event's.
                    if (block.rows.empty())
                        block.genderText = core::genderName(e.relay ? e.gender : swimmerGender(c.row->swId, e.gender));
                    PressRow row;
                    row.round = c.round;
                    row.rank = std::to_string(c.rank) + ".";
                    // A row is tied when it follows a row of the same round with the same rank
                    // text. For example, two "3." rows in one round make the second tied, and the
                    // table prints its rank blank.
                    row.tied = !block.rows.empty() && block.rows.back().round == c.round && row.rank == prevRank;
                    prevRank = row.rank;
                    row.name = c.row->name;
                    row.birthYear = c.row->birthYear;
                    row.club = shownClub;
                    row.time = c.time;
                    if (o.listType == 1) {
                        row.remark = records.resultComment(e.number, g.katCode, c.row->swId, c.round, c.rank);
                        // A result comment of "." stands for no remark, so it is cleared.
                        if (row.remark == ".")
                            row.remark.clear();
                    }
                    // Leg swimmers are looked up for at most e.legs and kMaxLegs legs. Leg ids of
                    // zero, and ids whose name comes back empty, are skipped.
                    if (e.relay && o.relaySwimmers)
                        if (const auto d = details.names(c.row->swId, e.number, c.round, g.katCode))
                            for (int k = 0; k < e.legs && k < meet::kMaxLegs; ++k)
                                if (d->legs[static_cast<size_t>(k)] != 0)
                                    if (std::string n = swimmerName(d->legs[static_cast<size_t>(k)]); !n.empty())
                                        row.relaySwimmers.push_back(n);
                    block.rows.push_back(std::move(row));
                }
                // Blocks with no listed rows are dropped, so no heading appears without entries.
                if (!block.rows.empty())
                    data.blocks.push_back(std::move(block));
            }
        }
    }
    return data;
}

namespace {

std::string blockHeading(const PressBlock& b) {
    std::string h = trimmed(b.genderText) + " " + b.discipline;
    if (!b.ageText.empty())
        h += " " + b.ageText;
    return h;
}

std::string joinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

// "2. Family, First, CLUB 1:02.34;  " - one entry of the running text.
std::string wireEntry(const PressRow& r, const PressBlock& b, bool relayNames) {
    std::string s = r.rank + " " + r.name;
    // Relay entries with leg names show those names in place of the club.
    if (b.relay && relayNames && !r.relaySwimmers.empty())
        s += " (" + joinNames(r.relaySwimmers) + ")";
    else if (!r.club.empty())
        s += ", " + r.club;
    return s + " " + r.time + ";  ";
}

// With splitSex, the gender is left out of the heading because each pass already holds one gender.
std::string tableHeadingAge(const PressBlock& b, bool splitSex) {
    std::string s = b.ageText;
    if (!splitSex)
        s = trimmed(s + " " + b.genderText);
    return s;
}

} // namespace

std::string pressListText(const PressListData& data, const PressListOptions& o) {
    std::string out = data.title1 + "\n" + data.title2 + "\n";
    int pass = 0;
    for (const PressBlock& b : data.blocks) {
        // Blank lines separate the passes. pass starts at 0, so a list whose first block belongs
        // to pass 1 also begins with this gap.
        if (b.pass != pass) {
            out += "\n\n";
            pass = b.pass;
        }
        if (o.listType == 0) {
            out += "\n" + blockHeading(b) + ":\n";
            int round = -1;
            for (const PressRow& r : b.rows) {
                if (r.round != round) {
                    // A stage heading starts each change of round, with a line break before every
                    // heading but the first.
                    out += (round == -1 ? "" : "\n") + pressStageHeading(r.round) + "\n";
                    round = r.round;
                }
                out += wireEntry(r, b, o.relaySwimmers);
            }
            out += "\n";
        } else {
            out += b.discipline + "\t" + tableHeadingAge(b, o.splitSex) + "\n";
            for (const PressRow& r : b.rows) {
                std::vector<std::string> f{
                    r.tied ? std::string() : r.rank, r.name, yearText(r.birthYear), r.club, r.time, r.remark};
                if (b.relay && o.relaySwimmers && !r.relaySwimmers.empty())
                    f.push_back(joinNames(r.relaySwimmers));
                std::string line;
                for (size_t i = 0; i < f.size(); ++i)
                    line += (i ? "\t" : "") + trimmed(f[i]);
                out += line + "\n";
            }
            out += "\n";
        }
    }
    // The final "\n" ensures the text ends in a newline after the trailing whitespace of every
    // line is removed.
    return rtrimLines(out) + "\n";
}

Status writePressListFile(store::MeetStore& store, const PressListOptions& options, const std::string& path) {
    // The path is checked before anything is read, so a missing path never triggers the ranking
    // step.
    if (path.empty())
        return makeError("no file given", "--out");
    auto data = readPressList(store, options);
    if (!data)
        return data.error();
    return core::writeFileAtomically(path, pressListText(*data, options));
}

// ---- printed ----

PressList::PressList(store::MeetStore& store, PressListOptions options)
    : m_store(store), m_options(std::move(options)) {}

void PressList::setup(TVelReport& report) {
    report.iniVarSection = "TdlgRnPressList";
    // The data is read when the report initialises, so each run lists the current state. A read
    // error is passed to fail and nothing is stored.
    report.onInitReport = [this](TVelReport& r) {
        auto data = readPressList(m_store, m_options);
        if (!data) {
            r.fail(data.error());
            return;
        }
        m_data = std::move(*data);
        r.document().headerLeft = {m_data.title1, m_data.title2};
        r.document().titleLeft = {core::text("M79")};
        r.setDocumentTitle(m_data.title1 + " - " + m_data.title2);
    };
    report.onOneExemplar = [this](TVelReport& r) {
        r.beginList(10);
        if (m_options.listType == 0)
            printWire(r);
        else
            printTable(r);
    };
}

void PressList::printWire(TVelReport& r) {
    // pass starts at the first block's pass, so no page break comes before the first block.
    int pass = m_data.blocks.empty() ? 0 : m_data.blocks.front().pass;
    for (const PressBlock& b : m_data.blocks) {
        if (r.failed() || r.cancelled())
            return;
        if (b.pass != pass) {
            r.nextPage();
            pass = b.pass;
        }
        r.needSpace(40);
        r.setColumns("L1000");
        r.printRow({blockHeading(b) + ": "}, tfBold);
        int round = -1;
        std::string paragraph;
        // Prints the entries collected for one round as a single paragraph, then clears them for
        // the next round.
        auto flush = [&] {
            if (paragraph.empty())
                return;
            r.setX(0);
            r.printParagraph(rtrimLines(paragraph));
            r.lineFeed(10);
            paragraph.clear();
        };
        for (const PressRow& row : b.rows) {
            if (row.round != round) {
                flush();
                if (round != -1)
                    r.lineFeed(3);
                r.printRow({pressStageHeading(row.round)}, tfItalic);
                round = row.round;
            }
            paragraph += wireEntry(row, b, m_options.relaySwimmers);
        }
        flush();
        r.lineFeed(8);
    }
}

void PressList::printTable(TVelReport& r) {
    // Each layout has 13 columns: six cells for the left block, one gap and six for the right.
    // This matches cells(a), the empty cell and cells(b). Kind 1 widens the name and year and
    // narrows the club.
    const char* rowLayout = m_options.clubKind == 1 ? "R30;L10;L230;L40;L80;D70;L80;R30;L10;L230;L40;L80;D70"
                                                    : "R30;L10;L220;L30;L100;D70;L80;R30;L10;L220;L30;L100;D70";
    auto cells = [](const PressRow* row) -> std::vector<std::string> {
        if (!row)
            return {"", "", "", "", "", ""};
        return {row->tied ? std::string() : row->rank, "", row->name, yearText(row->birthYear), row->club, row->time};
    };
    auto printPair = [&](const PressBlock& left, const PressBlock* right) {
        // Rows are paired by index up to the longer block; the shorter side gets empty cells.
        const size_t lines = std::max(left.rows.size(), right ? right->rows.size() : 0);
        // Reserves room for at most five rows plus the heading. For example, eight rows ask for
        // 5*10+20 = 70.
        r.needSpace(static_cast<int>(std::min<size_t>(lines, 5)) * 10 + 20);
        r.setColumns("L310;R150;L80;L310;R150");
        r.printRow({left.discipline, tableHeadingAge(left, m_options.splitSex), "",
                    right ? right->discipline : std::string(),
                    right ? tableHeadingAge(*right, m_options.splitSex) : std::string()},
                   tfBold);
        for (size_t i = 0; i < lines && !r.failed(); ++i) {
            const PressRow* a = i < left.rows.size() ? &left.rows[i] : nullptr;
            const PressRow* b = right && i < right->rows.size() ? &right->rows[i] : nullptr;
            std::vector<std::string> line = cells(a);
            line.emplace_back();
            for (auto& c : cells(b))
                line.push_back(std::move(c));
            r.setColumns(rowLayout);
            r.printRow(line);
            const bool names =
                m_options.relaySwimmers && ((a && !a->relaySwimmers.empty()) || (b && !b->relaySwimmers.empty()));
            if (!names)
                continue;
            r.setColumns("L40;L350;L150;L40;L350");
            const size_t na = a ? a->relaySwimmers.size() : 0, nb = b ? b->relaySwimmers.size() : 0;
            // Leg names are printed two per line beneath the row, each followed by a comma. For
            // example, four names give the lines "A, B," and "C, D,".
            for (size_t k = 0; k < std::max(na, nb); k += 2) {
                auto two = [k](const PressRow* x) {
                    if (!x || k >= x->relaySwimmers.size())
                        return std::string();
                    std::string s = x->relaySwimmers[k] + ",";
                    if (k + 1 < x->relaySwimmers.size())
                        s += " " + x->relaySwimmers[k + 1] + ",";
                    return s;
                };
                r.printRow({"", two(a), "", "", two(b)}, tfItalic);
            }
        }
        r.lineFeed(10);
    };
    // pending holds a left-hand block until a partner arrives. A change of pass prints it alone
    // and starts a new page, so blocks of different passes never share a line.
    const PressBlock* pending = nullptr;
    int pass = m_data.blocks.empty() ? 0 : m_data.blocks.front().pass;
    for (const PressBlock& b : m_data.blocks) {
        if (r.failed() || r.cancelled())
            return;
        if (b.pass != pass) {
            if (pending)
                printPair(*pending, nullptr);
            pending = nullptr;
            r.nextPage();
            pass = b.pass;
        }
        if (!pending) {
            pending = &b;
            continue;
        }
        printPair(*pending, &b);
        pending = nullptr;
    }
    if (pending)
        printPair(*pending, nullptr);
}

} // namespace wavelo::reports
