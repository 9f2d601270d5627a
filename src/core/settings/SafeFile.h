#pragma once
// Whole-file reads and writes. Writes go to a temporary file beside the target that is renamed over
// it only when complete, so a crash or a full disk never leaves half a file behind.

#include "core/Outcome.h"

#include <string>

namespace wavelo::core {

// The file's bytes; an error naming the file when it exists but cannot be read.
Outcome<std::string> readWholeFile(const std::string& path);
Status writeFileAtomically(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

} // namespace wavelo::core
