/*
 * Keeps one optional trust record for the whole process behind a mutex; readers get a copy, which
 * later changes do not touch.
 */
#include "test_trust.hpp"

#include <mutex>

namespace kestova::net {

namespace {

std::mutex trust_lock;
std::optional<TestTrust> trust;

}  // namespace

void set_test_trust(const TestTrust& t) {
    std::lock_guard guard(trust_lock);
    trust = t;
}

void clear_test_trust() {
    std::lock_guard guard(trust_lock);
    trust.reset();
}

std::optional<TestTrust> current_test_trust() {
    std::lock_guard guard(trust_lock);
    return trust;
}

}  // namespace kestova::net
