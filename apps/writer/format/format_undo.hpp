// The format undo stack: what Ctrl+Z puts back after a formatting command. Each snapshot holds
// the character and paragraph formats of the whole document, kept small: the character formats
// as runs of equal records over the document's bytes and the paragraph formats as runs of equal
// records, both naming their records by number in tables the stack shares, and the paragraph
// lengths shared with the snapshot before while they are the same. At most 200 snapshots and
// 64 MiB are kept; the oldest go first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "char_runs.hpp"
#include "editor_records.hpp"

namespace kestova::writer {

struct FormatSnapshot {
    struct Run {
        uint32_t count = 0;  // bytes (character runs) or paragraphs (paragraph runs)
        uint32_t id = 0;     // the record's number in the stack's table
    };
    std::vector<Run> char_runs;
    std::vector<Run> para_runs;
    std::shared_ptr<const std::vector<int32_t>> lengths;  // bytes of each paragraph
    uint64_t text_step = 0;  // the text history's top step when it was taken
    bool lost = false;       // too large to keep: undoing it changes nothing
    size_t bytes = 0;        // runs and record, without the shared lengths
};

class FormatUndoStack {
public:
    static constexpr size_t kMaxSteps = 200;
    static constexpr size_t kMaxBytes = size_t{64} << 20;

    using CharRows = std::vector<CharRuns>;
    using ParaRows = std::vector<records::ParaFmt>;

    explicit FormatUndoStack(size_t max_bytes = kMaxBytes) : max_bytes_(max_bytes) {}

    // Takes a snapshot of the formats at the text state `text_step`, then drops the oldest ones
    // beyond 200 snapshots or the byte bound (64 MiB). A snapshot that alone passes the byte bound is kept as a
    // lost one.
    void push(const CharRows& chars, const ParaRows& paras, uint64_t text_step);

    // The newest snapshot; null when there is none.
    const FormatSnapshot* top() const { return steps_.empty() ? nullptr : &steps_.back(); }
    // True when the newest snapshot was taken over paragraphs of these lengths.
    bool top_fits(const CharRows& chars) const;
    // Removes the newest snapshot and writes its formats into the rows (a lost one writes
    // nothing); false when there is none.
    bool pop_into(CharRows& chars, ParaRows& paras);

    size_t size() const { return steps_.size(); }
    bool empty() const { return steps_.empty(); }
    void clear();
    // Memory held: the snapshots, their shared lengths and the record tables.
    size_t bytes() const { return bytes_; }

private:
    template <typename T, typename Hash>
    struct Table {
        std::vector<T> values;
        std::unordered_map<T, uint32_t, Hash> ids;
        uint32_t id_of(const T& value, size_t& bytes);
    };
    struct CharHash {
        size_t operator()(const records::CharFmt& f) const;
    };
    struct ParaHash {
        size_t operator()(const records::ParaFmt& f) const;
    };

    void drop_oldest();
    size_t lengths_bytes(size_t index) const;  // what step `index` adds for its lengths

    std::deque<FormatSnapshot> steps_;
    Table<records::CharFmt, CharHash> chars_;
    Table<records::ParaFmt, ParaHash> paras_;
    size_t max_bytes_;
    size_t bytes_ = 0;
    size_t table_bytes_ = 0;
};

}  // namespace kestova::writer
