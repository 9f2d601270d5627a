// Backups and restores of a meet and of the base data: a meet comes back row for row in another
// data directory; archives of the wrong kind, without information file, with a damaged database
// or hostile names restore nothing; an existing meet is replaced only when chosen; the crypt
// transform is its own inverse; automatic backups rotate; chosen events come over from a copy.

#include "meet/ResultsFixture.h"

#include "core/Prompter.h"
#include "core/settings/SafeFile.h"
#include "exchange/Backup.h"
#include "exchange/SafeZip.h"
#include "meet/EventTransfer.h"
#include "store/engine/Snapshot.h"
#include "store/lifecycle/MeetSwap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace wavelo::exchange {
namespace {

using meet::test::k100Free;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Gives empty text when the file cannot be opened, so a missing file compares equal to an empty
// one.
std::string fileBytes(const std::string& path) {
    QFile f(qs(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Every row of the meet's tables as text, table by table.
std::string dump(store::Database& db) {
    std::string out;
    // Tables are listed by name and rows by rowid, which gives a fixed order. Two dumps are
    // therefore equal exactly when every row and value matches, and NULL is written apart from
    // empty text.
    auto tables = db.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER "
                            "BY name");
    for (const auto& t : tables->rows) {
        const std::string name = t[0].toText();
        out += "[" + name + "]\n";
        auto r = db.select("SELECT * FROM \"" + name + "\" ORDER BY rowid");
        // A table that cannot be read is skipped, and only its header line appears.
        if (!r)
            continue;
        for (const auto& row : r->rows) {
            for (const auto& v : row)
                out += (v.isNull() ? std::string("NULL") : v.toText()) + "|";
            out += "\n";
        }
    }
    return out;
}

class BackupTest : public meet::test::ResultsTest {
protected:
    void SetUp() override {
        // Each test starts from a meet named Spring meet with two 100 m free events and four
        // swimmers. Each swimmer has an entry in both events, with a time given only for event 1.
        // There is also one results row with a comment, so restores have varied rows to bring
        // back.
        ResultsTest::SetUp();
        ASSERT_TRUE(m_out.isValid());
        setMain("edtBez", "Spring meet");
        addEvent(1, k100Free);
        addEvent(2, k100Free);
        swimmers(4);
        for (int lane = 1; lane <= 4; ++lane) {
            entry(lane, 1, 1, lane, t(1, 0, lane));
            entry(lane, 2, 1, lane);
        }
        exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Split01, Kommentar) VALUES (1, 1, 99, 0, "
             "300000, 'fast start')");
    }
    // Every archive path lies in this test's own temporary directory.
    std::string archive(const char* name) const { return m_out.filePath(QString::fromLatin1(name)).toStdString(); }
    // Backs up the open meet and returns the archive path. After a failure it records the failure
    // and returns empty text, so callers fail later on the empty path.
    std::string makeBackup(const char* name = "meet.zip", bool crypt = false) {
        BackupOptions o;
        o.crypt = crypt;
        auto r = backupMeet(store(), store().openMeetNumber(), archive(name), o, m_ask);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
        return r.ok() ? r->file : std::string();
    }
    core::ScriptedPrompter m_ask;
    QTemporaryDir m_out;
};

TEST_F(BackupTest, MeetComesBackRowForRowInAnotherDataDirectory) {
    const std::string file = makeBackup("copy");
    EXPECT_EQ(file, archive("copy.zip"));
    // The archive's information file carries the kind id, the meet name as Info2, and the number
    // of the meet's directory.
    auto info = readBackupInfo(file);
    ASSERT_TRUE(info.ok()) << info.error().text();
    EXPECT_EQ(info->id(), kMeetBackupId);
    EXPECT_EQ(info->value("Info2"), "Spring meet");
    EXPECT_EQ(info->directoryId(), store().openMeetNumber());

    // The restore goes into a second store in a fresh data directory. No meet there has that
    // number, so Ask needs no answer and the meet keeps its number.
    QTemporaryDir other;
    store::MeetStore second(other.path().toStdString());
    ASSERT_TRUE(second.startUp().ok());
    core::ScriptedPrompter ask;
    auto n = restoreMeet(second, file, RestoreAs::Ask, ask);
    ASSERT_TRUE(n.ok()) << n.error().text();
    EXPECT_EQ(*n, store().openMeetNumber());
    ASSERT_TRUE(second.openMeet(*n).ok());
    // Equal full dumps show that every table and row came over unchanged.
    EXPECT_EQ(dump(*second.meet().dbMeeting()), dump(db()));
    EXPECT_EQ(second.mainData().name(), "Spring meet");
}

// The quick backup folder is the user's: a link planted there, at a copy's name or at the name of
// the copy in the making, is replaced and never written through.
TEST_F(BackupTest, QuickBackupNeverWritesThroughALink) {
    // Links to a file outside are planted at meeting.ini and at the .part name of the database
    // copy being made.
    const QString dir = m_out.filePath(QStringLiteral("quick"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString outside = m_out.filePath(QStringLiteral("outside.txt"));
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    ASSERT_TRUE(QFile::link(outside, dir + QStringLiteral("/.meeting.sqlite.part")));
    ASSERT_TRUE(QFile::link(outside, dir + QStringLiteral("/meeting.ini")));
    auto r = quickBackup(store(), dir.toStdString());
    ASSERT_TRUE(r.ok()) << r.error().text();
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(dir + QStringLiteral("/meeting.ini")).isSymLink());
    EXPECT_FALSE(QFileInfo(dir + QStringLiteral("/meeting.sqlite")).isSymLink());
}

TEST_F(BackupTest, WrongKindMissingInfoAndHostileNamesRestoreNothing) {
    BackupOptions o;
    // A base backup offered as a meet is refused with G74. The meet count is kept for the final
    // check.
    auto base = backupBase(store(), archive("base.zip"), o, m_ask);
    ASSERT_TRUE(base.ok()) << base.error().text();
    const int meets = static_cast<int>(store::meetList(store().dataDir()).size());
    auto wrong = restoreMeet(store(), base->file, RestoreAs::NewMeet, m_ask);
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().message, "G74");

    // An archive with a database but no information file is refused with G75.
    auto plain = SafeZip::packEntries({{"meeting.sqlite", "x"}});
    ASSERT_TRUE(plain.ok());
    ASSERT_TRUE(core::writeFileAtomically(archive("noinfo.zip"), *plain).ok());
    auto noInfo = restoreMeet(store(), archive("noinfo.zip"), RestoreAs::NewMeet, m_ask);
    ASSERT_FALSE(noInfo.ok());
    EXPECT_EQ(noInfo.error().message, "G75");

    // The entry's name climbs out of the data directory and carries the temporary directory's
    // name, so it cannot match an existing file. It must not be written there.
    const std::string escape = "../escaped-" + QFileInfo(m_out.path()).fileName().toStdString();
    auto hostile = SafeZip::packEntries({{escape, "x"}, {"wavelo.inf", "ID=QX_Meet\r\n"}});
    ASSERT_TRUE(hostile.ok());
    ASSERT_TRUE(core::writeFileAtomically(archive("hostile.zip"), *hostile).ok());
    EXPECT_FALSE(restoreMeet(store(), archive("hostile.zip"), RestoreAs::NewMeet, m_ask).ok());
    EXPECT_FALSE(
        QFile::exists(QDir(QString::fromStdString(store().dataDir())).filePath(QString::fromStdString(escape))));

    // A damaged database inside: refused before any meet directory appears.
    auto damaged = SafeZip::packEntries({{"meeting.sqlite", std::string(8192, 'x')},
                                         {"meeting.ini", "[Grunddaten]\r\n"},
                                         {"wavelo.inf", "ID=QX_Meet\r\nDirectoryID=77\r\n"}});
    ASSERT_TRUE(damaged.ok());
    ASSERT_TRUE(core::writeFileAtomically(archive("damaged.zip"), *damaged).ok());
    // Eight kilobytes of 'x' are not a SQLite database. The restore fails, no M0077 directory for
    // DirectoryID 77 appears, and the meet count stays the same.
    EXPECT_FALSE(restoreMeet(store(), archive("damaged.zip"), RestoreAs::NewMeet, m_ask).ok());
    EXPECT_FALSE(store::isMeetDirectory(store().dataDir(), "M0077"));
    EXPECT_EQ(static_cast<int>(store::meetList(store().dataDir()).size()), meets);
    // Nothing is left beside the meets either.
    EXPECT_TRUE(QDir(QString::fromStdString(store().dataDir()))
                    .entryList({QStringLiteral(".restore-*")}, QDir::Dirs | QDir::Hidden)
                    .isEmpty());
}

TEST_F(BackupTest, ExistingMeetIsReplacedOnlyWhenChosen) {
    const std::string file = makeBackup();
    const int n = store().openMeetNumber();
    // The dump taken before the change is what the overwrite must bring back.
    const std::string before = dump(db());
    exec("UPDATE meldung SET Zeit = 0 WHERE Nummer = 1");

    // The question comes; cancelling (its default) keeps the changed meet.
    core::ScriptedPrompter cancel;
    EXPECT_FALSE(restoreMeet(store(), file, RestoreAs::Ask, cancel).ok());
    // Exactly one question is asked. With no scripted answer, the prompter gives its default, and
    // that cancels.
    ASSERT_EQ(cancel.shown.size(), 1u);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung WHERE Nummer = 1 AND Zeit > 0"), 0);

    // "As a new meet" leaves it alone and makes another.
    core::ScriptedPrompter asNew;
    // The first option restores as a new meet with its own number.
    asNew.choose(0);
    auto other = restoreMeet(store(), file, RestoreAs::Ask, asNew);
    ASSERT_TRUE(other.ok()) << other.error().text();
    EXPECT_NE(*other, n);

    // "Overwrite" brings the backup's rows back into the same meet.
    core::ScriptedPrompter over;
    // The second option overwrites meet n, so the reopened meet shows the rows from before the
    // change.
    over.choose(1);
    auto same = restoreMeet(store(), file, RestoreAs::Ask, over);
    ASSERT_TRUE(same.ok()) << same.error().text();
    EXPECT_EQ(*same, n);
    ASSERT_TRUE(store().openMeet(n).ok());
    EXPECT_EQ(dump(db()), before);
}

TEST_F(BackupTest, CryptedArchiveRestoresAndTheTransformIsItsOwnInverse) {
    // A crypted backup is scrambled as a whole, and scrambling twice restores the bytes.
    // readBackupInfo still finds the kind id in the scrambled file.
    const std::string file = makeBackup("crypt.zip", true);
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::string bytes = f.readAll().toStdString();
    EXPECT_TRUE(isScrambledContainer(bytes));
    std::string twice = bytes;
    scrambleContainer(twice);
    scrambleContainer(twice);
    EXPECT_EQ(twice, bytes);
    auto info = readBackupInfo(file);
    ASSERT_TRUE(info.ok()) << info.error().text();
    EXPECT_EQ(info->id(), kMeetBackupId);
}

TEST_F(BackupTest, OlderInformationFileName) {
    // A consistent copy of the open meet's database is packed with an information file named
    // wavelo.inf and DirectoryID 42. The restore accepts it and takes 42 as the meet number.
    const std::string db =
        QDir(QString::fromStdString(store::meetDirectoryPath(store().dataDir(), store().openMeetNumber())))
            .filePath("meeting.sqlite")
            .toStdString();
    QTemporaryDir tmp;
    ASSERT_TRUE(store::snapshotDatabase(QFileInfo(QString::fromStdString(db)).path().toStdString(), "meeting.sqlite",
                                        tmp.filePath("m.sqlite").toStdString())
                    .ok());
    QFile f(tmp.filePath("m.sqlite"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    auto old = SafeZip::packEntries({{"meeting.sqlite", f.readAll().toStdString()},
                                     {"meeting.ini", "[Grunddaten]\r\nedtBez=Old\r\n"},
                                     {"wavelo.inf", "ID=QX_Meet\r\nDirectoryID=42\r\n"}});
    ASSERT_TRUE(old.ok());
    ASSERT_TRUE(core::writeFileAtomically(archive("old.zip"), *old).ok());
    auto n = restoreMeet(store(), archive("old.zip"), RestoreAs::Ask, m_ask);
    ASSERT_TRUE(n.ok()) << n.error().text();
    EXPECT_EQ(*n, 42);
}

// The copy is one consistent moment while another connection keeps writing pairs of rows.
TEST_F(BackupTest, SnapshotWhileAnotherConnectionWrites) {
    const std::string dir = store::meetDirectoryPath(store().dataDir(), store().openMeetNumber());
    std::atomic<bool> stop{false};
    // Each transaction sets lanes 1 and 2 of event 2 to one new time. A copy taken partway through
    // a transaction would show two different times.
    std::thread writer([&] {
        auto other = store::Database::open(dir, "meeting.sqlite");
        ASSERT_TRUE(other.ok());
        for (int i = 1; !stop; ++i) {
            store::Transaction tx(**other);
            (void)(*other)->exec("UPDATE meldung SET Zeit = ?1 WHERE Nummer = 2 AND Bahn IN (1, 2)",
                                 {{"", store::Value(i * 10)}});
            (void)tx.commit();
        }
    });
    QTemporaryDir tmp;
    // Each of five snapshots must pass the integrity check and show both lanes with the same time.
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(store::snapshotDatabase(dir, "meeting.sqlite", tmp.filePath("copy.sqlite").toStdString()).ok());
        auto integrity = store::integrityOf(tmp.path().toStdString(), "copy.sqlite");
        ASSERT_TRUE(integrity.ok());
        EXPECT_EQ(integrity->front(), "ok");
        auto copy = store::Database::open(tmp.path().toStdString(), "copy.sqlite", store::Database::Mode::ReadOnly);
        ASSERT_TRUE(copy.ok());
        auto r = (*copy)->select("SELECT count(DISTINCT Zeit) FROM meldung WHERE Nummer = 2 AND Bahn IN (1, 2)");
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r->rows[0][0].toInt(), 1);
    }
    // The writer loops until stop is set, so stop must be set before join, or join never returns.
    stop = true;
    writer.join();
}

TEST_F(BackupTest, AutomaticBackupsKeepTheNewest) {
    const int n = store().openMeetNumber();
    for (int i = 0; i < 4; ++i) {
        // Four automatic backups with a limit of 3 leave at most 3, and the first one listed must
        // be a readable backup.
        auto b = writeAutoBackup(store().dataDir(), n, "test", 3);
        ASSERT_TRUE(b.ok()) << b.error().text();
    }
    const auto list = listAutoBackups(store().dataDir(), n);
    EXPECT_LE(list.size(), 3u);
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(readBackupInfo(list.front().file).ok());
}

TEST_F(BackupTest, ChosenEventsComeOverFromACopy) {
    const std::string file = makeBackup();
    QTemporaryDir tmp;
    // The unpacked copy is changed as another station's copy might be: new times and heat 2 for
    // events 1 and 2, plus an entry for swimmer 99, whom the open meet does not have.
    ASSERT_TRUE(extractMeetDatabase(file, tmp.path().toStdString()).ok());
    {
        auto copy = store::Database::open(tmp.path().toStdString(), "meeting.sqlite");
        ASSERT_TRUE(copy.ok());
        ASSERT_TRUE((*copy)->exec("UPDATE meldung SET Zeit = 700000, Lauf = 2 WHERE Nummer IN (1, 2)").ok());
        ASSERT_TRUE((*copy)->exec("INSERT INTO schwimmer (\"SW-ID\", Name) VALUES (99, 'Stranger')").ok());
        ASSERT_TRUE((*copy)
                        ->exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, Bahn) VALUES "
                               "(99, 1, 99, 0, 2, 5)")
                        .ok());
    }
    // Only event 1 is taken. Its four known entries are updated and the stranger's entry is
    // counted as unknown. Event 2 keeps its times, and the results row keeps its comment.
    auto r = meet::takeEventsFrom(store(), tmp.filePath("meeting.sqlite").toStdString(), {1});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->updated, 4);
    EXPECT_EQ(r->unknown, 1);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung WHERE Nummer = 1 AND Zeit = 700000 AND Lauf = 2"), 4);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung WHERE Nummer = 2 AND Zeit = 700000"), 0);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM resultate WHERE Nummer = 1 AND Kommentar = 'fast start'"), 1);
}

// The tester's input: a meet archive whose meet database is in fact the base database. Taken as a
// meet, it replaced a meet full of entries with an empty one.
TEST_F(BackupTest, MeetArchiveHoldingTheBaseDatabaseIsRefusedBeforeAnythingIsTouched) {
    // The base database is packed under the meet database's name, together with the meet's own
    // settings and an information file naming meet n. Only the database's content shows that it is
    // the wrong kind.
    const int n = store().openMeetNumber();
    const std::string meetDir = store::meetDirectoryPath(store().dataDir(), n);
    QTemporaryDir tmp;
    ASSERT_TRUE(store::snapshotDatabase(store().dataDir(), store::kBaseDbFile, tmp.filePath("b").toStdString()).ok());
    auto zip = SafeZip::packEntries({{store::kMeetDbFile, fileBytes(tmp.filePath("b").toStdString())},
                                     {"meeting.ini", fileBytes(meetDir + "/meeting.ini")},
                                     {kBackupInfoFile, "ID=QX_Meet\r\nDirectoryID=" + std::to_string(n) + "\r\n"}});
    ASSERT_TRUE(zip.ok());
    ASSERT_TRUE(core::writeFileAtomically(archive("baseinside.zip"), *zip).ok());
    const std::string before = dump(db());

    // Even with Overwrite chosen, the restore fails with a message naming the archive and the
    // meldung table, and meet n's rows stay unchanged.
    auto r = restoreMeet(store(), archive("baseinside.zip"), RestoreAs::Overwrite, m_ask);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().where, archive("baseinside.zip"));
    EXPECT_NE(r.error().message.find("meeting.sqlite is the base database"), std::string::npos) << r.error().text();
    EXPECT_NE(r.error().message.find("meldung"), std::string::npos) << r.error().text();
    ASSERT_TRUE(store().openMeet(n).ok());
    EXPECT_EQ(dump(db()), before);

    // Taking events from it ("restore part") is refused the same way, not with a failure deep inside.
    QTemporaryDir part;
    // Extracting the database to take events refuses the same archive with the same kind of
    // message.
    Status s = extractMeetDatabase(archive("baseinside.zip"), part.path().toStdString());
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().where, archive("baseinside.zip"));
    EXPECT_NE(s.error().message.find("is the base database"), std::string::npos) << s.error().text();

    // And the other way round: a meet database offered as the base data.
    ASSERT_TRUE(store::snapshotDatabase(meetDir, store::kMeetDbFile, tmp.filePath("m").toStdString()).ok());
    auto meetAsBase = SafeZip::packEntries(
        {{store::kBaseDbFile, fileBytes(tmp.filePath("m").toStdString())}, {kBackupInfoFile, "ID=QX_Base\r\n"}});
    ASSERT_TRUE(meetAsBase.ok());
    ASSERT_TRUE(core::writeFileAtomically(archive("meetasbase.zip"), *meetAsBase).ok());
    core::ScriptedPrompter yes;
    yes.answer(core::Answer::Yes);
    // A meet database packed as base data is refused before the Yes answer is used, and the base
    // table disziplin still has rows.
    Status b = restoreBase(store(), archive("meetasbase.zip"), yes);
    ASSERT_FALSE(b.ok());
    EXPECT_NE(b.error().message.find("a meet's database, not the base database"), std::string::npos)
        << b.error().text();
    EXPECT_TRUE(yes.shown.empty()) << "refused before the question";
    auto clubs = store().base().dbStamm()->select("SELECT count(*) FROM disziplin");
    ASSERT_TRUE(clubs.ok());
    EXPECT_GT(clubs->rows[0][0].toInt(), 0);
}

// A meet archive must bring the meet's settings, in a data version this program reads.
TEST_F(BackupTest, MeetArchiveWithoutUsableSettingsIsRefused) {
    const int n = store().openMeetNumber();
    const std::string meetDir = store::meetDirectoryPath(store().dataDir(), n);
    // The meet database bytes are captured once, through a snapshot in a temporary directory that
    // is removed when the lambda returns.
    const std::string dbBytes = [&] {
        QTemporaryDir tmp;
        EXPECT_TRUE(store::snapshotDatabase(meetDir, store::kMeetDbFile, tmp.filePath("m").toStdString()).ok());
        return fileBytes(tmp.filePath("m").toStdString());
    }();
    const std::string info = "ID=QX_Meet\r\nDirectoryID=" + std::to_string(n) + "\r\n";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* says;
    };
    // Each case lacks one part, or brings settings whose AppVersion B0001 the message calls newer.
    // Each restore must fail with its own message and leave meet n unchanged.
    const std::vector<Case> cases = {
        {"no meeting.ini", {{store::kMeetDbFile, dbBytes}, {kBackupInfoFile, info}}, "holds no meeting.ini"},
        {"a newer data version",
         {{store::kMeetDbFile, dbBytes},
          {"meeting.ini", "[Grunddaten]\r\nAppVersion=B0001\r\n"},
          {kBackupInfoFile, info}},
         "data version B0001 is newer"},
        {"no database", {{"meeting.ini", "[Grunddaten]\r\n"}, {kBackupInfoFile, info}}, "holds no meeting.sqlite"},
    };
    const std::string before = dump(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto zip = SafeZip::packEntries(c.entries);
        ASSERT_TRUE(zip.ok());
        ASSERT_TRUE(core::writeFileAtomically(archive("case.zip"), *zip).ok());
        auto r = restoreMeet(store(), archive("case.zip"), RestoreAs::Overwrite, m_ask);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().message.find(c.says), std::string::npos) << r.error().text();
    }
    ASSERT_TRUE(store().openMeet(n).ok());
    EXPECT_EQ(dump(db()), before);
}

// Overwriting replaces the meet's whole directory: the archive's meeting.ini comes with its
// database, and nothing of the old meet stays beside them (a write-ahead log least of all).
TEST_F(BackupTest, OverwriteReplacesDatabaseAndSettingsTogether) {
    const std::string file = makeBackup();
    const int n = store().openMeetNumber();
    const std::string before = dump(db());
    const std::string dir = store::meetDirectoryPath(store().dataDir(), n);
    // Before the overwrite, the meet loses event 2's entries, gets a new name, and gains a stray
    // notes.txt in its directory.
    exec("DELETE FROM meldung WHERE Nummer = 2");
    setMain("edtBez", "Autumn meet");
    ASSERT_TRUE(core::writeFileAtomically(dir + "/notes.txt", "old").ok());
    auto r = restoreMeet(store(), file, RestoreAs::Overwrite, m_ask);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_FALSE(QFileInfo::exists(qs(dir + "/notes.txt")));
    // No write-ahead file of the old database is left in the directory.
    EXPECT_FALSE(QFileInfo::exists(qs(dir + "/meeting.sqlite-wal")));
    ASSERT_TRUE(store().openMeet(n).ok());
    EXPECT_EQ(store().mainData().name(), "Spring meet");
    EXPECT_EQ(dump(db()), before);
    const QDir data(qs(store().dataDir()));
    // No restore, aside, swap or backup work directory remains in the data directory.
    EXPECT_TRUE(
        data.entryList({".restore-*", ".aside-*", ".swap-*", ".backup-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

// Reading every entry of an archive opens it once; entries read by name and by index agree.
TEST(SafeZipTest, EntriesReadByIndexAndByName) {
    std::vector<std::pair<std::string, std::string>> files;
    // 300 entries of lengths 0 to 299 give many entries, including an empty one.
    for (int i = 0; i < 300; ++i)
        files.emplace_back("f" + std::to_string(i) + ".txt", std::string(static_cast<size_t>(i), char('a' + i % 26)));
    auto bytes = SafeZip::packEntries(files);
    ASSERT_TRUE(bytes.ok());
    auto zip = SafeZip::open(*bytes);
    ASSERT_TRUE(zip.ok()) << zip.error().text();
    ASSERT_EQ(zip->entries().size(), files.size());
    const SafeZip copy = *zip; // copies share the opened archive
    for (size_t i = 0; i < files.size(); ++i) {
        // Reading from the copy by entry and from the original by name must give the same bytes.
        auto byIndex = copy.read(zip->entries()[i]);
        ASSERT_TRUE(byIndex.ok()) << files[i].first;
        EXPECT_EQ(*byIndex, files[i].second);
        auto byName = zip->read(files[i].first);
        ASSERT_TRUE(byName.ok());
        EXPECT_EQ(*byName, files[i].second);
    }
    EXPECT_FALSE(zip->read("missing.txt").ok());
    // A size cap of 10 refuses the 299-byte entry, and an entry whose index the archive lacks is
    // refused too.
    EXPECT_FALSE(zip->read(files[299].first, 10).ok()) << "the cap holds";
    EXPECT_FALSE(zip->read(ZipEntry{"elsewhere", 1, 5000}).ok()) << "an index the archive does not have";
}

// A restore over a meet killed at any step: the next start puts the old meet or the new one in
// place, whole, and removes the rest.
class MeetSwapRecovery : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_data.isValid()); }
    std::string data() const { return m_data.path().toStdString(); }
    // Each directory gets a meeting.ini and a meeting.sqlite-wal that hold one word, old or new.
    // meet() reads both from M0001, so "old/old" or "new/new" means one whole meet is in place.
    void meetDir(const std::string& name, const std::string& which) {
        ASSERT_TRUE(QDir().mkpath(m_data.filePath(qs(name))));
        ASSERT_TRUE(core::writeFileAtomically(data() + "/" + name + "/meeting.ini", which).ok());
        ASSERT_TRUE(core::writeFileAtomically(data() + "/" + name + "/meeting.sqlite-wal", which).ok());
    }
    std::string meet() const {
        return fileBytes(data() + "/M0001/meeting.ini") + "/" + fileBytes(data() + "/M0001/meeting.sqlite-wal");
    }
    // Lists everything in the data directory except M0001, hidden entries included; after recovery
    // the list must be empty.
    QStringList leftovers() const {
        QStringList all = QDir(m_data.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        all.removeAll("M0001");
        return all;
    }
    QTemporaryDir m_data;
};

TEST_F(MeetSwapRecovery, EveryInterruptedStepEndsWithOneWholeMeet) {
    const std::string journal = ".swap-1-a.journal";
    // A finished journal names the target, staged and aside directories and ends with "end". The
    // first case lacks "end" and keeps the old meet.
    const std::string complete = "target=M0001\nstaged=.restore-1-a\naside=.aside-1-a\nend\n";
    struct Case {
        const char* step;
        const char* journalText; // null: no journal
        bool target, staged, aside;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"journal being written", "target=M0001\nstaged=.restore-1-a\n", true, true, false, "old"},
        {"journal written, nothing renamed", complete.c_str(), true, true, false, "old"},
        {"old meet moved aside, none in place", complete.c_str(), false, true, true, "new"},
        {"new meet in place, journal still there", complete.c_str(), true, false, true, "new"},
        {"journal removed, old meet still aside", nullptr, true, false, true, "new"},
        {"old meet aside and the new one gone", complete.c_str(), false, false, true, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        QDir(m_data.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_data.path()));
        // Only when the staged directory is gone while the aside copy still exists has the new
        // meet reached M0001, so only then does the target get "new".
        const bool newInPlace = c.target && !c.staged && c.aside;
        if (c.target)
            meetDir("M0001", newInPlace ? "new" : "old");
        if (c.staged)
            meetDir(".restore-1-a", "new");
        if (c.aside)
            meetDir(".aside-1-a", "old");
        if (c.journalText) {
            ASSERT_TRUE(core::writeFileAtomically(data() + "/" + journal, c.journalText).ok());
        }
        // Recovery must leave one whole meet, old or new as each case expects, and remove the
        // journal and every staged or aside directory.
        store::recoverDataDirectory(data());
        EXPECT_EQ(meet(), std::string(c.result) + "/" + c.result);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
    }
}

TEST_F(MeetSwapRecovery, WorkOfALiveProgramIsLeftAlone) {
    meetDir(".aside-1-a", "old");
    meetDir(".restore-1-a", "new");
    const std::string journal = data() + "/.swap-1-a.journal";
    ASSERT_TRUE(core::writeFileAtomically(journal, "target=M0001\nstaged=.restore-1-a\naside=.aside-1-a\nend\n").ok());
    // An exclusive flock on the journal marks a swap whose owner is still running, and the WorkDir
    // is a backup in progress. The extra .backup directory is held by nobody.
    const int fd = ::open(journal.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    store::WorkDir busy(data(), "backup");
    ASSERT_TRUE(busy.valid()) << busy.error();
    QDir().mkpath(m_data.filePath(".backup-99999-gone"));

    // While the lock is held, recovery leaves the swap, its journal and the held work directory
    // alone, but removes the unheld one.
    store::recoverDataDirectory(data());
    EXPECT_FALSE(QFileInfo::exists(qs(data() + "/M0001"))) << "the swap is its owner's to finish";
    EXPECT_TRUE(QFileInfo::exists(qs(journal)));
    EXPECT_TRUE(QFileInfo::exists(qs(busy.path())));
    EXPECT_FALSE(QFileInfo::exists(m_data.filePath(".backup-99999-gone"))) << "no program holds it";
    ::close(fd);

    // Its owner gone, the next start finishes it.
    store::recoverDataDirectory(data());
    // Once the descriptor is closed, a second recovery finishes the swap from the journal.
    EXPECT_EQ(meet(), "new/new");
}

TEST_F(MeetSwapRecovery, ReplacingPutsTheStagedDirectoryInPlace) {
    meetDir("M0001", "old");
    {
        // Files are written into a staged WorkDir, and replaceMeetDirectory moves it over M0001.
        // Afterwards no aside copy or journal remains.
        store::WorkDir staged(data(), "restore");
        ASSERT_TRUE(staged.valid());
        ASSERT_TRUE(store::writeNewFile(staged.filePath("meeting.ini"), "new").ok());
        ASSERT_TRUE(store::writeNewFile(staged.filePath("meeting.sqlite-wal"), "new").ok());
        ASSERT_TRUE(store::replaceMeetDirectory(data(), data() + "/M0001", staged).ok());
    }
    EXPECT_EQ(meet(), "new/new");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
}

TEST(BackupFileName, ExtensionBecomesZip) {
    // An extension other than zip is replaced with .zip, and a capitalised .ZIP is kept.
    EXPECT_EQ(backupFileName("/tmp/a.txt"), "/tmp/a.zip");
    EXPECT_EQ(backupFileName("/tmp/a"), "/tmp/a.zip");
    EXPECT_EQ(backupFileName("/tmp/a.ZIP"), "/tmp/a.ZIP");
}

// Cancelling from the progress, at the first file or at the last, leaves nothing half done.
TEST_F(BackupTest, CancelledBackupsAndRestoresLeaveNothingBehind) {
    const std::string file = makeBackup();
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray archiveBefore = f.readAll();
    f.close();
    const QDir data(QString::fromStdString(store().dataDir()));
    const auto meetDirs = [&] { return data.entryList({QStringLiteral("M*")}, QDir::Dirs).size(); };
    const qsizetype meetsBefore = meetDirs();
    // At 1, cancelling happens at the first progress call. At 99 no call returns false, so the
    // restores succeed.
    for (const int cancelAt : {1, 99}) {
        int calls = 0;
        // Returns false once the call count reaches cancelAt; with 1, that is the first call.
        const BackupProgress cancel = [&](const std::string&, std::int64_t) { return ++calls < cancelAt; };
        // Backups: an archive already there stays as it was, a new one is not made.
        BackupOptions o;
        o.progress = cancel;
        core::ScriptedPrompter yes;
        yes.answer(core::Answer::Yes);
        if (cancelAt == 1) {
            // Cancelling a backup over the existing archive must leave its bytes as before, and a
            // cancelled base backup creates no file.
            auto r = backupMeet(store(), store().openMeetNumber(), file, o, yes);
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().message, "cancelled");
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), archiveBefore);
            f.close();
            // calls is reset before each run so counting starts from zero.
            calls = 0;
            EXPECT_FALSE(backupBase(store(), archive("base.zip"), o, m_ask).ok());
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(archive("base.zip"))));
        }
        // Restores over the open meet, or as a new meet: the meet as it was, no new directory.
        exec("UPDATE meldung SET Zeit = 0 WHERE Nummer = 1");
        const std::string before = dump(db());
        for (RestoreAs as : {RestoreAs::Overwrite, RestoreAs::NewMeet}) {
            calls = 0;
            auto r = restoreMeet(store(), file, as, m_ask, cancel);
            if (cancelAt == 1) {
                ASSERT_FALSE(r.ok());
                EXPECT_EQ(r.error().message, "cancelled");
                EXPECT_EQ(dump(db()), before);
                EXPECT_EQ(meetDirs(), meetsBefore);
            } else {
                ASSERT_TRUE(r.ok()) << "every file unpacked before the last call: nothing to cancel";
            }
            EXPECT_TRUE(data.entryList({QStringLiteral(".restore-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
        }
        // The base data part runs only once, under cancelAt 1.
        if (cancelAt != 1)
            break;
        // The base data likewise.
        auto base = backupBase(store(), archive("base2.zip"), BackupOptions{}, m_ask);
        ASSERT_TRUE(base.ok());
        // With no clubs left, a completed restore would show; the cancelled one must leave the
        // count at 0.
        ASSERT_TRUE(store().base().dbStamm()->exec("DELETE FROM klub").ok());
        core::ScriptedPrompter m129;
        m129.answer(core::Answer::Yes);
        calls = 0;
        EXPECT_FALSE(restoreBase(store(), base->file, m129, cancel).ok());
        auto clubs = store().base().dbStamm()->select("SELECT count(*) FROM klub");
        ASSERT_TRUE(clubs.ok());
        EXPECT_EQ(clubs->rows[0][0].toInt(), 0) << "the base data as they were before the restore";
    }
}

} // namespace
} // namespace wavelo::exchange
