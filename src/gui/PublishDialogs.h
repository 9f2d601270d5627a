#pragma once
// Publishing from the desktop: the press ranking list (options, print dialog with preview, text
// file) and the live results site (a folder and an on/off switch; while on, the pages follow every
// result saved, ranked or changed, by this program or another one on the meet).

#include "reports/TVelReport.h"
#include "reports/lists/PressList.h"

#include <QDialog>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;

namespace wavelo::app {
class IPersistable;
}
namespace wavelo::reports {
class LiveSite;
}

namespace wavelo::gui {

struct AppContext;
class MainWindow;

class PressListDialog : public QDialog {
    Q_OBJECT
public:
    explicit PressListDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~PressListDialog() override;

    QLineEdit* eventsField() const { return m_events; }
    QComboBox* typeBox() const { return m_type; }
    reports::PressListOptions options() const;
    // A fresh report of the list with the dialog's choices.
    reports::TVelReport& prepareReport();
    void print();
    // Writes the text file; the error text, empty when it went well.
    std::string writeFile(const QString& path);

private:
    void saveChoices();
    AppContext& m_ctx;
    QLineEdit* m_events = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_club = nullptr;
    QCheckBox* m_relayNames = nullptr;
    QCheckBox* m_earlier = nullptr;
    QCheckBox* m_splitSex = nullptr;
    QCheckBox* m_publishOrder = nullptr;
    std::vector<QLineEdit*> m_from, m_to, m_masks;
    std::vector<app::IPersistable*> m_own;
    std::unique_ptr<reports::TVelReport> m_report;
    std::unique_ptr<reports::PressList> m_list;
};

// Runs the live site inside the program: every half second it asks whether the meet changed and
// rewrites what did. Lives as long as the main window.
class LivePublisher : public QObject {
    Q_OBJECT
public:
    LivePublisher(AppContext& ctx, QObject* parent);
    ~LivePublisher() override;

    bool isOn() const { return m_on; }
    QString folder() const { return m_folder; }
    // The meet whose pages it writes (the meet open when it was switched on).
    int meet() const { return m_meet; }
    // Switching on writes the whole site at once; the error text, empty when it went well.
    QString setOn(bool on, const QString& folder);
    QString lastMessage() const { return m_message; }
    // "%1  %2 files written, %3 unchanged": the time, the counts (the window sets its translation).
    QString writtenFormat = QStringLiteral("%1  %2 files written, %3 unchanged");
    // One look at the meet (the timer's work), for tests.
    void tick();

Q_SIGNALS:
    void published(const QString& message);

private:
    QString run();
    AppContext& m_ctx;
    QTimer* m_timer = nullptr;
    std::unique_ptr<reports::LiveSite> m_site;
    bool m_on = false;
    int m_meet = 0;
    QString m_folder, m_message;
};

class PublishDialog : public QDialog {
    Q_OBJECT
public:
    PublishDialog(AppContext& ctx, LivePublisher& publisher, QWidget* parent = nullptr);

    QLineEdit* folderField() const { return m_folder; }
    QCheckBox* liveSwitch() const { return m_live; }
    QPlainTextEdit* logView() const { return m_log; }
    // Writes the site once (and keeps it current while the switch is on).
    bool publishNow();

private:
    void apply();
    AppContext& m_ctx;
    LivePublisher& m_publisher;
    QLineEdit* m_folder = nullptr;
    QCheckBox* m_live = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_noFolderText = nullptr;
};

// ActPressRanglist and ActPublishLive.
void installPublishCommands(AppContext& ctx, MainWindow& window);
// The window's publisher (created by installPublishCommands).
LivePublisher* livePublisher(MainWindow& window);

} // namespace wavelo::gui
