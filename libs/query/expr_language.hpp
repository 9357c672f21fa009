// The expression language of computed columns: numbers, "strings", [column] references, + - * /,
// & (concatenation), unary signs, parentheses and upper, lower, len and round. A text is parsed
// once against the headers into a tree, which is then evaluated for every row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "eval_budget.hpp"
#include "query_table.hpp"

namespace kestova::query {

enum class ExprNodeKind : int32_t { Number, Text, Column, Negate, Add, Subtract, Multiply, Divide, Concat, Call };
enum class ExprFunction : int32_t { Upper, Lower, Len, Round };

struct ExprNode {
    ExprNodeKind kind = ExprNodeKind::Number;
    double number = 0;
    std::string text;
    int32_t column = -1;
    ExprFunction function = ExprFunction::Upper;
    std::vector<std::unique_ptr<ExprNode>> children;

    ExprNode() = default;
    ExprNode(const ExprNode&) = delete;
    ExprNode& operator=(const ExprNode&) = delete;
    ~ExprNode() { release_children(children); }
};

struct ExprValue {
    bool is_number = false;
    double number = 0;
    std::string text;
};

class ExprParser {
public:
    static constexpr int32_t kMaxDepth = 256;

    ExprParser(std::string_view text, const std::vector<std::string>& headers) : text_(text), headers_(headers) {}

    // One expression from the current position (white space after it consumed); false with
    // error() set. The caller checks for trailing text with at_end().
    bool parse(std::unique_ptr<ExprNode>& out);
    const std::string& error() const { return error_; }
    bool at_end() {
        return peek() == 0 && pos_ >= text_.size();
    }

private:
    bool fail(const std::string& message);
    char peek();
    bool parse_concat(std::unique_ptr<ExprNode>& out);
    bool parse_additive(std::unique_ptr<ExprNode>& out);
    bool parse_multiplicative(std::unique_ptr<ExprNode>& out);
    bool parse_unary(std::unique_ptr<ExprNode>& out);
    bool parse_primary(std::unique_ptr<ExprNode>& out);
    bool parse_string(std::unique_ptr<ExprNode>& out);
    bool parse_column(std::unique_ptr<ExprNode>& out);
    bool parse_number(std::unique_ptr<ExprNode>& out);
    bool parse_call(std::unique_ptr<ExprNode>& out);

    std::string_view text_;
    size_t pos_ = 0;
    const std::vector<std::string>& headers_;
    std::string error_;
    int32_t depth_ = 0;
};

// The value of a node for one row; the caller passes depth 0. Deeper than 256 levels gives the
// empty text; runs of one level's operators are evaluated in a loop, each operand one level
// below the run's top.
ExprValue eval_expr(const ExprNode& node, const Row& row, int32_t depth, EvalBudget& budget);

double expr_value_to_number(const ExprValue& value);
std::string value_to_text(const ExprValue& value);

// Halves away from zero at `digits` (clamped to 0..15) places.
double round_half_away(double x, int32_t digits);

}  // namespace kestova::query
