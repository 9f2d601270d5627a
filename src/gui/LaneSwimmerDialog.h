#pragma once
// Picks the swimmer (or relay team) of a late entry: a filter line over the meet's swimmers, Enter
// or a double click takes the one marked. The caption names heat and lane (M278).

#include <QDialog>

#include <cstdint>

class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace wavelo::gui {

struct AppContext;

class LaneSwimmerDialog : public QDialog {
    Q_OBJECT
public:
    LaneSwimmerDialog(AppContext& ctx, const QString& title, bool relays, QWidget* parent = nullptr);

    QLineEdit* filterEdit() const { return m_filter; }
    QTableView* view() const { return m_view; }
    // The SW-ID of the marked line; 0 without.
    std::int64_t chosen() const;

    // Shows the dialog; the SW-ID picked, 0 when cancelled.
    static std::int64_t pick(AppContext& ctx, const QString& title, bool relays, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLineEdit* m_filter = nullptr;
    QTableView* m_view = nullptr;
    QStandardItemModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
};

} // namespace wavelo::gui
