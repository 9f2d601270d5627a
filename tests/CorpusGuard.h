#pragma once
// The tests that read the shared corpus of real files. Where the corpus is not there, a developer's
// run says so and skips; a CI run (CI set to anything but "false") fails, because a corpus that
// went missing there would otherwise turn every one of these tests into a silent pass.

#include <QFileInfo>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <string>

namespace wavelo::test {

inline bool inCi() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "false") != 0;
}

inline std::string corpusMissingText(const std::string& path) {
    return "the corpus file or folder " + path + " is missing (set WAVELO_CORPUS_DIR; under CI=true this fails)";
}

} // namespace wavelo::test

// Ends the test when `path` (a file or folder of the corpus) is not there: skipped with the reason,
// or failed under CI.
#define WAVELO_NEED_CORPUS(path)                                                                                       \
    do {                                                                                                               \
        const std::string wavelo_corpus_path_ = (path);                                                                \
        if (!QFileInfo::exists(QString::fromStdString(wavelo_corpus_path_))) {                                         \
            if (::wavelo::test::inCi())                                                                                \
                FAIL() << ::wavelo::test::corpusMissingText(wavelo_corpus_path_);                                      \
            GTEST_SKIP() << ::wavelo::test::corpusMissingText(wavelo_corpus_path_);                                    \
        }                                                                                                              \
    } while (0)
