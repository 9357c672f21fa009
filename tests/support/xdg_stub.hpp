// A stand-in for xdg-open: a script `<root>/bin/xdg-open` (the test puts `<root>/bin` first on
// PATH) that writes each run's arguments, one a line, to a file of its own under `<root>/xdg`; and
// those runs read back, so a test sees exactly the argument vector a program handed over.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/poll.hpp"

namespace kstv::test {

inline void install_xdg_stub(const std::string& root) {
    std::filesystem::create_directories(root + "/bin");
    std::filesystem::create_directories(root + "/xdg");
    const std::string stub = root + "/bin/xdg-open";
    std::ofstream(stub, std::ios::binary) << "#!/bin/sh\nout='" + root +
                                                 "/xdg/'$$\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                                                 "mv \"$out.tmp\" \"$out.args\"\n";
    ::chmod(stub.c_str(), 0755);
}

// The stub's finished runs, each a list of arguments, sorted (runs may finish in any order);
// waits up to ten seconds for `wait_for` of them.
inline std::vector<std::vector<std::string>> xdg_stub_runs(const std::string& root, size_t wait_for = 0) {
    if (wait_for > 0)
        poll_until([&] { return xdg_stub_runs(root).size() >= wait_for; }, std::chrono::milliseconds(10000));
    std::vector<std::vector<std::string>> runs;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root + "/xdg", ec)) {
        if (entry.path().extension() != ".args") continue;
        std::vector<std::string> args;
        std::istringstream lines(read_text(entry.path().string()));
        for (std::string line; std::getline(lines, line);) args.push_back(line);
        runs.push_back(std::move(args));
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

}  // namespace kstv::test
