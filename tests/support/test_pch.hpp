// What every test includes, precompiled once per clang test build (kstv_test_pch in
// cmake/Kestova.cmake): GoogleTest and the standard headers it brings are most of a small test
// batch's parsing. Only headers from outside the repository belong here, so the precompiled file
// is the same in every clone.
#pragma once

#include <gtest/gtest.h>
