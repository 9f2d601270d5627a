// The preview of a small report: its pages, page stepping and the position text; the print
// dialog's page setup kept per report section.

#include "gui/PrintPreview.h"
#include "GuiTestMain.h"
#include "core/settings/TVelIniFile.h"
#include "gui/PrintDialog.h"

#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace wavelo;

// Each slot builds its own report, and the in-memory settings keep the page setup and zoom away
// from files on disk.
class PrintPreviewTest : public QObject {
    Q_OBJECT

    static void threePages(reports::TVelReport& r) {
        // The callback runs when the report is rendered. It writes a numbered list of 150 rows,
        // which the tests expect to fill three pages.
        r.onOneExemplar = [](reports::TVelReport& r) {
            r.beginList(10);
            r.setColumns("R100;L20;L880");
            for (int i = 1; i <= 150; ++i)
                r.printRow({std::to_string(i) + ".", "", "Swimmer " + std::to_string(i)});
        };
    }

private Q_SLOTS:
    void previewShowsEveryPage() {
        reports::TVelReport report;
        threePages(report);
        core::TVelMemIniFile settings;
        gui::PrintPreview preview(report, &settings);
        preview.show();
        // Rendering finishes after show(), so the page count is polled.
        QTRY_COMPARE(preview.pageCount(), 3);
        QVERIFY(preview.lastError().empty());
        // Pages are numbered from 1: Last goes to page 3 and Prev then goes back to page 2.
        preview.findChild<QPushButton*>("btnLast")->click();
        QCOMPARE(preview.currentPage(), 3);
        preview.findChild<QPushButton*>("btnPrev")->click();
        QCOMPARE(preview.currentPage(), 2);
        QVERIFY(preview.positionText().contains("2"));
        preview.findChild<QPushButton*>("btnZoom100")->click();
        // The default of 0 passed to readInteger proves the zoom button wrote 100 to
        // Printer/PreviewProzent.
        QCOMPARE(settings.readInteger("Printer", "PreviewProzent", 0), 100);
    }

    // At 100 % an A4 page is taller than the window: the preview opens on the page's top edge, and
    // turning pages shows the next page's top, not the middle the preview widget centres on.
    void previewOpensAtThePageTop() {
        reports::TVelReport report;
        threePages(report);
        core::TVelMemIniFile settings;
        gui::PrintPreview preview(report, &settings);
        // The window is kept small so the page is taller than the view.
        preview.resize(700, 600);
        preview.show();
        QTRY_COMPARE(preview.pageCount(), 3);
        // The top edge must sit within 40 pixels of the view's top. The actual value is printed if
        // the check fails.
        QTRY_VERIFY2(preview.pageTopInView() >= 0 && preview.pageTopInView() < 40,
                     qPrintable(QString::number(preview.pageTopInView())));
        preview.findChild<QPushButton*>("btnNext")->click();
        QCOMPARE(preview.currentPage(), 2);
        QVERIFY2(preview.pageTopInView() >= 0 && preview.pageTopInView() < 40,
                 qPrintable(QString::number(preview.pageTopInView())));
    }

    void previewReportsASetupWithoutRoom() {
        reports::TVelReport report;
        threePages(report);
        // A character-per-line setting of 0 leaves no room for text, so the preview reports an
        // error instead of pages. No settings object is passed here.
        report.document().fixCharPerLine = 0;
        gui::PrintPreview preview(report, nullptr);
        preview.show();
        QTRY_VERIFY(!preview.lastError().empty());
    }

    void pageSetupIsKeptPerReport() {
        core::TVelMemIniFile settings;
        reports::TVelReport report;
        // The page setup is saved and read under the report's iniVarSection. That is how a second
        // report with the same section picks it up.
        report.iniVarSection = "TdlgStartList";
        // Preset 1 gives two columns. The check below sees them in "again", and the page setup
        // text shows them as "2x".
        report.document().applyPreset(1);
        QVERIFY(report.document().save(settings, "TdlgStartList").ok());
        reports::TVelReport again;
        again.iniVarSection = "TdlgStartList";
        // The dialog loads the saved setup into the report when it is constructed.
        gui::PrintDialog dlg(again, settings);
        QCOMPARE(again.document().columns, 2);
        QVERIFY(dlg.pageSetupText().find("2x") != std::string::npos);
        QTemporaryDir dir;
        threePages(again);
        const std::string path = dir.filePath("list.htm").toStdString();
        // writeHtml returns an empty string on success and an error text otherwise.
        QCOMPARE(QString::fromStdString(dlg.writeHtml(path)), QString());
        QVERIFY(QFile::exists(QString::fromStdString(path)));
    }
};

WAVELO_GUI_TEST(PrintPreviewTest);
#include "PrintPreviewTest.moc"
