#include "run_table.hpp"

namespace kestova::text::internal {

RunTable& RunTable::instance() {
    static RunTable* table = new RunTable();
    return *table;
}

uint64_t RunTable::insert(std::unique_ptr<ShapedRun> run) {
    std::lock_guard lock(lock_);
    const uint64_t handle = next_handle_;
    runs_.emplace(handle, std::move(run));
    next_handle_ += 0x10;  // a freed address may come back; a counter value never does
    return handle;
}

void RunTable::erase(uint64_t handle) {
    std::unique_ptr<ShapedRun> last;  // freed after the lock is released
    std::lock_guard lock(lock_);
    const auto it = runs_.find(handle);
    if (it == runs_.end()) return;
    last = std::move(it->second);
    runs_.erase(it);
}

}  // namespace kestova::text::internal
