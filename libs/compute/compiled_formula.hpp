// The compiled form of a plain arithmetic formula: numbers, references to single cells of the
// formula's own sheet, + - * /, unary signs and parentheses, kept as a postfix program with the
// cell each reference reads. Re-evaluating it reads the cells directly instead of running the
// general evaluator over the tokens; it gives up (and the general evaluator runs) whenever the
// answer would be anything but a finite number computed from numbers, so both give the same
// result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tokens.hpp"

namespace kestova::compute::internal {

struct Cell;
struct Sheet;

class CompiledFormula {
public:
    enum class Op : uint8_t { Number, CellRef, Add, Subtract, Multiply, Divide, Negate };
    struct Step {
        Op op = Op::Number;
        union {
            double number;  // Number
            int64_t key;    // CellRef: the cell key read
        };
        // CellRef: the cell found for `key` while the sheet's cell map had the generation
        // `generation` (null: look it up). Cells are only created while a map lives, so a found
        // cell stays valid for that generation.
        const Cell* cell = nullptr;
        Step() : number(0.0) {}
    };

    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    Step* steps() { return heap_.empty() ? inline_ : heap_.data(); }
    const Step* steps() const { return heap_.empty() ? inline_ : heap_.data(); }
    void clear();
    void push(const Step& step);

    uint32_t stack_depth = 0;  // the most operands the program holds at once
    uint64_t generation = 0;   // of the cell pointers kept in the steps

private:
    // Short programs (a reference and a constant, two references) live inside the formula
    // state, right after what is read before them.
    static constexpr size_t kInline = 3;
    uint32_t count_ = 0;
    std::vector<Step> heap_;  // the steps once there are more than kInline
    Step inline_[kInline];
};

// A step whose cell is resolved (null: the cell does not exist and reads as empty), as a
// recalculation plan keeps it.
struct PlanStep {
    CompiledFormula::Op op = CompiledFormula::Op::Number;
    union {
        double number;
        const Cell* cell;
    };
    PlanStep() : number(0.0) {}
};

// Compiles tokens (ending with an End token) when the whole formula is of the plain kind above;
// false (and `out` unspecified) for anything else.
bool compile_formula(const TokenVector& tokens, CompiledFormula& out);
// The same straight from a formula's text (without its "="), with no lexing: the program
// compile_formula makes of the text's tokens. False (`out` empty) for a text that is not plain, or
// whose reading it leaves to the lexer; compile_formula over the tokens then decides.
bool compile_formula_text(std::string_view text, CompiledFormula& out);

// Runs the program over the cells of `sheet` (its own sheet; the caller holds its mutex). False
// when an operand is not a number or an empty cell, a divisor is zero or the result is not
// finite: the general evaluator then decides.
bool run_compiled(const Sheet& sheet, CompiledFormula& formula, double& out);

// True when the program reads a cell some spill of the sheet covers (as a member).
bool reads_spilled_cell(const Sheet& sheet, const CompiledFormula& formula);

// Copies the program with the cells run_compiled last found; call right after run_compiled ran it,
// while the sheet's cells are the same.
void append_plan_steps(const CompiledFormula& formula, std::vector<PlanStep>& out);

}  // namespace kestova::compute::internal
