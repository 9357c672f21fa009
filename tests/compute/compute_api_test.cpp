// The exported C functions of kstv_compute.
#include <gtest/gtest.h>

#include "kstv_compute.h"

namespace compute_api_cases {

// References are read without regard to case, and the outputs count from 0: XFD is column 16384,
// so it gives 16383. One column or row further is refused. The very long letter and digit runs
// would overflow an integer if they were summed up unchecked.
TEST(ComputeApi, ParseRef) {
    EXPECT_EQ(kstv_compute_abi_version(), 5);
    struct Case { const char* text; kstv_result result; int32_t col; int32_t row; };
    const Case cases[] = {{"A1", KSTV_OK, 0, 0},
                          {"xfd1048576", KSTV_OK, 16383, 1048575},
                          {"XFE1", KSTV_ERR_INVALID_ARG, -7, -7},
                          {"A1048577", KSTV_ERR_INVALID_ARG, -7, -7},
                          {"A0", KSTV_ERR_INVALID_ARG, -7, -7},
                          {"$A$1", KSTV_ERR_INVALID_ARG, -7, -7},
                          {" A1", KSTV_ERR_INVALID_ARG, -7, -7},
                          {"A", KSTV_ERR_INVALID_ARG, -7, -7},
                          {"AAAAAAAAAAAAAAAAAAAA1", KSTV_ERR_INVALID_ARG, -7, -7},
                          {"A99999999999999999999", KSTV_ERR_INVALID_ARG, -7, -7}};
    for (const Case& c : cases) {
        // Starting from -7, a value no valid reference gives, shows that a failed call leaves both
        // outputs untouched.
        int32_t col = -7, row = -7;
        EXPECT_EQ(kstv_compute_parse_ref(c.text, &col, &row), c.result) << c.text;
        EXPECT_EQ(col, c.col) << c.text;
        EXPECT_EQ(row, c.row) << c.text;
    }
    int32_t col = 0, row = 0;
    // Each pointer is null once, while the other arguments are valid.
    EXPECT_EQ(kstv_compute_parse_ref(nullptr, &col, &row), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_compute_parse_ref("A1", nullptr, &row), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_compute_parse_ref("A1", &col, nullptr), KSTV_ERR_INVALID_ARG);
}

}  // namespace compute_api_cases
