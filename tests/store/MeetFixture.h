/*
 * Gives each test a base database and meet M0001, opened in its own temporary directory. SetUp
 * opens the base first because the meet is constructed over it, and it creates the meet folder
 * before opening the meet.
 */
#pragma once
// A base database and an open meet in a fresh directory, with every table rule attached.

#include "store/data/DmoBase.h"
#include "store/data/DmoMeet.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace wavelo::store::test {

class MeetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_TRUE(m_base.open(dataDir()).ok());
        m_meet = std::make_unique<DmoMeet>(&m_base);
        QDir().mkpath(QString::fromStdString(dataDir() + "/M0001"));
        auto st = m_meet->open(dataDir() + "/M0001");
        ASSERT_TRUE(st.ok()) << st.error().text();
    }
    std::string dataDir() const { return m_tmp.path().toStdString(); }
    DmoMeet& meet() { return *m_meet; }
    DmoBase& base() { return m_base; }
    // Failures read as -1 from count and as -999 from sqlInt, so an error never looks like zero
    // rows.
    std::int64_t count(const char* table) {
        auto n = m_meet->dbMeeting()->recordCount(table);
        return n.ok() ? *n : -1;
    }
    std::int64_t sqlInt(const std::string& sql) {
        auto r = m_meet->dbMeeting()->select(sql);
        return r.ok() && !r->rows.empty() ? r->rows[0][0].toInt() : -999;
    }

    QTemporaryDir m_tmp;
    DmoBase m_base;
    std::unique_ptr<DmoMeet> m_meet;
};

} // namespace wavelo::store::test
