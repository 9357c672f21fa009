// INDIRECT and OFFSET: rectangles computed from a reference text or from a written reference
// moved and resized, read cell by cell through Engine::ref_value and returned as values.
#include "functions/array_support.hpp"
#include "functions/dispatcher.hpp"
#include "kernels/reference_text.hpp"

namespace kestova::compute::internal {

namespace {

// Reads the rectangle row by row; "#NUM!" above the cell limit, before anything is read.
Value read_rectangle(Engine& e, const std::string& sheet, int64_t c1, int64_t r1, int64_t c2, int64_t r2) {
    // Both bounds are inclusive, hence the + 1: rows 3 to 5 make 3 rows.
    const int64_t rows = r2 - r1 + 1, cols = c2 - c1 + 1;
    if (rows * cols > kMaxResultCells) return Value::error("#NUM!");
    auto out = new_result(rows, cols);
    for (int64_t r = r1; r <= r2; ++r)
        for (int64_t c = c1; c <= c2; ++c)
            out->values.push_back(e.ref_value(sheet, static_cast<int32_t>(c), static_cast<int32_t>(r)));
    return array_value(std::move(out));
}

// Parses one corner of a reference and returns false when the text is not one. In A1 style the
// dollar signs are stripped first, since an absolute mark does not change which cell is meant; in
// R1C1 style the cell being calculated is passed along, because relative offsets count from it.
bool parse_one(Engine& e, bool a1, const std::string& text, int32_t& col, int32_t& row) {
    if (a1) return parse_cell_ref(strip_dollars(text), col, row);
    return parse_r1c1(e.cur_col, e.cur_row, text, col, row);
}

Value fn_indirect(Engine& e, const std::string&, const Args& args) {
    if (args.empty()) return arity_error(e, "INDIRECT needs a ref text");
    const Value v = e.eval_arg_with_tail(args[0]);
    if (v.is_error()) return v;
    std::string text = v.to_text();
    double flag = 1;
    Value err;
    if (args.size() >= 2 && !e.arg_number(args, 1, 1, flag, err)) return err;
    const bool a1 = number_flag(flag);

    std::string sheet;
    // The last exclamation mark is the separator, so one inside a quoted sheet name stays in the
    // name: 'a!b'!C3 splits into the sheet a!b, once its quotes are removed, and the cell C3.
    const size_t bang = text.rfind('!');
    if (bang != std::string::npos) {
        sheet = text.substr(0, bang);
        text = text.substr(bang + 1);
        if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'') sheet = sheet.substr(1, sheet.size() - 2);
    }
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        if (!parse_one(e, a1, text, c1, r1)) return Value::error("#REF!");
        c2 = c1;
        r2 = r1;
    } else {
        int32_t ca = 0, ra = 0, cb = 0, rb = 0;
        if (!parse_one(e, a1, text.substr(0, colon), ca, ra) || !parse_one(e, a1, text.substr(colon + 1), cb, rb))
            return Value::error("#REF!");
        // Corners may be written in either order, so D4:B2 reads the same rectangle as B2:D4;
        // read_rectangle needs the smaller bound first.
        c1 = std::min(ca, cb);
        c2 = std::max(ca, cb);
        r1 = std::min(ra, rb);
        r2 = std::max(ra, rb);
    }
    return read_rectangle(e, sheet, c1, r1, c2, r2);
}

Value fn_offset(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 3) return arity_error(e, "OFFSET needs >=3 args");
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!ref_bounds(e, args[0], c1, r1, c2, r2)) return Value::error("#REF!");
    const std::string sheet = token_sheet(args[0]);
    double drows = 0, dcols = 0;
    double height = static_cast<double>(r2) - r1 + 1, width = static_cast<double>(c2) - c1 + 1;
    Value err;
    if (!e.arg_number(args, 1, 0, drows, err) || !e.arg_number(args, 2, 0, dcols, err)) return err;
    if (args.size() >= 4 && !e.arg_number(args, 3, height, height, err)) return err;
    if (args.size() >= 5 && !e.arg_number(args, 4, width, width, err)) return err;
    // A size of 0.5 is refused here, before truncation. NaN compares false and passes, so the
    // sizes are checked again once they are integers.
    if (height < 1 || width < 1) return Value::error("#REF!");

    const int64_t h = truncate_to_int64(height), w = truncate_to_int64(width);
    const int64_t dr = truncate_to_int64(drows), dc = truncate_to_int64(dcols);
    if (h < 1 || w < 1) return Value::error("#REF!");  // a NaN size
    int64_t top = 0, left = 0, bottom = 0, right = 0;
    // Offsets and sizes come from the sheet and can be huge, so each sum is checked, signed
    // overflow being undefined. With zero-based bounds, B2 moved by 2 rows and 1 column and sized
    // 3 by 2 gives top 3, left 2, bottom 5, right 3, which is C4:D6.
    if (__builtin_add_overflow(dr, static_cast<int64_t>(r1), &top) ||
        __builtin_add_overflow(dc, static_cast<int64_t>(c1), &left) ||
        __builtin_add_overflow(top, h - 1, &bottom) || __builtin_add_overflow(left, w - 1, &right))
        return Value::error("#REF!");
    // As height and width are at least 1, testing the top left corner against zero and the bottom
    // right one against the grid covers the whole rectangle.
    if (top < 0 || left < 0 || bottom >= kGridRows || right >= kGridColumns) return Value::error("#REF!");
    return read_rectangle(e, sheet, left, top, right, bottom);
}

}  // namespace

void register_reference_functions(FunctionTable& table) {
    table.add("INDIRECT", fn_indirect);
    table.add("OFFSET", fn_offset);
}

}  // namespace kestova::compute::internal
