#pragma once
// The certificate windows: the certificates of the placed swimmers ("TdlgDiplome"), those of one
// swimmer ("TdlgSwDiplome") and the layout editor with its live preview ("TdlgDiplomEdit").

#include "reports/TVelReport.h"
#include "reports/lists/Certificates.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace wavelo::gui {

struct AppContext;
class MainWindow;

// The layout choice both certificate windows share: the ".dip" files of the meet and definitions
// directories by title; its context menu opens the editor on the chosen layout.
class DiplomChoice : public QWidget {
    Q_OBJECT
public:
    DiplomChoice(AppContext& ctx, QWidget* parent = nullptr);
    QComboBox* box() const { return m_box; }
    std::string path() const; // empty when none is chosen
    void reload(const std::string& keepTitle = {});
    void editChosen();

Q_SIGNALS:
    void changed();

private:
    AppContext& m_ctx;
    QComboBox* m_box;
};

class CertificateDialog : public QDialog {
    Q_OBJECT
public:
    explicit CertificateDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~CertificateDialog() override;
    QLineEdit* eventsField() const { return m_events; }
    DiplomChoice* layoutChoice() const { return m_layout; }
    reports::CertificateOptions options() const;
    // The report of the chosen layout, or the error of reading the layout.
    Outcome<reports::TVelReport*> prepareReport();
    // The mail-merge file; the count of certificates written.
    Outcome<int> writeMailMerge(const std::string& path);

private:
    void print();
    void updateButtons();
    AppContext& m_ctx;
    QLineEdit* m_events = nullptr;
    DiplomChoice* m_layout = nullptr;
    QSpinBox *m_katFrom, *m_katTo, *m_rankFrom, *m_rankTo;
    QCheckBox* m_perSwimmer = nullptr;
    std::vector<QWidget*> m_targets;
    std::unique_ptr<reports::TVelReport> m_report;
    std::unique_ptr<reports::Certificates> m_list;
};

class SwimmerCertificateDialog : public QDialog {
    Q_OBJECT
public:
    explicit SwimmerCertificateDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~SwimmerCertificateDialog() override;
    QLineEdit* swimmerField() const { return m_swimmer; }
    QListWidget* eventList() const { return m_list; }
    DiplomChoice* layoutChoice() const { return m_layout; }
    void showSwimmer();
    Outcome<reports::TVelReport*> prepareReport();

private:
    void updateButtons();
    AppContext& m_ctx;
    QLineEdit* m_swimmer = nullptr;
    QListWidget* m_list = nullptr;
    DiplomChoice* m_layout = nullptr;
    QWidget* m_print = nullptr;
    std::unique_ptr<reports::TVelReport> m_report;
    std::unique_ptr<reports::Certificates> m_certs;
};

class DiplomEditDialog : public QDialog {
    Q_OBJECT
public:
    DiplomEditDialog(AppContext& ctx, const std::string& file = {}, QWidget* parent = nullptr);

    const reports::DiplomLayout& layout() const { return m_layout; }
    bool changed() const { return m_changed; }
    QListWidget* itemList() const { return m_items; }
    QComboBox* textBox() const { return m_text; }
    QLabel* preview() const { return m_preview; }
    void selectItem(int row);
    // Stores the fields into the selected item and refreshes its line.
    void storeItem();
    void addItem();
    void removeItem();
    Status saveTo(const std::string& path);
    Status openFile(const std::string& path);
    void newLayout();

protected:
    void reject() override;

private:
    void showItem();
    void refreshPreview();
    bool askSave();
    void setCaptionFor(const std::string& path);
    AppContext& m_ctx;
    reports::DiplomLayout m_layout;
    std::string m_file;
    bool m_changed = false;
    int m_current = -1;
    bool m_loading = false;
    QLineEdit *m_title, *m_stdFont, *m_font;
    QListWidget* m_items;
    QComboBox *m_text, *m_align;
    QSpinBox *m_x, *m_y, *m_size;
    QCheckBox *m_bold, *m_italic, *m_underline;
    QLabel* m_preview;
    QString m_caption;
};

// ActDiplome, ActSwDiplome, ActEditDiplom.
void installCertificateCommands(AppContext& ctx, MainWindow& window);

} // namespace wavelo::gui
