// Running compiled programs: shared by run_compiled and the replay of recalculation plans,
// which inlines it. Include after sheet.hpp.
#pragma once

#include <cmath>

#include "sheet.hpp"

namespace kestova::compute::internal {

// Operand stack of a program; deeper programs are not compiled.
constexpr uint32_t kMaxProgramStack = 32;

// The number a cell shows to formulas, when it is a number or empty; false otherwise.
inline bool cell_number(const Cell* c, double& out) {
    if (!c) {
        out = 0.0;
        return true;
    }
    if (c->has_error) return false;
    if (c->is_spill_member) {
        if (c->spill_is_text) return false;
        out = c->number;
        return true;
    }
    switch (c->kind) {
        case 0:
            out = 0.0;
            return true;
        case 1:
            out = c->number;
            return true;
        case 3:
            if (c->result_is_text || c->result_is_bool) return false;
            out = c->number;
            return true;
        default:
            return false;
    }
}

// r = a op b for the four binary operators; false for a division by zero (left to the
// general evaluator).
inline bool apply_binary(CompiledFormula::Op op, double a, double b, double& r) {
    switch (op) {
        case CompiledFormula::Op::Add:
            r = a + b;
            return true;
        case CompiledFormula::Op::Subtract:
            r = a - b;
            return true;
        case CompiledFormula::Op::Multiply:
            r = a * b;
            return true;
        default:
            if (b == 0.0) return false;
            r = a / b;
            return true;
    }
}

// The postfix machine over either kind of step: both carry `op`, `number` and `cell`.
template <typename StepT>
inline bool run_program(const StepT* steps, size_t count, double& out) {
    double stack[kMaxProgramStack];
    uint32_t top = 0;
    for (size_t i = 0; i < count; ++i) {
        const StepT& step = steps[i];
        switch (step.op) {
            case CompiledFormula::Op::Number:
                stack[top++] = step.number;
                break;
            case CompiledFormula::Op::CellRef:
                if (!cell_number(step.cell, stack[top])) return false;
                ++top;
                break;
            case CompiledFormula::Op::Negate:
                stack[top - 1] = -stack[top - 1];
                break;
            default:  // a binary operator
                --top;
                if (!apply_binary(step.op, stack[top - 1], stack[top], stack[top - 1])) return false;
                break;
        }
    }
    if (top != 1 || !std::isfinite(stack[0])) return false;
    out = stack[0];
    return true;
}

// Runs resolved steps with the same answers as run_compiled.
inline bool run_plan_steps(const PlanStep* steps, size_t count, double& out) { return run_program(steps, count, out); }

}  // namespace kestova::compute::internal
