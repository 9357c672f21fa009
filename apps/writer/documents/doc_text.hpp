// The document inside a legacy .doc file's streams: the main text through the piece table,
// paragraphs and table cells from their marks and paragraph properties, heading styles from the
// style sheet, bulleted and numbered lists, bold, italic and underline from the character properties. Pure reading of
// in-memory bytes; the compound file around the streams is doc_reader.cpp's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::writer::doc {

// A run of text (UTF-8) with KSTV_RUN_BOLD / ITALIC / UNDERLINE flags.
struct Run {
    std::string text;
    uint32_t flags = 0;
    bool operator==(const Run&) const = default;
};

// A body paragraph: its runs, the document tree's style code (0 Normal, 2-4 Heading 1-3) and
// alignment (0 left, 2 centred, 3 right, 4 justified).
struct Paragraph {
    std::vector<Run> runs;
    int32_t style = 0;
    int32_t align = 0;
    int32_t list = 0;  // the list it is in (a ListLevel's list), 0 none
    int32_t list_level = 0;
    std::string text() const;
};

// One table row: the cells' texts (paragraphs of a cell joined by line feeds) and, when the row
// gave its layout, the cell edges (one more than the cells, in twentieths of a point) and which
// cells go on from the cell above them (a block of merged rows).
struct Row {
    std::vector<std::string> cells;
    std::vector<int32_t> edges;
    std::vector<bool> continues;
};

// A paragraph or a table, in document order.
struct Block {
    bool is_table = false;
    Paragraph paragraph;
    std::vector<Row> rows;
};

// A level of a list the paragraphs use: KSTV_LIST_* format, first number, and label with %1 ..
// %9 for the numbers of levels 1 .. 9 (a bullet's character for bullets).
struct ListLevel {
    int32_t list = 0, level = 0, format = 0, start = 1;
    std::string label;
};

struct Document {
    std::vector<Block> blocks;
    std::vector<ListLevel> lists;
};

// The document of a WordDocument stream and the table stream its header names ("0Table" or
// "1Table", see table_stream_name). Nothing, with the reason set, when the header or the piece
// table cannot be read or points outside the streams; damaged styles or character and paragraph
// properties only lose what they would have given.
std::optional<Document> parse(std::string_view word_document, std::string_view table, std::string& reason);

// The table stream the WordDocument stream's header names; nullptr (and the reason) when the
// header cannot be read, the file is encrypted or older than the 97 format.
const char* table_stream_name(std::string_view word_document, std::string& reason);

}  // namespace kestova::writer::doc
