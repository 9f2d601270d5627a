// The cursor: order, stability while editing, finding, ranges, filters, links, posting rules.

#include "StoreTestUtil.h"
#include "store/engine/FilterExpr.h"
#include "store/schema/Schema.h"

#include <QString>
#include <set>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wavelo::store;
using wavelo::store::test::StoreFixture;

namespace {

// One entry row: swimmer, event number, heat and lane.
struct Entry {
    int sw, nummer, lauf, bahn;
};

// Creates meldung from the built-in schema and keeps one open cursor on it. meld is a member of
// the derived class, so it is destroyed before the base fixture's m_db.
class Cursor : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        ASSERT_TRUE(db().createTable("meldung", schema::meetDefinition("meldung")).ok());
        meld = std::make_unique<Table>(db(), "meldung");
        ASSERT_TRUE(meld->open().ok());
    }
    // Also sets RecType 99 and KatCode 0, because post rejects a null KatCode.
    void add(const Entry& e) {
        ASSERT_TRUE(meld->insert().ok());
        meld->setInt("SW-ID", e.sw);
        meld->setInt("Nummer", e.nummer);
        meld->setInt("RecType", 99);
        meld->setInt("KatCode", 0);
        meld->setInt("Lauf", e.lauf);
        meld->setInt("Bahn", e.bahn);
        auto st = meld->post();
        ASSERT_TRUE(st.ok()) << st.error().text();
    }
    // Walks from first() to eof() in the active index and range and collects one integer field per
    // row. The cursor is left past the last row.
    std::vector<int> walk(Table& t, const char* field = "SW-ID") {
        std::vector<int> out;
        for (t.first(); !t.eof(); t.next())
            out.push_back(t.asInt(field));
        return out;
    }
    std::unique_ptr<Table> meld;
};

} // namespace

// The four entries with lane 4 tie on every Startliste field, Nummer, RecType, Lauf and Bahn. Ties
// fall back to SW-ID order, giving 1, 3, 7, 9 after entry 5 in lane 2.
TEST_F(Cursor, EqualSecondaryKeysFollowThePrimaryKey) {
    for (int sw : {7, 3, 9, 1})
        add({sw, 1, 1, 4}); // same event, heat and lane
    add({5, 1, 1, 2});
    ASSERT_TRUE(meld->setIndex("Startliste").ok());
    EXPECT_EQ(walk(*meld), (std::vector<int>{5, 1, 3, 7, 9}));
}

// Each edit raises Lauf to 2 and mirrors Bahn to 100 - sw, which moves the row behind all
// unvisited rows in Startliste order. The walk must still visit every row once and in the old
// order. After a fresh first(), row 20 with Bahn 80 comes first.
TEST_F(Cursor, WalkingWhileEditingTheKeyVisitsEachRowOnce) {
    for (int sw = 1; sw <= 20; ++sw)
        add({sw, 1, 1, sw});
    ASSERT_TRUE(meld->setIndex("Startliste").ok());
    std::vector<int> seen;
    // Each row moves to the end of the index order while the walk goes on.
    for (meld->first(); !meld->eof(); meld->next()) {
        seen.push_back(meld->asInt("SW-ID"));
        ASSERT_TRUE(meld->edit().ok());
        meld->setInt("Lauf", meld->asInt("Lauf") + 1);
        meld->setInt("Bahn", 100 - meld->asInt("Bahn"));
        ASSERT_TRUE(meld->post().ok());
    }
    std::vector<int> expected;
    for (int sw = 1; sw <= 20; ++sw)
        expected.push_back(sw);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(walk(*meld, "Bahn").front(), 80); // new order after first()
}

// remove() leaves the cursor on the following row, so the loop advances only when it keeps a row.
// Removing the even rows and 9 keeps 1, 3, 5, 7.
TEST_F(Cursor, DeletingWhileWalking) {
    for (int sw = 1; sw <= 10; ++sw)
        add({sw, 1, 1, sw});
    std::vector<int> kept;
    meld->first();
    while (!meld->eof()) {
        if (meld->asInt("SW-ID") % 2 == 0 || meld->asInt("SW-ID") == 9) {
            ASSERT_TRUE(meld->remove().ok());
        } else {
            kept.push_back(meld->asInt("SW-ID"));
            meld->next();
        }
    }
    EXPECT_EQ(kept, (std::vector<int>{1, 3, 5, 7}));
    EXPECT_EQ(walk(*meld), (std::vector<int>{1, 3, 5, 7}));
}

// Every visited row whose SW-ID ends in 0 adds a row with SW-ID + 1. The visits cap ends the loop
// if the cursor kept coming back, instead of letting it hang.
TEST_F(Cursor, InsertWhileWalkingIsNotVisitedAgain) {
    for (int sw = 1; sw <= 3; ++sw)
        add({sw * 10, 1, 1, sw});
    int visits = 0;
    for (meld->first(); !meld->eof() && visits < 100; meld->next()) {
        ++visits;
        const int sw = meld->asInt("SW-ID");
        if (sw % 10 == 0)
            add({sw + 1, 1, 1, 0});
    }
    EXPECT_EQ(visits, 3); // the cursor stands on each new row, next() goes on past it
    EXPECT_EQ(meld->recordCount(), 6);
}

// A second cursor, resting on row 1, must see changes made through meld. Its next() skips the
// removed SW-ID 2 and reads the new Bahn of SW-ID 3.
TEST_F(Cursor, SecondCursorSeesPostsAndDeletedRowsAreSkipped) {
    for (int sw = 1; sw <= 4; ++sw)
        add({sw, 1, 1, sw});
    Table other(db(), "meldung");
    ASSERT_TRUE(other.open().ok());
    ASSERT_TRUE(other.first());
    ASSERT_TRUE(meld->findKey({2}));
    ASSERT_TRUE(meld->remove().ok());
    ASSERT_TRUE(meld->findKey({3}));
    ASSERT_TRUE(meld->edit().ok());
    meld->setInt("Bahn", 8);
    ASSERT_TRUE(meld->post().ok());
    ASSERT_TRUE(other.next());
    EXPECT_EQ(other.asInt("SW-ID"), 3);
    EXPECT_EQ(other.asInt("Bahn"), 8);
}

// Each case sets one value that post must reject. The error must name the table and the field, and
// the same error must reach onPostError. Rang, set in the same edit, must not reach the table.
TEST_F(Cursor, PostRejectsBadValuesWithoutWriting) {
    add({1, 1, 1, 1});
    struct Case {
        const char* field;
        Value value;
        const char* fragment;
    };
    const Case cases[] = {
        {"Lauf", Value(40000), "field Lauf"},
        {"Bahn", Value(-32769), "field Bahn"},
        {"RiZeit", Value(std::int64_t{1} << 40), "field RiZeit"},
        {"KatCode", Value(), "field KatCode"},
        {"Lauf", Value("abc"), "field Lauf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(meld->first());
        ASSERT_TRUE(meld->edit().ok());
        meld->setInt("Rang", 5);
        meld->setValue(c.field, c.value);
        wavelo::Error seen;
        // The hook is set before post, so the test can compare what it received with the returned
        // status.
        meld->onPostError = [&](Table&, const wavelo::Error& e) { seen = e; };
        auto st = meld->post();
        ASSERT_FALSE(st.ok());
        EXPECT_NE(st.error().text().find("table meldung"), std::string::npos) << st.error().text();
        EXPECT_NE(st.error().text().find(c.fragment), std::string::npos) << st.error().text();
        EXPECT_EQ(seen.text(), st.error().text());
        meld->cancel();
        auto row = db().select("SELECT Rang FROM meldung");
        EXPECT_TRUE(row->rows[0][0].isNull()); // nothing half-written
    }
    // Strings count characters, not bytes.
    ASSERT_TRUE(db().createTable("k", TableDef::fromText("K,ftString,3,J\n@INDEXES@\n,K\n").value()).ok());
    // äöü takes six bytes in UTF-8 but is three characters, so it fits size 3, while abcd has four
    // and fails.
    Table k(db(), "k");
    ASSERT_TRUE(k.open().ok());
    ASSERT_TRUE(k.insert().ok());
    k.setString("K", "äöü");
    EXPECT_TRUE(k.post().ok());
    ASSERT_TRUE(k.insert().ok());
    k.setString("K", "abcd");
    auto st = k.post();
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().text().find("field K"), std::string::npos);
    k.cancel();
    EXPECT_EQ(count("k"), 1);
}

// Repeating SW-ID, Nummer, RecType and KatCode from the first row makes post fail with a key
// violation. The cursor stays in Insert state, so the row can still be corrected or cancelled.
TEST_F(Cursor, KeyViolationOnPost) {
    add({1, 1, 1, 1});
    ASSERT_TRUE(meld->insert().ok());
    for (const char* f : {"SW-ID", "Nummer", "KatCode"})
        meld->setInt(f, f[0] == 'K' ? 0 : 1);
    meld->setInt("RecType", 99);
    auto st = meld->post();
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().message.find("key violation"), std::string::npos);
    EXPECT_EQ(meld->state(), Table::State::Insert);
    meld->cancel();
    EXPECT_EQ(count("meldung"), 1);
}

// SW-ID 1 to 4 go to event 1 and 5 to 9 to event 2, with Lauf = sw % 3 + 1 and Bahn = sw. In event
// 2, heat 1 holds 6 and 9, heat 2 holds 7, and heat 3 holds 5 and 8.
TEST_F(Cursor, FindLocateLookupAndRanges) {
    for (int sw = 1; sw <= 9; ++sw)
        add({sw, sw <= 4 ? 1 : 2, (sw % 3) + 1, sw});
    ASSERT_TRUE(meld->setIndex("Startliste").ok());
    // A partial key of Nummer, RecType and Lauf finds the first match in index order: 6 comes
    // before 9 because Bahn 6 < 9.
    ASSERT_TRUE(meld->findKey({2, 99, 1}));
    EXPECT_EQ(meld->asInt("SW-ID"), 6);
    EXPECT_TRUE(meld->next());
    EXPECT_EQ(meld->asInt("SW-ID"), 9);
    EXPECT_FALSE(meld->findKey({3}));
    // locate searches by any fields, here Lauf 3 with Bahn 5, which is SW-ID 5.
    ASSERT_TRUE(meld->locate("Lauf;Bahn", {3, 5}));
    EXPECT_EQ(meld->asInt("SW-ID"), 5);
    // lookup returns the listed fields of the matching row without moving the cursor. For SW-ID 7
    // these are Nummer 2 and Bahn 7.
    auto l = meld->lookup("SW-ID", {7}, "Nummer;Bahn");
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ((*l)[1].toInt(), 7);
    EXPECT_EQ(meld->asInt("SW-ID"), 5); // lookup does not move
    // A range on the first index field keeps event 1. In Startliste order that is 3 from heat 1,
    // then 1 and 4 from heat 2 ordered by Bahn, then 2 from heat 3.
    ASSERT_TRUE(meld->setRange({1}, {1}).ok());
    EXPECT_EQ(walk(*meld), (std::vector<int>{3, 1, 4, 2}));
    EXPECT_EQ(meld->recordCount(), 4);
    // Bounds on three fields select heats 2 to 3 of event 2: 7, then 5 and 8 by Bahn.
    ASSERT_TRUE(meld->setRange({2, 99, 2}, {2, 99, 3}).ok());
    EXPECT_EQ(walk(*meld), (std::vector<int>{7, 5, 8}));
    meld->cancelRange();
    EXPECT_EQ(meld->recordCount(), 9);
    // Event 1, heat 3 holds only SW-ID 2, so the search lands there.
    ASSERT_TRUE(meld->findNearest({1, 99, 3}));
    EXPECT_EQ(meld->asInt("SW-ID"), 2);
    // The three fields are the leading fields of Startliste, so it becomes active. Bahn alone
    // begins no index and is refused.
    EXPECT_TRUE(meld->setIndexFields("Nummer;RecType;Lauf").ok());
    EXPECT_EQ(meld->activeIndex().name, "Startliste");
    EXPECT_FALSE(meld->setIndexFields("Bahn").ok());
    // A bookmark taken on SW-ID 2 brings the cursor back there after first() moved it away.
    const Bookmark b = meld->bookmark();
    meld->first();
    ASSERT_TRUE(meld->gotoBookmark(b));
    EXPECT_EQ(meld->asInt("SW-ID"), 2);
}

// Namen ignores case and sorts the umlaut names after every plain letter, so zeller comes before
// Äbi. Äbi and ÄBI tie and follow SW-ID, 2 then 5. findKey and locate match in any case. The last
// locate finds zeller from its leading part ze only because of its extra flag.
TEST_F(Cursor, CaseInsensitiveIndexFoldsUmlauts) {
    ASSERT_TRUE(db().createTable("schwimmer", schema::meetDefinition("schwimmer")).ok());
    Table s(db(), "schwimmer");
    ASSERT_TRUE(s.open().ok());
    const char* names[] = {"zeller", "Äbi", "ärni", "Abt", "ÄBI"};
    int id = 0;
    for (const char* n : names) {
        ASSERT_TRUE(s.insert().ok());
        s.setInt("SW-ID", ++id);
        s.setString("Name", std::string(n));
        ASSERT_TRUE(s.post().ok());
    }
    ASSERT_TRUE(s.setIndex("Namen").ok());
    std::vector<std::string> order;
    for (s.first(); !s.eof(); s.next())
        order.push_back(s.asString("Name"));
    EXPECT_EQ(order, (std::vector<std::string>{"Abt", "zeller", "Äbi", "ÄBI", "ärni"}));
    ASSERT_TRUE(s.findKey({"äbi"}));
    EXPECT_EQ(s.asInt("SW-ID"), 2);
    ASSERT_TRUE(s.locate("Name", {"ÄRNI"}, true));
    EXPECT_EQ(s.asInt("SW-ID"), 3);
    EXPECT_TRUE(s.locate("Name", {"ze"}, true, true));
}

// Indexes written by earlier versions were ordered by Qt's case-insensitive comparison; the
// collation must order every pair the same way or those indexes stop finding rows.
TEST_F(Cursor, CaseInsensitiveOrderIsQtsOrder) {
    // The list mixes sharp s and its capital, medial and final sigma, dotted and dotless i,
    // Cyrillic, combining marks and raw escaped byte sequences. Every ordered pair is compared,
    // both directions included.
    const std::vector<std::string> texts{"",
                                         "a",
                                         "A",
                                         "ab",
                                         "aB",
                                         "abc",
                                         "Zeller",
                                         "zeller",
                                         "Äbi",
                                         "ÄBI",
                                         "äbi",
                                         "ärni",
                                         "Abt",
                                         "Straße",
                                         "STRASSE",
                                         "strasse",
                                         "ß",
                                         "ẞ",
                                         "Σίσυφος",
                                         "ΣΊΣΥΦΟΣ",
                                         "σ",
                                         "ς",
                                         "Ωmega",
                                         "Жанна",
                                         "жанна",
                                         "İstanbul",
                                         "istanbul",
                                         "ı",
                                         "I",
                                         "Øster",
                                         "øster",
                                         "Ångström",
                                         "ÅNGSTRÖM",
                                         "µ",
                                         "Μ",
                                         "é",
                                         "E\xcc\x81",
                                         "\xf0\x90\x90\x80", // Deseret capital
                                         "\xf0\x90\x90\xa8", // its small letter
                                         "\xf0\x9f\x98\x80",
                                         "\xef\xbf\xbf",
                                         "a\xf0\x90\x90\x80"
                                         "b",
                                         "\xff",
                                         "a\xc3",
                                         "\xc3\x28",
                                         "\xed\xa0\x80",
                                         "\xc0\xaf",
                                         "Z\xff"};
    sqlite3_stmt* st = nullptr;
    // The query maps the WNOCASE comparison to 0, -1 or 1 so it can be set against the sign of
    // QString::compare.
    ASSERT_EQ(sqlite3_prepare_v2(db().handle(),
                                 "SELECT CASE WHEN ?1 = ?2 COLLATE WNOCASE THEN 0 WHEN ?1 < ?2 COLLATE WNOCASE THEN -1 "
                                 "ELSE 1 END",
                                 -1, &st, nullptr),
              SQLITE_OK);
    for (const auto& a : texts) {
        for (const auto& b : texts) {
            // SQLITE_STATIC is enough because a and b outlive the step and the reset that follows.
            sqlite3_bind_text(st, 1, a.data(), static_cast<int>(a.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, b.data(), static_cast<int>(b.size()), SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            const int ours = sqlite3_column_int(st, 0);
            // reset makes the same prepared statement reusable for the next pair, and the next
            // binds replace the old values.
            sqlite3_reset(st);
            // fromStdString decodes the bytes as UTF-8, so Qt compares the same byte strings the
            // collation was given.
            const int qt = QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive);
            EXPECT_EQ(ours, qt < 0 ? -1 : qt > 0 ? 1 : 0) << "\"" << a << "\" vs \"" << b << "\"";
        }
    }
    sqlite3_finalize(st);
}

// Swimmer 1 is a relay, 2 and 4 are not, and 3 has IstStaffel null; only 2 has Geschlecht 1. The
// cases show that a null flag matches neither IstStaffel nor not IstStaffel, only is null.
TEST_F(Cursor, FilterExpressionsAndCallbacks) {
    ASSERT_TRUE(db().createTable("schwimmer", schema::meetDefinition("schwimmer")).ok());
    Table s(db(), "schwimmer");
    ASSERT_TRUE(s.open().ok());
    struct Row {
        int id;
        std::optional<bool> relay;
        int gender;
    };
    for (const Row& r : {Row{1, true, 0}, Row{2, false, 1}, Row{3, std::nullopt, 0}, Row{4, false, 0}}) {
        ASSERT_TRUE(s.insert().ok());
        s.setInt("SW-ID", r.id);
        if (r.relay)
            s.setBool("IstStaffel", *r.relay);
        s.setInt("Geschlecht", r.gender);
        ASSERT_TRUE(s.post().ok());
    }
    struct Case {
        const char* filter;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"IstStaffel", {1}},
        {"not IstStaffel", {2, 4}},
        {"not IstStaffel and (Geschlecht = 0)", {4}},
        {"not IstStaffel or IstStaffel is null", {2, 3, 4}},
        {"IstStaffel and not IstStaffel is null", {1}},
        {"Geschlecht <> 0", {2}},
        {"(Geschlecht > -2)", {1, 2, 3, 4}},
    };
    // The switch applies to the text filter and to the callback alike. With it off, all four rows
    // show again.
    s.setFiltered(true);
    for (const auto& c : cases) {
        ASSERT_TRUE(s.setFilter(c.filter).ok()) << c.filter;
        EXPECT_EQ(walk(s), c.ids) << c.filter;
    }
    ASSERT_TRUE(s.setFilter("").ok());
    s.setFilterCallback([](const Table& t) { return t.asInt("SW-ID") % 2 == 1; });
    EXPECT_EQ(walk(s), (std::vector<int>{1, 3}));
    s.setFiltered(false);
    EXPECT_EQ(walk(s).size(), 4u);
    // setFilter must refuse each of these texts, including one that tries to append a second
    // statement.
    for (const char* bad : {"Lauf > 1", "IstStaffel and", "Geschlecht = ", "Name; drop table x", "Geschlecht"}) {
        auto st = s.setFilter(bad);
        EXPECT_FALSE(st.ok()) << bad;
    }
    // Field names in a filter are checked; text literals are bound, never pasted.
    auto cond = filterToSql("Name = 'x'' or 1=1 --'", schema::meetDefinition("schwimmer"));
    // The doubled quote keeps the rest of the literal as one string, so 1=1 may appear only in a
    // bound value, never in the generated SQL.
    EXPECT_FALSE(cond.ok() && cond->sql.find("1=1") != std::string::npos);
}

// meld follows renn through Nummer: each move of renn narrows meld to that event's entries, and an
// insert under event 3 takes Nummer 3 from the master. onCalcFields computes Doppelt for each row
// as SW-ID * 2.
TEST_F(Cursor, MasterDetailAndCalculatedFields) {
    ASSERT_TRUE(db().createTable("rennen", schema::meetDefinition("rennen")).ok());
    Table renn(db(), "rennen");
    ASSERT_TRUE(renn.open().ok());
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(renn.insert().ok());
        renn.setInt("Nummer", n);
        ASSERT_TRUE(renn.post().ok());
    }
    add({1, 1, 1, 1});
    add({2, 1, 1, 2});
    add({3, 2, 1, 1});
    ASSERT_TRUE(meld->setMasterLink(&renn, "Nummer", "Nummer").ok());
    meld->addCalculatedField("Doppelt", FieldType::Integer);
    meld->onCalcFields = [](Table& t) { t.setValue("Doppelt", Value(t.asInt("SW-ID") * 2)); };
    renn.first();
    EXPECT_EQ(walk(*meld), (std::vector<int>{1, 2}));
    EXPECT_EQ(walk(*meld, "Doppelt"), (std::vector<int>{2, 4}));
    renn.next();
    EXPECT_EQ(walk(*meld), (std::vector<int>{3}));
    renn.next();
    EXPECT_TRUE(meld->isEmpty());
    ASSERT_TRUE(meld->insert().ok()); // the link fields come from the master
    meld->setInt("SW-ID", 4);
    meld->setInt("RecType", 99);
    meld->setInt("KatCode", 0);
    ASSERT_TRUE(meld->post().ok());
    EXPECT_EQ(meld->asInt("Nummer"), 3);
    // The display callback replaces the stored text. The new entry left Bahn null, so it shows -.
    meld->setDisplayText("Bahn", [](const Table& t) { return t.isNull("Bahn") ? "-" : t.asString("Bahn"); });
    EXPECT_EQ(meld->displayText("Bahn"), "-");
}

// beforeDelete returns an error for rows with Lauf above 0, which stops remove without deleting
// and without calling afterDelete. onNewRecord gives the second row Lauf -1, so its remove goes
// through and afterDelete runs once.
TEST_F(Cursor, HooksCanStopAnOperation) {
    add({1, 1, 1, 1});
    int after = 0;
    meld->beforeDelete = [](Table& t) -> wavelo::Status {
        if (t.asInt("Lauf") > 0)
            return wavelo::makeError("seeded entries stay");
        return {};
    };
    meld->afterDelete = [&](Table&) { ++after; };
    meld->onNewRecord = [](Table& t) {
        t.setInt("RecType", 99);
        t.setInt("KatCode", 0);
        t.setInt("Lauf", -1);
    };
    ASSERT_TRUE(meld->first());
    EXPECT_FALSE(meld->remove().ok());
    EXPECT_EQ(count("meldung"), 1);
    ASSERT_TRUE(meld->insert().ok());
    meld->setInt("SW-ID", 2);
    meld->setInt("Nummer", 1);
    ASSERT_TRUE(meld->post().ok());
    EXPECT_EQ(meld->asInt("Lauf"), -1);
    EXPECT_TRUE(meld->remove().ok());
    EXPECT_EQ(after, 1);
}

// With cached updates, posts stay in the cursor: the table has 0 rows while the cursor shows 2.
// applyUpdates writes both rows. The later edit and delete are dropped by cancelUpdates, so the
// table keeps 2 rows and A1 keeps its name.
TEST_F(Cursor, CachedUpdatesApplyOrCancel) {
    ASSERT_TRUE(db().createTable("adressen", schema::meetDefinition("adressen")).ok());
    Table adr(db(), "adressen");
    ASSERT_TRUE(adr.open().ok());
    adr.setCachedUpdates(true);
    for (int id = 1; id <= 2; ++id) {
        ASSERT_TRUE(adr.insert().ok());
        adr.setInt("AD-ID", id);
        adr.setString("Name", "A" + std::to_string(id));
        ASSERT_TRUE(adr.post().ok());
    }
    EXPECT_EQ(count("adressen"), 0);
    EXPECT_EQ(adr.recordCount(), 2);
    EXPECT_EQ(walk(adr, "AD-ID"), (std::vector<int>{1, 2}));
    ASSERT_TRUE(adr.applyUpdates().ok());
    EXPECT_EQ(count("adressen"), 2);
    ASSERT_TRUE(adr.first());
    ASSERT_TRUE(adr.edit().ok());
    adr.setString("Name", "changed");
    ASSERT_TRUE(adr.post().ok());
    adr.last();
    ASSERT_TRUE(adr.remove().ok());
    adr.cancelUpdates();
    EXPECT_EQ(count("adressen"), 2);
    ASSERT_TRUE(adr.first());
    EXPECT_EQ(adr.asString("Name"), "A1");
}

// A commit on the inner transaction does not keep its row once the outer one ends without commit.
TEST_F(Cursor, TransactionRollsBackAsAWhole) {
    {
        Transaction tx(db());
        add({1, 1, 1, 1});
        {
            Transaction inner(db());
            add({2, 1, 1, 2});
            ASSERT_TRUE(inner.commit().ok());
        }
        // no commit: both rows go
    }
    EXPECT_EQ(count("meldung"), 0);
    {
        Transaction tx(db());
        add({3, 1, 1, 1});
        ASSERT_TRUE(tx.commit().ok());
    }
    EXPECT_EQ(count("meldung"), 1);
}

// A child process posts 200 rows, signals over the pipe and is then killed with SIGKILL without
// closing the database. The parent reopens the file, which must still hold all 200 rows.
TEST_F(Cursor, PostedRowsSurviveAKilledProcess) {
    const std::string path = dir();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves only through _exit on failure, so no gtest teardown or static destructors
    // run in the forked copy.
    if (pid == 0) {
        close(fds[0]);
        auto cdb = Database::open(path, kMeetDbFile);
        if (!cdb)
            _exit(1);
        // meldung already exists because the parent's SetUp created it before the fork.
        Table t(**cdb, "meldung");
        if (!t.open())
            _exit(1);
        for (int sw = 1; sw <= 200; ++sw) {
            t.insert();
            t.setInt("SW-ID", sw);
            t.setInt("Nummer", 1);
            t.setInt("RecType", 99);
            t.setInt("KatCode", 0);
            if (!t.post())
                _exit(1);
        }
        char done = 'x';
        if (write(fds[1], &done, 1) != 1)
            _exit(1);
        for (;;)
            pause(); // killed here, without closing anything
    }
    close(fds[1]);
    char c = 0;
    // Blocks until the child has posted every row, so the kill cannot interrupt a post.
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    // The parent's cursor and database are released first, so the count comes from a fresh open of
    // the file.
    meld.reset();
    m_db.reset();
    auto again = Database::open(path, kMeetDbFile);
    ASSERT_TRUE(again.ok()) << again.error().text();
    EXPECT_EQ(*(*again)->recordCount("meldung"), 200);
}

// select binds positional values by order when their names are empty, and named ones such as
// :PNummer by name. A write statement, a second statement after a semicolon and a missing
// parameter must each fail, and meldung keeps its 3 rows.
TEST_F(Cursor, ReadOnlyQueries) {
    add({5, 3, 1, 1});
    add({6, 3, 2, 1});
    add({7, 3, -2, 1});
    auto heats = db().select(schema::kQueryHeatsFrom, {{"", Value(1)}, {"", Value(3)}});
    ASSERT_TRUE(heats.ok()) << heats.error().text();
    EXPECT_EQ(heats->rows.size(), 2u);
    auto maxHeat = db().select(schema::kQueryMaxHeat, {{":PNummer", Value(3)}});
    ASSERT_TRUE(maxHeat.ok());
    // The highest heat of event 3 is 2; the entry with heat -2 does not lower or raise it.
    EXPECT_EQ(maxHeat->rows[0][0].toInt(), 2);
    auto events = db().select(schema::kQuerySwimmerEvents, {{":PSWID", Value(7)}});
    ASSERT_TRUE(events.ok());
    EXPECT_TRUE(events->rows.empty());
    // rekord is created first so that kQueryRecordTypes has its table.
    ASSERT_TRUE(db().createTable("rekord", schema::meetDefinition("rekord")).ok());
    EXPECT_TRUE(db().select(schema::kQueryRecordTypes).ok());
    EXPECT_FALSE(db().select("DELETE FROM meldung").ok());
    EXPECT_FALSE(db().select("SELECT 1; DELETE FROM meldung").ok());
    EXPECT_FALSE(db().select(schema::kQueryMaxHeat).ok()); // parameter missing
    EXPECT_EQ(count("meldung"), 3);
}
