// Kestova-Writer: the word processor.
#include <string>
#include <vector>

#include "program.hpp"

// The exit status is run_writer's result; args[0] is the program name.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return kestova::writer::run_writer(args);
}
