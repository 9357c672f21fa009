// The recipient reader's block readers, AVX-512, AVX2 and SSE2 where the processor has them
// (AVX-512 tests a block's rows with pdep, the others line end by line end), against the same
// text read byte by byte: long regular lists (the path that cuts a block's cells
// without a branch per cell), rows wider or narrower than the header, blank lines, dense short
// cells, and a CR, closing quote or doubled quote on each side of a block edge.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "merge_csv_reader.hpp"

namespace kestova::writer {
namespace {

struct LanesRead {
    bool ok = false;
    std::vector<std::string> headers;
    std::vector<std::string> cells;
    bool operator==(const LanesRead&) const = default;
};

LanesRead read_with(std::string bytes, CsvLanes lanes) {
    MergeCsvRows rows;
    LanesRead r;
    r.ok = read_merge_csv(bytes.data(), bytes.size(), 0, rows, lanes);
    if (!r.ok) return r;
    r.headers = rows.headers;
    for (size_t i = 0; i < rows.cells.size; ++i) {
        const MergeRecords::Span span = rows.cells.spans[i];
        r.cells.emplace_back(bytes.data() + span.begin, span.end - span.begin);
    }
    return r;
}

void expect_lanes_agree(const std::string& bytes, const std::string& what) {
    const LanesRead expected = read_with(bytes, CsvLanes::bytewise);
    for (const CsvLanes lanes : {CsvLanes::best, CsvLanes::avx2, CsvLanes::sse2})
        ASSERT_EQ(read_with(bytes, lanes), expected) << what << ", lanes " << static_cast<int>(lanes);
}

std::string cell_of(std::mt19937& rng, int kind) {
    switch (kind) {
        case 0: return "";
        case 1: return std::string(rng() % 24, 'v');
        case 2: return "\"" + std::string(rng() % 20, 'q') + ",\n\"";
        case 3: return "\"a\"\"" + std::string(rng() % 70, 'z') + "\"\"\"";
        case 4: return "\"\"";
        default: return std::to_string(rng() % 1000);
    }
}

TEST(RecipientCsvLanes, ListsReadAsByteByByte) {
    struct Shape {
        const char* what;
        int width;
        int kinds;         // cells drawn from the first kinds of cell_of
        int odd_rows;      // one row in odd_rows has another width (0: none)
        int blank_rows;    // one row in blank_rows is followed by a blank line (0: none)
        const char* eol;
    };
    const std::vector<Shape> shapes = {
        {"regular rows, plain cells, LF", 6, 2, 0, 0, "\n"},
        {"regular rows, every kind of cell, CR LF", 10, 5, 0, 0, "\r\n"},
        {"dense short cells, many to a block", 40, 1, 0, 0, "\n"},
        {"numbers, one column", 1, 6, 0, 0, "\r\n"},
        {"two columns, short rows", 2, 6, 0, 0, "\n"},
        {"rows wider and narrower than the header", 5, 5, 3, 0, "\r\n"},
        {"blank lines between rows", 4, 5, 0, 4, "\n"},
        {"everything at once", 7, 6, 5, 6, "\r\n"},
    };
    std::mt19937 rng(6262);
    for (const Shape& shape : shapes)
        for (int round = 0; round < 40; ++round) {
            std::string bytes = std::string(rng() % 64, '\n');  // moves every byte within the blocks
            for (int c = 0; c < shape.width; ++c) bytes += (c ? ",h" : "h") + std::to_string(c);
            bytes += shape.eol;
            for (int r = 0, rows = 1 + static_cast<int>(rng() % 300); r < rows; ++r) {
                int width = shape.width;
                if (shape.odd_rows && rng() % shape.odd_rows == 0) width = static_cast<int>(rng() % (2 * shape.width + 2));
                for (int c = 0; c < width; ++c)
                    bytes += (c ? "," : "") + cell_of(rng, static_cast<int>(rng() % shape.kinds));
                bytes += shape.eol;
                if (shape.blank_rows && rng() % shape.blank_rows == 0) bytes += shape.eol;
            }
            if (round % 4 == 3) bytes.resize(bytes.size() - rng() % 8);  // a last row cut short
            expect_lanes_agree(bytes, std::string(shape.what) + ", round " + std::to_string(round));
        }
}

// A CR, a closing quote, a doubled quote or a separator right before, at and after a block edge,
// after enough rows that the block reader meets them.
TEST(RecipientCsvLanes, FormsAcrossBlockEdges) {
    const std::vector<std::string> tails = {
        "\"abc\"\r\n", "\"abc\"\n", "abc\r\n", "\"a\"\"\"\r\n", "\"\"\"\"\n", "\"\",x\n", ",\n", "\"x,\ny\"\r\n",
    };
    std::string rows = "a,b\r\n";
    for (int i = 0; i < 20; ++i) rows += "p" + std::to_string(i) + ",\"q\"\"r\"\r\n";
    for (const std::string& tail : tails)
        for (size_t k = 0; k < 130; ++k) expect_lanes_agree(rows + std::string(k, 'x') + "," + tail + "z,w\n", tail);
}

}  // namespace
}  // namespace kestova::writer
