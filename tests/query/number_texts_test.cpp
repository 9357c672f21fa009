// The texts of computed numbers, through the steps that write them: integers stay integers, every
// other value is the shortest text that reads back to the same double, and sums are not worn down
// by the rounding of each addition.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "query_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/tool_run.hpp"

namespace kestova::query {
namespace {

using testing::Query;

// One step on a small table, the cell it writes and the double that cell stands for.
struct NumberCase {
    const char* csv;
    std::function<int32_t(kstv_query*)> step;
    int32_t row, col;
    const char* text;
    double value;
};

const int32_t kZero[] = {0};
const int32_t kOne[] = {1};
const char* const kAvg[] = {"avg"};
const char* const kStd[] = {"stddev"};

TEST(NumberTexts, EveryStepWritesTheShortestRoundTripText) {
    const NumberCase cases[] = {
        {"k,amount\na,123456789.01\na,0.02\n", [](kstv_query* q) { return kstv_query_group_by(q, 0, 1, "sum"); }, 0, 1,
         "123456789.03", 123456789.01 + 0.02},
        {"k,v\na,2\na,3\na,3\n", [](kstv_query* q) { return kstv_query_group_by(q, 0, 1, "avg"); }, 0, 1,
         "2.6666666666666665", (2.0 + 3 + 3) / 3},
        {"amount\n12345678.905\n", [](kstv_query* q) { return kstv_query_add_computed(q, "x", "[amount]*1"); }, 0, 1,
         "12345678.905", 12345678.905},
        {"v\n1\n", [](kstv_query* q) { return kstv_query_add_computed(q, "x", "0.1+0.2"); }, 0, 1, "0.30000000000000004",
         0.1 + 0.2},
        {"v\n3.0\n", [](kstv_query* q) { return kstv_query_add_computed(q, "x", "[v]*1"); }, 0, 1, "3", 3.0},
        {"v\n1e20\n", [](kstv_query* q) { return kstv_query_add_computed(q, "x", "[v]*1"); }, 0, 1, "1e+20", 1e20},
        {"v\n0.0001\n", [](kstv_query* q) { return kstv_query_add_mlang(q, "x", "[v] * 1"); }, 0, 1, "1e-04", 1e-4},
        {"v\n1\n", [](kstv_query* q) { return kstv_query_add_mlang(q, "x", "[v] / 3"); }, 0, 1, "0.3333333333333333",
         1.0 / 3},
        {"k,a,v\na,x,1\na,x,1\na,x,2\n", [](kstv_query* q) { return kstv_query_pivot_agg(q, 0, 1, 2, "avg"); }, 0, 1,
         "1.3333333333333333", 4.0 / 3},
        {"k,a,v\na,x,0.1\na,x,0.7\n", [](kstv_query* q) { return kstv_query_pivot_adv(q, 0, 1, 2, "sum"); }, 0, 1,
         "0.7999999999999999", 0.1 + 0.7},
        {"k,v\na,1\na,2\nb,4\n",
         [](kstv_query* q) { return kstv_query_group_by_multi(q, kZero, 1, kOne, kAvg, nullptr, 1); }, 0, 1, "1.5", 1.5},
        {"k,v\na,1\na,2\n",
         [](kstv_query* q) { return kstv_query_group_by_multi(q, kZero, 1, kOne, kStd, nullptr, 1); }, 0, 1,
         "0.7071067811865476", 0.7071067811865476},
        {"v\n0.1\n0.2\n", [](kstv_query* q) { return kstv_query_profile_columns(q); }, 0, 9, "0.15000000000000002",
         (0.1 + 0.2) / 2},
        {"v\na\nb\nc\nd\n", [](kstv_query* q) { return kstv_query_add_index_column(q, "i", 0, 0.1, 0); }, 3, 0,
         "0.30000000000000004", 3 * 0.1},
        {"v\n0.1\n", [](kstv_query* q) { return kstv_query_add_column(q, "x", 0, "tonumber", nullptr); }, 0, 1, "0.1", 0.1},
        // Rounding with digits keeps its fixed places.
        {"v\n2.5\n", [](kstv_query* q) { return kstv_query_round_column(q, 0, 2, nullptr); }, 0, 0, "2.50", 2.5},
    };
    for (const NumberCase& c : cases) {
        Query q(c.csv);
        ASSERT_EQ(c.step(q), 1) << c.text << ": " << q.error();
        const std::string text = q.cell(c.row, c.col);
        EXPECT_EQ(text, c.text) << c.csv;
        EXPECT_TRUE(q.number(c.row, c.col)) << text;
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << text;
        EXPECT_EQ(q.value(c.row, c.col), c.value) << text;
        // What Get Data writes into the sheet is the same text.
        EXPECT_STREQ(kstv_query_cell_display(q, c.row, c.col), c.text);
    }
}

// The same numbers from a kstv-query script, as its user reads them.
TEST(NumberTexts, TheToolPrintsThem) {
    const kstv::test::ToolRun r = kstv::test::run_script(
        "kstv-query",
        "new Q\n"
        "load_delimited Q \"k,amount\\na,123456789.01\\na,0.02\\nb,2\\nb,3\\nb,3\\n\" 0 1\n"
        "group_by Q 0 1 \"sum\"\n"
        "show Q\n"
        "load_delimited Q \"k,amount\\nb,2\\nb,3\\nb,3\\n\" 0 1\n"
        "group_by Q 0 1 \"avg\"\n"
        "show Q\n"
        "load_delimited Q \"amount\\n12345678.905\\n3.0\\n\" 0 1\n"
        "add_computed Q \"x\" \"[amount]*1\"\n"
        "add_computed Q \"y\" \"0.1+0.2\"\n"
        "show Q\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // Each printed line, and the computed texts in it with the doubles they must read back to.
    const struct {
        const char* line;
        std::vector<std::pair<const char*, double>> numbers;
    } expected[] = {
        {"row 0: \"a\":0 \"123456789.03\":0n", {{"123456789.03", 123456789.01 + 0.02}}},
        {"row 0: \"b\":0 \"2.6666666666666665\":0n", {{"2.6666666666666665", (2.0 + 3 + 3) / 3}}},
        {"row 0: \"12345678.905\":0n \"12345678.905\":0n \"0.30000000000000004\":0n",
         {{"12345678.905", 12345678.905}, {"0.30000000000000004", 0.1 + 0.2}}},
        {"row 1: \"3.0\":0n \"3\":0n \"0.30000000000000004\":0n", {{"3", 3.0}}},
    };
    for (const auto& e : expected) {
        EXPECT_NE(r.out.find(std::string(e.line) + "\n"), std::string::npos) << e.line << "\n" << r.out;
        for (const auto& [text, value] : e.numbers) EXPECT_EQ(std::strtod(text, nullptr), value) << text;
    }
}

// 50,000 orders made and summed by python3-pandas (test-only): the engine's revenue total and
// per-region sums and averages are the texts python's repr gives for pandas' results. A sum that
// rounds at every addition would be off in the last digits.
TEST(NumberTexts, RevenueTotalsMatchPandas) {
    if (std::system("/usr/bin/python3 -c 'import pandas' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-pandas is not installed";
    const char* source = std::getenv("KSTV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    kstv::test::TempDir dir;
    const std::string command =
        std::string("/usr/bin/python3 '") + source + "/tests/query/revenue_totals.py' '" + dir.str() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, std::string> expected;
    std::ifstream lines(dir.str() + "/expected.txt");
    // repr writes an integral float as "1284481934.0", the engine as the integer.
    for (std::string name, value; lines >> name >> value;) {
        if (value.size() > 2 && value.compare(value.size() - 2, 2, ".0") == 0) value.resize(value.size() - 2);
        expected[name] = value;
    }
    ASSERT_EQ(expected.size(), 11u);
    std::ifstream csv(dir.str() + "/orders.csv", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());

    Query orders(text);
    ASSERT_EQ(orders.rows(), 50000);
    ASSERT_EQ(kstv_query_add_computed(orders, "revenue", "[qty] * [price]"), 1) << orders.error();
    ASSERT_EQ(kstv_query_add_computed(orders, "all", "\"all\""), 1) << orders.error();
    const std::string spec = orders.spec();
    const struct {
        int32_t key;
        const char* aggregate;
        const char* prefix;
    } groupings[] = {{5, "sum", "total"}, {1, "sum", "sum:"}, {1, "avg", "avg:"}};
    for (const auto& g : groupings) {
        Query q;
        ASSERT_EQ(kstv_query_apply_spec(q, spec.c_str()), 1) << q.error();
        ASSERT_EQ(kstv_query_group_by(q, g.key, 4, g.aggregate), 1) << q.error();
        for (int32_t r = 0; r < q.rows(); ++r) {
            const std::string name = g.key == 5 ? g.prefix : g.prefix + q.cell(r, 0);
            ASSERT_TRUE(expected.count(name)) << name;
            EXPECT_EQ(q.cell(r, 1), expected[name]) << name;
        }
    }
}

}  // namespace
}  // namespace kestova::query
