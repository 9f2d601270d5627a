/*
 * Parses command-line text into a date or an integer. Text that does not parse becomes a bad-input
 * CliError whose message names the argument and repeats the text.
 */
#include "cli/CliUtil.h"

#include "app/TLanguage.h"

#include "cli/Command.h"

#include <QString>
#include <charconv>

namespace wavelo::cli {

// The text is trimmed first. It is tried as yyyy-MM-dd, then as dd.MM.yyyy, and only if
// `yearAllowed` and exactly four characters remain as a bare year; e.g. " 2024 " becomes
// 2024-01-01, while "24" or "12345" is rejected.
QDate dateArgument(const std::string& text, const std::string& what, bool yearAllowed) {
    const QString t = QString::fromStdString(text).trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid() && yearAllowed && t.size() == 4) {
        bool ok = false;
        int y = t.toInt(&ok);
        if (ok)
            d = QDate(y, 1, 1);
    }
    if (!d.isValid())
        throw CliError(ExitBadInput, app::trf("C12", what, text));
    return d;
}

// from_chars must consume the whole string, so "12x" fails because parsing stops at 'x', and an
// empty string fails explicitly. Leading spaces, a '+' sign and values outside int's range also
// fail.
int intArgument(const std::string& text, const std::string& what) {
    int n = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size())
        throw CliError(ExitBadInput, app::trf("C13", what, text));
    return n;
}

} // namespace wavelo::cli
