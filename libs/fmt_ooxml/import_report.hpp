// What one import call has read so far: the bytes counted against its budget and the parts it had
// to skip, which turn a success into a "partial import:" message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestova::ooxml {

// No single part may declare more than this many uncompressed bytes.
inline constexpr uint64_t kPartCap = 268435456ull;
// Bytes one import call may read from its package, counted on declared sizes.
inline constexpr uint64_t kImportBudget = 1073741824ull;

// One per entry-point call, so an import started from a callback has a budget of its own and
// leaves the outer one as it was.
class ImportReport {
public:
    uint64_t budget_used() const { return used_; }
    void count(uint64_t bytes) { used_ += bytes; }

    // Records something the import had to leave out; the same text is kept once.
    void skipped(const std::string& what);
    bool partial() const { return !skipped_.empty(); }
    // "partial import: " followed by what was skipped, or "" when nothing was.
    std::string message() const;

private:
    uint64_t used_ = 0;
    std::vector<std::string> skipped_;
    std::size_t more_ = 0;
};

}  // namespace kestova::ooxml
