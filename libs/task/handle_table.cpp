/*
 * Maps handle values to shared tasks under one mutex. A task found here stays alive for its holder
 * even if another thread erases the handle meanwhile.
 */
#include "handle_table.hpp"

namespace kestova::task::internal {

HandleTable& HandleTable::instance() {
    static HandleTable* table = new HandleTable();
    return *table;
}

uint64_t HandleTable::insert(TaskPtr task) {
    std::lock_guard lock(lock_);
    const uint64_t handle = next_handle_;
    // The first handle is 0x1000 and the next 0x1010.
    next_handle_ += 0x10;  // keeps values apart from small integers and from each other
    tasks_.emplace(handle, std::move(task));
    return handle;
}

TaskPtr HandleTable::find(uint64_t handle) const {
    std::lock_guard lock(lock_);
    const auto it = tasks_.find(handle);
    return it == tasks_.end() ? nullptr : it->second;
}

void HandleTable::erase(uint64_t handle) {
    // Declared before the guard because locals are destroyed in reverse order.
    TaskPtr last;  // freed after the lock is released
    std::lock_guard lock(lock_);
    const auto it = tasks_.find(handle);
    if (it == tasks_.end()) return;
    last = std::move(it->second);
    tasks_.erase(it);
}

void HandleTable::clear() {
    // next_handle_ is not reset, so a handle from before the clear stays unknown instead of naming
    // a newer task.
    std::unordered_map<uint64_t, TaskPtr, Fnv1aHash> dropped;
    {
        std::lock_guard lock(lock_);
        dropped.swap(tasks_);
    }
}

}  // namespace kestova::task::internal
