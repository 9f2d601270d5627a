#pragma once
// Program start of the desktop program, shared by main() and the GUI tests: settings, language,
// store start-up, then the main window.

#include <QString>

namespace wavelo::gui {

struct StartOptions {
    QString dumpFormTextsDir; // --dump-form-texts=DIR
    QString dataDir;          // --data-dir=DIR
    bool askLanguage = true;  // show the language choice at first start
    bool help = false;        // --help, -h: print the options and end
    bool version = false;     // --version
    QString file;             // a Lenex file to import (the desktop opens the program with it)
};

StartOptions parseStartOptions(const QStringList& args);
// What `wavelo --help` prints.
QString usageText();
// Loads the language of the settings and installs the lookups and the live re-translation.
void initialiseLanguage(const StartOptions& options);
int runProgram(const StartOptions& options);

} // namespace wavelo::gui
