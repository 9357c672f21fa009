// Kestova-Slides: the presentation program.
#include <string>
#include <vector>

#include "program.hpp"

// Hands over the arguments, program name first, and returns slides_main's result as exit code.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return kestova::slides::slides_main(args);
}
