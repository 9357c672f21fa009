// Downloading one URL to one file through a ".part" sibling, with the scheme and host checks.
#pragma once

#include <cstdint>
#include <string>

#include "kstv_net.h"

namespace kestova::net {

struct DownloadRequest {
    std::string url;
    std::string destination;
    kstv_download_progress_fn progress = nullptr;
    void* user = nullptr;
    kstv_download_policy policy = KSTV_DOWNLOAD_TRUSTED_HOSTS;
};

// The whole download. Empty on success, else the failure's message; the destination changes
// only by the final rename, and the ".part" path is gone after every failure from the
// connection on.
std::string download_to_file(const DownloadRequest& request);

}  // namespace kestova::net
