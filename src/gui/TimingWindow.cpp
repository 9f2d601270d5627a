/*
 * Sets up and runs the connection to a pool timing system. activate() builds, in this order, a
 * TimingConsole from the form's options, a port with its byte device, a prompter, and the driver
 * made from the chosen driver-table entry. It wires the console's record, heat and warning
 * callbacks into the window's tables, log and scoreboard, and then sets the driver's mode;
 * setActive(false) releases all of these again. A 100 ms timer keeps the status line and the small
 * always-on-top status window current, and a 50 ms timer shows one buffered record per tick during
 * a test. The simulator link can replace a real link, and the window remembers the real link so
 * the form and the settings get it back.
 */
#include "gui/TimingWindow.h"

#include "chron/AlgeClocks.h"
#include "chron/ColoradoS5Clock.h"
#include "chron/Drivers.h"
#include "chron/NetDevices.h"
#include "chron/Simulator.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "gui/AppContext.h"
#include "gui/ColoradoPanel.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"
#include "timing/ScbServer.h"
#include "timing/SimulatorLink.h"
#include "timing/TimingConsole.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace wavelo::gui {

namespace {

// Settings section that holds every value of this window's form.
constexpr const char* kSection = "Zeitmessanlage";
// Link text that selects the in-program simulator device instead of a real line.
constexpr const char* kSimulatorLink = "simulator";

QString q(const std::string& s) { return QString::fromStdString(s); }
QString langText(const char* id) { return q(core::text(id)); }

// "udp:PORT", "udp:ADDRESS:PORT", "local:NAME", "simulator", or a serial device by its path.
std::unique_ptr<chron::ByteDevice> deviceFor(const QString& link, timing::SimulatorLink** simulator) {
    // The simulator device is also handed back through simulator so the window can feed it bytes
    // later; activate() gives the owning pointer to the port.
    if (link == QLatin1String(kSimulatorLink)) {
        auto dev = std::make_unique<timing::SimulatorLink>();
        *simulator = dev.get();
        return dev;
    }
    if (link.startsWith(QLatin1String("udp:"))) {
        const QString rest = link.mid(4);
        const int colon = rest.lastIndexOf(QLatin1Char(':'));
        const QString address = colon < 0 ? QStringLiteral("0.0.0.0") : rest.left(colon);
        return std::make_unique<chron::UdpDevice>(address.toStdString(), rest.mid(colon + 1).toInt());
    }
    if (link.startsWith(QLatin1String("local:")))
        return std::make_unique<chron::LocalDevice>(link.mid(6).toStdString(), -1);
    return nullptr; // a serial device: the port opens it by name
}

// Shows the driver's questions and notices as message boxes over the timing window, with their
// texts looked up by id; each question defaults to No.
class Prompter : public chron::TimingPrompter {
public:
    explicit Prompter(QWidget* parent) : m_parent(parent) {}
    bool AskYesNo(const std::string& textId) override {
        return QMessageBox::question(m_parent, QString(), q(core::text(textId)), QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
    void ShowNotice(const std::string& textId, const std::string& detail) override {
        // The detail is appended in parentheses after the looked-up text.
        QMessageBox::warning(m_parent, QString(), q(core::text(textId)) + QStringLiteral("  (") + q(detail) + ')');
    }

private:
    QWidget* m_parent;
};

} // namespace

// The small window beside the pool: system, mode, what waits, the heat, the running time and the
// connection. Keys typed here belong to the main window.
class TimingStatusWindow : public QWidget {
public:
    // A tool window that stays above other windows, 190 pixels wide, with six labels in a fixed
    // order: system, mode, buffer, event/heat, running time and connection. The event/heat and
    // running-time lines are bold and 1.3 times the normal size.
    TimingStatusWindow(QWidget* parent, std::function<void()> doubleClicked)
        : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_doubleClicked(std::move(doubleClicked)) {
        setObjectName(QStringLiteral("TFChronStatus"));
        setWindowTitle(langText("M95"));
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(6, 4, 6, 4);
        lay->setSpacing(2);
        for (const char* name : {"lblSystem", "lblMode", "lblBuffer", "lblEventHeat", "lblRunning", "lblConnection"}) {
            auto* l = new QLabel(this);
            l->setObjectName(QString::fromLatin1(name));
            lay->addWidget(l);
            m_lines.push_back(l);
        }
        QFont big = m_lines[3]->font();
        big.setBold(true);
        big.setPointSizeF(big.pointSizeF() * 1.3);
        m_lines[3]->setFont(big);
        m_lines[4]->setFont(big);
        m_lines[3]->setToolTip(QStringLiteral("Double click: correct the event and heat"));
        setFixedWidth(190);
    }
    void setLines(const QStringList& lines) {
        // Labels beyond the given lines are emptied and extra lines are ignored, so every call
        // sets all six labels.
        for (int i = 0; i < static_cast<int>(m_lines.size()); ++i)
            m_lines[static_cast<size_t>(i)]->setText(i < lines.size() ? lines[i] : QString());
    }
    QString text() const {
        QStringList out;
        for (auto* l : m_lines)
            out << l->text();
        return out.join(QLatin1Char('\n'));
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override {
        // A double click is passed to the callback given at construction, which the timing window
        // uses for correctEventHeat().
        if (m_doubleClicked)
            m_doubleClicked();
    }
    void keyPressEvent(QKeyEvent* e) override {
        // The status window's parent is the timing window, and that window's parent is taken as
        // the main one. A copy of the key is sent to its top-level window after that window is
        // activated; without such a grandparent the key is handled normally.
        QWidget* main = parentWidget() ? parentWidget()->parentWidget() : nullptr;
        if (!main) {
            QWidget::keyPressEvent(e);
            return;
        }
        main->window()->activateWindow();
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), e->count());
        QCoreApplication::sendEvent(main->window(), &copy);
    }

private:
    std::vector<QLabel*> m_lines;
    std::function<void()> m_doubleClicked;
};

// buildUi() must run before loadSettings(), which fills its widgets. The status timer starts
// before the status window exists, which is why refreshStatus() checks for a null status window.
TimingWindow::TimingWindow(AppContext& ctx, QWidget* parent) : QWidget(parent, Qt::Window), m_ctx(ctx) {
    setObjectName(QStringLiteral("TFChronSetup"));
    setWindowTitle(langText("M95"));
    resize(900, 640);
    buildUi();
    loadSettings();
    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(100);
    connect(m_statusTimer, &QTimer::timeout, this, [this] { refreshStatus(); });
    m_statusTimer->start();
    m_testTimer = new QTimer(this);
    m_testTimer->setInterval(50);
    connect(m_testTimer, &QTimer::timeout, this, [this] { testOnce(); });
    m_statusWindow = new TimingStatusWindow(this, [this] { correctEventHeat(); });
    // Set here as well as through the combo's signal, because loadSettings() picking index 0
    // changes nothing and so emits no signal.
    m_tabs->setTabVisible(m_tabs->indexOf(m_colorado), m_system->currentData() == QLatin1String("coloradoS5"));
    refreshStatus();
    translateForm(this);
}

TimingWindow::~TimingWindow() {
    // The form is saved on destruction, and a running system is switched off so it does not keep
    // its mode.
    saveSettings();
    if (m_driver && m_driver->active())
        m_driver->SetMode(chron::ModeOff);
}

void TimingWindow::buildUi() {
    auto* lay = new QVBoxLayout(this);
    auto* setup = new QGroupBox(QStringLiteral("Timing system"), this);
    setup->setObjectName(QStringLiteral("grpSetup"));
    auto* form = new QFormLayout(setup);
    m_system = new QComboBox(setup);
    m_system->setObjectName(QStringLiteral("cbxChronType"));
    // Only drivers marked available are offered; each item's data is the short name that
    // findDriver() and the settings use.
    for (const auto& d : chron::driverTable())
        if (d.available)
            m_system->addItem(QString::fromUtf8(d.shownName), QString::fromUtf8(d.shortName));
    form->addRow(buddyLabel("lblChronType", "System", m_system), m_system);
    m_link = new QComboBox(setup);
    m_link->setObjectName(QStringLiteral("cbxInPort"));
    // Editable, so any link form shown in the tooltip can be typed, not only the listed ones.
    m_link->setEditable(true);
    // Serial devices by their path: a USB adapter may come back under another list position.
    if (auto ports = chron::TVelComPort::ListPorts())
        for (const auto& p : *ports)
            m_link->addItem(q(p));
    m_link->addItem(QString::fromLatin1(kSimulatorLink));
    m_link->setToolTip(QStringLiteral("/dev/ttyUSB0, udp:PORT, udp:ADDRESS:PORT, local:NAME or simulator"));
    form->addRow(buddyLabel("lblInPort", "Link", m_link), m_link);
    auto* modes = new QHBoxLayout;
    m_heatMode = new QRadioButton(QStringLiteral("Final times only"), setup);
    m_heatMode->setObjectName(QStringLiteral("rboHeatMode"));
    m_splitMode = new QRadioButton(QStringLiteral("Splits"), setup);
    m_splitMode->setObjectName(QStringLiteral("rboSplitMode"));
    modes->addWidget(m_heatMode);
    modes->addWidget(m_splitMode);
    form->addRow(new QLabel(QStringLiteral("Reading mode"), setup), modes);
    m_takeEventHeat = new QCheckBox(QStringLiteral("Follow the event and heat of the timing system"), setup);
    m_takeEventHeat->setObjectName(QStringLiteral("chkTakeEventHeat"));
    m_coded = new QCheckBox(QStringLiteral("Round coded in the event number"), setup);
    m_coded->setObjectName(QStringLiteral("ChkDoSTNumbering"));
    m_auto = new QCheckBox(QStringLiteral("Automatic mode: write complete heats into the results"), setup);
    m_auto->setObjectName(QStringLiteral("ChronAutoAktiv"));
    form->addRow(m_takeEventHeat);
    form->addRow(m_coded);
    form->addRow(m_auto);
    m_showStatus = new QCheckBox(QStringLiteral("Show the status window while switched on"), setup);
    m_showStatus->setObjectName(QStringLiteral("chkShowChronStatus"));
    form->addRow(m_showStatus);
    // Lines of the heat translation; activate() parses them into the console options, and an empty
    // saved value falls back to the defaults' text.
    m_table = new QPlainTextEdit(setup);
    m_table->setObjectName(QStringLiteral("memTransTable"));
    m_table->setFixedHeight(60);
    form->addRow(buddyLabel("lblTransTable", "Heat numbers (timing=meet)", m_table), m_table);
    auto* buttons = new QHBoxLayout;
    m_activate = new QPushButton(langText("M93"), setup);
    m_activate->setObjectName(QStringLiteral("btnActivate"));
    // One button switches the system on or off, depending on the current state.
    connect(m_activate, &QPushButton::clicked, this, [this] { setActive(!active()); });
    auto* save = new QPushButton(QStringLiteral("Save heat"), setup);
    save->setObjectName(QStringLiteral("btnSaveHeat"));
    connect(save, &QPushButton::clicked, this, [this] { saveHeat(); });
    auto* flush = new QPushButton(QStringLiteral("Clear buffer"), setup);
    flush->setObjectName(QStringLiteral("btnFlush"));
    connect(flush, &QPushButton::clicked, this, [this] { flushBuffer(); });
    m_test = new QPushButton(QStringLiteral("Test"), setup);
    m_test->setObjectName(QStringLiteral("btnTest"));
    connect(m_test, &QPushButton::clicked, this, [this] { testing() ? stopTest() : startTest(); });
    buttons->addWidget(m_activate);
    buttons->addWidget(m_test);
    buttons->addWidget(save);
    buttons->addWidget(flush);
    buttons->addStretch();
    m_simEvent = new QSpinBox(setup);
    m_simEvent->setObjectName(QStringLiteral("edtSimEvent"));
    m_simEvent->setRange(1, 999);
    m_simHeat = new QSpinBox(setup);
    m_simHeat->setObjectName(QStringLiteral("edtSimHeat"));
    m_simHeat->setRange(1, 99);
    auto* simulate = new QPushButton(QStringLiteral("Simulate heat"), setup);
    simulate->setObjectName(QStringLiteral("btnSimulate"));
    // Simulates with whatever event and heat the two spin boxes hold, switching to the simulator
    // link if needed.
    connect(simulate, &QPushButton::clicked, this, [this] { simulateHeat(m_simEvent->value(), m_simHeat->value()); });
    buttons->addWidget(buddyLabel("lblSimEvent", "Event", m_simEvent));
    buttons->addWidget(m_simEvent);
    buttons->addWidget(buddyLabel("lblSimHeat", "Heat", m_simHeat));
    buttons->addWidget(m_simHeat);
    buttons->addWidget(simulate);
    form->addRow(buttons);
    lay->addWidget(setup);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = m_status->font();
    bold.setBold(true);
    m_status->setFont(bold);
    lay->addWidget(m_status);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pgcChron"));
    m_records = new QTableWidget(0, 4, tabs);
    m_records->setObjectName(QStringLiteral("grdRecords"));
    m_records->setHorizontalHeaderLabels(
        {QStringLiteral("Lane"), QStringLiteral("Time"), QStringLiteral("Event / heat"), QStringLiteral("Remark")});
    m_records->horizontalHeader()->setStretchLastSection(true);
    m_records->verticalHeader()->hide();
    // Both tables are display-only; rows come from addRecordRow() and testOnce().
    m_records->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabs->addTab(m_records, QStringLiteral("Records"));
    auto* testPage = new QWidget(tabs);
    testPage->setObjectName(QStringLiteral("tabTest"));
    auto* testLay = new QVBoxLayout(testPage);
    m_testInfo = new QLabel(testPage);
    m_testInfo->setObjectName(QStringLiteral("lblTestInfo"));
    m_testInfo->setTextFormat(Qt::RichText);
    m_testGrid = new QTableWidget(0, 4, testPage);
    m_testGrid->setObjectName(QStringLiteral("grdTest"));
    m_testGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Lane"), QStringLiteral("Time"), QStringLiteral("Event / heat"), QStringLiteral("Remark")});
    m_testGrid->horizontalHeader()->setStretchLastSection(true);
    m_testGrid->verticalHeader()->hide();
    m_testGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    testLay->addWidget(m_testInfo);
    testLay->addWidget(m_testGrid, 1);
    tabs->addTab(testPage, QStringLiteral("Test"));
    m_monitor = new QPlainTextEdit(tabs);
    m_monitor->setObjectName(QStringLiteral("memMonitor"));
    m_monitor->setReadOnly(true);
    m_monitor->setFont(QFont(QStringLiteral("Liberation Mono")));
    tabs->addTab(m_monitor, QStringLiteral("Data from the link"));
    m_log = new QPlainTextEdit(tabs);
    m_log->setObjectName(QStringLiteral("memLog"));
    m_log->setReadOnly(true);
    tabs->addTab(m_log, QStringLiteral("Heats written"));
    m_colorado = new ColoradoPanel(
        m_ctx, [this] { return active() ? dynamic_cast<chron::TClockColoradoS5*>(m_driver.get()) : nullptr; }, tabs);
    tabs->addTab(m_colorado, QStringLiteral("Colorado System 5"));
    m_tabs = tabs;
    // The Colorado tab shows while that system is chosen in the combo or a System 5 driver is
    // running, so changing the combo during a run does not hide it.
    const auto coloradoChosen = [this] {
        m_tabs->setTabVisible(m_tabs->indexOf(m_colorado),
                              asksSystem() || m_system->currentData() == QLatin1String("coloradoS5"));
    };
    connect(m_system, &QComboBox::currentIndexChanged, this, coloradoChosen);
    lay->addWidget(tabs, 1);
}

void TimingWindow::loadSettings() {
    const auto& s = m_ctx.settings;
    const QString system = q(s.readString(kSection, "cbxChronType", ""));
    const int at = m_system->findData(system);
    // A saved system that is no longer offered falls back to the first entry.
    m_system->setCurrentIndex(at >= 0 ? at : 0);
    m_link->setCurrentText(q(s.readString(kSection, "cbxInPort", kSimulatorLink)));
    (s.readInteger(kSection, "rgrSplitModus", 1) == 0 ? m_heatMode : m_splitMode)->setChecked(true);
    m_takeEventHeat->setChecked(s.readBool(kSection, "chkTakeEventHeat", true));
    m_coded->setChecked(s.readBool(kSection, "ChkDoSTNumbering", false));
    m_auto->setChecked(s.readBool(kSection, "ChronAutoAktiv", false));
    m_showStatus->setChecked(s.readBool(kSection, "chkShowChronStatus", true));
    m_table->setPlainText(
        q(s.readText(kSection, "memTransTable", timing::HeatTranslation::defaults().text())).trimmed());
}

// While the simulator is in use, the link saved is the one it replaced, so the simulator is never
// stored as the chosen link. The write results are ignored.
void TimingWindow::saveSettings() const {
    auto& s = m_ctx.settings;
    (void)s.writeValues(
        kSection, {{"cbxChronType", m_system->currentData().toString().toStdString()},
                   {"cbxInPort",
                    (m_linkBeforeSimulation.isEmpty() ? m_link->currentText() : m_linkBeforeSimulation).toStdString()},
                   {"rgrSplitModus", m_heatMode->isChecked() ? "0" : "1"},
                   {"chkTakeEventHeat", m_takeEventHeat->isChecked() ? "1" : "0"},
                   {"ChkDoSTNumbering", m_coded->isChecked() ? "1" : "0"},
                   {"ChronAutoAktiv", m_auto->isChecked() ? "1" : "0"},
                   {"chkShowChronStatus", m_showStatus->isChecked() ? "1" : "0"}});
    (void)s.writeText(kSection, "memTransTable", m_table->toPlainText().toStdString());
}

bool TimingWindow::active() const { return m_driver && m_driver->active(); }

// Locks the form values that feed the console and driver while the system is on; following the
// event, automatic mode and the status-window box stay editable.
void TimingWindow::setSetupEditable(bool editable) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_system, m_link, m_heatMode, m_splitMode, m_table, m_coded})
        w->setEnabled(editable);
    m_activate->setText(langText(editable ? "M93" : "M92"));
}

bool TimingWindow::setActive(bool on) {
    if (on)
        return activate(m_heatMode->isChecked() ? chron::ModeHeat : chron::ModeSplit);
    {
        // If the driver refuses to switch off, nothing is released and false is returned.
        if (m_driver && !m_driver->SetMode(chron::ModeOff))
            return false;
        // The driver is released before the console and the port that were passed to it when it
        // was created.
        m_driver.reset();
        m_console.reset();
        m_port.reset();
        m_simulator = nullptr;
        m_testTimer->stop();
        // A link that the simulator replaced is put back into the form.
        if (!m_linkBeforeSimulation.isEmpty()) {
            m_link->setCurrentText(m_linkBeforeSimulation);
            m_linkBeforeSimulation.clear();
        }
        setSetupEditable(true);
        refreshStatus();
        return true;
    }
}

bool TimingWindow::activate(int mode) {
    // Nothing is built without an open meet, since the console works on the meet's store.
    if (!m_ctx.meetOpen()) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Open a meet first."));
        return false;
    }
    const chron::DriverInfo* info = chron::findDriver(m_system->currentData().toString().toStdString());
    if (!info)
        return false;
    // The settings are written before anything is built, so what is stored matches what is
    // running.
    saveSettings();
    timing::ConsoleOptions options;
    options.translation = timing::HeatTranslation::parse(m_table->toPlainText().toStdString());
    options.codedEventNumbers = m_coded->isChecked();
    options.takeEventHeat = m_takeEventHeat->isChecked();
    options.autoWrite = m_auto->isChecked();
    m_console = std::make_unique<timing::TimingConsole>(*m_ctx.store, options);
    m_port = std::make_unique<chron::TVelComPort>();
    const QString link = m_link->currentText().trimmed();
    // The port always gets the link text as its name; a device is set only for non-serial links.
    m_port->setPortName(link.toStdString());
    m_simulator = nullptr;
    // A device from setNextDevice() is taken over and used this once; otherwise deviceFor()
    // chooses one from the link text.
    if (m_nextDevice)
        m_port->setDevice(std::move(m_nextDevice));
    else if (auto dev = deviceFor(link, &m_simulator))
        m_port->setDevice(std::move(dev));
    // Each byte from the line is appended to the monitor tab on its own, as the text monitorText()
    // makes of it.
    m_port->AddByteListener([this](std::uint8_t b) {
        const char c = static_cast<char>(b);
        m_monitor->moveCursor(QTextCursor::End);
        m_monitor->insertPlainText(q(timing::monitorText(std::string_view(&c, 1))));
    });
    // Link events go both to the heats log and to the program's status line.
    m_port->onLinkEvent = [this](const std::string& text) {
        log(q(text));
        m_ctx.prompter.setStatusText(text);
    };
    m_prompter = std::make_unique<Prompter>(this);
    chron::TimingOptions lineOptions;
    lineOptions.ports = chron::portOverrides(m_ctx.settings);
    m_driver = chron::createDriver(*info, *m_console, *m_port, *m_prompter, lineOptions);
    if (!m_driver)
        return false;
    m_console->onRecord = [this](const chron::TLineRec& r) {
        // A Start record starts the running clock; a NewHeat or Summary record resets it, so the
        // clock shows 0:00.
        if (r.Kind == chron::kind::Start)
            m_startedAt = QDateTime::currentMSecsSinceEpoch();
        else if (r.Kind == chron::kind::NewHeat || r.Kind == chron::kind::Summary)
            m_startedAt = -1;
        // In test mode the test display lists the records from the buffer.
        if (m_driver && m_driver->mode() != chron::ModeTest)
            if (auto row = timing::testRow(r))
                addRecordRow(q(row->lane), q(row->time), q(row->eventHeat), q(row->remark));
        // Every record reaches the scoreboard, when there is one, whatever the mode.
        if (m_ctx.scoreboard)
            m_ctx.scoreboard->timingRecord(r);
    };
    m_console->onHeat = [this](const chron::TLineRec&, const timing::HeatWrite& w) {
        // The scoreboard hears of a written heat only in automatic mode. The log gets each heat's
        // text with its problems on a new line.
        if (w.written && m_ctx.scoreboard && m_auto->isChecked())
            m_ctx.scoreboard->heatWritten();
        log(q(w.log) + (w.problems.empty() ? QString() : QStringLiteral("\n") + q(w.problems)));
    };
    m_console->onWarning = [this](const std::string& text) { log(q(text)); };
    // The console is attached before the mode is set, so no record arrives before its callbacks
    // are in place.
    m_console->attach(*m_driver);
    // When the mode is refused, everything built above is released; the form stays editable and
    // the status shows the system as off.
    if (!m_driver->SetMode(mode)) {
        m_driver.reset();
        m_console.reset();
        m_port.reset();
        m_simulator = nullptr;
        refreshStatus();
        return false;
    }
    setSetupEditable(false);
    // A System 5 driver is queried at once: its tab is shown and selected, and a connection test
    // runs.
    if (asksSystem()) {
        m_tabs->setTabVisible(m_tabs->indexOf(m_colorado), true);
        m_tabs->setCurrentWidget(m_colorado);
        m_colorado->testConnection();
    }
    refreshStatus();
    return true;
}

// Gives 1 without an open meet or when the event number is not in the meet's events.
int TimingWindow::simulatedLaps(int event) const {
    if (!m_ctx.meetOpen())
        return 1;
    // A split length below 1 counts as 1, so the division below is never by zero.
    const int split = std::max(1, m_ctx.store->mainData().splitLength());
    auto r = m_ctx.store->meet().dbMeeting()->select("SELECT DiszipID FROM rennen WHERE Nummer = ?1",
                                                     {{"", store::Value(event)}});
    if (!r.ok() || r->rows.empty())
        return 1;
    const auto codes = store::disciplineCodes(m_ctx.store->base().dbStamm(), static_cast<int>(r->rows[0][0].toInt()));
    // A negative distance counts as 0, which the clamp turns into 1 lap. For example, a total
    // distance of 400 with a split length of 50 gives 8 laps, and 1500 with 10 would give 150,
    // capped at 99.
    const int distance = codes.distance < 0 ? 0 : core::totalDistance(std::max(0, codes.factor), codes.distance);
    return std::clamp(distance / split, 1, 99);
}

void TimingWindow::simulateHeat(int event, int heat) {
    // When the simulator is not already running, the system is switched over to it, with a
    // question first if a real link is on.
    if (!active() || !m_simulator) {
        const QString link = m_link->currentText().trimmed();
        const bool realLink = link != QLatin1String(kSimulatorLink);
        // A timing system in use is not swapped for the simulator without a word.
        if (active() && realLink && !m_ctx.prompter.askYesNo(core::textFmt("M436", link.toStdString())))
            return;
        if (active() && !setActive(false))
            return;
        // Only a real link is remembered; switching on the simulator twice keeps the first link.
        if (realLink)
            m_linkBeforeSimulation = link;
        m_link->setCurrentText(QString::fromLatin1(kSimulatorLink));
        if (!setActive(true) || !m_simulator) {
            if (!active())
                setActive(false); // puts the link back
            return;
        }
    }
    chron::HeatScript script;
    script.event = event;
    script.heat = heat;
    if (m_ctx.meetOpen()) {
        // Lanes come from the meet: first lane 1 and last lane 8 give 8 lanes; a first lane of 0
        // becomes 1, and more than 10 lanes are capped at 10.
        script.firstLane = std::max(1, m_ctx.store->mainData().firstLane());
        script.lanes = std::clamp(m_ctx.store->mainData().lastLane() - script.firstLane + 1, 1, 10);
    }
    script.laps = simulatedLaps(event);
    // Event 12, heat 3 gives seed 1203, so the same event and heat are simulated the same way each
    // time.
    script.seed = static_cast<unsigned>(event * 100 + heat);
    // The records are encoded in the format of the system chosen in the combo; an encoding error
    // goes to the log instead of the simulator.
    auto bytes = chron::encodeRecords(m_system->currentData().toString().toStdString(), chron::simulateHeat(script));
    if (!bytes) {
        log(q(bytes.error().text()));
        return;
    }
    m_simulator->feed(*bytes);
    // The fed bytes are worked through before returning: up to 200 polls while the port still
    // reports input.
    for (int i = 0; i < 200 && m_port && m_port->InputCount() > 0; ++i)
        pollOnce();
}

bool TimingWindow::testing() const { return m_driver && m_driver->mode() == chron::ModeTest; }

// Affects only the next activate(); after that the link text decides again.
void TimingWindow::setNextDevice(std::unique_ptr<chron::ByteDevice> device) { m_nextDevice = std::move(device); }

bool TimingWindow::asksSystem() const {
    return active() && dynamic_cast<chron::TClockColoradoS5*>(m_driver.get()) != nullptr;
}

bool TimingWindow::startTest() {
    if (testing())
        return true;
    // The System 5 is tested by asking it.
    if (m_system->currentData() == QLatin1String("coloradoS5")) {
        if (!active() && !setActive(true))
            return false;
        m_tabs->setCurrentWidget(m_colorado);
        return m_colorado->testConnection();
    }
    // The mode before the test is kept so stopTest() can return to it. Starting from off, the test
    // switches the system on, and stopTest() switches it off again.
    m_modeBeforeTest = active() ? m_driver->mode() : chron::ModeOff;
    const bool ok = active() ? m_driver->SetMode(chron::ModeTest) : activate(chron::ModeTest);
    if (!ok || !testing())
        return false;
    setWindowTitle(langText("M94"));
    m_testGrid->setRowCount(0);
    showTestInfo();
    m_testTimer->start();
    // The test grid's parent is the test page, so that tab is brought to the front.
    if (auto* tabs = findChild<QTabWidget*>(QStringLiteral("pgcChron")))
        tabs->setCurrentWidget(m_testGrid->parentWidget());
    m_test->setText(langText("G94"));
    refreshStatus();
    return true;
}

bool TimingWindow::stopTest() {
    if (!testing())
        return true;
    // Returning false leaves the test running, with the title and button unchanged.
    const bool ok = m_modeBeforeTest == chron::ModeOff ? setActive(false) : m_driver->SetMode(m_modeBeforeTest);
    if (!ok)
        return false;
    setWindowTitle(langText("M95"));
    m_testTimer->stop();
    m_test->setText(QStringLiteral("Test"));
    // The button text goes back to Test and the form translation is applied to the button again.
    translateForm(m_test);
    refreshStatus();
    return true;
}

// The system, the link and its line settings; red when the program settings set the line for this
// port (the system's own line is then not used).
void TimingWindow::showTestInfo() {
    const std::string port = m_port ? m_port->portName() : std::string();
    // The line settings are shown in red when the program settings have a Ports entry for this
    // port name.
    const bool own = !port.empty() && m_ctx.settings.valueExists("Ports", port);
    // Every part is HTML-escaped because the label shows rich text.
    const QString settings = (m_port ? q(m_port->SettingsText()) : QString()).toHtmlEscaped();
    m_testInfo->setText(QStringLiteral("<b>%1</b> &nbsp; %2 &nbsp; %3%4")
                            .arg(m_system->currentText().toHtmlEscaped(), q(port).toHtmlEscaped(),
                                 langText("M329").toHtmlEscaped(),
                                 own ? QStringLiteral("<span style=\"color:red\">%1</span>").arg(settings) : settings));
}

void TimingWindow::testOnce() {
    if (!testing())
        return;
    // One record per look keeps the display readable while a system sends a burst.
    if (!m_driver->HasData())
        return;
    // Works on the oldest record only, and only while the test mode runs.
    const chron::TLineRec r = m_driver->buffer().firstRecord();
    if (auto row = timing::testRow(r)) {
        const int at = m_testGrid->rowCount();
        m_testGrid->insertRow(at);
        const QString cells[] = {q(row->lane), q(row->time), q(row->eventHeat), q(row->remark)};
        for (int c = 0; c < 4; ++c)
            m_testGrid->setItem(at, c, new QTableWidgetItem(cells[c]));
        m_testGrid->scrollToBottom();
    }
    // The record is consumed whether or not testRow() makes a row from it, so an unusable record
    // cannot block the ones behind it.
    m_driver->ConsumeFirst();
}

int TimingWindow::testRows() const { return m_testGrid->rowCount(); }

QWidget* TimingWindow::statusWindow() const { return m_statusWindow; }

void TimingWindow::correctEventHeat() {
    // Clears the running clock for every system. Only an ALGE Swim2000 driver gets the dialog,
    // prefilled with its current event/heat text; cancelling changes nothing, and text the driver
    // refuses brings a warning repeating the prompt.
    m_startedAt = -1;
    if (auto* alge = dynamic_cast<chron::TClockAlgeSwim2000*>(m_driver.get())) {
        bool ok = false;
        const QString answer = QInputDialog::getText(m_statusWindow, QStringLiteral("Correction ALGE Swim2000"),
                                                     QStringLiteral("Enter EVENT, HEAT"), QLineEdit::Normal,
                                                     q(alge->eventHeatText()), &ok);
        if (ok && !alge->correctEventHeat(answer.toStdString()))
            QMessageBox::warning(m_statusWindow, QStringLiteral("Correction ALGE Swim2000"),
                                 QStringLiteral("Enter EVENT, HEAT"));
    }
    refreshStatus();
}

void TimingWindow::pollOnce() {
    if (m_driver && m_driver->active())
        m_driver->poll();
}

void TimingWindow::saveHeat() {
    // Does nothing while the system has never been switched on, since the console or driver is
    // missing.
    if (!m_console || !m_driver)
        return;
    auto written = m_console->saveHeat(*m_driver);
    if (!written) {
        QMessageBox::warning(this, windowTitle(), q(written.error().text()));
        return;
    }
    // Nothing is logged when both the log and the problems are empty.
    if (!written->log.empty() || !written->problems.empty())
        log(q(written->log) + (written->problems.empty() ? QString() : QStringLiteral("\n") + q(written->problems)));
}

void TimingWindow::flushBuffer() {
    if (!m_driver)
        return;
    // Asks only when records wait or the heat already holds data; with nothing buffered, the flush
    // runs without a question.
    if ((m_driver->HasData() || !m_driver->HeatEmpty()) &&
        QMessageBox::question(this, windowTitle(), langText("M97"), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    m_driver->Flush();
    refreshStatus();
}

void TimingWindow::finishHeat() {
    // Finishes the heat only on a driver that is switched on, and logs it.
    if (m_driver && m_driver->active()) {
        m_driver->FinishHeat();
        log(langText("M96"));
    }
}

void TimingWindow::switchSplitMode() {
    (m_heatMode->isChecked() ? m_splitMode : m_heatMode)->setChecked(true);
    if (m_driver && m_driver->active())
        m_driver->SetMode(m_heatMode->isChecked() ? chron::ModeHeat : chron::ModeSplit);
    refreshStatus();
}

void TimingWindow::refreshStatus() {
    QStringList parts;
    parts << m_system->currentText();
    // With the system off, the line reads the system name and a dash, and the status window is
    // hidden.
    if (!m_driver || !m_driver->active()) {
        parts << QStringLiteral("-");
        m_status->setText(parts.join(QStringLiteral("   ")));
        if (m_statusWindow)
            m_statusWindow->hide();
        return;
    }
    const int mode = m_driver->mode();
    // The mode text is always added, even when empty, so parts[1] below is always the mode.
    parts << QString::fromLatin1(mode == chron::ModeHeat    ? "FINAL"
                                 : mode == chron::ModeSplit ? "SPLIT"
                                 : mode == chron::ModeTest  ? "TEST"
                                                            : "");
    QString buffer;
    // The count of waiting records is shown only outside the test mode, with a different text for
    // heat and split mode.
    if (const int pending = m_driver->PendingCount(); pending > 0 && mode != chron::ModeTest)
        buffer = q(core::textFmt(mode == chron::ModeHeat ? "M103" : "M104", pending));
    QString eventHeat;
    // Event and heat appear only while following the system is checked; an event of 0 or less
    // shows a fixed text instead.
    if (m_takeEventHeat->isChecked())
        eventHeat = m_driver->currentEvent() > 0
                        ? langText("S18").trimmed() + QLatin1Char(' ') + QString::number(m_driver->currentEvent()) +
                              QStringLiteral("  -  ") + q(m_driver->currentHeat())
                        : langText("M102");
    // Seconds since the last Start record, or 0 when none is running; 125 seconds shows as 2:05.
    const qint64 running = m_startedAt < 0 ? 0 : (QDateTime::currentMSecsSinceEpoch() - m_startedAt) / 1000;
    const QString clock = QStringLiteral("%1:%2").arg(running / 60).arg(running % 60, 2, 10, QLatin1Char('0'));
    const QString connection = QString::fromLatin1(m_port && m_port->Connected() ? "connected" : "no connection");
    // The status line skips empty parts. The status window below gets all six lines, empty ones
    // included, so each keeps its place.
    for (const QString& p : {buffer, eventHeat, clock, connection})
        if (!p.isEmpty())
            parts << p;
    m_status->setText(parts.join(QStringLiteral("   ")));
    if (m_statusWindow) {
        m_statusWindow->setLines({m_system->currentText(), parts[1], buffer, eventHeat, clock, connection});
        // The Colorado System 5 is asked by its own panel; it has no running heat to show.
        const bool show =
            m_showStatus->isChecked() && m_system->currentData().toString() != QLatin1String("coloradoS5");
        if (show && !m_statusWindow->isVisible()) {
            // Placed only the first time it is shown, 200 pixels from the right edge of the screen
            // for a 190-pixel-wide window; after that it stays where the user moved it.
            if (!m_statusPlaced) {
                const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
                m_statusWindow->move(screen.right() - 200, screen.top() + 20);
                m_statusPlaced = true;
            }
            m_statusWindow->show();
        } else if (!show) {
            m_statusWindow->hide();
        }
    }
}

void TimingWindow::addRecordRow(const QString& lane, const QString& time, const QString& eventHeat,
                                const QString& remark) {
    // Rows are appended at the bottom and the table scrolls to follow them.
    const int row = m_records->rowCount();
    m_records->insertRow(row);
    const QString cells[] = {lane, time, eventHeat, remark};
    for (int c = 0; c < 4; ++c)
        m_records->setItem(row, c, new QTableWidgetItem(cells[c]));
    m_records->scrollToBottom();
}

void TimingWindow::log(const QString& line) {
    m_log->appendPlainText(line);
    // The line also becomes the status tip of the top-level window.
    if (window())
        window()->setStatusTip(line);
}

// Null while the system is off, so callers never get a driver that is not running.
chron::TClock* TimingWindow::driver() const { return active() ? m_driver.get() : nullptr; }
bool TimingWindow::takeEventHeat() const { return m_takeEventHeat->isChecked(); }

int TimingWindow::recordRows() const { return m_records->rowCount(); }
QString TimingWindow::statusText() const { return m_status->text(); }
QString TimingWindow::monitorText() const { return m_monitor->toPlainText(); }

} // namespace wavelo::gui
