// Stand-in window registry for the ribbon calls (see ribbon_window.hpp).
#include "ribbon/ribbon_window.hpp"

#include <mutex>
#include <unordered_map>

namespace kestova::ui::internal {

namespace {

struct Registry {
    // Re-entrant, as the window registry's lock: an action may call other ribbon calls.
    std::recursive_mutex lock;
    std::unordered_map<const kstv_ui_window*, RibbonWindow*> windows;
};

Registry& registry() {
    static Registry* r = new Registry();
    return *r;
}

}  // namespace

bool visit_ribbon_window(const kstv_ui_window* handle, const std::function<void(RibbonWindow&)>& action) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto it = r.windows.find(handle);
    if (handle == nullptr || it == r.windows.end()) return false;
    action(*it->second);
    return true;
}

void register_ribbon_window(const kstv_ui_window* handle, RibbonWindow* window) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.windows[handle] = window;
}

void unregister_ribbon_window(const kstv_ui_window* handle) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.windows.erase(handle);
}

}  // namespace kestova::ui::internal
