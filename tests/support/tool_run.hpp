// Runs a program of the build as a user would and collects its output (standard output and
// standard error in one stream) and its exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"

namespace kstv::test {

struct ToolRun {
    std::string out;
    int status;
};

// A shell command line.
inline ToolRun run_command(const std::string& command) {
    const std::string cmd = command + " 2>&1";
    ToolRun r{"", -1};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// `program` from the build's bin folder (KSTV_BIN_DIR, else the working folder) with `args`, a
// shell word list; `env` may hold assignments placed before the command.
inline ToolRun run_program(const std::string& program, const std::string& args, const std::string& env = "") {
    const char* bin = std::getenv("KSTV_BIN_DIR");
    return run_command(env + " " + std::string(bin ? bin : ".") + "/" + program + " " + args);
}

// `program` run on a script file holding `script`.
inline ToolRun run_script(const std::string& program, const std::string& script) {
    TempDir dir;
    const std::string path = dir.str() + "/script.txt";
    std::ofstream(path) << script;
    return run_program(program, path);
}

}  // namespace kstv::test
