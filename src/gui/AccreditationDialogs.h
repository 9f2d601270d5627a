#pragma once
// Accreditation: the zones editor (id and name of each zone a card opens), the person types editor
// (id, name and the zones each type opens) with the meet's persons and their types and own zones,
// both saved in one step; a list that cannot be saved names its row and nothing is stored.

#include <QDialog>

class QTableWidget;

namespace wavelo::gui {

struct AppContext;
class MainWindow;

class AccessZoneDialog : public QDialog {
    Q_OBJECT
public:
    explicit AccessZoneDialog(AppContext& ctx, QWidget* parent = nullptr);
    QTableWidget* table() const { return m_table; }
    // Stores the table; the error text, empty when it was stored.
    QString save();

private:
    AppContext& m_ctx;
    QTableWidget* m_table = nullptr;
};

class AccessTypeDialog : public QDialog {
    Q_OBJECT
public:
    explicit AccessTypeDialog(AppContext& ctx, QWidget* parent = nullptr);
    QTableWidget* types() const { return m_types; }
    QTableWidget* persons() const { return m_persons; }
    QString save();

private:
    AppContext& m_ctx;
    QTableWidget* m_types = nullptr;
    QTableWidget* m_persons = nullptr;
};

// ActAccessZoneEdit, ActAccessTypEdit.
void installAccreditationCommands(AppContext& ctx, MainWindow& window);

} // namespace wavelo::gui
