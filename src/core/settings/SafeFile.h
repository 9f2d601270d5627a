#pragma once
// Whole-file reads and writes. Writes go to a temporary file beside the target that is renamed over
// it only when complete, so a crash or a full disk never leaves half a file behind.
//
// No write ever goes through a symbolic link: the temporary file gets an unpredictable name and is
// created exclusively without following links, and the rename replaces a link at the target's name
// rather than its target. Writers into an output folder (a live site, timing lists, transfer sets,
// HTML pages) go further: a subfolder inside the folder that is a link is refused, so nothing is
// ever written outside the folder the user chose.

#include "core/Outcome.h"

#include <memory>
#include <string>

class QIODevice;

namespace wavelo::core {

// The file's bytes; an error naming the file when it exists but cannot be read.
Outcome<std::string> readWholeFile(const std::string& path);
Status writeFileAtomically(const std::string& path, const std::string& bytes);
// `relative` may name subfolders ("events/12.html"); missing ones are created. Absolute names and
// ".." are refused, as is a subfolder that is a link.
Status writeFileInFolder(const std::string& folder, const std::string& relative, const std::string& bytes);
bool fileExists(const std::string& path);
// True for a regular file that is not a link (what a folder writer may consider its own).
bool isPlainFile(const std::string& path);

// The same rules for a file written piece by piece. Dropped unless committed.
class SafeOutputFile {
public:
    SafeOutputFile();
    ~SafeOutputFile();
    SafeOutputFile(const SafeOutputFile&) = delete;
    SafeOutputFile& operator=(const SafeOutputFile&) = delete;

    Status open(const std::string& path);
    Status openInFolder(const std::string& folder, const std::string& relative);
    // Open for writing until commit or cancel; a QIODevice for writers that need one.
    QIODevice* device();
    bool write(const char* data, std::size_t size);
    bool write(const std::string& bytes) { return write(bytes.data(), bytes.size()); }
    Status commit();
    void cancel();
    const std::string& path() const { return m_path; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_path;
};

} // namespace wavelo::core
