/*
 * Writes the British federation's results export. exportAsa goes through the events of the chosen
 * sessions once each. It keeps the individual events whose discipline maps to a federation event
 * code and turns each timed entry row into one comma-separated line. fieldText keeps commas and
 * line ends out of every text field, and the text is converted to ISO-8859-1 where possible before
 * QSaveFile writes it. The header line is built last, from the meet's main data and the latest
 * event date seen, so the results must be gathered before it.
 */
#include "exchange/AsaExport.h"

#include "core/Prompter.h"
#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "exchange/CodePages.h"
#include "meet/TRennTable.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <cstdio>
#include <set>

namespace wavelo::exchange {

using store::Value;

namespace {

struct CodeEntry {
    int stroke, distanceIndex, code;
};
// Stroke codes: 0 free, 1 fly, 2 back, 3 breast, 4 medley; distance index 1 = 50 m, 2 = 100 m,
// 3 = 200 m, 5 = 400 m, 6 = 800 m, 8 = 1500 m.
constexpr std::array<CodeEntry, 18> kCodes = {{{0, 1, 1},
                                               {0, 2, 2},
                                               {0, 3, 3},
                                               {0, 5, 4},
                                               {0, 6, 5},
                                               {0, 8, 6},
                                               {3, 1, 7},
                                               {3, 2, 8},
                                               {3, 3, 9},
                                               {1, 1, 10},
                                               {1, 2, 11},
                                               {1, 3, 12},
                                               {2, 1, 13},
                                               {2, 2, 14},
                                               {2, 3, 15},
                                               {4, 3, 16},
                                               {4, 5, 17},
                                               {4, 2, 29}}};

// Commas would split a field; the federation's reader has no quoting.
std::string fieldText(std::string s, std::size_t maxChars = std::string::npos) {
    // Blanks rather than removal keep the words apart, and the trim afterwards drops the blanks a
    // trailing separator became: "Smith,\r\n" gives "Smith".
    for (char& c : s)
        if (c == ',' || c == '\r' || c == '\n')
            c = ' ';
    QString q = QString::fromStdString(s).trimmed();
    // The cut counts QString characters, not bytes, and trims again so no blank is left at the
    // end: "Abc Defgh" cut to 4 gives "Abc".
    if (maxChars != std::string::npos && static_cast<std::size_t>(q.size()) > maxChars)
        q = q.left(static_cast<qsizetype>(maxChars)).trimmed();
    return q.toStdString();
}

// An invalid date gives an empty field rather than a malformed one.
std::string ddmmyy(const QDate& d) { return d.isValid() ? d.toString("ddMMyy").toStdString() : std::string(); }

std::string encoded(const std::string& utf8) {
    // The UTF-8 bytes are written unchanged only when the encoder gives nothing back, so each file
    // is either wholly ISO-8859-1 or wholly UTF-8.
    if (auto latin = encodeCodePage(utf8, "ISO-8859-1"))
        return *latin;
    return utf8;
}

Status writeWhole(const std::string& path, const std::string& bytes) {
    // QSaveFile replaces the target only at commit, so a failed open, a short write or a failed
    // commit leaves any earlier file as it was; all three give the same G78 error.
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) || !f.commit())
        return makeError(core::text("G78"), path, "G78");
    return {};
}

// NULL columns read as 0, empty text or an invalid date, so a missing swimmer detail blanks its
// field instead of failing the export.
int intOf(const Value& v) { return v.isNull() ? 0 : static_cast<int>(v.toInt()); }
std::string textOf(const Value& v) { return v.isNull() ? std::string() : v.toText(); }
// Only the first 10 characters are parsed, so a stored date-time still yields its date.
QDate dateOf(const Value& v) { return QDate::fromString(QString::fromStdString(textOf(v)).left(10), Qt::ISODate); }

// "1, 3;4" as the selection "@1 @3 @4"; empty stays empty (every event).
Outcome<std::string> sessionSelection(const std::string& sessions) {
    std::string sel, token;
    // The gathered token becomes "@n". An empty token, from two separators in a row, adds nothing.
    // On failure the token is kept so the error can quote it.
    auto flush = [&]() -> bool {
        if (token.empty())
            return true;
        bool ok = false;
        const int n = QString::fromStdString(token).toInt(&ok);
        // "0", "-2" or "x" are refused, while "1, 3;4" yields "@1 @3 @4".
        if (!ok || n < 1)
            return false;
        sel += (sel.empty() ? "@" : " @") + std::to_string(n);
        token.clear();
        return true;
    };
    for (char c : sessions) {
        if (c == ',' || c == ';' || c == ' ' || c == '\t') {
            if (!flush())
                return makeError("'" + token + "' is not a session number", "sessions");
        } else {
            token += c;
        }
    }
    if (!flush())
        return makeError("'" + token + "' is not a session number", "sessions");
    return sel;
}

} // namespace

std::optional<int> asaEventCode(int stroke, int distanceIndex) {
    for (const auto& e : kCodes)
        if (e.stroke == stroke && e.distanceIndex == distanceIndex)
            return e.code;
    return std::nullopt;
}

std::string asaResultLine(const AsaSwim& s) {
    const std::int32_t h = core::toHundredths(s.time);
    char time[16];
    // The hundredths are split into minutes, seconds and hundredths, each at least two digits:
    // 7523 gives 1, 15 and 23, so "011523".
    std::snprintf(time, sizeof time, "%.2d%.2d%.2d", h / 6000, (h / 100) % 60, h % 100);
    return std::string(s.female ? "F" : "M") + "," + fieldText(s.familyName) + "," + fieldText(s.firstName) + "," +
           fieldText(s.club) + "," + ddmmyy(s.birth) + "," + time + "," + std::to_string(s.eventCode) + "," +
           (s.stage == core::stage::Prelim ? "H" : "F");
}

std::string asaHeaderLine(const std::string& meetName, const std::string& place, const QDate& date, bool longCourse) {
    return fieldText(meetName, 48) + "," + fieldText(place, 20) + "," + ddmmyy(date) + "," + (longCourse ? "11" : "31");
}

std::string withExtension(const std::string& path, const std::string& ext) {
    const QFileInfo fi(QString::fromStdString(path));
    const QString suffix = fi.suffix();
    QString p = QString::fromStdString(path);
    // Only the last suffix is replaced. "out/meet.res" becomes "out/meet.mrf", "out/meet" gets
    // ".mrf" added, and "a.b.c" becomes "a.b.mrf".
    if (!suffix.isEmpty())
        p.chop(suffix.size() + 1);
    return p.toStdString() + ext;
}

Outcome<AsaExportReport> exportAsa(store::MeetStore& store, const AsaExportOptions& options, const std::string& path,
                                   core::Prompter& ask) {
    store::Database* meet = store.meet().dbMeeting();
    const store::Database* base = store.base().dbStamm();
    if (!meet)
        return makeError("no meet is open");
    // A bad session text fails before any file is checked or written.
    auto sel = sessionSelection(options.sessions);
    if (!sel)
        return sel.error();

    AsaExportReport report;
    report.resultsFile = withExtension(path, ".mrf");
    report.headerFile = withExtension(path, ".hdr");
    // The G10 question guards only the results file; the header file beside it is replaced without
    // asking.
    if (QFileInfo::exists(QString::fromStdString(report.resultsFile)) &&
        !ask.askYesNo(core::textFmt("G10", report.resultsFile)))
        return makeError("the file already there was left unchanged", report.resultsFile);
    ask.setStatusText(report.resultsFile + ": " + core::text("M200"));

    meet::TRennTable rn(*meet, base, store.meetingIni());
    rn.select(*sel, false, true);
    std::set<int> written;
    std::vector<int> order;
    // The set drops an event number met again, and order keeps the first-seen order, so each event
    // is written once in the table's order.
    while (rn.next())
        if (written.insert(rn.number()).second)
            order.push_back(rn.number());

    std::string lines;
    QDate lastDate;
    for (int number : order) {
        auto ev = meet->select("SELECT DiszipID, Datum FROM rennen WHERE Nummer = ?1", {{"", Value(number)}});
        // An event row that cannot be read is skipped, whereas a failed entries query below stops
        // the export.
        if (!ev || ev->rows.empty())
            continue;
        // Without base data or a discipline row, factor stays -1 and the event is skipped like a
        // relay.
        int factor = -1, distance = -1, stroke = -1;
        if (base) {
            auto d = base->select("SELECT Faktor, Distanz, Lage FROM disziplin WHERE ID = ?1",
                                  {{"", Value(intOf(ev->rows[0][0]))}});
            if (d && !d->rows.empty()) {
                factor = intOf(d->rows[0][0]);
                distance = intOf(d->rows[0][1]);
                stroke = intOf(d->rows[0][2]);
            }
        }
        if (factor != 0)
            continue; // relays and events without a discipline
        // The event is counted and its date taken before the code lookup. An individual event
        // without a federation code therefore still counts in report.events and can set the header
        // date.
        ++report.events;
        const QDate date = dateOf(ev->rows[0][1]);
        if (date.isValid() && (!lastDate.isValid() || date > lastDate))
            lastDate = date;
        const auto code = asaEventCode(stroke, distance);
        if (!code)
            continue;
        // Only rows with status 0 and 1 are read. A NULL time reads as 0 and is then dropped by
        // hasTime.
        auto rows = meet->select(
            "SELECT m.RecType, IFNULL(m.Zeit, 0), s.Name, s.Vorname, s.Birthdate, IFNULL(s.Geschlecht, 0), "
            "s.KlubAbk FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE m.Nummer = ?1 AND "
            "IFNULL(m.SortCode, 0) IN (0, 1) ORDER BY m.KatCode, m.RecType, IFNULL(m.Rang, 0), m.\"SW-ID\"",
            {{"", Value(number)}});
        if (!rows)
            return rows.error();
        for (const auto& r : rows->rows) {
            AsaSwim s;
            s.time = static_cast<core::SwimTime>(intOf(r[1]));
            if (!core::hasTime(s.time))
                continue;
            // RecType is the stage; asaResultLine writes "H" only for the prelim stage.
            s.stage = intOf(r[0]);
            s.familyName = textOf(r[2]);
            s.firstName = textOf(r[3]);
            s.birth = dateOf(r[4]);
            s.female = intOf(r[5]) == core::Women;
            s.club = textOf(r[6]);
            s.eventCode = *code;
            lines += asaResultLine(s) + "\r\n";
            ++report.lines;
        }
    }
    // When no event had a valid date, the age date of the main data dates the header.
    if (!lastDate.isValid())
        lastDate = store.mainData().ageDate();
    const store::MainData main = store.mainData();
    // Only pool index 1 is passed as the long course, giving "11"; every other pool gives "31".
    const std::string header = asaHeaderLine(main.name(), main.place(), lastDate, main.poolIndex() == 1) + "\r\n";
    // The results file is written before the header, and each write replaces its file whole.
    if (auto st = writeWhole(report.resultsFile, encoded(lines)); !st)
        return st.error();
    if (auto st = writeWhole(report.headerFile, encoded(header)); !st)
        return st.error();
    return report;
}

} // namespace wavelo::exchange
