/*
 * Runs the backup commands. Each chooser asks for a file, and its ...To function then runs the
 * exchange backup or restore under a BackupProgressDialog, whose progress callback lets Cancel
 * stop it. A "cancelled" error ends without a message, other errors become notices, and a finished
 * save reports on the status line. AutoBackup times archives of the open meet, writes each one on
 * a worker thread and reports back on the GUI thread through a queued call; a ranking that lands
 * during a run queues one more.
 */
#include "gui/BackupCommands.h"

#include "core/values/Texts.h"
#include "exchange/Backup.h"
#include "gui/AppContext.h"
#include "gui/BackupProgressDialog.h"
#include "meet/EventTransfer.h"
#include "meet/TRennTable.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"
#include "store/lifecycle/MeetSwap.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
const QString kFilter = QStringLiteral("Backup files (*.zip);;All files (*)");

// The version text written into every archive, both by the manual backups and the automatic one.
std::string version() { return WAVELO_VERSION; }

// What an archive holds, as the backup windows show it before anything is restored.
QString describe(const exchange::BackupInfo& info) {
    // Shows the three info lines, then the size in whole KB by integer division: 1536 bytes gives
    // "1 KB" and anything under 1024 gives "0 KB".
    QString t = q(info.value("Info1")) + QLatin1Char('\n') + q(info.value("Info2")) + QLatin1Char('\n') +
                q(info.value("Info3")) + QStringLiteral("\n%1 KB").arg(info.archiveBytes / 1024);
    for (const auto& [name, size] : info.files)
        t += QStringLiteral("\n  %1, %2 KB").arg(q(name)).arg(size / 1024);
    return t;
}

// Shows a failure's text as a notice, otherwise `what` on the status line.
void done(AppContext& ctx, const std::string& what, const Status& s) {
    if (!s)
        ctx.prompter.showNotice(s.error().text(), true);
    else
        ctx.prompter.setStatusText(what);
}

} // namespace

namespace backup {

// Does nothing without an open meet; an empty file choice ends without doing anything.
void saveMeet(AppContext& ctx, QWidget* parent) {
    if (!ctx.meetOpen())
        return;
    // The file dialog does not ask about an existing file, and the name goes to backupMeet as
    // chosen.
    const QString file = QFileDialog::getSaveFileName(parent, QString(), QStringLiteral("backupMeetData.zip"), kFilter,
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (!file.isEmpty())
        saveMeetTo(ctx, parent, file);
}

// Returns false without an open meet, when cancelled, or on any error.
bool saveMeetTo(AppContext& ctx, QWidget* parent, const QString& file) {
    if (!ctx.meetOpen())
        return false;
    BackupProgressDialog dlg(parent);
    dlg.setInfoText(q(ctx.store->mainData().name()) + QStringLiteral("\n") + file);
    dlg.show();
    exchange::BackupOptions o;
    o.programVersion = version();
    o.progress = dlg.progress();
    // Runs synchronously on the GUI thread; the dialog was opened with show(), not exec(), and
    // stays responsive through the progress callback.
    auto r = exchange::backupMeet(*ctx.store, ctx.store->openMeetNumber(), file.toStdString(), o, ctx.prompter);
    dlg.hide();
    // Cancel ends without any notice or status text.
    if (!r && r.error().message == "cancelled")
        return false;
    done(ctx, r ? r->file + ": " + std::to_string(r->bytes / 1024) + " KB" : std::string(),
         r ? Status{} : Status(r.error()));
    return r.ok();
}

void saveBase(AppContext& ctx, QWidget* parent) {
    const QString file = QFileDialog::getSaveFileName(parent, QString(), QStringLiteral("backupBaseData.zip"), kFilter,
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (!file.isEmpty())
        saveBaseTo(ctx, parent, file);
}

bool saveBaseTo(AppContext& ctx, QWidget* parent, const QString& file) {
    BackupProgressDialog dlg(parent);
    dlg.setInfoText(q(core::text("M82")) + QStringLiteral("\n") + file);
    dlg.show();
    exchange::BackupOptions o;
    o.programVersion = version();
    o.progress = dlg.progress();
    auto r = exchange::backupBase(*ctx.store, file.toStdString(), o, ctx.prompter);
    dlg.hide();
    if (!r && r.error().message == "cancelled")
        return false;
    done(ctx, r ? r->file + ": " + std::to_string(r->bytes / 1024) + " KB" : std::string(),
         r ? Status{} : Status(r.error()));
    return r.ok();
}

// Reads the archive's info first and shows it for confirmation; an unreadable file or any answer
// other than Ok returns 0.
int loadMeet(AppContext& ctx, QWidget* parent) {
    const QString file = QFileDialog::getOpenFileName(parent, QString(), QString(), kFilter);
    if (file.isEmpty())
        return 0;
    auto info = exchange::readBackupInfo(file.toStdString());
    if (!info) {
        ctx.prompter.showNotice(info.error().text(), true);
        return 0;
    }
    if (QMessageBox::question(parent, QString(), describe(*info), QMessageBox::Ok | QMessageBox::Cancel,
                              QMessageBox::Cancel) != QMessageBox::Ok)
        return 0;
    return loadMeetFrom(ctx, parent, file);
}

int loadMeetFrom(AppContext& ctx, QWidget* parent, const QString& file) {
    BackupProgressDialog dlg(parent);
    // The info is read again for the progress window; when it cannot be read, the window just
    // lacks it and restoreMeet reports the problem.
    if (auto info = exchange::readBackupInfo(file.toStdString()))
        dlg.setInfo(*info);
    dlg.show();
    auto r =
        exchange::restoreMeet(*ctx.store, file.toStdString(), exchange::RestoreAs::Ask, ctx.prompter, dlg.progress());
    dlg.hide();
    if (!r) {
        if (r.error().message != "cancelled")
            ctx.prompter.showNotice(r.error().text(), true);
        return 0;
    }
    // The caller opens the restored meet: the user learns which one it is before working in it,
    // above all when it is a copy beside the meet it was made from.
    std::string name;
    // Looks the restored number up in the data directory's meet list; the name stays empty when no
    // entry has that number.
    for (const auto& m : store::meetList(ctx.store->dataDir()))
        if (m.number == *r)
            name = m.name;
    ctx.prompter.showNotice(core::textFmt("M432", *r, name), false);
    return *r;
}

void loadBase(AppContext& ctx, QWidget* parent) {
    const QString file = QFileDialog::getOpenFileName(parent, QString(), QString(), kFilter);
    if (!file.isEmpty())
        loadBaseFrom(ctx, parent, file);
}

// Returns false when cancelled, without a notice, and on errors, with one.
bool loadBaseFrom(AppContext& ctx, QWidget* parent, const QString& file) {
    BackupProgressDialog dlg(parent);
    if (auto info = exchange::readBackupInfo(file.toStdString()))
        dlg.setInfo(*info);
    dlg.show();
    Status s = exchange::restoreBase(*ctx.store, file.toStdString(), ctx.prompter, dlg.progress());
    dlg.hide();
    if (!s && s.error().message != "cancelled")
        ctx.prompter.showNotice(s.error().text(), true);
    return s.ok();
}

void quickSave(AppContext& ctx, QWidget*) {
    const std::string dir = ctx.settings.readString("Config", "EQuickBackupDir", "");
    auto r = exchange::quickBackup(*ctx.store, dir);
    // The status text gives the backup directory and the number of files written.
    done(ctx, r ? dir + ": " + std::to_string(r->files) : std::string(), r ? Status{} : Status(r.error()));
}

void loadMeetPart(AppContext& ctx, QWidget* parent) {
    if (!ctx.meetOpen())
        return;
    const QString file = QFileDialog::getOpenFileName(parent, QString(), QString(), kFilter);
    if (file.isEmpty())
        return;
    bool ok = false;
    // The selection text goes to TRennTable::select; Cancel or blank text stops here.
    const QString selection =
        QInputDialog::getText(parent, QString(), q(core::text("M28")), QLineEdit::Normal, QString(), &ok);
    if (!ok || selection.trimmed().isEmpty())
        return;
    meet::TRennTable t(*ctx.store->meet().dbMeeting(), ctx.store->base().dbStamm());
    t.select(selection.toStdString(), true, true);
    // A set keeps each selected event number once; nothing happens when the selection matches no
    // event.
    std::set<int> events;
    while (t.next())
        events.insert(t.number());
    if (events.empty())
        return;
    // Locked while in use, so that another program's start does not take it for a leftover.
    store::WorkDir tmp(ctx.store->dataDir(), "restore");
    if (!tmp.valid()) {
        ctx.prompter.showNotice(tmp.error(), true);
        return;
    }
    // Only the meet database is unpacked into the work directory, and events are taken from that
    // copy.
    if (Status s = exchange::extractMeetDatabase(file.toStdString(), tmp.path()); !s) {
        ctx.prompter.showNotice(s.error().text(), true);
        return;
    }
    auto r = meet::takeEventsFrom(*ctx.store, tmp.filePath(store::kMeetDbFile), events);
    if (!r) {
        ctx.prompter.showNotice(r.error().text(), true);
        return;
    }
    // The notice counts events, updated, added and details, with " / n ?" added when some were
    // unknown, so "3 / 2 / 1 / 40" has no unknown ones.
    ctx.prompter.showNotice(std::to_string(events.size()) + " / " + std::to_string(r->updated) + " / " +
                            std::to_string(r->added) + " / " + std::to_string(r->details) +
                            (r->unknown ? " / " + std::to_string(r->unknown) + " ?" : std::string()));
}

} // namespace backup

// Converts the interval from minutes to milliseconds, so 10 gives 600000. Zero or less never
// starts the timer, and afterRanking then does nothing, though runNow still works when called.
AutoBackup::AutoBackup(AppContext& ctx, QObject* parent) : QObject(parent), m_ctx(ctx), m_timer(new QTimer(this)) {
    const int minutes = m_ctx.settings.readInteger("Config", "AutoBackupMinutes", 10);
    m_enabled = minutes > 0;
    if (minutes > 0) {
        m_timer->setInterval(minutes * 60 * 1000);
        connect(m_timer, &QTimer::timeout, this, [this] { runNow(); });
        m_timer->start();
    }
}

// Waits for a running archive, since the worker uses this object.
AutoBackup::~AutoBackup() {
    if (m_thread.joinable())
        m_thread.join();
}

// Skips when a run is active, no meet is open, or the meet number and its change serial equal
// those of the last started backup.
bool AutoBackup::runNow() {
    if (m_running || !m_ctx.meetOpen())
        return false;
    const int meet = m_ctx.store->openMeetNumber();
    const std::uint64_t serial = m_ctx.store->meet().dbMeeting()->changeSerial();
    if (meet == m_lastMeet && serial == m_lastSerial)
        return false;
    // The previous worker has finished but must be joined, because assigning to a joinable
    // std::thread terminates the program.
    if (m_thread.joinable())
        m_thread.join();
    // Recorded before the run, so a failed backup is not retried until the meet changes again.
    m_lastMeet = meet;
    m_lastSerial = serial;
    m_running = true;
    // The worker gets only the data directory and the meet number, copied into its capture, and
    // never touches the store.
    const std::string dataDir = m_ctx.store->dataDir();
    m_thread = std::thread([this, dataDir, meet] {
        auto r = exchange::writeAutoBackup(dataDir, meet, version());
        const QString message = r ? q(r->file) : q(r.error().text());
        // Cleared on the worker before the queued call, so that runNow can start the pending
        // rerun.
        m_running = false;
        // The queued call runs on this object's thread, so finished and the pending rerun happen
        // on the GUI thread.
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                Q_EMIT finished(message);
                if (m_pending) {
                    m_pending = false;
                    // The rerun still returns false when the meet's change serial has not moved.
                    runNow();
                }
            },
            Qt::QueuedConnection);
    });
    return true;
}

// Queues at most one rerun while a backup runs; several rankings during one run give a single
// extra backup.
void AutoBackup::afterRanking() {
    if (!m_enabled)
        return;
    if (m_running)
        m_pending = true; // the one running may have copied the meet before the ranking was stored
    else
        runNow();
}

} // namespace wavelo::gui
