// Evaluating whole formulas: precedence, literals, ranges, names, failures and child Engines.
#include <gtest/gtest.h>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace evaluation_cases {

using testing::outcome;
using testing::TestSheet;

// Exercises the formula evaluator at two levels. Most tests hand a whole formula to TestSheet and
// compare the text from outcome, which starts with ok or fail and shows the resulting value. The
// others build an Engine by hand, give it tokens, cells or a resolver, and call its helpers
// directly. Throughout, an error value is a normal result, while a failure to parse marks the
// whole formula as failed unless it happens inside a child evaluation.
struct Case { const char* formula; const char* expected; };

TEST(Evaluation, OperatorsAndLiterals) {
    TestSheet sheet;
    // Power groups from the right, so 2^3^2 is 2^9 = 512, and a leading minus binds tighter than
    // power, so -2^2 is 4. Percent binds tighter still: 2^300% is 2^3 = 8. An existing error wins
    // over text that cannot be converted, whichever side it stands on. The texts 0x1A and inf are
    // there because C's strtod would accept them as numbers.
    const Case cases[] = {
        {"1+2*3^2", "ok number 19"},     {"(1+2)*3", "ok number 9"},
        {"2^3^2", "ok number 512"},      {"-2^2", "ok number 4"},
        {"-(2^2)", "ok number -4"},      {"2^-1", "ok number 0.5"},
        {"10-2-3", "ok number 5"},       {"12/2/3", "ok number 2"},
        {"50%", "ok number 0.5"},        {"50%%", "ok number 0.005"},
        {"-50%", "ok number -0.5"},      {"1+20%", "ok number 1.2"},
        {"2^300%", "ok number 8"},       {"50%^2", "ok number 0.25"},
        {"1<2=TRUE", "ok logical TRUE"}, {"\"a\"&1+1", "ok text a2"},
        {"+\"x\"", "ok text x"},         {"--TRUE", "ok number 1"},
        {"TRUE+1", "ok number 2"},       {"1/3", "ok number 0.333333333333333"},
        {"{1,2;3,4}*2", "ok array 2x2: 2 4; 6 8"},
        {"{5}", "ok number 5"},
        {"{1,-2,\"a\",TRUE}", "ok array 1x4: 1 -2 a TRUE"},
        {"{1,2}+{5}", "ok array 1x2: 6 7"},
        {"{1,2,3}+{10;20}", "ok error #VALUE!"},
        {"1e308*10", "ok error #NUM!"},
        {"\"0x1A\"+1", "ok error #VALUE!"},
        {"\"inf\"*1", "ok error #VALUE!"},
        {"0^-1", "ok error #NUM!"},
        {"1/0", "ok error #DIV/0!"},
        {"1/0+\"x\"", "ok error #DIV/0!"},
        {"\"x\"+1/0", "ok error #DIV/0!"},
        {"\"x\"+\"y\"", "ok error #VALUE!"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

TEST(Evaluation, ParseFailuresKeepTheFirstMessage) {
    TestSheet sheet;
    // A failed parse still yields the value #ERROR!, which is why each expected text has both a
    // message and a value. In the row with IF and SWITCH both calls lack arguments, and the
    // message from IF must survive.
    const Case cases[] = {
        {"1 2", "fail trailing tokens | error #ERROR!"},
        {"(1+2", "fail expected ) | error #ERROR!"},
        {")", "fail unexpected token | error #ERROR!"},
        {"1+", "fail unexpected token | error #ERROR!"},
        {"{1,2;3}", "fail ragged array constant | error #ERROR!"},
        {"{-TRUE}", "fail array constant: only numbers, text, TRUE/FALSE and errors | error #ERROR!"},
        {"{A1}", "fail array constant: only numbers, text, TRUE/FALSE and errors | error #ERROR!"},
        {"{1 2}", "fail array constant: expected , ; or } | error #ERROR!"},
        {"$A", "fail bad token near $ | error #ERROR!"},
        {"\"abc", "fail unterminated string | error #ERROR!"},
        {"A1:XFE1", "fail trailing tokens | error #ERROR!"},  // XFE1 is no cell but a name
        {"Sheet1!A1:XFE1", "fail trailing tokens | error #ERROR!"},
        {"(1)(2)", "fail trailing tokens | error #ERROR!"},
        {"(A1):B2", "fail trailing tokens | error #ERROR!"},
        {"IF(1)+SWITCH(1)", "fail IF needs >=2 args | error #ERROR!"},
        {"IF(1,2", "fail expected ) | error #ERROR!"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

// What other programs show as "#NAME?" is "#NAME?" where it stands, not a failed formula: unknown
// functions and names (with or without a prefix), names that are no cells. Error literals are
// values.
TEST(Evaluation, UnknownNamesAndErrorLiterals) {
    TestSheet sheet;
    // XFE1 is past the last column and A0 has no valid row, so both are read as names. Since they
    // give values rather than failures, IFERROR can replace them.
    const Case cases[] = {
        {"FOO", "ok error #NAME?"},
        {"FOO(1)", "ok error #NAME?"},
        {"_xlfn.FOOBAR(1)", "ok error #NAME?"},
        {"XFE1", "ok error #NAME?"},
        {"A0+1", "ok error #NAME?"},
        {"IFERROR(FOO(1),2)", "ok number 2"},
        {"ISNA(#N/A)", "ok logical TRUE"},
        {"ISERROR(#null!)", "ok logical TRUE"},
        {"SUM({1,#N/A})", "ok error #N/A"},
        {"#DIV/0!+1", "ok error #DIV/0!"},
        {"CHOOSE(2,1,#VALUE!)", "ok error #VALUE!"},
        {"ERROR.TYPE(#SPILL!)", "ok number 9"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

// Workbook files store newer functions as _xlfn.NAME (FILTER and SORT _xlfn._xlws.NAME): typed
// or read so, they are the functions they name.
TEST(Evaluation, FilePrefixesNameTheFunctions) {
    TestSheet sheet;
    sheet.set("A1", Value::number(3));
    // The prefix is matched without regard to case, and when nothing follows it the call is just
    // an unknown name.
    const Case cases[] = {
        {"_xlfn.CONCAT(\"a\",\"b\")", "ok text ab"},
        {"_xlfn.STDEV.S(1,2,3)", "ok number 1"},
        {"_xlfn._xlws.SORT({3;1;2})", "ok array 3x1: 1; 2; 3"},
        {"_xlfn.LET(x,2,x*A1)", "ok number 6"},
        {"_xlfn.LAMBDA(x,x+1)(4)", "ok number 5"},
        {"_XLFN.IFS(FALSE,1,TRUE,2)", "ok number 2"},
        {"_xlfn.FOOBAR(1)", "ok error #NAME?"},
        {"_xlfn.(1)", "ok error #NAME?"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
    // Analysis has to see through the prefix as well, or a stored RANDARRAY would not be marked
    // volatile.
    FormulaRefs refs;
    std::string error;
    ASSERT_TRUE(analyze_formula("_xlfn.RANDARRAY(2)", refs, error));
    EXPECT_TRUE(refs.is_volatile);
}

TEST(Evaluation, NestingIsBounded) {
    TestSheet sheet;
    // Builds a number wrapped in the given count of parentheses. Depth 100 must work and 130 must
    // fail, so the test does not depend on the exact limit.
    auto nested = [](int depth) {
        return std::string(static_cast<size_t>(depth), '(') + "1" + std::string(static_cast<size_t>(depth), ')');
    };
    EXPECT_EQ(outcome(sheet.eval(nested(100))), "ok number 1");
    EXPECT_EQ(outcome(sheet.eval(nested(130))), "fail formula nested too deeply | error #ERROR!");
    EXPECT_EQ(outcome(sheet.eval(std::string(300, '-') + "1")), "fail formula nested too deeply | error #ERROR!");
    // Power groups from the right, so a long chain nests as deeply as parentheses do, without
    // containing any.
    std::string power = "1";
    for (int i = 0; i < 300; ++i) power += "^1";
    EXPECT_EQ(outcome(sheet.eval(power)), "fail formula nested too deeply | error #ERROR!");
    // Inside an argument the failure stays in the child: the argument is "#ERROR!".
    EXPECT_EQ(outcome(sheet.eval("IFERROR(" + nested(130) + ",7)")), "ok number 7");
}

TEST(Evaluation, CellsAndRanges) {
    TestSheet sheet;
    sheet.set("A1", Value::number(1));
    sheet.set("B1", Value::number(2));
    sheet.set("A2", Value::number(3));
    sheet.set("B2", Value::number(4));
    sheet.set("C1", Value::error("#N/A"));
    // The corners of a range may come in either order, and a range of one cell gives a plain
    // value. The full sheet would be 1048576 x 16384 cells and is refused with #NUM!.
    const Case cases[] = {
        {"A1:B2", "ok array 2x2: 1 2; 3 4"},
        {"B2:A1", "ok array 2x2: 1 2; 3 4"},
        {"A1:A1", "ok number 1"},
        {"$A$1+b$2", "ok number 5"},
        {"A1:B2*10", "ok array 2x2: 10 20; 30 40"},
        {"C1&B1&A1", "ok error #N/A"},
        {"C1=B1=A1", "ok error #N/A"},
        {"Z99", "ok empty"},
        {"Sheet2!A1", "ok error #REF!"},
        {"A1:XFD1048576", "ok error #NUM!"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
    // The full-sheet range above also contains Z99, so a count of one shows that the range was
    // refused without reading that cell.
    EXPECT_EQ(sheet.reads_by_cell["Z99"], 1);

    // Sheet2 is added after the table has run, because a row there expects #REF! while the sheet
    // does not exist.
    sheet.set_other("Sheet2", "A1", Value::text("there"));
    EXPECT_EQ(outcome(sheet.eval("sheet2!A1")), "ok text there");
    // B1 on that sheet is empty and prints as nothing, which leaves the space at the end of the
    // expected text.
    EXPECT_EQ(outcome(sheet.eval("'Sheet2'!A1:B1")), "ok array 1x2: there ");
}

TEST(Evaluation, WholeColumnRangeIsReadOnce) {
    TestSheet sheet;
    sheet.track_cells = false;
    // The value sits in the last row, so finding it at the back of the array shows that the range
    // reached the end of the column.
    sheet.set("A1048576", Value::number(9));
    const EvalResult r = sheet.eval("A:A");
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.value.is_array());
    EXPECT_EQ(r.value.arr->rows, 1048576);
    EXPECT_EQ(r.value.arr->values.back().num, 9);
    // One read per row is allowed; a second pass over the column would double the total to
    // 2097152.
    EXPECT_EQ(sheet.reads.load(), 1048576);
}

TEST(Evaluation, NamesAndTheirOrder) {
    TestSheet sheet;
    sheet.set("A1", Value::number(4));
    // The name is stored in upper case and the formula uses lower case, so this also covers lookup
    // without regard to case: 4*2+1 is 9.
    sheet.names["RATE"] = "A1*2";
    sheet.names["TRUE"] = "99";  // a defined name never shadows the logical
    EXPECT_EQ(outcome(sheet.eval("rate+1")), "ok number 9");
    EXPECT_EQ(outcome(sheet.eval("TRUE")), "ok logical TRUE");
    EXPECT_EQ(outcome(sheet.eval("Sales[Qty]")), "ok error #NAME?");
    EXPECT_EQ(outcome(sheet.eval("NOPE")), "ok error #NAME?");
    EXPECT_EQ(outcome(sheet.eval("IFERROR(NOPE,1)")), "ok number 1");

    // A bare name the host does not know is tried as a measure; one with brackets never is.
    ModelResolver model;
    // The resolver receives the measure name in lower case, and an empty string means there is no
    // such measure. With A1 at 4 the measure gives 104, and Total*2 gives 208.
    model.measure_expression = [](const std::string& name) {
        return name == "total" ? std::string("A1+100") : std::string();
    };
    EXPECT_EQ(outcome(sheet.eval("Total*2", model)), "ok number 208");
    EXPECT_EQ(outcome(sheet.eval("T[Total]", model)), "ok error #NAME?");
    // A measure whose text does not parse becomes an #ERROR! value, while the formula that uses it
    // still succeeds.
    model.measure_expression = [](const std::string&) { return std::string("1 2"); };
    EXPECT_EQ(outcome(sheet.eval("Total", model)), "ok error #ERROR!");
    // A measure that names itself stops at the nesting limit instead of recursing forever.
    model.measure_expression = [](const std::string&) { return std::string("Total+1"); };
    const EvalResult runaway = sheet.eval("Total", model);
    EXPECT_TRUE(runaway.ok);
    // The check accepts any error value, so it does not tie the test to the one produced at the
    // limit.
    EXPECT_TRUE(runaway.value.is_error()) << outcome(runaway);
}

TEST(Evaluation, RowContextReadsTheCurrentRow) {
    TestSheet sheet;
    ModelResolver model;
    // Table and column names arrive in lower case, and -1 means the column does not exist.
    model.column_index = [](const std::string& table, const std::string& column) {
        return table == "sales" && column == "qty" ? 1 : -1;
    };
    // The value encodes its position: row 3 and column 1 give 31, while swapped arguments would
    // give 13.
    model.table_cell = [](const std::string&, int32_t row, int32_t col) {
        return Value::number(row * 10 + col);
    };
    const CellGetter cells = sheet.getter();
    // The engine holds plain pointers to the getter and the model, so both must outlive it.
    Engine e;
    e.cell_getter = &cells;
    e.resolver = &model;
    e.row_table = "sales";
    e.row_index = 3;
    Value v;
    // A bare column name is looked up in the engine's current table, and a qualified one must name
    // a table the resolver knows.
    EXPECT_TRUE(e.row_context_value("QTY", v));
    EXPECT_EQ(v.num, 31);
    EXPECT_TRUE(e.row_context_value("Sales[Qty]", v));
    EXPECT_FALSE(e.row_context_value("Other[Qty]", v));
    EXPECT_FALSE(e.row_context_value("Price", v));
    // The same lookup must work inside an expression, where qty*2 on this row is 31*2 = 62.
    e.own_tokens = tokenize("qty*2");
    EXPECT_EQ(testing::describe(e.parse_comparison()), "number 62");
    std::string table, column;
    // The whole bracketed reference is a single token. Taking the first one drops the closing End
    // token, which column_arg would otherwise count as a second.
    const TokenVector struct_ref{tokenize("Sales[ Qty ]").front()};
    EXPECT_TRUE(e.column_arg(struct_ref, table, column));
    EXPECT_EQ(table, "sales");
    EXPECT_EQ(column, "qty");
    EXPECT_FALSE(e.column_arg(tokenize("Price"), table, column));  // two tokens: Name and End
}

TEST(Evaluation, SplitTableColumnAndMonthDay) {
    struct TC { const char* text; bool ok; const char* table; const char* column; };
    // Names come back trimmed and in lower case, with doubled brackets removed. The table and
    // column are compared for successful rows alone.
    const TC tcs[] = {{"Qty", true, "", "qty"},
                      {"Sales[ Qty ]", true, "sales", "qty"},
                      {"Sales[[Qty]]", true, "sales", "qty"},
                      {"Sales[Qty", false, "", ""},
                      {"Sales[]", false, "sales", ""}};
    for (const TC& c : tcs) {
        std::string t, col;
        EXPECT_EQ(split_table_column(c.text, t, col), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(t, c.table);
            EXPECT_EQ(col, c.column);
        }
    }
    struct MD { const char* text; bool ok; int32_t m; int32_t d; };
    // The day is held to the range of a day number and not to the length of the month, so 2-31
    // passes. Leading spaces and trailing text are accepted, but a sign or a missing part is not.
    const MD mds[] = {{"6-30", true, 6, 30}, {"12/31", true, 12, 31}, {"2-31", true, 2, 31},
                      {" 3-4x", true, 3, 4}, {"13-1", false, 0, 0},   {"-6-30", false, 0, 0},
                      {"6-", false, 0, 0},  {"630", false, 0, 0},    {"a-1", false, 0, 0}};
    for (const MD& c : mds) {
        int32_t m = 0, d = 0;
        EXPECT_EQ(parse_month_day(c.text, m, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(m, c.m);
            EXPECT_EQ(d, c.d);
        }
    }
}

TEST(Evaluation, ChildFailuresStayInTheChild) {
    TestSheet sheet;
    const CellGetter cells = sheet.getter();
    Engine e;
    e.cell_getter = &cells;
    EXPECT_EQ(testing::describe(e.eval_arg(tokenize("1 2"))), "error #ERROR!");  // End inside
    EXPECT_EQ(testing::describe(e.eval_arg({})), "empty");
    TokenVector bad = tokenize("(1");
    // Removing the End token leaves a bare argument slice, so the missing parenthesis is met by
    // running out of tokens.
    bad.pop_back();
    EXPECT_EQ(testing::describe(e.eval_arg(bad)), "error #ERROR!");
    TokenVector inf = tokenize("1e308*10");
    inf.pop_back();
    EXPECT_EQ(testing::describe(e.eval_arg(inf)), "error #NUM!");
    // Neither the parse failures nor the overflow may mark the parent as failed or leave a message
    // in it.
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.error, "");
    // With the parent already past the depth limit, even the argument 1 gives #NUM!, and the
    // parent still stays ok.
    e.depth = kMaxDepth + 1;
    TokenVector one = tokenize("1");
    one.pop_back();
    EXPECT_EQ(testing::describe(e.eval_arg(one)), "error #NUM!");
    EXPECT_TRUE(e.ok);
}

TEST(Evaluation, ArgNumberReadsAnEmptyArgumentAsZero) {
    TestSheet sheet;
    const CellGetter cells = sheet.getter();
    Engine e;
    // The tokens begin just after a call's opening parenthesis, and split_args uses the closing
    // one as the end of the list.
    e.own_tokens = tokenize("1,,\"x\")");
    e.cell_getter = &cells;
    const Args args = e.split_args();
    ASSERT_EQ(args.size(), 3u);
    // Starting at -1 shows that each call really writes x, since neither expected result has that
    // value.
    double x = -1;
    Value err;
    // An argument that is present but empty reads as 0, while one past the end of the list takes
    // the default 42.
    EXPECT_TRUE(e.arg_number(args, 1, 42, x, err));
    EXPECT_EQ(x, 0);
    EXPECT_TRUE(e.arg_number(args, 5, 42, x, err));
    EXPECT_EQ(x, 42);
    // Text that is no number makes arg_number return false and puts the error in err, so callers
    // must check the result before using x.
    EXPECT_FALSE(e.arg_number(args, 2, 42, x, err));
    EXPECT_EQ(err.str, "#VALUE!");
    EXPECT_EQ(e.arg_text(args, 2), "x");
    EXPECT_EQ(e.arg_text(args, 9), "");
}

// Without a service, a host call gives #N/A instead of failing. Once one is set, the kind, text
// and parameters must reach it in that order, with the bar in the parameters left as it is.
TEST(Evaluation, HostCallWithoutServiceIsNA) {
    Engine e;
    EXPECT_EQ(e.host_call("translate", "a", "b").str, "#N/A");
    const HostServiceFn svc = [](const std::string& kind, const std::string& text, const std::string& p) {
        return Value::text(kind + ":" + text + ":" + p);
    };
    e.host_service = &svc;
    EXPECT_EQ(e.host_call("image", "x", "y|z").str, "image:x:y|z");
}

}  // namespace evaluation_cases
}  // namespace kestova::compute::internal
