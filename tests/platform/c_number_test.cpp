// Numbers read with "." as the point whatever the process locale.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "kstv_platform/c_number.hpp"

using kstv::platform::read_c_number;

namespace {

struct Case {
    std::string text;
    double value;
    std::size_t length;
    bool out_of_range;
};

const Case kCases[] = {
    {"12.5", 12.5, 4, false},
    {"  \t\n12.5xyz", 12.5, 8, false},
    {"+7", 7, 2, false},
    {"-.5", -0.5, 3, false},
    {"7.", 7, 2, false},
    {"1e3", 1000, 3, false},
    {"1E-2", 0.01, 4, false},
    {"2e+2", 200, 4, false},
    {"1e", 1, 1, false},   // the exponent needs a digit
    {"1e+x", 1, 1, false},
    {"1,5", 1, 1, false},  // the comma is never the point
    {"1.5.3", 1.5, 3, false},
    {"0x1A", 26, 4, false},
    {"0x1p-2*3", 0.25, 6, false},
    // Numbers followed by more of an expression.
    {"1e+5+7", 1e5, 4, false},
    {"-1e-5-2", -1e-5, 5, false},
    {"  -12(3)", -12, 5, false},
    {"4)+5", 4, 1, false},
    {"inf", HUGE_VAL, 3, false},
    {"-Infinity", -HUGE_VAL, 9, false},
    {"1e999", HUGE_VAL, 5, true},
    {"-1e999", -HUGE_VAL, 6, true},
    {"1e-400", 0, 6, true},
    {"", 0, 0, false},
    {"   ", 0, 0, false},
    {"abc", 0, 0, false},
    {"+", 0, 0, false},
    {".", 0, 0, false},
    {"--1", 0, 0, false},
    {std::string("12\0" "34", 5), 12, 2, false},  // a NUL byte ends the text
    {std::string(200, ' ') + "3.25", 3.25, 204, false},  // longer than the stack copy
    {"0." + std::string(300, '0') + "1", 1e-301, 303, false},
};

void check_cases(const char* where) {
    for (const auto& c : kCases) {
        const auto got = read_c_number(c.text);
        EXPECT_EQ(got.value, c.value) << where << ": \"" << c.text << '"';
        EXPECT_EQ(got.length, c.length) << where << ": \"" << c.text << '"';
        EXPECT_EQ(got.out_of_range, c.out_of_range) << where << ": \"" << c.text << '"';
    }
    for (const char* text : {"nan", "NAN", "-nan", "nan(123)", "nan(a_1)"}) {
        const auto got = read_c_number(text);
        EXPECT_TRUE(std::isnan(got.value)) << where << ": " << text;
        EXPECT_EQ(got.length, std::string(text).size()) << where << ": " << text;
    }
}

}  // namespace

TEST(CNumber, ReadsAsStrtodInTheCLocale) { check_cases("C"); }

// Under a comma locale strtod itself would take "1,5" as 1.5 and stop at "."; the reader must not.
TEST(CNumber, ProcessLocaleDoesNotMatter) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "es_ES.UTF-8") == nullptr) GTEST_SKIP() << "es_ES.UTF-8 is not installed";
    ASSERT_EQ(std::strtod("1,5", nullptr), 1.5);
    check_cases("es_ES");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(CNumber, ReadsOnlyTheViewAndKeepsErrno) {
    const std::string text = "12345";
    const auto got = read_c_number(std::string_view(text).substr(0, 2));
    EXPECT_EQ(got.value, 12);
    EXPECT_EQ(got.length, 2u);
    EXPECT_EQ(read_c_number(std::string_view()).length, 0u);

    errno = EINTR;
    EXPECT_TRUE(read_c_number("1e999").out_of_range);
    EXPECT_EQ(errno, EINTR);
    errno = 0;
}
