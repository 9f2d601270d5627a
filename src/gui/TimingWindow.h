#pragma once
// The timing console: choice of timing system and link, activation, the status line, the records as
// they arrive, the data monitor of the link's bytes, the heat-number table, automatic mode, the
// operator's "save heat", and the simulator that feeds the console for training.

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QTimer;

namespace wavelo::chron {
class ByteDevice;
class TClock;
class TimingPrompter;
class TVelComPort;
} // namespace wavelo::chron
namespace wavelo::timing {
class SimulatorLink;
class TimingConsole;
} // namespace wavelo::timing

namespace wavelo::gui {

struct AppContext;
class ColoradoPanel;

class TimingWindow : public QWidget {
    Q_OBJECT
public:
    explicit TimingWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~TimingWindow() override;

    bool active() const;
    // Switches the driver on in the chosen mode, or off; false (with the reason shown) when the link
    // cannot be opened.
    bool setActive(bool on);
    // "Test": every record the system sends is listed in the test grid as it comes; stopping goes
    // back to the mode before.
    bool startTest();
    bool stopTest();
    bool testing() const;
    // Lists the records waiting in test mode (a timer does it every 50 ms).
    void testOnce();
    int testRows() const;
    // The small status window (shown while the driver is active, when chosen).
    QWidget* statusWindow() const;
    // The status window's double click: restarts the running time; for a system that lets the
    // operator correct its event and heat, asks for them.
    void correctEventHeat();
    // Feeds one simulated heat of the chosen system into the console (the link "simulator").
    void simulateHeat(int event, int heat);
    // The operator's "save heat".
    void saveHeat();
    // Flushes the timing buffer after asking.
    void flushBuffer();
    void finishHeat();
    void switchSplitMode();
    // Polls the driver once (the timer does it every 20 ms; tests call it directly).
    void pollOnce();
    // The running driver (none while switched off) and whether it follows the system's heat.
    chron::TClock* driver() const;
    bool takeEventHeat() const;
    // The link's device for the next switch-on instead of the one its name opens (a system that is
    // not a serial device of this computer; tests).
    void setNextDevice(std::unique_ptr<chron::ByteDevice> device);
    // Colorado System 5: the system is asked by its panel instead of being listened to.
    bool asksSystem() const;
    ColoradoPanel* coloradoPanel() const { return m_colorado; }
    int recordRows() const;
    QString statusText() const;
    QString monitorText() const;

private:
    void buildUi();
    void loadSettings();
    void saveSettings() const;
    void refreshStatus();
    void addRecordRow(const QString& lane, const QString& time, const QString& eventHeat, const QString& remark);
    void log(const QString& line);
    void setSetupEditable(bool editable);
    bool activate(int mode);
    void showTestInfo();

    AppContext& m_ctx;
    QComboBox* m_system = nullptr;
    QComboBox* m_link = nullptr;
    QRadioButton* m_heatMode = nullptr;
    QRadioButton* m_splitMode = nullptr;
    QCheckBox* m_takeEventHeat = nullptr;
    QCheckBox* m_coded = nullptr;
    QCheckBox* m_auto = nullptr;
    QPlainTextEdit* m_table = nullptr;
    QPushButton* m_activate = nullptr;
    QLabel* m_status = nullptr;
    QTableWidget* m_records = nullptr;
    QPlainTextEdit* m_monitor = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QSpinBox* m_simEvent = nullptr;
    QSpinBox* m_simHeat = nullptr;
    QTimer* m_statusTimer = nullptr;
    QTimer* m_testTimer = nullptr;
    QTableWidget* m_testGrid = nullptr;
    QLabel* m_testInfo = nullptr;
    QPushButton* m_test = nullptr;
    QCheckBox* m_showStatus = nullptr;
    class TimingStatusWindow* m_statusWindow = nullptr;
    int m_modeBeforeTest = 0;
    ColoradoPanel* m_colorado = nullptr;
    QTabWidget* m_tabs = nullptr;
    bool m_statusPlaced = false;

    std::unique_ptr<chron::TVelComPort> m_port;
    std::unique_ptr<chron::ByteDevice> m_nextDevice;
    std::unique_ptr<timing::TimingConsole> m_console;
    std::unique_ptr<chron::TimingPrompter> m_prompter;
    std::unique_ptr<chron::TClock> m_driver;
    timing::SimulatorLink* m_simulator = nullptr; // owned by m_port
    // The link set up before "Simulate heat" borrowed the window: saved as the link and put back
    // when the simulation is switched off.
    QString m_linkBeforeSimulation;
    // Touches per lane of the event's simulated heat: its distance over the split length.
    int simulatedLaps(int event) const;
    qint64 m_startedAt = -1; // ms since epoch of the last start record
};

} // namespace wavelo::gui
