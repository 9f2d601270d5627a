/*
 * Turns the command line into StartOptions, sets up the language and runs the desktop program
 * until its event loop ends. runProgram first checks whether a settings file exists, then
 * initialises the language and may ask for one. It then starts the store on the data directory and
 * installs the shipped definition files, and only after that builds the main window. The window's
 * own start-up, the import of a Lenex file named on the command line and the start page all wait
 * until the event loop is running.
 */
#include "gui/Startup.h"

#include "app/ProgramSettings.h"
#include "app/TLanguage.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/Help.h"
#include "gui/LanguageDialog.h"
#include "gui/MainWindow.h"
#include "meet/PointTable.h"
#include "meet/Standings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace wavelo::gui {

namespace {
// The suffix is compared in lower case, so "Meet.LXF" gives "lxf" and counts as a Lenex file.
bool isLenexFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("lef") || suffix == QLatin1String("lxf");
}
} // namespace

// Arguments are read in order, so a repeated option keeps its last value, and so does a second
// Lenex file. Anything unknown, such as Qt's own options, is ignored. The first argument is
// compared by address and is never taken as a file. The prefix lengths go to mid():
// "--data-dir=/srv/meets" skips 11 characters and gives "/srv/meets"; "--dump-form-texts=" skips
// 18.
StartOptions parseStartOptions(const QStringList& args) {
    StartOptions o;
    for (const QString& a : args) {
        if (a.startsWith(QLatin1String("--dump-form-texts=")))
            o.dumpFormTextsDir = a.mid(18);
        else if (a.startsWith(QLatin1String("--data-dir=")))
            o.dataDir = a.mid(11);
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            o.help = true;
        else if (a == QLatin1String("--version"))
            o.version = true;
        else if (&a != &args.front() && isLenexFile(a))
            o.file = a;
    }
    return o;
}

QString usageText() {
    return QStringLiteral("usage: wavelo [--data-dir=DIR] [--dump-form-texts=DIR] [Qt options such as -platform NAME] "
                          "[FILE.lef|FILE.lxf]\n"
                          "       wavelo --help | --version\n\n"
                          "The desktop program of Wavelo Meet: meets, events, entries, results and lists.\n\n"
                          "  --data-dir=DIR         the data directory (default: the configured one)\n"
                          "  --dump-form-texts=DIR  write the texts of every window shown into DIR\n"
                          "  --help, -h             print these options and end\n"
                          "  --version              print the version and end\n"
                          "  FILE.lef, FILE.lxf     a Lenex file: the import window opens with it\n\n"
                          "The command-line program for the same meets is wavelo-cli (wavelo-cli --help).\n");
}

void initialiseLanguage(const StartOptions& options) {
    auto& lang = app::Lang();
    lang.initialise(app::programSettings(), app::userLocale());
    installLanguageLookups();
    app::installDateFormats(app::programSettings());
    lang.setOpenFormsTranslator(&translateOpenForms);
    // Only with --dump-form-texts: the directory is created if it is missing, then handed on as an
    // absolute path ending in '/'.
    if (!options.dumpFormTextsDir.isEmpty()) {
        QDir().mkpath(options.dumpFormTextsDir);
        QString dir = QDir(options.dumpFormTextsDir).absolutePath();
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
        lang.setTextDumpDirectory(dir.toStdString());
    }
}

int runProgram(const StartOptions& options) {
    // Before anything writes the settings: no file means nobody has used the program here yet.
    const bool firstRun = !QFileInfo::exists(QString::fromStdString(app::programSettingsPath()));
    initialiseLanguage(options);
    auto& settings = app::programSettings();
    // The language choice is offered only when a settings file already existed, the caller allows
    // it and the settings still need a first choice.
    if (!firstRun && options.askLanguage && LanguageDialog::needsFirstChoice(settings)) {
        LanguageDialog choose(settings);
        choose.exec();
    }
    installDialogHelpKey(qApp);
    AppContext ctx(settings, options.dataDir.toStdString());
    auto st = ctx.store->startUp(ctx.config().definitionsDirectory());
    // The points tables the program ships, where users find and copy them; own files stay.
    meet::installShippedPointFiles(ctx.config().definitionsDirectory());
    (void)meet::installDemoStandings(ctx.config().definitionsDirectory());
    // A data directory that does not exist ends the program with exit code 1 before any window
    // appears. Any other start-up failure only warns, and the program goes on.
    if (!st) {
        if (!QFileInfo(QString::fromStdString(ctx.store->dataDir())).isDir()) {
            QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                                  QString::fromStdString(ctx.store->dataDir() + "\n" + app::tr("G2")));
            return 1;
        }
        QMessageBox::warning(nullptr, QStringLiteral("BaseData: launch error"),
                             QString::fromStdString(st.error().text()));
    }
    MainWindow window(ctx);
    window.show();
    // With a zero delay the lambda runs once the event loop has started, so the window is already
    // shown. Capturing window and ctx by reference holds because QApplication::exec() only returns
    // after the lambda has run. A Lenex file from the command line takes precedence, and the start
    // page appears only on a first run with no meet open.
    QTimer::singleShot(0, &window, [&window, &ctx, file = options.file, firstRun] {
        window.startUp();
        if (!file.isEmpty())
            window.importLenexFile(file);
        else if (firstRun && !ctx.meetOpen())
            window.showStartPage();
    });
    return QApplication::exec();
}

} // namespace wavelo::gui
