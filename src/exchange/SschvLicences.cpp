/*
 * Reads the federation's club and licence exports, either a zip with one .txt or the text itself,
 * into a table keyed by upper-cased header names, and writes them into the base database's club,
 * address and swimmer tables. readSschvExport unpacks and checks the columns, and
 * readSschvTextTable decodes UTF-8 or Windows-1252 and splits lines at ';'. importSschvLicences
 * runs, inside one transaction, an optional removal of all swimmers, then clubs, then licences
 * through Importer, which counts new, updated and ignored rows and can be stopped through the
 * progress callback. The three cursors are refreshed afterwards whether the transaction committed
 * or not.
 */
#include "exchange/SschvLicences.h"

#include "core/values/Nations.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "exchange/CodePages.h"
#include "exchange/ContactFields.h"
#include "exchange/SafeZip.h"
#include "store/data/DmoBase.h"
#include "store/engine/Database.h"
#include "store/engine/Table.h"
#include "store/lifecycle/MeetStore.h"

#include <QDate>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>

namespace wavelo::exchange {

namespace {

// The exports are a few megabytes; a text that unpacks to far more is not one of them.
constexpr std::uint64_t kExportCap = 64ull * 1024 * 1024;

// Only the decoder's error flag matters; the decoded text is discarded.
bool isUtf8(const std::string& s) {
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString text = dec.decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
    return !dec.hasError();
}

// Strips spaces, tabs and NUL bytes at both ends only: " \tA B\t" becomes "A B".
std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\0'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\0'))
        --e;
    return s.substr(b, e - b);
}

// Compares byte by byte with ASCII case folding; bytes outside ASCII must match exactly.
bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// One line into fields at ';'. A field that begins with '"' runs to the closing quote ("" inside
// is one quote); false when the quote is not closed.
bool splitLine(const std::string& line, std::vector<std::string>& fields) {
    fields.clear();
    std::size_t i = 0;
    for (;;) {
        std::string field;
        // Leading spaces are skipped only to detect a quote; an unquoted field is taken from `i`
        // and trimmed.
        std::size_t start = i;
        while (start < line.size() && line[start] == ' ')
            ++start;
        if (start < line.size() && line[start] == '"') {
            std::size_t j = start + 1;
            bool closed = false;
            while (j < line.size()) {
                if (line[j] == '"') {
                    if (j + 1 < line.size() && line[j + 1] == '"') {
                        field += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                field += line[j++];
            }
            if (!closed)
                return false;
            // Text between the closing quote and the next ';' is dropped: `"a""b" x;c` gives `a"b`
            // and `c`.
            const std::size_t semi = line.find(';', j);
            fields.push_back(field);
            if (semi == std::string::npos)
                return true;
            i = semi + 1;
            continue;
        }
        const std::size_t semi = line.find(';', i);
        // The last field runs to the line's end, so "a;b;" yields a third, empty field.
        fields.push_back(trimmed(line.substr(i, semi == std::string::npos ? std::string::npos : semi - i)));
        if (semi == std::string::npos)
            return true;
        i = semi + 1;
    }
}

// Upper-cases, then splits at every '.', keeping empty parts: ".x" gives "" and "X".
std::vector<std::string> dottedParts(const std::string& key) {
    std::vector<std::string> parts;
    const std::string up = core::toUpperUtf8(key);
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = up.find('.', start);
        parts.push_back(up.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

// A part past the end reads as empty, so a short key yields an empty code.
std::string part(const std::vector<std::string>& parts, std::size_t n) { return n < parts.size() ? parts[n] : ""; }

// Reads a fixed-width number, or -1 when the text is too short or holds a non-digit: "12.03.2025"
// gives 2025 at 6 with length 4 and 3 at 3 with length 2.
int digits(const std::string& text, std::size_t at, std::size_t len) {
    if (text.size() < at + len)
        return -1;
    int v = 0;
    for (std::size_t i = at; i < at + len; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // replaced again.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "Zürich" has 7 bytes and 6
// characters.
std::size_t charCount(const std::string& s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Keeps the cause's text id and places the error at the row's line in the file.
Error lineError(const SschvTextTable& t, std::size_t row, const std::string& what, const Error& cause) {
    return Error{what + ": " + cause.message, t.fileName + ", line " + std::to_string(t.lines[row]), cause.textId};
}

// Holds references to the store, options and report, which must outlive it.
class Importer {
public:
    Importer(store::MeetStore& store, const SschvLicenceImportOptions& o, SschvLicenceImportReport& r)
        : m_store(store), m_o(o), m_report(r) {}

    Status clubs(const SschvTextTable& t);
    Status licences(const SschvTextTable& t);
    Status clearSwimmers();

private:
    // Without a callback the import goes on; a callback returning false stops it.
    bool status(const std::string& text) { return !m_o.progress || m_o.progress(text); }
    // The data stay as they were because a failing step keeps importSschvLicences from committing.
    Status stopped() { return makeError("The import was stopped; the base data are as they were."); }

    store::MeetStore& m_store;
    const SschvLicenceImportOptions& m_o;
    SschvLicenceImportReport& m_report;
};

Status Importer::clearSwimmers() {
    store::Database& base = *m_store.base().dbStamm();
    // Counted before the delete so the report can give the number removed.
    auto n = base.recordCount("schwimmer");
    if (!n)
        return n.error();
    if (auto st = base.exec("DELETE FROM schwimmer"); !st)
        return st;
    m_report.swimmersRemoved = static_cast<int>(*n);
    return {};
}

Status Importer::clubs(const SschvTextTable& t) {
    if (!status("SSCHV Daten: VEREINE"))
        return stopped();
    // A club counts as Swiss only when the second dotted part of VEREIN is one of the SUI region
    // keys.
    const auto& regions = core::Nations::instance().regions("SUI");
    store::Table& klub = m_store.base().tblKlub();
    store::Table& adr = m_store.base().tblAdr();
    int done = 0;
    for (std::size_t row = 0; row < t.rows.size(); ++row) {
        const auto parts = dottedParts(t.value(row, "VEREIN"));
        const std::string region = part(parts, 1), state = part(parts, 2), code = part(parts, 3);
        const bool swiss =
            std::any_of(regions.begin(), regions.end(), [&](const auto& r) { return r.first == region; });
        if (!swiss || t.value(row, "SPORT_SWISS_SW") != "1" || code.empty()) {
            ++m_report.clubsIgnored;
            continue;
        }
        const std::string where = "club " + code;
        // The limit is in characters, not bytes.
        if (charCount(code) > 6) {
            m_report.warnings.push_back(t.fileName + ", line " + std::to_string(t.lines[row]) + ": club code " + code +
                                        " is longer than 6 characters; line ignored");
            ++m_report.clubsIgnored;
            continue;
        }
        const bool known = klub.locate("KlubAbk", {store::Value(code)}, true);
        if (auto st = known ? klub.edit() : klub.insert(); !st)
            return lineError(t, row, where, st.error());
        // The key is written only for a new record; a known club keeps its own.
        if (!known)
            klub.setString("KlubAbk", code);
        const std::string name = t.value(row, "VEREINSNAME");
        const std::string shortName = sschvShortClubName(name);
        klub.setString("Name60", cutChars(name, 60));
        klub.setString("Name30", shortName);
        klub.setString("Region", region);
        klub.setString("Nation", "SUI");
        // A new club has started its official address with it; a known one edits its own or
        // starts one. The club's post applies the address.
        if (known) {
            // A known club whose MainAdr is empty or points to no address gets a new address, and
            // its id goes into MainAdr.
            const bool found = !klub.isNull("MainAdr") && adr.locate("AD-ID", {klub.value("MainAdr")});
            if (auto st = found ? adr.edit() : adr.insert(); !st) {
                klub.cancel();
                return lineError(t, row, where, st.error());
            }
            if (!found)
                klub.setValue("MainAdr", adr.value("AD-ID"));
        }
        const std::string postBox = t.value(row, "POSTFACH");
        // A post-box address is the club's: its short name above the box.
        adr.setString("Name", cutChars(postBox.empty() ? t.value(row, "STRASSE2") : shortName, 40));
        adr.setString("Strasse", cutChars(postBox.empty() ? t.value(row, "STRASSE") : postBox, 40));
        const std::string country = t.value(row, "LAND"), plz = t.value(row, "PLZ");
        // LAND "CH" with PLZ "8000" gives "CH-8000", cut to 15 characters.
        adr.setString("PLZ", cutChars(country.empty() ? plz : country + "-" + plz, 15));
        adr.setString("State", cutChars(state, 4));
        adr.setString("Ort", cutChars(t.value(row, "ORT"), 30));
        adr.setString("TelefonP", cutChars(t.value(row, "TELEFON"), 20));
        adr.setString("TelefonG", cutChars(t.value(row, "AUSWEICHTEL"), 20));
        adr.setString("Telefax", cutChars(t.value(row, "TELEFAX"), 20));
        adr.setString("E-Mail", cutChars(t.value(row, "EMAIL"), 60));
        if (known)
            if (auto st = adr.post(); !st) {
                adr.cancel();
                klub.cancel();
                return lineError(t, row, where, st.error());
            }
        if (auto st = klub.post(); !st) {
            klub.cancel();
            return lineError(t, row, where, st.error());
        }
        ++(known ? m_report.clubsUpdated : m_report.clubsNew);
        // Progress is reported and the stop request checked every 5 clubs.
        if (++done % 5 == 0 && !status(core::textFmt("G99", done)))
            return stopped();
    }
    return {};
}

Status Importer::licences(const SschvTextTable& t) {
    if (!status("SSCHV Daten: LIZENZEN"))
        return stopped();
    // A year from the options wins, which lets the licence year cut be fixed.
    const int year = m_o.currentYear > 0 ? m_o.currentYear : QDate::currentDate().year();
    store::Table& sw = m_store.base().tblOrgSwim();
    // The register's windows share the cursor: they get their order back.
    const std::string order = sw.activeIndex().name;
    // Switched so findKey below searches by licence number.
    if (auto st = sw.setIndex("Lizenzen"); !st)
        return st;
    // The destructor restores the former index on every return, including errors and stops.
    struct Restore {
        store::Table& t;
        std::string name;
        ~Restore() { (void)t.setIndex(name); }
    } restore{sw, order};
    int done = 0;
    for (std::size_t row = 0; row < t.rows.size(); ++row) {
        const std::string licence = t.value(row, "LIZENZNR");
        // Characters 6 to 9 of SW_LIZDATUM give the year; a missing or malformed date gives 0 and
        // is always older: "01.09.2024" with year 2025 is ignored.
        const int licenceYear = std::max(0, digits(t.value(row, "SW_LIZDATUM"), 6, 4));
        if (licence.empty() || licenceYear < year) {
            ++m_report.swimmersIgnored;
            continue;
        }
        if (charCount(licence) > 15) {
            m_report.warnings.push_back(t.fileName + ", line " + std::to_string(t.lines[row]) + ": licence " + licence +
                                        " is longer than 15 characters; line ignored");
            ++m_report.swimmersIgnored;
            continue;
        }
        const std::string where = "licence " + licence;
        // A licence found on the Lizenzen index is updated, anything else inserted.
        const bool known = sw.findKey({store::Value(licence)});
        if (auto st = known ? sw.edit() : sw.insert(); !st)
            return lineError(t, row, where, st.error());
        if (!known) {
            sw.setString("LizNum", licence);
            sw.setBool("IstStaffel", false);
        }
        sw.setString("Name", cutChars(t.value(row, "NACHNAME"), 60));
        sw.setString("Vorname", cutChars(t.value(row, "VORNAME"), 30));
        // Only "m" or "M" gives 0; any other value, empty included, gives 1.
        sw.setInt("Geschlecht", equalsNoCase(t.value(row, "GESCHLECHT"), "m") ? 0 : 1);
        const std::string birth = t.value(row, "GEBURTSDATUM");
        // Day, month and year are read at positions 0, 3 and 6; missing parts become 1, 1 and
        // 1950, so an empty birth date stores 1950-01-01 with no warning, while "31.02.2001" is
        // invalid and warned about.
        const int d = digits(birth, 0, 2), m = digits(birth, 3, 2), y = digits(birth, 6, 4);
        const QDate date(y < 0 ? 1950 : y, m < 0 ? 1 : m, d < 0 ? 1 : d);
        if (!date.isValid())
            m_report.warnings.push_back(t.fileName + ", line " + std::to_string(t.lines[row]) + ": birth date \"" +
                                        birth + "\" is no date; stored without one");
        sw.setDate("Birthdate", date);
        sw.setString("Nation", cutChars(core::toUpperUtf8(t.value(row, "NATION")), 3));
        // The club code is the fourth dotted part of VEREIN, as in the club import.
        sw.setString("KlubAbk", cutChars(part(dottedParts(t.value(row, "VEREIN")), 3), 6));
        if (auto st = sw.post(); !st) {
            sw.cancel();
            return lineError(t, row, where, st.error());
        }
        ++(known ? m_report.swimmersUpdated : m_report.swimmersNew);
        // Progress is reported and the stop request checked every 25 swimmers.
        if (++done % 25 == 0 && !status(core::textFmt("G99", done)))
            return stopped();
    }
    return {};
}

} // namespace

// Header names are stored upper-cased, so callers pass upper-case names.
bool SschvTextTable::hasColumn(const std::string& column) const {
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

// An unknown column or row gives an empty value, as does a field beyond the row's end; values come
// back trimmed.
std::string SschvTextTable::value(std::size_t row, const std::string& column) const {
    const auto it = std::find(columns.begin(), columns.end(), column);
    if (it == columns.end() || row >= rows.size())
        return {};
    const auto col = static_cast<std::size_t>(it - columns.begin());
    return col < rows[row].size() ? trimmed(rows[row][col]) : std::string();
}

Outcome<SschvTextTable> readSschvTextTable(const std::string& bytes, const std::string& fileName) {
    std::string text = bytes;
    // A UTF-8 byte order mark is removed before the encoding test.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    if (!isUtf8(text)) {
        auto decoded = decodeCodePage(text, "CP1252");
        if (!decoded)
            return makeError("the file is neither UTF-8 nor Windows-1252 text", fileName);
        text = std::move(*decoded);
    }
    SschvTextTable t;
    t.fileName = fileName;
    std::vector<std::string> fields;
    std::size_t start = 0;
    int lineNo = 0;
    // Blank lines still count toward lineNo, so the numbers in t.lines and in errors match the
    // file's lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (trimmed(line).empty())
            continue;
        if (!splitLine(line, fields))
            return makeError("a quote is not closed", fileName + ", line " + std::to_string(lineNo));
        // The first non-blank line is the header; every later one is a row.
        if (t.columns.empty()) {
            for (auto& f : fields)
                t.columns.push_back(core::toUpperUtf8(trimmed(f)));
            // A ';' at the end of the line names no column.
            while (!t.columns.empty() && t.columns.back().empty())
                t.columns.pop_back();
            if (t.columns.empty())
                return makeError("the first line names no columns", fileName + ", line " + std::to_string(lineNo));
            continue;
        }
        // Too few fields are an error; extra ones must be blank and are then cut off to the
        // header's width.
        if (fields.size() < t.columns.size())
            return makeError(std::to_string(fields.size()) + " fields, the first line names " +
                                 std::to_string(t.columns.size()) + " columns",
                             fileName + ", line " + std::to_string(lineNo));
        // Fields past the header's (a ';' at the end of every line) must be empty.
        for (std::size_t i = t.columns.size(); i < fields.size(); ++i)
            if (!trimmed(fields[i]).empty())
                return makeError(std::to_string(fields.size()) + " fields, the first line names " +
                                     std::to_string(t.columns.size()) + " columns",
                                 fileName + ", line " + std::to_string(lineNo));
        fields.resize(t.columns.size());
        t.rows.push_back(fields);
        t.lines.push_back(lineNo);
    }
    // Only blank lines, or no bytes at all, leave no header.
    if (t.columns.empty())
        return makeError("the file is empty", fileName);
    return t;
}

// Any kind other than Clubs gets the licence list.
const std::vector<std::string>& sschvRequiredColumns(SschvTableKind kind) {
    static const std::vector<std::string> clubs = {
        "VEREIN", "SPORT_SWISS_SW", "VEREINSNAME", "POSTFACH", "STRASSE", "STRASSE2", "LAND", "PLZ",
        "ORT",    "TELEFON",        "AUSWEICHTEL", "TELEFAX",  "EMAIL"};
    static const std::vector<std::string> licences = {"LIZENZNR",   "SW_LIZDATUM",  "NACHNAME", "VORNAME",
                                                      "GESCHLECHT", "GEBURTSDATUM", "NATION",   "VEREIN"};
    return kind == SschvTableKind::Clubs ? clubs : licences;
}

Outcome<SschvTextTable> readSschvExport(const std::string& bytes, const std::string& fileName, SschvTableKind& kind) {
    std::string text;
    std::string name = fileName;
    // A "PK" start is taken as a zip archive.
    if (bytes.rfind("PK", 0) == 0) {
        auto zip = SafeZip::open(bytes);
        if (!zip)
            return Error{zip.error().message, fileName, {}};
        const auto txt = zip->entriesWithSuffix(".txt");
        // Exactly one .txt entry is accepted, read with the 64 MiB cap.
        if (txt.size() != 1)
            return makeError(txt.empty() ? "the archive holds no .txt file"
                                         : "the archive holds " + std::to_string(txt.size()) +
                                               " .txt files; one export is expected",
                             fileName);
        auto data = zip->read(txt[0].name, kExportCap);
        if (!data)
            return Error{data.error().message, fileName, {}};
        text = std::move(*data);
        // Messages name both the archive and the entry.
        name = fileName + ": " + txt[0].name;
    } else {
        text = bytes;
    }
    auto table = readSschvTextTable(text, name);
    if (!table)
        return table.error();
    // `kind` is written before the checks below, so it is set even when an error is returned;
    // LIZENZNR wins when both columns exist.
    kind = table->hasColumn("LIZENZNR") ? SschvTableKind::Licences : SschvTableKind::Clubs;
    if (!table->hasColumn("LIZENZNR") && !table->hasColumn("VEREINSNAME"))
        return makeError("neither the club export (no column VEREINSNAME) nor the licence export (no column LIZENZNR)",
                         name);
    for (const auto& c : sschvRequiredColumns(kind))
        if (!table->hasColumn(c))
            return makeError("the column " + c + " is missing", name);
    return table;
}

// Names up to 30 characters stay as they are; longer ones get the common prefixes shortened, then
// are cut to 30 characters.
std::string sschvShortClubName(const std::string& name) {
    if (charCount(name) <= 30)
        return name;
    std::string s = name;
    replaceAll(s, "Schwimmclub", "SC");
    replaceAll(s, "Schwimmklub", "SC");
    replaceAll(s, "Schwimmverein", "SV");
    replaceAll(s, "Schwimmteam", "ST");
    replaceAll(s, "Club de Natation", "CN");
    replaceAll(s, "Cercle des Nageurs", "CN");
    return cutChars(s, 30);
}

Outcome<SschvLicenceImportReport> importSschvLicences(store::MeetStore& store, const SschvTextTable* clubs,
                                                      const SschvTextTable* licences,
                                                      const SschvLicenceImportOptions& options) {
    store::Database* base = store.base().dbStamm();
    if (!base)
        return makeError("the base database is not open");
    SschvLicenceImportReport report;
    Status result;
    {
        // All steps share this transaction; each runs only while the previous ones succeeded, and
        // commit is tried only when every step did.
        store::Transaction tx(*base);
        if (!tx.status())
            return tx.status().error();
        Importer im(store, options, report);
        // Removal runs first, so the licences that follow are inserted into an empty swimmer
        // table.
        if (options.clearSwimmers)
            result = im.clearSwimmers();
        if (result && clubs)
            result = im.clubs(*clubs);
        if (result && licences)
            result = im.licences(*licences);
        if (result)
            result = tx.commit();
    }
    // The cursors read again what the transaction left, kept or rolled back.
    store.base().tblKlub().refresh();
    store.base().tblAdr().refresh();
    store.base().tblOrgSwim().refresh();
    if (!result)
        return result.error();
    return report;
}

} // namespace wavelo::exchange
