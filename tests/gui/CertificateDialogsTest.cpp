// The start cards, lane start list and relay line-ups windows and the certificate windows: each
// command opens its window, the lists reach the preview, the layout editor keeps what it is given
// and shows it live, and the certificates of the placed swimmers print. With WAVELO_SHOTS_DIR set
// the pictures are kept.

#include "gui/CertificateDialogs.h"
#include "GuiTestMain.h"
#include "GuiTestUtil.h"
#include "core/values/Texts.h"
#include "gui/MainWindow.h"
#include "gui/PrintPreview.h"
#include "gui/PrintedFormsDialog.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace wavelo;
using namespace wavelo::gui;
using wavelo::gui::test::GuiTestEnv;

// Fixture for the printed-form and certificate windows. It uses one meet with event 1 and two
// entered swimmers, 11 and 12.
class CertificateDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<GuiTestEnv> m_env;
    // Picture folder; when empty, shot() does nothing.
    QString m_shots;
    // Used as the definitions folder and for the files this test writes.
    QTemporaryDir m_tmp;

    // Waits 40 ms so the widget can paint, then saves it as "<name>.png" in the picture folder.
    void shot(QWidget* w, const char* name) {
        if (m_shots.isEmpty())
            return;
        QTest::qWait(40);
        QVERIFY(w->grab().save(m_shots + QStringLiteral("/%1.png").arg(QLatin1String(name))));
    }

private Q_SLOTS:
    void initTestCase() {
        m_shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!m_shots.isEmpty())
            QDir().mkpath(m_shots);
        m_env = std::make_unique<GuiTestEnv>("en");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        QVERIFY(m_env->addEvent(1, 2, 0));
        QVERIFY(m_env->addSwimmer(11, "Alpha", 0, "2000-01-01"));
        QVERIFY(m_env->addSwimmer(12, "Beta", 0, "2001-01-01", "SCB"));
        QVERIFY(m_env->addEntry(11, 1));
        QVERIFY(m_env->addEntry(12, 1));
        // The definitions folder is an empty temporary folder, so no certificate layout is stored
        // there.
        m_env->ctx->store->setDefinitionsDir(m_tmp.path().toStdString());
    }

    // For each printed-form command, the modal handler records the window title and closes the
    // window. The title must equal the action's text with its '&' mnemonic markers removed.
    void commandsOpenTheirWindows() {
        MainWindow w(*m_env->ctx);
        w.updateCommandStates();
        for (const char* command : {"ActLaneStartliste", "ActRelayNames", "ActStartkarten"}) {
            QVERIFY2(w.action(command)->isEnabled(), command);
            QString title;
            test::onModal<PrintedFormDialog>(this, [&](PrintedFormDialog* d) {
                title = d->windowTitle();
                shot(d, command);
                d->reject();
            });
            QVERIFY(w.runCommand(command));
            QCOMPARE(title, w.action(command)->text().remove(QLatin1Char('&')));
        }
        // The three certificate commands only need to be enabled; they are not run here.
        for (const char* command : {"ActDiplome", "ActSwDiplome", "ActEditDiplom"})
            QVERIFY2(w.action(command)->isEnabled(), command);
        bool listed = false;
        // Because the definitions folder holds no layout, the layout choice must list exactly one
        // entry.
        test::onModal<CertificateDialog>(this, [&](CertificateDialog* d) {
            // The example layout is offered when there is none.
            listed = d->layoutChoice()->box()->count() == 1;
            shot(d, "ActDiplome");
            d->reject();
        });
        QVERIFY(w.runCommand("ActDiplome"));
        QVERIFY(listed);
    }

    // Start cards for event 1 must produce exactly one preview page and no error. QTRY polls
    // because the pages are counted only after the preview has been shown.
    void startCardsReachThePreview() {
        core::TVelMemIniFile settings;
        PrintedFormDialog dlg(*m_env->ctx, PrintedFormKind::StartCards);
        dlg.eventsField()->setText(QStringLiteral("1"));
        PrintPreview preview(dlg.prepareReport(), &settings);
        preview.show();
        QTRY_VERIFY(preview.pageCount() == 1);
        QVERIFY(preview.lastError().empty());
        shot(&preview, "startcards-preview");
    }

    void editorKeepsItemsAndShowsThemLive() {
        DiplomEditDialog dlg(*m_env->ctx);
        // The new layout's first item takes @NAME@, which the preview renders with the sample
        // value "Muster, Anna".
        QCOMPARE(dlg.itemList()->count(), 1); // a new layout starts with one item
        dlg.textBox()->setEditText(QStringLiteral("@NAME@"));
        QCOMPARE(dlg.preview()->text(), QStringLiteral("Muster, Anna")); // placeholders show sample values
        // The second item is left empty. The third gets "@RANK@; @TIME@", and the list shows the
        // second item under text G11.
        dlg.addItem();                                                   // the second stays empty
        dlg.addItem();
        dlg.textBox()->setEditText(QStringLiteral("@RANK@; @TIME@"));
        dlg.storeItem();
        QCOMPARE(dlg.itemList()->item(1)->text(), QString::fromStdString(core::text("G11")));
        dlg.show();
        shot(&dlg, "certificate-editor");
        const QString file = m_tmp.filePath(QStringLiteral("three.dip"));
        // The saved file is expected to have count=3 and no t2 line for the empty item. The third
        // item's own ';' is missing from its saved text, because the fields are separated by ';'
        // (0;0;10;text). Saving must also clear changed().
        QVERIFY(dlg.saveTo(file.toStdString()).ok());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(QStringLiteral("count=3")));
        QVERIFY(text.contains(QStringLiteral("t1=0;0;10;@NAME@")));
        QVERIFY(!text.contains(QStringLiteral("t2=")));
        QVERIFY(text.contains(QStringLiteral("t3=0;0;10;@RANK@ @TIME@")));
        QVERIFY(!dlg.changed());
        // Removing every item leaves one empty item to type into.
        for (int i = 0; i < 3; ++i) {
            dlg.selectItem(0);
            dlg.removeItem();
        }
        QCOMPARE(dlg.itemList()->count(), 1);
        QVERIFY(dlg.layout().items.front().text.empty());
    }

    void certificatesOfThePlacedSwimmers() {
        // Rang = SW-ID - 10 gives swimmer 11 rank 1 and swimmer 12 rank 2, so both swimmers are
        // placed.
        m_env->ctx->store->meet().dbMeeting()->exec("UPDATE meldung SET Zeit = 610000, Rang = \"SW-ID\" - 10");
        CertificateDialog dlg(*m_env->ctx);
        dlg.eventsField()->setText(QStringLiteral("1"));
        // The example layout is chosen by its text, since it is the only one offered.
        const int i = dlg.layoutChoice()->box()->findText(QStringLiteral("Example"));
        QVERIFY(i >= 0);
        dlg.layoutChoice()->box()->setCurrentIndex(i);
        auto report = dlg.prepareReport();
        QVERIFY(report.ok());
        core::TVelMemIniFile settings;
        PrintPreview preview(**report, &settings);
        preview.show();
        // One page per placed swimmer is expected, and the mail merge file must report the same 2.
        QTRY_VERIFY(preview.pageCount() == 2);
        shot(&preview, "certificate-preview");
        const QString merge = m_tmp.filePath(QStringLiteral("merge.doc"));
        auto n = dlg.writeMailMerge(merge.toStdString());
        QVERIFY(n.ok());
        QCOMPARE(*n, 2);
    }
};

// Registers the test class with the GUI test runner.
WAVELO_GUI_TEST(CertificateDialogsTest);
#include "CertificateDialogsTest.moc"
