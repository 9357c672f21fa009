#include "csv_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kstv_platform/posix_file.hpp"

namespace kestova::io {

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kDefaultBuffer = 64 * kKiB * kKiB;
constexpr std::size_t kSmallestBuffer = 64 * kKiB;
constexpr std::size_t kLargestBuffer = 1024 * kKiB * kKiB;
// Fields one row may hold; a row of commas would otherwise cost 24 bytes of bookkeeping a byte.
constexpr std::size_t kMaxFields = 1048576;

// Positions of the special bytes in one 64-byte block of the buffer: bit i stands for byte i.
struct BlockMasks {
    std::size_t base = SIZE_MAX;  // offset of the block; SIZE_MAX when nothing is cached
    uint64_t ends = 0;            // delimiter, CR or LF
    uint64_t quotes = 0;
};

BlockMasks block_masks(const char* p, std::size_t base, char delimiter) {
    BlockMasks m;
    m.base = base;
#if defined(__SSE2__)
    const __m128i d = _mm_set1_epi8(delimiter);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i quote = _mm_set1_epi8('"');
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i end =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, d), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, lf));
        const auto end_bits = static_cast<uint32_t>(_mm_movemask_epi8(end));
        const auto quote_bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)));
        m.ends |= static_cast<uint64_t>(end_bits) << (16 * i);
        m.quotes |= static_cast<uint64_t>(quote_bits) << (16 * i);
    }
#else
    for (int i = 0; i < 64; ++i) {
        const char c = p[i];
        if (c == delimiter || c == '\r' || c == '\n') m.ends |= uint64_t{1} << i;
        if (c == '"') m.quotes |= uint64_t{1} << i;
    }
#endif
    return m;
}

// First double quote in [p, end); `end` when there is none. Inline, since most quoted fields are
// short and a library call costs more than the search.
const char* find_quote(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    while (end - p >= 16) {
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), quote));
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '"') ++p;
    return p;
}

// Moves `n` bytes towards the start of the buffer (the areas may overlap; `to` <= `from`).
void shift_down(char* to, const char* from, std::size_t n) {
    if (n > 32) {
        std::memmove(to, from, n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
}

// Where a scanned row ends. Scanning never changes the buffer, so a row cut by the buffer's end
// is simply scanned again from its original bytes after the refill.
struct RowEnd {
    bool complete = false;  // false: the data ran out inside the row and the file has more
    bool line_end = false;  // false: the row ends with the file
    bool after_cr = false;  // the line end was a CR; an LF right after it belongs to it
    std::size_t next = 0;   // where the next row starts
    bool too_many = false;  // the row holds more than kMaxFields fields
};

class CsvStream {
public:
    CsvStream(int fd, std::size_t capacity, char delimiter, bool skip_bom)
        : fd_(fd), capacity_(capacity), delimiter_(delimiter), skip_bom_(skip_bom) {}
    ~CsvStream() { std::free(buffer_); }
    CsvStream(const CsvStream&) = delete;
    CsvStream& operator=(const CsvStream&) = delete;

    Outcome run(kstv_csv_row_fn on_row, void* user, uint64_t& rows);

private:
    bool fill();  // appends file bytes after length_ until the buffer is full or the file ends
    RowEnd scan(std::size_t start);
    // First delimiter or line end (or, with `quote`, first double quote) at or after `p`; the
    // data's end when there is none. Masks are cached per block until the buffer's bytes move.
    std::size_t next_special(std::size_t p, bool quote);
    void add_field(std::size_t text, std::size_t terminator);
    void add_unquoted_later(std::size_t begin, std::size_t end);  // a field with "" or text after its quote
    std::size_t finish_fields();  // terminates and unquotes; returns the raw length of field 0
    std::size_t unquote(std::size_t begin, std::size_t end);

    int fd_;
    std::size_t capacity_;
    char delimiter_;
    bool skip_bom_;
    // capacity_ + 64 bytes: a field ending the file still gets its zero byte, and the last block
    // of masks can always be loaded whole.
    char* buffer_ = nullptr;
    std::size_t length_ = 0;
    bool eof_ = false;
    // Per field of the row being scanned: its text, where its zero byte goes (buffers stay below
    // 4 GiB), and which fields still need their quotes taken out.
    std::vector<char*> fields_;
    std::vector<uint32_t> ends_;
    std::vector<uint32_t> pending_;
    BlockMasks masks_;
};

bool CsvStream::fill() {
    masks_ = BlockMasks{};
    const ssize_t got = kstv::platform::read_full(fd_, buffer_ + length_, capacity_ - length_);
    if (got < 0) return false;
    if (static_cast<std::size_t>(got) < capacity_ - length_) eof_ = true;
    length_ += static_cast<std::size_t>(got);
    return true;
}

std::size_t CsvStream::next_special(std::size_t p, bool quote) {
    const std::size_t end = length_;
    while (p < end) {
        const std::size_t base = p & ~std::size_t{63};
        if (masks_.base != base) masks_ = block_masks(buffer_ + base, base, delimiter_);
        const uint64_t bits = (quote ? masks_.quotes : masks_.ends) >> (p - base);
        if (bits != 0) {
            const std::size_t at = p + static_cast<std::size_t>(__builtin_ctzll(bits));
            return at < end ? at : end;  // bytes past the data are left over from earlier fills
        }
        p = base + 64;
    }
    return end;
}

void CsvStream::add_field(std::size_t text, std::size_t terminator) {
    fields_.push_back(buffer_ + text);
    ends_.push_back(static_cast<uint32_t>(terminator));
}

void CsvStream::add_unquoted_later(std::size_t begin, std::size_t end) {
    pending_.push_back(static_cast<uint32_t>(fields_.size()));
    add_field(begin, end);
}

RowEnd CsvStream::scan(std::size_t start) {
    const std::size_t end = length_;
    const RowEnd at_file_end{true, false, false, end};
    fields_.clear();
    ends_.clear();
    pending_.clear();
    std::size_t p = start;
    for (;;) {
        std::size_t s;  // the byte that ends the field: delimiter, CR, LF, or the data's end
        if (p < end && buffer_[p] == '"') {
            std::size_t q = p + 1;
            bool doubled = false;
            std::size_t h;
            for (;;) {
                h = next_special(q, true);
                if (h == end) {  // a quoted section left open
                    if (!eof_) return RowEnd{};
                    add_unquoted_later(p, end);
                    return at_file_end;
                }
                if (h + 1 == end) {  // a quote as the last byte may be the first of a doubled pair
                    if (!eof_) return RowEnd{};
                    if (doubled) add_unquoted_later(p, end);
                    else add_field(p + 1, h);
                    return at_file_end;
                }
                if (buffer_[h + 1] != '"') break;
                doubled = true;
                q = h + 2;
            }
            s = next_special(h + 1, false);
            if (s == end && !eof_) return RowEnd{};
            // The common "text" needs no moving: its closing quote becomes the terminator.
            if (!doubled && s == h + 1) add_field(p + 1, h);
            else add_unquoted_later(p, s);
        } else {
            s = next_special(p, false);
            if (s == end && !eof_) return RowEnd{};
            add_field(p, s);
        }
        if (s == end) return at_file_end;
        if (buffer_[s] != delimiter_) return RowEnd{true, true, buffer_[s] == '\r', s + 1};
        if (fields_.size() >= kMaxFields) {
            RowEnd over;
            over.too_many = true;
            return over;
        }
        p = s + 1;
    }
}

std::size_t CsvStream::unquote(std::size_t begin, std::size_t end) {
    std::size_t read = begin + 1;
    std::size_t write = begin;
    for (;;) {
        const std::size_t h = find_quote(buffer_ + read, buffer_ + end) - buffer_;
        shift_down(buffer_ + write, buffer_ + read, h - read);
        write += h - read;
        if (h >= end) break;  // a quoted section left open by the end of the file
        if (h + 1 < end && buffer_[h + 1] == '"') {
            buffer_[write++] = '"';
            read = h + 2;
            continue;
        }
        // The section closed: the rest of the field is taken as it is.
        shift_down(buffer_ + write, buffer_ + h + 1, end - h - 1);
        write += end - h - 1;
        break;
    }
    buffer_[write] = '\0';
    return write - begin;
}

std::size_t CsvStream::finish_fields() {
    for (const uint32_t terminator : ends_) buffer_[terminator] = '\0';
    std::size_t first_length = ends_[0] - static_cast<std::size_t>(fields_[0] - buffer_);
    for (const uint32_t i : pending_) {
        const std::size_t length = unquote(static_cast<std::size_t>(fields_[i] - buffer_), ends_[i]);
        if (i == 0) first_length = length;
    }
    return first_length;
}

Outcome CsvStream::run(kstv_csv_row_fn on_row, void* user, uint64_t& rows) {
    buffer_ = static_cast<char*>(std::calloc(capacity_ + 64, 1));
    if (buffer_ == nullptr) throw std::bad_alloc();
    fields_.reserve(64);
    ends_.reserve(64);
    const Outcome read_error = Outcome::failure(KSTV_ERR_IO, "read error mid-stream");
    if (!fill()) return read_error;

    std::size_t pos = 0;
    // The mark is at most 3 bytes, and the first fill holds at least 64 KiB or the whole file.
    if (skip_bom_ && length_ >= 3 && std::memcmp(buffer_, "\xEF\xBB\xBF", 3) == 0) pos = 3;
    bool after_cr = false;
    for (;;) {
        if (pos == length_) {
            if (eof_) break;
            length_ = 0;
            pos = 0;
            if (!fill()) return read_error;
            continue;
        }
        if (after_cr) {
            after_cr = false;
            if (buffer_[pos] == '\n') {
                ++pos;
                continue;
            }
        }
        const RowEnd row = scan(pos);
        if (row.too_many) return Outcome::failure(KSTV_ERR_FAILURE, "row exceeds 1048576 fields");
        if (!row.complete) {
            if (pos == 0 && length_ == capacity_) {
                // A full buffer without a row end: only the end of the file can finish the row.
                char probe;
                const ssize_t more = kstv::platform::read_full(fd_, &probe, 1);
                if (more < 0) return read_error;
                if (more > 0)
                    return Outcome::failure(KSTV_ERR_FAILURE, "row exceeds streaming buffer; raise read_buffer_kb");
                eof_ = true;
                continue;
            }
            std::memmove(buffer_, buffer_ + pos, length_ - pos);
            length_ -= pos;
            pos = 0;
            if (!fill()) return read_error;
            continue;
        }
        const std::size_t first_length = finish_fields();
        pos = row.next;
        after_cr = row.after_cr;
        // Text after the last line end is a row only when it holds something.
        if (!row.line_end && fields_.size() == 1 && first_length == 0) continue;
        const int32_t answer = on_row(rows, fields_.data(), fields_.size(), user);
        ++rows;
        if (answer != 0) break;
    }
    return Outcome::success();
}

}  // namespace

std::size_t csv_buffer_size(int32_t read_buffer_kb) {
    if (read_buffer_kb <= 0) return kDefaultBuffer;
    if (read_buffer_kb < 64) return kSmallestBuffer;
    if (static_cast<std::size_t>(read_buffer_kb) > kLargestBuffer / kKiB) return kLargestBuffer;
    return static_cast<std::size_t>(read_buffer_kb) * kKiB;
}

Outcome csv_read_streaming(const char* path, char delimiter, int32_t read_buffer_kb, bool skip_bom,
                           kstv_csv_row_fn on_row, void* user, uint64_t& rows) {
    rows = 0;
    if (path == nullptr || on_row == nullptr) return Outcome::failure(KSTV_ERR_INVALID_ARG, "null path or callback");
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Outcome::failure(KSTV_ERR_IO, "cannot open file");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Outcome::failure(KSTV_ERR_IO, "cannot open file");
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    CsvStream stream(fd, csv_buffer_size(read_buffer_kb), delimiter, skip_bom);
    return stream.run(on_row, user, rows);
}

}  // namespace kestova::io
