#pragma once
// The ranking commands and the lists that rank first: the heats, semi-final and finals rankings
// over a selection of events (status line and cancel of the calculation frame), the result lists
// after them, and the start lists of finals and semi-finals.

#include "gui/CalcDialog.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace wavelo::reports {
class TVelReport;
}

namespace wavelo::gui {

enum class RankingKind { Heats, Semis, Finals };

// Runs one kind of ranking over the selection, the dialog showing the status lines and polled for
// cancel. The questions of the ranking (M193, M89) go to the program's prompter. False when it
// failed (the error was shown) or was cancelled.
bool runRanking(AppContext& ctx, CalcDialog& dialog, RankingKind kind, const std::string& selection);

// "TfrmCalcVRangList", "TfrmCalcHRangList", "TfrmCalcFRangList".
class RankingDialog : public CalcDialog {
    Q_OBJECT
public:
    RankingDialog(AppContext& ctx, RankingKind kind, QWidget* parent = nullptr);

protected:
    bool calculate(const std::string& selection) override;

private:
    RankingKind m_kind;
};

// Writes one HTML file per event and an index into a folder; returns the error text, empty when it
// went well. Empty when the user did not ask for it.
using HtmlPerEvent = std::function<std::string(const std::string& folder)>;
using ReportSink = std::function<void(reports::TVelReport&, const HtmlPerEvent&)>;

// "TdlgVRangList": ranks the selected events (the kind of the command), then hands the result list
// to the sink (the print dialog with its preview).
class ResultListDialog : public CalcDialog {
    Q_OBJECT
public:
    ResultListDialog(AppContext& ctx, RankingKind kind, ReportSink sink, QWidget* parent = nullptr);

protected:
    bool calculate(const std::string& selection) override;

private:
    RankingKind m_kind;
    ReportSink m_sink;
    QSpinBox* m_rankCount = nullptr;
    QCheckBox *m_forfeits = nullptr, *m_disqTimes = nullptr, *m_limitTimes = nullptr;
    QCheckBox *m_twoCol = nullptr, *m_reaction = nullptr, *m_perEvent = nullptr;
    QComboBox *m_clubText = nullptr, *m_points = nullptr;
};

// "TdlgFStartList": the start list of the finals (or of the semi-finals) of the selected events.
class FinalStartListDialog : public CalcDialog {
    Q_OBJECT
public:
    FinalStartListDialog(AppContext& ctx, bool semis, ReportSink sink, QWidget* parent = nullptr);

protected:
    bool calculate(const std::string& selection) override;

private:
    bool m_semis;
    ReportSink m_sink;
};

} // namespace wavelo::gui
