#pragma once
// Argument readers shared by the commands; each names the argument in its error.

#include <QDate>
#include <string>

namespace wavelo::cli {

// YYYY-MM-DD or DD.MM.YYYY; with `yearAllowed` a lone year YYYY means 1 January.
QDate dateArgument(const std::string& text, const std::string& what, bool yearAllowed);
int intArgument(const std::string& text, const std::string& what);

} // namespace wavelo::cli
