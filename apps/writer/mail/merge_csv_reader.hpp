// The recipient CSV dialect: comma-separated cells, a double quote opening quoting only in an
// empty cell (inside quotes "" is one quote and CR, LF and comma are cell bytes), text after a
// closing quote continuing the cell, CR outside quotes skipped, LF ending a row, a quote that
// never closes running to the end of the text. The first row that is not blank is the header row;
// a blank row (one empty cell) adds nothing; every record is padded or cut to the header count.
// Malformed input is never an error: stray quotes are characters.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "merge_source.hpp"

namespace kestova::writer {

struct MergeCsvRows {
    std::vector<std::string> headers;
    std::vector<MergeRecords::Span> cells;  // headers.size() spans a record, into the text read
};

// Reads the `size` bytes from byte `from` on (past a byte-order mark) in one pass, taking each
// quoted cell's quotes out in place: a cell's bytes only move left, within the cell, so the spans
// point into `bytes`. The text is at most kMaxRecipientFileBytes long. False when there is no
// header row or no record, or when the header row or the padded records would hold more than
// kMaxRecipientCells cells.
bool read_merge_csv(char* bytes, size_t size, size_t from, MergeCsvRows& out);

}  // namespace kestova::writer
