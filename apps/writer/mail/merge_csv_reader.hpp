// The recipient CSV dialect: comma-separated cells, a double quote opening quoting only in an
// empty cell (inside quotes "" is one quote and CR, LF and comma are cell bytes), text after a
// closing quote continuing the cell, CR outside quotes skipped, LF ending a row. The first row
// that is not blank is the header row; a blank row (one empty cell) adds nothing; every record is
// padded or cut to the header count.
//
// The reader makes one pass over the text: 64-byte blocks are classified a vector at a time
// (quotes, separators, line ends, CRs), quoted regions follow from the parity of the quotes, and
// the cells of a block are cut from its separators, without a branch per cell while its rows
// are as wide as the header row. A block whose quotes or CRs fall outside the
// common forms (a quote inside an unquoted cell, text after a closing quote, a CR not before a
// separator or line end) hands the rest of the text to a byte-wise reader of the same dialect,
// starting at the cell the block began in; both give the same cells.
//
// A text of kCsvSplitBytes or more is read on two threads when the calling thread may run on two
// processors or more (on one, the second part would only wait its turn): the data rows are cut
// at the first line end past the middle that the parity of the quotes before it puts outside
// quotes, found in one pass that also tests that every quote and CR before it is of the common
// forms (so the parity is the dialect's quoting state there and the line end ends a row); the
// second thread reads the rows after the cut while the first reads those before, each part keeps
// its own spans and the parts join in order. When the test fails the text is read on one thread.
// Either way the cells, the limits and the result are those of reading on one thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "merge_source.hpp"

namespace kestova::writer {

struct MergeCsvRows {
    std::vector<std::string> headers;
    MergeRecords::Cells cells;  // headers.size() spans a record, into the text read
    MergeRecords::Cells rest;   // the records after those of `cells`, when a second thread read them
};

// Texts from this size on are read on two threads.
inline constexpr size_t kCsvSplitBytes = 1u << 20;
// For `split_from`: cut by the text's size (when csv_second_thread_helps()), or never.
inline constexpr size_t kCsvSplitBySize = 0;
inline constexpr size_t kCsvNoSplit = static_cast<size_t>(-1);

// The vectors the block reader uses: the widest of AVX-512, AVX2 and SSE2 the processor has, or
// at most AVX2 or SSE2; or no block reader, every row read byte by byte (so tests read with each).
enum class CsvLanes { best, avx2, sse2, bytewise };

// Whether a read cut by size uses a second thread: the calling thread may run on two processors
// or more (a machine with one, or a process pinned to one, reads on one thread).
bool csv_second_thread_helps();

// Reads the `size` bytes at `text` from byte `from`, taking each quoted cell's quotes out in place (a cell's bytes
// only move left, within the cell). False when there is no header row or no record, or when the
// header row or the padded records would hold more than kMaxRecipientCells cells. With
// `split_from` other than kCsvSplitBySize or kCsvNoSplit, the cut is tried at the first line end
// from that byte on whatever the size (so tests cut small texts anywhere). An exception in the
// second thread is thrown again from the call once both parts are done; no thread outlives it.
bool read_merge_csv(char* text, size_t size, size_t from, MergeCsvRows& out, CsvLanes lanes = CsvLanes::best,
                    size_t split_from = kCsvSplitBySize);

}  // namespace kestova::writer
