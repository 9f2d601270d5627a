// Every Lenex file of the corpus imported into a fresh meet, with every table of the meet and the
// base data (and the import's report) reduced to digests and compared with the digests kept in
// tests/exchange/data/lenex_import_digests.txt. The import is rewritten for speed from time to
// time; this is what holds it to the same rows, the same ids and the same messages.
//
// Regenerate the kept digests (only when a change of the stored rows is meant) with
//     WAVELO_REGENERATE_IMPORT_DIGESTS=1 build/default/tests/exchange/test_exchange --gtest_filter='LenexImportDigest*'
// To find a difference row by row, run the test with WAVELO_IMPORT_DUMP_DIR=<dir> before and after
// the change and diff the two folders: it writes every table as text, one row a line.
//
// No column is left out: a new meet and base data hold no time stamps, and the meet date, which
// the age checks and relay birth years depend on, is fixed below instead of being today.

#include "CorpusGuard.h"
#include "exchange/Lenex.h"
#include "exchange/LenexImport.h"
#include "store/data/DmoBase.h"
#include "store/data/DmoMeet.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"
#include "store/maindata/MainData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace wavelo;

namespace {

const char* const kDigestFile = WAVELO_SOURCE_DIR "/tests/exchange/data/lenex_import_digests.txt";
constexpr std::size_t kBlockRows = 128; // a difference is located to a block of this many rows

std::uint64_t fnv(std::uint64_t h, const std::string& bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}
constexpr std::uint64_t kFnvStart = 14695981039346656037ULL;

std::string hex(std::uint64_t v, int digits) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return std::string(buf + 16 - digits);
}

// A row as text that tells null, number and text apart and cannot run one field into the next.
std::string rowText(const std::vector<store::Value>& row) {
    std::string out;
    for (const auto& v : row) {
        if (v.isNull())
            out += "N;";
        else if (v.isInt())
            out += "I" + std::to_string(v.toInt()) + ";";
        else
            out += "T" + std::to_string(v.toText().size()) + ":" + v.toText() + ";";
    }
    return out;
}

// One table's digest: its row count, a digest of all rows and one per block of rows.
struct TableDigest {
    std::size_t rows = 0;
    std::string all;
    std::vector<std::string> blocks;

    std::string line() const {
        std::string b;
        for (const auto& x : blocks)
            b += (b.empty() ? "" : ",") + x;
        return std::to_string(rows) + " " + all + " " + (b.empty() ? "-" : b);
    }
    static TableDigest parse(std::istream& in) {
        TableDigest d;
        std::string b;
        in >> d.rows >> d.all >> b;
        std::stringstream s(b == "-" ? std::string() : b);
        for (std::string x; std::getline(s, x, ',');)
            d.blocks.push_back(x);
        return d;
    }
};

TableDigest digestOf(const std::vector<std::string>& rows) {
    TableDigest d;
    d.rows = rows.size();
    std::uint64_t all = kFnvStart, block = kFnvStart;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        all = fnv(all, rows[i] + "\n");
        block = fnv(block, rows[i] + "\n");
        if ((i + 1) % kBlockRows == 0 || i + 1 == rows.size()) {
            d.blocks.push_back(hex(block, 8));
            block = kFnvStart;
        }
    }
    d.all = hex(all, 16);
    return d;
}

// Per "db.table": its rows as text, ordered by rowid (which follows the order of insertion).
using TableRows = std::map<std::string, std::vector<std::string>>;

void readTables(const store::Database& db, const std::string& label, TableRows& out) {
    std::vector<std::string> names = db.tableNames();
    names.push_back("_wavelo_tables"); // definitions and the auto-increment counters
    for (const auto& name : names) {
        auto r = db.select("SELECT rowid, * FROM \"" + name + "\" ORDER BY rowid");
        ASSERT_TRUE(r.ok()) << label << "." << name << ": " << r.error().text();
        auto& rows = out[label + "." + name];
        for (const auto& row : r->rows)
            rows.push_back(rowText(row));
    }
}

// The import's report as rows of its own: counts, log and warnings are part of what it does.
void readReport(const exchange::LenexImportReport& r, TableRows& out) {
    auto& rows = out["report.report"];
    rows.push_back("clubs " + std::to_string(r.clubsNew) + " " + std::to_string(r.clubsExisting));
    rows.push_back("swimmers " + std::to_string(r.swimmersNew) + " " + std::to_string(r.swimmersExisting));
    rows.push_back("relays " + std::to_string(r.relaysNew) + " " + std::to_string(r.relaysExisting));
    rows.push_back("entries " + std::to_string(r.entriesNew) + " " + std::to_string(r.entriesExisting));
    rows.push_back("events " + std::to_string(r.eventsCreated) + " results " + std::to_string(r.results) + " points " +
                   std::to_string(r.pointsDiffering) + " skipped " + std::to_string(r.skippedEntries));
    for (const auto& l : r.log)
        rows.push_back("log " + l);
    for (const auto& w : r.warnings)
        rows.push_back("warning " + w);
}

// Kept digests by "file pass db.table".
std::map<std::string, TableDigest> readKept() {
    std::map<std::string, TableDigest> kept;
    std::ifstream in(kDigestFile);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::string file, pass, table;
        s >> file >> pass >> table;
        kept[file + " " + pass + " " + table] = TableDigest::parse(s);
    }
    return kept;
}

// Replaces the lines of `file` in the kept digests by `fresh`, keeping the other files' lines.
void writeKept(const std::string& file, const std::map<std::string, TableDigest>& fresh) {
    std::vector<std::string> lines;
    {
        std::ifstream in(kDigestFile);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#' && line.rfind(file + " ", 0) != 0)
                lines.push_back(line);
    }
    for (const auto& [key, d] : fresh)
        lines.push_back(key + " " + d.line());
    std::sort(lines.begin(), lines.end());
    QDir().mkpath(QFileInfo(kDigestFile).path());
    std::ofstream out(kDigestFile, std::ios::trunc);
    out << "# Lenex corpus import: file pass db.table rows digest blocks-of-" << kBlockRows << "-rows\n"
        << "# Written by LenexImportCorpusTest with WAVELO_REGENERATE_IMPORT_DIGESTS=1; see there.\n";
    for (const auto& l : lines)
        out << l << "\n";
}

void dumpTables(const std::string& file, const std::string& pass, const TableRows& tables) {
    const char* dir = std::getenv("WAVELO_IMPORT_DUMP_DIR");
    if (!dir || !*dir)
        return;
    QDir().mkpath(dir);
    std::ofstream out(std::string(dir) + "/" + file + "." + pass + ".txt", std::ios::trunc);
    for (const auto& [table, rows] : tables) {
        out << "== " << table << "\n";
        for (const auto& r : rows)
            out << r << "\n";
    }
}

bool regenerating() {
    const char* v = std::getenv("WAVELO_REGENERATE_IMPORT_DIGESTS");
    return v && *v && std::string(v) != "0";
}

const std::vector<std::string>& corpusFiles() {
    static const std::vector<std::string> files = {
        "dmsj_2025_frankfurt_results.lxf",  "dresden_stollen_2025_entries.lef",
        "erlangen_2025_results.lef",        "erlangen_2025_results.lxf",
        "halle_mdm_2025_results.lef",       "innsbruck_2016_results.lef",
        "laval_quebec_2026_invitation.lxf", "maastricht_2015_invitation.lef",
        "marienberg_iesc_2023_results.lef", "marienberg_iesc_2025_results.lef",
        "mytishchi_cup_2026_entries.lxf",   "naro_fominsk_2025_entries_cyrillic.lef",
        "plovdiv_mladost_2021_results.lef",
    };
    return files;
}

class Meet {
public:
    Meet() {
        m_store = std::make_unique<store::MeetStore>(m_dir.path().toStdString());
        if (auto st = m_store->startUp(); !st)
            m_error = st.error().text();
        else if (auto n = m_store->openMeet(-1); !n)
            m_error = n.error().text();
        else {
            // Ages and the birth years of relays count from the meet date, which is today in a new meet.
            store::MainData d = m_store->mainData();
            if (auto st = d.set("edtDatum", "2026-06-30"); !st)
                m_error = st.error().text();
            else if (auto saved = m_store->saveMainData(d); !saved)
                m_error = saved.error().text();
        }
    }
    const std::string& error() const { return m_error; }
    store::MeetStore& store() { return *m_store; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<store::MeetStore> m_store;
    std::string m_error;
};

} // namespace

class LenexImportDigest : public ::testing::TestWithParam<std::string> {};

// The passes: a first import of the file as entries, the same file imported again into that meet
// (everything is found), and a fresh meet that keeps the file's results.
TEST_P(LenexImportDigest, EveryTableMatchesTheKeptDigests) {
    const std::string file = GetParam();
    const std::string path = std::string(WAVELO_CORPUS_DIR) + "/lenex/" + file;
    WAVELO_NEED_CORPUS(path);
    std::map<std::string, TableDigest> fresh;
    auto runPass = [&](Meet& meet, const std::string& pass, bool keepResults) {
        exchange::TLenex doc;
        ASSERT_TRUE(doc.loadFromFile(path)) << file << ": " << ::testing::PrintToString(doc.errors());
        ASSERT_TRUE(doc.selectCompetition(0)) << file;
        exchange::LenexImportOptions o;
        o.createEvents = true;
        o.createAgeGroups = true;
        o.assignMissingCodes = true;
        o.keepResults = keepResults;
        auto r = exchange::LenexImport(meet.store()).run(doc, o);
        TableRows tables;
        readTables(*meet.store().meet().dbMeeting(), "meet", tables);
        readTables(*meet.store().base().dbStamm(), "base", tables);
        // A refused import is an outcome like any other: its message, and tables as they were.
        if (r.ok())
            readReport(r.value(), tables);
        else
            tables["report.report"].push_back("error " + r.error().text());
        dumpTables(file, pass, tables);
        for (const auto& [table, rows] : tables)
            fresh[file + " " + pass + " " + table] = digestOf(rows);
    };
    {
        Meet meet;
        ASSERT_EQ(meet.error(), "");
        runPass(meet, "first", false);
        if (HasFatalFailure())
            return;
        runPass(meet, "again", false);
        if (HasFatalFailure())
            return;
    }
    {
        Meet meet;
        ASSERT_EQ(meet.error(), "");
        runPass(meet, "results", true);
        if (HasFatalFailure())
            return;
    }
    if (regenerating()) {
        writeKept(file, fresh);
        GTEST_SKIP() << "digests of " << file << " written to " << kDigestFile;
    }
    const auto kept = readKept();
    for (const auto& [key, d] : fresh) {
        auto it = kept.find(key);
        if (it == kept.end()) {
            ADD_FAILURE() << key << ": no kept digest (a table the import did not write before?)";
            continue;
        }
        const TableDigest& want = it->second;
        if (want.all == d.all && want.rows == d.rows)
            continue;
        std::size_t block = 0;
        while (block < want.blocks.size() && block < d.blocks.size() && want.blocks[block] == d.blocks[block])
            ++block;
        ADD_FAILURE() << key << ": " << d.rows << " rows, kept " << want.rows << "; first difference in rows "
                      << block * kBlockRows + 1 << ".." << (block + 1) * kBlockRows
                      << " by rowid order (WAVELO_IMPORT_DUMP_DIR writes the rows to compare)";
    }
    for (const auto& [key, d] : kept)
        if (key.rfind(file + " ", 0) == 0 && !fresh.count(key))
            ADD_FAILURE() << key << ": kept but no longer there";
}

INSTANTIATE_TEST_SUITE_P(Corpus, LenexImportDigest, ::testing::ValuesIn(corpusFiles()), [](const auto& info) {
    std::string n = info.param;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// A Lenex file added to the corpus is added to the list above, or it would be imported by nobody.
TEST(LenexImportDigestList, NamesEveryLenexFileOfTheCorpus) {
    const std::string dir = std::string(WAVELO_CORPUS_DIR) + "/lenex";
    WAVELO_NEED_CORPUS(dir);
    std::vector<std::string> found;
    for (const QString& f : QDir(QString::fromStdString(dir)).entryList({"*.lef", "*.lxf"}, QDir::Files, QDir::Name))
        found.push_back(f.toStdString());
    std::vector<std::string> listed = corpusFiles();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(found, listed);
}
