/*
 * Chooses where requests go, anew on each call: the service host, or in a test build the loopback
 * endpoint held in a shared variable.
 */
#include "endpoint.hpp"

#include <mutex>

namespace kestova::cloud {

#ifdef KSTV_CLOUD_TEST_SEAM
namespace {

std::mutex loopback_lock;
Endpoint loopback;  // guarded by loopback_lock; port 0: not chosen

}  // namespace

void use_loopback_endpoint(int port, const char* ca_file) {
    std::lock_guard guard(loopback_lock);
    loopback = Endpoint{"127.0.0.1", port, ca_file == nullptr ? "" : ca_file, true};
}
#endif

Endpoint service_endpoint() {
#ifdef KSTV_CLOUD_TEST_SEAM
    {
        std::lock_guard guard(loopback_lock);
        // The returned copy is made before the guard unlocks, so a concurrent
        // use_loopback_endpoint() cannot change it halfway.
        if (loopback.port > 0) return loopback;
    }
#endif
    return Endpoint{KSTV_CLOUD_HOST, 443, "", false};
}

}  // namespace kestova::cloud
