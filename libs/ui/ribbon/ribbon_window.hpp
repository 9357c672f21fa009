// What the ribbon calls need from a window: its ribbon model, a repaint request, and a lookup of
// the window by handle under the registry lock.
//
// visit_ribbon_window finds toolkit windows in the window registry, under its lock; tests may
// also enter windows of their own, without a native window, through register_ribbon_window.
#pragma once

#include <functional>

#include "kstv_ui.h"
#include "ribbon/ribbon.hpp"

namespace kestova::ui::internal {

class RibbonWindow {
public:
    virtual ~RibbonWindow() = default;
    virtual Ribbon& ribbon_model() = 0;
    // Marks the whole client area for repainting.
    virtual void invalidate() = 0;
};

// Finds the window and runs `action` on it while holding the registry lock; answers false
// without running it for an unknown window (NULL included).
bool visit_ribbon_window(const kstv_ui_window* handle, const std::function<void(RibbonWindow&)>& action);

// Enters or removes a test's window under a handle. The window stays owned by the caller and
// must be removed before it is destroyed.
void register_ribbon_window(const kstv_ui_window* handle, RibbonWindow* window);
void unregister_ribbon_window(const kstv_ui_window* handle);

}  // namespace kestova::ui::internal
