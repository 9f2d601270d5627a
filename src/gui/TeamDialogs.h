#pragma once
// Club-team competitions in the desktop program: the competition type commands, the team browser
// (a club's teams with new, edit and delete; in entry or result mode) and the team editor (club,
// team number, gender, first heat and lane, and per programme slot the member with entry time or
// result and status). Closing the browser after entry work cleans up the entries no team names.

#include "meet/Teams.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QPushButton;

namespace wavelo::gui {

struct AppContext;
class MainWindow;

// Handlers of ActFsnVmType0..3, ActFsnVmMeldEdit and ActPrnStafNamen.
void installTeamCommands(AppContext& ctx, MainWindow& window);
// The competition type command: asks, builds the programme, tells what failed. True when changed.
bool changeCompetitionType(AppContext& ctx, int type);

class TeamEditDialog : public QDialog {
    Q_OBJECT
public:
    // `results`: result mode (members shown by name, times are results; club page hidden).
    TeamEditDialog(AppContext& ctx, const meet::Team& team, bool results, QWidget* parent = nullptr);

    // The check; shows M235/M236 or the first problem. True when it passed.
    bool runCheck(bool quiet = false);
    // Saves after the check; false (with the message shown) when refused.
    bool save();
    std::int64_t savedId() const { return m_team.vmId; }

    QLineEdit* clubEdit() const { return m_club; }
    QLineEdit* memberEdit(int slot) const { return m_member[static_cast<size_t>(slot - 1)]; }
    QLineEdit* timeEdit(int slot) const { return m_time[static_cast<size_t>(slot - 1)]; }
    QLabel* messageLabel() const { return m_message; }

private:
    meet::Team typedTeam(meet::TeamSlots& slots, QString* problem) const;
    void showMessage(const QString& text, bool error);

    AppContext& m_ctx;
    meet::Team m_team;
    bool m_results;
    QLineEdit* m_club = nullptr;
    QSpinBox* m_number = nullptr;
    QComboBox* m_gender = nullptr;
    QSpinBox* m_heat = nullptr;
    QSpinBox* m_lane = nullptr;
    std::array<QLineEdit*, meet::kTeamSlots> m_member{};
    std::array<QLabel*, meet::kTeamSlots> m_name{};
    std::array<QLineEdit*, meet::kTeamSlots> m_time{};
    std::array<QComboBox*, meet::kTeamSlots> m_status{};
    QLabel* m_message = nullptr;
};

class TeamBrowserDialog : public QDialog {
    Q_OBJECT
public:
    TeamBrowserDialog(AppContext& ctx, bool results, QWidget* parent = nullptr);
    void reload();
    QTableWidget* table() const { return m_table; }
    std::int64_t currentTeam() const;
    void editTeam(bool insert);
    void deleteTeam();
    void done(int r) override;

private:
    AppContext& m_ctx;
    bool m_results;
    bool m_entryWork = false;
    QTableWidget* m_table = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_delete = nullptr;
};

} // namespace wavelo::gui
