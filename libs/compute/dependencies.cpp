// Dependency edges: which formula cells read which cells, on this sheet and across sheets.
// Ranges are kept as rectangles, never expanded into cells.
#include <algorithm>
#include <exception>

#include "fast_thread_local.hpp"
#include "sheet.hpp"

namespace kestova::compute::internal {

void unregister_dependencies(Sheet& sheet, CellKey key, Cell& cell) {
    if (!cell.f) return;
    // A program may read a cell twice: taking this reader out of its list again does nothing.
    cell.f->for_each_read([&](CellKey p) { sheet.remove_reader(p, key); });
    cell.f->drop_reads();
    if (!cell.f->links) return;
    for (const Rect& r : cell.f->links->range_precedents) {
        auto it = sheet.range_dependents.find(r);
        if (it == sheet.range_dependents.end()) continue;
        it->second.erase(key);
        if (it->second.empty()) sheet.range_dependents.erase(it);
        ++sheet.graph_epoch;
    }
    cell.f->links->range_precedents.clear();
}

void unregister_cross_sheet_dependencies(SheetId id, CellKey key, Cell& cell) {
    if (!cell.f || !cell.f->links) return;
    FormulaState::Links& links = *cell.f->links;
    if (links.cross_precedents.empty() && links.cross_ranges.empty()) return;
    SheetRegistry& reg = registry();
    const SheetCell self{id, key};
    {
        std::lock_guard<std::mutex> lock(reg.mutex);
        for (const SheetCell& p : links.cross_precedents) {
            auto it = reg.cross_sheet_dependents.find(p);
            if (it == reg.cross_sheet_dependents.end()) continue;
            it->second.erase(self);
            if (it->second.empty()) reg.cross_sheet_dependents.erase(it);
        }
        if (!links.cross_ranges.empty()) {
            auto& ranges = reg.cross_range_dependents;
            for (size_t i = 0; i < ranges.size();) {
                if (ranges[i].dependent == self) {
                    ranges[i] = ranges.back();
                    ranges.pop_back();
                } else {
                    ++i;
                }
            }
        }
    }
    links.cross_precedents.clear();
    links.cross_ranges.clear();
}

namespace {

struct Registration {
    Sheet& sheet;
    CellKey key;
    Cell& cell;
    std::unordered_set<CellKey> seen;  // used once the list is long

    // Most formulas read a handful of cells: their list is searched instead of hashed.
    static constexpr size_t kSearchLimit = 16;

    // The cell at k, made when it is missing (it keeps the list of its readers); null when this
    // formula was seen reading k before.
    Cell* own_cell(CellKey k) {
        CellKeyList& list = cell.f->listed_reads();
        if (list.size() < kSearchLimit) {
            if (std::find(list.begin(), list.end(), k) != list.end()) return nullptr;
        } else {
            if (seen.empty()) seen.insert(list.begin(), list.end());
            if (!seen.insert(k).second) return nullptr;
        }
        list.push_back(k);
        return &sheet.add_new_reader(k, key, &cell);  // its old reads were all taken out first
    }
    void own_rect(const Rect& r) {
        if (r.c1 == r.c2 && r.r1 == r.r2) {
            own_cell(cell_key(r.c1, r.r1));
            return;
        }
        if (sheet.range_dependents[r].insert(key).second) {
            cell.f->made_links().range_precedents.push_back(r);
            ++sheet.graph_epoch;
        }
    }
    // Caller holds the registry mutex.
    void other_rect(SheetId s, const Rect& r) {
        SheetRegistry& reg = registry();
        const SheetCell self{sheet.id, key};
        if (r.c1 == r.c2 && r.r1 == r.r2) {
            const SheetCell p{s, cell_key(r.c1, r.r1)};
            if (reg.cross_sheet_dependents[p].insert(self).second) cell.f->made_links().cross_precedents.push_back(p);
            return;
        }
        reg.cross_range_dependents.push_back(CrossRangeEdge{s, r, self});
        cell.f->made_links().cross_ranges.emplace_back(s, r);
    }
};

// A name's formula reads through at most this many names within names.
constexpr int kMaxNameNesting = 16;

// Registers what an analysis found: cells and ranges of this sheet, of other sheets by name (a
// sheet-qualified reference to this sheet too), and names and structured references, resolved
// now and kept as rectangles; a name standing for a formula registers that formula's reads.
void register_reads(Registration& reg, const FormulaRefs& refs, int depth) {
    Sheet& sheet = reg.sheet;
    Cell& cell = reg.cell;
    for (const CellRef& c : refs.cells)
        if (c.sheet.empty()) reg.own_cell(cell_key(c.col, c.row));
    for (const RangeRef& r : refs.ranges)
        if (r.sheet.empty()) reg.own_rect(Rect{r.first_col, r.first_row, r.last_col, r.last_row});

    auto note_sheet = [&](const std::string& lower) {
        auto& used = cell.f->made_links().sheets_used;
        if (std::find(used.begin(), used.end(), lower) == used.end()) used.push_back(lower);
    };
    const bool other_sheets =
        std::any_of(refs.cells.begin(), refs.cells.end(), [](const CellRef& c) { return !c.sheet.empty(); }) ||
        std::any_of(refs.ranges.begin(), refs.ranges.end(), [](const RangeRef& r) { return !r.sheet.empty(); });
    if (other_sheets) {
        SheetRegistry& sr = registry();
        std::lock_guard<std::mutex> lock(sr.mutex);
        auto sheet_of = [&](const std::string& name) -> SheetId {
            const std::string lower = to_lower(name);
            note_sheet(lower);
            auto it = sr.by_name.find(lower);
            return it == sr.by_name.end() ? 0 : it->second;
        };
        for (const CellRef& c : refs.cells)
            if (!c.sheet.empty())
                if (SheetId s = sheet_of(c.sheet)) reg.other_rect(s, Rect{c.col, c.row, c.col, c.row});
        for (const RangeRef& r : refs.ranges)
            if (!r.sheet.empty())
                if (SheetId s = sheet_of(r.sheet))
                    reg.other_rect(s, Rect{r.first_col, r.first_row, r.last_col, r.last_row});
    }

    const int32_t row = key_row(reg.key);
    for (const std::string& n : refs.names) {
        auto& used = cell.f->made_links().names_used;
        if (std::find(used.begin(), used.end(), n) != used.end()) continue;  // met before: registered
        used.push_back(n);
        ResolvedRange rr;
        if (n.find('[') != std::string::npos) {
            rr = resolve_structured_ref(n, sheet.id, row);
        } else {
            DefinedName name;
            if (!find_defined_name(n, sheet.id, name)) continue;
            if (!name.is_block()) {
                FormulaRefs inner;
                std::string error;
                if (depth < kMaxNameNesting && analyze_formula(name.definition, inner, error)) {
                    if (inner.is_volatile) {
                        cell.f->is_volatile = true;
                        sheet.volatile_cells.insert(reg.key);
                    }
                    register_reads(reg, inner, depth + 1);
                }
                continue;
            }
            defined_name_block(name, rr);
        }
        if (!rr.found) continue;
        if (rr.sheet == sheet.id) {
            reg.own_rect(rr.rect);
        } else {
            std::lock_guard<std::mutex> lock(registry().mutex);
            reg.other_rect(rr.sheet, rr.rect);
        }
    }
}

}  // namespace

bool register_dependencies(Sheet& sheet, CellKey key, Cell& cell) {
    if (!cell.f) cell.f = sheet.new_formula();
    ++sheet.program_epoch;
    unregister_dependencies(sheet, key, cell);
    unregister_cross_sheet_dependencies(sheet.id, key, cell);
    cell.f->links.reset();  // emptied by the two calls above but for names and sheet names
    cell.f->tokens.reset();
    // A plain arithmetic formula is compiled, straight from its text when it is of the simple
    // kinds and else from tokens lexed into scratch memory: it reads exactly the cells of its
    // program and keeps no tokens (evaluate_cell lexes it again only if the program gives up).
    // Any other formula is analysed over the cached tokens, which it keeps.
    KSTV_FAST_THREAD_LOCAL TokenVector scratch;
    CompiledFormula compiled;
    bool plain = compile_formula_text(cell.formula_text(), compiled);
    bool lexed = plain;
    std::string formula;
    if (!plain) {
        formula = cell.formula_text();
        try {
            lex_once_into(formula, scratch);
            lexed = true;
        } catch (const std::exception&) {
        }
        plain = lexed && compile_formula(scratch, compiled);
    }
    SharedTokens tokens;
    if (lexed && !plain) tokens = cache_lexed(formula, std::move(scratch));
    FormulaRefs refs;
    std::string error;
    if (!plain && (!tokens || !analyze_tokens(tokens, refs, error))) {
        sheet.value_changed(key);
        cell.has_error = true;
        cell.number = 0;
        cell.result_is_text = false;
        cell.result_is_bool = false;
        cell.text = "#ERROR!";
        cell.f->is_volatile = false;
        sheet.volatile_cells.erase(key);
        return false;
    }
    cell.f->tokens = std::move(tokens);  // none for a plain formula
    cell.f->is_volatile = refs.is_volatile;
    if (refs.is_volatile) sheet.volatile_cells.insert(key);
    else if (!sheet.volatile_cells.empty()) sheet.volatile_cells.erase(key);

    if (plain) {
        // The program stands for the list of cells read. Every cell it reads exists now: it
        // keeps them, as its first run would find them, for the cell map of this generation.
        cell.f->set_program(std::move(compiled));
        CompiledFormula& program = *cell.f->program();
        CompiledFormula::Step* steps = program.steps();
        std::unordered_set<CellKey> seen;  // used once the program is long
        const bool searched = program.size() <= 2 * Registration::kSearchLimit;
        for (size_t i = 0; i < program.size(); ++i) {
            if (steps[i].op != CompiledFormula::Op::CellRef) continue;
            const CellKey k = steps[i].key();
            bool first = true;
            if (searched) {
                for (size_t j = 0; j < i && first; ++j)
                    if (steps[j].op == CompiledFormula::Op::CellRef && steps[j].key() == k) first = false;
            } else {
                first = seen.insert(k).second;
            }
            // A cell read again reads the cell its first reading made or found.
            Cell* read = nullptr;
            if (first) {
                read = &sheet.add_new_reader(k, key, &cell);  // its old reads were all taken out first
            } else {
                auto it = sheet.cells.find(k);
                if (it != sheet.cells.end()) read = &it->second;
            }
            steps[i].cell = read;
        }
        program.generation = generation_tag(sheet.cells_generation);
        return true;
    }
    Registration reg{sheet, key, cell, {}};
    register_reads(reg, refs, 0);
    return true;
}

void dependents_of(const Sheet& sheet, CellKey key, std::vector<CellKey>& out) {
    const size_t start = out.size();
    const Sheet::Readers readers = sheet.readers_of(key, nullptr);
    out.reserve(out.size() + readers.count);
    for (const Dependent& d : readers) out.push_back(d.key);
    if (sheet.range_dependents.empty()) return;
    const int32_t c = key_col(key), r = key_row(key);
    bool any = false;
    for (const auto& [rect, deps] : sheet.range_dependents)
        if (rect.contains(c, r)) {
            out.insert(out.end(), deps.begin(), deps.end());
            any = true;
        }
    if (any) {
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
        out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(start), out.end()), out.end());
    }
}

void dependent_cells_of(Sheet& sheet, CellKey key, Cell* cell, std::vector<Dependent>& out) {
    out.clear();
    const Sheet::Readers readers = sheet.readers_of(key, cell);
    out.assign(readers.begin(), readers.end());
    if (sheet.range_dependents.empty()) return;
    const int32_t c = key_col(key), r = key_row(key);
    bool any = false;
    for (const auto& [rect, deps] : sheet.range_dependents)
        if (rect.contains(c, r)) {
            for (CellKey d : deps) {
                auto found = sheet.cells.find(d);
                out.push_back(Dependent{d, found == sheet.cells.end() ? nullptr : &found->second});
            }
            any = true;
        }
    if (any) {
        std::sort(out.begin(), out.end(), [](const Dependent& a, const Dependent& b) { return a.key < b.key; });
        out.erase(std::unique(out.begin(), out.end(),
                              [](const Dependent& a, const Dependent& b) { return a.key == b.key; }),
                  out.end());
    }
}

void cross_dependents_of_locked(const SheetCell& cell, std::vector<SheetCell>& out) {
    SheetRegistry& reg = registry();
    auto it = reg.cross_sheet_dependents.find(cell);
    if (it != reg.cross_sheet_dependents.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    for (const CrossRangeEdge& e : reg.cross_range_dependents)
        if (e.precedent_sheet == cell.sheet && e.rect.contains(cell.key)) out.push_back(e.dependent);
}

}  // namespace kestova::compute::internal
