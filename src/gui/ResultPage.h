#pragma once
// The results page: one heat at a time, lane by lane. The event number, the round kind, the age
// group (finals of events with several age groups) and the heat designation choose the heat;
// previous and next heat step through the heats that exist. Each lane is written the moment the
// cursor leaves it; every changed lane is written when the heat is left.
//
// Keys: Enter in the event field goes to the designation, Enter there to the first lane; Enter in
// a lane writes it and goes to the next lane's time; a letter in the time field picks the status;
// PgUp/PgDown the previous/next heat; F8 late entry, Shift+F8 late entry in a new heat, F9 move to
// another heat, Shift+F9 move to another lane (also in the lane's context menu).

#include "gui/Page.h"
#include "meet/Results.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace wavelo::reports {
class TVelReport;
}

namespace wavelo::gui {

struct AppContext;
class MainWindow;
class LaneGrid;
class TimingPanel;

class ResultPage : public Page {
    Q_OBJECT
public:
    // Installs the handlers of the commands this page starts into `window`.
    ResultPage(AppContext& ctx, MainWindow& window, QWidget* parent = nullptr);
    ~ResultPage() override;

    bool canLeave() override;
    void storeEdits() override;
    void refreshPage() override;
    bool othersWrote() override;
    void takeFocus() override;

    const meet::HeatRef& currentHeat() const { return m_heat; }
    bool hasHeat() const { return m_haveHeat; }
    // The timing system's data for the heat shown (hidden unless the operator opened it).
    TimingPanel* timingPanel() const { return m_timingPanel; }
    // Shows the event's first heat; M62 when there is no such event.
    bool showEvent(int event);
    // Shows a heat after the changed lanes of the current one are written; false when refused.
    bool showHeat(const meet::HeatRef& heat);
    // The heat of the designation field (M166 when the start list has none).
    bool applyDesignation();
    bool stepHeat(bool forward);
    // Writes the changed lanes (all, or only row `row`); false after telling the user why.
    bool saveLanes(int row = -1);
    void showRecords(const std::vector<int>& rows);

    // Lane commands on row `row` of the grid.
    void lateEntry(int row, bool newHeat);
    void moveLane(int row, bool toOtherHeat); // asks the heat or lane number
    bool moveLaneTo(int row, int heat, int lane);
    // The details dialog (splits, relay swimmers, comment, reaction and take-over times) of row
    // `row`; the heat is shown again afterwards. F6.
    void laneDetails(int row);

    LaneGrid* grid() const { return m_grid; }
    QLineEdit* eventEdit() const { return m_event; }
    QLineEdit* designationEdit() const { return m_designation; }
    QComboBox* roundCombo() const { return m_round; }
    QComboBox* ageGroupCombo() const { return m_ageGroup; }

    // Where finished lists go; the print dialog (print, preview, HTML) unless tests replace it.
    // With a per-event writer the dialog's HTML command writes one file per event into a folder.
    using HtmlPerEvent = std::function<std::string(const std::string& folder)>;
    using ReportSink = std::function<void(reports::TVelReport&, const HtmlPerEvent&)>;
    void setReportSink(ReportSink sink) { m_reportSink = std::move(sink); }
    void showReport(reports::TVelReport& report, const HtmlPerEvent& perEvent = {});
    // Who picks the swimmer of a late entry: the selection dialog unless tests replace it.
    using SwimmerPicker = std::function<std::int64_t(const QString& title, int event)>;
    void setSwimmerPicker(SwimmerPicker picker) { m_pickSwimmer = std::move(picker); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct AgeGroup {
        int code = 0;
        int finals = 0;
        QString text;
    };
    void buildCommands();
    void retranslateItems();
    bool loadEvent(int event);
    void loadHeat();
    void showNoHeat();
    QString designationText(const meet::HeatRef& h) const;
    QString heatTitle() const;
    int roundKindOf(int round) const;
    void roundKindChosen(int kind);
    void ageGroupChosen(int index);
    void laneLeft(int row);
    void showReading(int row);
    void laneEnter(int row);
    void laneMenu(int row, const QPoint& pos);
    void notice(const std::string& text);
    std::string badTimeText(int row) const;
    bool laneCommandAllowed(int row, bool needsSwimmer);
    std::unique_ptr<meet::Results> results();

    AppContext& m_ctx;
    MainWindow& m_window;
    QLineEdit* m_event = nullptr;
    QLabel* m_eventText = nullptr;
    QComboBox* m_round = nullptr;
    QComboBox* m_ageGroup = nullptr;
    QLineEdit* m_designation = nullptr;
    QLabel* m_heatTitle = nullptr;
    QLabel* m_statusKeys = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    LaneGrid* m_grid = nullptr;
    TimingPanel* m_timingPanel = nullptr;
    QAction *m_actLate = nullptr, *m_actLateNew = nullptr, *m_actMoveHeat = nullptr, *m_actMoveLane = nullptr;
    QAction* m_actDetails = nullptr;

    meet::HeatRef m_heat;
    bool m_haveHeat = false;
    bool m_badDesignation = false;
    bool m_saving = false;
    bool m_relay = false;
    int m_loadedEvent = 0;
    std::vector<AgeGroup> m_groups;
    ReportSink m_reportSink;
    SwimmerPicker m_pickSwimmer;
    int m_langHandler = 0;
};

} // namespace wavelo::gui
