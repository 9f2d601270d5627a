/*
 * Builds a static live-results site from the open meet's database. Each event gets one HTML page
 * per round and a JSON file; the site also has an overview, a schedule page, meet.json and
 * style.css. publish() first works out what moved: the shared tables through cached digests keyed
 * by table serials, and the entries and result details through temporary triggers (Tracker) or
 * full reads. Only events whose digest, or the shared digest, changed are composed again; the
 * schedule sits in its own cache. Every file is composed in memory before any is written, and a
 * file whose hash matches the last write is skipped. version() and meetChanged() let a caller poll
 * between runs, against the version publish() records, and the destructor drops the triggers.
 */
#include "reports/live/LiveSite.h"

#include "core/settings/SafeFile.h"
#include "core/settings/TVelIniFile.h"
#include "core/values/Nations.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/QueryRows.h"
#include "meet/Records.h"
#include "meet/Results.h"
#include "meet/Schedule.h"
#include "reports/lists/DetailLines.h"
#include "reports/lists/HtmlResultList.h"
#include "reports/lists/ListFrame.h"
#include "store/engine/Database.h"
#include "store/engine/Statement.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <set>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

// Gives the file-name part of a round. A stage without its own slug is named by its number, so
// stage 9 would give "round-9".
std::string liveRoundSlug(int round) {
    switch (round) {
    case core::stage::Prelim: return "heats";
    case core::stage::Semi: return "semi";
    case core::stage::Final: return "final";
    case core::stage::FinalA: return "final-a";
    case core::stage::FinalB: return "final-b";
    case core::stage::FinalC: return "final-c";
    case core::stage::SwimOffPrelim: return "swim-off";
    case core::stage::SwimOffSemi: return "swim-off-semi";
    default: return "round-" + std::to_string(round);
    }
}

// Event 7, heats gives "event-007-heats.html". The width of 3 is only a minimum, so event 1234
// keeps all four digits.
std::string livePageName(int event, int round) {
    return QString("event-%1-").arg(event, 3, 10, QLatin1Char('0')).toStdString() + liveRoundSlug(round) + ".html";
}

// Event 7 gives "event-007.json".
std::string liveJsonName(int event) {
    return QString("event-%1.json").arg(event, 3, 10, QLatin1Char('0')).toStdString();
}

namespace {

// Converts via QString, so trimmed() strips whitespace as Qt defines it.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string trimmed(const std::string& s) { return q(s).trimmed().toStdString(); }
// A data text in a page: escaped, and isolated so a right-to-left name cannot reorder what stands
// beside it.
std::string d(const std::string& s) { return s.empty() ? std::string() : "<bdi>" + htmlEscape(s) + "</bdi>"; }
// Escapes only, with no isolation. Used for attribute values and the site's fixed words.
std::string e(const std::string& s) { return htmlEscape(s); }

// The site's own words: one language text, items separated by ';'.
std::string w(int item) { return core::listItem(core::text("M406"), item); }
// Each value is the 1-based position of a word in the ';'-separated text of M406, so the order
// here must follow that text. WLang is the page's language code, written into the html lang
// attribute and into meet.json.
enum Word {
    WLang = 1,
    WLive,
    WSessions,
    WSchedule,
    WStartList,
    WResults,
    WScheduled,
    WSeeded,
    WRunning,
    WRanked,
    WHeat,
    WLane,
    WPlace,
    WName,
    WTime,
    WPoints,
    WEntryTime,
    WOverview,
    WSession,
    WStart,
    WNoSession,
    WNoEntries,
    WRecords,
    WDuration,
    WHeats,
    WUpdated,
    WEstimated
};

// Any state other than the three named falls back to the "scheduled" word.
std::string stateWord(const std::string& state) {
    if (state == "seeded")
        return w(WSeeded);
    if (state == "running")
        return w(WRunning);
    if (state == "ranked")
        return w(WRanked);
    return w(WScheduled);
}

// Heats, semi-final and final take items 1 to 3 of one text list; every other stage uses its long
// stage text.
std::string roundName(int round) {
    if (round == core::stage::Prelim)
        return core::listItem(core::text("M198"), 1);
    if (round == core::stage::Semi)
        return core::listItem(core::text("M198"), 2);
    if (round == core::stage::Final)
        return core::listItem(core::text("M198"), 3);
    return core::stageLongText(round, 0);
}

// Rounds in the order a spectator looks for them: the latest first.
int roundOrder(int round) {
    // A lower value means a later round. Heats and any stage not listed share 7.
    switch (round) {
    case core::stage::Final: return 0;
    case core::stage::FinalA: return 1;
    case core::stage::FinalB: return 2;
    case core::stage::FinalC: return 3;
    case core::stage::SwimOffSemi: return 4;
    case core::stage::Semi: return 5;
    case core::stage::SwimOffPrelim: return 6;
    default: return 7;
    }
}

// A value without a time gives an empty cell, not a formatted zero.
std::string timeText(int zeit) { return core::hasTime(zeit) ? trimmed(core::formatTime(zeit)) : std::string(); }
// "2010-04-01" gives "2010". A text shorter than four characters, or beginning with "0000", gives
// empty, so the caller can fall back to the stored year of birth.
std::string yearOf(const std::string& birthdate) {
    const QString b = q(birthdate);
    return b.size() >= 4 && b.left(4) != "0000" ? b.left(4).toStdString() : std::string();
}

// Written out as style.css. The .narrow and .wide classes swap at 40rem: small screens show year
// and club under the name, wider ones in their own columns. The .state classes match the three
// strings stateWord and roundState use.
constexpr const char* kStyle =
    R"(:root{color-scheme:light dark;--fg:#1b1f24;--bg:#fff;--mute:#5b6470;--line:#d8dde3;--head:#0b4f8a;--band:#f3f6f9}
@media (prefers-color-scheme:dark){:root{--fg:#e8ebef;--bg:#15181c;--mute:#9aa4b0;--line:#313840;--head:#7cb8ef;--band:#1d2228}}
*{box-sizing:border-box}
body{margin:0;font:16px/1.4 system-ui,-apple-system,"Segoe UI",Roboto,"Liberation Sans",sans-serif;color:var(--fg);background:var(--bg)}
header{background:var(--head);color:#fff;padding:.6rem 1rem}
header a{color:#fff}
header h1{font-size:1.15rem;margin:0}
header p{margin:.15rem 0 0;font-size:.85rem;opacity:.9}
nav{display:flex;flex-wrap:wrap;gap:.4rem .9rem;padding:.5rem 1rem;border-bottom:1px solid var(--line);font-size:.95rem}
nav a{white-space:nowrap}
nav .here{font-weight:600;text-decoration:none;color:var(--fg)}
main{padding:.5rem 1rem 2rem;max-width:60rem}
h2{font-size:1.1rem;margin:1.2rem 0 .4rem}
h3{font-size:1rem;margin:1rem 0 .3rem;color:var(--mute)}
table{border-collapse:collapse;width:100%}
th{text-align:left;font-size:.8rem;color:var(--mute);font-weight:600;border-bottom:1px solid var(--line);padding:.2rem .35rem}
td{padding:.3rem .35rem;border-bottom:1px solid var(--line);vertical-align:top;overflow-wrap:anywhere}
td.n,th.n{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
td.t{font-weight:600}
.sub{display:block;font-size:.82rem;color:var(--mute)}
tr.more td{border-bottom:1px solid var(--line);padding-top:0;font-size:.82rem;color:var(--mute)}
tr.more td:first-child{border-bottom:1px solid var(--line)}
.state{display:inline-block;font-size:.75rem;padding:0 .4rem;border-radius:.6rem;border:1px solid var(--line);color:var(--mute);white-space:nowrap}
.state.running{border-color:#d97706;color:#d97706}
.state.ranked{border-color:#15803d;color:#15803d}
.rec{font-size:.85rem;color:var(--mute);margin:.2rem 0}
ul.events{list-style:none;padding:0;margin:0}
ul.events li{padding:.35rem 0;border-bottom:1px solid var(--line)}
ul.events .rounds{font-size:.85rem}
.heat{background:var(--band)}
footer{padding:1rem;font-size:.8rem;color:var(--mute)}
@media (min-width:40rem){.narrow{display:none}}
@media (max-width:39.99rem){.wide{display:none}}
@media print{header{background:none;color:#000}header a{color:#000}nav,footer,.noprint{display:none}a{color:inherit;text-decoration:none}body{font-size:11pt}}
)";

// refresh is in seconds; 0 or less leaves out the reload script.
struct PageFrame {
    std::string title, subtitle;
    int refresh = 30;
};

// The page around a body: head, the meet's name as a link back to the overview, a navigation line.
std::string page(const PageFrame& f, const std::string& title, const std::string& nav, const std::string& body) {
    // The document's language comes from the site's own word list, so it follows the same text as
    // every fixed word on the page.
    std::string s = "<!DOCTYPE html>\n<html lang=\"" + e(w(WLang)) + "\">\n<head>\n<meta charset=\"utf-8\">\n";
    s += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    s += "<title>" + e(title) + "</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n";
    s += "<header><h1><a href=\"index.html\">" + d(f.title) + "</a></h1>";
    if (!f.subtitle.empty())
        s += "<p>" + d(f.subtitle) + "</p>";
    s += "</header>\n<nav>" + nav + "</nav>\n<main>\n" + body + "</main>\n";
    // The script below fills this span with the time the page was last modified.
    s += "<footer><span id=\"upd\"></span></footer>\n";
    // With refresh 30, the page reloads every 30000 ms, but only while its tab is visible.
    if (f.refresh > 0)
        // The page reads without this; open in a browser it keeps itself current.
        s += "<script>(function(){var u=document.getElementById('upd');if(u&&document.lastModified)u.textContent='" +
             e(w(WUpdated)) +
             " '+new Date(document.lastModified).toLocaleTimeString();setInterval(function(){if("
             "!document.hidden)location.reload();}," +
             std::to_string(f.refresh * 1000) + ");})();</script>\n";
    s += "</body>\n</html>\n";
    return s;
}

// Multiplies the running value and xors in the string's std::hash. The order of calls matters:
// mix(mix(0, a), b) differs from mix(mix(0, b), a).
std::uint64_t mix(std::uint64_t h, const std::string& s) { return h * 1099511628211ULL ^ std::hash<std::string>{}(s); }

// The content's hash decides at write time whether a file must be written again.
LiveFile liveFile(std::string name, std::string content) {
    LiveFile f{std::move(name), std::move(content), 0};
    f.hash = mix(0, f.content);
    return f;
}

// Every row of a query hashed on its own and the hashes added up, per value of the first column
// and over all rows: the sum does not depend on the order the rows come in, so the engine sorts
// nothing, and no row is turned into values first - the live site digests the meet on every run.
// `part` sums a second hash over some of the columns only (what the schedule estimate reads).
struct RowSums {
    // Both start from the basis set in sumRows for each row, not from 0.
    std::uint64_t all = 0, part = 0;
};
// For each row, every column's text is hashed and folded in with its column index added, so the
// same value in another column gives another sum. The fold runs once over all columns and once
// over the columns in partColumns only. The row's key is its first column read as an integer; a
// query without columns keys every row to 0.
void sumRows(store::Statement& st, const std::vector<int>& partColumns,
             const std::function<void(int key, const RowSums&)>& add) {
    const int columns = st.columnCount();
    while (st.next()) {
        RowSums r;
        r.all = 14695981039346656037ULL;
        r.part = r.all;
        for (int i = 0; i < columns; ++i) {
            const std::uint64_t v = std::hash<std::string_view>{}(st.columnView(i));
            r.all = (r.all ^ v) * 1099511628211ULL + static_cast<std::uint64_t>(i);
            if (std::find(partColumns.begin(), partColumns.end(), i) != partColumns.end())
                r.part = (r.part ^ v) * 1099511628211ULL + static_cast<std::uint64_t>(i);
        }
        add(columns > 0 ? static_cast<int>(st.columnInt(0)) : 0, r);
    }
}

// Resets the digest first, so a statement that does not prepare leaves empty sums and not the
// previous ones.
void digestRows(const store::Database& db, const std::string& sql, LiveDigest& out) {
    out = LiveDigest{};
    store::Statement st(db.handle(), sql);
    if (!st.ok())
        return;
    sumRows(st, {}, [&](int key, const RowSums& r) {
        out.byKey[key] += r.all;
        out.all += r.all;
    });
}

// One entry joined with its swimmer. `round` is the entry's RecType and `kat` its age-group code.
// hasResult() holds for any time or any nonzero status. place() prefers the displayed rank when it
// is positive.
struct EventRow {
    std::int64_t swId = 0;
    int round = 0, kat = 0, heat = 0, lane = 0, zeit = 0, status = 0, rang = 0, dispRang = 0, points = 0;
    int entryTime = 0;
    bool relay = false;
    std::string name, year, club, nation;
    bool hasResult() const { return core::hasTime(zeit) || status != 0; }
    int place() const { return dispRang > 0 ? dispRang : rang; }
};

// An example: 8 entries seeded and 3 of them timed, with status 0 but no rank yet, give "running".
// Once every timed entry has a rank, or carries a status, the round is "ranked". Entries with no
// result but some with a heat give "seeded"; none of either give "scheduled".
std::string roundState(const std::vector<const EventRow*>& rs) {
    bool seeded = false, results = false, unranked = false;
    for (const EventRow* r : rs) {
        seeded = seeded || r->heat > 0;
        if (r->hasResult()) {
            results = true;
            if (r->status == 0 && r->rang <= 0)
                unranked = true;
        }
    }
    if (results)
        return unranked ? "running" : "ranked";
    return seeded ? "seeded" : "scheduled";
}

} // namespace

// The event rows this connection changed since the last run. Temporary triggers note the event
// number of every `meldung` and `resultate` row written, so a run re-reads only those events
// instead of every entry of the meet. They see this connection only: another program's commits move
// the data version and bring a full read, as does a trigger gone missing (rebuilding a table drops
// its triggers).
struct LiveSite::Tracker {
    struct Table {
        Table(const char* n, std::string c, std::vector<int> part)
            : name(n), columns(std::move(c)), partColumns(std::move(part)) {}
        // Also names the table the triggers watch and the statements read from.
        const char* name;
        std::string columns;          // the first one is the event number
        std::vector<int> partColumns; // what the schedule estimate reads of a row
        // With db, other and unseen, this records what the digest was last read against. publish()
        // reads the table in full when any of them no longer matches.
        bool valid = false;
        const store::Database* db = nullptr;
        std::int64_t other = -1;
        // Compared with the serial of the table no statement writes. A difference means rows
        // changed without any trigger noting an event.
        std::uint64_t unseen = 0; // the connection's serial of changes no row reported
        LiveDigest digest;
        // The part sums per event, kept beside the digest so that readEvent can move partAll by
        // the difference.
        std::map<int, std::uint64_t> partByKey;
        std::uint64_t partAll = 0;
    };
    // For meldung, columns 2, 4 and 11 are RecType, Lauf and RiZeit: the round, the heat and the
    // entry time. "Nummer, *" puts the event number first for resultate, so its rows key by event
    // while every column still counts.
    std::array<Table, 2> tables{
        Table{"meldung",
              "Nummer, \"SW-ID\", RecType, KatCode, Lauf, Bahn, Zeit, SortCode, Rang, DispRang, Punkte, RiZeit, "
              "IstZielRicht",
              {2, 4, 11}},
        Table{"resultate", "Nummer, *", {}}};
    // Each LiveSite draws its own number, so two publishers on one connection never share or drop
    // each other's triggers.
    std::string prefix; // of the temporary table and triggers, one set per publisher
    // The connection the triggers were last created on; null when they are not known to be in
    // place.
    const store::Database* armedOn = nullptr;

    explicit Tracker(int id) : prefix("wavelo_live" + std::to_string(id)) {}

    // Straight to the connection: these touch no table of the meet, so no cached reading of one may
    // be dropped for them.
    static bool run(store::Database& db, const std::string& sql) {
        // A statement that fails to prepare or to run gives false; callers that only clean up
        // ignore it.
        store::Statement st(db.handle(), sql);
        return st.ok() && st.run();
    }

    // Two tables times three kinds give six names, such as "wavelo_live1_meldung_i".
    std::vector<std::string> triggerNames() const {
        std::vector<std::string> out;
        for (const auto& t : tables)
            for (const char* what : {"_i", "_u", "_d"})
                out.push_back(prefix + "_" + t.name + what);
        return out;
    }

    // Whether the triggers have been watching since the last run; when not they are set up now and
    // false is returned, so everything is read once.
    bool arm(store::Database& db) {
        // Armed on this connection only counts while all six triggers are still found.
        if (armedOn == &db) {
            std::string names;
            for (const auto& n : triggerNames())
                names += (names.empty() ? "'" : ",'") + n + "'";
            store::Statement st(db.handle(),
                                "SELECT count(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name IN (" + names +
                                    ")");
            if (st.ok() && st.next() && st.columnInt(0) == static_cast<std::int64_t>(triggerNames().size()))
                return true;
        }
        // IF NOT EXISTS keeps any trigger that survived and adds the missing ones.
        armedOn = nullptr;
        bool ok = run(db, "CREATE TEMP TABLE IF NOT EXISTS " + prefix +
                              "(tbl INTEGER, event INTEGER, PRIMARY KEY (tbl, event)) WITHOUT ROWID");
        for (std::size_t i = 0; ok && i < tables.size(); ++i) {
            const std::string t = tables[i].name, k = std::to_string(i);
            const std::string head = "CREATE TEMP TRIGGER IF NOT EXISTS " + prefix + "_" + t;
            const std::string into = " BEGIN INSERT OR IGNORE INTO " + prefix + " VALUES ";
            // An update notes both the old and the new event number, so an entry moved from event
            // 3 to event 4 marks both. INSERT OR IGNORE on the (tbl, event) key stores each event
            // once per table.
            ok = run(db, head + "_i AFTER INSERT ON main." + t + into + "(" + k + ", new.Nummer); END") &&
                 run(db, head + "_u AFTER UPDATE ON main." + t + into + "(" + k + ", old.Nummer), (" + k +
                             ", new.Nummer); END") &&
                 run(db, head + "_d AFTER DELETE ON main." + t + into + "(" + k + ", old.Nummer); END");
        }
        (void)run(db, "DELETE FROM " + prefix);
        // Notes from before arming are cleared, since a full read follows anyway. armedOn is set
        // only when every statement succeeded, so a failed arming is tried again on the next run.
        if (ok)
            armedOn = &db;
        return false;
    }

    // The events written since the last call, per table; an event without a number is `nullopt`.
    std::array<std::set<std::optional<int>>, 2> take(store::Database& db) {
        // A table index outside the two tables is skipped. The notes are deleted after reading, so
        // each write is reported once.
        std::array<std::set<std::optional<int>>, 2> out;
        store::Statement st(db.handle(), "SELECT tbl, event FROM " + prefix);
        while (st.ok() && st.next()) {
            const auto t = static_cast<std::size_t>(st.columnInt(0));
            if (t < out.size())
                out[t].insert(st.columnIsNull(1) ? std::nullopt
                                                 : std::optional<int>(static_cast<int>(st.columnInt(1))));
        }
        (void)run(db, "DELETE FROM " + prefix);
        return out;
    }

    // Drops the triggers first, then the table they write into.
    void disarm(store::Database& db) {
        for (const auto& n : triggerNames())
            (void)run(db, "DROP TRIGGER IF EXISTS temp." + n);
        (void)run(db, "DROP TABLE IF EXISTS temp." + prefix);
        armedOn = nullptr;
    }

    // Resets the sums first, so a statement that does not prepare leaves empty sums rather than
    // stale ones.
    static void readAll(const store::Database& db, Table& t) {
        t.digest = LiveDigest{};
        t.partByKey.clear();
        t.partAll = 0;
        store::Statement st(db.handle(), "SELECT " + t.columns + " FROM " + t.name);
        if (!st.ok())
            return;
        sumRows(st, t.partColumns, [&](int key, const RowSums& r) {
            t.digest.byKey[key] += r.all;
            t.digest.all += r.all;
            t.partByKey[key] += r.part;
            t.partAll += r.part;
        });
    }

    // Sums of one event read again; the totals move by the difference.
    static bool readEvent(const store::Database& db, Table& t, int event) {
        // Sums are kept modulo 2^64, so they move by the plain difference. With all = 100 and
        // byKey[5] = 30, a re-read of event 5 that sums to 45 gives all = 115 and byKey[5] = 45.
        store::Statement st(db.handle(), "SELECT " + t.columns + " FROM " + t.name + " WHERE Nummer = ?1");
        if (!st.ok())
            return false;
        st.bind(1, store::Value(static_cast<std::int64_t>(event)));
        RowSums sum;
        bool any = false;
        bool foreign = false;
        sumRows(st, t.partColumns, [&](int key, const RowSums& r) {
            foreign = foreign || key != event;
            sum.all += r.all;
            sum.part += r.part;
            any = true;
        });
        if (foreign)
            return false; // a number stored as text, say: only a full read keys it as before
        t.digest.all += sum.all - t.digest.byKey[event];
        t.partAll += sum.part - t.partByKey[event];
        // An event without rows has no key, as after a full read.
        if (any) {
            t.digest.byKey[event] = sum.all;
            t.partByKey[event] = sum.part;
        } else {
            t.digest.byKey.erase(event);
            t.partByKey.erase(event);
        }
        return true;
    }
};

// The schedule estimate of the whole meet: only entries' heats and entry times, the events, the
// sessions and the meet's own settings move it, never a result.
struct LiveSite::ScheduleCache {
    // `key` folds together the shared digest, the meldung part sums, the session list and the time
    // per 50 m. html and json are kept so the page and meet.json can reuse them while the key
    // holds.
    bool valid = false;
    std::uint64_t key = 0;
    std::string html;
    QJsonArray json;
    LiveFile page;
};

namespace {
// Atomic, so publishers created on different threads still draw distinct numbers. The first one
// drawn is 1.
int nextPublisherId() {
    static std::atomic<int> id{0};
    return ++id;
}
} // namespace

LiveSite::LiveSite(store::MeetStore& store, LiveSiteOptions options)
    : m_store(store), m_options(std::move(options)), m_tracker(std::make_unique<Tracker>(nextPublisherId())),
      m_schedule(std::make_unique<ScheduleCache>()) {}

// Only the connection the triggers were created on is touched; when another meet is open now,
// nothing is dropped.
LiveSite::~LiveSite() {
    // The triggers cost every later write a row: they go with the publisher. A meet closed since
    // took them along.
    if (auto* db = m_store.meet().dbMeeting(); db && db == m_tracker->armedOn)
        m_tracker->disarm(*db);
}

// The first part is the sum of seven tables' serials on this connection. The second is
// data_version, or -1 when it cannot be read. With no meet open, the pair is {0, -1}.
std::pair<std::uint64_t, std::int64_t> LiveSite::version() const {
    auto* db = m_store.meet().dbMeeting();
    if (!db)
        return {0, -1};
    // Own writes move the connection's serial; another program's commits move data_version.
    std::int64_t other = -1;
    if (auto r = db->select("PRAGMA data_version"); r && !r->rows.empty())
        other = r->rows[0][0].toInt();
    return {db->tableSerial("meldung") + db->tableSerial("resultate") + db->tableSerial("schwimmer") +
                db->tableSerial("rennen") + db->tableSerial("kategorie") + db->tableSerial("rekord") +
                db->tableSerial("abschnitte"),
            other};
}

// True when either part of the version differs from what the last publish() recorded.
bool LiveSite::meetChanged() { return version() != m_seen; }

// Refuses to start without a folder or an open meet. On success it reports which files were
// written and how many were left unchanged.
Outcome<LiveSiteSummary> LiveSite::publish() {
    if (m_options.directory.empty())
        return makeError("no output folder given", "--out");
    auto* dbp = m_store.meet().dbMeeting();
    if (!dbp)
        return makeError("no meet is open", "publish");
    const store::Database& db = *dbp;
    // Taken before anything is read, so a write made while this run reads shows up in
    // meetChanged() afterwards.
    m_seen = version();
    const auto& md = m_store.mainData();

    // What changed since the last run: the rows of each event, and what every page shows. A table
    // no statement has written since its last digest, here or in another program, keeps it.
    auto digest = [&](const std::string& table, const std::string& sql) -> const LiveDigest& {
        // Digests are cached by their SQL text. One is read again when it was never read or was
        // read on another connection, when its table's serial moved, or when data_version moved.
        // An unknown data_version (-1) forces a read on every call.
        CachedDigest& c = m_digests[sql];
        const std::uint64_t serial = db.tableSerial(table);
        if (!c.valid || c.db != &db || c.serial != serial || c.other != m_seen.second || m_seen.second < 0) {
            digestRows(db, sql, c.digest);
            c.valid = true;
            c.db = &db;
            c.serial = serial;
            c.other = m_seen.second;
        }
        return c.digest;
    };
    // The entries and result details change with every heat: only the events this connection wrote
    // since the last run are read again, unless the triggers were not watching or another program
    // wrote.
    Tracker& tracker = *m_tracker;
    // Returns false right after the triggers were (re)created, which leaves `written` empty and
    // makes every table read in full below.
    const bool watched = tracker.arm(*dbp);
    const auto written = watched ? tracker.take(*dbp) : decltype(tracker.take(*dbp)){};
    // A table nothing writes moves only with what no row reports: a restored copy, a rollback.
    const std::uint64_t unseen = db.tableSerial("wavelo_live_unseen");
    for (std::size_t i = 0; i < tracker.tables.size(); ++i) {
        Tracker::Table& t = tracker.tables[i];
        // Without a reason for a full read, only the events noted by the triggers are read again.
        // A noted event without a number, or a re-read that fails or keys rows elsewhere, switches
        // to a full read and ends the loop.
        bool full =
            !watched || !t.valid || t.db != &db || t.other != m_seen.second || m_seen.second < 0 || t.unseen != unseen;
        t.valid = false; // until read: a failure half-way leaves no digest behind that looks whole
        for (auto it = written[i].begin(); !full && it != written[i].end(); ++it)
            full = !*it || !Tracker::readEvent(db, t, **it);
        if (full)
            Tracker::readAll(db, t);
        t.valid = true;
        t.db = &db;
        t.other = m_seen.second;
        t.unseen = unseen;
    }
    const LiveDigest& entries = tracker.tables[0].digest;
    const LiveDigest& details = tracker.tables[1].digest;
    // Per event, the entry sum comes first and the detail sum is mixed into it. An event with
    // details only starts from 0. An event with neither has no key and gets digest 0 below.
    std::map<int, std::uint64_t> eventDigest;
    eventDigest = entries.byKey;
    for (const auto& [key, h] : details.byKey)
        eventDigest[key] = mix(eventDigest[key], std::to_string(h));
    std::uint64_t shared = 0;
    // "SELECT 0, *" keys every row to 0, so only the table's total is used. The meet's own fields
    // and the site's word list go in too, so a new name or a new language rebuilds every page.
    for (const char* table : {"schwimmer", "rennen", "rennenX", "kategorie", "rekord", "abschnitte"})
        shared = mix(shared, std::to_string(digest(table, std::string("SELECT 0, * FROM ") + table).all));
    shared = mix(shared, md.name() + md.place() + md.nation() + md.poolName() + std::to_string(md.poolIndex()) +
                             core::text("M406"));
    const bool sharedChanged = shared != m_sharedDigest;
    m_sharedDigest = shared;

    PageFrame frame;
    frame.title = md.name().empty() ? w(WLive) : md.name();
    frame.refresh = m_options.refreshSeconds;
    {
        // The aggregate query gives one row, so first and last are the earliest and latest dated
        // sessions. Place, the date range (one date when equal) and the pool are joined with " ·
        // ", leaving out empty parts.
        std::string first, last;
        for (const auto& r : rows(db, "SELECT MIN(Datum), MAX(Datum) FROM abschnitte WHERE Datum <> ''")) {
            first = dateText(QDate::fromString(q(r[0].toText()).left(10), Qt::ISODate));
            last = dateText(QDate::fromString(q(r[1].toText()).left(10), Qt::ISODate));
        }
        // The pool's name, when set, goes before its length and unit.
        std::string pool = std::to_string(md.poolLengthUnits()) + md.distanceUnit();
        if (!md.poolName().empty())
            pool = md.poolName() + " " + pool;
        for (const std::string& part : {md.place(), first == last ? first : first + " - " + last, pool})
            if (!part.empty())
                frame.subtitle += (frame.subtitle.empty() ? "" : " · ") + part;
    }

    // The events.
    class Reader : public EventListFrame {
    public:
        using EventListFrame::EventListFrame;

    protected:
        // Used only to read the meet's events; nothing is printed.
        void printEvent(TVelReport&, const EventInfo&) override {}
    };
    // Default options read every event.
    Reader reader(m_store, EventListOptions{});
    std::vector<EventInfo> events;
    // readEvents runs only when rennen has a row; otherwise `events` stays empty and the overview
    // shows the no-entries text.
    if (!rows(db, "SELECT Nummer FROM rennen LIMIT 1").empty()) {
        if (auto st = reader.readEvents(""); !st)
            return st.error();
        events = reader.events();
    }
    std::set<int> present;
    for (const auto& ev : events)
        present.insert(ev.number);
    // Drops the cached files of events no longer in the meet, so they leave the set of files
    // written below.
    for (auto it = m_events.begin(); it != m_events.end();)
        it = present.count(it->first) ? std::next(it) : m_events.erase(it);

    const auto& style = store::ruleContext().nameStyle;
    // The age text is added only when the event has one.
    auto eventTitle = [&](const EventInfo& ev) {
        return core::text("S18") + std::to_string(ev.number) + " " + ev.discipline + " " + ev.genderText +
               (ev.ageText.empty() ? "" : " " + ev.ageText);
    };
    auto startOf = [&](const EventInfo& ev) { return ev.time.isValid() ? reports::timeText(ev.time) : std::string(); };

    for (const EventInfo& ev : events) {
        EventFiles& ef = m_events[ev.number];
        const std::uint64_t digest = eventDigest.count(ev.number) ? eventDigest[ev.number] : 0;
        // An event is rebuilt when the shared digest moved, when it has no files yet, or when its
        // own digest changed.
        if (!sharedChanged && !ef.files.empty() && ef.digest == digest)
            continue;
        // Cleared whole, so no round or file of the previous build survives into the new one.
        ef = EventFiles{};
        ef.digest = digest;

        std::vector<EventRow> all;
        // The LEFT JOIN keeps entries without a swimmer row, with empty name fields. IFNULL turns
        // missing numbers into 0, which hasTime and the heat > 0 tests read as unset.
        for (const auto& r : rows(db,
                                  "SELECT m.\"SW-ID\", m.RecType, m.KatCode, IFNULL(m.Lauf, 0), IFNULL(m.Bahn, 0), "
                                  "IFNULL(m.Zeit, 0), IFNULL(m.SortCode, 0), IFNULL(m.Rang, 0), IFNULL(m.DispRang, 0), "
                                  "IFNULL(m.Punkte, 0), IFNULL(m.RiZeit, 0), s.Name, s.Vorname, s.Birthdate, "
                                  "s.KlubAbk, s.Nation, IFNULL(s.IstStaffel, 0), IFNULL(s.Jahrgang, 0) FROM meldung m "
                                  "LEFT JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE m.Nummer = ?1",
                                  {p(ev.number)})) {
            EventRow x;
            x.swId = r[0].toInt();
            x.round = intOf(r[1]);
            x.kat = intOf(r[2]);
            x.heat = intOf(r[3]);
            x.lane = intOf(r[4]);
            x.zeit = intOf(r[5]);
            x.status = intOf(r[6]);
            x.rang = intOf(r[7]);
            x.dispRang = intOf(r[8]);
            // The stored points pass through pointsAfterStatus with the entry's status before they
            // are shown or counted.
            x.points = core::pointsAfterStatus(intOf(r[9]), x.status);
            x.entryTime = intOf(r[10]);
            x.relay = intOf(r[16]) != 0;
            // Relays, and swimmers stored without a first name, show Name as stored; the others
            // are formatted in the rule context's name style.
            x.name = x.relay || r[12].toText().empty() ? r[11].toText()
                                                       : core::swimmerName(r[11].toText(), r[12].toText(), style);
            x.year = x.relay ? std::string() : yearOf(r[13].toText());
            // No year from the birth date falls back to the stored year of birth, when it is
            // positive.
            if (x.year.empty() && !x.relay && intOf(r[17]) > 0)
                x.year = std::to_string(intOf(r[17]));
            x.club = r[14].toText();
            x.nation = r[15].toText();
            all.push_back(std::move(x));
        }
        // The pointers point into `all`, which does not change after this, so they stay valid for
        // the whole build of the event.
        std::map<int, std::vector<const EventRow*>> byRound;
        for (const auto& x : all)
            byRound[x.round].push_back(&x);
        std::vector<int> rounds;
        for (const auto& [round, rs] : byRound)
            rounds.push_back(round);
        // Sorted by descending order value, so heats come first and the latest round last. Heats,
        // semi and final, with values 7, 5 and 0, stay in that order, and back() is the final.
        std::sort(rounds.begin(), rounds.end(), [](int a, int b) { return roundOrder(a) > roundOrder(b); });
        // An event without entries still gets one heats page, so every event's link resolves.
        if (rounds.empty())
            rounds.push_back(core::stage::Prelim);
        for (int round : rounds)
            ef.rounds.emplace_back(round, roundState(byRound[round]));
        // The event's state is its latest round's; a later round only seeded still means under way.
        ef.state = ef.rounds.back().second;
        // Heats ranked and a final only seeded would give "seeded", as if nothing had begun; the
        // event counts as running instead.
        if (ef.rounds.size() > 1 && (ef.state == "seeded" || ef.state == "scheduled"))
            ef.state = "running";

        DetailLines details(m_store);
        meet::Records records(m_store);
        const int splitLength = md.splitLength();
        // Splits are shown every 100 when the meet's split length is 100, otherwise every 50.
        const int every = splitLength == 100 ? 100 : 50;
        std::string recordHtml;
        QJsonArray recordJson;
        // Records are read per age group of the event, and a record line without a time is
        // skipped.
        for (const auto& g : ev.ageGroups)
            for (const auto& l : records.lines(ev.rnId, g.code)) {
                if (!core::hasTime(l.time))
                    continue;
                const std::string holder = l.firstName.empty() ? l.name : core::swimmerName(l.name, l.firstName, style);
                const std::string type = meet::recordTypeName(m_store, l.type);
                // The age text is added only when the event has several groups; the club, or else
                // the nation, follows the holder.
                recordHtml += "<p class=\"rec\">" + d(type) + (ev.ageGroups.size() > 1 ? " " + d(g.ageText) : "") +
                              ": <b>" + e(timeText(l.time)) + "</b> " + d(holder) +
                              (l.club.empty() && l.nation.empty() ? "" : ", " + d(l.club.empty() ? l.nation : l.club)) +
                              (l.date.isValid() ? " (" + e(std::to_string(l.date.year())) + ")" : "") + "</p>\n";
                recordJson.append(QJsonObject{{"type", q(l.type)},
                                              {"name", q(type)},
                                              {"ageGroup", g.code},
                                              {"time", q(timeText(l.time))},
                                              {"holder", q(holder)},
                                              {"club", q(l.club.empty() ? l.nation : l.club)}});
            }

        QJsonArray roundsJson;
        // One page per round. The records are the same on each page; the nav links every other
        // round.
        for (const auto& [round, rstate] : ef.rounds) {
            const std::vector<const EventRow*>& rs = byRound[round];
            std::string nav = "<a href=\"index.html\">" + e(w(WOverview)) + "</a>";
            for (const auto& [other, ostate] : ef.rounds)
                nav += other == round
                           ? "<span class=\"here\">" + e(roundName(other)) + "</span>"
                           : "<a href=\"" + livePageName(ev.number, other) + "\">" + e(roundName(other)) + "</a>";
            nav += "<a href=\"schedule.html\">" + e(w(WSchedule)) + "</a>";
            std::string body = "<h2>" + d(eventTitle(ev)) + "</h2>\n<p>" + e(roundName(round)) +
                               " <span class=\"state " + rstate + "\">" + e(stateWord(rstate)) + "</span>";
            // The event's start time is shown only on the heats page.
            if (const std::string st = startOf(ev); !st.empty() && round == core::stage::Prelim)
                body += " · " + e(w(WStart)) + " " + e(st);
            body += "</p>\n" + recordHtml;
            QJsonObject rj{{"round", round}, {"name", q(roundName(round))}, {"state", q(rstate)}};

            // Results per age group: ranked rows by place, the others by time; statuses last.
            const bool anyResult = std::any_of(rs.begin(), rs.end(), [](const EventRow* x) { return x->hasResult(); });
            // The points column appears only when some entry of the round has points above 0.
            const bool points = std::any_of(rs.begin(), rs.end(), [](const EventRow* x) { return x->points > 0; });
            QJsonArray groupsJson;
            if (anyResult) {
                body += "<h2>" + e(w(WResults)) + "</h2>\n";
                // Only entries with a result are listed; the start list below covers the rest.
                std::map<int, std::vector<const EventRow*>> byKat;
                for (const EventRow* x : rs)
                    if (x->hasResult())
                        byKat[x->kat].push_back(x);
                for (auto& [kat, list] : byKat) {
                    // Placed entries (status 0, place > 0) come first by place, then timed ones
                    // (status 0 or 1 with a time) by time without the judge's part, then the rest
                    // by status. stable_sort keeps read order among equal keys.
                    std::stable_sort(list.begin(), list.end(), [](const EventRow* a, const EventRow* b) {
                        auto key = [](const EventRow* x) {
                            const bool placed = x->status == 0 && x->place() > 0;
                            const bool timed = (x->status == 0 || x->status == 1) && core::hasTime(x->zeit);
                            return std::make_tuple(placed  ? 0
                                                   : timed ? 1
                                                           : 2,
                                                   placed ? x->place() : 0, timed ? meet::withoutJudge(x->zeit) : 0,
                                                   x->status);
                        };
                        return key(a) < key(b);
                    });
                    std::string groupText;
                    for (const auto& g : ev.ageGroups)
                        if (g.code == kat)
                            groupText = g.ageText + (g.shortTitle.empty() ? "" : "  " + g.shortTitle);
                    // A heading is shown whenever more than one group appears or could appear. One
                    // group present in a two-group event gives 1 + 1 = 2, so it is headed.
                    if (!groupText.empty() && byKat.size() + (ev.ageGroups.size() > 1 ? 1 : 0) > 1)
                        body += "<h3>" + d(groupText) + "</h3>\n";
                    body += "<table class=\"results\">\n<thead><tr><th class=\"n\">" + e(w(WPlace)) + "</th><th>" +
                            e(w(WName)) + "</th><th class=\"wide\">" + e(core::text("S15")) +
                            "</th><th class=\"wide\">" + e(core::text("M35")) + "</th><th class=\"n\">" + e(w(WTime)) +
                            "</th>" + (points ? "<th class=\"n\">" + e(w(WPoints)) + "</th>" : "") +
                            "</tr></thead>\n<tbody>\n";
                    const int cols = points ? 6 : 5;
                    QJsonArray rowsJson;
                    // Equal places print once. Two entries on place 3 show "3." and then an empty
                    // cell.
                    int prevPlace = -1;
                    for (const EventRow* x : list) {
                        std::string place;
                        if (x->status != 0)
                            place = core::statusLabel(x->status);
                        else if (x->place() > 0 && x->place() != prevPlace)
                            place = std::to_string(x->place()) + ".";
                        if (x->status == 0 && x->place() > 0)
                            prevPlace = x->place();
                        // Only these statuses keep their time on the page and in the JSON.
                        const bool timeShown = (x->status == 0 || x->status == 1 || x->status == 2 || x->status == 5 ||
                                                x->status == 7 || x->status == 8) &&
                                               core::hasTime(x->zeit);
                        const std::string time = timeShown ? timeText(x->zeit) : std::string();
                        // A remark of "." counts as none below.
                        const std::string remark = records.resultComment(ev.number, kat, x->swId, round, x->place());
                        std::string sub = x->year;
                        if (!x->club.empty())
                            sub += (sub.empty() ? "" : " · ") + x->club;
                        body +=
                            "<tr><td class=\"n\">" + e(place) + "</td><td>" + d(x->name) +
                            (sub.empty() ? "" : "<span class=\"sub narrow\">" + d(sub) + "</span>") +
                            "</td><td class=\"wide\">" + e(x->year) + "</td><td class=\"wide\">" + d(x->club) +
                            "</td><td class=\"n t\">" + e(time) + "</td>" +
                            (points ? "<td class=\"n\">" + (x->points > 0 ? std::to_string(x->points) : "") + "</td>"
                                    : "") +
                            "</tr>\n";
                        QJsonObject o{
                            {"place", x->status == 0 && x->place() > 0 ? QJsonValue(x->place()) : QJsonValue()},
                            {"name", q(x->name)},
                            {"club", q(x->club)},
                            {"nation", q(x->nation)},
                            {"time", q(time)},
                            {"status", x->status},
                            {"statusText", q(x->status != 0 ? core::statusLabel(x->status) : "")},
                            {"points", x->points},
                            {"heat", x->heat},
                            {"lane", x->lane}};
                        if (!x->relay)
                            o["year"] = q(x->year);
                        std::vector<std::string> more;
                        if (!remark.empty() && remark != ".") {
                            more.push_back(d(remark));
                            o["remark"] = q(remark);
                        }
                        // Relay members come from the detail lines. The leg ids go up to the
                        // event's legs and kMaxLegs, leaving out zeros.
                        if (x->relay)
                            if (const auto dl = details.names(x->swId, ev.number, round, kat)) {
                                const std::string names = details.relayNames(*dl, ev.legs, false);
                                if (!names.empty()) {
                                    more.push_back(d(names));
                                    QJsonArray legs;
                                    for (int k = 0; k < ev.legs && k < meet::kMaxLegs; ++k)
                                        if (dl->legs[static_cast<size_t>(k)] != 0)
                                            legs.append(static_cast<qint64>(dl->legs[static_cast<size_t>(k)]));
                                    o["relaySwimmers"] = q(names);
                                    o["legIds"] = legs;
                                }
                            }
                        // Splits are looked up only for entries whose time is shown.
                        if (!time.empty())
                            if (const auto dl = details.own(x->swId, ev.number, round, kat)) {
                                const auto cells = DetailLines::splitCells(*dl, ev.segments, every, true);
                                if (!cells.empty()) {
                                    std::string text;
                                    QJsonArray splits;
                                    for (const auto& c : cells) {
                                        text += (text.empty() ? "" : " · ") + c;
                                        splits.append(q(c));
                                    }
                                    more.push_back(e(text));
                                    o["splits"] = splits;
                                }
                            }
                        // Each extra line leaves the place column empty and spans the rest: 4
                        // columns, or 5 with points.
                        for (const auto& m : more)
                            body += "<tr class=\"more\"><td></td><td colspan=\"" + std::to_string(cols - 1) + "\">" +
                                    m + "</td></tr>\n";
                        rowsJson.append(o);
                    }
                    body += "</tbody></table>\n";
                    groupsJson.append(QJsonObject{{"ageGroup", kat}, {"text", q(groupText)}, {"rows", rowsJson}});
                }
            }
            rj["results"] = groupsJson;

            // The start list: heats in order, lanes in order.
            std::vector<const EventRow*> seeded;
            // Only entries with a heat are listed, sorted by heat and then lane. A heat row is
            // printed whenever the heat number changes.
            for (const EventRow* x : rs)
                if (x->heat > 0)
                    seeded.push_back(x);
            std::sort(seeded.begin(), seeded.end(), [](const EventRow* a, const EventRow* b) {
                return std::make_pair(a->heat, a->lane) < std::make_pair(b->heat, b->lane);
            });
            QJsonArray startJson;
            if (!seeded.empty()) {
                body += "<h2>" + e(w(WStartList)) + "</h2>\n<table class=\"start\">\n<thead><tr><th class=\"n\">" +
                        e(w(WLane)) + "</th><th>" + e(w(WName)) + "</th><th class=\"wide\">" + e(core::text("S15")) +
                        "</th><th class=\"wide\">" + e(core::text("M35")) + "</th><th class=\"n\">" + e(w(WEntryTime)) +
                        "</th></tr></thead>\n<tbody>\n";
                int heat = -1;
                for (const EventRow* x : seeded) {
                    if (x->heat != heat) {
                        heat = x->heat;
                        body += "<tr class=\"heat\"><td colspan=\"5\"><b>" + e(w(WHeat)) + " " + std::to_string(heat) +
                                "</b></td></tr>\n";
                    }
                    // An entry time outside 1 to kMaxTime - 1 leaves the cell empty.
                    const std::string entry =
                        x->entryTime > 0 && x->entryTime < core::kMaxTime ? timeText(x->entryTime) : std::string();
                    std::string sub = x->year;
                    if (!x->club.empty())
                        sub += (sub.empty() ? "" : " · ") + x->club;
                    body += "<tr><td class=\"n\">" + std::to_string(x->lane) + "</td><td>" + d(x->name) +
                            (sub.empty() ? "" : "<span class=\"sub narrow\">" + d(sub) + "</span>") +
                            "</td><td class=\"wide\">" + e(x->year) + "</td><td class=\"wide\">" + d(x->club) +
                            "</td><td class=\"n\">" + e(entry) + "</td></tr>\n";
                    startJson.append(QJsonObject{{"heat", x->heat},
                                                 {"lane", x->lane},
                                                 {"name", q(x->name)},
                                                 {"year", q(x->year)},
                                                 {"club", q(x->club)},
                                                 {"entryTime", q(entry)}});
                }
                body += "</tbody></table>\n";
            } else if (!anyResult) {
                body += "<p>" + e(w(WNoEntries)) + "</p>\n";
            }
            rj["startList"] = startJson;
            rj["page"] = q(livePageName(ev.number, round));
            roundsJson.append(rj);
            // The page title joins the event title and the round name, e.g. "… - Final".
            ef.files.push_back(liveFile(livePageName(ev.number, round),
                                        page(frame, eventTitle(ev) + " - " + roundName(round), nav, body)));
        }
        QJsonObject ej{{"number", ev.number},        {"discipline", q(ev.discipline)},
                       {"gender", q(ev.genderText)}, {"ages", q(ev.ageText)},
                       {"relay", ev.relay},          {"state", q(ef.state)},
                       {"start", q(startOf(ev))},    {"records", recordJson},
                       {"rounds", roundsJson}};
        // Each event's JSON carries the meet's name as well, so it reads on its own.
        ef.files.push_back(
            liveFile(liveJsonName(ev.number), QJsonDocument(QJsonObject{{"meet", q(md.name())}, {"event", ej}})
                                                  .toJson(QJsonDocument::Indented)
                                                  .toStdString()));
    }

    // The overview and the meet's JSON: small, composed every time.
    std::vector<LiveFile> files;
    // Read once and used both for the overview and for the schedule's session list.
    const auto periods = rows(db, "SELECT Nummer, Datum, Zeit, Titel FROM abschnitte ORDER BY Nummer");
    auto periodTitle = [&](const std::vector<store::Value>& r) {
        std::string t = w(WSession) + " " + r[0].toText();
        if (!r[3].toText().empty())
            t += ": " + r[3].toText();
        const QDate date = QDate::fromString(q(r[1].toText()).left(10), Qt::ISODate);
        std::string when = dateText(date);
        const QString z = q(r[2].toText());
        // A start time of "00:00" counts as unset and is left out.
        if (z.size() >= 5 && z.left(5) != "00:00")
            when += (when.empty() ? "" : " ") + z.left(5).toStdString();
        return std::make_pair(t, when);
    };
    std::string index;
    QJsonArray sessionsJson;
    // Links to the latest round, the last in ef.rounds. Every event in `events` has an entry in
    // m_events from the loop above. The round links are added only when the event has more than
    // one round.
    auto eventItem = [&](const EventInfo& ev, QJsonArray& into) {
        const EventFiles& ef = m_events[ev.number];
        const int latest = ef.rounds.empty() ? core::stage::Prelim : ef.rounds.back().first;
        std::string li = "<li><a href=\"" + livePageName(ev.number, latest) + "\">" + d(eventTitle(ev)) + "</a> ";
        li += "<span class=\"state " + ef.state + "\">" + e(stateWord(ef.state)) + "</span>";
        if (const std::string st = startOf(ev); !st.empty())
            li += " <span class=\"sub\">" + e(w(WStart)) + " " + e(st) + "</span>";
        QJsonArray rj;
        if (ef.rounds.size() > 1) {
            li += "<span class=\"sub rounds\">";
            for (const auto& [round, rstate] : ef.rounds)
                li += "<a href=\"" + livePageName(ev.number, round) + "\">" + e(roundName(round)) + "</a> ";
            li += "</span>";
        }
        for (const auto& [round, rstate] : ef.rounds)
            rj.append(QJsonObject{{"round", round},
                                  {"name", q(roundName(round))},
                                  {"state", q(rstate)},
                                  {"page", q(livePageName(ev.number, round))}});
        into.append(QJsonObject{{"number", ev.number},
                                {"title", q(eventTitle(ev))},
                                {"state", q(ef.state)},
                                {"start", q(startOf(ev))},
                                {"json", q(liveJsonName(ev.number))},
                                {"rounds", rj}});
        return li + "</li>\n";
    };
    // Events whose period matches no session go to a no-session group numbered 0 in the JSON.
    std::set<int> listed;
    for (const auto& r : periods) {
        const int number = intOf(r[0]);
        const auto [title, when] = periodTitle(r);
        std::string items;
        QJsonArray evJson;
        for (const auto& ev : events)
            if (ev.period == number) {
                items += eventItem(ev, evJson);
                listed.insert(ev.number);
            }
        index += "<h2>" + d(title) + (when.empty() ? "" : " <span class=\"sub\">" + e(when) + "</span>") + "</h2>\n";
        index += items.empty() ? "" : "<ul class=\"events\">\n" + items + "</ul>\n";
        sessionsJson.append(QJsonObject{{"number", number},
                                        {"title", q(title)},
                                        {"date", q(r[1].toText().substr(0, 10))},
                                        {"start", q(q(r[2].toText()).left(5).toStdString())},
                                        {"events", evJson}});
    }
    {
        std::string items;
        QJsonArray evJson;
        for (const auto& ev : events)
            if (!listed.count(ev.number))
                items += eventItem(ev, evJson);
        if (!items.empty()) {
            index += "<h2>" + e(w(WNoSession)) + "</h2>\n<ul class=\"events\">\n" + items + "</ul>\n";
            sessionsJson.append(QJsonObject{{"number", 0}, {"title", q(w(WNoSession))}, {"events", evJson}});
        }
    }
    if (events.empty())
        index += "<p>" + e(w(WNoEntries)) + "</p>\n";
    const std::string indexNav = "<span class=\"here\">" + e(w(WOverview)) + "</span><a href=\"schedule.html\">" +
                                 e(w(WSchedule)) + "</a><a href=\"meet.json\">JSON</a>";
    files.push_back(liveFile("index.html", page(frame, frame.title + " - " + w(WLive), indexNav, index)));

    // The schedule: the start of every item estimated from its period's start and the heats before.
    // Composed again only when what it is estimated from changed.
    meet::ScheduleOptions so;
    // With write off, the schedule is estimated without storing anything.
    so.write = false;
    for (const auto& r : periods)
        so.periods += r[0].toText() + " ";
    // Without a meeting ini, 45 is used; it is also the default when the key is missing.
    const int per50 = m_store.meetingIni() ? m_store.meetingIni()->readInteger("Special", "timeFor50m", 45) : 45;
    // Only the meldung part sums go in, that is round, heat and entry time. A new result leaves
    // the schedule cached.
    const std::uint64_t scheduleKey =
        mix(mix(shared, std::to_string(tracker.tables[0].partAll)), so.periods + "/" + std::to_string(per50));
    ScheduleCache& cache = *m_schedule;
    if (!cache.valid || cache.key != scheduleKey) {
        cache = ScheduleCache{};
        std::string& sched = cache.html;
        QJsonArray& schedJson = cache.json;
        if (auto est = meet::computeSchedule(m_store, so)) {
            for (const auto& period : *est) {
                std::string title = w(WSession) + " " + std::to_string(period.number);
                if (!period.title.empty())
                    title += ": " + period.title;
                sched += "<h2>" + d(title) + " <span class=\"sub\">" +
                         e(dateText(QDate::fromString(q(period.date).left(10), Qt::ISODate))) + "</span></h2>\n";
                sched += "<table class=\"schedule\">\n<thead><tr><th class=\"n\">" + e(w(WStart)) + "</th><th>" +
                         e(core::text("S18")) + "</th><th class=\"n wide\">" + e(w(WHeats)) +
                         "</th><th class=\"n wide\">" + e(w(WDuration)) + "</th></tr></thead>\n<tbody>\n";
                QJsonArray items;
                for (const auto& row : period.rows) {
                    // A fixed start text wins over the estimate; an estimated start is marked with
                    // its word.
                    const std::string start = row.startText.empty() ? row.estimatedStart : row.startText;
                    // A row with stage -1 links to the heats page.
                    const int round = row.stage == -1 ? core::stage::Prelim : row.stage;
                    std::string what = std::to_string(row.event) + " " + row.discipline + " " + row.gender;
                    if (row.stage != -1 && row.stage != core::stage::Prelim)
                        what += " - " + roundName(row.stage);
                    // Only events with pages are linked.
                    const std::string link = present.count(row.event) ? livePageName(row.event, round) : "";
                    sched += "<tr><td class=\"n\">" + e(start) +
                             (row.startText.empty() ? " <span class=\"sub\">" + e(w(WEstimated)) + "</span>" : "") +
                             "</td><td>" + (link.empty() ? d(what) : "<a href=\"" + link + "\">" + d(what) + "</a>") +
                             "</td><td class=\"n wide\">" + std::to_string(row.heats) + "</td><td class=\"n wide\">" +
                             e(row.durationText) + "</td></tr>\n";
                    items.append(QJsonObject{{"event", row.event},
                                             {"round", round},
                                             {"title", q(what)},
                                             {"start", q(start)},
                                             {"estimated", row.startText.empty()},
                                             {"heats", row.heats},
                                             {"minutes", row.minutes}});
                }
                sched += "</tbody></table>\n";
                schedJson.append(QJsonObject{{"session", period.number}, {"items", items}});
            }
        }
        // No estimate, or one without sessions, gives the no-entries text so the page is never
        // blank.
        if (sched.empty())
            sched = "<p>" + e(w(WNoEntries)) + "</p>\n";
        const std::string schedNav =
            "<a href=\"index.html\">" + e(w(WOverview)) + "</a><span class=\"here\">" + e(w(WSchedule)) + "</span>";
        cache.page = liveFile("schedule.html", page(frame, frame.title + " - " + w(WSchedule), schedNav, sched));
        cache.key = scheduleKey;
        cache.valid = true;
    }
    const QJsonArray& schedJson = cache.json;
    QJsonObject meetJson{{"name", q(md.name())},
                         {"place", q(md.place())},
                         {"nation", q(md.nation())},
                         {"pool", md.poolLengthUnits()},
                         {"unit", QString(QChar(md.distanceUnit()))},
                         {"language", q(w(WLang))},
                         {"sessions", sessionsJson},
                         {"schedule", schedJson}};
    files.push_back(liveFile("meet.json", QJsonDocument(meetJson).toJson(QJsonDocument::Indented).toStdString()));
    files.push_back(liveFile("style.css", kStyle));
    // The schedule page comes first, then the overview, meet.json and style.css, then each event's
    // files in event-number order.
    std::vector<const LiveFile*> all{&cache.page};
    for (const auto& f : files)
        all.push_back(&f);
    for (const auto& [number, ef] : m_events)
        for (const auto& f : ef.files)
            all.push_back(&f);

    // Only now the folder: nothing is written unless every page could be composed.
    const QString dir = q(m_options.directory);
    // Nothing has touched the folder before this point.
    if (!QDir().mkpath(dir))
        return makeError("the folder cannot be created", m_options.directory);
    if (!QFileInfo(dir).isWritable())
        return makeError("the folder cannot be written to", m_options.directory);
    LiveSiteSummary sum;
    for (const LiveFile* f : all) {
        const std::string& name = f->name;
        const std::uint64_t h = f->hash;
        const QString path = QDir(dir).filePath(q(name));
        auto it = m_written.find(name);
        // Only a plain file is still ours: a link planted in its place is replaced, not kept.
        if (it != m_written.end() && it->second == h && core::isPlainFile(path.toStdString())) {
            ++sum.unchanged;
            continue;
        }
        // Never through a link: the site stays inside its folder whatever was planted there.
        if (auto st = core::writeFileInFolder(m_options.directory, name, f->content); !st) {
            // The record is dropped so the next run writes this file again. The run stops at the
            // first failure, and files written before it stay written.
            m_written.erase(name);
            return st.error();
        }
        m_written[name] = h;
        sum.written.push_back(name);
    }
    // `written` lists the files in the order they were written.
    return sum;
}

} // namespace wavelo::reports
