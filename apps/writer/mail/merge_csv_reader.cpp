#include "merge_csv_reader.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "kstv_platform/cpu_clones.hpp"

namespace kestova::writer {

namespace {

using Span = MergeRecords::Span;

// What a read carries from one part of the text to the next.
struct CsvState {
    char* data;
    size_t n;
    MergeCsvRows& out;
    std::vector<std::string> header_row;
    size_t width = 0;  // the header count, once the header row is read
    size_t row_cells = 0, row_kept = 0, rows = 0;
    bool have_headers = false;
    bool failed = false;
};

// Spans for a record of `width` cells after the header row: one per 8 bytes left, within the
// cell limit, so a typical list's cells are allocated once.
void reserve_records(CsvState& s, size_t next) {
    s.out.cells.reserve_more(std::min((s.n - next) / 8 + s.width, kMaxRecipientCells + s.width));
}

// The first byte of [at, end) that is a comma, a quote, CR or LF; `end` when there is none.
const char* next_csv_special(const char* at, const char* end) {
    static const std::array<bool, 256> special = [] {
        std::array<bool, 256> table{};
        for (const unsigned char c : {',', '"', '\r', '\n'}) table[c] = true;
        return table;
    }();
    while (at < end && !special[static_cast<unsigned char>(*at)]) ++at;
    return at;
}

// The byte-wise reader, from `from` (a cell start outside quotes, nothing of the cell read) to
// the end of the text, or with `until_headers` to the end of the header row. Returns where it
// stopped. A cell's bytes move left only once quotes or a CR came before them in the cell.
size_t read_bytewise(CsvState& s, size_t from, bool until_headers) {
    char* const data = s.data;
    const size_t n = s.n;
    MergeRecords::Cells& cells = s.out.cells;
    size_t i = from, w = from, cell_start = from;
    bool quoted = false;
    // Bytes [at, at + length) belong to the cell being read.
    const auto keep = [&](size_t at, size_t length) {
        if (w != at) {
            if (length <= 16) {
                for (size_t k = 0; k < length; ++k) data[w + k] = data[at + k];  // w < at: left to right is safe
            } else {
                std::memmove(data + w, data + at, length);
            }
        }
        w += length;
    };
    // Ends the cell; the next one starts at `next`.
    const auto end_cell = [&](size_t next) {
        ++s.row_cells;
        if (!s.have_headers) {
            if (s.header_row.size() >= kMaxRecipientCells) s.failed = true;
            else s.header_row.emplace_back(data + cell_start, w - cell_start);
        } else if (s.row_kept < s.width) {
            cells.spans[cells.size++] = {static_cast<uint32_t>(cell_start), static_cast<uint32_t>(w)};
            ++s.row_kept;
        }
        w = cell_start = next;
    };
    const auto end_row = [&](size_t next) {
        end_cell(next);
        if (s.failed) return;
        // A row of one empty cell is a blank line.
        const bool keep_row = s.row_cells >= 2 || (s.have_headers ? cells.spans[cells.size - 1].end >
                                                                          cells.spans[cells.size - 1].begin
                                                                    : !s.header_row[0].empty());
        if (!s.have_headers) {
            if (keep_row) {
                s.out.headers = std::move(s.header_row);
                s.width = s.out.headers.size();
                s.have_headers = true;
                reserve_records(s, next);
            }
            s.header_row.clear();
        } else if (keep_row) {
            if ((s.rows + 1) * s.width > kMaxRecipientCells) {
                s.failed = true;
                return;
            }
            for (; s.row_kept < s.width; ++s.row_kept) cells.spans[cells.size++] = {0, 0};
            ++s.rows;
        } else {
            cells.size -= s.row_kept;
        }
        s.row_cells = s.row_kept = 0;
        if (s.have_headers) cells.reserve_more(s.width);
    };
    while (i < n && !s.failed) {
        if (quoted) {
            size_t quote = i;  // cells are short: a loop costs less than a call
            while (quote < n && data[quote] != '"') ++quote;
            keep(i, quote - i);
            if (quote == n) break;
            if (quote + 1 < n && data[quote + 1] == '"') {
                keep(quote, 1);
                i = quote + 2;
            } else {
                quoted = false;
                i = quote + 1;
            }
            continue;
        }
        const auto j = static_cast<size_t>(next_csv_special(data + i, data + n) - data);
        keep(i, j - i);
        if (j >= n) break;
        i = j + 1;
        switch (data[j]) {
            case '"':
                if (w == cell_start) {
                    quoted = true;
                    w = cell_start = i;  // the cell begins after its quote
                } else {
                    keep(j, 1);
                }
                break;
            case ',': end_cell(i); break;
            case '\n':
                end_row(i);
                if (until_headers && s.have_headers) return i;
                break;
            default: break;  // CR outside quotes
        }
    }
    if (!s.failed && (w > cell_start || s.row_cells > 0)) end_row(n);
    return n;
}

// Bit k set for each byte k of a 64-byte block that is a quote, a comma or LF, a CR.
struct BlockMarks {
    uint64_t quotes, breaks, crs;
};

using Bytes = signed char __attribute__((vector_size(32)));

[[gnu::always_inline]] inline uint32_t high_bits(const Bytes& m) {
    __m128i lo, hi;
    std::memcpy(&lo, &m, 16);
    std::memcpy(&hi, reinterpret_cast<const char*>(&m) + 16, 16);
    return static_cast<uint32_t>(_mm_movemask_epi8(lo)) | static_cast<uint32_t>(_mm_movemask_epi8(hi)) << 16;
}

[[gnu::always_inline]] inline BlockMarks classify_block(const char* p) {
    BlockMarks marks{0, 0, 0};
    for (int half = 0; half < 2; ++half) {
        Bytes v;
        std::memcpy(&v, p + 32 * half, sizeof v);
        const Bytes quote = v == '"';
        const Bytes breaks = (v == ',') | (v == '\n');
        const Bytes cr = v == '\r';
        marks.quotes |= uint64_t{high_bits(quote)} << (32 * half);
        marks.breaks |= uint64_t{high_bits(breaks)} << (32 * half);
        marks.crs |= uint64_t{high_bits(cr)} << (32 * half);
    }
    return marks;
}

// Bit k: the parity of the set bits at or below k.
[[gnu::always_inline]] inline uint64_t prefix_parity(uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// The block reader, from `from` (a row start after the header row) while every quote and CR
// is of a common form: a quote opens only right after a separator or line end, closes only
// right before one (or before CR, or the end), and a CR outside quotes stands right before a
// separator or line end. Then the dialect's quoting state is the parity of the quotes, and the
// cells run between the separators outside quotes. Returns the start of the cell where the
// byte-wise reader goes on (the text's last cell, or the first block that is not common).
KSTV_CPU_CLONES size_t read_blocks(CsvState& s, size_t from) {
    char* const data = s.data;
    const size_t n = s.n;
    const size_t width = s.width;
    MergeRecords::Cells& cells = s.out.cells;
    cells.reserve_more(width);
    Span* spans = cells.spans.get();
    size_t size = cells.size, capacity = cells.capacity;
    size_t row_cells = s.row_cells, row_kept = s.row_kept, rows = s.rows;
    size_t cell_start = from;
    uint64_t inside = 0;       // all ones when the block begins inside quotes
    uint64_t after_break = 1;  // bit 0: the byte before the block ends a cell
    uint64_t pair_carry = 0;   // bit 0: the block's first byte is the second quote of a pair
    bool pairs_before = false;  // the open cell held a pair of quotes in an earlier block
    for (size_t base = from; base < n; base += 64) {
        const size_t left = n - base;
        alignas(32) char tail[64];
        const char* block = data + base;
        if (left < 64) {
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, block, left);
            block = tail;
        }
        const BlockMarks marks = classify_block(block);
        const uint64_t q = marks.quotes;
        const uint64_t parity = prefix_parity(q) ^ inside;
        const bool last = left <= 64;
        const char next = last ? '\0' : data[base + 64];
        const uint64_t open = q & parity, close = q & ~parity;
        const uint64_t first = close & ((q >> 1) | uint64_t{next == '"'} << 63);  // "" inside quotes
        const uint64_t second = open & ((first << 1) | pair_carry);
        const uint64_t breaks = marks.breaks & ~parity;
        // Bit k: byte k + 1 is a comma or LF, or the end; with CR too.
        uint64_t ends_next = marks.breaks >> 1, ends_or_cr_next = (marks.breaks | marks.crs) >> 1;
        if (last) {
            ends_next |= uint64_t{1} << (left - 1);
            ends_or_cr_next |= uint64_t{1} << (left - 1);
        } else {
            ends_next |= uint64_t{next == ',' || next == '\n'} << 63;
            ends_or_cr_next |= uint64_t{next == ',' || next == '\n' || next == '\r'} << 63;
        }
        const uint64_t opens_ok = (breaks << 1) | after_break;
        if ((open & ~second & ~opens_ok) | (close & ~first & ~ends_or_cr_next) | (marks.crs & ~parity & ~ends_next))
            break;
        inside = static_cast<uint64_t>(static_cast<int64_t>(parity) >> 63);
        after_break = breaks >> 63;
        pair_carry = first >> 63;
        uint64_t pairs = first;
        for (uint64_t t = breaks; t != 0;) {
            const uint64_t bit = t & (~t + 1);
            t ^= bit;
            const size_t pos = base + static_cast<size_t>(std::countr_zero(bit));
            const char ch = data[pos];
            size_t b = cell_start, e = pos;
            cell_start = pos + 1;
            // A CR before the separator is left out; data[b - 1] ends a cell, so an empty cell
            // reads that.
            e -= data[e - 1] == '\r';
            if (data[b] == '"') {
                ++b;
                --e;  // the closing quote
                const bool doubled = pairs_before || (pairs & (bit - 1)) != 0;
                pairs &= ~(bit - 1);
                pairs_before = false;
                if (doubled) {
                    // Each byte is stored before its fate is known, so no load waits on the one
                    // before: a second quote is written over by the byte after it.
                    size_t w = b;
                    bool drop = false;
                    for (size_t r = b; r < e; ++r) {
                        const char c = data[r];
                        data[w] = c;
                        w += !drop;
                        drop = !drop && c == '"';
                    }
                    e = w;
                }
            }
            if (row_kept < width) {
                spans[size++] = {static_cast<uint32_t>(b), static_cast<uint32_t>(e)};
                ++row_kept;
            }
            ++row_cells;
            if (ch != '\n') continue;
            if (row_cells >= 2 || e > b) {
                if ((rows + 1) * width > kMaxRecipientCells) {
                    s.failed = true;
                    return n;
                }
                for (; row_kept < width; ++row_kept) spans[size++] = {0, 0};
                ++rows;
            } else {
                size -= row_kept;  // a blank line
            }
            row_cells = row_kept = 0;
            if (capacity - size < width) {
                cells.size = size;
                cells.reserve_more(width);
                spans = cells.spans.get();
                capacity = cells.capacity;
            }
        }
        pairs_before = pairs_before || pairs != 0;
    }
    cells.size = size;
    s.row_cells = row_cells;
    s.row_kept = row_kept;
    s.rows = rows;
    return cell_start;
}

}  // namespace

bool read_merge_csv(char* text, size_t size, size_t from, MergeCsvRows& out) {
    CsvState s{text, size, out, {}};
    size_t at = read_bytewise(s, from, true);
    if (!s.failed && s.have_headers && at < s.n) {
        at = read_blocks(s, at);
        if (!s.failed) read_bytewise(s, at, false);
    }
    return !s.failed && s.rows > 0;
}

}  // namespace kestova::writer
