/*
 * Reads, checks and writes certificate layout files. These are key=value settings text whose
 * HEADER section holds the titles and the standard font, and whose OUTPUT section holds numbered
 * items "t<n>=x;y;size;text;@options". Loading decodes the bytes, parses them into RawIni and
 * turns the numbered entries into DiplomItems, enforcing the kDiplomMax limits. Saving writes
 * HEADER and OUTPUT afresh and copies the other sections from the existing file. listDiplomLayouts
 * gathers the layouts of several directories by title, and checkDiplomLayout tests the item
 * positions against a page size.
 */
#include "reports/lists/DiplomLayout.h"

#include "core/values/TextLists.h"
#include "core/values/Texts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

namespace wavelo::reports {

namespace {

std::string lower(std::string s) {
    // Lowercases bytes one by one with std::tolower, so names compare without regard to case;
    // multibyte characters pass through unchanged.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::optional<int> number(const std::string& s) {
    bool ok = false;
    // Trimmed decimal only: " 12 " gives 12, while "12a" and "" give nullopt.
    const int v = QString::fromStdString(s).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// A settings file as sections of key=value lines, names compared without regard to case; the
// original spelling and order are kept for writing other sections back.
struct RawIni {
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
        std::vector<int> lines; // of each value, from 1
    };
    std::vector<Section> sections;
    // The first section whose name matches wins when names repeat; value likewise returns the
    // first matching key, and nullopt for a null section.
    const Section* find(const std::string& name) const {
        for (const auto& s : sections)
            if (lower(s.name) == lower(name))
                return &s;
        return nullptr;
    }
    static std::optional<std::string> value(const Section* s, const std::string& key) {
        if (s)
            for (const auto& [k, v] : s->values)
                if (lower(k) == lower(key))
                    return v;
        return std::nullopt;
    }
};

// Parses the text; the first line that is neither a section, a key=value line, a comment nor empty
// is reported (line number from 1, the line).
std::optional<std::pair<int, std::string>> parseIni(const std::string& text, RawIni& out) {
    // Splitting on '\n' and trimming each line also drops a trailing '\r', so CRLF files read the
    // same as LF files.
    const QStringList lines = QString::fromStdString(text).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        // A section needs a name: "[ ]" would be written back as "[]", which reads as no section.
        if (line.startsWith('[') && line.endsWith(']') && !line.mid(1, line.size() - 2).trimmed().isEmpty()) {
            out.sections.push_back({line.mid(1, line.size() - 2).trimmed().toStdString(), {}, {}});
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // No '=' or an empty key (eq 0) is a bad line, as is any value line before the first
        // section. The reported text is cut to 60 characters.
        if (eq <= 0 || out.sections.empty())
            return std::make_pair(i + 1, line.left(60).toStdString());
        out.sections.back().values.emplace_back(line.left(eq).trimmed().toStdString(),
                                                line.mid(eq + 1).trimmed().toStdString());
        // lines runs parallel to values, so parseDiplomLayout can name the line of an item that
        // breaks a limit.
        out.sections.back().lines.push_back(i + 1);
    }
    return std::nullopt;
}

// Layout files are UTF-8; older ones were written in the Windows code page.
std::string decodeFile(const QByteArray& bytes) {
    // A stateless decoder flags any invalid byte. The whole file is then read as Latin-1 instead,
    // and a leading byte-order mark is removed.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (utf8.hasError())
        s = QString::fromLatin1(bytes);
    if (s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1);
    return s.toStdString();
}

// Fields are x;y;size;text, then options in any case. Missing numbers become 0 and a missing or
// non-positive size becomes 10. Unknown options are ignored, the last alignment wins, and
// "@FONTArial Black" gives the font "Arial Black". For example, "105;130;30;@NAME@;@bold;@center"
// is bold, align 1.
DiplomItem parseItem(const std::string& value) {
    const auto parts = core::splitList(value, ';');
    DiplomItem it;
    const auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    it.x = number(part(0)).value_or(0);
    it.y = number(part(1)).value_or(0);
    it.size = number(part(2)).value_or(10);
    if (it.size < 1)
        it.size = 10;
    it.text = core::trim(part(3));
    for (size_t i = 4; i < parts.size(); ++i) {
        const std::string o = core::trim(parts[i]);
        const std::string u = lower(o);
        if (u == "@bold")
            it.bold = true;
        else if (u == "@italic")
            it.italic = true;
        else if (u == "@underline")
            it.underline = true;
        else if (u == "@center")
            it.align = 1;
        else if (u == "@right")
            it.align = 2;
        else if (u.rfind("@font", 0) == 0)
            it.font = core::trim(o.substr(5));
    }
    return it;
}

std::string itemLine(const DiplomItem& it) {
    std::string text = it.text;
    // Semicolons are removed from the text because they separate the fields; parseItem would
    // otherwise split the text.
    text.erase(std::remove(text.begin(), text.end(), ';'), text.end());
    std::string s = std::to_string(it.x) + ";" + std::to_string(it.y) + ";" + std::to_string(it.size) + ";" + text;
    if (it.bold)
        s += ";@BOLD";
    if (it.italic)
        s += ";@ITALIC";
    if (it.underline)
        s += ";@UNDERLINE";
    // Alignment 0 writes no option, and parseItem reads no option as 0.
    if (it.align == 1)
        s += ";@CENTER";
    if (it.align == 2)
        s += ";@RIGHT";
    if (!it.font.empty())
        s += ";@FONT" + it.font;
    return s;
}

} // namespace

bool DiplomLayout::hasRelayNames() const {
    // Only an item whose whole text is the placeholder counts; the placeholder inside a longer
    // text does not.
    return std::any_of(items.begin(), items.end(), [](const DiplomItem& i) { return i.text == "@RELAY_NAMES@"; });
}

void DiplomLayout::setStandardFont(const std::string& font) {
    stdFont = font;
    // An empty item font means the standard font, so items that named the new standard font
    // explicitly drop it.
    for (auto& i : items)
        if (i.font == font)
            i.font.clear();
}

std::string diplomItemListText(const DiplomItem& item) {
    if (item.text.empty())
        return core::text("G11");
    // Shown as "105, 130   @NAME@"; an empty text shows the G11 text instead.
    return std::to_string(item.x) + ", " + std::to_string(item.y) + "   " + item.text;
}

Outcome<DiplomLayout> parseDiplomLayout(const std::string& text, const std::string& name) {
    RawIni ini;
    if (const auto bad = parseIni(text, ini))
        return makeError(core::textFmt("M413", name, bad->first, bad->second), name);
    DiplomLayout layout;
    const RawIni::Section* header = ini.find("HEADER");
    layout.title = RawIni::value(header, "cbxTitle").value_or("");
    // A missing or empty cbxTitle falls back to the G12 text.
    if (layout.title.empty())
        layout.title = core::text("G12");
    if (header)
        for (const auto& [k, v] : header->values) {
            const std::string key = lower(k);
            // Keys such as "cbxTitle_DE" give local titles under the lowercase suffix "de"; blank
            // values are skipped.
            if (key.rfind("cbxtitle_", 0) == 0 && key.size() > 9 && !core::trim(v).empty())
                layout.localTitles.emplace(key.substr(9), core::trim(v));
        }
    layout.stdFont = RawIni::value(header, "stdFont").value_or("Arial");
    if (layout.stdFont.empty())
        layout.stdFont = "Arial";
    const RawIni::Section* output = ini.find("OUTPUT");
    const std::string countText = RawIni::value(output, "count").value_or("0");
    const auto count = number(countText);
    if (!count || *count < 0)
        return makeError(core::textFmt("M413", name, 0, "count=" + countText), name);
    // Only the keys that are there are read: a huge count costs nothing.
    std::map<int, std::pair<std::string, int>> keyed;
    if (output)
        for (size_t i = 0; i < output->values.size(); ++i) {
            const auto& [k, v] = output->values[i];
            const std::string key = lower(k);
            // Only keys t1 to t<count> are taken, and the first occurrence of each number wins.
            // The map orders items by number rather than by file order, and gaps in the numbering
            // are skipped.
            if (key.size() > 1 && key[0] == 't')
                if (const auto n = number(key.substr(1)); n && *n >= 1 && *n <= *count && !keyed.count(*n))
                    keyed[*n] = {v, output->lines[i]};
        }
    // A certificate is one page of short texts: an item far beyond that is a broken or hostile file,
    // and laying it out would keep the printer busy for minutes.
    const auto beyond = [&](int line) {
        return makeError(core::textFmt("M427", kDiplomMaxText, kDiplomMaxItems, kDiplomMaxPosition, kDiplomMaxSize),
                         name + ", line " + std::to_string(line));
    };
    for (const auto& [n, entry] : keyed) {
        DiplomItem it = parseItem(entry.first);
        // Items with empty text are dropped before the limits are checked, so they count toward
        // neither kDiplomMaxItems nor the error.
        if (it.text.empty())
            continue;
        // The text length is counted in UTF-16 units. The item that would go past kDiplomMaxItems
        // is rejected, not silently dropped.
        if (QString::fromStdString(it.text).size() > kDiplomMaxText || it.font.size() > kDiplomMaxText ||
            std::abs(static_cast<long long>(it.x)) > kDiplomMaxPosition ||
            std::abs(static_cast<long long>(it.y)) > kDiplomMaxPosition || it.size > kDiplomMaxSize ||
            static_cast<int>(layout.items.size()) >= kDiplomMaxItems)
            return beyond(entry.second);
        layout.items.push_back(std::move(it));
    }
    // Items naming the standard font are stored with an empty font, matching what setStandardFont
    // keeps.
    for (auto& it : layout.items)
        if (it.font == layout.stdFont)
            it.font.clear();
    return layout;
}

Outcome<DiplomLayout> loadDiplomLayout(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return makeError("cannot read " + path + ": " + f.errorString().toStdString(), path);
    // A layout is a few hundred bytes; anything far bigger is not one.
    if (f.size() > 1024 * 1024)
        return makeError(path + " is too large for a certificate layout", path);
    // Messages name only the file name, not the full path.
    return parseDiplomLayout(decodeFile(f.readAll()), QFileInfo(f).fileName().toStdString());
}

std::string serializeDiplomLayout(const DiplomLayout& layout, const std::string& keep) {
    RawIni old;
    (void)parseIni(keep, old);
    std::string s = "[HEADER]\r\n";
    s += "cbxTitle=" + layout.title + "\r\n";
    s += "stdFont=" + layout.stdFont + "\r\n";
    // Other HEADER keys, such as the local titles, survive; cbxTitle and stdFont are always taken
    // from the layout.
    if (const RawIni::Section* h = old.find("HEADER"))
        for (const auto& [k, v] : h->values)
            if (lower(k) != "cbxtitle" && lower(k) != "stdfont")
                s += k + "=" + v + "\r\n";
    s += "[OUTPUT]\r\n";
    // count is the item total, but items with empty text are not written, so their numbers leave
    // gaps that parseDiplomLayout skips.
    s += "count=" + std::to_string(layout.items.size()) + "\r\n";
    for (size_t i = 0; i < layout.items.size(); ++i)
        if (!layout.items[i].text.empty())
            s += "t" + std::to_string(i + 1) + "=" + itemLine(layout.items[i]) + "\r\n";
    // The old OUTPUT section is dropped entirely; any other section is copied after it in its
    // original order and spelling.
    for (const auto& sec : old.sections) {
        if (lower(sec.name) == "header" || lower(sec.name) == "output")
            continue;
        s += "[" + sec.name + "]\r\n";
        for (const auto& [k, v] : sec.values)
            s += k + "=" + v + "\r\n";
    }
    return s;
}

Status saveDiplomLayout(DiplomLayout layout, const std::string& path) {
    if (layout.title.empty())
        layout.title = core::text("G12");
    std::string keep;
    // At most 1 MiB of the existing file is read to keep its extra sections; a missing or
    // unreadable file keeps nothing.
    if (QFile old(QString::fromStdString(path)); old.exists() && old.open(QIODevice::ReadOnly))
        keep = decodeFile(old.read(1024 * 1024));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file as it was.
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly))
        return makeError("cannot write " + path + ": " + f.errorString().toStdString(), path);
    const std::string text = serializeDiplomLayout(layout, keep);
    f.write(text.data(), static_cast<qint64>(text.size()));
    if (!f.commit())
        return makeError("cannot write " + path + ": " + f.errorString().toStdString(), path);
    return {};
}

std::vector<std::pair<std::string, std::string>> listDiplomLayouts(const std::vector<std::string>& dirs,
                                                                   const std::string& language) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& d : dirs) {
        if (d.empty())
            continue;
        const QDir dir(QString::fromStdString(d));
        // Directories are scanned in the given order and files by name. A file reached twice, for
        // example through both patterns or a repeated directory, is listed once.
        for (const QFileInfo& fi : dir.entryInfoList({"*.dip", "*.DIP"}, QDir::Files, QDir::Name)) {
            const std::string path = fi.absoluteFilePath().toStdString();
            if (std::any_of(out.begin(), out.end(), [&](const auto& x) { return x.second == path; }))
                continue;
            const auto l = loadDiplomLayout(path);
            // A file that fails to load is still listed, under its base name, so a broken layout
            // can still be found.
            std::string title = l ? l->title : fi.completeBaseName().toStdString();
            if (l && !language.empty())
                if (auto local = l->localTitles.find(lower(language)); local != l->localTitles.end())
                    title = local->second;
            out.emplace_back(title, path);
        }
    }
    // Sorted by title; stable_sort keeps directory and name order among equal titles.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

DiplomLayout exampleDiplomLayout() {
    DiplomLayout l;
    l.title = "Example";
    // One item per placeholder, including the relay names, with one non-standard font.
    l.items = {{105, 60, 16, "@EVENT_DATE@", "", 1},     {105, 80, 13, "@EVENT_TEXT@ @SEX_TEXT@", "Arial Black", 1},
               {105, 95, 12, "@CAT_TEXT@", "", 1},       {105, 130, 30, "@NAME@", "", 1, true},
               {105, 145, 14, "@CLUB_FULLNAME@", "", 1}, {105, 175, 48, "@RANK@", "", 1, true},
               {105, 200, 20, "@TIME@", "", 1},          {105, 220, 12, "@RELAY_NAMES@", "", 1, false, true}};
    return l;
}

Status writeExampleDiplomLayout(const std::string& dir) {
    // Nothing is written when any layout file, even an unreadable one, is already listed in the
    // directory; a missing directory lists nothing and is created.
    if (dir.empty() || !listDiplomLayouts({dir}).empty())
        return {};
    if (!QDir().mkpath(QString::fromStdString(dir)))
        return makeError("cannot create " + dir, dir);
    return saveDiplomLayout(exampleDiplomLayout(),
                            QDir(QString::fromStdString(dir)).filePath("example.dip").toStdString());
}

Status checkDiplomLayout(const DiplomLayout& layout, const std::string& name, int pageWidthMm, int pageHeightMm) {
    if (layout.items.empty())
        return makeError(core::textFmt("M414", name), name);
    for (size_t i = 0; i < layout.items.size(); ++i) {
        const DiplomItem& it = layout.items[i];
        // The bounds are inclusive: x = 210 on a 210 mm wide page passes. The error names the
        // first offending item, numbered from 1.
        if (it.x < 0 || it.y < 0 || it.x > pageWidthMm || it.y > pageHeightMm)
            return makeError(core::textFmt("M412", name, static_cast<int>(i + 1), it.text, it.x, it.y), name);
    }
    return {};
}

} // namespace wavelo::reports
