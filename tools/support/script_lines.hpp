// The main loop of the script tools: every line of the script named on the command line (or of
// standard input without one) goes to `run_line`, which answers false for a malformed line. A
// trailing CR is dropped first. The first malformed line stops the run with exit status 2.
#pragma once

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace kstv::tools {

template <class RunLine>
int run_script_lines(int argc, char** argv, const char* tool, RunLine run_line) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (argc > 1) {
        file.open(argv[1]);
        if (!file) {
            std::fprintf(stderr, "%s: cannot open %s\n", tool, argv[1]);
            return 2;
        }
        in = &file;
    }
    std::string line;
    int number = 0;
    while (std::getline(*in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!run_line(line)) {
            std::fprintf(stderr, "%s: line %d: malformed: %s\n", tool, number, line.c_str());
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace kstv::tools
