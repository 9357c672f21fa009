// Compiling plain arithmetic formulas to postfix programs and running them over a sheet.
#include "compiled_formula.hpp"

#include <cmath>

#include "engine.hpp"
#include "compiled_program.hpp"
#include "sheet.hpp"

namespace kestova::compute::internal {

namespace {

// Nesting (parentheses and unary signs) above this is left to the general evaluator, which
// keeps its own depth limit well above it.
constexpr int32_t kMaxNesting = 32;

// Follows the precedence levels of the evaluating parser; any token outside the plain kind
// (comparison, "&", "^", "%", names, ranges, other sheets, strings, arrays) ends compilation.
class Compiler {
public:
    Compiler(const TokenVector& tokens, CompiledFormula& out) : tokens_(tokens), out_(out) {}

    bool run() {
        out_.clear();
        if (!additive()) return false;
        return cur().kind == TokKind::End && out_.stack_depth <= kMaxProgramStack;
    }

private:
    const TokenVector& tokens_;
    CompiledFormula& out_;
    size_t pos_ = 0;
    int32_t nesting_ = 0;
    uint32_t stack_ = 0;

    const Tok& cur() const {
        static const Tok end;
        return pos_ < tokens_.size() ? tokens_[pos_] : end;
    }
    const Tok& next() const {
        static const Tok end;
        return pos_ + 1 < tokens_.size() ? tokens_[pos_ + 1] : end;
    }
    bool at_op(char op) const {
        const Tok& t = cur();
        return t.kind == TokKind::Op && t.text.size() == 1 && t.text[0] == op;
    }
    void emit(CompiledFormula::Op op) {
        CompiledFormula::Step step;
        step.op = op;
        out_.push(step);
        if (op == CompiledFormula::Op::Negate) return;
        --stack_;  // binary: two operands in, one out
    }
    void push_operand(const CompiledFormula::Step& step) {
        out_.push(step);
        if (++stack_ > out_.stack_depth) out_.stack_depth = stack_;
    }

    bool additive() {
        if (!multiplicative()) return false;
        while (at_op('+') || at_op('-')) {
            const char op = cur().text[0];
            ++pos_;
            if (!multiplicative()) return false;
            emit(op == '+' ? CompiledFormula::Op::Add : CompiledFormula::Op::Subtract);
        }
        return true;
    }

    bool multiplicative() {
        if (!power()) return false;
        while (at_op('*') || at_op('/')) {
            const char op = cur().text[0];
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
        const Tok& t = cur();
        switch (t.kind) {
            case TokKind::Op:
                if (t.text == "-") {
                    ++pos_;
                    if (!primary()) return false;
                    emit(CompiledFormula::Op::Negate);
                    return true;
                }
                if (t.text == "+") {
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
                if (!t.sheet.empty() || next().kind == TokKind::Colon) return false;
                int32_t col = 0, row = 0;
                if (!parse_cell_ref(t.text, col, row)) return false;
                CompiledFormula::Step step;
                step.op = CompiledFormula::Op::CellRef;
                step.key = cell_key(col, row);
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

}  // namespace

void CompiledFormula::clear() {
    count_ = 0;
    heap_ = {};
    stack_depth = 0;
    generation = 0;
}

void CompiledFormula::push(const Step& step) {
    if (heap_.empty() && count_ < kInline) {
        inline_[count_++] = step;
        return;
    }
    if (heap_.empty()) heap_.assign(inline_, inline_ + count_);
    heap_.push_back(step);
    ++count_;
}

bool compile_formula(const TokenVector& tokens, CompiledFormula& out) {
    Compiler compiler(tokens, out);
    if (compiler.run()) return true;
    out.clear();
    return false;
}

bool reads_spilled_cell(const Sheet& sheet, const CompiledFormula& formula) {
    if (sheet.spills.empty()) return false;
    const CompiledFormula::Step* const steps = formula.steps();
    for (size_t i = 0; i < formula.size(); ++i)
        if (steps[i].op == CompiledFormula::Op::CellRef &&
            sheet.spills.member_at(key_col(steps[i].key), key_row(steps[i].key)))
            return true;
    return false;
}

bool run_compiled(const Sheet& sheet, CompiledFormula& formula, double& out) {
    // A spilled element has no cell to point at: the general evaluator reads it.
    if (reads_spilled_cell(sheet, formula)) return false;
    CompiledFormula::Step* const steps = formula.steps();
    const size_t count = formula.size();
    if (formula.generation != sheet.cells_generation) {
        for (size_t i = 0; i < count; ++i) steps[i].cell = nullptr;
        formula.generation = sheet.cells_generation;
    }
    for (size_t i = 0; i < count; ++i) {
        CompiledFormula::Step& step = steps[i];
        if (step.op != CompiledFormula::Op::CellRef || step.cell) continue;
        auto it = sheet.cells.find(step.key);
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
