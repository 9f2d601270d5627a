#pragma once
// The lane rows of the results page: one row of widgets per lane of the meet, made once and
// refilled for every heat. Keyboard first: Enter in a lane asks the page to save it and go on,
// a letter typed into the time field picks the status by its key letter, Up and Down move between
// the time fields, Escape puts the lane back as it is stored. The places beside the lanes follow
// every keystroke.

#include "meet/Results.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace wavelo::gui {

class LaneGrid : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QLabel *lane = nullptr, *name = nullptr, *year = nullptr, *club = nullptr, *entry = nullptr;
        QLineEdit* time = nullptr;   // EZeit
        QComboBox* status = nullptr; // CBCode
        QSpinBox* judge = nullptr;   // EZielricht
        QComboBox* fee = nullptr;    // CBReuegeld
        QLabel *marks = nullptr, *place = nullptr;
        std::int64_t rowid = 0;
        bool dirty = false;
    };

    explicit LaneGrid(QWidget* parent = nullptr);

    // Rows for the lanes first..last; the widgets stay when the range does not change.
    void setLaneRange(int first, int last);
    // Fills the rows from one heat's lane rows (in lane order); nothing is marked changed.
    void setRows(const std::vector<meet::LaneRow>& rows, bool relay);
    void setStatusItems(const QStringList& items);
    void setFeeItems(const QStringList& items);
    // The letter that picks each status (position = status code), typed in the time field.
    void setStatusKeys(const QStringList& letters);
    // The status a typed letter picks; -1 for none.
    int statusOfKey(const QString& letter) const;
    // Marks for comment, splits and relay names, in that order (one letter each).
    void setMarkLetters(const QString& letters);

    int count() const { return static_cast<int>(m_rows.size()); }
    Row& row(int i) { return m_rows[static_cast<size_t>(i)]; }
    const Row& row(int i) const { return m_rows[static_cast<size_t>(i)]; }
    int laneNumber(int i) const { return m_first + i; }
    // The row a widget belongs to; -1 for none.
    int rowOf(const QWidget* w) const;
    int focusRow() const;

    // The lane as typed; false when its time field holds no readable time.
    bool laneResult(int i, meet::LaneResult& out) const;
    std::vector<int> changedRows() const;
    // The lane is stored: no longer changed, and its time shown as stored ("1:4.1" reads "1:04.10").
    void markSaved(int i);
    // The lane as it is stored again: what was typed since it was last stored is dropped.
    void restoreRow(int i);
    // How the time field of row i reads: the time as it will be stored, empty for an empty field,
    // or an empty string with `ok` false when it does not read as a time.
    QString readingOf(int i, bool* ok) const;
    // Puts the cursor into the time field of row i (selected, so typing replaces it).
    void focusTime(int i);
    void updatePlaces();

Q_SIGNALS:
    void laneLeft(int row);  // the cursor left the row
    void laneEnter(int row); // Enter in the row
    void laneMenu(int row, const QPoint& globalPos);
    void timeEdited(int row); // the time field of the row was typed in

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildRow(int i);
    void fillRow(int i);
    void changed(int i);
    void timeTyped(int i);

    QGridLayout* m_grid = nullptr;
    std::vector<Row> m_rows;
    int m_first = 1;
    bool m_filling = false;
    QStringList m_statusItems, m_feeItems, m_statusKeys;
    bool m_relay = false;
    QString m_markLetters = QStringLiteral("CSR");
    std::vector<meet::LaneRow> m_data;
};

} // namespace wavelo::gui
