/*
 * Tests the language loader against small files written to a temporary folder. They cover
 * positional lookup, part selection and the 999-character cut, locale-to-code mapping and fallback
 * to the English file. Print-language switching with change handlers, form sections and action
 * blocks, form-text templates and the global provider of swim labels are covered too. The
 * LanguageDir fixture gives each test its own folder, with files named "wavelo.x" plus a code.
 */
#include "app/TLanguage.h"
#include "app/SettingsTypes.h"
#include "core/values/Labels.h"
#include "core/values/SwimCodes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wavelo::app;

namespace {

// The open result is not checked; a file that could not be written surfaces later as a failed load
// or missing text.
void writeFile(const QString& path, const std::string& text) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// A small language file; the form section has exactly 4 body lines.
const char* kFixture = "[G]\r\n"
                       "1=Eins\r\n"
                       "2=a=b=c\r\n"
                       "3=ohne Gleichzeichen\r\n"
                       "ohne Gleichzeichen\r\n"
                       "[TFConfig]\r\n"
                       "$Einstellungen\r\n"
                       "ignoriert\r\n"
                       ".@cbxSort$\r\n"
                       ".\r\n"
                       "[M]\r\n"
                       "1=erster\r\n"
                       "\r\n"
                       "3=dritter\r\n"
                       "[S]\r\n"
                       "1=x\r\n";

class LanguageDir : public ::testing::Test {
protected:
    // The ASSERT in SetUp ends the test before any file is written when the temporary folder could
    // not be made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string dir() const { return m_dir.path().toStdString(); }
    // Writes "wavelo.x<code>", the name the loader looks for in the folder it is given, as
    // languageFileName(0) shows further down.
    void put(const char* code, const std::string& text) { writeFile(m_dir.filePath(QString("wavelo.x") + code), text); }
    QTemporaryDir m_dir;
};

} // namespace

// The position in the section decides which text is returned; the key before '=' does not. In the
// "us" file "_" comes back as a space and "\N" as a line break.
TEST_F(LanguageDir, TextLookupRules) {
    put("us", std::string("[G]\n51=Lauf_%d\\Nneu\n") + std::string(60, '\n'));
    put("de", kFixture);
    TLanguage lang({dir()});
    ASSERT_TRUE(lang.loadLanguage(languageIndex("us")));
    EXPECT_EQ(lang.text("G", 1), "Lauf %d\nneu"); // "51=" is only a key: text 1 is line 1
    EXPECT_EQ(lang.textOf("G1"), "Lauf %d\nneu");

    // Index 1 is the file written as "de", here kFixture.
    ASSERT_TRUE(lang.loadLanguage(1));
    EXPECT_EQ(lang.text("G", 2), "a=b=c"); // "2=a=b=c": all after the first "="
    // A line with no '=' is returned whole; here it is the fourth line of [G].
    EXPECT_EQ(lang.text("G", 4), "ohne Gleichzeichen");
    EXPECT_EQ(lang.text("M", 2), "");        // a blank line counts ...
    EXPECT_EQ(lang.text("M", 3), "dritter"); // ... and shifts nothing after it away
    EXPECT_EQ(lang.text("X", 2), "Eins");    // a missing section starts at position 0
    EXPECT_EQ(lang.text("S", 99), "");       // past the end of the file
    // An id made of the section letter alone, or with a non-digit after it, gives "".
    EXPECT_EQ(lang.textOf("M"), "");
    EXPECT_EQ(lang.textOf("Mx1"), "");

    // One-letter sections hold their first position; longer names also their line count.
    auto idx = lang.sectionIndex();
    ASSERT_EQ(idx.size(), 4u);
    EXPECT_EQ(idx[0], (std::pair<std::string, std::string>("G", "1")));
    EXPECT_EQ(idx[1], (std::pair<std::string, std::string>("TFConfig", "6;4")));
    EXPECT_EQ(idx[2], (std::pair<std::string, std::string>("M", "11")));
}

// The 69 blank lines fill positions 1 to 69, putting the month list at G70.
TEST_F(LanguageDir, TokensAndTheCharacterLimit) {
    std::string longText(1200, 'x');
    std::string umlauts;
    for (int i = 0; i < 1000; ++i)
        umlauts += "ä";
    put("us", "[G]\n" + std::string(69, '\n') + "70=Jan;Feb;Mar;Apr;May;Jun;Jul;Aug;Sep;Oct;Nov;Dec\n71=" + longText +
                  "\n72=" + umlauts + "\n");
    TLanguage lang({dir()});
    // Index 3 is the "us" file.
    ASSERT_TRUE(lang.loadLanguage(3));
    // The third argument picks a 1-based ';' part; part 13 of a 12-part text gives "".
    EXPECT_EQ(lang.text("G", 70, 3), "Mar");
    EXPECT_EQ(lang.text("G", 70, 13), "");
    // Texts are cut at 999 characters. For 1200 ASCII 'x' that is 999 bytes; for 1000 "ä" it is
    // 999 two-byte characters, 1998 bytes, so no character is split.
    EXPECT_EQ(lang.text("G", 71).size(), 999u);
    std::string cut = lang.text("G", 72);
    EXPECT_EQ(cut.size(), 1998u); // 999 whole characters of two bytes each
    EXPECT_EQ(lang.longMonthNames()[2], "Mar");
}

// The region picks among the German, English, Spanish and French variants; "fr_BE@euro" falls to
// "fr". "C", the empty locale and languages without a file of their own all map to "us".
// languageIndex ignores case ("UK" gives 23) and returns -1 for unknown codes.
TEST(Language, LocaleMapping) {
    struct Case {
        const char* locale;
        const char* code;
    } cases[] = {{"de_CH.UTF-8", "ch"}, {"de_AT", "at"}, {"de_DE.UTF-8", "de"}, {"en_GB.UTF-8", "uk"}, {"en_US", "us"},
                 {"es_MX", "mx"},       {"es_ES", "es"}, {"fr_CA", "ca"},       {"fr_BE@euro", "fr"},  {"cs_CZ", "cz"},
                 {"nb_NO", "no"},       {"sv_SE", "se"}, {"sl_SI", "si"},       {"C", "us"},           {"", "us"},
                 {"ja_JP", "us"}};
    for (const auto& c : cases)
        EXPECT_EQ(languageCode(languageFromLocale(c.locale)), c.code) << c.locale;
    EXPECT_EQ(languageIndex("UK"), 23);
    EXPECT_EQ(languageIndex("zz"), -1);
}

TEST_F(LanguageDir, SwissLocaleFallsBackToEnglishWhenItsFileIsMissing) {
    put("us", "[G]\n1=English\n");
    TLanguage lang({dir()});
    TVelMemIniFile settings;
    lang.initialise(settings, "de_CH.UTF-8");
    EXPECT_EQ(lang.currentLanguage(), 3);
    EXPECT_EQ(lang.text("G", 1), "English");

    put("ch", "[G]\n1=Schwiizerdütsch\n");
    TLanguage swiss({dir()});
    swiss.initialise(settings, "de_CH.UTF-8");
    EXPECT_EQ(swiss.currentLanguage(), 0);
    EXPECT_EQ(swiss.languageFileName(0), dir() + "/wavelo.xch");

    // lbxLanguage and lbxPrnLanguage in [Config] win over the locale for the screen and print
    // language.
    TVelMemIniFile chosen("[Config]\nlbxLanguage=3\nlbxPrnLanguage=0\n");
    TLanguage fixed({dir()});
    fixed.initialise(chosen, "de_CH.UTF-8");
    EXPECT_EQ(fixed.currentLanguage(), 3);
    EXPECT_EQ(fixed.printLanguage(), 0);
}

// A change handler runs on each successful switch. Loading 3, beginning print language 1 and
// ending it give 3, 1, 3. While the print language is on, savedLanguage holds the screen language;
// otherwise it is kNoLanguage.
TEST_F(LanguageDir, PrintLanguageComesBackAndHandlersRun) {
    put("us", "[G]\n1=English\n");
    put("de", "[G]\n1=Deutsch\n");
    TLanguage lang({dir()});
    std::vector<int> seen;
    int id = lang.addLanguageChangedHandler([&](TLanguage& l) { seen.push_back(l.currentLanguage()); });
    ASSERT_TRUE(lang.loadLanguage(3));
    lang.setPrintLanguage(1);
    lang.beginPrintLanguage();
    EXPECT_EQ(lang.text("G", 1), "Deutsch");
    EXPECT_EQ(lang.savedLanguage(), 3);
    lang.endPrintLanguage();
    EXPECT_EQ(lang.text("G", 1), "English");
    EXPECT_EQ(lang.savedLanguage(), kNoLanguage);
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 3}));

    lang.removeLanguageChangedHandler(id);
    // Index 5 has no file in the folder, so the load fails and the current language stays 3.
    EXPECT_FALSE(lang.loadLanguage(5)); // no file: nothing changes
    EXPECT_EQ(lang.currentLanguage(), 3);
    EXPECT_EQ(seen.size(), 3u);

    lang.setPrintLanguage(5); // a print language without a file leaves the screen language on
    lang.beginPrintLanguage();
    EXPECT_EQ(lang.savedLanguage(), kNoLanguage);
    EXPECT_EQ(lang.text("G", 1), "English");
}

// Texts between the section header and the first ".@" block are ignored, and a trailing '$' on a
// name is dropped. Within an action block, "@name" starts an action, the lines before "." are its
// caption and the lines after it are its hint. A block's other lines are kept raw, "." included.
// An empty section and an unknown one both give no form.
TEST_F(LanguageDir, FormSectionsAndActionBlocks) {
    put("de", "[TFMain]\n.\nzwischen Titel und Block: ignoriert\n.@ActionList\n@ActNew$\nNeu\n.\n@ActOpen\n.\n"
              "Öffnen einer Datei\n.@cbxSort\n.\nName\nVorname\n[TFEmpty]\n[M]\n1=x\n");
    TLanguage lang({dir()});
    ASSERT_TRUE(lang.loadLanguage(1));
    auto form = lang.formSection("TFMain");
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->caption);
    ASSERT_EQ(form->blocks.size(), 2u);
    auto actions = parseActionTexts(form->block("ActionList")->lines);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].name, "ActNew");
    EXPECT_EQ(actions[0].caption, "Neu");
    EXPECT_FALSE(actions[0].hint);
    EXPECT_FALSE(actions[1].caption);
    EXPECT_EQ(actions[1].hint, "Öffnen einer Datei");
    EXPECT_EQ(form->block("cbxSort")->lines, (std::vector<std::string>{".", "Name", "Vorname"}));
    EXPECT_FALSE(lang.formSection("TFEmpty"));
    EXPECT_FALSE(lang.formSection("TFNone"));
}

// The template keeps only components whose texts contain a letter. A caption of exactly "OK" is
// left out, an action-bound button is skipped, and the tab sheet's caption does not appear. A
// combo box writes "." and then its items. The action list drops ActNone, which has no caption.
TEST(FormTexts, TemplateDumpWritesOnce) {
    QTemporaryDir dir;
    FormDescription form{"TFDemo", "Demo", {}};
    form.components = {
        {"lblName", ComponentKind::Label, "Name:", "Family name", {}, false, {}},
        {"btnOk", ComponentKind::Button, "OK", "", {}, false, {}},  // exactly "OK": left out
        {"btnRun", ComponentKind::Button, "Run", "", {}, true, {}}, // bound to an action
        {"cbxSort", ComponentKind::ComboBox, "", "", {"Name", "Vorname"}, false, {}},
        {"tabMain", ComponentKind::TabSheet, "Main", "", {}, false, {}},
        {"edtNum", ComponentKind::Control, "", "123", {}, false, {}}, // no letter: left out
        {"ActionList",
         ComponentKind::Translatable,
         "",
         "",
         {},
         false,
         actionListTexts({{"ActNew", "Neu", ""}, {"ActNone", "", ""}})},
    };
    EXPECT_EQ(formTemplate(form), "[TFDemo]\nDemo\n.@lblName\nName:\nFamily name\n.@cbxSort\n.\nName\nVorname\n"
                                  ".@ActionList\n@ActNew\nNeu\n.\n");
    ScriptedPrompter prompter;
    // The first dump writes TFDemo.txt and shows one message; the second into the same folder
    // returns false and shows nothing more.
    EXPECT_TRUE(dumpFormTexts(dir.path().toStdString(), form, &prompter));
    EXPECT_FALSE(dumpFormTexts(dir.path().toStdString(), form, &prompter));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "TFDemo\nForm - Texte gespeichert");
    EXPECT_TRUE(QFile::exists(dir.filePath("TFDemo.txt")));
}

// Lang() is one shared instance. Loading a language also sets the gender and stage texts used by
// core, and resetSwimLabels at the end keeps those labels from reaching other tests.
TEST(Language, GlobalProviderInstallsSwimLabels) {
    ASSERT_TRUE(Lang().loadLanguage(languageIndex("us")));
    EXPECT_EQ(wavelo::core::genderName(1), "Women");
    EXPECT_EQ(wavelo::core::stageLongText(wavelo::core::stage::Semi, 2), "Semi-final 2");
    EXPECT_EQ(wavelo::core::stageShortText(wavelo::core::stage::SwimOffPrelim, 3), "X3");
    EXPECT_EQ(tr("S29"), "Team %d");
    EXPECT_EQ(trf("M110", 5, 50), "5 of 50 records");
    ASSERT_TRUE(Lang().loadLanguage(languageIndex("de")));
    EXPECT_EQ(wavelo::core::genderName(1), "Damen");
    EXPECT_EQ(wavelo::core::stageLongText(wavelo::core::stage::Prelim, 4), "Lauf 4");
    EXPECT_EQ(trf("G61", 2), "Seite 2 von <?>"); // a missing argument is visible, never undefined
    wavelo::core::resetSwimLabels();
}
