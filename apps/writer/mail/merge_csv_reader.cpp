#include "merge_csv_reader.hpp"

#include <immintrin.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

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
void reserve_records(CsvState& s, size_t next, size_t end) {
    s.out.cells.reserve_more(std::min((end - next) / 8 + s.width, kMaxRecipientCells + s.width));
}
void reserve_records(CsvState& s, size_t next) { reserve_records(s, next, s.n); }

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

// Where the byte-wise reader is: the next byte to read, the next byte of the cell to write, the
// cell's start and whether it is inside quotes.
struct ByteCursor {
    size_t i, w, cell_start;
    bool quoted;
    explicit ByteCursor(size_t from) : i(from), w(from), cell_start(from), quoted(false) {}
    bool at_row_start(const CsvState& s) const { return !quoted && w == cell_start && s.row_cells == 0; }
};

// How far the byte-wise reader goes: through the header row, to the end of the text, or to the
// end of a part, where an open cell or row is left to a read that resumes from the cursor.
enum class ReadTo { header_row, text_end, part_end };

// The byte-wise reader, from the cursor (first made at a cell start outside quotes, nothing of
// the cell read). Returns where it stopped. A cell's bytes move left only once quotes or a CR
// came before them in the cell.
size_t read_bytewise(CsvState& s, ByteCursor& at, ReadTo to) {
    char* const data = s.data;
    const size_t n = s.n;
    MergeRecords::Cells& cells = s.out.cells;
    size_t i = at.i, w = at.w, cell_start = at.cell_start;
    bool quoted = at.quoted;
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
                if (to == ReadTo::header_row && s.have_headers) return i;
                break;
            default: break;  // CR outside quotes
        }
    }
    at.i = std::max(i, n);
    at.w = w;
    at.cell_start = cell_start;
    at.quoted = quoted;
    if (to != ReadTo::part_end && !s.failed && (w > cell_start || s.row_cells > 0)) end_row(n);
    return n;
}

struct BlockCursor;
struct BlockCarry;

// Bit k set for each byte k of a 64-byte block that is a quote, a comma or LF, an LF, a CR.
struct BlockMarks {
    uint64_t quotes, breaks, lfs, crs;
};

// Spans for `count` cells, the first from `begin` and `end` and each next one from the next set
// bits of `begins` and `ends`: eight a step whatever the number left (past the last bit a span
// of base + 64, written over later).
[[gnu::always_inline]] inline void write_spans_by_bits(Span* out, int count, uint32_t base, uint32_t begin,
                                                       uint32_t end, uint64_t begins, uint64_t ends) {
    for (int done = 0; done < count; done += 8) {
#pragma GCC unroll 8
        for (int slot = 0; slot < 8; ++slot) {
            out[done + slot] = Span{begin, end};
            begin = base + static_cast<uint32_t>(std::countr_zero(begins));
            begins &= begins - 1;
            end = base + static_cast<uint32_t>(std::countr_zero(ends));
            ends &= ends - 1;
        }
    }
}

template <class Lanes>
[[gnu::always_inline]] inline BlockMarks classify_by_vectors(const char* p) {
    BlockMarks marks{0, 0, 0, 0};
    for (int at = 0; at < 64; at += Lanes::kWidth) {
        const uint64_t lfs = Lanes::equal_bits(p + at, '\n');
        marks.quotes |= Lanes::equal_bits(p + at, '"') << at;
        marks.breaks |= (Lanes::equal_bits(p + at, ',') | lfs) << at;
        marks.lfs |= lfs << at;
        marks.crs |= Lanes::equal_bits(p + at, '\r') << at;
    }
    return marks;
}

// The steps of the block reader that differ by instruction set: classifying a block, the prefix
// XOR of 64 bits and writing a block's spans. SSE2 is in every x86-64 processor.
struct Sse2Lanes {
    static constexpr int kWidth = 16;
    static constexpr bool kDropsInCell = false;
    static void drop_in_cell(char*, uint64_t, int) {}
    static constexpr bool kDeposit = false;  // no BMI2
    static uint64_t deposit(uint64_t, uint64_t) { return 0; }
    // The loop of read_exact_blocks_with for these lanes.
    [[gnu::noinline]] static size_t exact_blocks(char* data, size_t n, size_t width, size_t base, BlockCursor& c,
                                                 BlockCarry& k);

    static uint64_t equal_bits(const char* p, char c) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
    }
    static BlockMarks classify(const char* p) { return classify_by_vectors<Sse2Lanes>(p); }
    static uint64_t prefix_xor(uint64_t x) {
        x ^= x << 1;
        x ^= x << 2;
        x ^= x << 4;
        x ^= x << 8;
        x ^= x << 16;
        x ^= x << 32;
        return x;
    }
    static void write_spans(Span* out, int count, uint32_t base, uint32_t begin, uint32_t end, uint64_t begins,
                            uint64_t ends) {
        write_spans_by_bits(out, count, base, begin, end, begins, ends);
    }
};

// What the AVX2 and AVX-512 readers are compiled for, each checked before it is chosen.
#define KSTV_CSV_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt,pclmul")))
#define KSTV_CSV_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2,popcnt,pclmul")))

struct Avx2Lanes {
    static constexpr int kWidth = 32;
    static constexpr bool kDropsInCell = false;
    static void drop_in_cell(char*, uint64_t, int) {}
    // pdep is microcoded, tens of cycles or more, on processors with AVX2 but no AVX-512
    // (AMD before Zen 3): the rows are tested line end by line end.
    static constexpr bool kDeposit = false;
    static uint64_t deposit(uint64_t, uint64_t) { return 0; }
    [[gnu::noinline]] KSTV_CSV_AVX2 static size_t exact_blocks(char* data, size_t n, size_t width, size_t base,
                                                               BlockCursor& c, BlockCarry& k);

    KSTV_CSV_AVX2 static uint64_t equal_bits(const char* p, char c) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(c))));
    }
    KSTV_CSV_AVX2 static BlockMarks classify(const char* p) { return classify_by_vectors<Avx2Lanes>(p); }
    // A carry-less product by all ones: bit k is the XOR of bits 0..k.
    KSTV_CSV_AVX2 static uint64_t prefix_xor(uint64_t x) {
        const __m128i product =
            _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(x)), _mm_set1_epi8(-1), 0);
        return static_cast<uint64_t>(_mm_cvtsi128_si64(product));
    }
    KSTV_CSV_AVX2 static void write_spans(Span* out, int count, uint32_t base, uint32_t begin, uint32_t end,
                                          uint64_t begins, uint64_t ends) {
        write_spans_by_bits(out, count, base, begin, end, begins, ends);
    }
};

// A block is one 64-byte vector, compared into masks; a block's spans are sixteen a step, the
// bit positions packed in order by a compress, widened and interleaved begin, end.
struct Avx512Lanes {
    static constexpr bool kDropsInCell = true;
    // Every processor with AVX-512 has a fast pdep. The low bits of `bits` laid in order onto
    // the set bits of `mask`.
    static constexpr bool kDeposit = true;
    KSTV_CSV_AVX512 static uint64_t deposit(uint64_t bits, uint64_t mask) { return _pdep_u64(bits, mask); }
    // Takes the bytes of `drops` (at least one) out of the 64 bytes at `block`, those after them
    // moving left, and stores the bytes from the first dropped one to `end` (the cell's new end)
    // only.
    KSTV_CSV_AVX512 static void drop_in_cell(char* block, uint64_t drops, int end) {
        const __m512i kept = _mm512_maskz_compress_epi8(~drops, _mm512_loadu_si512(block));
        const uint64_t from_first = 0 - (drops & (0 - drops));
        _mm512_mask_storeu_epi8(block, from_first & _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(end)), kept);
    }
    // Takes the second quote of each pair out of the `length` (at most 64) bytes at `cell`, a
    // quoted cell's bytes (where every quote is one of a pair); returns the new length.
    KSTV_CSV_AVX512 static int drop_in_window(char* cell, int length) {
        const __m512i bytes = _mm512_loadu_si512(cell);
        const uint64_t in = length >= 64 ? ~uint64_t{0} : (uint64_t{1} << length) - 1;
        const uint64_t quotes = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('"')) & in;
        const uint64_t seconds = quotes & ~prefix_xor(quotes);
        const int kept_length = length - std::popcount(seconds);
        const uint64_t kept_bytes = kept_length >= 64 ? ~uint64_t{0} : (uint64_t{1} << kept_length) - 1;
        _mm512_mask_storeu_epi8(cell, kept_bytes, _mm512_maskz_compress_epi8(~seconds, bytes));
        return kept_length;
    }
    [[gnu::noinline]] KSTV_CSV_AVX512 static size_t exact_blocks(char* data, size_t n, size_t width, size_t base,
                                                                 BlockCursor& c, BlockCarry& k);

    KSTV_CSV_AVX512 static BlockMarks classify(const char* p) {
        const __m512i v = _mm512_loadu_si512(p);
        const uint64_t lfs = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n'));
        return {_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('"')), _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(',')) | lfs,
                lfs, _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r'))};
    }
    KSTV_CSV_AVX512 static uint64_t prefix_xor(uint64_t x) { return Avx2Lanes::prefix_xor(x); }
    KSTV_CSV_AVX512 static void write_spans(Span* out, int count, uint32_t base, uint32_t begin, uint32_t end,
                                            uint64_t begins, uint64_t ends) {
        const __m512i bytes = _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46,
                                              45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28,
                                              27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,
                                              8, 7, 6, 5, 4, 3, 2, 1, 0);
        // The positions of the bits in order, as bytes. The first span is the first cell's; the
        // next fifteen take the first fifteen positions, begin and end interleaved as bytes and
        // widened; each later step takes sixteen positions from one before its first.
        const __m512i begin_at = _mm512_maskz_compress_epi8(begins, bytes);
        const __m512i end_at = _mm512_maskz_compress_epi8(ends, bytes);
        const __m512i at_base = _mm512_set1_epi32(static_cast<int>(base));
        const __m128i pairs_low = _mm_unpacklo_epi8(_mm512_castsi512_si128(begin_at), _mm512_castsi512_si128(end_at));
        const __m512i first_eight = _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm_bslli_si128(pairs_low, 2)), at_base);
        _mm512_storeu_si512(out, first_eight);
        out[0] = Span{begin, end};  // a scalar store: merged into the vector it went through memory
        if (count > 8) {
            const __m128i pairs_high =
                _mm_unpackhi_epi8(_mm512_castsi512_si128(begin_at), _mm512_castsi512_si128(end_at));
            const __m128i next_pairs = _mm_alignr_epi8(pairs_high, pairs_low, 14);
            _mm512_storeu_si512(out + 8, _mm512_add_epi32(_mm512_cvtepu8_epi32(next_pairs), at_base));
        }
        const __m512i low = _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
        const __m512i high = _mm512_set_epi32(31, 15, 30, 14, 29, 13, 28, 12, 27, 11, 26, 10, 25, 9, 24, 8);
        for (int done = 16; done < count; done += 16) {
            const __m512i from = _mm512_add_epi8(bytes, _mm512_set1_epi8(static_cast<char>(done - 1)));
            const __m128i begins_at = _mm512_castsi512_si128(_mm512_permutexvar_epi8(from, begin_at));
            const __m128i ends_at = _mm512_castsi512_si128(_mm512_permutexvar_epi8(from, end_at));
            const __m512i b = _mm512_add_epi32(_mm512_cvtepu8_epi32(begins_at), at_base);
            const __m512i e = _mm512_add_epi32(_mm512_cvtepu8_epi32(ends_at), at_base);
            _mm512_storeu_si512(out + done, _mm512_permutex2var_epi32(b, low, e));
            _mm512_storeu_si512(out + done + 8, _mm512_permutex2var_epi32(b, high, e));
        }
    }
};

// Moves the bytes [read, end) of a quoted cell to `write` on, leaving out the second quote of
// each pair (inside quotes every quote is one of a pair); returns the new end. Each byte is
// stored before its fate is known, so no load waits on the one before: a second quote is
// written over by the byte after it.
size_t drop_doubled_quotes(char* data, size_t write, size_t read, size_t end) {
    bool drop = false;
    for (; read < end; ++read) {
        const char c = data[read];
        data[write] = c;
        write += !drop;
        drop = !drop && c == '"';
    }
    return write;
}

// The separators of one block outside quotes and where the cells ending there begin and end.
struct BlockCuts {
    size_t base;
    uint64_t breaks;  // commas and LFs
    uint64_t lfs;
    uint64_t pairs;   // the first quote of each "" inside quotes
    // Bit k: a cell's bytes begin at byte k (after its opening quote) or end there (before its
    // closing quote, CR and separator). The cell open when the block begins has its begin
    // before the block, and its end too when `end_before` is set.
    uint64_t begins, ends;
    bool end_before;
    uint32_t end_before_at;
};

// What the block reader carries from one block to the next.
struct BlockCursor {
    Span* spans;
    size_t size, capacity;
    size_t row_cells, row_kept, rows;
    size_t cell_start;
    bool pairs_before;  // the open cell held a pair of quotes in an earlier block
};

// Takes the second quote of each pair out of the cells that end in a block and hold pairs, from
// the first pair on; their ends come from the masks again, not from the spans just stored. The
// block's first cell, from `begin` to `end`, had pairs in earlier blocks when `pairs_before` is
// set; it is left set when the cell open after the block holds one.
[[gnu::always_inline]] inline void drop_block_pairs(char* data, const BlockCuts& b, uint32_t begin, uint32_t end,
                                                    Span* cells, bool& pairs_before) {
    const uint64_t breaks = b.breaks;
    uint64_t pending = b.pairs;
    if (pairs_before && breaks != 0) {
        cells[0].end = static_cast<uint32_t>(drop_doubled_quotes(data, begin, begin, end));
        pending &= ~((breaks & (~breaks + 1)) - 1);
        pairs_before = false;
    }
    while (pending != 0) {
        const uint64_t pair = pending & (~pending + 1);
        const uint64_t ends_after = breaks & ~(pair - 1);
        if (ends_after == 0) {
            pairs_before = true;  // the open cell
            return;
        }
        const uint64_t end_bit = ends_after & (~ends_after + 1);
        const size_t at = b.base + static_cast<size_t>(std::countr_zero(pair));
        const size_t cell_end = b.base + static_cast<size_t>(std::countr_zero(b.ends & ~(pair - 1)));
        cells[std::popcount(breaks & (end_bit - 1))].end =
            static_cast<uint32_t>(drop_doubled_quotes(data, at + 1, at + 2, cell_end));
        pending &= ~(end_bit - 1);
    }
}

// Whether every row that ends in a block (its separators `breaks`, line ends `lfs`) has exactly
// `width` cells, the row open before it holding `row_cells`; `open_row` gets the cells of the row
// open after it. Masks and sums rather than branches: whether a block holds a line end is as good
// as random.
[[gnu::always_inline]] inline bool rows_end_exact(uint64_t breaks, uint64_t lfs, size_t row_cells, size_t width,
                                                  size_t& open_row) {
    const uint64_t has_lf = lfs != 0;
    const uint64_t first_lf = lfs & (~lfs + 1);
    // Cells ending up to the first LF, or all of them when there is none.
    const size_t first_row = row_cells + static_cast<size_t>(std::popcount(breaks & (first_lf - 1))) + has_lf;
    bool exact = (first_row == width) | !has_lf;
    for (uint64_t rest = lfs & (lfs - 1), prev = first_lf; rest != 0;) {
        const uint64_t lf = rest & (~rest + 1);
        rest ^= lf;
        exact &= static_cast<size_t>(std::popcount(breaks & (lf - 1) & ~(prev | (prev - 1)))) + 1 == width;
        prev = lf;
    }
    const uint64_t through_last_lf = (~uint64_t{0} >> std::countl_zero(lfs | 1)) & (0 - has_lf);
    open_row = static_cast<size_t>(std::popcount(breaks & ~through_last_lf)) + (row_cells & (has_lf - 1));
    return exact;
}

// Cuts a block's cells when every row ending in it holds exactly `width` cells (at least two,
// so none is a blank line) and the open row no more: the spans come from the masks of where
// cells begin and end, without a branch per cell. False, with nothing written that counts, when
// the rows differ; then cut_cells reads the block.
template <class Lanes>
[[gnu::always_inline]] inline bool cut_exact_rows(char* data, const BlockCuts& b, size_t width, BlockCursor& c) {
    const uint64_t breaks = b.breaks, lfs = b.lfs;
    if (width < 2 || c.row_kept != c.row_cells) return false;
    size_t open_row;
    const bool exact = rows_end_exact(breaks, lfs, c.row_cells, width, open_row);
    if (!(exact & (open_row <= width))) return false;

    const int count = std::popcount(breaks);
    const auto base = static_cast<uint32_t>(b.base);
    Span* const out = c.spans + c.size;
    const uint32_t begin = static_cast<uint32_t>(c.cell_start) + (data[c.cell_start] == '"');
    const uint32_t end = b.end_before ? b.end_before_at : base + static_cast<uint32_t>(std::countr_zero(b.ends));
    Lanes::write_spans(out, count, base, begin, end, b.begins, b.end_before ? b.ends : b.ends & (b.ends - 1));
    const size_t first_cell = c.size;
    c.size += static_cast<size_t>(count);
    c.rows += static_cast<size_t>(std::popcount(lfs));
    c.row_cells = c.row_kept = open_row;
    if (breaks != 0) c.cell_start = b.base + 64 - static_cast<size_t>(std::countl_zero(breaks));

    if (b.pairs != 0 || c.pairs_before) drop_block_pairs(data, b, begin, end, c.spans + first_cell, c.pairs_before);
    return true;
}

// Cuts a block's cells one separator at a time: rows padded or cut to `width`, blank lines
// dropped. False when the records would hold more than kMaxRecipientCells cells. Out of line, so
// the common path keeps its registers.
[[gnu::noinline]] bool cut_cells(CsvState& s, const BlockCuts& b, BlockCursor& c) {
    char* const data = s.data;
    const size_t width = s.width;
    uint64_t pairs = b.pairs;
    for (uint64_t t = b.breaks; t != 0;) {
        const uint64_t bit = t & (~t + 1);
        t ^= bit;
        const size_t pos = b.base + static_cast<size_t>(std::countr_zero(bit));
        const char ch = data[pos];
        size_t begin = c.cell_start, end = pos;
        c.cell_start = pos + 1;
        // A CR before the separator is left out; data[begin - 1] ends a cell, so an empty cell
        // reads that.
        end -= data[end - 1] == '\r';
        if (data[begin] == '"') {
            ++begin;
            --end;  // the closing quote
            const bool doubled = c.pairs_before || (pairs & (bit - 1)) != 0;
            pairs &= ~(bit - 1);
            c.pairs_before = false;
            if (doubled) end = drop_doubled_quotes(data, begin, begin, end);
        }
        if (c.row_kept < width) {
            c.spans[c.size++] = {static_cast<uint32_t>(begin), static_cast<uint32_t>(end)};
            ++c.row_kept;
        }
        ++c.row_cells;
        if (ch != '\n') continue;
        if (c.row_cells >= 2 || end > begin) {
            if ((c.rows + 1) * width > kMaxRecipientCells) return false;
            for (; c.row_kept < width; ++c.row_kept) c.spans[c.size++] = {0, 0};
            ++c.rows;
        } else {
            c.size -= c.row_kept;  // a blank line
        }
        c.row_cells = c.row_kept = 0;
        if (c.capacity - c.size < width) {
            s.out.cells.size = c.size;
            s.out.cells.reserve_more(width);
            c.spans = s.out.cells.spans.get();
            c.capacity = s.out.cells.capacity;
        }
    }
    c.pairs_before = c.pairs_before || pairs != 0;
    return true;
}

// What the quote test carries into a block: all ones when it begins inside quotes (by parity),
// bit 0 when the byte before is a separator outside quotes, bit 0 when it is a pair's first quote.
struct QuoteCarry {
    uint64_t inside = 0, after_break = 1, pair_carry = 0;
};

// One block's quotes and separators as the block reader takes them.
struct QuoteBlock {
    uint64_t parity, open, close, first, second, breaks, crs, lfs;
    bool common;  // every quote and CR of the block is of a common form
    QuoteCarry carry_out() const {
        return {static_cast<uint64_t>(static_cast<int64_t>(parity) >> 63), breaks >> 63, first >> 63};
    }
};

// A block from its marks, the prefix XOR of its quotes, the marks of the bytes after it (bit 0 of
// each for the next byte at least) and what the block before carries in. `text_end`: bit k when
// the text ends after byte k of the block, which then counts as a separator.
[[gnu::always_inline]] inline QuoteBlock quote_block_of(const BlockMarks& m, uint64_t m_xor, const BlockMarks& next,
                                                        const QuoteCarry& carry, uint64_t text_end = 0) {
    QuoteBlock b;
    const uint64_t q = m.quotes;
    b.parity = m_xor ^ carry.inside;
    b.open = q & b.parity;
    b.close = q & ~b.parity;
    b.first = b.close & ((q >> 1) | next.quotes << 63);  // "" inside quotes
    b.second = b.open & ((b.first << 1) | carry.pair_carry);
    b.breaks = m.breaks & ~b.parity;
    b.crs = m.crs & ~b.parity;
    b.lfs = m.lfs & ~b.parity;
    // Bit k: byte k + 1 is a comma or LF, or the end; with CR too.
    const uint64_t ends_next = (m.breaks >> 1) | next.breaks << 63 | text_end;
    const uint64_t ends_or_cr_next = ends_next | (m.crs >> 1) | next.crs << 63;
    const uint64_t opens_ok = (b.breaks << 1) | carry.after_break;
    b.common = ((b.open & ~b.second & ~opens_ok) | (b.close & ~b.first & ~ends_or_cr_next) | (b.crs & ~ends_next)) == 0;
    return b;
}

// The block of the 64 bytes at `base` (fewer when `left` < 64: the text ends there).
template <class Lanes>
[[gnu::always_inline]] inline QuoteBlock quote_block(const char* data, size_t base, size_t left, QuoteCarry carry) {
    alignas(32) char tail[64];
    const char* block = data + base;
    if (left < 64) {
        std::memset(tail, 0, sizeof tail);
        std::memcpy(tail, block, left);
        block = tail;
    }
    const BlockMarks m = Lanes::classify(block);
    BlockMarks next{0, 0, 0, 0};
    uint64_t text_end = 0;
    if (left <= 64) {
        text_end = uint64_t{1} << (left - 1);
    } else {
        const char c = data[base + 64];
        next = {uint64_t{c == '"'}, uint64_t{c == ',' || c == '\n'}, uint64_t{c == '\n'}, uint64_t{c == '\r'}};
    }
    return quote_block_of(m, Lanes::prefix_xor(m.quotes), next, carry, text_end);
}

// Where a block's cells begin and end (as BlockCuts::begins and ends), from its quotes and
// separators and the CR and closing quote that may stand just before it; its closing quotes.
struct CellBounds {
    uint64_t begins, ends, closes;
};

[[gnu::always_inline]] inline CellBounds cell_bounds(const QuoteBlock& b, uint64_t cr_before, uint64_t close_before) {
    const uint64_t cell_quotes = b.open & ~b.second, closes = b.close & ~b.first;
    const uint64_t crs_before = b.crs << 1 | cr_before, closes_before = closes << 1 | close_before;
    const uint64_t starts = b.breaks << 1;
    return {(starts & ~cell_quotes) | (starts & cell_quotes) << 1,
            (b.breaks & ~crs_before & ~closes_before) | (b.crs & ~closes_before) | closes, closes};
}

// Notes where the cell open after a block ends when that lies in the block (`end_before`, at
// `end_before_at`), or that it does not once a separator falls in the block.
[[gnu::always_inline]] inline void note_open_end(uint64_t ends, uint64_t breaks, uint32_t base, bool& end_before,
                                                 uint32_t& end_before_at) {
    const uint64_t open_end = ends & ~(breaks == 0 ? 0 : ~uint64_t{0} >> std::countl_zero(breaks));
    if (open_end != 0 || breaks != 0) {
        end_before = open_end != 0;
        end_before_at = base + static_cast<uint32_t>(std::countr_zero(open_end));
    }
}

// What the block reader carries from one block to the next besides its cursor.
struct BlockCarry {
    QuoteCarry quotes;
    uint64_t cr = 0;          // bit 0: the byte before the block is a CR outside quotes
    uint64_t close = 0;       // bit 0: the byte before the block is a cell's closing quote
    bool end_before = false;  // the open cell's bytes end before the block, at end_before_at
    uint32_t end_before_at = 0;
};

// drop_block_pairs for the exact-rows loop, out of line so that loop keeps its registers.
// Returns the new pairs_before.
[[gnu::noinline]] bool drop_pairs_apart(char* data, const BlockCuts& b, uint32_t begin, uint32_t end, Span* cells,
                                        bool pairs_before) {
    drop_block_pairs(data, b, begin, end, cells, pairs_before);
    return pairs_before;
}

// The block reader's loop over blocks that are common and whose rows are exact (as
// cut_exact_rows takes them), while the block after is whole, the spans have room and the
// records stay 64 cells or more below the cell limit (so no block in it reaches the limit): from
// the block at `base`, returns the first block it leaves, nothing of it read. Each block is
// classified one block ahead, so the byte after a block comes from the next block's marks. The
// cursor and carry are read into plain values and written back once, and the rows counted at the
// end from the spans written (every row in the loop is `width` cells), so that the loop keeps
// its state in registers.
template <class Lanes>
[[gnu::always_inline]] inline size_t read_exact_blocks_with(char* data, size_t n, size_t width, size_t base,
                                                            BlockCursor& cursor, BlockCarry& carry) {
    if (width < 2 || cursor.row_kept != cursor.row_cells || cursor.row_cells >= width || n < 128 ||
        base > n - 128)
        return base;
    if (cursor.capacity < 64 + width) return base;
    const size_t stop = std::min(cursor.capacity - 64 - width, kMaxRecipientCells - 64);
    if (cursor.size > stop) return base;
    Span* const spans = cursor.spans;
    Span* out = spans + cursor.size;
    Span* const out_stop = spans + stop;
    size_t row_cells = cursor.row_cells, cell_start = cursor.cell_start;
    bool pairs_before = cursor.pairs_before;
    QuoteCarry quotes = carry.quotes;
    uint64_t cr_before = carry.cr, close_before = carry.close;
    bool end_before = carry.end_before;
    uint32_t end_before_at = carry.end_before_at;
    uint64_t every_width = 0;  // bits 0, width, 2 * width and on
    for (size_t bit = 0; bit < 64; bit += width) every_width |= uint64_t{1} << bit;
    BlockMarks m = Lanes::classify(data + base);
    uint64_t m_xor = Lanes::prefix_xor(m.quotes);  // the quotes' prefix XOR, also one block ahead
    for (; base <= n - 128 && out <= out_stop; base += 64) {
        const BlockMarks next = Lanes::classify(data + base + 64);
        const uint64_t next_xor = Lanes::prefix_xor(next.quotes);
        const QuoteBlock w = quote_block_of(m, m_xor, next, quotes);
        if (!w.common) break;
        const uint64_t first = w.first, breaks = w.breaks, lfs = w.lfs;

        size_t open_row;
        if constexpr (Lanes::kDeposit) {
            // The separators that end rows, for rows of exactly `width` cells: every width-th
            // from the one ending the open row, laid onto the separators' bits in order. The open
            // row after the block then has fewer than `width` cells.
            const size_t to_row_end = width - 1 - row_cells;
            const uint64_t row_ends = to_row_end < 64 ? Lanes::deposit(every_width << to_row_end, breaks) : 0;
            if (row_ends != lfs) break;
            open_row = row_cells + static_cast<size_t>(std::popcount(breaks)) -
                       width * static_cast<size_t>(std::popcount(lfs));
        } else {
            const bool exact = rows_end_exact(breaks, lfs, row_cells, width, open_row);
            if (!(exact & (open_row < width))) break;
        }

        const CellBounds cells = cell_bounds(w, cr_before, close_before);
        const uint64_t begins = cells.begins, ends = cells.ends;
        const auto base32 = static_cast<uint32_t>(base);
        const uint32_t begin = static_cast<uint32_t>(cell_start) + (data[cell_start] == '"');
        const uint32_t end = end_before ? end_before_at : base32 + static_cast<uint32_t>(std::countr_zero(ends));
        const int count = std::popcount(breaks);
        Lanes::write_spans(out, count, base32, begin, end, begins, end_before ? ends : ends & (ends - 1));
        Span* const block_cells = out;
        out += count;
        row_cells = open_row;
        if (breaks != 0) cell_start = base + 64 - static_cast<size_t>(std::countl_zero(breaks));
        // Pairs of quotes: those of one cell that ends in this block are taken out by
        // Lanes::drop_in_cell where the lanes have one, and those of a cell with pairs before the
        // block by Lanes::drop_in_window; pairs in the cell left open only mark it (they are taken
        // out once it ends); other pairs go to drop_block_pairs.
        if ((first != 0) | pairs_before) {
            const uint64_t through_last_break = breaks == 0 ? 0 : ~uint64_t{0} >> std::countl_zero(breaks);
            bool apart = true;
            if constexpr (Lanes::kDropsInCell) {
                const uint64_t lowest = first & (0 - first);  // the first pair's first quote
                const uint64_t after_first = breaks & (0 - lowest);
                const uint64_t end_bit = after_first & (0 - after_first);
                if (!pairs_before && end_bit != 0 && (first & ~(end_bit - 1)) == 0) {
                    // The cell's bytes end at its first end from the first pair on.
                    const int new_end = std::countr_zero(ends & (0 - lowest)) - std::popcount(first);
                    Lanes::drop_in_cell(data + base, first << 1, new_end);
                    block_cells[std::popcount(breaks & (lowest - 1))].end = base32 + static_cast<uint32_t>(new_end);
                    apart = false;
                } else if (pairs_before && breaks != 0 && (first & ~((breaks & (0 - breaks)) - 1)) == 0 &&
                           end - begin <= 64) {
                    // The cell open before the block ends in it as the only cell with pairs,
                    // within 64 bytes of its begin (a window the loop may read: the block after
                    // is whole).
                    block_cells[0].end = begin + static_cast<uint32_t>(Lanes::drop_in_window(
                                                     data + begin, static_cast<int>(end - begin)));
                    pairs_before = apart = false;
                }
            }
            if (apart && (first & through_last_break) == 0 && (!pairs_before || breaks == 0)) {
                pairs_before = true;
                apart = false;
            }
            if (apart)
                pairs_before = drop_pairs_apart(
                    data, BlockCuts{base, breaks, lfs, first, begins, ends, end_before, end_before_at}, begin, end,
                    block_cells, pairs_before);
        }

        quotes = w.carry_out();
        cr_before = w.crs >> 63;
        close_before = cells.closes >> 63;
        note_open_end(ends, breaks, base32, end_before, end_before_at);
        m = next;
        m_xor = next_xor;
    }
    const auto written = static_cast<size_t>(out - spans) - cursor.size;
    cursor.rows += (written + cursor.row_cells - row_cells) / width;
    cursor.size += written;
    cursor.row_cells = cursor.row_kept = row_cells;
    cursor.cell_start = cell_start;
    cursor.pairs_before = pairs_before;
    carry.quotes = quotes;
    carry.cr = cr_before;
    carry.close = close_before;
    carry.end_before = end_before;
    carry.end_before_at = end_before_at;
    return base;
}

// The block reader, from `from` (a row start after the header row) while every quote and CR
// is of a common form: a quote opens only right after a separator or line end, closes only
// right before one (or before CR, or the end), and a CR outside quotes stands right before a
// separator or line end. Then the dialect's quoting state is the parity of the quotes, and the
// cells run between the separators outside quotes. Returns the start of the cell where the
// byte-wise reader goes on (the text's last cell, or the first block that is not common).
// Runs of exact rows go through Lanes::exact_blocks; this loop takes the other blocks.
template <class Lanes>
[[gnu::always_inline]] inline size_t read_blocks_with(CsvState& s, size_t from) {
    char* const data = s.data;
    const size_t n = s.n;
    const size_t width = s.width;
    MergeRecords::Cells& cells = s.out.cells;
    BlockCursor c{nullptr, cells.size, cells.capacity, s.row_cells, s.row_kept, s.rows, from, false};
    c.spans = cells.spans.get();
    BlockCarry k;
    for (size_t base = from; base < n; base += 64) {
        base = Lanes::exact_blocks(data, n, width, base, c, k);
        const QuoteBlock b = quote_block<Lanes>(data, base, n - base, k.quotes);
        if (!b.common) break;
        k.quotes = b.carry_out();
        const CellBounds bounds = cell_bounds(b, k.cr, k.close);
        k.cr = b.crs >> 63;
        k.close = bounds.closes >> 63;
        BlockCuts cuts{base, b.breaks, b.lfs, b.first, bounds.begins, bounds.ends, k.end_before, k.end_before_at};
        note_open_end(bounds.ends, b.breaks, static_cast<uint32_t>(base), k.end_before, k.end_before_at);
        if (c.capacity - c.size < 64 + width) {
            cells.size = c.size;
            cells.reserve_more(64 + width);
            c.spans = cells.spans.get();
            c.capacity = cells.capacity;
        }
        if (cut_exact_rows<Lanes>(data, cuts, width, c)) {
            if (c.rows * width > kMaxRecipientCells) {
                s.failed = true;
                return n;
            }
        } else {
            // A copy goes out of line, so the cursor itself stays in registers.
            BlockCursor slow = c;
            const bool cut = cut_cells(s, cuts, slow);
            c = slow;
            if (!cut) {
                s.failed = true;
                return n;
            }
        }
    }
    cells.size = c.size;
    s.row_cells = c.row_cells;
    s.row_kept = c.row_kept;
    s.rows = c.rows;
    return c.cell_start;
}

size_t Sse2Lanes::exact_blocks(char* data, size_t n, size_t width, size_t base, BlockCursor& c, BlockCarry& k) {
    return read_exact_blocks_with<Sse2Lanes>(data, n, width, base, c, k);
}
KSTV_CSV_AVX2 size_t Avx2Lanes::exact_blocks(char* data, size_t n, size_t width, size_t base, BlockCursor& c,
                                             BlockCarry& k) {
    return read_exact_blocks_with<Avx2Lanes>(data, n, width, base, c, k);
}
KSTV_CSV_AVX512 size_t Avx512Lanes::exact_blocks(char* data, size_t n, size_t width, size_t base, BlockCursor& c,
                                                 BlockCarry& k) {
    return read_exact_blocks_with<Avx512Lanes>(data, n, width, base, c, k);
}

KSTV_CSV_AVX512 size_t read_blocks_avx512(CsvState& s, size_t from) { return read_blocks_with<Avx512Lanes>(s, from); }
KSTV_CSV_AVX2 size_t read_blocks_avx2(CsvState& s, size_t from) { return read_blocks_with<Avx2Lanes>(s, from); }
size_t read_blocks_sse2(CsvState& s, size_t from) { return read_blocks_with<Sse2Lanes>(s, from); }

bool cpu_has_avx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                             __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") &&
                             __builtin_cpu_supports("pclmul");
    return avx2;
}

bool cpu_has_avx512() {
    static const bool avx512 = cpu_has_avx2() && __builtin_cpu_supports("avx512f") &&
                               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                               __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
    return avx512;
}

size_t read_blocks(CsvState& s, size_t from, CsvLanes lanes) {
    if (cpu_has_avx512() && lanes == CsvLanes::best) return read_blocks_avx512(s, from);
    if (cpu_has_avx2() && (lanes == CsvLanes::best || lanes == CsvLanes::avx2)) return read_blocks_avx2(s, from);
    return read_blocks_sse2(s, from);
}

// Reads data rows from `from`, a row start after the header row, to s.n: by blocks, then byte by
// byte. Returns the byte-wise cursor, open at a part's end when the part ends inside a cell.
ByteCursor read_rows(CsvState& s, size_t from, CsvLanes lanes, ReadTo to) {
    ByteCursor at(lanes == CsvLanes::bytewise ? from : read_blocks(s, from, lanes));
    if (!s.failed) read_bytewise(s, at, to);
    return at;
}

// Where a read may be cut for a second thread: the byte after the first line end from `target` on
// that the parity of the quotes from `from` (a row start) puts outside quotes, when every quote and
// CR before it is of the forms the block reader takes, so that the parity is the dialect's quoting
// state there and the line end ends a row; `n` when there is no such line end or some quote or CR
// before it is of another form. One pass, each block classified one block ahead.
template <class Lanes>
[[gnu::always_inline]] inline size_t common_cut_with(const char* data, size_t from, size_t target, size_t n) {
    QuoteCarry carry;
    size_t base = from;
    // The line ends of the block at `base` from `target` on.
    const auto from_target = [&](uint64_t lfs) {
        return target <= base ? lfs : target - base >= 64 ? 0 : lfs & (~uint64_t{0} << (target - base));
    };
    // The block holding the cut, as if the text ended there.
    const auto cut_in = [&](uint64_t lfs) {
        const size_t cut = base + static_cast<size_t>(std::countr_zero(lfs)) + 1;
        return quote_block<Lanes>(data, base, cut - base, carry).common ? cut : n;
    };
    if (n - from >= 128) {
        BlockMarks m = Lanes::classify(data + base);
        uint64_t m_xor = Lanes::prefix_xor(m.quotes);
        for (; base <= n - 128; base += 64) {
            const BlockMarks next = Lanes::classify(data + base + 64);
            const uint64_t next_xor = Lanes::prefix_xor(next.quotes);
            const QuoteBlock w = quote_block_of(m, m_xor, next, carry);
            if (const uint64_t lfs = from_target(w.lfs); lfs != 0) return cut_in(lfs);
            if (!w.common) return n;
            carry = w.carry_out();
            m = next;
            m_xor = next_xor;
        }
    }
    for (; base < n; base += 64) {
        const size_t left = n - base;
        const QuoteBlock b = quote_block<Lanes>(data, base, left, carry);
        const uint64_t in_text = left >= 64 ? ~uint64_t{0} : (uint64_t{1} << left) - 1;
        if (const uint64_t lfs = from_target(b.lfs & in_text); lfs != 0) return cut_in(lfs);
        if (!b.common) return n;
        carry = b.carry_out();
    }
    return n;
}

KSTV_CSV_AVX512 size_t common_cut_avx512(const char* data, size_t from, size_t target, size_t n) {
    return common_cut_with<Avx512Lanes>(data, from, target, n);
}
KSTV_CSV_AVX2 size_t common_cut_avx2(const char* data, size_t from, size_t target, size_t n) {
    return common_cut_with<Avx2Lanes>(data, from, target, n);
}

size_t common_cut(const char* data, size_t from, size_t target, size_t n) {
    if (cpu_has_avx512()) return common_cut_avx512(data, from, target, n);
    if (cpu_has_avx2()) return common_cut_avx2(data, from, target, n);
    return common_cut_with<Sse2Lanes>(data, from, target, n);
}

// The second part of a split read, on its own thread.
struct SecondPart {
    MergeCsvRows rows;
    CsvState state;
    std::exception_ptr error;
    explicit SecondPart(const CsvState& first) : state{first.data, first.n, rows, {}} {
        state.width = first.width;
        state.have_headers = true;
    }
};

// Reads the data rows from `from` on two threads, cut at `cut`, a row start (common_cut). The
// other thread never reads the bytes before the cut: lines it had cached would make this thread's
// writes there slow.
void read_rows_split(CsvState& s, size_t from, size_t cut, CsvLanes lanes) {
    SecondPart second(s);
    // Each part's spans for its own bytes, both taken here: together as many as one read takes,
    // from the memory the last read gave back.
    s.out.cells = {};
    reserve_records(s, from, cut);
    reserve_records(second.state, cut);
    const auto run_second = [&] {
        try {
            read_rows(second.state, cut, lanes, ReadTo::text_end);
        } catch (...) {
            second.error = std::current_exception();
        }
    };
    std::jthread helper;
    try {
        helper = std::jthread(run_second);
    } catch (const std::system_error&) {
        read_rows(s, from, lanes, ReadTo::text_end);  // no thread to be had
        return;
    }
    const size_t n = s.n;
    s.n = cut;
    const ByteCursor at = read_rows(s, from, lanes, ReadTo::part_end);
    s.n = n;
    helper.join();
    if (second.error) std::rethrow_exception(second.error);
    if (s.failed) return;
    // Common quotes before the cut make it a row start, as the first part's end shows.
    if (second.state.failed || !at.at_row_start(s)) {
        s.failed = true;
        return;
    }
    s.rows += second.state.rows;
    if (s.rows * s.width > kMaxRecipientCells) s.failed = true;
    s.out.rest = std::move(second.rows.cells);
}

#undef KSTV_CSV_AVX2
#undef KSTV_CSV_AVX512

}  // namespace

bool csv_second_thread_helps() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return true;
    return CPU_COUNT(&cpus) >= 2;
}

bool read_merge_csv(char* text, size_t size, size_t from, MergeCsvRows& out, CsvLanes lanes, size_t split_from) {
    CsvState s{text, size, out, {}};
    ByteCursor header(from);
    const size_t at = read_bytewise(s, header, ReadTo::header_row);
    if (!s.failed && s.have_headers && at < s.n) {
        size_t target = split_from;
        if (split_from == kCsvSplitBySize)
            target = s.n - at >= kCsvSplitBytes && csv_second_thread_helps() ? at + (s.n - at) / 2 : s.n;
        else if (split_from == kCsvNoSplit) target = s.n;
        const size_t cut = target < s.n ? common_cut(s.data, at, std::max(target, at), s.n) : s.n;
        if (cut < s.n) read_rows_split(s, at, cut, lanes);
        else read_rows(s, at, lanes, ReadTo::text_end);
    }
    return !s.failed && s.rows > 0;
}

}  // namespace kestova::writer
