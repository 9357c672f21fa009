// Evaluation of M-like trees over one row. Nothing fails: what has no meaningful result is the
// empty text. Runs of one level's binary operators, of prefix operators and of "else if" are
// walked in loops, each operand one level below the run's top.
#include <algorithm>
#include <cmath>

#include "expr_language.hpp"
#include "mlang.hpp"
#include "number_summary.hpp"
#include "numbers.hpp"
#include "text_helpers.hpp"

namespace kestova::query {

MlangValue mlang_number_value(double x) {
    MlangValue v;
    v.kind = MlangValueKind::Number;
    v.number = x;
    return v;
}

MlangValue mlang_text_value(std::string text) {
    MlangValue v;
    v.kind = MlangValueKind::Text;
    v.text = std::move(text);
    return v;
}

namespace {

constexpr int32_t kMaxDepth = MlangParser::kMaxDepth;

// Lists and records recurse: a list of the texts a and b gives {a, b}, and a record whose field x
// holds the text a gives [x = a]. Texts are written without quotes or escapes, so different values
// can share one form.
void append_text_form(std::string& out, const MlangValue& v) {
    switch (v.kind) {
        case MlangValueKind::Number: append_number_text(out, v.number); break;
        case MlangValueKind::Text: out += v.text; break;
        case MlangValueKind::List:
            out.push_back('{');
            for (size_t i = 0; i < v.items.size(); ++i) {
                if (i) out += ", ";
                append_text_form(out, v.items[i]);
            }
            out.push_back('}');
            break;
        case MlangValueKind::Record:
            out.push_back('[');
            for (size_t i = 0; i < v.fields.size(); ++i) {
                if (i) out += ", ";
                out += v.fields[i].name;
                out += " = ";
                append_text_form(out, v.fields[i].value);
            }
            out.push_back(']');
            break;
    }
}

// What copying a value makes: its text bytes and its list and record items.
void charge_copy(const MlangValue& v, EvalBudget& budget) {
    // The copy is deep, so the charge recurses as well: a list of the texts ab and c costs 2 items
    // and 3 bytes.
    budget.charge_bytes(v.text.size());
    budget.charge_items(v.items.size() + v.fields.size());
    for (const MlangValue& item : v.items) charge_copy(item, budget);
    for (const MlangField& field : v.fields) {
        budget.charge_bytes(field.name.size());
        charge_copy(field.value, budget);
    }
}

std::string charged_text(const MlangValue& v, EvalBudget& budget) {
    if (v.kind == MlangValueKind::Text) return v.text;  // already counted when it was made
    // Numbers, lists and records have no stored text, so the form written here is new and its
    // bytes are charged.
    std::string text;
    append_text_form(text, v);
    budget.charge_bytes(text.size());
    return text;
}

// Two numbers compare by value; any other pair compares as lower-cased text, byte by byte. The
// texts A and a are therefore equal, and the text 10 comes before the text 9 because 1 sorts
// before 9.
int compare_values(const MlangValue& a, const MlangValue& b, EvalBudget& budget) {
    if (a.kind == MlangValueKind::Number && b.kind == MlangValueKind::Number) {
        if (a.number < b.number) return -1;
        if (a.number > b.number) return 1;
        return 0;  // equal, or a NaN on either side
    }
    const std::string x = to_lower(charged_text(a, budget)), y = to_lower(charged_text(b, budget));
    const int c = x.compare(y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// c is the sign from compare_values. The codes l and g stand for "at most" and "at least".
bool compare_holds(char op, int c) {
    switch (op) {
        case '=': return c == 0;
        case '!': return c != 0;
        case '<': return c < 0;
        case 'l': return c <= 0;
        case '>': return c > 0;
        case 'g': return c >= 0;
        default: return false;
    }
}

// Separates the two precedence levels that share the Arith kind, so a run holds either + and - or
// * and /.
bool additive_op(char op) { return op == '+' || op == '-'; }

template <class Same>
std::vector<const MlangNode*> run_spine(const MlangNode& top, Same same) {
    // Walks down the left operands. For the tree (a - b) - c the spine is the outer node, then a -
    // b, whose children[0] is the first operand a. Callers start there and go from back to front
    // taking children[1], which visits a, b, c in order. same must accept only nodes that have a
    // left operand, since the walk reads children[0] of each node it takes.
    std::vector<const MlangNode*> spine{&top};
    while (same(*spine.back()->children[0])) spine.push_back(spine.back()->children[0].get());
    return spine;
}

class Evaluator {
public:
    // Only references are kept, so the row, the stack and the budget must outlive the evaluator,
    // and bindings go onto the caller's own stack.
    Evaluator(const Row& row, std::vector<MlangValue>& stack, EvalBudget& budget)
        : row_(row), stack_(stack), budget_(budget) {}

    MlangValue eval(const MlangNode& node, int32_t depth) {
        // This bounds the recursion. Operator runs and else-if chains give all their operands the
        // same depth, so a sum of 1000 terms goes one level down, not 1000.
        if (depth > kMaxDepth) return mlang_text_value("");
        const int32_t below = depth + 1;
        switch (node.kind) {
            case MlangNodeKind::Number: return mlang_number_value(node.number);
            case MlangNodeKind::Text:
                budget_.charge_bytes(node.text.size());
                return mlang_text_value(node.text);
            case MlangNodeKind::Column: {
                const QueryCell* cell = cell_at(row_, node.index);
                if (!cell) return mlang_text_value("");
                // A number cell enters as its number and any other cell as text, which turns into
                // a number only where an operator or function converts it.
                if (cell->is_number) return mlang_number_value(cell->number);
                budget_.charge_bytes(cell->text.size());
                return mlang_text_value(cell->text);
            }
            case MlangNodeKind::Variable: {
                // index counts from the bottom of the stack, so bindings must sit exactly where
                // the parser's scope placed them. A position outside the stack gives the empty
                // text.
                if (node.index < 0 || static_cast<size_t>(node.index) >= stack_.size()) return mlang_text_value("");
                const MlangValue& bound = stack_[static_cast<size_t>(node.index)];
                charge_copy(bound, budget_);
                return bound;
            }
            case MlangNodeKind::Negate:
            case MlangNodeKind::Not: return eval_prefix_run(node, below);
            case MlangNodeKind::Arith: return eval_arith_run(node, below);
            case MlangNodeKind::Concat: return eval_concat_run(node, below);
            case MlangNodeKind::And:
            case MlangNodeKind::Or: return eval_logic_run(node, below);
            case MlangNodeKind::Compare: {
                // There is no boolean kind: a comparison gives the number 1 or 0, which
                // mlang_truthy reads back as true or false.
                const MlangValue a = eval(*node.children[0], below);
                const MlangValue b = eval(*node.children[1], below);
                return mlang_number_value(compare_holds(node.op, compare_values(a, b, budget_)) ? 1 : 0);
            }
            case MlangNodeKind::If: return eval_if_chain(node, below);
            case MlangNodeKind::Let: {
                const size_t mark = stack_.size();
                // The body is one extra child after the values. Each value is pushed before the
                // next is evaluated, so a later binding can use an earlier one: in let a = 2, b =
                // a + 1 in a * b, the stack grows by 2, then 3, and the result is 6.
                for (size_t i = 0; i < node.names.size(); ++i) stack_.push_back(eval(*node.children[i], below));
                MlangValue result = eval(*node.children.back(), below);
                // Dropping these bindings restores the length that the next let relies on for its
                // own positions.
                stack_.resize(mark);
                return result;
            }
            case MlangNodeKind::List: {
                MlangValue list;
                list.kind = MlangValueKind::List;
                // Charged before reserve, so the budget can stop a long list before its memory is
                // taken.
                budget_.charge_items(node.children.size());
                list.items.reserve(node.children.size());
                for (const auto& child : node.children) {
                    list.items.push_back(eval(*child, below));
                    list.nesting = std::max(list.nesting, list.items.back().nesting + 1);
                }
                // A list is one level deeper than its deepest item, so an item nested 256 deep
                // makes 257 and the whole list becomes the empty text. The cap also bounds the
                // recursion of append_text_form and charge_copy.
                if (list.nesting > kMaxDepth) return mlang_text_value("");
                // Only an empty list still has 0 here; it counts as one level like any other flat
                // list.
                if (list.nesting == 0) list.nesting = 1;
                return list;
            }
            case MlangNodeKind::Record: {
                MlangValue record;
                record.kind = MlangValueKind::Record;
                budget_.charge_items(node.children.size());
                for (size_t i = 0; i < node.names.size(); ++i) {
                    budget_.charge_bytes(node.names[i].size());
                    // Field values are not pushed on the stack, so a field is no binding for the
                    // ones after it. A repeated name keeps both fields, and field access finds the
                    // first.
                    record.fields.push_back(MlangField{node.names[i], eval(*node.children[i], below)});
                    record.nesting = std::max(record.nesting, record.fields.back().value.nesting + 1);
                }
                if (record.nesting > kMaxDepth) return mlang_text_value("");
                if (record.nesting == 0) record.nesting = 1;
                return record;
            }
            // No function value is made: the body is evaluated at once against the current row and
            // bindings.
            case MlangNodeKind::Each: return eval(*node.children[0], below);
            case MlangNodeKind::Index: {
                MlangValue target = eval(*node.children[0], below);
                // An index text that is not a number counts as 0 and picks the first item. A
                // negative or too large index, or a target that is not a list, gives the empty
                // text.
                const int32_t index = truncate_to_int32(mlang_to_number(eval(*node.children[1], below)));
                if (target.kind != MlangValueKind::List || index < 0 || static_cast<size_t>(index) >= target.items.size())
                    return mlang_text_value("");
                // target belongs to this call, so the item is moved out and no copy is charged.
                return std::move(target.items[static_cast<size_t>(index)]);
            }
            case MlangNodeKind::Field: {
                MlangValue target = eval(*node.children[0], below);
                if (target.kind == MlangValueKind::Record)
                    for (MlangField& field : target.fields)
                        if (field.name == node.text) return std::move(field.value);
                return mlang_text_value("");
            }
            case MlangNodeKind::Call: return eval_call(node, below);
        }
        return mlang_text_value("");
    }

private:
    MlangValue eval_prefix_run(const MlangNode& top, int32_t below) {
        // Operators are collected from the outside in and applied from the innermost out. For not
        // -x with x = 3, ops is Not, Negate, and the value goes 3, -3, 0.
        std::vector<MlangNodeKind> ops;
        const MlangNode* operand = &top;
        while (operand->kind == MlangNodeKind::Negate || operand->kind == MlangNodeKind::Not) {
            ops.push_back(operand->kind);
            operand = operand->children[0].get();
        }
        MlangValue value = eval(*operand, below);
        for (size_t i = ops.size(); i-- > 0;) {
            value = ops[i] == MlangNodeKind::Negate ? mlang_number_value(-mlang_to_number(value))
                                                    : mlang_number_value(mlang_truthy(value) ? 0 : 1);
        }
        return value;
    }

    MlangValue eval_arith_run(const MlangNode& top, int32_t below) {
        const bool additive = additive_op(top.op);
        const auto spine = run_spine(top, [additive](const MlangNode& n) {
            return n.kind == MlangNodeKind::Arith && additive_op(n.op) == additive;
        });
        // The back of the spine supplies the first operand, and the loop climbs back to top so
        // that the run associates to the left: 10 - 4 - 3 takes acc through 10, 6 and 3. Operands
        // without a numeric reading count as 0.
        double acc = mlang_to_number(eval(*spine.back()->children[0], below));
        for (size_t i = spine.size(); i-- > 0;) {
            const double right = mlang_to_number(eval(*spine[i]->children[1], below));
            switch (spine[i]->op) {
                case '+': acc += right; break;
                case '-': acc -= right; break;
                case '*': acc *= right; break;
                // Division by zero gives 0 rather than an infinity, and the run goes on from that
                // 0: 8 / 0 + 5 is 5.
                case '/': acc = right == 0 ? 0 : acc / right; break;
                default: acc = 0;
            }
        }
        return mlang_number_value(acc);
    }

    MlangValue eval_concat_run(const MlangNode& top, int32_t below) {
        const auto spine = run_spine(top, [](const MlangNode& n) { return n.kind == MlangNodeKind::Concat; });
        std::string acc;
        auto append = [&](const MlangNode& operand) {
            const MlangValue v = eval(operand, below);
            // The operand is written straight into acc, so the difference in length is what it
            // added: joining ab and cde charges 2 here, then 3.
            const size_t before = acc.size();
            append_text_form(acc, v);
            budget_.charge_bytes(acc.size() - before);
        };
        append(*spine.back()->children[0]);
        for (size_t i = spine.size(); i-- > 0;) append(*spine[i]->children[1]);
        return mlang_text_value(std::move(acc));
    }

    MlangValue eval_logic_run(const MlangNode& top, int32_t below) {
        // ((a or b) or c): the operands in order, stopping at the first that decides.
        const MlangNodeKind kind = top.kind;
        const auto spine = run_spine(top, [kind](const MlangNode& n) { return n.kind == kind; });
        // stop_on is the truth that settles the run: true for or, false for and. Operands after
        // the settling one are not evaluated. If none settles it, the result is the opposite, 0
        // for or and 1 for and.
        const bool stop_on = kind == MlangNodeKind::Or;
        if (mlang_truthy(eval(*spine.back()->children[0], below)) == stop_on) return mlang_number_value(stop_on ? 1 : 0);
        for (size_t i = spine.size(); i-- > 0;)
            if (mlang_truthy(eval(*spine[i]->children[1], below)) == stop_on) return mlang_number_value(stop_on ? 1 : 0);
        return mlang_number_value(stop_on ? 0 : 1);
    }

    MlangValue eval_if_chain(const MlangNode& top, int32_t below) {
        const MlangNode* node = &top;
        // The children are condition, then-branch and else-branch. An else-branch that is itself
        // an If takes the place of node instead of recursing, so a long chain stays at one depth.
        // Conditions after the first true one are not evaluated.
        while (node->kind == MlangNodeKind::If) {
            if (mlang_truthy(eval(*node->children[0], below))) return eval(*node->children[1], below);
            node = node->children[2].get();
        }
        return eval(*node, below);
    }

    MlangValue eval_call(const MlangNode& node, int32_t below) {
        const auto& args = node.children;
        switch (node.function) {
            case MlangFunction::If:
                // If is handled before the common first argument below because only the chosen
                // branch may be evaluated.
                return mlang_truthy(eval(*args[0], below)) ? eval(*args[1], below) : eval(*args[2], below);
            case MlangFunction::Sum:
            case MlangFunction::Min:
            case MlangFunction::Max:
            case MlangFunction::Count:
            // An aggregate reads its first argument alone, so several values have to arrive as one
            // list.
            case MlangFunction::Average: return aggregate(node.function, eval(*args[0], below));
            default: break;
        }
        // The functions below all use a first argument, so args must not be empty.
        MlangValue first = eval(*args[0], below);
        switch (node.function) {
            case MlangFunction::Upper:
            case MlangFunction::Lower: {
                std::string text = charged_text(first, budget_);
                for (char& c : text) c = node.function == MlangFunction::Upper ? upper_byte(c) : lower_byte(c);
                return mlang_text_value(std::move(text));
            }
            // The length is in bytes, so a character that UTF-8 stores in two bytes counts as 2. A
            // value that is not text is measured by its text form.
            case MlangFunction::Len: return mlang_number_value(static_cast<double>(charged_text(first, budget_).size()));
            case MlangFunction::Trim: return mlang_text_value(trim_whitespace(charged_text(first, budget_)));
            case MlangFunction::Round: {
                const double x = mlang_to_number(first);
                // Without a second argument, x is rounded with 0 digits.
                const int32_t digits = args.size() > 1 ? truncate_to_int32(mlang_to_number(eval(*args[1], below))) : 0;
                return mlang_number_value(round_half_away(x, digits));
            }
            case MlangFunction::Abs: return mlang_number_value(std::fabs(mlang_to_number(first)));
            case MlangFunction::Number:
                // Where mlang_to_number turns an unreadable text into 0, this gives the empty
                // text, which keeps it apart from a real 0. Lists and records give the empty text
                // too.
                if (first.kind == MlangValueKind::Number) return first;
                if (first.kind == MlangValueKind::Text)
                    if (const auto value = parse_number_strict(first.text)) return mlang_number_value(*value);
                return mlang_text_value("");
            case MlangFunction::Text: return mlang_text_value(charged_text(first, budget_));
            default: return mlang_text_value("");
        }
    }

    static MlangValue aggregate(MlangFunction function, const MlangValue& argument) {
        NumberSummary collected;
        // offered counts every item, collected only those with a number. For a list of 4, the text
        // x and 6, Count gives 3, Sum 10 and Average 5.
        size_t offered = 0;
        auto offer = [&](const MlangValue& v) {
            ++offered;
            std::optional<double> x;
            if (v.kind == MlangValueKind::Number) x = v.number;
            else if (v.kind == MlangValueKind::Text) x = parse_number_strict(v.text);
            if (x) collected.add(*x);
        };
        // Anything but a list is treated as a list of one. A list inside the list is offered as a
        // single item without a number and is not opened.
        if (argument.kind == MlangValueKind::List) {
            for (const MlangValue& item : argument.items) offer(item);
        } else {
            offer(argument);
        }
        if (function == MlangFunction::Count) return mlang_number_value(static_cast<double>(offered));
        // Without any number, Sum, Min, Max and Average give the empty text instead of 0. Count
        // has returned by now and gives 0 for an empty list.
        if (collected.count() == 0) return mlang_text_value("");
        switch (function) {
            case MlangFunction::Sum: return mlang_number_value(collected.sum());
            case MlangFunction::Min: return mlang_number_value(collected.min());
            case MlangFunction::Max: return mlang_number_value(collected.max());
            default: return mlang_number_value(collected.mean());
        }
    }

    const Row& row_;
    std::vector<MlangValue>& stack_;
    EvalBudget& budget_;
};

}  // namespace

MlangValue eval_mlang(const MlangNode& node, const Row& row, std::vector<MlangValue>& stack, int32_t depth,
                      EvalBudget& budget) {
    // A starting depth above 0 leaves the tree that much less room under the 256-level limit.
    Evaluator evaluator(row, stack, budget);
    return evaluator.eval(node, depth);
}

std::string mlang_value_to_text(const MlangValue& value) {
    std::string out;
    append_text_form(out, value);
    return out;
}

bool mlang_truthy(const MlangValue& v) {
    switch (v.kind) {
        case MlangValueKind::Number: return v.number != 0;
        // The test is on the spelling, not the numeric value: the empty text, 0 and false in any
        // letter case are false, while the text 0.0 and a single space are true.
        case MlangValueKind::Text: {
            const std::string lowered = to_lower(v.text);
            return !(lowered.empty() || lowered == "0" || lowered == "false");
        }
        // The items themselves do not matter: a list holding only 0 is true.
        case MlangValueKind::List: return !v.items.empty();
        case MlangValueKind::Record: return !v.fields.empty();
    }
    return false;
}

double mlang_to_number(const MlangValue& v) {
    if (v.kind == MlangValueKind::Number) return v.number;
    // A text that does not parse gives 0, as lists and records do below, so arithmetic has a
    // number for every operand.
    if (v.kind == MlangValueKind::Text) return parse_number_strict(v.text).value_or(0.0);
    return 0;
}

}  // namespace kestova::query
