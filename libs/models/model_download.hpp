// Fetching one GGUF file of a hub repository into the first writable model folder, verified
// against the hub's published SHA-256 before it takes its final name.
#pragma once

#include <string>

#include "kstv_net.h"

namespace kestova::models {

struct DownloadResult {
    bool ok = false;
    std::string path;     // the model's final path on success
    std::string message;  // the failure's message
};

DownloadResult download_model(const char* repo, const char* file, kstv_download_progress_fn progress, void* user);

// The first folder of the model folders that is (or can be made) a folder in which a file can be
// created; "" when there is none.
std::string find_writable_models_folder();

}  // namespace kestova::models
