// The table formula evaluator: a table of formulas over a small fixture and their display texts,
// references out of range or too large, nesting and its depth limit, the cache against the plain
// recursive evaluation, hostile texts, and the decimal point under a comma locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "table_formula.hpp"
#include "tables_support.hpp"
#include "text_editor.hpp"

namespace kestova::writer::tables {
namespace {

using Table = records::Table;

Table table_of(int32_t rows, int32_t cols, const std::vector<std::string>& texts) {
    return test::make_table(rows, cols, texts);
}

std::string eval(const Table& t, const std::string& formula) { return FormulaEvaluator(t).evaluate(formula); }

// A1..A3 = 1, 2, 3; B1..B3 = 2, 3, 0; C1 empty, C2 a word, C3 a number followed by a word.
const Table& fixture() {
    static const Table t = table_of(3, 3, {"1", "2", "", "2", "3", "word", "3", "0", "12 apples"});
    return t;
}

TEST(TableFormula, ResultsOnTheFixture) {
    struct Case {
        const char* formula;
        const char* shown;
    } cases[] = {
        {"=SUM(A1:A3)", "6"},          {"=7/2", "3.5"},              {"=1/3", "0.333333"},
        {"=2/3*3", "2"},               {"=1e15", "1e+15"},           {"=999999999999999", "999999999999999"},
        {"=-(2+3)*2", "-10"},          {"=(2+3", "#ERR"},            {"=1/0+5", "#ERR"},
        {"=10^2", "#ERR"},             {"=sum( a1:a3)", "#ERR"},     {"=sum(a1 : a3 )", "6"},
        {"=SUM(B3:A1)", "11"},         {"=SUM(A1:B3)", "11"},        {"=A1+B1", "3"},
        {"=A1/B3", "#ERR"},            {"=A1/C1", "#ERR"},           {"=Z1", "#ERR"},
        {"=AAAAAAAA1", "#ERR"},        {"=A99999999999", "#ERR"},    {"=A0", "#ERR"},
        {"=D1", "#ERR"},               {"=A4", "#ERR"},              {"1+2", "3"},
        {"=C3", "12"},                 {"=C2", "0"},                 {"=C1", "0"},
        {"=COUNT(A1:B3)", "6"},        {"=count(c1:c3)", "3"},       {"=AVERAGE(A1:C1)", "1"},
        {"=AVG(A1:A3)", "2"},          {"=MIN(A1:B3)", "0"},         {"=MAX(A1:B3)", "3"},
        {"=SUM(A2)", "2"},             {"=SUM (A1:A3)", "6"},        {"=FOO(A1)", "#ERR"},
        {"=SUM(A1", "#ERR"},           {"=SUM()", "#ERR"},           {"=SUM(A1:)", "#ERR"},
        {"=SUM(A1:ZZZ99999)", "#ERR"}, {"", "#ERR"},                 {"=", "#ERR"},
        {"=2 3", "#ERR"},              {"=A1:B2", "#ERR"},           {"=--2", "2"},
        {"=2--3", "5"},                {"=2*-3", "-6"},              {"=-2*3", "-6"},
        {"=+-+2", "-2"},               {"=-0", "0"},                 {"=0.1+0.2", "0.3"},
        {"=\t5", "5"},                 {"=1\t+2", "#ERR"},           {"= 1 + 2 ", "3"},
        {"=a1", "1"},                  {"=A 1", "#ERR"},             {"=1e400", "inf"},
        {"=-1e400", "-inf"},           {"=0x10", "16"},              {"=1e-7", "1e-07"},
        {"=123456789", "123456789"},   {"=1234567.5", "1.23457e+06"}, {"=-1e15", "-1e+15"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(fixture(), c.formula), c.shown) << c.formula;
}

TEST(TableFormula, ReferencedFormulasPassOnTheirDisplayText) {
    const Table t = table_of(2, 2, {"=1/3", "=A1*3", "=B1+B2", "4"});
    EXPECT_EQ(eval(t, "=A1"), "0.333333");
    EXPECT_EQ(eval(t, "=B1"), "0.999999");
    EXPECT_EQ(eval(t, "=B1+B2-4"), "0.999999");
    EXPECT_EQ(eval(t, "=A2"), "5");     // 4.999999 shown with six digits
    EXPECT_EQ(eval(t, "=A2+B2"), "9");  // and read back as 5
    // A failing cell fails every formula that reads it, also inside a range.
    const Table bad = table_of(1, 3, {"=1/0", "5", "=SUM(A1:B1)"});
    EXPECT_EQ(eval(bad, "=B1"), "5");
    EXPECT_EQ(eval(bad, "=C1"), "#ERR");
    EXPECT_EQ(eval(bad, "=COUNT(A1:B1)"), "#ERR");
}

TEST(TableFormula, CyclesFail) {
    const Table t = table_of(2, 2, {"=A1", "=B2+1", "=B1", "=A2*2"});
    EXPECT_EQ(eval(t, "=A1"), "#ERR");  // itself
    EXPECT_EQ(eval(t, "=A1+1"), "#ERR");
    EXPECT_EQ(eval(t, "=B1"), "#ERR");  // B1 -> B2 -> A2 -> B1
    EXPECT_EQ(eval(t, "=SUM(A1:B2)"), "#ERR");
}

// Column A: A1 = 5, A(k) = A(k-1)+1. "=A(n)" reaches n-1 nested formula cells.
TEST(TableFormula, ChainsFailPastThirtyTwoLevels) {
    std::vector<std::string> texts = {"5"};
    for (int k = 2; k <= 40; ++k) texts.push_back("=A" + std::to_string(k - 1) + "+1");
    const Table t = table_of(40, 1, texts);
    EXPECT_EQ(eval(t, "=A33"), "37");  // 32 levels
    EXPECT_EQ(eval(t, "=A34"), "#ERR");
    EXPECT_EQ(FormulaEvaluator(t).evaluate("=A2", 31), "6");
    EXPECT_EQ(FormulaEvaluator(t).evaluate("=A2", 32), "#ERR");
    EXPECT_EQ(FormulaEvaluator(t).evaluate("=1", 33), "#ERR");
}

// Each cell of a 30-deep chain reads the one before twice: the plain definition makes 2^30
// evaluations, the cache one per cell.
TEST(TableFormula, RepeatedReferencesCostOneEvaluationPerCell) {
    for (const int depth : {10, 30}) {
        std::vector<std::string> texts = {"1"};
        for (int k = 2; k <= depth + 1; ++k)
            texts.push_back("=A" + std::to_string(k - 1) + "+A" + std::to_string(k - 1));
        const Table t = table_of(depth + 1, 1, texts);
        FormulaEvaluator evaluator(t);
        EXPECT_EQ(evaluator.evaluate("=A" + std::to_string(depth + 1)), std::to_string(int64_t{1} << depth));
        EXPECT_EQ(evaluator.formula_cell_evaluations(), depth);
    }
}

// The cache is keyed by cell and depth: C is reached first at depth 32 (it works there) and then
// at depth 33 (it fails there), so the formula fails as the plain definition says.
TEST(TableFormula, TheSameCellAtTwoDepths) {
    // Column A: a chain A1 <- A2 <- ... <- A32 ending in C1 = "=1"; B1 reads C1 through A32 and
    // through a chain one longer.
    const int32_t rows = 34;
    std::vector<std::string> texts(static_cast<size_t>(rows) * 3);
    const auto at = [&](int32_t r, int32_t c) -> std::string& { return texts[static_cast<size_t>(r * 3 + c)]; };
    at(0, 2) = "=1";                     // C1
    at(0, 0) = "=C1";                    // A1
    for (int32_t r = 1; r < rows; ++r) at(r, 0) = "=A" + std::to_string(r);  // A(r+1) = A(r)
    const Table t = table_of(rows, 3, texts);
    // A31 is 31 levels from C1 inclusive: =A31 reaches C1 at depth 32; =A32 at depth 33.
    for (const bool memoise : {true, false}) {
        EXPECT_EQ(FormulaEvaluator(t, memoise).evaluate("=A31"), "1");
        EXPECT_EQ(FormulaEvaluator(t, memoise).evaluate("=A32"), "#ERR");
        EXPECT_EQ(FormulaEvaluator(t, memoise).evaluate("=A31+A32"), "#ERR");
        EXPECT_EQ(FormulaEvaluator(t, memoise).evaluate("=C1+A32"), "#ERR");
        EXPECT_EQ(FormulaEvaluator(t, memoise).evaluate("=C1+A31+A1"), "3");
    }
    // One evaluator across several formulas, as a paint uses it.
    FormulaEvaluator shared(t);
    EXPECT_EQ(shared.evaluate("=A31"), "1");
    EXPECT_EQ(shared.evaluate("=A32"), "#ERR");
    EXPECT_EQ(shared.evaluate("=A31"), "1");
}

// Random tables of formulas (chains, cycles, ranges, repeated references): every cell's result
// with the cache equals the plain recursive evaluation. Tables whose plain evaluation would be
// too costly are skipped by a bound computed beforehand.
TEST(TableFormula, CachedResultsEqualThePlainDefinition) {
    std::mt19937 rng(6314);
    int checked = 0;
    for (int round = 0; round < 400; ++round) {
        const int32_t rows = std::uniform_int_distribution<int32_t>(2, 40)(rng);
        const int32_t cols = std::uniform_int_distribution<int32_t>(1, 3)(rng);
        std::vector<std::string> texts(static_cast<size_t>(rows * cols));
        std::vector<std::vector<int32_t>> refs(texts.size());
        const auto name = [&](int32_t r, int32_t c) { return std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1); };
        for (size_t i = 0; i < texts.size(); ++i) {
            const auto r = static_cast<int32_t>(i) / cols, c = static_cast<int32_t>(i) % cols;
            const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
            if (kind < 3) {
                texts[i] = std::to_string(std::uniform_int_distribution<int>(-3, 9)(rng));
                continue;
            }
            // Mostly the cell above (long chains), sometimes anywhere (cycles, shortcuts).
            std::string f = "=";
            const int n = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 2 : 1;
            for (int k = 0; k < n; ++k) {
                int32_t rr = r > 0 ? r - 1 : r, cc = c;
                if (std::uniform_int_distribution<int>(0, 4)(rng) == 0) {
                    rr = std::uniform_int_distribution<int32_t>(0, rows - 1)(rng);
                    cc = std::uniform_int_distribution<int32_t>(0, cols - 1)(rng);
                }
                f += (k ? "+" : "") + name(rr, cc);
                refs[i].push_back(rr * cols + cc);
            }
            if (kind == 9) f += "/2";
            texts[i] = f;
        }
        const Table t = table_of(rows, cols, texts);
        // Formula cells the plain evaluation of cell i at depth d visits (ignoring the stop at the
        // first failure, so an upper bound).
        std::map<std::pair<int32_t, int32_t>, double> memo;
        std::function<double(int32_t, int32_t)> cost = [&](int32_t i, int32_t d) -> double {
            if (d > kMaxFormulaDepth || refs[static_cast<size_t>(i)].empty()) return 1;
            const auto key = std::make_pair(i, d);
            if (const auto hit = memo.find(key); hit != memo.end()) return hit->second;
            double total = 1;
            for (const int32_t j : refs[static_cast<size_t>(i)]) total += cost(j, d + 1);
            return memo[key] = total;
        };
        double bound = 0;
        for (int32_t i = 0; i < rows * cols; ++i) bound += cost(i, 0);
        if (bound > 2e5) continue;
        ++checked;
        for (int32_t i = 0; i < rows * cols; ++i) {
            const std::string reference = "=" + name(i / cols, i % cols);
            ASSERT_EQ(FormulaEvaluator(t, true).evaluate(reference), FormulaEvaluator(t, false).evaluate(reference))
                << "round " << round << " cell " << reference;
        }
    }
    EXPECT_GT(checked, 100);
}

// Texts a document or a user may hand the evaluator: each gives a result at once, with a bounded
// stack.
TEST(TableFormula, HostileTexts) {
    const Table& t = fixture();
    const auto repeat = [](const std::string& s, size_t n) {
        std::string out;
        out.reserve(s.size() * n);
        for (size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    EXPECT_EQ(eval(t, "=" + repeat("(", 100000) + "1" + repeat(")", 100000)), "#ERR");
    EXPECT_EQ(eval(t, "=" + repeat("(", 32) + "1" + repeat(")", 32)), "1");
    EXPECT_EQ(eval(t, "=" + repeat("(", 33) + "1" + repeat(")", 33)), "#ERR");
    EXPECT_EQ(eval(t, "=" + repeat("-", 1000001) + "2"), "-2");
    EXPECT_EQ(eval(t, "=" + repeat("-(", 20) + "2" + repeat(")", 20)), "2");
    EXPECT_EQ(eval(t, "=" + repeat("9", 100000)), "inf");
    EXPECT_EQ(eval(t, "=0." + repeat("0", 100000) + "1"), "0");
    EXPECT_EQ(eval(t, "=" + repeat("A", 100000) + "1"), "#ERR");
    EXPECT_EQ(eval(t, "=A" + repeat("9", 100000)), "#ERR");
    EXPECT_EQ(eval(t, "=SUM(" + repeat("Z", 100000) + "1:A1)"), "#ERR");
    EXPECT_EQ(eval(t, "=" + repeat("SUM(A1:C3)+", 20000) + "0"), std::to_string(23 * 20000));
    EXPECT_EQ(eval(t, "=" + repeat("1+", 200000) + "1"), "200001");
    EXPECT_EQ(eval(t, std::string("=1\0+1", 5)), "#ERR");
    EXPECT_EQ(eval(t, "=\xC3\xA9"), "#ERR");
    // Parentheses nested in every cell of a 32-deep chain.
    std::vector<std::string> texts = {"1"};
    const std::string open = repeat("(", kMaxParentheses), close = repeat(")", kMaxParentheses);
    for (int k = 2; k <= 33; ++k) texts.push_back("=" + open + "A" + std::to_string(k - 1) + "+1" + close);
    EXPECT_EQ(eval(table_of(33, 1, texts), "=A33"), "33");
}

// The decimal point is "." whatever the locale: under Spanish the evaluator still reads and
// writes 3.5, and a cell " +2.5" reads as 2.5.
TEST(TableFormula, CommaLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ::setenv("LC_ALL", "es_ES.UTF-8", 1);
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "es_ES.UTF-8 is not installed (scripts/setup generates it)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const Table t = table_of(1, 3, {" +2.5", "=7/2", "=A1*2"});
    EXPECT_EQ(eval(t, "=7/2"), "3.5");
    EXPECT_EQ(eval(t, "=A1"), "2.5");
    EXPECT_EQ(eval(t, "=B1+0.25"), "3.75");
    EXPECT_EQ(eval(t, "=C1"), "5");
    EXPECT_EQ(eval(t, "=1/3"), "0.333333");
    EXPECT_EQ(eval(t, "=1,5"), "#ERR");
    std::setlocale(LC_ALL, saved.c_str());
    ::unsetenv("LC_ALL");
}

TEST(TableFormula, TheEditorsEntryStartsAtDepthZero) {
    TextEditor editor;
    EXPECT_EQ(editor.eval_table_formula(fixture(), "=SUM(A1:A3)", 0), "6");
    EXPECT_EQ(editor.eval_table_formula(fixture(), "=1", 33), "#ERR");
}

}  // namespace
}  // namespace kestova::writer::tables
