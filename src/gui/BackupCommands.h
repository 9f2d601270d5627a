#pragma once
// The backup commands of the desktop program (save and restore the meet and the base data, quick
// backup, taking chosen events from a meet archive) and the automatic backup of the open meet.

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QTimer;
class QWidget;

namespace wavelo::gui {

struct AppContext;

namespace backup {
void saveMeet(AppContext& ctx, QWidget* parent);
void saveBase(AppContext& ctx, QWidget* parent);
// Returns the restored meet's number (0 when nothing was restored); the caller opens it.
int loadMeet(AppContext& ctx, QWidget* parent);
void loadBase(AppContext& ctx, QWidget* parent);
void quickSave(AppContext& ctx, QWidget* parent);
void loadMeetPart(AppContext& ctx, QWidget* parent);
// The same once the file is chosen: each runs under a progress window with Cancel. True when done.
bool saveMeetTo(AppContext& ctx, QWidget* parent, const QString& file);
bool saveBaseTo(AppContext& ctx, QWidget* parent, const QString& file);
int loadMeetFrom(AppContext& ctx, QWidget* parent, const QString& file);
bool loadBaseFrom(AppContext& ctx, QWidget* parent, const QString& file);
} // namespace backup

// Every `Config`/`AutoBackupMinutes` minutes (default 10; 0 switches it off), when the open meet
// changed since the last one, an archive of it goes into <data>/backups (the newest 20 kept). The
// archive is written on a thread of its own: the result page never waits for it.
class AutoBackup : public QObject {
    Q_OBJECT
public:
    explicit AutoBackup(AppContext& ctx, QObject* parent = nullptr);
    ~AutoBackup() override;
    // Starts one now when none is running and the meet changed; false otherwise.
    bool runNow();
    // After a ranking: one now, or as soon as the one running has finished (nothing while
    // automatic backups are switched off).
    void afterRanking();
    bool running() const { return m_running; }

Q_SIGNALS:
    void finished(const QString& message);

private:
    AppContext& m_ctx;
    QTimer* m_timer = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    bool m_pending = false;
    bool m_enabled = false;
    std::uint64_t m_lastSerial = 0;
    int m_lastMeet = 0;
};

} // namespace wavelo::gui
