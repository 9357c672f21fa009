// FORMULATEXT, ISFORMULA, SHEET, SHEETS, CELL and INFO, and Engine::cell_info behind them. What
// only the workbook knows comes from the Engine's cell-information provider; without one every
// answer is CellInfo's default (sheet 1 of 1, width 8.43, format "G", no formula).
#include "functions/dispatcher.hpp"
#include "kernels/rounding_kernels.hpp"

namespace kestova::compute::internal {

CellInfo Engine::cell_info(const std::string& sheet, int32_t col, int32_t row, bool current) const {
    // Both the pointer and the callable it points to are tested, so a provider that is set but
    // empty counts as none.
    if (cell_info_getter && *cell_info_getter) return (*cell_info_getter)(sheet, col, row, current);
    return CellInfo();
}

namespace {

Value ref_error() { return Value::error("#REF!"); }

// The top-left cell and sheet of a reference argument; false for anything else.
bool reference_cell(const Engine& e, const TokenVector& arg, std::string& sheet, int32_t& col, int32_t& row) {
    // ref_bounds also reports the far corner, which is dropped here: B2:D5 is answered for B2.
    // `sheet` is written only on success, so callers return on false without using the outputs.
    int32_t c2 = 0, r2 = 0;
    if (!ref_bounds(e, arg, col, row, c2, r2)) return false;
    sheet = token_sheet(arg);
    return true;
}

// FORMULATEXT, ISFORMULA: reference.
Value fn_formula_info(Engine& e, const std::string& name, const Args& args) {
    if (arg_count(args) == 0) return arity_error(e, name + " needs a reference");
    std::string sheet;
    int32_t col = 0, row = 0;
    // The argument's tokens are examined, not its value, so an expression that is not a reference
    // ends in #REF!.
    if (!reference_cell(e, args[0], sheet, col, row)) return ref_error();
    const CellInfo info = e.cell_info(sheet, col, row, false);
    if (name == "ISFORMULA") return Value::boolean(info.found && info.has_formula);
    // The provider's formula text is returned with an equals sign put in front. A formula whose
    // text is empty gives #N/A here, though ISFORMULA is true for the same cell.
    if (info.found && info.has_formula && !info.formula.empty()) return Value::text("=" + info.formula);
    return Value::error("#N/A");
}

Value fn_sheet(Engine& e, const std::string&, const Args& args) {
    // A missing or blank argument asks about the formula's own cell: the sheet name stays empty
    // and the last argument, true, marks the position as the current one.
    if (arg_count(args) == 0 || args[0].empty()) {
        const CellInfo info = e.cell_info(std::string(), e.cur_col, e.cur_row, true);
        return make_number_value(info.found ? info.sheet_index : 1);
    }
    std::string sheet;
    int32_t col = 0, row = 0;
    // References are recognised before anything is evaluated; otherwise the content of the cell
    // would be taken for a sheet name.
    if (is_single_reference(args[0]) || is_simple_range(args[0])) {
        if (!reference_cell(e, args[0], sheet, col, row)) return ref_error();
        const CellInfo info = e.cell_info(sheet, col, row, false);
        return make_number_value(info.found ? info.sheet_index : 1);
    }
    const Value v = e.eval_arg_with_tail(args[0]);
    if (v.is_error()) return v;
    // Any other argument is evaluated and its text looked up as a sheet name, with 0, 0 merely
    // filling the position. An unknown name is #N/A, whereas the reference path above falls back
    // to 1.
    const CellInfo info = e.cell_info(v.to_text(), 0, 0, false);
    if (!info.found) return Value::error("#N/A");
    return make_number_value(info.sheet_index);
}

// The arguments are ignored, so SHEETS with a reference still gives the count for the whole
// workbook.
Value fn_sheets(Engine& e, const std::string&, const Args&) {
    const CellInfo info = e.cell_info(std::string(), e.cur_col, e.cur_row, true);
    return make_number_value(info.found ? info.sheet_count : 1);
}

Value fn_cell(Engine& e, const std::string& name, const Args& args) {
    if (arg_count(args) == 0) return arity_error(e, name + " needs an info type");
    const Value type_value = e.arg_value(args, 0);
    if (type_value.is_error()) return type_value;
    const std::string type = to_lower(type_value.to_text());
    int32_t col = e.cur_col, row = e.cur_row;
    std::string sheet;
    // A blank second argument counts as absent, so the formula's own cell is used, and `!given`
    // tells the provider so below.
    const bool given = arg_count(args) >= 2 && !args[1].empty();
    if (given && !reference_cell(e, args[1], sheet, col, row)) return ref_error();
    // Positions count from zero. A negative one stops here, before it can reach the provider,
    // column_name or ref_value.
    if (col < 0 || row < 0) return Value::error("#VALUE!");
    const CellInfo info = e.cell_info(sheet, col, row, !given);
    if (type == "address") {
        std::string out = sheet.empty() ? std::string() : sheet + "!";
        // The row is widened before 1 is added, so the largest int32_t cannot overflow; "col" and
        // "row" below avoid the same by adding 1.0 as a double.
        return Value::text(out + "$" + column_name(col) + "$" + std::to_string(static_cast<int64_t>(row) + 1));
    }
    if (type == "col") return make_number_value(col + 1.0);
    if (type == "row") return make_number_value(row + 1.0);
    if (type == "width") return make_number_value(info.found ? info.column_width : 8.43);
    if (type == "filename") return Value::text(info.found ? info.file_name : std::string());
    if (type == "contents") return e.ref_value(sheet, col, row);
    // The apostrophe means only that the cell's value is text; numbers, errors and empty cells
    // give an empty text.
    if (type == "prefix") return Value::text(e.ref_value(sheet, col, row).is_text() ? "'" : "");
    if (type == "protect") return make_number_value(1);
    if (type == "color" || type == "parentheses") return make_number_value(0);
    if (type == "type") {
        const Value v = e.ref_value(sheet, col, row);
        // The order matters: empty is tested first, then text, and whatever is left is "v". A cell
        // holding an error therefore answers "v" and does not pass its error on.
        return Value::text(v.is_empty() ? "b" : v.is_text() ? "l" : "v");
    }
    if (type == "format") {
        const std::string code = info.found ? info.number_format : "G";
        // An empty code, "G" and "General" all answer "G"; other codes are returned as the
        // provider gave them.
        return Value::text(code.empty() || code == "G" || code == "General" ? "G" : code);
    }
    return Value::error("#VALUE!");
}

Value fn_info(Engine& e, const std::string& name, const Args& args) {
    if (arg_count(args) == 0) return arity_error(e, name + " needs a type");
    const Value key_value = e.arg_value(args, 0);
    if (key_value.is_error()) return key_value;
    // Lower-casing makes the key match in any case, as in CELL, but an unknown key here ends in
    // #N/A where CELL gives #VALUE!.
    const std::string key = to_lower(key_value.to_text());
    // Fetched for every key, though only "numfile" and "directory" read it; the others answer with
    // constants.
    const CellInfo info = e.cell_info(std::string(), e.cur_col, e.cur_row, true);
    if (key == "numfile") return make_number_value(info.found ? info.sheet_count : 1);
    if (key == "recalc") return Value::text("Automatic");
    if (key == "release") return Value::text("Kestova Calc");
    if (key == "system") return Value::text("pcdos");
    if (key == "directory") return Value::text(info.found ? info.file_name : std::string());
    if (key == "origin") return Value::text("$A:$A$1");
    if (key == "osversion") return Value::text("");
    return Value::error("#N/A");
}

}  // namespace

// fn_formula_info tests only for ISFORMULA, so another name registered with it would behave as
// FORMULATEXT.
void register_sheet_info_functions(FunctionTable& table) {
    table.add("FORMULATEXT", fn_formula_info);
    table.add("ISFORMULA", fn_formula_info);
    table.add("SHEET", fn_sheet);
    table.add("SHEETS", fn_sheets);
    table.add("CELL", fn_cell);
    table.add("INFO", fn_info);
}

}  // namespace kestova::compute::internal
