/*
 * Tests downloading a club registration file over HTTP and importing it into a meet store.
 * LocalServer is a one-port HTTP responder whose Qt signal handlers run inside the
 * QCoreApplication that app() sets up. The download test serves a Lenex file built by
 * registrationFile and checks the exact request line the client sent. It then imports the saved
 * file twice: the first run creates the club and swimmer, and the second finds them. The other
 * tests check which addresses checkRegistrationAddress refuses, and that a failed download reports
 * its status without the password or a file left behind.
 */
#include "exchange/RegistrationService.h"
#include "exchange/Lenex.h"
#include "store/lifecycle/MeetStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace wavelo;
using namespace wavelo::exchange;

namespace {

// Creates one QCoreApplication for the whole test binary, or reuses one that already exists, so
// that Qt sockets and signals have an application to run in. argc and argv are static because
// QCoreApplication keeps references to them for its whole lifetime. The instance is never deleted.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    // When an instance already exists, `a` stays nullptr and the existing instance is returned
    // below instead.
    static QCoreApplication* a = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return a ? *a : *QCoreApplication::instance();
}

// One club with a contact, a registered swimmer, one without a registered group.
std::string registrationFile(const QString& dir) {
    // The tree is saved as a zip container, and the bytes read back from source.lxf in the same
    // folder become the body the server sends. The test later expects the name "Meier" and the
    // first name "Lea" for the swimmer, and here only SHORTNAME carries "Lea".
    auto root = std::make_unique<TLnxObject>(lnx::LENEX);
    root->setText(lnx::VERSION, TLenex::kWriteVersion);
    auto* comp = root->addCollection(lnx::COMPETITIONS)->addItem();
    auto* club = comp->addCollection(lnx::CLUBS)->addItem();
    club->setText(lnx::NAME, "Schwimmclub Registriert");
    club->setText(lnx::SHORTNAME, "SC Registriert");
    club->setText(lnx::CODE, "SCREG");
    club->setText(lnx::NATION, "SUI");
    auto* contact = club->addObject(lnx::CONTACT);
    contact->setText(lnx::NAME, "Muster");
    contact->setText(lnx::FNAME, "Hans");
    contact->setText(lnx::PLACE, "Bern");
    auto* persons = club->addCollection(lnx::PERSONS);
    auto* p = persons->addItem(1);
    p->setText(lnx::NAME, "MEIER");
    p->setText(lnx::SHORTNAME, "Lea MEIER");
    p->setText(lnx::GENDER, "F");
    p->setText(lnx::LICENSE, "12345");
    p->setDate(lnx::BIRTHDATE, QDate(2012, 2, 3));
    p->addCollection(lnx::GROUPS)->addDataItem("NPA");
    auto* q = persons->addItem(2);
    q->setText(lnx::NAME, "Official");
    q->setText(lnx::FNAME, "Otto");
    q->addCollection(lnx::GROUPS)->addDataItem("OFF");
    const std::string path = (dir + "/source.lef").toStdString();
    // This is EXPECT rather than ASSERT because gtest's ASSERT macros return void and cannot be
    // used in a function that returns std::string.
    EXPECT_TRUE(TLenex::saveToFile(*root, path, LnxContainer::Zip));
    QFile f(dir + "/source.lxf");
    f.open(QIODevice::ReadOnly);
    QByteArray b = f.readAll();
    // The copy is built with an explicit length so that zero bytes inside the zip data are kept.
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Answers every request with `body` (or `status`) and remembers the request line.
class LocalServer {
public:
    // Listening on port 0 lets the system pick a free port, and address() reads that port back.
    // Every connection is answered the same way, and all request bytes, from any connection, are
    // appended to one string.
    LocalServer(std::string body, int status = 200) : m_body(std::move(body)), m_status(status) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = m_server.nextPendingConnection();
            // readyRead can fire several times for one request, so bytes accumulate until the
            // blank line that ends the headers. Nothing after the headers is awaited.
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                m_request += s->readAll().toStdString();
                if (m_request.find("\r\n\r\n") == std::string::npos)
                    return;
                // Any status other than 200 gets the reason "Error", a Content-Length of 0 and no
                // body. Only 200 sends `m_body`.
                std::string head = "HTTP/1.1 " + std::to_string(m_status) + (m_status == 200 ? " OK" : " Error") +
                                   "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                   std::to_string(m_status == 200 ? m_body.size() : 0) +
                                   "\r\nConnection: close\r\n\r\n";
                s->write(head.data(), static_cast<qint64>(head.size()));
                if (m_status == 200)
                    s->write(m_body.data(), static_cast<qint64>(m_body.size()));
                // Closing after the reply matches the "Connection: close" header, so the client
                // reads to the end of the stream.
                s->disconnectFromHost();
            });
        });
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(m_server.serverPort()) + "/reg"; }
    // Returns the text up to the first CRLF of everything received. If nothing arrived, find gives
    // npos and the whole empty string comes back.
    std::string requestLine() const { return m_request.substr(0, m_request.find("\r\n")); }

private:
    // Sockets from nextPendingConnection are children of this server, so they are deleted together
    // with it.
    QTcpServer m_server;
    std::string m_body, m_request;
    int m_status;
};

} // namespace

TEST(RegistrationService, AddressesThatWouldExposeThePasswordAreRefused) {
    struct Case {
        const char* address;
        bool ok;
    } cases[] = {
        {"https://reg.example.org/export", true},
        {"http://127.0.0.1:8080/reg", true},
        {"http://localhost/reg", true},
        {"http://reg.example.org/export", false}, // password in the clear on the wire
        {"ftp://reg.example.org/x", false},
        {"https://reg.example.org/x?username=a", false}, // credentials are the program's to add
        {"https://user:pw@reg.example.org/x", false},
        {"not an address", false},
    };
    // The address is streamed into the failure message so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(checkRegistrationAddress(c.address).ok(), c.ok) << c.address;
}

TEST(RegistrationService, DownloadsWithCredentialsAndImportsRegisteredSwimmers) {
    app();
    QTemporaryDir dir;
    LocalServer server(registrationFile(dir.path()));
    RegistrationRequest req;
    req.address = server.address();
    req.user = "club user";
    req.password = "s3cret&x";
    // The file is downloaded into a "dl" subfolder, and the returned path must name swimreg.lxf.
    auto path = downloadRegistrationFile(req, (dir.path() + "/dl").toStdString());
    ASSERT_TRUE(path.ok()) << path.error().text();
    EXPECT_NE(path.value().find("swimreg.lxf"), std::string::npos);
    // The credentials travel as query parameters, percent-encoded. The blank in "club user"
    // becomes %20, and the & in "s3cret&x" becomes %26, so it cannot split the password into a
    // second parameter.
    EXPECT_EQ(server.requestLine(), "GET /reg?username=club%20user&password=s3cret%26x HTTP/1.1");

    // A fresh store under "data" in the same temporary folder, started before the import.
    store::MeetStore store((dir.path() + "/data").toStdString());
    ASSERT_TRUE(store.startUp().ok());
    TLenex doc;
    ASSERT_TRUE(doc.loadFromFile(path.value())) << ::testing::PrintToString(doc.errors());
    // Expected counts: one new club (SCREG), one new swimmer (Lea, group NPA), and one person
    // skipped (Otto, whose only group is OFF).
    auto r = importRegistration(store, doc);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->clubsNew, 1);
    EXPECT_EQ(r->swimmersNew, 1);
    EXPECT_EQ(r->personsSkipped, 1);
    // The club is joined to its main address through MainAdr. The contact appears there as first
    // name then name, "Hans Muster", with "Bern" as the place.
    auto* base = store.base().dbStamm();
    auto club = base->select("SELECT k.Name30, k.Nation, a.Name, a.Ort FROM klub k JOIN adressen a "
                             "ON a.\"AD-ID\" = k.MainAdr WHERE k.KlubAbk = 'SCREG'");
    ASSERT_TRUE(club.ok() && !club->rows.empty());
    EXPECT_EQ(club->rows[0][0].toText(), "SC Registriert");
    EXPECT_EQ(club->rows[0][1].toText(), "SUI");
    EXPECT_EQ(club->rows[0][2].toText(), "Hans Muster");
    EXPECT_EQ(club->rows[0][3].toText(), "Bern");
    auto swimmer = base->select("SELECT Name, Vorname, Geschlecht, Liznum FROM schwimmer WHERE KlubAbk = 'SCREG'");
    ASSERT_TRUE(swimmer.ok() && swimmer->rows.size() == 1);
    // The upper-case "MEIER" from the file is stored as "Meier".
    EXPECT_EQ(swimmer->rows[0][0].toText(), "Meier");
    EXPECT_EQ(swimmer->rows[0][1].toText(), "Lea");
    EXPECT_EQ(swimmer->rows[0][3].toText(), "12345");

    // A second run finds everything.
    auto again = importRegistration(store, doc);
    ASSERT_TRUE(again.ok()) << again.error().text();
    // On the second run the club counts as existing and no swimmer is created again.
    EXPECT_EQ(again->clubsExisting, 1);
    EXPECT_EQ(again->swimmersNew, 0);
}

TEST(RegistrationService, AFailedDownloadNeverShowsThePassword) {
    app();
    QTemporaryDir dir;
    // The server answers with 403 and an empty body.
    LocalServer server("", 403);
    RegistrationRequest req;
    req.address = server.address();
    req.user = "u";
    req.password = "TopSecret";
    auto r = downloadRegistrationFile(req, dir.path().toStdString());
    ASSERT_FALSE(r.ok());
    // The error names the status code but not the password sent in the query.
    EXPECT_NE(r.error().text().find("403"), std::string::npos) << r.error().text();
    EXPECT_EQ(r.error().text().find("TopSecret"), std::string::npos) << r.error().text();
    // A refused download leaves no swimreg.lxf in the target folder.
    EXPECT_FALSE(QFile::exists(dir.path() + "/swimreg.lxf"));
}
