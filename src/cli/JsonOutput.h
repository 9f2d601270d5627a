#pragma once
// --json: what a command printed as tab-separated text, turned into JSON. A table (a header line of
// column names, then one line per row) becomes an array of objects with those names; anything else
// becomes {"ok": true, ...} with the printed lines and the tables among them. Whole numbers become
// JSON numbers, everything else stays text.

#include <ostream>
#include <string>

namespace wavelo::cli {

std::string tsvToJson(const std::string& printed);

// The pieces of the above, for a command that writes its rows as it reads them: a quoted string,
// and a cell by the same rule (a whole number as a number, anything else as a string).
void writeJsonString(std::ostream& os, const std::string& s);
void writeJsonCell(std::ostream& os, const std::string& s);

} // namespace wavelo::cli
