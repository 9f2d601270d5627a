/*
 * Builds the four-tab settings dialog from the `kPlaces` table and picks each option's control
 * from its key: a checkbox for Boolean keys, a combo box for the keys `comboItems` knows and a
 * line edit for all others. Controls go into `m_controls` or `m_special` depending on their
 * section, and `load` and `apply` move values between those lists and the settings through
 * `loadControls` and `saveControls`. `apply` first checks or creates the data directory and
 * normalises a few fields, then saves, installs the date formats and finally switches the store's
 * data directory, restoring the old directory setting if that switch fails. `resetWindows` drops
 * the saved window placements and centres the open windows.
 */
#include "gui/ConfigDialog.h"

#include "app/ProgramSettings.h"
#include "app/TLanguage.h"
#include "app/WindowPlacement.h"
#include "core/values/Dates.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/PersistedWidgets.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Page of each key; keys not named here are not shown (kept by other windows).
struct KeyPlace {
    const char* section;
    const char* key;
    // `page` indexes both the tab list built in the constructor and its form layouts, so it must
    // stay within 0..3.
    int page; // 0 general, 1 names and dates, 2 confirmations and relays, 3 special
};
// Rows appear on their page in this order. A key that `findConfigKey` does not know is skipped, so
// it gets no control and no row.
const KeyPlace kPlaces[] = {
    {"Config", "edtDataDir", 0},        {"Config", "edtDefDir", 0},
    {"Config", "EQuickBackupDir", 0},   {"Config", "chkReopenMeeting", 0},
    {"Config", "chkRestartClock", 0},   {"Config", "chkSaveWindows", 0},
    {"Config", "ENationFeatures", 0},   {"Config", "edtHtmlDefaultFile", 0},
    {"Config", "edtRzPktMax", 0},       {"Config", "cbxSwNameSort", 1},
    {"Config", "CBSwSearchOrder", 1},   {"Config", "cbxKlubAdrType", 1},
    {"Config", "chkUpCaseNamen", 1},    {"Config", "ChkSwEditOnlyYOB", 1},
    {"Config", "ChkCommaInNames", 1},   {"Config", "edtLongDate", 1},
    {"Config", "edtShortDate", 1},      {"Config", "chkConfDelKlub", 2},
    {"Config", "chkConfDelSwimer", 2},  {"Config", "chkConfDelRenn", 2},
    {"Config", "chkConfDelMeld", 2},    {"Config", "chkConfDelClock", 2},
    {"Config", "chkSetKlubFilter", 2},  {"Config", "chkStCheckKlub", 2},
    {"Config", "chkStCheckAgeSex", 2},  {"Special", "Beta", 3},
    {"Special", "Lenex2Sschv", 3},      {"Special", "CanSwissTimingImport", 3},
    {"Special", "CanInterRegionen", 3}, {"Special", "DebugFile", 3},
};

// Keys that return an empty list here become line edits. For the two date patterns the items are
// only suggestions, because those combos are editable.
QStringList comboItems(const std::string& key) {
    if (key == "cbxSwNameSort" || key == "CBSwSearchOrder")
        return {QStringLiteral("Name, first name"), QStringLiteral("First name, name")};
    if (key == "cbxKlubAdrType")
        return {QStringLiteral("Long name"), QStringLiteral("Short name"), QStringLiteral("Without club designation")};
    if (key == "edtLongDate")
        return {QStringLiteral("d. mmmm yy"), QStringLiteral("d. mmmm yyyy"), QStringLiteral("dddd, d. mmmm yyyy"),
                QStringLiteral("mmmm d, yyyy"), QStringLiteral("dddd, mmmm d, yyyy")};
    if (key == "edtShortDate")
        return {QStringLiteral("d.m.yy"), QStringLiteral("d.m.yyyy"), QStringLiteral("dd.mm.yyyy"),
                QStringLiteral("m.d.yy"), QStringLiteral("mm.dd.yyyy")};
    return {};
}

// The option's design-time caption: its meaning with a capital letter.
QString caption(const app::ConfigKey& k) {
    // Only the first character is upper-cased, and an empty meaning stays empty: "data directory"
    // becomes "Data directory".
    QString m = QString::fromUtf8(k.meaning);
    if (!m.isEmpty())
        m[0] = m[0].toUpper();
    return m;
}

} // namespace

QString ConfigDialog::previewDate(const QString& pattern, const QDate& date) {
    return QString::fromStdString(core::formatDate(date, pattern.toStdString()));
}

ConfigDialog::ConfigDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TFConfig"));
    setProperty("formClasses", QStringList{QStringLiteral("TFConfig")});
    setWindowTitle(QStringLiteral("Settings"));
    auto* lay = new QVBoxLayout(this);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("pgcConfig"));
    // Four names and four captions, matching the page numbers 0..3 used in `kPlaces`.
    const char* pageNames[] = {"tabGeneral", "tabNames", "tabConfirm", "tabSpecial"};
    const char* pageCaptions[] = {"General", "Names and dates", "Confirmations", "Special"};
    QFormLayout* forms[4];
    for (int i = 0; i < 4; ++i) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(pageNames[i]));
        forms[i] = new QFormLayout(w);
        m_tabs->addTab(w, QString::fromLatin1(pageCaptions[i]));
    }
    for (const auto& p : kPlaces) {
        const app::ConfigKey* k = app::findConfigKey(p.section, p.key);
        if (!k)
            continue;
        const std::string key = p.key;
        // The section decides both the list the control joins and the settings section `load` and
        // `apply` use for it.
        const bool special = std::string(p.section) == "Special";
        auto& list = special ? m_special : m_controls;
        QFormLayout* form = forms[p.page];
        auto* lbl = new QLabel(caption(*k));
        lbl->setObjectName(QStringLiteral("lbl") + q(key));
        // The checkbox carries the caption itself, so the label created above is unused and is
        // deleted. The box starts checked only when the default value is exactly "1".
        if (k->kind == app::KeyKind::Boolean) {
            auto* c = new PCheckBox;
            c->setObjectName(q(key));
            c->setText(caption(*k));
            c->setChecked(std::string(k->defaultValue) == "1");
            list.push_back(c);
            form->addRow(c);
            delete lbl;
            continue;
        }
        QStringList items = comboItems(key);
        if (!items.isEmpty()) {
            auto* c = new PComboBox;
            c->setObjectName(q(key));
            c->addItems(items);
            const bool datePattern = key == "edtLongDate" || key == "edtShortDate";
            c->setEditable(datePattern);
            // Date patterns get a label beside them that shows today's date formatted with the
            // current pattern, updated on every text change.
            if (datePattern) {
                c->setEditText(q(app::defaultValue(*k)));
                auto* preview = new QLabel;
                preview->setObjectName(QStringLiteral("lblPreview") + q(key));
                auto update = [c, preview] { preview->setText(previewDate(c->currentText(), QDate::currentDate())); };
                connect(c, &QComboBox::currentTextChanged, preview, update);
                update();
                auto* row = new QHBoxLayout;
                row->addWidget(c, 1);
                row->addWidget(preview, 1);
                form->addRow(lbl, row);
            } else {
                // Other combos start on their first item; `load` then overrides this with the
                // stored value.
                c->setCurrentIndex(0);
                form->addRow(lbl, c);
            }
            lbl->setBuddy(c);
            list.push_back(c);
            continue;
        }
        auto* e = new PLineEdit;
        e->setObjectName(q(key));
        e->setText(q(app::defaultValue(*k)));
        lbl->setBuddy(e);
        list.push_back(e);
        // The three directory keys get a browse button. A chosen directory is cleaned and given a
        // trailing slash, so "D:/meets/.." becomes "D:/" and "D:/meets" becomes "D:/meets/".
        if (key == "edtDataDir" || key == "edtDefDir" || key == "EQuickBackupDir") {
            auto* row = new QHBoxLayout;
            auto* browse = new QToolButton;
            browse->setText(QStringLiteral("…"));
            connect(browse, &QToolButton::clicked, this, [this, e] {
                QString d = QFileDialog::getExistingDirectory(this, QString(), e->text());
                if (!d.isEmpty())
                    e->setText(QDir::cleanPath(d) + QLatin1Char('/'));
            });
            row->addWidget(e, 1);
            row->addWidget(browse);
            form->addRow(lbl, row);
        } else {
            form->addRow(lbl, e);
        }
    }
    auto* reset = new QPushButton(QStringLiteral("Reset windows"));
    reset->setObjectName(QStringLiteral("btnResetWindows"));
    connect(reset, &QPushButton::clicked, this, &ConfigDialog::resetWindows);
    forms[0]->addRow(reset);
    lay->addWidget(m_tabs);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    // The dialog closes only when `apply` succeeds; on failure it stays open with the offending
    // field reset.
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        if (apply())
            accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(box);
    // Loading runs after every control exists so stored values replace the defaults, and
    // translation runs after that on the finished form.
    load();
    dumpFormTexts(this);
    translateForm(this);
}

// Finds the control by its object name, which is the key; it returns null for a key that was
// skipped when the dialog was built.
QWidget* ConfigDialog::control(const std::string& key) const { return findChild<QWidget*>(q(key)); }

void ConfigDialog::load() {
    app::loadControls(m_controls, m_ctx.settings, "Config", 1);
    app::loadControls(m_special, m_ctx.settings, "Special", 1);
    // The data directory field shows the store's directory in use rather than the stored setting,
    // and that value is kept for comparison in `apply`.
    m_oldDataDir = m_ctx.store->dataDir();
    if (auto* e = qobject_cast<QLineEdit*>(control("edtDataDir")))
        e->setText(q(m_oldDataDir));
    m_tabs->setCurrentIndex(0);
}

bool ConfigDialog::apply() {
    auto* data = qobject_cast<QLineEdit*>(control("edtDataDir"));
    // The trimmed path is cleaned and given a trailing slash: " D:/meets " becomes "D:/meets/".
    QString dir = QDir::cleanPath(data->text().trimmed());
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    m_dirChanged = QDir(dir) != QDir(q(m_oldDataDir));
    if (m_dirChanged) {
        // A changed directory is created if needed. If it still is not a directory, the field goes
        // back to the old value and nothing is saved.
        QDir().mkpath(dir);
        if (!QFileInfo(dir).isDir()) {
            m_ctx.prompter.showNotice(dir.toStdString() + "\n" + app::tr("G2"), true);
            data->setText(q(m_oldDataDir));
            data->setFocus();
            m_dirChanged = false;
            return false;
        }
    }
    data->setText(dir);
    // Only the file name of the HTML default file is kept: "/web/out/index.html" becomes
    // "index.html".
    if (auto* html = qobject_cast<QLineEdit*>(control("edtHtmlDefaultFile")))
        html->setText(QFileInfo(html->text().trimmed()).fileName());
    // " ch " becomes "CH".
    if (auto* nation = qobject_cast<QLineEdit*>(control("ENationFeatures")))
        nation->setText(nation->text().trimmed().toUpper());
    // The Special section is saved only after the Config section saved without error.
    auto st = app::saveControls(m_controls, m_ctx.settings, "Config", 1);
    if (st)
        st = app::saveControls(m_special, m_ctx.settings, "Special", 1);
    if (!st) {
        m_ctx.prompter.showNotice(st.error().text(), true);
        return false;
    }
    // Runs after saving so the date patterns just stored take effect.
    app::installDateFormats(m_ctx.settings);
    // The switch runs last, after the new directory is already saved. If it fails, the saved
    // setting is written back to the old directory so the stored value matches the store still in
    // use.
    if (m_dirChanged) {
        auto sw = m_ctx.store->switchDataDirectory(dir.toStdString());
        if (!sw) {
            m_ctx.prompter.showNotice(sw.error().text(), true);
            m_ctx.settings.writeString("Config", "edtDataDir", m_oldDataDir);
            m_dirChanged = false;
            return false;
        }
    }
    return true;
}

// Erasing the "Windows" section drops every saved placement. Each visible top-level window that is
// on a screen is then centred in that screen's available area.
void ConfigDialog::resetWindows() {
    m_ctx.settings.eraseSection("Windows");
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->screen()) {
            const QRect avail = w->screen()->availableGeometry();
            w->move(avail.center() - w->rect().center());
        }
}

} // namespace wavelo::gui
