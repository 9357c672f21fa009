// Kestova-Office: the launcher of the suite.
#include "program.hpp"

int main() { return kestova::shell::run_program(); }
