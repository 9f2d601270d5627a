/*
 * Loads and saves Lenex documents for TLenex. loadFromFile hands its bytes to loadFromBytes, which
 * unpacks container files (descrambling them first when needed) down to their single .lef entry.
 * parseDocument then picks Lenex3Reader for a root tag with a version attribute, or else decodes
 * the dialect's code page and runs TLnxParser. After an error-free parse, buildIndex fills
 * defaults, indexes events, categories and persons per competition and sets entry and result
 * flags. The find* lookups and highestPersonId only answer for the competition chosen by
 * selectCompetition; saving writes CRLF lines with an encoding label, optionally zipped and
 * scrambled.
 */
#include "exchange/Lenex.h"
#include "exchange/CodePages.h"

#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "exchange/Lenex3Reader.h"
#include "exchange/LnxParser.h"
#include "exchange/SafeZip.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>

namespace wavelo::exchange {

namespace {
// Lowercases byte by byte with tolower; the cast to unsigned char keeps bytes above 127 out of
// tolower's undefined negative range.
std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Expects an already lowercased extension, as extensionOf returns; these are the extensions opened
// as zip containers.
bool isContainerExtension(const std::string& ext) {
    return ext == ".lxf" || ext == ".zip" || ext == ".lxb" || ext == ".stf" || ext == ".rxf";
}

// Gives the last extension with its dot, lowercased: "Meet.LXF" gives ".lxf". A dot that lies
// before the last slash belongs to a directory, so "a.b/file" gives "".
std::string extensionOf(const std::string& name) {
    auto slash = name.find_last_of("/\\");
    auto dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return lower(name.substr(dot));
}

// Skips white space, processing instructions and comments; returns the offset of the root tag.
std::size_t rootTagOffset(const std::string& b) {
    std::size_t p = 0;
    for (;;) {
        // Every byte up to 32 counts as white space, control characters included.
        while (p < b.size() && static_cast<unsigned char>(b[p]) <= 32)
            ++p;
        // An unterminated processing instruction or comment gives npos, which looksLikeLenex3
        // treats as not Lenex 3.
        if (b.compare(p, 2, "<?") == 0) {
            auto e = b.find("?>", p);
            if (e == std::string::npos)
                return std::string::npos;
            p = e + 2;
        } else if (b.compare(p, 4, "<!--") == 0) {
            auto e = b.find("-->", p);
            if (e == std::string::npos)
                return std::string::npos;
            p = e + 3;
        } else {
            return p;
        }
    }
}

// Lenex 3.0 is told from the dialect by the attributes of its root: the dialect's root has none.
bool looksLikeLenex3(const std::string& b) {
    std::size_t p = rootTagOffset(b);
    if (p == std::string::npos || b.compare(p, 6, "<LENEX") != 0)
        return false;
    auto end = b.find('>', p);
    // The tag text runs from "<LENEX" up to but not including '>': "<LENEX version=\"3.0\">" holds
    // "version" and is Lenex 3, while a bare "<LENEX>" is not.
    std::string tag = b.substr(p, end == std::string::npos ? std::string::npos : end - p);
    return tag.find("version") != std::string::npos;
}

std::string declaredEncoding(const std::string& b) {
    // Reads a label only when the bytes begin exactly with "<?xml", which is why the caller strips
    // a BOM first.
    if (b.compare(0, 5, "<?xml") != 0)
        return {};
    auto end = b.find("?>");
    std::string pi = b.substr(0, end);
    auto at = pi.find("encoding=");
    // "encoding=" is nine characters, so at+9 is the opening quote and the value starts at at+10.
    // For encoding="windows-1252" the text up to the matching quote gives windows-1252.
    if (at == std::string::npos || at + 10 > pi.size())
        return {};
    char q = pi[at + 9];
    auto close = pi.find(q, at + 10);
    if (close == std::string::npos)
        return {};
    return pi.substr(at + 10, close - at - 10);
}

bool isValidUtf8(const std::string& b) {
    // Only the decoder's error flag matters; the decoded text is discarded.
    QStringDecoder dec(QStringDecoder::Utf8);
    QString s = dec(QByteArrayView(b.data(), static_cast<qsizetype>(b.size())));
    return !dec.hasError();
}

std::string containerEntryName(const std::string& path) {
    QFileInfo fi(QString::fromStdString(path));
    // completeBaseName drops only the last suffix, so "/x/Meet A.lxf" gives its entry name from
    // "Meet A". Spaces are removed after folding, and ".lef" is appended.
    std::string base = core::foldName(fi.completeBaseName().toStdString());
    base.erase(std::remove(base.begin(), base.end(), ' '), base.end());
    return base + ".lef";
}
} // namespace

TLenex::TLenex() = default;
TLenex::~TLenex() = default;

void TLenex::clear() {
    // Resets every piece of per-document state, so nothing from an earlier load leaks into the
    // next one. The pool unit goes back to "m" and the index flag to false, which lets buildIndex
    // run again.
    m_root.reset();
    m_fileName.clear();
    m_pi.clear();
    m_errors.clear();
    m_warnings.clear();
    m_scrambled = m_lenex3 = m_indexed = false;
    m_index.clear();
    m_competition = m_pointTable = nullptr;
    m_firstDate = m_lastDate = QDate();
    m_year = 0;
    m_poolUnit = "m";
    m_recordLists.clear();
}

// Joins with "\n" and no trailing newline: {"a","b"} gives "a\nb".
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += (out.empty() ? "" : "\n") + l;
    return out;
}

void TLenex::addError(int line, const std::string& msg, int column) {
    if (line <= 0)
        m_errors.push_back(msg);
    else if (column <= 0)
        m_errors.push_back("Line " + std::to_string(line) + ": " + msg);
    else
        m_errors.push_back("Line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + msg);
}

void TLenex::addWarning(int line, const std::string& msg) {
    m_warnings.push_back(line > 0 ? "Line " + std::to_string(line) + ": " + msg : msg);
}

// Takes over a tree built elsewhere. The given warnings replace the list clear() emptied, and the
// tree is indexed without any parse-error check.
void TLenex::adoptTree(std::unique_ptr<TLnxObject> root, const std::string& fileName,
                       const std::vector<std::string>& warnings) {
    clear();
    m_fileName = fileName;
    m_root = std::move(root);
    m_warnings = warnings;
    buildIndex();
}

bool TLenex::loadFromFile(const std::string& path, const Progress& progress) {
    clear();
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        // The file name is still set when opening fails, so the error can be shown against it.
        m_fileName = QFileInfo(f).fileName().toStdString();
        addError(0, "Can not open file !");
        return false;
    }
    QByteArray data = f.readAll();
    return loadFromBytes(std::string(data.constData(), static_cast<std::size_t>(data.size())), path, progress);
}

bool TLenex::loadFromBytes(std::string bytes, const std::string& fileName, const Progress& progress) {
    clear();
    m_fileName = QFileInfo(QString::fromStdString(fileName)).fileName().toStdString();
    // Containers are recognised by extension alone. A scrambled one is unscrambled in place before
    // SafeZip reads it.
    if (isContainerExtension(extensionOf(fileName))) {
        if (isScrambledContainer(bytes)) {
            scrambleContainer(bytes);
            m_scrambled = true;
        }
        auto zip = SafeZip::open(std::move(bytes));
        if (!zip) {
            addError(0, zip.error().message);
            return false;
        }
        auto lefs = zip->entriesWithSuffix(".lef");
        // No .lef entry, or more than one, refuses the whole container.
        if (lefs.size() != 1) {
            addError(0, ".LXF File should contain one .LEF - file !");
            return false;
        }
        auto doc = zip->read(lefs.front().name);
        if (!doc) {
            addError(0, doc.error().message);
            return false;
        }
        bytes = std::move(doc.value());
    }
    parseDocument(std::move(bytes), progress);
    // Indexing only follows an error-free parse; a failed load leaves m_indexed false.
    if (m_errors.empty())
        buildIndex();
    return m_errors.empty();
}

void TLenex::parseDocument(std::string bytes, const Progress& progress) {
    // Drops a UTF-8 BOM so that root-tag detection and the "<?xml" label check start at the first
    // markup byte.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    if (looksLikeLenex3(bytes)) {
        // The Lenex 3 reader fills m_pi itself and gets no code-page decoding.
        m_lenex3 = true;
        m_root = Lenex3Reader(*this).read(bytes, m_pi);
        return;
    }
    // The dialect was written in the workstation's code page and labelled so; decode such bytes
    // to UTF-8, but keep documents that are already UTF-8 whatever their label says.
    std::string enc = lower(declaredEncoding(bytes));
    // Decodes only when a non-UTF-8 label meets bytes that are not valid UTF-8. If decodeCodePage
    // does not know the label, the Latin-1 fallback maps each byte to one character, so this step
    // never fails.
    if (!enc.empty() && enc != "utf-8" && enc != "utf8" && !isValidUtf8(bytes)) {
        if (auto decoded = decodeCodePage(bytes, enc)) {
            bytes = std::move(*decoded);
        } else {
            QStringDecoder dec(QStringDecoder::Latin1);
            const QString text = dec(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
            bytes = text.toStdString();
        }
    }
    TLnxParser parser(*this);
    m_root = parser.parse(bytes, progress);
    m_pi = parser.processingInstruction();
}

bool TLenex::hasCompetitions() const {
    // A collection that exists but holds nothing still counts as having none.
    auto* c = m_root ? m_root->findCollection(lnx::COMPETITIONS) : nullptr;
    return c && c->count() > 0;
}

bool TLenex::hasRecordLists() const {
    auto* c = m_root ? m_root->findCollection(lnx::RECORDLISTS) : nullptr;
    return c && c->count() > 0;
}

std::vector<TLnxObject*> TLenex::competitions() const {
    std::vector<TLnxObject*> out;
    auto* c = m_root ? m_root->findCollection(lnx::COMPETITIONS) : nullptr;
    if (!c)
        return out;
    // Keeps only COMPETITION items, in collection order; selectCompetition's index counts
    // positions in this list.
    for (std::size_t i = 0; i < c->count(); ++i)
        if (auto* o = c->item(i); o && o->kind() == lnx::COMPETITION)
            out.push_back(o);
    return out;
}

namespace {
// Does nothing for a null parent or a missing collection. Null items and items whose kind differs
// from the collection's item kind are skipped.
template <typename Fn> void forEachItem(const TLnxAbstractObject* parent, int collectionKind, Fn fn) {
    auto* c = parent ? parent->findCollection(collectionKind) : nullptr;
    if (!c)
        return;
    for (std::size_t i = 0; i < c->count(); ++i)
        if (auto* o = c->item(i); o && o->kind() == c->itemKind())
            fn(o);
}

bool nonEmpty(const TLnxAbstractObject* o, int kind) {
    auto* c = o->findCollection(kind);
    return c && c->count() > 0;
}
} // namespace

void TLenex::buildIndex() {
    // Runs once per loaded document; only clear() resets m_indexed.
    if (m_indexed || !m_root)
        return;
    m_indexed = true;
    // A value the file left out gets its default, on the line of the element it belongs to.
    const auto fill = [](TLnxObject* o, int kind, const char* value) {
        o->setText(kind, value);
        if (TLnxAbstractElement* d = o->find(kind))
            d->setLine(o->line());
    };
    for (TLnxObject* comp : competitions()) {
        CompIndex& idx = m_index[comp];
        // Defaults are written into the tree itself, so later readers and a later save see 50, "m"
        // and "A" as if the file had them.
        if (!comp->has(lnx::PL))
            fill(comp, lnx::PL, "50");
        if (!comp->has(lnx::PM))
            fill(comp, lnx::PM, "m");
        if (!comp->has(lnx::TI))
            fill(comp, lnx::TI, "A");
        std::uint8_t compFlags = 0;
        forEachItem(comp, lnx::PERIODS, [&](TLnxObject* period) {
            forEachItem(period, lnx::EVENTS, [&](TLnxObject* ev) {
                // Event flags are reset here, before any person or relay marks them below; the
                // events and categories loop has to finish first so that markEvents can find every
                // event.
                ev->setFlags(0);
                // integer() gives 0 both when DISCNT is absent and when it is zero, so both become
                // "1".
                if (ev->integer(lnx::DISCNT) == 0)
                    fill(ev, lnx::DISCNT, "1");
                if (!ev->has(lnx::SEX))
                    fill(ev, lnx::SEX, "X");
                if (!ev->has(lnx::TYPE))
                    fill(ev, lnx::TYPE, "TIM");
                std::string key = std::to_string(ev->id());
                // emplace keeps the first event with an id, and a duplicate is reported and marked
                // without replacing it in the index.
                if (!idx.events.emplace(key, ev).second) {
                    addError(ev->line(), "Duplicate EVENT id !");
                    ev->markError(3);
                }
                forEachItem(ev, lnx::CATS, [&](TLnxObject* cat) {
                    // Categories are keyed by event and category id together: event 12, category 3
                    // gives "12=3".
                    if (!idx.cats.emplace(key + "=" + std::to_string(cat->id()), cat).second) {
                        addError(cat->line(), "Duplicate CAT id !");
                        cat->markError(3);
                    }
                });
            });
        });
        auto markEvents = [&](TLnxObject* owner, int coll, std::uint8_t flag) {
            forEachItem(owner, coll, [&](TLnxObject* item) {
                // An EID with no indexed event is ignored, without error.
                auto it = idx.events.find(std::to_string(item->integer(lnx::EID)));
                if (it != idx.events.end())
                    it->second->setFlags(it->second->flags() | flag);
            });
        };
        forEachItem(comp, lnx::CLUBS, [&](TLnxObject* club) {
            std::uint8_t flags = 0;
            forEachItem(club, lnx::PERSONS, [&](TLnxObject* p) {
                // The highest id takes in duplicate persons too, because it is updated before the
                // duplicate check.
                idx.highestPerson = std::max(idx.highestPerson, p->id());
                if (!idx.persons.emplace(std::to_string(p->id()), p).second) {
                    addError(p->line(), "Duplicate PERSON id !");
                    p->markError(3);
                }
                if (nonEmpty(p, lnx::ENTRIES))
                    flags |= lnxflag::HasEntries | lnxflag::IndivEntries;
                if (nonEmpty(p, lnx::RESULTS))
                    flags |= lnxflag::HasResults | lnxflag::IndivResults;
                markEvents(p, lnx::ENTRIES, lnxflag::HasEntries);
                markEvents(p, lnx::RESULTS, lnxflag::HasResults);
            });
            forEachItem(club, lnx::RELAYS, [&](TLnxObject* r) {
                if (nonEmpty(r, lnx::ENTRIES))
                    flags |= lnxflag::HasEntries | lnxflag::RelayEntries;
                if (nonEmpty(r, lnx::RESULTS))
                    flags |= lnxflag::HasResults | lnxflag::RelayResults;
                markEvents(r, lnx::ENTRIES, lnxflag::HasEntries);
                markEvents(r, lnx::RESULTS, lnxflag::HasResults);
            });
            club->setFlags(flags);
            compFlags |= flags;
        });
        comp->setFlags(compFlags);
    }
    forEachItem(m_root.get(), lnx::RECORDLISTS,
                [&](TLnxObject* rl) { m_recordLists[rl->text(lnx::TYPE)] = rl->text(lnx::NAME); });
}

bool TLenex::selectCompetition(int index) {
    auto comps = competitions();
    // An out-of-range index returns false and leaves the earlier selection and dates untouched.
    if (index < 0 || index >= static_cast<int>(comps.size()))
        return false;
    m_competition = comps[static_cast<std::size_t>(index)];
    m_pointTable = m_competition->findObject(lnx::POINTTABLE);
    m_firstDate = m_lastDate = QDate();
    // Periods without a valid date are skipped; if none has one, both dates stay invalid and the
    // year is 0.
    forEachItem(m_competition, lnx::PERIODS, [&](TLnxObject* p) {
        QDate d = p->date(lnx::DATE);
        if (!d.isValid())
            return;
        if (!m_firstDate.isValid() || d < m_firstDate)
            m_firstDate = d;
        if (!m_lastDate.isValid() || d > m_lastDate)
            m_lastDate = d;
    });
    m_year = m_lastDate.isValid() ? m_lastDate.year() : 0;
    m_poolUnit = m_competition->text(lnx::PM);
    if (m_poolUnit.empty())
        m_poolUnit = "m";
    return true;
}

TLnxObject* TLenex::findPerson(int id) const {
    // The index is keyed by the selected competition, so with none selected, or an unknown id, the
    // result is nullptr.
    auto it = m_index.find(m_competition);
    if (it == m_index.end())
        return nullptr;
    auto p = it->second.persons.find(std::to_string(id));
    return p == it->second.persons.end() ? nullptr : p->second;
}

TLnxObject* TLenex::findEvent(int id) const {
    auto it = m_index.find(m_competition);
    if (it == m_index.end())
        return nullptr;
    auto e = it->second.events.find(std::to_string(id));
    return e == it->second.events.end() ? nullptr : e->second;
}

TLnxObject* TLenex::findCat(int eventId, int catId) const {
    auto it = m_index.find(m_competition);
    if (it == m_index.end())
        return nullptr;
    // The key has the same "event=cat" form that buildIndex used.
    auto c = it->second.cats.find(std::to_string(eventId) + "=" + std::to_string(catId));
    return c == it->second.cats.end() ? nullptr : c->second;
}

int TLenex::highestPersonId() const {
    auto it = m_index.find(m_competition);
    return it == m_index.end() ? 0 : it->second.highestPerson;
}

std::string TLenex::genderText(const TLnxAbstractObject& e) {
    std::string sex = e.text(lnx::SEX);
    // Only "F" and "M" map to one sex; "X" and anything else become mixed.
    return core::genderName(sex == "F" ? core::Women : sex == "M" ? core::Men : core::Mixed);
}

std::string TLenex::displayName(const TLnxAbstractObject& e, bool withGender) {
    std::string s;
    if (e.kind() == lnx::PERSON) {
        int yob = e.integer(lnx::YOB);
        // YOB wins when it is non-zero; otherwise the birth date's year is used, and with neither
        // the year shows as "00".
        if (!yob && e.date(lnx::BIRTHDATE).isValid())
            yob = e.date(lnx::BIRTHDATE).year();
        char yy[8];
        // "%.2d" pads to two digits: 2005 gives "05", 1987 gives "87".
        std::snprintf(yy, sizeof yy, "%.2d", yob % 100);
        s = e.text(lnx::NAME) + " " + e.text(lnx::FNAME) + ", " + yy;
    } else {
        s = e.text(lnx::NAME);
        if (s.empty())
            s = std::to_string(e.integer(lnx::NUM));
    }
    if (withGender)
        s += ", " + genderText(e);
    return s;
}

std::unique_ptr<TLnxObject> TLenex::makeConstructor() {
    auto c = std::make_unique<TLnxObject>(lnx::CONSTRUCTOR);
    c->setText(lnx::NAME, "Wavelo Meet");
    c->setText(lnx::VERSION, "1.0");
    auto* contact = c->addObject(lnx::CONTACT);
    contact->setText(lnx::NAME, "Wavelo Meet");
    return c;
}

std::string TLenex::documentText(const TLnxObject& root) {
    std::vector<std::string> lines;
    // Every written line ends in CRLF, and the declaration placed before them carries the label
    // that matches the encoded bytes.
    root.write(lines, 0);
    std::string body;
    for (const auto& l : lines)
        body += l + "\r\n";
    // Readers of the dialect expect an 8-bit code page: the first one that holds every text, with
    // its label; UTF-8, labelled so, only when no single one does.
    EncodedText enc = encodeForDialect(body);
    return "<?xml version=\"1.0\" encoding=\"" + enc.label + "\"?>\r\n" + enc.bytes;
}

Status TLenex::saveToFile(TLnxObject& root, const std::string& path, LnxContainer mode) {
    // Empty elements are pruned from the caller's own tree, not from a copy.
    root.pruneEmpty();
    std::string doc = documentText(root);
    std::string target = path;
    std::string bytes;
    if (mode == LnxContainer::Plain) {
        bytes = std::move(doc);
    } else {
        QFileInfo fi(QString::fromStdString(path));
        std::string ext = mode == LnxContainer::ScrambledRxf ? ".rxf" : mode == LnxContainer::Lxb ? ".lxb" : ".lxf";
        // Container modes replace the extension: "/out/meet.xml" saved as Lxb goes to
        // "/out/meet.lxb". Plain mode writes to the path as given.
        target = (fi.path() + "/" + fi.completeBaseName()).toStdString() + ext;
        auto packed = SafeZip::pack(containerEntryName(path), doc);
        if (!packed)
            return packed.error();
        bytes = std::move(packed.value());
        // Only the two scrambled modes scramble the packed bytes; loading undoes this through
        // isScrambledContainer.
        if (mode == LnxContainer::ScrambledRxf || mode == LnxContainer::ScrambledLxf)
            scrambleContainer(bytes);
    }
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any existing file as it was.
    QSaveFile out(QString::fromStdString(target));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !out.commit())
        return makeError("Can not write file", target);
    return Status::success();
}

} // namespace wavelo::exchange
