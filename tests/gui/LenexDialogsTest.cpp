// The Lenex dialogs of the desktop program. Import: read a file, see its clubs, give a club without
// code its code, import, and read the counts; a broken file says where it broke. Export: the
// entries written as a file that the import reads back.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "gui/LenexExportDialog.h"
#include "gui/LenexImportDialog.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace wavelo;
using namespace wavelo::gui;

namespace {

// Two clubs; the second has no code and is unknown to the base data.
const char* kEntries = R"(<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0">
  <MEETS>
    <MEET name="Autumn Gala" city="Lakeside" course="LCM" nation="GBR">
      <AGEDATE value="2026-12-31" type="YEAR" />
      <SESSIONS>
        <SESSION number="1" date="2026-10-17" daytime="09:30">
          <EVENTS>
            <EVENT eventid="11" number="1" gender="M" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="12" number="2" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
          </EVENTS>
        </SESSION>
      </SESSIONS>
      <CLUBS>
        <CLUB name="Lakeside Swimming Club" code="LSC" nation="GBR">
          <ATHLETES>
            <ATHLETE athleteid="1" lastname="ARCHER" firstname="tom" gender="M" birthdate="2010-03-04">
              <ENTRIES><ENTRY eventid="11" entrytime="00:01:02.34" /></ENTRIES>
            </ATHLETE>
            <ATHLETE athleteid="2" lastname="Graham" firstname="Eva" gender="F" birthdate="2011-05-06">
              <ENTRIES><ENTRY eventid="12" entrytime="00:01:08.00" /></ENTRIES>
            </ATHLETE>
          </ATHLETES>
        </CLUB>
        <CLUB name="Hillside Amateurs" nation="GBR">
          <ATHLETES>
            <ATHLETE athleteid="3" lastname="Bennett" firstname="Tom" gender="M" birthdate="2009-01-02">
              <ENTRIES><ENTRY eventid="11" entrytime="00:01:05.00" /></ENTRIES>
            </ATHLETE>
          </ATHLETES>
        </CLUB>
      </CLUBS>
    </MEET>
  </MEETS>
</LENEX>
)";

} // namespace

class LenexDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;

    QString writeFile(const char* name, const QByteArray& bytes) {
        const QString path = m_env->path(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", name);
        return path;
    }

private Q_SLOTS:
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        // Lenex 3.0 files need the meet's name.
        store::MainData d = m_env->ctx->store->mainData();
        QVERIFY(d.set("edtBez", "Gala").ok());
        QVERIFY(m_env->ctx->store->saveMainData(d).ok());
    }
    void cleanupTestCase() { m_env.reset(); }

    void importsTheTickedClubsUnderTheirCodes() {
        test::BoxAnswerer boxes(this);
        LenexImportDialog dlg(*m_env->ctx);
        dlg.show();
        QVERIFY(dlg.readFile(writeFile("gala.lef", kEntries)));
        QCOMPARE(dlg.clubList()->count(), 2);
        // Sorted by name: Hillside (no code, unknown) first.
        QVERIFY(dlg.clubList()->item(0)->text().startsWith(QStringLiteral("Hillside Amateurs")));
        QVERIFY(dlg.clubList()->item(0)->text().contains(QString::fromStdString(app::tr("M298"))));
        QVERIFY(dlg.importButton()->isEnabled());

        // Without a code the import stops before writing anything and shows the club.
        QVERIFY(!dlg.runImport());
        QVERIFY(boxes.texts.join(QString()).contains(QString::fromStdString(app::tr("M300"))));
        QCOMPARE(dlg.clubList()->currentRow(), 0);
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM schwimmer"), 0);
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM rennen"), 0);

        // The user types the code; the meet takes the file's events and the entries.
        dlg.codeField()->setFocus();
        QTest::keyClicks(dlg.codeField(), QStringLiteral("ham"));
        QVERIFY(dlg.clubList()->item(0)->text().contains(QStringLiteral("-> HAM")));
        QVERIFY(dlg.runImport());
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM rennen"), 2);
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM schwimmer WHERE KlubAbk = 'HAM'"), 1);
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM meldung"), 3);
        QCOMPARE(m_env->sqlInt("SELECT RiZeit FROM meldung WHERE Nummer = 1 ORDER BY RiZeit LIMIT 1"), 623040);
        const QString log = dlg.logView()->toPlainText();
        // Each count says what it counts.
        QVERIFY2(log.contains(QString::fromStdString(app::tr("M398") + ": " + app::trf("M301", 3, 0))),
                 qPrintable(log));

        // Read again with only Lakeside ticked: nothing new.
        QVERIFY(dlg.readFile(dlg.fileField()->text().isEmpty() ? m_env->path("gala.lef") : dlg.fileField()->text()));
        dlg.clubList()->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(dlg.runImport());
        QVERIFY(dlg.logView()->toPlainText().contains(QString::fromStdString(app::trf("M301", 0, 2))));
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM meldung"), 3);
    }

    void exportedEntriesReadBack() {
        LenexExportDialog dlg(*m_env->ctx, exchange::LenexExportKind::Entries);
        // Without a file name nothing is written.
        dlg.fileField()->clear();
        QVERIFY(!dlg.runExport());
        const QString path = m_env->path("out.lxf");
        dlg.fileField()->setText(path);
        dlg.zipBox()->setChecked(true);
        QVERIFY(dlg.runExport());
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(dlg.logView()->toPlainText().contains(path));
        // The choices come back with the next export of the kind.
        LenexExportDialog again(*m_env->ctx, exchange::LenexExportKind::Entries);
        QCOMPARE(again.fileField()->text(), path);
        LenexImportDialog read(*m_env->ctx);
        QVERIFY(read.readFile(path));
        QCOMPARE(read.clubList()->count(), 2);

        // Another meet is not offered this meet's file to overwrite.
        const int first = m_env->ctx->store->openMeetNumber();
        QVERIFY(m_env->newMeet());
        LenexExportDialog other(*m_env->ctx, exchange::LenexExportKind::Entries);
        QVERIFY(other.fileField()->text().isEmpty());
        QVERIFY(m_env->ctx->store->openMeet(first).ok());
        LenexExportDialog back(*m_env->ctx, exchange::LenexExportKind::Entries);
        QCOMPARE(back.fileField()->text(), path);
    }

    void aBrokenFileSaysWhereAndImportsNothing() {
        LenexImportDialog dlg(*m_env->ctx);
        QVERIFY(!dlg.readFile(writeFile("broken.lef", QByteArray("<LENEX version=\"3.0\"><MEETS><MEET"))));
        QVERIFY(!dlg.importButton()->isEnabled());
        QVERIFY(dlg.logView()->toPlainText().contains(QStringLiteral("broken.lef")));
        QVERIFY(!dlg.readFile(m_env->path("missing.lef")));
        QVERIFY(!dlg.importButton()->isEnabled());
    }
};

WAVELO_GUI_TEST(LenexDialogsTest);
#include "LenexDialogsTest.moc"
