#pragma once
// The output file of a target: written under a temporary name and renamed only when the whole
// report succeeded, so a failed or cancelled run leaves an older file as it was. A link at the
// file's name is replaced, never written through.

#include "core/Outcome.h"
#include "core/settings/SafeFile.h"

#include <QIODevice>

#include <memory>
#include <string>

namespace wavelo::reports {

// Renames the finished file into place; `failed` (a write went wrong) drops it instead.
inline Status commitOutput(std::unique_ptr<core::SafeOutputFile>& file, bool failed, const std::string& path) {
    if (failed) {
        std::string err = file->device()->errorString().toStdString();
        // A painter that failed to write says nothing more useful than this.
        if (err.empty() || err == "Unknown error")
            err = "the file could not be written completely (is the disk full?)";
        file.reset();
        return makeError(err, path);
    }
    Status s = file->commit();
    file.reset();
    return s;
}

inline void dropOutput(std::unique_ptr<core::SafeOutputFile>& file) { file.reset(); }

} // namespace wavelo::reports
