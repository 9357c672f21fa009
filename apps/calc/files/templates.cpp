// The four built-in templates of the active sheet, each one undo step.
#include <cstdio>

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

struct TemplateCell {
    const char* ref;
    const char* english;
    const char* spanish;  // nullptr: the same as English
};

constexpr TemplateCell kBudget[] = {
    {"A1", "Category", "Categoría"}, {"B1", "Budget", "Presupuesto"}, {"C1", "Actual", "Real"},
    {"D1", "Difference", "Diferencia"}, {"A2", "Rent", "Alquiler"}, {"A3", "Food", "Comida"},
    {"A4", "Transport", "Transporte"}, {"A5", "Utilities", "Servicios"}, {"A6", "Leisure", "Ocio"},
    {"A7", "Total", nullptr}, {"B7", "=SUM(B2:B6)", nullptr}, {"C7", "=SUM(C2:C6)", nullptr},
    {"D7", "=SUM(D2:D6)", nullptr}};

constexpr TemplateCell kInvoice[] = {
    {"A1", "INVOICE", "FACTURA"}, {"A3", "Description", "Descripción"}, {"B3", "Qty", "Cantidad"},
    {"C3", "Price", "Precio"}, {"D3", "Amount", "Importe"}, {"C8", "Total", nullptr},
    {"D8", "=SUM(D4:D7)", nullptr}};

// The text goes in as if typed, so one that starts with "=" becomes a formula. Columns and rows
// count from 0, and the engine's result is not looked at.
void put(kstv_sheet* sheet, int32_t col, int32_t row, const std::string& text) {
    kstv_sheet_set_cell(sheet, col, row, text.c_str(), nullptr);
}

// Refs are parsed into the zero-based column and row that put() takes; one that does not parse is
// skipped and the rest still go in.
void put_cells(CellGrid& grid, const TemplateCell* cells, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        int32_t col = 0, row = 0;
        if (kstv_compute_parse_ref(cells[i].ref, &col, &row) != KSTV_OK) continue;
        const char* text = grid.spanish && cells[i].spanish != nullptr ? cells[i].spanish : cells[i].english;
        put(grid.sheet, col, row, text);
    }
}

}  // namespace

void CellGrid::apply_template(int32_t template_id) {
    if (sheet == nullptr) return;
    commit_edit();
    // The probe is thrown away: it tells whether the sheet can be captured for undo. If it cannot
    // and the sheet has content, the user must agree before anything changes; an empty sheet
    // raises no question.
    UndoState probe;
    if (!capture_undo_state(probe) && used_rect().last_row >= 0 &&
        !ask_yes_no(*this, ui_text_c(spanish, "this_sheet_too_large")))
        return;
    record_undo();
    kstv_sheet_begin_bulk(sheet);
    // Positions are collected first, because clearing cells during the walk would change what is
    // being walked.
    std::vector<std::pair<int32_t, int32_t>> filled;
    walk_used_cells(sheet, whole_sheet(), [&](int32_t col, int32_t row) { filled.emplace_back(col, row); });
    for (const auto& [col, row] : filled)
        if (!read_cell_text(sheet, col, row, false).empty()) put(sheet, col, row, "");
    // Templates 2, 3 and 4 write content; another id leaves the sheet cleared.
    if (template_id == 2) {
        put_cells(*this, kBudget, std::size(kBudget));
        // n is the row number as formulas write it, n - 1 the engine's row: n = 2 puts "=B2-C2"
        // into D2.
        for (int32_t n = 2; n <= 6; ++n) {
            put(sheet, 1, n - 1, "0");
            put(sheet, 2, n - 1, "0");
            put(sheet, 3, n - 1, "=B" + std::to_string(n) + "-C" + std::to_string(n));
        }
    } else if (template_id == 3) {
        put_cells(*this, kInvoice, std::size(kInvoice));
        for (int32_t n = 4; n <= 7; ++n) put(sheet, 3, n - 1, "=B" + std::to_string(n) + "*C" + std::to_string(n));
    } else if (template_id == 4) {
        static const char* const kDays[2][7] = {{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
                                                {"Lun", "Mar", "Mié", "Jue", "Vie", "Sáb", "Dom"}};
        put(sheet, 0, 0, spanish_text("Time", "Hora"));  // sheet content
        for (int32_t d = 0; d < 7; ++d) put(sheet, d + 1, 0, kDays[spanish ? 1 : 0][d]);
        // Hour 9 lands in row index 1, just below the weekday header, as "09:00"; hour 17 lands in
        // row index 9.
        for (int32_t h = 9; h <= 17; ++h) {
            char hour[16];
            std::snprintf(hour, sizeof hour, "%02d:00", h);
            put(sheet, 0, h - 8, hour);
        }
    }
    kstv_sheet_end_bulk(sheet);
    // With no path, the next save_xlsx asks for one instead of writing over the file that was
    // open.
    file_path.clear();
    cursor_col = cursor_row = anchor_col = anchor_row = 0;
    ensure_cursor_visible();
    scroll_col = scroll_row = 0;
    set_status(ui_text(spanish, "template_applied"));
    request_repaint();
}

}  // namespace kestova::calc
