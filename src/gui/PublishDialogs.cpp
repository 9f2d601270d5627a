/*
 * Holds the press ranking list dialog, the live-results publisher and the window that controls it.
 * The press dialog gathers its options, stores its controls in the open meet's ini, and either
 * builds a report for the print dialog or writes a text file directly. LivePublisher writes the
 * open meet's pages into a folder, once on request or, while switched on, every half second after
 * the meet's data has changed. Before writing into a folder it claims it with a marker naming the
 * meet, and it refuses a folder another meet has claimed. installPublishCommands creates one
 * publisher as a child of the main window, which livePublisher finds again by object name.
 */
#include "gui/PublishDialogs.h"

#include "app/TLanguage.h"
#include "core/settings/SafeFile.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/MainWindow.h"
#include "gui/PersistedWidgets.h"
#include "gui/PrintDialog.h"
#include "reports/live/LiveSite.h"
#include "store/lifecycle/MeetStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kPressSection = "TdlgRnPressList";
constexpr const char* kPublishSection = "TdlgPublish";
constexpr const char* kIniSection = "Special";
// In a live folder: the directory and the name of the meet whose pages it holds, one a line.
constexpr const char* kSiteMarker = ".wavelo-live-meet";

// The absolute path of the open meet's directory, which forms the first line of the marker and
// tells one meet's folder from another's.
QString meetIdentity(AppContext& ctx) {
    return QDir(q(store::meetDirectoryPath(ctx.store->dataDir(), ctx.store->openMeetNumber()))).absolutePath();
}

// Empty when the folder may take the open meet's pages: it holds no site yet, or this meet's.
// Otherwise the refusal, naming the meet that is there.
QString foreignSite(AppContext& ctx, const QString& folder) {
    QFile f(QDir(folder).filePath(QString::fromLatin1(kSiteMarker)));
    // A folder without a readable marker holds no site yet and is free.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // An empty first line, or one equal to this meet's identity, also allows writing.
    if (lines.isEmpty() || lines[0].trimmed().isEmpty() || lines[0].trimmed() == meetIdentity(ctx))
        return {};
    // The refusal names the meet by the marker's second line and falls back to the first line (the
    // directory path) when there is no name.
    const QString name = lines.size() > 1 && !lines[1].trimmed().isEmpty() ? lines[1].trimmed() : lines[0].trimmed();
    return q(app::trf("M433", folder.toStdString(), name.toStdString()));
}

// Claims the folder for the open meet before its first page is written there.
QString claimFolder(AppContext& ctx, const QString& folder) {
    // A refused folder is left untouched; nothing is created in it.
    if (QString refused = foreignSite(ctx, folder); !refused.isEmpty())
        return refused;
    if (!QDir().mkpath(folder))
        return {}; // the site's own write names the folder that cannot be made
    // The marker holds two lines, each ending in a newline: the meet's identity and the meet's
    // name. The write's result is ignored, so a marker that cannot be written does not stop
    // publishing.
    const std::string text =
        (meetIdentity(ctx) + QLatin1Char('\n')).toStdString() + ctx.store->mainData().name() + "\n";
    (void)core::writeFileInFolder(folder.toStdString(), kSiteMarker, text);
    return {};
}

} // namespace

// ---- press ranking list ----

PressListDialog::PressListDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("dlgRnPressList"));
    setProperty("formClasses", QStringList{QString::fromLatin1(kPressSection)});
    setWindowTitle(QStringLiteral("Press results"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* events = new PLineEdit(this);
    events->setObjectName(QStringLiteral("edtRnNumbs"));
    events->setPlaceholderText(QStringLiteral("1-10, 15"));
    m_events = events;
    form->addRow(buddyLabel("lblRnNumbs", "Events (empty: all)", m_events), m_events);
    auto* type = new PComboBox(this);
    type->setObjectName(QStringLiteral("CBListType"));
    type->addItems({QStringLiteral("Wire format (news agency)"), QStringLiteral("Table")});
    m_type = type;
    form->addRow(buddyLabel("lblListType", "Output", m_type), m_type);
    auto* club = new PComboBox(this);
    club->setObjectName(QStringLiteral("rgrAbkType"));
    club->addItems(
        {QStringLiteral("short"), QStringLiteral("long"), QStringLiteral("Region"), QStringLiteral("Nation")});
    m_club = club;
    form->addRow(buddyLabel("lblAbkType", "Club", m_club), m_club);
    lay->addLayout(form);
    // All controls in m_own are loaded from and saved to the meet's ini section as one set.
    m_own = {events, type, club};

    auto* grid = new QGridLayout;
    grid->addWidget(buddyLabel("lblVon", "Places from", nullptr, this), 0, 0);
    grid->addWidget(buddyLabel("lblBis", "to", nullptr, this), 0, 1);
    grid->addWidget(buddyLabel("lblKlub", "Clubs (empty: all)", nullptr, this), 0, 2);
    // There are four rows of place range and club mask, and only the first is filled in, with
    // places 1 to 3. options() reads these rows by index for each entry of
    // PressListOptions::ranges, which therefore must have at most four entries.
    for (int i = 1; i <= 4; ++i) {
        auto* from = new PLineEdit(this);
        from->setObjectName(QStringLiteral("edtVon%1").arg(i));
        from->setText(i == 1 ? QStringLiteral("1") : QString());
        from->setMaximumWidth(60);
        auto* to = new PLineEdit(this);
        to->setObjectName(QStringLiteral("edtBis%1").arg(i));
        to->setText(i == 1 ? QStringLiteral("3") : QString());
        to->setMaximumWidth(60);
        auto* mask = new PLineEdit(this);
        mask->setObjectName(QStringLiteral("edtKlub%1").arg(i));
        mask->setToolTip(QStringLiteral("Club mask: * and ?, ! excludes"));
        grid->addWidget(from, i, 0);
        grid->addWidget(to, i, 1);
        grid->addWidget(mask, i, 2);
        m_from.push_back(from);
        m_to.push_back(to);
        m_masks.push_back(mask);
        m_own.insert(m_own.end(), {from, to, mask});
    }
    lay->addLayout(grid);
    auto check = [&](const char* name, const char* text) {
        auto* c = new PCheckBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setText(QString::fromUtf8(text));
        lay->addWidget(c);
        m_own.push_back(c);
        return c;
    };
    m_relayNames = check("ChkStafNamen", "Names of the relay swimmers");
    m_earlier = check("ChkDoVorlauf", "Finalists also with their earlier rounds");
    m_splitSex = check("ChkSplitSex", "Women and men separately");
    m_publishOrder = check("ChkDoPublishOrder", "Order for publications (gender / discipline)");
    // Earlier rounds apply only to the wire format (index 0); the box is disabled for the table.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this](int i) { m_earlier->setEnabled(i == 0); });

    auto* buttons = new QDialogButtonBox(this);
    auto* print = buttons->addButton(QStringLiteral("Print ..."), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("btnPrint"));
    print->setDefault(true);
    auto* file = buttons->addButton(QStringLiteral("Text file ..."), QDialogButtonBox::ActionRole);
    file->setObjectName(QStringLiteral("btnWord"));
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(buttons);
    connect(print, &QPushButton::clicked, this, &PressListDialog::print);
    connect(file, &QPushButton::clicked, this, [this] {
        // The file dialog starts in the last used text folder, kept in the application settings
        // under Printer/PrnDir, or in the home folder. The chosen file's folder is stored back
        // there.
        const QString dir = q(m_ctx.settings.readString("Printer", "PrnDir", QDir::homePath().toStdString()));
        const QString path = QFileDialog::getSaveFileName(this, QString(), QDir(dir).filePath("press.txt"),
                                                          QStringLiteral("Text (*.txt);;*"));
        if (path.isEmpty())
            return;
        (void)m_ctx.settings.writeString("Printer", "PrnDir", QFileInfo(path).absolutePath().toStdString());
        // An error is reported through the prompter and keeps the dialog open; success closes it
        // as accepted.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const std::string err = writeFile(path);
        QApplication::restoreOverrideCursor();
        if (!err.empty())
            m_ctx.prompter.showNotice(err, true);
        else
            accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    dumpFormTexts(this);
    translateForm(this);
    // Stored choices are loaded only when a meet is open; without one, the defaults above stay.
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr)
        app::loadControls(m_own, *ini, kPressSection, 1);
    // Set again after loading, because a stored index equal to the current one fires no change
    // signal.
    m_earlier->setEnabled(m_type->currentIndex() == 0);
    m_events->setFocus();
}

PressListDialog::~PressListDialog() = default;

reports::PressListOptions PressListDialog::options() const {
    reports::PressListOptions o;
    o.events = m_events->text().trimmed().toStdString();
    // toInt yields 0 for empty or non-numeric text, so an unused row becomes 0 to 0. Masks are
    // uppercased.
    for (size_t i = 0; i < o.ranges.size(); ++i) {
        o.ranges[i].from = m_from[i]->text().trimmed().toInt();
        o.ranges[i].to = m_to[i]->text().trimmed().toInt();
        o.ranges[i].mask = m_masks[i]->text().trimmed().toUpper().toStdString();
    }
    o.listType = m_type->currentIndex();
    o.clubKind = m_club->currentIndex();
    o.relaySwimmers = m_relayNames->isChecked();
    // Earlier rounds are sent only for list type 0, even if the box stayed checked from before.
    o.earlierRounds = m_earlier->isChecked() && o.listType == 0;
    o.splitSex = m_splitSex->isChecked();
    o.publishOrder = m_publishOrder->isChecked();
    // The options point at the context's prompter, so they must not be used after the context is
    // gone.
    o.ask = &m_ctx.prompter;
    return o;
}

void PressListDialog::saveChoices() {
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr)
        (void)app::saveControls(m_own, *ini, kPressSection, 1);
}

// Saves the choices, then replaces any earlier report and list with new ones. The list is kept as
// a member so it lives as long as the report that was set up through it.
reports::TVelReport& PressListDialog::prepareReport() {
    saveChoices();
    m_report = std::make_unique<reports::TVelReport>();
    m_list = std::make_unique<reports::PressList>(*m_ctx.store, options());
    m_list->setup(*m_report);
    return *m_report;
}

// With no meet open the command does nothing. The print dialog runs modally on the freshly
// prepared report.
void PressListDialog::print() {
    if (!m_ctx.meetOpen())
        return;
    PrintDialog dlg(prepareReport(), m_ctx.settings, this);
    dlg.exec();
}

// The text file is written straight from the options through writePressListFile; no report is
// built.
std::string PressListDialog::writeFile(const QString& path) {
    if (!m_ctx.meetOpen())
        return "no meet is open";
    saveChoices();
    const Status st = reports::writePressListFile(*m_ctx.store, options(), path.toStdString());
    return st ? std::string() : st.error().text();
}

// ---- live results ----

LivePublisher::LivePublisher(AppContext& ctx, QObject* parent) : QObject(parent), m_ctx(ctx) {
    m_timer = new QTimer(this);
    // This interval sets how often tick checks the meet for changes while publishing is on.
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &LivePublisher::tick);
}

LivePublisher::~LivePublisher() = default;

// Returns an empty string when the pages were written, or when no meet is open. Otherwise it
// returns the error text.
QString LivePublisher::run() {
    if (!m_ctx.meetOpen())
        return {};
    const int meet = m_ctx.store->openMeetNumber();
    // The site is rebuilt when there is none yet, when another meet is open, or when the folder
    // differs from the site's directory. Each rebuild claims the folder first, and the old site is
    // dropped before that, so a refusal leaves no site behind.
    if (!m_site || meet != m_meet || q(m_site->options().directory) != m_folder) {
        m_site.reset();
        if (const QString refused = claimFolder(m_ctx, m_folder); !refused.isEmpty())
            return refused;
        reports::LiveSiteOptions o;
        o.directory = m_folder.toStdString();
        m_site = std::make_unique<reports::LiveSite>(*m_ctx.store, o);
        m_meet = meet;
    }
    auto r = m_site->publish();
    if (!r)
        return q(r.error().text());
    // writtenFormat takes %1 as the time, %2 as the number of files written and %3 as the number
    // left unchanged. Its text comes from the publish window's translated label.
    m_message = writtenFormat.arg(QTime::currentTime().toString("HH:mm:ss"))
                    .arg(static_cast<int>(r->written.size()))
                    .arg(r->unchanged);
    Q_EMIT published(m_message);
    return {};
}

QString LivePublisher::setOn(bool on, const QString& folder) {
    m_folder = folder;
    // The publisher is always stopped first, so a failed switch-on leaves it off, and switching
    // off only stores the folder.
    m_on = false;
    m_timer->stop();
    if (!on)
        return {};
    // The pages belong to the meet open now; the publisher follows no other.
    m_site.reset();
    const QString err = run();
    if (!err.isEmpty()) {
        // The error also becomes the last message, which the publish window shows when it opens.
        m_message = err;
        return err;
    }
    m_on = true;
    m_timer->start();
    return {};
}

// Runs every 500 ms while the timer is active. It returns without writing while the publisher is
// off or no meet is open.
void LivePublisher::tick() {
    if (!m_on || !m_ctx.meetOpen())
        return;
    // Another meet opened since: its pages are not written into this meet's folder. The publisher
    // stops; the other meet's own folder is switched on from its publish window.
    if (m_site && m_ctx.store->openMeetNumber() != m_meet) {
        m_on = false;
        m_timer->stop();
        m_site.reset();
        m_message = q(app::trf("M435", m_meet, m_folder.toStdString()));
        m_ctx.prompter.setStatusText(m_message.toStdString());
        Q_EMIT published(m_message);
        return;
    }
    // Pages are rewritten only when the site reports that the meet's data changed.
    if (m_site && !m_site->meetChanged())
        return;
    if (const QString err = run(); !err.isEmpty()) {
        // A folder that went away or became read-only: stop rather than fail twice a second.
        m_on = false;
        m_timer->stop();
        m_message = err;
        m_ctx.prompter.setStatusText(err.toStdString());
        Q_EMIT published(err);
    }
}

PublishDialog::PublishDialog(AppContext& ctx, LivePublisher& publisher, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_publisher(publisher) {
    setObjectName(QStringLiteral("dlgPublish"));
    setProperty("formClasses", QStringList{QString::fromLatin1(kPublishSection)});
    setWindowTitle(QStringLiteral("Live results on the web"));
    resize(600, 360);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* folderRow = new QHBoxLayout;
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("EPublishFolder"));
    auto* browse = new QPushButton(QStringLiteral("Browse ..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browse);
    form->addRow(buddyLabel("lblFolder", "Folder", m_folder), folderRow);
    m_live = new QCheckBox(QStringLiteral("Keep the pages current while results come in"), this);
    m_live->setObjectName(QStringLiteral("ChkPublishLive"));
    form->addRow(QString(), m_live);
    lay->addLayout(form);
    auto* hint = new QLabel(
        QStringLiteral("Any web server or storage bucket can serve the folder; the pages need nothing else."), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);
    lay->addWidget(hint);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* run = buttons->addButton(QStringLiteral("Write pages"), QDialogButtonBox::ActionRole);
    run->setObjectName(QStringLiteral("btnPublish"));
    run->setDefault(true);
    auto* open = buttons->addButton(QStringLiteral("Open in browser"), QDialogButtonBox::ActionRole);
    open->setObjectName(QStringLiteral("btnOpen"));
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(buttons);
    // Not shown; its text is read when apply or publishNow find no folder, after translation.
    m_noFolderText = hiddenText(this, "lblNoFolder", "Please choose the folder for the pages.");
    // The hidden label carries the publisher's format through translateForm; its translated text
    // is copied back into writtenFormat at the end of the constructor.
    auto* written = new QLabel(m_publisher.writtenFormat, this);
    written->setObjectName(QStringLiteral("lblWritten"));
    written->hide();

    core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr;
    const std::string def = QDir(QDir::homePath()).filePath(QStringLiteral("live-results")).toStdString();
    // The folder is the open meet's own; another meet's folder is never offered for it.
    const bool ownPublisher =
        m_publisher.isOn() && m_publisher.meet() == (m_ctx.meetOpen() ? m_ctx.store->openMeetNumber() : -1);
    // Shows the publisher's folder when it is on for this meet or when there is no meet ini.
    // Otherwise it shows the folder stored for the meet, which defaults to live-results in the
    // home folder.
    m_folder->setText(ownPublisher || !ini ? m_publisher.folder()
                                           : q(ini->readString(kIniSection, "EPublishFolder", def)));
    m_live->setChecked(ownPublisher);
    if (!m_publisher.lastMessage().isEmpty())
        m_log->appendPlainText(m_publisher.lastMessage());
    // Each message the publisher emits is appended to the log while this window exists; m_log as
    // the context ends the connection with it.
    connect(&m_publisher, &LivePublisher::published, m_log, &QPlainTextEdit::appendPlainText);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), m_folder->text());
        if (!d.isEmpty())
            m_folder->setText(d);
    });
    connect(run, &QPushButton::clicked, this, &PublishDialog::publishNow);
    // Every toggle applies at once, switching the publisher on or off.
    connect(m_live, &QCheckBox::toggled, this, [this] { apply(); });
    // A new folder while the pages are kept current: the publisher moves there.
    connect(m_folder, &QLineEdit::editingFinished, this, [this] {
        // Moves the publisher only when the edited folder differs from the one it already writes
        // to, which avoids reclaiming and rewriting on every focus change.
        if (m_live->isChecked() && m_folder->text().trimmed() != m_publisher.folder())
            apply();
    });
    connect(open, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(m_folder->text().trimmed()).filePath("index.html")));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    dumpFormTexts(this);
    translateForm(this);
    m_publisher.writtenFormat = written->text();
}

// An empty folder with the switch on is refused. Unchecking the box there runs apply again through
// toggled, which stores the empty folder and switches the publisher off.
void PublishDialog::apply() {
    const QString folder = m_folder->text().trimmed();
    if (m_live->isChecked() && folder.isEmpty()) {
        m_log->appendPlainText(m_noFolderText->text());
        m_live->setChecked(false);
        return;
    }
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr)
        (void)ini->writeString(kIniSection, "EPublishFolder", folder.toStdString());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString err = m_publisher.setOn(m_live->isChecked(), folder);
    QApplication::restoreOverrideCursor();
    if (!err.isEmpty()) {
        m_log->appendPlainText(err);
        // The signal blocker stops the uncheck from calling apply again, so a failed switch-on
        // does not run setOn a second time.
        const QSignalBlocker block(m_live);
        m_live->setChecked(false);
    }
}

// Writes the pages once through the publisher; returns false when there is no folder, no open meet
// or an error.
bool PublishDialog::publishNow() {
    const QString folder = m_folder->text().trimmed();
    if (folder.isEmpty() || !m_ctx.meetOpen()) {
        m_folder->setFocus();
        m_log->appendPlainText(m_noFolderText->text());
        return false;
    }
    const bool keep = m_live->isChecked();
    // The meet is known to be open here, so the ini is fetched without another check.
    if (core::TVelIniFile* ini = m_ctx.store->meetingIni())
        (void)ini->writeString(kIniSection, "EPublishFolder", folder.toStdString());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Writing once goes through the same publisher; it stays on only when the switch is.
    QString err = m_publisher.setOn(true, folder);
    // When the switch is off, the publisher is turned off again right after the one write; when it
    // is on, the publisher stays on.
    if (err.isEmpty() && !keep)
        (void)m_publisher.setOn(false, folder);
    QApplication::restoreOverrideCursor();
    if (!err.isEmpty()) {
        m_log->appendPlainText(err);
        return false;
    }
    return true;
}

void installPublishCommands(AppContext& ctx, MainWindow& window) {
    // The window owns the publisher, so the handler's pointer stays valid as long as the window.
    auto* publisher = new LivePublisher(ctx, &window);
    publisher->setObjectName(QStringLiteral("livePublisher"));
    // The handlers capture ctx and window by reference. Each dialog takes its title from the
    // command's action text with the & mnemonic marker removed.
    window.setHandler("ActPressRanglist", [&ctx, &window] {
        if (!ctx.meetOpen())
            return;
        PressListDialog dlg(ctx, &window);
        if (QAction* a = window.action("ActPressRanglist"))
            dlg.setWindowTitle(a->text().remove(QLatin1Char('&')));
        dlg.exec();
    });
    window.setHandler("ActPublishLive", [&ctx, &window, publisher] {
        if (!ctx.meetOpen())
            return;
        PublishDialog dlg(ctx, *publisher, &window);
        if (QAction* a = window.action("ActPublishLive"))
            dlg.setWindowTitle(a->text().remove(QLatin1Char('&')));
        dlg.exec();
    });
}

// Finds the publisher that installPublishCommands created, by its object name; null when there is
// none.
LivePublisher* livePublisher(MainWindow& window) {
    return window.findChild<LivePublisher*>(QStringLiteral("livePublisher"));
}

} // namespace wavelo::gui
