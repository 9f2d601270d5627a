// The engine never passes a failure off as "no rows", writers wait for another program's lock, and
// a meet whose database was damaged stays closed until someone puts a sound copy in its place.

#include "StoreTestUtil.h"
#include "store/lifecycle/MeetStore.h"
#include "store/schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <thread>

using namespace wavelo::store;
using wavelo::Status;
using wavelo::store::test::StoreFixture;
namespace core = wavelo::core;

namespace {

// Overwrites the bytes from `from` to `to` (fractions of the file) with text: every b-tree page in
// the range gets a page type SQLite refuses.
void garble(const QString& path, double from, double to) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    const qint64 start = static_cast<qint64>(size * from) / 4096 * 4096, end = static_cast<qint64>(size * to);
    ASSERT_TRUE(f.seek(start));
    f.write(QByteArray("garbage\n").repeated(static_cast<int>((end - start) / 8)));
}

class Damaged : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        ASSERT_TRUE(db().createTable("resultate", schema::meetDefinition("resultate")).ok());
        Transaction tx(db());
        for (int sw = 1; sw <= 4000; ++sw) {
            const Status st = db().exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Kommentar) VALUES "
                                        "(?1, ?1 % 40, 99, 0, 'a remark long enough to fill the pages of the table')",
                                        {{"", Value(sw)}});
            ASSERT_TRUE(st.ok()) << st.error().text();
        }
        ASSERT_TRUE(tx.commit().ok());
        m_db.reset(); // checkpoints the WAL into the file
        garble(QDir(m_dir.path()).filePath(kMeetDbFile), 0.3, 0.7);
        auto again = Database::open(dir(), kMeetDbFile);
        ASSERT_TRUE(again.ok()) << again.error().text(); // the catalogue at the front is sound
        m_db = std::move(*again);
    }
    static void expectNamesTheFile(const EngineFailure& e) {
        EXPECT_NE(e.error().text().find("meeting.sqlite"), std::string::npos) << e.what();
        EXPECT_NE(e.error().message.find("damaged"), std::string::npos) << e.what();
    }
};

} // namespace

TEST_F(Damaged, ReadingThrowsWhereItUsedToEndEarly) {
    Table t(db(), "resultate");
    try {
        int rows = 0;
        (void)t.open(); // reads the first rows: may already meet the damage
        for (t.first(); !t.eof(); t.next())
            ++rows;
        FAIL() << "walked " << rows << " rows of a damaged table without an error";
    } catch (const EngineFailure& e) {
        expectNamesTheFile(e);
    }
    try {
        (void)db().select("SELECT count(*), sum(length(Kommentar)) FROM resultate");
        FAIL() << "a query over damaged pages returned rows";
    } catch (const EngineFailure& e) {
        expectNamesTheFile(e);
    }
    // Operations that report through their result report it there.
    auto copied = db().appendTable("resultate", "resultate");
    EXPECT_FALSE(copied.ok());
}

TEST(LockWait, AWriterWaitsForAnotherConnectionAndSaysSo) {
    QTemporaryDir dir;
    auto a = Database::open(dir.path().toStdString(), kMeetDbFile);
    auto b = Database::open(dir.path().toStdString(), kMeetDbFile);
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_TRUE((*a)->exec("CREATE TABLE t (x INTEGER)").ok());
    std::vector<std::string> notices;
    (*b)->onStatusText = [&](const std::string& text) { notices.push_back(text); };
    ASSERT_TRUE((*a)->begin().ok());
    ASSERT_TRUE((*a)->exec("INSERT INTO t VALUES (1)").ok());
    // The other program holds its write for two seconds: the writer here waits for it, and does
    // not fail.
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_TRUE((*a)->commit().ok());
    });
    const Status st = (*b)->exec("INSERT INTO t VALUES (2)");
    holder.join();
    EXPECT_TRUE(st.ok()) << st.error().text();
    ASSERT_FALSE(notices.empty());
    EXPECT_NE(notices.front().find("Waiting for"), std::string::npos) << notices.front();
    EXPECT_EQ(notices.back(), ""); // the notice is cleared once the lock was had
    EXPECT_EQ((*b)->select("SELECT count(*) FROM t")->rows[0][0].toInt(), 2);
}

TEST(DatabaseFile, EmptyFileIsDamagedNotANewDatabase) {
    QTemporaryDir dir;
    QFile f(dir.filePath("meeting.sqlite"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    auto ro = Database::open(dir.path().toStdString(), kMeetDbFile, Database::Mode::ReadOnly);
    ASSERT_FALSE(ro.ok());
    auto db = Database::open(dir.path().toStdString(), kMeetDbFile);
    ASSERT_FALSE(db.ok());
    EXPECT_NE(db.error().message.find("empty (0 bytes)"), std::string::npos) << db.error().text();
    EXPECT_EQ(QDir(dir.path()).entryList({"meeting.sqlite.damaged-*"}).size(), 1);
}

TEST(MeetStoreDamage, DamagedMeetStaysClosedUntilASoundCopyIsBack) {
    QTemporaryDir tmp;
    core::TVelIniFile settings(tmp.filePath("wavelo.ini").toStdString());
    const std::string data = tmp.filePath("data").toStdString();
    MeetStore store(data, &settings);
    ASSERT_TRUE(store.startUp(tmp.filePath("defs").toStdString()).ok());
    ASSERT_TRUE(store.openMeet(-1).ok());
    ASSERT_TRUE(store.meet().dbMeeting()->exec("INSERT INTO abschnitte (Nummer, Datum) VALUES (1, '2025-01-01')").ok());
    store.closeMeet();
    const QString meetDir = QString::fromStdString(meetDirectoryPath(data, 1));
    const QString file = QDir(meetDir).filePath("meeting.sqlite");
    QFile::copy(file, tmp.filePath("backup.sqlite"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(200, 'x')); // the header is gone
    }
    auto first = store.openMeet(1);
    ASSERT_FALSE(first.ok());
    EXPECT_NE(first.error().text().find("kept as"), std::string::npos) << first.error().text();
    EXPECT_NE(first.error().text().find("stays closed"), std::string::npos) << first.error().text();
    // The next attempt must not start an empty meet in its place.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto again = store.openMeet(1);
        ASSERT_FALSE(again.ok());
        EXPECT_NE(again.error().text().find("meeting.sqlite.damaged-"), std::string::npos) << again.error().text();
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    auto check = checkMeetDatabase(data, 1);
    ASSERT_TRUE(check.ok()) << check.error().text();
    EXPECT_FALSE(check->sound());
    EXPECT_NE(check->file.find(".damaged-"), std::string::npos);
    // A sound copy put back opens again, with its data.
    ASSERT_TRUE(QFile::copy(tmp.filePath("backup.sqlite"), file));
    ASSERT_TRUE(store.openMeet(1).ok());
    EXPECT_EQ(store.meet().dbMeeting()->select("SELECT count(*) FROM abschnitte")->rows[0][0].toInt(), 1);
    auto sound = checkMeetDatabase(data, 1);
    ASSERT_TRUE(sound.ok());
    EXPECT_TRUE(sound->sound()) << ::testing::PrintToString(sound->integrity);
}

TEST(MeetStoreDamage, CheckCountsWhatTheRepairWouldRemove) {
    QTemporaryDir tmp;
    core::TVelIniFile settings(tmp.filePath("wavelo.ini").toStdString());
    const std::string data = tmp.filePath("data").toStdString();
    MeetStore store(data, &settings);
    ASSERT_TRUE(store.startUp(tmp.filePath("defs").toStdString()).ok());
    ASSERT_TRUE(store.openMeet(-1).ok());
    Database& db = *store.meet().dbMeeting();
    // Two entries of an event that does not exist, one of them for a swimmer who does not either.
    ASSERT_TRUE(db.exec("INSERT INTO schwimmer (\"SW-ID\", Name) VALUES (1, 'A')").ok());
    ASSERT_TRUE(db.exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode) VALUES (1, 7, 99, 0), "
                        "(2, 7, 99, 0)")
                    .ok());
    store.closeMeet();
    auto check = checkMeetDatabase(data, 1);
    ASSERT_TRUE(check.ok()) << check.error().text();
    EXPECT_EQ(check->integrity, std::vector<std::string>{"ok"});
    std::map<std::string, std::int64_t> found;
    for (const auto& f : check->findings)
        found[f.what] = f.count;
    EXPECT_EQ(found["entries whose event does not exist"], 2);
    EXPECT_EQ(found["entries whose swimmer does not exist"], 1);
    EXPECT_FALSE(check->sound());
}
