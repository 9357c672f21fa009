// The exported C functions of kstv_router: null checks, conversions, and no exception let through.
#include "kstv_platform/text_copy.hpp"
#include "kstv_router.h"
#include "router.hpp"

namespace router = kestova::router;

// The handle that C callers hold; it owns its router by value, so destroying the handle frees the
// models and pins with it.
struct kstv_router {
    router::Router router;
};

namespace {

// Runs body on the handle's router. A null handle does nothing, and exceptions stop here because
// they must not cross the C interface.
template <class Body>
void guarded(kstv_router* handle, Body body) noexcept {
    if (handle == nullptr) return;
    try {
        body(handle->router);
    } catch (...) {
        // Reports nothing; an allocation failure leaves the router as it was.
    }
}

}  // namespace

KSTV_API kstv_router* kstv_router_create(void) {
    try {
        return new kstv_router{};
    } catch (...) {
        return nullptr;
    }
}

KSTV_API void kstv_router_destroy(kstv_router* router) { delete router; }

KSTV_API void kstv_router_add(kstv_router* handle, const char* name, uint32_t capabilities, int32_t is_cloud,
                              int32_t score, int32_t enabled) {
    // Checked before the call, since building a string_view from a null pointer would read through
    // it.
    if (name == nullptr) return;
    guarded(handle, [&](router::Router& r) { r.add(name, capabilities, is_cloud != 0, score, enabled != 0); });
}

KSTV_API void kstv_router_set_enabled(kstv_router* handle, const char* name, int32_t enabled) {
    if (name == nullptr) return;
    guarded(handle, [&](router::Router& r) { r.set_enabled(name, enabled != 0); });
}

KSTV_API void kstv_router_set_cloud(kstv_router* handle, int32_t allowed) {
    guarded(handle, [&](router::Router& r) { r.set_cloud(allowed != 0); });
}

KSTV_API void kstv_router_pin(kstv_router* handle, int32_t capability, const char* name) {
    // A null name becomes the empty string, which removes the pin.
    guarded(handle, [&](router::Router& r) { r.pin(capability, name == nullptr ? "" : name); });
}

// Returns 1 when a model was picked and 0 otherwise, leaving the buffer untouched on a null handle
// or when nothing fits. The 1 does not tell whether the whole name fitted into the buffer.
KSTV_API int32_t kstv_router_pick(const kstv_router* handle, int32_t capability, char* buffer, size_t capacity) {
    if (handle == nullptr) return 0;
    try {
        const auto picked = handle->router.pick(capability);
        if (!picked) return 0;
        kstv::platform::copy_truncated(*picked, buffer, capacity);
        return 1;
    } catch (...) {
        return 0;
    }
}
