// The headless demonstration: a whole meet from the invitation to the last result list, written
// into OUTDIR. It drives the same modules the desktop program uses, on a data directory of its own.

#include "cli/Command.h"
#include "core/Prompter.h"
#include "core/settings/TVelIniFile.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "exchange/Lenex.h"
#include "exchange/LenexExport.h"
#include "exchange/LenexImport.h"
#include "meet/EventStructure.h"
#include "meet/Points.h"
#include "meet/Ranking.h"
#include "meet/Results.h"
#include "meet/Seeding.h"
#include "meet/Splits.h"
#include "meet/SyntheticMeet.h"
#include "reports/ReportOutput.h"
#include "reports/lists/Certificates.h"
#include "reports/lists/ClubFeesList.h"
#include "reports/lists/MedalList.h"
#include "reports/lists/ParticipantList.h"
#include "reports/lists/ResultList.h"
#include "reports/lists/StartCards.h"
#include "reports/lists/StartList.h"
#include "reports/live/LiveSite.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <ostream>
#include <random>
#include <set>
#include <sstream>

namespace wavelo::cli {

namespace {

// The final stages after the heats, in the order they are swum and ranked.
constexpr int kFinalStages[] = {core::stage::Final, core::stage::FinalA, core::stage::FinalB, core::stage::FinalC};

// The stages as a list for SQL ("IN (...)"), with the semi-finals when asked.
std::string stageList(const int (&stages)[4], bool withSemis) {
    // Builds the parenthesised list by putting "(" before the first stage and ", " before each
    // later one, then appending Semi if asked and closing with ")"; for example {Final, FinalA,
    // FinalB, FinalC} with withSemis gives "(Final, FinalA, FinalB, FinalC, Semi)" with each stage
    // written as its number.
    std::string out;
    for (int s : stages)
        out += (out.empty() ? "(" : ", ") + std::to_string(s);
    if (withSemis)
        out += ", " + std::to_string(core::stage::Semi);
    return out + ")";
}

// The demo answers every question of the calculations the way an organiser would on meet day:
// swimmers without a time did not start, later rounds are rebuilt.
class DemoPrompter : public core::Prompter {
public:
    bool askYesNo(const std::string&) override { return true; }
    core::Answer askYesNoCancel(const std::string&) override { return core::Answer::Yes; }
    bool showNotice(const std::string&, bool, bool) override { return true; }
    int askChoice(const std::string&, const std::vector<std::string>&, int, int) override { return 1; }
    void setStatusText(const std::string&) override {}
};

// Turns an Outcome into the Status that check() takes: a default Status when the outcome holds a
// value, otherwise one that carries the outcome's error.
template <typename T> Status statusOf(const Outcome<T>& r) { return r ? Status() : Status(r.error()); }

// One line of the summary: the step's label, how long it took in milliseconds, and the short count
// text its lambda returned (it may be empty).
struct Step {
    std::string what;
    qint64 ms = 0;
    std::string detail;
};

// Runs the meet as a fixed sequence of steps over one MeetStore. Each step depends on the ones
// before it: the files written by the first step, the store created by the second and the event
// count set by the third.
class Demo {
public:
    Demo(QString outDir, std::ostream& log) : m_out(std::move(outDir)), m_log(log) {}
    void run();
    const std::vector<Step>& steps() const { return m_steps; }

private:
    // Times fn, records what it returns and logs it; an empty detail logs only the label and the
    // time. If fn throws, the step is neither recorded nor logged and the exception ends the whole
    // run.
    template <typename Fn> void step(const std::string& what, Fn fn) {
        QElapsedTimer t;
        t.start();
        std::string detail = fn();
        m_steps.push_back({what, t.elapsed(), detail});
        m_log << "demo: " << what << " (" << t.elapsed() << " ms)" << (detail.empty() ? "" : ": " + detail) << "\n";
    }
    // Any failed status ends the demo with ExitBadInput, and the message names the step that
    // failed.
    static void check(const Status& st, const std::string& what) {
        if (!st)
            throw CliError(ExitBadInput, "demo: " + what + ": " + st.error().text());
    }
    // Every output file lands directly in OUTDIR; path("results.lxf") gives OUTDIR/results.lxf.
    std::string path(const char* name) const { return QDir(m_out).filePath(name).toStdString(); }
    // Returns the first column of the first row as an integer, or 0 when the query fails or
    // returns no rows, so a count can never stop the demo.
    std::int64_t count(const std::string& sql) {
        auto r = m_store->meet().dbMeeting()->select(sql);
        return r && !r->rows.empty() ? r->rows[0][0].toInt() : 0;
    }
    // The event range "1-N" that seeding, ranking and every list use; N is m_events, which the
    // events step sets, so this gives "1-0" before that step has run.
    std::string selection() const { return "1-" + std::to_string(m_events); }
    void enterResults(int round);
    void printLists();
    void printScores();
    void printForms();

    QString m_out;
    std::ostream& m_log;
    std::vector<Step> m_steps;
    core::TVelMemIniFile m_settings;
    // Empty until the "meet created" step; every step after that one works through it, and run()
    // closes its meet at the end.
    std::unique_ptr<store::MeetStore> m_store;
    DemoPrompter m_ask;
    // A fixed seed, so two runs on the same entries draw the same times, disqualifications and
    // splits. Changing the number or order of draws in enterResults changes every result that
    // follows.
    std::mt19937 m_rng{20261213};
    // The highest event number read back after the invitation import; selection() builds the range
    // from it.
    int m_events = 0;
};

void Demo::run() {
    // The meet's own data directory and the club program's scratch directory are both inside
    // OUTDIR.
    const QString dataDir = QDir(m_out).filePath("data");
    const QString scratchDir = QDir(m_out).filePath("club-data");
    // The demo's own folders start empty; nothing outside OUTDIR is touched.
    QDir(dataDir).removeRecursively();
    QDir(scratchDir).removeRecursively();

    // Plays the sending club: a separate MeetStore on the scratch directory that exists only
    // inside this lambda. It fills a synthetic meet and writes the two files that the later steps
    // read back.
    step("club entries file generated", [&] {
        // A club program's side: a synthetic meet whose entries leave as Lenex 3.0.
        store::MeetStore club(scratchDir.toStdString(), &m_settings);
        check(club.startUp(), "club data");
        check(statusOf(club.openMeet(-1)), "club meet");
        // The invitation carries the meet's name, place and dates, as a club program would send it.
        store::MainData d = club.mainData();
        const std::pair<const char*, std::string> values[] = {
            {"edtBez", "Wavelo Demo Meet"},
            {"edtOrt", "Bern"},
            {"ENation", "SUI"},
            {"edtDatum", QDate::currentDate().toString(Qt::ISODate).toStdString()}};
        for (const auto& [key, value] : values)
            check(d.set(key, value), std::string("setting ") + key);
        check(club.saveMainData(d), "club main data");
        meet::SyntheticOptions o;
        o.swimmers = 480;
        o.clubs = 16;
        o.events = 20;
        o.periods = 2;
        o.entries = 1500;
        o.relayEntries = 40;
        o.lanes = 8;
        check(meet::fillSyntheticMeet(club, o), "synthetic entries");
        exchange::LenexExportOptions inv;
        inv.kind = exchange::LenexExportKind::Invitation;
        inv.zip = false;
        // The invitation is written unzipped as .lef and the entries zipped as .lxf; the events
        // step and the entries step load these two paths again.
        auto a = exchange::exportLenex(club, inv, path("invitation.lef"));
        check(statusOf(a), "invitation");
        exchange::LenexExportOptions ent;
        ent.kind = exchange::LenexExportKind::Entries;
        ent.zip = true;
        auto b = exchange::exportLenex(club, ent, path("entries.lxf"));
        check(statusOf(b), "entries file");
        // The counts come from the entries export, so the summary shows what left the club side;
        // the import step's counts can then be compared against them.
        return std::to_string(b->clubs) + " clubs, " + std::to_string(b->persons) + " swimmers, " +
               std::to_string(b->relays) + " relays, " + std::to_string(b->entries) + " entries";
    });

    step("meet created", [&] {
        // The meet itself lives in the data directory, separate from the club side, and shares the
        // same in-memory settings object.
        m_store = std::make_unique<store::MeetStore>(dataDir.toStdString(), &m_settings);
        check(m_store->startUp(), "data directory");
        check(statusOf(m_store->openMeet(-1)), "new meet");
        store::MainData d = m_store->mainData();
        const std::pair<const char*, std::string> values[] = {
            {"edtBez", "Wavelo Demo Meet"},
            {"edtOrt", "Bern"},
            {"ENation", "SUI"},
            {"RgrBahnLaenge", "1"},
            {"edtBahnVon", "1"},
            {"edtBahnBis", "8"},
            {"edtDatum", QDate::currentDate().toString(Qt::ISODate).toStdString()}};
        for (const auto& [key, value] : values)
            check(d.set(key, value), std::string("setting ") + key);
        check(m_store->saveMainData(d), "main data");
        // The returned text is fixed and is not read back from the values set above.
        return std::string("50 m, 8 lanes");
    });

    // Creates the sessions, events and age groups from the invitation alone; no entries come in
    // yet, because createEvents is the only option set.
    step("events set up", [&] {
        exchange::TLenex doc;
        if (!doc.loadFromFile(path("invitation.lef")))
            throw CliError(ExitBadInput, "demo: the invitation does not read back");
        doc.selectCompetition(0);
        exchange::LenexImportOptions o;
        o.createEvents = true;
        auto r = exchange::LenexImport(*m_store).run(doc, o);
        check(statusOf(r), "events from the invitation");
        // Every later range "1-N" depends on this maximum; events numbered outside 1..N would
        // never be seeded, ranked or printed.
        m_events = static_cast<int>(count("SELECT MAX(Nummer) FROM rennen"));
        // Finals: A final for events 1-4, A and B finals for 5-6, semi-finals and a final for 7;
        // events 11-14 rank juniors (up to 14) and seniors apart.
        meet::EventStructure structure(*m_store, nullptr, false);
        // The last argument 4 for event 7 is the Finals value that the semi-final step later
        // selects with "k.Finals = 4".
        check(structure.setFinals(1, 4, 1), "finals");
        check(structure.setFinals(5, 6, 2), "finals");
        check(structure.setFinals(7, 7, 4), "finals");
        check(structure.splitAgeGroups(11, 14, 14), "junior and senior age groups");
        return std::to_string(r->eventsCreated) + " events in " +
               std::to_string(count("SELECT COUNT(*) FROM abschnitte")) + " sessions, " +
               std::to_string(count("SELECT COUNT(*) FROM kategorie")) + " age groups";
    });

    // Reads the zipped entries back into the events just built; assignMissingCodes gives a code to
    // any club that arrives without one.
    step("entries imported (Lenex 3.0)", [&] {
        exchange::TLenex doc;
        if (!doc.loadFromFile(path("entries.lxf")))
            throw CliError(ExitBadInput, "demo: the entries file does not read back");
        doc.selectCompetition(0);
        exchange::LenexImportOptions o;
        o.assignMissingCodes = true;
        auto r = exchange::LenexImport(*m_store).run(doc, o);
        check(statusOf(r), "entries import");
        return std::to_string(r->clubsNew) + " clubs, " + std::to_string(r->swimmersNew) + " swimmers, " +
               std::to_string(r->relaysNew) + " relays, " + std::to_string(r->entriesNew) + " entries";
    });

    // Seeds every event with default options. The heat count packs event and heat into one key, so
    // event 3 heat 12 counts as 3012; a Lauf of 0 or less marks an entry without a heat and is
    // left out.
    step("heats seeded", [&] {
        meet::Seeding seed(*m_store);
        auto r = seed.run(selection(), meet::SeedOptions{});
        check(statusOf(r), "seeding");
        return std::to_string(r->entries) + " swimmers in " +
               std::to_string(count("SELECT COUNT(DISTINCT Nummer * 1000 + Lauf) FROM meldung WHERE RecType = " +
                                    std::to_string(core::stage::Prelim) + " AND Lauf > 0")) +
               " heats";
    });

    // Counts only the times above 10, so lanes saved with time 0, as the not-started ones are, are
    // not counted; the second count takes every row whose SortCode is set.
    step("heats swum", [&] {
        enterResults(core::stage::Prelim);
        return std::to_string(count("SELECT COUNT(*) FROM meldung WHERE RecType = " +
                                    std::to_string(core::stage::Prelim) + " AND Zeit > 10")) +
               " times, " +
               std::to_string(count("SELECT COUNT(*) FROM meldung WHERE RecType = " +
                                    std::to_string(core::stage::Prelim) + " AND SortCode <> 0")) +
               " with a status";
    });

    // Ranks the heats and, through the prompter's yes answers, builds the later rounds. The count
    // covers the final stages plus Semi, which is what this ranking fills.
    step("heats ranked, finals built", [&] {
        meet::Ranking rank(*m_store, &m_ask);
        check(statusOf(rank.heatsRanking(selection())), "heats ranking");
        return std::to_string(count("SELECT COUNT(*) FROM meldung WHERE RecType IN " + stageList(kFinalStages, true))) +
               " places in semi-finals and finals";
    });

    step("semi-finals swum and ranked", [&] {
        enterResults(core::stage::Semi);
        // Only the events that hold semi-finals: the others' finals stay as the heats built them.
        std::string semis;
        // Collects the event numbers as a comma-separated list such as "7"; an empty result (no
        // semi-finals, or a failed query) skips the semi-final ranking.
        if (auto r = m_store->meet().dbMeeting()->select(
                "SELECT DISTINCT r.Nummer FROM rennen r JOIN kategorie k ON k.\"RN-ID\" = r.\"RN-ID\" "
                "WHERE k.Finals = 4 ORDER BY r.Nummer"))
            for (const auto& row : r->rows)
                semis += (semis.empty() ? "" : ",") + row[0].toText();
        meet::Ranking rank(*m_store, &m_ask);
        if (!semis.empty())
            check(statusOf(rank.semiFinalRanking(semis)), "semi-final ranking");
        return std::to_string(count("SELECT COUNT(*) FROM meldung WHERE RecType = " +
                                    std::to_string(core::stage::Semi) + " AND Zeit > 10")) +
               " semi-final times";
    });

    // Every final stage is swum before a single finals ranking covers the whole range; a stage
    // that holds no heats adds nothing.
    step("finals swum and ranked", [&] {
        for (int round : kFinalStages)
            enterResults(round);
        meet::Ranking rank(*m_store, &m_ask);
        check(statusOf(rank.finalsRanking(selection())), "finals ranking");
        // Counts the final stages without Semi, so the semi-final times counted in the step before
        // are not counted twice.
        return std::to_string(count("SELECT COUNT(*) FROM meldung WHERE RecType IN " + stageList(kFinalStages, false) +
                                    " AND Zeit > 10")) +
               " final times";
    });

    step("lists printed", [&] {
        printLists();
        return std::string("start lists (PDF, HTML), result lists (PDF, HTML, text)");
    });

    step("participants, confirmations, start cards and certificates printed", [&] {
        printForms();
        return std::string("participant list, entry confirmations, start cards, certificates of the medallists (PDF)");
    });

    step("medal table and club fees printed", [&] {
        printScores();
        return std::string("medal table (PDF, text), entry fees by club (PDF, text)");
    });

    // Written last among the exchange files, after every round has been ranked, so the results
    // file carries the final places; contact.name is the only contact field filled.
    step("results exported (Lenex 3.0)", [&] {
        exchange::LenexExportOptions o;
        o.kind = exchange::LenexExportKind::Results;
        o.zip = true;
        o.contact.name = "Wavelo Demo";
        auto r = exchange::exportLenex(*m_store, o, path("results.lxf"));
        check(statusOf(r), "results export");
        return std::to_string(r->results) + " results, " + std::to_string(r->clubs) + " clubs";
    });

    // The live site goes to OUTDIR/live, and the detail counts the files it wrote.
    step("live results site written", [&] {
        reports::LiveSiteOptions o;
        o.directory = path("live");
        reports::LiveSite site(*m_store, o);
        auto r = site.publish();
        check(statusOf(r), "live results site");
        return std::to_string(r->written.size()) + " files in live/ (open live/index.html)";
    });
    // Reached only when every step succeeded; when a step throws, the exception leaves run()
    // before this line.
    m_store->closeMeet();
}

// Times around the entry time (a swimmer without one swims about 1.3 s per metre of the event),
// about one swim in fifty disqualified and one in sixty not started.
void Demo::enterResults(int round) {
    // One Results and one Database handle serve every event; the rows of rennen joined with
    // kategorie give one row per event and age group.
    meet::Results results(*m_store, &m_ask);
    store::Database& db = *m_store->meet().dbMeeting();
    std::uniform_real_distribution<double> pace(0.96, 1.05);
    // Draws 0..299: 0-5 disqualifies (6 in 300, one in fifty), and 6-10 marks a preliminary
    // swimmer as not started (5 in 300, one in sixty). In later rounds 6-10 swim normally.
    std::uniform_int_distribution<int> fate(0, 299);
    auto events = db.select("SELECT r.Nummer, k.Code FROM rennen r JOIN kategorie k ON k.\"RN-ID\" = r.\"RN-ID\" "
                            "ORDER BY r.Nummer, k.Code");
    if (!events)
        return;
    std::set<int> done;
    for (const auto& row : events->rows) {
        const int event = static_cast<int>(row[0].toInt());
        // Heats are swum once per event with age group 0, and the later rounds once per age group
        // code. The done set skips the repeated event rows that the join gives for events with
        // several age groups.
        const int kat = round == core::stage::Prelim ? 0 : static_cast<int>(row[1].toInt());
        if (round == core::stage::Prelim && !done.insert(event).second)
            continue;
        for (int heat : results.heats(event, round, kat)) {
            meet::HeatRef ref{event, round, heat, kat};
            std::vector<meet::LaneResult> lanes;
            for (const auto& lane : results.laneRows(ref)) {
                // A lane with rowid 0 holds no entry and gets neither a result nor splits.
                if (lane.rowid == 0)
                    continue;
                meet::LaneResult r;
                r.lane = lane.lane;
                const int f = fate(m_rng);
                // Entry times of 10 or less count as none, and the time then starts from 9000
                // hundredths; pace then scales it by 0.96 to 1.05.
                std::int32_t base = lane.entryTime > 10 ? core::toHundredths(lane.entryTime) : 0;
                if (base == 0)
                    base = 9000;
                const auto h = static_cast<std::int32_t>(base * pace(m_rng));
                // Splits hundredths into minutes, seconds, tenths and hundredths: h = 6543 gives
                // 1, 5, 4, 3, that is 1:05.43.
                r.time = core::makeTime(h / 6000, (h % 6000) / 100, (h % 100) / 10, h % 10);
                if (f < 6)
                    r.sortCode = 2; // disqualified
                else if (f < 11 && round == core::stage::Prelim) {
                    r.sortCode = 3; // did not start
                    // A not-started swim is saved with time 0, so the split pass below and the
                    // "Zeit > 10" counts leave it out.
                    r.time = 0;
                }
                lanes.push_back(r);
            }
            // A heat with no entered lane saves nothing.
            if (!lanes.empty())
                check(results.saveLanes(ref, lanes), "results of event " + std::to_string(event));
            // Splits every 50 m of each swum lane: the first length a little faster (the start),
            // the others around the even pace; the finish split is the lane's time.
            meet::Splits splits(*m_store);
            // The lanes are read again after saving so that lane.zeit holds the stored time.
            // Events with fewer than two split positions get no splits.
            const int n = splits.positions(event);
            for (const auto& lane : results.laneRows(ref)) {
                if (lane.rowid == 0 || lane.zeit <= 10 || n < 2)
                    continue;
                const std::int32_t total = core::toHundredths(lane.zeit);
                std::array<core::SwimTime, meet::kMaxSplits> s{};
                std::int32_t at = 0;
                // Each of the first n-1 splits adds about total/n, times 0.94 for the first, and
                // adds at least one hundredth. It is capped at total-(n-k), which leaves at least
                // one hundredth for each split still to come. With total 6000 and n 4, the first
                // split is about 0.94*6000/4 = 1410.
                for (int k = 1; k < n; ++k) {
                    const double share = (k == 1 ? 0.94 : 1.0) * pace(m_rng) / n;
                    at = std::min(total - (n - k),
                                  at + std::max<std::int32_t>(1, static_cast<std::int32_t>(total * share)));
                    s[static_cast<size_t>(k - 1)] =
                        core::makeTime(at / 6000, (at % 6000) / 100, (at % 100) / 10, at % 10);
                }
                // The last position is the lane's own stored time, so the splits always end
                // exactly at the result.
                s[static_cast<size_t>(n - 1)] = lane.zeit;
                check(splits.saveSplits(lane.rowid, s), "splits of event " + std::to_string(event));
            }
        }
    }
}

// The medal table of every event and the club fees overview (a club fee, a fee per swimmer and per
// relay team are set for the demonstration).
void Demo::printScores() {
    // The three fees are set on the meet's main data before either list is built, so both the PDF
    // and the text version show the same amounts.
    store::MainData data = m_store->mainData();
    check(data.set("EClubFee", "50"), "club fee");
    check(data.set("ESwimmerFee", "12.50"), "swimmer fee");
    check(data.set("ERelayFee", "20"), "relay fee");
    check(meet::saveMainData(*m_store, data), "fees");
    // Builds fresh reports for each format, so medals and club fees each come out as .pdf and
    // .txt.
    for (auto format : {reports::OutputFormat::Pdf, reports::OutputFormat::Text}) {
        const bool pdf = format == reports::OutputFormat::Pdf;
        reports::TVelReport medals;
        reports::MedalList medalList(*m_store, meet::MedalOptions{});
        medalList.setup(medals);
        check(reports::writeReport(medals, format, path(pdf ? "medals.pdf" : "medals.txt")), "medal table");
        reports::TVelReport fees;
        reports::ClubFeesList feeList(*m_store, reports::ClubFeesOptions{});
        feeList.setup(fees);
        check(reports::writeReport(fees, format, path(pdf ? "clubfees.pdf" : "clubfees.txt")), "club fees");
    }
}

void Demo::printLists() {
    // Start lists and result lists share one set of default options.
    reports::EventListOptions options;
    // Each row picks the list (start or result), the output format and the file name; the two
    // start lists and the three result lists come from these five rows.
    struct Out {
        bool start;
        reports::OutputFormat format;
        const char* file;
    } outs[] = {{true, reports::OutputFormat::Pdf, "startlist.pdf"},
                {true, reports::OutputFormat::Html, "startlist.html"},
                {false, reports::OutputFormat::Pdf, "resultlist.pdf"},
                {false, reports::OutputFormat::Html, "resultlist.html"},
                {false, reports::OutputFormat::Text, "resultlist.txt"}};
    for (const auto& o : outs) {
        reports::TVelReport report;
        Status st;
        if (o.start) {
            reports::StartList list(*m_store, options);
            list.setup(report, selection());
            st = reports::writeReport(report, o.format, path(o.file));
        } else {
            reports::ResultList list(*m_store, options);
            // Set to false because finalsRanking has already ranked every round; the prompter
            // answers any question the list still asks.
            list.rankFirst = false; // ranked above, with the finals
            list.ask = &m_ask;
            list.setup(report, selection());
            st = reports::writeReport(report, o.format, path(o.file));
        }
        // Any failed write ends the demo with the file's name as the step named in the message.
        check(st, o.file);
    }
}

// The organiser's other papers: the participant list per event, each club's confirmation, a start
// card per swimmer and event, and the certificates of the medallists from the example layout.
void Demo::printForms() {
    // Every form is written as PDF into OUTDIR under its given file name.
    const auto write = [&](reports::TVelReport& r, const char* file) {
        check(reports::writeReport(r, reports::OutputFormat::Pdf, path(file)), file);
    };
    {
        reports::TVelReport r;
        reports::ParticipantList list(*m_store, reports::ParticipantOrder::ByEvent, "");
        list.setup(r, selection());
        write(r, "participants.pdf");
    }
    {
        reports::TVelReport r;
        reports::ConfirmationList list(*m_store, reports::ConfirmationOptions{});
        list.setup(r, selection());
        write(r, "confirmations.pdf");
    }
    {
        reports::TVelReport r;
        reports::StartCards cards(*m_store, reports::StartCardOptions{});
        cards.setup(r, selection());
        write(r, "startcards.pdf");
    }
    // The example certificate layout is first saved as medals.dip in OUTDIR, so the layout file is
    // one of the outputs; the certificates are then set up from the same example layout and that
    // name.
    const std::string layout = path("medals.dip");
    check(reports::saveDiplomLayout(reports::exampleDiplomLayout(), layout), "medals.dip");
    reports::CertificateOptions o;
    // Certificates go to places 1 to 3 only, that is, the medallists.
    o.rankTo = 3;
    reports::TVelReport r;
    reports::Certificates certs(*m_store, reports::exampleDiplomLayout(), "medals.dip", o);
    certs.setupRanking(r, selection());
    write(r, "certificates.pdf");
}

// Tab-separated: one row per recorded step, then a total row; the list of files is fixed text and
// is not checked against what was written.
std::string summaryText(const std::vector<Step>& steps, qint64 totalMs) {
    std::ostringstream os;
    os << "Wavelo Meet demonstration\n\nstep\tms\twhat was done\n";
    for (const auto& s : steps)
        os << s.what << "\t" << s.ms << "\t" << s.detail << "\n";
    os << "total\t" << totalMs
       << "\t\n\nfiles: invitation.lef, entries.lxf (the clubs' entries), startlist.pdf, "
          "startlist.html, resultlist.pdf, resultlist.html, resultlist.txt, medals.pdf, medals.txt, clubfees.pdf, "
          "clubfees.txt, participants.pdf, confirmations.pdf, startcards.pdf, medals.dip, certificates.pdf, "
          "results.lxf (Lenex 3.0), live/ (the live results site), summary.txt\n";
    return os.str();
}

int demo(Args& args, Context& ctx) {
    // Takes exactly one positional argument, OUTDIR; it is made absolute and created together with
    // any missing parent folders.
    auto pos = args.positional(1, 1);
    const QString dir = QDir(QString::fromStdString(pos[0])).absolutePath();
    if (!QDir().mkpath(dir))
        throw CliError(ExitBadInput, "demo: cannot create the folder '" + pos[0] + "'");
    QElapsedTimer total;
    total.start();
    // The demo logs each step to the command's output stream as it goes.
    Demo d(dir, *ctx.out);
    d.run();
    const std::string text = summaryText(d.steps(), total.elapsed());
    // QSaveFile writes to a temporary file and replaces summary.txt only on commit, so a failed
    // write leaves no half-written summary. If run() throws, no summary is written at all.
    QSaveFile file(QDir(dir).filePath(QStringLiteral("summary.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
        !file.commit())
        throw CliError(ExitBadInput, "demo: cannot write " + file.fileName().toStdString());
    *ctx.out << "demo: done in " << total.elapsed() << " ms; everything is in " << dir.toStdString() << "\n";
    return ExitOk;
}

} // namespace

// Registers "demo" with OUTDIR as its usage.
void registerDemoCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "demo", "OUTDIR",
        "run a whole meet headless: entries from Lenex 3.0, seeding, results, finals, lists and the results file",
        demo));
}

} // namespace wavelo::cli
