// Document themes, professional formatting of the used range, AutoFormat of the selection, and
// the professionally formatted export of the active sheet.
#include <algorithm>

#include "file_support.hpp"
#include "formatting.hpp"
#include "save_jobs.hpp"
#include "sheet_look.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// A theme's position is its index: the chooser's rows, theme_index and set_document_theme all use
// it, so reordering changes what a stored index means. Accents are matched slot by slot when
// themes change, so each theme needs all six.
constexpr Theme kThemes[] = {
    {"Office", "Office", 0xFFFFFFFF, 0xFFD4D4D4, 0xFFF3F3F3,
     {0xFF4472C4, 0xFFED7D31, 0xFFA5A5A5, 0xFFFFC000, 0xFF5B9BD5, 0xFF70AD47}},
    {"Colorful", "Colorido", 0xFFFFFFFF, 0xFFD4D4D4, 0xFFF3F3F3,
     {0xFFE6194B, 0xFFF58231, 0xFFFFB300, 0xFF3CB44B, 0xFF4363D8, 0xFF911EB4}},
    {"Dark", "Oscuro", 0xFF2B2B2B, 0xFF555555, 0xFF3A3A3A,
     {0xFF5B9BD5, 0xFFED7D31, 0xFFA5A5A5, 0xFFFFC000, 0xFF70AD47, 0xFFC55A11}},
    {"Warm", "Cálido", 0xFFFAF7F2, 0xFFE2D6BE, 0xFFF0E9DA,
     {0xFFC0504D, 0xFFF79646, 0xFF9BBB59, 0xFF8064A2, 0xFF4BACC6, 0xFFFAC08F}},
};

constexpr AutoFormatScheme kSchemes[] = {
    {"Simple", "Simple", 0xFF4472C4, 0xFFD9E1F2},       {"Green", "Verde", 0xFF137E43, 0xFFEAF4EE},
    {"Orange", "Naranja", 0xFFED7D31, 0xFFFCE4D6},      {"Gray", "Gris", 0xFF7F7F7F, 0xFFEDEDED},
    {"Purple", "Morado", 0xFF7030A0, 0xFFE9DDF3},       {"Accounting", "Contabilidad", 0xFF1F4E78, 0xFFDCE6F1},
};

// Also serves to recognise the fill of an earlier header: a body cell that carries it is filled
// anew, while other fills already set stay.
constexpr uint32_t kProHeaderFill = 0xFF1F4E78;
constexpr uint32_t kProBandFill = 0xFFDCE6F1;

// The outline edges a cell of the rectangle gains.
uint8_t outline_edges(const CellRect& r, int32_t c, int32_t row) {
    // Bits are 1 top, 2 right, 4 bottom and 8 left, so the top left corner gets 9 and a one-cell
    // rectangle 15.
    uint8_t edges = 0;
    if (row == r.first_row) edges |= 1;
    if (c == r.last_col) edges |= 2;
    if (row == r.last_row) edges |= 4;
    if (c == r.first_col) edges |= 8;
    return edges;
}

// Writes a style with the erasing rule of the layers.
void store_style(CellGrid& g, int32_t c, int32_t r, const CellStyle& st) {
    // Compares with what lies under the cell, not with cell_style, which would return the cell's
    // own entry. An entry equal to that can go without changing what the cell shows.
    if (st == g.inherited_style(c, r)) g.cell_styles.erase(cell_key(c, r));
    else g.cell_styles[cell_key(c, r)] = st;
}

}  // namespace

// Points into a static table, so the caller frees nothing; count may be null.
const Theme* document_themes(size_t* count) {
    if (count != nullptr) *count = std::size(kThemes);
    return kThemes;
}

const AutoFormatScheme* autoformat_schemes(size_t* count) {
    if (count != nullptr) *count = std::size(kSchemes);
    return kSchemes;
}

// Asks the user for a theme and leaves the change to set_document_theme. Without a window there is
// nowhere to ask, so nothing happens.
void CellGrid::apply_document_theme() {
    if (window == nullptr) return;
    commit_edit();
    std::vector<std::string> labels;
    for (size_t i = 0; i < std::size(kThemes); ++i) {
        std::string name = spanish_text(kThemes[i].english, kThemes[i].spanish);
        if (static_cast<int32_t>(i) == theme_index) name += ui_text_c(spanish, "current");
        labels.push_back(name);
    }
    // Filled only after labels is complete: the pointers aim into its strings, and a later
    // push_back could move them.
    std::vector<const char*> items;
    for (const std::string& l : labels) items.push_back(l.c_str());
    const int32_t chosen = kstv_ui_list_dialog(window, ui_text_c(spanish, "themes"), items.data(),
                                               static_cast<int32_t>(items.size()), 0, nullptr);
    if (chosen < 0 || chosen >= static_cast<int32_t>(std::size(kThemes))) return;
    set_document_theme(chosen);
}

void CellGrid::set_document_theme(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(std::size(kThemes))) return;
    const Theme& theme = kThemes[index];
    // Kept because theme_accents is overwritten before recolour compares fills with the former
    // accents.
    uint32_t old[6];
    std::copy(std::begin(theme_accents), std::end(theme_accents), old);
    record_undo();
    theme_index = index;
    theme_background = theme.background;
    theme_grid_color = theme.grid;
    theme_header_color = theme.header;
    std::copy(std::begin(theme.accents), std::end(theme.accents), theme_accents);
    // Moves a fill from an old accent to the new one in the same slot; other fills stay. The break
    // matters as palettes overlap: from Office to Dark, 0xFF4472C4 becomes 0xFF5B9BD5, which is
    // also Office's fifth accent, and without the break it would go on to 0xFF70AD47 and then
    // 0xFFC55A11.
    auto recolour = [&](CellStyle& st) {
        for (int i = 0; i < 6; ++i)
            if (st.fill_color == old[i]) {
                st.fill_color = theme.accents[i];
                break;
            }
    };
    // Cell entries and all three layers change alike, so a cell that inherits its fill follows the
    // theme as well.
    for (auto& [key, st] : cell_styles) recolour(st);
    for (auto& [r, st] : style_layers.rows) recolour(st);
    for (auto& [c, st] : style_layers.cols) recolour(st);
    recolour(style_layers.sheet);
    set_status(std::string(ui_text_c(spanish, "theme")) + spanish_text(theme.english, theme.spanish));
    request_repaint();
}

// Formats the used range in place: number kinds column by column, then styles, then view and print
// settings. With quiet set no status text is written, which export_pro_sheet relies on.
void CellGrid::apply_professional_format(bool quiet) {
    if (sheet == nullptr) return;
    commit_edit();
    int32_t last_col = -1, last_row = -1;
    kstv_sheet_used_bounds(sheet, &last_col, &last_row, nullptr);
    if (last_col < 0 || last_row < 0) {
        if (!quiet) {
            set_status(ui_text(spanish, "professional_sheet_sheet_empty"));
            request_repaint();
        }
        return;
    }
    const CellRect range{0, 0, last_col, last_row};
    if (rect_cells(0, 0, last_col, last_row) > kMaxFormattedCells) {
        if (!quiet) {
            set_status(ui_text(spanish, "selection_too_large_select"));
            request_repaint();
        }
        return;
    }
    // Taken after the refusals above, so a rejected call records no step here, and before the
    // first formatting change.
    record_undo();
    // A single row is treated as data: first_data is then 0 and nothing gets frozen.
    const bool has_header = last_row > 0;
    const int32_t first_data = has_header ? 1 : 0;
    for (int32_t c = 0; c <= last_col; ++c) {
        const int32_t kind = infer_column_format(c, first_data, last_row);
        if (kind == kFormatGeneral) continue;
        for (int32_t r = first_data; r <= last_row; ++r)
            if (kstv_sheet_cell_kind(sheet, c, r) != 0) {
                // Reads the whole format and replaces only its kind, so the cell's other settings
                // are written back as they were.
                NumberFormat f = cell_number_format(c, r);
                f.kind = kind;
                write_cell_format(c, r, f);
            }
    }
    for (int32_t r = 0; r <= last_row; ++r)
        for (int32_t c = 0; c <= last_col; ++c) {
            CellStyle st = cell_style(c, r);
            st.font_name = "Calibri";
            if (st.font_size <= 0) st.font_size = 11;
            if (has_header && r == 0) {
                st.bold = true;
                st.font_color = kWhite;
                st.fill_color = kProHeaderFill;
                st.h_align = 2;
            } else {
                st.bold = false;
                if (st.font_color == kWhite) st.font_color = 0;
                // Counts from the first data row, which stays plain: with a header in row 0, rows
                // 2, 4 and 6 are banded.
                const bool banded = (r - first_data) % 2 == 1;
                if (st.fill_color == 0 || st.fill_color == kProHeaderFill) st.fill_color = banded ? kProBandFill : 0;
                if (st.h_align == 2) st.h_align = 0;
            }
            // Adds edges to those the cell already has, so inner borders survive.
            st.borders |= outline_edges(range, c, r);
            store_style(*this, c, r, st);
        }
    if (has_header) {
        split_view = false;
        frozen_rows = 1;
        // Row 0 is held by the frozen part, so the scrolled part starts no higher than row 1.
        scroll_row = std::max(scroll_row, 1);
    }
    for (int32_t c = 0; c <= std::min(last_col, kMaxCol); ++c) autofit_queue.push_back(c);
    // In points, ordered left, right, top, bottom; export_pro_sheet divides them by 72, giving
    // 0.75 and 0.7 inches.
    custom_margins[0] = 54;
    custom_margins[1] = 54;
    custom_margins[2] = 50.4;
    custom_margins[3] = 50.4;
    print_area = Span4{0, 0, last_col, last_row};
    if (header_text.empty()) {
        header_text = active_sheet >= 0 && active_sheet < static_cast<int32_t>(sheets.size())
                          ? sheets[static_cast<size_t>(active_sheet)]->name
                          : std::string("Sheet1");
    }
    if (footer_text.empty()) footer_text = spanish_text("Page N of M", "Página N de M");  // kept in the workbook
    if (!quiet) set_status(ui_text(spanish, "professional_formatting_applied"));
    request_repaint();
}

// Checks the selection before opening the list, then hands the choice to apply_autoformat, which
// checks again because it can also run without the dialog.
void CellGrid::autoformat() {
    if (sheet == nullptr || window == nullptr) return;
    commit_edit();
    const CellRect rect = selection_rect();
    if (rect.last_row - rect.first_row < 1) {
        set_status(ui_text(spanish, "autoformat_select_header_plus"));
        request_repaint();
        return;
    }
    std::vector<const char*> items;
    for (const AutoFormatScheme& s : kSchemes) items.push_back(spanish_text(s.english, s.spanish));
    const int32_t chosen = kstv_ui_list_dialog(window, ui_text_c(spanish, "autoformat"), items.data(),
                                               static_cast<int32_t>(items.size()), 0, nullptr);
    if (chosen < 0 || chosen >= static_cast<int32_t>(std::size(kSchemes))) return;
    apply_autoformat(chosen);
}

bool CellGrid::apply_autoformat(int32_t scheme) {
    if (sheet == nullptr || scheme < 0 || scheme >= static_cast<int32_t>(std::size(kSchemes))) return false;
    CellRect rect = selection_rect();
    // Whole rows or columns are painted as far as the sheet is used.
    if (rect.first_row == 0 && rect.last_row == kMaxRow) rect.last_row = std::max(used_rect().last_row, 1);
    // The floors, row 1 and column 0, leave a header and one body row when the sheet is barely
    // used.
    if (rect.first_col == 0 && rect.last_col == kMaxCol) rect.last_col = std::max(used_rect().last_col, 0);
    if (rect.last_row - rect.first_row < 1) return false;
    // Measured after the clipping, so a whole column is judged by its used length and not by
    // kMaxRow.
    if (rect_cells(rect.first_col, rect.first_row, rect.last_col, rect.last_row) > kMaxFormattedCells) {
        set_status(ui_text(spanish, "selection_too_large_select"));
        request_repaint();
        return false;
    }
    const AutoFormatScheme& s = kSchemes[scheme];
    record_undo();
    for (int32_t r = rect.first_row; r <= rect.last_row; ++r)
        for (int32_t c = rect.first_col; c <= rect.last_col; ++c) {
            CellStyle st = cell_style(c, r);
            if (r == rect.first_row) {
                st.bold = true;
                st.font_color = kWhite;
                st.fill_color = s.header;
                st.h_align = 2;
            } else {
                st.bold = false;
                st.font_color = 0;
                // Replaces the fill whatever it was, unlike the professional format, and bands the
                // first body row: with the header at row 4, row 5 is banded and row 6 plain.
                st.fill_color = (r - rect.first_row) % 2 == 1 ? s.band : 0;
                if (st.h_align == 2) st.h_align = 0;
            }
            st.borders |= outline_edges(rect, c, r);
            store_style(*this, c, r, st);
        }
    set_status(ui_text(spanish, "autoformat_applied"));
    request_repaint();
    return true;
}

// Formats the live sheet itself before writing it, and that change stays; export_pro_copy wraps
// this call to put everything back.
bool CellGrid::export_pro_sheet(const std::string& path) {
    if (sheet == nullptr || path.empty()) return false;
    apply_professional_format(true);
    SaveXlsxJob job;
    job.path = path;
    std::unordered_map<std::string, int32_t> font_ids;
    const SheetView view = sheet_view(*this, active_sheet);
    job.sheet_names.push_back(view.name != nullptr ? *view.name : std::string("Sheet1"));
    add_sheet_cells(job, view, 0, font_ids);
    add_sheet_cf_rules(job, view, 0);
    // The styled export writes thin automatic borders, plain underlines, justified text left and
    // no indent, script or rotation.
    for (kstv_xlsx_cell_ms& cell : job.cells) {
        kstv_xlsx_style& st = cell.style;
        st.indent = 0;
        st.script = 0;
        st.rotation = 0;
        st.underline = st.underline != 0 ? 1 : 0;
        if (st.h_align == 4) st.h_align = 1;
        st.border_top_color = st.border_right_color = st.border_bottom_color = st.border_left_color = 0;
        for (int32_t* side : {&st.border_top, &st.border_right, &st.border_bottom, &st.border_left})
            if (*side != 0) *side = 1;
    }
    for (const auto& [col, px] : col_widths)
        if (px / 7 > 0) job.col_widths.push_back(kstv_xlsx_colw_ms{0, col, px / 7.0});
    if (custom_margins[0] > 0) {
        kstv_xlsx_pagesetup_ms setup{};
        setup.sheet = 0;
        setup.orientation = orientation;
        setup.scale = scale_percent;
        setup.has_margins = 1;
        // Page margins in xlsx are in inches, 72 points each.
        setup.margin_left = custom_margins[0] / 72;
        setup.margin_right = custom_margins[1] / 72;
        setup.margin_top = custom_margins[2] / 72;
        setup.margin_bottom = custom_margins[3] / 72;
        setup.margin_header = 0.3;
        setup.margin_footer = 0.3;
        job.page_setups.push_back(setup);
    }
    if (print_area.a >= 0 && print_area.c >= print_area.a && print_area.d >= print_area.b)
        job.print_areas.push_back(kstv_xlsx_range_ms{0, print_area.b, print_area.a, print_area.d, print_area.c});
    job.frozen_rows = frozen_rows;
    job.frozen_cols = frozen_cols;
    job.active_sheet = 0;
    job.header = header_footer_code(header_text);
    job.footer = header_footer_code(footer_text);
    kstv_error err{};
    return write_xlsx_job(job, &err) == KSTV_OK;
}

// Takes a snapshot, lets export_pro_sheet format and write, then restores. A field that
// apply_professional_format starts to change must be added to both the snapshot and the restoring
// list, or exporting a copy will alter the open document.
bool CellGrid::export_pro_copy(const std::string& path) {
    if (sheet == nullptr || path.empty()) return false;
    // Comes before the snapshot, so a pending edit and any formatting it brings are part of what
    // is restored.
    commit_edit();
    // Everything professional formatting changes, kept aside and put back; no undo step.
    const auto kept_formats = number_formats;
    const auto kept_decimals = decimals;
    const auto kept_custom = custom_formats;
    const FormatLayers kept_format_layers = format_layers;
    const auto kept_styles = cell_styles;
    const StyleLayers kept_style_layers = style_layers;
    const auto kept_widths = col_widths;
    const int32_t kept_frozen = frozen_rows, kept_scroll = scroll_row;
    const bool kept_split = split_view;
    double kept_margins[4];
    std::copy(std::begin(custom_margins), std::end(custom_margins), kept_margins);
    const Span4 kept_area = print_area;
    const std::string kept_header = header_text, kept_footer = footer_text;
    // The size is enough, as formatting only appends columns to the queue; the resize below cuts
    // off that tail, and min keeps it from growing if the queue got shorter.
    const size_t kept_queue = autofit_queue.size();
    // The former value is kept, not assumed false, so undo stays suspended for a caller that had
    // already suspended it.
    const bool kept_suspended = undo_suspended;
    undo_suspended = true;
    const bool ok = export_pro_sheet(path);
    undo_suspended = kept_suspended;
    // Restoring does not depend on ok: a failed export must leave the sheet as it was too.
    number_formats = kept_formats;
    decimals = kept_decimals;
    custom_formats = kept_custom;
    format_layers = kept_format_layers;
    cell_styles = kept_styles;
    style_layers = kept_style_layers;
    col_widths = kept_widths;
    frozen_rows = kept_frozen;
    scroll_row = kept_scroll;
    split_view = kept_split;
    std::copy(std::begin(kept_margins), std::end(kept_margins), custom_margins);
    print_area = kept_area;
    header_text = kept_header;
    footer_text = kept_footer;
    autofit_queue.resize(std::min(autofit_queue.size(), kept_queue));
    request_repaint();
    return ok;
}

}  // namespace kestova::calc
