// Base data from outside, from the desktop: the clubs and swimmers registers from tab-separated
// text files (asked first, since they replace the registers), the swimmer register of a
// registration service from a file fetched before.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "exchange/Lenex.h"
#include "gui/BaseImportDialogs.h"
#include "store/data/DmoBase.h"
#include "store/engine/Database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace wavelo;
using namespace wavelo::gui;

// Fixture for the base data import dialogs. Files are written into the test environment's folder,
// and the base database is queried directly to check the results.
class BaseImportDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;

    // Writes the bytes to a file of that name in the environment folder and returns its path. A
    // failed open or a short write aborts the whole run.
    QString writeFile(const char* name, const QByteArray& bytes) {
        const QString path = m_env->path(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", name);
        return path;
    }
    // Returns the first column of the first row of a query on the base database, or -999 when the
    // query fails or returns no rows, so a failed query never matches a real count.
    std::int64_t baseInt(const std::string& sql) {
        auto r = m_env->ctx->store->base().dbStamm()->select(sql);
        return r.ok() && !r->rows.empty() ? r->rows[0][0].toInt() : -999;
    }

private Q_SLOTS:
    // Starts the environment with the "us" language; no meet is opened.
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
    }
    void cleanupTestCase() { m_env.reset(); }

    // The clubs file has a header line and two clubs. The first is written in lower case and is
    // expected back as ABC / USA / PC; the second leaves its LSC and short name empty.
    void clubsAndSwimmersReplaceTheRegistersWhenTheUserSaysSo() {
        const QString clubs = writeFile("clubs.txt", "CODE\tLSC\tNATION\tNAME\tSHORTNAME\tPLACE\n"
                                                     "abc\tpc\tusa\tAdorf Aquatic Club\tAdorf AC\tAdorf\n"
                                                     "XYZ\t\tGER\tXanten Schwimmverein\t\tXanten\n");
        // Sex is given as "M" and lower-case "f". With female code "F" set, r2 is expected to be
        // stored with Geschlecht 1 and licence "R2". The birth years are given without month or
        // day.
        const QString swimmers = writeFile("swimmers.txt", "REGISTRATIONID\tLASTNAME\tFIRSTNAME\tSEX\tCODE\tBIRTHDATE\n"
                                                           "r1\tsmith\tjohn\tM\tABC\t2011\n"
                                                           "r2\tjones\tmary\tf\tABC\t2012\n");
        {
            // Asked first: No leaves the register as it was.
            test::RecordingPrompter no(*m_env->ctx);
            // A single No: the import must fail after exactly one question, and the club count
            // stays at its earlier value.
            no.answer(core::Answer::No);
            BaseImportDialog dlg(*m_env->ctx);
            dlg.kindBox()->setCurrentIndex(BaseImportDialog::Clubs);
            dlg.fileField()->setText(clubs);
            const auto before = baseInt("SELECT count(*) FROM klub");
            QVERIFY(!dlg.runImport());
            QCOMPARE(no.questions.size(), std::size_t(1));
            QCOMPARE(baseInt("SELECT count(*) FROM klub"), before);
        }
        test::RecordingPrompter yes(*m_env->ctx);
        // Two Yes answers are queued, one for the clubs import and one for the swimmers import;
        // answeredAll checks that both were used.
        yes.answer(core::Answer::Yes);
        yes.answer(core::Answer::Yes);
        BaseImportDialog dlg(*m_env->ctx);
        dlg.kindBox()->setCurrentIndex(BaseImportDialog::Clubs);
        dlg.fileField()->setText(clubs);
        QVERIFY(dlg.runImport());
        QCOMPARE(baseInt("SELECT count(*) FROM klub"), 2);
        QCOMPARE(baseInt("SELECT count(*) FROM klub WHERE KlubAbk = 'ABC' AND Nation = 'USA' AND Region = 'PC'"), 1);
        dlg.kindBox()->setCurrentIndex(BaseImportDialog::Swimmers);
        // The female code field is enabled once the Swimmers kind is chosen.
        QVERIFY(dlg.femaleCodeField()->isEnabled());
        dlg.fileField()->setText(swimmers);
        dlg.femaleCodeField()->setText(QStringLiteral("F"));
        dlg.yearOnlyBox()->setChecked(true);
        QVERIFY(dlg.runImport());
        QCOMPARE(baseInt("SELECT count(*) FROM schwimmer"), 2);
        QCOMPARE(baseInt("SELECT Geschlecht FROM schwimmer WHERE LizNum = 'R2'"), 1);
        // With year only checked, the birth year 2011 is stored as 2011-01-01.
        QCOMPARE(baseInt("SELECT count(*) FROM schwimmer WHERE Birthdate LIKE '2011-01-01%'"), 1);
        QVERIFY2(dlg.logView()->toPlainText().contains(QStringLiteral("Import done")),
                 qPrintable(dlg.logView()->toPlainText()));
        QVERIFY(yes.answeredAll());
    }

    // A Quebec import from a folder that does not exist must fail before any question is asked,
    // and the log must mention "folder".
    void aMissingFileIsNamedAndNothingAsked() {
        test::RecordingPrompter none(*m_env->ctx);
        BaseImportDialog dlg(*m_env->ctx);
        dlg.kindBox()->setCurrentIndex(BaseImportDialog::Quebec);
        dlg.fileField()->setText(m_env->path("no-such-folder"));
        QVERIFY(!dlg.runImport());
        QVERIFY(none.questions.empty());
        QVERIFY(dlg.logView()->toPlainText().contains(QStringLiteral("folder")));
    }

    void theRegisterFromAFileFetchedBefore() {
        // Builds a minimal Lenex tree: one competition with one club, holding one person with a
        // licence, a birth date and the group "NPA". It is saved as a zip container.
        auto root = std::make_unique<exchange::TLnxObject>(exchange::lnx::LENEX);
        root->setText(exchange::lnx::VERSION, exchange::TLenex::kWriteVersion);
        auto* comp = root->addCollection(exchange::lnx::COMPETITIONS)->addItem();
        auto* club = comp->addCollection(exchange::lnx::CLUBS)->addItem();
        club->setText(exchange::lnx::NAME, "Schwimmclub Registriert");
        club->setText(exchange::lnx::CODE, "SCREG");
        club->setText(exchange::lnx::NATION, "SUI");
        auto* p = club->addCollection(exchange::lnx::PERSONS)->addItem(1);
        p->setText(exchange::lnx::NAME, "MEIER");
        p->setText(exchange::lnx::SHORTNAME, "Lea MEIER");
        p->setText(exchange::lnx::GENDER, "F");
        p->setText(exchange::lnx::LICENSE, "12345");
        p->setDate(exchange::lnx::BIRTHDATE, QDate(2012, 2, 3));
        p->addCollection(exchange::lnx::GROUPS)->addDataItem("NPA");
        const std::string file = m_env->path("register.lef").toStdString();
        QVERIFY(exchange::TLenex::saveToFile(*root, file, exchange::LnxContainer::Zip));

        RegistrationImportDialog dlg(*m_env->ctx);
        // The password field hides what is typed.
        QCOMPARE(dlg.passwordField()->echoMode(), QLineEdit::Password);
        dlg.addressField()->clear();
        // With no address and no file, the import is refused.
        QVERIFY(!dlg.runImport()); // neither address nor file
        dlg.fileField()->setText(m_env->path("register.lxf"));
        QVERIFY2(dlg.runImport(), qPrintable(dlg.logView()->toPlainText()));
        // Both the club and the swimmer from the tree must now be in the base database, and the
        // log must report one new swimmer.
        QCOMPARE(baseInt("SELECT count(*) FROM klub WHERE KlubAbk = 'SCREG'"), 1);
        QCOMPARE(baseInt("SELECT count(*) FROM schwimmer WHERE LizNum = '12345'"), 1);
        QVERIFY(dlg.logView()->toPlainText().contains(QStringLiteral("swimmers new 1")));
    }

    // Saves pictures of both import dialogs only when WAVELO_SHOTS_DIR is set; the folder is not
    // created here.
    void pictures() {
        const QString dir = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (dir.isEmpty())
            QSKIP("WAVELO_SHOTS_DIR not set");
        BaseImportDialog base(*m_env->ctx);
        base.show();
        QVERIFY(base.grab().save(dir + QStringLiteral("/base-import.png")));
        RegistrationImportDialog reg(*m_env->ctx);
        reg.show();
        QVERIFY(reg.grab().save(dir + QStringLiteral("/registration-import.png")));
    }
};

// Registers the test class with the GUI test runner.
WAVELO_GUI_TEST(BaseImportDialogsTest);
#include "BaseImportDialogsTest.moc"
