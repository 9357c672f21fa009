#include "model_download.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "file_hash.hpp"
#include "hub_names.hpp"
#include "hub_pointer.hpp"
#include "installed_models.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_platform/posix_file.hpp"
#include "model_files.hpp"

namespace kestova::models {

namespace {

constexpr const char* kInvalidName = "kstv_models: invalid repo/file (empty, has spaces, or path traversal)";
constexpr const char* kProbeName = ".kstv_models_write_test.tmp";
// The model is fetched under this suffix, which the model-file scan never lists, and renamed to
// its final name only once its hash matches.
constexpr const char* kStagingSuffix = ".download";

// The destinations being downloaded in this process: two downloads of one file would share its
// part, pointer and staging files.
class DestinationsInFlight {
public:
    bool claim(const std::string& path) {
        std::lock_guard guard(lock_);
        return paths_.insert(path).second;
    }
    void release(const std::string& path) {
        std::lock_guard guard(lock_);
        paths_.erase(path);
    }

private:
    std::mutex lock_;
    std::set<std::string> paths_;
};

DestinationsInFlight& in_flight() {
    static DestinationsInFlight* set = new DestinationsInFlight();
    return *set;
}

class Claim {
public:
    explicit Claim(std::string path) : path_(std::move(path)), held_(in_flight().claim(path_)) {}
    ~Claim() {
        if (held_) in_flight().release(path_);
    }
    bool held() const { return held_; }

private:
    std::string path_;
    bool held_;
};

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates and deletes the probe file; never opens an existing file or link of that name. Probes of
// this process take turns (two downloads at once would meet on the one name); a probe of another
// process met between the unlink and the open is waited out by a few more tries.
bool can_create_file_in(const std::string& folder) {
    static std::mutex probe_lock;
    std::lock_guard guard(probe_lock);
    const std::string probe = local::join_path(folder, kProbeName);
    for (int attempt = 0; attempt < 4; ++attempt) {
        ::unlink(probe.c_str());
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

DownloadResult failure(std::string message) {
    DownloadResult r;
    r.message = std::move(message);
    return r;
}

}  // namespace

std::string find_writable_models_folder() {
    for (const std::string& folder : local::model_folders()) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) kstv::platform::create_directories(folder, nullptr);
        if (is_directory(folder) && can_create_file_in(folder)) return folder;
    }
    return {};
}

DownloadResult download_model(const char* repo, const char* file, kstv_download_progress_fn progress, void* user) {
    if (!is_safe_hub_name(repo) || !is_safe_hub_name(file)) return failure(kInvalidName);
    const std::string_view basename = hub_basename(file);
    if (basename.empty()) return failure("kstv_models: file has no basename");
    // The destination must stay inside the chosen folder.
    if (basename.find(':') != std::string_view::npos || basename == ".") return failure(kInvalidName);
    const std::string folder = find_writable_models_folder();
    if (folder.empty())
        return failure("kstv_models: no writable models dir (set KESTOVA_MODELS_DIR or create /opt/kestova-models)");
    const std::string destination = local::join_path(folder, basename);
    const Claim claim(destination);
    if (!claim.held()) return failure("kstv_models: download of this file already in progress");

    const HubPointer pointer = fetch_expected_sha256(repo, file, destination + ".hfptr");
    if (!pointer.fetched)
        return failure(
            "kstv_models: could not verify model integrity (could not fetch the HuggingFace hash); download aborted");
    const std::string staging = destination + kStagingSuffix;
    const std::string url = hub_file_url(repo, file);
    char message[512] = "";
    if (kstv_net_download(url.c_str(), staging.c_str(), progress, user, message, sizeof(message)) != 0)
        return failure(message);
    if (pointer.has_sha256) {
        const std::string digest = sha256_file_hex(staging);
        if (digest.empty() || digest != pointer.sha256) {
            ::unlink(staging.c_str());
            return failure(digest.empty() ? "kstv_models: could not hash downloaded model; discarded"
                                          : "kstv_models: model integrity check FAILED (sha256 mismatch) — discarded");
        }
    }
    if (!kstv::platform::replace_file(staging, destination)) {
        ::unlink(staging.c_str());
        return failure("kstv_models: could not move the downloaded model into place");
    }
    installed_models().refresh();
    DownloadResult done;
    done.ok = true;
    done.path = destination;
    return done;
}

}  // namespace kestova::models
