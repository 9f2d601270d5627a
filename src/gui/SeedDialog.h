#pragma once
// The seeding command: heats and lanes of the selected events from their entry times, by one of the
// distribution modes, or the lane assignments taken off again. The options are kept per meet under
// the dialog's class name.

#include "gui/CalcDialog.h"
#include "meet/Seeding.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace wavelo::app {
class IPersistable;
}

namespace wavelo::gui {

class SeedDialog : public CalcDialog {
    Q_OBJECT
public:
    explicit SeedDialog(AppContext& ctx, QWidget* parent = nullptr);

    meet::SeedOptions options() const;
    QComboBox* modeBox() const { return m_mode; }
    QComboBox* heatOrderBox() const { return m_heatOrder; }
    QLineEdit* sourceEventField() const { return m_source; }
    // Takes the lane assignments of the selected events off (the remove button).
    bool removeLanes();
    const meet::SeedReport& lastReport() const { return m_report; }

protected:
    bool calculate(const std::string& selection) override;

private:
    void updateEnabled();
    void saveOptions();

    QComboBox* m_mode = nullptr;
    QComboBox* m_ageOrder = nullptr;
    QComboBox* m_heatOrder = nullptr;
    QCheckBox* m_atEnd = nullptr;
    QLabel* m_sourceLabel = nullptr;
    QLineEdit* m_source = nullptr;
    std::vector<app::IPersistable*> m_persisted;
    bool m_remove = false;
    meet::SeedReport m_report;
};

} // namespace wavelo::gui
