// The process-wide table of live shaped runs behind their handle values.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "shaper.hpp"

namespace kestova::text::internal {

class RunTable {
public:
    // Never freed, so a run released during process exit still finds the table.
    static RunTable& instance();

    // Stores the run under a value never handed out before in this process.
    uint64_t insert(std::unique_ptr<ShapedRun> run);

    // Calls fn(run) under the table lock when the handle is live; returns whether it was.
    template <typename Fn>
    bool with_run(uint64_t handle, Fn&& fn) {
        std::lock_guard lock(lock_);
        const auto it = runs_.find(handle);
        if (it == runs_.end()) return false;
        fn(static_cast<const ShapedRun&>(*it->second));
        return true;
    }

    void erase(uint64_t handle);

private:
    RunTable() = default;
    std::mutex lock_;
    std::unordered_map<uint64_t, std::unique_ptr<ShapedRun>> runs_;
    uint64_t next_handle_ = 0x1000;  // guarded by lock_; only ever grows
};

}  // namespace kestova::text::internal
