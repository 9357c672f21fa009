// The exported C functions of kstv_models: argument checks, copies into the caller's records and
// buffers, no exception let through.
#include <cstring>
#include <exception>
#include <string>

#include "catalogue.hpp"
#include "installed_models.hpp"
#include "kstv_models.h"
#include "kstv_platform/utf8.hpp"
#include "model_download.hpp"

namespace models = kestova::models;
using kstv::platform::copy_text_cut;

namespace {

// N is deduced from the array itself, so the limit given to the cutting copy follows the record's
// declaration when a field is resized. A plain pointer does not compile here.
template <size_t N>
void copy_field(char (&field)[N], const char* text) {
    copy_text_cut(field, N, text);
}

}  // namespace

KSTV_API int32_t kstv_models_recommended_count(void) { return models::kRecommendedCount; }

// Returns 1 with the record filled, or 0 with out left untouched when it is null or index lies
// outside 0 to the count minus one.
KSTV_API int32_t kstv_models_recommended_at(int32_t index, kstv_model_recommended* out) {
    if (out == nullptr || index < 0 || index >= models::kRecommendedCount) return 0;
    const models::RecommendedModel& row = models::recommended_models()[static_cast<size_t>(index)];
    // Zeroed before the copies, so that no bytes of the caller's old record remain behind a short
    // text.
    std::memset(out, 0, sizeof(*out));
    copy_field(out->name, row.name);
    copy_field(out->repo, row.repo);
    copy_field(out->file, row.file);
    copy_field(out->arch, row.arch);
    copy_field(out->quant, row.quant);
    copy_field(out->rating, row.rating);
    return 1;
}

// An exception is reported as a count of 0, the same answer as an empty list.
KSTV_API int32_t kstv_models_installed_count(void) {
    try {
        return models::installed_models().count();
    } catch (...) {
        return 0;
    }
}

// Only the null check happens here; a refused index comes back from at() as false and becomes 0.
KSTV_API int32_t kstv_models_installed_at(int32_t index, kstv_model_installed* out) {
    if (out == nullptr) return 0;
    try {
        return models::installed_models().at(index, *out) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

KSTV_API int32_t kstv_models_refresh(void) {
    try {
        return models::installed_models().refresh();
    } catch (...) {
        return 0;
    }
}

// Returns 0 on success and 1 on failure, the reverse of the record getters above. out_path is
// emptied before anything else, so a download that fails leaves "" in it and not an older path;
// err is written only on failure.
KSTV_API int32_t kstv_models_download(const char* repo, const char* file, char* out_path, size_t out_path_len,
                                      kstv_download_progress_fn progress, void* user, char* err, size_t err_len) {
    if (out_path != nullptr && out_path_len > 0) out_path[0] = '\0';
    try {
        const models::DownloadResult result = models::download_model(repo, file, progress, user);
        if (!result.ok) {
            copy_text_cut(err, err_len, result.message);
            return 1;
        }
        copy_text_cut(out_path, out_path_len, result.path);
        return 0;
    } catch (const std::exception& e) {
        // Both handlers fall through to the final return, so an exception ends in 1 just as a
        // refused download does.
        copy_text_cut(err, err_len, std::string("kstv_models: ") + e.what());
    } catch (...) {
        copy_text_cut(err, err_len, "kstv_models: unknown failure");
    }
    return 1;
}
