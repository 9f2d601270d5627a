#pragma once
// Runs wavelo-cli in-process and captures what it prints.

#include "cli/Command.h"

#include <sstream>
#include <string>
#include <vector>

struct CliRun {
    int code = -1;
    std::string out, err;
};

inline CliRun runCliCapture(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    CliRun r;
    r.code = wavelo::cli::runCli(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}
