// The text rules of the workbook reader, case by case: cell references, shared-formula shifting,
// ISO dates, number-format kinds, colours and lenient numbers.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "formula_shift.hpp"
#include "iso_date.hpp"
#include "lenient_number.hpp"
#include "package_reader.hpp"
#include "xlsx_cell_ref.hpp"
#include "xlsx_styles.hpp"

using namespace kestova::ooxml;

// Text references count from one and the results from zero. Letters work as base 26 digits from A
// = 1 to Z = 26, so XFD is 24 * 676 + 6 * 26 + 4 = 16384 and lands at column 16383, the last one
// accepted. The very long inputs must fail instead of wrapping round to a small valid index.
TEST(CellRef, ReadsLettersThenDigitsOnly) {
    const struct {
        const char* text;
        bool ok;
        int32_t row, col;
    } cases[] = {
        {"A1", true, 0, 0},          {"XFD1048576", true, 1048575, 16383}, {"b3", true, 2, 1},
        {"XFE1", false, 0, 0},       {"A0", false, 0, 0},                  {"A1048577", false, 0, 0},
        {"$A$1", false, 0, 0},       {"A1B", false, 0, 0},                 {"A", false, 0, 0},
        {"1", false, 0, 0},          {"", false, 0, 0},                    {"A 1", false, 0, 0},
        {"ZZZZZZZZZZZZZZ1", false, 0, 0}, {"A99999999999999999999", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CellRef ref;
        // A wrong verdict ends the test here, so row and column are compared only after a
        // successful parse. The zeros in the rejected cases are fillers.
        ASSERT_EQ(parse_cell_ref(c.text, ref), c.ok);
        if (c.ok) {
            EXPECT_EQ(ref.row, c.row);
            EXPECT_EQ(ref.col, c.col);
        }
    }
    // The digits after the letters are ignored: AA is 1 * 26 + 1 = 27, so index 26. No letters, or
    // a column past XFD, gives -1.
    EXPECT_EQ(column_index("AA7"), 26);
    EXPECT_EQ(column_index("7"), -1);
    EXPECT_EQ(column_index("XFE"), -1);
}

// A dollar sign pins just the part it precedes: shifted by one row and one column, $A1 becomes $A2
// and A$1 becomes B$1. A reference that would leave the sheet keeps its old text. Shifted
// references come out in capitals, as a1 to B2 shows.
TEST(FormulaShift, MovesRelativeReferencesOnly) {
    const struct {
        const char* formula;
        int dr, dc;
        const char* shifted;
    } cases[] = {
        {"A1+B1", 1, 0, "A2+B2"},
        {"$A$1+B1", 2, 1, "$A$1+C3"},
        {"$A1+A$1", 1, 1, "$A2+B$1"},
        {"SUM(A1:A2)", 3, 0, "SUM(A4:A5)"},
        {"A1", -1, 0, "A1"},                        // row 0 would leave the sheet
        {"XFD1", 0, 1, "XFD1"},                     // so would column XFE
        {"\"B1\"&B1", 1, 0, "\"B1\"&B2"},           // literals stay
        {"\"say \"\"B1\"\"\"&B1", 1, 0, "\"say \"\"B1\"\"\"&B2"},
        {"LOG10(A1)", 1, 0, "LOG10(A2)"},           // a function name is not a reference
        {"ATAN2(A1,B1)", 1, 0, "ATAN2(A2,B2)"},
        {"'Q1'!A1+'it''s B2'!B2", 1, 0, "'Q1'!A2+'it''s B2'!B3"},  // quoted sheet names stay
        {"Sheet1!A1", 1, 0, "Sheet1!A2"},           // four letters and more: a name
        {"A:A", 5, 5, "A:A"},
        {"a1*2", 1, 1, "B2*2"},
        {"A1", 0, 0, "A1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(shift_formula(c.formula, c.dr, c.dc), c.shifted);
    }
}

// The serial counts days from 1899-12-30, so 1900-01-01 is 2, and 31 days of January plus 28 of
// February bring 1900-03-01 to 61. A time adds its share of a day: 06:00 gives .25. 1899-12-31
// would be 1 but is refused.
TEST(IsoDate, GivesSerialsFrom1899_12_30) {
    const struct {
        const char* text;
        bool ok;
        double serial;
    } cases[] = {
        {"2024-01-15", true, 45306},         {"2024-01-15T12:00:00", true, 45306.5},
        {"2024-01-15Z", true, 45306},        {"  1900-01-01", true, 2},
        {"1900-03-01", true, 61},            {"2024-1-5t06:00", true, 45296.25},
        {"2024-01-15 18:00:00.5", true, 45306.75 + 0.5 / 86400},
        {"2024-01-15 noon", false, 0},       {"15/01/2024", false, 0},
        {"1899-12-31", false, 0},            {"2024-13-01", false, 0},
        {"2024-01-15T24:00", false, 0},      {"2024-01-15T23:59:60", false, 0},
        {"2024-01-15T", false, 0},           {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double serial = -1;
        ASSERT_EQ(parse_iso_date(c.text, serial), c.ok);
        if (c.ok) {
            // The tolerant comparison is needed because a fraction such as 0.5 / 86400 has no
            // exact binary form.
            EXPECT_DOUBLE_EQ(serial, c.serial);
        }
    }
}

TEST(NumberFormatKind, BuiltInIdsAndCustomCodes) {
    // Letters that are not format fields must not turn a code into a date: the d in [Red], in the
    // quoted "day" and in the escaped \d are all passed over. The code with the euro sign expects
    // 2 although its #,##0 part alone, as in 171, gives 4.
    const std::unordered_map<int32_t, std::string> custom{
        {164, "d-mmm-yy"},      {165, "dd/mm/yyyy"},      {166, "mmmm d, yyyy"}, {167, "[h]:mm"},
        {168, "[Red]#,##0"},    {169, "0.00%"},           {170, "[$\xE2\x82\xAC-2] #,##0.00"},
        {171, "#,##0"},         {172, "0.0"},             {173, "@"},            {174, "\"day\" 0"},
        {175, "d-mmm h:mm"},    {176, "\\d0"},            {44, "0.0"},
    };
    // Id 44 has an entry in the map, and that code decides: "0.0" gives 1, as it does for 172. Id
    // 200 has no entry and falls back to 0.
    const struct {
        int32_t id;
        int32_t kind;
    } cases[] = {
        {0, 0},   {1, 1},   {2, 1},   {3, 4},   {4, 4},   {5, 2},   {8, 2},   {37, 2},  {40, 2},
        {9, 3},   {10, 3},  {14, 5},  {15, 5},  {22, 5},  {45, 5},  {47, 5},  {16, 6},  {17, 6},
        {49, 0},  {11, 0},  {164, 6}, {165, 5}, {166, 5}, {167, 5}, {168, 4}, {169, 3}, {170, 2},
        {171, 4}, {172, 1}, {173, 0}, {174, 1}, {175, 5}, {176, 1}, {44, 1},  {200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(number_format_kind(c.id, custom), c.kind);
    }
}

TEST(Colours, TintsAndDirectValues) {
    // The expected channels equal a move towards 255 by the tint: 0x44 is 68, and 68 + 187 * 0.4
    // is about 142.8, which rounds to 143.
    EXPECT_EQ(apply_tint(0x4472C4, 0.3999755851924192), (143u << 16) | (170u << 8) | 220u);
    EXPECT_EQ(apply_tint(0xFFFFFF, -0.499984740745262), 0x808080u);
    // Hostile tints stay within the channel.
    EXPECT_EQ(apply_tint(0x102030, 1e300), 0xFFFFFFu);
    EXPECT_EQ(apply_tint(0x102030, -1e300), 0u);
    // Infinity is expected to give black, while the huge finite tint 1e300 gives white.
    EXPECT_EQ(apply_tint(0x102030, std::numeric_limits<double>::infinity()), 0u);
}

TEST(LenientNumbers, LeadingNumberSaturating) {
    EXPECT_EQ(lenient_int64("42abc"), 42);
    EXPECT_EQ(lenient_int64("-7"), -7);
    EXPECT_EQ(lenient_int64("+7"), 7);
    EXPECT_EQ(lenient_int64("x1"), 0);
    EXPECT_EQ(lenient_int64("99999999999999999999999"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(lenient_int64("-99999999999999999999999"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(lenient_int32("99999999999"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(lenient_int32("-99999999999"), std::numeric_limits<int32_t>::min());
    EXPECT_DOUBLE_EQ(lenient_double("1.5e3x"), 1500);
    EXPECT_DOUBLE_EQ(lenient_double("-.25"), -0.25);
    // An exponent mark without digits is not part of the number, so reading stops after the 7.
    EXPECT_DOUBLE_EQ(lenient_double("7e"), 7);
    EXPECT_DOUBLE_EQ(lenient_double("true"), 0);
    // The words inf and nan count as text without a number and give 0. Infinity comes only from
    // digits that overflow, as in 1e999 below.
    EXPECT_DOUBLE_EQ(lenient_double("inf"), 0);
    EXPECT_DOUBLE_EQ(lenient_double("nan"), 0);
    EXPECT_DOUBLE_EQ(lenient_double("1e-999"), 0);
    EXPECT_EQ(lenient_double("1e999"), std::numeric_limits<double>::infinity());
}

TEST(PartNames, RelationshipsAndTargets) {
    EXPECT_EQ(relationships_part_name("xl/worksheets/sheet1.xml"), "xl/worksheets/_rels/sheet1.xml.rels");
    EXPECT_EQ(relationships_part_name("book.xml"), "_rels/book.xml.rels");
    // Targets start from the folder of the source, and each ".." removes one level. From a/b the
    // third ".." finds nothing left to remove and has no effect, which gives x.png. A leading
    // slash starts at the package root, "." and empty segments vanish, and an empty target stays
    // empty instead of naming the folder.
    const struct {
        const char* source;
        const char* target;
        const char* part;
    } cases[] = {
        {"xl/worksheets/sheet1.xml", "../drawings/drawing1.xml", "xl/drawings/drawing1.xml"},
        {"xl/drawings/drawing1.xml", "../media/image1.png", "xl/media/image1.png"},
        {"a/b/c.xml", "../../../x.png", "x.png"},
        {"a/b/c.xml", "../../../../../../etc/passwd", "etc/passwd"},  // stays an entry name
        {"a/b/c.xml", "/xl/media/i.png", "xl/media/i.png"},
        {"a/b/c.xml", "./d//e.png", "a/b/d/e.png"},
        {"a/b/c.xml", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(resolve_part_target(c.source, c.target), c.part);
    }
}
