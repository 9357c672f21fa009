/*
 * Parses the text of a computed column into a tree by recursive descent, then evaluates that tree
 * one row at a time. Each parsing level calls the next tighter one, from '&' through sums and
 * products to signs and primaries; parentheses and call arguments start again at the loosest
 * level. The parsing methods share one position, the first error and a nesting count. Evaluation
 * walks a run of same-level operators in a loop, so a long chain uses little call stack. Text
 * copied from cells and literals or appended by '&' is charged to the row's budget.
 */
#include "expr_language.hpp"

#include <cmath>

#include "expression_lexer.hpp"
#include "numbers.hpp"
#include "text_helpers.hpp"
#include "word_table.hpp"

namespace kestova::query {
namespace {

std::unique_ptr<ExprNode> make_node(ExprNodeKind kind) {
    auto node = std::make_unique<ExprNode>();
    node->kind = kind;
    return node;
}

// The left operand is child 0 and the right one child 1; run_spine and the run evaluators below
// depend on that order.
std::unique_ptr<ExprNode> binary(ExprNodeKind kind, std::unique_ptr<ExprNode> left, std::unique_ptr<ExprNode> right) {
    auto node = make_node(kind);
    node->children.push_back(std::move(left));
    node->children.push_back(std::move(right));
    return node;
}

// Keeps the nesting count raised while one primary is parsed.
class DepthGuard {
public:
    // The destructor lowers the count on every way out, so a primary that fails to parse leaves it
    // balanced too.
    explicit DepthGuard(int32_t& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }

private:
    int32_t& depth_;
};

constexpr NamedValue<ExprFunction> kExprFunctions[] = {{"upper", ExprFunction::Upper},
                                                   {"lower", ExprFunction::Lower},
                                                   {"len", ExprFunction::Len},
                                                   {"length", ExprFunction::Len},
                                                   {"round", ExprFunction::Round}};

}  // namespace

// Keeps the first message only, since that one comes from the spot that failed. The constant false
// lets callers write return fail(...).
bool ExprParser::fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
}

// The skipped white space is consumed for good. A result of 0 can mean the end or a zero byte in
// the text, so callers that must know compare pos_ with the size.
char ExprParser::peek() {
    while (pos_ < text_.size() && is_space(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    return pos_ < text_.size() ? text_[pos_] : 0;
}

bool ExprParser::parse(std::unique_ptr<ExprNode>& out) { return parse_concat(out); }

bool ExprParser::parse_concat(std::unique_ptr<ExprNode>& out) {
    if (!parse_additive(out)) return false;
    // Looping instead of recursing makes the tree lean left: a & b & c becomes Concat(Concat(a,
    // b), c), the shape run_spine walks.
    while (peek() == '&') {
        ++pos_;
        std::unique_ptr<ExprNode> right;
        if (!parse_additive(right)) return false;
        out = binary(ExprNodeKind::Concat, std::move(out), std::move(right));
    }
    return true;
}

bool ExprParser::parse_additive(std::unique_ptr<ExprNode>& out) {
    if (!parse_multiplicative(out)) return false;
    for (char c = peek(); c == '+' || c == '-'; c = peek()) {
        ++pos_;
        std::unique_ptr<ExprNode> right;
        if (!parse_multiplicative(right)) return false;
        // Here c is still the operator read before the right operand. 10 - 4 - 3 becomes
        // Subtract(Subtract(10, 4), 3), which is 3 and not 9.
        out = binary(c == '+' ? ExprNodeKind::Add : ExprNodeKind::Subtract, std::move(out), std::move(right));
    }
    return true;
}

bool ExprParser::parse_multiplicative(std::unique_ptr<ExprNode>& out) {
    if (!parse_unary(out)) return false;
    for (char c = peek(); c == '*' || c == '/'; c = peek()) {
        ++pos_;
        std::unique_ptr<ExprNode> right;
        if (!parse_unary(right)) return false;
        out = binary(c == '*' ? ExprNodeKind::Multiply : ExprNodeKind::Divide, std::move(out), std::move(right));
    }
    return true;
}

bool ExprParser::parse_unary(std::unique_ptr<ExprNode>& out) {
    // A run of signs is read in a loop: each '-' wraps the operand in one Negate, '+' adds nothing.
    size_t negations = 0;
    for (char c = peek(); c == '+' || c == '-'; c = peek()) {
        if (c == '-') ++negations;
        ++pos_;
    }
    // All nesting passes through here, so this one test bounds the parser's recursion. A number
    // inside 255 pairs of parentheses still parses; with 256 pairs the innermost call sees depth_
    // at 256 and fails.
    if (depth_ >= kMaxDepth) return fail("expr: nesting too deep");
    {
        DepthGuard guard(depth_);
        if (!parse_primary(out)) return false;
    }
    // Signs wrap the primary alone and so bind tighter than any binary operator: -2 * 3 is
    // Multiply(Negate(2), 3).
    for (size_t i = 0; i < negations; ++i) {
        auto node = make_node(ExprNodeKind::Negate);
        node->children.push_back(std::move(out));
        out = std::move(node);
    }
    return true;
}

bool ExprParser::parse_primary(std::unique_ptr<ExprNode>& out) {
    const char c = peek();
    if (pos_ >= text_.size()) return fail("expr: unexpected end");
    if (c == '"') return parse_string(out);
    if (c == '(') {
        ++pos_;
        // Parentheses leave no node of their own; grouping shows only in the shape of the tree. In
        // 1 - (2 - 3) the inner Subtract is a right child, so it stays out of the outer run.
        if (!parse_concat(out)) return false;
        if (peek() != ')') return fail("expr: expected ')'");
        ++pos_;
        return true;
    }
    if (c == '[') return parse_column(out);
    if (c == '.' || is_digit(static_cast<unsigned char>(c))) return parse_number(out);
    if (c == '_' || is_alpha(static_cast<unsigned char>(c))) return parse_call(out);
    return fail(std::string("expr: unexpected character '") + c + "'");
}

bool ExprParser::parse_string(std::unique_ptr<ExprNode>& out) {
    auto node = make_node(ExprNodeKind::Text);
    if (!read_string_literal(text_, pos_, node->text)) return fail("expr: unterminated string literal");
    out = std::move(node);
    return true;
}

bool ExprParser::parse_column(std::unique_ptr<ExprNode>& out) {
    std::string name;
    if (!read_column_name(text_, pos_, name)) return fail("expr: unterminated [column]");
    // The name is resolved to an index once, at parse time, so a tree fits only rows laid out like
    // the headers it was parsed against.
    const int32_t column = find_header(headers_, name);
    if (column < 0) return fail("expr: unknown column [" + name + "]");
    auto node = make_node(ExprNodeKind::Column);
    node->column = column;
    out = std::move(node);
    return true;
}

bool ExprParser::parse_number(std::unique_ptr<ExprNode>& out) {
    auto node = make_node(ExprNodeKind::Number);
    node->number = read_number_literal(text_, pos_);
    out = std::move(node);
    return true;
}

bool ExprParser::parse_call(std::unique_ptr<ExprNode>& out) {
    const size_t start = pos_;
    while (pos_ < text_.size() && (text_[pos_] == '_' || is_alnum(static_cast<unsigned char>(text_[pos_])))) ++pos_;
    const std::string name(text_.substr(start, pos_ - start));
    const std::string lowered = to_lower(name);
    const auto function = lookup_word(kExprFunctions, lowered);
    if (!function) return fail("expr: unknown function '" + name + "'");
    if (peek() != '(') return fail("expr: '" + name + "' must be called with (...)");
    ++pos_;
    auto node = make_node(ExprNodeKind::Call);
    node->function = *function;
    // An empty argument list gets through here and is refused by the count check below. After a
    // comma an argument must follow: round(1,) fails in parse_primary at the ')'.
    if (peek() != ')') {
        for (;;) {
            std::unique_ptr<ExprNode> arg;
            if (!parse_concat(arg)) return false;
            node->children.push_back(std::move(arg));
            if (peek() != ',') break;
            ++pos_;
        }
    }
    if (peek() != ')') return fail("expr: expected ')' after arguments");
    ++pos_;
    const size_t args = node->children.size();
    // eval_call reads child 0 without a test, so each function must be held to at least one
    // argument here.
    if (*function == ExprFunction::Round) {
        if (args < 1 || args > 2) return fail("expr: ROUND takes 1 or 2 arguments");
    } else if (args != 1) {
        return fail("expr: function takes 1 argument");
    }
    out = std::move(node);
    return true;
}

// Text that parse_number_strict does not accept counts as 0 and raises no error, so arithmetic on
// a text cell still gives a number.
double expr_value_to_number(const ExprValue& value) {
    if (value.is_number) return value.number;
    return parse_number_strict(value.text).value_or(0.0);
}

std::string value_to_text(const ExprValue& value) {
    return value.is_number ? query_number_text(value.number) : value.text;
}

// Rounds the magnitude and puts the sign back, which treats both signs alike. For -1.25 at 1
// digit, scaled is -12.5, the floor of 12.5 + 0.5 is 13 and the result is -1.3; flooring -12.5 +
// 0.5 directly would give -1.2.
double round_half_away(double x, int32_t digits) {
    if (digits < 0) digits = 0;
    if (digits > 15) digits = 15;
    double scale = 1;
    for (int32_t i = 0; i < digits; ++i) scale *= 10;
    const double scaled = scale * x;
    return std::floor(std::fabs(scaled) + 0.5) * (scaled < 0 ? -1 : 1) / scale;
}

namespace {

ExprValue number_value(double x) {
    ExprValue v;
    v.is_number = true;
    v.number = x;
    return v;
}

ExprValue text_value(std::string text) {
    ExprValue v;
    v.text = std::move(text);
    return v;
}

bool additive(ExprNodeKind k) { return k == ExprNodeKind::Add || k == ExprNodeKind::Subtract; }
bool multiplicative(ExprNodeKind k) { return k == ExprNodeKind::Multiply || k == ExprNodeKind::Divide; }

// The nodes of a left-leaning run whose kinds pass `same`, from the top down.
template <class Same>
std::vector<const ExprNode*> run_spine(const ExprNode& top, Same same) {
    // The top must be a binary node of the run itself, as its child 0 is read untested. For a - b
    // + c the spine is {Add, Subtract}: c is the right child of spine[0], b that of spine[1], and
    // a is child 0 of the last entry.
    std::vector<const ExprNode*> spine{&top};
    while (same(spine.back()->children[0]->kind)) spine.push_back(spine.back()->children[0].get());
    return spine;
}

ExprValue eval_arithmetic_run(const ExprNode& top, const Row& row, int32_t depth, EvalBudget& budget) {
    const int32_t below = depth + 1;
    if (additive(top.kind)) {
        const auto spine = run_spine(top, additive);
        double acc = expr_value_to_number(eval_expr(*spine.back()->children[0], row, below, budget));
        // Going from the bottom of the spine to its top applies the operators in written order: 10
        // - 4 - 3 takes acc from 10 to 6 to 3.
        for (size_t i = spine.size(); i-- > 0;) {
            const double right = expr_value_to_number(eval_expr(*spine[i]->children[1], row, below, budget));
            acc = spine[i]->kind == ExprNodeKind::Add ? acc + right : acc - right;
        }
        return number_value(acc);
    }
    // Products and quotients: the divisors are read from the top down, so that a zero divisor
    // makes its node 0 without evaluating the dividend below it.
    const auto spine = run_spine(top, multiplicative);
    std::vector<double> rights;
    rights.reserve(spine.size());
    double acc = 0;
    size_t cut = spine.size();
    for (size_t i = 0; i < spine.size(); ++i) {
        const double right = expr_value_to_number(eval_expr(*spine[i]->children[1], row, below, budget));
        rights.push_back(right);
        // In a / 0 * 5 the spine is {Multiply, Divide}, so rights becomes {5, 0} and cut is 1. The
        // loop below then starts at index 0 with acc at 0 and gives 0 * 5 = 0; a is never
        // evaluated.
        if (spine[i]->kind == ExprNodeKind::Divide && right == 0) {
            cut = i;
            break;
        }
    }
    // Without a zero divisor the leftmost operand starts the run: 12 / 4 * 5 has rights {5, 4} and
    // goes from 12 to 3 to 15.
    if (cut == spine.size()) acc = expr_value_to_number(eval_expr(*spine.back()->children[0], row, below, budget));
    for (size_t i = cut == spine.size() ? spine.size() : cut; i-- > 0;)
        acc = spine[i]->kind == ExprNodeKind::Multiply ? acc * rights[i] : acc / rights[i];
    return number_value(acc);
}

ExprValue eval_concat_run(const ExprNode& top, const Row& row, int32_t depth, EvalBudget& budget) {
    const auto spine = run_spine(top, [](ExprNodeKind k) { return k == ExprNodeKind::Concat; });
    std::string acc;
    auto append = [&](const ExprNode& operand) {
        const std::string piece = value_to_text(eval_expr(operand, row, depth + 1, budget));
        // Charged before the append, so the budget stops the text from growing past it. A text
        // cell counts twice, once when eval_expr copies it and once here.
        budget.charge_bytes(piece.size());
        acc += piece;
    };
    append(*spine.back()->children[0]);
    for (size_t i = spine.size(); i-- > 0;) append(*spine[i]->children[1]);
    return text_value(std::move(acc));
}

ExprValue eval_call(const ExprNode& node, const Row& row, int32_t depth, EvalBudget& budget) {
    ExprValue first = eval_expr(*node.children[0], row, depth + 1, budget);
    switch (node.function) {
        case ExprFunction::Upper:
        case ExprFunction::Lower: {
            std::string text = value_to_text(first);
            for (char& c : text) c = node.function == ExprFunction::Upper ? upper_byte(c) : lower_byte(c);
            return text_value(std::move(text));
        }
        // Counts bytes, not characters, so an é in UTF-8 adds 2. A number is measured by the text
        // value_to_text makes of it.
        case ExprFunction::Len: return number_value(static_cast<double>(value_to_text(first).size()));
        case ExprFunction::Round: {
            const double x = expr_value_to_number(first);
            int32_t digits = 0;
            if (node.children.size() > 1)
                digits = truncate_to_int32(expr_value_to_number(eval_expr(*node.children[1], row, depth + 1, budget)));
            return number_value(round_half_away(x, digits));
        }
    }
    return text_value("");
}

}  // namespace

ExprValue eval_expr(const ExprNode& node, const Row& row, int32_t depth, EvalBudget& budget) {
    // Counts evaluation levels, not parentheses: one pair holding a '&' run, a sum, a product and
    // a sign can take four.
    if (depth > ExprParser::kMaxDepth) return text_value("");
    switch (node.kind) {
        case ExprNodeKind::Number: return number_value(node.number);
        case ExprNodeKind::Text:
            budget.charge_bytes(node.text.size());
            return text_value(node.text);
        case ExprNodeKind::Column: {
            const QueryCell* cell = cell_at(row, node.column);
            if (!cell) return text_value("");
            // A numeric cell passes on its number alone, so '&' formats that number anew and does
            // not reuse the cell's own text.
            if (cell->is_number) return number_value(cell->number);
            budget.charge_bytes(cell->text.size());
            return text_value(cell->text);
        }
        case ExprNodeKind::Negate: {
            // A run of signs: the operand once, one level down, then the sign of the run.
            const ExprNode* operand = &node;
            size_t negations = 0;
            while (operand->kind == ExprNodeKind::Negate) {
                ++negations;
                operand = operand->children[0].get();
            }
            const double x = expr_value_to_number(eval_expr(*operand, row, depth + 1, budget));
            // Only the parity of the signs matters: three give -x, two give x. The result is a
            // number even when the signs cancel, so --[column] turns text into a number.
            return number_value(negations % 2 ? -x : x);
        }
        case ExprNodeKind::Add:
        case ExprNodeKind::Subtract:
        case ExprNodeKind::Multiply:
        case ExprNodeKind::Divide: return eval_arithmetic_run(node, row, depth, budget);
        case ExprNodeKind::Concat: return eval_concat_run(node, row, depth, budget);
        case ExprNodeKind::Call: return eval_call(node, row, depth, budget);
    }
    return text_value("");
}

}  // namespace kestova::query
