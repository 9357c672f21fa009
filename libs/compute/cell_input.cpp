// Cell input: classifying typed text, storing it and bringing dependents up to date.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

#include "sheet.hpp"
#include "formatting.hpp"

namespace kestova::compute::internal {

namespace {

bool is_c_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

bool parse_number_input(std::string_view text, double& out) {
    // [+-](digits[.digits*]|.digits)[(e|E)[+-]digits] with white space around; locale-free.
    size_t i = 0, n = text.size();
    while (i < n && is_c_space(static_cast<unsigned char>(text[i]))) ++i;
    size_t end = n;
    while (end > i && is_c_space(static_cast<unsigned char>(text[end - 1]))) --end;
    if (i == end) return false;
    const size_t start = i;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || negative) ++i;
    // A plain integer of up to 15 digits is exact in a double: read it without the general parse.
    if (end - i <= 15) {
        uint64_t v = 0;
        size_t k = i;
        while (k < end && is_ascii_digit(static_cast<unsigned char>(text[k]))) v = v * 10 + static_cast<uint64_t>(text[k++] - '0');
        if (k == end && k > i) {
            const double x = static_cast<double>(v);
            out = negative ? -x : x;
            return true;
        }
    }
    // Digits or a point first rule out what from_chars takes beyond this form (inf, nan); a text
    // it reads whole is then of the form, and one it does not (an exponent without digits, a range
    // error) goes the long way below.
    if (i < end && (is_ascii_digit(static_cast<unsigned char>(text[i])) || text[i] == '.')) {
        double x = 0;
        const char* last = text.data() + end;
        const auto r = std::from_chars(text.data() + i, last, x);
        if (r.ec == std::errc() && r.ptr == last && std::isfinite(x) && x != 0) {
            out = negative ? -x : x;
            return true;
        }
    }
    size_t int_digits = 0, frac_digits = 0;
    while (i < end && is_ascii_digit(static_cast<unsigned char>(text[i]))) ++i, ++int_digits;
    if (i < end && text[i] == '.') {
        ++i;
        while (i < end && is_ascii_digit(static_cast<unsigned char>(text[i]))) ++i, ++frac_digits;
    }
    if (int_digits == 0 && frac_digits == 0) return false;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < end && is_ascii_digit(static_cast<unsigned char>(text[i]))) ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    if (i != end) return false;
    // from_chars gives the same correctly rounded double as the classic-locale stream, far faster;
    // the stream stays for what from_chars refuses (range errors), so every answer is unchanged.
    double x = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + end;
    if (*first == '+' || negative) ++first;
    const auto r = std::from_chars(first, last, x);
    if (r.ec == std::errc() && r.ptr == last) {
        if (negative) x = -x;
    } else {
        std::istringstream in(std::string(text.substr(start, end - start)));
        in.imbue(std::locale::classic());
        in >> x;
        if (in.fail()) return false;
    }
    if (!std::isfinite(x)) return false;
    // Underflow to zero of a non-zero mantissa is a range error too.
    if (x == 0) {
        for (size_t k = start; k < end && text[k] != 'e' && text[k] != 'E'; ++k)
            if (text[k] >= '1' && text[k] <= '9') return false;
    }
    out = x;
    return true;
}

std::string cell_display_text(const Cell& c) {
    if (c.has_error) return c.text.empty() ? std::string("#ERR") : std::string(c.text);
    switch (c.kind) {
        case 1:
            if (c.result_is_bool) return c.number != 0 ? "TRUE" : "FALSE";
            return format_by_code(c.number, c.num_fmt_text());
        case 2: return c.text;
        case 3:
            if (c.result_is_text) return c.text;
            if (c.result_is_bool) return c.number != 0 ? "TRUE" : "FALSE";
            return format_by_code(c.number, c.num_fmt_text());
        default: return std::string();
    }
}

namespace {

// True when both lists hold the same elements (each list holds an element at most once).
template <typename A, typename B>
bool same_elements(const A& a, const B& b) {
    if (a.size() != b.size()) return false;
    for (const auto& x : a)
        if (std::find(b.begin(), b.end(), x) == b.end()) return false;
    return true;
}

}  // namespace

kstv_result set_cell(SheetId id, int32_t col, int32_t row, std::string_view text, kstv_error* err) {
    return set_cell_input(id, col, row, text, CellLiteral::Typed, err);
}

kstv_result set_cell_logical(SheetId id, int32_t col, int32_t row, bool value, kstv_error* err) {
    return set_cell_input(id, col, row, value ? "TRUE" : "FALSE", value ? CellLiteral::True : CellLiteral::False, err);
}

kstv_result set_cell_input(SheetId id, int32_t col, int32_t row, std::string_view text, CellLiteral literal,
                           kstv_error* err) {
    auto refuse = [err] {
        fill_error(err, KSTV_ERR_INVALID_ARG, "bad sheet/coords");
        return KSTV_ERR_INVALID_ARG;
    };
    if (col < 0 || row < 0) return refuse();
    // Inside a bulk update nothing is evaluated: the shared hold lets other sheets load meanwhile.
    // The depth only drops under the exclusive hold, so what is seen here stays true.
    WorkbookLock workbook(false);
    Sheet* found = find_sheet_held(id);
    if (!found) return refuse();
    if (!workbook.exclusive() && found->bulk_depth.load() == 0) {
        workbook.make_exclusive();
        found = find_sheet_held(id);  // the sheet may have gone while the lock was let go
        if (!found) return refuse();
    }
    Sheet& sheet = *found;
    const CellKey key = cell_key(col, row);
    std::vector<CellKey> changed;
    {
        std::lock_guard<std::mutex> lock(sheet.mutex);
        sheet.raise_data_revision();
        Cell& cell = sheet.cell(key);
        sheet.value_changed(key);
        const uint64_t graph_before = sheet.graph_epoch, program_before = sheet.program_epoch;
        // A number loaded into a cell that holds no formula, where nothing spills: nothing to take
        // out and nothing to evaluate, so it is stored at once.
        if (literal == CellLiteral::Typed && sheet.bulk_depth.load(std::memory_order_relaxed) > 0 && !cell.f &&
            sheet.spills.empty() && !text.empty() && text[0] != '=' && text[0] != '\'') {
            double x = 0;
            if (parse_number_input(text, x)) {
                const int32_t kind_before = cell.kind;
                cell.input = text;
                cell.kind = 1;
                cell.number = x;
                cell.has_error = false;
                cell.result_is_text = false;
                cell.result_is_bool = false;
                if (!cell.text.empty()) cell.text.clear();
                sheet.note_kind_change(key, kind_before, 1);
                sheet.plans.keep_after_own_edit(key, graph_before, program_before, sheet.graph_epoch,
                                                sheet.program_epoch, false);
                if (!sheet.volatile_cells.empty()) sheet.volatile_cells.erase(key);
                return KSTV_OK;
            }
        }
        if (cell.f) ++sheet.program_epoch;  // whatever the input, this formula goes
        std::vector<CellKey> former_members;
        CellKey anchor = 0;
        bool was_member = false;
        clear_spill(sheet, key, cell, &former_members);
        if (cell.is_blank() && !sheet.spills.empty()) {
            if (const SpillArea* area = sheet.spills.member_at(col, row)) {
                // The new input hides the element until the anchor, evaluated below, takes its
                // spill back; the member counted as used is counted again.
                was_member = true;
                anchor = area->anchor;
                sheet.used.valid = false;
            }
        }
        // What the formula read, to tell whether its replacement reads the same.
        std::vector<CellKey> read_before;
        std::vector<Rect> ranges_before;
        const bool had_formula = cell.f != nullptr;
        if (cell.f) {
            cell.f->distinct_reads(read_before);
            if (cell.f->links) ranges_before = cell.f->links->range_precedents;
            unregister_dependencies(sheet, key, cell);
            unregister_cross_sheet_dependencies(sheet.id, key, cell);
        }
        cell.input = text;
        cell.has_error = false;
        cell.result_is_text = false;
        cell.result_is_bool = false;
        cell.text.clear();
        const int32_t kind_before = cell.kind;
        double x = 0;
        if (literal != CellLiteral::Typed) {
            // A logical constant: a number to every numeric rule, TRUE or FALSE to every reader.
            cell.kind = 1;
            cell.number = literal == CellLiteral::True ? 1 : 0;
            cell.result_is_bool = true;
            cell.f.reset();
        } else if (text.empty()) {
            cell.kind = 0;
            cell.number = 0;
            cell.f.reset();
        } else if (text[0] == '=') {
            cell.kind = 3;
            sheet.may_have_formulas = true;
            cell.number = 0;
            cell.f = sheet.new_formula();
            register_dependencies(sheet, key, cell);
        } else if (text[0] == '\'') {
            cell.kind = 2;
            cell.text = text.substr(1);
            cell.number = 0;
            cell.f.reset();
        } else if (parse_number_input(text, x)) {
            cell.kind = 1;
            cell.number = x;
            cell.f.reset();
        } else if (parse_input_date(text, x)) {
            cell.kind = 1;
            cell.number = x;
            cell.num_fmt = sheet.format_text("m/d/yyyy");
            cell.f.reset();
        } else {
            cell.kind = 2;
            cell.text = text;
            cell.number = 0;
            cell.f.reset();
        }
        sheet.note_kind_change(key, kind_before, cell.kind);
        // A formula replaced by one reading the same cells and ranges leaves the graph as it was,
        // though its edges were taken out and put back.
        std::vector<CellKey> read_now;
        if (had_formula && cell.f) cell.f->distinct_reads(read_now);
        const bool same_reads = had_formula && cell.f && same_elements(read_before, read_now) &&
                                same_elements(ranges_before, cell.f->links ? cell.f->links->range_precedents
                                                                           : std::vector<Rect>());
        sheet.plans.keep_after_own_edit(key, graph_before, program_before, sheet.graph_epoch, sheet.program_epoch,
                                        same_reads);
        if (cell.kind != 3 && !sheet.volatile_cells.empty()) sheet.volatile_cells.erase(key);
        if (sheet.bulk_depth > 0) return KSTV_OK;
        changed.push_back(key);
        for (CellKey k : former_members) recalc_from(sheet, k, &changed);
        recalc_from(sheet, key, &changed);
        if (was_member && anchor != key) recalc_from(sheet, anchor, &changed);
        const std::vector<CellKey> volatiles(sheet.volatile_cells.begin(), sheet.volatile_cells.end());
        for (CellKey v : volatiles) {
            if (v == key) continue;
            auto it = sheet.cells.find(v);
            if (it != sheet.cells.end() && it->second.is_formula() && it->second.f->is_volatile)
                recalc_from(sheet, v, &changed);
        }
    }
    propagate_cross_sheet(id, changed);
    return KSTV_OK;
}

}  // namespace kestova::compute::internal
