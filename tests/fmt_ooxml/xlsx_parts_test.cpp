/*
 * Pins the library's reported ABI version to 13.
 */
#include <gtest/gtest.h>
#include "kstv_fmt_ooxml.h"
TEST(X, Abi) { EXPECT_EQ(kstv_fmt_ooxml_abi_version(), 13); }
