#pragma once
// The timing panel of the results page: while it is open the operator takes the timing system's
// data into the heat shown. In split mode each time waits in the panel with its lane, place and
// lap; the operator may correct the clock time or the lap and saves it as a split (Enter), drops it
// (Delete) or saves the whole heat at once. In heat mode the panel shows the first completed heat's
// lane times for "Save heat".

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace wavelo::chron {
class TClock;
}
namespace wavelo::timing {
class SplitReview;
}

namespace wavelo::gui {

struct AppContext;
class ResultPage;

class TimingPanel : public QWidget {
    Q_OBJECT
public:
    TimingPanel(AppContext& ctx, ResultPage& page, QWidget* parent = nullptr);
    ~TimingPanel() override;

    // The running driver, asked at every look (it goes away when the console is switched off).
    using DriverSource = std::function<chron::TClock*()>;
    // Heat mode's "save heat" (the console writes the first completed heat).
    using HeatSaver = std::function<void()>;
    void open(DriverSource driver, bool takeEventHeat, HeatSaver saveHeatMode = {});
    void close();
    bool isOpen() const { return m_open; }

    // One look at the buffer (the timer does it every 50 ms; tests call it directly).
    void lookOnce();
    // "&Speichern", "Speichern Lauf", "&Löschen".
    bool saveSplit();
    void saveHeat();
    void dropCurrent();

    QString title() const;
    QString waitingText() const; // lane, time and place of the waiting time; empty when none
    QLineEdit* clockEdit() const { return m_clock; }
    QSpinBox* lapEdit() const { return m_lap; }

Q_SIGNALS:
    void closed();

private:
    void showWaiting();
    void status(const std::string& text);

    AppContext& m_ctx;
    ResultPage& m_page;
    DriverSource m_driver;
    HeatSaver m_saveHeatMode;
    std::unique_ptr<timing::SplitReview> m_review;
    std::unique_ptr<class PanelHost> m_host;
    QTimer* m_timer = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_info = nullptr;
    QLabel* m_lane = nullptr;
    QLineEdit* m_clock = nullptr;
    QLabel* m_place = nullptr;
    QLabel* m_lapLabel = nullptr;
    QSpinBox* m_lap = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_saveHeat = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_open = false;
    bool m_split = false;
    bool m_looking = false;
};

} // namespace wavelo::gui
