// The M-like language: the trees the parser builds, its messages, and evaluation through
// kstv_query_add_mlang.
#include <gtest/gtest.h>

#include <string>

#include "mlang.hpp"
#include "query_fixture.hpp"

namespace kestova::query {
namespace {

// A tree as text: kind names with children in parentheses, Variables as their scope positions.
std::string shape(const MlangNode& n) {
    // Indexed by the numeric value of the kind, so the names must follow the order of
    // MlangNodeKind. A kind added there needs its name at the same position here, or the lookup
    // gives wrong names or runs past the end.
    static const char* const names[] = {"Number", "Text", "Column", "Var", "Negate", "Not", "Arith",
                                        "Concat", "And", "Or", "Compare", "If", "Let", "List",
                                        "Record", "Each", "Index", "Field", "Call"};
    std::string out = names[static_cast<int>(n.kind)];
    if (n.kind == MlangNodeKind::Variable || n.kind == MlangNodeKind::Column) out += std::to_string(n.index);
    // An operator is one character in the tree; those written with two become l for <=, g for >=
    // and ! for <>.
    if (n.op) out += std::string(1, n.op);
    if (n.kind == MlangNodeKind::Field) out += "." + n.text;
    if (!n.children.empty()) {
        out += "(";
        for (size_t i = 0; i < n.children.size(); ++i) out += (i ? "," : "") + shape(*n.children[i]);
        out += ")";
    }
    return out;
}

std::string parsed(const std::string& text) {
    const std::vector<std::string> headers{"Qty", "Price", "Total", "Sales (2024)", ""};
    MlangParser parser(text, headers);
    std::unique_ptr<MlangNode> tree;
    if (!parser.parse(tree)) return "error: " + parser.error();
    // parse reads one expression and succeeds even if text is left over, so the caller has to ask
    // at_end. "1 = 1 = 1" stops after the first comparison.
    if (!parser.at_end()) return "trailing: " + shape(*tree);
    return shape(*tree);
}

// The trees pin down how tightly things bind: not takes its operand before =, and comparisons do
// not chain. A list index must touch its list, so "{1,2} {0}" leaves a rest. Brackets holding a
// name and = are a record, otherwise a column, whose name may contain blanks and parentheses. In
// "a orange" the leading "or" is no operator, as keywords are whole words.
TEST(MlangSyntax, Trees) {
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"let a = 1, b = a + 1 in b * 10", "Let(Number,Arith+(Var0,Number),Arith*(Var1,Number))"},
        {"let x = 1 in let x = 2 in x", "Let(Number,Let(Number,Var1))"},
        {"if [Qty] > 10 then \"big\" else \"small\"", "If(Compare>(Column0,Number),Text,Text)"},
        {"not [Qty] = 1", "Compare=(Not(Column0),Number)"},
        {"1 < > 2", "Compare!(Number,Number)"},
        {"1 <= 2", "Comparel(Number,Number)"},
        {"1 >= 2", "Compareg(Number,Number)"},
        {"1 = 1 = 1", "trailing: Compare=(Number,Number)"},
        {"[a = 1, b = [c = 2]][b][c]", "Field.c(Field.b(Record(Number,Record(Number))))"},
        {"{1, 2, 3}{0}", "Index(List(Number,Number,Number),Number)"},
        {"{1,2} {0}", "trailing: List(Number,Number)"},
        {"[Total]", "Column2"},
        {"[x=(1)]", "Record(Number)"},
        {"[]", "Column4"},
        {"[Sales (2024)]", "Column3"},
        {"each [Price] * 2", "Each(Arith*(Column1,Number))"},
        {"EACH[Price]*2", "Each(Arith*(Column1,Number))"},
        {"TRUE and False", "And(Number,Number)"},
        {"let a = 1 in a orange", "trailing: Let(Number,Var0)"},
        {"Upper(\"x\")", "Call(Text)"},
        {"AVG({1,2})", "Call(List(Number,Number))"},
        {"0 + if(1,2,3)", "Arith+(Number,Call(Number,Number,Number))"},
        {"- not x1", "error: unknown identifier 'x1'"},
        {"- not 1", "Negate(Not(Number))"},
        {"if 1 then 2 else if 3 then 4 else 5", "If(Number,Number,If(Number,Number,Number))"},
        {"1 or 2 or 3", "Or(Or(Number,Number),Number)"},
    };
    for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.tree) << c.text;
}

TEST(MlangSyntax, Messages) {
    // Keywords ignore case but bound names do not, and a binding cannot see itself, so "let a = a"
    // fails. At the start of an expression if is the keyword, which makes "if(1,2,3)" a condition
    // lacking its parenthesis; as an operand it is only a function name.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"let x = 1", "let: expected 'in'"},
        {"let = 1 in 2", "let: expected binding name"},
        {"let a 1 in 2", "let: expected '=' after name"},
        {"let a = a in a", "unknown identifier 'a'"},
        {"LET a = 1 IN A", "unknown identifier 'A'"},
        {"if 1 then 2", "if: expected 'else'"},
        {"if 1 2", "if: expected 'then'"},
        {"1 + if 1 then 2 else 3", "unknown identifier 'if'"},
        {"if(1,2,3)", "expected ')'"},
        {"round(1,2,3)", "'round' called with wrong number of arguments"},
        {"upper", "unknown identifier 'upper'"},
        {"each _", "unknown identifier '_'"},
        {"foo(1)", "unknown function 'foo'"},
        {"upper(1", "expected ')' after arguments"},
        {"{1,2", "list: expected '}'"},
        {"[a = 1", "record: expected ']'"},
        {"[a = 1, ]", "record: expected field name"},
        {"[1 = 2]", "record: expected field name"},
        {"{1}{0", "expected '}' to close list index"},
        {"[a=1][", "expected field name after '['"},
        {"[a=1][b", "expected ']' after field name"},
        {"[nope]", "unknown column [nope]"},
        {"[Qty", "unterminated [column]"},
        {"\"abc", "unterminated string literal"},
        {"", "unexpected end of expression"},
        {"#", "unexpected character '#'"},
        {std::string(255, '(') + "1" + std::string(255, ')'), ""},
        {std::string(256, '(') + "1" + std::string(256, ')'), "nesting too deep"},
    };
    for (const auto& c : cases) {
        const std::string got = parsed(c.text);
        // An empty message marks a text that must parse: 255 nested parentheses are accepted and
        // 256 refused. rfind from position 0 tests the start of the string only.
        if (!*c.message) {
            EXPECT_EQ(got.rfind("error", 0), std::string::npos) << got;
        } else {
            EXPECT_EQ(got, "error: " + std::string(c.message)) << c.text.substr(0, 40);
        }
    }
}

using testing::Query;

struct Eval {
    std::string expression;
    std::string result;
};

// ASSERT_EQ returns from this helper alone, so a refused expression skips the rest of its list but
// not the code after the call.
void check(const std::vector<Eval>& cases) {
    for (const Eval& c : cases) {
        // Four source columns put the new one at index 4. The table is rebuilt for each case so
        // that "out" is added just once.
        Query q("Qty,Price,T,Zero\n5,2.5,12,0\n");
        ASSERT_EQ(kstv_query_add_mlang(q, "out", c.expression.c_str()), 1) << c.expression << ": " << q.error();
        EXPECT_EQ(q.cell(0, 4), c.result) << c.expression.substr(0, 60);
    }
}

// Joins n operands with n - 1 operators: chain("+", 3) is 1+1+1.
std::string chain(const char* op, int n, const char* operand = "1") {
    std::string text = operand;
    for (int i = 1; i < n; ++i) text += std::string(op) + operand;
    return text;
}

// Results are compared as cell texts, with 1 and 0 for true and false. A number beside a text is
// compared as text, so 10 < "9" holds. The text FALSE counts as false, yet "0.0" as true. round
// takes halves away from zero, and negative digits act like none: round(123.4, -1) is 123.
TEST(MlangEval, Values) {
    // Sum takes plain numbers only, so {1, "2", "x", {3}} leaves out both texts and the inner
    // list, and count still finds 4. An index is cut to an integer, 1.9 to 1, and one out of range
    // gives a blank. Of two equal field names the first wins. Text functions see the written form,
    // hence length 6 for "{1, 2}". In the let case b keeps 2 after a is bound again: 10 + 2.
    check({
        {"1/0 = 0", "1"},
        {"\"abc\" = \"ABC\"", "1"},
        {"10 < \"9\"", "1"},
        {"[Qty] * [Price]", "12.5"},
        {"[T] & \"x\"", "12x"},
        {"if \"FALSE\" then 1 else 2", "2"},
        {"if \"0.0\" then 1 else 2", "1"},
        {"if {} then 1 else 2", "2"},
        {"{10, 20, 30}{1}", "20"},
        {"{10, 20}{2}", ""},
        {"{10, 20}{-1}", ""},
        {"{10, 20}{1.9}", "20"},
        {"[a = 1, a = 2][a]", "1"},
        {"[a = 1][A]", ""},
        {"round(2.5)", "3"},
        {"round(-2.5)", "-3"},
        {"round(123.4, -1)", "123"},
        {"round(1.23456789, 40)", "1.23456789"},
        {"sum({1, \"2\", \"x\", {3}})", "3"},
        {"count({1, \"2\", \"x\", {3}})", "4"},
        {"count(5)", "1"},
        {"sum({})", ""},
        {"average({\"a\"})", ""},
        {"count({})", "0"},
        {"len({1, 2})", "6"},
        {"[x = {1, \"a\"}]", "[x = {1, a}]"},
        {"number(\" 12 \")", "12"},
        {"number(\"1e3\")", "1000"},
        {"number(\"0x10\")", ""},
        {"number(\"\")", ""},
        {"let a = 1, b = a + 1 in let a = 10 in a + b", "12"},
        {"1 and 0", "0"},
        {"\"x\" or 0", "1"},
        {"-\"abc\"", "0"},
        {"not not 5", "1"},
        {"- not 0", "-1"},
        {"trim(\"  a b \")", "a b"},
        {"text(1/3) & \"!\"", "0.3333333333333333!"},
        {"abs(-[Price])", "2.5"},
        {"min({3, 1, \"2\"}) & max({3, 1}) & average({1, 2})", "131.5"},
        {"\"\" & if(1, \"y\", \"n\")", "y"},
        {"if [Qty] > 3 then \"big\" else if [Qty] > 1 then \"mid\" else \"small\"", "big"},
        {"each [Zero] + 1", "1"},
        {"upper({\"a\"})", "{A}"},
        {"{1, {2, [b = 3]}}", "{1, {2, [b = 3]}}"},
    });
}

// The nesting limit must not apply to length: long operator chains, else-if ladders and runs of
// minus signs all go far beyond 256. Recursion once per operator could also exhaust the stack in
// the parser, the evaluator or the release of the tree.
TEST(MlangEval, LongChainsAndRuns) {
    std::string else_if;
    // Qty is 5 and the conditions ask for 100 to 1599, so all 1500 branches fail and the last else
    // is reached.
    for (int i = 0; i < 1500; ++i) else_if += "if [Qty] = " + std::to_string(i + 100) + " then " + std::to_string(i) + " else ";
    // The multiplication chain checks left-to-right grouping, 1 / 2 at its end, and 4001 minus
    // signs are an odd count, so the result is -2.
    check({
        {chain("+", 300), "300"},
        {chain("+", 20000), "20000"},
        {chain("&", 2000, "\"a\""), std::string(2000, 'a')},
        {chain(" and ", 5000), "1"},
        {chain(" or ", 5000, "0"), "0"},
        {chain("*", 3000) + " / 2", "0.5"},
        {else_if + "\"none\"", "none"},
        {std::string(4001, '-') + "2", "-2"},
    });
}

}  // namespace
}  // namespace kestova::query
