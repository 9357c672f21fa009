// The registry's lookups.
#include "window_registry.hpp"

namespace kestova::ui::internal {

Registry& registry() {
    // Never destroyed: windows left at exit are not torn down during static destruction.
    static Registry* r = new Registry();
    return *r;
}

std::shared_ptr<WindowBackend> find_window(uint64_t handle) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto it = r.windows.find(handle);
    return it == r.windows.end() ? nullptr : it->second;
}

std::shared_ptr<WindowBackend> find_native(uint32_t native_id) {
    if (native_id == 0) return nullptr;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (const auto& [handle, w] : r.windows)
        if (w->native_id() == native_id) return w;
    return nullptr;
}

}  // namespace kestova::ui::internal
