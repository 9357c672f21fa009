// The C interface of the sheet engine: checks arguments, converts, calls the internals and
// catches every exception.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "host_bridge.hpp"
#include "kstv_compute.h"
#include "sheet.hpp"

namespace ci = kestova::compute::internal;

namespace {

// A null pointer becomes an empty string, since building a std::string from null is undefined.
// After this step null and "" can no longer be told apart, so callers that must refuse null test
// for it first.
std::string str(const char* s) { return s ? std::string(s) : std::string(); }

// Copies when the text and its NUL fit; otherwise reports the needed size. Always 0.
void put_text(const std::string& text, char* out, size_t* io_len) {
    // For "abc" a capacity of 4 copies the text and sets *io_len to 3; a capacity of 3 leaves the
    // buffer untouched and sets it to 4. A null buffer is a plain size query. The caller sees that
    // the copy happened when the new length is below the capacity it passed.
    if (out && *io_len >= text.size() + 1) {
        std::memcpy(out, text.data(), text.size());
        // The memcpy moves size() bytes without the terminator, so the NUL is written on its own;
        // the test above has left room for it.
        out[text.size()] = '\0';
        *io_len = text.size();
    } else {
        *io_len = text.size() + 1;
    }
}

// For getters with several text outputs: a null length pointer means the caller does not want this
// text, and then the buffer is ignored too.
void put_optional(const std::string& text, char* out, size_t* io_len) {
    if (io_len) put_text(text, out, io_len);
}

// Shared body of the display, input and number format getters. It looks the sheet up, lets pick
// turn the cell into a string under the sheet's mutex, and fills the caller's buffer after the
// mutex is released. A missing cell or a negative coordinate is not an error: the text stays empty
// and the result is KSTV_OK.
template <typename F>
kstv_result text_getter(kstv_sheet* sheet, int32_t col, int32_t row, char* out, size_t* io_len, kstv_error* err,
                        F pick) {
    try {
        ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet));
        if (!s) {
            ci::fill_error(err, KSTV_ERR_NOT_FOUND, "no sheet");
            return KSTV_ERR_NOT_FOUND;
        }
        // Checked before put_text, which reads *io_len without a test of its own.
        if (!io_len) {
            ci::fill_error(err, KSTV_ERR_INVALID_ARG, "null size");
            return KSTV_ERR_INVALID_ARG;
        }
        std::string text;
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            if (col >= 0 && row >= 0) {
                // Room for the view of a spill member, which has no stored cell of its own. It is
                // declared outside the if so that it outlives the pointer used in pick.
                ci::Cell member;
                if (const ci::Cell* c = ci::cell_view(*s, ci::cell_key(col, row), member)) text = pick(*c);
            }
        }
        put_text(text, out, io_len);
        return KSTV_OK;
    } catch (...) {
        ci::fill_error(err, KSTV_ERR_FAILURE, "failure");
        return KSTV_ERR_FAILURE;
    }
}

// Shared body of the getters that answer by value. An unknown sheet, a negative coordinate, an
// absent cell and an exception all give fallback, so the caller cannot tell them apart. R is
// deduced from fallback, which is why callers pass typed values such as int32_t{0}.
template <typename F, typename R>
R with_cell(kstv_sheet* sheet, int32_t col, int32_t row, R fallback, F f) {
    try {
        ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet));
        if (!s || col < 0 || row < 0) return fallback;
        std::lock_guard<std::mutex> lock(s->mutex);
        ci::Cell member;
        const ci::Cell* c = ci::cell_view(*s, ci::cell_key(col, row), member);
        if (!c) return fallback;
        // f runs while the sheet's mutex is held, so it can follow pointers into the sheet but
        // must not lock that mutex again.
        return f(*s, *c);
    } catch (...) {
        return fallback;
    }
}

// kstv_sheet_cell_value_type of a stored cell or a spill member's view.
int32_t value_type_of(const ci::Cell& c) {
    // The error test comes first because an error outranks whatever the kind and the result flags
    // say. The codes are 0 for no value, 1 number, 2 text, 3 logical and 4 error.
    if (c.has_error) return 4;
    // A spill member is settled by its own text flag, before the switch looks at the kind. It
    // comes out as text or number here.
    if (c.is_spill_member) return c.spill_is_text ? 2 : 1;
    switch (c.kind) {
        case 1: return c.result_is_bool ? 3 : 1;
        case 2: return 2;
        // The text flag is tested before the logical one, so a result with both set counts as
        // text.
        case 3: return c.result_is_text ? 2 : c.result_is_bool ? 3 : 1;
        default: return 0;
    }
}

// Shared body of the four insert and delete functions. It packs the request into an AxisEdit and
// holds the workbook exclusively while the edit is applied. The coordinates and the count go on
// unchecked, and the result of apply_axis_edit is returned as it is.
kstv_result axis(kstv_sheet* sheet, bool cols, bool del, int32_t at, int32_t count) {
    try {
        ci::AxisEdit e;
        e.is_cols = cols ? 1 : 0;
        e.is_delete = del ? 1 : 0;
        e.at = at;
        e.count = count;
        ci::WorkbookLock workbook(true);
        return ci::apply_axis_edit(ci::handle_id(sheet), e);
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

}  // namespace

// ---- Sheets ----

KSTV_API kstv_sheet* kstv_sheet_create(void) {
    try {
        // The handle carries the sheet's id rather than the address of an object. Later calls turn
        // it back with handle_id and look the id up, so a handle is resolved afresh on each use. A
        // null result means the sheet could not be created.
        return ci::id_handle(ci::create_sheet());
    } catch (...) {
        return nullptr;
    }
}

KSTV_API void kstv_sheet_destroy(kstv_sheet* sheet) {
    if (!sheet) return;
    try {
        // Taken before the lookup, because the raw pointer from find_sheet_held is good only while
        // the workbook is held.
        ci::WorkbookLock workbook(true);
        if (ci::Sheet* s = ci::find_sheet_held(ci::handle_id(sheet))) {
            // The inner block matters: the guard must let go of the mutex before destroy_sheet,
            // since the mutex is part of the sheet being destroyed.
            std::lock_guard<std::mutex> lock(s->mutex);
            // Bulk levels still open on this sheet are given up here. Once the sheet is gone,
            // kstv_sheet_end_bulk no longer finds it and could not close them.
            ci::WorkbookLock::bulk_levels_dropped(*s);
        }
        ci::destroy_sheet(ci::handle_id(sheet));
    } catch (...) {
    }
}

KSTV_API void kstv_sheet_set_name(kstv_sheet* sheet, const char* name) {
    if (!sheet) return;
    try {
        ci::WorkbookLock workbook(true);
        ci::set_sheet_name(ci::handle_id(sheet), str(name));
    } catch (...) {
    }
}

KSTV_API void kstv_sheet_set_host_service(kstv_sheet* sheet, kstv_host_service_fn fn, void* user) {
    ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet));
    if (!s) return;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->host_service = fn;
    // Removing the callback also drops the user pointer, so the sheet does not hold on to data
    // that the host may free afterwards.
    s->host_user = fn ? user : nullptr;
}

KSTV_API void kstv_sheet_begin_bulk(kstv_sheet* sheet) {
    try {
        // Opening a level needs just the shared hold; kstv_sheet_end_bulk needs the exclusive one
        // to bring the depth back to 0.
        ci::WorkbookLock workbook(false);
        ci::Sheet* s = ci::find_sheet_held(ci::handle_id(sheet));
        if (!s) return;
        std::lock_guard<std::mutex> lock(s->mutex);
        // At INT32_MAX the depth stays put instead of overflowing. The notice to WorkbookLock sits
        // in the same branch, so its record and the sheet's depth move together.
        if (s->bulk_depth < INT32_MAX) {
            ++s->bulk_depth;
            ci::WorkbookLock::bulk_level_opened(*s);
        }
    } catch (...) {
    }
}

KSTV_API kstv_result kstv_sheet_end_bulk(kstv_sheet* sheet) {
    try {
        // A SheetPtr is used instead of the raw pointer of find_sheet_held because make_exclusive
        // below lets the workbook go for a moment, and the sheet may be destroyed in that gap.
        ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet));
        if (!s) return KSTV_ERR_INVALID_ARG;
        // A level above the last closes under the shared hold (the depth stays above 0, as every
        // shared holder reading it expects); the last one takes the lock exclusively to lower it.
        ci::WorkbookLock workbook(false);
        // The hold can already be exclusive although a shared one was asked for. The shortcut is
        // then skipped and the code below does the lowering for any depth: 3 becomes 2 and the
        // call returns without recalculating.
        if (!workbook.exclusive()) {
            std::lock_guard<std::mutex> lock(s->mutex);
            // Depth 2 becomes 1 and the call is done. Depth 1 falls through, since closing the
            // last level also has to recalculate.
            if (s->bulk_depth > 1) {
                --s->bulk_depth;
                ci::WorkbookLock::bulk_level_closed(*s);
                return KSTV_OK;
            }
        }
        // The guard above has gone out of scope by now. Waiting for the workbook with the sheet's
        // mutex still held would reverse the usual order, workbook first and then sheet, and could
        // deadlock.
        workbook.make_exclusive();
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            // The depth is read again because it may have changed while the lock was let go. An
            // end without a matching begin finds 0, lowers nothing and still goes on to the
            // recalculation.
            if (s->bulk_depth > 0) {
                --s->bulk_depth;
                ci::WorkbookLock::bulk_level_closed(*s);
            }
            if (s->bulk_depth > 0) return KSTV_OK;  // a level opened while the lock was let go
        }
        // Runs with the sheet's mutex released. The sheet's own values come first, so that the
        // readers on other sheets, refreshed next, pick up the new ones. The caller gets the
        // result of this step alone.
        const kstv_result r = ci::recalc_all(s->id);
        ci::refresh_readers_on_other_sheets(s->id);
        return r;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API uint64_t kstv_sheet_data_revision(kstv_sheet* sheet) {
    ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet));
    // Read without the sheet's mutex, so a host can poll it cheaply. An unknown sheet gives 0.
    return s ? s->data_revision.load() : 0;
}

namespace {

// Works out the bounds and the cell count from nothing, walking the stored cells first and the
// spill areas second. The caller holds the sheet's mutex. A stored cell lying on a spilled element
// is left out of the first pass because the second pass counts the whole area.
ci::Sheet::UsedBounds count_used(const ci::Sheet& s) {
    ci::Sheet::UsedBounds b;
    b.valid = true;
    for (const auto& [k, c] : s.cells) {
        // A cell of kind 0 has no content to count, even when it carries a number format, and it
        // does not widen the bounds either.
        if (c.kind == 0) continue;
        b.max_col = std::max(b.max_col, ci::key_col(k));
        b.max_row = std::max(b.max_row, ci::key_row(k));
        ++b.count;
        // A stored cell hiding a spilled element is counted once.
        if (!s.spills.empty() && s.spills.member_at(ci::key_col(k), ci::key_row(k))) --b.count;
    }
    s.spills.for_each([&](const ci::SpillArea& a) {
        b.max_col = std::max(b.max_col, a.c2);
        b.max_row = std::max(b.max_row, a.r2);
        // The anchor is a stored cell and was counted above, so it is taken off here. An area of 3
        // by 2 adds 5, which makes 6 with its anchor; a stored cell hidden under one element
        // leaves that total at 6.
        b.count += static_cast<int32_t>(a.cell_count() - 1);
    });
    return b;
}

}  // namespace

KSTV_API void kstv_sheet_used_bounds(kstv_sheet* sheet, int32_t* out_max_col, int32_t* out_max_row,
                                     int32_t* out_count) {
    // What the caller gets for an unknown sheet: no last column, no last row and no cells.
    int32_t mc = -1, mr = -1, n = 0;
    if (ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet))) {
        ci::WorkbookLock workbook(false);
        std::lock_guard<std::mutex> lock(s->mutex);
        // The full count runs when the kept bounds are marked invalid; later calls read the kept
        // result. This getter therefore writes to the sheet and needs the mutex.
        if (!s->used.valid) s->used = count_used(*s);
#ifndef NDEBUG
        // Debug builds prove the kept bounds against a full count on every read.
        const ci::Sheet::UsedBounds full = count_used(*s);
        assert(full.max_col == s->used.max_col && full.max_row == s->used.max_row && full.count == s->used.count);
#endif
        mc = s->used.max_col;
        mr = s->used.max_row;
        n = s->used.count;
    }
    if (out_max_col) *out_max_col = mc;
    if (out_max_row) *out_max_row = mr;
    if (out_count) *out_count = n;
}

KSTV_API int32_t kstv_sheet_next_cell(kstv_sheet* sheet, int32_t first_col, int32_t first_row, int32_t last_col,
                                      int32_t last_row, int32_t* io_col, int32_t* io_row) {
    // Both pointers are input and output: they hold the position to go on from and receive the
    // cell found, so a caller can loop by passing them back unchanged.
    if (!io_col || !io_row) return 0;
    try {
        // The rectangle is cut to the sheet: a first column of -3 becomes 0, and a last column
        // past the end becomes kMaxColumns - 1. Corners are not swapped, so first 5 with last 3 is
        // an empty range and gives 0.
        const ci::Rect rect{std::max(first_col, 0), std::max(first_row, 0), std::min(last_col, ci::kMaxColumns - 1),
                            std::min(last_row, ci::kMaxRows - 1)};
        if (rect.c1 > rect.c2 || rect.r1 > rect.r2) return 0;
        ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet));
        if (!s) return 0;
        // The walk works on copies, so the caller's position stays as it was when nothing is
        // found.
        int32_t col = *io_col, row = *io_row;
        {
            ci::WorkbookLock workbook(false);  // the walk may rebuild indexes other sheets read
            std::lock_guard<std::mutex> lock(s->mutex);
            if (!ci::next_occupied_cell(*s, rect, col, row)) return 0;
        }
        *io_col = col;
        *io_row = row;
        return 1;
    } catch (...) {
        return 0;
    }
}

KSTV_API int32_t kstv_sheet_next_cells(kstv_sheet* sheet, int32_t first_col, int32_t first_row, int32_t last_col,
                                       int32_t last_row, int32_t* io_col, int32_t* io_row, kstv_sheet_cell_entry* out,
                                       int32_t capacity) {
    // The batch form of kstv_sheet_next_cell: it fetches up to capacity cells with their kinds and
    // values under one hold of the locks, instead of one hold per cell.
    if (!io_col || !io_row || !out || capacity < 1) return 0;
    try {
        const ci::Rect rect{std::max(first_col, 0), std::max(first_row, 0), std::min(last_col, ci::kMaxColumns - 1),
                            std::min(last_row, ci::kMaxRows - 1)};
        if (rect.c1 > rect.c2 || rect.r1 > rect.r2) return 0;
        ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet));
        if (!s) return 0;
        int32_t col = *io_col, row = *io_row, n = 0;
        {
            ci::WorkbookLock workbook(false);  // the walk may rebuild indexes other sheets read
            std::lock_guard<std::mutex> lock(s->mutex);
            // The room is tested before the walk moves on, so no cell is stepped over without
            // being reported. The next call resumes from the last cell written. A count below
            // capacity means the walk ended early.
            while (n < capacity && ci::next_occupied_cell(*s, rect, col, row)) {
                kstv_sheet_cell_entry& e = out[n++];
                e.col = col;
                e.row = row;
                // The value fields are cleared first, so the entry is well defined even when
                // cell_view finds nothing to show.
                e.kind = 0;
                e.value_type = 0;
                e.number = 0;
                ci::Cell member;
                if (const ci::Cell* c = ci::cell_view(*s, ci::cell_key(col, row), member)) {
                    // The same rule as in kstv_sheet_cell_kind: an error is reported as 4 in place
                    // of the cell's own kind.
                    e.kind = c->has_error ? 4 : c->kind;
                    e.value_type = value_type_of(*c);
                    e.number = c->number;
                }
            }
        }
        // With no cell found, the caller's position is left alone.
        if (n > 0) {
            *io_col = col;
            *io_row = row;
        }
        return n;
    } catch (...) {
        return 0;
    }
}

// ---- Cells ----

KSTV_API kstv_result kstv_sheet_set_cell(kstv_sheet* sheet, int32_t col, int32_t row, const char* text,
                                         kstv_error* err) {
    try {
        // A null text is turned into an empty view, because a string_view built from a null
        // pointer is undefined.
        return ci::set_cell(ci::handle_id(sheet), col, row, text ? std::string_view(text) : std::string_view(), err);
    } catch (...) {
        ci::fill_error(err, KSTV_ERR_FAILURE, "failure");
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API kstv_result kstv_sheet_set_cell_logical(kstv_sheet* sheet, int32_t col, int32_t row, int32_t value,
                                                 kstv_error* err) {
    try {
        // Any nonzero value counts as true, so 2 and -1 are stored just like 1.
        return ci::set_cell_logical(ci::handle_id(sheet), col, row, value != 0, err);
    } catch (...) {
        ci::fill_error(err, KSTV_ERR_FAILURE, "failure");
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API kstv_result kstv_sheet_set_cell_format(kstv_sheet* sheet, int32_t col, int32_t row, const char* format,
                                                kstv_error* err) {
    try {
        // With a negative coordinate the lookup is skipped, which lets one test and one error
        // cover both a bad position and an unknown sheet.
        ci::SheetPtr s = col >= 0 && row >= 0 ? ci::find_sheet(ci::handle_id(sheet)) : nullptr;
        if (!s) {
            ci::fill_error(err, KSTV_ERR_INVALID_ARG, "bad sheet/coords");
            return KSTV_ERR_INVALID_ARG;
        }
        ci::WorkbookLock workbook(false);  // a new cell may grow the map other sheets read
        std::lock_guard<std::mutex> lock(s->mutex);
        // A cell that does not exist yet is created to carry the format. A null format is treated
        // as empty text.
        s->cell(ci::cell_key(col, row)).num_fmt = s->format_text(str(format));
        return KSTV_OK;
    } catch (...) {
        ci::fill_error(err, KSTV_ERR_FAILURE, "failure");
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API int32_t kstv_sheet_cell_kind(kstv_sheet* sheet, int32_t col, int32_t row) {
    // Fallback 0 is also what an empty position reports, so a missing sheet looks like an empty
    // cell here.
    return with_cell(sheet, col, row, int32_t{0},
                     [](ci::Sheet&, const ci::Cell& c) { return c.has_error ? 4 : c.kind; });
}

KSTV_API int32_t kstv_sheet_cell_value_type(kstv_sheet* sheet, int32_t col, int32_t row) {
    return with_cell(sheet, col, row, int32_t{0}, [](ci::Sheet&, const ci::Cell& c) { return value_type_of(c); });
}

KSTV_API double kstv_sheet_cell_number(kstv_sheet* sheet, int32_t col, int32_t row) {
    // The number field is returned whatever the cell's type, and 0.0 also stands for a missing
    // cell. Ask for the value type first where the difference matters.
    return with_cell(sheet, col, row, 0.0, [](ci::Sheet&, const ci::Cell& c) { return c.number; });
}

KSTV_API kstv_result kstv_sheet_cell_display(kstv_sheet* sheet, int32_t col, int32_t row, char* out,
                                             size_t* io_len, kstv_error* err) {
    return text_getter(sheet, col, row, out, io_len, err, [](const ci::Cell& c) { return ci::cell_display_text(c); });
}

KSTV_API kstv_result kstv_sheet_cell_input(kstv_sheet* sheet, int32_t col, int32_t row, char* out,
                                           size_t* io_len, kstv_error* err) {
    // input is seen through a view, so it is copied into a string while the mutex is still held.
    return text_getter(sheet, col, row, out, io_len, err, [](const ci::Cell& c) { return std::string(c.input.view()); });
}

KSTV_API kstv_result kstv_sheet_cell_num_fmt(kstv_sheet* sheet, int32_t col, int32_t row, char* out,
                                             size_t* io_len, kstv_error* err) {
    return text_getter(sheet, col, row, out, io_len, err, [](const ci::Cell& c) { return c.num_fmt_text(); });
}

// ---- Spills ----

KSTV_API int32_t kstv_sheet_cell_spill_role(kstv_sheet* sheet, int32_t col, int32_t row) {
    return with_cell(sheet, col, row, int32_t{0}, [](ci::Sheet&, const ci::Cell& c) -> int32_t {
        // The roles are 2 for a cell filled by a spill, 1 for the formula cell that spills, and 0
        // for the rest.
        if (c.is_spill_member) return 2;
        // f is null on a cell without formula data, so it has to be tested before its spilling
        // flag is read.
        return c.f && c.f->spilling ? 1 : 0;
    });
}

KSTV_API kstv_result kstv_sheet_cell_spill_range(kstv_sheet* sheet, int32_t col, int32_t row, int32_t* out_first_col,
                                                 int32_t* out_first_row, int32_t* out_last_col,
                                                 int32_t* out_last_row) {
    return with_cell(sheet, col, row, kstv_result{KSTV_ERR_NOT_FOUND},
                     [&](ci::Sheet& s, const ci::Cell& c) -> kstv_result {
                         // A member is found by its position inside an area, an anchor by its own
                         // key. Both lead to the same area: with columns 1 to 1 and rows 1 to 3,
                         // asking at the anchor (1, 1) or at the member (1, 2) gives the same four
                         // numbers.
                         const ci::SpillArea* area = c.is_spill_member ? s.spills.member_at(col, row)
                                                                       : s.spills.of_anchor(ci::cell_key(col, row));
                         // A cell outside any spill ends here, with the output parameters
                         // untouched.
                         if (!area) return KSTV_ERR_NOT_FOUND;
                         if (out_first_col) *out_first_col = area->c1;
                         if (out_first_row) *out_first_row = area->r1;
                         if (out_last_col) *out_last_col = area->c2;
                         if (out_last_row) *out_last_row = area->r2;
                         return KSTV_OK;
                     });
}

// ---- Recalculation ----

KSTV_API kstv_result kstv_sheet_recalc_all(kstv_sheet* sheet) {
    try {
        // Exclusive, since a recalculation writes values that formulas on other sheets may be
        // reading.
        ci::WorkbookLock workbook(true);
        return ci::recalc_all(ci::handle_id(sheet));
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API kstv_result kstv_sheet_recalc_volatiles(kstv_sheet* sheet) {
    try {
        ci::WorkbookLock workbook(true);
        return ci::recalc_volatiles(ci::handle_id(sheet));
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API kstv_result kstv_sheet_recalc_cell(kstv_sheet* sheet, int32_t col, int32_t row) {
    try {
        // Held from the lookup to the raised revision, so no other holder of the workbook sees
        // this sheet recalculated while its readers elsewhere still show old values.
        ci::WorkbookLock workbook(true);
        const ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet));
        if (!s || col < 0 || row < 0) return KSTV_ERR_INVALID_ARG;
        const ci::CellKey key = ci::cell_key(col, row);
        std::vector<ci::CellKey> changed;
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            const auto it = s->cells.find(key);
            // A missing cell or a plain value has nothing to compute. That counts as success, with
            // no propagation and no new revision.
            if (it == s->cells.end() || !it->second.is_formula()) return KSTV_OK;
            // Recalculates from this cell onwards and collects the keys of the changed cells,
            // which the next step needs to find readers on other sheets.
            ci::recalc_from(*s, key, &changed);
        }
        // Called after the block above has released the sheet's mutex, because this step works
        // across sheets and may need to lock this one again.
        ci::propagate_cross_sheet(s->id, changed);
        // Raised last, so a host that sees the new number finds the values on other sheets up to
        // date as well. It is raised even when changed came back empty.
        s->raise_data_revision();
        return KSTV_OK;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API void kstv_sheet_host_asking_cell(int32_t* out_col, int32_t* out_row) {
    // The caller gets -1, -1 unless host_asking_cell sets a position.
    int32_t col = -1, row = -1;
    ci::host_asking_cell(col, row);
    if (out_col) *out_col = col;
    if (out_row) *out_row = row;
}

// ---- Rows and columns ----

KSTV_API kstv_result kstv_sheet_insert_rows(kstv_sheet* s, int32_t at, int32_t n) { return axis(s, false, false, at, n); }
// The two flags passed to axis are columns and then delete; mixing them up would still compile.
KSTV_API kstv_result kstv_sheet_insert_cols(kstv_sheet* s, int32_t at, int32_t n) { return axis(s, true, false, at, n); }
KSTV_API kstv_result kstv_sheet_delete_rows(kstv_sheet* s, int32_t at, int32_t n) { return axis(s, false, true, at, n); }
KSTV_API kstv_result kstv_sheet_delete_cols(kstv_sheet* s, int32_t at, int32_t n) { return axis(s, true, true, at, n); }

namespace {

// A shifted formula into the caller's buffer, by the rules of kstv_formula_shift_refs.
kstv_result shifted_out(const std::string& text, char* out, size_t* io_len) {
    // Unlike put_text, this one cuts a text that does not fit. "=A10" with a capacity of 3 gives
    // "=A", a length of 2 and KSTV_ERR_INVALID_ARG; a capacity of 5 gives the whole text, a length
    // of 4 and KSTV_OK.
    if (out && *io_len > 0) {
        const size_t n = std::min(text.size(), *io_len - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
        // Must be worked out before *io_len is overwritten, as it compares with the capacity that
        // was passed in.
        const bool fitted = text.size() < *io_len;
        *io_len = n;
        return fitted ? KSTV_OK : KSTV_ERR_INVALID_ARG;
    }
    *io_len = text.size() + 1;
    // A null buffer or a capacity of 0 is a size query and succeeds; the reported size includes
    // the NUL.
    return KSTV_OK;
}

}  // namespace

KSTV_API kstv_result kstv_formula_shift_refs(const char* formula, int32_t dcols, int32_t drows, char* out,
                                             size_t* io_len) {
    // This works on the text alone, so no sheet handle and no lock are involved.
    if (!formula || !io_len) return KSTV_ERR_INVALID_ARG;
    try {
        return shifted_out(ci::shift_refs_by_offset(formula, dcols, drows), out, io_len);
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API kstv_result kstv_formula_shift_for_edit(const char* formula, const char* sheet, int32_t on_sheet, int32_t cols,
                                                 int32_t at, int32_t count, char* out, size_t* io_len) {
    // A count of 0 describes no edit and is refused. A negative count is valid and means a
    // deletion.
    if (!formula || !sheet || !io_len || count == 0 || at < 0) return KSTV_ERR_INVALID_ARG;
    try {
        ci::AxisEdit e;
        e.is_cols = cols != 0 ? 1 : 0;
        // The sign of count chooses the operation, and the edit itself carries the size without
        // the sign: -3 becomes a deletion of 3 lines.
        e.is_delete = count < 0 ? 1 : 0;
        e.at = at;
        // Negated in 64 bits because the opposite of INT32_MIN does not fit in 32. That count
        // gives 2147483648 lines, which the next step caps at 2147483647.
        const int64_t lines = count < 0 ? -static_cast<int64_t>(count) : count;
        e.count = static_cast<int32_t>(std::min<int64_t>(lines, INT32_MAX));
        // Both shift functions need this output, but its value is not passed on; the caller sees
        // just the rewritten text.
        bool deleted = false;
        return shifted_out(on_sheet != 0 ? ci::shift_refs_for_edit(formula, e, deleted, sheet)
                                         : ci::shift_refs_into_sheet(formula, sheet, e, deleted),
                           out, io_len);
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

// ---- Defined names ----

KSTV_API void kstv_sheet_define_name(kstv_sheet* sheet, const char* name, const char* ref) {
    try {
        ci::WorkbookLock workbook(true);
        // The outcome is not reported, and null arguments arrive as empty strings.
        // kstv_sheet_define_name_v2 is the variant that returns a result.
        ci::define_name(ci::handle_id(sheet), str(name), str(ref));
    } catch (...) {
    }
}

KSTV_API int32_t kstv_sheet_lookup_name(const char* name, kstv_sheet** sheet, int32_t* first_col, int32_t* first_row,
                                        int32_t* last_col, int32_t* last_row) {
    if (!name || !*name) return KSTV_ERR_INVALID_ARG;
    try {
        const ci::ResolvedRange r = ci::resolve_name(name);
        if (!r.found) return KSTV_ERR_NOT_FOUND;
        // The outputs are written after the name has been found, so a failed lookup leaves the
        // caller's variables alone. Each may be null.
        if (sheet) *sheet = ci::id_handle(r.sheet);
        if (first_col) *first_col = r.rect.c1;
        if (first_row) *first_row = r.rect.r1;
        if (last_col) *last_col = r.rect.c2;
        if (last_row) *last_row = r.rect.r2;
        return KSTV_OK;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

namespace {

// A name of a sheet that no longer exists: no formula can reach it, and the listing leaves it out.
bool scope_is_gone(const ci::SheetRegistry& reg, const ci::DefinedName& n) {
    // Scope 0 marks a name that belongs to no single sheet, so it cannot lose its sheet. The
    // caller must hold the registry's mutex, since by_handle is read without locking here.
    return n.scope != 0 && reg.by_handle.find(n.scope) == reg.by_handle.end();
}

}  // namespace

KSTV_API int32_t kstv_sheet_name_count(void) {
    ci::SheetRegistry& reg = ci::registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    int32_t count = 0;
    // Leaves out the same names as name_entry_at, so the indexes 0 to count - 1 match the listing.
    // The lock is released between calls, so the count holds just as long as no name or sheet is
    // added or removed.
    for (const auto& entry : reg.names.entries) count += scope_is_gone(reg, entry.second) ? 0 : 1;
    return count;
}

namespace {

// Whether the sheet of a name's block was destroyed since the name was made.
bool sheet_is_gone(ci::SheetId sheet) {
    // Takes the registry's mutex itself, so unlike scope_is_gone it must not be called with that
    // mutex held.
    ci::SheetRegistry& reg = ci::registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    return reg.by_handle.find(sheet) == reg.by_handle.end();
}

// A copy of the name at index among the names listed; false when the index is out of range.
bool name_entry_at(int32_t index, ci::DefinedName& out) {
    ci::SheetRegistry& reg = ci::registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (index < 0) return false;
    for (const auto& entry : reg.names.entries) {
        // A skipped name does not use up an index. With names A, B and C where the sheet of B is
        // gone, index 1 counts down to 0 at A, passes over B and returns C.
        if (scope_is_gone(reg, entry.second)) continue;
        if (index-- == 0) {
            // Copied out under the lock, so the caller can go on with the entry after the registry
            // has been released.
            out = entry.second;
            return true;
        }
    }
    return false;
}

}  // namespace

KSTV_API int32_t kstv_sheet_name_at(int32_t index, char* name_buf, size_t* name_len, kstv_sheet** sheet,
                                    char* ref_buf, size_t* ref_len) {
    try {
        ci::DefinedName n;
        if (!name_entry_at(index, n)) return KSTV_ERR_INVALID_ARG;
        ci::ResolvedRange block;
        std::string ref;
        // There are three outcomes: a block on a living sheet becomes an address, a block on a
        // destroyed sheet becomes "#REF!", and a name without a block shows its definition.
        if (ci::defined_name_block(n, block) && !sheet_is_gone(block.sheet)) {
            ref = ci::cell_address_text(block.rect.c1, block.rect.r1);
            // A single cell is written as one address; the second corner follows a colon when the
            // block is wider or taller than one cell.
            if (block.rect.c1 != block.rect.c2 || block.rect.r1 != block.rect.r2) {
                ref.push_back(':');
                ref.append(ci::cell_address_text(block.rect.c2, block.rect.r2));
            }
        } else if (block.found) {
            // Clearing the flag also makes the sheet handle below come out null, so the caller
            // gets no handle to a destroyed sheet.
            block.found = false;  // the sheet it names was destroyed
            ref = "#REF!";
        } else {
            ref = n.definition;  // a constant or a formula has no block
        }
        if (sheet) *sheet = block.found ? ci::id_handle(block.sheet) : nullptr;
        // This listing gives the name in lower case, while kstv_sheet_name_at_v2 returns the
        // spelling as stored.
        put_optional(ci::to_lower(n.spelling), name_buf, name_len);
        put_optional(ref, ref_buf, ref_len);
        return KSTV_OK;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API kstv_result kstv_sheet_define_name_v2(kstv_sheet* scope, const char* name, const char* definition,
                                               int32_t hidden) {
    try {
        // Refused here because name is later passed on without going through str. A null
        // definition is accepted and becomes empty text.
        if (!name) return KSTV_ERR_INVALID_ARG;
        std::string text = str(definition);
        // Takes off one leading equals sign, so "=A1*2" and "A1*2" define the same thing. A second
        // one would stay in the text.
        if (!text.empty() && text[0] == '=') text.erase(0, 1);
        ci::WorkbookLock workbook(true);
        // A null scope becomes 0, the value that scope_is_gone reads as belonging to no single
        // sheet.
        return ci::define_named_formula(scope ? ci::handle_id(scope) : 0, name, text, hidden != 0)
                   ? KSTV_OK
                   : KSTV_ERR_INVALID_ARG;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API int32_t kstv_sheet_name_at_v2(int32_t index, char* name_buf, size_t* name_len, kstv_sheet** scope,
                                       char* definition_buf, size_t* definition_len, int32_t* hidden) {
    try {
        ci::DefinedName n;
        if (!name_entry_at(index, n)) return KSTV_ERR_INVALID_ARG;
        // The reverse of the rule in kstv_sheet_define_name_v2: scope 0 comes back as a null
        // handle.
        if (scope) *scope = n.scope != 0 ? ci::id_handle(n.scope) : nullptr;
        if (hidden) *hidden = n.hidden ? 1 : 0;
        put_optional(n.spelling, name_buf, name_len);
        put_optional(ci::name_definition_text(n), definition_buf, definition_len);
        return KSTV_OK;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API int32_t kstv_compute_is_valid_name(const char* text) {
    try {
        // The null test comes first, and null counts as an invalid name.
        return text && ci::is_valid_name(text) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

KSTV_API void kstv_sheet_define_table(kstv_sheet* sheet, const char* name, int32_t first_col, int32_t header_row,
                                      int32_t first_data_row, int32_t last_row, const char* headers) {
    try {
        ci::WorkbookLock workbook(true);
        ci::define_table(ci::handle_id(sheet), str(name), first_col, header_row, first_data_row, last_row, str(headers));
    } catch (...) {
    }
}

KSTV_API kstv_result kstv_sheet_define_table_v2(kstv_sheet* sheet, const char* name, int32_t first_col,
                                                int32_t first_row, int32_t last_row, int32_t header_rows,
                                                int32_t totals_rows, const char* const* columns,
                                                int32_t column_count) {
    try {
        // A null column array is accepted when the count is 0, as it is not read then.
        if (!name || column_count < 0 || (column_count > 0 && !columns)) return KSTV_ERR_INVALID_ARG;
        std::vector<std::string> names;
        // A null entry becomes an empty column name. The list is built before the workbook is
        // locked, which keeps the exclusive hold short.
        for (int32_t i = 0; i < column_count; ++i) names.push_back(str(columns[i]));
        ci::WorkbookLock workbook(true);
        return ci::define_table_range(ci::handle_id(sheet), name, first_col, first_row, last_row, header_rows,
                                      totals_rows, names)
                   ? KSTV_OK
                   : KSTV_ERR_INVALID_ARG;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API int32_t kstv_sheet_table_count(void) {
    std::lock_guard<std::mutex> lock(ci::registry().mutex);
    return static_cast<int32_t>(ci::registry().tables.size());
}

namespace {

// Copies the key and the definition out under the registry's mutex, so that the two table getters
// can work on them without a lock. The index counts directly through the entries, with no filter
// as there is for names.
bool table_entry_at(int32_t index, std::string& name, ci::TableDef& out) {
    std::lock_guard<std::mutex> lock(ci::registry().mutex);
    auto& entries = ci::registry().tables.entries;
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return false;
    name = entries[static_cast<size_t>(index)].first;
    out = entries[static_cast<size_t>(index)].second;
    return true;
}

}  // namespace

KSTV_API int32_t kstv_sheet_table_at(int32_t index, char* name_buf, size_t* name_len, kstv_sheet** sheet,
                                     int32_t* first_col, int32_t* first_row, int32_t* last_col, int32_t* last_row,
                                     int32_t* header_rows, int32_t* totals_rows) {
    try {
        std::string name;
        ci::TableDef t;
        if (!table_entry_at(index, name, t)) return KSTV_ERR_INVALID_ARG;
        if (sheet) *sheet = ci::id_handle(t.sheet);
        if (first_col) *first_col = t.first_col;
        if (first_row) *first_row = t.top_row();
        // The last column is inclusive: a table starting at column 2 with 3 columns ends at 4.
        if (last_col) *last_col = t.first_col + static_cast<int32_t>(t.columns.size()) - 1;
        if (last_row) *last_row = t.bottom_row();
        if (header_rows) *header_rows = t.has_header ? 1 : 0;
        // A negative totals_row means the table has no totals row, so row 0 counts as a real one.
        if (totals_rows) *totals_rows = t.totals_row >= 0 ? 1 : 0;
        // A definition without a name of its own is listed under its registry key.
        put_optional(t.name.empty() ? name : t.name, name_buf, name_len);
        return KSTV_OK;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API int32_t kstv_sheet_table_column_at(int32_t index, int32_t column, char* name_buf, size_t* name_len) {
    try {
        std::string name;
        ci::TableDef t;
        // The order matters: table_entry_at fills t, and the column is then checked against it.
        // The limit is the size of spelling, the list that is read below.
        if (!table_entry_at(index, name, t) || column < 0 || static_cast<size_t>(column) >= t.spelling.size())
            return KSTV_ERR_INVALID_ARG;
        put_optional(t.spelling[static_cast<size_t>(column)], name_buf, name_len);
        return KSTV_OK;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API void kstv_sheet_define_measure(const char* name, const char* expression) {
    try {
        ci::WorkbookLock workbook(true);
        ci::define_measure(str(name), str(expression));
    } catch (...) {
    }
}

KSTV_API int32_t kstv_sheet_measure_count(void) {
    std::lock_guard<std::mutex> lock(ci::registry().mutex);
    return static_cast<int32_t>(ci::registry().measures.size());
}

KSTV_API int32_t kstv_sheet_measure_at(int32_t index, char* name_buf, size_t* name_len, char* expr_buf,
                                       size_t* expr_len) {
    try {
        std::string name, expr;
        {
            // The bounds check and the two copies share one hold of the mutex, so the list cannot
            // shrink between them. The caller's buffers are filled after it is released.
            std::lock_guard<std::mutex> lock(ci::registry().mutex);
            auto& entries = ci::registry().measures.entries;
            if (index < 0 || static_cast<size_t>(index) >= entries.size()) return KSTV_ERR_INVALID_ARG;
            name = entries[static_cast<size_t>(index)].first;
            expr = entries[static_cast<size_t>(index)].second;
        }
        put_optional(name, name_buf, name_len);
        put_optional(expr, expr_buf, expr_len);
        return KSTV_OK;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API void kstv_sheet_add_relationship(const char* from_table, const char* from_column, const char* to_table,
                                          const char* to_column) {
    try {
        ci::WorkbookLock workbook(true);
        ci::add_relationship(str(from_table), str(from_column), str(to_table), str(to_column));
    } catch (...) {
    }
}

KSTV_API void kstv_sheet_clear_relationships(void) {
    try {
        ci::WorkbookLock workbook(true);
        ci::clear_relationships();
    } catch (...) {
    }
}

KSTV_API int32_t kstv_sheet_relationship_count(void) {
    std::lock_guard<std::mutex> lock(ci::registry().mutex);
    return static_cast<int32_t>(ci::registry().relationships.size());
}

KSTV_API int32_t kstv_sheet_relationship_at(int32_t index, char* ft, size_t* ft_len, char* fc, size_t* fc_len,
                                            char* tt, size_t* tt_len, char* tc, size_t* tc_len) {
    try {
        ci::Relationship r;
        {
            std::lock_guard<std::mutex> lock(ci::registry().mutex);
            auto& list = ci::registry().relationships;
            if (index < 0 || static_cast<size_t>(index) >= list.size()) return KSTV_ERR_INVALID_ARG;
            // The whole relationship is copied, so its four texts belong together even if the list
            // changes right after.
            r = list[static_cast<size_t>(index)];
        }
        // Each text has its own length, so one may be copied while another reports the size it
        // needs, and the result is still KSTV_OK. The caller has to check every length it passed.
        put_optional(r.from_table, ft, ft_len);
        put_optional(r.from_column, fc, fc_len);
        put_optional(r.to_table, tt, tt_len);
        put_optional(r.to_column, tc, tc_len);
        return KSTV_OK;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

// ---- Conditional formats ----

KSTV_API int32_t kstv_sheet_add_cf_rule(kstv_sheet* sheet, int32_t first_col, int32_t first_row, int32_t last_col,
                                        int32_t last_row, kstv_cf_op op, double operand1, double operand2,
                                        const char* text, int32_t style) {
    try {
        ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet));
        // Style 0 is refused, which keeps it apart from the 0 that kstv_sheet_cf_match returns for
        // an unknown sheet. The highest op accepted is 12.
        if (!s || style == 0 || first_col < 0 || first_row < 0 || last_col < 0 || last_row < 0 || op > 12)
            return KSTV_ERR_INVALID_ARG;
        ci::CfRule r;
        // The corners may come in any order: columns 5 and 2 are stored as 2 to 5. The range walks
        // above treat such input as empty instead.
        r.block = ci::Rect{std::min(first_col, last_col), std::min(first_row, last_row), std::max(first_col, last_col),
                           std::max(first_row, last_row)};
        r.op = op;
        r.operand1 = operand1;
        r.operand2 = operand2;
        // Kept in lower case, so whatever is compared with it has to be lowered too.
        r.text = ci::to_lower(str(text));
        r.style = style;
        std::lock_guard<std::mutex> lock(s->mutex);
        // New rules go to the end, so the list keeps the order in which they were added. The rule
        // was built before the mutex was taken.
        s->cf_rules.push_back(std::move(r));
        return KSTV_OK;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API int32_t kstv_sheet_cf_match(kstv_sheet* sheet, int32_t col, int32_t row) {
    try {
        ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet));
        if (!s) return 0;
        std::lock_guard<std::mutex> lock(s->mutex);
        return ci::cf_match(*s, col, row);
    } catch (...) {
        return 0;
    }
}

KSTV_API int32_t kstv_sheet_cf_rule_count(kstv_sheet* sheet) {
    ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet));
    if (!s) return 0;
    std::lock_guard<std::mutex> lock(s->mutex);
    return static_cast<int32_t>(s->cf_rules.size());
}

KSTV_API void kstv_sheet_clear_cf_rules(kstv_sheet* sheet) {
    ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet));
    if (!s) return;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->cf_rules.clear();
}

// ---- Validation ----

KSTV_API int32_t kstv_sheet_set_validation(kstv_sheet* sheet, int32_t col, int32_t row, kstv_validation_kind kind,
                                           double bound1, double bound2, const char* list) {
    try {
        ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet));
        if (!s || col < 0 || row < 0 || kind > 5) return KSTV_ERR_INVALID_ARG;
        const ci::CellKey k = ci::cell_key(col, row);
        std::lock_guard<std::mutex> lock(s->mutex);
        // Kind 0 removes the cell's rule. Erasing a key that is not there does nothing, so
        // clearing twice also succeeds.
        if (kind == 0) {
            s->validations.erase(k);
            return KSTV_OK;
        }
        ci::CellValidation v;
        v.kind = kind;
        v.bound1 = bound1;
        v.bound2 = bound2;
        // The list is read for kind 1; the other kinds keep their two bounds and an empty item
        // list.
        if (kind == 1) {
            const std::string items = str(list);
            size_t start = 0;
            // Splits at commas, trims and drops empty pieces: "Yes, No,," gives "yes" and "no". An
            // entry cannot contain a comma itself.
            for (;;) {
                const size_t comma = items.find(',', start);
                std::string piece = items.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                ci::trim_spaces(piece);
                if (!piece.empty()) v.items.push_back(ci::to_lower(piece));
                // Tested after the piece has been stored, so the last entry, which has no comma
                // behind it, is kept.
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        // Replaces an earlier rule on the same cell, so a cell has at most one.
        s->validations[k] = std::move(v);
        return KSTV_OK;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API int32_t kstv_sheet_has_validation(kstv_sheet* sheet, int32_t col, int32_t row) {
    ci::SheetPtr s = ci::find_sheet(ci::handle_id(sheet));
    // A negative position cannot hold a rule, so it gets the same answer as a cell without one.
    if (!s || col < 0 || row < 0) return 0;
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->validations.count(ci::cell_key(col, row)) ? 1 : 0;
}

KSTV_API int32_t kstv_sheet_validate(kstv_sheet* sheet, int32_t col, int32_t row, const char* text, int32_t* valid) {
    try {
        // Without a place for the verdict the lookup is skipped, and the call fails just as it
        // does for an unknown sheet.
        ci::SheetPtr s = valid ? ci::find_sheet(ci::handle_id(sheet)) : nullptr;
        if (!s) return KSTV_ERR_INVALID_ARG;
        std::lock_guard<std::mutex> lock(s->mutex);
        // A negative position and a cell without a rule both end up at end(), which the next step
        // reads as valid: where no rule exists, any text is accepted.
        auto it = col >= 0 && row >= 0 ? s->validations.find(ci::cell_key(col, row)) : s->validations.end();
        *valid = it == s->validations.end() || ci::validate_text(it->second, str(text)) ? 1 : 0;
        // The result says that the check was made; whether the text passed is in *valid.
        return KSTV_OK;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}
