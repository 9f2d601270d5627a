/*
 * Reads DSV swim-meet list files into a flat list of named elements with fields split at ";", and
 * writes such files. Loading clears the reader, takes the first .dsv* entry when the file is a zip
 * archive, strips a byte-order mark and trailing end-of-file marks, decodes the bytes to UTF-8 and
 * removes comments. It then splits the text with the format 4 reader or the one-element-per-line
 * reader, and finish() sets the list type and format, checks for DATEIENDE and collects session
 * dates. Errors and warnings are kept as texts prefixed with the file name and line, and a load
 * succeeds only when no error was added. The dsv helpers read and write times and dates; the
 * writer collects lines and saves them whole.
 */
#include "exchange/DsvReader.h"

#include "core/values/Texts.h"
#include "exchange/CodePages.h"
#include "exchange/SafeZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace wavelo::exchange {

namespace {

// field() hands out a reference, so an index out of range needs an empty string that outlives the
// call.
const std::string kEmpty;

// The elements of format 4, in the order its reader has always split them.
const char* const kFormat4Names[] = {"DATEIENDE",
                                     "FORMAT",
                                     "VERANSTALTUNG",
                                     "ABSCHNITT",
                                     "WETTKAMPF",
                                     "VEREINSMELDELISTE",
                                     "VEREIN",
                                     "VEREINSBEZEICHNUNG",
                                     "LSV",
                                     "NATION",
                                     "ANSPRECHPARTNER",
                                     "PNMELDUNG",
                                     "STMELDUNG",
                                     "STARTS",
                                     "PNERGEBNIS",
                                     "STERGEBNIS",
                                     "WK",
                                     "DSBEM",
                                     "VEREINSERGEBNISLISTE",
                                     "WETTKAMPFERGEBNISLISTE"};

// The elements of formats 6 to 8 of every list type.
const std::set<std::string>& modernNames() {
    // Built once on first use. readElements consults it for every line, both to see where an
    // element starts and to decide which elements are kept.
    static const std::set<std::string> names = {"FORMAT",
                                                "ERZEUGER",
                                                "VERANSTALTUNG",
                                                "VERANSTALTUNGSORT",
                                                "AUSSCHREIBUNGIMNETZ",
                                                "VERANSTALTER",
                                                "AUSRICHTER",
                                                "MELDEADRESSE",
                                                "MELDESCHLUSS",
                                                "BANKVERBINDUNG",
                                                "BESONDERES",
                                                "NACHWEIS",
                                                "ABSCHNITT",
                                                "WETTKAMPF",
                                                "WERTUNG",
                                                "PFLICHTZEIT",
                                                "MELDEGELD",
                                                "DATEIENDE",
                                                "VEREIN",
                                                "ANSPRECHPARTNER",
                                                "KARIMELDUNG",
                                                "KARIABSCHNITT",
                                                "TRAINER",
                                                "PNMELDUNG",
                                                "HANDICAP",
                                                "STARTPN",
                                                "STMELDUNG",
                                                "STARTST",
                                                "STAFFELPERSON",
                                                "KAMPFGERICHT",
                                                "PERSON",
                                                "PERSONENERGEBNIS",
                                                "PNZWISCHENZEIT",
                                                "PNREAKTION",
                                                "STAFFEL",
                                                "STAFFELERGEBNIS",
                                                "STZWISCHENZEIT",
                                                "STABLOESE",
                                                "PNERGEBNIS",
                                                "STERGEBNIS"};
    return names;
}

// Elements that only format 4 has: met in a newer file they mean two formats were mixed.
bool format4Only(const std::string& name) {
    // readElements treats these names as element starts too, so a format 4 element in a newer file
    // becomes an error instead of text joined to the element before it.
    return name == "STARTS" || name == "WK" || name == "DSBEM" || name == "VEREINSBEZEICHNUNG" || name == "LSV" ||
           name == "NATION" || name == "VEREINSMELDELISTE" || name == "VEREINSERGEBNISLISTE" ||
           name == "WETTKAMPFERGEBNISLISTE";
}

// The cast to unsigned char keeps bytes above 127 valid arguments for std::toupper; names are
// compared only after this, so lookups ignore case.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Only blanks, tabs and line-break characters are trimmed; an all-whitespace input gives an empty
// string.
std::string trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// Compares byte by byte in upper case, so "wk:" matches the prefix "WK:"; an input shorter than
// the prefix never matches.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Decodes the whole input only to read the decoder's error flag; an empty input counts as valid.
bool validUtf8(std::string_view s) {
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString text = dec.decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
    return !dec.hasError();
}

bool hasMultibyteUtf8(std::string_view s) {
    // Looks for a UTF-8 lead byte directly followed by a continuation byte, which marks a file as
    // UTF-8 even when some of its lines are not.
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]), n = static_cast<unsigned char>(s[i + 1]);
        if (c >= 0xC2 && c <= 0xF4 && (n & 0xC0) == 0x80)
            return true;
    }
    return false;
}

// Fields of the text after "NAME:": each ended by ";" (text after the last ";" is a field too).
std::vector<std::string> splitFields(std::string_view value) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Fields between separators are kept even when empty, while empty text after the last ";" is
    // dropped: "A;;B;" gives "A", "", "B", and "" gives no field at all.
    while (start <= value.size()) {
        const auto semi = value.find(';', start);
        if (semi == std::string_view::npos) {
            std::string rest = trimmed(value.substr(start));
            if (!rest.empty())
                out.push_back(std::move(rest));
            break;
        }
        out.push_back(trimmed(value.substr(start, semi - start)));
        start = semi + 1;
    }
    return out;
}

// The element name at the start of `line` (letters and digits before a colon, upper case as
// written), or empty.
std::string elementNameOf(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    const std::size_t start = i;
    // The first character must be an upper-case letter and digits may follow, so "ABC1: x" gives
    // "ABC1", while "format:" and "1A:" give empty.
    while (i < line.size() && ((line[i] >= 'A' && line[i] <= 'Z') || (i > start && line[i] >= '0' && line[i] <= '9')))
        ++i;
    // The name must be followed directly by ":"; "ABC :" or a line that ends after the name gives
    // empty.
    if (i == start || i >= line.size() || line[i] != ':')
        return {};
    return std::string(line.substr(start, i - start));
}

// Removes "(* ... *)" comments, keeping the line breaks inside them so that lines keep their
// numbers; an unterminated comment removes the rest of the text.
std::string withoutComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Example: "a(*x\ny*)b" becomes "a\nb", so "b" stays on the second line just as in the
        // file.
        if (text.compare(i, 2, "(*") == 0) {
            const auto end = text.find("*)", i + 2);
            const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
            out.append(static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                                                           text.begin() + static_cast<std::ptrdiff_t>(stop), '\n')),
                       '\n');
            i = stop;
            continue;
        }
        out += text[i++];
    }
    return out;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The loop runs while start equals the size as well, so a trailing "\n" yields a last empty
    // line and an empty text yields one empty line; "a\r\nb" gives "a" and "b".
    while (start <= text.size()) {
        auto nl = text.find('\n', start);
        if (nl == std::string::npos)
            nl = text.size();
        std::string l = text.substr(start, nl - start);
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        lines.push_back(std::move(l));
        start = nl + 1;
    }
    return lines;
}

} // namespace

// finish() matches the FORMAT list-type field against these names in upper case, so the case
// written in the file does not matter.
const char* dsvListName(DsvListType t) {
    switch (t) {
    case DsvListType::ClubEntries: return "Vereinsmeldeliste";
    case DsvListType::ClubResults: return "Vereinsergebnisliste";
    case DsvListType::MeetResults: return "Wettkampfergebnisliste";
    case DsvListType::Definitions: return "Wettkampfdefinitionsliste";
    default: return "";
    }
}

const std::string& DsvElement::field(std::size_t i) const {
    // Fields are numbered from 1; index 0 or one past the last field gives the shared empty
    // string.
    return i >= 1 && i <= fields.size() ? fields[i - 1] : kEmpty;
}

// Every load starts here, so nothing from a previous file (elements, dates, messages, the
// early-end flag) carries over.
void TVelDsvReader::clear() {
    m_fileName.clear();
    m_formatValue.clear();
    m_encoding.clear();
    m_listType = DsvListType::Unknown;
    m_format = 0;
    m_elements.clear();
    m_sessionDates.clear();
    m_firstDate = m_lastDate = QDate();
    m_lastFound = 0;
    m_lastLine = 0;
    m_endsEarly = false;
    m_errors.clear();
    m_warnings.clear();
}

void TVelDsvReader::addWarning(int line, const std::string& text) {
    m_warnings.push_back(m_fileName + (line > 0 ? ", line " + std::to_string(line) : std::string()) + ": " + text);
}

// Only elements whose names are listed survive, keeping their order.
void TVelDsvReader::keepOnly(const std::vector<std::string_view>& names) {
    std::vector<DsvElement> kept;
    for (auto& e : m_elements)
        if (std::find(names.begin(), names.end(), e.name) != names.end())
            kept.push_back(std::move(e));
    m_elements = std::move(kept);
    // Indices of the remaining elements have shifted, so the last-found index is set back to the
    // start.
    m_lastFound = 0;
}

void TVelDsvReader::addError(int line, const std::string& text) {
    m_errors.push_back(m_fileName + (line > 0 ? ", line " + std::to_string(line) : std::string()) + ": " + text);
}

bool TVelDsvReader::loadFromFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        // Clears first and sets the name before adding the error, since addError prefixes each
        // message with m_fileName.
        clear();
        m_fileName = QFileInfo(f).fileName().toStdString();
        addError(0, "the file can not be opened");
        return false;
    }
    const QByteArray data = f.readAll();
    return loadFromBytes(std::string(data.constData(), static_cast<std::size_t>(data.size())), path);
}

bool TVelDsvReader::loadFromBytes(std::string bytes, const std::string& fileName) {
    clear();
    m_fileName = QFileInfo(QString::fromStdString(fileName)).fileName().toStdString();
    // The suffix is compared in upper case, so ".zip" and ".ZIP" are both opened as archives.
    if (upper(QFileInfo(QString::fromStdString(fileName)).suffix().toStdString()) == "ZIP") {
        auto zip = SafeZip::open(std::move(bytes));
        if (!zip) {
            addError(0, zip.error().message);
            return false;
        }
        std::string inner;
        for (const auto& e : zip->entries())
            if (upper(QFileInfo(QString::fromStdString(e.name)).suffix().toStdString()).rfind("DSV", 0) == 0) {
                inner = e.name;
                break;
            }
        if (inner.empty()) {
            addError(0, "the archive holds no .dsv file");
            return false;
        }
        auto data = zip->read(inner);
        if (!data) {
            addError(0, data.error().message);
            return false;
        }
        bytes = std::move(data.value());
        // Messages then name the entry inside the archive, as "meet.zip/meet.dsv7".
        m_fileName += "/" + inner;
    }
    // A UTF-8 byte-order mark would otherwise stick to the first element name and hide FORMAT.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    // The end-of-file mark of old DOS editors after the last line is no text of the file.
    if (const auto last = bytes.find_last_not_of("\x1a \t\r\n"); last != std::string::npos)
        bytes.erase(last + 1);
    // Comments are removed after decoding so that "(*" and "*)" are found in the decoded text; the
    // line breaks they hold are kept.
    const std::string text = withoutComments(decode(bytes));
    // Format 4 begins with its list-type line; the newer formats with FORMAT.
    std::string first;
    const auto lines = splitLines(text);
    // m_lastLine ends as the number of the last non-blank line; finish() uses it to place the
    // message about a missing DATEIENDE.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (const std::string t = trimmed(lines[i]); !t.empty()) {
            if (first.empty())
                first = upper(t);
            m_lastLine = static_cast<int>(i + 1);
        }
    // Only the first non-blank line decides the reader: a format 4 list-type name there selects
    // readFormat4, anything else goes to readElements.
    if (first.rfind("VEREINSMELDELISTE", 0) == 0 || first.rfind("VEREINSERGEBNISLISTE", 0) == 0 ||
        first.rfind("WETTKAMPFERGEBNISLISTE", 0) == 0)
        readFormat4(text);
    else
        readElements(text);
    finish();
    // Warnings do not make the load fail; only errors do.
    return m_errors.empty();
}

// UTF-8 when the bytes are; otherwise the OEM code page when its umlauts appear and the ANSI ones
// do not, else the ANSI code page. A file that is UTF-8 in parts keeps only its UTF-8 lines.
std::string TVelDsvReader::decode(const std::string& bytes) {
    // Text that is valid UTF-8 throughout is returned unchanged.
    if (validUtf8(bytes)) {
        m_encoding = "UTF-8";
        return bytes;
    }
    if (hasMultibyteUtf8(bytes)) {
        m_encoding = "UTF-8";
        std::string out;
        int lineNo = 0;
        // Each rejected line still gets its "\n", so the lines after it keep the numbers they have
        // in the file.
        for (auto& l : splitLines(bytes)) {
            ++lineNo;
            if (validUtf8(l)) {
                out += l;
            } else {
                const std::string name = elementNameOf(l);
                addWarning(lineNo, (name.empty() ? std::string("text") : "element " + name) +
                                       " holds bytes that are not UTF-8; the line was left out");
            }
            out += '\n';
        }
        return out;
    }
    const auto has = [&](std::initializer_list<unsigned char> set) {
        return std::any_of(bytes.begin(), bytes.end(), [&](char c) {
            return std::find(set.begin(), set.end(), static_cast<unsigned char>(c)) != set.end();
        });
    };
    // The OEM page is chosen only when a byte of the first set occurs and no byte of the second
    // set occurs anywhere in the file.
    const bool oem = has({0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A}) && !has({0xE4, 0xF6, 0xFC, 0xC4, 0xD6, 0xDC, 0xDF});
    if (oem)
        if (auto t = decodeCodePage(bytes, "CP850")) {
            m_encoding = "CP850";
            return *t;
        }
    // Also reached when the OEM decoding fails.
    if (auto t = decodeCodePage(bytes, "WINDOWS-1252")) {
        m_encoding = "WINDOWS-1252";
        return *t;
    }
    // Last resort when no code-page decoding succeeds; Latin-1 maps every byte, so this step
    // cannot fail.
    m_encoding = "ISO-8859-1";
    QStringDecoder dec(QStringDecoder::Latin1);
    const QString t = dec(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return t.toStdString();
}

// Format 4: the whole text is one run of elements; a line break goes before every element name,
// except that result lines after the first "WK:" that follows "VEREINSBEZEICHNUNG:" keep their
// lines (meet result lists write one result per line without a name).
void TVelDsvReader::readFormat4(const std::string& text) {
    // Double quotes are dropped everywhere before splitting, so quoted values lose their quotes.
    std::string noQuotes;
    noQuotes.reserve(text.size());
    for (char c : text)
        if (c != '"')
            noQuotes += c;
    auto lines = splitLines(noQuotes);
    // DATEIENDE carries no colon here, so it would be joined to the element before it; it is taken
    // off the end of the text first (also when written at the end of the last line).
    int endLine = 0;
    // Only the last non-blank line is inspected: the loop breaks after it whether or not DATEIENDE
    // is found there.
    for (std::size_t k = lines.size(); k-- > 0;) {
        std::string t = trimmed(lines[k]);
        if (t.empty())
            continue;
        while (!t.empty() && (t.back() == ';' || t.back() == ':'))
            t.pop_back();
        const std::string up = upper(t);
        const std::size_t n = std::string_view("DATEIENDE").size();
        // DATEIENDE must stand alone or follow a non-letter, so "X;DATEIENDE;" has it taken off,
        // leaving "X;", while "XDATEIENDE" is left alone.
        if (up.size() >= n && up.compare(up.size() - n, n, "DATEIENDE") == 0 &&
            (up.size() == n || !std::isalpha(static_cast<unsigned char>(up[up.size() - n - 1])))) {
            lines[k] = t.substr(0, t.size() - n);
            endLine = static_cast<int>(k + 1);
        }
        break;
    }
    // Joined text with the offset at which each file line's part begins (a byte belongs to the last
    // part that begins at or before it; the blank joining two lines to the later one).
    std::string joined;
    // Pairs of (offset in joined, file line number) in rising offset order, which lineAt's binary
    // search needs.
    std::vector<std::pair<std::size_t, int>> lineStarts;
    std::size_t i = 0;
    bool sawClubName = false;
    for (; i < lines.size(); ++i) {
        const std::string t = trimmed(lines[i]);
        // The loop stops at that WK: line, leaving i there so that the loop after the splitting
        // keeps this line and all later ones as pieces of their own.
        if (sawClubName && startsWithNoCase(t, "WK:"))
            break;
        if (startsWithNoCase(t, "VEREINSBEZEICHNUNG:"))
            sawClubName = true;
        if (t.empty())
            continue;
        lineStarts.emplace_back(joined.size(), static_cast<int>(i + 1));
        if (!joined.empty())
            joined += ' ';
        joined += t;
    }
    const auto lineAt = [&](std::size_t offset) {
        auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset,
                                   [](std::size_t o, const auto& start) { return o < start.first; });
        return it == lineStarts.begin() ? 0 : std::prev(it)->second;
    };
    // Split before each element name followed by ":" (ignoring case).
    std::vector<std::size_t> cuts{0};
    const std::string up = upper(joined);
    for (const char* n : kFormat4Names) {
        const std::string key = std::string(n) + ":";
        // Every occurrence of each name is recorded; cuts come out in name order, not text order.
        for (auto pos = up.find(key); pos != std::string::npos; pos = up.find(key, pos + 1)) {
            // A name inside a longer name (VEREIN in VEREINSBEZEICHNUNG) is none.
            const bool inWord = pos > 0 && std::isalpha(static_cast<unsigned char>(up[pos - 1]));
            if (!inWord)
                cuts.push_back(pos);
        }
    }
    // Sorting puts the cuts in text order; the first cut at 0 keeps any text before the first name
    // as a piece.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<std::pair<std::string, int>> pieces;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const std::size_t end = k + 1 < cuts.size() ? cuts[k + 1] : joined.size();
        std::string piece = trimmed(std::string_view(joined).substr(cuts[k], end - cuts[k]));
        if (!piece.empty())
            pieces.emplace_back(std::move(piece), lineAt(cuts[k]));
    }
    for (; i < lines.size(); ++i)
        if (std::string t = trimmed(lines[i]); !t.empty())
            pieces.emplace_back(std::move(t), static_cast<int>(i + 1));
    // DSBEM without ";" takes the first field of the following line.
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        auto& [piece, line] = pieces[k];
        // Example: "DSBEM: A" followed by "B;C" becomes "DSBEM: A B;", and the next piece becomes
        // "C". A piece emptied this way is skipped below.
        if (startsWithNoCase(piece, "DSBEM:") && piece.find(';') == std::string::npos && k + 1 < pieces.size()) {
            auto& next = pieces[k + 1].first;
            const auto semi = next.find(';');
            piece += " " + next.substr(0, semi == std::string::npos ? next.size() : semi) + ";";
            next = semi == std::string::npos ? std::string() : trimmed(next.substr(semi + 1));
        }
    }
    const std::set<std::string> known(std::begin(kFormat4Names), std::end(kFormat4Names));
    for (auto& [piece, line] : pieces) {
        if (piece.empty())
            continue;
        DsvElement e;
        e.line = line;
        const auto colon = piece.find(':');
        const std::string name = colon == std::string::npos ? std::string() : upper(trimmed(piece.substr(0, colon)));
        // Only format 4 names become named elements; a piece without a known name is kept as an
        // unnamed element.
        if (colon != std::string::npos && known.count(name)) {
            e.name = name;
            std::string rest = piece.substr(colon + 1);
            // Skips blanks and any further colons after the name, so "WK:: 1;2" gives the fields
            // "1" and "2".
            rest.erase(0, rest.find_first_not_of(" :"));
            e.fields = splitFields(rest);
        } else if (upper(piece) == "DATEIENDE") {
            e.name = "DATEIENDE";
        } else {
            // Result lines of a meet result list carry no name, so the element's name stays empty
            // and only its fields are filled.
            e.fields = splitFields(piece); // a result line of a meet result list
        }
        m_elements.push_back(std::move(e));
    }
    // The DATEIENDE taken off the last line is added as the final element, carrying that line's
    // number.
    if (endLine > 0) {
        DsvElement end;
        end.name = "DATEIENDE";
        end.line = endLine;
        m_elements.push_back(std::move(end));
    }
    m_format = 4;
}

// Formats 6 to 8: one element per line; a line that does not begin with an element name continues
// the element before it.
void TVelDsvReader::readElements(const std::string& text) {
    const auto lines = splitLines(text);
    std::set<std::string> reported;
    std::string pending;
    int pendingLine = 0;
    // Turns the collected text of one element into a DsvElement; every pending text holds a ":",
    // because it begins with a name that elementNameOf found before a colon, or with the
    // "DATEIENDE:" set below.
    const auto flush = [&] {
        if (pending.empty())
            return;
        const auto colon = pending.find(':');
        DsvElement e;
        e.line = pendingLine;
        e.name = upper(trimmed(pending.substr(0, colon)));
        e.fields = splitFields(pending.substr(colon + 1));
        pending.clear();
        // A format 4 element raises an error at each occurrence, while any other unknown name is
        // warned about once per name and its element is dropped.
        if (!modernNames().count(e.name)) {
            if (format4Only(e.name))
                addError(e.line, "element " + e.name + " belongs to format 4; the file mixes formats");
            else if (reported.insert(e.name).second)
                addWarning(e.line, "element " + e.name + " is not known and is ignored");
            return;
        }
        m_elements.push_back(std::move(e));
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string t = trimmed(lines[i]);
        if (t.empty())
            continue;
        const std::string name = elementNameOf(t);
        // Names of four or more characters start an element even when unknown, so that their text
        // is not joined to the element before; shorter unknown names count as continuation text.
        const bool start = !name.empty() && (modernNames().count(name) || format4Only(name) ||
                                             name.size() >= 4); // an unknown element, upper case as written
        // DATEIENDE has no colon here, so it gets one; otherwise it would count as continuation
        // text.
        if (upper(t) == "DATEIENDE" || upper(t) == "DATEIENDE;") {
            flush();
            pending = "DATEIENDE:";
            pendingLine = static_cast<int>(i + 1);
            continue;
        }
        if (start) {
            flush();
            pending = t;
            pendingLine = static_cast<int>(i + 1);
        } else if (!pending.empty()) {
            // Continuation lines are joined with a blank, so a field broken over lines reads as
            // one.
            pending += " " + t;
        } else {
            addWarning(static_cast<int>(i + 1), "text outside an element is ignored");
        }
    }
    // The last pending element is only flushed here, after the loop.
    flush();
}

void TVelDsvReader::finish() {
    // An empty file gets this error only when no earlier step has already explained the failure.
    if (m_elements.empty()) {
        if (m_errors.empty())
            addError(0, "the file holds no elements");
        return;
    }
    const DsvElement& first = m_elements.front();
    // In format 4 the list type comes from the first element; a first element of another name
    // leaves the type Unknown without an error.
    if (m_format == 4) {
        if (first.name == "VEREINSMELDELISTE")
            m_listType = DsvListType::ClubEntries;
        else if (first.name == "VEREINSERGEBNISLISTE")
            m_listType = DsvListType::ClubResults;
        else if (first.name == "WETTKAMPFERGEBNISLISTE")
            m_listType = DsvListType::MeetResults;
        if (const DsvElement* f = find("FORMAT")) {
            m_formatValue = f->field(1);
            if (m_formatValue != "4")
                addError(f->line, "a format 4 list names FORMAT " + m_formatValue + "; the file mixes formats");
        }
    } else {
        // Returns before the DATEIENDE check and the session dates, since nothing else can be read
        // reliably.
        if (first.name != "FORMAT") {
            addError(first.line, "the file does not begin with FORMAT");
            return;
        }
        const std::string list = upper(first.field(1));
        for (auto t :
             {DsvListType::ClubEntries, DsvListType::ClubResults, DsvListType::MeetResults, DsvListType::Definitions})
            if (list == upper(dsvListName(t)))
                m_listType = t;
        m_formatValue = first.field(2);
        // A non-numeric format value gives 0 from atoi and so falls under the check below.
        m_format = std::atoi(m_formatValue.c_str());
        if (m_listType == DsvListType::Unknown)
            addError(first.line, "list type " + first.field(1) + " is not known");
        if (m_format < 5)
            addError(first.line, "format " + m_formatValue + " is not read in this form");
        // The first element is skipped because it is the FORMAT already read.
        for (std::size_t k = 1; k < m_elements.size(); ++k)
            if (m_elements[k].name == "FORMAT")
                addError(m_elements[k].line, "a second FORMAT element; the file mixes lists or formats");
    }
    // A file that lost its end (a transfer broken off, a disk full) reads like a shorter file;
    // only its missing DATEIENDE tells, so without it nothing is taken unless asked for.
    if (m_elements.back().name != "DATEIENDE") {
        m_endsEarly = true;
        // Uses the later of the last non-blank line and the last element's line, so the message
        // points at the end of the text.
        const int last = std::max(m_lastLine, m_elements.back().line);
        if (m_takePartial) {
            addWarning(last, core::textFmt("M426", "no DATEIENDE follows"));
            // Moves the warning just added to the front of the list, so it is listed before the
            // other warnings.
            std::rotate(m_warnings.begin(), m_warnings.end() - 1, m_warnings.end());
        } else {
            addError(last, core::textFmt("M425", "no DATEIENDE follows"));
        }
    }
    for (const auto& e : m_elements) {
        if (e.name != "ABSCHNITT")
            continue;
        const QDate d = dsv::parseDate(e.field(2));
        // The session number from field 1; a field that is not a number gives 0 from atoi.
        const int n = std::atoi(e.field(1).c_str());
        if (!d.isValid()) {
            addWarning(e.line, "ABSCHNITT date \"" + e.field(2) + "\" does not read");
            continue;
        }
        // A session number written twice keeps the date that comes last, while first and last
        // dates are taken over all readable dates.
        m_sessionDates[n] = d;
        if (!m_firstDate.isValid() || d < m_firstDate)
            m_firstDate = d;
        if (!m_lastDate.isValid() || d > m_lastDate)
            m_lastDate = d;
    }
}

// The first VERANSTALTUNG element decides; without one the name is empty, as is the place below.
std::string TVelDsvReader::meetName() const {
    for (const auto& e : m_elements)
        if (e.name == "VERANSTALTUNG")
            return e.field(1);
    return {};
}

std::string TVelDsvReader::meetPlace() const {
    for (const auto& e : m_elements)
        if (e.name == "VERANSTALTUNG")
            return e.field(2);
    return {};
}

// The name is matched in upper case like the stored names, starting at index `from`; a hit also
// updates m_lastFound.
const DsvElement* TVelDsvReader::find(std::string_view name, std::size_t from) {
    const std::string key = upper(name);
    for (std::size_t i = from; i < m_elements.size(); ++i)
        if (m_elements[i].name == key) {
            m_lastFound = i;
            return &m_elements[i];
        }
    return nullptr;
}

std::string TVelDsvReader::findValue(std::string_view name, std::size_t from, int field) {
    const DsvElement* e = find(name, from);
    if (!e)
        return {};
    // A positive field number gives that field; zero or less gives all fields, each followed by
    // ";", so "A", "B" become "A;B;".
    if (field > 0)
        return e->field(static_cast<std::size_t>(field));
    std::string out;
    for (const auto& f : e->fields)
        out += f + ";";
    return out;
}

namespace dsv {

std::optional<core::SwimTime> parseTime(std::string_view text) {
    const std::string t = trimmed(text);
    // Empty text reads as no time, which differs from the nullopt returned for text that does not
    // read.
    if (t.empty())
        return core::kNoTime;
    std::vector<int> parts;
    int cur = 0, digits = 0, fracDigits = 0;
    bool frac = false;
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            // digits counts the digits of the current part, so each part, the fraction included,
            // may have at most four digits.
            if (++digits > 4)
                return std::nullopt;
            cur = cur * 10 + (c - '0');
            if (frac)
                ++fracDigits;
        } else if (c == ':' && !frac) {
            if (!digits)
                return std::nullopt;
            parts.push_back(cur);
            cur = digits = 0;
        } else if ((c == ',' || c == '.') && !frac) {
            if (!digits)
                return std::nullopt;
            parts.push_back(cur);
            cur = digits = 0;
            frac = true;
        } else {
            return std::nullopt;
        }
    }
    // A time needs a fraction of one or two digits and one to three parts before it: "5" and
    // "1:02,345" do not read.
    if (!frac || fracDigits < 1 || fracDigits > 2 || parts.empty() || parts.size() > 3)
        return std::nullopt;
    // One fraction digit means tenths: "1:02,5" gives 50 hundredths, 2 seconds and 1 minute, so
    // makeTime(1, 2, 5, 0).
    const int hundredths = fracDigits == 1 ? cur * 10 : cur;
    const int seconds = parts.back();
    const int minutes = parts.size() >= 2 ? parts[parts.size() - 2] : 0;
    const int hours = parts.size() == 3 ? parts[0] : 0;
    // Minutes above 59 are refused only when hours are written; without hours they go on to the
    // range check below.
    if (seconds > 59 || (parts.size() == 3 && minutes > 59))
        return std::nullopt;
    const long total = static_cast<long>(hours) * 60 + minutes;
    // Example: "1:02:03,45" gives 62 minutes and "75:00,00" gives 75, both above 59, so the
    // largest time is returned instead.
    if (total > 59)
        return core::kMaxTime;
    return core::makeTime(static_cast<int>(total), seconds, hundredths / 10, hundredths % 10);
}

namespace {
struct Parts {
    int minutes, seconds, hundredths;
};
// Example: t = 1234567 gives minutes 2, seconds 3, tenths 4 and a hundredths digit of 6, written
// 2:03,46.
Parts partsOf(core::SwimTime t) {
    const int minutes = t / 600000;
    const int seconds = (t % 600000) / 10000;
    const int tenths = (t % 10000) / 1000;
    // A time taken to the tenth has no hundredths digit to show: it is written 0.
    const int h = core::missingHundredths(t) ? 0 : ((t % 1000) / 10) % 10;
    return {minutes, seconds, tenths * 10 + h};
}
} // namespace

std::string formatTime7(core::SwimTime t) {
    // No time is written as all zeros.
    if (!core::hasTime(t))
        return "00:00:00,00";
    const Parts p = partsOf(t);
    char buf[32];
    // Hours are taken from the minutes: 75 minutes and 3.46 seconds give "01:15:03,46".
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d,%02d", p.minutes / 60, p.minutes % 60, p.seconds, p.hundredths);
    return buf;
}

std::string formatTime4(core::SwimTime t) {
    if (!core::hasTime(t))
        return "0:00,00";
    const Parts p = partsOf(t);
    char buf[32];
    // Minutes are not split into hours here: 75 minutes gives "75:03,46".
    std::snprintf(buf, sizeof buf, "%d:%02d,%02d", p.minutes, p.seconds, p.hundredths);
    return buf;
}

QDate parseDate(std::string_view text) {
    const std::string t = trimmed(text);
    int d = 0, m = 0, y = 0;
    char tail = 0;
    // The %c reads a character after the year, so trailing text makes four matches and the date is
    // refused; "1.2.2024" is just long enough, and "01.02.2024" gives 1 February 2024.
    if (t.size() < 8 || std::sscanf(t.c_str(), "%2d.%2d.%4d%c", &d, &m, &y, &tail) != 3)
        return {};
    // A two-digit year is placed in the 1900s: "01.02.24" gives 1924. Impossible days or months
    // give an invalid QDate.
    if (y < 100)
        y += 1900;
    return QDate(y, m, d);
}

// An invalid date is written as an empty field.
std::string formatDate(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")).toStdString() : std::string();
}

} // namespace dsv

void TVelDsvWriter::comment(const std::string& text) { m_lines.push_back("(* " + text + " *)"); }

// Separators and line breaks inside a field become blanks, so element("A", {"x;y", "z"}) gives
// "A:x y;z;" and the field count stays as given.
void TVelDsvWriter::element(const std::string& name, const std::vector<std::string>& fields) {
    std::string line = name + ":";
    for (std::string f : fields) {
        for (char& c : f)
            if (c == ';' || c == '\n' || c == '\r')
                c = ' ';
        line += f + ";";
    }
    m_lines.push_back(std::move(line));
}

void TVelDsvWriter::raw(const std::string& line) { m_lines.push_back(line); }

std::string TVelDsvWriter::text(bool latin1) const {
    std::string out;
    for (const auto& l : m_lines)
        out += l + "\r\n";
    // The end mark is added unless the last line is exactly "DATEIENDE", so a file written through
    // raw() never ends twice.
    if (m_lines.empty() || m_lines.back() != "DATEIENDE")
        out += "DATEIENDE\r\n";
    if (!latin1)
        return out;
    // For Latin-1 the text is read as UTF-8, and each UTF-16 unit at 256 or above becomes "?", so
    // a character outside the 16-bit range gives two.
    const QString s = QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(s.size()));
    for (QChar c : s)
        bytes += c.unicode() < 256 ? static_cast<char>(c.unicode()) : '?';
    return bytes;
}

Outcome<std::string> TVelDsvWriter::save(const std::string& path, bool zip, bool latin1) const {
    const QFileInfo info(QString::fromStdString(path));
    std::string target = path;
    std::string data = text(latin1);
    if (zip) {
        // The archive goes next to the given path with the suffix replaced by ".zip", and the file
        // inside keeps the given file name.
        target = (info.dir().filePath(info.completeBaseName()) + ".zip").toStdString();
        auto packed = SafeZip::pack(info.fileName().toStdString(), data);
        if (!packed)
            return packed.error();
        data = std::move(packed.value());
    }
    // Written whole or not at all: an earlier file of the same name stays until the new one is complete.
    QSaveFile f(QString::fromStdString(target));
    // commit() replaces the target only after the whole write succeeded; on any failure the error
    // names the target path.
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(data.data(), static_cast<qint64>(data.size())) != static_cast<qint64>(data.size()) || !f.commit())
        return makeError("can not write the file", target);
    return target;
}

} // namespace wavelo::exchange
