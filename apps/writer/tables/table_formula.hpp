// Cell formulas of the word processor's tables: a small evaluator of its own (not the formula
// engine) over one table's cells, with A1 references, ranges inside SUM, AVERAGE (AVG), MIN, MAX
// and COUNT, the four arithmetic operators, parentheses and signs. The result is display text:
// integral values below 1e15 as integers, every other value with "%.6g", and "#ERR" for every
// failure. A referenced formula is evaluated one level deeper and passes on only its display
// text (=A1*3 over =1/3 is 0.999999); a chain deeper than 32 levels fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor_records.hpp"

namespace kestova::writer::tables {

inline constexpr int32_t kMaxFormulaDepth = 32;
// Parentheses nested deeper than this in one formula fail, which bounds the stack: signs are
// read in a loop and every level of cells costs one frame chain of bounded length.
inline constexpr int32_t kMaxParentheses = 32;

// The display text of a value.
std::string format_formula_value(double value);

// Evaluates formulas over one table, which must not change while the object lives. A formula
// cell's result depends only on the depth it is reached at, so results are kept per (cell,
// depth), except failures caused by the depth limit; a cell reached again while its own
// evaluation runs is a cycle and fails at once, as the depth limit would make it. With
// `memoise` false every reference is evaluated afresh (the plain recursive definition).
class FormulaEvaluator {
public:
    explicit FormulaEvaluator(const records::Table& table, bool memoise = true);

    // "#ERR" or the display text of the formula (a leading "=" is optional).
    std::string evaluate(const std::string& formula, int32_t depth = 0);

    const records::Table& table() const { return table_; }

    // How many times a referenced cell's formula was evaluated (cache hits not counted).
    int64_t formula_cell_evaluations() const { return evaluations_; }

    struct Outcome {
        double value = 0;
        bool error = false;
        bool depth_limited = false;  // the failure came from the depth limit or a cycle
    };
    Outcome run(const std::string& formula, int32_t depth);
    Outcome cell_value(int32_t row, int32_t col, int32_t depth);

private:
    struct Kept {
        Outcome outcome;
        bool kept = false;
    };
    static constexpr size_t kDepths = kMaxFormulaDepth + 1;
    Kept& kept(size_t cell, int32_t depth);

    const records::Table& table_;
    bool memoise_;
    std::vector<int32_t> slots_;  // per cell: its row of kDepths in kept_, -1 before it is reached
    std::vector<Kept> kept_;
    std::vector<uint8_t> running_;
    int64_t evaluations_ = 0;
};

}  // namespace kestova::writer::tables
