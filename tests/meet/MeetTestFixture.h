/*
 * Gives each test its own temporary data directory with the store started, a meet opened and a
 * main-data date saved before the test body runs. Tests then write rows straight into the meet
 * database through exec and addSwimmer and read values back with sqlInt or sqlInts, all on the one
 * store the fixture owns.
 */
#pragma once
// A data directory with the base database and an open meet, through the meet lifecycle, plus
// small helpers that write rows directly.

#include "store/lifecycle/MeetStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace wavelo::meet::test {

class MeetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        m_store = std::make_unique<store::MeetStore>(m_tmp.path().toStdString());
        auto st = m_store->startUp();
        ASSERT_TRUE(st.ok()) << st.error().text();
        auto n = m_store->openMeet(-1);
        ASSERT_TRUE(n.ok()) << n.error().text();
        setMain("edtDatum", "2024-06-01");
    }
    store::MeetStore& store() { return *m_store; }
    store::Database& db() { return *m_store->meet().dbMeeting(); }
    // A failed ASSERT in this helper returns only from the helper, so the calling test keeps
    // running unless it checks HasFatalFailure.
    void setMain(const std::string& key, const std::string& value) {
        store::MainData d = m_store->mainData();
        ASSERT_TRUE(d.set(key, value).ok()) << key;
        ASSERT_TRUE(m_store->saveMainData(d).ok());
    }
    void exec(const std::string& sql, const std::vector<store::Param>& params = {}) {
        auto st = db().exec(sql, params);
        ASSERT_TRUE(st.ok()) << sql << ": " << st.error().text();
    }
    // -999 stands for a failed query or an empty result, so a comparison against a real count or
    // id fails instead of passing quietly.
    std::int64_t sqlInt(const std::string& sql) {
        auto r = db().select(sql);
        return r.ok() && !r->rows.empty() ? r->rows[0][0].toInt() : -999;
    }
    std::vector<std::int64_t> sqlInts(const std::string& sql) {
        std::vector<std::int64_t> out;
        auto r = db().select(sql);
        if (r)
            for (const auto& row : r->rows)
                out.push_back(row[0].toInt());
        return out;
    }
    // A swimmer of the meet register; birth "YYYY-MM-DD".
    void addSwimmer(int id, const std::string& name, int gender, const std::string& birth, bool relay = false,
                    const std::string& club = "SCA") {
        // Individuals get the first name Anna and relays an empty one; the birth text is stored as
        // given, without any check.
        exec("INSERT INTO schwimmer (\"SW-ID\", Name, Vorname, Geschlecht, Birthdate, KlubAbk, IstStaffel) VALUES "
             "(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             {{"", store::Value(id)},
              {"", store::Value(name)},
              {"", store::Value(relay ? "" : "Anna")},
              {"", store::Value(gender)},
              {"", store::Value(birth)},
              {"", store::Value(club)},
              {"", store::Value(relay)}});
    }

    // Declared before m_store, so it is destroyed after it: the store shuts down before its
    // directory is deleted.
    QTemporaryDir m_tmp;
    std::unique_ptr<store::MeetStore> m_store;
};

} // namespace wavelo::meet::test
