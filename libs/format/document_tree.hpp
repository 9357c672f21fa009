// The tree behind a kstv_doctree handle: paragraphs, tables and images in block order, and the
// document's structure beside them (lists, sections, stories, notes, comments, kept parts).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kstv_format.h"

namespace kestova::format::internal {

struct TreeRun {
    std::string text;
    uint32_t flags = 0;
    uint32_t color = 0;
    uint32_t highlight = 0;
    std::string font_family;
    int32_t size_half_points = 0;
    std::string href;
    int32_t revision = 0;  // KSTV_REVISION_*
    std::string revision_author, revision_date;
    int32_t note = -1;
};

struct TreeParagraph {
    int32_t style = 0;
    std::vector<TreeRun> runs;
    int32_t align = 0;
    int32_t indent_left = 0;
    int32_t indent_right = 0;
    int32_t indent_first_line = 0;
    int32_t spacing_before = 0;
    int32_t spacing_after = 0;
    int32_t spacing_line = 0;
    uint32_t ppr_fields = 0;
    std::string style_id;
    int32_t num_id = 0;
    int32_t list_level = 0;
    int32_t section = -1;
    std::vector<kstv_doctree_tab> tabs;

    // The texts of all runs, with nothing between them.
    std::string text() const;
};

struct TreeCell {
    int32_t col_span = 1;
    int32_t row_span = 1;
    uint32_t fill = 0;
};

struct TreeTable {
    int32_t rows = 0;
    int32_t cols = 0;
    std::vector<int32_t> grid;  // column widths, at most cols
    int32_t borders = 0;
    int32_t header_rows = 0;
    int32_t width = 0;
    std::unordered_map<int64_t, TreeCell> cell_props;  // only cells that were set
    std::unordered_map<int32_t, int32_t> row_heights;  // likewise
    std::unordered_map<int64_t, std::string> cell_xml;  // cells' properties as read; likewise
    std::string xml;  // the table's properties as read
    int64_t cell_key(int32_t row, int32_t col) const { return key(row, col); }

    bool has_cell(int32_t row, int32_t col) const { return row >= 0 && row < rows && col >= 0 && col < cols; }
    // The cell's paragraphs (empty until the cell is set); the cell must exist.
    const std::vector<TreeParagraph>& cell(int32_t row, int32_t col) const;
    std::vector<TreeParagraph>& cell_for_writing(int32_t row, int32_t col);

private:
    int64_t key(int32_t row, int32_t col) const { return int64_t{row} * cols + col; }

    // Only cells that were set are stored: a table's size comes from the caller (a file being
    // read), and an empty cell needs no memory.
    std::unordered_map<int64_t, std::vector<TreeParagraph>> cells_;
};

struct TreeImage {
    std::string bytes;
    int32_t width = 0;
    int32_t height = 0;
};

struct TreeListLevel {
    int32_t num_id = 0, level = 0, format = 0, start = 1;
    std::string text, font;
    int32_t indent_left = 0, hanging = 0;
};

struct TreePageBorder {
    int32_t sides = 0, line = 0, width_eighths = 0;
    uint32_t color = 0;
    int32_t space = 0, from_edge = 0, uniform = 0;
    std::string xml;
};

struct TreeSection {
    int32_t page_width = 0, page_height = 0, landscape = 0, has_margins = 0;
    int32_t margins[7] = {0, 0, 0, 0, 0, 0, 0};  // top, right, bottom, left, header, footer, gutter
    int32_t break_kind = 0, title_page = 0, columns = 1;
    int32_t headers[3] = {-1, -1, -1}, footers[3] = {-1, -1, -1};
    TreePageBorder border;
};

struct TreeStory {
    int32_t kind = 0;
    std::string text, xml;
};

struct TreeNote {
    int32_t kind = 0;
    std::string text;
};

struct TreeComment {
    std::string author, initials, date, text;
    int32_t paragraph = -1, offset = 0, end_paragraph = -1, end_offset = -1, resolved = 0;
};

struct TreeBookmark {
    std::string name;
    int32_t paragraph = 0, offset = 0, end_paragraph = 0, end_offset = 0;
};

struct TreeBlock {
    int32_t kind = 0;  // kstv_doctree_block_type
    int32_t index = 0;
};

class DocumentTree {
public:
    // Each add appends the record and its block, or nothing when an allocation fails; -1 when
    // the kind already holds as many entries as an int32 index can reach.
    int32_t add_paragraph(int32_t style);
    int32_t add_table(int32_t rows, int32_t cols);
    int32_t add_image(std::string_view bytes, int32_t width, int32_t height);

    // Null when the index is out of range.
    TreeParagraph* paragraph(int32_t index);
    const TreeParagraph* paragraph(int32_t index) const;
    TreeRun* run(int32_t paragraph, int32_t run);
    const TreeRun* run(int32_t paragraph, int32_t run) const;
    TreeTable* table(int32_t index);
    const TreeTable* table(int32_t index) const;
    const TreeImage* image(int32_t index) const;
    const TreeBlock* block(int32_t index) const;

    int32_t paragraph_count() const { return static_cast<int32_t>(paragraphs_.size()); }
    int32_t block_count() const { return static_cast<int32_t>(blocks_.size()); }

    // The document's structure; records are only appended.
    std::vector<TreeListLevel> list_levels;
    std::vector<TreeSection> sections;
    std::vector<TreeStory> stories;
    std::vector<TreeNote> notes;
    std::vector<TreeComment> comments;
    std::vector<TreeBookmark> bookmarks;
    std::string watermark;
    std::unordered_map<std::string, std::string> kept_parts;
    int64_t unkept[KSTV_UNKEPT_KINDS] = {};
    int32_t default_size = 0;  // half-points

private:
    template <typename T>
    int32_t append(std::vector<T>& records, T record, int32_t kind);

    std::vector<TreeParagraph> paragraphs_;
    std::vector<TreeTable> tables_;
    std::vector<TreeImage> images_;
    std::vector<TreeBlock> blocks_;
};

}  // namespace kestova::format::internal
