// Lint of the shipped language files: every text the program cites exists in both files, carries
// the same placeholders in both, and the structured texts have their parts. The files are
// positional (text n is the n-th line of its section), so every text line must carry its own
// number as key: a line dropped or added by hand shows up here, not as wrong texts on screen.

#include "app/TLanguage.h"
#include "core/values/TextFormat.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>

using namespace wavelo::app;

namespace {

// Built from the WAVELO_SOURCE_DIR macro given at compile time, so the files checked are the ones
// in the source tree.
const std::string kLangDir = std::string(WAVELO_SOURCE_DIR) + "/lang";

// Every text id the program cites.
const char* kCited =
    "G2 G4 G5 G9 G10 G11 G12 G13 G15 G16 G17 G24 G25 G26 G27 G28 G37 G39 G40 G41 G43 G44 G45 G52 G53 G54 G55 G56 "
    "G57 G58 G59 G60 G61 G64 G70 G71 G72 G73 G74 G75 G78 G91 G94 G96 G98 G99 G101 G105 G106 G107 G112 G133 G134 "
    "G139 G140 G141 G142 G143 G144 G149 G155 M3 M4 M6 M13 M21 M22 M23 M24 M25 M26 M27 M28 M29 M31 M35 M37 M44 M47 "
    "M48 M49 M50 M51 M52 M53 M54 M56 M57 M58 M59 M60 M62 M64 M67 M68 M79 M82 M83 M84 M86 M87 M89 M90 M91 M92 M93 "
    "M94 M95 M96 M97 M99 M100 M101 M102 M103 M104 M105 M106 M107 M108 M109 M110 M111 M112 M113 M114 M115 M116 M117 "
    "M118 M119 M120 M121 M122 M123 M126 M127 M128 M129 M130 M131 M132 M133 M134 M135 M136 M137 M138 M139 M142 M143 "
    "M144 M146 M148 M149 M152 M154 M155 M157 M158 M159 M160 M161 M162 M163 M166 M167 M168 M169 M170 M171 M172 M173 "
    "M174 M175 M176 M177 M178 M179 M180 M181 M182 M183 M184 M186 M187 M188 M189 M193 M194 M195 M197 M198 M199 M200 "
    "M201 M202 M203 M204 M205 M206 M207 M208 M209 M210 M211 M214 M216 M217 M218 M219 M222 M224 M225 M226 M227 M228 M229 M230 M231 "
    "M232 M234 M235 M236 M237 M238 M239 M240 M241 M242 M243 M244 M245 M246 M247 M249 M250 M251 M252 M253 M259 M270 "
    "M272 M273 M276 M277 M278 M279 M280 M288 M292 M293 M295 M297 M298 M299 M300 M301 M302 M303 M307 M308 M309 M310 "
    "M311 M312 M313 M314 M315 M318 M326 M327 M328 M329 M330 M333 M334 M335 M336 M337 M338 M340 M342 M343 M345 M347 "
    "M348 M349 M350 M351 M352 M353 M354 M356 M361 M362 M363 M364 M365 M366 M367 M368 M369 M372 M373 M374 M375 M377 M383 M384 "
    "M385 M386 M387 M388 M389 M404 "
    "S1 S2 S3 S4 S5 S6 S7 S8 S9 S10 S11 S12 S13 S15 S16 S17 S18 S19 S20 S21 S22 S23 S24 S28 S29 S33 S36 S41 S43 S44 "
    "S45 S49 S50 S51 S52 S53 S54 S55 S56 S57 S58";

// Placeholders the callers fill, in their order ("s" text, "d" number).
const std::map<std::string, std::string> kPlaceholders = {
    {"G10", "s"},   {"G25", "sd"},   {"G60", "dd"},    {"G61", "dd"},  {"G96", "s"},    {"G99", "d"},
    {"G101", "d"},  {"G106", "s"},   {"M3", "ss"},     {"M21", "d"},   {"M22", "d"},    {"M23", "d"},
    {"M24", "d"},   {"M48", "d"},    {"M68", "d"},     {"M89", "ss"},  {"M103", "d"},   {"M104", "d"},
    {"M110", "dd"}, {"M118", "ss"},  {"M127", "ds"},   {"M148", "ss"}, {"M171", "d"},   {"M176", "ds"},
    {"M178", "d"},  {"M180", "dds"}, {"M186", "dds"},  {"M193", "ss"}, {"M201", "s"},   {"M202", "sss"},
    {"M208", "d"},  {"M216", "ss"},  {"M218", "ss"},   {"M222", "ss"}, {"M229", "d"},   {"M230", "d"},
    {"M236", "d"},  {"M237", "s"},   {"M240", "d"},    {"M244", "d"},  {"M245", "d"},   {"M252", "d"},
    {"M276", "ds"}, {"M277", "d"},   {"M278", "dd"},   {"M279", "d"},  {"M288", "s"},   {"M301", "dd"},
    {"M307", "s"},  {"M308", "s"},   {"M309", "s"},    {"M315", "sd"}, {"M336", "ddd"}, {"M337", "sss"},
    {"M348", "s"},  {"M361", "d"},   {"M362", "dds"},  {"M363", "d"},  {"M364", "dd"},  {"M365", "ds"},
    {"M366", "ds"}, {"M367", "ds"},  {"M368", "dds"},  {"M377", "dd"}, {"S29", "d"},    {"S41", "d"},
    {"S43", "s"},   {"S50", "d"},    {"S8", "dd"},     {"S9", "ss"},   {"S10", "dd"},   {"S11", "dd"},
    {"S12", "d"},   {"M383", "dsd"}, {"M384", "ddss"}, {"M385", "ds"}, {"M386", "sd"},  {"M388", "s"},
    {"M404", "s"},
};

// Texts made of ";"-separated parts, with their part counts.
const std::map<std::string, int> kParts = {
    {"G70", 12}, {"G71", 12}, {"G72", 7},   {"G73", 7},  {"G149", 25}, {"S1", 8},   {"S2", 7},
    {"S3", 3},   {"S4", 3},   {"S5", 9},    {"S6", 7},   {"S7", 2},    {"S8", 6},   {"S9", 2},
    {"S10", 2},  {"S11", 2},  {"S12", 5},   {"S13", 11}, {"S28", 7},   {"S44", 2},  {"M29", 3},
    {"M198", 6}, {"M199", 6}, {"M210", 11}, {"M369", 3}, {"M384", 3},  {"M387", 9}, {"M400", 6},
};

// Reduces a text to its printf-style conversions in order: 's' for %s, 'd' for %d, %u, %i or %x,
// and nothing for "%%". Flags, width and precision may sit in between, so "Seite %d von %-3d, %5s"
// gives "dds". Because the order is kept, comparing two results catches swapped arguments as well
// as missing ones.
std::string placeholders(const std::string& text) {
    // The capture group holds the conversion letter; a '%' followed by any other letter, such as
    // "%f", does not match and is not counted.
    static const std::regex conv("%[-0]*[0-9]*(?:\\.[0-9]+)?([sduix%])");
    std::string out;
    for (std::sregex_iterator it(text.begin(), text.end(), conv), end; it != end; ++it) {
        char c = (*it)[1].str()[0];
        // "%%" matches with '%' as its letter and is passed over, so a literal percent sign adds
        // nothing.
        if (c != '%')
            out += (c == 's') ? 's' : 'd';
    }
    return out;
}

// Splits on '\n' only, so a file that ends with a line break yields a last, empty element. A
// failed open is recorded as a test failure naming the path, but the function still returns, and
// the later checks find no text in it.
std::vector<std::string> fileLines(const std::string& path) {
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    std::vector<std::string> lines;
    for (const QByteArray& l : f.readAll().split('\n'))
        lines.push_back(l.toStdString());
    return lines;
}

// Cuts kCited at each single space; the last id runs to the end of the string. For example "G2 G4"
// gives "G2" and "G4". A doubled or trailing space in kCited would yield an empty id, and that id
// would then fail as a missing text.
std::vector<std::string> citedIds() {
    std::vector<std::string> ids;
    std::string s = kCited;
    for (size_t p = 0, e; p < s.size(); p = e + 1) {
        e = s.find(' ', p);
        if (e == std::string::npos)
            e = s.size();
        ids.push_back(s.substr(p, e - p));
    }
    return ids;
}

// The parameter is a language code that is appended to "wavelo.x" to name the file, so "de" reads
// lang/wavelo.xde.
class LanguageFile : public ::testing::TestWithParam<const char*> {};

} // namespace

// Walks the file once. A line starting with '[' opens a section, named by the line without its
// first and last characters, and resets the expected key to 1. In a one-letter section every
// non-blank line must then begin with its running number before the first '=': the third text line
// in [G] must start "3=". A line with no '=' is compared whole.
TEST_P(LanguageFile, TextLinesCarryTheirOwnPosition) {
    std::string section;
    int expected = 0;
    std::set<std::string> sections;
    for (const std::string& line : fileLines(kLangDir + "/wavelo.x" + GetParam())) {
        if (!line.empty() && line[0] == '[') {
            section = line.substr(1, line.size() - 2);
            sections.insert(section);
            expected = 1;
            continue;
        }
        // Only one-letter sections are numbered; form sections such as TFMain hold unkeyed text.
        // Lines before the first header have an empty section name and are skipped. Blank lines do
        // not advance the count, so a blank line inside a numbered section makes every key after
        // it mismatch.
        if (section.size() != 1 || line.empty())
            continue;
        EXPECT_EQ(line.substr(0, line.find('=')), std::to_string(expected)) << section << " line '" << line << "'";
        ++expected;
    }
    // The five sections every shipped language must have, whatever its texts.
    for (const char* s : {"G", "M", "S", "TFMain", "TFConfig"})
        EXPECT_TRUE(sections.count(s)) << "section " << s << " missing";
}

// For each cited id the test checks five things. The text is not empty. Its conversion sequence
// matches the fallback language's. That sequence equals the one in kPlaceholders, or is empty for
// ids not listed there. Listed structured texts have the right part count. Formatting with no
// arguments shows "<?>" exactly when the text has conversions.
TEST_P(LanguageFile, CitedTextsAreThereWithTheirPlaceholdersAndParts) {
    TLanguage lang({kLangDir});
    // languageIndex turns the code into the number loadLanguage takes; the ASSERT ends this
    // language's run if its file does not load.
    ASSERT_TRUE(lang.loadLanguage(languageIndex(GetParam())));
    TLanguage english({kLangDir});
    ASSERT_TRUE(english.loadLanguage(kFallbackLanguage));
    for (const std::string& id : citedIds()) {
        std::string t = lang.textOf(id);
        EXPECT_FALSE(t.empty()) << id;
        // Comparing with the fallback file catches a translation that swapped argument order, such
        // as "ds" against "sd".
        EXPECT_EQ(placeholders(t), placeholders(english.textOf(id))) << id << ": '" << t << "'";
        auto want = kPlaceholders.find(id);
        // An id absent from kPlaceholders must have no conversions, so a stray "%d" in a plain
        // text fails here.
        EXPECT_EQ(placeholders(t), want == kPlaceholders.end() ? "" : want->second) << id << ": '" << t << "'";
        auto parts = kParts.find(id);
        if (parts != kParts.end()) {
            int n = 1;
            // Parts are counted as semicolons plus one on the raw text: "Jan;Feb;Mar" gives 3, and
            // an empty part as in "a;;b" still counts.
            for (char c : t)
                n += c == ';';
            EXPECT_EQ(n, parts->second) << id;
        }
        // Filled with no arguments at all, a text never crashes and marks what is missing.
        EXPECT_EQ(wavelo::formatText(t, {}).find("<?>") != std::string::npos, !placeholders(t).empty()) << id;
    }
}

// Reads the ActionList block of the TFMain form section and requires a non-empty caption for a
// fixed set of main-window commands.
TEST_P(LanguageFile, CommandCaptionsOfTheMainWindow) {
    TLanguage lang({kLangDir});
    ASSERT_TRUE(lang.loadLanguage(languageIndex(GetParam())));
    auto form = lang.formSection("TFMain");
    ASSERT_TRUE(form);
    const FormBlock* block = form->block("ActionList");
    ASSERT_TRUE(block);
    std::map<std::string, std::string> captions;
    for (const auto& a : parseActionTexts(block->lines))
        captions[a.name] = a.caption.value_or("");
    for (const char* name : {"ActEditConfig", "ActSetLanguage", "ActTerminate", "ActViewResult", "ActChronData",
                             "ActFsnVmType3", "ActSystemInfo", "ActImpLenexEntries"})
        EXPECT_FALSE(captions[name].empty()) << name;
    // Only the German file has an exact caption pinned.
    if (std::string(GetParam()) == "de") {
        EXPECT_EQ(captions["ActReorgAll"], "Daten komprimieren");
    }
}

// Every TEST_P above runs once per listed code; a shipped language file whose code is not listed
// here is not linted.
INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFile, ::testing::Values("de", "us", "fr", "it", "ch"));
