// The Swiss windows of the desktop program: a federation entry disk read into the meet (the
// question before, the summary after, the entries no event takes listed); a Lenex results file
// converted into the central results set; the federation's club and licence data from files and
// from a download that never holds up the window; pictures of the windows in German and English
// with WAVELO_SHOTS_DIR.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "app/TLanguage.h"
#include "exchange/EntryDiskTransfer.h"
#include "exchange/SafeZip.h"
#include "exchange/SschvDisk.h"
#include "exchange/SschvExport.h"
#include "gui/MainWindow.h"
#include "gui/SwissDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <map>
#include <memory>

using namespace wavelo;
using namespace wavelo::gui;

namespace {

// One club, two swimmers: a 100 m free entry the meet takes and a 50 m free one it has no event for.
void writeDisk(const QString& dir) {
    using exchange::TVelBinFile;
    QDir().mkpath(dir);
    const std::string d = dir.toStdString();
    TVelBinFile id(true);
    // The disk header is of kind kEntries and carries the meet name that the describe() check
    // looks for.
    exchange::sschv::writeHeader(id, exchange::sschv::kEntries, "Club program", "Sommermeeting", QDate(2024, 6, 1), '2',
                                 "", {});
    TVelBinFile adr(true);
    // The address record holds a 60-character club name and a 4-character club code, then blank
    // padding of kAddresses - 64. Since 60 + 4 = 64, the record comes out exactly kAddresses bytes
    // long. The import question later starts with "SCAA - Schwimmclub Aarau".
    adr.writeText("Schwimmclub Aarau", 60);
    adr.writeText("SCAA", 4);
    adr.writeText("", exchange::sschv::kAddresses - 64);
    TVelBinFile liz(true), mel(false);
    for (const char* who : {"Zürcher", "Blum"}) {
        // There is one licence record per swimmer, with fixed widths 3, int, 20, 20, 10 and 1 in
        // that order. Changing one width would shift every later field.
        liz.writeText("ROS", 3);
        liz.writeInt(0);
        liz.writeText(who, 20);
        liz.writeText("Lea", 20);
        liz.writeText("03.04.2010", 10);
        liz.writeText("D", 1);
        // Each swimmer gets one time and one int per slot, for all kSlots slots, and a zero time
        // means no entry. The swimmer starting with Z is entered in slot 2 and the one starting
        // with B in slot 1, each with 653000. In the units the other tests show (1:09.00 stored as
        // 690000), that is 65.3 s.
        for (int k = 1; k <= exchange::sschv::kSlots; ++k) {
            const bool entered = (k == 2 && who[0] == 'Z') || (k == 1 && who[0] == 'B');
            mel.writeTime(entered ? 653000 : 0);
            mel.writeInt(0);
        }
    }
    // The four parts are written under these names into the folder. Any failed write ends the run
    // with qFatal.
    for (const auto& [name, f] : std::vector<std::pair<const char*, const TVelBinFile*>>{
             {"id.dat", &id}, {"adressen.dat", &adr}, {"lizenz.dat", &liz}, {"melden.dat", &mel}})
        if (!exchange::writeTransferFile(d, name, f->bytes()).ok())
            qFatal("cannot write %s", name);
}

// The document holds one meet with one women's 100 m free event and one club with one athlete, who
// has a single 1:02.00 result in that event. lenexToSschv expects this to become a rang.dat of 92
// bytes.
const char* const kResults = R"(<LENEX version="3.0"><MEETS><MEET name="Cup" course="LCM" nation="SUI"><SESSIONS>
<SESSION number="1" date="2026-06-01"><EVENTS><EVENT eventid="1" number="1" gender="F">
<SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT></EVENTS></SESSION></SESSIONS>
<CLUBS><CLUB name="SC Bern" code="SCB" nation="SUI"><ATHLETES>
<ATHLETE athleteid="1" lastname="Muster" firstname="Anna" gender="F" birthdate="2008-01-01" license="12">
<RESULTS><RESULT resultid="1" eventid="1" swimtime="00:01:02.00" /></RESULTS></ATHLETE>
</ATHLETES></CLUB></CLUBS></MEET></MEETS></LENEX>)";

// The text is semicolon-separated, with a header line and one club row. The key in the row's first
// column is the one that the licence row names in its last column.
const char* const kClubs =
    "VEREIN;SPORT_SWISS_SW;VEREINSNAME;POSTFACH;STRASSE;STRASSE2;LAND;PLZ;ORT;TELEFON;"
    "AUSWEICHTEL;TELEFAX;EMAIL\r\nSSCHV.ROS.SG.SCSG;1;SC St. Gallen;;Weg 1;;;9000;St. Gallen;;;;\r\n";
// The licence row 7001 points at the club key. The tests expect this swimmer stored with club
// abbreviation SCSG, the last dotted part of that key.
const char* const kLicences = "LIZENZNR;SW_LIZDATUM;NACHNAME;VORNAME;GESCHLECHT;GEBURTSDATUM;NATION;VEREIN\r\n"
                              "7001;01.01.2026;Brunner;Mia;W;01.02.2010;SUI;SSCHV.ROS.SG.SCSG\r\n";

// Fails hard on a failed open or a write error. The file is closed when f goes out of scope.
void writeFile(const QString& path, const std::string& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), static_cast<qint64>(bytes.size())) < 0)
        qFatal("cannot write %s", qPrintable(path));
}

// Serves the two exports, each slowly in small pieces, so that the window is seen working while
// the data arrive.
class SlowServer {
public:
    // Port 0 lets the system pick a free port, and address() reads the real port back afterwards.
    explicit SlowServer(std::map<std::string, std::string> files) : m_files(std::move(files)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // Each accepted connection is answered on its first readyRead, and the whole request
            // is taken from that single read.
            QTcpSocket* s = m_server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                const std::string req = s->readAll().toStdString();
                // The path lies between the 4-character "GET " and the next space. For example,
                // "GET /lizexp.zip HTTP/1.1" gives "/lizexp.zip", which matches how m_files is
                // keyed.
                const std::string path = req.substr(4, req.find(' ', 4) - 4);
                const auto it = m_files.find(path);
                const std::string body = it == m_files.end() ? std::string() : it->second;
                // An unknown path gets a 404 with an empty body and Content-Length 0. The
                // /none.zip case in the download test relies on this.
                const std::string head = std::string("HTTP/1.1 ") + (it == m_files.end() ? "404 No" : "200 OK") +
                                         "\r\nContent-Length: " + std::to_string(body.size()) +
                                         "\r\nConnection: close\r\n\r\n";
                s->write(head.data(), static_cast<qint64>(head.size()));
                // The timer is a child of the socket and the lambda's context is the socket as
                // well. Both go away with the socket, so no tick can write to a deleted socket.
                auto* timer = new QTimer(s);
                // The counter lives in a shared_ptr because the copied lambda must change a value
                // that lasts from one tick to the next.
                auto sent = std::make_shared<std::size_t>(0);
                QObject::connect(timer, &QTimer::timeout, s, [s, timer, body, sent] {
                    // Every 5 ms up to 64 bytes go out, so a 130-byte body goes as 64, 64 and 2
                    // bytes over three ticks. An empty body ends on its first tick, since 0 >= 0.
                    const std::string piece = body.substr(*sent, 64);
                    *sent += piece.size();
                    s->write(piece.data(), static_cast<qint64>(piece.size()));
                    if (*sent >= body.size()) {
                        timer->stop();
                        // Closing after the last piece matches the "Connection: close" header sent
                        // before the body.
                        s->disconnectFromHost();
                    }
                });
                timer->start(5);
            });
        });
    }
    QString address(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }

private:
    QTcpServer m_server;
    // Response bodies are keyed by request path, leading slash included.
    std::map<std::string, std::string> m_files;
};

} // namespace

// The slots run in declaration order on one shared environment. swissTimingImport needs the
// swimmers that entryDiskImport stores, and pictures() reuses the disk folder and results.lef.
class SwissDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;

private Q_SLOTS:
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        // This is the only event in the meet, so the disk's second entry finds no event to go
        // into.
        QVERIFY(m_env->addEvent(1, 2, 1)); // 100 m free women
        writeDisk(m_env->path("disk"));
    }

    void entryDiskImport() {
        // Records every question and notice the dialogs raise, and answers questions from the
        // queue filled by answer().
        test::RecordingPrompter answers(*m_env->ctx);
        EntryDiskDialog dlg(*m_env->ctx);
        QCOMPARE(dlg.formatBox()->currentData().toString(), QStringLiteral("ssch"));
        QVERIFY(!dlg.clubField()->isEnabled()); // the SSCHV disk names its club itself
        dlg.directoryField()->setText(m_env->path("disk"));
        // describe() reads the disk header into the info label without importing anything.
        dlg.describe();
        QVERIFY(dlg.infoLabel()->text().contains(QStringLiteral("Sommermeeting")));
        // Declined: nothing stored.
        answers.answer(core::Answer::No);
        QVERIFY(!dlg.runImport());
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM schwimmer"), 0);
        QVERIFY(QString::fromStdString(answers.questions.at(0)).startsWith(QStringLiteral("SCAA - Schwimmclub Aarau")));
        // After Yes, both swimmers are stored but only one entry lands in event 1.
        answers.answer(core::Answer::Yes);
        QVERIFY(dlg.runImport());
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM schwimmer"), 2);
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM meldung WHERE Nummer = 1 AND RiZeit = 653000"), 1);
        QVERIFY(dlg.logView()->toPlainText().contains(QStringLiteral("Blum Lea\t2010")));
        // A successful import remembers the folder under Directory/DiskRWPath.
        QCOMPARE(QString::fromStdString(m_env->ctx->settings.readString("Directory", "DiskRWPath", "")),
                 m_env->path("disk"));
        // A directory without a disk: M119, nothing asked.
        dlg.directoryField()->setText(m_env->path("data"));
        QVERIFY(!dlg.runImport());
        QVERIFY(QString::fromStdString(answers.notices.back()).contains(QString::fromStdString(app::tr("M119"))));
    }

    void sschvExport() {
        test::RecordingPrompter answers(*m_env->ctx);
        // The dialog writes the entries set for club SCAA into "out", which must exist before
        // runExport.
        SschvExportDialog dlg(*m_env->ctx, static_cast<int>(exchange::SschvSet::Entries));
        dlg.clubField()->setText(QStringLiteral("SCAA"));
        dlg.directoryField()->setText(m_env->path("out"));
        QDir().mkpath(m_env->path("out"));
        // The first export into an empty folder asks nothing. The single question counted below
        // comes from the second run.
        QVERIFY(dlg.runExport());
        QVERIFY(QFile::exists(m_env->path("out/melden.dat")));
        // Again: the earlier set is replaced only when the user says so (G25).
        answers.answer(core::Answer::No);
        QVERIFY(!dlg.runExport());
        QCOMPARE(answers.questions.size(), std::size_t(1));
        answers.answer(core::Answer::Yes);
        QVERIFY(dlg.runExport());
        // An unknown club: M138, nothing written.
        dlg.clubField()->setText(QStringLiteral("NONE"));
        // A Yes is queued, so a replace question could not be what stops this export. The refusal
        // comes from the unknown club.
        answers.answer(core::Answer::Yes);
        QVERIFY(!dlg.runExport());
        QVERIFY(QString::fromStdString(answers.notices.back()).contains(QString::fromStdString(app::tr("M138"))));
    }

    void swissTimingImport() {
        test::RecordingPrompter answers(*m_env->ctx);
        const QString path = m_env->path("st.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // This byte separates the fields. The first line is the header; the second is the one
        // swimmer line, with number 7 and time 1:09.00.
        const std::string sep = "\xA6";
        const std::string text = "Nr" + sep + "Name\r\n7" + sep + "Keller, Simone" + sep + "SCAA" + sep + "10" + sep +
                                 "D" + sep + sep + "1:09.00\r\n";
        f.write(text.data(), static_cast<qint64>(text.size()));
        f.close();
        SwissTimingDialog dlg(*m_env->ctx);
        // A file without a swimmer line is refused before anything is asked.
        const QString empty = m_env->path("st-empty.txt");
        QFile e(empty);
        QVERIFY(e.open(QIODevice::WriteOnly));
        // This file has no separator byte at all, so it holds no swimmer line.
        e.write("hello world\n");
        e.close();
        // before is greater than zero because entryDiskImport stored swimmers earlier in this run.
        // The question checked below is filled with this count.
        const int before = m_env->sqlInt("SELECT count(*) FROM schwimmer");
        QVERIFY(before > 0);
        dlg.fileField()->setText(empty);
        QVERIFY(!dlg.runImport());
        QVERIFY(answers.questions.empty());
        QVERIFY(QString::fromStdString(answers.notices.back()).contains(QString::fromStdString(app::tr("M423"))));
        // The meet's swimmers and entries go only when the user says so, asked with their counts.
        dlg.fileField()->setText(path);
        answers.answer(core::Answer::No);
        QVERIFY(!dlg.runImport());
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM schwimmer"), before);
        // The question is M422, filled with the meet's current swimmer and entry counts.
        QCOMPARE(QString::fromStdString(answers.questions.back()),
                 QString::fromStdString(app::trf("M422", before, m_env->sqlInt("SELECT count(*) FROM meldung"))));
        answers.answer(core::Answer::Yes);
        // Yes replaces the meet's swimmers and entries with the file's: one swimmer is left, with
        // number 7 as its SW-ID. Its time 1:09.00 is stored as 690000, that is 69 s × 10000.
        QVERIFY(dlg.runImport());
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM schwimmer"), 1);
        QCOMPARE(m_env->sqlInt("SELECT RiZeit FROM meldung WHERE \"SW-ID\" = 7 AND Nummer = 1"), 690000);
        QCOMPARE(QString::fromStdString(answers.notices.back()), QStringLiteral("1 swimers, 1 entries"));
    }

    void lenexToSschv() {
        test::RecordingPrompter answers(*m_env->ctx);
        writeFile(m_env->path("results.lef"), kResults);
        QDir().mkpath(m_env->path("centro"));
        LenexToSschvDialog dlg(*m_env->ctx);
        dlg.fileField()->setText(m_env->path("results.lef"));
        dlg.directoryField()->setText(m_env->path("centro"));
        QVERIFY(dlg.runConvert());
        // 92 bytes is the size of the set that the single result in kResults yields.
        QCOMPARE(QFileInfo(m_env->path("centro/rang.dat")).size(), 92);
        QCOMPARE(QString::fromStdString(answers.notices.back()), QString::fromStdString(app::tr("M420")));
        // Again: the earlier set goes only when the user says so.
        answers.answer(core::Answer::No);
        QVERIFY(!dlg.runConvert());
        QCOMPARE(QString::fromStdString(answers.questions.back()), QString::fromStdString(app::tr("M419")));
        answers.answer(core::Answer::Yes);
        QVERIFY(dlg.runConvert());
        // A file that is no Lenex document: said so, nothing asked.
        writeFile(m_env->path("broken.lef"), "<LENEX>");
        dlg.fileField()->setText(m_env->path("broken.lef"));
        QVERIFY(!dlg.runConvert());
        // answeredAll checks that every answer queued in this test was used by the runs above.
        QVERIFY(answers.answeredAll());
    }

    // The converter is in the menu either way; it opens with the "Special" switch and is greyed
    // with a hint without it.
    void converterFollowsItsSwitch() {
        MainWindow w(*m_env->ctx);
        (void)m_env->ctx->settings.writeBool("Special", "Lenex2Sschv", false);
        w.updateCommandStates();
        QAction* a = w.action("ActLenex2FsnDisk");
        QVERIFY(a->isVisible());
        QVERIFY(!a->isEnabled());
        QVERIFY(a->toolTip().contains(QString::fromStdString(app::tr("M421"))));
        (void)m_env->ctx->settings.writeBool("Special", "Lenex2Sschv", true);
        w.updateCommandStates();
        QVERIFY(a->isEnabled());
        // The licence import command is enabled as well while the switch is on.
        QVERIFY(w.action("ActFsnImportLizenzen")->isEnabled());
        (void)m_env->ctx->settings.writeBool("Special", "Lenex2Sschv", false);
    }

    void licencesFromFiles() {
        test::RecordingPrompter answers(*m_env->ctx);
        writeFile(m_env->path("vereinexp.txt"), kClubs);
        // The licences are zipped in memory with lizexp.txt inside. importFiles takes the plain
        // club file and the zip together.
        auto zip = exchange::SafeZip::pack("lizexp.txt", kLicences);
        QVERIFY(zip.ok());
        writeFile(m_env->path("lizexp.zip"), *zip);
        LicenceImportDialog dlg(*m_env->ctx);
        // The current year is fixed to the year used in the test data, so the outcome does not
        // depend on the clock.
        dlg.setCurrentYear(2026);
        QVERIFY(dlg.importFiles({m_env->path("vereinexp.txt"), m_env->path("lizexp.zip")}));
        // Club and licence data land in the master base from dbStamm, not in the meet.
        auto* base = m_env->ctx->store->base().dbStamm();
        auto r = base->select("SELECT count(*) FROM schwimmer WHERE LizNum = '7001' AND KlubAbk = 'SCSG'");
        QVERIFY(r.ok());
        QCOMPARE(r->rows[0][0].toInt(), 1);
        QCOMPARE(QString::fromStdString(answers.notices.back()), QString::fromStdString(app::tr("M214")));
        // A broken file: its line named, nothing changed.
        writeFile(m_env->path("short.txt"), "LIZENZNR;SW_LIZDATUM;NACHNAME;VORNAME;GESCHLECHT;GEBURTSDATUM;NATION;"
                                            "VEREIN\n7002;01.01.2026\n");
        // Even with the clear box ticked, the refused file leaves swimmer 7001 in place, as the
        // count below shows.
        dlg.clearBox()->setChecked(true);
        QVERIFY(!dlg.importFiles({m_env->path("short.txt")}));
        QVERIFY(QString::fromStdString(answers.notices.back()).contains(QStringLiteral("line 2")));
        r = base->select("SELECT count(*) FROM schwimmer WHERE LizNum = '7001'");
        QCOMPARE(r->rows[0][0].toInt(), 1);
    }

    // The download runs while the window goes on painting and taking clicks; the import follows.
    void licencesDownloaded() {
        test::RecordingPrompter answers(*m_env->ctx);
        auto clubs = exchange::SafeZip::pack("vereinexp.txt", kClubs);
        auto licences = exchange::SafeZip::pack("lizexp.txt", std::string(kLicences) + std::string(4000, ' '));
        // Both zips are served in 64-byte pieces every 5 ms, so the transfer lasts long enough to
        // be watched while it runs.
        SlowServer server({{"/vereinexp.zip", *clubs}, {"/lizexp.zip", *licences}});
        LicenceImportDialog dlg(*m_env->ctx);
        dlg.setCurrentYear(2026);
        dlg.clubsAddressField()->setText(server.address("/vereinexp.zip"));
        dlg.licencesAddressField()->setText(server.address("/lizexp.zip"));
        dlg.userField()->setText(QStringLiteral("club"));
        dlg.passwordField()->setText(QStringLiteral("secret"));
        // The window is shown so that the download runs while it is on screen.
        dlg.show();
        // startDownload returns true at once while the transfer is still going, which leaves
        // busy() set and the stop button enabled.
        QVERIFY(dlg.startDownload());
        QVERIFY(dlg.busy());
        QVERIFY(dlg.stopButton()->isEnabled());
        // Closing while it works only asks it to stop; here nobody does.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.busy(), 20000);
        QCOMPARE(QString::fromStdString(answers.notices.back()), QString::fromStdString(app::tr("M214")));
        QCOMPARE(dlg.progressBar()->value(), 100);
        // The addresses and the user are kept, the password never.
        QCOMPARE(QString::fromStdString(m_env->ctx->settings.readString("SUI", "Lizenz", "")),
                 server.address("/lizexp.zip"));
        QCOMPARE(QString::fromStdString(m_env->ctx->settings.readString("SUI", "User", "")), QStringLiteral("club"));
        // The ini file in the environment's folder is read as raw bytes to show the password text
        // was never written.
        QFile ini(m_env->path("wavelo.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("secret"));

        // A plain http address elsewhere is refused before anything is sent.
        dlg.licencesAddressField()->setText(QStringLiteral("http://www.example.org/lizexp.zip"));
        QVERIFY(!dlg.startDownload());
        QVERIFY(QString::fromStdString(answers.notices.back()).contains(QStringLiteral("https")));
        // A file the server does not have: G140, nothing imported.
        dlg.licencesAddressField()->setText(server.address("/none.zip"));
        QVERIFY(dlg.startDownload());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.busy(), 20000);
        QVERIFY(QString::fromStdString(answers.notices.back()).contains(QString::fromStdString(app::tr("G140"))));
    }

    void pictures() {
        const QString dir = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (dir.isEmpty())
            QSKIP("WAVELO_SHOTS_DIR not set");
        QDir().mkpath(dir);
        for (const char* lang : {"de", "us"}) {
            app::Lang().loadLanguage(app::languageIndex(lang), true);
            // Shows the window and waits 50 ms for it to paint, then saves <name>-<lang>.png.
            const auto shot = [&](QWidget& w, const char* name) {
                w.show();
                QTest::qWait(50);
                QVERIFY(
                    w.grab().save(dir + QStringLiteral("/%1-%2.png").arg(QLatin1String(name), QLatin1String(lang))));
            };
            EntryDiskDialog disk(*m_env->ctx);
            disk.directoryField()->setText(m_env->path("disk"));
            // The disk is only described, not imported, so the picture shows the info label filled
            // from the header.
            disk.describe();
            shot(disk, "entry-disk");
            SschvExportDialog out(*m_env->ctx, static_cast<int>(exchange::SschvSet::Entries));
            shot(out, "sschv-export");
            SwissTimingDialog st(*m_env->ctx);
            shot(st, "swisstiming-import");
            LenexToSschvDialog conv(*m_env->ctx);
            conv.fileField()->setText(m_env->path("results.lef"));
            shot(conv, "lenex-to-centro");
            LicenceImportDialog lic(*m_env->ctx);
            // These addresses are never fetched, and the log line is added by hand, so the picture
            // shows a filled-in window.
            lic.clubsAddressField()->setText(QStringLiteral("https://www.example.org/vereinexp.zip"));
            lic.licencesAddressField()->setText(QStringLiteral("https://www.example.org/lizexp.zip"));
            lic.logView()->appendPlainText(QStringLiteral("clubs new 1, updated 0, ignored 0; swimmers new 1, "
                                                          "updated 0, ignored 0"));
            shot(lic, "licence-import");
        }
        // The language goes back to "us", the one the environment started with.
        app::Lang().loadLanguage(app::languageIndex("us"), true);
    }
};

WAVELO_GUI_TEST(SwissDialogsTest);
#include "SwissDialogsTest.moc"
