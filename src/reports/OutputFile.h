#pragma once
// The output file of a target: written under a temporary name and renamed only when the whole
// report succeeded, so a failed or cancelled run leaves an older file as it was.

#include "core/Outcome.h"

#include <QSaveFile>

#include <memory>
#include <string>

namespace wavelo::reports {

// Renames the finished file into place; `failed` (a write went wrong) drops it instead.
inline Status commitOutput(std::unique_ptr<QSaveFile>& file, bool failed, const std::string& path) {
    if (failed || !file->commit()) {
        std::string err = file->errorString().toStdString();
        // A painter that failed to write says nothing more useful than this.
        if (err.empty() || err == "Unknown error")
            err = "the file could not be written completely (is the disk full?)";
        file->cancelWriting();
        file.reset();
        return makeError(err, path);
    }
    file.reset();
    return {};
}

inline void dropOutput(std::unique_ptr<QSaveFile>& file) {
    if (file) {
        file->cancelWriting();
        file.reset();
    }
}

} // namespace wavelo::reports
