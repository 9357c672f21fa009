// A process-wide table from opaque handle values to the objects they own.
//
// Handle values come from a counter that only grows, so a value is never handed out twice in
// the process: a stale handle stays unknown for good instead of reaching an object that later
// took its place. Objects are held by shared pointers; a lookup hands out its own reference, so
// an object destroyed through its handle during another call on it lives until that call ends.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace kstv::platform {

template <typename T>
class HandleRegistry {
public:
    using Ptr = std::shared_ptr<T>;

    // Each library passes its own first value, so handles of different kinds never coincide.
    explicit HandleRegistry(uint64_t first) : next_(first) {}

    // Stores the object under a fresh value and returns it (never 0).
    uint64_t insert(Ptr object) {
        std::lock_guard lock(lock_);
        const uint64_t handle = next_;
        next_ += kStep;
        objects_.emplace(handle, std::move(object));
        return handle;
    }

    // The object of a handle, or null when the handle is unknown.
    Ptr find(uint64_t handle) const {
        std::lock_guard lock(lock_);
        const auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : it->second;
    }

    // Forgets the handle; the object is freed outside the lock once the last reference goes.
    void erase(uint64_t handle) {
        Ptr last;  // declared before the guard, so it is released after the unlock
        std::lock_guard lock(lock_);
        const auto it = objects_.find(handle);
        if (it == objects_.end()) return;
        last = std::move(it->second);
        objects_.erase(it);
    }

private:
    // Values look like aligned addresses.
    static constexpr uint64_t kStep = 0x10;

    mutable std::mutex lock_;
    std::unordered_map<uint64_t, Ptr> objects_;
    uint64_t next_;  // guarded by lock_; only ever grows
};

// The registry behind one kind of opaque C handle (`Handle`, never defined) of the whole process:
// made on first use and never freed, so calls during process exit still find a table. `First`
// is the kind's own first value, so handles of different kinds never coincide.
template <typename T, typename Handle, uint64_t First>
class ProcessHandles {
public:
    static Handle* insert(std::shared_ptr<T> object) {
        return reinterpret_cast<Handle*>(table().insert(std::move(object)));
    }
    // The object of a handle; null for a null or unknown handle.
    static std::shared_ptr<T> find(const Handle* handle) {
        return handle == nullptr ? nullptr : table().find(reinterpret_cast<uint64_t>(handle));
    }
    static void erase(const Handle* handle) {
        if (handle != nullptr) table().erase(reinterpret_cast<uint64_t>(handle));
    }

private:
    static HandleRegistry<T>& table() {
        static HandleRegistry<T>* registry = new HandleRegistry<T>(First);
        return *registry;
    }
};

}  // namespace kstv::platform
