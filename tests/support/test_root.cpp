// Linked into every test binary: the process's temporary root (support/temp_dir.hpp) is made
// before main, and TMPDIR names it, so that the code under test and every program a test starts
// put their temporary files inside it; the root goes when the process exits.
#include <stdlib.h>

#include "support/temp_dir.hpp"

namespace {

const bool root_in_tmpdir = [] {
    ::setenv("TMPDIR", kstv::test::test_root().c_str(), 1);
    return true;
}();

}  // namespace
