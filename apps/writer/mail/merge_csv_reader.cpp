#include "merge_csv_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestova::writer {

namespace {

using Span = MergeRecords::Span;

// The text in blocks of 64 bytes, one bit a byte marking the bytes that end a run of plain cell
// bytes: quote, comma, CR and LF. The reader steps from one marked byte to the next instead of
// testing every byte.
class Marks {
public:
    Marks(const char* bytes, size_t size) : bytes_(bytes), size_(size) {
        if (size > 0) load(0);
    }

    // The marks at `at` and after within its block (loaded when another one is); none past the
    // end, where no block follows.
    uint64_t from(size_t at) {
        if (at >= size_) {
            base_ = size_;
            return 0;
        }
        if (at - base_ >= 64) load(at & ~size_t{63});
        return marks_ >> (at - base_) << (at - base_);
    }

    // The marks of the next block holding any; false at the end of the text.
    bool advance(uint64_t& marks) {
        while (marks == 0) {
            if (base_ + 64 >= size_) return false;
            load(base_ + 64);
            marks = marks_;
        }
        return true;
    }

    // The position of the lowest mark, which is then cleared.
    size_t take(uint64_t& marks) const {
        const size_t at = base_ + static_cast<size_t>(__builtin_ctzll(marks));
        marks &= marks - 1;
        return at;
    }

private:
    void load(size_t base) {
        base_ = base;
        char tail[64] = {};  // past the end: zero bytes, which mark nothing
        const char* p = bytes_ + base;
        if (size_ - base < 64) p = static_cast<const char*>(std::memcpy(tail, p, size_ - base));
        marks_ = 0;
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"'), comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r'),
                      lf = _mm_set1_epi8('\n');
        for (int k = 0; k < 4; ++k) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, quote), _mm_cmpeq_epi8(w, comma)),
                                           _mm_or_si128(_mm_cmpeq_epi8(w, cr), _mm_cmpeq_epi8(w, lf)));
            marks_ |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(m))) << (16 * k);
        }
#else
        for (int k = 0; k < 64; ++k)
            marks_ |= static_cast<uint64_t>(p[k] == '"' || p[k] == ',' || p[k] == '\r' || p[k] == '\n') << k;
#endif
    }

    const char* bytes_;
    size_t size_;
    size_t base_ = 0;
    uint64_t marks_ = 0;
};

// The rows read so far: the header row's cells until it ends, then the records' spans, each
// record cut or padded to the header count.
struct Rows {
    const char* bytes;
    MergeCsvRows& out;
    size_t width = 0;                   // the header count, once the header row has ended
    size_t limit = kMaxRecipientCells;  // the cells a row keeps
    size_t count = 0;                   // the cells of the open row

    bool cell(size_t begin, size_t end) {
        if (count < limit) out.cells.push_back(Span{static_cast<uint32_t>(begin), static_cast<uint32_t>(end)});
        else if (width == 0) return false;  // a header row of more cells than a list may hold
        ++count;                            // the cells past the header count are cut
        return true;
    }

    bool row(size_t begin, size_t end) {
        if (!cell(begin, end)) return false;
        std::vector<Span>& cells = out.cells;
        const size_t read = count;
        count = 0;
        if (read == 1 && end == begin) {
            cells.pop_back();  // a blank line adds nothing
        } else if (width == 0) {
            for (const Span& s : cells) out.headers.emplace_back(bytes + s.begin, s.end - s.begin);
            limit = width = cells.size();
            cells.clear();
        } else {
            const size_t missing = width - std::min(read, width);
            if (cells.size() + missing > kMaxRecipientCells) return false;
            cells.insert(cells.end(), missing, Span{0, 0});  // a short row is padded
        }
        return true;
    }
};

}  // namespace

bool read_merge_csv(char* const bytes, const size_t size, size_t from, MergeCsvRows& out) {
    // A guess at the cells, so a typical list's spans are allocated once.
    out.cells.reserve(std::min(size / 8 + 1, kMaxRecipientCells));
    Rows rows{bytes, out};
    Marks marks(bytes, size);
    // The open cell's bytes begin at `cell` and its next byte goes to `write`; `i` is the first
    // byte not yet taken into it. Bytes move left, within the cell, only once a quote or a CR has
    // been taken out of it.
    size_t cell = from, write = from, i = from;
    const auto take_to = [&](size_t end) {
        if (write != i && end > i) std::memmove(bytes + write, bytes + i, end - i);
        write += end - std::min(i, end);
    };
    uint64_t stops = marks.from(i);
    while (marks.advance(stops)) {
        const size_t stop = marks.take(stops);
        take_to(stop);
        i = stop + 1;
        const char c = bytes[stop];
        if (c == ',') {
            if (!rows.cell(cell, write)) return false;
            cell = write = i;
        } else if (c == '\n') {
            if (!rows.row(cell, write)) return false;
            cell = write = i;
        } else if (c == '"') {
            if (write != cell) {
                bytes[write++] = '"';  // a quote in a cell with bytes is a character
                continue;
            }
            // Only a cell with no bytes yet opens quotes, and its bytes begin after the quote. In
            // quotes every byte up to a quote is the cell's, a doubled quote is one quote and any
            // other quote closes the quotes. A quote never closed runs to the end.
            cell = write = i;
            for (;;) {
                size_t quote = size;
                for (uint64_t in = marks.from(i); marks.advance(in);) {
                    const size_t at = marks.take(in);
                    if (bytes[at] == '"') {  // commas, CR and LF are the cell's
                        quote = at;
                        break;
                    }
                }
                take_to(quote);
                i = quote + 1;
                if (i >= size || bytes[i] != '"') break;
                bytes[write++] = '"';
                ++i;
            }
            stops = marks.from(i);
        }  // a CR outside quotes is skipped: the bytes after it move left
    }
    take_to(size);
    if ((write > cell || rows.count > 0) && !rows.row(cell, write)) return false;
    return rows.width > 0 && !out.cells.empty();
}

}  // namespace kestova::writer
