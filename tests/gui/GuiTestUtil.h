#pragma once
// What the desktop program's tests share: program settings and data in a temporary directory, a
// meet filled with a few swimmers, events and entries, and an answerer for message boxes.

#include "app/ProgramSettings.h"
#include "app/TLanguage.h"
#include "gui/AppContext.h"
#include "gui/Startup.h"
#include "meet/EventStructure.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wavelo::gui::test {

// A modal window that nobody answers would hold the test until the test framework's watchdog ends
// it minutes later. This one fails the test function after `limitMs` and closes the window, naming
// its text, so the run goes on and says what was asked.
class ModalGuard : public QObject {
public:
    explicit ModalGuard(int limitMs = 10000) : m_limit(limitMs) {
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this] { check(); });
        t->start(200);
    }

private:
    void check() {
        QWidget* w = QApplication::activeModalWidget();
        if (w != m_seen) {
            m_seen = w;
            m_since.restart();
            return;
        }
        if (!w || m_since.elapsed() < m_limit)
            return;
        const auto* box = qobject_cast<QMessageBox*>(w);
        const QString what = box ? box->text() : w->windowTitle();
        QTest::qFail(qPrintable(QStringLiteral("a modal window was left open: %1").arg(what)), __FILE__, __LINE__);
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
        m_seen = nullptr;
    }
    int m_limit;
    QWidget* m_seen = nullptr;
    QElapsedTimer m_since;
};

// Runs `fn` on the next modal widget of type T that comes up (once).
template <typename T, typename F> void onModal(QObject* parent, F fn) {
    auto* t = new QTimer(parent);
    QObject::connect(t, &QTimer::timeout, parent, [t, fn] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            t->stop();
            t->deleteLater();
            fn(w);
        }
    });
    t->start(10);
}

// Alt+letter keys that two captions of the window share: the menu bar's menus and the labels and
// buttons visible on it. Each clash reads "x: caption, caption".
inline QStringList mnemonicClashes(QWidget* window) {
    QMap<QChar, QStringList> byKey;
    const auto add = [&](const QString& text) {
        for (int i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != QLatin1Char('&'))
                continue;
            if (text[i + 1] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            byKey[text[i + 1].toLower()] << text;
            return;
        }
    };
    if (auto* mw = qobject_cast<QMainWindow*>(window); mw && mw->menuBar())
        for (QAction* a : mw->menuBar()->actions())
            if (a->isVisible())
                add(a->text());
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->isVisible() && l->buddy())
            add(l->text());
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible())
            add(b->text());
    QStringList out;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it.value().size() > 1)
            out << QString(it.key()) + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
    return out;
}

// Settings file, data and definitions directories in a temporary directory; the language loaded;
// the base database started. Call once per test program (the settings are process-wide).
class GuiTestEnv {
public:
    explicit GuiTestEnv(const char* language = "de") {
        qputenv("WAVELO_INI", path("wavelo.ini").toUtf8());
        auto& s = app::programSettings();
        s.writeString("Config", "edtDataDir", (path("data") + QLatin1Char('/')).toStdString());
        s.writeString("Config", "edtDefDir", (path("defs") + QLatin1Char('/')).toStdString());
        s.writeInteger("Config", "lbxLanguage", app::languageIndex(language));
        initialiseLanguage({});
        ctx = std::make_unique<AppContext>(s);
        started = ctx->store->startUp(ctx->config().definitionsDirectory()).ok();
        guard = std::make_unique<ModalGuard>();
    }
    QString path(const char* rel) const { return m_dir.filePath(QString::fromLatin1(rel)); }

    // A new meet (age date 2024-06-01, the store's default lanes), left open.
    bool newMeet() {
        if (!ctx->store->openMeet(-1).ok())
            return false;
        store::MainData d = ctx->store->mainData();
        return d.set("edtDatum", "2024-06-01").ok() && ctx->store->saveMainData(d).ok();
    }
    store::Database& db() { return *ctx->store->meet().dbMeeting(); }
    bool exec(const std::string& sql, const std::vector<store::Param>& params = {}) {
        return db().exec(sql, params).ok();
    }
    std::int64_t sqlInt(const std::string& sql) {
        auto r = db().select(sql);
        return r.ok() && !r->rows.empty() ? r->rows[0][0].toInt() : -999;
    }
    // A swimmer of the meet register; birth "YYYY-MM-DD", gender 0 men, 1 women.
    bool addSwimmer(int id, const std::string& name, int gender, const std::string& birth = "2010-03-04",
                    const std::string& club = "SCA", bool relay = false) {
        return exec("INSERT INTO schwimmer (\"SW-ID\", Name, Vorname, Geschlecht, Birthdate, KlubAbk, IstStaffel) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                    {{"", store::Value(id)},
                     {"", store::Value(name)},
                     {"", store::Value(relay ? "" : "Anna")},
                     {"", store::Value(gender)},
                     {"", store::Value(birth)},
                     {"", store::Value(club)},
                     {"", store::Value(relay)}});
    }
    // An event through the event structure (discipline ids of the standard catalogue: 2 = 100 m
    // freestyle); `ages` empty gives one open age group.
    bool addEvent(int number, int discipline, int gender = 0, std::vector<std::pair<int, int>> ages = {},
                  int finals = 0) {
        meet::EventStructure es(*ctx->store);
        meet::NewEvent e;
        e.number = number;
        e.disciplineId = discipline;
        e.gender = gender;
        e.ages = std::move(ages);
        e.finals = finals;
        return es.addEvent(e).ok();
    }
    // An entry row written directly (stage 99 unless `round` says otherwise).
    bool addEntry(int swId, int event, int heat = -1, int lane = 0, int riZeit = 35999090, int round = 99) {
        return exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, Bahn, Zeit, SortCode, RiZeit, "
                    "MReuegeld, IstVM) VALUES (?1, ?2, ?3, 0, ?4, ?5, 0, 0, ?6, 0, 0)",
                    {{"", store::Value(swId)},
                     {"", store::Value(event)},
                     {"", store::Value(round)},
                     {"", store::Value(heat)},
                     {"", store::Value(lane)},
                     {"", store::Value(riZeit)}});
    }

    std::unique_ptr<AppContext> ctx;
    bool started = false;
    std::unique_ptr<ModalGuard> guard;

private:
    QTemporaryDir m_dir;
};

// Stands in for the message boxes of the program while it lives: every question and notice is
// recorded; questions take the scripted answers in order, and a question nobody scripted fails the
// test at once (answered No/Cancel) instead of leaving a modal box for the watchdog.
class RecordingPrompter : public core::Prompter {
public:
    explicit RecordingPrompter(AppContext& ctx) : m_ctx(ctx) { m_ctx.prompter.setDelegate(this); }
    ~RecordingPrompter() override { m_ctx.prompter.setDelegate(nullptr); }
    RecordingPrompter(const RecordingPrompter&) = delete;
    RecordingPrompter& operator=(const RecordingPrompter&) = delete;

    void answer(core::Answer a) { m_answers.push_back(static_cast<int>(a)); }
    void choose(int position) { m_answers.push_back(position); }

    bool askYesNo(const std::string& text) override {
        questions.push_back(text);
        int a = 0;
        return next(text, a) && a == static_cast<int>(core::Answer::Yes);
    }
    core::Answer askYesNoCancel(const std::string& text) override {
        questions.push_back(text);
        int a = 0;
        return next(text, a) ? static_cast<core::Answer>(a) : core::Answer::Cancel;
    }
    bool showNotice(const std::string& text, bool, bool) override {
        notices.push_back(text);
        return true;
    }
    int askChoice(const std::string& text, const std::vector<std::string>&, int cancelPos, int) override {
        questions.push_back(text);
        int a = 0;
        return next(text, a) ? a : cancelPos;
    }
    void setStatusText(const std::string& text) override { status.push_back(text); }

    std::vector<std::string> questions, notices, status;
    bool answeredAll() const { return m_answers.empty(); }

private:
    bool next(const std::string& text, int& out) {
        if (m_answers.empty()) {
            QTest::qFail(("unexpected question: " + text).c_str(), __FILE__, __LINE__);
            return false;
        }
        out = m_answers.front();
        m_answers.pop_front();
        return true;
    }
    AppContext& m_ctx;
    std::deque<int> m_answers;
};

// Finds, clicks and types into the controls of a window by their object names, as a user would.
class WidgetDriver {
public:
    explicit WidgetDriver(QWidget* root) : m_root(root) {}
    template <typename W = QWidget> W* child(const char* name) const {
        W* w = m_root->findChild<W*>(QString::fromLatin1(name));
        if (!w)
            qWarning("no child %s", name);
        return w;
    }
    void click(const char* button) const {
        auto* b = child<QPushButton>(button);
        QVERIFY2(b && b->isEnabled(), button);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Replaces the field's text as typed: select everything, type the new text.
    void type(const char* field, const QString& text) const {
        QWidget* w = child(field);
        QVERIFY2(w, field);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(w, Qt::Key_Delete);
        else
            QTest::keyClicks(w, text);
    }

private:
    QWidget* m_root;
};

// Answers every message box that comes up: Yes (or the default button) unless told to say No;
// keeps the texts it saw.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QObject* parent, QMessageBox::StandardButton answer = QMessageBox::Yes)
        : QObject(parent), m_answer(answer) {
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                if (auto* b = box->button(m_answer))
                    b->click();
                else
                    box->accept();
            }
        });
        t->start(20);
    }
    QStringList texts;

private:
    QMessageBox::StandardButton m_answer;
};

} // namespace wavelo::gui::test
