// The toolkit's process-wide state: the initialised flag and the registry of windows.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "window_backend.hpp"

namespace kestova::ui::internal {

// Handle values come from a counter and are never reused, so a destroyed window's handle stays
// unknown even after other windows are made. The registry shares ownership of each window with
// whoever is running one of its operations outside the lock (an event handler, a popup menu), so
// a window destroyed meanwhile goes only when that operation ends.
struct Registry {
    // Re-entrant: a paint inside kstv_ui_show_window runs under it and may call window calls.
    std::recursive_mutex lock;
    std::atomic<bool> initialised{false};
    std::unordered_map<uint64_t, std::shared_ptr<WindowBackend>> windows;
    std::atomic<uint64_t> next_handle{1};
};

Registry& registry();

inline uint64_t handle_value(const kstv_ui_window* w) { return reinterpret_cast<uintptr_t>(w); }
inline kstv_ui_window* handle_of(uint64_t v) { return reinterpret_cast<kstv_ui_window*>(static_cast<uintptr_t>(v)); }

// Runs `action` on the window under the registry lock; false for an unknown window.
template <class Action>
bool with_window(const kstv_ui_window* handle, Action&& action) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto it = r.windows.find(handle_value(handle));
    if (it == r.windows.end()) return false;
    action(*it->second);
    return true;
}

// The window, shared, for work done outside the lock; null for an unknown window.
std::shared_ptr<WindowBackend> find_window(uint64_t handle);
// The window whose native window has this id; null when none.
std::shared_ptr<WindowBackend> find_native(uint32_t native_id);

}  // namespace kestova::ui::internal
