/*
 * Provides the certificate dialogs and the menu handlers that open them. DiplomChoice is a layout
 * combo box filled from the open meet's directory and the definitions directory for the current
 * language; its changed signal lets both certificate dialogs enable their buttons only while a
 * layout is chosen. CertificateDialog produces certificates by ranking, filtered by event list,
 * age-group codes and rank range, and remembers these in settings section TdlgDiplome; it either
 * prints through PrintDialog or writes a mail-merge file. SwimmerCertificateDialog lists one
 * swimmer's events, lets the user check some of them, and prints those. DiplomEditDialog edits a
 * layout's items: showItem() and storeItem() copy between the widgets and m_layout, m_loading
 * suppresses feedback while widgets are filled, and askSave() guards New, Open and Close against
 * losing changes.
 */
#include "gui/CertificateDialogs.h"

#include "app/TLanguage.h"

#include "core/values/Texts.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/MainWindow.h"
#include "gui/PrintDialog.h"
#include "store/lifecycle/MeetStore.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

// Shorthand conversions between std::string and QString, used throughout the file.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// The range is set before the value, so a stored value outside it is clamped; for example, 120
// read for a 0..99 box shows 99.
QSpinBox* spinBox(const char* name, int lo, int hi, int value, QWidget* parent) {
    auto* b = new QSpinBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(lo, hi);
    b->setValue(value);
    return b;
}

// Yields an empty string when no meet is open, so the layout search then has only the definitions
// directory to offer.
std::string meetDir(AppContext& ctx) {
    return ctx.meetOpen() ? store::meetDirectoryPath(ctx.store->dataDir(), ctx.store->openMeetNumber()) : std::string();
}

// Auto-default is switched off so that Enter in a field triggers only the button explicitly made
// default, not whichever button last had focus.
QPushButton* button(QDialogButtonBox* box, const char* name, const char* text, QDialogButtonBox::ButtonRole role) {
    auto* b = box->addButton(QString::fromUtf8(text), role);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Print, preview and the file targets of one report through the common print dialog.
void openPrintDialog(AppContext& ctx, reports::TVelReport& report, QWidget* parent) {
    // The report must stay alive until exec() returns; callers keep it in a member for that
    // reason.
    PrintDialog dlg(report, ctx.settings, parent);
    dlg.exec();
}

} // namespace

// ---- layout choice ----

DiplomChoice::DiplomChoice(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    // Zero margins let the combo and its button line up with the other fields of the form row it
    // sits in.
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_box = new QComboBox(this);
    m_box->setObjectName(QStringLiteral("cbxDiplome"));
    m_box->setContextMenuPolicy(Qt::CustomContextMenu);
    lay->addWidget(m_box, 1);
    auto* edit = new QPushButton(QStringLiteral("Edit ..."), this);
    edit->setObjectName(QStringLiteral("btnEditDiplom"));
    edit->setAutoDefault(false);
    lay->addWidget(edit);
    connect(edit, &QPushButton::clicked, this, &DiplomChoice::editChosen);
    // The context menu offers the same edit action as the button, for the entry currently shown.
    connect(m_box, &QComboBox::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Edit ..."), this, &DiplomChoice::editChosen);
        menu.exec(m_box->mapToGlobal(at));
    });
    connect(m_box, &QComboBox::currentIndexChanged, this, &DiplomChoice::changed);
    reload();
}

// Each item's data holds the layout's full path. An empty combo has index -1 and gives an empty
// string, which every caller treats as "no layout chosen".
std::string DiplomChoice::path() const {
    return m_box->currentIndex() < 0 ? std::string() : s(m_box->currentData().toString());
}

void DiplomChoice::reload(const std::string& keepTitle) {
    // Clearing and refilling would emit currentIndexChanged for each step. The blocker suppresses
    // those, and exactly one changed signal is emitted at the end instead.
    const QSignalBlocker block(m_box);
    m_box->clear();
    for (const auto& [title, path] : reports::listDiplomLayouts({meetDir(m_ctx), m_ctx.store->definitionsDir()},
                                                                app::languageCode(app::Lang().currentLanguage())))
        m_box->addItem(q(title), q(path));
    // A kept title that is no longer listed gives -1 from findText, and the max turns that into
    // the first entry. An empty list forces index -1.
    const int i = keepTitle.empty() ? 0 : std::max(0, m_box->findText(q(keepTitle)));
    m_box->setCurrentIndex(m_box->count() > 0 ? i : -1);
    Q_EMIT changed();
}

// The title is taken before the editor opens, because the editor may save under another file;
// reload() then reselects by that title. With no layout chosen, path() is empty and the editor
// starts a new layout.
void DiplomChoice::editChosen() {
    const std::string title = s(m_box->currentText());
    DiplomEditDialog dlg(m_ctx, path(), this);
    dlg.exec();
    reload(title);
}

// ---- certificates by ranking ----

CertificateDialog::CertificateDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    // The object name and formClasses property name the section this form is translated from, as
    // in the calculation dialogs.
    setObjectName(QStringLiteral("TdlgDiplome"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgDiplome")});
    setWindowTitle(QStringLiteral("Certificates"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_events = new QLineEdit(this);
    m_events->setObjectName(QStringLiteral("edtRnNumbs"));
    m_events->setPlaceholderText(QStringLiteral("1-10, 15"));
    m_layout = new DiplomChoice(ctx, this);
    const std::string sec = "TdlgDiplome";
    // Values come from settings section TdlgDiplome. The defaults span every allowed value: age
    // codes 0 to 99 and ranks 1 to 999.
    m_katFrom = spinBox("edtKatVon", 0, 99, ctx.settings.readInteger(sec, "edtKatVon", 0), this);
    m_katTo = spinBox("edtKatBis", 0, 99, ctx.settings.readInteger(sec, "edtKatBis", 99), this);
    m_rankFrom = spinBox("edtRangVon", 1, 999, ctx.settings.readInteger(sec, "edtRangVon", 1), this);
    m_rankTo = spinBox("edtRangBis", 1, 999, ctx.settings.readInteger(sec, "edtRangBis", 999), this);
    m_events->setText(q(ctx.settings.readString(sec, "edtRnNumbs", "")));
    // Builds one from–to row: the two boxes separated by a dash label, pushed left by a stretch.
    const auto pair = [this](QWidget* a, QWidget* b) {
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(a);
        h->addWidget(new QLabel(QStringLiteral("-"), w));
        h->addWidget(b);
        h->addStretch(1);
        return w;
    };
    form->addRow(buddyLabel("lblRnNumbs", "Events (empty: all)", m_events), m_events);
    form->addRow(buddyLabel("lblDiplome", "Layout", m_layout->box()), m_layout);
    form->addRow(buddyLabel("lblKat", "Age groups (codes)", m_katFrom), pair(m_katFrom, m_katTo));
    form->addRow(buddyLabel("lblRang", "Ranks", m_rankFrom), pair(m_rankFrom, m_rankTo));
    lay->addLayout(form);
    m_perSwimmer = new QCheckBox(QStringLiteral("Relays: one certificate for each swimmer"), this);
    m_perSwimmer->setObjectName(QStringLiteral("chkOnePerStSwimer"));
    m_perSwimmer->setChecked(ctx.settings.readBool(sec, "chkOnePerStSwimer", false));
    lay->addWidget(m_perSwimmer);
    auto* buttons = new QDialogButtonBox(this);
    auto* print = button(buttons, "btnPrint", "Print ...", QDialogButtonBox::ActionRole);
    print->setDefault(true);
    auto* word = button(buttons, "btnWord", "Mail-merge file ...", QDialogButtonBox::ActionRole);
    auto* close = button(buttons, "btnClose", "Close", QDialogButtonBox::RejectRole);
    lay->addWidget(buttons);
    // These are the buttons that need a layout; updateButtons() enables or disables them together.
    m_targets = {print, word};
    connect(print, &QPushButton::clicked, this, &CertificateDialog::print);
    connect(word, &QPushButton::clicked, this, [this] {
        // The start directory is Printer/PrnDir, defaulting to the home directory. The filter text
        // stored under M59 separates its entries with '|', which is turned into Qt's ";;"
        // separator.
        const QString dir = q(m_ctx.settings.readString("Printer", "PrnDir", QDir::homePath().toStdString()));
        QString file = QFileDialog::getSaveFileName(this, QString(), dir, q(core::text("M59")).replace('|', ";;"));
        if (file.isEmpty())
            return;
        // The extension check ignores case: "list.DOC" is kept as it is, while "list" becomes
        // "list.doc".
        if (!file.endsWith(QLatin1String(".doc"), Qt::CaseInsensitive))
            file += QStringLiteral(".doc");
        (void)m_ctx.settings.writeString("Printer", "PrnDir", s(QFileInfo(file).absolutePath()));
        // On success the count of records is not shown and the dialog simply closes; on an error
        // it stays open with a warning.
        auto n = writeMailMerge(s(file));
        if (!n)
            QMessageBox::warning(this, windowTitle(), q(n.error().text()));
        else
            accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_layout, &DiplomChoice::changed, this, &CertificateDialog::updateButtons);
    // The combo emitted its first changed signal inside its own constructor, before the connect
    // above existed. This explicit call therefore sets the initial button state.
    translateForm(this);
    updateButtons();
}

CertificateDialog::~CertificateDialog() = default;

void CertificateDialog::updateButtons() {
    // Every target is enabled exactly when a layout path is present.
    for (QWidget* w : m_targets)
        w->setEnabled(!m_layout->path().empty());
}

// Besides returning the options, this saves them, together with the event text, to TdlgDiplome.
// Each print or mail-merge therefore persists the last values used; booleans are stored as "1" or
// "0".
reports::CertificateOptions CertificateDialog::options() const {
    reports::CertificateOptions o;
    o.katFrom = m_katFrom->value(), o.katTo = m_katTo->value();
    o.rankFrom = m_rankFrom->value(), o.rankTo = m_rankTo->value();
    o.onePerRelaySwimmer = m_perSwimmer->isChecked();
    const std::string sec = "TdlgDiplome";
    (void)m_ctx.settings.writeValues(sec, {{"edtKatVon", std::to_string(o.katFrom)},
                                           {"edtKatBis", std::to_string(o.katTo)},
                                           {"edtRangVon", std::to_string(o.rankFrom)},
                                           {"edtRangBis", std::to_string(o.rankTo)},
                                           {"chkOnePerStSwimer", o.onePerRelaySwimmer ? "1" : "0"},
                                           {"edtRnNumbs", s(m_events->text().trimmed())}});
    return o;
}

// The report and the certificate list are kept in members so they outlive this call while
// PrintDialog uses the report. Each print replaces both, and the layout is identified only by its
// file name.
Outcome<reports::TVelReport*> CertificateDialog::prepareReport() {
    auto layout = reports::loadDiplomLayout(m_layout->path());
    if (!layout)
        return layout.error();
    m_report = std::make_unique<reports::TVelReport>();
    m_list = std::make_unique<reports::Certificates>(*m_ctx.store, *layout,
                                                     s(QFileInfo(q(m_layout->path())).fileName()), options());
    m_list->setupRanking(*m_report, s(m_events->text().trimmed()));
    return m_report.get();
}

// Uses a local Certificates object because nothing outlives the write. It returns the number of
// records produced by byRanking, or the first error from loading, collecting or writing.
Outcome<int> CertificateDialog::writeMailMerge(const std::string& path) {
    auto layout = reports::loadDiplomLayout(m_layout->path());
    if (!layout)
        return layout.error();
    reports::Certificates certs(*m_ctx.store, *layout, m_layout->path(), options());
    auto data = certs.byRanking(s(m_events->text().trimmed()));
    if (!data)
        return data.error();
    if (auto st = reports::Certificates::writeMailMerge(*data, path); !st)
        return st.error();
    return static_cast<int>(data->size());
}

void CertificateDialog::print() {
    // Without an open meet there is nothing to rank, and the click does nothing.
    if (!m_ctx.meetOpen())
        return;
    auto r = prepareReport();
    if (!r) {
        QMessageBox::warning(this, windowTitle(), q(r.error().text()));
        return;
    }
    // The Outcome holds a pointer, so two dereferences reach the report owned by m_report.
    openPrintDialog(m_ctx, **r, this);
}

// ---- certificates of one swimmer ----

SwimmerCertificateDialog::SwimmerCertificateDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TdlgSwDiplome"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgSwDiplome")});
    setWindowTitle(QStringLiteral("Certificates of a swimmer"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_swimmer = new QLineEdit(this);
    m_swimmer->setObjectName(QStringLiteral("edtSwNumb"));
    m_layout = new DiplomChoice(ctx, this);
    form->addRow(buddyLabel("lblSwNumb", "Swimmer number", m_swimmer), m_swimmer);
    form->addRow(buddyLabel("lblDiplome", "Layout", m_layout->box()), m_layout);
    lay->addLayout(form);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lbxMeldungen"));
    lay->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* print = button(buttons, "btnPrint", "Print ...", QDialogButtonBox::ActionRole);
    m_print = print;
    auto* close = button(buttons, "btnClose", "Close", QDialogButtonBox::RejectRole);
    lay->addWidget(buttons);
    // Each edit of the number field rebuilds the event list immediately, and any earlier checks
    // are lost.
    connect(m_swimmer, &QLineEdit::textChanged, this, &SwimmerCertificateDialog::showSwimmer);
    // itemChanged also fires when a check box is toggled, so the print button follows the checks.
    connect(m_list, &QListWidget::itemChanged, this, &SwimmerCertificateDialog::updateButtons);
    connect(m_layout, &DiplomChoice::changed, this, &SwimmerCertificateDialog::updateButtons);
    // m_certs is set by a successful prepareReport(). After the print dialog closes, the number of
    // certificates produced is reported through text M279.
    connect(print, &QPushButton::clicked, this, [this] {
        auto r = prepareReport();
        if (!r) {
            QMessageBox::warning(this, windowTitle(), q(r.error().text()));
            return;
        }
        openPrintDialog(m_ctx, **r, this);
        if (m_certs)
            QMessageBox::information(this, windowTitle(), q(core::textFmt("M279", m_certs->produced())));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    translateForm(this);
    // The list starts empty, so print starts disabled.
    updateButtons();
}

SwimmerCertificateDialog::~SwimmerCertificateDialog() = default;

// A non-numeric number or a closed meet leaves the list empty. The Certificates object is built
// without layout or options because it is used here only to look up the swimmer's events.
void SwimmerCertificateDialog::showSwimmer() {
    m_list->clear();
    bool ok = false;
    const qlonglong id = m_swimmer->text().trimmed().toLongLong(&ok);
    if (ok && m_ctx.meetOpen()) {
        reports::Certificates certs(*m_ctx.store, {}, {}, {});
        if (auto lines = certs.swimmerEvents(id))
            for (const auto& l : *lines) {
                auto* item = new QListWidgetItem(
                    q(std::to_string(l.event) + "\t" + l.discipline + "\t" + l.rank + "\t" + l.time), m_list);
                item->setData(Qt::UserRole, l.event);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
    }
    updateButtons();
}

// Printing needs at least one checked event and a chosen layout.
void SwimmerCertificateDialog::updateButtons() {
    bool any = false;
    for (int i = 0; i < m_list->count(); ++i)
        any = any || m_list->item(i)->checkState() == Qt::Checked;
    m_print->setEnabled(any && !m_layout->path().empty());
}

// Checked events are collected in list order. The swimmer number is parsed again from the field,
// and default options are used because this dialog offers none.
Outcome<reports::TVelReport*> SwimmerCertificateDialog::prepareReport() {
    auto layout = reports::loadDiplomLayout(m_layout->path());
    if (!layout)
        return layout.error();
    std::vector<int> events;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            events.push_back(m_list->item(i)->data(Qt::UserRole).toInt());
    m_report = std::make_unique<reports::TVelReport>();
    m_certs = std::make_unique<reports::Certificates>(
        *m_ctx.store, *layout, s(QFileInfo(q(m_layout->path())).fileName()), reports::CertificateOptions{});
    m_certs->setupSwimmer(*m_report, m_swimmer->text().trimmed().toLongLong(), events);
    return m_report.get();
}

// ---- layout editor ----

DiplomEditDialog::DiplomEditDialog(AppContext& ctx, const std::string& file, QWidget* parent)
    : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TdlgDiplomEdit"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgDiplomEdit")});
    setWindowTitle(QStringLiteral("Diplom bearbeiten"));
    auto* lay = new QVBoxLayout(this);
    auto* head = new QFormLayout;
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("cbxTitle"));
    m_stdFont = new QLineEdit(this);
    m_stdFont->setObjectName(QStringLiteral("stdFont"));
    head->addRow(buddyLabel("lblTitle", "Title", m_title), m_title);
    head->addRow(buddyLabel("lblStdFont", "Standard font", m_stdFont), m_stdFont);
    lay->addLayout(head);
    auto* body = new QHBoxLayout;
    m_items = new QListWidget(this);
    m_items->setObjectName(QStringLiteral("lbxItems"));
    body->addWidget(m_items, 1);
    auto* fields = new QGroupBox(QStringLiteral("Item"), this);
    fields->setObjectName(QStringLiteral("grpItem"));
    auto* f = new QFormLayout(fields);
    m_text = new QComboBox(fields);
    m_text->setObjectName(QStringLiteral("cbxText"));
    m_text->setEditable(true);
    // The text combo is editable, so the listed placeholders are suggestions and free text is
    // accepted as well.
    for (const auto& ph : reports::diplomPlaceholders())
        m_text->addItem(q(ph));
    // Positions range from -1000 to 1000 mm and sizes from 1 to 500 pt; the preview further limits
    // the size to 72.
    m_x = spinBox("edtX", -1000, 1000, 0, fields);
    m_y = spinBox("edtY", -1000, 1000, 0, fields);
    m_size = spinBox("edtSize", 1, 500, 10, fields);
    m_font = new QLineEdit(fields);
    m_font->setObjectName(QStringLiteral("edtFont"));
    m_align = new QComboBox(fields);
    m_align->setObjectName(QStringLiteral("rgrAlign"));
    m_align->addItems({QStringLiteral("left"), QStringLiteral("centre"), QStringLiteral("right")});
    m_bold = new QCheckBox(QStringLiteral("fett"), fields);
    m_bold->setObjectName(QStringLiteral("chkBold"));
    m_italic = new QCheckBox(QStringLiteral("kursiv"), fields);
    m_italic->setObjectName(QStringLiteral("chkItalic"));
    m_underline = new QCheckBox(QStringLiteral("unterstrichen"), fields);
    m_underline->setObjectName(QStringLiteral("chkUnderline"));
    f->addRow(buddyLabel("lblText", "Text", m_text), m_text);
    f->addRow(buddyLabel("lblX", "x (mm)", m_x), m_x);
    f->addRow(buddyLabel("lblY", "y (mm)", m_y), m_y);
    f->addRow(buddyLabel("lblSize", "Size (pt)", m_size), m_size);
    f->addRow(buddyLabel("lblFont", "Font", m_font), m_font);
    f->addRow(buddyLabel("lblAlign", "Ausrichtung", m_align), m_align);
    auto* styles = new QHBoxLayout;
    styles->addWidget(m_bold);
    styles->addWidget(m_italic);
    styles->addWidget(m_underline);
    f->addRow(styles);
    body->addWidget(fields, 1);
    lay->addLayout(body, 1);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("pnlPreview"));
    m_preview->setMinimumHeight(90);
    m_preview->setFrameShape(QFrame::Box);
    m_preview->setAutoFillBackground(true);
    // The preview always shows black on white, independent of the desktop theme.
    QPalette pal = m_preview->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    m_preview->setPalette(pal);
    lay->addWidget(m_preview);
    auto* buttons = new QDialogButtonBox(this);
    auto* add = button(buttons, "btnAdd", "Hinzufügen", QDialogButtonBox::ActionRole);
    auto* remove = button(buttons, "btnRemove", "Entfernen", QDialogButtonBox::ActionRole);
    auto* fresh = button(buttons, "btnNew", "Neu", QDialogButtonBox::ActionRole);
    auto* open = button(buttons, "btnOpen", "Oeffnen", QDialogButtonBox::ActionRole);
    auto* save = button(buttons, "btnSave", "Speichern", QDialogButtonBox::ActionRole);
    auto* close = button(buttons, "btnClose", "Close", QDialogButtonBox::RejectRole);
    lay->addWidget(buttons);
    connect(add, &QPushButton::clicked, this, &DiplomEditDialog::addItem);
    connect(remove, &QPushButton::clicked, this, &DiplomEditDialog::removeItem);
    // New and Open first go through askSave(); answering Cancel, or cancelling its file dialog,
    // aborts the action.
    connect(fresh, &QPushButton::clicked, this, [this] {
        if (askSave())
            newLayout();
    });
    connect(open, &QPushButton::clicked, this, [this] {
        if (!askSave())
            return;
        const QString file = QFileDialog::getOpenFileName(this, QString(), q(m_ctx.store->definitionsDir()),
                                                          q(core::text("M375")).replace('|', ";;"));
        if (!file.isEmpty())
            if (auto st = openFile(s(file)); !st)
                QMessageBox::warning(this, windowTitle(), q(st.error().text()));
    });
    // Save always asks for a file name, starting at the current file or at the definitions
    // directory. storeItem() first moves pending widget edits into m_layout.
    connect(save, &QPushButton::clicked, this, [this] {
        storeItem();
        QString file =
            QFileDialog::getSaveFileName(this, QString(), q(m_file.empty() ? m_ctx.store->definitionsDir() : m_file),
                                         q(core::text("M375")).replace('|', ";;"));
        if (file.isEmpty())
            return;
        if (!file.endsWith(QLatin1String(".dip"), Qt::CaseInsensitive))
            file += QStringLiteral(".dip");
        if (auto st = saveTo(s(file)); !st)
            QMessageBox::warning(this, windowTitle(), q(st.error().text()));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // When this fires, m_current still names the row being left, so storeItem() writes the widgets
    // into that item before switching. The signal is ignored while m_loading, that is, during list
    // rebuilds and removals.
    connect(m_items, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_loading)
            return;
        storeItem();
        m_current = row;
        showItem();
    });
    // While showItem() fills the widgets, m_loading suppresses these per-widget refreshes;
    // showItem() then refreshes once at the end.
    const auto live = [this] {
        if (!m_loading)
            refreshPreview();
    };
    connect(m_text, &QComboBox::editTextChanged, this, live);
    for (QSpinBox* b : {m_size})
        connect(b, &QSpinBox::valueChanged, this, live);
    connect(m_font, &QLineEdit::textChanged, this, live);
    connect(m_stdFont, &QLineEdit::textChanged, this, live);
    connect(m_align, &QComboBox::currentIndexChanged, this, live);
    for (QCheckBox* c : {m_bold, m_italic, m_underline})
        connect(c, &QCheckBox::toggled, this, live);
    translateForm(this);
    // The caption is taken after translation, so setCaptionFor() appends to the translated title.
    m_caption = windowTitle();
    // If the given file cannot be loaded, the editor starts with a new layout and shows no
    // message.
    if (file.empty() || !openFile(file))
        newLayout();
}

// A new layout gets the M115 text appended. A file is shown relative to the definitions directory;
// for example, "<definitions>/sub/a.dip" shows as "caption - sub/a.dip".
void DiplomEditDialog::setCaptionFor(const std::string& path) {
    if (path.empty()) {
        setWindowTitle(m_caption + q(core::text("M115")));
        return;
    }
    const QString rel = QDir(q(m_ctx.store->definitionsDir())).relativeFilePath(q(path));
    setWindowTitle(m_caption + " - " + rel);
}

// The layout always holds at least one item, so the field widgets always have something to edit.
// m_current is -1 before the list is rebuilt, so a row change during the rebuild stores no widget
// values into the new layout.
void DiplomEditDialog::newLayout() {
    m_layout = reports::DiplomLayout{};
    m_layout.items.push_back({});
    m_file.clear();
    m_changed = false;
    m_loading = true;
    m_title->clear();
    m_stdFont->setText(q(m_layout.stdFont));
    m_loading = false;
    m_current = -1;
    m_items->clear();
    m_items->addItem(q(reports::diplomItemListText(m_layout.items[0])));
    selectItem(0);
    setCaptionFor({});
}

// On a load error this returns before any state is touched. m_loading is held during the list
// rebuild, and selectItem(0) then shows the first item.
Status DiplomEditDialog::openFile(const std::string& path) {
    auto l = reports::loadDiplomLayout(path);
    if (!l)
        return l.error();
    m_layout = *l;
    if (m_layout.items.empty())
        m_layout.items.push_back({});
    m_file = path;
    m_changed = false;
    m_loading = true;
    m_title->setText(q(m_layout.title));
    m_stdFont->setText(q(m_layout.stdFont));
    m_items->clear();
    for (const auto& it : m_layout.items)
        m_items->addItem(q(reports::diplomItemListText(it)));
    m_loading = false;
    m_current = -1;
    selectItem(0);
    setCaptionFor(path);
    return {};
}

// Out-of-range rows are ignored. If the row is already current, setCurrentRow would emit no
// signal, so the item is shown directly; otherwise the row-change handler stores and shows it.
void DiplomEditDialog::selectItem(int row) {
    if (row < 0 || row >= static_cast<int>(m_layout.items.size()))
        return;
    if (m_items->currentRow() == row) {
        m_current = row;
        showItem();
    } else {
        m_items->setCurrentRow(row);
    }
}

// m_loading stays set while the widgets are filled, so neither the live preview nor the change
// tracking reacts to this programmatic filling.
void DiplomEditDialog::showItem() {
    if (m_current < 0 || m_current >= static_cast<int>(m_layout.items.size()))
        return;
    const auto& it = m_layout.items[static_cast<size_t>(m_current)];
    m_loading = true;
    m_text->setEditText(q(it.text));
    m_x->setValue(it.x);
    m_y->setValue(it.y);
    m_size->setValue(it.size);
    m_font->setText(q(it.font));
    m_align->setCurrentIndex(it.align);
    m_bold->setChecked(it.bold);
    m_italic->setChecked(it.italic);
    m_underline->setChecked(it.underline);
    m_loading = false;
    refreshPreview();
}

// The standard font is applied only when non-empty and different from the current one. The title,
// the standard font and the current item set m_changed only on a real difference, so switching
// rows without editing leaves the layout unchanged.
void DiplomEditDialog::storeItem() {
    const std::string stdFont = s(m_stdFont->text().trimmed());
    if (!stdFont.empty() && stdFont != m_layout.stdFont) {
        m_layout.setStandardFont(stdFont);
        m_changed = true;
    }
    if (s(m_title->text()) != m_layout.title) {
        m_layout.title = s(m_title->text());
        m_changed = true;
    }
    if (m_current < 0 || m_current >= static_cast<int>(m_layout.items.size()))
        return;
    reports::DiplomItem it;
    it.text = s(m_text->currentText().trimmed());
    it.x = m_x->value(), it.y = m_y->value(), it.size = m_size->value();
    it.font = s(m_font->text().trimmed());
    // An item font equal to the standard font is stored as empty, meaning "use the standard font".
    // For example, with standard font "Arial", an item font "Arial" is saved as "".
    if (it.font == m_layout.stdFont)
        it.font.clear();
    it.align = m_align->currentIndex();
    it.bold = m_bold->isChecked(), it.italic = m_italic->isChecked(), it.underline = m_underline->isChecked();
    auto& old = m_layout.items[static_cast<size_t>(m_current)];
    if (!(old == it)) {
        old = it;
        m_changed = true;
    }
    if (QListWidgetItem* line = m_items->item(m_current))
        line->setText(q(reports::diplomItemListText(it)));
}

// Placeholders are filled with sample values. The item font is used when set, otherwise the
// standard font. Sizes are clamped to 1..72 pt, so 200 previews at 72. Align index 0 means left, 1
// centre and 2 right, in the order of m_align's entries.
void DiplomEditDialog::refreshPreview() {
    meet::EntryTemplateValues v = reports::diplomSampleValues();
    const QString text = q(meet::fillEntryTemplate(s(m_text->currentText()), v));
    QFont font(m_font->text().trimmed().isEmpty() ? m_stdFont->text().trimmed() : m_font->text().trimmed());
    font.setPointSize(std::clamp(m_size->value(), 1, 72));
    font.setBold(m_bold->isChecked());
    font.setItalic(m_italic->isChecked());
    font.setUnderline(m_underline->isChecked());
    m_preview->setFont(font);
    m_preview->setText(text);
    const int a = m_align->currentIndex();
    m_preview->setAlignment((a == 1 ? Qt::AlignHCenter : a == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

// Current edits are stored first, so the old item keeps them before the new default item becomes
// current.
void DiplomEditDialog::addItem() {
    storeItem();
    m_layout.items.push_back({});
    m_items->addItem(q(reports::diplomItemListText(m_layout.items.back())));
    m_changed = true;
    selectItem(static_cast<int>(m_layout.items.size()) - 1);
}

// m_loading stops the row-change handler from storing the widgets into the item that shifts into
// the removed row. Removing the last item leaves one fresh empty item.
void DiplomEditDialog::removeItem() {
    if (m_current < 0 || m_current >= static_cast<int>(m_layout.items.size()))
        return;
    const int row = m_current;
    m_layout.items.erase(m_layout.items.begin() + row);
    m_loading = true;
    delete m_items->takeItem(row);
    m_loading = false;
    m_changed = true;
    m_current = -1;
    if (m_layout.items.empty()) {
        m_layout.items.push_back({});
        m_items->addItem(q(reports::diplomItemListText(m_layout.items.back())));
    }
    // The same row stays selected, or the new last row: removing row 2 of three items leaves two,
    // and min(2, 1) selects row 1.
    selectItem(std::min(row, static_cast<int>(m_layout.items.size()) - 1));
}

// A failed save returns its error and leaves the file, the changed flag and the caption as they
// were.
Status DiplomEditDialog::saveTo(const std::string& path) {
    storeItem();
    if (auto st = reports::saveDiplomLayout(m_layout, path); !st)
        return st;
    // After a successful save, an empty title is replaced by text G12 in both the layout and the
    // field.
    if (m_layout.title.empty()) {
        m_layout.title = core::text("G12");
        m_title->setText(q(m_layout.title));
    }
    m_file = path;
    m_changed = false;
    setCaptionFor(path);
    return {};
}

// Returns true when the caller may go on. No discards the changes, and Cancel stops. An already
// named file is saved without a dialog. A cancelled file dialog or a failed save also returns
// false.
bool DiplomEditDialog::askSave() {
    storeItem();
    if (!m_changed)
        return true;
    switch (m_ctx.prompter.askYesNoCancel(core::text("G13"))) {
    case core::Answer::No: return true;
    case core::Answer::Cancel: return false;
    case core::Answer::Yes: break;
    }
    std::string path = m_file;
    if (path.empty()) {
        QString file = QFileDialog::getSaveFileName(this, QString(), q(m_ctx.store->definitionsDir()),
                                                    q(core::text("M375")).replace('|', ";;"));
        if (file.isEmpty())
            return false;
        if (!file.endsWith(QLatin1String(".dip"), Qt::CaseInsensitive))
            file += QStringLiteral(".dip");
        path = s(file);
    }
    if (auto st = saveTo(path); !st) {
        QMessageBox::warning(this, windowTitle(), q(st.error().text()));
        return false;
    }
    return true;
}

// Escape and Close both pass through askSave(), so unsaved changes are offered for saving first.
void DiplomEditDialog::reject() {
    if (askSave())
        QDialog::reject();
}

// The two certificate commands require an open meet and write the example layout before each
// opening, ignoring the result. The editor needs no meet and starts with a new layout because it
// gets no file.
void installCertificateCommands(AppContext& ctx, MainWindow& window) {
    window.setHandler("ActDiplome", [&ctx, &window] {
        if (!ctx.meetOpen())
            return;
        // A first layout to start from, in the definitions directory.
        (void)reports::writeExampleDiplomLayout(ctx.store->definitionsDir());
        CertificateDialog dlg(ctx, &window);
        dlg.exec();
    });
    window.setHandler("ActSwDiplome", [&ctx, &window] {
        if (!ctx.meetOpen())
            return;
        (void)reports::writeExampleDiplomLayout(ctx.store->definitionsDir());
        SwimmerCertificateDialog dlg(ctx, &window);
        dlg.exec();
    });
    window.setHandler("ActEditDiplom", [&ctx, &window] {
        DiplomEditDialog dlg(ctx, {}, &window);
        dlg.exec();
    });
}

} // namespace wavelo::gui
