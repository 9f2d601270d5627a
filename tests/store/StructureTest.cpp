// Structure check and rebuild: open, compare, restructure with data kept.

#include "StoreTestUtil.h"
#include "store/data/DmoBase.h"
#include "store/data/DmoMeet.h"
#include "store/schema/Schema.h"

#include <QDir>
#include <QFile>

using namespace wavelo::store;
using wavelo::store::test::StoreFixture;

namespace {

// The shape every rebuild aims for: Nummer as the primary key field, then Name and Wert, with a
// secondary index Namen on Name. The index line that starts with a comma and has no name is the
// primary one.
const char* kDef = "Nummer,ftSmallInt,0,J\nName,ftString,20,N\nWert,ftInteger,0,N\n@INDEXES@\n,Nummer\nNamen,Name\n";

// A failing ASSERT inside this void helper only returns from addRow, so the calling test goes on
// after it.
void addRow(Table& t, int nummer, const std::string& name, int wert) {
    ASSERT_TRUE(t.insert().ok());
    t.setInt("Nummer", nummer);
    t.setString("Name", name);
    t.setInt("Wert", wert);
    auto st = t.post();
    ASSERT_TRUE(st.ok()) << st.error().text();
}

} // namespace

class Structure : public StoreFixture {};

// Opening both data modules on an empty directory must create every non-optional meet table, empty
// and in its built-in structure, and every base table. An optional table must appear only when
// openOptional asks for it. Both database files must exist afterwards.
TEST_F(Structure, EmptyDirectoryYieldsEveryTable) {
    DmoBase base;
    ASSERT_TRUE(base.open(dir()).ok());
    DmoMeet meet(&base);
    auto st = meet.open(dir());
    ASSERT_TRUE(st.ok()) << st.error().text();
    for (const auto& spec : schema::meetTables()) {
        if (spec.optional) {
            EXPECT_EQ(meet.table(spec.name), nullptr) << spec.name;
            continue;
        }
        // Non-optional tables are looked up by their component name, while optional ones are
        // checked above by table name.
        Table* t = meet.table(spec.component);
        ASSERT_NE(t, nullptr) << spec.name;
        EXPECT_TRUE(t->isEmpty());
        EXPECT_TRUE(meet.dbMeeting()->structureMatches(spec.name, schema::meetDefinition(spec.name))) << spec.name;
    }
    for (const auto& spec : schema::baseTables())
        EXPECT_TRUE(base.dbStamm()->structureMatches(spec.name, schema::baseDefinition(spec.name))) << spec.name;
    ASSERT_TRUE(meet.openOptional("vmteam").ok());
    EXPECT_NE(meet.table("vmteam"), nullptr);
    EXPECT_TRUE(QFile::exists(m_dir.filePath("meeting.sqlite")));
    EXPECT_TRUE(QFile::exists(m_dir.filePath("base.sqlite")));
}

// Each case stores a table that differs from kDef in one way and puts three rows in it.
// openChecked(kDef) must then spot the difference, rebuild the table to kDef and carry the rows
// over.
TEST_F(Structure, DifferencesThatForceARebuild) {
    struct Case {
        const char* name;
        const char* stored;
        bool keepsName; // the Name column survives
    };
    const Case cases[] = {
        {"field order",
         "Nummer,ftSmallInt,0,J\nWert,ftInteger,0,N\nName,ftString,20,N\n@INDEXES@\n,Nummer\nNamen,Name\n", true},
        {"extra index",
         "Nummer,ftSmallInt,0,J\nName,ftString,20,N\nWert,ftInteger,0,N\n@INDEXES@\n,Nummer\nNamen,Name\nWerte,Wert\n",
         true},
        {"index options",
         "Nummer,ftSmallInt,0,J\nName,ftString,20,N\nWert,ftInteger,0,N\n@INDEXES@\n,Nummer\nNamen,Name,ixUnique\n",
         true},
        {"size", "Nummer,ftSmallInt,0,J\nName,ftString,30,N\nWert,ftInteger,0,N\n@INDEXES@\n,Nummer\nNamen,Name\n",
         true},
        {"required", "Nummer,ftSmallInt,0,J\nName,ftString,20,J\nWert,ftInteger,0,N\n@INDEXES@\n,Nummer\nNamen,Name\n",
         true},
        {"renamed field",
         "Nummer,ftSmallInt,0,J\nTitel,ftString,20,N\nWert,ftInteger,0,N\n@INDEXES@\n,Nummer\nNamen,Titel\n", false},
    };
    const TableDef wanted = def(kDef);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string table = "t";
        // Every case reuses the name t, so the old table is dropped first. On the first pass no t
        // exists yet, and deleteTable must still succeed.
        ASSERT_TRUE(db().deleteTable(table).ok());
        TableDef stored = def(c.stored);
        ASSERT_TRUE(db().createTable(table, stored).ok());
        {
            Table t(db(), table);
            ASSERT_TRUE(t.open().ok());
            for (int i = 1; i <= 3; ++i) {
                ASSERT_TRUE(t.insert().ok());
                t.setInt("Nummer", i);
                // In the renamed case the second stored field is Titel. With no Name column to
                // copy from, Name comes out null after the rebuild.
                t.setString(stored.fields[1].name == "Titel" ? "Titel" : "Name", "n" + std::to_string(i));
                t.setInt("Wert", i * 10);
                ASSERT_TRUE(t.post().ok());
            }
        }
        EXPECT_FALSE(db().structureMatches(table, wanted));
        Table t(db(), table);
        // openChecked compares the stored table with wanted and restructures it before opening.
        // That is why the next checks see a match and still find three rows.
        ASSERT_TRUE(t.openChecked(wanted).ok());
        EXPECT_TRUE(db().structureMatches(table, wanted));
        EXPECT_EQ(count(table), 3);
        ASSERT_TRUE(t.first());
        // The first row in primary order is Nummer 1, whose Wert was 1 * 10 = 10.
        EXPECT_EQ(t.asInt("Wert"), 10);
        EXPECT_EQ(t.isNull("Name"), !c.keepsName);
        if (c.keepsName) {
            EXPECT_EQ(t.asString("Name"), "n1");
        }
        // Only the extra-index case stored a Werte index, and it must be gone once the table has
        // been rebuilt to wanted.
        EXPECT_EQ(db().readDefinition(table)->index("Werte"), nullptr);
        // sqlite_master lists the SQLite indexes that actually exist on t. There must be two, as
        // many as kDef has index lines.
        auto ix = db().select("SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='t'");
        EXPECT_EQ(ix->rows[0][0].toInt(), 2);
    }
}

// A table created from kDef and compared with kDef again must report a match, so opening it never
// triggers a rebuild.
TEST_F(Structure, MatchingTableIsLeftAlone) {
    ASSERT_TRUE(db().createTable("t", def(kDef)).ok());
    auto before = db().select("SELECT sql FROM sqlite_master WHERE name='t'");
    EXPECT_TRUE(db().structureMatches("t", def(kDef)));
    // Field names compare without regard to case.
    TableDef lower = def(kDef);
    // Only the case of the second field's name changes, from Name to name.
    lower.fields[1].name = "name";
    EXPECT_TRUE(db().structureMatches("t", lower));
}

// The strict definition makes Namen unique and case-insensitive, so Müller and MÜLLER collide. Row
// 1 is copied and row 2 is set aside, which gives copied 2 and violations 1. The KeyViolations row
// holds the table name and the rejected record as text.
TEST_F(Structure, KeyViolatorsAreKeptAside) {
    const char* loose =
        "Nummer,ftSmallInt,0,J\nName,ftString,20,N\nWert,ftInteger,0,N\n@INDEXES@\n,Nummer\nNamen,Name\n";
    const char* strict =
        "Nummer,ftSmallInt,0,J\nName,ftString,20,N\nWert,ftInteger,0,N\n@INDEXES@\n,Nummer\nNamen,Name,ixUnique ixCaseInsensitive\n";
    ASSERT_TRUE(db().createTable("t", def(loose)).ok());
    {
        Table t(db(), "t");
        ASSERT_TRUE(t.open().ok());
        addRow(t, 1, "Müller", 1);
        addRow(t, 2, "MÜLLER", 2); // equal to the first one when case is folded
        addRow(t, 3, "Meier", 3);
    }
    auto r = db().restructure("t", def(strict));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->copied, 2);
    EXPECT_EQ(r->violations, 1);
    EXPECT_EQ(count("t"), 2);
    auto kv = db().select("SELECT \"Table\", Record FROM KeyViolations");
    ASSERT_TRUE(kv.ok());
    ASSERT_EQ(kv->rows.size(), 1u);
    EXPECT_EQ(kv->rows[0][0].toText(), "t");
    // The fragment "Nummer":2 shows which of the two colliding rows was set aside.
    EXPECT_NE(kv->rows[0][1].toText().find("\"Nummer\":2"), std::string::npos);
}

// The restructure must fail and leave t as it was: still matching kDef, still holding both rows,
// and with no table named $$t$$ left over.
TEST_F(Structure, FailedRebuildLeavesTheOldTable) {
    ASSERT_TRUE(db().createTable("t", def(kDef)).ok());
    {
        Table t(db(), "t");
        ASSERT_TRUE(t.open().ok());
        addRow(t, 1, "a", 1);
    }
    // Make the copy fail half-way: the target rejects every write.
    ASSERT_TRUE(
        db().exec(
                "CREATE TABLE IF NOT EXISTS KeyViolations (\"Table\" TEXT, \"At\" TEXT, \"Reason\" TEXT, \"Record\" TEXT)")
            .ok());
    // The trigger aborts every insert into KeyViolations. KeyViolations is created first so the
    // trigger has a table to attach to.
    ASSERT_TRUE(
        db().exec(
                "CREATE TRIGGER IF NOT EXISTS stop BEFORE INSERT ON KeyViolations BEGIN SELECT RAISE(ABORT, 'stop'); END")
            .ok());
    {
        Table t(db(), "t");
        ASSERT_TRUE(t.open().ok());
        // Row 2 repeats the name a of row 1. Under the unique Namen index in strict it becomes a
        // key violation, and writing that violation runs into the trigger.
        addRow(t, 2, "a", 2);
    }
    const char* strict =
        "Nummer,ftSmallInt,0,J\nName,ftString,20,N\nWert,ftInteger,0,N\n@INDEXES@\n,Nummer\nNamen,Name,ixUnique\n";
    auto r = db().restructure("t", def(strict));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(db().structureMatches("t", def(kDef)));
    EXPECT_EQ(count("t"), 2);
    EXPECT_FALSE(db().tableExists("$$t$$"));
}

// IDs 1 to 3 are handed out in insert order, and row 3 is then removed. After the rebuild to v2,
// which adds Mehr, row K=2 still has ID 2 and the next insert gets 4. The counter survives both
// the delete and the rebuild.
TEST_F(Structure, AutoIncrementSurvivesRebuildAndDeletes) {
    const char* v1 = "K,ftSmallInt,0,J\nID,ftAutoInc,0,N\n@INDEXES@\n,K\nKey,ID\n";
    const char* v2 = "K,ftSmallInt,0,J\nID,ftAutoInc,0,N\nMehr,ftString,5,N\n@INDEXES@\n,K\nKey,ID\n";
    ASSERT_TRUE(db().createTable("r", def(v1)).ok());
    {
        Table t(db(), "r");
        ASSERT_TRUE(t.open().ok());
        for (int k = 1; k <= 3; ++k) {
            ASSERT_TRUE(t.insert().ok());
            t.setInt("K", k);
            ASSERT_TRUE(t.post().ok());
            EXPECT_EQ(t.asInt("ID"), k);
        }
        // In primary order on K, last() lands on K=3, the row with ID 3.
        ASSERT_TRUE(t.last());
        ASSERT_TRUE(t.remove().ok()); // ID 3 is never given out again
    }
    Table t(db(), "r");
    ASSERT_TRUE(t.openChecked(def(v2)).ok());
    ASSERT_TRUE(t.findKey({2}));
    EXPECT_EQ(t.asInt("ID"), 2);
    ASSERT_TRUE(t.insert().ok());
    t.setInt("K", 9);
    ASSERT_TRUE(t.post().ok());
    EXPECT_EQ(t.asInt("ID"), 4);
}

// a holds Nummer 1 and 2, and b holds Nummer 2. Appending a to b copies Nummer 1 and counts Nummer
// 2 as a key violation, so b ends with 2 rows. After the rename, c keeps that structure and those
// rows. emptyTable clears them, and packTable must still succeed on the empty table.
TEST_F(Structure, TableOpsRenameEmptyAppend) {
    ASSERT_TRUE(db().createTable("a", def(kDef)).ok());
    ASSERT_TRUE(db().createTable("b", def(kDef)).ok());
    {
        Table a(db(), "a"), b(db(), "b");
        ASSERT_TRUE(a.open().ok());
        ASSERT_TRUE(b.open().ok());
        addRow(a, 1, "x", 1);
        addRow(a, 2, "y", 2);
        addRow(b, 2, "other", 5);
    }
    auto r = db().appendTable("a", "b");
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->copied, 1);
    EXPECT_EQ(r->violations, 1);
    EXPECT_EQ(count("b"), 2);
    ASSERT_TRUE(db().renameTable("b", "c").ok());
    EXPECT_FALSE(db().tableExists("b"));
    EXPECT_TRUE(db().structureMatches("c", def(kDef)));
    EXPECT_EQ(count("c"), 2);
    ASSERT_TRUE(db().emptyTable("c").ok());
    EXPECT_EQ(count("c"), 0);
    EXPECT_TRUE(db().packTable("c").ok());
}

// For each unreadable file, a read-only open fails and leaves the file in place. A normal open
// fails with the file name in its error and moves the file to meeting.sqlite.damaged-* with its
// bytes unchanged. The open after that creates a new database.
TEST(DatabaseFile, DamagedOrForeignFileIsKeptAside) {
    struct Case {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        {"text", QByteArray("this is not a database at all, just some text\n").repeated(100)},
        {"truncated header", QByteArray("SQLite format 3\0", 16) + QByteArray(200, '\x7f')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QFile f(dir.filePath("meeting.sqlite"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        auto ro = Database::open(dir.path().toStdString(), kMeetDbFile, Database::Mode::ReadOnly);
        ASSERT_FALSE(ro.ok());
        EXPECT_TRUE(QFile::exists(dir.filePath("meeting.sqlite"))); // read-only never moves it
        auto db = Database::open(dir.path().toStdString(), kMeetDbFile);
        ASSERT_FALSE(db.ok());
        EXPECT_NE(db.error().text().find("meeting.sqlite"), std::string::npos) << db.error().text();
        // The suffix after damaged- may be anything, but exactly one such file must exist.
        const QStringList aside = QDir(dir.path()).entryList({"meeting.sqlite.damaged-*"});
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dir.filePath(aside[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.content);
        // The next open starts a fresh database.
        EXPECT_TRUE(Database::open(dir.path().toStdString(), kMeetDbFile).ok());
    }
}

// A valid SQLite file that carries another application id and its own table must be refused, not
// reused or replaced.
TEST(DatabaseFile, ForeignSqliteFileIsNotTakenOver) {
    QTemporaryDir dir;
    {
        auto db = Database::open(dir.path().toStdString(), "other.sqlite");
        ASSERT_TRUE(db.ok());
    }
    // A database of another program: tables, but no mark of ours.
    QFile::remove(dir.filePath("meeting.sqlite"));
    {
        // meeting.sqlite was removed just before, so this open starts a new file that the next two
        // statements turn into another program's database.
        auto other = Database::open(dir.path().toStdString(), "meeting.sqlite");
        ASSERT_TRUE(other.ok());
        // Writes a nonzero application id into the SQLite header. The later open of the meet
        // database file must reject that mark as not its own.
        ASSERT_TRUE((*other)->exec("PRAGMA application_id=12345").ok());
        ASSERT_TRUE((*other)->exec("CREATE TABLE notes(x)").ok());
    }
    auto db = Database::open(dir.path().toStdString(), kMeetDbFile);
    ASSERT_FALSE(db.ok());
    EXPECT_NE(db.error().message.find("not a Wavelo database"), std::string::npos);
}
