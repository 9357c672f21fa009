// The small rules of the workbook writers, compiled in: number texts, references, escaping, sheet
// names and style ids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "part_writer.hpp"
#include "xlsx_write_styles.hpp"
#include "xlsx_write_text.hpp"
#include "xlsx_write_workbook.hpp"

using namespace kestova::ooxml;

// Each finite value gets a text that reads back as the same double: 1.0 / 3.0 manages with 16
// digits, while 0.1 + 0.2 needs 17. Values that are not finite become "0", and negative zero keeps
// its sign.
TEST(XlsxWriteText, NumberText) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {42.0, "42"},
        {0.1, "0.1"},
        {-0.0, "-0"},
        {5, "5"},
        {1e20, "1e+20"},
        {1e300, "1e+300"},
        {9007199254740992.0, "9007199254740992"},  // 2^53 goes through the "%.*g" search
        {9007199254740994.0, "9007199254740994"},
        {-2.5, "-2.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},  // needs 17 digits
        {0.0001, "0.0001"},
        {1.5e-7, "1.5e-07"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {-std::numeric_limits<double>::infinity(), "0"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.text;
}

// The number text against the rule it follows, written out with printf: for precision 1 to 16
// the first "%.*g" text that reads back, else "%.17g" (whole numbers below 2^53 as "%.0f").
TEST(XlsxWriteText, NumberTextFollowsTheSearchRule) {
    auto by_rule = [](double v) -> std::string {
        // This check has to come first. Infinity would pass the search below as "inf", since that
        // text reads back as infinity, and a NaN would reach the last step because it never equals
        // itself.
        if (!std::isfinite(v)) return "0";
        char buf[64];
        // Whole numbers skip the search, which would write 100 as "1e+02" at precision 1. The
        // limit keeps the text to 16 digits and a sign.
        if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0) {
            std::snprintf(buf, sizeof buf, "%.0f", v);
            return buf;
        }
        // Precision grows from 1, so the first text that reads back has the fewest digits: 0.25
        // fails as "0.2" and passes at precision 2.
        for (int p = 1; p <= 16; ++p) {
            std::snprintf(buf, sizeof buf, "%.*g", p, v);
            if (std::strtod(buf, nullptr) == v) return buf;
        }
        // Seventeen significant digits are enough to restore any finite double, so no check is
        // needed here. 1e15 + 0.5 comes this far, because 16 digits lose its half.
        std::snprintf(buf, sizeof buf, "%.17g", v);
        return buf;
    };
    // These values sit near the edges of the rule: where "%g" changes to exponent form (1.25e-4
    // against 9.999e-5), just past 2^53, and down among the subnormals.
    std::vector<double> values = {0.5, 0.25, 0.125, 1.5, 2.0 / 3, 1e-5, 1.25e-4, 9.999e-5, 123456.789, 1e15 + 0.5,
                                  1e16, 1.5e16, 3e17, 2.5e-310, std::ldexp(1.0, -1074), std::ldexp(1.0, 1000),
                                  std::ldexp(1.0, -20), 1e21, 123456789012345678.0, 0.000123, 12345.6789e10};
    // The fixed seed makes every run test the same values. It must not be zero, since the shift
    // and xor steps below would then yield zero for ever.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        double v = 0;
        switch (i % 4) {
            case 0: v = static_cast<double>(x % 100000000) / (1 + x % 1000); break;  // grid-like
            // Shifting right by 11 leaves 53 bits, which a double holds exactly, and the scale
            // then runs from 2^-150 to 2^49.
            case 1: v = std::ldexp(static_cast<double>(x >> 11), static_cast<int>(x % 200) - 150); break;
            // Raw bits can also form a NaN or an infinity, for which both sides must give "0".
            case 2: std::memcpy(&v, &x, sizeof v); break;                            // any bits
            default: v = std::ldexp(1.0, static_cast<int>(x % 2000) - 1000); break;  // powers of two
        }
        // The sign changes every four rounds while the kind of value changes every round, so each
        // of the four kinds occurs with both signs.
        values.push_back(i % 8 < 4 ? v : -v);
    }
    // The hexadecimal form in the failure message shows the exact double, which a rounded decimal
    // would hide.
    for (double v : values) EXPECT_EQ(number_text(v), by_rule(v)) << std::hexfloat << v;
}

TEST(XlsxWriteText, References) {
    // The values lie on both sides of each change in length: ZZ is 26 * 26 + 26 = 702, so index
    // 701, and 702 starts the three-letter names. A negative column gives an empty text.
    const struct {
        int32_t col;
        const char* letters;
    } cols[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}, {-1, ""}};
    for (const auto& c : cols) EXPECT_EQ(column_letters(c.col), c.letters) << c.col;
    EXPECT_EQ(cell_ref(2, 1), "B3");
    EXPECT_EQ(cell_ref(1048575, 16383), "XFD1048576");
    // The arguments are first row, first column, last row, last column, all from zero, and the
    // last cell belongs to the range: row 3 and column 2 give C4.
    EXPECT_EQ(range_text(0, 0, 3, 2), "A1:C4");
    EXPECT_EQ(absolute_range_text(0, 0, 19, 3), "$A$1:$D$20");
    EXPECT_EQ(rgb_hex(0x1F4E79), "1F4E79");
    // Only the low 24 bits are written, so the top byte AB is dropped.
    EXPECT_EQ(rgb_hex(0xAB123456u), "123456");
}

// Bytes that are not valid UTF-8 become U+FFFD, written EF BF BD, once for each maximal piece. E2
// 82 is a good start cut short and gives one mark, whereas A0 can never follow ED, so each of the
// bytes ED A0 80 gets its own. Inputs with an embedded NUL need the explicit length, and some
// literals are split so that a hex escape does not swallow the next letter.
TEST(XlsxWriteText, EscapingKeepsEveryPartWellFormed) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"a & b", "a &amp; b"},
        {"<'x'>\"", "&lt;&apos;x&apos;&gt;&quot;"},
        {"tab\tcr\rlf\n", "tab\tcr\rlf\n"},
        {std::string("a\x01" "b\x1F" "c\x7F", 6), "abc\x7F"},    // control bytes XML forbids are dropped
        {std::string("nul\0x", 5), "nulx"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},  // valid UTF-8 stays
        {"\xFF", "\xEF\xBF\xBD"},
        {"a\xC3", "a\xEF\xBF\xBD"},                                    // cut at the end
        {"\xC3(", "\xEF\xBF\xBD("},                                    // lead without its continuation
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                      // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},      // encoded surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
        {"\xE2\x82<", "\xEF\xBF\xBD&lt;"},                             // maximal piece, then the next byte
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz"},                        // U+FFFE and U+FFFF
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(xml_escape(std::string_view(c.in)), c.out) << c.in;
    EXPECT_EQ(xml_escape(static_cast<const char*>(nullptr)), "");
    // The cleaning alone drops the control byte and replaces the bad one, but leaves the ampersand
    // unescaped.
    EXPECT_EQ(xml_clean_text("a&\x01\xFF"), "a&\xEF\xBF\xBD");
}

// Names are compared without regard to case, also for accented letters, and keep the caller's
// spelling. "DATA" takes (3) because "data" already holds (2). A null or empty name becomes
// "Sheet" with its position counted from one.
TEST(XlsxWriteWorkbook, SheetNamesAreMadeValidAndUnique) {
    const std::string long_name(40, 'x');
    const std::string long_euro = [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "\xE2\x82\xAC";  // one unit each
        return s;
    }();
    const std::string long_emoji = [] {
        std::string s = "a";
        for (int i = 0; i < 20; ++i) s += "\xF0\x9F\x98\x80";  // two units each
        return s;
    }();
    // The array only borrows the character pointers, so the strings above must stay alive and
    // unchanged until the names are resolved.
    const char* names[] = {"Data",     "data",         "DATA",      nullptr,          "",
                           "a:b\\c/d?e*f[g]h", "'quoted'", long_name.c_str(), long_name.c_str(), long_euro.c_str(),
                           long_emoji.c_str(), "Sheet12", "\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\xA9", "bad\x01\xFF"};
    const int32_t count = static_cast<int32_t>(std::size(names));
    const std::vector<std::string> got = resolve_sheet_names(names, count);
    std::string euro30;
    // The limit is 31 UTF-16 units, not bytes. A euro sign is one unit, so 31 of them fit, at
    // three bytes each.
    for (int i = 0; i < 31; ++i) euro30 += "\xE2\x82\xAC";
    std::string emoji15 = "a";
    // The letter takes one unit and fifteen emoji take thirty, which fills the 31 exactly.
    for (int i = 0; i < 15; ++i) emoji15 += "\xF0\x9F\x98\x80";
    // A suffix counts towards the limit too: the second long name is cut to 27 letters so that "
    // (2)" still fits into 31.
    const std::vector<std::string> want = {
        "Data", "data (2)", "DATA (3)", "Sheet4", "Sheet5", "a_b_c_d_e_f_g_h", "_quoted_",
        std::string(31, 'x'), std::string(27, 'x') + " (2)", euro30, emoji15,
        "Sheet12", "\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\xA9 (2)", "bad\xEF\xBF\xBD"};
    EXPECT_EQ(got, want);
    // "Sheet12" given by the caller and the made-up name of sheet 12 collide: still unique.
    const char* clash[] = {"Sheet2", nullptr};
    EXPECT_EQ(resolve_sheet_names(clash, 2), (std::vector<std::string>{"Sheet2", "Sheet2 (2)"}));
    EXPECT_EQ(resolve_sheet_names(nullptr, 3), (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet3"}));
}

// Neighbouring cells with one style share its id without a lookup: a style that differs in any
// one field must still get an id of its own, and the first style again its first id.
TEST(XlsxWriteStyles, NeighboursDifferingInOneFieldGetTheirOwnIds) {
    using kestova::ooxml::StyleRegistry;
    // The two equal names live in separate strings, so the later check with the copy shows that
    // fonts are matched by their text and not by their address.
    const std::string arial = "Arial", arial_copy = "Arial", verdana = "Verdana";
    kstv_xlsx_style base{};
    base.font_name = arial.c_str();
    base.font_size = 10;
    base.fill_color = 0xFF00FF00u;
    // Each entry changes one field to a value the base does not have. A field added to the style
    // struct is tested here only once it has an entry of its own.
    const std::vector<std::function<void(kstv_xlsx_style&)>> changes = {
        [&](kstv_xlsx_style& s) { s.font_name = verdana.c_str(); },
        [](kstv_xlsx_style& s) { s.font_size = 12; },
        [](kstv_xlsx_style& s) { s.bold = 1; },
        [](kstv_xlsx_style& s) { s.italic = 1; },
        [](kstv_xlsx_style& s) { s.font_color = 0xFF0000u; },
        [](kstv_xlsx_style& s) { s.fill_color = 0xFF0000FFu; },
        [](kstv_xlsx_style& s) { s.h_align = 2; },
        [](kstv_xlsx_style& s) { s.border_all = 1; },
        [](kstv_xlsx_style& s) { s.underline = 1; },
        [](kstv_xlsx_style& s) { s.strike = 1; },
        [](kstv_xlsx_style& s) { s.v_align = 1; },
        [](kstv_xlsx_style& s) { s.wrap = 1; },
        [](kstv_xlsx_style& s) { s.indent = 2; },
        [](kstv_xlsx_style& s) { s.border_left = 2; },
        [](kstv_xlsx_style& s) { s.border_right = 2; },
        [](kstv_xlsx_style& s) { s.border_top = 2; },
        [](kstv_xlsx_style& s) { s.border_bottom = 2; },
        [](kstv_xlsx_style& s) { s.script = 1; },
        [](kstv_xlsx_style& s) { s.rotation = 45; },
    };
    StyleRegistry registry;
    const int32_t first = registry.intern_cell_style(0, base);
    EXPECT_NE(first, 0);
    std::set<int32_t> seen{first};
    for (size_t i = 0; i < changes.size(); ++i) {
        kstv_xlsx_style changed = base;
        changes[i](changed);
        const int32_t id = registry.intern_cell_style(0, changed);
        // The insertion reports false for an id already in the set, so an ignored field shows up
        // as a repeated id.
        EXPECT_TRUE(seen.insert(id).second) << "change " << i;
        // Going back to the base after every change tests the step in both directions, and the
        // next change is again compared with a neighbour that differs in one field.
        EXPECT_EQ(registry.intern_cell_style(0, base), first) << "change " << i;
    }
    EXPECT_NE(registry.intern_cell_style(1, base), first);  // another number format
    kstv_xlsx_style same_text = base;
    same_text.font_name = arial_copy.c_str();
    EXPECT_EQ(registry.intern_cell_style(0, same_text), first);
    // A zeroed style with number format 0 maps to id 0, which is why the base style above must not
    // get that id.
    EXPECT_EQ(registry.intern_cell_style(0, kstv_xlsx_style{}), 0);
}
