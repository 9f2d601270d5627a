// The table engine against raw prepared SQLite statements on the same work: insert 100,000
// entries, walk them in start-list order, set heat and lane on every one. Each engine figure has
// its raw twin in the same run (names Engine/… and Raw/…).

#include "store/engine/Database.h"
#include "store/engine/Table.h"
#include "store/schema/Schema.h"

#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace wavelo::store;

namespace {

// Row count of every insert, walk and update below; each benchmark reports items as iterations
// times this count.
constexpr int kRows = 100000;

// Each Fixture is a new, empty database in its own temporary directory with the meldung table from
// the meet schema, so runs never see each other's rows.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    Fixture() {
        auto opened = Database::open(dir.path().toStdString(), kMeetDbFile);
        if (!opened)
            std::abort();
        db = std::move(*opened);
        db->createTable("meldung", schema::meetDefinition("meldung"));
    }
};

// Writes through Table's insert, set and post cycle inside one Transaction committed at the end; a
// failed post aborts the program.
void engineInsert(Database& db) {
    Table t(db, "meldung");
    t.open();
    Transaction tx(db);
    for (int i = 0; i < kRows; ++i) {
        t.insert();
        t.setInt("SW-ID", i + 1);
        t.setInt("Nummer", i % 50 + 1);
        t.setInt("RecType", 99);
        t.setInt("KatCode", 0);
        t.setInt("Lauf", -1);
        // i * 7919 stays below 800 million for the largest i, so it fits an int; the modulo
        // scatters start times over 300000 to 399999, e.g. i = 1 gives 307919 and i = 2 gives
        // 315838.
        t.setInt("RiZeit", 300000 + (i * 7919) % 100000);
        t.setInt("Bahn", 0);
        if (!t.post())
            std::abort();
    }
    tx.commit();
}

// The same values as engineInsert through one prepared statement, so both tables end up identical;
// it also fills the fixtures of the walk and update benchmarks.
void rawInsert(Database& db) {
    sqlite3* h = db.handle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        h, "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, RiZeit, Bahn) VALUES (?,?,?,?,?,?,?)", -1,
        &st, nullptr);
    for (int i = 0; i < kRows; ++i) {
        sqlite3_bind_int(st, 1, i + 1);
        sqlite3_bind_int(st, 2, i % 50 + 1);
        sqlite3_bind_int(st, 3, 99);
        sqlite3_bind_int(st, 4, 0);
        sqlite3_bind_int(st, 5, -1);
        sqlite3_bind_int(st, 6, 300000 + (i * 7919) % 100000);
        sqlite3_bind_int(st, 7, 0);
        if (sqlite3_step(st) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

// The new fixture is built with timing paused, so only the 100,000 inserts into an empty table
// count.
void BM_EngineInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Fixture f;
        state.ResumeTiming();
        engineInsert(*f.db);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RawInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Fixture f;
        state.ResumeTiming();
        rawInsert(*f.db);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The table is opened and its index set once outside the loop; each pass walks every row from
// first to eof and sums a column so the reads cannot be dropped.
void BM_EngineWalkStartliste(benchmark::State& state) {
    Fixture f;
    rawInsert(*f.db);
    Table t(*f.db, "meldung");
    t.open();
    t.setIndex("Startliste");
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (t.first(); !t.eof(); t.next())
            sum += t.asInt("RiZeit");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RawWalkStartliste(benchmark::State& state) {
    Fixture f;
    rawInsert(*f.db);
    sqlite3* h = f.db->handle();
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // The raw twin's spelling of the start-list order as an ORDER BY; prepared anew in every
        // pass, so preparation counts on this side.
        sqlite3_prepare_v2(h, "SELECT * FROM meldung ORDER BY Nummer, RecType, Lauf, Bahn, \"SW-ID\", KatCode", -1, &st,
                           nullptr);
        std::int64_t sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            sum += sqlite3_column_int(st, 6);
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Adding round to the heat makes every pass write different values than the pass before; with
// round 1, row 17 gets heat 3 and lane 2.
void BM_EngineUpdateHeatLane(benchmark::State& state) {
    Fixture f;
    rawInsert(*f.db);
    Table t(*f.db, "meldung");
    t.open();
    t.setIndex("Startliste");
    int round = 0;
    for (auto _ : state) {
        ++round;
        Transaction tx(*f.db);
        int i = 0;
        for (t.first(); !t.eof(); t.next(), ++i) {
            t.edit();
            t.setInt("Lauf", i / 8 + round);
            t.setInt("Bahn", i % 8 + 1);
            if (!t.post())
                std::abort();
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Mirrors the engine update with eight lanes per heat and the same round offset, each pass in its
// own BEGIN and COMMIT.
void BM_RawUpdateHeatLane(benchmark::State& state) {
    Fixture f;
    rawInsert(*f.db);
    sqlite3* h = f.db->handle();
    int round = 0;
    for (auto _ : state) {
        ++round;
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        // Same shape of work: read the order first, then update row by row.
        std::vector<sqlite3_int64> ids;
        sqlite3_stmt* sel = nullptr;
        sqlite3_prepare_v2(h, "SELECT rowid FROM meldung ORDER BY Nummer, RecType, Lauf, Bahn, \"SW-ID\", KatCode", -1,
                           &sel, nullptr);
        while (sqlite3_step(sel) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(sel, 0));
        sqlite3_finalize(sel);
        sqlite3_stmt* up = nullptr;
        sqlite3_prepare_v2(h, "UPDATE meldung SET Lauf = ?, Bahn = ? WHERE rowid = ?", -1, &up, nullptr);
        for (size_t i = 0; i < ids.size(); ++i) {
            sqlite3_bind_int(up, 1, static_cast<int>(i / 8) + round);
            sqlite3_bind_int(up, 2, static_cast<int>(i % 8) + 1);
            sqlite3_bind_int64(up, 3, ids[i]);
            if (sqlite3_step(up) != SQLITE_DONE)
                std::abort();
            sqlite3_reset(up);
        }
        sqlite3_finalize(up);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Swimmers with accented names into the swimmer table, whose name indexes order case-insensitively
// also beyond ASCII (every insert compares names along four indexes); the twin builds the same
// indexes with SQLite's byte order, the floor of any case-insensitive one.
constexpr int kSwimmers = 20000;

// Inserts kSwimmers rows into the named table in one transaction; the SQL takes the table name so
// both the schema table and its byte-order twin get identical rows.
void insertSwimmers(Database& db, const char* table) {
    static const char* family[] = {"Müller",   "Böhm",        "Çelik",   "Ødegård", "Šimek",
                                   "Łukasik",  "Ólafsdóttir", "Jäger",   "Über",    "Ñúñez",
                                   "Schüßler", "Dvořák",      "Étienne", "Zürcher", "Grüninger"};
    static const char* first[] = {"Ånja", "Jörg", "Élodie", "Zoë", "Søren", "Ágnes", "Chloé", "Ömer", "Iñaki", "Dóra"};
    sqlite3* h = db.handle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    const std::string sql = std::string("INSERT INTO ") + table +
                            " (\"SW-ID\", Name, Vorname, KlubAbk, LizNum, Birthdate) VALUES (?1, ?2, ?3, ?4, ?5, "
                            "'2010-01-01')";
    sqlite3_prepare_v2(h, sql.c_str(), -1, &ins, nullptr);
    for (int i = 0; i < kSwimmers; ++i) {
        // Upper and lower case spellings alternate, so the folding has work on every comparison.
        std::string name = family[(i * 7) % 15];
        if (i % 2)
            name = QString::fromStdString(name).toUpper().toStdString();
        name += " " + std::to_string(i % 997);
        const std::string club = "SCÜ" + std::to_string(i % 300);
        sqlite3_bind_int(ins, 1, i + 1);
        sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        // The first names live in a static array, so SQLITE_STATIC may keep the pointer; the
        // others are temporaries and need SQLITE_TRANSIENT copies.
        sqlite3_bind_text(ins, 3, first[(i * 3) % 10], -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 4, club.c_str(), -1, SQLITE_TRANSIENT);
        // The string from std::to_string dies at the end of this statement, which is why SQLite
        // must copy it now; licence numbers run from 100000 and never repeat.
        sqlite3_bind_text(ins, 5, std::to_string(100000 + i).c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(ins) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

// A new fixture plus schwimmer table per pass, built with timing paused, so each pass inserts into
// empty indexes.
void BM_InsertAccentedSwimmers(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Fixture f;
        f.db->createTable("schwimmer", schema::meetDefinition("schwimmer"));
        state.ResumeTiming();
        insertSwimmers(*f.db, "schwimmer");
    }
    state.SetItemsProcessed(state.iterations() * kSwimmers);
}

// SQLite's default BINARY collation compares bytes, so here "Müller" and "MÜLLER" sort apart with
// no folding work.
void BM_InsertAccentedSwimmersByteOrder(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Fixture f;
        // The same columns and indexes (with the key as tail), ordered by bytes.
        sqlite3_exec(f.db->handle(),
                     "CREATE TABLE sw (\"SW-ID\" INTEGER NOT NULL, Name TEXT, Vorname TEXT, Birthdate TEXT, KlubAbk "
                     "TEXT, LizNum TEXT); CREATE UNIQUE INDEX sw1 ON sw (\"SW-ID\"); CREATE INDEX sw2 ON sw (Name, "
                     "Vorname, \"SW-ID\"); CREATE INDEX sw3 ON sw (Vorname, Name, \"SW-ID\"); CREATE INDEX sw4 ON sw "
                     "(KlubAbk, Name, Vorname, \"SW-ID\"); CREATE INDEX sw5 ON sw (KlubAbk, Vorname, Name, \"SW-ID\"); "
                     "CREATE INDEX sw6 ON sw (LizNum, \"SW-ID\"); CREATE INDEX sw7 ON sw (Birthdate, \"SW-ID\")",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
        insertSwimmers(*f.db, "sw");
    }
    state.SetItemsProcessed(state.iterations() * kSwimmers);
}

} // namespace

// Fixed iteration counts hold each benchmark to a few full passes over its rows; the table's
// figures come from these passes.
BENCHMARK(BM_EngineInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineWalkStartliste)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawWalkStartliste)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineUpdateHeatLane)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawUpdateHeatLane)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertAccentedSwimmers)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertAccentedSwimmersByteOrder)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
