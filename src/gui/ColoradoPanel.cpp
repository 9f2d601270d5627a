/*
 * Builds the Colorado panel's widgets and wires its buttons to methods that fetch the timing
 * driver anew through `m_driver` on every call, so a missing driver simply makes each command
 * return false. `testConnection` fills the version, meet and sequence displays and sets
 * `m_tested`, which `enableCommands` and `uploadEvents` both require before events can be sent.
 * The two read buttons depend on `setHeatSource`: they take the heat from `m_heat`, read it
 * through `readHeat` (or `readRace`, which asks for a race number first) and call `m_refresh` only
 * when the results were taken. Progress and outcomes go through `say`, which writes both the log
 * and the status line.
 */
#include "gui/ColoradoPanel.h"

#include "app/TLanguage.h"
#include "chron/ColoradoS5Clock.h"
#include "gui/AppContext.h"
#include "gui/FormWidgets.h"
#include "timing/ColoradoConsole.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {
// Settings section where the last used event sequence is stored under "ColoradoEvSeq".
constexpr const char* kSection = "Zeitmessanlage";
QString q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

ColoradoPanel::ColoradoPanel(AppContext& ctx, DriverSource driver, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_driver(std::move(driver)) {
    setObjectName(QStringLiteral("pnlColoradoS5"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_version = new QLabel(QStringLiteral("-"), this);
    m_version->setObjectName(QStringLiteral("lblColVersion"));
    auto* versionCap = new QLabel(QStringLiteral("Software version"), this);
    versionCap->setObjectName(QStringLiteral("lblColVersionCap"));
    form->addRow(versionCap, m_version);
    auto* meetRow = new QHBoxLayout;
    m_prev = new QPushButton(QStringLiteral("<"), this);
    m_prev->setObjectName(QStringLiteral("btnColMeetPrev"));
    m_next = new QPushButton(QStringLiteral(">"), this);
    m_next->setObjectName(QStringLiteral("btnColMeetNext"));
    m_meet = new QLabel(QStringLiteral("-"), this);
    m_meet->setObjectName(QStringLiteral("lblColMeet"));
    meetRow->addWidget(m_prev);
    meetRow->addWidget(m_meet, 1);
    meetRow->addWidget(m_next);
    auto* meetCap = new QLabel(QStringLiteral("Meet in the system"), this);
    meetCap->setObjectName(QStringLiteral("lblColMeetCap"));
    form->addRow(meetCap, meetRow);
    m_sequences = new QComboBox(this);
    m_sequences->setObjectName(QStringLiteral("cbxColSequence"));
    form->addRow(buddyLabel("lblColSequence", "Event sequence", m_sequences, this), m_sequences);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtColSequenceName"));
    m_name->setMaxLength(20);
    form->addRow(buddyLabel("lblColSequenceName", "Name of the sequence", m_name, this), m_name);
    lay->addLayout(form);
    auto* buttons = new QHBoxLayout;
    m_test = new QPushButton(QStringLiteral("Test the connection"), this);
    m_test->setObjectName(QStringLiteral("btnColTest"));
    m_upload = new QPushButton(QStringLiteral("Send events"), this);
    m_upload->setObjectName(QStringLiteral("btnColUpload"));
    m_readHeat = new QPushButton(QStringLiteral("Read the heat shown"), this);
    m_readHeat->setObjectName(QStringLiteral("btnColReadHeat"));
    m_readRace = new QPushButton(QStringLiteral("RACE"), this);
    m_readRace->setObjectName(QStringLiteral("btnColReadRace"));
    buttons->addWidget(m_test);
    buttons->addWidget(m_upload);
    buttons->addWidget(m_readHeat);
    buttons->addWidget(m_readRace);
    buttons->addStretch(1);
    lay->addLayout(buttons);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("memColLog"));
    m_log->setReadOnly(true);
    lay->addWidget(m_log, 1);

    connect(m_test, &QPushButton::clicked, this, [this] { testConnection(); });
    connect(m_prev, &QPushButton::clicked, this, [this] { stepMeet(false); });
    connect(m_next, &QPushButton::clicked, this, [this] { stepMeet(true); });
    connect(m_upload, &QPushButton::clicked, this, [this] { uploadEvents(); });
    // Shared by both read buttons: with no heat source set, or a source that returns no heat, only
    // notice M166 is shown. The page refresh runs only when the read reports success.
    const auto onShownHeat = [this](bool byRace) {
        auto heat = m_heat ? m_heat() : std::nullopt;
        if (!heat) {
            m_ctx.prompter.showNotice(app::tr("M166"), true);
            return;
        }
        if (byRace ? readRace(*heat) : readHeat(*heat))
            if (m_refresh)
                m_refresh();
    };
    connect(m_readHeat, &QPushButton::clicked, this, [onShownHeat] { onShownHeat(false); });
    connect(m_readRace, &QPushButton::clicked, this, [onShownHeat] { onShownHeat(true); });
    // Sequence items read "N: name", the form `uploadEvents` writes back, so the text after the
    // first ": " becomes the editable name; "3: Finals" gives "Finals", and an item without ": "
    // clears the field.
    connect(m_sequences, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QString item = m_sequences->itemText(i);
        const int colon = item.indexOf(QStringLiteral(": "));
        m_name->setText(colon < 0 ? QString() : item.mid(colon + 2));
    });
    // Run once at construction so the buttons start disabled when the driver source is empty or
    // yields no driver.
    enableCommands();
}

// The driver source is asked again here, so a driver that appears or goes away later is picked up
// the next time this runs.
void ColoradoPanel::enableCommands() {
    const bool on = m_driver && m_driver();
    for (QWidget* w : std::initializer_list<QWidget*>{m_test, m_prev, m_next, m_readHeat, m_readRace})
        w->setEnabled(on);
    // Only a tested system takes the meet's events.
    m_upload->setEnabled(on && m_tested && m_ctx.meetOpen());
}

// Events are processed, excluding user input, so the log and status line repaint during long
// driver calls while the operator cannot trigger other commands in between.
void ColoradoPanel::say(const QString& line) {
    m_log->appendPlainText(line);
    m_ctx.prompter.setStatusText(line.toStdString());
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool ColoradoPanel::testConnection() {
    // Cleared first so every failed path below leaves upload disabled until a later test succeeds.
    m_tested = false;
    chron::TClockColoradoS5* d = m_driver ? m_driver() : nullptr;
    if (!d) {
        enableCommands();
        return false;
    }
    say(q(app::tr("G112")));
    const std::string version = d->version();
    m_version->setText(q(version));
    if (version == "???") {
        say(q(app::tr("M351")));
        enableCommands();
        return false;
    }
    // The meet label changes only when the system reports a meet; otherwise it keeps its previous
    // text.
    if (auto meet = d->currentMeet())
        m_meet->setText(q(meet->text()));
    auto seqs = d->sequences();
    if (!seqs) {
        say(q(seqs.error().text()));
        enableCommands();
        return false;
    }
    m_sequences->clear();
    for (const auto& s : *seqs)
        m_sequences->addItem(q(s));
    // The stored sequence is 1-based with a default of 6 and is clamped to 1..8 before being
    // turned into a row index: a stored 12 becomes 8, which selects row 7, and a stored 0 becomes
    // 1, which selects row 0.
    const int stored = std::clamp(m_ctx.settings.readInteger(kSection, "ColoradoEvSeq", 6), 1, 8);
    m_sequences->setCurrentIndex(stored - 1);
    m_tested = true;
    enableCommands();
    return true;
}

bool ColoradoPanel::stepMeet(bool next) {
    chron::TClockColoradoS5* d = m_driver ? m_driver() : nullptr;
    if (!d)
        return false;
    auto meet = d->stepMeet(next);
    if (!meet) {
        // Prefers the translated text of the error's text id and falls back to the error's own
        // text when there is no id.
        m_ctx.prompter.showNotice(meet.error().textId.empty() ? meet.error().text() : app::tr(meet.error().textId),
                                  true);
        return false;
    }
    m_meet->setText(q(meet->text()));
    return true;
}

bool ColoradoPanel::uploadEvents() {
    chron::TClockColoradoS5* d = m_driver ? m_driver() : nullptr;
    if (!d || !m_ctx.meetOpen() || !m_tested)
        return false;
    // An empty combo has current index -1, which gives 0 here and is rejected by the check below.
    const int sequence = m_sequences->currentIndex() + 1;
    if (sequence < 1)
        return false;
    const auto upload = timing::coloradoUpload(*m_ctx.store, sequence, m_name->text().trimmed().toStdString());
    // Each progress step the driver reports is logged through `say` while the upload runs.
    Status s = d->uploadEvents(upload, [this](const std::string& step) { say(q(step)); });
    if (!s) {
        const auto& e = s.error();
        // With a text id, the notice shows the translated text followed by the raw message in
        // parentheses; without one, it shows only the message.
        m_ctx.prompter.showNotice(e.textId.empty() ? e.message : app::tr(e.textId) + "  (" + e.message + ")", true);
        return false;
    }
    // Relabels the row in the same "N: name" form the combo handler parses, e.g. sequence 2 named
    // "Heats" becomes "2: Heats"; the chosen sequence is then remembered for the next test.
    m_sequences->setItemText(sequence - 1, QStringLiteral("%1: %2").arg(sequence).arg(m_name->text().trimmed()));
    (void)m_ctx.settings.writeInteger(kSection, "ColoradoEvSeq", sequence);
    say(QStringLiteral("Event sequence correctly transmitted."));
    m_ctx.prompter.showNotice("Event sequence correctly transmitted.");
    return true;
}

// A race number of 0 reads by the heat's heat and event numbers. `takeRace` may ask the operator
// yes/no questions, and a refused take returns false without a notice.
bool ColoradoPanel::readHeat(const meet::HeatRef& heat, int raceNo) {
    chron::TClockColoradoS5* d = m_driver ? m_driver() : nullptr;
    if (!d || !m_ctx.meetOpen())
        return false;
    auto race = d->readResults(raceNo, heat.heat, heat.event);
    if (!race) {
        const auto& e = race.error();
        m_ctx.prompter.showNotice(e.textId.empty() ? e.message : app::tr(e.textId), true);
        return false;
    }
    auto taken = timing::takeRace(*m_ctx.store, heat, *race,
                                  [this](const std::string& question) { return m_ctx.prompter.askYesNo(question); });
    if (!taken) {
        m_ctx.prompter.showNotice(taken.error().text(), true);
        return false;
    }
    if (!taken->refused)
        say(q(app::tr("M345")));
    return !taken->refused;
}

bool ColoradoPanel::readRace(const meet::HeatRef& heat) {
    bool ok = false;
    // The dialog offers 0..65535 and starts at the last race used. Cancelling or entering 0 reads
    // nothing, and only an accepted positive number is remembered.
    const int race = QInputDialog::getInt(this, q(app::tr("M353")), q(app::tr("M354")), m_lastRace, 0, 65535, 1, &ok);
    if (!ok || race <= 0)
        return false;
    m_lastRace = race;
    return readHeat(heat, race);
}

// Must be called before the read buttons can do more than show a notice; `refresh` runs after each
// successful read.
void ColoradoPanel::setHeatSource(HeatSource heat, std::function<void()> refresh) {
    m_heat = std::move(heat);
    m_refresh = std::move(refresh);
}

QString ColoradoPanel::versionText() const { return m_version->text(); }
QString ColoradoPanel::meetText() const { return m_meet->text(); }
QString ColoradoPanel::logText() const { return m_log->toPlainText(); }

} // namespace wavelo::gui
