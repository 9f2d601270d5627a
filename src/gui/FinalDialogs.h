#pragma once
// The two dialogs of the finals: withdrawals and reserves ("TFFinalDispens") and swim-off heats
// ("TFFinalSwimOffs"). Both choose an event, an age group and whether they work after the
// semi-finals; leaving an age group, switching that choice or cancelling with unsaved changes asks
// whether to save them (M116, M347). The list logic lives in meet::FinalWithdrawals/SwimOffs.

#include "meet/Finals.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QBoxLayout;

namespace wavelo::gui {

struct AppContext;

class FinalEditsDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the event (0: none yet) and the age group (0: the first).
    void load(int event, int katCode);
    int event() const { return m_eventNumber; }
    int katCode() const;
    QLineEdit* eventEdit() const { return m_event; }
    QComboBox* ageGroupCombo() const { return m_ageGroup; }
    QCheckBox* afterSemisCheck() const { return m_afterSemis; }
    // Saves when changed; false when saving failed (the error was shown).
    bool saveChanges();

protected:
    FinalEditsDialog(AppContext& ctx, const QString& formClass, const char* askTextId, QWidget* parent);
    // The dialog's own lists below the choices.
    QBoxLayout* body() const { return m_body; }
    QPushButton* button(const char* name, const char* text);
    void finishSetup();
    void showError(const std::string& text);
    void done(int r) override;

    virtual Status loadModel(int event, int katCode, bool afterSemis) = 0;
    virtual bool modelChanged() const = 0;
    virtual Status saveModel() = 0;
    virtual void fillLists() = 0;
    // Enables the semi-final switch for the age group (default: semi-finals held).
    virtual bool semisAllowed(int finals, int finalsEff) const { return finals == 4 && finalsEff == 2; }
    void reload();
    QString lineText(const meet::FinalsLine& l) const;

    AppContext& m_ctx;

private:
    bool askSave();
    bool chooseEvent(int event);

    const char* m_askText;
    QLineEdit* m_event = nullptr;
    QLabel* m_eventText = nullptr;
    QComboBox* m_ageGroup = nullptr;
    QCheckBox* m_afterSemis = nullptr;
    QBoxLayout* m_body = nullptr;
    int m_eventNumber = 0;
    int m_shownGroup = -1;
    std::string m_discipline;
    struct Group {
        int code = 0, finals = 0, finalsEff = 0;
        QString text;
    };
    std::vector<Group> m_groups;
};

class FinalDispensDialog : public FinalEditsDialog {
    Q_OBJECT
public:
    explicit FinalDispensDialog(AppContext& ctx, QWidget* parent = nullptr);
    meet::FinalWithdrawals& model() { return m_model; }
    QListWidget* finalistList() const { return m_finalists; }
    QListWidget* withdrawnList() const { return m_withdrawn; }
    QListWidget* reserveList() const { return m_reserves; }

protected:
    Status loadModel(int event, int katCode, bool afterSemis) override {
        return m_model.load(event, katCode, afterSemis);
    }
    bool modelChanged() const override { return m_model.changed(); }
    Status saveModel() override { return m_model.save(); }
    void fillLists() override;

private:
    void apply(bool ok);
    meet::FinalWithdrawals m_model;
    QListWidget *m_finalists, *m_withdrawn, *m_reserves;
    QPushButton* m_reset = nullptr;
};

class FinalSwimOffDialog : public FinalEditsDialog {
    Q_OBJECT
public:
    explicit FinalSwimOffDialog(AppContext& ctx, QWidget* parent = nullptr);
    meet::SwimOffs& model() { return m_model; }
    QListWidget* remainingList() const { return m_remaining; }
    QListWidget* heatList() const { return m_heats; }
    QListWidget* heatSwimmerList() const { return m_heatSwimmers; }

protected:
    Status loadModel(int event, int katCode, bool afterSemis) override {
        return m_model.load(event, katCode, afterSemis);
    }
    bool modelChanged() const override { return m_model.changed(); }
    Status saveModel() override { return m_model.save(); }
    void fillLists() override;
    bool semisAllowed(int finals, int) const override { return finals == 4; }

private:
    int currentHeat() const;
    meet::SwimOffs m_model;
    QListWidget *m_remaining, *m_heats, *m_heatSwimmers;
};

} // namespace wavelo::gui
