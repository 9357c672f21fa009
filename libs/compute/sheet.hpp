// The sheet engine: worksheets of cells, their dependency edges, recalculation, spills, and the
// process-wide registries of sheets, defined names, tables, measures and relationships.
//
// Locks: the workbook lock (WorkbookLock), `registry().mutex` guarding every process-wide
// registry, and each Sheet's own mutex, taken in that order: a public call takes the workbook
// lock first, before any other; a thread may take the registry mutex while it holds one sheet's
// mutex, never the reverse, and never holds two sheet mutexes. Formulas read other sheets
// without their mutexes, under the workbook lock held exclusively: every call that evaluates
// formulas holds it so, and every call that changes cells without evaluating (inside a bulk
// update, a number format) holds it at least shared, so no cell a formula reads is written
// meanwhile.
//
// Handles are 64-bit ids counted from 1 and never reused in the process, so a stale handle, a
// name or a table on a destroyed sheet never reaches a newer sheet.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cell_arena.hpp"
#include "cell_key_list.hpp"
#include "cell_map.hpp"
#include "cell_text.hpp"
#include "column_numbers.hpp"
#include "compiled_formula.hpp"
#include "dependent_list.hpp"
#include "engine.hpp"
#include "fast_thread_local.hpp"
#include "kstv_compute.h"
#include "recalc_plan.hpp"
#include "row_order_index.hpp"
#include "spill_store.hpp"

namespace kestova::compute::internal {

using CellKey = int64_t;
using SheetId = uint64_t;

inline CellKey cell_key(int64_t col, int64_t row) {
    return static_cast<CellKey>((static_cast<uint64_t>(col) << 32) | static_cast<uint32_t>(row));
}
inline int32_t key_col(CellKey k) { return static_cast<int32_t>(static_cast<uint64_t>(k) >> 32); }
inline int32_t key_row(CellKey k) { return static_cast<int32_t>(static_cast<uint32_t>(k)); }

struct Rect {
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    bool contains(int32_t c, int32_t r) const { return c >= c1 && c <= c2 && r >= r1 && r <= r2; }
    bool contains(CellKey k) const { return contains(key_col(k), key_row(k)); }
    int64_t cell_count() const { return range_cell_count(c1, r1, c2, r2); }
    bool operator==(const Rect& o) const { return c1 == o.c1 && r1 == o.r1 && c2 == o.c2 && r2 == o.r2; }
};
struct RectHash {
    size_t operator()(const Rect& r) const {
        const uint64_t a = (static_cast<uint64_t>(static_cast<uint32_t>(r.c1)) << 32) | static_cast<uint32_t>(r.r1);
        const uint64_t b = (static_cast<uint64_t>(static_cast<uint32_t>(r.c2)) << 32) | static_cast<uint32_t>(r.r2);
        return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
    }
};

// A cell of some sheet.
struct SheetCell {
    SheetId sheet = 0;
    CellKey key = 0;
    bool operator==(const SheetCell& o) const { return sheet == o.sheet && key == o.key; }
};
struct SheetCellHash {
    size_t operator()(const SheetCell& s) const {
        return std::hash<uint64_t>()(s.sheet * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(s.key));
    }
};

// What only formula cells carry, kept apart so that plain and spilled cells stay small.
struct FormulaState {
    FormulaState() noexcept : listed_() {}
    ~FormulaState() {
        drop_program();
        listed_.~CellKeyList();
    }
    FormulaState(const FormulaState&) = delete;
    FormulaState& operator=(const FormulaState&) = delete;

    // What every re-evaluation reads comes first, in the order it is read.
    bool spilling = false;  // the anchor of an area of Sheet::spills
    bool is_volatile = false;
    bool broken_ref = false;  // a row or column edit deleted what it read: "#REF!" until edited

private:
    bool has_program_ = false;  // which of the two the union below holds

public:
    // A plain arithmetic formula's program, or null. The cells of its sheet such a formula reads
    // are those its steps read (no list is kept beside them); any other formula lists them.
    const CompiledFormula* program() const { return has_program_ ? &program_ : nullptr; }
    CompiledFormula* program() { return has_program_ ? &program_ : nullptr; }
    // Takes a program (with steps) in place of the list, which must be empty.
    void set_program(CompiledFormula&& p) {
        drop_program();
        listed_.~CellKeyList();
        ::new (&program_) CompiledFormula(std::move(p));
        has_program_ = true;
    }
    // No program and an empty list: the formula reads nothing of its sheet.
    void drop_reads() {
        if (has_program_) drop_program();
        else listed_.clear();
    }
    // The list of a formula without a program (same-sheet cells read, each once).
    CellKeyList& listed_reads() { return listed_; }
    // Each same-sheet cell read; a program's cells as its steps give them, repeats included.
    template <typename Visit>
    void for_each_read(Visit visit) const {
        if (!has_program_) {
            for (int64_t k : listed_) visit(k);
            return;
        }
        const CompiledFormula::Step* steps = program_.steps();
        for (size_t i = 0; i < program_.size(); ++i)
            if (steps[i].op == CompiledFormula::Op::CellRef) visit(steps[i].key());
    }
    // The same-sheet cells read, each once, in no particular order.
    void distinct_reads(std::vector<int64_t>& out) const {
        out.clear();
        for_each_read([&out](int64_t k) { out.push_back(k); });
        if (!has_program_) return;
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

    // The formula's text is its cell's input without the "=" (Cell::formula_text).
    SharedTokens tokens;  // its tokens, kept from registration
    // What a formula reads beyond single cells of its own sheet; most formulas read nothing more,
    // so it is made only for those that do (null: all empty).
    struct Links {
        std::vector<Rect> range_precedents;       // same-sheet rectangles read as a whole
        std::vector<SheetCell> cross_precedents;  // cells of other sheets (or sheet-qualified own)
        std::vector<std::pair<SheetId, Rect>> cross_ranges;
        std::vector<std::string> names_used;      // names and structured references looked up
        std::vector<std::string> sheets_used;     // lower-cased sheet names written in the formula
    };
    std::unique_ptr<Links> links;
    Links& made_links() {
        if (!links) links = std::make_unique<Links>();
        return *links;
    }

private:
    void drop_program() {
        if (!has_program_) return;
        program_.~CompiledFormula();
        ::new (&listed_) CellKeyList();
        has_program_ = false;
    }
    union {
        CellKeyList listed_;
        CompiledFormula program_;
    };
};

// A formula state lives in its sheet's store (Sheet::new_formula).
using FormulaPtr = std::unique_ptr<FormulaState, SlotStore<FormulaState>::Delete>;

// One cell. `text` holds the value text of every kind: a text cell's text, a formula's text
// result, an error text (has_error) and a spill member's text or error. Spilled elements are
// kept by Sheet::spills, not in cells; a reader is shown one as a member cell (cell_view).
struct Cell {
    // Every member has its initialiser: a new cell is written field by field rather than
    // zero-filled whole first, which a load of a million cells pays for each.
    Cell() noexcept {}
    Cell(Cell&&) noexcept = default;
    Cell& operator=(Cell&&) noexcept = default;

    int8_t kind = 0;  // 0 empty, 1 number, 2 text, 3 formula, 4 spilled error
    bool has_error = false;
    bool result_is_text = false;
    bool result_is_bool = false;  // a formula's result, or (kind 1) the constant, is TRUE or FALSE
    bool is_spill_member = false;  // with spill_is_text: only on cell_view's members
    bool spill_is_text = false;
    // Recalculation bookkeeping, beside the value so that a walk touches one cache line of the
    // cell. The walk that last took this cell in (`Sheet::walk_count` then) and its place in
    // that walk (`walk_slot`): a dense index instead of a map from keys.
    uint32_t walk_slot = 0;
    uint32_t walk_mark = 0;
    double number = 0.0;
    FormulaPtr f;  // formula cells only, made by Sheet::new_formula
    // The formulas of this sheet that read this cell alone (not through a range). A formula
    // reading a cell that holds nothing makes it, empty, to keep the list.
    DependentList readers;
    CellText input;
    ValueText text;
    // Number format code, one of the sheet's own texts (Sheet::format_text); null is General.
    const std::string* num_fmt = nullptr;
    const std::string& num_fmt_text() const {
        static const std::string general;
        return num_fmt ? *num_fmt : general;
    }

    bool is_formula() const { return kind == 3 && f != nullptr; }
    // A formula cell's formula: its input without the "=".
    std::string_view formula_text() const {
        const std::string_view v = input.view();
        return !v.empty() && v[0] == '=' ? v.substr(1) : v;
    }
    bool is_blank() const { return kind == 0 && !has_error; }
};

struct CfRule {
    Rect block;
    uint32_t op = 0;
    double operand1 = 0, operand2 = 0;
    std::string text;  // lower-cased
    int32_t style = 0;
};

struct CellValidation {
    uint32_t kind = 0;
    double bound1 = 0, bound2 = 0;
    std::vector<std::string> items;
};

// Scratch lists of a recalculation walk (recalc.cpp), kept by the sheet so that their memory
// is reused from one walk to the next, and handed from a destroyed sheet to the next one made.
struct WalkBuffers {
    std::vector<Dependent> nodes;
    std::vector<uint32_t> offsets;  // node i's edges are edges[offsets[i], offsets[i + 1])
    std::vector<uint32_t> edges;
    std::vector<int32_t> indegree;
    std::vector<uint32_t> queue;
    std::vector<Dependent> deps;

    // Empties the walk's lists, keeping their memory.
    void clear_walk() {
        nodes.clear();
        offsets.clear();
        edges.clear();
        indegree.clear();
        queue.clear();
        deps.clear();
    }
};
// Buffers of sheets that have gone, a few kept (as the cell blocks are) so that the first
// recalculation of a new sheet, such as the end of its loading, reuses memory already in use
// instead of faulting fresh pages in.
WalkBuffers take_spare_walk_buffers();
void keep_spare_walk_buffers(WalkBuffers&& buffers);

struct Sheet {
    explicit Sheet(SheetId id_) : id(id_), walk_buffers(take_spare_walk_buffers()) {}
    ~Sheet() { keep_spare_walk_buffers(std::move(walk_buffers)); }
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;
    const SheetId id;
    // Before the cells, which give their formula states back to it as they go.
    SlotStore<FormulaState> formula_states;
    FormulaPtr new_formula() { return FormulaPtr(formula_states.make()); }
    // Create cells through cell() so that the sorted key indexes know of them. Cells are never
    // erased one by one; replacing the whole map raises `cells_generation`, so that pointers to
    // cells kept by compiled formulas and by `cells_by_row` are looked up again.
    using CellMap = CellPageMap<Cell>;
    CellMap cells;
    uint64_t cells_generation = 0;
    // Every key of `cells` in ascending order (column by column), rebuilt when keys changed,
    // and beside each its cell, so that a walk over a block reads cells without a lookup.
    std::vector<CellKey> sorted_keys;
    std::vector<const Cell*> sorted_cells;
    bool keys_dirty = false;
    // The cells in row order, for kstv_sheet_next_cell.
    RowOrderIndex cells_by_row;

    // The highest used column and row and the count of non-empty cells, kept up to date as cells
    // change kind (note_kind_change); `valid` false means they are counted again at the next read.
    struct UsedBounds {
        bool valid = false;
        int32_t max_col = -1, max_row = -1, count = 0;
    } used;
    // Call after a cell's kind changed from `old_kind` to `new_kind` (0 is empty).
    void note_kind_change(CellKey k, int32_t old_kind, int32_t new_kind) {
        if (!used.valid || (old_kind == 0) == (new_kind == 0)) return;
        const int32_t col = key_col(k), row = key_row(k);
        if (new_kind != 0) {
            ++used.count;
            if (col > used.max_col) used.max_col = col;
            if (row > used.max_row) used.max_row = row;
        } else {
            --used.count;
            // The edge may have moved inwards: count again when asked.
            if (col == used.max_col || row == used.max_row) used.valid = false;
        }
    }

    Cell& cell(CellKey k) {
        auto [it, inserted] = cells.try_emplace(k);
        if (inserted) {
            keys_dirty = true;
            ++graph_epoch;
            cells_by_row.note_new_cell(k, &it->second);
        }
        return it->second;
    }

    // Raised whenever an edge is added or removed, a cell is created or the cell map replaced
    // (graph), and whenever a formula is set, removed or registered again (program): what a
    // kept recalculation plan was made under.
    uint64_t graph_epoch = 1;
    uint64_t program_epoch = 1;
    RecalcPlans plans;
    const std::vector<CellKey>& keys_in_order() {
        if (keys_dirty || sorted_keys.size() != cells.size()) {
            std::vector<std::pair<CellKey, const Cell*>> entries;
            entries.reserve(cells.size());
            for (const auto& entry : cells) entries.emplace_back(entry.first, &entry.second);
            std::sort(entries.begin(), entries.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            sorted_keys.resize(entries.size());
            sorted_cells.resize(entries.size());
            for (size_t i = 0; i < entries.size(); ++i) {
                sorted_keys[i] = entries[i].first;
                sorted_cells[i] = entries[i].second;
            }
            keys_dirty = false;
        }
        return sorted_keys;
    }
    uint32_t walk_count = 0;  // recalculation walks made, for Cell::walk_mark
    // The mark of a new walk. Before the count wraps, every cell's mark is wiped, so that no
    // mark left from an earlier walk matches a later one.
    uint32_t new_walk_mark() {
        if (walk_count == UINT32_MAX) {
            for (auto& entry : cells) entry.second.walk_mark = 0;
            walk_count = 0;
        }
        return ++walk_count;
    }
    WalkBuffers walk_buffers;

    // For a reader whose reads were all taken out before (a formula registered afresh): it does
    // not read k yet. Answers the cell at k, made when missing.
    Cell& add_new_reader(CellKey k, CellKey reader, Cell* reader_cell) {
        ++graph_epoch;
        Cell& read = cell(k);
        read.readers.append_unlisted(reader, reader_cell);
        return read;
    }
    void remove_reader(CellKey k, CellKey reader) {
        auto it = cells.find(k);
        if (it == cells.end()) return;
        ++graph_epoch;
        it->second.readers.erase(reader);
    }
    struct Readers {
        const Dependent* first = nullptr;
        size_t count = 0;
        const Dependent* begin() const { return first; }
        const Dependent* end() const { return first + count; }
    };
    // The formulas reading the cell at key k (single-cell edges only); `cell` is the cell at k
    // or null when there is none (then it is looked up).
    Readers readers_of(CellKey k, const Cell* cell) const {
        if (!cell) {
            auto it = cells.find(k);
            if (it == cells.end()) return Readers{};
            cell = &it->second;
        }
        return Readers{cell->readers.begin(), cell->readers.size()};
    }
    // Rectangles of this sheet read as a whole, each with the formulas reading it; formulas
    // sharing a rectangle share its entry, so a lookup walks the distinct rectangles only.
    std::unordered_map<Rect, std::unordered_set<CellKey>, RectHash> range_dependents;
    std::unordered_set<CellKey> volatile_cells;
    // Every spilled area; see spill_store.hpp. A reader of a cell that finds it missing or blank
    // looks here next (cell_view).
    SpillStore spills;
    // The area an anchor's evaluation has just taken back, to tell whether the area it puts
    // back is the same.
    struct LastCleared {
        bool valid = false;
        CellKey anchor = 0;
        Rect rect;
    } last_cleared;
    std::vector<CfRule> cf_rules;
    std::unordered_map<CellKey, CellValidation> validations;
    // Copies of columns' numbers for large blocks; call value_changed for every cell whose value
    // as formulas read it may change (a new input, an evaluation, a spill written or emptied).
    ColumnNumbers column_numbers;
    void value_changed(CellKey k) { column_numbers.drop(key_col(k)); }
    // The number format codes its cells carry, each text once; they stay while the sheet lives.
    std::unordered_set<std::string> format_texts;
    const std::string* format_text(const std::string& code) {
        if (code.empty()) return nullptr;
        return &*format_texts.insert(code).first;
    }
    // Set once any formula was stored: a sheet of plain values is not scanned by recalc_all.
    bool may_have_formulas = false;
    // Changed under the sheet's mutex; lowered only under the workbook lock held exclusively.
    std::atomic<int32_t> bulk_depth{0};
    // The threads whose shared holds of the workbook lock cover open levels of the bulk update
    // (an address of each thread's own), each with the levels it opened and has not closed.
    std::vector<std::pair<const void*, int32_t>> bulk_holders;
    // Read without any lock; raised under the sheet's mutex or the workbook lock held exclusively,
    // so raises never overlap and need no atomic read-modify-write (a set_cell of a bulk load
    // would pay one for each cell).
    std::atomic<uint64_t> data_revision{0};
    void raise_data_revision() {
        data_revision.store(data_revision.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    kstv_host_service_fn host_service = nullptr;
    void* host_user = nullptr;
    std::mutex mutex;
};

using SheetPtr = std::shared_ptr<Sheet>;

// A defined name of the workbook. A name of a sheet's scope (`scope` that sheet) is seen first by
// that sheet's formulas and from elsewhere as Sheet!name; a workbook name (`scope` 0) by all.
// It stands for a formula (`definition`, without "=": a reference such as Data!$B$2:$B$4, a
// constant, any formula), or, defined through kstv_sheet_define_name, for a block of one sheet
// bound by its handle (`definition` empty).
struct DefinedName {
    std::string spelling;  // as defined
    SheetId scope = 0;
    std::string definition;
    bool hidden = false;
    SheetId sheet = 0;  // the block's sheet and cells
    Rect rect;
    bool is_block() const { return definition.empty(); }
};

struct ResolvedRange {
    bool found = false;
    SheetId sheet = 0;
    Rect rect;
};

// A table of a sheet: an optional header row, data rows first_data_row..last_row (the last data
// row), an optional totals row below them, and one named column per sheet column from first_col.
struct TableDef {
    SheetId sheet = 0;
    int32_t header_row = 0, first_col = 0, first_data_row = 0, last_row = 0;
    bool has_header = true;     // header_row holds the column names
    int32_t totals_row = -1;    // the totals row, -1 none
    std::vector<std::string> columns;   // lower-cased, for lookups
    std::vector<std::string> spelling;  // as defined
    std::string name;                   // as defined
    int32_t top_row() const { return has_header ? header_row : first_data_row; }
    int32_t bottom_row() const { return totals_row >= 0 ? totals_row : last_row; }
};

struct Relationship {
    std::string from_table, from_column, to_table, to_column;
};

struct CrossRangeEdge {
    SheetId precedent_sheet = 0;
    Rect rect;
    SheetCell dependent;
};

// Names, tables and measures keep their insertion order so that an index stays stable between
// definitions; lookups go through the maps.
template <typename T>
struct OrderedRegistry {
    std::vector<std::pair<std::string, T>> entries;
    std::unordered_map<std::string, size_t> index;

    T* find(const std::string& key) {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &entries[it->second].second;
    }
    void put(const std::string& key, T value) {
        if (T* existing = find(key)) {
            *existing = std::move(value);
            return;
        }
        index.emplace(key, entries.size());
        entries.emplace_back(key, std::move(value));
    }
    void erase(const std::string& key) {
        auto it = index.find(key);
        if (it == index.end()) return;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(it->second));
        index.clear();
        for (size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].first, i);
    }
    size_t size() const { return entries.size(); }
};

struct SheetRegistry {
    std::mutex mutex;
    SheetId next_id = 1;
    std::unordered_map<SheetId, SheetPtr> by_handle;
    std::unordered_map<std::string, SheetId> by_name;
    std::unordered_map<SheetId, std::string> name_of;
    std::unordered_map<SheetCell, std::unordered_set<SheetCell, SheetCellHash>, SheetCellHash>
        cross_sheet_dependents;
    std::vector<CrossRangeEdge> cross_range_dependents;
    OrderedRegistry<DefinedName> names;  // keyed by name_key
    OrderedRegistry<TableDef> tables;
    OrderedRegistry<std::string> measures;
    std::vector<Relationship> relationships;
};

// The process-wide registry; never destroyed.
SheetRegistry& registry();

// What this thread holds of the workbook lock: 0 nothing, 1 shared, 2 exclusive; the bulk levels
// it opened that are still open (of any sheet); whether its shared hold, kept for them, rests
// between calls.
extern KSTV_FAST_THREAD_LOCAL int workbook_hold;
extern KSTV_FAST_THREAD_LOCAL int32_t bulk_hold_levels;
extern KSTV_FAST_THREAD_LOCAL bool bulk_hold_resting;

// The workbook lock, held for the length of a public call (see the lock rule above). Exclusive
// for calls that evaluate formulas or change what other sheets read in a way they must not see
// half done; shared for calls that change only their own sheet's cells and evaluate nothing.
// A thread that already holds it (a call made from inside another, such as a host service
// calling another sheet) keeps what it holds.
class WorkbookLock {
public:
    // The calls of a bulk load find the hold resting and take it as it is, without a call.
    explicit WorkbookLock(bool exclusive) {
        if (!exclusive && workbook_hold == 1 && bulk_hold_resting) {
            bulk_hold_resting = false;
            owner_ = true;
            return;
        }
        acquire(exclusive);
    }
    ~WorkbookLock() {
        if (!owner_) return;
        if (workbook_hold == 1 && bulk_hold_levels > 0) {
            bulk_hold_resting = true;
            return;
        }
        release();
    }
    WorkbookLock(const WorkbookLock&) = delete;
    WorkbookLock& operator=(const WorkbookLock&) = delete;
    // True when this thread holds the lock exclusively.
    bool exclusive() const { return workbook_hold == 2; }
    // From shared to exclusive: lets go and waits for it again (others may run in between).
    void make_exclusive();

    // A bulk level keeps the lock shared on the thread that opened it, from kstv_sheet_begin_bulk
    // to the kstv_sheet_end_bulk that closes it (or the sheet's destruction), so that the calls
    // in between take nothing; a call of that thread needing it exclusively takes it so for the
    // call and goes back to shared. Meanwhile a call of another thread needing it exclusively
    // waits, so a thread must not wait for such a call while its own bulk level is open, and
    // closes the levels it opened. Each call needs the lock held and the sheet's mutex.
    static void bulk_level_opened(Sheet& sheet);
    static void bulk_level_closed(Sheet& sheet);
    static void bulk_levels_dropped(Sheet& sheet);  // the sheet is going: this thread's levels end

private:
    void acquire(bool exclusive);
    void release();
    bool owner_ = false;
};

inline SheetId handle_id(const kstv_sheet* h) { return static_cast<SheetId>(reinterpret_cast<uintptr_t>(h)); }
inline kstv_sheet* id_handle(SheetId id) { return reinterpret_cast<kstv_sheet*>(static_cast<uintptr_t>(id)); }

// ---- Registry (sheet_registry.cpp) ----
SheetId create_sheet();
void destroy_sheet(SheetId id);
void set_sheet_name(SheetId id, const std::string& name);
// Looks the handle up under the registry mutex and releases it before returning.
SheetPtr find_sheet(SheetId id);
SheetPtr find_sheet_locked(SheetId id);  // caller holds the registry mutex
// The same for a caller holding the workbook lock, which no destruction passes: the sheet lives
// until that lock goes. Repeated lookups of one sheet cost no registry lock.
Sheet* find_sheet_held(SheetId id);
// The live sheet a lower-cased name refers to, or null; takes the registry mutex.
SheetPtr sheet_by_name(const std::string& lower_name);
std::vector<SheetPtr> all_sheets();

// Writes code and message (at most 255 bytes, then a NUL) when err is not null.
inline void fill_error(kstv_error* err, int32_t code, const char* message) {
    if (!err) return;
    err->code = code;
    size_t i = 0;
    for (; message[i] && i < 255; ++i) err->message[i] = message[i];
    err->message[i] = '\0';
}

// ---- Cells and spills (cells.cpp, spill.cpp) ----
Value read_cell_value(const Sheet& sheet, int32_t col, int32_t row);
// Non-empty cells of a rectangle in column-major order (the cell-key order); reads in time that
// follows the smaller of the rectangle and the sheet's occupied cells.
// `own` when the caller holds the sheet's mutex (the sorted key index may then be rebuilt);
// another sheet is only read.
void occupied_values(Sheet& sheet, const Rect& rect, std::vector<Value>& out, bool own);
// The numbers of the rectangle's non-empty cells, as NumberScanner states; false (nothing read)
// when the sorted key index is out of date and may not be rebuilt for this block (another sheet,
// or a block far smaller than the sheet).
bool occupied_numbers(Sheet& sheet, const Rect& rect, bool own, bool text_as_zero, std::vector<double>& numbers,
                      Value& error);
// The numbers of the rectangle's non-empty cells as runs read in place, column by column, from the
// sheet's column copies; false when a column holds anything but numbers and blanks or the block
// is too small a part of its column to copy it. Caller holds the sheet's mutex; the runs stay
// valid until the sheet changes.
bool number_spans(Sheet& sheet, const Rect& rect, std::vector<NumberSpan>& spans);
// The cells of a rectangle appended row by row, each as read_cell_value gives it, along the sorted
// keys; false (nothing appended) when they are out of date and may not be made again for this
// block (`own` as for occupied_values).
bool block_values(Sheet& sheet, const Rect& rect, std::vector<Value>& out, bool own);
// The last row of the rectangle holding a stored cell (r1 - 1 when none), from the sorted keys;
// r2 when they are out of date on another sheet (`own` as for occupied_values).
int32_t last_stored_row(Sheet& sheet, const Rect& rect, bool own);
Value resolved_range_value(const ResolvedRange& range);
// The first non-empty cell of the rectangle (clipped to the grid, not empty) after (col, row) in
// row order; a negative row starts at the rectangle's first cell, a negative column at the row's
// first. False when there is none. Caller holds the sheet's mutex (cell_walk.cpp).
bool next_occupied_cell(Sheet& sheet, const Rect& rect, int32_t& col, int32_t& row);
void evaluate_cell(Sheet& sheet, Cell& cell, CellKey key, std::vector<CellKey>* follow_ups);
// A formula's result when it is a plain number. A formula's text is empty unless its result is
// an error or a text, so the text (further into the cell) is touched only then.
inline void store_plain_number(Cell& cell, double x) {
    if (cell.has_error || cell.result_is_text) cell.text.clear();
    cell.has_error = false;
    cell.result_is_text = false;
    cell.result_is_bool = false;
    cell.number = x;
}
// Spills the array from the anchor over the cells right and below it; false (nothing written)
// when the area leaves the grid or holds anything. `follow_ups` gets the keys whose readers must
// be evaluated again (area_follow_ups).
bool place_spill(Sheet& sheet, CellKey anchor_key, Cell& anchor, const std::shared_ptr<const ArrayData>& array,
                 std::vector<CellKey>* follow_ups);
// Takes the anchor's spill back, if any.
void clear_spill(Sheet& sheet, CellKey anchor_key, Cell& anchor, std::vector<CellKey>* follow_ups);
// The member cells of the area whose readers hear of a change of its elements: each one a
// formula of this sheet or another reads alone, and one cell of each range read that meets it,
// in row order, the anchor left out.
void area_follow_ups(const Sheet& sheet, const SpillArea& area, std::vector<CellKey>& out);
// The spilled element at (col, row) of the area as a member cell, with the number format of the
// stored cell there (`stored`, may be null).
void spill_member_cell(const SpillArea& area, int32_t col, int32_t row, const Cell* stored, Cell& out);
// The cell at k as readers see it: the stored cell when it holds something or no spill covers
// it, else the spilled element (written into `scratch`); null when there is neither.
const Cell* cell_view(const Sheet& sheet, CellKey k, Cell& scratch);

// ---- Dependencies (dependencies.cpp) ----
bool register_dependencies(Sheet& sheet, CellKey key, Cell& cell);
void unregister_dependencies(Sheet& sheet, CellKey key, Cell& cell);
void unregister_cross_sheet_dependencies(SheetId id, CellKey key, Cell& cell);
// Formula keys of this sheet that read `key` (single-cell and range edges).
void dependents_of(const Sheet& sheet, CellKey key, std::vector<CellKey>& out);
// The same with each dependent's cell, each key once; `out` is cleared first. `cell` is the
// sheet's cell at `key`, or null when it has none.
void dependent_cells_of(Sheet& sheet, CellKey key, Cell* cell, std::vector<Dependent>& out);
// (sheet, key) pairs of other sheets that read the cell; caller holds the registry mutex.
void cross_dependents_of_locked(const SheetCell& cell, std::vector<SheetCell>& out);

// ---- Recalculation (recalc.cpp) ----
// Brings key and everything downstream on this sheet up to date; appends every key it
// evaluated or whose content changed to `changed` (may be null). Caller holds the sheet mutex.
void recalc_from(Sheet& sheet, CellKey key, std::vector<CellKey>* changed);
// The distinct cells evaluated in dependency order.
void evaluate_in_order(Sheet& sheet, const std::vector<Dependent>& cells,
                       std::vector<CellKey>& follow_ups, std::vector<CellKey>* changed);
// Re-evaluates, transitively, the formulas on other sheets reading any of the cells; each pair
// at most once. Caller holds no lock.
void propagate_cross_sheet(SheetId id, const std::vector<CellKey>& keys);
// Whether any formula reads a cell of another sheet (or of its own through its sheet's name).
bool any_cross_sheet_edges();
// Re-evaluates the formulas of other sheets that read any cell of this sheet, then what reads
// those; for the end of a bulk update, whose edits told no other sheet. Caller holds no sheet lock.
void refresh_readers_on_other_sheets(SheetId id);
kstv_result recalc_all(SheetId id);
kstv_result recalc_volatiles(SheetId id);
void recalc_all_sheets();
void refresh_name_users(const std::string& lower_name, bool is_table);
// Re-registers and re-evaluates every formula that writes the sheet name (lower-cased).
void refresh_sheet_name_users(const std::string& lower_name);
bool uses_name(const std::string& entry, const std::string& n, bool is_table);

// ---- Cell input (cell_input.cpp) ----
bool parse_number_input(std::string_view text, double& out);
kstv_result set_cell(SheetId id, int32_t col, int32_t row, std::string_view text, kstv_error* err);
kstv_result set_cell_logical(SheetId id, int32_t col, int32_t row, bool value, kstv_error* err);
// What a cell input is: text classified as typed, or a logical constant (its text TRUE or FALSE).
enum class CellLiteral { Typed, True, False };
kstv_result set_cell_input(SheetId id, int32_t col, int32_t row, std::string_view text, CellLiteral literal,
                           kstv_error* err);
std::string cell_display_text(const Cell& cell);

// ---- Row and column edits (row_col_edits.cpp, formula_shift.cpp) ----
struct AxisEdit {
    uint8_t is_cols = 0;
    uint8_t is_delete = 0;
    int32_t at = 0;
    int32_t count = 0;
};
// -1 for a deleted index; 64-bit so that pushes past the grid are seen.
int64_t shift_index(int64_t index, const AxisEdit& edit);
// The formula of a cell of the edited sheet with its references moved: those without a sheet and
// those naming `own_sheet` (its name, "" for none), cells, ranges and whole columns and rows
// alike. `deleted` is set when a reference fell into a deleted span. A range keeps its surviving
// part; one wholly deleted is "#REF!" (Sheet1!#REF! with its sheet).
std::string shift_refs_for_edit(const std::string& formula, const AxisEdit& edit, bool& deleted,
                                const std::string& own_sheet = std::string());
// The same for a formula elsewhere (another sheet's cell, a name): only the references that name
// `sheet` move.
std::string shift_refs_into_sheet(const std::string& formula, const std::string& sheet, const AxisEdit& edit,
                                  bool& deleted);
std::string shift_refs_by_offset(const std::string& formula, int32_t dcols, int32_t drows);
kstv_result apply_axis_edit(SheetId id, const AxisEdit& edit);

// ---- Names, tables, model (names.cpp, tables.cpp, model.cpp) ----
void define_name(SheetId sheet, const std::string& name, const std::string& ref);
// The registry key of a name in a scope (0 the workbook): the name lower-cased, after the scope's
// id and "!" for a sheet's own.
std::string name_key(SheetId scope, const std::string& name);
// Defines, replaces or (empty definition) removes a name of a scope; false, with nothing changed,
// for a name formulas cannot use or an unknown scope.
bool define_named_formula(SheetId scope, const std::string& name, const std::string& definition, bool hidden);
// The name a formula of sheet `from` means by `text` (NAME, or SHEET!NAME for that sheet's own):
// its own sheet's name first, then the workbook's. Takes the registry mutex.
bool find_defined_name(const std::string& text, SheetId from, DefinedName& out);
// The block a name stands for: its bound block, or a definition that is exactly one reference of
// a named sheet (Data!$A$1:$B$4, Data!A:A). False for a constant or another formula.
bool defined_name_block(const DefinedName& name, ResolvedRange& out);
// The definition of a name as a file keeps it: for a bound block its reference with the sheet's
// current name ('Data'!$A$1:$B$4), without one when the sheet has none.
std::string name_definition_text(const DefinedName& name);
void define_table(SheetId sheet, const std::string& name, int32_t first_col, int32_t header_row,
                  int32_t first_data_row, int32_t last_row, const std::string& headers);
// Defines or replaces a table with its whole range; false (nothing changed) for a name formulas
// cannot use, a range off the grid, header or totals rows other than 0 or 1, fewer rows than they
// take, or a column count other than the range's width. No columns removes the table.
bool define_table_range(SheetId sheet, const std::string& name, int32_t first_col, int32_t first_row,
                        int32_t last_row, int32_t header_rows, int32_t totals_rows,
                        const std::vector<std::string>& columns);
void define_measure(const std::string& name, const std::string& expression);
void add_relationship(const std::string& from_table, const std::string& from_column,
                      const std::string& to_table, const std::string& to_column);
void clear_relationships();
// The block of the workbook name `text` (kstv_sheet_lookup_name).
ResolvedRange resolve_name(const std::string& text);
ResolvedRange resolve_structured_ref(const std::string& text, SheetId sheet, int32_t row);
bool find_table(const std::string& lower_name, TableDef& out);
bool model_is_empty();
ModelResolver build_model_resolver();

// ---- Conditional formats and validation ----
int32_t cf_match(Sheet& sheet, int32_t col, int32_t row);
bool validate_text(const CellValidation& rule, const std::string& text);

}  // namespace kestova::compute::internal
