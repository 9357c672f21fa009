// The exported C functions of kstv_net: argument checks, conversion, no exception let through.
#include <exception>
#include <string>

#include "download.hpp"
#include "kstv_net.h"
#include "kstv_platform/utf8.hpp"

namespace {

// Hands back the failure code itself, so that a caller can store the message and return in one
// statement.
int32_t fail(char* err, size_t err_len, const std::string& message) {
    kstv::platform::copy_text_cut(err, err_len, message);
    return 1;
}

}  // namespace

KSTV_API int32_t kstv_net_available(void) { return 1; }

KSTV_API int32_t kstv_net_download(const char* url, const char* dest_path, kstv_download_progress_fn progress,
                                   void* user, char* err, size_t err_len) {
    return kstv_net_download_ex(url, dest_path, progress, user, err, err_len, KSTV_DOWNLOAD_TRUSTED_HOSTS);
}

KSTV_API int32_t kstv_net_download_ex(const char* url, const char* dest_path, kstv_download_progress_fn progress,
                                      void* user, char* err, size_t err_len, kstv_download_policy policy) {
    // A C caller can pass any integer as the enum. An unlisted value must stop here, because the
    // transfer checks the final host only when the policy equals KSTV_DOWNLOAD_TRUSTED_HOSTS.
    if (policy != KSTV_DOWNLOAD_TRUSTED_HOSTS && policy != KSTV_DOWNLOAD_ANY_HTTPS)
        return fail(err, err_len, "kstv_net: unknown download policy");
    // Must come before the request is built, since a std::string cannot be made from a null
    // pointer. Empty strings pass and are refused by download_to_file with the same message.
    if (url == nullptr || dest_path == nullptr) return fail(err, err_len, "kstv_net: null url/dest");
    try {
        kestova::net::DownloadRequest request{url, dest_path, progress, user, policy};
        const std::string failure = kestova::net::download_to_file(request);
        // An empty message means success and becomes 0.
        return failure.empty() ? 0 : fail(err, err_len, failure);
    } catch (const std::exception& e) {
        return fail(err, err_len, std::string("kstv_net: ") + e.what());
    } catch (...) {
        return fail(err, err_len, "kstv_net: unknown failure");
    }
}
