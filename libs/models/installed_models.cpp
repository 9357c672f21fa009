/*
 * Keeps one record per model file found and answers by index from that list. The first count or at
 * fills it through rescan_locked; after that it changes only on refresh, which download_model
 * calls once a new file is in place. An index is therefore good only until the next refresh. A
 * scan loads each file with the engine while the mutex is held, so other callers wait for it to
 * finish.
 */
#include "installed_models.hpp"

#include <cstring>
#include <string_view>

#include "kstv_llm.h"
#include "kstv_platform/utf8.hpp"
#include "model_files.hpp"

namespace kestova::models {

namespace {

template <size_t N>
void copy_field(char (&field)[N], std::string_view text) {
    kstv::platform::copy_text_cut(field, N, text);
}

std::string_view file_name_of(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

kstv_model_installed describe_model_file(const std::string& path) {
    kstv_model_installed record;
    // When the engine cannot load the file, the fields it would have filled stay empty or 0.
    std::memset(&record, 0, sizeof(record));
    copy_field(record.path, path);
    record.size_bytes = local::file_size_or_zero(path);
    // Set before loading as the fallback; the engine's name replaces it below only when it is not
    // empty.
    copy_field(record.name, local::file_stem(file_name_of(path)));
    kstv_llm_params params = kstv_llm_default_params();
    // The model is loaded just to read its facts and generates nothing, so a tiny context on the
    // CPU is enough.
    params.n_ctx = 16;
    params.backend = KSTV_LLM_BACKEND_CPU;
    char message[256];
    if (kstv_llm_model* model = kstv_llm_load(path.c_str(), &params, message, sizeof(message))) {
        copy_field(record.arch, kstv_llm_arch(model));
        if (const char* name = kstv_llm_name(model); name[0] != '\0') copy_field(record.name, name);
        record.n_params_millions = kstv_llm_n_params_millions(model);
        record.arch_supported = kstv_llm_arch_supported(model);
        kstv_llm_free(model);
    }
    return record;
}

int32_t InstalledModels::rescan_locked() {
    records_.clear();
    for (const std::string& path : local::scan_gguf_files()) records_.push_back(describe_model_file(path));
    // Set even when no file was found, so that an empty list is not scanned again on every call.
    scanned_ = true;
    return static_cast<int32_t>(records_.size());
}

int32_t InstalledModels::count() {
    std::lock_guard guard(lock_);
    // Calls the _locked form because lock_ is already held and std::mutex is not recursive;
    // refresh would lock it a second time.
    if (!scanned_) rescan_locked();
    return static_cast<int32_t>(records_.size());
}

bool InstalledModels::at(int32_t index, kstv_model_installed& record) {
    std::lock_guard guard(lock_);
    if (!scanned_) rescan_locked();
    if (index < 0 || static_cast<size_t>(index) >= records_.size()) return false;
    // Copied out under the lock, so the caller's record outlives a later rescan.
    record = records_[static_cast<size_t>(index)];
    return true;
}

int32_t InstalledModels::refresh() {
    std::lock_guard guard(lock_);
    return rescan_locked();
}

InstalledModels& installed_models() {
    static InstalledModels* list = new InstalledModels();  // lives until the process ends
    return *list;
}

}  // namespace kestova::models
