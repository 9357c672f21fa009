// The M-like language of computed columns: let bindings, if/then/else, and, or, not, comparisons,
// records [a = 1], lists {1, 2}, field access r[a], list indexing l{0}, each, true and false,
// [column] references and fourteen built-in functions. Keywords and function names ignore case;
// bound names and column names do not.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "eval_budget.hpp"
#include "query_table.hpp"

namespace kestova::query {

enum class MlangNodeKind : int32_t {
    Number, Text, Column, Variable, Negate, Not, Arith, Concat, And, Or, Compare,
    If, Let, List, Record, Each, Index, Field, Call
};

enum class MlangFunction : int32_t {
    Upper, Lower, Len, Trim, Round, Abs, Number, Text, If, Sum, Min, Max, Count, Average
};

struct MlangNode {
    MlangNodeKind kind = MlangNodeKind::Number;
    double number = 0;
    std::string text;  // a Text literal, or the name of a Field access
    int32_t index = -1;  // the column of a Column, the scope position of a Variable
    char op = 0;  // Arith: + - * /; Compare: = ! < l > g
    MlangFunction function = MlangFunction::Upper;
    std::vector<std::unique_ptr<MlangNode>> children;
    std::vector<std::string> names;  // binding names of a Let, field names of a Record

    MlangNode() = default;
    MlangNode(const MlangNode&) = delete;
    MlangNode& operator=(const MlangNode&) = delete;
    ~MlangNode() { release_children(children); }
};

struct MlangFunctionInfo {
    MlangFunction function;
    int32_t min_args;
    int32_t max_args;
};
// By lower-cased name; null for an unknown one.
const MlangFunctionInfo* lookup_mlang_function(std::string_view lowered_name);

class MlangParser {
public:
    static constexpr int32_t kMaxDepth = 256;

    MlangParser(std::string_view text, const std::vector<std::string>& headers) : text_(text), headers_(headers) {}

    // One expression; false with error() set (messages carry no prefix). Nesting of primaries,
    // let values and bodies, and if conditions and branches is limited to 256 levels.
    bool parse(std::unique_ptr<MlangNode>& out);
    const std::string& error() const { return error_; }
    bool at_end() {
        skip_space();
        return pos_ >= text_.size();
    }

private:
    bool fail(const std::string& message);
    void skip_space();
    char peek();
    bool match_keyword(std::string_view keyword);
    void consume_keyword(std::string_view keyword);
    bool read_name(std::string& out);
    // Parses from level 1 with the nesting count raised for the duration.
    bool parse_nested(std::unique_ptr<MlangNode>& out);

    bool parse_let(std::unique_ptr<MlangNode>& out);
    bool parse_if(std::unique_ptr<MlangNode>& out);
    bool parse_or(std::unique_ptr<MlangNode>& out);
    bool parse_and(std::unique_ptr<MlangNode>& out);
    bool parse_compare(std::unique_ptr<MlangNode>& out);
    bool parse_concat(std::unique_ptr<MlangNode>& out);
    bool parse_additive(std::unique_ptr<MlangNode>& out);
    bool parse_multiplicative(std::unique_ptr<MlangNode>& out);
    bool parse_prefix(std::unique_ptr<MlangNode>& out);
    bool parse_postfix(std::unique_ptr<MlangNode>& out);
    bool parse_primary(std::unique_ptr<MlangNode>& out);
    bool parse_bracket(std::unique_ptr<MlangNode>& out);
    bool parse_record(std::unique_ptr<MlangNode>& out);
    bool parse_list(std::unique_ptr<MlangNode>& out);
    bool parse_identifier(std::unique_ptr<MlangNode>& out);

    std::string_view text_;
    size_t pos_ = 0;
    const std::vector<std::string>& headers_;
    std::vector<std::string> scope_;
    std::string error_;
    int32_t depth_ = 0;
};

enum class MlangValueKind : int32_t { Number = 0, Text = 1, List = 2, Record = 3 };

struct MlangField;

struct MlangValue {
    MlangValueKind kind = MlangValueKind::Text;
    double number = 0;
    std::string text;
    std::vector<MlangValue> items;
    std::vector<MlangField> fields;
    // How deep lists and records nest inside this value (0 for a number or a text).
    int32_t nesting = 0;
};

struct MlangField {
    std::string name;
    MlangValue value;
};

MlangValue mlang_number_value(double x);
MlangValue mlang_text_value(std::string text);

// The value of a node for one row. The binding stack is left as long as it was found; values
// that would nest lists and records more than 256 deep, like nodes deeper than 256 levels,
// give the empty text. Throws BudgetExceeded when the row passes its budget.
MlangValue eval_mlang(const MlangNode& node, const Row& row, std::vector<MlangValue>& stack, int32_t depth,
                      EvalBudget& budget);

std::string mlang_value_to_text(const MlangValue& value);
bool mlang_truthy(const MlangValue& value);
double mlang_to_number(const MlangValue& value);

}  // namespace kestova::query
