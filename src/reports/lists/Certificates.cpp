#include "reports/lists/Certificates.h"

#include "core/values/Age.h"
#include "core/values/Dates.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/QueryRows.h"
#include "meet/RankedList.h"
#include "reports/lists/DetailLines.h"
#include "store/base/BaseData.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <map>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::optional<int> number(const std::string& s) {
    bool ok = false;
    const int v = QString::fromStdString(s).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// A settings file as sections of key=value lines, names compared without regard to case; the
// original spelling and order are kept for writing other sections back.
struct RawIni {
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
    };
    std::vector<Section> sections;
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
    const QStringList lines = QString::fromStdString(text).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']') && line.size() > 2) {
            out.sections.push_back({line.mid(1, line.size() - 2).trimmed().toStdString(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0 || out.sections.empty())
            return std::make_pair(i + 1, line.left(60).toStdString());
        out.sections.back().values.emplace_back(line.left(eq).trimmed().toStdString(),
                                                line.mid(eq + 1).trimmed().toStdString());
    }
    return std::nullopt;
}

// Layout files are UTF-8; older ones were written in the Windows code page.
std::string decodeFile(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (utf8.hasError())
        s = QString::fromLatin1(bytes);
    if (s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1);
    return s.toStdString();
}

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
    text.erase(std::remove(text.begin(), text.end(), ';'), text.end());
    std::string s = std::to_string(it.x) + ";" + std::to_string(it.y) + ";" + std::to_string(it.size) + ";" + text;
    if (it.bold)
        s += ";@BOLD";
    if (it.italic)
        s += ";@ITALIC";
    if (it.underline)
        s += ";@UNDERLINE";
    if (it.align == 1)
        s += ";@CENTER";
    if (it.align == 2)
        s += ";@RIGHT";
    if (!it.font.empty())
        s += ";@FONT" + it.font;
    return s;
}

int flagsOf(const DiplomItem& it) {
    int f = 0;
    if (it.bold)
        f |= tfBold;
    if (it.italic)
        f |= tfItalic;
    if (it.underline)
        f |= tfUnderline;
    if (it.align == 1)
        f |= tfCenter;
    if (it.align == 2)
        f |= tfRight;
    return f;
}

std::string shortTime(const std::string& t) { return core::trim(t); }

} // namespace

bool DiplomLayout::hasRelayNames() const {
    return std::any_of(items.begin(), items.end(), [](const DiplomItem& i) { return i.text == "@RELAY_NAMES@"; });
}

void DiplomLayout::setStandardFont(const std::string& font) {
    stdFont = font;
    for (auto& i : items)
        if (i.font == font)
            i.font.clear();
}

std::vector<std::string> diplomPlaceholders() {
    return {"@NAME@",       "@AGE@",        "@CLUB_SHORT@",       "@CLUB_LONG@", "@CLUB_NAME@", "@CLUB_FULLNAME@",
            "@CLUB_REGION", "@TIME@",       "@PRE_TIME@",         "@RANK@",      "@POINTS@",    "@EVENT_NUMB@",
            "@EVENT_TEXT@", "@EVENT_DATE@", "@EVENT_DATE_SHORT@", "@SEX_TEXT@",  "@CAT_TEXT@",  "@RELAY_NAMES@"};
}

std::vector<std::string> templateValueList(const meet::EntryTemplateValues& v) {
    return {v.name,       v.age,       v.clubShort,      v.clubLong, v.clubName, v.clubFullName,
            v.clubRegion, v.time,      v.preTime,        v.rank,     v.points,   v.eventNumber,
            v.eventText,  v.eventDate, v.eventDateShort, v.sexText,  v.catText,  v.relayNames};
}

meet::EntryTemplateValues diplomSampleValues() {
    meet::EntryTemplateValues v;
    v.name = "Muster, Anna";
    v.age = "14";
    v.clubShort = "SCM";
    v.clubLong = "SC Musterstadt";
    v.clubName = "SC Musterstadt";
    v.clubFullName = "Schwimmclub Musterstadt";
    v.clubRegion = "RZW";
    v.time = "1:02.34";
    v.preTime = "1:03.10";
    v.rank = "1.";
    v.points = "612";
    v.eventNumber = "7";
    v.eventText = "100m Freistil";
    v.eventDate = core::longDate(QDate(2024, 6, 1));
    v.eventDateShort = core::shortDate(QDate(2024, 6, 1));
    v.sexText = core::genderName(1);
    v.catText = core::ageRangeText(13, 14, true, 1, 1);
    v.relayNames = core::text("M303");
    return v;
}

std::string diplomItemListText(const DiplomItem& item) {
    if (item.text.empty())
        return core::text("G11");
    return std::to_string(item.x) + ", " + std::to_string(item.y) + "   " + item.text;
}

Outcome<DiplomLayout> parseDiplomLayout(const std::string& text, const std::string& name) {
    RawIni ini;
    if (const auto bad = parseIni(text, ini))
        return makeError(core::textFmt("M413", name, bad->first, bad->second), name);
    DiplomLayout layout;
    const RawIni::Section* header = ini.find("HEADER");
    layout.title = RawIni::value(header, "cbxTitle").value_or("");
    if (layout.title.empty())
        layout.title = core::text("G12");
    layout.stdFont = RawIni::value(header, "stdFont").value_or("Arial");
    if (layout.stdFont.empty())
        layout.stdFont = "Arial";
    const RawIni::Section* output = ini.find("OUTPUT");
    const std::string countText = RawIni::value(output, "count").value_or("0");
    const auto count = number(countText);
    if (!count || *count < 0)
        return makeError(core::textFmt("M413", name, 0, "count=" + countText), name);
    // Only the keys that are there are read: a huge count costs nothing.
    std::map<int, std::string> keyed;
    if (output)
        for (const auto& [k, v] : output->values) {
            const std::string key = lower(k);
            if (key.size() > 1 && key[0] == 't')
                if (const auto n = number(key.substr(1)); n && *n >= 1 && *n <= *count && !keyed.count(*n))
                    keyed[*n] = v;
        }
    for (const auto& [n, v] : keyed) {
        DiplomItem it = parseItem(v);
        if (!it.text.empty())
            layout.items.push_back(std::move(it));
    }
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
    return parseDiplomLayout(decodeFile(f.readAll()), QFileInfo(f).fileName().toStdString());
}

std::string serializeDiplomLayout(const DiplomLayout& layout, const std::string& keep) {
    RawIni old;
    (void)parseIni(keep, old);
    std::string s = "[HEADER]\r\n";
    s += "cbxTitle=" + layout.title + "\r\n";
    s += "stdFont=" + layout.stdFont + "\r\n";
    if (const RawIni::Section* h = old.find("HEADER"))
        for (const auto& [k, v] : h->values)
            if (lower(k) != "cbxtitle" && lower(k) != "stdfont")
                s += k + "=" + v + "\r\n";
    s += "[OUTPUT]\r\n";
    s += "count=" + std::to_string(layout.items.size()) + "\r\n";
    for (size_t i = 0; i < layout.items.size(); ++i)
        if (!layout.items[i].text.empty())
            s += "t" + std::to_string(i + 1) + "=" + itemLine(layout.items[i]) + "\r\n";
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
    if (QFile old(QString::fromStdString(path)); old.exists() && old.open(QIODevice::ReadOnly))
        keep = decodeFile(old.read(1024 * 1024));
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly))
        return makeError("cannot write " + path + ": " + f.errorString().toStdString(), path);
    const std::string text = serializeDiplomLayout(layout, keep);
    f.write(text.data(), static_cast<qint64>(text.size()));
    if (!f.commit())
        return makeError("cannot write " + path + ": " + f.errorString().toStdString(), path);
    return {};
}

std::vector<std::pair<std::string, std::string>> listDiplomLayouts(const std::vector<std::string>& dirs) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& d : dirs) {
        if (d.empty())
            continue;
        const QDir dir(QString::fromStdString(d));
        for (const QFileInfo& fi : dir.entryInfoList({"*.dip", "*.DIP"}, QDir::Files, QDir::Name)) {
            const std::string path = fi.absoluteFilePath().toStdString();
            if (std::any_of(out.begin(), out.end(), [&](const auto& x) { return x.second == path; }))
                continue;
            const auto l = loadDiplomLayout(path);
            out.emplace_back(l ? l->title : fi.completeBaseName().toStdString(), path);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

DiplomLayout exampleDiplomLayout() {
    DiplomLayout l;
    l.title = "Example";
    l.items = {{105, 60, 16, "@EVENT_DATE@", "", 1},     {105, 80, 13, "@EVENT_TEXT@ @SEX_TEXT@", "Arial Black", 1},
               {105, 95, 12, "@CAT_TEXT@", "", 1},       {105, 130, 30, "@NAME@", "", 1, true},
               {105, 145, 14, "@CLUB_FULLNAME@", "", 1}, {105, 175, 48, "@RANK@", "", 1, true},
               {105, 200, 20, "@TIME@", "", 1},          {105, 220, 12, "@RELAY_NAMES@", "", 1, false, true}};
    return l;
}

Status writeExampleDiplomLayout(const std::string& dir) {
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
        if (it.x < 0 || it.y < 0 || it.x > pageWidthMm || it.y > pageHeightMm)
            return makeError(core::textFmt("M412", name, static_cast<int>(i + 1), it.text, it.x, it.y), name);
    }
    return {};
}

void printCertificate(TVelReport& r, const DiplomLayout& layout, const CertificateData& data) {
    const int legs = static_cast<int>(data.legNames.size());
    if (r.isHtml()) {
        for (const auto& it : layout.items) {
            r.setColumns(it.align == 1 ? "C1000" : it.align == 2 ? "R1000" : "L1000");
            if (it.text == "@RELAY_NAMES@" && legs > 1) {
                for (int k = 1; k <= legs; ++k)
                    r.printRow({data.legNames[static_cast<size_t>(k - 1)]}, flagsOf(it) | (k == data.leg ? tfBold : 0));
            } else {
                r.printRow({meet::fillEntryTemplate(it.text, data.values)}, flagsOf(it) & ~(tfCenter | tfRight));
            }
        }
        r.rule(-1);
        return;
    }
    for (const auto& it : layout.items) {
        r.setFontName(it.font.empty() ? layout.stdFont : it.font);
        r.setFontSize(it.size * 10);
        const int flags = flagsOf(it);
        if (it.text == "@RELAY_NAMES@") {
            // The legs one under the other, half the font size in mm apart; this certificate's leg bold.
            if (legs > 1)
                for (int k = 1; k <= legs; ++k)
                    r.drawTextAt(it.x * 10, it.y * 10 + (k - 1) * it.size * 10 / 2,
                                 data.legNames[static_cast<size_t>(k - 1)], flags | (k == data.leg ? tfBold : 0));
            continue;
        }
        r.drawTextAt(it.x * 10, it.y * 10, meet::fillEntryTemplate(it.text, data.values), flags);
    }
}

// ---- the certificates of a meet ----

Certificates::Certificates(store::MeetStore& store, DiplomLayout layout, std::string layoutName,
                           CertificateOptions options)
    : EventListFrame(store, EventListOptions{}), m_layout(std::move(layout)), m_layoutName(std::move(layoutName)),
      m_certOptions(options) {}

CertificateData Certificates::dataFor(const EventInfo& e, const std::string& catText, std::int64_t swId, int round,
                                      int katCode, const std::string& rank, const std::string& time, int points,
                                      int leg) {
    const auto& style = store::ruleContext().nameStyle;
    const store::Database* base = m_store.base().dbStamm();
    const QDate ageDate = m_store.mainData().ageDate();
    struct Person {
        std::string name, club;
        int year = 0, gender = 0;
        bool relay = false;
    };
    const auto person = [&](std::int64_t id) {
        Person x;
        const auto r = rows(db(),
                            "SELECT Name, Vorname, COALESCE(NULLIF(Jahrgang, 0), CAST(substr(Birthdate, 1, 4) AS "
                            "INTEGER)), KlubAbk, Geschlecht, IstStaffel FROM schwimmer WHERE \"SW-ID\" = ?1",
                            {p(id)});
        if (r.empty())
            return x;
        x.relay = intOf(r[0][5]) != 0;
        x.name = x.relay ? r[0][0].toText() : core::swimmerName(r[0][0].toText(), r[0][1].toText(), style);
        x.year = intOf(r[0][2]);
        x.club = r[0][3].toText();
        x.gender = intOf(r[0][4]);
        return x;
    };
    CertificateData d;
    d.leg = leg;
    if (e.relay && e.legs > 1) {
        DetailLines details(m_store);
        const auto legs = details.names(swId, e.number, round, katCode);
        for (int k = 1; k <= e.legs && k <= meet::kMaxLegs; ++k) {
            const std::int64_t id = legs ? legs->legs[static_cast<size_t>(k - 1)] : 0;
            d.legNames.push_back(id > 0 ? person(id).name : std::string());
        }
    }
    const Person team = person(swId);
    // The team's texts with the relay names block on the layout, else the leg's swimmer's.
    Person who = team;
    if (leg > 0 && !m_layout.hasRelayNames() && leg <= static_cast<int>(d.legNames.size())) {
        const auto legs = DetailLines(m_store).names(swId, e.number, round, katCode);
        const std::int64_t id = legs ? legs->legs[static_cast<size_t>(leg - 1)] : 0;
        if (id > 0)
            who = person(id);
    }
    auto& v = d.values;
    v.name = who.name;
    v.age = who.year > 0 && !who.relay ? std::to_string(core::ageFromYear(who.year, ageDate)) : std::string();
    v.clubShort = who.club;
    v.clubLong = store::clubDesignation(base, who.club, 1);
    v.clubName = store::clubDesignation(base, who.club, 2);
    v.clubFullName = store::clubDesignation(base, who.club, 3);
    v.clubRegion = store::clubDesignation(base, who.club, 4);
    v.time = time;
    if (const auto heat = rows(db(),
                               "SELECT Zeit, SortCode FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType "
                               "= ?3",
                               {p(swId), p(e.number), p(core::stage::Prelim)});
        !heat.empty() && intOf(heat[0][1]) <= 1 && core::hasTime(intOf(heat[0][0])))
        v.preTime = shortTime(core::formatTime(intOf(heat[0][0])));
    v.rank = rank;
    v.points = points > 0 ? std::to_string(points) : std::string();
    v.eventNumber = std::to_string(printedEventNumber(e.number, m_divisor));
    v.eventText = e.discipline;
    v.eventDate = e.date.isValid() ? core::longDate(e.date) : std::string();
    v.eventDateShort = e.date.isValid() ? core::shortDate(e.date) : std::string();
    v.sexText = core::genderName(who.relay ? e.gender : who.gender);
    v.catText = catText;
    std::string joined;
    for (const auto& n : d.legNames)
        if (!n.empty())
            joined += (joined.empty() ? "" : ", ") + n;
    v.relayNames = joined;
    d.progress = who.name;
    return d;
}

Outcome<std::vector<CertificateData>> Certificates::byRanking(const std::string& selection) {
    if (auto st = readEvents(selection); !st)
        return st.error();
    const CertificateOptions& o = m_certOptions;
    std::vector<CertificateData> out;
    for (const auto& e : m_events) {
        auto groups = meet::rankedEvent(m_store, e.number);
        if (!groups)
            return groups.error();
        for (const auto& g : *groups) {
            if (g.katCode < o.katFrom || (g.katCode > o.katTo && !(g.katCode == 99 && o.katTo > 98)))
                continue;
            for (const auto& row : g.rows) {
                if (row.sortRank > o.rankTo)
                    break;
                if (row.sortRank < o.rankFrom || row.sortRank <= 0)
                    continue;
                const std::string time = shortTime(row.timeText);
                const int legs = e.relay && o.onePerRelaySwimmer ? e.legs : 0;
                for (int leg = legs > 0 ? 1 : 0; leg <= legs; ++leg)
                    out.push_back(
                        dataFor(e, g.ageText, row.swId, row.round, g.katCode, row.placeText, time, row.points, leg));
            }
        }
    }
    if (out.empty())
        return makeError(core::textFmt("M411", o.katFrom, o.katTo, o.rankFrom, o.rankTo), "certificates");
    return out;
}

Outcome<std::vector<SwimmerEventLine>> Certificates::swimmerEvents(std::int64_t swId) {
    if (auto st = readEvents(""); !st)
        return st.error();
    std::vector<SwimmerEventLine> out;
    for (const auto& r : rows(db(),
                              "SELECT Nummer, RecType, KatCode FROM meldung WHERE \"SW-ID\" = ?1 AND "
                              "COALESCE(Lauf, -1) > -2 ORDER BY Nummer, RecType",
                              {p(swId)})) {
        const int event = intOf(r[0]);
        if (!out.empty() && out.back().event == event)
            continue;
        SwimmerEventLine l;
        l.event = event;
        for (const auto& e : m_events)
            if (e.number == event)
                l.discipline = e.discipline;
        if (auto g = meet::rankedReading(m_store, event, intOf(r[2])))
            for (const auto& row : g->rows)
                if (row.swId == swId) {
                    l.rank = row.placeText;
                    l.time = shortTime(row.timeText);
                }
        out.push_back(std::move(l));
    }
    return out;
}

Outcome<std::vector<CertificateData>> Certificates::forSwimmer(std::int64_t swId, const std::vector<int>& events) {
    auto lines = swimmerEvents(swId);
    if (!lines)
        return lines.error();
    std::vector<CertificateData> out;
    for (const auto& l : *lines) {
        if (std::find(events.begin(), events.end(), l.event) == events.end())
            continue;
        const auto it =
            std::find_if(m_events.begin(), m_events.end(), [&](const EventInfo& e) { return e.number == l.event; });
        if (it == m_events.end())
            continue;
        const auto r = rows(db(),
                            "SELECT RecType, KatCode, Punkte FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND "
                            "COALESCE(Lauf, -1) > -2 ORDER BY RecType LIMIT 1",
                            {p(swId), p(l.event)});
        if (r.empty())
            continue;
        const int kat = intOf(r[0][1]);
        std::string catText;
        for (const auto& g : it->ageGroups)
            if (g.code == kat)
                catText = g.ageText;
        CertificateData d = dataFor(*it, catText, swId, intOf(r[0][0]), kat, l.rank, l.time, intOf(r[0][2]), 0);
        d.progress = it->discipline;
        out.push_back(std::move(d));
    }
    if (out.empty())
        return makeError("swimmer " + std::to_string(swId) + " has none of the chosen events", "--events");
    return out;
}

void Certificates::setupCommon(TVelReport& report, std::function<Outcome<std::vector<CertificateData>>()> read) {
    report.iniVarSection = "TdlgDiplome";
    report.onInitReport = [this, read](TVelReport& r) {
        m_produced = 0;
        const PageGeometry& g = r.geometry();
        if (auto st = checkDiplomLayout(m_layout, m_layoutName, g.pageWidth / 10, g.pageHeight / 10); !st) {
            r.fail(st.error());
            return;
        }
        auto data = read();
        if (!data) {
            r.fail(data.error());
            return;
        }
        m_data = std::move(*data);
        TVelDocument& d = r.document();
        d.titleLeft.clear(), d.titleRight.clear(), d.headerLeft.clear(), d.headerRight.clear();
        d.footerLeft.clear(), d.footerCenter.clear(), d.footerRight.clear();
        r.setDocumentTitle(m_store.mainData().name() + " - " + m_layout.title);
    };
    report.onOneExemplar = [this](TVelReport& r) {
        for (size_t i = 0; i < m_data.size(); ++i) {
            if (r.failed() || r.cancelled())
                break;
            if (i > 0)
                r.endPage();
            if (r.onProgress)
                r.onProgress(m_data[i].progress);
            printCertificate(r, m_layout, m_data[i]);
            ++m_produced;
        }
    };
}

void Certificates::setupRanking(TVelReport& report, const std::string& selection) {
    setupCommon(report, [this, selection] { return byRanking(selection); });
}

void Certificates::setupSwimmer(TVelReport& report, std::int64_t swId, const std::vector<int>& events) {
    setupCommon(report, [this, swId, events] { return forSwimmer(swId, events); });
}

Status Certificates::writeMailMerge(const std::vector<CertificateData>& data, const std::string& path) {
    const auto clean = [](std::string s) {
        std::replace_if(
            s.begin(), s.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
        return s;
    };
    std::string text;
    bool first = true;
    for (auto name : diplomPlaceholders()) {
        name.erase(std::remove(name.begin(), name.end(), '@'), name.end());
        text += (first ? "" : "\t") + name;
        first = false;
    }
    text += "\r\n";
    for (const auto& d : data) {
        first = true;
        for (const auto& v : templateValueList(d.values)) {
            text += (first ? "" : "\t") + clean(v);
            first = false;
        }
        text += "\r\n";
    }
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly))
        return makeError("cannot write " + path + ": " + f.errorString().toStdString(), path);
    f.write(text.data(), static_cast<qint64>(text.size()));
    if (!f.commit())
        return makeError("cannot write " + path + ": " + f.errorString().toStdString(), path);
    return {};
}

} // namespace wavelo::reports
