/*
 * Keeps a data directory of meets, each a directory "M" plus four digits holding meeting.ini and a
 * meet database, next to the base database. The free functions name, list, check and tidy those
 * directories. MeetStore owns the base and at most one open meet with its ini file, and passes
 * every progress text to onStatus. startUp comes first: it makes the directories, finishes an
 * interrupted restore, and opens and upgrades the base. openMeet then opens or creates a meet,
 * copies its main data into the rule context and upgrades it by the version kept in meeting.ini;
 * after that, the repair and delete methods work on it inside one transaction each and refresh the
 * table objects they touched.
 */
#include "store/lifecycle/MeetStore.h"
#include "core/values/SwimCodes.h"

#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "store/base/BaseData.h"
#include "store/lifecycle/DataVersion.h"
#include "store/lifecycle/MeetSwap.h"
#include "store/rules/RuleContext.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace wavelo::store {

namespace {
constexpr const char* kIni = "meeting.ini";

QString q(const std::string& s) { return QString::fromStdString(s); }

// Only "M" followed by exactly four digits names a meet: "M0042" gives 42, while "M42", "M12345"
// and "M0000" give 0, which callers treat as not a meet.
int meetNumberOf(const QString& name) {
    static const QRegularExpression re("^M(\\d{4})$");
    auto m = re.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// A failed query yields no rows, so callers read a failure as an empty table.
std::vector<std::vector<Value>> rows(Database& db, const std::string& sql, const std::vector<Param>& p = {}) {
    auto r = db.select(sql, p);
    return r ? r->rows : std::vector<std::vector<Value>>{};
}

// Pads to two digits: 5 gives "Split05", 12 gives "Split12".
std::string splitCol(int k) { return "Split" + std::string(k < 10 ? "0" : "") + std::to_string(k); }

std::string damagedAdvice(int n, const std::string& dir, const std::string& kept) {
    const std::string db = QDir(q(dir)).filePath(kMeetDbFile).toStdString();
    return "meet " + std::to_string(n) + " stays closed: its database was found damaged and is kept as " + kept +
           ". Put a sound copy in its place: restore the meet from a backup, or copy a backup of " + kMeetDbFile +
           " to " + db + ". To start the meet over with an empty database instead, move the kept file out of " + dir +
           ". 'meet check' shows what is wrong with the kept file.";
}
} // namespace

// Names are sorted in descending order, so of several kept copies the one last in name order is
// returned; an empty string means none is kept.
std::string keptDamagedDatabase(const std::string& meetDir) {
    QDir d(q(meetDir));
    // Only the databases themselves, not their "-wal" and "-shm" companions.
    QStringList kept;
    for (const QString& name :
         d.entryList({QString(kMeetDbFile) + kDamagedMark + "*"}, QDir::Files, QDir::Name | QDir::Reversed))
        if (!name.endsWith("-wal") && !name.endsWith("-shm"))
            kept << name;
    return kept.isEmpty() ? std::string() : d.filePath(kept.front()).toStdString();
}

// Works read-only. When the regular database file is missing, it checks the kept damaged copy
// instead. A database that cannot even be opened is reported as the only integrity line rather
// than as an error, and SQLite's integrity_check answers with at most 100 lines here.
Outcome<MeetCheck> checkMeetDatabase(const std::string& dataDir, int n) {
    const std::string dir = meetDirectoryPath(dataDir, n);
    if (!isMeetDirectory(dataDir, meetDirectoryName(n)))
        return makeError("no meet in this directory", dir);
    MeetCheck out;
    std::string file = QDir(q(dir)).filePath(kMeetDbFile).toStdString();
    if (!QFileInfo::exists(q(file))) {
        file = keptDamagedDatabase(dir);
        if (file.empty())
            return makeError("the meet has no database yet", dir);
    }
    out.file = file;
    // Opened by file name, so the kept damaged copy is checked in place.
    auto db = Database::open(dir, QFileInfo(q(file)).fileName().toStdString(), Database::Mode::ReadOnly);
    if (!db) {
        out.integrity.push_back(db.error().message);
        return out;
    }
    try {
        Statement st((*db)->handle(), "PRAGMA integrity_check(100)");
        while (st.next())
            out.integrity.push_back(st.columnText(0));
    } catch (const EngineFailure& e) {
        out.integrity.push_back(e.error().message);
    }
    if (out.integrity.empty())
        out.integrity.push_back("no answer from the integrity check");
    // A result row carries data when it has a comment, any of the 30 split columns, or any of the
    // 10 relay swimmer ids or Abloes texts. repairConsistency builds the same condition; if the
    // two differ, this count no longer matches what the repair deletes.
    std::string resultData = "(Kommentar IS NOT NULL AND Kommentar <> '')";
    for (int i = 1; i <= 30; ++i)
        resultData += " OR coalesce(" + splitCol(i) + ", 0) <> 0";
    for (int i = 1; i <= 10; ++i) {
        const std::string k = (i < 10 ? "0" : "") + std::to_string(i);
        resultData += " OR coalesce(SwID" + k + ", 0) <> 0 OR coalesce(Abloes" + k + ", '') <> ''";
    }
    // The leading "0" lets every term begin with " OR " and still gives valid SQL: "0 OR (...) OR
    // (...)".
    std::string unknownRelaySwimmers = "0";
    for (int i = 1; i <= 10; ++i) {
        const std::string f = "SwID" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        unknownRelaySwimmers +=
            " OR (coalesce(" + f + ", 0) <> 0 AND " + f + " NOT IN (SELECT \"SW-ID\" FROM schwimmer))";
    }
    // What the consistency repair would delete or change, counted.
    const std::vector<std::pair<std::string, std::string>> checks = {
        {"entries whose event does not exist",
         "SELECT count(*) FROM meldung WHERE Nummer NOT IN (SELECT Nummer FROM rennen)"},
        {"entries whose swimmer does not exist",
         "SELECT count(*) FROM meldung WHERE \"SW-ID\" NOT IN (SELECT \"SW-ID\" FROM schwimmer)"},
        {"result records without their entry or without data",
         "SELECT count(*) FROM resultate AS r WHERE NOT (EXISTS (SELECT 1 FROM meldung m WHERE m.\"SW-ID\" = "
         "r.\"SW-ID\" AND m.Nummer = r.Nummer AND m.RecType = r.RecType AND (r.RecType = " +
             std::to_string(core::stage::Prelim) + " OR m.KatCode = r.KatCode)) AND (" + resultData + "))"},
        {"result records naming a relay swimmer who does not exist",
         "SELECT count(*) FROM resultate WHERE " + unknownRelaySwimmers},
        {"age groups whose event does not exist",
         "SELECT count(*) FROM kategorie WHERE \"RN-ID\" NOT IN (SELECT \"RN-ID\" FROM rennen WHERE \"RN-ID\" IS "
         "NOT NULL)"},
        {"further stages whose event does not exist",
         "SELECT count(*) FROM rennenX WHERE \"RN-ID\" NOT IN (SELECT \"RN-ID\" FROM rennen WHERE \"RN-ID\" IS NOT "
         "NULL)"},
        {"records whose age group does not exist",
         "SELECT count(*) FROM rekord WHERE NOT EXISTS (SELECT 1 FROM kategorie k WHERE k.\"RN-ID\" = "
         "rekord.\"RN-ID\" AND k.Code = rekord.Code)"},
        {"record splits whose record does not exist",
         "SELECT count(*) FROM rsplit WHERE \"REK-ID\" NOT IN (SELECT ID FROM rekord WHERE ID IS NOT NULL)"},
        {"events whose period does not exist",
         "SELECT count(*) FROM rennen WHERE ANummer IS NOT NULL AND ANummer NOT IN (SELECT Nummer FROM abschnitte)"},
    };
    // A check whose query fails counts as a finding of 1 with its reason, so it never passes
    // silently.
    for (const auto& [what, sql] : checks) {
        try {
            auto r = (*db)->select(sql);
            if (!r)
                out.findings.push_back({what + " (could not be checked: " + r.error().message + ")", 1});
            else if (const std::int64_t count = r->rows.front().front().toInt(); count > 0)
                out.findings.push_back({what, count});
        } catch (const EngineFailure& e) {
            out.findings.push_back({what + " (could not be checked: " + e.error().message + ")", 1});
        }
    }
    return out;
}

// Zero-pads to four digits: 7 gives "M0007", and 12345 gives "M12345", which meetNumberOf rejects.
std::string meetDirectoryName(int n) { return QString("M%1").arg(n, 4, 10, QChar('0')).toStdString(); }

std::string meetDirectoryPath(const std::string& dataDir, int n) {
    return QDir(q(dataDir)).filePath(q(meetDirectoryName(n))).toStdString();
}

// A directory counts as a meet only with a valid name and a meeting.ini; one holding just a
// database does not.
bool isMeetDirectory(const std::string& dataDir, const std::string& name) {
    return meetNumberOf(q(name)) > 0 && QFileInfo::exists(QDir(q(dataDir)).filePath(q(name) + "/" + kIni));
}

// Skips every number whose path exists, even as a plain file or a non-meet directory. There is no
// upper bound here; openMeet rejects numbers above 9999.
int firstFreeMeetNumber(const std::string& dataDir) {
    int n = 1;
    while (QFileInfo::exists(q(meetDirectoryPath(dataDir, n))))
        ++n;
    return n;
}

int removeEmptyMeetCandidates(const std::string& dataDir) {
    QDir data(q(dataDir));
    int removed = 0;
    // This pattern takes any four characters after "M", which is wider than meetNumberOf, so a
    // leftover such as "Mtemp" is considered too.
    static const QRegularExpression re("^M....$");
    for (const QString& name : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!re.match(name).hasMatch())
            continue;
        QDir d(data.filePath(name));
        // A directory holding meeting.ini or a meet database is kept, even one that
        // isMeetDirectory rejects.
        if (d.exists(kIni) || d.exists(kMeetDbFile))
            continue;
        // Only a directory that holds nothing at all goes; rmdir refuses any other.
        if (d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty() &&
            data.rmdir(name))
            ++removed;
    }
    return removed;
}

std::vector<MeetListEntry> meetList(const std::string& dataDir) {
    std::vector<MeetListEntry> out;
    QDir data(q(dataDir));
    for (const QString& name : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!isMeetDirectory(dataDir, name.toStdString()))
            continue;
        core::TVelIniFile ini(data.filePath(name + "/" + kIni).toStdString());
        MeetListEntry e;
        e.number = meetNumberOf(name);
        e.date = parseMainDate(ini.readString("Grunddaten", "edtDatum", ""));
        // A missing or unreadable date becomes today's date, and a blank name becomes "New
        // Meeting"; the pool length defaults to 1.
        if (!e.date.isValid())
            e.date = QDate::currentDate();
        e.name = ini.readString("Grunddaten", "edtBez", "");
        if (e.name.empty())
            e.name = "New Meeting";
        e.place = ini.readString("Grunddaten", "edtOrt", "");
        e.state = ini.readString("Grunddaten", "EState", "");
        e.nation = ini.readString("Grunddaten", "ENation", "");
        e.pool = ini.readInteger("Grunddaten", "rgrBahnlaenge", 1);
        // Day numbers since 1 Jan 4713 BC stay below 10000000 for every date in use.
        const long long key = 10000000LL - e.date.toJulianDay();
        // Subtracting the day number makes later meets sort first: day 2460000 gives "07540000"
        // and day 2459999 gives "07540001". The four-digit meet number then breaks ties in
        // ascending order, as in "075400000003".
        e.sortKey = QString("%1%2").arg(key, 8, 10, QChar('0')).arg(e.number, 4, 10, QChar('0')).toStdString();
        out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.sortKey < b.sortKey; });
    return out;
}

// The meet object exists from the start even though no meet is open, and the main data starts as
// the program's defaults.
MeetStore::MeetStore(std::string dataDir, core::IniFileBase* program)
    : m_dataDir(std::move(dataDir)), m_program(program), m_meet(std::make_unique<DmoMeet>(&m_base)),
      m_main(MainData::defaults(program)) {}

MeetStore::~MeetStore() {
    if (m_open > 0)
        closeMeet();
}

void MeetStore::status(const std::string& t) {
    if (onStatus)
        onStatus(t);
}

// A non-empty defsDir replaces the stored one; an empty argument keeps it and is skipped when
// directories are made. The order is fixed: the restore is finished before the base opens, and
// empty meet candidates are removed only once the base has opened.
Status MeetStore::startUp(const std::string& defsDir) {
    if (!defsDir.empty())
        m_defsDir = defsDir;
    for (const std::string& dir : {m_dataDir, defsDir}) {
        if (dir.empty())
            continue;
        QDir().mkpath(q(dir));
        if (!QFileInfo(q(dir)).isDir())
            return Error{dir + "\n" + core::text("G2"), dir, "G2"};
    }
    // A restore that was interrupted is finished (or undone) before anything reads a meet.
    for (const std::string& line : recoverDataDirectory(m_dataDir))
        status(line);
    if (auto st = openBase(); !st)
        return Error{"BaseData: launch error: " + st.error().text(), m_dataDir, st.error().textId};
    removeEmptyMeetCandidates(m_dataDir);
    return {};
}

// Closes any open base first, so reorganise and switchDataDirectory can call it again. A failure
// thrown while opening closes the base once more before its error is returned.
Status MeetStore::openBase() {
    m_base.close();
    try {
        if (auto st = m_base.open(m_dataDir); !st)
            return st;
    } catch (const EngineFailure& e) {
        m_base.close();
        return e.error();
    }
    // A wait for another program's lock shows in the status line.
    m_base.dbStamm()->onStatusText = [this](const std::string& t) { status(t); };
    // A read-only data directory (a backup disc, a read-only share) is read as it is.
    if (m_base.dbStamm()->readOnly())
        return {};
    // An empty discipline table is filled before the table object is refreshed and the base
    // upgraded.
    if (auto filled = fillEmptyDisciplineTable(*m_base.dbStamm()); !filled)
        return filled.error();
    m_base.tblDiszip().refresh();
    return upgradeBase();
}

Status MeetStore::upgradeBase() {
    // The base's data version lives in the program's settings, not in meeting.ini. Without program
    // settings it is taken as "7.01" and never stored, so every step runs on each call. Steps run
    // oldest first: "7.20" runs the 7.50, A0001 and A0002 steps, while "A0001" runs only the last.
    const std::string version = m_program ? m_program->readString("Grunddaten", "AppVersion", kDefaultFileVersion)
                                          : std::string(kDefaultFileVersion);
    if (!versionBelow(version, kDataVersion))
        return {};
    status("Update data files...");
    Database& db = *m_base.dbStamm();
    if (versionBelow(version, "7.50")) {
        QDir d(q(m_dataDir));
        // Below 7.50, two old files in the data directory are removed; a file that is not there is
        // simply skipped.
        d.remove("meeting.db");
        d.remove("meeting.val");
    }
    if (versionBelow(version, "A0001"))
        if (auto st = swimmerFix(db, "Update swimer table (record %d)..."); !st)
            return st;
    if (versionBelow(version, "A0002")) {
        // INSERT OR IGNORE keeps any discipline rows that already carry these ids.
        for (auto [id, dist] : {std::pair{49, 13}, std::pair{50, 14}})
            if (auto st =
                    db.exec("INSERT OR IGNORE INTO disziplin (ID, Bezeichnung, Faktor, Distanz, Lage, SSCHV, Malus) "
                            "VALUES (?1, '', 0, ?2, 0, 0, 0)",
                            {{"", Value(id)}, {"", Value(dist)}});
                !st)
                return st;
        m_base.tblDiszip().refresh();
    }
    // Written only after every step has succeeded, so a failed step runs again at the next start.
    if (m_program)
        m_program->writeString("Grunddaten", "AppVersion", kDataVersion);
    return {};
}

// Used on both the base and a meet database, in one transaction; an error returns before the
// commit. A swimmer without a birth date but with a Jahrgang from 1 to 9999 gets 1 January of that
// year, so 1987 gives "1987-01-01". A swimmer without a nation takes the non-empty nation of its
// club. Progress is shown at every tenth swimmer.
Status MeetStore::swimmerFix(Database& db, const std::string& progress) {
    // Club nations come from the base whichever register is fixed.
    std::map<std::string, std::string> nations;
    for (const auto& r : rows(*m_base.dbStamm(), "SELECT KlubAbk, Nation FROM klub"))
        nations[r[0].toText()] = r[1].toText();
    Transaction tx(db);
    if (!tx.status())
        return tx.status();
    int n = 0;
    for (const auto& r : rows(db, "SELECT \"SW-ID\", Birthdate, Jahrgang, Nation, KlubAbk FROM schwimmer")) {
        if (++n % 10 == 0)
            status(fmt(progress, n));
        if (r[1].isNull() && r[2].toInt() >= 1 && r[2].toInt() <= 9999)
            if (auto st = db.exec(
                    "UPDATE schwimmer SET Birthdate = ?1 WHERE \"SW-ID\" = ?2",
                    {{"", Value(QDate(static_cast<int>(r[2].toInt()), 1, 1).toString(Qt::ISODate).toStdString())},
                     {"", r[0]}});
                !st)
                return st;
        if (r[3].toText().empty()) {
            auto it = nations.find(r[4].toText());
            if (it != nations.end() && !it->second.empty())
                if (auto st = db.exec("UPDATE schwimmer SET Nation = ?1 WHERE \"SW-ID\" = ?2",
                                      {{"", Value(it->second)}, {"", r[0]}});
                    !st)
                    return st;
        }
    }
    return tx.commit();
}

// False while no meet database is open.
bool MeetStore::readOnly() const { return m_meet->dbMeeting() && m_meet->dbMeeting()->readOnly(); }

// Asking again for the open meet in the same mode returns at once. Anything else closes the
// current meet first, so a failed open leaves no meet open. n = -1 picks the first free number and
// so creates a new meet.
Outcome<int> MeetStore::openMeet(int n, bool readOnly) {
    if (n != -1 && n == m_open && readOnly == this->readOnly())
        return n;
    closeMeet();
    if (n == -1)
        n = firstFreeMeetNumber(m_dataDir);
    // Read-only opening needs a meet that exists; only a writable open may make its directory
    // below.
    if (readOnly && !isMeetDirectory(m_dataDir, meetDirectoryName(n)))
        return makeError("no meet " + std::to_string(n), meetDirectoryPath(m_dataDir, n));
    if (n < 1 || n > 9999)
        return makeError("meet numbers run from 1 to 9999", std::to_string(n));
    const std::string dir = meetDirectoryPath(m_dataDir, n);
    QDir().mkpath(q(dir));
    if (!QFileInfo(q(dir)).isDir())
        return Error{dir + "\n" + core::text("G2"), dir, "G2"};
    m_ini = std::make_unique<core::TVelIniFile>(QDir(q(dir)).filePath(kIni).toStdString());
    if (m_ini->loadError())
        return *m_ini->loadError();
    // A new meet is stamped with the current data version, so upgradeMeet does not run old steps
    // on a fresh database. The write also makes the directory a meet for isMeetDirectory.
    if (!readOnly && !QFileInfo::exists(QDir(q(dir)).filePath(kIni)))
        if (auto st = m_ini->writeString("Grunddaten", "AppVersion", kDataVersion); !st)
            return st.error();
    // A database kept aside as damaged is never silently replaced by a new, empty one.
    const std::string dbPath = QDir(q(dir)).filePath(kMeetDbFile).toStdString();
    if (!QFileInfo::exists(q(dbPath)))
        if (const std::string kept = keptDamagedDatabase(dir); !kept.empty())
            return makeError(damagedAdvice(n, dir, kept), dbPath);
    Status opened;
    try {
        opened = m_meet->open(dir, readOnly);
    } catch (const EngineFailure& e) {
        // Opening reads every table; a damaged one ends here rather than deep in a caller.
        m_meet->close();
        return e.error();
    }
    // Opening can succeed only in part: the meet is then open with an error, which m_allTablesOpen
    // and m_openError record and which later blocks repairConsistency. When it fails outright, and
    // the database file is gone while a damaged copy is kept, the advice is added to the error.
    if (!m_meet->isOpen()) {
        if (!QFileInfo::exists(q(dbPath)))
            if (const std::string kept = keptDamagedDatabase(dir); !kept.empty())
                return makeError(opened.error().message + "\n" + damagedAdvice(n, dir, kept), dbPath);
        return opened.error();
    }
    m_open = n;
    m_meet->dbMeeting()->onStatusText = [this](const std::string& t) { status(t); };
    m_allTablesOpen = opened.ok();
    m_openError = opened.ok() ? std::string() : opened.error().text();
    m_main = MainData::load(*m_ini, m_program);
    // The rule context takes the age date, age rule and distance unit from the meet's main data;
    // saveMainData updates the same three.
    RuleContext& ctx = ruleContext();
    ctx.ageDate = m_main.ageDate();
    ctx.ageRule = m_main.ageRule();
    ctx.distanceUnit = m_main.distanceUnit();
    // The meet's own record types ("ABK=Name" lines) add to or rename the built-in ones.
    ctx.recordTypes.clear();
    // Lines without "=", or starting with it, are skipped. The key is trimmed and upper-cased, so
    // " fr = Free " gives {"FR", "Free"}.
    for (const std::string& line : core::splitList(m_ini->readText("Rennen", "MemRekordTypes", ""), '\n'))
        if (const auto eq = line.find('='); eq != std::string::npos && eq > 0)
            ctx.recordTypes.push_back(
                {core::toUpperUtf8(core::trim(line.substr(0, eq))), core::trim(line.substr(eq + 1))});
    // The meet is already recorded as open here, so a failed upgrade returns its error with the
    // meet still open.
    if (auto st = upgradeMeet(); !st)
        return st.error();
    rememberLastMeet(n);
    status("");
    return n;
}

// The last meet is recorded when a meet opens, not when it closes: other programs on the same
// meet (the timing console, the live site, scripts) find it while this one runs, and a program
// that is killed leaves it as it was.
void MeetStore::rememberLastMeet(int n) {
    if (m_program && m_program->readInteger("Meeting", "LastMT-ID", -1) != n)
        m_program->writeInteger("Meeting", "LastMT-ID", n);
}

// Nothing changes on a read-only meet, not even the version. Each step runs when meeting.ini names
// an older version, oldest first. The new version is written only when all steps have succeeded,
// so a failed step is tried again at the next opening.
Status MeetStore::upgradeMeet() {
    m_upgradeLog.clear();
    if (m_meet->dbMeeting()->readOnly())
        return {};
    const std::string version = m_ini->readString("Grunddaten", "AppVersion", kDefaultFileVersion);
    if (!versionBelow(version, kDataVersion))
        return {};
    Database& db = *m_meet->dbMeeting();
    // The repair refuses when not every table opened; the whole upgrade then stops and the old
    // version is kept.
    if (versionBelow(version, "7.06")) {
        status("update databases");
        m_upgradeLog.push_back("repair");
        if (auto st = repairConsistency(); !st)
            return st;
    }
    if (versionBelow(version, "7.10") && m_ini->readInteger("Grunddaten", "grpPadDist", 0) == 1) {
        m_upgradeLog.push_back("splits");
        Transaction tx(db);
        // Moves each split k to column 2k and clears column k, going from 15 down to 1 so that no
        // column is overwritten before it has moved. Split15 goes to Split30 first, and Split07
        // reaches Split14 only after Split14 has gone to Split28.
        for (int k = 15; k >= 1; --k)
            if (auto st = db.exec("UPDATE resultate SET " + splitCol(2 * k) + " = " + splitCol(k) + ", " + splitCol(k) +
                                  " = 0");
                !st)
                return st;
        if (auto st = tx.commit(); !st)
            return st;
    }
    if (versionBelow(version, "7.50")) {
        m_upgradeLog.push_back("periods");
        status("Create periods...");
        Transaction tx(db);
        int counter = 1;
        // Each event, taken by number, joins a period of the same date (IS matches null dates too)
        // or gets a new period at the lowest free number not below counter. With no periods yet,
        // events 1 and 2 on one day and event 3 on another get periods 1, 1 and 2. Sort is set to
        // the event number.
        for (const auto& ev : rows(db, "SELECT Nummer, Datum FROM rennen ORDER BY Nummer")) {
            auto found = rows(db, "SELECT Nummer FROM abschnitte WHERE Datum IS ?1", {{"", ev[1]}});
            Value period;
            if (found.empty()) {
                while (!rows(db, "SELECT 1 FROM abschnitte WHERE Nummer = ?1", {{"", Value(counter)}}).empty())
                    ++counter;
                if (auto st = db.exec("INSERT INTO abschnitte (Nummer, Datum) VALUES (?1, ?2)",
                                      {{"", Value(counter)}, {"", ev[1]}});
                    !st)
                    return st;
                period = Value(counter++);
            } else {
                period = found[0][0];
            }
            if (auto st = db.exec("UPDATE rennen SET ANummer = ?1, Sort = Nummer WHERE Nummer = ?2",
                                  {{"", period}, {"", ev[0]}});
                !st)
                return st;
        }
        status("Update entry recordtypes...");
        // RecType 1 becomes 9 and 5 becomes 50 in entries and results alike; UPDATE OR IGNORE
        // leaves a row unchanged where the new key already exists.
        m_upgradeLog.push_back("stages");
        // Result records share the entry's key; they move with it so none is orphaned.
        for (const char* t : {"meldung", "resultate"})
            for (auto [from, to] : {std::pair{1, 9}, std::pair{5, 50}})
                if (auto st = db.exec(std::string("UPDATE OR IGNORE ") + t + " SET RecType = ?2 WHERE RecType = ?1",
                                      {{"", Value(from)}, {"", Value(to)}});
                    !st)
                    return st;
        if (auto st = tx.commit(); !st)
            return st;
    }
    if (versionBelow(version, "A0001")) {
        m_upgradeLog.push_back("swimmers");
        if (auto st = swimmerFix(db, "Update swimer table (record %d)..."); !st)
            return st;
    }
    if (versionBelow(version, "A0002")) {
        m_upgradeLog.push_back("relaynames");
        Transaction tx(db);
        // A relay team's Vorname moves into its Name: the trimmed Name is padded to 20 characters,
        // the Vorname is appended and the whole is cut at 60 UTF-16 units. "Club A" with "Team 2"
        // becomes "Club A", 14 spaces, "Team 2"; a row without Vorname only has its Name trimmed.
        for (const auto& r : rows(db, "SELECT \"SW-ID\", Name, Vorname FROM schwimmer WHERE IstStaffel = 1")) {
            std::string name = core::trim(r[1].toText());
            if (!r[2].toText().empty()) {
                name.resize(std::max<size_t>(name.size(), 20), ' ');
                name = QString::fromStdString(name + r[2].toText()).left(60).toStdString();
            }
            if (auto st = db.exec("UPDATE schwimmer SET Name = ?1, Vorname = NULL WHERE \"SW-ID\" = ?2",
                                  {{"", Value(name)}, {"", r[0]}});
                !st)
                return st;
        }
        if (auto st = tx.commit(); !st)
            return st;
    }
    return m_ini->writeString("Grunddaten", "AppVersion", kDataVersion);
}

void MeetStore::forgetMeet() {
    const int n = m_open;
    closeMeet();
    // Only this program's own choice is withdrawn: another may have opened a meet since.
    if (n > 0 && m_program && m_program->readInteger("Meeting", "LastMT-ID", -1) == n)
        m_program->writeInteger("Meeting", "LastMT-ID", -1);
}

// Drops the meet and its ini file and puts the main data back to the program's defaults.
void MeetStore::closeMeet() {
    m_meet->close();
    m_open = -1;
    m_allTablesOpen = false;
    m_ini.reset();
    m_main = MainData::defaults(m_program);
}

// With no meet open, a new meet is created under the first free number. Event and period dates
// move only when the age date changes, events exist and moveDates agrees: from the 10th to the
// 13th gives "date(Datum, '+3 days')", and a move back gives "-2 days" from to_string's own sign.
// The dates are committed before the main data is saved; the main data is then read back into
// m_main and the rule context.
Status MeetStore::saveMainData(const MainData& data, const std::function<bool(const std::string&)>& moveDates) {
    if (m_open < 0)
        if (auto r = openMeet(-1); !r)
            return r.error();
    if (readOnly())
        return makeError("the meet is open read-only; nothing is saved", meetDirectoryPath(m_dataDir, m_open));
    Database& db = *m_meet->dbMeeting();
    const QDate oldDate = m_main.ageDate();
    const QDate newDate = data.ageDate();
    auto events = db.recordCount("rennen");
    if (oldDate != newDate && events && *events > 0 && moveDates &&
        moveDates(core::textFmt("M222", oldDate.toString("dd.MM.yyyy").toStdString(),
                                newDate.toString("dd.MM.yyyy").toStdString()))) {
        const std::string shift = "date(Datum, '" + std::string(oldDate.daysTo(newDate) >= 0 ? "+" : "") +
                                  std::to_string(oldDate.daysTo(newDate)) + " days')";
        Transaction tx(db);
        for (const char* t : {"abschnitte", "rennen"})
            if (auto st = db.exec(std::string("UPDATE ") + t + " SET Datum = " + shift + " WHERE Datum IS NOT NULL");
                !st)
                return st;
        if (auto st = tx.commit(); !st)
            return st;
    }
    if (auto st = data.save(*m_ini, m_program); !st)
        return st;
    m_main = MainData::load(*m_ini, m_program);
    ruleContext().ageDate = m_main.ageDate();
    ruleContext().ageRule = m_main.ageRule();
    ruleContext().distanceUnit = m_main.distanceUnit();
    return {};
}

// Removes every file of the directory, hidden ones included, but no subdirectory, so rmdir keeps a
// directory that has one. On any failed removal the failed names are listed and the directory
// stays. The claim file beside the directory is not touched.
Status MeetStore::deleteMeet(int n) {
    if (n == m_open)
        closeMeet();
    const QString dir = q(meetDirectoryPath(m_dataDir, n));
    QDir d(dir);
    if (!d.exists())
        return makeError("no meet " + std::to_string(n), dir.toStdString());
    std::string failed;
    for (const QString& f : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!d.remove(f))
            failed += (failed.empty() ? "" : ", ") + f.toStdString();
    if (!failed.empty())
        return makeError("cannot delete " + failed + "; the directory is kept", dir.toStdString());
    if (!QDir(q(m_dataDir)).rmdir(q(meetDirectoryName(n))))
        return makeError("cannot remove the directory", dir.toStdString());
    return {};
}

Status MeetStore::deleteParts(const DeleteParts& p) {
    if (m_open < 0)
        return makeError("no meet is open");
    Database& db = *m_meet->dbMeeting();
    // Deleting swimmers or the event structure deletes the entries and results too.
    const bool entries = p.entries || p.swimmers || p.eventStructure;
    const bool masked = !p.clubMask.isEmpty() || !p.regionMask.isEmpty() || !p.nationMask.isEmpty();
    Transaction tx(db);
    if (!tx.status())
        return tx.status();
    if (entries && !masked) {
        for (const char* t : {"meldung", "resultate"})
            if (auto st = db.emptyTable(t); !st)
                return st;
        if (p.swimmers)
            if (auto st = db.emptyTable("schwimmer"); !st)
                return st;
    } else if (entries) {
        // With a mask, each swimmer is judged by its club code and by the region and nation of
        // that club in the base; a club missing from the base gives an empty region and nation. A
        // swimmer matching all three masks loses its entries and results, and loses the swimmer
        // row as well when p.swimmers is set.
        std::map<std::string, std::pair<std::string, std::string>> clubs;
        for (const auto& r : rows(*m_base.dbStamm(), "SELECT KlubAbk, Region, Nation FROM klub"))
            clubs[r[0].toText()] = {r[1].toText(), r[2].toText()};
        for (const auto& r : rows(db, "SELECT \"SW-ID\", KlubAbk FROM schwimmer")) {
            const std::string code = r[1].toText();
            auto it = clubs.find(code);
            const std::string region = it == clubs.end() ? std::string() : it->second.first;
            const std::string nation = it == clubs.end() ? std::string() : it->second.second;
            if (!p.clubMask.matches(code) || !p.regionMask.matches(region) || !p.nationMask.matches(nation))
                continue;
            for (const char* t : {"meldung", "resultate"})
                if (auto st = db.exec(std::string("DELETE FROM ") + t + " WHERE \"SW-ID\" = ?1", {{"", r[0]}}); !st)
                    return st;
            if (p.swimmers)
                if (auto st = db.exec("DELETE FROM schwimmer WHERE \"SW-ID\" = ?1", {{"", r[0]}}); !st)
                    return st;
        }
    }
    // The event structure is emptied as a whole, whatever the masks.
    if (p.eventStructure)
        for (const char* t : {"rsplit", "rekord", "kategorie", "rennenX", "rennen", "abschnitte"})
            if (auto st = db.emptyTable(t); !st)
                return st;
    if (auto st = tx.commit(); !st)
        return st;
    // The table objects are refreshed only after the commit, so they read the new rows.
    for (const char* c :
         {"TblMeld", "TblRes", "TblSwim", "TblSwimShow", "TblRenn", "TblRennShow", "TblKat", "TblAbschn"})
        if (Table* t = m_meet->table(c))
            t->refresh();
    return {};
}

// Each statistik row keeps its two address ids only while they exist and no earlier field has
// taken them; otherwise it gets a new address row numbered above the highest existing one. Rows
// with an empty club code, or a code unknown in the base, are deleted, and addresses that no row
// took are deleted at the end. With addresses {3, 5} and rows A(3, 3) and B(5, null), A keeps 3
// and gets 6, and B keeps 5 and gets 7.
Status MeetStore::repairAddresses(Database& db) {
    std::set<std::string> baseClubs;
    for (const auto& r : rows(*m_base.dbStamm(), "SELECT KlubAbk FROM klub"))
        baseClubs.insert(r[0].toText());
    std::set<std::int64_t> existing, taken;
    for (const auto& r : rows(db, "SELECT \"AD-ID\" FROM adressen"))
        existing.insert(r[0].toInt());
    std::int64_t next = existing.empty() ? 1 : *existing.rbegin() + 1;
    for (const auto& r : rows(db, "SELECT KlubAbk, KontaktAdr, MSChefAdr FROM statistik")) {
        const std::string code = r[0].toText();
        if (code.empty() || !baseClubs.count(code)) {
            if (auto st = db.exec("DELETE FROM statistik WHERE KlubAbk IS ?1", {{"", r[0]}}); !st)
                return st;
            continue;
        }
        for (int i = 1; i <= 2; ++i) {
            const std::int64_t id = r[static_cast<size_t>(i)].isNull() ? -1 : r[static_cast<size_t>(i)].toInt();
            if (existing.count(id) && !taken.count(id)) {
                taken.insert(id);
                continue;
            }
            if (auto st = db.exec("INSERT INTO adressen (\"AD-ID\") VALUES (?1)", {{"", Value(next)}}); !st)
                return st;
            if (auto st = db.exec(std::string("UPDATE statistik SET ") + (i == 1 ? "KontaktAdr" : "MSChefAdr") +
                                      " = ?1 WHERE KlubAbk = ?2",
                                  {{"", Value(next)}, {"", r[0]}});
                !st)
                return st;
            taken.insert(next++);
        }
    }
    for (auto id : existing)
        if (!taken.count(id))
            if (auto st = db.exec("DELETE FROM adressen WHERE \"AD-ID\" = ?1", {{"", Value(id)}}); !st)
                return st;
    return {};
}

Status MeetStore::repairConsistency() {
    if (m_open < 0)
        return makeError("no meet is open");
    if (!m_allTablesOpen)
        return makeError("the consistency repair is refused because not every meet table could be opened (" +
                             m_openError + "); it would delete rows whose partner only seems to be missing",
                         meetDirectoryName(m_open));
    status(core::text("M109"));
    Database& db = *m_meet->dbMeeting();
    // Pending edits in the meet address table object are dropped before the rows change beneath
    // it.
    if (Table* a = m_meet->table("TblMeAdr"))
        a->cancelUpdates();
    Transaction tx(db);
    if (!tx.status())
        return tx.status();
    auto run = [&](const std::string& sql) { return db.exec(sql); };
    const std::vector<std::string> steps = {
        "UPDATE schwimmer SET KlubAbk = upper(KlubAbk) WHERE KlubAbk IS NOT NULL",
    };
    for (const auto& s : steps)
        if (auto st = run(s); !st)
            return st;
    if (auto st = repairAddresses(db); !st)
        return st;
    // Ordered top down: a record deleted for a missing age group takes its splits with it in the
    // next statement.
    const std::vector<std::string> orphans = {
        "DELETE FROM rennenX WHERE \"RN-ID\" NOT IN (SELECT \"RN-ID\" FROM rennen WHERE \"RN-ID\" IS NOT NULL)",
        "DELETE FROM kategorie WHERE \"RN-ID\" NOT IN (SELECT \"RN-ID\" FROM rennen WHERE \"RN-ID\" IS NOT NULL)",
        "DELETE FROM rekord WHERE NOT EXISTS (SELECT 1 FROM kategorie k WHERE k.\"RN-ID\" = rekord.\"RN-ID\" AND "
        "k.Code = rekord.Code)",
        "DELETE FROM rsplit WHERE \"REK-ID\" NOT IN (SELECT ID FROM rekord WHERE ID IS NOT NULL)",
    };
    for (const auto& s : orphans)
        if (auto st = run(s); !st)
            return st;
    // Periods of the events, and each event's date from its period.
    for (const auto& ev : rows(db, "SELECT Nummer, ANummer, Datum FROM rennen WHERE ANummer IS NOT NULL")) {
        // A missing period is created with the event's own date, and the event then takes its
        // period's date, so all events of one period share one day.
        if (rows(db, "SELECT 1 FROM abschnitte WHERE Nummer = ?1", {{"", ev[1]}}).empty())
            if (auto st = db.exec("INSERT INTO abschnitte (Nummer, Datum) VALUES (?1, ?2)", {{"", ev[1]}, {"", ev[2]}});
                !st)
                return st;
        if (auto st =
                db.exec("UPDATE rennen SET Datum = (SELECT Datum FROM abschnitte WHERE Nummer = ?1) WHERE Nummer = ?2",
                        {{"", ev[1]}, {"", ev[0]}});
            !st)
            return st;
    }
    // Entries go before results, so the results of an entry deleted here fail the check below and
    // go too.
    if (auto st = run("DELETE FROM meldung WHERE Nummer NOT IN (SELECT Nummer FROM rennen) OR \"SW-ID\" NOT IN "
                      "(SELECT \"SW-ID\" FROM schwimmer)");
        !st)
        return st;
    // Result records stay only with their entry and only when they carry data.
    std::string data = "(Kommentar IS NOT NULL AND Kommentar <> '')";
    for (int i = 1; i <= 30; ++i)
        data += " OR coalesce(" + splitCol(i) + ", 0) <> 0";
    for (int i = 1; i <= 10; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        data += " OR coalesce(SwID" + n + ", 0) <> 0 OR coalesce(Abloes" + n + ", '') <> ''";
    }
    // A result matches its entry by swimmer, event number and RecType, and also by KatCode except
    // in the Prelim stage.
    const std::string entryExists =
        "EXISTS (SELECT 1 FROM meldung m WHERE m.\"SW-ID\" = r.\"SW-ID\" AND m.Nummer = r.Nummer AND m.RecType = "
        "r.RecType AND (r.RecType = " +
        std::to_string(core::stage::Prelim) + " OR m.KatCode = r.KatCode))";
    if (auto st = run("DELETE FROM resultate AS r WHERE NOT (" + entryExists + " AND (" + data + "))"); !st)
        return st;
    // Relay swimmer ids that name no swimmer are set to 0; the result row itself is kept.
    for (int i = 1; i <= 10; ++i) {
        const std::string f = "SwID" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        if (auto st = run("UPDATE resultate SET " + f + " = 0 WHERE coalesce(" + f + ", 0) <> 0 AND " + f +
                          " NOT IN (SELECT \"SW-ID\" FROM schwimmer)");
            !st)
            return st;
    }
    if (auto st = tx.commit(); !st)
        return st;
    for (const char* c : {"TblMeld", "TblRes", "TblSwim", "TblSwimShow", "TblRenn", "TblRennShow", "TblKat",
                          "TblAbschn", "TblStat", "TblMeAdr", "TblRekord", "TblRSplit", "TblRennX"})
        if (Table* t = m_meet->table(c))
            t->refresh();
    return {};
}

// Gives each club an address of its own. MainAdr is kept while it exists and no earlier club has
// taken it; otherwise a new row above the highest id is made. Addresses that no club took are then
// deleted.
Status MeetStore::baseRepair() {
    status(core::text("M108"));
    Database& db = *m_base.dbStamm();
    m_base.tblAdr().cancelUpdates();
    Transaction tx(db);
    if (!tx.status())
        return tx.status();
    std::set<std::int64_t> existing, taken;
    for (const auto& r : rows(db, "SELECT \"AD-ID\" FROM adressen"))
        existing.insert(r[0].toInt());
    std::int64_t next = existing.empty() ? 1 : *existing.rbegin() + 1;
    for (const auto& r : rows(db, "SELECT KlubAbk, MainAdr FROM klub")) {
        const std::int64_t id = r[1].isNull() ? -1 : r[1].toInt();
        if (existing.count(id) && !taken.count(id)) {
            taken.insert(id);
        } else {
            if (auto st = db.exec("INSERT INTO adressen (\"AD-ID\") VALUES (?1)", {{"", Value(next)}}); !st)
                return st;
            if (auto st = db.exec("UPDATE klub SET MainAdr = ?1 WHERE KlubAbk = ?2", {{"", Value(next)}, {"", r[0]}});
                !st)
                return st;
            taken.insert(next++);
        }
    }
    for (auto id : existing)
        if (!taken.count(id))
            if (auto st = db.exec("DELETE FROM adressen WHERE \"AD-ID\" = ?1", {{"", Value(id)}}); !st)
                return st;
    // Upper-casing could make two codes equal: such a club keeps its code rather than failing.
    for (const char* sql : {"UPDATE OR IGNORE klub SET KlubAbk = upper(KlubAbk)",
                            "UPDATE schwimmer SET KlubAbk = upper(KlubAbk) WHERE KlubAbk IS NOT NULL"})
        if (auto st = db.exec(sql); !st)
            return st;
    if (auto st = tx.commit(); !st)
        return st;
    for (const char* c : {"TblKlub", "TblAdr", "TblOrgSwim"})
        if (Table* t = m_base.table(c))
            t->refresh();
    return {};
}

// Reopens the base, repairs it and packs three of its tables. An open meet is then closed, opened
// again, repaired and its entry table packed. Any failure stops the sequence, and a failed reopen
// leaves no meet open.
Status MeetStore::reorganise() {
    status(core::text("M107"));
    if (auto st = openBase(); !st)
        return st;
    if (auto st = baseRepair(); !st)
        return st;
    for (const char* t : {"disziplin", "klub", "adressen"})
        if (auto st = m_base.dbStamm()->packTable(t); !st)
            return st;
    if (m_open > 0) {
        const int n = m_open;
        closeMeet();
        if (auto r = openMeet(n); !r)
            return r.error();
        if (auto st = repairConsistency(); !st)
            return st;
        status(core::text("M111"));
        if (auto st = m_meet->dbMeeting()->packTable("meldung"); !st)
            return st;
    }
    status(core::text("M149"));
    return {};
}

// The directory is checked before the meet closes, so a bad directory leaves everything as it was.
// The new directory is stored in the program settings before its base opens. Unlike startUp, no
// restore is finished and no empty candidate is removed.
Status MeetStore::switchDataDirectory(const std::string& dir) {
    QDir().mkpath(q(dir));
    if (!QFileInfo(q(dir)).isDir())
        return Error{dir + "\n" + core::text("G2"), dir, "G2"};
    closeMeet();
    m_dataDir = dir;
    if (m_program)
        m_program->writeString("Config", "edtDataDir", dir);
    return openBase();
}

} // namespace wavelo::store
