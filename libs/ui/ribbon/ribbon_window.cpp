// The ribbon calls' view of windows: toolkit windows from the window registry, and windows that
// tests enter directly (see ribbon_window.hpp).
#include "ribbon/ribbon_window.hpp"

#include <mutex>
#include <unordered_map>

#include "window_registry.hpp"

namespace kestova::ui::internal {

namespace {

// A toolkit window seen through the ribbon's interface.
class BackendRibbonWindow final : public RibbonWindow {
public:
    explicit BackendRibbonWindow(WindowBackend& window) : window_(window) {}
    Ribbon& ribbon_model() override { return window_.ribbon(); }
    void invalidate() override { window_.invalidate(); }

private:
    WindowBackend& window_;
};

// Windows entered by tests without a native window.
struct EnteredWindows {
    std::recursive_mutex lock;
    std::unordered_map<const kstv_ui_window*, RibbonWindow*> windows;
};

EnteredWindows& entered() {
    static EnteredWindows* r = new EnteredWindows();
    return *r;
}

}  // namespace

bool visit_ribbon_window(const kstv_ui_window* handle, const std::function<void(RibbonWindow&)>& action) {
    if (handle == nullptr) return false;
    if (with_window(handle, [&](WindowBackend& window) {
            BackendRibbonWindow view(window);
            action(view);
        }))
        return true;
    EnteredWindows& r = entered();
    std::lock_guard guard(r.lock);
    const auto it = r.windows.find(handle);
    if (it == r.windows.end()) return false;
    action(*it->second);
    return true;
}

void register_ribbon_window(const kstv_ui_window* handle, RibbonWindow* window) {
    EnteredWindows& r = entered();
    std::lock_guard guard(r.lock);
    r.windows[handle] = window;
}

void unregister_ribbon_window(const kstv_ui_window* handle) {
    EnteredWindows& r = entered();
    std::lock_guard guard(r.lock);
    r.windows.erase(handle);
}

}  // namespace kestova::ui::internal
