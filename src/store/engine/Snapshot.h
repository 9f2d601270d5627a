#pragma once
// A consistent copy of a database file while other connections may be writing it: the copy is
// made by SQLite from one read transaction (never a copy of the file and its write-ahead log), on
// a connection of its own, so a thread other than the program's may make it.

#include "core/Outcome.h"

#include <string>
#include <vector>

namespace wavelo::store {

// Writes the database `dir/fileName` into `targetPath` (replaced when it exists), compacted.
Status snapshotDatabase(const std::string& dir, const std::string& fileName, const std::string& targetPath);

class Database;

// Replaces the whole content of the open database `target` with that of the database file
// `sourcePath`, as one write transaction of `target`: other programs with the file open keep
// working and see either the old or the new content, and an interruption leaves the old one.
Status copyDatabaseInto(const std::string& sourceDir, const std::string& sourceFile, Database& target);

// SQLite's integrity check of a database file, with the program's collation: {"ok"} when sound.
Outcome<std::vector<std::string>> integrityOf(const std::string& dir, const std::string& fileName);

} // namespace wavelo::store
