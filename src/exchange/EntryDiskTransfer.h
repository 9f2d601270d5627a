#pragma once
// The transfer directory of the federations' file sets (once a diskette): file names matched
// without regard to case, the write test, the label file this program leaves after an export, and
// the clearing of a set before it is written again. Clearing removes the files of that set only:
// whatever else the directory holds stays.

#include "core/Outcome.h"

#include <string>
#include <vector>

namespace wavelo::exchange {

inline constexpr const char* kTransferLabelFile = "Mar-Tide.id";
inline constexpr std::size_t kTransferLabelSize = 885;
// Files of a set are small; anything much larger is not one.
inline constexpr std::size_t kTransferFileCap = 64u * 1024 * 1024;

// The path of `name` in `dir` with any case ("ID.DAT", "id.dat"); when several spellings exist the
// first in sorted order. Empty when there is none.
std::string findTransferFile(const std::string& dir, const std::string& name);
// The whole file `name` (any case) of `dir`; an error naming it when missing, unreadable or too big.
Outcome<std::string> readTransferFile(const std::string& dir, const std::string& name);
// Creates `dir` when missing, then creates and deletes a file of a fresh name; G24 when that fails.
Status checkTransferDirWritable(const std::string& dir);
// The files of the set (any case) that are in the directory, the label file among them.
std::vector<std::string> transferSetFilesPresent(const std::string& dir, const std::vector<std::string>& names);
// Deletes those files, and only those.
Status clearTransferSet(const std::string& dir, const std::vector<std::string>& names);
// Writes `bytes` as `name` (replacing a file of that name in any case).
Status writeTransferFile(const std::string& dir, const std::string& name, const std::string& bytes);

// The label: the kind of transfer, the creation date and the meet text, 885 bytes.
Status writeTransferLabel(const std::string& dir, const std::string& kind, const std::string& meetText);
// What the directory holds, for the step's window: the label's text when there is one, else the
// signature and meet name of id.dat, else empty.
std::string describeTransferDir(const std::string& dir);

} // namespace wavelo::exchange
