// Store commands: look into the meet and base databases without changing them.

#include "app/ProgramSettings.h"
#include "cli/Command.h"
#include "cli/JsonOutput.h"
#include "store/engine/Database.h"
#include "store/engine/Statement.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cctype>
#include <ostream>

namespace wavelo::cli {

namespace {

// --data-dir wins over the default data directory; whichever is chosen must exist as a directory.
std::string dataDirectory(const Context& ctx) {
    std::string dir = ctx.dataDir.empty() ? app::defaultDataDirectory() : ctx.dataDir;
    if (!QFileInfo(QString::fromStdString(dir)).isDir())
        throw CliError(ExitBadInput, "data directory " + dir + " does not exist (use --data-dir)");
    return dir;
}

// --meet N, or the highest-numbered meet directory M0001 … of the data directory.
std::string meetDirectory(const Context& ctx) {
    const QDir data(QString::fromStdString(dataDirectory(ctx)));
    if (ctx.meet) {
        // The meet number is zero-padded to four digits, so --meet 7 looks for "M0007".
        const QString name = QString("M%1").arg(*ctx.meet, 4, 10, QChar('0'));
        if (!data.exists(name))
            throw CliError(ExitBadInput,
                           "meet " + std::to_string(*ctx.meet) + ": no directory " + data.filePath(name).toStdString());
        return data.filePath(name).toStdString();
    }
    // Only names of exactly M plus four digits count; M0002 and M0010 give M0010, and M0000 leaves
    // best at 0, the same as no match.
    static const QRegularExpression meetName("^M(\\d{4})$");
    int best = 0;
    for (const QString& entry : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        auto m = meetName.match(entry);
        if (m.hasMatch())
            best = std::max(best, m.captured(1).toInt());
    }
    if (best == 0)
        throw CliError(ExitBadInput, "no meet directory (M0001 …) in " + data.path().toStdString());
    return data.filePath(QString("M%1").arg(best, 4, 10, QChar('0'))).toStdString();
}

// With base the base database of the data directory is opened, otherwise the meet database of the
// chosen meet directory; the file is checked first so a missing database gets its own message, and
// it is always opened ReadOnly.
std::unique_ptr<store::Database> openReadOnly(const Context& ctx, bool base) {
    const std::string dir = base ? dataDirectory(ctx) : meetDirectory(ctx);
    const char* file = base ? store::kBaseDbFile : store::kMeetDbFile;
    if (!QFileInfo::exists(QDir(QString::fromStdString(dir)).filePath(file)))
        throw CliError(ExitBadInput,
                       std::string("no ") + (base ? "base" : "meet") + " database " + file + " in " + dir);
    auto db = store::Database::open(dir, file, store::Database::Mode::ReadOnly);
    if (!db)
        throw CliError(ExitBadInput, db.error().text());
    return std::move(*db);
}

// TSV cells: a tab or line break inside a value would break the columns.
std::string cell(const store::Value& v) {
    // Each tab, line feed or carriage return is replaced by one space, so the text keeps its
    // length.
    std::string s = v.toText();
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

// Rows are printed as each count is read, so a failing count aborts the command after earlier
// tables have already been written.
int tables(Args& args, Context& ctx) {
    const bool base = args.flag("--base");
    args.positional(0, 0);
    auto db = openReadOnly(ctx, base);
    *ctx.out << "table\trecords\n";
    for (const auto& name : db->tableNames()) {
        auto n = db->recordCount(name);
        if (!n)
            throw CliError(ExitBadInput, n.error().text());
        *ctx.out << name << "\t" << *n << "\n";
    }
    return ExitOk;
}

int sql(Args& args, Context& ctx) {
    const bool base = args.flag("--base");
    auto pos = args.positional(1, 1);
    const std::string& text = pos[0];
    // The first word after leading whitespace, upper-cased, must be SELECT or WITH: "  select"
    // passes, "(SELECT" does not, since the word ends at the first non-letter. This is only a
    // first gate; readOnly below decides.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    std::string word;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
    if (word != "SELECT" && word != "WITH")
        throw CliError(ExitBadInput, "sql: only a SELECT statement is allowed");
    auto db = openReadOnly(ctx, base);
    // Each row is printed as it is read: a query may give far more rows than memory holds.
    auto lease = db->prepared(text);
    store::Statement& st = *lease;
    // A prepare error, text after the first statement and a statement that writes are all refused
    // before any row is read.
    if (!st.ok())
        throw CliError(ExitBadInput, "sql: " + st.error());
    if (!st.tailEmpty())
        throw CliError(ExitBadInput, "sql: only one statement is allowed");
    if (!st.readOnly())
        throw CliError(ExitBadInput, "sql: the statement would change the database");
    const int columns = st.columnCount();
    std::vector<std::string> names;
    for (int c = 0; c < columns; ++c)
        names.push_back(st.columnName(c));
    // JSON is written only when --json is set and a JSON stream exists; wroteJson tells the caller
    // that output went there.
    if (ctx.json && ctx.jsonOut) {
        // An array of objects named by the columns, as --json makes of any table.
        std::ostream& os = *ctx.jsonOut;
        ctx.wroteJson = true;
        os << '[';
        for (bool first = true; st.next(); first = false) {
            os << (first ? "{" : ", {");
            for (int c = 0; c < columns; ++c) {
                os << (c ? ", " : "");
                // A column without a name is called "column" plus its 1-based position, so an
                // unnamed third column becomes "column3".
                writeJsonString(os, names[c].empty() ? "column" + std::to_string(c + 1) : names[c]);
                os << ": ";
                // Values pass through cell here as well, so tabs and line breaks are spaces in
                // JSON too and writeJsonCell always gets text.
                writeJsonCell(os, cell(st.column(c)));
            }
            os << '}';
        }
        os << "]\n";
        return ExitOk;
    }
    // TSV output: a header of column names, then one tab-separated line per row.
    std::ostream& os = *ctx.out;
    for (int c = 0; c < columns; ++c)
        os << (c ? "\t" : "") << names[c];
    os << "\n";
    while (st.next()) {
        for (int c = 0; c < columns; ++c)
            os << (c ? "\t" : "") << cell(st.column(c));
        os << "\n";
    }
    return ExitOk;
}

} // namespace

// Both commands take --base to switch from the meet database to the base database.
void registerStoreCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "tables", "[--base]", "tables of the meet (or base) database with their record counts", tables));
    registry.add(std::make_unique<SimpleCommand>("sql", "[--base] \"SELECT …\"",
                                                 "runs one read-only SELECT on the meet (or base) database", sql));
}

} // namespace wavelo::cli
