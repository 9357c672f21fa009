// Typed input: numbers, dates, texts and formats, and data validation of input texts.
#include <clocale>

#include "sheet_fixture.hpp"

namespace kestova::compute::testing {
namespace sheet_input_cases {

// One typed text and what the cell must then report. Texts expect the number 0, and display is
// what the cell shows, which may differ from what was typed.
struct InputCase {
    const char* text;
    int32_t kind;
    double number;
    const char* display;
};

// Runs all cases through the same cell, so each one also checks that nothing of the previous
// content survives.
void check_inputs(TestSheet& s, const InputCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const InputCase& c = cases[i];
        // A typed date leaves a date format on the cell, and formats outlive a new value. Without
        // this reset the next plain number would be shown as a date.
        s.format("A1", "");
        s.set("A1", c.text);
        EXPECT_EQ(s.kind("A1"), c.kind) << "[" << c.text << "]";
        // Compared exactly, without a tolerance: the parsed number must be the same double that
        // the C++ literal gives.
        EXPECT_EQ(s.number("A1"), c.number) << "[" << c.text << "]";
        EXPECT_EQ(s.display("A1"), c.display) << "[" << c.text << "]";
        // The input comes back as typed, with the blanks of " 42 " and the leading apostrophe of
        // "'0042", even where the display drops them.
        EXPECT_EQ(s.input("A1"), c.text);
    }
}

// Text that is not wholly a number or a real date stays text, as do numbers too large or too small
// for a double. 25/12/2024 is read day first because 25 cannot be a month, while 13/13/2024 fits
// neither order. Two-digit years split between 29, read as 2029, and 30, read as 1930.
// 1234567890123456789 shows as 1234567890123456768, the nearest double.
const InputCase kInputs[] = {
    {" 42 ", 1, 42, "42"},
    {"1e3", 1, 1000, "1000"},
    {"-0.5", 1, -0.5, "-0.5"},
    {".5", 1, 0.5, "0.5"},
    {"5.", 1, 5, "5"},
    {"+7E-2", 1, 0.07, "0.07"},
    {"nan", 2, 0, "nan"},
    {"inf", 2, 0, "inf"},
    {"-Infinity", 2, 0, "-Infinity"},
    {"0x1A", 2, 0, "0x1A"},
    {"1e999", 2, 0, "1e999"},
    {"1e-999", 2, 0, "1e-999"},
    {"50%", 2, 0, "50%"},
    {"1,000", 2, 0, "1,000"},
    {"42x", 2, 0, "42x"},
    {"1e", 2, 0, "1e"},
    {" ", 2, 0, " "},
    {"TRUE", 2, 0, "TRUE"},
    {"4/31/2024", 2, 0, "4/31/2024"},
    {"2/29/2023", 2, 0, "2/29/2023"},
    {"2024-02-30", 2, 0, "2024-02-30"},
    {"13/13/2024", 2, 0, "13/13/2024"},
    {"99-12-25", 2, 0, "99-12-25"},
    {"12/25/2024", 1, 45651, "12/25/2024"},
    {"12-25-2024", 1, 45651, "12/25/2024"},
    {"25/12/2024", 1, 45651, "12/25/2024"},
    {"2024-12-25", 1, 45651, "12/25/2024"},
    {"2/29/2024", 1, 45351, "2/29/2024"},
    {"1/2/29", 1, 47120, "1/2/2029"},
    {"1/2/30", 1, 10960, "1/2/1930"},
    {"'0042", 2, 0, "0042"},
    // Integers around the width read exactly, inputs around the length a cell holds inline, a
    // long input replaced by a short one in the same cell and the reverse.
    {"000123", 1, 123, "123"},
    {"+999999999999999", 1, 999999999999999, "999999999999999"},
    {"-1234567890123456", 1, -1234567890123456, "-1234567890123456"},
    {"1234567890123456789", 1, 1234567890123456789.0, "1234567890123456768"},
    {"1234567890123456789012345678901", 1, 1234567890123456789012345678901.0, "1.23456789012346e+30"},
    {"  -7  ", 1, -7, "-7"},
    {"123456789012345678901234567890", 1, 123456789012345678901234567890.0, "1.23456789012346e+29"},
    {"-.5e1", 1, -5, "-5"},
    {"abcdefghijklmnopqrstuvwxyz01234", 2, 0, "abcdefghijklmnopqrstuvwxyz01234"},
    {"abcdefghijklmnopqrstuvwxyz0123", 2, 0, "abcdefghijklmnopqrstuvwxyz0123"},
    {"+", 2, 0, "+"},
    {"-", 2, 0, "-"},
    {"1 2", 2, 0, "1 2"},
    {"", 0, 0, ""},
};

TEST(SheetInput, ClassifiesTypedText) {
    TestSheet s;
    check_inputs(s, kInputs, sizeof kInputs / sizeof kInputs[0]);
}

// A logical constant (a file's boolean cell, or typed TRUE read as one by the host) is a logical to
// every formula, while the text "TRUE" stays text.
TEST(SheetInput, LogicalConstants) {
    TestSheet s;
    int32_t c = 0, r = 0;
    // The fixture has no helper for logicals, so the address is resolved here and the call made
    // directly.
    at("E1", c, r);
    ASSERT_EQ(kstv_sheet_set_cell_logical(s.h, c, r, 1, nullptr), KSTV_OK);
    at("E2", c, r);
    ASSERT_EQ(kstv_sheet_set_cell_logical(s.h, c, r, 0, nullptr), KSTV_OK);
    s.set("E3", "TRUE");
    // A logical reports the same kind as a number and the value 1; what sets it apart is its
    // display and how formulas treat it.
    EXPECT_EQ(s.kind("E1"), 1);
    EXPECT_EQ(s.number("E1"), 1);
    EXPECT_EQ(s.display("E1"), "TRUE");
    EXPECT_EQ(s.input("E1"), "TRUE");
    EXPECT_EQ(s.display("E2"), "FALSE");
    EXPECT_EQ(s.kind("E3"), 2);
    // COUNTIF gives 1 because only E1 matches: E2 is the other logical and E3 merely a text that
    // looks like one. In arithmetic the logical counts as 1, so E1+1 is 2.
    const std::pair<const char*, const char*> formulas[] = {
        {"=ISLOGICAL(E1)", "TRUE"},  {"=ISLOGICAL(E3)", "FALSE"}, {"=COUNTIF(E1:E3,TRUE)", "1"},
        {"=E1+1", "2"},              {"=E1&\"\"", "TRUE"},       {"=AND(E1,NOT(E2))", "TRUE"},
        {"=E1=TRUE", "TRUE"},        {"=IF(E2,1,2)", "2"},
    };
    int32_t row = 10;
    for (const auto& [formula, shown] : formulas) {
        // The row is raised before use, so the formulas land in G11 onwards in list order. The
        // checks on G11 and G14 below rely on that order.
        const std::string cell = "G" + std::to_string(++row);
        s.set(cell, formula);
        EXPECT_EQ(s.display(cell), shown) << formula;
    }
    s.set("E1", "5");  // overwritten: a number again
    EXPECT_EQ(s.display("E1"), "5");
    // G11 holds the ISLOGICAL(E1) formula and G14 holds E1+1, so after the overwrite they must
    // give FALSE and 5 + 1 = 6.
    EXPECT_EQ(s.display("G11"), "FALSE");
    EXPECT_EQ(s.display("G14"), "6");
    EXPECT_EQ(kstv_sheet_set_cell_logical(s.h, -1, 0, 1, nullptr), KSTV_ERR_INVALID_ARG);
}

TEST(SheetInput, NumbersDoNotDependOnTheLocale) {
    // Both locales write the decimal point as a comma, which would upset number parsing or
    // printing that follows the C locale. setlocale returns null for a locale that is not
    // installed; if both are missing, the cases simply run in the current one.
    const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!set) set = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    TestSheet s;
    check_inputs(s, kInputs, sizeof kInputs / sizeof kInputs[0]);
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(SheetInput, DatesAndFormats) {
    TestSheet s;
    s.format("A1", "0.00");
    s.set("A1", "3");
    EXPECT_EQ(s.display("A1"), "3.00");
    // Typing a date replaces even a format that was set explicitly, here 0.00.
    s.set("A1", "12/25/2024");
    EXPECT_EQ(s.num_fmt("A1"), "m/d/yyyy");
    s.set("B1", "1234.5");
    s.format("B1", "#,##0.00");
    EXPECT_EQ(s.display("B1"), "1,234.50");
    // The percent format scales what is shown, not the stored value: 1234.5 appears as 123450.0%.
    s.format("B1", "0.0%");
    EXPECT_EQ(s.display("B1"), "123450.0%");
    kstv_error err{};
    EXPECT_EQ(kstv_sheet_set_cell(s.h, -1, 0, "1", &err), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(err.message, "bad sheet/coords");
    EXPECT_EQ(kstv_sheet_set_cell_format(s.h, 0, -1, "0", &err), KSTV_ERR_INVALID_ARG);
    // A1 still holds the date at this point, so the null text has to clear an occupied cell.
    EXPECT_EQ(kstv_sheet_set_cell(s.h, 0, 0, nullptr, nullptr), KSTV_OK);  // null is empty
    EXPECT_EQ(s.kind("A1"), 0);
}

TEST(SheetValidation, RulesAcceptOrRefuseTexts) {
    TestSheet s;
    struct Case { uint32_t kind; double b1, b2; const char* list; const char* text; int32_t valid; };
    // Kind 1 ignores case and outer blanks, and its blank item does not admit an empty text. Kind
    // 2 takes whole numbers with the bounds in either order, so 10 and 1 admit 3. Kind 4 counts
    // characters, not bytes: the accepted text has four bytes but three characters. Kind 5
    // compares dates as day numbers: 45292 to 45657 is the year 2024, and 45306 is its 15 January.
    const Case cases[] = {
        {1, 0, 0, "Yes, No , ,maybe", "YES", 1},
        {1, 0, 0, "Yes, No , ,maybe", "  no ", 1},
        {1, 0, 0, "Yes, No , ,maybe", "", 0},
        {1, 0, 0, "", "x", 0},
        {2, 10, 1, nullptr, "3", 1},
        {2, 10, 1, nullptr, "3.0", 1},
        {2, 10, 1, nullptr, "1e1", 1},
        {2, 10, 1, nullptr, "3.5", 0},
        {2, 10, 1, nullptr, "11", 0},
        {2, 10, 1, nullptr, "x", 0},
        {2, 10, 1, nullptr, "nan", 0},
        {3, 0, 1, nullptr, "0.5", 1},
        {3, 0, 1, nullptr, "0x0", 0},
        {4, 0, 3, nullptr, "\xc3\xb1" "am", 1},
        {4, 0, 3, nullptr, "abcd", 0},
        {5, 45292, 45657, nullptr, "2024-01-15", 1},
        {5, 45292, 45657, nullptr, "2024/1/15", 1},
        {5, 45292, 45657, nullptr, "45306", 1},
        {5, 45292, 45657, nullptr, "2024-02-30", 0},
        {5, 45292, 45657, nullptr, "2024-02-29", 1},
        {5, 45292, 45657, nullptr, "15/01/2024", 0},
        {5, 45292, 45657, nullptr, "Jan 15", 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(kstv_sheet_set_validation(s.h, 1, 1, c.kind, c.b1, c.b2, c.list), 0);
        // Starts at a value that matches neither answer, so a call that leaves it untouched fails
        // the comparison.
        int32_t valid = -1;
        EXPECT_EQ(kstv_sheet_validate(s.h, 1, 1, c.text, &valid), 0);
        EXPECT_EQ(valid, c.valid) << c.kind << " [" << c.text << "]";
    }
    EXPECT_EQ(kstv_sheet_has_validation(s.h, 1, 1), 1);
    // An unknown kind is refused and the last rule from the loop stays in place.
    EXPECT_EQ(kstv_sheet_set_validation(s.h, 1, 1, 6, 0, 0, nullptr), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_sheet_has_validation(s.h, 1, 1), 1);
    // Kind 0 removes the rule, after which the cell accepts the text it is given.
    EXPECT_EQ(kstv_sheet_set_validation(s.h, 1, 1, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(kstv_sheet_has_validation(s.h, 1, 1), 0);
    int32_t valid = -1;
    EXPECT_EQ(kstv_sheet_validate(s.h, 1, 1, "anything", &valid), 0);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(kstv_sheet_validate(s.h, 1, 1, "x", nullptr), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_sheet_validate(nullptr, 1, 1, "x", &valid), KSTV_ERR_INVALID_ARG);
}

}  // namespace sheet_input_cases
}  // namespace kestova::compute::testing
