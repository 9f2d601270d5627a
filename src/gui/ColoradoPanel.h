#pragma once
// The Colorado System 5 / 4000a panel of the timing console: the system is asked, never listened
// to. Testing the connection shows its software version, the meet selected in it and its eight
// event sequences; the operator may step through its stored meets, send the meet's events and names
// into a sequence, and read a heat's results (by the heat shown, or by race number) into the heat
// shown on the results page.

#include "meet/Results.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace wavelo::chron {
class TClockColoradoS5;
}

namespace wavelo::gui {

struct AppContext;

class ColoradoPanel : public QWidget {
    Q_OBJECT
public:
    using DriverSource = std::function<chron::TClockColoradoS5*()>;
    ColoradoPanel(AppContext& ctx, DriverSource driver, QWidget* parent = nullptr);

    // The connection test (also run when the console is switched on); false when the system did
    // not answer.
    bool testConnection();
    bool stepMeet(bool next);
    // Sends the meet's events into the chosen sequence.
    bool uploadEvents();
    // Reads the heat's results from the system (by race number when above 0) into `heat`.
    bool readHeat(const meet::HeatRef& heat, int raceNo = 0);
    // "RACE": asks the race number (M353, M354), then reads it into `heat`.
    bool readRace(const meet::HeatRef& heat);

    // The heat on the results page, for the panel's "read heat" and "RACE" buttons.
    using HeatSource = std::function<std::optional<meet::HeatRef>()>;
    void setHeatSource(HeatSource heat, std::function<void()> refresh);

    QString versionText() const;
    QString meetText() const;
    QString logText() const;
    QComboBox* sequences() const { return m_sequences; }
    QLineEdit* sequenceName() const { return m_name; }

private:
    void say(const QString& line);
    void enableCommands();

    AppContext& m_ctx;
    DriverSource m_driver;
    QLabel* m_version = nullptr;
    QLabel* m_meet = nullptr;
    QComboBox* m_sequences = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_upload = nullptr;
    QPushButton* m_readHeat = nullptr;
    QPushButton* m_readRace = nullptr;
    HeatSource m_heat;
    std::function<void()> m_refresh;
    QPlainTextEdit* m_log = nullptr;
    bool m_tested = false;
    int m_lastRace = 0;
};

} // namespace wavelo::gui
