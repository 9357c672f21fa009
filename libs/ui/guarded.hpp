// No exception leaves an exported call: bodies that allocate run through these.
#pragma once

namespace kestova::ui::internal {

template <class R, class Body>
R guarded(R fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

template <class Body>
void guarded(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

}  // namespace kestova::ui::internal
