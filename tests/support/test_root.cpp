// Linked into every test binary: the process's temporary root (support/temp_dir.hpp) is made
// before main, and TMPDIR names it, so that the code under test and every program a test starts
// put their temporary files inside it; the root goes when the process exits. Standard output goes
// out line by line, so a test stopped at its time limit leaves the lines it had printed.
#include <stdio.h>
#include <stdlib.h>

#include "support/temp_dir.hpp"

namespace {

const bool root_in_tmpdir = [] {
    ::setenv("TMPDIR", kstv::test::test_root().c_str(), 1);
    return true;
}();

const bool output_by_line = [] { return ::setvbuf(stdout, nullptr, _IOLBF, 0) == 0; }();

}  // namespace
