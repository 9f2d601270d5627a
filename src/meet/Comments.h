#pragma once
// Comment presets of the result details: the non-empty lines of "comments.txt" in the meet
// directory, else in the data directory. Without the file there are none and the comment is free
// text only.

#include <string>
#include <vector>

namespace wavelo::meet {

inline constexpr const char* kCommentPresetsFile = "comments.txt";

std::vector<std::string> commentPresets(const std::string& meetDir, const std::string& dataDir);
// A single "." keeps the result out of the record comment.
inline bool suppressesRecordComment(const std::string& comment) { return comment == "."; }

} // namespace wavelo::meet
