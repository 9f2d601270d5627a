// The organiser's lists, accreditation and the referee's report from the menus: each command is
// enabled and opens its window with the command's title; a list's preview shows its pages (or the
// error of a list that has nothing to print); the zones and person types editors store what is
// typed and refuse what cannot be stored. With WAVELO_SHOTS_DIR set the pictures are kept.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"
#include "gui/AccreditationDialogs.h"
#include "gui/MainWindow.h"
#include "gui/OrganiserListDialog.h"
#include "gui/PrintPreview.h"
#include "meet/Accreditation.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace wavelo;
using namespace wavelo::gui;
using wavelo::gui::test::GuiTestEnv;

// Each test function works on the one meet that initTestCase builds. Qt Test runs the slots in the
// order they are declared, so the previews run before any person is accredited, and the cards test
// comes last.
class OrganiserDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<GuiTestEnv> m_env;
    // This holds the picture folder, read once in initTestCase. When it is empty, shot() does
    // nothing.
    QString m_shots;

    // The 40 ms wait lets the widget paint before it is grabbed. A failed save records a test
    // failure but only leaves this helper.
    void shot(QWidget* w, const QString& name) {
        if (m_shots.isEmpty())
            return;
        QTest::qWait(40);
        QVERIFY(w->grab().save(m_shots + QStringLiteral("/%1.png").arg(name)));
    }

private Q_SLOTS:
    void initTestCase() {
        m_shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        // mkpath also creates missing parent folders, so the saves in shot() have somewhere to
        // write.
        if (!m_shots.isEmpty())
            QDir().mkpath(m_shots);
        m_env = std::make_unique<GuiTestEnv>("en");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        // One event with two entries gives the lists rows to print. Nothing here accredits a
        // person or makes ribbons, which is why those two preview cases expect an error.
        QVERIFY(m_env->addEvent(1, 2, 0));
        QVERIFY(m_env->addSwimmer(11, "Alpha", 0, "2000-01-01"));
        QVERIFY(m_env->addSwimmer(12, "Beta", 0, "2001-01-01", "SCB"));
        QVERIFY(m_env->addEntry(11, 1, 1, 3));
        QVERIFY(m_env->addEntry(12, 1, 1, 4));
    }

    void commandsOpenTheirWindow() {
        MainWindow w(*m_env->ctx);
        // The enabled state of each command depends on the open meet, so it is refreshed before
        // any isEnabled() check.
        w.updateCommandStates();
        // All of these commands open an OrganiserListDialog, each with its own kind of list.
        const char* lists[] = {"ActKlubPrnList",           "ActKlubPrnLabel",        "ActSwimerPrnList",
                               "ActSwimerPrnListOriginal", "ActEventList",           "ActEntryForm",
                               "ActPrintMeeting",          "ActReuegeldList",        "ActReuegeldNames",
                               "ActSplitDiffForLane",      "ActRibbonLabels",        "ActLenRanglist",
                               "ActAccreditationCard",     "ActAccessPrintOverview", "ActFsnSchiriRapport"};
        for (const char* command : lists) {
            QVERIFY2(w.action(command)->isEnabled(), command);
            QString title;
            // The handler is registered before runCommand because the modal dialog blocks that
            // call. Rejecting the dialog is what lets runCommand return.
            test::onModal<OrganiserListDialog>(this, [&](OrganiserListDialog* d) {
                title = d->windowTitle();
                shot(d, QString::fromLatin1(command));
                d->reject();
            });
            QVERIFY(w.runCommand(command));
            // The mnemonic marker is stripped from the action text, so "&Club list" must match a
            // window title of "Club list".
            QCOMPARE(title, w.action(command)->text().remove(QLatin1Char('&')));
        }
        // The two editors are different classes, so the handler waits for any QDialog and accepts
        // either one. It does not check which command opened which editor.
        for (const char* command : {"ActAccessZoneEdit", "ActAccessTypEdit"}) {
            QVERIFY2(w.action(command)->isEnabled(), command);
            bool opened = false;
            test::onModal<QDialog>(this, [&](QDialog* d) {
                opened = qobject_cast<AccessZoneDialog*>(d) || qobject_cast<AccessTypeDialog*>(d);
                d->reject();
            });
            QVERIFY(w.runCommand(command));
            QVERIFY2(opened, command);
        }
    }

    void previewsShowPagesOrTheirError() {
        // Each preview here keeps its settings in this in-memory object.
        core::TVelMemIniFile settings;
        struct Case {
            OrganiserListKind kind;
            int pages; // 0: the list has nothing to print and says so
            const char* shotName;
        } cases[] = {{OrganiserListKind::ClubList, 1, "club-list"},
                     {OrganiserListKind::ClubLabels, 1, "club-labels"},
                     {OrganiserListKind::MeetOverview, 1, "meet-overview"},
                     {OrganiserListKind::EventList, 1, ""},
                     {OrganiserListKind::Ribbons, 0, ""},
                     {OrganiserListKind::AccreditationCards, 0, ""},
                     {OrganiserListKind::RefereeReport, 1, "referee-report"}};
        for (const auto& c : cases) {
            OrganiserListDialog dlg(*m_env->ctx, c.kind);
            // prepareReport builds the report from the dialog's current choices. The preview
            // renders after show(), so the checks below poll with QTRY until the result appears.
            PrintPreview preview(dlg.prepareReport(), &settings);
            preview.show();
            if (c.pages == 0) {
                // For the cases with nothing to print, only the error is checked; no page count is
                // compared.
                QTRY_VERIFY(!preview.lastError().empty());
                continue;
            }
            QTRY_COMPARE(preview.pageCount(), c.pages);
            // On failure, the error text is printed with the message.
            QVERIFY2(preview.lastError().empty(), preview.lastError().c_str());
            // Only cases with a non-empty shot name are grabbed, because this tests the name's
            // first character.
            if (*c.shotName)
                shot(&preview, QString::fromLatin1(c.shotName));
        }
        // Two blank entry forms: two pages; the choice comes back in the next window.
        {
            OrganiserListDialog dlg(*m_env->ctx, OrganiserListKind::EntryForm);
            dlg.eventsField()->setText(QStringLiteral("1"));
            // Two copies of a form for event 1 are expected to give two pages.
            dlg.findChild<QSpinBox*>(QStringLiteral("edtAnzahl"))->setValue(2);
            PrintPreview preview(dlg.prepareReport(), &settings);
            preview.show();
            QTRY_COMPARE(preview.pageCount(), 2);
        }
        // The first dialog has been destroyed at this point, so the "1" can only come from what it
        // left in the meet's context.
        OrganiserListDialog again(*m_env->ctx, OrganiserListKind::EntryForm);
        QCOMPARE(again.eventsField()->text(), QStringLiteral("1"));
    }

    void accreditationEditorsStoreOrRefuse() {
        {
            // The editor lives in its own block and is destroyed before Accreditation reads the
            // store.
            AccessZoneDialog zones(*m_env->ctx);
            QTableWidget* t = zones.table();
            QPushButton* add = zones.findChild<QPushButton*>(QStringLiteral("btnAdd"));
            // Each click of Add appends a row. The id goes in column 0 and the name in column 1,
            // so the rows become "a" / "Zone a" and "B" / "Zone B".
            for (const char* id : {"a", "B"}) {
                add->click();
                t->item(t->rowCount() - 1, 0)->setText(QString::fromLatin1(id));
                t->item(t->rowCount() - 1, 1)->setText(QStringLiteral("Zone ") + QString::fromLatin1(id));
            }
            // save() returns an empty string on success and a message otherwise.
            QCOMPARE(zones.save(), QString());
            add->click();
            t->item(t->rowCount() - 1, 0)->setText(QStringLiteral("A"));
            // "A" clashes with the stored "a", so ids are compared without regard to case. The two
            // zones saved earlier stay stored.
            QVERIFY(zones.save().contains(QStringLiteral("twice")));
        }
        meet::Accreditation acc(*m_env->ctx->store);
        QCOMPARE(acc.zones()->size(), size_t(2));
        AccessTypeDialog types(*m_env->ctx);
        QTableWidget* t = types.types();
        types.findChild<QPushButton*>(QStringLiteral("btnAdd"))->click();
        // Column 0 holds the type code, column 1 its name and column 2 its zone ids separated by
        // spaces.
        t->item(0, 0)->setText(QStringLiteral("ATH"));
        t->item(0, 1)->setText(QStringLiteral("Athlete"));
        t->item(0, 2)->setText(QStringLiteral("A B"));
        QTableWidget* p = types.persons();
        QCOMPARE(p->rowCount(), 2);
        // Column 3 of the persons table holds the person's type code.
        p->item(0, 3)->setText(QStringLiteral("XYZ"));
        QVERIFY2(types.save().contains(QStringLiteral("XYZ")), "an unknown type of a person");
        // The refused save stores nothing at all, not even the valid ATH type.
        QVERIFY2(acc.types()->empty(), "nothing stored");
        // The lower-case "ath" is accepted for the type ATH.
        p->item(0, 3)->setText(QStringLiteral("ath"));
        QCOMPARE(types.save(), QString());
        shot(&types, QStringLiteral("accreditation-types"));
        // Only row 0 was given a type, so only one person is stored.
        QCOMPARE(acc.persons()->size(), size_t(1));
        // The person gets the zones of type ATH: "A B" as typed, listed by zoneText as "A,B".
        QCOMPARE(meet::zoneText(acc.persons()->front().zones), std::string("A,B"));
        // With a person accredited the cards print.
        core::TVelMemIniFile settings;
        // The same list that gave an error in the preview test now has a person and prints one
        // page.
        OrganiserListDialog cards(*m_env->ctx, OrganiserListKind::AccreditationCards);
        PrintPreview preview(cards.prepareReport(), &settings);
        preview.show();
        QTRY_COMPARE(preview.pageCount(), 1);
        shot(&preview, QStringLiteral("accreditation-card"));
    }
};

WAVELO_GUI_TEST(OrganiserDialogsTest);
#include "OrganiserDialogsTest.moc"
