// Computed, M-like and conditional columns and the row filter as exports: names, steps, the
// comparison rules and the checks that run before anything changes.
#include <gtest/gtest.h>

#include "query_fixture.hpp"

namespace kestova::query::testing {
namespace {

// Every test builds a small table from CSV text in a Query, calls the exports and compares what
// the handle then reports. table() shows the header and the rows with '|' between them, kinds()
// gives a letter per cell (n number, t text, e empty), label() gives the step text and error() the
// last message. A successful call returns 1 and adds one step; a failing call returns 0 and must
// leave columns and steps alone. Loops that build a Query per case keep an earlier step or message
// out of the next case.
TEST(ComputedColumns, NamesStepsAndEmptyTables) {
    Query q("Price,Total\n10,1\n,2\nabc,3\n");
    ASSERT_EQ(kstv_query_add_computed(q, "Total", "[Price] * 1.21"), 1);
    // The name is taken, so the new column gets a suffix, while the step label keeps the name as
    // requested.
    EXPECT_EQ(q.headers().back(), "Total_2");
    // An empty or text price counts as 0 in arithmetic, so only the first row gives 10 * 1.21 =
    // 12.1.
    EXPECT_EQ(q.table(), "Price,Total,Total_2|10,1,12.1|,2,0|abc,3,0");
    EXPECT_EQ(q.kinds(), "nnn|enn|tnn");
    EXPECT_EQ(q.label(0), "add computed col \"Total\" = [Price] * 1.21");
    ASSERT_EQ(kstv_query_add_mlang(q, "M", "[Price] & \"!\""), 1);
    EXPECT_EQ(q.cell(0, 3), "10!");
    EXPECT_EQ(q.label(1), "add mlang col \"M\" = [Price] & \"!\"");

    Query none("a,b\n");
    EXPECT_EQ(kstv_query_add_computed(none, "c", "[a]"), 1);
    EXPECT_EQ(kstv_query_add_mlang(none, "d", "1"), 1);
    EXPECT_EQ(kstv_query_conditional_column(none, "e", 0, "=", "x", "1", "0"), 1);
    EXPECT_EQ(kstv_query_filter(none, 0, "=", "x"), 1);
    // The two loaded columns plus c, d and e. The filter adds a step but no column, hence four
    // steps, and having no rows is not a failure.
    EXPECT_EQ(none.cols(), 5);
    EXPECT_EQ(none.steps(), 4);

    // A handle with nothing loaded still takes a constant expression, which gives it its first
    // column. A column reference is checked even though there is no row to evaluate.
    Query q0;
    EXPECT_EQ(kstv_query_add_computed(q0, "c", "1 + 1"), 1);
    EXPECT_EQ(q0.cols(), 1);
    EXPECT_EQ(kstv_query_add_computed(q0, "d", "[x]"), 0);
    EXPECT_EQ(q0.error(), "expr: unknown column [x]");
}

TEST(ComputedColumns, MlangMessages) {
    const struct {
        const char* expression;
        const char* message;
    } cases[] = {
        {"let x = 1", "add_mlang: let: expected 'in'"},
        {"   ", "add_mlang: unexpected end of expression"},
        {"1 2", "add_mlang: unexpected trailing characters"},
        {"", "add_mlang: empty expression"},
    };
    // Blanks alone pass the check for an empty expression and fail later in the parser, so "   "
    // and "" give different messages.
    for (const auto& c : cases) {
        Query q("a\n1\n");
        EXPECT_EQ(kstv_query_add_mlang(q, "m", c.expression), 0);
        EXPECT_EQ(q.error(), c.message);
        EXPECT_EQ(q.table(), "a|1");
    }
}

TEST(ConditionalColumn, ChoosesPerRow) {
    const struct {
        const char* op;
        const char* value;
        const char* then_text;
        const char* else_text;
        const char* column;  // the new column's cells, joined by '|'
    } cases[] = {
        {"Contains", "b", "y", "n", "n|y|n|n|n"},
        {"STARTSWITH", "a", "y", "n", "n|y|n|n|n"},
        {"endswith", "C", "y", "n", "n|y|n|n|n"},
        {"=", nullptr, "y", "n", "n|n|n|n|y"},
        {">", "9", "1", "0", "1|1|1|0|0"},
        {"<", "a", nullptr, "big", "|big|||"},
    };
    // The rows are 10, abc, 9x, a null and an empty cell. Operator names and text both ignore
    // case. For > "9" the cell 10 passes as a number, though as text it would sort before "9"; the
    // null and the empty cell do not pass. A null value or result text acts as the empty text.
    for (const auto& c : cases) {
        Query q("k\n10\nabc\n9x\n" + kNull + "\n\"\"\n");
        ASSERT_EQ(kstv_query_conditional_column(q, "out", 0, c.op, c.value, c.then_text, c.else_text), 1) << q.error();
        std::string got;
        // A bar goes before each cell but the first, so "|big|||" reads as empty, big and three
        // empties.
        for (int32_t r = 0; r < q.rows(); ++r) got += (r ? "|" : "") + q.cell(r, 1);
        EXPECT_EQ(got, c.column) << c.op;
    }
}

TEST(ConditionalColumn, StepAndFailures) {
    Query q("k\n1\n2\n");
    ASSERT_EQ(kstv_query_conditional_column(q, "flag", 0, "=", "1", "1", "0"), 1);
    EXPECT_EQ(q.kinds(), "nn|nn");  // "1" and "0" become number cells
    EXPECT_EQ(q.label(0), "conditional col \"flag\"");
    // Column 2 is the first index past k and flag. The 0x1F literal is written in two pieces
    // because a hex escape would otherwise swallow the following b as another digit.
    const struct {
        const char* name;
        int32_t column;
        const char* op;
        const char* then_text;
        const char* message;
    } failures[] = {
        {"", 0, "=", "x", "conditional_column: empty name"},
        {"n", 2, "=", "x", "conditional_column: bad column"},
        {"n", 0, "", "x", "conditional_column: empty op"},
        {"n", 0, "~", "x", "conditional_column: unknown op '~'"},
        {"n", 0, "=", "a\x1F" "b", "conditional_column: text may not contain 0x1F"},
    };
    for (const auto& f : failures) {
        EXPECT_EQ(kstv_query_conditional_column(q, f.name, f.column, f.op, "1", f.then_text, "e"), 0);
        EXPECT_EQ(q.error(), f.message);
    }
    // The columns k and flag and the one step from the successful call remain after all the
    // failures.
    EXPECT_EQ(q.cols(), 2);
    EXPECT_EQ(q.steps(), 1);
}

TEST(Filter, KeepsPassingRows) {
    const struct {
        const char* op;
        const char* value;
        const char* kept;
    } cases[] = {
        {"contains", "", "8: 10|b|ABC|abc|Abc|<null>|<err>|"},
        {"=", "", "1: "},
        {"<", "a", "4: 10|<null>|<err>|"},
        {">", "9", "5: 10|b|ABC|abc|Abc"},
        {">", "abc", "1: b"},
        {"=", "ABC", "3: ABC|abc|Abc"},
        {"=", " 10 ", "1: 10"},
        {"contains", " 10 ", "0: "},
        {"<>", "abc", "5: 10|b|<null>|<err>|"},
    };
    // "=" reads " 10 " as the number 10 and keeps a row, while contains looks for the blanks
    // themselves and keeps none. ABC, abc and Abc are equal, so > "abc" leaves only b.
    for (const auto& c : cases) {
        Query q("v\n10\nb\nABC\nabc\nAbc\n" + kNull + "\n" + kErr + "\n\"\"\n");
        ASSERT_EQ(kstv_query_filter(q, 0, c.op, c.value), 1) << q.error();
        const std::string table = q.table();
        // Cutting two characters drops "v|". When no row is kept the table text is just "v", and
        // the min stops substr from starting past its end, which would throw.
        EXPECT_EQ(std::to_string(q.rows()) + ": " + table.substr(std::min<size_t>(table.size(), 2)), c.kept)
            << c.op << " " << c.value;
        EXPECT_EQ(q.steps(), 1);
    }
    Query q("v\n1\n");
    // Unlike the conditional column, the filter takes operator names only in their exact case and
    // rejects a null value.
    EXPECT_EQ(kstv_query_filter(q, 0, "Contains", "x"), 0);
    EXPECT_EQ(q.error(), "filter: unknown op 'Contains'");
    EXPECT_EQ(kstv_query_filter(q, 0, "", "x"), 0);
    EXPECT_EQ(q.error(), "filter: unknown op ''");
    EXPECT_EQ(kstv_query_filter(q, 0, "=", nullptr), 0);
    EXPECT_EQ(q.error(), "filter: bad args");
    EXPECT_EQ(kstv_query_filter(q, 1, "=", "x"), 0);
    EXPECT_EQ(q.error(), "filter: bad args");
    EXPECT_EQ(q.steps(), 0);
}

}  // namespace
}  // namespace kestova::query::testing
