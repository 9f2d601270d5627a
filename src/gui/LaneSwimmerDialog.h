#pragma once
// Picks the swimmer (or relay team) of a late entry: a filter line over the meet's swimmers, Enter
// or a double click takes the one marked. The caption names heat and lane (M278). Given the event,
// it lists those who fit it and are not entered yet; "All swimmers" shows the others too.

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace wavelo::gui {

struct AppContext;

class LaneSwimmerDialog : public QDialog {
    Q_OBJECT
public:
    LaneSwimmerDialog(AppContext& ctx, const QString& title, bool relays, int event = 0, QWidget* parent = nullptr);

    QLineEdit* filterEdit() const { return m_filter; }
    QTableView* view() const { return m_view; }
    QCheckBox* allSwimmers() const { return m_all; }
    // The SW-ID of the marked line; 0 without.
    std::int64_t chosen() const;

    // Shows the dialog; the SW-ID picked, 0 when cancelled.
    static std::int64_t pick(AppContext& ctx, const QString& title, bool relays, int event, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLineEdit* m_filter = nullptr;
    QTableView* m_view = nullptr;
    QStandardItemModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QCheckBox* m_all = nullptr;
};

} // namespace wavelo::gui
