/*
 * Lets the operator switch on the scoreboard server and the TV control server, choose the link
 * each one uses, set what is sent and watch or set the current heat; every change is forwarded at
 * once to the ScoreboardService. The constructor builds the widgets, fills them from the settings
 * and pushes the options, but connects no server: startFromSettings does that. A half-second timer
 * then pulls connection state, counters and the heat back from the service. The service's log
 * callback points into this window and is cleared in the destructor. The ARES dialog stores its
 * choices in the same settings section and hands them to writeAresFiles.
 */
#include "gui/ScoreboardWindow.h"

#include "chron/ByteDevice.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "timing/AresExport.h"
#include "timing/ScbServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

// Settings section shared by the scoreboard window and the ARES dialog; the keys are the widgets'
// object names.
constexpr const char* kSection = "Zeitmessanlage";

QString q(const std::string& s) { return QString::fromStdString(s); }
QString langText(const char* id) { return q(core::text(id)); }

// The three items map to indices 0, 1 and 2, which are stored as the abbreviation setting and
// passed on as the abbreviation option; the loaders clamp stored values to 0..2 to match.
QComboBox* abbreviationBox(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("CbAbkType"));
    c->addItems({QStringLiteral("Clubs"), QStringLiteral("Regions"), QStringLiteral("Nations")});
    return c;
}

// Text before the first dot, e.g. "3.12.1" gives "3"; with no dot, find returns npos and substr
// returns the whole string.
std::string majorVersion() {
    const std::string v = WAVELO_VERSION;
    return v.substr(0, v.find('.'));
}

} // namespace

// buildUi must run before loadSettings, which writes into the widgets, and applyOptions after it,
// so the service starts with the stored options.
ScoreboardWindow::ScoreboardWindow(AppContext& ctx, timing::ScoreboardService& service, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_service(service) {
    setObjectName(QStringLiteral("TFScoreboard"));
    setWindowTitle(QStringLiteral("Scoreboard"));
    resize(620, 600);
    buildUi();
    loadSettings();
    applyOptions();
    // The callback captures this, so the destructor clears it before the window goes away.
    m_service.onLog = [this](const std::string& t) {
        m_log->appendPlainText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss  ")) + q(t));
    };
    // Polling, because connection state, counters and the heat change inside the service without
    // notifying this window.
    auto* timer = new QTimer(this);
    timer->setInterval(500);
    connect(timer, &QTimer::timeout, this, [this] { refreshStatus(); });
    timer->start();
    refreshStatus();
    translateForm(this);
}

// onLog is cleared first so the service cannot log into a window being destroyed; the child
// widgets still exist here, so saveSettings can read them.
ScoreboardWindow::~ScoreboardWindow() {
    m_service.onLog = nullptr;
    saveSettings();
}

// Serial ports come first when they can be listed, then every key of the [Ports] section that
// starts with "IP_" (rfind at position 0 is a prefix test), and "local" last.
QStringList ScoreboardWindow::linkNames() const {
    QStringList out;
    if (auto ports = chron::listSerialPorts())
        for (const auto& p : *ports)
            out << q(p);
    for (const auto& key : m_ctx.settings.readSection("Ports"))
        if (key.rfind("IP_", 0) == 0)
            out << q(key);
    out << QStringLiteral("local");
    return out;
}

void ScoreboardWindow::buildUi() {
    auto* lay = new QVBoxLayout(this);
    auto* servers = new QGroupBox(QStringLiteral("Servers"), this);
    servers->setObjectName(QStringLiteral("grpServers"));
    auto* sf = new QFormLayout(servers);
    const QStringList links = linkNames();
    // Builds one check box and editable link combo per server; tv false selects the scoreboard
    // server and true the TV server in applyServer. Toggling the box connects or disconnects it.
    auto serverRow = [&](const char* check, const char* text, const char* combo, QCheckBox*& box, QComboBox*& link,
                         bool tv) {
        box = new QCheckBox(QString::fromUtf8(text), servers);
        box->setObjectName(QString::fromLatin1(check));
        link = new QComboBox(servers);
        link->setObjectName(QString::fromLatin1(combo));
        link->setEditable(true);
        link->addItems(links);
        link->setToolTip(QStringLiteral("/dev/ttyUSB0, IP_… (section [Ports] of the settings: host or host:port), "
                                        "local"));
        sf->addRow(box, link);
        connect(box, &QCheckBox::toggled, this, [this, tv] { applyServer(tv); });
        // activated fires only on a user choice, not on setCurrentText in loadSettings, so loading
        // a link never connects; a new link reconnects only while the server is switched on.
        connect(link, &QComboBox::activated, this, [this, tv, &box] {
            if (box->isChecked())
                applyServer(tv);
        });
    };
    serverRow("ChkScbActiv", "Scoreboard Server aktivieren.", "CbScbOutPort", m_scbActive, m_scbLink, false);
    serverRow("ChkTeleActiv", "TV Control Server aktivieren.", "CbTeleOutPort", m_teleActive, m_teleLink, true);
    lay->addWidget(servers);

    auto* content = new QGroupBox(QStringLiteral("What is sent"), this);
    content->setObjectName(QStringLiteral("grpContent"));
    auto* cf = new QFormLayout(content);
    m_abbreviation = abbreviationBox(content);
    cf->addRow(buddyLabel("lblAbkType", "Abbreviation", m_abbreviation), m_abbreviation);
    m_record1 = new QLineEdit(content);
    m_record1->setObjectName(QStringLiteral("ERekordtyp1"));
    m_record2 = new QLineEdit(content);
    m_record2->setObjectName(QStringLiteral("ERekordtyp2"));
    auto* recs = new QHBoxLayout;
    recs->addWidget(m_record1);
    recs->addWidget(m_record2);
    cf->addRow(buddyLabel("lblRekordtyp", "Record types", m_record1), recs);
    m_catLane = new QSpinBox(content);
    m_catLane->setObjectName(QStringLiteral("ECatLane"));
    m_catLane->setRange(0, 10);
    cf->addRow(buddyLabel("lblCatLane", "Bahn für Kategorie", m_catLane), m_catLane);
    m_only7Bit = new QCheckBox(QStringLiteral("nur 7-Bit Zeichensatz"), content);
    m_only7Bit->setObjectName(QStringLiteral("ChkOnly7Bit"));
    cf->addRow(m_only7Bit);
    m_title1 = new QLineEdit(content);
    m_title1->setObjectName(QStringLiteral("ETeleTitel1"));
    m_title2 = new QLineEdit(content);
    m_title2->setObjectName(QStringLiteral("ETeleTitel2"));
    cf->addRow(buddyLabel("lblTeleTitel1", "TV title 1", m_title1), m_title1);
    cf->addRow(buddyLabel("lblTeleTitel2", "TV title 2", m_title2), m_title2);
    // editingFinished pushes the options once per edit instead of on every keystroke.
    for (QLineEdit* e : {m_record1, m_record2, m_title1, m_title2})
        connect(e, &QLineEdit::editingFinished, this, [this] { applyOptions(); });
    connect(m_catLane, &QSpinBox::valueChanged, this, [this] { applyOptions(); });
    connect(m_only7Bit, &QCheckBox::toggled, this, [this] { applyOptions(); });
    connect(m_abbreviation, &QComboBox::currentIndexChanged, this, [this] { applyOptions(); });
    lay->addWidget(content);

    auto* heat = new QGroupBox(QStringLiteral("Current heat"), this);
    heat->setObjectName(QStringLiteral("grpHeat"));
    auto* hf = new QHBoxLayout(heat);
    m_event = new QSpinBox(heat);
    m_event->setObjectName(QStringLiteral("EEventNo"));
    m_event->setRange(0, 9999);
    m_ageGroup = new QSpinBox(heat);
    m_ageGroup->setObjectName(QStringLiteral("EKategorie"));
    m_ageGroup->setRange(0, 99);
    m_heat = new QLineEdit(heat);
    m_heat->setObjectName(QStringLiteral("EHeat"));
    m_heat->setToolTip(QStringLiteral("1,2,3, usw.;   A,B für Finals."));
    hf->addWidget(buddyLabel("lblEventNo", "Event", m_event, heat));
    hf->addWidget(m_event);
    hf->addWidget(buddyLabel("lblKategorie", "Age group", m_ageGroup, heat));
    hf->addWidget(m_ageGroup);
    hf->addWidget(buddyLabel("lblHeat", "Heat", m_heat, heat));
    hf->addWidget(m_heat);
    // Copies the typed heat into the service's windowHeat. textEdited, unlike textChanged, ignores
    // the setText calls made by refreshStatus, so the polled heat is not written back.
    auto keep = [this] {
        m_service.windowHeat.event = m_event->value();
        m_service.windowHeat.katCode = m_ageGroup->value();
        m_service.windowHeat.heatText = m_heat->text().trimmed().toStdString();
    };
    connect(m_event, &QSpinBox::valueChanged, this, keep);
    connect(m_ageGroup, &QSpinBox::valueChanged, this, keep);
    connect(m_heat, &QLineEdit::textEdited, this, keep);
    lay->addWidget(heat);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(m_status);
    m_log = makeLogView(this);
    // Keeps at most 500 lines; older log lines are dropped.
    m_log->setMaximumBlockCount(500);
    lay->addWidget(m_log, 1);
}

// The active flags are not read here; startFromSettings reads them when the servers should really
// connect. Missing links default to "local".
void ScoreboardWindow::loadSettings() {
    const auto& s = m_ctx.settings;
    m_scbLink->setCurrentText(q(s.readString(kSection, "CbScbOutPort", "local")));
    m_teleLink->setCurrentText(q(s.readString(kSection, "CbTeleOutPort", "local")));
    m_abbreviation->setCurrentIndex(std::clamp(s.readInteger(kSection, "CbAbkType", 0), 0, 2));
    m_record1->setText(q(s.readString(kSection, "ERekordtyp1", "")));
    m_record2->setText(q(s.readString(kSection, "ERekordtyp2", "")));
    m_catLane->setValue(s.readInteger(kSection, "ECatLane", 0));
    m_only7Bit->setChecked(s.readBool(kSection, "ChkOnly7Bit", false));
    m_title1->setText(q(s.readString(kSection, "ETeleTitel1", "")));
    m_title2->setText(q(s.readString(kSection, "ETeleTitel2", "")));
}

// The record types are saved trimmed but in the case typed; only applyOptions converts them to
// upper case. The result of writeValues is discarded.
void ScoreboardWindow::saveSettings() const {
    (void)m_ctx.settings.writeValues(kSection, {{"ChkScbActiv", m_scbActive->isChecked() ? "1" : "0"},
                                                {"ChkTeleActiv", m_teleActive->isChecked() ? "1" : "0"},
                                                {"CbScbOutPort", m_scbLink->currentText().toStdString()},
                                                {"CbTeleOutPort", m_teleLink->currentText().toStdString()},
                                                {"CbAbkType", std::to_string(m_abbreviation->currentIndex())},
                                                {"ERekordtyp1", m_record1->text().trimmed().toStdString()},
                                                {"ERekordtyp2", m_record2->text().trimmed().toStdString()},
                                                {"ECatLane", std::to_string(m_catLane->value())},
                                                {"ChkOnly7Bit", m_only7Bit->isChecked() ? "1" : "0"},
                                                {"ETeleTitel1", m_title1->text().toStdString()},
                                                {"ETeleTitel2", m_title2->text().toStdString()}});
}

// Rebuilds the complete option set from the widgets each time, so any single change resends all of
// it; e.g. " wr " becomes record type "WR".
void ScoreboardWindow::applyOptions() {
    timing::ScbOptions o;
    o.abbreviation = m_abbreviation->currentIndex();
    o.recordType1 = m_record1->text().trimmed().toUpper().toStdString();
    o.recordType2 = m_record2->text().trimmed().toUpper().toStdString();
    o.catLane = m_catLane->value();
    o.only7Bit = m_only7Bit->isChecked();
    o.teleTitle1 = m_title1->text().toStdString();
    o.teleTitle2 = m_title2->text().toStdString();
    m_service.setOptions(o);
}

// Returns true when the server was switched off or connected, false when connecting failed.
bool ScoreboardWindow::applyServer(bool tv) {
    QCheckBox* box = tv ? m_teleActive : m_scbActive;
    QComboBox* link = tv ? m_teleLink : m_scbLink;
    timing::TScbServer& server = tv ? m_service.tv() : m_service.board();
    if (!box->isChecked()) {
        server.Disconnect();
        refreshStatus();
        return true;
    }
    timing::ScbLinkContext lc;
    lc.settings = &m_ctx.settings;
    lc.ownTitle = "Wavelo Meet";
    lc.majorVersion = majorVersion();
    const std::string name = link->currentText().trimmed().toStdString();
    Status st = server.Connect(name, lc);
    if (!st) {
        // Without the blocker, unchecking the box would fire toggled and call applyServer again.
        QSignalBlocker block(box);
        box->setChecked(false);
        const QString text = langText("M106") + QStringLiteral("  (%1)").arg(q(name));
        m_log->appendPlainText(text + QStringLiteral(": ") + q(st.error().text()));
        // Not modal: startup and the timing console must not wait for the operator.
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("msgLinkFailed"));
        // Deleted when the operator closes it; otherwise every failure would leave a hidden box
        // parented to the window.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        refreshStatus();
        return false;
    }
    // A server connected after the meet was opened gets the store now, so it has data to send.
    if (m_ctx.meetOpen() && !m_service.hasMeet())
        m_service.meetOpened(*m_ctx.store);
    // Saved only after a successful connect, so the stored link and active flag are ones that
    // worked.
    saveSettings();
    refreshStatus();
    return true;
}

// For each server whose stored flag is set, the box is checked with signals blocked so toggled
// does not connect it, and applyServer then connects it once; a failure unchecks the box and shows
// a message without waiting for the operator.
void ScoreboardWindow::startFromSettings() {
    const auto& s = m_ctx.settings;
    for (bool tv : {false, true}) {
        QCheckBox* box = tv ? m_teleActive : m_scbActive;
        if (!s.readBool(kSection, tv ? "ChkTeleActiv" : "ChkScbActiv", false))
            continue;
        {
            QSignalBlocker block(box);
            box->setChecked(true);
        }
        applyServer(tv);
    }
}

QString ScoreboardWindow::statusText() const { return m_status->text(); }

// Builds one status line per server: "name: –" when not connected, otherwise "name: link", the
// bound port when nonzero, the sent count, the ignored count when nonzero and event/heat/stage of
// the current heat. E.g. 12 messages sent, none ignored, no port and no heat give "name: link, 12
// ↑".
void ScoreboardWindow::refreshStatus() {
    auto line = [](const timing::TScbServer& s) {
        if (!s.isConnected())
            return QStringLiteral("%1: –").arg(q(s.name()));
        QString t = QStringLiteral("%1: %2").arg(q(s.name()), q(s.link()));
        if (s.boundPort())
            t += QStringLiteral(" (%1)").arg(s.boundPort());
        t += QStringLiteral(", %1 ↑").arg(s.sent());
        if (s.ignored())
            t += QStringLiteral(", %1 ✗").arg(s.ignored());
        if (s.heat)
            t += QStringLiteral(", %1/%2/%3").arg(s.heat->eventNo).arg(s.heat->heat).arg(s.heat->stageCode);
        return t;
    };
    m_status->setText(line(m_service.board()) + QStringLiteral("    ") + line(m_service.tv()));
    // Keeps each check box in step with the real connection, e.g. a dropped link unchecks its box;
    // the blocker stops toggled from calling applyServer.
    for (auto [box, server] : {std::pair{m_scbActive, &m_service.board()}, std::pair{m_teleActive, &m_service.tv()}})
        if (box->isChecked() != server->isConnected()) {
            QSignalBlocker block(box);
            box->setChecked(server->isConnected());
        }
    // The timing console moves the window's heat; show it unless the operator is typing there.
    const auto& h = m_service.windowHeat;
    if (!m_event->hasFocus() && !m_ageGroup->hasFocus() && !m_heat->hasFocus()) {
        // Blocked so that setValue does not run the keep slot and write the same heat back to the
        // service.
        QSignalBlocker b1(m_event), b2(m_ageGroup), b3(m_heat);
        m_event->setValue(h.event);
        m_ageGroup->setValue(h.katCode);
        m_heat->setText(q(h.heatText));
    }
}

// ---- ARES 21 list files ----

AresExportDialog::AresExportDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    // Every field is filled from the settings after the whole form exists; the record type list is
    // built from the built-in types.
    setObjectName(QStringLiteral("TFAresExport"));
    setWindowTitle(QStringLiteral("Files for Omega ARES 21"));
    auto* form = new QFormLayout(this);
    m_dir = new QLineEdit(this);
    m_dir->setObjectName(QStringLiteral("EARESFileDir"));
    auto* browse = new QPushButton(QStringLiteral("…"), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    // The folder chooser starts at the current text; cancelling returns an empty string, which
    // leaves the field unchanged.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, windowTitle(), m_dir->text());
        if (!d.isEmpty())
            m_dir->setText(d);
    });
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(m_dir, 1);
    dirRow->addWidget(browse);
    form->addRow(buddyLabel("lblDir", "Directory", m_dir, this), dirRow);
    m_sessions = new QLineEdit(this);
    m_sessions->setObjectName(QStringLiteral("EAresFileAbsNumbs"));
    m_sessions->setPlaceholderText(QStringLiteral("1, 2, 3"));
    form->addRow(buddyLabel("lblSessions", "Sessions (empty: all)", m_sessions, this), m_sessions);
    m_coded = new QCheckBox(QStringLiteral("Round coded in the event number"), this);
    m_coded->setObjectName(QStringLiteral("ChkDoSTNumbering"));
    form->addRow(m_coded);
    m_types = new QListWidget(this);
    m_types->setObjectName(QStringLiteral("LBRekordTypes"));
    m_types->setMaximumHeight(140);
    form->addRow(buddyLabel("lblRekordTypes", "Record types (at most three)", m_types, this), m_types);
    m_abbreviation = abbreviationBox(this);
    form->addRow(buddyLabel("lblAbkType", "Abbreviation", m_abbreviation, this), m_abbreviation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The dialog closes only when run succeeds; on failure it stays open with the entries kept.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (run())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    const auto& s = m_ctx.settings;
    m_dir->setText(q(s.readString(kSection, "EARESFileDir", "")));
    m_sessions->setText(q(s.readString(kSection, "EAresFileAbsNumbs", "")));
    m_coded->setChecked(s.readBool(kSection, "ChkDoSTNumbering", false));
    // Each built-in type is checked when its code is in the stored comma-separated list. The code
    // is kept in UserRole so saving and export need not parse the "code  name" display text.
    const auto chosen = core::splitList(s.readString(kSection, "LBRekordTypes", ""), ',');
    for (const auto& t : core::builtInRecordTypes()) {
        auto* item = new QListWidgetItem(q(t.code + "  " + t.name), m_types);
        item->setData(Qt::UserRole, q(t.code));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(std::find(chosen.begin(), chosen.end(), t.code) != chosen.end() ? Qt::Checked
                                                                                            : Qt::Unchecked);
    }
    m_abbreviation->setCurrentIndex(std::clamp(s.readInteger(kSection, "CBAbkType", 0), 0, 2));
    translateForm(this);
}

// Joins the checked codes with commas and no leading separator, e.g. two checked types give
// "WR,ER".
void AresExportDialog::saveSettings() const {
    std::string types;
    for (int i = 0; i < m_types->count(); ++i)
        if (m_types->item(i)->checkState() == Qt::Checked)
            types += (types.empty() ? "" : ",") + m_types->item(i)->data(Qt::UserRole).toString().toStdString();
    (void)m_ctx.settings.writeValues(kSection, {{"EARESFileDir", m_dir->text().trimmed().toStdString()},
                                                {"EAresFileAbsNumbs", m_sessions->text().toStdString()},
                                                {"ChkDoSTNumbering", m_coded->isChecked() ? "1" : "0"},
                                                {"LBRekordTypes", types},
                                                {"CBAbkType", std::to_string(m_abbreviation->currentIndex())}});
}

// Does nothing and returns false when no meet is open. Settings are saved before the export, so
// the choices are kept even if the export fails.
bool AresExportDialog::run() {
    if (!m_ctx.meetOpen())
        return false;
    saveSettings();
    timing::AresOptions o;
    o.directory = m_dir->text().trimmed().toStdString();
    o.sessions = m_sessions->text().toStdString();
    o.codedEventNumbers = m_coded->isChecked();
    for (int i = 0; i < m_types->count(); ++i)
        if (m_types->item(i)->checkState() == Qt::Checked)
            o.recordTypes.push_back(m_types->item(i)->data(Qt::UserRole).toString().toStdString());
    o.abbreviation = m_abbreviation->currentIndex();
    // The wait cursor covers only the export, which may still ask questions through the prompter;
    // it is restored before any notice is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = timing::writeAresFiles(*m_ctx.store, o, m_ctx.prompter);
    QApplication::restoreOverrideCursor();
    if (!r) {
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    // The success notice shows the G40 text, the directory and the counts of competitors, races
    // and start lines separated by slashes.
    m_ctx.prompter.showNotice(core::text("G40") + "\n" + o.directory + "\n" + std::to_string(r->competitors) + " / " +
                              std::to_string(r->races) + " / " + std::to_string(r->startLines));
    return true;
}

} // namespace wavelo::gui
