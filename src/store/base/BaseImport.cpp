#include "store/base/BaseImport.h"

#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "store/data/DmoBase.h"

#include <QDate>
#include <QFile>

namespace wavelo::store {

namespace {

// n counts QString units, and a shorter string comes back whole.
std::string cut(const std::string& s, size_t n) {
    // Cut on characters, not bytes, so a UTF-8 letter is never split.
    const QString q = QString::fromStdString(s);
    return q.left(static_cast<qsizetype>(n)).toStdString();
}

// Stops at the first DELETE that fails and returns its status.
Status emptyTables(Database& db, std::initializer_list<const char*> tables) {
    for (const char* t : tables)
        if (auto st = db.exec(std::string("DELETE FROM ") + quoteIdent(t)); !st)
            return st;
    return {};
}

void report(const BaseImportOptions& opt, size_t i, size_t n) {
    // Counting from i + 1 makes the last row give 100, e.g. i = 0 of n = 4 gives 25; an empty
    // table gives no call.
    if (opt.progress && n > 0)
        opt.progress(static_cast<int>((i + 1) * 100 / n));
}

// Adds one club with its official address through the cursors, so the club rules number it.
Status addClub(DmoBase& base, const std::string& code, const std::function<void(Table& klub, Table& adr)>& fill) {
    Table& klub = base.tblKlub();
    Table& adr = base.tblAdr();
    if (auto st = klub.insert(); !st)
        return st;
    klub.setString("KlubAbk", code);
    // fill runs after the code is set and before the post. It gets both cursors, but nothing here
    // inserts into or posts the address cursor.
    fill(klub, adr);
    // A refused post cancels the pending club and returns the status, which the callers record as
    // a problem.
    if (auto st = klub.post(); !st) {
        klub.cancel();
        return st;
    }
    return {};
}

QDate quebecDate(const std::string& s) {
    // num returns `def` when the text is too short or the part holds a non-digit. "25121990" reads
    // as day 25, month 12, year 1990, and "2512" gives year 1950. An impossible day such as
    // "31021990" makes an invalid QDate.
    auto num = [&](size_t pos, size_t len, int def) {
        if (s.size() < pos + len)
            return def;
        const std::string part = s.substr(pos, len);
        if (part.find_first_not_of("0123456789") != std::string::npos)
            return def;
        return std::stoi(part);
    };
    return QDate(num(4, 4, 1950), num(2, 2, 1), num(0, 2, 1));
}

} // namespace

bool TextTable::hasColumn(const std::string& column) const {
    for (const auto& c : columns)
        if (equalsNoCase(c, column))
            return true;
    return false;
}

// Callers must pass a row below rows.size(). A row shorter than the header, or an unknown column,
// gives an empty string.
std::string TextTable::value(size_t row, const std::string& column) const {
    for (size_t c = 0; c < columns.size(); ++c)
        if (equalsNoCase(columns[c], column))
            return c < rows[row].size() ? rows[row][c] : std::string();
    return {};
}

Outcome<TextTable> readTextTable(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return makeError("cannot read the file: " + f.errorString().toStdString(), path);
    std::string data = f.readAll().toStdString();
    // NULs become spaces so that trimming removes them like blanks.
    for (char& c : data)
        if (c == '\0')
            c = ' ';
    // Three fixed leading bytes are dropped when the data starts with them, before the header is
    // split.
    if (data.rfind("\xEF\xBB\xBF", 0) == 0)
        data.erase(0, 3);
    TextTable t;
    size_t pos = 0;
    bool header = true;
    // `<=` also reads a last line without a newline. A final "\n" produces one more empty line,
    // which the trailing-row trim below removes.
    while (pos <= data.size()) {
        size_t end = data.find('\n', pos);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(pos, end - pos);
        pos = end + 1;
        // CRLF line ends lose their '\r' here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        for (auto& cell : core::splitList(line, '\t'))
            cells.push_back(core::trim(cell));
        if (header) {
            t.columns = cells;
            header = false;
        } else {
            t.rows.push_back(std::move(cells));
        }
        if (end == data.size())
            break;
    }
    // Only trailing blank rows are dropped; blank rows in between stay and are skipped by the
    // imports as rows without a key.
    while (!t.rows.empty() && t.rows.back().size() <= 1 && (t.rows.back().empty() || t.rows.back()[0].empty()))
        t.rows.pop_back();
    if (t.columns.empty() || (t.columns.size() == 1 && t.columns[0].empty()))
        return makeError("the file has no header line", path + ":1");
    return t;
}

Outcome<BaseImportReport> importClubsFile(DmoBase& base, const std::string& path, const BaseImportOptions& opt) {
    auto table = readTextTable(path);
    if (!table)
        return table.error();
    // Only CODE is required; any other missing column reads as empty text.
    if (!table->hasColumn("CODE"))
        return makeError("column CODE is missing", path + ":1");
    if (opt.status)
        opt.status("Import clubs...");
    Database& db = *base.dbStamm();
    Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    // Every row of both klub and adressen is deleted, not only the addresses of imported clubs.
    if (auto st = emptyTables(db, {"klub", "adressen"}); !st)
        return st.error();
    // The SQL delete bypassed the cursors, so the club cursor is reloaded and pending address
    // updates are dropped.
    base.tblKlub().refresh();
    base.tblAdr().cancelUpdates();
    BaseImportReport rep;
    const TextTable& t = *table;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        report(opt, i, t.rows.size());
        const std::string code = core::toUpperUtf8(t.value(i, "CODE"));
        // Rows with an empty code count as skipped.
        if (code.empty()) {
            ++rep.skipped;
            continue;
        }
        auto st = addClub(base, code, [&](Table& k, Table& a) {
            k.setString("Region", cut(core::toUpperUtf8(t.value(i, "LSC")), 6));
            k.setString("Nation", cut(core::toUpperUtf8(t.value(i, "NATION")), 3));
            k.setString("Name60", cut(t.value(i, "NAME"), 60));
            const std::string shortName = t.value(i, "SHORTNAME");
            // SHORTNAME falls back to NAME, cut to 30 for Name30.
            k.setString("Name30", cut(shortName.empty() ? t.value(i, "NAME") : shortName, 30));
            a.setString("Strasse", cut(t.value(i, "ADDRESS1"), 40));
            a.setString("Strasse2", cut(t.value(i, "ADDRESS2"), 40));
            a.setString("PLZ", cut(t.value(i, "ZIP"), 15));
            a.setString("Ort", cut(t.value(i, "PLACE"), 30));
            a.setString("State", cut(core::toUpperUtf8(t.value(i, "STATE")), 4));
            a.setString("TelefonP", cut(t.value(i, "PHONE"), 20));
            a.setString("Telefax", cut(t.value(i, "FAX"), 20));
            a.setString("E-Mail", cut(t.value(i, "EMAIL"), 60));
        });
        // The failing club is recorded with its file line and the import goes on with the next
        // row.
        if (!st) {
            rep.problems.push_back({static_cast<int>(i) + 2, fmt("line %d: code %s", static_cast<int>(i) + 2, code) +
                                                                 ": " + st.error().message});
            continue;
        }
        ++rep.imported;
    }
    if (auto st = tx.commit(); !st)
        return st.error();
    if (opt.status)
        opt.status("Import done");
    return rep;
}

Outcome<BaseImportReport> importSwimmersFile(DmoBase& base, const std::string& path, const BaseImportOptions& opt) {
    auto table = readTextTable(path);
    if (!table)
        return table.error();
    if (!table->hasColumn("LASTNAME"))
        return makeError("column LASTNAME is missing", path + ":1");
    if (opt.status)
        opt.status("Import swimmers...");
    Database& db = *base.dbStamm();
    Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    // Only the swimmers are cleared; clubs stay.
    if (auto st = emptyTables(db, {"schwimmer"}); !st)
        return st.error();
    Table& sw = base.tblOrgSwim();
    sw.refresh();
    BaseImportReport rep;
    const TextTable& t = *table;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        report(opt, i, t.rows.size());
        const std::string last = t.value(i, "LASTNAME");
        if (last.empty()) {
            ++rep.skipped;
            continue;
        }
        // A failed insert aborts the whole import without a commit, unlike a failed post, which is
        // only reported.
        if (auto st = sw.insert(); !st)
            return st.error();
        sw.setString("LizNum", cut(core::toUpperUtf8(t.value(i, "REGISTRATIONID")), 15));
        sw.setString("Name", cut(core::capitalizeName(last), 60));
        sw.setString("Vorname", cut(core::capitalizeName(t.value(i, "FIRSTNAME")), 30));
        // A SEX equal to femaleCode, ignoring case, gives 1; every other value, empty included,
        // gives 0.
        sw.setInt("Geschlecht", equalsNoCase(t.value(i, "SEX"), opt.femaleCode) ? 1 : 0);
        sw.setString("KlubAbk", cut(core::toUpperUtf8(t.value(i, "CODE")), 6));
        sw.setBool("IstStaffel", false);
        const std::string b = t.value(i, "BIRTHDATE");
        // With birthYearOnly exactly four characters give January 1 of that year, and any other
        // length an invalid date. Otherwise "19901225" reads as 1990-12-25, and malformed text
        // gives an invalid QDate.
        QDate d = opt.birthYearOnly ? (b.size() == 4 ? QDate(QString::fromStdString(b).toInt(), 1, 1) : QDate())
                                    : QDate::fromString(QString::fromStdString(b), "yyyyMMdd");
        sw.setDate("Birthdate", d);
        if (auto st = sw.post(); !st) {
            sw.cancel();
            rep.problems.push_back({static_cast<int>(i) + 2,
                                    fmt("line %d: %s", static_cast<int>(i) + 2, last) + ": " + st.error().message});
            continue;
        }
        ++rep.imported;
    }
    if (auto st = tx.commit(); !st)
        return st.error();
    if (opt.status)
        opt.status("Import done");
    return rep;
}

Outcome<BaseImportReport> importQuebec(DmoBase& base, const std::string& dir, const BaseImportOptions& opt) {
    // Both files are read before anything is cleared, so a missing or headerless file leaves the
    // base data untouched.
    auto clubs = readTextTable(dir + "/can_quebec_clubs.txt");
    if (!clubs)
        return clubs.error();
    auto swimmers = readTextTable(dir + "/can_quebec_swimmers.txt");
    if (!swimmers)
        return swimmers.error();
    Database& db = *base.dbStamm();
    Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    // The underlying delete error is replaced by a fixed message.
    if (!emptyTables(db, {"schwimmer"}))
        return makeError("Cannot clear base swimmers!");
    if (!emptyTables(db, {"klub", "adressen"}))
        return makeError("Cannot clear clubs!");
    base.tblKlub().refresh();
    base.tblAdr().cancelUpdates();
    BaseImportReport rep;
    const TextTable& c = *clubs;
    const std::string clubsFile = dir + "/can_quebec_clubs.txt";
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const int line = static_cast<int>(i) + 2;
        if (opt.status)
            opt.status(fmt("read line %d...", line));
        const std::string code = c.value(i, "COSigle");
        // Rows without a code are passed over without counting them as skipped; a missing COSigle
        // column does this for every row.
        if (code.empty())
            continue;
        // A code seen earlier in the file, or already stored, is reported and skipped, and the
        // first club is kept.
        if (base.tblKlub().locate("KlubAbk", {Value(core::toUpperUtf8(code))})) {
            rep.problems.push_back({line, fmt("Row %d, %s", line, code)});
            ++rep.skipped;
            continue;
        }
        auto st = addClub(base, core::toUpperUtf8(code), [&](Table& k, Table& a) {
            const std::string name = c.value(i, "CONom");
            k.setString("Name30", cut(name, 30));
            k.setString("Name60", cut(name, 60));
            // Region, nation and state are fixed values for this set.
            k.setString("Region", "QC");
            k.setString("Nation", "CAN");
            k.setInt("KlubType", 0);
            a.setString("Name", cut(name, 40));
            a.setString("Ort", cut(c.value(i, "COAdresse2"), 30));
            a.setString("State", "QC");
            a.setString("Strasse", cut(c.value(i, "COAdresse1"), 40));
            // Indicator and number are joined and trimmed, e.g. "514" and "5550100" give "514
            // 5550100"; without an indicator only the number is kept.
            a.setString("TelefonP", cut(core::trim(c.value(i, "OrgTélInd") + " " + c.value(i, "COTél")), 20));
            a.setString("Telefax", cut(core::trim(c.value(i, "CoFaxInd") + " " + c.value(i, "COFax")), 20));
            a.setString("E-Mail", cut(c.value(i, "COE-Mail"), 60));
        });
        if (!st)
            rep.problems.push_back({line, clubsFile + fmt(" line %d: code %s: ", line, code) + st.error().message});
        else
            ++rep.imported;
    }
    const TextTable& s = *swimmers;
    Table& sw = base.tblOrgSwim();
    sw.refresh();
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const int line = static_cast<int>(i) + 2;
        if (opt.status)
            opt.status(fmt("read line %d...", line));
        const std::string lic = s.value(i, "AFFILIATION_NBR");
        // Swimmers without an affiliation number are passed over without being counted.
        if (lic.empty())
            continue;
        if (auto st = sw.insert(); !st)
            return st.error();
        sw.setBool("IstStaffel", false);
        sw.setString("Name", cut(core::capitalizeName(s.value(i, "LAST_NAME")), 60));
        sw.setString("Vorname", cut(core::capitalizeName(s.value(i, "FIRST_NAME")), 30));
        // The default is the reverse of importSwimmersFile: only "MASCULIN", ignoring case, gives
        // 0, and every other value gives 1.
        sw.setInt("Geschlecht", equalsNoCase(s.value(i, "SEX"), "MASCULIN") ? 0 : 1);
        sw.setString("Nation", "CAN");
        sw.setString("KlubAbk", cut(core::toUpperUtf8(s.value(i, "CLUB")), 6));
        sw.setString("LizNum", cut(lic, 15));
        sw.setDate("Birthdate", quebecDate(s.value(i, "BIRTDATE")));
        if (auto st = sw.post(); !st) {
            sw.cancel();
            rep.problems.push_back({line, dir + fmt("/can_quebec_swimmers.txt line %d: ", line) + st.error().message});
            continue;
        }
        ++rep.imported;
    }
    if (auto st = tx.commit(); !st)
        return st.error();
    if (opt.status)
        opt.status("Daten CAN - Quebec importiert.");
    return rep;
}

} // namespace wavelo::store
