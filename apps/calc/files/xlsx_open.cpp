// Opening .xlsx workbooks: the styled import through staging records, and Reload. Which file
// opens how, and what a failed open tells the user, is open_flow.cpp's.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_runtime.h"
#include "formatting.hpp"
#include "text_helpers.hpp"
#include "wmf_decoder.hpp"
#include "xlsx_staging.hpp"

namespace kestova::calc {

namespace {

constexpr double kXlsxPointsToPixels = 1.3333333333333333;

ImportedSheet* staged(void* user, int32_t index) {
    if (index < 0) return nullptr;
    auto& list = *static_cast<std::vector<ImportedSheet>*>(user);
    if (static_cast<size_t>(index) >= list.size()) list.resize(static_cast<size_t>(index) + 1);
    return &list[static_cast<size_t>(index)];
}

bool is_calibri(const char* name) {
    static const char kCalibri[] = "calibri";
    if (std::strlen(name) != 7) return false;
    for (int i = 0; i < 7; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != kCalibri[i]) return false;
    return true;
}

// Left edge of a column (x) or top of a row from the staged sizes and the defaults.
float staged_offset(const std::map<int32_t, float>& sizes, int32_t index, float fallback) {
    double total = static_cast<double>(index) * fallback;
    for (const auto& [at, size] : sizes) {
        if (at >= index) break;
        total += static_cast<double>(size) - fallback;
    }
    return static_cast<float>(total);
}

}  // namespace

CellStyle style_from_xlsx(const kstv_xlsx_style& s) {
    CellStyle style;
    style.bold = s.bold != 0;
    style.italic = s.italic != 0;
    style.underline = s.underline != 0;
    style.strike = s.strike != 0;
    style.font_color = s.font_color;
    style.fill_color = s.fill_color;
    style.h_align = s.h_align >= 1 && s.h_align <= 3 ? static_cast<uint8_t>(s.h_align) : 0;
    style.v_align = s.v_align >= 1 && s.v_align <= 3 ? static_cast<uint8_t>(s.v_align) : 0;
    style.wrap = s.wrap != 0;
    style.indent = s.indent >= 1 && s.indent <= 15 ? static_cast<uint8_t>(s.indent) : (s.indent > 15 && s.indent <= 254 ? 15 : 0);
    const int32_t sides[4] = {s.border_top, s.border_right, s.border_bottom, s.border_left};
    int32_t widest = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t v = std::clamp(sides[i], 0, 6);
        if (v != 0) style.borders = static_cast<uint8_t>(style.borders | (1 << i));
        widest = std::max(widest, v);
    }
    if (style.borders != 0) {
        style.top_style = static_cast<uint8_t>(std::clamp(s.border_top, 0, 6));
        style.right_style = static_cast<uint8_t>(std::clamp(s.border_right, 0, 6));
        style.bottom_style = static_cast<uint8_t>(std::clamp(s.border_bottom, 0, 6));
        style.left_style = static_cast<uint8_t>(std::clamp(s.border_left, 0, 6));
        style.border_line = static_cast<uint8_t>(widest >= 3 ? 3 : (widest == 2 ? 2 : 0));
    } else if (s.border_all != 0) {
        style.borders = 15;
        style.top_style = style.right_style = style.bottom_style = style.left_style = 1;
    }
    if (s.font_size > 0 && s.font_size != 11) style.font_size = static_cast<float>(s.font_size);
    if (s.font_name != nullptr && s.font_name[0] != '\0' && !is_calibri(s.font_name)) style.font_name = s.font_name;
    style.script = s.script == 1 || s.script == 2 ? static_cast<uint8_t>(s.script) : 0;
    style.rotation = s.rotation >= -90 && s.rotation <= 90 ? static_cast<int16_t>(s.rotation) : 0;
    return style;
}

void open_xlsx_on_sheet(int32_t index, const char* name, void* user) {
    ImportedSheet* sheet = staged(user, index);
    if (sheet == nullptr) return;
    sheet->name = name != nullptr && name[0] != '\0' ? name : "Sheet" + std::to_string(static_cast<int64_t>(index) + 1);
}

void open_xlsx_on_cell(const kstv_xlsx_cell_ms* cell, void* user) {
    if (cell == nullptr || cell->row < 0 || cell->row > kMaxRow || cell->col < 0 || cell->col > kMaxCol) return;
    ImportedSheet* sheet = staged(user, cell->sheet);
    if (sheet == nullptr) return;
    ImportedCell c;
    c.row = cell->row;
    c.col = cell->col;
    c.type = static_cast<int8_t>(cell->type == 1 ? 1 : 0);
    c.number = cell->number;
    const char* text = nullptr;
    if (cell->formula != nullptr && cell->formula[0] != '\0') {
        text = cell->formula;
        c.is_formula = true;
    } else if (cell->type == 0 && cell->text != nullptr) {
        text = cell->text;
    }
    if (text != nullptr) {
        c.text = static_cast<int32_t>(sheet->texts.size());
        sheet->texts.emplace_back(text);
    }
    c.number_format = static_cast<int8_t>(cell->num_fmt >= 1 && cell->num_fmt <= 6 ? cell->num_fmt : 0);
    CellStyle style = style_from_xlsx(cell->style);
    if (!style.is_default()) {
        if (sheet->styles.empty() || !(sheet->styles.back() == style)) sheet->styles.push_back(std::move(style));
        c.style = static_cast<int32_t>(sheet->styles.size()) - 1;
    }
    sheet->cells.push_back(c);
}

void open_xlsx_on_columns(int32_t index, const kstv_xlsx_col* cols, int32_t count, double, void* user) {
    if (cols == nullptr || count <= 0) return;
    ImportedSheet* sheet = staged(user, index);
    if (sheet == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        const kstv_xlsx_col& span = cols[i];
        if (!(span.width > 0) || span.first > kMaxCol) continue;
        const int32_t first = std::max(span.first, 0);
        const int32_t last = span.last < span.first ? first : std::min(span.last, kMaxCol);
        for (int32_t c = first; c <= last; ++c) sheet->col_widths[c] = static_cast<float>(span.width * 7);
    }
}

void open_xlsx_on_merges(int32_t index, const kstv_xlsx_merge* merges, int32_t count, void* user) {
    if (merges == nullptr || count <= 0) return;
    ImportedSheet* sheet = staged(user, index);
    if (sheet == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        const kstv_xlsx_merge& m = merges[i];
        if (m.first_col < 0 || m.first_row < 0 || m.last_col < m.first_col || m.last_row < m.first_row ||
            m.first_col > kMaxCol || m.first_row > kMaxRow)
            continue;
        sheet->merges.push_back(MergeRange{m.first_col, m.first_row, std::min(m.last_col, kMaxCol), std::min(m.last_row, kMaxRow)});
    }
}

void open_xlsx_on_rows(int32_t index, const kstv_xlsx_row* rows, int32_t count, double, void* user) {
    if (rows == nullptr || count <= 0) return;
    ImportedSheet* sheet = staged(user, index);
    if (sheet == nullptr) return;
    for (int32_t i = 0; i < count; ++i)
        if (rows[i].row >= 0 && rows[i].row <= kMaxRow && rows[i].height > 0)
            sheet->row_heights[rows[i].row] = static_cast<float>(rows[i].height * kXlsxPointsToPixels);
}

static bool page_setup_sets_something(const kstv_xlsx_pagesetup& p) {
    return p.orientation == 1 || p.orientation == 2 || p.scale > 0 || p.paper_size > 0 || p.margin_left > 0 ||
           p.margin_right > 0 || p.margin_top > 0 || p.margin_bottom > 0 || p.h_centered != 0 || p.v_centered != 0 ||
           p.print_first_col >= 0;
}

void open_xlsx_on_page_setup(int32_t index, const kstv_xlsx_pagesetup* setup, void* user) {
    if (setup == nullptr) return;
    ImportedSheet* sheet = staged(user, index);
    if (sheet == nullptr) return;
    sheet->has_page_setup = true;
    sheet->page = *setup;
}

void open_xlsx_on_cf_rule(const kstv_xlsx_cf_rule* rule, void* user) {
    if (rule == nullptr) return;
    ImportedSheet* sheet = staged(user, rule->sheet);
    if (sheet == nullptr) return;
    sheet->cf_rules.push_back(cf_rule_from_xlsx(*rule));
}

void open_xlsx_on_image(int32_t index, const kstv_xlsx_image* image, void* user) {
    auto& list = *static_cast<std::vector<ImportedSheet>*>(user);
    if (image == nullptr || index < 0 || static_cast<size_t>(index) >= list.size()) return;
    ImportedSheet& sheet = list[static_cast<size_t>(index)];
    ImportedPicture pic;
    if (image->format != nullptr && std::strcmp(image->format, "wmf") == 0) {
        // A metafile becomes drawing commands; one that does not decode to any is left out.
        if (image->data == nullptr || image->size <= 0) return;
        wmf::ParsedMetafile decoded = wmf::parse_metafile(image->data, static_cast<size_t>(image->size));
        if (!decoded.ok || decoded.commands.empty()) return;
        pic.metafile = std::make_shared<const wmf::CommandList>(std::move(decoded.commands));
    } else {
        uint32_t* pixels = nullptr;
        int32_t w = 0, h = 0;
        if (kstv_ui_image_decode_memory(image->data, image->size, &pixels, &w, &h) != KSTV_OK || pixels == nullptr ||
            w < 1 || h < 1) {
            kstv_ui_image_free(pixels);
            return;
        }
        pic.pixels =
            std::make_shared<std::vector<uint32_t>>(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h));
        kstv_ui_image_free(pixels);
        pic.pixel_width = w;
        pic.pixel_height = h;
    }
    pic.col = image->from_col;
    pic.row = image->from_row;
    pic.x_offset = static_cast<float>(image->from_col_off / 9525.0);
    pic.y_offset = static_cast<float>(image->from_row_off / 9525.0);
    if (image->width_emu >= 1 && image->height_emu >= 1) {
        pic.width = std::max(static_cast<float>(image->width_emu / 9525.0), 8.0f);
        pic.height = std::max(static_cast<float>(image->height_emu / 9525.0), 8.0f);
    } else if (image->two_cell != 0) {
        const float x0 = staged_offset(sheet.col_widths, image->from_col, 84) + pic.x_offset;
        const float y0 = staged_offset(sheet.row_heights, image->from_row, 22) + pic.y_offset;
        const float x1 = staged_offset(sheet.col_widths, image->to_col, 84) + static_cast<float>(image->to_col_off / 9525.0);
        const float y1 = staged_offset(sheet.row_heights, image->to_row, 22) + static_cast<float>(image->to_row_off / 9525.0);
        pic.width = std::max(x1 - x0, 8.0f);
        pic.height = std::max(y1 - y0, 8.0f);
    } else {
        pic.width = pic.height = 64;
    }
    sheet.images.push_back(std::move(pic));
}

void store_imported_cell(kstv_sheet* sheet, const ImportedSheet& from, const ImportedCell& cell) {
    if (cell.type != 0 && !cell.is_formula) {
        kstv_sheet_set_cell(sheet, cell.col, cell.row, number_input_text(cell.number).c_str(), nullptr);
        return;
    }
    if (cell.text < 0 || static_cast<size_t>(cell.text) >= from.texts.size()) return;
    const std::string& text = from.texts[static_cast<size_t>(cell.text)];
    if (text.empty()) return;
    if (cell.is_formula) {
        kstv_sheet_set_cell(sheet, cell.col, cell.row, text.c_str(), nullptr);
        return;
    }
    store_text_cell(sheet, cell.col, cell.row, text);
}

void store_text_cell(kstv_sheet* sheet, int32_t col, int32_t row, const std::string& text) {
    // A text is never read as typed input: what would become a formula, a number or a date, or
    // lose a leading apostrophe, is stored behind one.
    if (text[0] != '=' && text[0] != '\'') {
        kstv_sheet_set_cell(sheet, col, row, text.c_str(), nullptr);
        if (kstv_sheet_cell_kind(sheet, col, row) == 2) return;
    }
    kstv_sheet_set_cell(sheet, col, row, ("'" + text).c_str(), nullptr);
}

bool CellGrid::open_xlsx(const std::string& path) {
    if (sheet == nullptr) return false;
    cancel_edit();
    std::vector<ImportedSheet> staging;
    int32_t sheet_count = 0;
    kstv_error err{};
    const kstv_result r = kstv_fmt_import_xlsx_styled_v9(path.c_str(), open_xlsx_on_sheet, open_xlsx_on_cell,
                                                         open_xlsx_on_columns, open_xlsx_on_merges, open_xlsx_on_rows,
                                                         open_xlsx_on_page_setup, open_xlsx_on_cf_rule, &staging,
                                                         &sheet_count, &err);
    if (r != KSTV_OK) {
        kstv_log_warn("calc", err.message[0] != '\0' ? err.message : "xlsx import failed");
        open_error = xlsx_import_failure(err.message, spanish);
        return false;
    }
    if (staging.empty()) {
        kstv_log_warn("calc", "xlsx had no worksheets");
        open_error = xlsx_import_failure("no worksheets", spanish);
        return false;
    }
    const std::string partial = std::strncmp(err.message, "partial import:", 15) == 0 ? err.message : "";
    // A package whose workbook part did not read, or of which nothing read, is no workbook.
    if (const std::string unusable = xlsx_unusable_import(partial, staging, spanish); !unusable.empty()) {
        kstv_log_warn("calc", partial.c_str());
        open_error = unusable;
        return false;
    }
    kstv_error image_err{};
    kstv_fmt_import_xlsx_images(path.c_str(), open_xlsx_on_image, &staging, &image_err);

    // Every sheet is made and named first, so formulas reading other sheets find them.
    std::vector<std::unique_ptr<SheetState>> fresh;
    for (size_t i = 0; i < staging.size(); ++i) {
        const std::string name = staging[i].name.empty() ? "Sheet" + std::to_string(i + 1) : staging[i].name;
        std::unique_ptr<SheetState> state = make_sheet(name, false);
        if (!state) {
            kstv_log_warn("calc", "open_xlsx: sheet create failed");
            for (auto& made : fresh) kstv_sheet_destroy(made->sheet);
            open_error = "sheet create failed";
            return false;
        }
        fresh.push_back(std::move(state));
    }
    // The old sheets give up their names before the new ones take them.
    for (auto& old : sheets)
        if (old->sheet != nullptr) kstv_sheet_set_name(old->sheet, nullptr);
    for (auto& state : fresh) kstv_sheet_set_name(state->sheet, state->name.c_str());

    int64_t formats = 0, styles = 0, widths = 0, heights = 0, merge_count = 0, images = 0;
    for (size_t i = 0; i < staging.size(); ++i) {
        ImportedSheet& in = staging[i];
        SheetState& out = *fresh[i];
        kstv_sheet_begin_bulk(out.sheet);
        for (const ImportedCell& cell : in.cells) {
            store_imported_cell(out.sheet, in, cell);
            const uint64_t key = cell_key(cell.col, cell.row);
            if (cell.number_format != 0) {
                out.number_formats[key] = cell.number_format;
                ++formats;
            }
            if (cell.style >= 0) {
                out.cell_styles[key] = in.styles[static_cast<size_t>(cell.style)];
                ++styles;
            }
        }
        out.col_widths = std::move(in.col_widths);
        out.row_heights = std::move(in.row_heights);
        for (const MergeRange& m : in.merges) out.merges[cell_key(m.first_col, m.first_row)] = m;
        out.cf_rules = std::move(in.cf_rules);
        if (in.has_page_setup) {
            // Each sheet's own frozen panes; the view starts just after them.
            out.frozen_rows = std::clamp(in.page.frozen_rows, 0, kMaxRow);
            out.frozen_cols = std::clamp(in.page.frozen_cols, 0, kMaxCol);
            out.scroll_row = out.frozen_rows;
            out.scroll_col = out.frozen_cols;
        }
        for (ImportedPicture& pic : in.images) {
            DrawObject obj;
            obj.col = pic.col;
            obj.row = pic.row;
            obj.x = pic.x_offset;
            obj.y = pic.y_offset;
            obj.width = pic.width;
            obj.height = pic.height;
            obj.pixel_width = pic.pixel_width;
            obj.pixel_height = pic.pixel_height;
            obj.pixels = std::move(pic.pixels);
            obj.metafile = std::move(pic.metafile);
            out.objects.push_back(std::move(obj));
        }
        widths += static_cast<int64_t>(out.col_widths.size());
        heights += static_cast<int64_t>(out.row_heights.size());
        merge_count += static_cast<int64_t>(out.merges.size());
        images += static_cast<int64_t>(out.objects.size());
    }
    for (auto& state : fresh) kstv_sheet_end_bulk(state->sheet);

    replace_sheets(std::move(fresh));

    // The workbook's one page setup was saved on the sheet that was active then, and the reader
    // reports every other sheet with zeros: take the first sheet whose record sets something, else
    // the first reported one.
    const ImportedSheet* setup_sheet = nullptr;
    for (const ImportedSheet& in : staging) {
        if (!in.has_page_setup) continue;
        if (setup_sheet == nullptr) setup_sheet = &in;
        if (page_setup_sets_something(in.page)) {
            setup_sheet = &in;
            break;
        }
    }
    if (setup_sheet != nullptr) {
        const kstv_xlsx_pagesetup& p = setup_sheet->page;
        orientation = p.orientation == 1 || p.orientation == 2 ? p.orientation : 0;
        if (p.paper_size == 9) paper_size = 1;
        else if (p.paper_size == 5) paper_size = 2;
        else if (p.paper_size == 1) paper_size = 0;
        const double margins[4] = {p.margin_left, p.margin_right, p.margin_top, p.margin_bottom};
        for (int i = 0; i < 4; ++i) custom_margins[i] = margins[i] > 0 ? margins[i] * 72 : 0;
        scale_percent = p.scale >= 10 && p.scale <= 400 ? p.scale : 0;
        center_horizontally = p.h_centered != 0 ? 1 : 0;
        center_vertically = p.v_centered != 0 ? 1 : 0;
        if (p.print_first_col >= 0 && p.print_last_col >= p.print_first_col && p.print_first_row >= 0 &&
            p.print_last_row >= p.print_first_row)
            print_area = Span4{p.print_first_col, p.print_first_row, p.print_last_col, p.print_last_row};
    }
    kstv_log_info("calc", ("opened " + path + " (" + std::to_string(formats) + " number formats, " +
                           std::to_string(styles) + " cell styles, " + std::to_string(widths) + " col widths, " +
                           std::to_string(heights) + " row heights, " + std::to_string(merge_count) + " merges, " +
                           std::to_string(images) + " images)")
                              .c_str());
    load_properties(path);
    file_path = path;
    save_loss_warned = false;
    // A workbook read only in part is never saved over its file without asking.
    save_as_next = !partial.empty();
    if (!partial.empty()) set_status(partial);
    cursor_col = cursor_row = anchor_col = anchor_row = 0;
    scroll_col = frozen_cols;
    scroll_row = frozen_rows;
    ensure_cursor_visible();
    request_repaint();
    return true;
}

void CellGrid::reload_workbook() {
    if (file_path.empty()) {
        set_status("Nothing to reload: workbook not saved yet", "Nada que recargar: el libro no se ha guardado");
        request_repaint();
        return;
    }
    if (!ask_yes_no(*this, spanish_text("Discard unsaved changes and reload", "Descartar los cambios sin guardar y recargar")))
        return;
    const std::string path = file_path;
    if (open_by_extension(path)) {
        if (!save_as_next) set_status("File reloaded", "Archivo recargado");
    } else {
        set_status(std::string(spanish_text("Could not reload: ", "No se pudo recargar: ")) + open_error);
    }
    request_repaint();
}

}  // namespace kestova::calc
