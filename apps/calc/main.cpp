// Kestova-Calc: the spreadsheet program.
#include <string>
#include <vector>

#include "program.hpp"

// Copies the arguments, program name included; the result becomes the exit status.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return kestova::calc::run_program(args);
}
