// Compiling plain arithmetic formulas to postfix programs and running them over a sheet.
#include "compiled_formula.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>

#include "engine.hpp"
#include "compiled_program.hpp"
#include "fast_thread_local.hpp"
#include "sheet.hpp"

namespace kestova::compute::internal {

namespace {

// Nesting (parentheses and unary signs) above this is left to the general evaluator, which
// keeps its own depth limit well above it.
constexpr int32_t kMaxNesting = 32;

// What the compiler reads of a token: its kind, an operator's character, a number, and for a
// reference whether it names one cell of the formula's own sheet.
struct PlainTok {
    TokKind kind = TokKind::End;
    char op = 0;        // Op: its character (0 for the two-character comparisons)
    bool cell = false;  // Ref: no sheet name and valid coordinates (col, row)
    int32_t col = 0, row = 0;
    double number = 0.0;
};

// Follows the precedence levels of the evaluating parser; any token outside the plain kind
// (comparison, "&", "^", "%", names, ranges, other sheets, strings, arrays) ends compilation.
class Compiler {
public:
    Compiler(const std::vector<PlainTok>& tokens, CompiledFormula& out) : tokens_(tokens), out_(out) {}

    bool run() {
        out_.clear();
        if (!additive()) return false;
        return !full_ && cur().kind == TokKind::End && out_.stack_depth <= kMaxProgramStack;
    }

private:
    const std::vector<PlainTok>& tokens_;
    CompiledFormula& out_;
    size_t pos_ = 0;
    int32_t nesting_ = 0;
    uint32_t stack_ = 0;
    bool full_ = false;  // a step did not fit: not compiled

    const PlainTok& at(size_t k) const {
        static const PlainTok end;
        return k < tokens_.size() ? tokens_[k] : end;
    }
    const PlainTok& cur() const { return at(pos_); }
    const PlainTok& next() const { return at(pos_ + 1); }
    bool at_op(char op) const {
        const PlainTok& t = cur();
        return t.kind == TokKind::Op && t.op == op;
    }
    void emit(CompiledFormula::Op op) {
        CompiledFormula::Step step;
        step.op = op;
        if (!out_.push(step)) full_ = true;
        if (op == CompiledFormula::Op::Negate) return;
        --stack_;  // binary: two operands in, one out
    }
    void push_operand(const CompiledFormula::Step& step) {
        if (!out_.push(step)) full_ = true;
        if (++stack_ > out_.stack_depth) out_.stack_depth = static_cast<uint16_t>(std::min<uint32_t>(stack_, UINT16_MAX));
    }

    bool additive() {
        if (!multiplicative()) return false;
        while (at_op('+') || at_op('-')) {
            const char op = cur().op;
            ++pos_;
            if (!multiplicative()) return false;
            emit(op == '+' ? CompiledFormula::Op::Add : CompiledFormula::Op::Subtract);
        }
        return true;
    }

    bool multiplicative() {
        if (!power()) return false;
        while (at_op('*') || at_op('/')) {
            const char op = cur().op;
            ++pos_;
            if (!power()) return false;
            emit(op == '*' ? CompiledFormula::Op::Multiply : CompiledFormula::Op::Divide);
        }
        return true;
    }

    // The power level without "^" and "%": a primary they do not follow.
    bool power() {
        if (!primary()) return false;
        return !at_op('^') && !at_op('%');
    }

    bool primary() {
        if (++nesting_ > kMaxNesting) return false;
        const bool ok = primary_inner();
        --nesting_;
        return ok;
    }

    bool primary_inner() {
        const PlainTok& t = cur();
        switch (t.kind) {
            case TokKind::Op:
                if (t.op == '-') {
                    ++pos_;
                    if (!primary()) return false;
                    emit(CompiledFormula::Op::Negate);
                    return true;
                }
                if (t.op == '+') {
                    ++pos_;
                    return primary();
                }
                return false;
            case TokKind::Number: {
                CompiledFormula::Step step;
                step.op = CompiledFormula::Op::Number;
                step.number = t.number;
                ++pos_;
                push_operand(step);
                return true;
            }
            case TokKind::Ref: {
                if (!t.cell || next().kind == TokKind::Colon) return false;
                CompiledFormula::Step step;
                step.op = CompiledFormula::Op::CellRef;
                if (!step.set_key(t.col, t.row)) return false;
                ++pos_;
                push_operand(step);
                return true;
            }
            case TokKind::LParen: {
                ++pos_;
                if (++nesting_ > kMaxNesting) return false;
                const bool ok = additive();
                --nesting_;
                if (!ok || cur().kind != TokKind::RParen) return false;
                ++pos_;
                // "(...)(" would call a lambda: not plain.
                return cur().kind != TokKind::LParen;
            }
            default:
                return false;
        }
    }
};

// The compiler's reading of the lexer's tokens.
void plain_tokens_of(const TokenVector& tokens, std::vector<PlainTok>& out) {
    out.clear();
    for (const Tok& t : tokens) {
        PlainTok p;
        p.kind = t.kind;
        p.number = t.number;
        if (t.kind == TokKind::Op && t.text.size() == 1) p.op = t.text[0];
        if (t.kind == TokKind::Ref) p.cell = t.sheet.empty() && parse_cell_ref(t.text, p.col, p.row);
        out.push_back(p);
    }
}

// Reads a formula text into the tokens the lexer would give it, for texts made only of numbers,
// cell references, + - * /, parentheses and blanks; false for anything else, and for whatever
// the lexer reads as a name, a sheet or a call, or refuses, so that the lexer decides those.
class PlainScanner {
public:
    PlainScanner(std::string_view text, std::vector<PlainTok>& out) : s_(text), out_(out) {}

    bool run() {
        out_.clear();
        while (i_ < s_.size()) {
            const unsigned char c = at(i_);
            if (is_ascii_space(c)) {
                ++i_;
            } else if (is_ascii_digit(c) || c == '.') {
                if (!number()) return false;
            } else if (is_ascii_alpha(c)) {
                if (!word()) return false;
            } else if (c == '$') {
                if (!anchored_ref()) return false;
            } else if (c == '+' || c == '-' || c == '*' || c == '/') {
                PlainTok t;
                t.kind = TokKind::Op;
                t.op = static_cast<char>(c);
                out_.push_back(t);
                ++i_;
            } else if (c == '(' || c == ')') {
                PlainTok t;
                t.kind = c == '(' ? TokKind::LParen : TokKind::RParen;
                out_.push_back(t);
                ++i_;
            } else {
                return false;
            }
        }
        out_.push_back(PlainTok());
        return true;
    }

private:
    unsigned char at(size_t k) const { return k < s_.size() ? static_cast<unsigned char>(s_[k]) : 0; }

    // The lexer's number lexeme.
    bool number() {
        const size_t start = i_;
        i_ = number_lexeme_end(s_, i_);
        PlainTok t;
        t.kind = TokKind::Number;
        if (i_ - start <= 15 && integer_digits(start, i_, t.number)) {
            out_.push_back(t);
            return true;
        }
        const char* last = s_.data() + i_;
        const auto [ptr, ec] = std::from_chars(s_.data() + start, last, t.number);
        if (ec != std::errc() || ptr != last) return false;  // the lexer refuses it or splits it
        out_.push_back(t);
        return true;
    }

    // Up to 15 digits and nothing else: exact in a double, so read without the general parse.
    bool integer_digits(size_t from, size_t to, double& out) const {
        uint64_t v = 0;
        for (size_t k = from; k < to; ++k) {
            if (!is_ascii_digit(at(k))) return false;
            v = v * 10 + static_cast<uint64_t>(at(k) - '0');
        }
        out = static_cast<double>(v);
        return true;
    }

    // A run of letters and digits: a cell reference unless a name character, a sheet's "!", a
    // table's "[", a call's "(" or a "$" (A$1) follows.
    bool word() {
        size_t end = i_;
        while (is_ascii_alpha(at(end)) || is_ascii_digit(at(end))) ++end;
        const unsigned char after = at(end);
        if (after == '$') return anchored_ref();
        if (after == '_' || after == '.' || after == '\\' || after >= 0x80 || after == '!' || after == '[') return false;
        PlainTok t;
        t.kind = TokKind::Ref;
        if (!parse_cell_ref(s_.substr(i_, end - i_), t.col, t.row)) return false;
        size_t k = end;
        while (at(k) == ' ' || at(k) == '\t') ++k;
        if (at(k) == '(') return false;
        t.cell = true;
        out_.push_back(t);
        i_ = end;
        return true;
    }

    // [$]letters[$]digits, as the lexer reads a reference with an anchor.
    bool anchored_ref() {
        size_t k = i_;
        if (at(k) == '$') ++k;
        const size_t letters = k;
        while (is_ascii_alpha(at(k))) ++k;
        const size_t letters_end = k;
        if (at(k) == '$') ++k;
        const size_t digits = k;
        while (is_ascii_digit(at(k))) ++k;
        if (letters_end == letters || k == digits) return false;
        // The reference without its anchors; one too long for the buffer is left to the lexer.
        char text[32];
        const size_t letter_count = letters_end - letters, digit_count = k - digits;
        if (letter_count + digit_count > sizeof text) return false;
        std::memcpy(text, s_.data() + letters, letter_count);
        std::memcpy(text + letter_count, s_.data() + digits, digit_count);
        PlainTok t;
        t.kind = TokKind::Ref;
        if (!parse_cell_ref(std::string_view(text, letter_count + digit_count), t.col, t.row)) return false;
        t.cell = true;
        out_.push_back(t);
        i_ = k;
        return true;
    }

    std::string_view s_;
    size_t i_ = 0;
    std::vector<PlainTok>& out_;
};

KSTV_FAST_THREAD_LOCAL std::vector<PlainTok> plain_scratch;

}  // namespace

CompiledFormula::CompiledFormula(const CompiledFormula& other) : heap_(nullptr) { *this = other; }

CompiledFormula& CompiledFormula::operator=(const CompiledFormula& other) {
    if (this == &other) return *this;
    clear();
    for (size_t i = 0; i < other.size(); ++i) push(other.steps()[i]);
    stack_depth = other.stack_depth;
    generation = other.generation;
    return *this;
}

CompiledFormula::CompiledFormula(CompiledFormula&& other) noexcept : heap_(nullptr) { *this = std::move(other); }

CompiledFormula& CompiledFormula::operator=(CompiledFormula&& other) noexcept {
    if (this == &other) return *this;
    release();
    count_ = other.count_;
    if (count_ > kInline) heap_ = other.heap_;
    else std::copy(other.inline_, other.inline_ + count_, inline_);
    stack_depth = other.stack_depth;
    generation = other.generation;
    other.count_ = 0;
    other.stack_depth = 0;
    other.generation = 0;
    return *this;
}

void CompiledFormula::release() {
    if (count_ > kInline) delete[] heap_;
    count_ = 0;
}

void CompiledFormula::clear() {
    release();
    stack_depth = 0;
    generation = 0;
}

bool CompiledFormula::push(const Step& step) {
    if (count_ >= kMaxSteps) return false;
    if (count_ < kInline) {
        inline_[count_++] = step;
        return true;
    }
    if (count_ == kInline || count_ == heap_capacity(count_)) {
        Step* block = new Step[count_ == kInline ? kFirstHeap : count_ * 2];
        const Step* from = steps();
        std::copy(from, from + count_, block);
        if (count_ > kInline) delete[] heap_;
        heap_ = block;
    }
    heap_[count_++] = step;
    return true;
}

bool compile_formula(const TokenVector& tokens, CompiledFormula& out) {
    plain_tokens_of(tokens, plain_scratch);
    Compiler compiler(plain_scratch, out);
    if (compiler.run()) return true;
    out.clear();
    return false;
}

bool compile_formula_text(std::string_view text, CompiledFormula& out) {
    out.clear();
    if (!PlainScanner(text, plain_scratch).run()) return false;
    Compiler compiler(plain_scratch, out);
    if (compiler.run()) return true;
    out.clear();
    return false;
}

bool reads_spilled_cell(const Sheet& sheet, const CompiledFormula& formula) {
    if (sheet.spills.empty()) return false;
    const CompiledFormula::Step* const steps = formula.steps();
    for (size_t i = 0; i < formula.size(); ++i)
        if (steps[i].op == CompiledFormula::Op::CellRef &&
            sheet.spills.member_at(steps[i].col, static_cast<int32_t>(steps[i].row)))
            return true;
    return false;
}

bool run_compiled(const Sheet& sheet, CompiledFormula& formula, double& out) {
    // A spilled element has no cell to point at: the general evaluator reads it.
    if (reads_spilled_cell(sheet, formula)) return false;
    CompiledFormula::Step* const steps = formula.steps();
    const size_t count = formula.size();
    if (formula.generation != generation_tag(sheet.cells_generation)) {
        for (size_t i = 0; i < count; ++i)
            if (steps[i].op == CompiledFormula::Op::CellRef) steps[i].cell = nullptr;
        formula.generation = generation_tag(sheet.cells_generation);
    }
    for (size_t i = 0; i < count; ++i) {
        CompiledFormula::Step& step = steps[i];
        if (step.op != CompiledFormula::Op::CellRef || step.cell) continue;
        auto it = sheet.cells.find(step.key());
        if (it != sheet.cells.end()) step.cell = &it->second;
    }
    return run_program(steps, count, out);
}

void append_plan_steps(const CompiledFormula& formula, std::vector<PlanStep>& out) {
    const CompiledFormula::Step* const steps = formula.steps();
    for (size_t i = 0; i < formula.size(); ++i) {
        PlanStep step;
        step.op = steps[i].op;
        if (step.op == CompiledFormula::Op::CellRef) step.cell = steps[i].cell;
        else step.number = steps[i].number;
        out.push_back(step);
    }
}

}  // namespace kestova::compute::internal
