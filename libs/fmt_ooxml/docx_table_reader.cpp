// A w:tbl into a table block on its grid: every w:tc takes its grid columns (w:gridBefore and
// w:gridSpan), a vertical merge (w:vMerge) covers the cells below its start, and the grid widths,
// borders, cell fills, row heights and header rows come along, and each cell as read for what
// its fields and text leave out. Spans never reach past the grid,
// and a merge that continues nothing is a cell of its own.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "docx_reader_parts.hpp"
#include "docx_story_reader.hpp"
#include "xml_print.hpp"

namespace kestova::ooxml::docx {

namespace {

// One w:tc placed on the grid.
struct PlacedCell {
    pugi::xml_node tc;
    int32_t col = 0, span = 1;
    enum Merge { none, restart, next } merge = none;
};

bool border_drawn(pugi::xml_node borders) {
    for (pugi::xml_node side = borders.first_child(); side; side = side.next_sibling()) {
        const std::string_view value = side.attribute("w:val").value();
        if (side.type() == pugi::node_element && !value.empty() && value != "none" && value != "nil") return true;
    }
    return false;
}

// A cell's w:tc kept as read when its w:tcPr says more than its spans, width and fill do
// (borders, margins, vertical alignment ...) or its paragraphs are formatted; larger ones than
// this are not kept.
constexpr size_t kMaxCellXml = 64 * 1024;

bool says_more(pugi::xml_node tc_pr) {
    for (pugi::xml_node p = tc_pr.first_child(); p; p = p.next_sibling()) {
        if (p.type() != pugi::node_element) continue;
        const std::string_view name = p.name();
        if (name != "w:tcW" && name != "w:gridSpan" && name != "w:hMerge" && name != "w:vMerge" && name != "w:shd")
            return true;
    }
    return false;
}

bool content_formatted(pugi::xml_node tc) {
    for (pugi::xml_node p = tc.child("w:p"); p; p = p.next_sibling("w:p"))
        if (paragraph_formatted(p)) return true;
    return false;
}

uint32_t fill_of(pugi::xml_node tc) {
    return colour_value(tc.child("w:tcPr").child("w:shd").attribute("w:fill").value());
}

// Whether a cell's paragraphs can be written back from the cell as read: paragraphs only, each
// self-contained, naming nothing of the package.
bool content_kept(pugi::xml_node tc) {
    for (pugi::xml_node n = tc.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element || named(n, "w:tcPr")) continue;
        if (!named(n, "w:p") || !self_contained(n, true)) return false;
    }
    return true;
}

// The texts of the cell's paragraphs (nested tables' too), a line feed between paragraphs; a
// nested table is noted as not kept, and so is formatting when the cell's paragraphs are not
// (`kept` false).
std::string cell_text(kstv_doctree* tree, pugi::xml_node tc, bool kept) {
    std::string text;
    bool first = true, formatted = false;
    std::vector<pugi::xml_node> tables;
    const auto take = [&](pugi::xml_node block) {
        if (named(block, "w:tbl")) {
            tables.push_back(block);
            kstv_doctree_note_unkept(tree, KSTV_UNKEPT_NESTED_TABLES, 1);
            return;
        }
        if (!named(block, "w:p")) return;  // a bookmark mark: the table's are read apart
        if (!first) text += '\n';
        first = false;
        text += paragraph_plain_text(block);
        formatted = formatted || paragraph_formatted(block);
    };
    walk_blocks(tc, nullptr, take);
    // Nested tables give their cells' lines after the cell's own text.
    while (!tables.empty()) {
        const pugi::xml_node table = tables.back();
        tables.pop_back();
        for (pugi::xml_node tr = table.child("w:tr"); tr; tr = tr.next_sibling("w:tr"))
            for (pugi::xml_node inner = tr.child("w:tc"); inner; inner = inner.next_sibling("w:tc"))
                walk_blocks(inner, nullptr, take);
    }
    if (formatted && !kept) kstv_doctree_note_unkept(tree, KSTV_UNKEPT_CELL_FORMATS, 1);
    return text;
}

}  // namespace

void read_table(BodyReader& reader, pugi::xml_node table) {
    ++reader.tables;
    std::vector<int32_t> grid;
    for (pugi::xml_node col = table.child("w:tblGrid").child("w:gridCol"); col; col = col.next_sibling("w:gridCol"))
        if (grid.size() < kTableCellCap) grid.push_back(std::max(0, clamp_to_int32(col.attribute("w:w").as_llong())));
    // The grid's width: the tblGrid's columns, or the most cells of a row when it has none or
    // fewer.
    uint64_t rows = 0, cols = grid.size();
    for (pugi::xml_node tr = table.child("w:tr"); tr; tr = tr.next_sibling("w:tr")) {
        ++rows;
        uint64_t cells = 0;
        for (pugi::xml_node tc = tr.child("w:tc"); tc; tc = tc.next_sibling("w:tc")) ++cells;
        cols = std::max(cols, cells);
    }
    if (rows == 0 || cols == 0) return;
    const uint64_t kept_cols = std::min<uint64_t>(cols, kTableCellCap);
    uint64_t kept_rows = rows;
    if (kept_rows * kept_cols > kTableCellCap) kept_rows = kTableCellCap / kept_cols;
    if (kept_rows < rows || kept_cols < cols) {
        spdlog::warn("kstv_ooxml: table of {} x {} cells exceeds the cap of {} cells, keeping {} x {}", rows, cols,
                     kTableCellCap, kept_rows, kept_cols);
        reader.package->report().skipped("table cells beyond the cap of " + std::to_string(kTableCellCap));
    }
    const auto n_rows = static_cast<int32_t>(kept_rows), n_cols = static_cast<int32_t>(kept_cols);
    const int32_t index = kstv_doctree_add_table(reader.tree, n_rows, n_cols);
    if (index < 0) return;
    if (!grid.empty()) kstv_doctree_set_table_grid(reader.tree, index, grid.data(), static_cast<int32_t>(grid.size()));

    // Each row's cells on the grid.
    std::vector<std::vector<PlacedCell>> placed;
    placed.reserve(static_cast<size_t>(n_rows));
    int32_t header_rows = 0;
    bool header_run = true;
    int32_t r = 0;
    for (pugi::xml_node tr = table.child("w:tr"); tr && r < n_rows; tr = tr.next_sibling("w:tr"), ++r) {
        std::vector<PlacedCell> cells;
        const pugi::xml_node tr_pr = tr.child("w:trPr");
        int32_t col = std::clamp(tr_pr.child("w:gridBefore").attribute("w:val").as_int(0), 0, n_cols);
        for (pugi::xml_node tc = tr.child("w:tc"); tc && col < n_cols; tc = tc.next_sibling("w:tc")) {
            const pugi::xml_node tc_pr = tc.child("w:tcPr");
            PlacedCell cell;
            cell.tc = tc;
            cell.col = col;
            cell.span = std::clamp(tc_pr.child("w:gridSpan").attribute("w:val").as_int(1), 1, n_cols - col);
            if (const pugi::xml_node merge = tc_pr.child("w:vMerge"))
                cell.merge = std::string_view(merge.attribute("w:val").value()) == "restart" ? PlacedCell::restart
                                                                                              : PlacedCell::next;
            cells.push_back(cell);
            col += cell.span;
        }
        placed.push_back(std::move(cells));
        const int height = tr_pr.child("w:trHeight").attribute("w:val").as_int(0);
        if (height > 0) kstv_doctree_set_table_row_height(reader.tree, index, r, height);
        header_run = header_run && tr_pr.child("w:tblHeader");
        if (header_run) ++header_rows;
    }

    // A continuing cell joins the block of the cell above it in the same column when that cell
    // starts or continues a vertical merge; one with no merge above to continue is a cell of its
    // own. Each grid position knows its block's first cell.
    const auto cell_index = [&](int32_t row, int32_t c) {
        return static_cast<size_t>(row) * static_cast<size_t>(n_cols) + static_cast<size_t>(c);
    };
    std::vector<int64_t> base(static_cast<size_t>(n_rows) * static_cast<size_t>(n_cols), -1);
    std::vector<int32_t> row_span(base.size(), 1);
    std::vector<uint8_t> in_merge(base.size(), 0);
    for (int32_t row = 0; row < static_cast<int32_t>(placed.size()); ++row)
        for (const PlacedCell& cell : placed[static_cast<size_t>(row)]) {
            int64_t first = static_cast<int64_t>(cell_index(row, cell.col));
            bool merged = cell.merge == PlacedCell::restart;
            if (cell.merge == PlacedCell::next && row > 0 && base[cell_index(row - 1, cell.col)] >= 0 &&
                in_merge[cell_index(row - 1, cell.col)] != 0) {
                first = base[cell_index(row - 1, cell.col)];
                merged = true;
            }
            for (int32_t c = cell.col; c < cell.col + cell.span; ++c) {
                base[cell_index(row, c)] = first;
                in_merge[cell_index(row, c)] = merged ? 1 : 0;
            }
            const auto first_row = static_cast<int32_t>(first / n_cols);
            int32_t& span = row_span[static_cast<size_t>(first)];
            span = std::max(span, row - first_row + 1);
        }

    for (int32_t row = 0; row < static_cast<int32_t>(placed.size()); ++row)
        for (const PlacedCell& cell : placed[static_cast<size_t>(row)]) {
            const bool covered = base[cell_index(row, cell.col)] != static_cast<int64_t>(cell_index(row, cell.col));
            kstv_doctree_cell props{};
            // A continuing cell keeps its width, so that the block's rows below still know it.
            props.col_span = cell.span;
            props.row_span = covered ? 0 : row_span[cell_index(row, cell.col)];
            props.fill = fill_of(cell.tc);
            kstv_doctree_set_table_cell(reader.tree, index, row, cell.col, &props);
            bool kept = false;
            if (says_more(cell.tc.child("w:tcPr")) || content_formatted(cell.tc)) {
                const std::string xml = printed_xml(cell.tc);
                if (xml.size() <= kMaxCellXml) {
                    kstv_doctree_set_table_cell_xml(reader.tree, index, row, cell.col, xml.data(),
                                                    static_cast<int32_t>(xml.size()));
                    kept = content_kept(cell.tc);
                }
            }
            const kstv_doctree_cell inside{0, covered ? 0 : 1, 0};
            for (int32_t c = cell.col + 1; c < cell.col + cell.span; ++c)
                kstv_doctree_set_table_cell(reader.tree, index, row, c, &inside);
            const std::string text = cell_text(reader.tree, cell.tc, kept);
            if (!text.empty() && text.size() <= static_cast<std::size_t>(INT32_MAX))
                kstv_doctree_table_set_cell_text(reader.tree, index, row, cell.col, text.data(),
                                                 static_cast<int32_t>(text.size()), 0, nullptr);
        }

    const pugi::xml_node tbl_pr = table.child("w:tblPr");
    kstv_doctree_table_info info{};
    const char* style = tbl_pr.child("w:tblStyle").attribute("w:val").value();
    info.borders = tbl_pr.child("w:tblBorders") ? border_drawn(tbl_pr.child("w:tblBorders"))
                                                : reader.styles != nullptr && reader.styles->table_has_borders(style);
    info.header_rows = header_rows;
    const pugi::xml_node width = tbl_pr.child("w:tblW");
    if (std::string_view(width.attribute("w:type").value()) == "dxa")
        info.width = std::max(0, clamp_to_int32(width.attribute("w:w").as_llong()));
    kstv_doctree_set_table_props(reader.tree, index, &info);
    if (tbl_pr) {
        const std::string xml = printed_xml(tbl_pr);
        if (xml.size() <= kMaxCellXml)
            kstv_doctree_set_table_xml(reader.tree, index, xml.data(), static_cast<int32_t>(xml.size()));
    }
}

}  // namespace kestova::ooxml::docx
