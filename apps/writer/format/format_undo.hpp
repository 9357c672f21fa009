// What the undo history keeps of formats, kept small. A formatting command first copies the
// document's formats (FormatSnapshot, push_format_undo); when the history next moves, the copy is
// compared with the formats as they now stand, and only the paragraphs that changed are kept,
// before and after, as EncodedFormats: the character formats as runs over the bytes of those
// paragraphs in turn and the paragraph formats as runs over the paragraphs, each run naming its
// record by number in a FormatTable that the whole history shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "char_runs.hpp"
#include "editor_records.hpp"

namespace kestova::writer {

// The formats of the whole document as a formatting command found them.
struct FormatSnapshot {
    std::vector<CharRuns> chars;
    std::vector<records::ParaFmt> paras;
};

struct EncodedFormats {
    struct Run {
        uint32_t count = 0;  // bytes (character runs) or paragraphs (paragraph runs)
        uint32_t id = 0;     // the record's number in the table
    };
    std::vector<Run> char_runs;
    std::vector<int32_t> lengths;  // bytes of each paragraph
    std::vector<Run> para_runs;    // empty when the paragraph formats are not kept
    bool with_paras = false;
    size_t bytes() const {
        return sizeof(EncodedFormats) + (char_runs.capacity() + para_runs.capacity()) * sizeof(Run) +
               lengths.capacity() * sizeof(int32_t);
    }
};

class FormatTable {
public:
    // The rows [first, first + count) of `chars`, and of `paras` too when with_paras.
    EncodedFormats encode(const std::vector<CharRuns>& chars, const std::vector<records::ParaFmt>& paras, size_t first,
                          size_t count, bool with_paras);
    // The encoded rows written over rows [first, ...) of `chars` (and `paras` when they were kept);
    // rows beyond the lists are left out.
    void decode(const EncodedFormats& formats, size_t first, std::vector<CharRuns>& chars,
                std::vector<records::ParaFmt>& paras) const;
    // Memory held by the records.
    size_t bytes() const { return bytes_; }
    void clear();

private:
    template <typename T, typename Hash>
    struct Table {
        std::vector<T> values;
        std::unordered_map<T, uint32_t, Hash> ids;
        // The records met last: runs mostly take turns among a few formats, looked up without
        // hashing.
        uint32_t recent[4] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
        uint32_t id_of(const T& value, size_t& bytes);
    };
    struct CharHash {
        size_t operator()(const records::CharFmt& f) const;
    };
    struct ParaHash {
        size_t operator()(const records::ParaFmt& f) const;
    };

    Table<records::CharFmt, CharHash> chars_;
    Table<records::ParaFmt, ParaHash> paras_;
    size_t bytes_ = 0;
};

}  // namespace kestova::writer
