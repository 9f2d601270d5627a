#pragma once
// Capture of relay entry sheets: the code printed on a sheet, "e.t" (event number and the relay
// team's meet number), brings up the team's entry in that event; its legs are typed by swimmer
// number, each showing the swimmer's age, and "Total Alter" their sum (red when an age-sum group's
// bounds are missed). The legs of a relay are checked and stored when the code changes or the
// dialog closes; "Prüfen" shows the first problem. Enter moves to the next field (Shift+Enter
// back); Esc returns to the code field, and closes the dialog from there.

#include "meet/Splits.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace wavelo::gui {

struct AppContext;

class RelaySheetDialog : public QDialog {
    Q_OBJECT
public:
    explicit RelaySheetDialog(AppContext& ctx, QWidget* parent = nullptr);

    // Stores the legs of the relay shown (after the checks) and shows the relay of `code`; false
    // when the legs shown were refused (the relay stays).
    bool showCode(const QString& code);
    // The first problem of the legs typed, or M235.
    QString check();
    bool hasRelay() const { return m_rowid != 0; }

    QLineEdit* codeEdit() const { return m_code; }
    QLineEdit* legEdit(int k) const { return m_legs[static_cast<size_t>(k - 1)]; }
    QLabel* totalAgeLabel() const { return m_totalAge; }
    QLabel* eventLabel() const { return m_event; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool storeLegs();
    std::array<std::int64_t, meet::kMaxLegs> typedLegs(int* badLeg) const;
    void legChanged(int k);
    void updateTotal();

    AppContext& m_ctx;
    QLineEdit* m_code = nullptr;
    QLabel *m_event = nullptr, *m_ageGroup = nullptr, *m_relay = nullptr, *m_club = nullptr, *m_heatLane = nullptr;
    QLineEdit* m_entryTime = nullptr;
    QComboBox* m_status = nullptr;
    QLabel* m_totalAge = nullptr;
    QPushButton* m_check = nullptr;
    std::array<QLineEdit*, meet::kMaxLegs> m_legs{};
    std::array<QLabel*, meet::kMaxLegs> m_ages{};
    std::int64_t m_rowid = 0;
    int m_legCount = 0, m_minAge = 0, m_maxAge = 99;
    QString m_shownCode;
    QString m_loadedTime;
    int m_loadedStatus = 0;
};

} // namespace wavelo::gui
