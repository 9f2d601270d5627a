// Lists and exports leave the results as they are: the result list window, the HTML result pages
// and the press list change no entry row (not a place, a status or a round), and the ranking's
// questions that would change data take the harmless answer on Enter.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "app/TLanguage.h"
#include "gui/RankingDialogs.h"
#include "reports/ReportOutput.h"
#include "reports/TVelReport.h"
#include "reports/lists/HtmlResultList.h"
#include "reports/lists/PressList.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>

using namespace wavelo;
using namespace wavelo::gui;

class ListsWriteNothingTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;

    // Every column of every entry row, in a fixed order.
    QByteArray digest() {
        auto r = m_env->db().select("SELECT * FROM meldung ORDER BY \"SW-ID\", Nummer, RecType, KatCode, Lauf");
        if (!r.ok())
            return {};
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const auto& row : r->rows) {
            for (const auto& v : row)
                h.addData(QByteArray::fromStdString(v.toText() + "|"));
            h.addData("\n");
        }
        return h.result().toHex();
    }

private Q_SLOTS:
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        // Event 1: three swimmers in one heat, lane 5 without a time. Event 2: all three with
        // times, never ranked. Event 3: an A final swum, its heats changed since.
        QVERIFY(m_env->addEvent(1, 2, 0));
        QVERIFY(m_env->addEvent(2, 2, 0));
        QVERIFY(m_env->addEvent(3, 2, 0, {}, 1));
        const char* names[] = {"Keller", "Brunner", "Meier"};
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_env->addSwimmer(i + 1, names[i], 0));
        for (int ev = 1; ev <= 3; ++ev)
            for (int i = 0; i < 3; ++i)
                QVERIFY(m_env->addEntry(i + 1, ev, 1, 3 + i, 650000));
        QVERIFY(
            m_env->exec("UPDATE meldung SET Zeit = 610000 + \"SW-ID\" * 10000 WHERE NOT (Nummer = 1 AND Bahn = 5)"));
        QVERIFY(m_env->addEntry(1, 3, 1, 4, 620000, 10));
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 615000, KatCode = 1 WHERE Nummer = 3 AND RecType = 10"));
        QVERIFY(m_env->exec("UPDATE rennen SET FinalsChanged = 1 WHERE Nummer = 3"));
    }

    // The result list of events with a lane without time, never-ranked results and a swum final:
    // the events not ranked are named in one question whose No (the default) prints the list as
    // stored; not a row changes.
    void resultListChangesNoRow() {
        test::RecordingPrompter prompter(*m_env->ctx);
        prompter.answer(core::Answer::No);
        const QByteArray before = digest();
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("list.txt"));
        ResultListDialog dlg(
            *m_env->ctx, RankingKind::Heats,
            [&](reports::TVelReport& r, const HtmlPerEvent&) {
                QVERIFY(reports::writeReport(r, reports::OutputFormat::Text, out.toStdString()).ok());
            },
            nullptr);
        dlg.setSelectionText(QStringLiteral("1-3"));
        QVERIFY(dlg.start());
        QCOMPARE(prompter.questions.size(), size_t(1));
        QCOMPARE(q(prompter.questions[0]), q(app::trf("M430", "1, 2, 3")));
        QVERIFY(prompter.notices.empty());
        QCOMPARE(digest(), before);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Brunner")));
    }

    // The HTML pages and the press list show event 2 ranked (in memory) and store nothing.
    void exportsRankInMemoryOnly() {
        test::RecordingPrompter prompter(*m_env->ctx);
        const QByteArray before = digest();
        QTemporaryDir dir;
        reports::HtmlResultOptions o;
        o.events = "1-2";
        o.ask = &m_env->ctx->prompter;
        auto written = reports::writeHtmlResults(*m_env->ctx->store, o, dir.path().toStdString());
        QVERIFY2(written.ok(), written.ok() ? "" : written.error().text().c_str());
        QFile page(dir.filePath(QString::fromStdString(reports::htmlEventFileName(2))));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        QVERIFY2(html.contains(QRegularExpression(QStringLiteral("\\b1\\.\\s+Keller"))), qPrintable(html));
        QCOMPARE(digest(), before);

        reports::PressListOptions p;
        p.events = "1-2";
        p.ask = &m_env->ctx->prompter;
        auto press = reports::readPressList(*m_env->ctx->store, p);
        QVERIFY(press.ok());
        QCOMPARE(digest(), before);
        QVERIFY(prompter.questions.empty());
    }

    // Enter on "has no time: did not start?" leaves the swimmer without a status.
    void enterOnTheNoTimeQuestionChangesNothing() {
        QStringList asked;
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [&asked] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked << box->text();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        t->start(20);
        RankingDialog dlg(*m_env->ctx, RankingKind::Heats, nullptr);
        dlg.setSelectionText(QStringLiteral("1"));
        dlg.start();
        delete t;
        QVERIFY(!asked.isEmpty());
        QVERIFY2(asked[0].contains(QStringLiteral("Meier")), qPrintable(asked[0]));
        QCOMPARE(m_env->sqlInt("SELECT SortCode FROM meldung WHERE Nummer = 1 AND Bahn = 5"), 0);
    }

    void cleanupTestCase() { m_env.reset(); }

private:
    static QString q(const std::string& s) { return QString::fromStdString(s); }
};

WAVELO_GUI_TEST(ListsWriteNothingTest);
#include "ListsWriteNothingTest.moc"
