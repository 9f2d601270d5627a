#pragma once
// A meet made from a small Lenex text in a temporary data directory, with SQL for the rows a test
// needs beyond it. Shared by the tests of the file exports.

#include "exchange/Lenex.h"
#include "exchange/LenexImport.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace wavelo::testsupport {

class SmallMeetFixture : public ::testing::Test {
protected:
    // Imports `lenex` into a new meet of a fresh data directory and names the meet.
    void makeMeet(const char* lenex, const char* meetName) {
        ASSERT_TRUE(m_tmp.isValid());
        m_store = std::make_unique<store::MeetStore>((m_tmp.path() + "/data").toStdString());
        ASSERT_TRUE(m_store->startUp().ok());
        ASSERT_TRUE(m_store->openMeet(-1).ok());
        exchange::TLenex doc;
        ASSERT_TRUE(doc.loadFromBytes(lenex, "meet.lef")) << ::testing::PrintToString(doc.errors());
        doc.selectCompetition(0);
        exchange::LenexImportOptions o;
        o.createEvents = true;
        o.assignMissingCodes = true;
        auto r = exchange::LenexImport(*m_store).run(doc, o);
        ASSERT_TRUE(r.ok()) << r.error().text();
        setMain("edtBez", meetName);
    }
    void setMain(const char* field, const std::string& value) {
        store::MainData d = m_store->mainData();
        ASSERT_TRUE(d.set(field, value).ok());
        ASSERT_TRUE(m_store->saveMainData(d).ok());
    }
    void exec(const std::string& sql) {
        auto st = m_store->meet().dbMeeting()->exec(sql);
        ASSERT_TRUE(st.ok()) << sql << ": " << st.error().text();
    }
    std::int64_t swId(const std::string& name) {
        auto r = m_store->meet().dbMeeting()->select("SELECT \"SW-ID\" FROM schwimmer WHERE Name = ?1",
                                                     {{"", store::Value(name)}});
        return r.ok() && !r->rows.empty() ? r->rows[0][0].toInt() : -1;
    }
    std::string out(const QString& name) const { return (m_tmp.path() + "/" + name).toStdString(); }
    static std::string readAll(const std::string& path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }

    QTemporaryDir m_tmp;
    std::unique_ptr<store::MeetStore> m_store;
};

} // namespace wavelo::testsupport
