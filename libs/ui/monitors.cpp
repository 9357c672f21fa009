// Monitor enumeration over SDL displays, with the test seam's replacements.
#include "monitors.hpp"

#include <SDL.h>

#include <algorithm>
#include <mutex>

#include "ui_events.hpp"

namespace kestova::ui::internal {

namespace {

// The lock guards the other three fields. A dpi of 0 means no override, and has_monitors is set
// only together with a non-empty list.
struct Overrides {
    std::mutex lock;
    int32_t dpi = 0;
    bool has_monitors = false;
    std::vector<MonitorRecord> monitors;
};

// Allocated once and never deleted, so it stays usable while other static objects are being
// destroyed.
Overrides& overrides() {
    static Overrides* o = new Overrides();
    return *o;
}

ScreenRect from_sdl(const SDL_Rect& r) { return {r.x, r.y, r.w, r.h}; }

std::vector<MonitorRecord> enumerate() {
    {
        Overrides& o = overrides();
        std::lock_guard guard(o.lock);
        // The copy is made while the guard is still held. Without an override the lock is released
        // before SDL is called.
        if (o.has_monitors) return o.monitors;
    }
    std::vector<MonitorRecord> list;
    if (!ensure_video()) return list;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect whole, work;
        // A display whose bounds cannot be read is skipped, so positions in this list need not
        // equal SDL's display indexes.
        if (SDL_GetDisplayBounds(i, &whole) != 0) continue;
        if (SDL_GetDisplayUsableBounds(i, &work) != 0) work = whole;
        list.push_back({from_sdl(whole), from_sdl(work), i == 0});
    }
    return list;
}

int64_t overlap(const ScreenRect& a, const ScreenRect& b) {
    // Example: squares of side 100 at (0, 0) and (60, 80) share (100 - 60) x (100 - 80) = 800.
    // Both sides must be positive, or two negative gaps would multiply into a false overlap.
    const int64_t w = std::min<int64_t>(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const int64_t h = std::min<int64_t>(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance between the centres; no root is needed because the values are only compared
// with each other.
int64_t distance2(const ScreenRect& a, const ScreenRect& b) {
    const int64_t ax = a.x + a.width / 2, ay = a.y + a.height / 2;
    const int64_t bx = b.x + b.width / 2, by = b.y + b.height / 2;
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

}  // namespace

std::vector<MonitorRecord> monitor_list() {
    std::vector<MonitorRecord> list = enumerate();
    std::stable_sort(list.begin(), list.end(), [](const MonitorRecord& a, const MonitorRecord& b) {
        if (a.primary != b.primary) return a.primary;
        if (a.whole.y != b.whole.y) return a.whole.y < b.whole.y;
        return a.whole.x < b.whole.x;
    });
    return list;
}

int32_t monitor_by_index(int32_t index, bool work_area, ScreenRect& out, bool& primary) {
    if (index < 0) return KSTV_ERR_INVALID_ARG;
    const std::vector<MonitorRecord> list = monitor_list();
    // With no monitors, index 0 still succeeds and yields the fallback rectangle, whichever area
    // was asked for.
    if (list.empty()) {
        if (index != 0) return KSTV_ERR_NOT_FOUND;
        out = primary_work_area();
        primary = true;
        return KSTV_OK;
    }
    if (index >= static_cast<int32_t>(list.size())) return KSTV_ERR_NOT_FOUND;
    out = work_area ? list[index].work : list[index].whole;
    primary = list[index].primary;
    return KSTV_OK;
}

ScreenRect primary_work_area() {
    const std::vector<MonitorRecord> list = monitor_list();
    // The front is the primary monitor because of the sort in monitor_list.
    if (!list.empty()) return list.front().work;
    return {0, 0, 1024, 768};
}

bool nearest_monitor(const ScreenRect& r, MonitorRecord& out) {
    const std::vector<MonitorRecord> list = monitor_list();
    if (list.empty()) return false;
    const MonitorRecord* best = &list.front();
    // Below any real overlap, so the first monitor is taken even when it shares nothing with the
    // rectangle.
    int64_t best_overlap = -1;
    for (const MonitorRecord& m : list) {
        const int64_t o = overlap(r, m.whole);
        // Distance counts only while nothing has overlapped yet. Both comparisons are strict, so a
        // tie keeps the earlier monitor in list order.
        if (o > best_overlap || (o == 0 && best_overlap == 0 && distance2(r, m.whole) < distance2(r, best->whole))) {
            best = &m;
            best_overlap = o;
        }
    }
    out = *best;
    return true;
}

int32_t monitor_at(int64_t x, int64_t y) {
    const std::vector<MonitorRecord> list = monitor_list();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ScreenRect& m = list[i].whole;
        // Right and bottom edges are exclusive: with a 1920 wide monitor at 0, x = 1919 is inside
        // and 1920 belongs to its neighbour. The sums are widened to 64 bits so they cannot
        // overflow.
        if (x >= m.x && x < int64_t{m.x} + m.width && y >= m.y && y < int64_t{m.y} + m.height)
            return static_cast<int32_t>(i);
    }
    return 0;
}

int32_t display_dpi(int display_index) {
    {
        Overrides& o = overrides();
        std::lock_guard guard(o.lock);
        // One override answers for every display index, even a negative one.
        if (o.dpi > 0) return o.dpi;
    }
    float hdpi = 0;
    if (display_index < 0 || SDL_GetDisplayDPI(display_index, nullptr, &hdpi, nullptr) != 0) return 96;
    // Rounds to the nearest whole number, so 95.6 becomes 96.
    const int32_t dpi = static_cast<int32_t>(hdpi + 0.5f);
    return dpi > 0 ? dpi : 96;
}

int32_t system_dpi() { return display_dpi(0); }

void set_system_dpi_override(int32_t dpi) {
    Overrides& o = overrides();
    std::lock_guard guard(o.lock);
    o.dpi = dpi > 0 ? dpi : 0;
}

void set_monitor_override(const std::vector<MonitorRecord>* monitors) {
    Overrides& o = overrides();
    std::lock_guard guard(o.lock);
    // Null and an empty list both remove the override, so an override cannot stand for having no
    // monitors.
    o.has_monitors = monitors != nullptr && !monitors->empty();
    o.monitors = o.has_monitors ? *monitors : std::vector<MonitorRecord>{};
}

}  // namespace kestova::ui::internal
