#include "fmt_text.hpp"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace kestova::writer {

namespace {

constexpr uint32_t kChunkBits = 12, kChunkSize = 1u << kChunkBits, kChunks = 4096;

// Texts by number in chunks that never move, so a number handed out reads without the lock; the
// map finds the number of a text.
struct Table {
    std::mutex lock;
    std::unordered_map<std::string, uint32_t> ids;
    std::unique_ptr<const std::string*[]> owned[kChunks];
    uint32_t next = 1;
};

Table& table() {
    static Table* shared = new Table;  // outlives every record, also those of static objects
    return *shared;
}

}  // namespace

uint32_t FmtText::intern(std::string_view text) {
    if (text.empty()) return 0;
    Table& t = table();
    std::lock_guard guard(t.lock);
    const auto found = t.ids.find(std::string(text));
    if (found != t.ids.end()) return found->second;
    if (t.next >= kChunkSize * kChunks) return 0;
    const uint32_t id = t.next++;
    auto& chunk = t.owned[id >> kChunkBits];
    if (!chunk) chunk.reset(new const std::string*[kChunkSize]());
    const auto placed = t.ids.emplace(std::string(text), id).first;
    chunk[id & (kChunkSize - 1)] = &placed->first;  // map nodes never move
    return id;
}

const std::string& FmtText::text_of(uint32_t id) {
    static const std::string empty;
    if (id == 0) return empty;
    const auto& chunk = table().owned[id >> kChunkBits];
    return *chunk[id & (kChunkSize - 1)];
}

}  // namespace kestova::writer
