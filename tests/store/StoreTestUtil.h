/*
 * Opens the meet database in a new temporary directory before each test and stops the test at once
 * if either step fails. def() and count() report problems as a failed expectation, an empty
 * definition or -1 instead of aborting.
 */
#pragma once
// Shared bits of the store tests: a fresh directory and a database in it.

#include "store/engine/Database.h"
#include "store/engine/Table.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace wavelo::store::test {

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        auto db = Database::open(dir(), kMeetDbFile);
        ASSERT_TRUE(db.ok()) << db.error().text();
        m_db = std::move(*db);
    }
    std::string dir() const { return m_dir.path().toStdString(); }
    Database& db() { return *m_db; }
    TableDef def(const char* text) {
        auto d = TableDef::fromText(text);
        EXPECT_TRUE(d.ok()) << d.error().text();
        return d.ok() ? *d : TableDef{};
    }
    std::int64_t count(const std::string& table) {
        auto n = m_db->recordCount(table);
        return n.ok() ? *n : -1;
    }

    // Declared before m_db, and members are destroyed in reverse order, so the database closes
    // before the directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
};

} // namespace wavelo::store::test
