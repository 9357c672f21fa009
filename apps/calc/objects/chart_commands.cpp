// Chart commands of the grid: insertion from the selection (by kind or from the kind menu), the
// Select Data and Customize Chart dialogs and deletion, each change one undo step.
#include <algorithm>
#include <cstring>
#include <string>

#include "cell_grid.hpp"
#include "chart_render.hpp"
#include "kstv_runtime.h"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr float kChartWidth = 360, kChartHeight = 240;
// Both capacities count the terminating zero, so a dialog holds at most 127 bytes of a title.
constexpr int32_t kRangeCapacity = 64, kTitleCapacity = 128;

// Copies text into a form buffer of `capacity` bytes, cut at a character boundary.
void fill_buffer(char* out, size_t capacity, const std::string& text) {
    // One byte is kept for the zero. When the cut would fall inside a UTF-8 character, the loop
    // steps back to its lead byte and drops it whole: with capacity 128 and a continuation byte at
    // 127 whose lead byte is at 126, n becomes 126.
    size_t n = std::min(text.size(), capacity - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

std::string cell_text(int32_t col, int32_t row) { return column_letters(col) + std::to_string(row + 1); }

}  // namespace

std::string CellGrid::chart_range_text(const Chart& chart) {
    // The corners are put in order first, so a range stored from its far corner gives the same
    // text.
    const int32_t c0 = std::min(chart.first_col, chart.last_col), c1 = std::max(chart.first_col, chart.last_col);
    const int32_t r0 = std::min(chart.first_row, chart.last_row), r1 = std::max(chart.first_row, chart.last_row);
    return cell_text(c0, r0) + ":" + cell_text(c1, r1);
}

// Builds the chart aside and adds it only once its range has yielded a point, so a refused
// selection leaves neither a chart nor an undo step.
void CellGrid::insert_chart(ChartKind kind) {
    if (sheet == nullptr) return;
    commit_edit();
    const CellRect r = selection_rect();  // widened over merged ranges
    Chart chart;
    chart.kind = kind;
    chart.first_col = r.first_col;
    chart.first_row = r.first_row;
    chart.last_col = r.last_col;
    chart.last_row = r.last_row;
    chart.width = kChartWidth;
    chart.height = kChartHeight;
    chart.show_legend = true;
    // The top-left cell decides about labels: kinds 1 and 3 are the ones extract_chart_series
    // sums, and any other kind makes the first column labels. A single column is left as data.
    if (r.last_col > r.first_col) {
        const int32_t corner = kstv_sheet_cell_kind(sheet, r.first_col, r.first_row);
        chart.first_col_labels = corner != 1 && corner != 3 ? 1 : 0;
    }
    // A trial run of the extraction the painter uses. A label column is not summed, so numbers
    // found there alone do not count.
    if (extract_chart_series(sheet, chart).points.empty()) {
        kstv_log_info("calc", ui_text_c(spanish, "chart_selection_no_numeric"));
        return;
    }
    // The range is written into the title as plain text; a later change in chart_data_range leaves
    // it as it was.
    chart.title = std::string(chart_kind_name(kind, spanish)) + "  (" + chart_range_text(chart) + ")";
    // New charts go three to a row, and each further row is shifted by 28 and 40: for n = 4, x is
    // 60 + 220 + 28 = 308 and y is 110. The cap on n keeps the integer products small.
    const auto n = static_cast<int32_t>(std::min<size_t>(charts.size(), 1u << 20));
    chart.x = static_cast<float>(60 + 220 * (n % 3) + 28 * (n / 3));
    chart.y = static_cast<float>(70 + 40 * (n / 3));
    // The undo step is recorded before the list changes, so that it holds the state without the
    // chart.
    record_undo();
    charts.push_back(std::move(chart));
    selected_chart = static_cast<int32_t>(charts.size()) - 1;
    request_repaint();
}

void CellGrid::insert_chart_menu() {
    if (sheet == nullptr || window == nullptr) return;
    struct Item {
        const char* english;
        const char* spanish;
        ChartKind kind;
    };
    // A hex escape runs on while hex digits follow; here the next letters are n and r, which end
    // it. A following letter from a to f would need a split literal.
    static const Item kItems[] = {
        {"Column", "Columnas", kChartColumn},      {"Bar", "Barras", kChartBar},
        {"Line", "L\xC3\xADneas", kChartLine},     {"Area", "\xC3\x81rea", kChartArea},
        {"Scatter", "Dispersi\xC3\xB3n", kChartScatter}, {"Pie", "Circular", kChartPie},
        {"Doughnut", "Anillo", kChartDoughnut},    {"Bubble", "Burbujas", kChartBubble},
        {"Radar", "Radar", kChartRadar},
    };
    // The menu ids are the table index plus one, and the kind is taken from the table, so rows can
    // be reordered freely. The number 9 must match the row count in all its uses here.
    kstv_ui_menu_item items[9] = {};
    for (int32_t i = 0; i < 9; ++i) items[i] = {spanish_text(kItems[i].english, kItems[i].spanish), i + 1, 0};
    const int32_t id = show_command_menu(items, 9);
    if (id >= 1 && id <= 9) insert_chart(kItems[id - 1].kind);
}

namespace {

// The chart a dialog works on: the selected one, else the last, else a column chart inserted from
// the selection. False when there is none even then.
bool dialog_chart(CellGrid& g) {
    if (g.selected_chart >= 0 && g.selected_chart < static_cast<int32_t>(g.charts.size())) return true;
    // insert_chart adds nothing when the selection has no numbers, hence the second test. A chart
    // inserted here has its own undo step and stays even if the dialog is then cancelled.
    if (g.charts.empty()) g.insert_chart(kChartColumn);
    if (g.charts.empty()) return false;
    g.selected_chart = static_cast<int32_t>(g.charts.size()) - 1;
    return true;
}

}  // namespace

void CellGrid::chart_data_range() {
    if (sheet == nullptr || window == nullptr) return;
    commit_edit();
    if (!dialog_chart(*this)) return;
    // This reference serves only to fill the form. The chart is fetched anew after the dialog,
    // because a changed list could leave the reference dangling.
    const Chart& current = charts[static_cast<size_t>(selected_chart)];
    char range[kRangeCapacity];
    fill_buffer(range, sizeof range, chart_range_text(current));
    kstv_ui_form_field fields[2] = {};
    fields[0].kind = 0;
    fields[0].label = ui_text_c(spanish, "data_range");
    fields[0].text = range;
    fields[0].text_capacity = kRangeCapacity;
    fields[1].kind = 1;
    fields[1].label = ui_text_c(spanish, "first_column_labels");
    fields[1].checked = current.first_col_labels != 0 ? 1 : 0;
    if (kstv_ui_form_dialog(window, ui_text_c(spanish, "select_data"), fields, 2) != 1) return;
    // Ends the text inside the buffer before parse_range reads it.
    range[kRangeCapacity - 1] = '\0';
    int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    // The dialog may have run code that changed the list; the index is checked again.
    if (parse_range(range, &c0, &r0, &c1, &r1) &&
        selected_chart >= 0 && selected_chart < static_cast<int32_t>(charts.size())) {
        // Recorded only after the range and the index have passed, so a rejected entry adds no
        // undo step.
        record_undo();
        Chart& chart = charts[static_cast<size_t>(selected_chart)];
        // The corners are stored in order: c0 = 2 and c1 = 0 become columns 0 to 2.
        chart.first_col = std::min(c0, c1);
        chart.last_col = std::max(c0, c1);
        chart.first_row = std::min(r0, r1);
        chart.last_row = std::max(r0, r1);
        chart.first_col_labels = fields[1].checked != 0 ? 1 : 0;
    } else {
        set_status(ui_text(spanish, "invalid_range"));
    }
    request_repaint();
}

void CellGrid::chart_type() {
    if (sheet == nullptr || window == nullptr) return;
    commit_edit();
    if (!dialog_chart(*this)) return;
    const Chart& current = charts[static_cast<size_t>(selected_chart)];
    char title[kTitleCapacity];
    fill_buffer(title, sizeof title, current.title);
    kstv_ui_form_field fields[4] = {};
    fields[0].kind = 2;
    fields[0].label = ui_text_c(spanish, "chart_type");
    fields[0].choices = ui_text_c(spanish, "column_line_pie_bar");
    // The kind number doubles as the index of the choice, so the choices must follow the numbering
    // in chart_kind_name.
    fields[0].selected = std::clamp(current.kind, 0, 8);
    fields[1].kind = 0;
    fields[1].label = ui_text_c(spanish, "title");
    fields[1].text = title;
    fields[1].text_capacity = kTitleCapacity;
    fields[2].kind = 1;
    fields[2].label = ui_text_c(spanish, "first_column_labels");
    fields[2].checked = current.first_col_labels != 0 ? 1 : 0;
    fields[3].kind = 1;
    fields[3].label = ui_text_c(spanish, "show_legend_pie_doughnut");
    fields[3].checked = current.show_legend ? 1 : 0;
    if (kstv_ui_form_dialog(window, ui_text_c(spanish, "customize_chart"), fields, 4) != 1)
        return;
    // The selection is checked again after the dialog, before the undo step and the list access.
    if (selected_chart < 0 || selected_chart >= static_cast<int32_t>(charts.size())) return;
    title[kTitleCapacity - 1] = '\0';
    record_undo();
    Chart& chart = charts[static_cast<size_t>(selected_chart)];
    chart.kind = std::clamp(fields[0].selected, 0, 8);
    // An emptied title is kept empty; draw_chart then shows the name of the kind.
    chart.title = title;
    chart.first_col_labels = fields[2].checked != 0 ? 1 : 0;
    chart.show_legend = fields[3].checked != 0;
    request_repaint();
}

void CellGrid::delete_selected_chart() {
    if (selected_chart < 0 || selected_chart >= static_cast<int32_t>(charts.size())) return;
    record_undo();
    charts.erase(charts.begin() + selected_chart);
    // After the erase the old index would name the following chart, or lie past the end. The drag
    // flags are cleared too, since the chart they referred to is gone.
    selected_chart = -1;
    chart_moving = chart_resizing = false;
    request_repaint();
}

}  // namespace kestova::calc
