/*
 * Gives list windows a shared frame. A derived constructor adds its fields with addLine, addCheck,
 * addEventsField or addClubsField, each of which records the control in m_own, and then calls
 * finishSetup. finishSetup adds the buttons, translates the window and loads the recorded controls
 * from the open meet's settings. prepareReport saves the same controls back, builds a fresh report
 * and asks the derived setupList to fill it, keeping setupList's result in m_list beside the
 * report.
 */
#include "gui/ListPrintDialog.h"

#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/MainWindow.h"
#include "gui/PersistedWidgets.h"
#include "gui/PrintDialog.h"

#include <QAction>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace wavelo::gui {

ListPrintDialog::ListPrintDialog(AppContext& ctx, const char* objectName, const char* formClass, const char* section,
                                 QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_section(section), m_lay(new QVBoxLayout(this)), m_form(new QFormLayout) {
    setObjectName(QString::fromLatin1(objectName));
    setProperty("formClasses", QStringList{QString::fromLatin1(formClass)});
    setWindowTitle(QStringLiteral("Print"));
    m_lay->addLayout(m_form);
}

ListPrintDialog::~ListPrintDialog() = default;

QLineEdit* ListPrintDialog::addEventsField() {
    m_events = addLine("edtRnNumbs", "lblRnNumbs", "Events (empty: all)");
    m_events->setPlaceholderText(QStringLiteral("1-10, 15"));
    return m_events;
}

QLineEdit* ListPrintDialog::addClubsField() {
    m_clubs = addLine("edtVereine", "lblVereine", "Clubs (empty: all)");
    m_clubs->setToolTip(QStringLiteral("Club mask: * and ?, ! excludes"));
    return m_clubs;
}

QLineEdit* ListPrintDialog::addLine(const char* name, const char* label, const char* labelText) {
    auto* line = new PLineEdit(this);
    line->setObjectName(QString::fromLatin1(name));
    m_form->addRow(buddyLabel(label, labelText, line), line);
    // Only controls in m_own are loaded and saved with the meet's settings.
    m_own.push_back(line);
    return line;
}

QCheckBox* ListPrintDialog::addCheck(const char* name, const char* text) {
    auto* box = new PCheckBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setText(QString::fromLatin1(text));
    m_lay->addWidget(box);
    m_own.push_back(box);
    return box;
}

void ListPrintDialog::finishSetup() {
    auto* print = addJobButtons(this, m_lay, "btnPrint", "Print ...");
    connect(print, &QPushButton::clicked, this, &ListPrintDialog::print);

    dumpFormTexts(this);
    translateForm(this);
    // Without an open meet nothing is loaded and the controls keep their defaults.
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr)
        app::loadControls(m_own, *ini, m_section, 1);
    // The first choice of the form takes the keyboard; a list without choices prints on Enter.
    QWidget* first = m_form->rowCount() > 0 ? m_form->itemAt(0, QFormLayout::FieldRole)->widget() : nullptr;
    if (!first) {
        print->setFocus();
        return;
    }
    first->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(first))
        line->selectAll();
}

bool ListPrintDialog::canPrint() const { return m_ctx.meetOpen(); }

std::string ListPrintDialog::eventsText() const {
    return m_events ? m_events->text().trimmed().toStdString() : std::string();
}

std::string ListPrintDialog::clubsText() const {
    return m_clubs ? m_clubs->text().trimmed().toStdString() : std::string();
}

reports::TVelReport& ListPrintDialog::prepareReport() {
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr)
        (void)app::saveControls(m_own, *ini, m_section, 1);
    // The old list is released before the report is replaced, so it never outlives the report it
    // was set up on.
    m_list.reset();
    m_report = std::make_unique<reports::TVelReport>();
    m_list = setupList(*m_report);
    return *m_report;
}

void ListPrintDialog::print() {
    if (!canPrint())
        return;
    PrintDialog dlg(prepareReport(), m_ctx.settings, this);
    dlg.exec();
}

void installListCommand(AppContext& ctx, MainWindow& window, const char* command,
                        std::function<std::unique_ptr<QDialog>()> make, bool needsMeet) {
    // The command is copied into a std::string so the handler does not depend on the caller's
    // pointer; ctx and window are captured by reference.
    window.setHandler(command, [&ctx, &window, command = std::string(command), make = std::move(make), needsMeet] {
        if (needsMeet && !ctx.meetOpen())
            return;
        // A fresh dialog per run, destroyed when exec returns. The action's "&" marks are dropped,
        // so "&Results" titles it "Results".
        const std::unique_ptr<QDialog> dlg = make();
        if (QAction* a = window.action(command))
            dlg->setWindowTitle(a->text().remove(QLatin1Char('&')));
        dlg->exec();
    });
}

} // namespace wavelo::gui
