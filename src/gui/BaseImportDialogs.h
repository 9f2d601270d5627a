#pragma once
// The base data from outside: the clubs or swimmers register from a tab-separated text file (or
// the Quebec pair of files), and the clubs and registered swimmers of a registration service.
// Both replace or update the long-lived registers, so each asks before it starts and says in its
// log what it did.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QLabel;

namespace wavelo::gui {

struct AppContext;

class BaseImportDialog : public QDialog {
    Q_OBJECT
public:
    enum Kind { Clubs = 0, Swimmers = 1, Quebec = 2 };
    explicit BaseImportDialog(AppContext& ctx, QWidget* parent = nullptr);
    // False when nothing was imported (no file, the user said no, or the file failed as a whole).
    bool runImport();

    QComboBox* kindBox() const { return m_kind; }
    QLineEdit* fileField() const { return m_file; }
    QLineEdit* femaleCodeField() const { return m_female; }
    QCheckBox* yearOnlyBox() const { return m_yearOnly; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    AppContext& m_ctx;
    QComboBox* m_kind = nullptr;
    QLineEdit* m_file = nullptr;
    QLineEdit* m_female = nullptr;
    QCheckBox* m_yearOnly = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_askText = nullptr;
    QLabel* m_countsText = nullptr;
    QLabel* m_noFileText = nullptr;
};

class RegistrationImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit RegistrationImportDialog(AppContext& ctx, QWidget* parent = nullptr);
    bool runImport();

    QLineEdit* addressField() const { return m_address; }
    QLineEdit* userField() const { return m_user; }
    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* fileField() const { return m_file; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    AppContext& m_ctx;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_file = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_countsText = nullptr;
    QLabel* m_noSourceText = nullptr;
};

} // namespace wavelo::gui
