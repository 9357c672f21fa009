// Recalculation: dependency order with cycle detection, spill follow-ups, propagation to other
// sheets, and the whole-sheet, volatile and model-wide re-evaluations.
#include <algorithm>
#include <deque>
#include <unordered_map>

#include "compiled_program.hpp"
#include "sheet.hpp"

namespace kestova::compute::internal {

namespace {

// How many nodes ahead a walk asks for the memory it will read.
constexpr size_t kPrefetchAhead = 8;
// The same for a plan's replay, which spends less time on each node.
constexpr size_t kReplayAhead = 24;

// The nodes of one recalculation walk. A cell's place is kept in the cell under the walk's
// mark, so that finding whether a dependent is already in costs no lookup; keys without a cell
// go through a small map. The buffers are the sheet's, reused from walk to walk (walks on one
// sheet never nest: evaluating a cell starts none).
class Walk {
public:
    explicit Walk(Sheet& sheet) : mark_(sheet.new_walk_mark()), buffers_(sheet.walk_buffers) {
        buffers_.clear_walk();
    }

    WalkBuffers& buffers() { return buffers_; }

    // The node's place, or -1 when it is not in the walk.
    int64_t slot_of(CellKey key, const Cell* cell) const {
        if (cell) return cell->walk_mark == mark_ ? static_cast<int64_t>(cell->walk_slot) : -1;
        auto it = others_.find(key);
        return it == others_.end() ? -1 : static_cast<int64_t>(it->second);
    }
    uint32_t add(CellKey key, Cell* cell) {
        const auto slot = static_cast<uint32_t>(buffers_.nodes.size());
        buffers_.nodes.push_back(Dependent{key, cell});
        buffers_.indegree.push_back(0);
        if (cell) {
            cell->walk_mark = mark_;
            cell->walk_slot = slot;
        } else {
            others_.emplace(key, slot);
        }
        return slot;
    }

private:
    uint32_t mark_;
    WalkBuffers& buffers_;
    std::unordered_map<CellKey, uint32_t> others_;
};

// Evaluates the formulas of `keys` (distinct) in dependency order: Kahn's ordering over the
// edges g -> d with both ends among the nodes, kept as index lists. With `expand`, dependents
// not yet among the nodes join them as they are found, so one pass both gathers the downstream
// closure and records its edges. Formulas left on a cycle get #CYCLE!.
// Gives a formula on a cycle its error.
void mark_cycle(Sheet& sheet, CellKey key, Cell& c, std::vector<CellKey>& follow_ups) {
    sheet.value_changed(key);
    clear_spill(sheet, key, c, &follow_ups);
    c.has_error = true;
    c.number = 0;
    c.result_is_text = false;
    c.result_is_bool = false;
    c.text = "#CYCLE!";
}

// Appends a node the walk just evaluated to the plan being recorded.
void record_node(const Sheet& sheet, RecalcPlan& plan, const Dependent& d) {
    using Op = CompiledFormula::Op;
    PlanNode node;
    node.cell = d.cell;
    const Cell* c = d.cell;
    // The start is evaluated afresh: its formula is the one a plan may see change.
    const CompiledFormula* program = c && c->is_formula() ? c->f->program() : nullptr;
    if (program && d.key != plan.start && !c->f->spilling && !c->f->broken_ref &&
        program->generation == generation_tag(sheet.cells_generation) && !reads_spilled_cell(sheet, *program)) {
        const size_t first = plan.steps.size();
        append_plan_steps(*program, plan.steps);
        const PlanStep* p = plan.steps.data() + first;
        auto operand = [](Op op) { return op == Op::Number || op == Op::CellRef; };
        if (plan.steps.size() - first == 3 && operand(p[0].op) && operand(p[1].op) && !operand(p[2].op) &&
            p[2].op != Op::Negate) {
            node.form = PlanNode::Form::Binary;
            node.left_op = p[0].op;
            node.right_op = p[1].op;
            node.op = p[2].op;
            if (node.left_op == Op::Number) node.left.number = p[0].number;
            else node.left.cell = p[0].cell;
            if (node.right_op == Op::Number) node.right.number = p[1].number;
            else node.right.cell = p[1].cell;
            plan.steps.resize(first);
        } else {
            node.form = PlanNode::Form::Steps;
            node.left.first_step = static_cast<uint32_t>(first);
            node.step_count = static_cast<uint32_t>(plan.steps.size() - first);
        }
    }
    plan.order.push_back(node);
    plan.keys.push_back(d.key);
}

// A Binary node's operand.
inline bool node_operand(CompiledFormula::Op op, const PlanNode::Operand& o, double& out) {
    if (op == CompiledFormula::Op::Number) {
        out = o.number;
        return true;
    }
    return cell_number(o.cell, out);
}

// Runs a plain node; false when the general evaluator must decide (as run_compiled).
inline bool run_plan_node(const PlanNode& node, const PlanStep* steps, double& out) {
    if (node.form == PlanNode::Form::Steps) return run_plan_steps(steps + node.left.first_step, node.step_count, out);
    double a = 0, b = 0;
    if (!node_operand(node.left_op, node.left, a) || !node_operand(node.right_op, node.right, b)) return false;
    double r = 0;
    if (!apply_binary(node.op, a, b, r)) return false;
    if (!std::isfinite(r)) return false;
    out = r;
    return true;
}

// Evaluates a kept plan: the same evaluations, in the same order, as the walk it was made from.
void replay_plan(Sheet& sheet, const RecalcPlan& plan, std::vector<CellKey>& follow_ups,
                 std::vector<CellKey>* changed) {
    const PlanStep* const steps = plan.steps.data();
    const PlanNode* const order = plan.order.data();
    const size_t n = plan.order.size();
    // Column copies are only made by the general evaluator: plain nodes look for one to drop
    // only while there is any.
    bool copies = !sheet.column_numbers.empty();
    for (size_t i = 0; i < n; ++i) {
        const PlanNode& node = order[i];
        // The cells are written: asked for ahead, for writing.
        if (i + kReplayAhead < n) __builtin_prefetch(order[i + kReplayAhead].cell, 1);
        if (!node.cell) continue;
        double x = 0;
        if (node.form != PlanNode::Form::General && run_plan_node(node, steps, x)) {
            store_plain_number(*node.cell, x);
            if (copies) sheet.value_changed(plan.keys[i]);
        } else {
            evaluate_cell(sheet, *node.cell, plan.keys[i], &follow_ups);
            copies = !sheet.column_numbers.empty();
        }
    }
    if (changed) changed->insert(changed->end(), plan.keys.begin(), plan.keys.end());
    for (const Dependent& d : plan.cycle) {
        if (!d.cell->is_formula()) continue;
        mark_cycle(sheet, d.key, *d.cell, follow_ups);
        if (changed) changed->push_back(d.key);
    }
}

// With `record`, the evaluation order and the cycle go into that plan.
// The walk's first nodes are the seeds: keys, or keys with their cells.
void seed_walk(Walk& walk, const Sheet& sheet, const std::vector<CellKey>& keys) {
    for (CellKey k : keys) {
        auto it = sheet.cells.find(k);
        walk.add(k, it == sheet.cells.end() ? nullptr : const_cast<Cell*>(&it->second));
    }
}
void seed_walk(Walk& walk, const Sheet&, const std::vector<Dependent>& cells) {
    for (const Dependent& d : cells) walk.add(d.key, d.cell);
}
// Every formula cell of the sheet, in the order of its cell map, taken straight from the map
// rather than from a list of them; its size is the most there can be.
struct SheetFormulas {
    Sheet& sheet;
    size_t size() const { return sheet.cells.size(); }
};
void seed_walk(Walk& walk, const Sheet&, const SheetFormulas& all) {
    for (auto& [k, c] : all.sheet.cells)
        if (c.is_formula()) walk.add(k, &c);
}

// Answers how many seeds there were.
template <typename Seeds>
size_t evaluate_graph(Sheet& sheet, const Seeds& seeds, bool expand, std::vector<CellKey>& follow_ups,
                      std::vector<CellKey>* changed, RecalcPlan* record = nullptr) {
    Walk walk(sheet);
    WalkBuffers& b = walk.buffers();
    std::vector<Dependent>& nodes = b.nodes;
    // A walk over many seeds (a whole sheet) is sized once rather than doubled up to them.
    if (seeds.size() > b.nodes.capacity()) {
        const size_t n = seeds.size();
        b.nodes.reserve(n);
        b.indegree.reserve(n);
        b.offsets.reserve(n + 1);
        b.edges.reserve(n);
        b.queue.reserve(n);
    }
    seed_walk(walk, sheet, seeds);
    const size_t seeded = nodes.size();
    for (size_t i = 0; i < nodes.size(); ++i) {
        b.offsets.push_back(static_cast<uint32_t>(b.edges.size()));
        const CellKey g = nodes[i].key;
        Cell* const cell = nodes[i].cell;
        auto edge_to = [&](const Dependent& d) {
            if (d.key == g) {
                ++b.indegree[i];  // a formula reading itself is a cycle
                return;
            }
            int64_t slot = walk.slot_of(d.key, d.cell);
            if (slot < 0) {
                if (!expand) return;
                slot = walk.add(d.key, d.cell);
            }
            b.edges.push_back(static_cast<uint32_t>(slot));
            ++b.indegree[static_cast<size_t>(slot)];
        };
        if (sheet.range_dependents.empty()) {
            // Single-cell edges only: each key appears once in the list, read in place.
            const Sheet::Readers readers = sheet.readers_of(g, cell);
            for (size_t j = 0; j < readers.count; ++j) {
                // Long lists (a cell many formulas read) wait on memory for every cell.
                if (j + kPrefetchAhead < readers.count) __builtin_prefetch(readers.first[j + kPrefetchAhead].cell);
                edge_to(readers.first[j]);
            }
        } else {
            dependent_cells_of(sheet, g, cell, b.deps);
            for (const Dependent& d : b.deps) edge_to(d);
        }
    }
    const size_t n = nodes.size();
    b.offsets.push_back(static_cast<uint32_t>(b.edges.size()));
    for (size_t i = 0; i < n; ++i)
        if (b.indegree[i] == 0) b.queue.push_back(static_cast<uint32_t>(i));
    for (size_t head = 0; head < b.queue.size(); ++head) {
        // The cells (and then their formula states) of the nodes a little further on are fetched
        // while this one is evaluated. Where the queue does not reach that far yet (a chain
        // queues one node at a time), the order the nodes were found in stands in for it.
        const uint32_t i = b.queue[head];
        const size_t far = head + 2 * kPrefetchAhead < b.queue.size() ? b.queue[head + 2 * kPrefetchAhead]
                                                                       : i + 2 * kPrefetchAhead;
        if (far < n) __builtin_prefetch(nodes[far].cell);
        const size_t near = head + kPrefetchAhead < b.queue.size() ? b.queue[head + kPrefetchAhead] : i + kPrefetchAhead;
        if (near < n)
            if (const Cell* ahead = nodes[near].cell)
                if (const FormulaState* f = ahead->f.get()) {
                    __builtin_prefetch(f);
                    __builtin_prefetch(reinterpret_cast<const char*>(f) + 64);
                    __builtin_prefetch(reinterpret_cast<const char*>(f) + 128);
                }
        const Dependent& node = nodes[i];
        if (node.cell) evaluate_cell(sheet, *node.cell, node.key, &follow_ups);
        if (record) record_node(sheet, *record, node);
        if (changed) changed->push_back(node.key);
        for (uint32_t e = b.offsets[i]; e < b.offsets[i + 1]; ++e)
            if (--b.indegree[b.edges[e]] == 0) b.queue.push_back(b.edges[e]);
    }
    if (b.queue.size() == n) return seeded;
    for (size_t i = 0; i < n; ++i) {
        if (b.indegree[i] <= 0) continue;
        Cell* c = nodes[i].cell;
        if (!c || !c->is_formula()) continue;
        mark_cycle(sheet, nodes[i].key, *c, follow_ups);
        if (record) record->cycle.push_back(nodes[i]);
        if (changed) changed->push_back(nodes[i].key);
    }
    return seeded;
}

}  // namespace

void evaluate_in_order(Sheet& sheet, const std::vector<Dependent>& cells, std::vector<CellKey>& follow_ups,
                       std::vector<CellKey>* changed) {
    evaluate_graph(sheet, cells, false, follow_ups, changed);
}

namespace {

// The key and everything downstream of it, in dependency order: a kept plan's replay, or a walk,
// kept as a plan when it may be worth it and left the graph and formulas as they were.
void recalc_closure(Sheet& sheet, CellKey key, std::vector<CellKey>& follow_ups, std::vector<CellKey>* changed) {
    const uint64_t graph = sheet.graph_epoch, program = sheet.program_epoch;
    if (const RecalcPlan* plan = sheet.plans.find(key, graph, program)) {
        replay_plan(sheet, *plan, follow_ups, changed);
        return;
    }
    RecalcPlan* record = sheet.plans.begin_recording(key);
    evaluate_graph(sheet, std::vector<CellKey>{key}, true, follow_ups, changed, record);
    if (record && sheet.graph_epoch == graph && sheet.program_epoch == program) sheet.plans.keep_recording(graph, program);
}

// Each distinct follow-up (a cell a spill wrote or emptied) is processed once. The follow-ups of
// one round are walked together, so a formula that reads many cells one spill wrote is evaluated
// once per round, not once per cell written.
void run_follow_ups(Sheet& sheet, std::vector<CellKey>& follow_ups, std::unordered_set<CellKey>& visited,
                    std::vector<CellKey>* changed) {
    std::vector<CellKey> deps, round;
    while (!follow_ups.empty()) {
        round.clear();
        for (auto it = follow_ups.rbegin(); it != follow_ups.rend(); ++it) {
            const CellKey k = *it;
            if (!visited.insert(k).second) continue;
            if (changed) changed->push_back(k);
            // A spill cell is never a formula: only its readers need evaluating.
            deps.clear();
            dependents_of(sheet, k, deps);
            if (!deps.empty()) round.push_back(k);
        }
        follow_ups.clear();
        if (round.size() == 1)
            recalc_closure(sheet, round[0], follow_ups, changed);
        else if (!round.empty())
            evaluate_graph(sheet, round, true, follow_ups, changed);
    }
}

}  // namespace

void recalc_from(Sheet& sheet, CellKey key, std::vector<CellKey>* changed) {
    std::vector<CellKey> follow_ups;
    recalc_closure(sheet, key, follow_ups, changed);
    std::unordered_set<CellKey> visited{key};
    run_follow_ups(sheet, follow_ups, visited, changed);
}

bool any_cross_sheet_edges() {
    SheetRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    return !reg.cross_sheet_dependents.empty() || !reg.cross_range_dependents.empty();
}

void propagate_cross_sheet(SheetId id, const std::vector<CellKey>& keys) {
    SheetRegistry& reg = registry();
    {
        std::lock_guard<std::mutex> lock(reg.mutex);
        if (reg.cross_sheet_dependents.empty() && reg.cross_range_dependents.empty()) return;
    }
    std::unordered_set<SheetCell, SheetCellHash> sources;
    std::unordered_set<SheetCell, SheetCellHash> evaluated;
    std::deque<SheetCell> pending;
    for (CellKey k : keys)
        if (sources.insert(SheetCell{id, k}).second) pending.push_back(SheetCell{id, k});
    std::vector<SheetCell> targets;
    std::vector<CellKey> changed;
    while (!pending.empty()) {
        const SheetCell src = pending.front();
        pending.pop_front();
        targets.clear();
        {
            std::lock_guard<std::mutex> lock(reg.mutex);
            if (reg.cross_sheet_dependents.empty() && reg.cross_range_dependents.empty()) return;
            cross_dependents_of_locked(src, targets);
        }
        for (const SheetCell& t : targets) {
            if (!evaluated.insert(t).second) continue;
            SheetPtr s = find_sheet(t.sheet);
            if (!s) continue;
            changed.clear();
            {
                std::lock_guard<std::mutex> lock(s->mutex);
                recalc_from(*s, t.key, &changed);
            }
            // Everything the re-evaluation touched may be read from yet another sheet.
            for (CellKey k : changed)
                if (sources.insert(SheetCell{t.sheet, k}).second) pending.push_back(SheetCell{t.sheet, k});
        }
    }
}

void refresh_readers_on_other_sheets(SheetId id) {
    std::vector<SheetCell> targets;
    {
        SheetRegistry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        for (const auto& [source, readers] : reg.cross_sheet_dependents)
            if (source.sheet == id)
                for (const SheetCell& r : readers)
                    if (r.sheet != id) targets.push_back(r);
        for (const CrossRangeEdge& e : reg.cross_range_dependents)
            if (e.precedent_sheet == id && e.dependent.sheet != id) targets.push_back(e.dependent);
    }
    if (targets.empty()) return;
    std::sort(targets.begin(), targets.end(), [](const SheetCell& a, const SheetCell& b) {
        return a.sheet != b.sheet ? a.sheet < b.sheet : a.key < b.key;
    });
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    std::vector<CellKey> changed;
    for (size_t i = 0; i < targets.size();) {
        const SheetId sheet_id = targets[i].sheet;
        size_t end = i;
        while (end < targets.size() && targets[end].sheet == sheet_id) ++end;
        SheetPtr s = find_sheet(sheet_id);
        changed.clear();
        if (s) {
            std::lock_guard<std::mutex> lock(s->mutex);
            for (size_t k = i; k < end; ++k) recalc_from(*s, targets[k].key, &changed);
        }
        if (s) propagate_cross_sheet(sheet_id, changed);
        i = end;
    }
}

kstv_result recalc_all(SheetId id) {
    SheetPtr s = find_sheet(id);
    if (!s) return KSTV_ERR_INVALID_ARG;
    std::vector<CellKey> changed;
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        // What changed is listed only for other sheets' readers: with no edge between sheets there
        // is none to tell (one made meanwhile, by a host service, is seen below).
        std::vector<CellKey>* listed = any_cross_sheet_edges() ? &changed : nullptr;
        std::vector<CellKey> follow_ups;
        // Each cell of the map once, so the seeds are distinct; a sheet of plain values has none.
        // A walk over the whole sheet is sized once for all its cells (pages never written cost
        // nothing) rather than doubled up to them.
        if (s->may_have_formulas) any = evaluate_graph(*s, SheetFormulas{*s}, false, follow_ups, listed) > 0;
        std::unordered_set<CellKey> visited;
        run_follow_ups(*s, follow_ups, visited, listed);
        if (!listed && any && any_cross_sheet_edges()) {
            for (auto& [k, c] : s->cells)
                if (c.is_formula()) changed.push_back(k);
            changed.insert(changed.end(), visited.begin(), visited.end());
        }
    }
    propagate_cross_sheet(id, changed);
    if (any) s->raise_data_revision();
    return KSTV_OK;
}

kstv_result recalc_volatiles(SheetId id) {
    SheetPtr s = find_sheet(id);
    if (!s) return KSTV_ERR_INVALID_ARG;
    std::vector<CellKey> snapshot;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        snapshot.assign(s->volatile_cells.begin(), s->volatile_cells.end());
    }
    std::vector<CellKey> changed;
    for (CellKey k : snapshot) {
        std::lock_guard<std::mutex> lock(s->mutex);
        recalc_from(*s, k, &changed);
    }
    propagate_cross_sheet(id, changed);
    if (!snapshot.empty()) s->raise_data_revision();
    return KSTV_OK;
}

void recalc_all_sheets() {
    for (const SheetPtr& s : all_sheets()) {
        std::vector<CellKey> formulas;
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            for (auto& [k, c] : s->cells)
                if (c.is_formula()) formulas.push_back(k);
        }
        for (CellKey k : formulas) {
            std::lock_guard<std::mutex> lock(s->mutex);
            recalc_from(*s, k, nullptr);
        }
    }
}

bool uses_name(const std::string& entry, const std::string& n, bool is_table) {
    const size_t open = entry.find('[');
    if (is_table) {
        if (open == std::string::npos) return false;
        std::string table = entry.substr(0, open);
        trim_spaces(table);
        table = to_lower(table);
        return table == n || table.empty();
    }
    if (open != std::string::npos) return false;
    // Data!tax and tax are one name in two scopes.
    const size_t bang = entry.rfind('!');
    return to_lower(bang == std::string::npos ? entry : entry.substr(bang + 1)) == n;
}

namespace {

template <typename Pred>
void refresh_users(Pred uses) {
    for (const SheetPtr& s : all_sheets()) {
        std::vector<CellKey> changed;
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            std::vector<CellKey> users;
            for (auto& [k, c] : s->cells)
                if (c.is_formula() && uses(*c.f)) users.push_back(k);
            for (CellKey k : users) register_dependencies(*s, k, s->cells[k]);
            for (CellKey k : users) recalc_from(*s, k, &changed);
        }
        propagate_cross_sheet(s->id, changed);
    }
}

}  // namespace

void refresh_name_users(const std::string& lower_name, bool is_table) {
    refresh_users([&](const FormulaState& f) {
        if (!f.links) return false;
        for (const std::string& e : f.links->names_used)
            if (uses_name(e, lower_name, is_table)) return true;
        return false;
    });
}

void refresh_sheet_name_users(const std::string& lower_name) {
    refresh_users([&](const FormulaState& f) {
        if (!f.links) return false;
        const std::vector<std::string>& used = f.links->sheets_used;
        return std::find(used.begin(), used.end(), lower_name) != used.end();
    });
}

}  // namespace kestova::compute::internal
