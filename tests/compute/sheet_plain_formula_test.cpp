// Plain arithmetic formulas re-evaluated from their compiled form: the same answers as the
// general evaluator, and never a stale reading after cells, rows, columns or readers change.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sheet.hpp"
#include "sheet_fixture.hpp"

namespace kestova::compute::testing {
namespace sheet_plain_formula_cases {

namespace ci = kestova::compute::internal;

// The formula's result on the sheet against the general evaluator over the same cells.
void expect_same_as_evaluator(TestSheet& s, const std::string& a1, const std::string& formula) {
    ci::SheetPtr sheet = ci::find_sheet(ci::handle_id(s.h));
    ASSERT_TRUE(sheet);
    int32_t col = 0, row = 0;
    at(a1, col, row);
    const ci::CellGetter cells = [&](int32_t c, int32_t r) { return ci::read_cell_value(*sheet, c, r); };
    const ci::EvalResult expected = ci::evaluate_formula(formula.substr(1), cells, ci::SheetCellGetter(),
                                                         ci::NameGetter(), col, row, ci::CellInfoGetter(),
                                                         ci::ModelResolver(), ci::HostServiceFn());
    const ci::Value got = ci::read_cell_value(*sheet, col, row);
    // A cell keeps an empty result as the number 0.
    const ci::Value want = expected.value.is_empty() ? ci::Value::number(0) : expected.value;
    ASSERT_EQ(got.kind, want.kind) << formula;
    if (want.is_number()) {
        EXPECT_EQ(got.num, want.num) << formula;
        EXPECT_EQ(std::signbit(got.num), std::signbit(want.num)) << formula;
        EXPECT_EQ(got.is_logical, want.is_logical) << formula;
    } else {
        EXPECT_EQ(got.str, want.str) << formula;
    }
}

TEST(SheetPlainFormula, AnswersAsTheGeneralEvaluatorDoes) {
    TestSheet s;
    s.set("A1", "3");
    s.set("A2", "'5");  // text holding a number
    s.set("A3", "=TRUE");
    // A4 stays empty.
    s.set("A5", "=1/0");
    s.set("A6", "={7;8}");  // A7 is a spill member
    s.set("A8", "1e308");
    s.set("A9", "0");
    s.set("A10", "abc");
    s.set("A11", "-2.5");
    const char* formulas[] = {
        "=A1+1",        "=A2+1",         "=-A3",          "=A3",           "=+A3",        "=(A3)",
        "=A3+0",        "=A4",           "=-A4",          "=A4*-1",        "=A5+1",       "=1+A5",
        "=A7*2",        "=A6+A7",        "=A8*10",        "=A8*10-A8*10",  "=1/(A8*10)",  "=1/A9",
        "=A1/A4",       "=A10+1",        "=-(A1-2)*3/4",  "=1--A1",        "=A1%",        "=A1^2",
        "=A1&1",        "=A1>2",         "=2*A11-A1/7",   "=((((A1))))",   "=A1*A11*A1",  "=0*-1",
        "=A9*-A11",     "=A1+A2+A3",     "=7",            "=-0",           "=A1-A1*1e-20",
    };
    int row = 1;
    for (const char* f : formulas) {
        const std::string a1 = "C" + std::to_string(row++);
        s.set(a1, f);
        expect_same_as_evaluator(s, a1, f);
    }
    // Once more after the operands changed kind, so that every formula is re-evaluated.
    s.set("A1", "x");
    s.set("A4", "4");
    s.set("A9", "=FALSE");
    s.set("A11", "'");
    row = 1;
    for (const char* f : formulas) expect_same_as_evaluator(s, "C" + std::to_string(row++), f);
}

// The program a formula text compiles to, or nothing (`accepted` false), by either road.
struct Compiled {
    bool accepted = false;
    ci::CompiledFormula program;
};
Compiled from_text(const std::string& text) {
    Compiled c;
    c.accepted = ci::compile_formula_text(text, c.program);
    return c;
}
Compiled from_tokens(const std::string& text, bool& lexed) {
    Compiled c;
    ci::TokenVector tokens;
    lexed = false;
    try {
        ci::lex_once_into(text, tokens);
        lexed = true;
    } catch (const ci::LexError&) {
        return c;
    }
    c.accepted = ci::compile_formula(tokens, c.program);
    return c;
}

// A text the text compiler takes must give the very program the lexer's tokens compile to, and
// a text the lexer refuses is never taken.
void expect_same_program(const std::string& text) {
    const Compiled direct = from_text(text);
    bool lexed = false;
    const Compiled lexed_program = from_tokens(text, lexed);
    if (!direct.accepted) {
        EXPECT_TRUE(direct.program.empty()) << text;
        return;
    }
    ASSERT_TRUE(lexed) << text;
    ASSERT_TRUE(lexed_program.accepted) << text;
    const ci::CompiledFormula& a = direct.program;
    const ci::CompiledFormula& b = lexed_program.program;
    ASSERT_EQ(a.size(), b.size()) << text;
    EXPECT_EQ(a.stack_depth, b.stack_depth) << text;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto& x = a.steps()[i];
        const auto& y = b.steps()[i];
        ASSERT_EQ(x.op, y.op) << text << " step " << i;
        if (x.op == ci::CompiledFormula::Op::CellRef) {
            EXPECT_EQ(x.key(), y.key()) << text << " step " << i;
        }
        if (x.op == ci::CompiledFormula::Op::Number) {
            EXPECT_EQ(std::memcmp(&x.number, &y.number, sizeof x.number), 0) << text << " step " << i;
        }
    }
}

// Formulas are compiled straight from their text when they are of the plain kinds; the rest is
// left to the lexer, and both roads give one program.
TEST(SheetPlainFormula, TextCompilerGivesTheLexedProgram) {
    struct Case {
        const char* text;
        bool from_text;  // compiled without lexing
    };
    const Case cases[] = {
        {"A1+1", true},          {"$A$1+12", true},      {"a1*-B2", true},       {"(A1+B2)/3", true},
        {" A1 +\t1 ", true},     {"-(-A1)", true},       {"1e3+A1", true},       {"1.5*.5", true},
        {"5.+A1", true},         {"A$1-$B2", true},      {"XFD1048576*2", true}, {"+A1", true},
        {"A1/0", true},          {"2E-3*a$7", true},     {"7", true},            {"((((A1))))", true},
        {"A1:A2", false},        {"SUM(A1)", false},     {"Sheet1!A1", false},   {"A1^2", false},
        {"A1%", false},          {"A1&B1", false},       {"LOG10(1)", false},    {"A1.5", false},
        {"A_1", false},          {"XFE1+1", false},      {"A0+1", false},        {"A1048577", false},
        {"1e999", false},        {"\"x\"", false},       {"A1#", false},         {"A1 (2)", false},
        {"$A$1B", false},        {"A1$", false},         {"\xC3\xA9" "1", false}, {"{1,2}", false},
        {"TRUE+A1", false},      {"A1=1", false},        {"1..2", false},        {"..", false},
        {"1e", false},           {"1e+", false},         {"R1C1", false},        {"A1+", false},
        {"", false},             {"()", false},          {"A1 B1", false},       {"$1", false},
        {"Tbl[x]", false},       {"'S'!A1", false},      {"A1)", false},         {"(A1", false},
        {"$A$00001+A002", true}, {"123456789012345*2", true}, {"1234567890123456+0.5", true},
        // Anchored and too long for the text compiler's buffer: the lexer's reading decides.
        {"$A$0000000000000000000000000000000001+1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(from_text(c.text).accepted, c.from_text) << c.text;
        expect_same_program(c.text);
    }
    // Texts from the characters where the two readings could part: every one the text compiler
    // takes must agree with the lexer's reading.
    const char* const pieces[] = {"A", "b", "XFD", "$", "1", "0", "9", "48576", ".", "e", "E", "+", "-",
                                  "*", "/", "(", ")", " ", "\t", "_", "!", ":", "^", "%", "#", "'", "\xC3\xA9"};
    constexpr size_t kPieces = sizeof pieces / sizeof pieces[0];
    uint64_t x = 0x9E3779B97F4A7C15ull;
    int taken = 0;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::string text;
        for (uint64_t n = 1 + x % 9, y = x; n > 0; --n, y /= kPieces) text += pieces[(y >> 8) % kPieces];
        expect_same_program(text);
        taken += from_text(text).accepted;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(taken, 100);  // the mix reaches the text compiler often enough to test it
}

TEST(SheetPlainFormula, ReadsCellsMadeAfterTheFormula) {
    TestSheet s;
    s.set("B1", "=A1*2+A2");
    EXPECT_EQ(s.display("B1"), "0");
    s.set("A1", "4");
    EXPECT_EQ(s.display("B1"), "8");
    s.set("A2", "1");
    EXPECT_EQ(s.display("B1"), "9");
    s.set("A1", "");
    EXPECT_EQ(s.display("B1"), "1");
}

TEST(SheetPlainFormula, RowAndColumnEditsLeaveNoStaleReading) {
    TestSheet s;
    s.set("A1", "1");
    s.set("A2", "2");
    s.set("B1", "=A1+A2");
    ASSERT_EQ(kstv_sheet_insert_rows(s.h, 1, 1), KSTV_OK);  // A2 moves to A3
    EXPECT_EQ(s.input("B1"), "=A1+A3");
    s.set("A3", "10");
    EXPECT_EQ(s.display("B1"), "11");
    s.set("A2", "100");  // the new, unread row
    EXPECT_EQ(s.display("B1"), "11");

    ASSERT_EQ(kstv_sheet_insert_cols(s.h, 0, 1), KSTV_OK);  // every cell moves one column right
    EXPECT_EQ(s.input("C1"), "=B1+B3");
    s.set("B1", "5");
    EXPECT_EQ(s.display("C1"), "15");
    s.set("A1", "1000");
    EXPECT_EQ(s.display("C1"), "15");

    ASSERT_EQ(kstv_sheet_delete_rows(s.h, 2, 1), KSTV_OK);  // B3 is gone
    EXPECT_EQ(s.display("C1"), "#REF!");
    s.set("B3", "7");
    EXPECT_EQ(s.display("C1"), "#REF!");
    s.set("C1", "=B1*2");
    EXPECT_EQ(s.display("C1"), "10");
}

TEST(SheetPlainFormula, NamesAndOtherSheetsStayWithTheGeneralEvaluator) {
    TestSheet s("PlainOne");
    TestSheet other;
    s.set("A1", "2");
    s.set("A2", "3");
    kstv_sheet_define_name(s.h, "PlainPick", "A1");
    s.set("B1", "=PlainPick+1");
    EXPECT_EQ(s.display("B1"), "3");
    kstv_sheet_define_name(s.h, "PlainPick", "A2");
    EXPECT_EQ(s.display("B1"), "4");
    other.set("A1", "=PlainTwo!A1+1");
    EXPECT_EQ(other.display("A1"), "#REF!");
    kstv_sheet_set_name(s.h, "PlainTwo");
    EXPECT_EQ(other.display("A1"), "3");
    s.set("A1", "9");
    EXPECT_EQ(other.display("A1"), "10");
    kstv_sheet_define_name(s.h, "PlainPick", "");
}

TEST(SheetPlainFormula, ManyReadersOfOneCellComeAndGo) {
    TestSheet s;
    s.set("A1", "1");
    const int readers = 40;  // past the length where a reader list keeps an index
    for (int r = 1; r <= readers; ++r) s.set("B" + std::to_string(r), "=A1+" + std::to_string(r));
    for (int r = 1; r <= readers; r += 2) s.set("B" + std::to_string(r), "0");  // every other one stops reading
    s.set("A1", "100");
    for (int r = 1; r <= readers; ++r)
        EXPECT_EQ(s.number("B" + std::to_string(r)), r % 2 ? 0 : 100 + r) << r;
    for (int r = 2; r <= readers; r += 2) s.set("B" + std::to_string(r), "");  // none left
    for (int r = 1; r <= 3; ++r) s.set("B" + std::to_string(r), "=A1*" + std::to_string(r));  // a short list again
    s.set("A1", "5");
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(s.number("B" + std::to_string(r)), 5 * r) << r;
    EXPECT_EQ(s.kind("B4"), 0);
}

// Programs of every length around where their steps move from inside the formula to the heap
// and where the heap block grows: the sum of the cells they read, before and after an edit of a
// cell each one reads, and after a row insertion moved both the cells and the formulas.
TEST(SheetPlainFormula, ProgramsOfEveryLengthReadTheirCells) {
    TestSheet s;
    const int kCells = 40;
    for (int r = 1; r <= kCells; ++r) s.set("A" + std::to_string(r), std::to_string(r));
    auto sum_formula = [](int terms) {
        std::string f = "=A1";
        for (int r = 2; r <= terms; ++r) f += "+A" + std::to_string(r);
        return f;
    };
    // Terms 1 to 40: programs of 1, 3, 5 ... 79 steps.
    for (int terms = 1; terms <= kCells; ++terms) s.set("C" + std::to_string(terms), sum_formula(terms));
    for (int terms = 1; terms <= kCells; ++terms) {
        EXPECT_EQ(s.number("C" + std::to_string(terms)), terms * (terms + 1) / 2) << terms;
    }
    s.set("A1", "1001");  // read by every program
    for (int terms = 1; terms <= kCells; ++terms) {
        EXPECT_EQ(s.number("C" + std::to_string(terms)), terms * (terms + 1) / 2 + 1000) << terms;
    }
    ASSERT_EQ(kstv_sheet_insert_rows(s.h, 0, 1), KSTV_OK);  // everything one row down
    s.set("A2", "1");
    for (int terms = 1; terms <= kCells; ++terms) {
        EXPECT_EQ(s.number("C" + std::to_string(terms + 1)), terms * (terms + 1) / 2) << terms;
    }
    // A copy holds the same steps; a moved program leaves an empty one behind.
    for (int terms : {1, 2, 4, 5, 20}) {
        const Compiled original = from_text(sum_formula(terms).substr(1));
        ASSERT_TRUE(original.accepted) << terms;
        ci::CompiledFormula copy = original.program;
        ci::CompiledFormula assigned;
        assigned = copy;
        ci::CompiledFormula moved = std::move(copy);
        EXPECT_TRUE(copy.empty()) << terms;
        for (const ci::CompiledFormula* p : {&assigned, &moved}) {
            ASSERT_EQ(p->size(), original.program.size()) << terms;
            EXPECT_EQ(p->stack_depth, original.program.stack_depth) << terms;
            for (size_t i = 0; i < p->size(); ++i) {
                EXPECT_EQ(p->steps()[i].op, original.program.steps()[i].op) << terms << " step " << i;
                EXPECT_EQ(p->steps()[i].key(), original.program.steps()[i].key()) << terms << " step " << i;
            }
        }
    }
}

// The walks' marks in the cells are 32 bits: when the sheet's count of walks wraps, no mark
// left from before may pass for one of the new walk, or a cell is taken for one it is not.
TEST(SheetPlainFormula, WalkCountWrapsWithoutStaleMarks) {
    TestSheet s;
    s.set("A1", "1");
    s.set("B1", "=A1+1");
    s.set("C1", "=B1+A1");  // a diamond: A1 -> B1 -> C1 and A1 -> C1
    s.set("D1", "=C1*2");
    s.set("E1", "=E1+1");   // on a cycle
    ci::SheetPtr sheet = ci::find_sheet(ci::handle_id(s.h));
    ASSERT_TRUE(sheet);
    sheet->walk_count = UINT32_MAX;
    // The next walk is the first after the wrap. B1 as a cell never walked has it; C1 and D1 as
    // walks of 2^32 walks ago left them, with marks the first walks after the wrap reach.
    for (int col = 1; col <= 3; ++col) {
        ci::Cell& c = sheet->cells.find(ci::cell_key(col, 0))->second;
        c.walk_mark = static_cast<uint32_t>(col - 1);
        c.walk_slot = 0;
    }
    for (int v = 2; v <= 12; ++v) {
        s.set("A1", std::to_string(v));
        EXPECT_EQ(s.number("D1"), 2 * (2 * v + 1)) << v;
        EXPECT_EQ(s.display("E1"), "#CYCLE!") << v;
        ASSERT_EQ(kstv_sheet_recalc_all(s.h), KSTV_OK);
        EXPECT_EQ(s.number("C1"), 2 * v + 1) << v;
    }
    EXPECT_LT(sheet->walk_count, 64u);  // it wrapped
}

// A plain formula keeps no list of the cells it reads beside its program: reads repeated in
// the program, and formulas turning from plain to general and back, keep exactly one edge for
// each cell read. Each step sets one cell, then A1 and A2 are changed and every formula checked.
TEST(SheetPlainFormula, RepeatedReadsAndFormulaSwapsKeepTheirEdges) {
    struct Step {
        const char* cell;
        const char* input;
    };
    struct Expect {
        const char* cell;
        double with_1_2;  // A1 = 1, A2 = 2
        double with_5_7;  // A1 = 5, A2 = 7
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Expect> expect;
    };
    const Case cases[] = {
        {"a cell read twice", {{"B1", "=A1+A1"}}, {{"B1", 2, 10}}},
        {"read twice, then once", {{"B1", "=A1*A1+A2"}, {"B1", "=A2+1"}}, {{"B1", 3, 8}}},
        {"plain to general reading the same", {{"B1", "=A1+A2"}, {"B1", "=SUM(A1,A2)"}}, {{"B1", 3, 12}}},
        {"general to plain reading the same", {{"B1", "=SUM(A1,A2)"}, {"B1", "=A2+A1+A1"}}, {{"B1", 4, 17}}},
        {"plain to a number", {{"B1", "=A1+A1"}, {"B1", "4"}}, {{"B1", 4, 4}}},
        {"a chain with repeats", {{"B1", "=A1+A1"}, {"C1", "=B1*B1-A1"}, {"D1", "=C1+B1+C1"}},
         {{"B1", 2, 10}, {"C1", 3, 95}, {"D1", 8, 200}}},
        {"a repeat past the searched length",
         {{"B1", "=A1+A2+A1+A2+A1+A2+A1+A2+A1+A2+A1+A2+A1+A2+A1+A2+A1+A2+A1+A2+A1+A2+A1+A2+A1+A2+A1"}},
         {{"B1", 40, 161}}},
    };
    for (const Case& c : cases) {
        TestSheet s;
        s.set("A1", "0");
        s.set("A2", "0");
        for (const Step& st : c.steps) s.set(st.cell, st.input);
        s.set("A1", "1");
        s.set("A2", "2");
        for (const Expect& e : c.expect) EXPECT_EQ(s.number(e.cell), e.with_1_2) << c.what << " " << e.cell;
        // Moved one row down, the formulas read the moved cells and nothing else.
        ASSERT_EQ(kstv_sheet_insert_rows(s.h, 0, 1), KSTV_OK) << c.what;
        s.set("A2", "5");
        s.set("A3", "7");
        s.set("A1", "100");  // the new, unread row
        for (const Expect& e : c.expect) {
            const std::string moved = std::string(1, e.cell[0]) + "2";
            EXPECT_EQ(s.number(moved), e.with_5_7) << c.what << " " << moved;
        }
    }
}

// A program holds at most kMaxSteps steps: a longer sum is left to the general evaluator, with
// the same answer.
TEST(SheetPlainFormula, ProgramsPastTheStepLimitGoToTheEvaluator) {
    for (const size_t terms : {ci::CompiledFormula::kMaxSteps / 2 + 1, ci::CompiledFormula::kMaxSteps / 2 + 2}) {
        std::string f = "=A1";
        for (size_t i = 1; i < terms; ++i) f += "+A1";
        const bool fits = 2 * terms - 1 <= ci::CompiledFormula::kMaxSteps;
        EXPECT_EQ(from_text(f.substr(1)).accepted, fits) << terms;
        TestSheet s;
        s.set("A1", "3");
        s.set("B1", f);
        EXPECT_EQ(s.number("B1"), 3.0 * static_cast<double>(terms)) << terms;
        s.set("A1", "2");
        EXPECT_EQ(s.number("B1"), 2.0 * static_cast<double>(terms)) << terms;
    }
}

}  // namespace sheet_plain_formula_cases
}  // namespace kestova::compute::testing
