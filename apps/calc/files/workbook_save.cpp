// Save XLSX and Save as CSV: the jobs are built here on the UI thread from the used cells only,
// written on a worker (save_jobs.cpp), and their outcome applied by finish_saves. A CSV file holds
// each cell as it is shown: formula results, numbers and dates in their formats.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>

#include "app_shell/child_processes.hpp"
#include "kstv_platform/folders.hpp"

#include "cell_grid.hpp"
#include "data_texts.hpp"
#include "file_support.hpp"
#include "page_setup.hpp"
#include "print_seam.hpp"
#include "kstv_io.h"
#include "kstv_runtime.h"
#include "save_jobs.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Milliseconds, handed to kstv_task_submit as the limit of the whole task.
constexpr int32_t kXlsxTimeLimitMs = 30000;
constexpr int32_t kCsvTimeLimitMs = 10000;

// The export record's value type for the engine's: numbers 1, texts 0, logicals 2, errors 3.
int32_t export_value_type(int32_t engine_type) {
    switch (engine_type) {
        case 2: return 0;
        case 3: return 2;
        case 4: return 3;
        default: return 1;
    }
}

// Turns a cell's style into the writer's record. Values outside the range tested for alignment,
// rotation, script and pattern become 0. The font's name is not set here: add_line_styles stores
// it in the record, and add_sheet_cells stores an index beside the cell.
kstv_xlsx_style export_style(const CellStyle& s) {
    kstv_xlsx_style out{};
    out.font_size = s.font_size;
    out.bold = s.bold ? 1 : 0;
    out.italic = s.italic ? 1 : 0;
    out.strike = s.strike ? 1 : 0;
    // Underline codes: 1 single, 2 double, 3 single accounting, 4 double accounting. Double wins
    // when both flags are set.
    out.underline = s.double_underline ? (s.accounting ? 4 : 2) : s.underline ? (s.accounting ? 3 : 1) : 0;
    out.font_color = s.font_color;
    out.fill_color = s.fill_color;
    static const int32_t kAlign[] = {0, 1, 2, 3, 4};
    out.h_align = s.h_align <= 4 ? kAlign[s.h_align] : 0;
    out.v_align = s.v_align <= 3 ? s.v_align : 0;
    out.wrap = s.wrap ? 1 : 0;
    out.indent = s.indent;
    // Each edge as drawn (a file's double, dashed and dotted lines included); one without a style
    // of its own takes the line style.
    const int32_t weight = s.border_line <= 1 ? 1 : (s.border_line == 2 ? 2 : 3);
    // An edge's own style counts from 1 to 6, otherwise the common weight does. With border_line
    // 3, an edge of style 5 gives 5 and an edge of style 0 gives 3.
    const auto side = [&](uint8_t style) { return style >= 1 && style <= 6 ? int32_t{style} : weight; };
    // Border bits are 1 top, 2 right, 4 bottom and 8 left, so 5 draws top and bottom. Edges whose
    // bit is clear keep the zeros of the empty record, in the colour and theme steps below too.
    if (s.borders & 1) out.border_top = side(s.top_style);
    if (s.borders & 2) out.border_right = side(s.right_style);
    if (s.borders & 4) out.border_bottom = side(s.bottom_style);
    if (s.borders & 8) out.border_left = side(s.left_style);
    // A side's colour as drawn; black is the automatic colour.
    const auto color = [&](uint32_t own) {
        const uint32_t c = s.side_color(own);
        // The top byte is masked off for the test, so opaque black, 0xFF000000, counts as black
        // and gives 0.
        return (c & 0xFFFFFFu) == 0 ? 0u : c;
    };
    if (s.borders & 1) out.border_top_color = color(s.top_color);
    if (s.borders & 2) out.border_right_color = color(s.right_color);
    if (s.borders & 4) out.border_bottom_color = color(s.bottom_color);
    if (s.borders & 8) out.border_left_color = color(s.left_color);
    out.script = s.script == 1 || s.script == 2 ? s.script : 0;
    out.rotation = s.rotation >= -90 && s.rotation <= 90 ? s.rotation : 0;
    // A file's pattern where no fill colour took its place.
    if (s.fill_color == 0 && s.fill_pattern >= 2 && s.fill_pattern <= 18) {
        out.fill_pattern = s.fill_pattern;
        out.pattern_color = s.pattern_color;
        out.pattern_background = s.pattern_background;
    }
    // Theme colours while the colours are the ones they gave.
    const auto theme = [](const ThemeColor& t, uint32_t shown, int32_t& slot, double& tint) {
        if (!t.names(shown)) return;
        slot = t.slot;
        tint = t.tint;
    };
    theme(s.font_theme, s.font_color, out.font_theme, out.font_tint);
    // Depends on the pattern step above. fill_theme names the pattern's colour when a pattern is
    // written and the plain fill's colour otherwise, so it has to be checked against the colour
    // that is really going out.
    if (out.fill_pattern != 0) {
        theme(s.fill_theme, s.pattern_color, out.fill_theme, out.fill_tint);
        theme(s.background_theme, s.pattern_background, out.background_theme, out.background_tint);
    } else if (s.fill_color != 0) {
        theme(s.fill_theme, s.fill_color, out.fill_theme, out.fill_tint);
    }
    if (s.borders & 1) theme(s.top_theme, s.side_color(s.top_color), out.border_top_theme, out.border_top_tint);
    if (s.borders & 2) theme(s.right_theme, s.side_color(s.right_color), out.border_right_theme, out.border_right_tint);
    if (s.borders & 4) theme(s.bottom_theme, s.side_color(s.bottom_color), out.border_bottom_theme, out.border_bottom_tint);
    if (s.borders & 8) theme(s.left_theme, s.side_color(s.left_color), out.border_left_theme, out.border_left_tint);
    out.h_align_file = s.h_align_file;
    out.v_align_file = s.v_align_file;
    out.shrink = s.shrink && s.wrap ? 1 : 0;
    out.stacked = s.stacked && s.rotation == 90 ? 1 : 0;
    return out;
}

// The formats of a sheet's whole rows and columns, as its lines give them to their empty cells:
// a line's own style and number format, else the sheet's.
void add_line_styles(SaveXlsxJob& job, const SheetView& view, int32_t index) {
    if ((view.layers == nullptr || view.layers->empty()) && (view.format_layers == nullptr || view.format_layers->empty()))
        return;
    const StyleLayers none;
    const FormatLayers no_formats;
    const StyleLayers& styles = view.layers != nullptr ? *view.layers : none;
    const FormatLayers& formats = view.format_layers != nullptr ? *view.format_layers : no_formats;
    // Writes one line, with axis 0 for a row and 1 for a column. A line whose style and format
    // both come out as default adds nothing to the file and is left out.
    const auto add = [&](int32_t axis, int32_t at, const CellStyle& style, const NumberFormat& format) {
        if (style.is_default() && format.kind == 0 && format.custom.empty()) return;
        kstv_xlsx_line_style line{};
        line.sheet = index;
        line.axis = axis;
        line.index = at;
        line.num_fmt = format.kind >= 1 && format.kind <= 6 ? format.kind : 0;
        // The record keeps a bare pointer into object_texts. That is a deque, so texts appended
        // later do not move this one; in a vector the pointer could be left dangling.
        if (!format.custom.empty()) line.num_fmt_code = job.object_texts.emplace_back(format.custom).c_str();
        line.style = export_style(style);
        if (!style.font_name.empty()) line.style.font_name = job.object_texts.emplace_back(style.font_name).c_str();
        job.line_styles.push_back(line);
    };
    // Returns a reference to the line's entry or to the fallback, without copying a style. Both
    // live in the layers, which outlast the loops below.
    const auto line = [](const auto& layer, int32_t at, const auto& fallback) -> decltype(fallback) {
        const auto it = layer.find(at);
        return it != layer.end() ? it->second : fallback;
    };
    // Sets, because a line may have a style, a number format or both and must be written once. A
    // row with a style but no format of its own is still found here and takes the sheet's format.
    std::set<int32_t> rows, cols;
    for (const auto& [r, st] : styles.rows) rows.insert(r);
    for (const auto& [r, f] : formats.rows) rows.insert(r);
    for (const auto& [c, st] : styles.cols) cols.insert(c);
    for (const auto& [c, f] : formats.cols) cols.insert(c);
    // The sheet's own format reaches every column.
    if (!styles.sheet.is_default() || !formats.sheet.is_default())
        for (int32_t c = 0; c <= kMaxCol; ++c) cols.insert(c);
    for (const int32_t r : rows) add(0, r, line(styles.rows, r, styles.sheet), line(formats.rows, r, formats.sheet));
    for (const int32_t c : cols) add(1, c, line(styles.cols, c, styles.sheet), line(formats.cols, c, formats.sheet));
}

}  // namespace

// Adds one record per used cell, then one per empty cell with a style of its own. The vectors
// cells, text_kinds, font_indexes and code_indexes run in parallel, so each path through add()
// must push to all four. Texts have no index: the kind bits say how many to take for a cell, so
// their order must follow the cells exactly.
void add_sheet_cells(SaveXlsxJob& job, const SheetView& view, int32_t index,
                     std::unordered_map<std::string, int32_t>& font_ids) {
    // Without any style, or any number format, those lookups are skipped.
    const bool plain = view.cell_styles->empty() && view.layers->empty();
    const bool no_formats =
        view.number_formats->empty() && view.custom_formats->empty() && view.format_layers->empty();
    // Kept per sheet, so a code used on two sheets may stand twice in format_codes; the indices
    // are still right. font_ids comes from the caller and spans the sheets.
    std::unordered_map<std::string, int32_t> code_ids;
    int32_t used_count = 0;
    kstv_sheet_used_bounds(view.sheet, nullptr, nullptr, &used_count);
    // Room for the most records this sheet can add. save_xlsx has reserved for the whole workbook
    // already, so there these calls do not reallocate.
    const size_t wanted = job.cells.size() + static_cast<size_t>(used_count) + view.cell_styles->size();
    job.cells.reserve(wanted);
    job.code_indexes.reserve(wanted);
    job.text_kinds.reserve(wanted);
    job.font_indexes.reserve(wanted);
    // Spills met so far whose rows the walk has not passed: their members follow their anchors.
    std::vector<CellRect> spills;
    int32_t spills_row = -1;
    auto spill_member = [&](int32_t col, int32_t row) {
        // The list is pruned once per row, when the walk enters it. This counts on the walk going
        // row by row: a spill dropped here is not looked at again.
        if (row != spills_row) {
            spills_row = row;
            std::erase_if(spills, [row](const CellRect& r) { return r.last_row < row; });
        }
        // The anchor itself is left out. For a spill over B2:B4, B3 and B4 are members and B2 is
        // not.
        for (const CellRect& r : spills)
            if (col >= r.first_col && col <= r.last_col && row >= r.first_row && (row != r.first_row || col != r.first_col))
                return true;
        return false;
    };
    // The record's value follows the engine's value type; a formula's result is cached beside it.
    auto add = [&](int32_t col, int32_t row, int32_t kind, int32_t value_type, double number) {
        // The reference stays good to the end of add() because nothing else grows job.cells
        // meanwhile.
        kstv_xlsx_cell_ms& cell = job.cells.emplace_back();  // built in place, zeroed
        cell.sheet = index;
        cell.row = row;
        cell.col = col;
        // Spill marks: 2 is a member of a spill, 1 its anchor, set below together with the size.
        if (kind != 0 && !spills.empty() && spill_member(col, row)) cell.spill = 2;
        uint8_t text_kind = 0;
        // Value type 3 is a logical, which needs the longer path to get its own export type. For
        // other plain numbers, skipping the text read saves an engine call per cell.
        if (kind == 1 && value_type != 3) {  // a plain number: no text to read
            cell.type = 1;
            cell.number = number;
        } else if (kind != 0) {
            // The input as entered, not as shown. A spilled cell, role 2, is not taken for a
            // formula even if its input starts with "=", since the formula belongs to the anchor.
            std::string input = read_cell_text(view.sheet, col, row, false);
            const bool formula =
                !input.empty() && input[0] == '=' && kstv_sheet_cell_spill_role(view.sheet, col, row) != 2;
            if (formula) {
                job.texts.push_back(std::move(input));
                text_kind = kSavedFormula;
                CellRect range;
                if (kstv_sheet_cell_spill_role(view.sheet, col, row) == 1 &&
                    kstv_sheet_cell_spill_range(view.sheet, col, row, &range.first_col, &range.first_row,
                                                &range.last_col, &range.last_row) == KSTV_OK &&
                    range.first_col == col && range.first_row == row) {
                    // Marked as an anchor only if the range really starts at this cell. An anchor
                    // in row 1 whose range ends in row 3 has 3 spill rows. The range is remembered
                    // so that cells met later can be recognised as members.
                    cell.spill = 1;
                    cell.spill_rows = range.last_row - row + 1;
                    cell.spill_cols = range.last_col - col + 1;
                    spills.push_back(range);
                }
            } else if (value_type == 2 && !input.empty()) {
                // The leading apostrophe marks input as text and is not part of it: '007 is saved
                // as 007.
                if (input[0] == '\'') input.erase(0, 1);
                job.texts.push_back(std::move(input));
                text_kind = kSavedText;
            }
            cell.type = export_value_type(value_type);
            cell.number = number;
            // Text and error results, and spilled texts and errors, are cached as shown.
            if ((value_type == 2 || value_type == 4) && (text_kind & kSavedText) == 0) {
                // A text cell has its text already, so this serves formulas and spilled cells. For
                // ="a"&"b" the texts are the formula and then ab, and the kind bits add up to 3.
                job.texts.push_back(read_cell_text(view.sheet, col, row, true));
                text_kind |= kSavedText;
            }
        }
        int32_t code = -1;
        if (!no_formats) {
            const int32_t fmt = layered_format_kind(view, col, row);
            if (fmt >= 1 && fmt <= 6) cell.num_fmt = fmt;
            // A code, read from a file or set by Custom Format, is written as it is.
            if (const std::string& custom = layered_custom_format(view, col, row); !custom.empty()) {
                // The size before the push is the index the code will get. emplace leaves a known
                // code's entry alone, so a repeat returns the earlier index and pushes nothing.
                const auto [it, fresh] = code_ids.emplace(custom, static_cast<int32_t>(job.format_codes.size()));
                if (fresh) job.format_codes.push_back(custom);
                code = it->second;
            }
        }
        job.code_indexes.push_back(code);
        int32_t font = -1;
        // The short path still pushes its kind and its -1 font, or the parallel vectors would slip
        // out of step.
        if (plain) {
            job.text_kinds.push_back(text_kind);
            job.font_indexes.push_back(font);
            return;
        }
        const CellStyle style = layered_style(view, col, row);
        cell.style = export_style(style);
        if (!style.font_name.empty()) {
            const auto [it, fresh] = font_ids.emplace(style.font_name, static_cast<int32_t>(job.font_names.size()));
            if (fresh) job.font_names.push_back(style.font_name);
            font = it->second;
        }
        job.text_kinds.push_back(text_kind);
        job.font_indexes.push_back(font);
    };
    walk_used_cell_entries(view.sheet, whole_sheet(),
                           [&](const kstv_sheet_cell_entry& e) { add(e.col, e.row, e.kind, e.value_type, e.number); });
    // Empty cells with a style of their own, which the walk does not visit. The kind test keeps
    // cells with content from being added twice. These records come after the walked ones, so a
    // sheet's records are not in row order as a whole.
    for (const auto& [key, style] : *view.cell_styles)
        if (!style.is_default() && kstv_sheet_cell_kind(view.sheet, key_col(key), key_row(key)) == 0)
            add(key_col(key), key_row(key), 0, 0, 0);
}

namespace {

// Hands the job over as a raw pointer; the task function frees it on both paths, so the caller
// must not touch it afterwards. Releasing the handle gives up the interest in the task, not the
// task itself: its result comes back through the outcome. Run directly, the function gets no
// cancel token.
template <class Job>
void submit(Job* job, kstv_task_fn fn, int32_t limit_ms) {
    kstv_task* handle = nullptr;
    if (kstv_task_submit(fn, job, 1, limit_ms, &handle, nullptr) == KSTV_OK) {
        kstv_task_release(handle);
        return;
    }
    fn(nullptr, job);  // no scheduler: the save runs here
}

}  // namespace

// Copies everything the file needs into a job, so the worker does not read the live grid, and
// returns before the file is written. The workbook's path and saved state change later, in
// finish_saves.
void CellGrid::save_xlsx(bool save_as) {
    if (sheet == nullptr) return;
    // Text still being typed is committed first, or the file would lack it. Finished saves are
    // applied next, because they may change file_path and save_as_next, which decide below whether
    // to ask for a path.
    commit_edit();
    finish_saves(false);
    // In place only over the workbook's own .xlsx file: a file of another format is never
    // replaced by a package.
    const bool in_place = !save_as && !save_as_next && file_extension(file_path) == "xlsx";
    const std::string path = in_place ? file_path : prompt_save_xlsx();
    // An empty path means that no file was chosen; nothing has been built or changed by then.
    if (path.empty()) return;
    if (file_extension(path) == "csv") {  // the chooser's CSV choice
        save_csv(path);
        return;
    }

    auto job = std::make_unique<SaveXlsxJob>();
    job->path = path;
    // Shared by the sheets, so job->font_names is one list for the workbook with each font once.
    std::unordered_map<std::string, int32_t> font_ids;
    SaveLosses losses;
    job->tables = gather_workbook_tables(*this);
    // Rows a filter hides are hidden in the file too, so other programs show the same rows.
    const std::vector<LineRuns> filtered = rows_hidden_by_filters(*this);
    // Room for every sheet's records at once: grown sheet by sheet, the block would be moved,
    // with the records of the sheets before, once for each sheet.
    size_t wanted = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(sheets.size()); ++i) {
        const SheetView view = sheet_view(*this, i);
        if (view.sheet == nullptr) continue;
        int32_t used_count = 0;
        kstv_sheet_used_bounds(view.sheet, nullptr, nullptr, &used_count);
        // The same sum as in add_sheet_cells: used cells plus cells with a style of their own.
        wanted += static_cast<size_t>(used_count) + view.cell_styles->size();
    }
    job->cells.reserve(wanted);
    job->code_indexes.reserve(wanted);
    job->text_kinds.reserve(wanted);
    job->font_indexes.reserve(wanted);
    for (int32_t i = 0; i < static_cast<int32_t>(sheets.size()); ++i) {
        const SheetView view = sheet_view(*this, i);
        // The name is added before the check for a missing sheet, so an index in sheet_names is
        // the sheet's index in the grid; the other records refer to sheets by that number.
        job->sheet_names.push_back(*view.name);
        if (view.sheet == nullptr) continue;
        add_sheet_cells(*job, view, i, font_ids);
        add_line_styles(*job, view, i);
        add_sheet_cf_rules(*job, view, i);
        add_sheet_objects(*job, view, i, losses);
        for (const auto& [key, m] : *view.merges)
            job->merges.push_back(kstv_xlsx_range_ms{i, m.first_row, m.first_col, m.last_row, m.last_col});
        // Widths are stored in pixels and written in units of 7 pixels, so 70 becomes 10.
        for (const auto& [col, px] : *view.col_widths)
            if (px / 7 > 0) job->col_widths.push_back(kstv_xlsx_colw_ms{i, col, px / 7.0});
        // Heights are kept as float pixels: the points are written to a hundredth, as read.
        for (const auto& [row, px] : *view.row_heights)
            if (px * 0.75 > 0) job->row_heights.push_back(kstv_xlsx_rowh_ms{i, row, std::max(std::round(px * 75.0) / 100, 0.01)});
        // The writer takes hidden lines one at a time.
        LineRuns hidden_rows = *view.hidden_rows;
        // Added to a copy, so rows hidden by a filter do not become hidden by hand in the live
        // sheet.
        for (const auto& [first, last] : filtered[static_cast<size_t>(i)].runs()) hidden_rows.insert(first, last);
        // In these records 0 stands for a row and 1 for a column.
        for (const auto& [first, last] : hidden_rows.runs())
            for (int32_t row = first; row <= last; ++row) job->hidden.push_back(kstv_xlsx_hidden_ms{i, 0, row});
        for (const auto& [first, last] : view.hidden_cols->runs())
            for (int32_t col = first; col <= last; ++col) job->hidden.push_back(kstv_xlsx_hidden_ms{i, 1, col});
        const SheetState& state = *sheets[static_cast<size_t>(i)];
        if (state.file_state != 0) job->sheet_states.push_back(kstv_xlsx_sheet_state{i, state.file_state});
        // State that still equals its default is not written, here and in the checks that follow.
        if (!(state.file_print == SheetState::FilePrint{})) job->prints.emplace_back(i, state.file_print);
        const SheetState::FileView& fv = state.file_view;
        if (fv.zoom > 0 || fv.hide_grid) job->views.push_back(kstv_xlsx_sheet_view{i, fv.zoom, fv.hide_grid ? 1 : 0});
        if (fv.fit_to_page || fv.fit_width >= 0 || fv.fit_height >= 0)
            job->fits.push_back(kstv_xlsx_fit_ms{i, fv.fit_to_page ? 1 : 0, fv.fit_width, fv.fit_height});
        if (!state.file_protection.empty()) job->protections.emplace_back(i, state.file_protection);
        // The active sheet's panes are left out here because they go into the job's own
        // frozen_rows and frozen_cols below.
        if (i != active_sheet && (state.frozen_rows > 0 || state.frozen_cols > 0))
            job->other_freezes.push_back(kstv_xlsx_freeze_ms{i, state.frozen_rows, state.frozen_cols});
    }
    job->active_sheet = active_sheet;
    job->names = gather_workbook_names(*this);
    job->default_font_name = book_font_name;
    job->default_font_size = book_font_size;
    job->theme_part = book_theme;
    // Page setup is taken from the grid's own fields and written for the active sheet, and only if
    // something in it was set.
    if (orientation != 0 || scale_percent > 0 || custom_margins[0] > 0 || center_horizontally != 0 ||
        center_vertically != 0) {
        kstv_xlsx_pagesetup_ms setup{};
        setup.sheet = active_sheet;
        setup.orientation = orientation;
        setup.scale = scale_percent;
        setup.center_horizontally = center_horizontally;
        setup.center_vertically = center_vertically;
        // The left margin stands for the four: they count as custom when it is above zero. The
        // order is left, right, top, bottom, and dividing by 72 turns points into inches, so 72
        // becomes 1.
        if (custom_margins[0] > 0) {
            setup.has_margins = 1;
            setup.margin_left = custom_margins[0] / 72;
            setup.margin_right = custom_margins[1] / 72;
            setup.margin_top = custom_margins[2] / 72;
            setup.margin_bottom = custom_margins[3] / 72;
        }
        job->page_setups.push_back(setup);
    }
    // The file's codes of Calc's papers other than Letter, which readers take when none is given.
    if (const int32_t code = paper_file_code(paper_size); paper_size != kPaperLetter && code != 0)
        job->papers.push_back(kstv_xlsx_paper_ms{active_sheet, code});
    // In print_area, a and b are the first column and row, c and d the last ones, while the record
    // wants rows first. A negative a means that no area is set. Print titles use the same letters
    // differently: there a and b are rows.
    if (print_area.a >= 0 && print_area.c >= print_area.a && print_area.d >= print_area.b)
        job->print_areas.push_back(kstv_xlsx_range_ms{active_sheet, print_area.b, print_area.a, print_area.d, print_area.c});
    job->frozen_rows = frozen_rows;
    job->frozen_cols = frozen_cols;
    job->header = header_footer_code(header_text);
    job->footer = header_footer_code(footer_text);

    // Shared between the job and saves_in_flight: the worker fills it, and the grid still has it
    // after the job is freed.
    auto outcome = std::make_shared<SaveOutcome>();
    outcome->path = path;
    outcome->workbook = true;
    // The change count as of now, not as of the end: edits made while the worker writes push
    // change_count past it, so the workbook still counts as changed.
    outcome->changes = change_count;
    // Built now, so that it describes the same state as the cells in the job, though it is written
    // only after the save succeeds.
    outcome->sidecar = build_sidecar(*this);
    outcome->window = window;
    // The flag is set only when there was something to name. A workbook without losses is checked
    // again at its next save, and one already named stays quiet.
    if (!save_loss_warned) {
        outcome->loss_note = losses.names(*this);
        save_loss_warned = !outcome->loss_note.empty();
    }
    job->outcome = outcome;
    // Listed before the job is submitted. If no task can be started, the save is over when submit
    // returns, and the finish_saves call below applies it at once.
    saves_in_flight.push_back(outcome);
    kstv_log_info("calc", ("saving workbook to " + path).c_str());
    set_status(std::string(ui_text_c(spanish, "saving")) + path);
    submit(job.release(), save_xlsx_task, kXlsxTimeLimitMs);
    finish_saves(false);
    request_repaint();
}

void CellGrid::save_csv(const std::string& target) {
    if (sheet == nullptr) return;
    commit_edit();
    finish_saves(false);
    const std::string path = target.empty() ? prompt_save_csv() : target;
    if (path.empty()) return;
    const CellRect used = used_rect();
    // Checked before the text is built, because the text is held in memory as a whole.
    if (refuse_large_export(*this, used)) return;

    // Row by row from A1, every row as wide as the used range; only used cells are visited.
    std::string text;
    // row_at is the row being written and next_col the first column not yet written in it. With B1
    // = x and C2 = y in the range A1:C2, the lines are ",x," and ",,y": a comma goes before each
    // field except the one in column A.
    int32_t row_at = 0, next_col = 0;
    auto empty_fields_to = [&](int32_t col) {  // empty fields up to, not including, col
        for (; next_col < col; ++next_col)
            if (next_col > 0) text += ',';
    };
    auto end_row = [&] {
        empty_fields_to(used.last_col + 1);
        text += "\r\n";
        ++row_at;
        next_col = 0;
    };
    // An empty sheet gives an empty file, without even a line end.
    if (!used.empty()) {
        walk_used_cells(sheet, used, [&](int32_t col, int32_t row) {
            while (row_at < row) end_row();
            // Fills the gap since the last used cell; rows skipped by the walk were closed just
            // above as rows of empty fields.
            empty_fields_to(col);
            std::string field = cell_display_text(col, row);
            // The apostrophe goes in before quoting, so it ends up inside the quotes as part of
            // the field.
            if (csv_field_needs_guard(field, cell_shows_text(col, row))) field.insert(0, 1, '\'');
            if (col > 0) text += ',';
            text += csv_quote(field);
            next_col = col + 1;
        });
        while (row_at <= used.last_row) end_row();
    }
    auto job = std::make_unique<CsvSaveJob>();
    job->path = path;
    job->text = std::move(text);
    // The workbook flag stays false, so finish_saves leaves the path, the recent list and the
    // sidecar alone for a CSV file.
    auto outcome = std::make_shared<SaveOutcome>();
    outcome->path = path;
    outcome->window = window;
    outcome->changes = change_count;
    job->outcome = outcome;
    saves_in_flight.push_back(outcome);
    kstv_log_info("calc", ("saving sheet to " + path).c_str());
    submit(job.release(), save_csv_task, kCsvTimeLimitMs);
    finish_saves(false);
    request_repaint();
}

// Writes the properties file beside a workbook, or removes it when there is nothing to keep.
// Returns "" on success, otherwise a message in the UI language that finish_saves shows as the
// status.
std::string CellGrid::write_sidecar(const std::string& workbook, const std::string& json) {
    if (json.empty()) {
        const std::string reason = remove_sidecars(workbook);
        if (reason.empty()) return {};
        return fill_text(section_text(*this, "files", "sidecar_not_removed"), {{"reason", reason}});
    }
    const std::string side = sidecar_path(workbook);
    kstv_error error{};
    if (kstv_io_write_atomic(side.c_str(), json.data(), json.size(), &error) == KSTV_OK) return {};
    return fill_text(section_text(*this, "files", "sidecar_not_written"), {{"reason", error.message}});
}

// Applies finished outcomes on the grid. A CSV save updates the saved change count only if it went
// to the workbook's own path; a workbook save does so in any case.
void CellGrid::finish_saves(bool wait) {
    app::take_finished(saves_in_flight, wait, [&](SaveOutcome& outcome) {
        // A failed save changes nothing but the status, so the path stays as it was and the
        // workbook still counts as unsaved.
        if (outcome.result != KSTV_OK) {
            set_status(std::string(ui_text_c(spanish, "save_failed")) + outcome.message);
            return;
        }
        std::string status = std::string(ui_text_c(spanish, "saved")) + outcome.path;
        // The workbook's own file holds what the workbook held when the save began.
        if (outcome.workbook || outcome.path == file_path) saved_change_count = outcome.changes;
        if (outcome.workbook) {
            file_path = outcome.path;
            // The workbook now has an .xlsx file of its own, so the next plain save may write in
            // place.
            save_as_next = false;
            add_recent_file(outcome.path);
            // Comes after the workbook file is in place. If it fails, the save still stands: the
            // path has changed, and the message takes the place of the saved note.
            const std::string side_failure = write_sidecar(outcome.path, outcome.sidecar);
            if (!side_failure.empty()) {
                kstv_log_warn("calc", ("properties file of " + outcome.path + ": " + side_failure).c_str());
                status = side_failure;
            }
            if (!outcome.loss_note.empty())
                status += std::string(ui_text_c(spanish, "not_kept_in_xlsx")) +
                          outcome.loss_note + ")";
        }
        set_status(status);
    });
    if (wait) request_repaint();
}

}  // namespace kestova::calc

namespace kestova::calc {

namespace {

// Encodes text for a link byte by byte: a space becomes %20, and é in UTF-8 becomes %C3%A9. The
// loop variable must be unsigned: with a signed char, bytes above 127 would be negative, which
// isalnum does not accept and which would index outside kHex.
std::string percent_encode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

void CellGrid::send_mail() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    const kstv_ui_menu_item items[] = {{ui_text_c(spanish, "attach_as_xlsx"), 1, 0},
                                       {ui_text_c(spanish, "attach_as_pdf"), 2, 0}};
    // The menu opens 40 units in from the view's corner, scaled to the display.
    const auto x = static_cast<int32_t>(view_x + 40 * scale), y = static_cast<int32_t>(view_y + 40 * scale);
    const int32_t id = kstv_ui_show_context_menu(window, items, 2, x, y);
    // A result other than the two item ids, such as when the menu is dismissed, does nothing.
    if (id == 1 || id == 2) send_mail_as(id);
}

// Prepares the attachment, kind 1 as .xlsx and kind 2 as PDF, and hands it to open_mail_with.
// Returns true only when that could start its programs; another kind returns false without a
// message.
bool CellGrid::send_mail_as(int32_t kind) {
    if (sheet == nullptr) return false;
    commit_edit();
    // Logs the exact reason, shows the user a general message and returns false, so that callers
    // can return its result directly. Without a window, only the status line tells the user.
    auto fail = [this](const std::string& why) {
        kstv_log_warn("calc", ("mail attachment: " + why).c_str());
        if (window != nullptr)
            kstv_ui_message_box(window, ui_text_c(spanish, "send_via_email"),
                                ui_text_c(spanish, "could_not_prepare_attachment"));
        set_status(ui_text_c(spanish, "could_not_prepare_attachment"));
        request_repaint();
        return false;
    };
    if (kind == 2) {
        std::vector<uint8_t> bytes;
        // Not a failure to prepare a file: either the renderer gave a reason for refusing, or the
        // sheet has nothing to print. So the status is set without a message box.
        if (!render_pdf(bytes)) {
            if (!pdf_refusal.empty()) set_status(pdf_refusal);
            else set_status(ui_text(spanish, "empty_sheet_no_export"));
            request_repaint();
            return false;
        }
        const std::string pdf = write_private_temp_file("kestova_calc.pdf", bytes);
        if (pdf.empty()) return fail("cannot write the PDF attachment");
        return open_mail_with(pdf);
    }
    if (kind != 1) return false;
    const std::string folder = private_temp_folder();
    if (folder.empty()) return fail("private temporary folder refused");
    const std::string path = folder + "/kestova_calc.xlsx";
    // A fresh file that follows no link: whatever stands at the name goes first.
    ::unlink(path.c_str());
    // Mode 0600 keeps the file to its owner from the moment it exists. The descriptor is closed at
    // once, since export_pro_copy writes by path; the mode is set again after that.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create " + path);
    ::close(fd);
    // A professionally formatted copy of the active sheet; the sheet itself is not changed.
    if (!export_pro_copy(path)) return fail("cannot write " + path);
    ::chmod(path.c_str(), 0600);
    return open_mail_with(path);
}

// Starts xdg-open twice: once with a mailto link that has just the subject, and once with the file
// itself, since the link does not carry the attachment. If the first start fails, the second is
// not tried. Success means that both programs were started, not that a mail was written.
bool CellGrid::open_mail_with(const std::string& path) {
    const std::string link =
        "mailto:?subject=" + percent_encode(ui_text_c(spanish, "kestova_calc_spreadsheet"));
    if (kestova::app::start_program_on_path("xdg-open", {link}) < 0 ||
        kestova::app::start_program_on_path("xdg-open", {path}) < 0) {
        kstv_log_warn("calc", "mail attachment: xdg-open could not be started");
        if (window != nullptr)
            kstv_ui_message_box(window, ui_text_c(spanish, "send_via_email"),
                                ui_text_c(spanish, "could_not_prepare_attachment"));
        set_status(ui_text_c(spanish, "could_not_prepare_attachment"));
        request_repaint();
        return false;
    }
    set_status(ui_text(spanish, "attachment_prepared_for_email"));
    request_repaint();
    return true;
}

}  // namespace kestova::calc
