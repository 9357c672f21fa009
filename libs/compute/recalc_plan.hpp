// The evaluation order of one cell's downstream closure, kept so that editing the same cell
// again replays it instead of walking the dependency graph. A plan holds while the sheet's
// graph (its edges and its set of cells) and its formulas stay as they were when it was made;
// the one formula it may see change is its start's, which a replay always evaluates afresh.
// Plain arithmetic formulas are copied into the plan as resolved steps, so that a replay reads
// one stream of steps and the cells themselves.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "compiled_formula.hpp"
#include "dependent_list.hpp"

namespace kestova::compute::internal {

// A plan's node: its cell and how its formula runs. A formula of two operands and an operator
// (most of what a recalculation runs through) is kept in the node itself.
struct PlanNode {
    enum class Form : uint8_t { General, Binary, Steps };
    union Operand {
        double number;
        const Cell* cell;
        uint32_t first_step;  // Steps: where the node's steps start
    };
    Cell* cell = nullptr;
    Operand left{}, right{};  // Binary: the operands (Number or CellRef, as left_op and right_op say)
    Form form = Form::General;
    CompiledFormula::Op left_op = CompiledFormula::Op::Number;
    CompiledFormula::Op right_op = CompiledFormula::Op::Number;
    CompiledFormula::Op op = CompiledFormula::Op::Add;  // Binary: the operator
    uint32_t step_count = 0;                             // Steps
};

struct RecalcPlan {
    int64_t start = 0;
    uint64_t graph_epoch = 0, program_epoch = 0;
    uint64_t last_used = 0;        // 0: an empty slot
    std::vector<PlanNode> order;   // in evaluation order
    std::vector<int64_t> keys;     // the nodes' keys, in the same order
    std::vector<PlanStep> steps;   // of the Steps nodes, back to back
    std::vector<Dependent> cycle;  // the nodes left on a cycle, given "#CYCLE!"
};

// The sheet's few most recently made plans. A walk is recorded as a plan only when its start
// was walked shortly before (an edit of the same cell again), so that edits of ever new cells
// pay nothing for it.
class RecalcPlans {
public:
    // Closures smaller than this are walked every time: their walk costs little.
    static constexpr size_t kMinNodes = 64;
    // The nodes all kept plans hold together at most (about 40 bytes each); a closure larger
    // than this is walked every time.
    static constexpr size_t kMaxTotalNodes = size_t{1} << 21;

    // The plan starting at `start` made under these epochs, or null.
    RecalcPlan* find(int64_t start, uint64_t graph_epoch, uint64_t program_epoch) {
        for (RecalcPlan& p : slots_)
            if (p.last_used && p.start == start && p.graph_epoch == graph_epoch &&
                p.program_epoch == program_epoch) {
                p.last_used = ++clock_;
                return &p;
            }
        return nullptr;
    }
    // Before a walk from `start`: the empty plan to record it into, or null when it is not to
    // be recorded.
    RecalcPlan* begin_recording(int64_t start) {
        for (int64_t k : recent_)
            if (k == start) {
                clear(scratch_);
                scratch_.start = start;
                return &scratch_;
            }
        recent_[next_recent_++ % kRecent] = start;
        return nullptr;
    }
    // After the recorded walk, made under these epochs: keeps it unless it is too small or too
    // large to be worth it.
    void keep_recording(uint64_t graph_epoch, uint64_t program_epoch) {
        const size_t nodes = scratch_.order.size();
        if (nodes > kMaxTotalNodes) scratch_ = RecalcPlan{};
        if (nodes < kMinNodes || nodes > kMaxTotalNodes) return;
        RecalcPlan* pick = &slots_[0];
        for (RecalcPlan& p : slots_) {
            if (p.last_used && p.start == scratch_.start) {
                pick = &p;
                break;
            }
            if (p.last_used < pick->last_used) pick = &p;
        }
        std::swap(*pick, scratch_);
        pick->graph_epoch = graph_epoch;
        pick->program_epoch = program_epoch;
        pick->last_used = ++clock_;
        clear(scratch_);
        trim(*pick);
    }
    // After an edit of the cell at `start`: a plan from that cell that was current before the
    // edit stays current when the graph is as it was (`same_graph`: its edges were put back as
    // they were, though the epoch rose).
    void keep_after_own_edit(int64_t start, uint64_t graph_before, uint64_t program_before, uint64_t graph_now,
                             uint64_t program_now, bool same_graph) {
        if (graph_before != graph_now && !same_graph) return;
        for (RecalcPlan& p : slots_)
            if (p.last_used && p.start == start && p.graph_epoch == graph_before &&
                p.program_epoch == program_before) {
                p.graph_epoch = graph_now;
                p.program_epoch = program_now;
            }
    }

private:
    static constexpr size_t kRecent = 8;

    // Empties a plan, keeping its memory for the next recording.
    static void clear(RecalcPlan& p) {
        p.last_used = 0;
        p.order.clear();
        p.keys.clear();
        p.steps.clear();
        p.cycle.clear();
    }
    // Drops the least recently used other plans until the kept nodes fit the budget.
    void trim(const RecalcPlan& keep) {
        for (;;) {
            size_t total = 0;
            RecalcPlan* oldest = nullptr;
            for (RecalcPlan& p : slots_) {
                if (!p.last_used) continue;
                total += p.order.size();
                if (&p != &keep && (!oldest || p.last_used < oldest->last_used)) oldest = &p;
            }
            if (total <= kMaxTotalNodes || !oldest) return;
            *oldest = RecalcPlan{};
        }
    }

    RecalcPlan slots_[4];
    RecalcPlan scratch_;
    int64_t recent_[kRecent] = {-1, -1, -1, -1, -1, -1, -1, -1};
    size_t next_recent_ = 0;
    uint64_t clock_ = 0;
};

}  // namespace kestova::compute::internal
