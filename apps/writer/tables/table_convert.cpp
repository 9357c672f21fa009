// Sorting a table's rows by one column, splitting a table in two under a new empty paragraph,
// and converting between a table and paragraphs of separated fields (tab, comma or semicolon,
// never quoted, at most 30 columns).
#include <algorithm>
#include <string>
#include <vector>

#include "app_shell/default_log.hpp"
#include "cell_text.hpp"
#include "table_dialogs.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// Fields beyond this many in a paragraph are cut off by text_to_table.
constexpr int32_t kMaxTextColumns = 30;

// 0 when the menu is dismissed.
char choose_separator(const TextEditor& e) {
    const int32_t id = tables::choose(e, {{e.tr("tab"), 1},
                                          {e.tr("comma"), 2},
                                          {e.tr("semicolon"), 3}});
    switch (id) {
    case 1: return '\t';
    case 2: return ',';
    case 3: return ';';
    default: return 0;
    }
}

// Starts with one field, so there is always one more field than separators: "a,,b" gives "a", ""
// and "b", and an empty text gives one empty field.
std::vector<std::string> split_fields(const std::string& text, char separator) {
    std::vector<std::string> fields(1);
    for (const char c : text) {
        if (c == separator) fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

}  // namespace

// Asks for column, order and header, then moves the rows out of the flat cell vector, sorts them
// and moves them back into the same slots. The table keeps its size, and a header row is not
// touched.
void TextEditor::table_sort_table() {
    if (window == nullptr) return;
    const char* title = tr("sort_table");
    const int32_t ti = target_table();
    if (ti < 0) return tables::tell_no_table(*this, "sort_table");
    Table& t = tables[static_cast<size_t>(ti)];
    if (t.rows <= 1 || t.cols <= 0)
        return tables::tell(*this, title, tr("table_has_too"));
    // The drop-down takes its choices as one string parted by semicolons, "1;2;3" for three
    // columns.
    std::string columns;
    for (int32_t c = 1; c <= t.cols; ++c) {
        if (c > 1) columns += ';';
        columns += std::to_string(c);
    }
    const std::string orders = tr("ascending_descending");
    kstv_ui_form_field fields[3] = {
        {2, tr("sort_by_column"), nullptr, 0, 0, columns.c_str(), 0},
        {2, tr("order"), nullptr, 0, 0, orders.c_str(), 0},
        {1, tr("first_row_header"), nullptr, 0, 1, nullptr, 0},
    };
    if (kstv_ui_form_dialog(window, title, fields, 3) != 1) return;
    // The choice counts from 0 while the labels count from 1, so label "2" is k = 1.
    const int32_t k = std::clamp(fields[0].selected, 0, t.cols - 1);
    const bool descending = fields[1].selected == 1;
    const int32_t h = fields[2].checked != 0 ? 1 : 0;
    // Two rows with a header leave one to sort, so nothing is done.
    if (t.rows - h < 2) return;
    // Comes after the last early return, so a cancelled dialog leaves merges and formulas as they
    // are.
    t.drop_merges_and_formulas();
    std::vector<std::vector<std::string>> rows;
    rows.reserve(static_cast<size_t>(t.rows - h));
    for (int32_t r = h; r < t.rows; ++r)
        rows.emplace_back(std::make_move_iterator(t.cells.begin() + static_cast<std::ptrdiff_t>(t.index(r, 0))),
                          std::make_move_iterator(t.cells.begin() + static_cast<std::ptrdiff_t>(t.index(r, t.cols))));
    // Stable, so rows with equal keys keep their order, also when descending.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        return tables::cell_text_less(a[static_cast<size_t>(k)], b[static_cast<size_t>(k)], descending);
    });
    for (int32_t r = h; r < t.rows; ++r)
        std::move(rows[static_cast<size_t>(r - h)].begin(), rows[static_cast<size_t>(r - h)].end(),
                  t.cells.begin() + static_cast<std::ptrdiff_t>(t.index(r, 0)));
    app::default_log().info("table_sort_table: table {} by col {} {} header={}", ti, k + 1,
                            descending ? "desc" : "asc", h == 1);
    repaint();
}

// Cuts the table before row r: the rows from r on move to a new table anchored to a new paragraph
// after the old anchor.
void TextEditor::table_split_table() {
    if (doc == nullptr || window == nullptr) return;
    const char* title = tr("split_table");
    const int32_t ti = target_table();
    if (ti < 0) return tables::tell_no_table(*this, "split_table");
    Table& t = tables[static_cast<size_t>(ti)];
    // The caret's row becomes the first of the lower table. With the caret in the first row or in
    // another table, the cut comes after the first row: 5 rows become 1 and 4.
    const int32_t r = ti == current_table && current_row > 0 ? current_row : 1;
    if (r >= t.rows)
        return tables::tell(*this, title, tr("not_enough_rows"));
    t.drop_merges_and_formulas();
    Table lower;
    lower.cols = t.cols;
    lower.rows = t.rows - r;
    const auto cut = t.cells.begin() + static_cast<std::ptrdiff_t>(t.index(r, 0));
    lower.cells.assign(std::make_move_iterator(cut), std::make_move_iterator(t.cells.end()));
    lower.col_widths = t.col_widths;
    lower.style = t.style;
    lower.table_props = t.table_props;
    // Fills and the cells' properties from the file go with their rows.
    const size_t at = t.index(r, 0);
    const auto move_tail = [at](auto& from, auto& to) {
        // These vectors may be shorter than the cells; if they end before the cut there is nothing
        // to hand over.
        if (from.size() <= at) return;
        to.assign(std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(at)), std::make_move_iterator(from.end()));
        from.resize(at);
    };
    move_tail(t.cell_fills, lower.cell_fills);
    move_tail(t.cell_props, lower.cell_props);
    t.cells.erase(cut, t.cells.end());
    t.rows = r;
    const int32_t p = std::clamp(t.anchor_para, 0, std::max(paragraph_count() - 1, 0));
    // Done before `lower` joins the list, so the split does not shift it too; its anchor is set by
    // hand just below.
    do_split(p, paragraph_length(p));  // moves the tables below p down with their paragraphs
    lower.anchor_para = p + 1;
    // Taken before the insert, which empties `lower` and may reallocate `tables`, leaving `t`
    // dangling.
    const int32_t upper_rows = r, lower_rows = lower.rows;
    tables.insert(tables.begin() + ti + 1, std::move(lower));
    current_table = -1;
    app::default_log().info("table_split_table: table {} split at row {} -> {}+{} rows", ti, r, upper_rows, lower_rows);
    repaint();
}

// Writes each row as a paragraph of its own below the anchor and then deletes the table. With the
// anchor at paragraph 3, two rows become paragraphs 4 and 5.
void TextEditor::table_to_text() {
    if (doc == nullptr || window == nullptr) return;
    const int32_t ti = target_table();
    if (ti < 0) return tables::tell_no_table(*this, "table");
    // A copy, since it is still read for the log after table_delete.
    const Table t = tables[static_cast<size_t>(ti)];
    if (t.rows <= 0 || t.cols <= 0) return;
    const char separator = choose_separator(*this);
    if (separator == 0) return;
    const int32_t count = paragraph_count();
    if (count < 1) return;
    int32_t p = std::max(t.anchor_para, 0);
    if (p >= count) p = count - 1;
    for (int32_t r = 0; r < t.rows; ++r) {
        std::string line;
        for (int32_t c = 0; c < t.cols; ++c) {
            if (c > 0) line += separator;
            line += t.text(r, c);
        }
        // Splitting at the end of p opens an empty paragraph after it, which the next line steps
        // into; a row of empty cells in a one-column table leaves it empty.
        do_split(p, paragraph_length(p));
        ++p;
        kstv_text_document_set_caret(doc, p, 0);
        if (!line.empty()) do_insert(p, 0, line.data(), static_cast<int32_t>(line.size()));
    }
    table_delete(ti);
    clear_selection();
    app::default_log().info("table_to_text: table {} flattened ({}x{})", ti, t.rows, t.cols);
    repaint();
}

// Builds a table from whole paragraphs: the offsets within the first and last one are read but not
// used. Without a selection the caret's paragraph alone is taken.
void TextEditor::text_to_table() {
    if (doc == nullptr || window == nullptr) return;
    int32_t first = 0, last = 0, so = 0, eo = 0;
    if (!selection_bounds(&first, &so, &last, &eo)) {
        kstv_text_document_get_caret(doc, &first, &so);
        last = first;
    }
    if (last < first) std::swap(first, last);
    const char separator = choose_separator(*this);
    if (separator == 0) return;
    std::vector<std::vector<std::string>> rows;
    size_t cols = 1;
    for (int32_t p = first; p <= last; ++p) {
        rows.push_back(split_fields(read_paragraph(p), separator));
        // The widest row sets the width, up to the limit: rows of 2 and 35 fields give 30 columns.
        cols = std::max(cols, std::min(rows.back().size(), static_cast<size_t>(kMaxTextColumns)));
    }
    Table table;
    table.anchor_para = last;
    table.rows = static_cast<int32_t>(rows.size());
    table.cols = static_cast<int32_t>(cols);
    table.cells.reserve(rows.size() * cols);
    for (auto& fields : rows) {
        // Pads short rows with empty cells and cuts long ones, so the flat vector holds exactly
        // rows x cols cells.
        fields.resize(cols);
        for (std::string& field : fields) table.cells.push_back(std::move(field));
    }
    // Widths are shares of 1, so four columns get 0.25 each.
    table.col_widths.assign(cols, 1.0f / static_cast<float>(cols));
    tables.push_back(std::move(table));
    current_table = static_cast<int32_t>(tables.size()) - 1;
    current_row = current_col = cell_caret = 0;
    clear_selection();
    app::default_log().info("text_to_table: {}x{} from paras {}..{}", rows.size(), cols, first, last);
    repaint();
}

}  // namespace kestova::writer
