// Runs kstv-eval as a user would and collects its output (stdout and stderr in one stream) and exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct ToolRun {
    std::string out;
    int status;
};

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline ToolRun run(const std::string& args, const std::string& env = "") {
    const char* bin = std::getenv("KSTV_BIN_DIR");
    const std::string cmd = env + " " + std::string(bin ? bin : ".") + "/kstv-eval " + args + " 2>&1";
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

}  // namespace
