#pragma once
// --json: what a command printed as tab-separated text, turned into JSON. A table (a header line of
// column names, then one line per row) becomes an array of objects with those names; anything else
// becomes {"ok": true, ...} with the printed lines and the tables among them. Whole numbers become
// JSON numbers, everything else stays text.

#include <string>

namespace wavelo::cli {

std::string tsvToJson(const std::string& printed);

} // namespace wavelo::cli
