// IMAGE of the host service: the option text, the checks of the source, the one picture job (an
// https download into the process's private folder, or a local file) and the paint-time step that
// caches the cell's text and places the picture on its sheet.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "assistant_callbacks.hpp"
#include "cell_grid.hpp"
#include "host_service.hpp"
#include "kstv_net.h"
#include "kstv_platform/folders.hpp"
#include "kstv_platform/posix_file.hpp"
#include "picture_objects.hpp"
#include "service_cache.hpp"

namespace kestova::calc {

namespace {

// Applied twice: to the counts reported during a download and to the size of the file that is then
// read.
constexpr uint64_t kMaxPictureBytes = 64ull * 1024 * 1024;
constexpr uint64_t kMaxPicturePixels = 40000000;
// Joined with the source to form a picture's uri, by which place_image_picture recognises a
// picture it has already placed in the cell.
constexpr const char* kUriPrefix = "=IMAGE ";

// The process's private folder of downloads, made on first need: mkdtemp (0700) in Temp, so no
// other user can plant or read a picture there. "" when it cannot be made. Registry mutex held.
const std::string& image_folder(ServiceRegistry& registry) {
    if (registry.image_folder.empty()) {
        // mkdtemp overwrites the X's in place, so pattern afterwards holds the real folder name.
        // On failure the registry's member stays empty and the next call tries again.
        std::string pattern = kstv::platform::temp_dir() + "/kestova-calc-img-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) registry.image_folder = pattern;
    }
    return registry.image_folder;
}

// Returns 0 to end the download and 1 to let it go on. It reads job->token, which run_image_job
// sets before fetch_picture starts and clears afterwards.
int32_t image_download_progress(uint64_t received, uint64_t total, void* user) {
    const auto* job = static_cast<const ImageSvcJob*>(user);
    if (job == nullptr) return 1;
    if (task_stopped(job->token)) return 0;
    return received > kMaxPictureBytes || total > kMaxPictureBytes ? 0 : 1;
}

// Decodes the bytes when their header names at most 40,000,000 pixels; empty otherwise.
std::shared_ptr<std::vector<uint32_t>> decode_picture(const std::string& bytes, int32_t* width, int32_t* height) {
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t w = 0, h = 0;
    // The header is probed first so that an oversized picture is refused before its pixels are
    // decoded. The sides are widened before multiplying, since 100000 by 100000 would overflow 32
    // bits; 8000 by 5000 is exactly the limit and passes.
    if (length <= 0 || kstv_ui_image_probe_memory(bytes.data(), length, &w, &h) != KSTV_OK || w < 1 || h < 1 ||
        static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kMaxPicturePixels)
        return nullptr;
    uint32_t* pixels = nullptr;
    std::shared_ptr<std::vector<uint32_t>> picture;
    // The decoder writes w and h anew, so the limits are checked again before those values size
    // the copy.
    if (kstv_ui_image_decode_memory(bytes.data(), length, &pixels, &w, &h) == KSTV_OK && pixels != nullptr && w >= 1 &&
        h >= 1 && static_cast<uint64_t>(w) * static_cast<uint64_t>(h) <= kMaxPicturePixels) {
        picture = std::make_shared<std::vector<uint32_t>>(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h));
        *width = w;
        *height = h;
    }
    kstv_ui_image_free(pixels);
    return picture;
}

// Each early return leaves job.pixels empty, which drain_image_result later reads as a failed
// request. Exceptions are left to run_image_job.
void fetch_picture(ImageSvcJob& job, kstv_cancel_token* token) {
    std::string path = job.source;
    if (job.is_url) {
        // temp_path is empty when the private folder could not be made; without it there is
        // nowhere to download to.
        if (job.temp_path.empty() || kstv_net_available() == 0) return;
        char error[256] = {};
        if (kstv_net_download_ex(job.source.c_str(), job.temp_path.c_str(), &image_download_progress, &job, error,
                                 sizeof error, KSTV_DOWNLOAD_ANY_HTTPS) != 0)
            return;
        path = job.temp_path;
    }
    if (task_stopped(token)) return;
    std::string bytes;
    if (!read_picture_file(path, bytes)) return;
    int32_t width = 0, height = 0;
    std::shared_ptr<std::vector<uint32_t>> picture = decode_picture(bytes, &width, &height);
    if (!picture) return;
    // Only the hand-over is locked. Downloading and decoding happen before it, so a paint that
    // calls drain_image_result does not wait for them.
    std::lock_guard lock(job.mutex);
    job.pixels = std::move(picture);
    job.width = width;
    job.height = height;
}

}  // namespace

// FNV-1a: xor first, then multiply, with the product wrapping modulo 2^64. The unsigned cast
// matters, because a sign-extended byte from 0x80 up would flip the upper bits too.
uint64_t fnv1a_64(const std::string& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Hashing the key keeps its characters and length out of the file name. Process id, sheet address
// and key together set the name, so the same request on the same sheet gets the same one.
std::string image_temp_name(const std::string& key, const void* sheet) {
    static const std::string pid = std::to_string(::getpid());
    return "kestova_calc_img_" + pid + "_" + std::to_string(reinterpret_cast<uintptr_t>(sheet)) + "_" +
           std::to_string(fnv1a_64(key)) + ".img";
}

bool read_picture_file(const std::string& path, std::string& bytes) {
    bytes.clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read even if the path is replaced meanwhile. Folders, devices, FIFOs and empty files fail
    // here.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              static_cast<uint64_t>(st.st_size) <= kMaxPictureBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        const ssize_t got = kstv::platform::read_full(fd, bytes.data(), bytes.size());
        ok = got > 0;
        // Trimmed to what was really read, as the file may have shrunk since fstat.
        bytes.resize(ok ? static_cast<size_t>(got) : 0);
    }
    ::close(fd);
    return ok;
}

// The name is swapped out under the mutex and the slow deletion runs after it is released. Since
// the member is then empty, a second call does nothing and a later download makes a new folder.
void remove_image_folder() {
    ServiceRegistry& registry = service_registry();
    std::string folder;
    {
        std::lock_guard lock(registry.mutex);
        folder.swap(registry.image_folder);
    }
    if (folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A refused request is answered at once with its text. Otherwise the result is 6, both when a job
// was just submitted and when another one holds the slot, and out and io_len are left untouched.
int32_t image_service(kstv_sheet* sheet, const std::string& key, const std::string& source, const std::string& option,
                      char* out, uint64_t* io_len) {
    const ImageRequest request = read_image_request(source, option);
    const bool accepted = image_request_accepted(source, request);
    ServiceRegistry& registry = service_registry();
    if (!accepted) {
        // Shown as its text for good: the same formula is refused the same way every time.
        const std::string& text = request.explicit_alt.empty() ? source : request.explicit_alt;
        std::lock_guard lock(registry.mutex);
        cache_service_result(registry, key, text);
        return copy_service_result(text, out, io_len);
    }
    auto job = std::make_shared<ImageSvcJob>();
    job->key = key;
    job->source = source;
    job->alt_text = request.shown_alt;
    job->temp_name = image_temp_name(key, sheet);
    job->is_url = request.is_url;
    job->sheet = sheet;
    job->col = request.col;
    job->row = request.row;
    job->custom_width = request.custom_width;
    job->custom_height = request.custom_height;
    {
        std::lock_guard lock(registry.mutex);
        // One picture job at a time: the job built above is dropped unsubmitted, and the formula
        // has to ask again.
        if (registry.image_job) return 6;
        job->window = registry.window;
        if (job->is_url && !image_folder(registry).empty()) job->temp_path = registry.image_folder + "/" + job->temp_name;
        registry.image_job = job;  // the slot is taken before the scheduler's own locks are
    }
    submit_service_job(&run_image_job, job, &ServiceRegistry::image_job, &ServiceRegistry::image_task);
    return 6;
}

// Runs the job and marks it done whatever happened: cancelled, failed or thrown. Without that mark
// drain_image_result would return early each time and the slot would stay taken, blocking later
// pictures.
int32_t run_image_job(kstv_cancel_token* token, void* payload) {
    const std::shared_ptr<ImageSvcJob> job = take_job<ImageSvcJob>(payload);
    if (!job) return 1;
    if (!task_stopped(token)) {
        job->token = token;
        try {
            fetch_picture(*job, token);
        } catch (...) {
            std::lock_guard lock(job->mutex);  // no picture
            job->pixels.reset();
        }
        job->token = nullptr;
        // temp_path is set for downloads alone, so a local source, which is the user's own file,
        // is not deleted.
        if (!job->temp_path.empty()) ::unlink(job->temp_path.c_str());
    }
    {
        std::lock_guard lock(job->mutex);
        job->done = true;
    }
    // Requested after done is set, so that the paint it causes finds the finished job.
    if (job->window != nullptr) kstv_ui_request_repaint(job->window);
    return 0;
}

// Collects a finished job and returns at once when there is none. The registry's mutex is released
// before the job's is taken, so the two are not held together here. The shared_ptr copy keeps the
// job alive throughout.
void CellGrid::drain_image_result() {
    ServiceRegistry& registry = service_registry();
    std::shared_ptr<ImageSvcJob> job;
    {
        std::lock_guard lock(registry.mutex);
        job = registry.image_job;
    }
    if (!job) return;
    std::shared_ptr<std::vector<uint32_t>> pixels;
    int32_t width = 0, height = 0;
    {
        std::lock_guard lock(job->mutex);
        if (!job->done) return;
        pixels = std::move(job->pixels);
        width = job->width;
        height = job->height;
    }
    const bool good = pixels && width > 0 && height > 0;
    const std::string& alt = job->alt_text;
    // With the alternative text "Logo" the cell shows "Logo" on success and "#CONNECT! Logo" on
    // failure.
    const std::string text =
        good ? (alt.empty() ? std::string("(imagen)") : alt) : (alt.empty() ? std::string("#CONNECT!") : "#CONNECT! " + alt);
    finish_service_job(job, good, text, &ServiceRegistry::image_job, &ServiceRegistry::image_task);
    if (good && job->sheet != nullptr && job->col >= 0 && job->row >= 0) place_image_picture(*job, pixels, width, height);
    recalc_volatile_sheets();
}

void CellGrid::place_image_picture(const ImageSvcJob& job, const std::shared_ptr<std::vector<uint32_t>>& pixels,
                                   int32_t width, int32_t height) {
    // job.sheet is only compared as an address and not dereferenced, because the sheet may have
    // been closed while the job ran.
    size_t index = 0;
    while (index < sheets.size() && !(sheets[index] && sheets[index]->sheet == job.sheet)) ++index;
    if (index == sheets.size()) return;  // its sheet is gone
    const bool active = static_cast<int32_t>(index) == active_sheet;
    // The active sheet's drawings live in objects, those of the other sheets in their own entry.
    std::vector<DrawObject>& list = active ? objects : sheets[index]->objects;
    const std::string uri = kUriPrefix + job.source;
    const auto is_stale = [&](const DrawObject& o) { return is_stale_image_object(o, job.col, job.row, uri); };
    const bool current = std::any_of(list.begin(), list.end(), [&](const DrawObject& o) {
        return o.col == job.col && o.row == job.row && o.uri == uri;
    });
    const bool stale = std::any_of(list.begin(), list.end(), is_stale);
    // The picture is already there and nothing is outdated; leaving now avoids an empty undo step.
    if (current && !stale) return;
    // Must come before the erase, so that the undo state still holds the pictures being removed.
    // Drawings on other sheets change without an undo step.
    if (active) record_undo();
    list.erase(std::remove_if(list.begin(), list.end(), is_stale), list.end());
    // The selection is an index into this list and could point at another object after the erase.
    if (active) selected_object = -1;
    if (current) return;
    DrawObject picture;
    picture.col = job.col;
    picture.row = job.row;
    picture.pixel_width = width;
    picture.pixel_height = height;
    picture.pixels = pixels;
    picture.uri = uri;
    picture.framed = true;
    if (job.custom_width > 0 && job.custom_height > 0) {
        // Each side is raised to at least 24 by itself, so a requested height of 10 and width of
        // 300 become 24 and 300.
        picture.width = std::max(24.0f, job.custom_width);
        picture.height = std::max(24.0f, job.custom_height);
    } else {
        fit_display_size(picture);
    }
    list.push_back(std::move(picture));
}

}  // namespace kestova::calc
