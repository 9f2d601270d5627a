#pragma once
// The scoreboard setup and status window: the two servers (scoreboard, TV graphics) on and off with
// their links, what they send (abbreviation, record types, the lane for age-group records, 7-bit
// names, TV titles), the heat a board gets on request "K", and what went over the links.

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;

namespace wavelo::timing {
class ScoreboardService;
class TScbServer;
} // namespace wavelo::timing

namespace wavelo::gui {

struct AppContext;

class ScoreboardWindow : public QWidget {
    Q_OBJECT
public:
    ScoreboardWindow(AppContext& ctx, timing::ScoreboardService& service, QWidget* parent = nullptr);
    ~ScoreboardWindow() override;

    // Opens or closes a server's link as its check box says; false (with M106 shown) when it fails.
    bool applyServer(bool tv);
    // Connects the servers that were on at the last exit.
    void startFromSettings();
    QString statusText() const;

private:
    void buildUi();
    void loadSettings();
    void saveSettings() const;
    void applyOptions();
    void refreshStatus();
    QStringList linkNames() const;

    AppContext& m_ctx;
    timing::ScoreboardService& m_service;
    QCheckBox* m_scbActive = nullptr;
    QComboBox* m_scbLink = nullptr;
    QCheckBox* m_teleActive = nullptr;
    QComboBox* m_teleLink = nullptr;
    QComboBox* m_abbreviation = nullptr;
    QLineEdit* m_record1 = nullptr;
    QLineEdit* m_record2 = nullptr;
    QSpinBox* m_catLane = nullptr;
    QCheckBox* m_only7Bit = nullptr;
    QLineEdit* m_title1 = nullptr;
    QLineEdit* m_title2 = nullptr;
    QSpinBox* m_event = nullptr;
    QSpinBox* m_ageGroup = nullptr;
    QLineEdit* m_heat = nullptr;
    QLabel* m_status = nullptr;
    QPlainTextEdit* m_log = nullptr;
};

// The ARES 21 list files: directory, sessions, coded event numbers, record types, abbreviation.
class AresExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit AresExportDialog(AppContext& ctx, QWidget* parent = nullptr);
    // Writes the files; false when nothing was written (the reason was shown).
    bool run();

private:
    void saveSettings() const;
    AppContext& m_ctx;
    QLineEdit* m_dir = nullptr;
    QLineEdit* m_sessions = nullptr;
    QCheckBox* m_coded = nullptr;
    QListWidget* m_types = nullptr;
    QComboBox* m_abbreviation = nullptr;
};

} // namespace wavelo::gui
