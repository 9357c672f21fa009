// What the real main window draws for numbers: a column width times a value gives the shown text,
// painted and then dumped, and no number is cut off; the row headers widen for long row numbers.
#include <cmath>

#include "calc_support.hpp"
#include "driver_support.hpp"
#include "text_helpers.hpp"

namespace kestova::calc::test {
namespace {

using nlohmann::json;

// One unit in the last place of a number text: 0.001 for 534.714, 1e+06 for 1E+06.
double last_place(const std::string& text) {
    const size_t e = text.find_first_of("eE");
    const std::string digits = text.substr(0, e);
    const size_t point = digits.find('.');
    const int32_t decimals = point == std::string::npos ? 0 : static_cast<int32_t>(digits.size() - point - 1);
    const int32_t exponent = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
    return std::pow(10.0, exponent - decimals);
}

TEST(NumberDisplayDriver, WidthTimesValueGivesTheShownText) {
    const struct {
        const char* col;
        int32_t width;  // logical pixels
        const char* value;
        const char* shown;  // nullptr: any rounded text that fits
    } cases[] = {
        {"A", 64, "534.714285714", nullptr},
        {"B", 64, "1e20", "1e+20"},
        {"C", 10, "5", "###"},
        {"D", 64, "1234567.891", nullptr},
        {"E", 36, "1234567.891", nullptr},
        {"F", 200, "534.714285714", "534.714285714"},
        {"G", 64, "-0.000012345678", nullptr},
        {"H", 30, "123456789", nullptr},
    };
    std::string script;
    for (const auto& c : cases)
        script += std::string("width ") + c.col + " " + std::to_string(c.width) + "\nset " + c.col + "1 " + c.value + "\n";
    script += "select A3\npaint 1200 500 1\ndump cells full\n";
    kstv::test::TempDir dir;
    const DriverAnswers run = run_driver(dir, script, "--lang en", "", 60);
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.lines.size(), 2u);
    const json& cells = run.lines[1]["cells"];
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.col) + " " + c.value);
        const json& cell = cells[std::string(c.col) + "1"];
        const std::string shown = cell["shown"];
        if (c.shown != nullptr) { EXPECT_EQ(shown, c.shown); }
        if (shown == "###") continue;
        // A rounded value, never a cut one: the shown text is the value rounded at its last
        // digit (or in scientific at its mantissa's last digit). 534.714285714 cut after
        // "534.71" would be off by 0.0043, more than half of its last place.
        double v = 0, value = 0;
        ASSERT_TRUE(parse_number(shown, &v)) << shown;
        ASSERT_TRUE(parse_number(c.value, &value));
        EXPECT_LE(std::fabs(v - value), last_place(shown) / 2 * (1 + 1e-9)) << shown;
    }
    EXPECT_NE(cells["A1"]["shown"], cells["A1"]["display"]);
    // Seven digits do not fit 64 pixels: scientific, or "###" when even that does not fit.
    const std::string d1 = cells["D1"]["shown"];
    EXPECT_TRUE(d1.find('E') != std::string::npos || d1 == "###") << d1;
}

TEST(NumberDisplayDriver, RowHeadersFitTheirNumbers) {
    const struct {
        int32_t row;  // zero-based row scrolled to the top
        bool wider;
    } cases[] = {{0, false}, {199975, true}, {1048550, true}};
    std::string script;
    for (const auto& c : cases)
        script += "scroll 0 " + std::to_string(c.row) + "\npaint 800 400 1\ndump view\n";
    kstv::test::TempDir dir;
    const DriverAnswers run = run_driver(dir, script, "--lang en", "", 60);
    ASSERT_EQ(run.exit_code, 0);
    std::vector<double> widths;
    for (const json& line : run.lines)
        if (line.contains("view")) widths.push_back(line["view"]["row_header_width"].get<double>());
    ASSERT_EQ(widths.size(), std::size(cases));
    EXPECT_EQ(widths[0], 42);
    EXPECT_GT(widths[1], 42);
    EXPECT_GT(widths[2], widths[1]) << "seven digits need more than six";
}

}  // namespace
}  // namespace kestova::calc::test
