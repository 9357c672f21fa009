// Recalculation: dependency order with cycle detection, spill follow-ups, propagation to other
// sheets, and the whole-sheet, volatile and model-wide re-evaluations.
#include <algorithm>
#include <deque>
#include <unordered_map>

#include "sheet.hpp"

namespace kestova::compute::internal {

namespace {

// Evaluates the formulas in `order` (with `index` mapping each key to its place) in dependency
// order: Kahn's ordering over the edges g -> d with both ends among the nodes, kept as index
// lists. With `expand`, dependents not yet among the nodes join them as they are found, so one
// pass both gathers the downstream closure and records its edges. Formulas left on a cycle get
// #CYCLE!.
void evaluate_graph(Sheet& sheet, std::vector<CellKey>& order, std::unordered_map<CellKey, uint32_t>& index,
                    bool expand, std::vector<CellKey>& follow_ups, std::vector<CellKey>* changed) {
    std::vector<size_t> offsets;
    std::vector<uint32_t> edges;
    std::vector<int64_t> indegree(order.size(), 0);
    std::vector<CellKey> deps;
    for (size_t i = 0; i < order.size(); ++i) {
        offsets.push_back(edges.size());
        deps.clear();
        dependents_of(sheet, order[i], deps);
        for (CellKey d : deps) {
            if (d == order[i]) {
                ++indegree[i];  // a formula reading itself is a cycle
                continue;
            }
            auto it = index.find(d);
            if (it == index.end()) {
                if (!expand) continue;
                it = index.emplace(d, static_cast<uint32_t>(order.size())).first;
                order.push_back(d);
                indegree.push_back(0);
            }
            edges.push_back(it->second);
            ++indegree[it->second];
        }
    }
    const size_t n = order.size();
    offsets.push_back(edges.size());
    std::vector<uint32_t> queue;
    queue.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (indegree[i] == 0) queue.push_back(static_cast<uint32_t>(i));
    for (size_t head = 0; head < queue.size(); ++head) {
        const uint32_t i = queue[head];
        const CellKey g = order[i];
        auto it = sheet.cells.find(g);
        if (it != sheet.cells.end()) evaluate_cell(sheet, it->second, g, &follow_ups);
        if (changed) changed->push_back(g);
        for (size_t e = offsets[i]; e < offsets[i + 1]; ++e)
            if (--indegree[edges[e]] == 0) queue.push_back(edges[e]);
    }
    if (queue.size() == n) return;
    for (size_t i = 0; i < n; ++i) {
        if (indegree[i] <= 0) continue;
        auto it = sheet.cells.find(order[i]);
        if (it == sheet.cells.end() || !it->second.is_formula()) continue;
        Cell& c = it->second;
        if (!c.f->spill_members.empty()) clear_spill(sheet, c, &follow_ups);
        c.has_error = true;
        c.number = 0;
        c.result_is_text = false;
        c.result_is_bool = false;
        c.text = "#CYCLE!";
        if (changed) changed->push_back(order[i]);
    }
}

}  // namespace

void evaluate_in_order(Sheet& sheet, const std::unordered_set<CellKey>& set, std::vector<CellKey>& follow_ups,
                       std::vector<CellKey>* changed) {
    std::vector<CellKey> order(set.begin(), set.end());
    std::unordered_map<CellKey, uint32_t> index;
    index.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) index.emplace(order[i], static_cast<uint32_t>(i));
    evaluate_graph(sheet, order, index, false, follow_ups, changed);
}

namespace {

// The key and everything downstream of it, in dependency order.
void recalc_closure(Sheet& sheet, CellKey key, std::vector<CellKey>& follow_ups, std::vector<CellKey>* changed) {
    std::vector<CellKey> order{key};
    std::unordered_map<CellKey, uint32_t> index{{key, 0}};
    evaluate_graph(sheet, order, index, true, follow_ups, changed);
}

// Each distinct follow-up (a cell a spill wrote or emptied) is processed once.
void run_follow_ups(Sheet& sheet, std::vector<CellKey>& follow_ups, std::unordered_set<CellKey>& visited,
                    std::vector<CellKey>* changed) {
    std::vector<CellKey> deps;
    while (!follow_ups.empty()) {
        const CellKey k = follow_ups.back();
        follow_ups.pop_back();
        if (!visited.insert(k).second) continue;
        if (changed) changed->push_back(k);
        // A spill cell is never a formula: only its readers need evaluating.
        deps.clear();
        dependents_of(sheet, k, deps);
        if (!deps.empty()) recalc_closure(sheet, k, follow_ups, changed);
    }
}

}  // namespace

void recalc_from(Sheet& sheet, CellKey key, std::vector<CellKey>* changed) {
    std::vector<CellKey> follow_ups;
    recalc_closure(sheet, key, follow_ups, changed);
    std::unordered_set<CellKey> visited{key};
    run_follow_ups(sheet, follow_ups, visited, changed);
}

void propagate_cross_sheet(SheetId id, const std::vector<CellKey>& keys) {
    SheetRegistry& reg = registry();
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

kstv_result recalc_all(SheetId id) {
    SheetPtr s = find_sheet(id);
    if (!s) return KSTV_ERR_INVALID_ARG;
    std::vector<CellKey> changed;
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        std::unordered_set<CellKey> formulas;
        for (auto& [k, c] : s->cells)
            if (c.is_formula()) formulas.insert(k);
        any = !formulas.empty();
        std::vector<CellKey> follow_ups;
        evaluate_in_order(*s, formulas, follow_ups, &changed);
        std::unordered_set<CellKey> visited;
        run_follow_ups(*s, follow_ups, visited, &changed);
    }
    propagate_cross_sheet(id, changed);
    if (any) s->data_revision.fetch_add(1);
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
    if (!snapshot.empty()) s->data_revision.fetch_add(1);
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
    return open == std::string::npos && to_lower(entry) == n;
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
        for (const std::string& e : f.names_used)
            if (uses_name(e, lower_name, is_table)) return true;
        return false;
    });
}

void refresh_sheet_name_users(const std::string& lower_name) {
    refresh_users([&](const FormulaState& f) {
        return std::find(f.sheets_used.begin(), f.sheets_used.end(), lower_name) != f.sheets_used.end();
    });
}

}  // namespace kestova::compute::internal
