#pragma once
// The dialogs of the scores: club fees, medal table, points standings, combined events (list,
// definitions and their editor) and the club-team ranking. Each prints through the print dialog.

#include "meet/Combined.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QFormLayout;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace wavelo::reports {
class TVelReport;
class ClubFeesList;
class MedalList;
class StandingsList;
class CombinedList;
class TeamScoreList;
class TeamForm;
} // namespace wavelo::reports

namespace wavelo::gui {

struct AppContext;
class MainWindow;

// A dialog with inputs above a Print and a Close button. `produce` sets up the report; the report
// runs in the print dialog.
class ScoreListDialog : public QDialog {
    Q_OBJECT
public:
    ScoreListDialog(AppContext& ctx, const char* formClass, const char* title, QWidget* parent);
    void print();

protected:
    // Sets up the report; returns false (after telling the user) when the inputs do not allow it.
    virtual bool produce(reports::TVelReport& report) = 0;
    void finish(); // buttons, translation; call at the end of the subclass's constructor
    QLineEdit* addLine(const char* name, const char* label, const char* labelText);
    QCheckBox* addCheck(const char* name, const char* text, bool checked);
    QSpinBox* addSpin(const char* name, const char* label, const char* labelText, int min, int max, int value);

    AppContext& m_ctx;
    QFormLayout* m_form = nullptr;
};

class ClubFeesDialog : public ScoreListDialog {
    Q_OBJECT
public:
    explicit ClubFeesDialog(AppContext& ctx, QWidget* parent = nullptr);

protected:
    bool produce(reports::TVelReport& report) override;

private:
    QLineEdit* m_events = nullptr;
    QCheckBox* m_withdrawn = nullptr;
    QCheckBox* m_onlyEntries = nullptr;
    QSpinBox* m_firstPage = nullptr;
    std::shared_ptr<reports::ClubFeesList> m_list; // kept while the report runs
};

class MedalListDialog : public ScoreListDialog {
    Q_OBJECT
public:
    explicit MedalListDialog(AppContext& ctx, QWidget* parent = nullptr);

protected:
    bool produce(reports::TVelReport& report) override;

private:
    QLineEdit* m_events = nullptr;
    QComboBox* m_grouping = nullptr;
    QCheckBox* m_withMedalsOnly = nullptr;
    QSpinBox* m_firstPage = nullptr;
    std::shared_ptr<reports::MedalList> m_list; // kept while the report runs
};

class PointsListDialog : public ScoreListDialog {
    Q_OBJECT
public:
    explicit PointsListDialog(AppContext& ctx, QWidget* parent = nullptr);
    bool hasDefinitions() const;

protected:
    bool produce(reports::TVelReport& report) override;

private:
    QLineEdit* m_events = nullptr;
    QComboBox* m_definitions = nullptr;
    QSpinBox* m_firstPage = nullptr;
    std::shared_ptr<reports::StandingsList> m_list; // kept while the report runs
};

class CombinedListDialog : public ScoreListDialog {
    Q_OBJECT
public:
    explicit CombinedListDialog(AppContext& ctx, QWidget* parent = nullptr);
    QCheckBox* detailBox() const { return m_detail; }
    QCheckBox* singleRankBox() const { return m_singleRanks; }
    QCheckBox* onlyRatedBox() const { return m_onlyRated; }

protected:
    bool produce(reports::TVelReport& report) override;

private:
    void updateEnabled();
    bool checkId(QLineEdit* field);
    QLineEdit *m_minId = nullptr, *m_maxId = nullptr;
    QSpinBox *m_eventCount = nullptr, *m_firstPage = nullptr, *m_rankCount = nullptr, *m_katFrom = nullptr,
             *m_katTo = nullptr;
    QCheckBox *m_onlyRated = nullptr, *m_detail = nullptr, *m_singleRanks = nullptr, *m_tenths = nullptr;
    bool m_changed = true;
    std::shared_ptr<reports::CombinedList> m_list; // kept while the report runs
};

class TeamRankingDialog : public ScoreListDialog {
    Q_OBJECT
public:
    explicit TeamRankingDialog(AppContext& ctx, QWidget* parent = nullptr);

protected:
    bool produce(reports::TVelReport& report) override;

private:
    QLineEdit *m_slots = nullptr, *m_rankSlots = nullptr;
    QCheckBox *m_men = nullptr, *m_women = nullptr, *m_names = nullptr, *m_heatLists = nullptr;
    QSpinBox* m_firstPage = nullptr;
    std::shared_ptr<reports::TeamScoreList> m_list; // kept while the report runs
};

// The federation's team form, blank (`results` false) or with the results: every team or a chosen
// set, with place, pool, referee and round.
class TeamFormDialog : public ScoreListDialog {
    Q_OBJECT
public:
    TeamFormDialog(AppContext& ctx, bool results, QWidget* parent = nullptr);
    // The chosen teams (VM-IDs); empty while all teams print.
    void setChosenTeams(std::vector<std::int64_t> ids);
    QLabel* countLabel() const { return m_count; }
    QPushButton* choiceButton() const { return m_choice; }

protected:
    bool produce(reports::TVelReport& report) override;

private:
    void chooseTeams();
    void updateChoice();
    bool m_results;
    QCheckBox* m_allTeams = nullptr;
    QPushButton* m_choice = nullptr;
    QLabel* m_count = nullptr;
    QLineEdit *m_place = nullptr, *m_pool = nullptr, *m_phone = nullptr;
    std::array<QLineEdit*, 3> m_referee{};
    QComboBox* m_round = nullptr;
    std::vector<std::int64_t> m_chosen;
    std::shared_ptr<reports::TeamForm> m_report; // kept while the report runs
};

// The combined-event definitions with New, Edit, Delete and Print.
class CombinedBrowseDialog : public QDialog {
    Q_OBJECT
public:
    explicit CombinedBrowseDialog(AppContext& ctx, QWidget* parent = nullptr);
    QListWidget* list() const { return m_list; }
    void reload();

private:
    void edit(bool isNew);
    void remove();
    void print();
    AppContext& m_ctx;
    QListWidget* m_list = nullptr;
    std::vector<meet::CombinedDefinition> m_defs;
};

class CombinedEditDialog : public QDialog {
    Q_OBJECT
public:
    CombinedEditDialog(AppContext& ctx, meet::CombinedDefinition def, QWidget* parent = nullptr);
    const meet::CombinedDefinition& definition() const { return m_def; }
    // Checks and stores; false keeps the dialog open with the message shown and the field focused.
    bool save();

private:
    void updateEnabled();
    AppContext& m_ctx;
    meet::CombinedDefinition m_def;
    QLineEdit *m_name = nullptr, *m_title = nullptr;
    QComboBox *m_sumType = nullptr, *m_finalSumType = nullptr;
    QSpinBox *m_percent = nullptr, *m_fixed = nullptr, *m_minResults = nullptr, *m_ageEvent = nullptr;
    QCheckBox *m_disqAll = nullptr, *m_rankAll = nullptr;
    std::array<QSpinBox*, 8> m_events{};
    std::array<QLineEdit*, 8> m_titles{};
};

void installScoreCommands(MainWindow& window, AppContext& ctx);

} // namespace wavelo::gui
