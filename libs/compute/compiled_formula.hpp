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
    // Sixteen bytes: a reference keeps its column and row beside the operator, and its cell in
    // the place a number takes.
    struct Step {
        Op op = Op::Number;
        uint16_t col = 0;  // CellRef: the cell read
        uint32_t row = 0;
        union {
            double number;  // Number
            // CellRef: the cell found for the key while the sheet's cell map had the generation
            // `generation` (null: look it up). Cells are only created while a map lives, so a
            // found cell stays valid for that generation.
            const Cell* cell;
        };
        Step() : number(0.0) {}
        int64_t key() const { return static_cast<int64_t>((static_cast<uint64_t>(col) << 32) | row); }
        // False (the step unchanged) for a cell beyond what the step holds.
        bool set_key(int32_t c, int32_t r) {
            if (c < 0 || c > UINT16_MAX || r < 0) return false;
            col = static_cast<uint16_t>(c);
            row = static_cast<uint32_t>(r);
            return true;
        }
    };
    static_assert(sizeof(Step) == 16);

    CompiledFormula() noexcept : heap_(nullptr) {}
    CompiledFormula(const CompiledFormula& other);
    CompiledFormula& operator=(const CompiledFormula& other);
    CompiledFormula(CompiledFormula&& other) noexcept;
    CompiledFormula& operator=(CompiledFormula&& other) noexcept;
    ~CompiledFormula() { release(); }

    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    Step* steps() { return count_ > kInline ? heap_ : inline_; }
    const Step* steps() const { return count_ > kInline ? heap_ : inline_; }
    void clear();
    // Appends a step; false (nothing appended) once the program holds kMaxSteps.
    bool push(const Step& step);
    static constexpr size_t kMaxSteps = UINT16_MAX;

    // The low half of the sheet's cells_generation the cell pointers in the steps were found
    // under. Every program is made again whenever its sheet's cell map is replaced, so a kept
    // one only ever meets the generation it was made under or the next.
    uint32_t generation = 0;
    uint16_t stack_depth = 0;  // the most operands the program holds at once (saturated)

private:
    // Short programs (a reference and a constant, two references) live inside the formula
    // state; longer ones on the heap, in room for a power of two of steps (at least 8).
    static constexpr uint32_t kInline = 3;
    static constexpr uint32_t kFirstHeap = 8;
    static uint32_t heap_capacity(uint32_t count) {
        uint32_t c = kFirstHeap;
        while (c < count) c *= 2;
        return c;
    }
    void release();
    uint16_t count_ = 0;
    union {
        Step inline_[kInline];
        Step* heap_;  // while count_ > kInline
    };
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
// The low half of a sheet's cells_generation, as programs keep it.
inline uint32_t generation_tag(uint64_t cells_generation) { return static_cast<uint32_t>(cells_generation); }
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
