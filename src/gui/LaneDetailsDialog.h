#pragma once
// The details of one lane of the results page on three pages: the relay swimmers by meet number,
// the splits every 50 m (Enter moves to the next split; the finish split is the lane's time), and
// the comment (a list of the comment presets when "comments.txt" exists) with the reaction and
// take-over times. PgUp/PgDown save and go to the previous or next lane of the heat; Esc closes
// without saving the lane shown. Each lane is saved in one transaction after every check passed.

#include "meet/Results.h"
#include "meet/Splits.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace wavelo::gui {

struct AppContext;

class LaneDetailsDialog : public QDialog {
    Q_OBJECT
public:
    // `lanes` are the heat's lanes in lane order (empty lanes are passed over); `index` the one shown.
    LaneDetailsDialog(AppContext& ctx, const meet::HeatRef& heat, std::vector<meet::LaneRow> lanes, int index,
                      QWidget* parent = nullptr);

    // Checks and stores what was typed on every page; false after telling the user why (the field
    // concerned has the focus and nothing of the lane is stored).
    bool saveLane();
    // Saves, then shows the previous or next occupied lane; false when saving was refused.
    bool stepLane(bool forward);
    int currentLane() const;

    QTabWidget* pages() const { return m_pages; }
    QLineEdit* legEdit(int k) const { return m_legs[static_cast<size_t>(k - 1)]; }
    QLineEdit* splitEdit(int k) const { return m_splits[static_cast<size_t>(k - 1)]; }
    QLineEdit* takeOverEdit(int k) const { return m_takeOvers[static_cast<size_t>(k - 1)]; }
    QComboBox* commentBox() const { return m_comment; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void done(int result) override;

private:
    void loadLane();
    void showLegName(int k);
    void showLaps();
    bool refuse(const Error& e, QWidget* field);

    AppContext& m_ctx;
    meet::HeatRef m_heat;
    std::vector<meet::LaneRow> m_lanes;
    int m_index = 0;
    int m_positions = 0, m_legCount = 0;
    bool m_relay = false;
    QLabel* m_title = nullptr;
    QTabWidget* m_pages = nullptr;
    std::array<QLineEdit*, meet::kMaxLegs> m_legs{};
    std::array<QLabel*, meet::kMaxLegs> m_legNames{};
    std::array<QLineEdit*, meet::kMaxSplits> m_splits{};
    std::array<QLabel*, meet::kMaxSplits> m_laps{};
    std::array<QLineEdit*, meet::kMaxLegs> m_takeOvers{};
    QComboBox* m_comment = nullptr;
    // What the lane held when shown: only changed pages are saved (and asked about).
    std::array<std::int64_t, meet::kMaxLegs> m_loadedLegs{};
    std::array<QString, meet::kMaxSplits> m_loadedSplits;
    std::array<QString, meet::kMaxLegs> m_loadedTakeOvers;
    QString m_loadedComment;
};

} // namespace wavelo::gui
