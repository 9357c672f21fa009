// The model files found in the model folders, each described by the inference engine, kept from
// one scan to the next under the catalogue mutex.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "kstv_models.h"

namespace kestova::models {

// The record of one file: its size, its name stem, and what the engine reads of it (a file that
// is no model keeps the stem, an empty arch and arch_supported 0).
kstv_model_installed describe_model_file(const std::string& path);

class InstalledModels {
public:
    int32_t count();                                       // scans first when never scanned
    bool at(int32_t index, kstv_model_installed& record);  // scans first when never scanned
    int32_t refresh();                                     // rescans

private:
    int32_t rescan_locked();

    std::mutex lock_;  // the catalogue mutex, held for each whole call
    std::vector<kstv_model_installed> records_;
    bool scanned_ = false;
};

// The process-wide list.
InstalledModels& installed_models();

}  // namespace kestova::models
