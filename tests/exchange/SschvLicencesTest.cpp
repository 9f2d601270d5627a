#include "exchange/SschvLicences.h"

#include "exchange/SafeZip.h"
#include "exchange/SschvLicenceDownload.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <map>

using namespace wavelo;
using namespace wavelo::exchange;

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return a ? *a : *QCoreApplication::instance();
}

const char* const kClubHeader = "VEREIN;SPORT_SWISS_SW;VEREINSNAME;POSTFACH;STRASSE;STRASSE2;LAND;PLZ;ORT;TELEFON;"
                                "AUSWEICHTEL;TELEFAX;EMAIL\r\n";
const char* const kLicenceHeader = "LIZENZNR;SW_LIZDATUM;NACHNAME;VORNAME;GESCHLECHT;GEBURTSDATUM;NATION;VEREIN\r\n";

// A long name with a street address, a club known before with a post-box, and lines that are not
// taken: a German region, not a swimming club, no club code.
std::string clubsText() {
    return std::string(kClubHeader) +
           "sschv.ros.sg.scsg;1;Schwimmclub St. Gallen und Umgebung;;Musterstrasse 1;c/o Hans Muster;CH;9000;"
           "St. Gallen;071 111 11 11;079 222 22 22;071 333 33 33;info@scsg.example\r\n"
           "SSCHV.RZO.ZH.SVZ;1;Schwimmverein Zürich;Postfach 123;Bahnhofstrasse 1;;;8000;Zürich;;;;\r\n"
           "DSV.NRW.NW.SVA;1;SV Aachen;;;;;;;;;;\r\n"
           "SSCHV.RNW.BS.WBB;0;Wasserball Basel;;;;;;;;;;\r\n"
           "SSCHV.ROS.SG.;1;Ohne Code;;;;;;;;;;\r\n";
}

// The year of the licences is fixed at 2026 by the tests: 1001 new, 1002 of last year, 1003 of next
// year, 1004 known before, 1005 without a readable year.
std::string licencesText() {
    return std::string(kLicenceHeader) + "1001;01.01.2026;Muster;Anna;W;15.03.2008;SUI;SSCHV.ROS.SG.scsg\r\n" +
           "1002;31.12.2025;Alt;Otto;M;01.01.2000;SUI;SSCHV.ROS.SG.SCSG\r\n" +
           "1003;01.02.2027;Neu;Nino;m;??.??.2001;SUI;SSCHV.RZO.ZH.SVZ\r\n" +
           "1004;05.05.2026;Keller;Lena;W;02.03.2009;SUI;SSCHV.RZO.ZH.SVZ\r\n" +
           "1005;ohne;Ohne;Jahr;W;02.03.2009;SUI;SSCHV.RZO.ZH.SVZ\r\n";
}

class SschvLicencesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        m_store = std::make_unique<store::MeetStore>((m_tmp.path() + "/data").toStdString());
        ASSERT_TRUE(m_store->startUp().ok());
        // Known before: club SVZ with an address, a swimmer with licence 1004, one without licence.
        exec("INSERT INTO adressen (\"AD-ID\", Name, Strasse, Ort) VALUES (77, 'Alt', 'Altweg 1', 'Altstadt')");
        exec("INSERT INTO klub (KlubAbk, Name60, Name30, Nation, MainAdr) VALUES ('SVZ', 'Alter Name', 'Alt', 'SUI', "
             "77)");
        exec("INSERT INTO schwimmer (\"SW-ID\", Name, Vorname, Geschlecht, KlubAbk, LizNum, IstStaffel) VALUES (1, "
             "'Kellerr', 'Lena', 1, 'SVZ', '1004', 0)");
        exec("INSERT INTO schwimmer (\"SW-ID\", Name, Vorname, Geschlecht, KlubAbk, LizNum, IstStaffel) VALUES (2, "
             "'Ohne', 'Lizenz', 1, 'SVZ', '', 0)");
        m_store->base().tblKlub().refresh();
        m_store->base().tblOrgSwim().refresh();
    }
    void exec(const std::string& sql) {
        auto st = base().exec(sql);
        ASSERT_TRUE(st.ok()) << sql << ": " << st.error().text();
    }
    store::Database& base() { return *m_store->base().dbStamm(); }
    std::vector<std::string> row(const std::string& sql) {
        auto r = base().select(sql);
        std::vector<std::string> out;
        if (r.ok() && !r->rows.empty())
            for (const auto& v : r->rows[0])
                out.push_back(v.toText());
        return out;
    }
    std::int64_t count(const std::string& sql) {
        auto r = base().select(sql);
        return r.ok() && !r->rows.empty() ? r->rows[0][0].toInt() : -1;
    }
    SschvTextTable table(const std::string& text, const char* name) {
        SschvTableKind kind{};
        auto t = readSschvExport(text, name, kind);
        EXPECT_TRUE(t.ok()) << t.error().text();
        return t.ok() ? *t : SschvTextTable{};
    }
    // Everything of the base data a failed import must leave alone.
    std::string snapshot() {
        std::string s;
        for (const char* sql : {"SELECT KlubAbk, Name60, Name30, IFNULL(Region, ''), MainAdr FROM klub ORDER BY 1",
                                "SELECT \"AD-ID\", Name, Strasse, IFNULL(PLZ, '') FROM adressen ORDER BY 1",
                                "SELECT \"SW-ID\", Name, LizNum FROM schwimmer ORDER BY 1"}) {
            auto r = base().select(sql);
            for (const auto& rw : r->rows) {
                for (const auto& v : rw)
                    s += v.toText() + "|";
                s += "\n";
            }
        }
        return s;
    }

    QTemporaryDir m_tmp;
    std::unique_ptr<store::MeetStore> m_store;
};

// Answers GET requests by path: a body, a status, or a body cut off after `cut` bytes while the
// header announces all of it. Remembers the requests.
class LocalServer {
public:
    struct Answer {
        std::string body;
        int status = 200;
        std::size_t cut = std::string::npos;
    };
    explicit LocalServer(std::map<std::string, Answer> answers) : m_answers(std::move(answers)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = m_server.nextPendingConnection();
            auto buffer = std::make_shared<std::string>();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s, buffer] {
                *buffer += s->readAll().toStdString();
                if (buffer->find("\r\n\r\n") == std::string::npos)
                    return;
                requests.push_back(*buffer);
                const std::string line = buffer->substr(0, buffer->find("\r\n"));
                const std::string path = line.substr(4, line.find(' ', 4) - 4);
                const auto it = m_answers.find(path);
                const Answer a = it == m_answers.end() ? Answer{"", 404} : it->second;
                const std::string head = "HTTP/1.1 " + std::to_string(a.status) + (a.status == 200 ? " OK" : " Error") +
                                         "\r\nContent-Type: application/zip\r\nContent-Length: " +
                                         std::to_string(a.status == 200 ? a.body.size() : 0) +
                                         "\r\nConnection: close\r\n\r\n";
                s->write(head.data(), static_cast<qint64>(head.size()));
                if (a.status == 200) {
                    const std::string sent = a.body.substr(0, a.cut);
                    s->write(sent.data(), static_cast<qint64>(sent.size()));
                }
                s->disconnectFromHost();
            });
        });
    }
    std::string address(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_server.serverPort()) + path;
    }
    std::vector<std::string> requests;

private:
    QTcpServer m_server;
    std::map<std::string, Answer> m_answers;
};

std::string zipped(const char* name, const std::string& text) {
    auto z = SafeZip::pack(name, text);
    EXPECT_TRUE(z.ok());
    return z.ok() ? *z : std::string();
}

} // namespace

TEST(SschvLicences, ShortClubNames) {
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Schwimmclub Bern", "Schwimmclub Bern"}, // 30 characters or fewer stay
        {"Schwimmclub St. Gallen und Umgebung", "SC St. Gallen und Umgebung"},
        {"Schwimmklub Kreuzlingen am Bodensee", "SC Kreuzlingen am Bodensee"},
        {"Schwimmverein Limmat Zürich und Umgebung", "SV Limmat Zürich und Umgebung"},
        {"Schwimmteam Region Oberaargau Langenthal", "ST Region Oberaargau Langentha"},
        {"Club de Natation de Lausanne et environs", "CN de Lausanne et environs"},
        {"Cercle des Nageurs de Genève et environs", "CN de Genève et environs"},
        {"Verein für Wassersport und Schwimmen Thun", "Verein für Wassersport und Sch"}, // only cut
    };
    for (const auto& c : cases)
        EXPECT_EQ(sschvShortClubName(c.name), c.expected) << c.name;
}

TEST(SschvLicences, TextTables) {
    // Quotes keep a ';', a ';' at the end of every line is no field, Windows-1252 becomes UTF-8.
    auto t = readSschvTextTable("\xEF\xBB\xBF"
                                "a;b;c;\r\n1;\"x;y\";\" q \"\"z\"\" \";\r\n\r\n2;;3\n",
                                "t.txt");
    ASSERT_TRUE(t.ok()) << t.error().text();
    EXPECT_EQ(t->columns, (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_EQ(t->rows.size(), 2u);
    EXPECT_EQ(t->value(0, "B"), "x;y");
    EXPECT_EQ(t->value(0, "C"), "q \"z\"");
    EXPECT_EQ(t->lines[1], 4);
    auto latin = readSschvTextTable("NAME\nZ\xFCrich\n", "l.txt");
    ASSERT_TRUE(latin.ok());
    EXPECT_EQ(latin->value(0, "NAME"), "Zürich");

    struct Bad {
        const char* text;
        const char* where;
        const char* what;
    } bad[] = {
        {"a;b;c\n1;2\n", "b.txt, line 2", "2 fields"},
        {"a;b\n1;2;3\n", "b.txt, line 2", "3 fields"},
        {"a;b\n1;\"2\n", "b.txt, line 2", "quote"},
        {";;\n1;2;3\n", "b.txt, line 1", "no columns"},
        {"", "b.txt", "empty"},
    };
    for (const auto& b : bad) {
        auto r = readSschvTextTable(b.text, "b.txt");
        ASSERT_FALSE(r.ok()) << b.text;
        EXPECT_EQ(r.error().where, b.where) << b.text;
        EXPECT_NE(r.error().message.find(b.what), std::string::npos) << r.error().message;
    }
}

TEST(SschvLicences, ExportsAreRecognisedByTheirColumnsAndUnpackedSafely) {
    SschvTableKind kind{};
    auto clubs = readSschvExport(zipped("vereinexp.txt", clubsText()), "vereinexp.zip", kind);
    ASSERT_TRUE(clubs.ok()) << clubs.error().text();
    EXPECT_EQ(kind, SschvTableKind::Clubs);
    EXPECT_EQ(clubs->fileName, "vereinexp.zip: vereinexp.txt");
    auto licences = readSschvExport(licencesText(), "lizexp.txt", kind);
    ASSERT_TRUE(licences.ok());
    EXPECT_EQ(kind, SschvTableKind::Licences);

    struct Bad {
        std::string bytes;
        const char* what;
    } bad[] = {
        {zipped("../lizexp.txt", licencesText()), "Unsafe"},
        {zipped("/tmp/lizexp.txt", licencesText()), "Unsafe"},
        {zipped("lizexp.csv", licencesText()), "no .txt"},
        {zipped("vereinexp.txt", clubsText()).substr(0, 60), "zip"}, // broken off
        {"LIZENZNR;NACHNAME\n1;A\n", "SW_LIZDATUM is missing"},
        {"NAME;ORT\nA;B\n", "neither"},
    };
    for (const auto& b : bad) {
        auto r = readSschvExport(b.bytes, "f.zip", kind);
        ASSERT_FALSE(r.ok()) << b.what;
        EXPECT_NE(r.error().text().find(b.what), std::string::npos) << r.error().text();
    }
}

TEST_F(SschvLicencesFixture, ClubsAndCurrentLicencesAreMerged) {
    const SschvTextTable clubs = table(clubsText(), "vereinexp.txt");
    const SschvTextTable licences = table(licencesText(), "lizexp.txt");
    SschvLicenceImportOptions o;
    o.currentYear = 2026;
    std::vector<std::string> status;
    o.progress = [&](const std::string& s) {
        status.push_back(s);
        return true;
    };
    auto r = importSschvLicences(*m_store, &clubs, &licences, o);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->clubsNew, 1);
    EXPECT_EQ(r->clubsUpdated, 1);
    EXPECT_EQ(r->clubsIgnored, 3);
    EXPECT_EQ(r->swimmersNew, 2);
    EXPECT_EQ(r->swimmersUpdated, 1);
    EXPECT_EQ(r->swimmersIgnored, 2);
    EXPECT_EQ(status.front(), "SSCHV Daten: VEREINE");

    // A long name shortened; the street address with its second line as the name.
    EXPECT_EQ(row("SELECT k.Name60, k.Name30, k.Region, k.Nation, a.Name, a.Strasse, a.PLZ, a.State, a.Ort, "
                  "a.TelefonP, a.TelefonG, a.Telefax, a.\"E-Mail\" FROM klub k JOIN adressen a ON a.\"AD-ID\" = "
                  "k.MainAdr WHERE k.KlubAbk = 'SCSG'"),
              (std::vector<std::string>{"Schwimmclub St. Gallen und Umgebung", "SC St. Gallen und Umgebung", "ROS",
                                        "SUI", "c/o Hans Muster", "Musterstrasse 1", "CH-9000", "SG", "St. Gallen",
                                        "071 111 11 11", "079 222 22 22", "071 333 33 33", "info@scsg.example"}));
    // The known club keeps its address record; a post-box address carries the club's short name.
    EXPECT_EQ(row("SELECT k.Name60, k.MainAdr, a.Name, a.Strasse, a.PLZ FROM klub k JOIN adressen a ON "
                  "a.\"AD-ID\" = k.MainAdr WHERE k.KlubAbk = 'SVZ'"),
              (std::vector<std::string>{"Schwimmverein Zürich", "77", "Schwimmverein Zürich", "Postfach 123", "8000"}));
    EXPECT_EQ(count("SELECT count(*) FROM klub WHERE KlubAbk IN ('SVA', 'WBB')"), 0);

    // Licences of this year and later; the earlier year and the unreadable one are left out.
    EXPECT_EQ(row("SELECT Name, Vorname, Geschlecht, Birthdate, Nation, KlubAbk, IstStaffel FROM schwimmer WHERE "
                  "LizNum = '1001'"),
              (std::vector<std::string>{"Muster", "Anna", "1", "2008-03-15", "SUI", "SCSG", "0"}));
    EXPECT_EQ(row("SELECT Geschlecht, Birthdate FROM schwimmer WHERE LizNum = '1003'"),
              (std::vector<std::string>{"0", "2001-01-01"}));
    EXPECT_EQ(count("SELECT count(*) FROM schwimmer WHERE LizNum IN ('1002', '1005')"), 0);
    // The known swimmer is updated in place.
    EXPECT_EQ(row("SELECT \"SW-ID\", Name FROM schwimmer WHERE LizNum = '1004'"),
              (std::vector<std::string>{"1", "Keller"}));
    EXPECT_EQ(count("SELECT count(*) FROM schwimmer"), 4);

    // Again: everything is known.
    auto again = importSschvLicences(*m_store, &clubs, &licences, o);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->clubsNew + again->swimmersNew, 0);
    EXPECT_EQ(count("SELECT count(*) FROM schwimmer"), 4);
}

TEST_F(SschvLicencesFixture, TheOptionEmptiesTheSwimmerRegisterFirst) {
    const SschvTextTable licences = table(licencesText(), "lizexp.txt");
    SschvLicenceImportOptions o;
    o.currentYear = 2026;
    o.clearSwimmers = true;
    auto r = importSschvLicences(*m_store, nullptr, &licences, o);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->swimmersRemoved, 2);
    EXPECT_EQ(r->swimmersNew, 3);
    EXPECT_EQ(count("SELECT count(*) FROM schwimmer WHERE Vorname = 'Lizenz'"), 0);
}

TEST_F(SschvLicencesFixture, AStoppedImportChangesNothing) {
    const SschvTextTable clubs = table(clubsText(), "vereinexp.txt");
    const SschvTextTable licences = table(licencesText(), "lizexp.txt");
    const std::string before = snapshot();
    SschvLicenceImportOptions o;
    o.currentYear = 2026;
    o.clearSwimmers = true;
    // Stopped when the licences begin: the register was emptied and the clubs written by then.
    o.progress = [](const std::string& s) { return s != "SSCHV Daten: LIZENZEN"; };
    auto r = importSschvLicences(*m_store, &clubs, &licences, o);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(snapshot(), before);
    // The cursors see the data as they are again.
    m_store->base().tblOrgSwim().first();
    EXPECT_FALSE(m_store->base().tblOrgSwim().eof());
}

TEST_F(SschvLicencesFixture, DownloadSendsTheCredentialsInTheHeaderOnly) {
    app();
    LocalServer server({{"/vereinexp.zip", {zipped("vereinexp.txt", clubsText())}},
                        {"/lizexp.zip", {zipped("lizexp.txt", licencesText())}}});
    SschvDownloadRequest req;
    req.clubsAddress = server.address("/vereinexp.zip");
    req.licencesAddress = server.address("/lizexp.zip");
    req.user = "club";
    req.password = "s3cret&x";
    std::vector<int> files;
    auto got = downloadSschvLicences(req, [&](int file, std::int64_t, std::int64_t) { files.push_back(file); });
    ASSERT_TRUE(got.ok()) << got.error().text();
    ASSERT_EQ(server.requests.size(), 2u);
    for (const auto& request : server.requests) {
        EXPECT_EQ(request.find("s3cret"), std::string::npos);
        // "club:s3cret&x" in base 64.
        EXPECT_NE(request.find("Authorization: Basic Y2x1YjpzM2NyZXQmeA=="), std::string::npos);
    }
    EXPECT_EQ(server.requests[0].rfind("GET /vereinexp.zip HTTP/1.1", 0), 0u);
    EXPECT_TRUE(!files.empty() && files.back() == 1);
    SschvTableKind kind{};
    auto clubs = readSschvExport(got->clubs, "vereinexp.zip", kind);
    ASSERT_TRUE(clubs.ok()) << clubs.error().text();
    EXPECT_EQ(kind, SschvTableKind::Clubs);
}

TEST_F(SschvLicencesFixture, AFailedDownloadImportsNothing) {
    app();
    const std::string licences = zipped("lizexp.txt", licencesText());
    LocalServer server({{"/vereinexp.zip", {zipped("vereinexp.txt", clubsText())}},
                        {"/cut.zip", {licences, 200, licences.size() / 2}},
                        {"/denied.zip", {"", 403}}});
    struct Case {
        const char* path;
        const char* reason;
    } cases[] = {{"/cut.zip", "broken off"}, {"/denied.zip", "HTTP 403"}, {"/missing.zip", "HTTP 404"}};
    const std::string before = snapshot();
    for (const auto& c : cases) {
        SschvDownloadRequest req;
        req.clubsAddress = server.address("/vereinexp.zip");
        req.licencesAddress = server.address(c.path);
        req.password = "pw-never-shown";
        auto got = downloadSschvLicences(req);
        ASSERT_FALSE(got.ok()) << c.path;
        EXPECT_EQ(got.error().textId, "G140");
        EXPECT_NE(got.error().text().find(c.reason), std::string::npos) << got.error().text();
        EXPECT_EQ(got.error().text().find("pw-never-shown"), std::string::npos);
    }
    EXPECT_EQ(snapshot(), before);
}

TEST(SschvLicenceDownload, OnlyHttpsOrThisMachine) {
    struct Case {
        const char* address;
        bool ok;
    } cases[] = {
        {"https://www.example.org/export/lizexp.zip", true},
        {"https://www.example.org/export?file=lizexp", true}, // the credentials never go into the address
        {"http://127.0.0.1:8080/lizexp.zip", true},
        {"http://localhost/lizexp.zip", true},
        {"http://www.example.org/lizexp.zip", false},
        {"ftp://www.example.org/lizexp.zip", false},
        {"https://user:pw@www.example.org/lizexp.zip", false},
        {"", false},
        {"lizexp.zip", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkSschvAddress(c.address).ok(), c.ok) << c.address;
    // A refused address fails the download before anything is sent.
    app();
    SschvDownloadRequest req;
    req.clubsAddress = "http://www.example.org/vereinexp.zip";
    req.licencesAddress = "https://www.example.org/lizexp.zip";
    auto got = downloadSschvLicences(req);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().textId, "G140");
    EXPECT_NE(got.error().text().find("only https"), std::string::npos);
}
