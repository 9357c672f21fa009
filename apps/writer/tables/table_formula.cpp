/*
 * Computes a table formula while reading it, without building a tree first. FormulaEvaluator and
 * Parser call each other: run starts a Parser on one formula, the Parser asks cell_value for each
 * cell it refers to, and cell_value starts another Parser when that cell holds a formula. The
 * depth passed along this loop, together with the marks on running cells, ends chains and cycles.
 * Failures travel back as flags in Outcome, and only evaluate turns them into text.
 */
#include "table_formula.hpp"

#include <cmath>
#include <string_view>
#include <utility>

#include "cell_text.hpp"
#include "kstv_platform/c_number.hpp"
#include "text_editor.hpp"

namespace kestova::writer {
namespace tables {

namespace {

// Column letters and row digits saturate here while a reference is read; a saturated reference
// lies outside every table and fails, instead of wrapping round onto a real cell.
constexpr int64_t kReferenceCap = int64_t{1} << 30;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_formula_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

enum class RangeFunction { none, sum, average, min, max, count };

// Expects the name in capitals, as primary() collects it; an unknown name leads to a failed
// formula.
RangeFunction range_function(const std::string& name) {
    if (name == "SUM") return RangeFunction::sum;
    if (name == "AVERAGE" || name == "AVG") return RangeFunction::average;
    if (name == "MIN") return RangeFunction::min;
    if (name == "MAX") return RangeFunction::max;
    if (name == "COUNT") return RangeFunction::count;
    return RangeFunction::none;
}

// One formula read and evaluated in one pass (recursive descent). Once the error flag is set the
// result is "#ERR" whatever follows, so every step returns at once.
class Parser {
public:
    // The text is held by reference and must outlive the parser. Reading starts after one leading
    // "=".
    Parser(FormulaEvaluator& evaluator, const std::string& text, int32_t depth)
        : evaluator_(evaluator), text_(text), depth_(depth), pos_(!text.empty() && text[0] == '=' ? 1 : 0) {}

    FormulaEvaluator::Outcome run() {
        const double value = expression();
        if (!error_) {
            skip_spaces();
            if (pos_ != text_.size()) error_ = true;  // text left over
        }
        // The depth flag goes out with the error so that cell_value knows not to keep this
        // failure.
        if (error_) return {0, true, depth_limited_};
        return {value, false, false};
    }

private:
    // The end of the text reads as '\0', which matches no operator or bracket, so the loops stop
    // there without a check of their own.
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    void skip_spaces() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    // Returns 0 so that a step can set the flag and leave in one statement; the number is never
    // used as a result.
    double fail() {
        error_ = true;
        return 0;
    }
    // Turns a failed cell into a failure of this formula and remembers whether the depth limit or
    // a cycle was behind it.
    double take(const FormulaEvaluator::Outcome& outcome) {
        if (!outcome.error) return outcome.value;
        if (outcome.depth_limited) depth_limited_ = true;
        return fail();
    }

    // Sums of terms, taken from left to right: 10-4-3 is 3. As term() consumes products first,
    // 2+3*4 adds 2 and 12.
    double expression() {
        double value = term();
        while (!error_) {
            skip_spaces();
            const char op = peek();
            if (op != '+' && op != '-') break;
            ++pos_;
            const double right = term();
            value = op == '+' ? value + right : value - right;
        }
        return error_ ? 0 : value;
    }

    // Products of factors, also from left to right: 12/2/3 is 2.
    double term() {
        double value = factor();
        while (!error_) {
            skip_spaces();
            const char op = peek();
            if (op != '*' && op != '/') break;
            ++pos_;
            const double right = factor();
            if (error_) break;
            // Division by zero is a failure here, so no infinity from it reaches the result.
            if (op == '/' && right == 0) return fail();
            value = op == '*' ? value * right : value / right;
        }
        return error_ ? 0 : value;
    }

    // Signs in a loop: "--2" is 2, "2*-3" is -6.
    double factor() {
        bool negate = false;
        for (;;) {
            skip_spaces();
            if (peek() == '-') negate = !negate;
            else if (peek() != '+') break;
            ++pos_;
        }
        const double value = primary();
        return negate ? -value : value;
    }

    double primary() {
        const char c = peek();
        if (c == '(') {
            // Counts the brackets open at this moment, since each closing one is subtracted again:
            // (1)+(2) never goes above 1, while the 33rd nested one fails. The brackets of a
            // function are not counted, as only references may stand inside them.
            if (++parentheses_ > kMaxParentheses) return fail();
            ++pos_;
            const double value = expression();
            if (error_) return 0;
            skip_spaces();
            if (peek() != ')') return fail();
            ++pos_;
            --parentheses_;
            return value;
        }
        if (is_letter(c)) {
            const size_t start = pos_;
            std::string name;
            // Up to nine letters are kept, so a longer name cannot be cut down to one that
            // matches.
            for (; is_letter(peek()); ++pos_)
                if (name.size() <= 8) name += upper(peek());  // no function name is longer
            skip_spaces();
            if (peek() == '(') {
                ++pos_;
                return range_call(name);
            }
            // Without a bracket the letters were a column, so they are read again from the start.
            // The spaces skipped above do not count either: "A 1" is no reference.
            pos_ = start;
            int32_t row = 0, col = 0;
            if (!reference(&row, &col)) return fail();
            return take(evaluator_.cell_value(row, col, depth_));
        }
        const kstv::platform::CNumber number = kstv::platform::read_c_number(std::string_view(text_).substr(pos_));
        // A length of 0 means that no number starts here, so a missing or unknown operand fails.
        if (number.length == 0) return fail();
        pos_ += number.length;
        return number.value;
    }

    // Letters then digits, both required; on failure the position stays.
    bool reference(int32_t* row, int32_t* col) {
        size_t p = pos_;
        int64_t column = 0, line = 0;
        bool saturated = false;
        const auto add = [&](int64_t& n, int64_t base, int64_t digit) {
            n = n * base + digit;
            if (n > kReferenceCap) {
                n = kReferenceCap;
                saturated = true;
            }
        };
        for (; p < text_.size() && is_letter(text_[p]); ++p) add(column, 26, upper(text_[p]) - 'A' + 1);
        if (p == pos_) return false;
        const size_t digits = p;
        for (; p < text_.size() && is_formula_digit(text_[p]); ++p) add(line, 10, text_[p] - '0');
        // Row 0 passes this test: "A0" yields row -1, which the bounds checks of the callers
        // reject.
        if (p == digits || saturated) return false;
        pos_ = p;
        *row = static_cast<int32_t>(line - 1);
        *col = static_cast<int32_t>(column - 1);
        return true;
    }

    double range_call(const std::string& name) {
        int32_t r1 = 0, c1 = 0;
        if (!reference(&r1, &c1)) return fail();
        // A single reference is a range of one cell, so SUM(A1) takes the same path as SUM(A1:B3).
        int32_t r2 = r1, c2 = c1;
        skip_spaces();
        if (peek() == ':') {
            ++pos_;
            skip_spaces();
            if (!reference(&r2, &c2)) return fail();
        }
        skip_spaces();
        if (peek() != ')') return fail();
        ++pos_;
        const RangeFunction function = range_function(name);
        if (function == RangeFunction::none) return fail();
        // The corners may come in either order: B3:A1 covers the same cells as A1:B3.
        if (r2 < r1) std::swap(r1, r2);
        if (c2 < c1) std::swap(c1, c2);
        const records::Table& table = evaluator_.table();
        // A corner outside the table fails the whole formula; its cells need not be visited.
        if (r1 < 0 || c1 < 0 || r2 >= table.rows || c2 >= table.cols) return fail();
        double sum = 0, low = 0, high = 0;
        int64_t count = 0;
        for (int32_t r = r1; r <= r2; ++r)
            for (int32_t c = c1; c <= c2; ++c) {
                // One failing cell fails the whole range, whichever function was asked for.
                const double v = take(evaluator_.cell_value(r, c, depth_));
                if (error_) return 0;
                sum += v;
                // The first cell sets both limits, so the starting zeros never take part in MIN or
                // MAX.
                if (count == 0 || v < low) low = v;
                if (count == 0 || v > high) high = v;
                ++count;
            }
        switch (function) {
        case RangeFunction::sum: return sum;
        // The count is at least 1 here, because the ordered corners passed the bounds check. It
        // includes every cell visited, whatever it holds: for A1:B3 it is 6.
        case RangeFunction::average: return sum / static_cast<double>(count);
        case RangeFunction::min: return low;
        case RangeFunction::max: return high;
        case RangeFunction::count: return static_cast<double>(count);
        case RangeFunction::none: break;
        }
        return fail();
    }

    FormulaEvaluator& evaluator_;
    const std::string& text_;
    int32_t depth_;
    size_t pos_;
    bool error_ = false;
    bool depth_limited_ = false;
    int32_t parentheses_ = 0;
};

}  // namespace

std::string format_formula_value(double value) {
    // The limit also keeps the cast within the range of long long; infinities and NaN fail the
    // test and go to format_g6.
    if (value == std::floor(value) && std::fabs(value) < 1e15) return std::to_string(static_cast<long long>(value));
    return format_g6(value);
}

FormulaEvaluator::FormulaEvaluator(const records::Table& table, bool memoise) : table_(table), memoise_(memoise) {}

std::string FormulaEvaluator::evaluate(const std::string& formula, int32_t depth) {
    const Outcome outcome = run(formula, depth);
    return outcome.error ? "#ERR" : format_formula_value(outcome.value);
}

FormulaEvaluator::Outcome FormulaEvaluator::run(const std::string& formula, int32_t depth) {
    // Depth 32 still runs and 33 fails, so a formula started at depth 0 can reach through 32
    // levels of referenced cells.
    if (depth > kMaxFormulaDepth) return {0, true, true};
    return Parser(*this, formula, depth).run();
}

// Gives the value of one cell to a formula running at `depth`. Cells without a formula are read as
// numbers directly; formula cells go through the kept results, the cycle mark and then run, in
// that order.
FormulaEvaluator::Outcome FormulaEvaluator::cell_value(int32_t row, int32_t col, int32_t depth) {
    if (row < 0 || col < 0 || row >= table_.rows || col >= table_.cols) return {0, true, false};
    const size_t cell = table_.index(row, col);
    if (cell >= table_.cells.size()) return {};  // a table short of texts reads as empty
    const std::string& formula = table_.formula_at(row, col);
    if (formula.empty()) {
        const std::string& text = table_.cells[cell];
        // The length of the number is not checked, so text that holds none is no error here,
        // unlike an operand in primary().
        return {kstv::platform::read_c_number(text).value, false, false};
    }
    const int32_t nested = depth + 1;
    if (nested > kMaxFormulaDepth) return {0, true, true};
    if (memoise_) {
        // This lookup must come before running_ is touched, because the first call of kept() is
        // what sizes that vector.
        if (const Kept& hit = kept(cell, nested); hit.kept) return hit.outcome;
        if (running_[cell] != 0) return {0, true, true};  // a cycle
        running_[cell] = 1;
    }
    ++evaluations_;
    Outcome outcome = run(formula, nested);
    // A nested result carries only what its display text carries; an integral value below 1e15
    // reads back as itself.
    if (!outcome.error && !(outcome.value == std::floor(outcome.value) && std::fabs(outcome.value) < 1e15))
        outcome.value = kstv::platform::read_c_number(format_formula_value(outcome.value)).value;
    if (memoise_) {
        // The mark covers only the time the cell is being evaluated, so two references to it side
        // by side, as in A1+A1, are no cycle.
        running_[cell] = 0;
        // The slot is looked up again because the nested run may have enlarged kept_ and moved its
        // elements. A depth or cycle failure is left out, since it can depend on which cells were
        // running at the time.
        if (!outcome.depth_limited) kept(cell, nested) = {outcome, true};
    }
    return outcome;
}

// Finds the place for one cell at one depth, adding a row of 33 entries when the cell is first
// reached, so cells never referenced as formulas cost only their slot number. The third cell
// reached has slot 2, and its entry for depth 5 is 2*33+5 = 71. The reference holds only until a
// later call adds a row.
FormulaEvaluator::Kept& FormulaEvaluator::kept(size_t cell, int32_t depth) {
    if (slots_.empty()) {
        slots_.assign(table_.cells.size(), -1);
        running_.assign(table_.cells.size(), 0);
    }
    int32_t& slot = slots_[cell];
    if (slot < 0) {
        slot = static_cast<int32_t>(kept_.size() / kDepths);
        kept_.resize(kept_.size() + kDepths);
    }
    return kept_[static_cast<size_t>(slot) * kDepths + static_cast<size_t>(depth)];
}

}  // namespace tables

// A new evaluator for each call means that no kept result outlives a change to the table.
std::string TextEditor::eval_table_formula(const Table& table, const std::string& formula, int32_t depth) const {
    return tables::FormulaEvaluator(table).evaluate(formula, depth);
}

}  // namespace kestova::writer
