#include "merge_csv_reader.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace kestova::writer {

namespace {

using Span = MergeRecords::Span;

// The bytes that end a run of plain cell bytes outside quotes.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> special{};
    for (const unsigned char c : {'"', ',', '\r', '\n'}) special[c] = true;
    return special;
}();

// The reader's state between bytes: the open cell (where its bytes begin and where its next byte
// goes), the cells of the open row, and the header row until it ends.
class CsvReader {
public:
    CsvReader(std::string& text, MergeCsvRows& out) : bytes_(text.data()), out_(out) {}

    bool read(size_t from, size_t size) {
        // A guess at the cells, so a typical list's spans are allocated once.
        out_.cells.reserve(std::min(size / 8 + 1, kMaxRecipientCells));
        cell_ = write_ = from;
        bool quoted = false;
        for (size_t i = from; i < size;) {
            if (quoted) {
                // Up to the next quote everything is the cell's: commas, CR and LF too.
                size_t stop = i;
                while (stop < size && bytes_[stop] != '"') ++stop;
                append(i, stop);
                if (stop == size) break;  // never closed: the cell runs to the end
                const bool doubled = stop + 1 < size && bytes_[stop + 1] == '"';
                if (doubled) bytes_[write_++] = '"';
                else quoted = false;
                i = stop + (doubled ? 2 : 1);
                continue;
            }
            const auto c = static_cast<unsigned char>(bytes_[i]);
            if (!kSpecial[c]) {
                size_t stop = i + 1;
                while (stop < size && !kSpecial[static_cast<unsigned char>(bytes_[stop])]) ++stop;
                append(i, stop);
                i = stop;
                continue;
            }
            ++i;
            if (c == '"') {
                // Only a cell with no bytes yet opens quotes; its bytes then begin after the quote,
                // so a quoted cell without pairs of quotes is read in place.
                if (write_ == cell_) {
                    quoted = true;
                    cell_ = write_ = i;
                } else {
                    bytes_[write_++] = '"';
                }
            } else if (c == ',') {
                if (!end_cell()) return false;
                cell_ = write_ = i;
            } else if (c == '\n') {
                if (!end_row()) return false;
                cell_ = write_ = i;
            }  // a CR outside quotes is skipped
        }
        if ((write_ > cell_ || row_cells_ > 0) && !end_row()) return false;
        return width_ > 0 && !out_.cells.empty();
    }

private:
    // Moves the bytes [from, to) to the open cell's end (nothing moves while no quote or CR came
    // before them in the cell).
    void append(size_t from, size_t to) {
        if (write_ != from) std::memmove(bytes_ + write_, bytes_ + from, to - from);
        write_ += to - from;
    }

    bool end_cell() {
        const Span span{static_cast<uint32_t>(cell_), static_cast<uint32_t>(write_)};
        if (width_ == 0) {
            if (header_.size() >= kMaxRecipientCells) return false;
            header_.push_back(span);
        } else if (row_cells_ < width_) {
            out_.cells.push_back(span);  // the cells past the header count are cut
        }
        ++row_cells_;
        return true;
    }

    bool end_row() {
        if (!end_cell()) return false;
        const bool blank = row_cells_ == 1 && write_ == cell_;
        if (width_ == 0) {
            if (!blank) {
                for (const Span& s : header_) out_.headers.emplace_back(bytes_ + s.begin, s.end - s.begin);
                width_ = header_.size();
            }
            header_.clear();
        } else if (blank) {
            out_.cells.pop_back();
        } else {
            const size_t missing = row_cells_ < width_ ? width_ - row_cells_ : 0;
            if (out_.cells.size() + missing > kMaxRecipientCells) return false;
            out_.cells.insert(out_.cells.end(), missing, Span{0, 0});  // a short row is padded
        }
        row_cells_ = 0;
        return true;
    }

    char* bytes_;
    MergeCsvRows& out_;
    std::vector<Span> header_;
    size_t width_ = 0;  // the header count, once the header row has ended
    size_t row_cells_ = 0;
    size_t cell_ = 0, write_ = 0;
};

}  // namespace

bool read_merge_csv(std::string& text, size_t from, MergeCsvRows& out) {
    return CsvReader(text, out).read(from, text.size());
}

}  // namespace kestova::writer
