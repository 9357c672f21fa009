// The process-wide table from handle values to tasks.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "task_record.hpp"

namespace kestova::task::internal {

// FNV-1a over the key's eight bytes, low byte first.
struct Fnv1aHash {
    std::size_t operator()(uint64_t key) const noexcept {
        uint64_t h = 14695981039346656037ull;
        for (int i = 0; i < 8; ++i) {
            h ^= (key >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
        return static_cast<std::size_t>(h);
    }
};

class HandleTable {
public:
    // Never freed: a task left running at library unload may still release its handle.
    static HandleTable& instance();

    // Stores the task under a value never handed out before in this process.
    uint64_t insert(TaskPtr task);

    // The task of a handle, or null when the handle is unknown.
    TaskPtr find(uint64_t handle) const;

    void erase(uint64_t handle);
    void clear();

private:
    HandleTable() = default;

    mutable std::mutex lock_;
    std::unordered_map<uint64_t, TaskPtr, Fnv1aHash> tasks_;
    uint64_t next_handle_ = 0x1000;  // guarded by lock_; only ever grows
};

}  // namespace kestova::task::internal
