// The exported C functions of kstv_cloud: conversions, and no exception let through.
#include <exception>

#include "generate.hpp"
#include "kstv_cloud.h"
#include "kstv_platform/text_copy.hpp"

#ifdef KSTV_CLOUD_TEST_SEAM
#include "endpoint.hpp"
#include "kstv_cloud_test.h"
#endif

namespace cloud = kestova::cloud;

KSTV_API int32_t kstv_cloud_available(void) {
    // A key search that throws counts as having no key.
    try {
        return cloud::cloud_available() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Success is 0 here and failure is 1, unlike kstv_cloud_available(), where 1 means yes. err is
// written only on failure.
KSTV_API int32_t kstv_cloud_generate(const char* prompt, const char* context, kstv_text_fn on_text, void* user,
                                     char* err, size_t err_len) {
    cloud::Outcome outcome;
    try {
        // A string view must not be built from a null pointer, so null becomes empty text:
        // generate() rejects an empty prompt but lets an empty context through. An exception from
        // on_text is caught here too.
        outcome = cloud::generate(prompt == nullptr ? "" : prompt, context == nullptr ? "" : context, on_text, user);
    } catch (const std::exception& e) {
        outcome = {false, std::string("kstv_cloud: ") + e.what()};
    } catch (...) {
        outcome = {false, "kstv_cloud: unknown failure"};
    }
    if (outcome.ok) return 0;
    kstv::platform::copy_truncated(outcome.message, err, err_len);
    return 1;
}

#ifdef KSTV_CLOUD_TEST_SEAM
KSTV_API void kstv_cloud_test_use_loopback(int32_t port, const char* ca_file) {
    try {
        cloud::use_loopback_endpoint(port, ca_file);
    } catch (...) {
    }
}
#endif
