// The participant lists and the entry confirmations from the Entries menu: each command opens its
// dialog with the command's title, the choices come back, and the preview shows pages (or the
// error of a selection without events). With WAVELO_SHOTS_DIR set the pictures are kept.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"
#include "gui/MainWindow.h"
#include "gui/ParticipantListDialog.h"
#include "gui/PrintPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

using namespace wavelo;
using namespace wavelo::gui;
using wavelo::gui::test::GuiTestEnv;

// Every test function works on the one meet built in initTestCase. The choices typed in one dialog
// are read back from new dialogs built on the same context.
class ParticipantDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<GuiTestEnv> m_env;
    // This holds the picture folder; when it is empty, no pictures are saved.
    QString m_shots;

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
        QVERIFY(m_env->addSwimmer(12, "\u0411\u0435\u0442\u0430", 0, "2001-01-01", "SCB"));
        // These entries are given without the extra arguments used in the other GUI tests.
        QVERIFY(m_env->addEntry(11, 1));
        QVERIFY(m_env->addEntry(12, 1));
    }

    void commandsOpenTheirDialog() {
        MainWindow w(*m_env->ctx);
        w.updateCommandStates();
        // All four commands open a ParticipantListDialog, each with its own kind of list.
        for (const char* command : {"ActTnRnList", "ActTnClubList", "ActTnSwimerList", "ActTnConfirmList"}) {
            QVERIFY2(w.action(command)->isEnabled(), command);
            QString title;
            bool withdrawnBox = false;
            // The handler is registered before runCommand because the modal dialog blocks that
            // call until it is rejected.
            test::onModal<ParticipantListDialog>(this, [&](ParticipantListDialog* d) {
                title = d->windowTitle();
                // This only records whether the withdrawn checkbox exists. The comparison below
                // requires it for the confirmation list and no other.
                withdrawnBox = d->findChild<QCheckBox*>(QStringLiteral("chkWithdrawn")) != nullptr;
                if (!m_shots.isEmpty()) {
                    QTest::qWait(40);
                    QVERIFY(d->grab().save(m_shots + QStringLiteral("/%1.png").arg(QLatin1String(command))));
                }
                d->reject();
            });
            QVERIFY(w.runCommand(command));
            // The '&' mnemonic markers are removed before the action text is compared with the
            // window title.
            QCOMPARE(title, w.action(command)->text().remove(QLatin1Char('&')));
            QCOMPARE(withdrawnBox, QByteArray(command) == "ActTnConfirmList");
        }
    }

    void previewShowsPagesAndKeepsTheChoices() {
        core::TVelMemIniFile settings;
        {
            ParticipantListDialog dlg(*m_env->ctx, ParticipantListKind::Confirmation);
            dlg.eventsField()->setText(QStringLiteral("1"));
            dlg.clubsField()->setText(QStringLiteral("SCA SCB"));
            // prepareReport reads the fields as they are now, and the preview renders after
            // show().
            PrintPreview preview(dlg.prepareReport(), &settings);
            preview.show();
            QTRY_VERIFY(preview.pageCount() == 2); // one page per club
            QVERIFY(preview.lastError().empty());
            if (!m_shots.isEmpty())
                QVERIFY(preview.grab().save(m_shots + QStringLiteral("/confirmation-preview.png")));
            // Only event 1 exists in this meet, so a selection of event 77 has nothing to print.
            dlg.eventsField()->setText(QStringLiteral("77"));
            // The same dialog is reused; the new report reflects the changed field.
            PrintPreview none(dlg.prepareReport(), &settings);
            none.show();
            QTRY_VERIFY(!none.lastError().empty());
        }
        ParticipantListDialog again(*m_env->ctx, ParticipantListKind::Confirmation);
        // The last typed selection is the one kept, even though it produced only an error.
        QCOMPARE(again.eventsField()->text(), QStringLiteral("77"));
        QCOMPARE(again.clubsField()->text(), QStringLiteral("SCA SCB"));
        // The other lists keep their own choices.
        ParticipantListDialog byClub(*m_env->ctx, ParticipantListKind::ByClub);
        QVERIFY(byClub.clubsField()->text().isEmpty());
    }
};

WAVELO_GUI_TEST(ParticipantDialogsTest);
#include "ParticipantDialogsTest.moc"
