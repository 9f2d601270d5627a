/*
 * Reads the comment presets from the first of the meet and data directories that holds the presets
 * file; a file that exists but can't be read yields no presets.
 */
#include "meet/Comments.h"

#include "core/settings/SafeFile.h"
#include "core/values/TextLists.h"

namespace wavelo::meet {

std::vector<std::string> commentPresets(const std::string& meetDir, const std::string& dataDir) {
    for (const std::string& dir : {meetDir, dataDir}) {
        if (dir.empty())
            continue;
        const std::string path = dir + (dir.back() == '/' ? "" : "/") + kCommentPresetsFile;
        if (!core::fileExists(path))
            continue;
        auto bytes = core::readWholeFile(path);
        // A failed read returns at once, so the data directory is not tried as a fallback.
        if (!bytes)
            return {};
        std::vector<std::string> out;
        for (const std::string& line : core::splitList(*bytes, '\n')) {
            std::string l = line;
            // Drops a trailing carriage return so files with Windows line endings give the same
            // entries.
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            // Whitespace-only lines are skipped, but kept lines are stored untrimmed.
            if (!core::trim(l).empty())
                out.push_back(l);
        }
        return out;
    }
    return {};
}

} // namespace wavelo::meet
