// The Swiss windows of the desktop program: a federation entry disk read into the meet (the
// question before, the summary after, the entries no event takes listed); pictures of the windows
// in German and English with WAVELO_SHOTS_DIR.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "app/TLanguage.h"
#include "exchange/EntryDiskTransfer.h"
#include "exchange/SschvDisk.h"
#include "exchange/SschvExport.h"
#include "gui/SwissDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace wavelo;
using namespace wavelo::gui;

namespace {

// One club, two swimmers: a 100 m free entry the meet takes and a 50 m free one it has no event for.
void writeDisk(const QString& dir) {
    using exchange::TVelBinFile;
    QDir().mkpath(dir);
    const std::string d = dir.toStdString();
    TVelBinFile id(true);
    exchange::sschv::writeHeader(id, exchange::sschv::kEntries, "Club program", "Sommermeeting", QDate(2024, 6, 1), '2',
                                 "", {});
    TVelBinFile adr(true);
    adr.writeText("Schwimmclub Aarau", 60);
    adr.writeText("SCAA", 4);
    adr.writeText("", exchange::sschv::kAddresses - 64);
    TVelBinFile liz(true), mel(false);
    for (const char* who : {"Zürcher", "Blum"}) {
        liz.writeText("ROS", 3);
        liz.writeInt(0);
        liz.writeText(who, 20);
        liz.writeText("Lea", 20);
        liz.writeText("03.04.2010", 10);
        liz.writeText("D", 1);
        for (int k = 1; k <= exchange::sschv::kSlots; ++k) {
            const bool entered = (k == 2 && who[0] == 'Z') || (k == 1 && who[0] == 'B');
            mel.writeTime(entered ? 653000 : 0);
            mel.writeInt(0);
        }
    }
    for (const auto& [name, f] : std::vector<std::pair<const char*, const TVelBinFile*>>{
             {"id.dat", &id}, {"adressen.dat", &adr}, {"lizenz.dat", &liz}, {"melden.dat", &mel}})
        if (!exchange::writeTransferFile(d, name, f->bytes()).ok())
            qFatal("cannot write %s", name);
}

} // namespace

class SwissDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;

private Q_SLOTS:
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        QVERIFY(m_env->addEvent(1, 2, 1)); // 100 m free women
        writeDisk(m_env->path("disk"));
    }

    void entryDiskImport() {
        test::RecordingPrompter answers(*m_env->ctx);
        EntryDiskDialog dlg(*m_env->ctx);
        QCOMPARE(dlg.formatBox()->currentData().toString(), QStringLiteral("ssch"));
        QVERIFY(!dlg.clubField()->isEnabled()); // the SSCHV disk names its club itself
        dlg.directoryField()->setText(m_env->path("disk"));
        dlg.describe();
        QVERIFY(dlg.infoLabel()->text().contains(QStringLiteral("Sommermeeting")));
        // Declined: nothing stored.
        answers.answer(core::Answer::No);
        QVERIFY(!dlg.runImport());
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM schwimmer"), 0);
        QVERIFY(QString::fromStdString(answers.questions.at(0)).startsWith(QStringLiteral("SCAA - Schwimmclub Aarau")));
        answers.answer(core::Answer::Yes);
        QVERIFY(dlg.runImport());
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM schwimmer"), 2);
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM meldung WHERE Nummer = 1 AND RiZeit = 653000"), 1);
        QVERIFY(dlg.logView()->toPlainText().contains(QStringLiteral("Blum Lea\t2010")));
        QCOMPARE(QString::fromStdString(m_env->ctx->settings.readString("Directory", "DiskRWPath", "")),
                 m_env->path("disk"));
        // A directory without a disk: M119, nothing asked.
        dlg.directoryField()->setText(m_env->path("data"));
        QVERIFY(!dlg.runImport());
        QVERIFY(QString::fromStdString(answers.notices.back()).contains(QString::fromStdString(app::tr("M119"))));
    }

    void sschvExport() {
        test::RecordingPrompter answers(*m_env->ctx);
        SschvExportDialog dlg(*m_env->ctx, static_cast<int>(exchange::SschvSet::Entries));
        dlg.clubField()->setText(QStringLiteral("SCAA"));
        dlg.directoryField()->setText(m_env->path("out"));
        QDir().mkpath(m_env->path("out"));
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
        answers.answer(core::Answer::Yes);
        QVERIFY(!dlg.runExport());
        QVERIFY(QString::fromStdString(answers.notices.back()).contains(QString::fromStdString(app::tr("M138"))));
    }

    void swissTimingImport() {
        test::RecordingPrompter answers(*m_env->ctx);
        const QString path = m_env->path("st.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const std::string sep = "\xA6";
        const std::string text = "Nr" + sep + "Name\r\n7" + sep + "Keller, Simone" + sep + "SCAA" + sep + "10" + sep +
                                 "D" + sep + sep + "1:09.00\r\n";
        f.write(text.data(), static_cast<qint64>(text.size()));
        f.close();
        SwissTimingDialog dlg(*m_env->ctx);
        dlg.fileField()->setText(path);
        QVERIFY(dlg.runImport());
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM schwimmer"), 1);
        QCOMPARE(m_env->sqlInt("SELECT RiZeit FROM meldung WHERE \"SW-ID\" = 7 AND Nummer = 1"), 690000);
        QCOMPARE(QString::fromStdString(answers.notices.back()), QStringLiteral("1 swimers, 1 entries"));
    }

    void pictures() {
        const QString dir = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (dir.isEmpty())
            QSKIP("WAVELO_SHOTS_DIR not set");
        QDir().mkpath(dir);
        for (const char* lang : {"de", "us"}) {
            app::Lang().loadLanguage(app::languageIndex(lang), true);
            const auto shot = [&](QWidget& w, const char* name) {
                w.show();
                QTest::qWait(50);
                QVERIFY(
                    w.grab().save(dir + QStringLiteral("/%1-%2.png").arg(QLatin1String(name), QLatin1String(lang))));
            };
            EntryDiskDialog disk(*m_env->ctx);
            disk.directoryField()->setText(m_env->path("disk"));
            disk.describe();
            shot(disk, "entry-disk");
            SschvExportDialog out(*m_env->ctx, static_cast<int>(exchange::SschvSet::Entries));
            shot(out, "sschv-export");
            SwissTimingDialog st(*m_env->ctx);
            shot(st, "swisstiming-import");
        }
        app::Lang().loadLanguage(app::languageIndex("us"), true);
    }
};

WAVELO_GUI_TEST(SwissDialogsTest);
#include "SwissDialogsTest.moc"
