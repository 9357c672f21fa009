// The layout commands of a table: widths sized to the content, equal widths, one column's width,
// the minimum row height and the number of header rows repeated on each page.
#include <algorithm>
#include <string>

#include "app_shell/default_log.hpp"
#include "cell_text.hpp"
#include "kstv_platform/c_number.hpp"
#include "table_dialogs.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

constexpr float kTableFontPt = 11;

// The table of a layout command, or -1 after the no-table box.
int32_t layout_target(const TextEditor& e) {
    const int32_t t = e.target_table();
    if (t < 0) tables::tell_no_table(e, "table");
    return t;
}

// The table of a layout command that asks first: none without a window or a table.
TextEditor::Table* asking_target(TextEditor& e, int32_t* index) {
    // Without a window no question can be asked, so the command ends before looking for a table
    // and *index keeps its value.
    if (e.window == nullptr) return nullptr;
    *index = layout_target(e);
    // The pointer leads into e.tables, so it must not be used after tables are added or removed.
    return *index < 0 ? nullptr : &e.tables[static_cast<size_t>(*index)];
}

float scale_of(const TextEditor& e) { return e.ui_scale > 0 ? e.ui_scale : 1; }

}  // namespace

// Gives each column the estimated width of its widest cell, then divides by the sum to get
// fractions of the table width. Estimates of 60 and 180 become 0.25 and 0.75.
void TextEditor::table_autofit() {
    const int32_t ti = layout_target(*this);
    if (ti < 0) return;
    Table& t = tables[static_cast<size_t>(ti)];
    if (t.rows <= 0 || t.cols <= 0) return;
    const float s = scale_of(*this);
    // The scaled minimum of 24 keeps a share for a column whose cells are all empty; the text
    // widths below add 5 of padding on both sides.
    std::vector<float> widths(static_cast<size_t>(t.cols), 24 * s);
    float sum = 0;
    for (int32_t c = 0; c < t.cols; ++c) {
        float& w = widths[static_cast<size_t>(c)];
        for (int32_t r = 0; r < t.rows; ++r)
            w = std::max(w, tables::estimate_text_width(t.text(r, c), kTableFontPt, s) + 2 * 5 * s);
        sum += w;
    }
    // Sets the list to one entry per column, which the loop below relies on when it writes by
    // index.
    t.col_widths.assign(static_cast<size_t>(t.cols), 1.0f / static_cast<float>(t.cols));
    if (sum > 0)
        for (size_t j = 0; j < widths.size(); ++j) t.col_widths[j] = widths[j] / sum;
    current_table = ti;
    app::default_log().info("table_autofit: table {} sized to content", ti);
    repaint();
}

void TextEditor::table_distribute() {
    const int32_t ti = layout_target(*this);
    if (ti < 0) return;
    Table& t = tables[static_cast<size_t>(ti)];
    if (t.cols <= 0) return;
    t.col_widths.assign(static_cast<size_t>(t.cols), 1.0f / static_cast<float>(t.cols));
    // An empty list means automatic row heights, so heights set earlier are dropped.
    t.row_heights.clear();
    current_table = ti;
    app::default_log().info("table_distribute: table {} equalized", ti);
    repaint();
}

void TextEditor::table_set_column_width() {
    int32_t ti = -1;
    Table* target = asking_target(*this, &ti);
    if (target == nullptr) return;
    Table& t = *target;
    if (t.cols <= 0) return;
    // The current column counts only if it lies in this table and still exists; otherwise the
    // first column is resized.
    const int32_t k = ti == current_table && current_col >= 0 && current_col < t.cols ? current_col : 0;
    const auto answer = tables::ask(*this, tr("column_width"), tr("width_table_5"), "25", 32);
    if (!answer) return;
    // The cap leaves the other columns a tenth of the width. The read value must stay the first
    // argument: std::min then passes a NaN on to the test below.
    const double percent = std::min(kstv::platform::read_c_number(*answer).value, 90.0);
    // A list that does not match the column count is replaced by equal widths, because the loops
    // below index it by column.
    if (t.col_widths.size() != static_cast<size_t>(t.cols))
        t.col_widths.assign(static_cast<size_t>(t.cols), 1.0f / static_cast<float>(t.cols));
    // A lone column takes the full width whatever was answered, as there is no other column to
    // share with.
    if (t.cols == 1) {
        t.col_widths[0] = 1;
    } else {
        // NaN fails every comparison and becomes 5 %, as text without a number does.
        const float f = static_cast<float>(percent >= 5 ? percent : 5) / 100;
        float others = 0;
        for (int32_t j = 0; j < t.cols; ++j)
            if (j != k) others += t.col_widths[static_cast<size_t>(j)];
        // The other columns share what is left in their old proportions, so the fractions still
        // add up to 1. With 0.5, 0.3 and 0.2 and an answer of 25 for the first, the rest are
        // multiplied by 0.75/0.5 and become 0.45 and 0.3. If they had no width at all, they share
        // equally.
        for (int32_t j = 0; j < t.cols; ++j) {
            float& w = t.col_widths[static_cast<size_t>(j)];
            if (j == k) w = f;
            else w = others > 0 ? w * (1 - f) / others : (1 - f) / static_cast<float>(t.cols - 1);
        }
    }
    current_table = ti;
    repaint();
}

// Applies one height in points to all rows. An answer of 500 is stored as 400, and 0 goes back to
// automatic heights.
void TextEditor::table_set_row_height() {
    int32_t ti = -1;
    Table* target = asking_target(*this, &ti);
    if (target == nullptr) return;
    Table& t = *target;
    if (t.rows < 1) return;
    const auto answer = tables::ask(*this, tr("row_height"), tr("row_height_pt"), "18", 32);
    if (!answer) return;
    const double read = kstv::platform::read_c_number(*answer).value;
    const double points = read > 0 ? std::min(read, 400.0) : 0;  // NaN and negatives: automatic
    if (points == 0) t.row_heights.clear();
    else t.row_heights.assign(static_cast<size_t>(t.rows), static_cast<float>(points));
    current_table = ti;
    repaint();
}

void TextEditor::table_repeat_header() {
    int32_t ti = -1;
    Table* target = asking_target(*this, &ti);
    if (target == nullptr) return;
    Table& t = *target;
    if (t.rows < 1) return;
    const char* title = tr("repeat_header_rows");
    // The prompt proposes at least 1, even while the table has no header rows.
    const auto answer =
        tables::ask(*this, title, tr("header_rows_repeat"),
                    std::to_string(std::max(t.header_rows, 1)), 16);
    if (!answer) return;
    // At least one row stays outside the header: in a table of 3 rows an answer of 5 becomes 2,
    // and a single row allows only 0. The check for rows above keeps the upper bound from falling
    // below 0, which std::clamp requires, and clamping in 64 bits comes before the narrowing cast.
    t.header_rows = static_cast<int32_t>(std::clamp<int64_t>(tables::atoi_saturated(*answer), 0, t.rows - 1));
    current_table = ti;
    // The text follows the stored number, not the answer, since a positive answer can end as 0 in
    // a table of one row.
    tables::tell(*this, title,
                 t.header_rows > 0
                     ? tr("header_rows_will")
                     : tr("header_row_repeat"));
    app::default_log().info("table_repeat_header: table {} header_rows={}", ti, t.header_rows);
    repaint();
}

}  // namespace kestova::writer
