/*
 * Holds the replaceable table of system calls and manages one private temporary folder per
 * process. Files and subfolders are made inside that folder, which is created on first need and
 * deleted by an exit handler. The folder's path is shared state behind a mutex, while the table
 * itself has no lock.
 */
#include "output_system.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "app_shell/child_processes.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_platform/posix_file.hpp"
#include "kstv_platform/print.hpp"

namespace kestova::writer {

namespace {

int default_print_file(const std::string& path, const std::string& title, std::string* error) {
    return kstv::platform::print_file(path, "", title, error);
}

bool default_write_all(int fd, const uint8_t* data, size_t size) { return kstv::platform::write_all(fd, data, size); }

// A function-local static is built on first use, so it is ready whichever caller comes first.
std::mutex& folder_lock() {
    static std::mutex lock;
    return lock;
}
std::string& folder_path() {
    static std::string path;
    return path;
}

void remove_private_folder() {
    std::lock_guard<std::mutex> guard(folder_lock());
    if (folder_path().empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_path(), ignored);  // links inside are removed, not followed
    folder_path().clear();
}

}  // namespace

// Returned by reference, so replacing an entry takes effect at the next call that reads it.
OutputSystem& output_system() {
    static OutputSystem entries{&default_print_file,      &open_with_xdg_open,          &default_write_all,
                                &kstv_zip_writer_create,  &kstv_zip_writer_add_entry, &kstv_zip_writer_close,
                                &kstv_ui_message_box,     &kstv_assist_ask2,          &kstv_net_download_ex};
    return entries;
}

void show_message(kstv_ui_window* window, const char* title, const char* text) {
    const OutputSystem& system = output_system();
    (system.message_box != nullptr ? system.message_box : &kstv_ui_message_box)(window, title, text);
}

std::string private_output_folder() {
    std::lock_guard<std::mutex> guard(folder_lock());
    std::string& path = folder_path();
    // If the folder has been deleted meanwhile, a fresh one is made instead of returning a dead
    // path.
    if (!path.empty() && std::filesystem::is_directory(path)) return path;
    std::string pattern = kstv::platform::temp_dir() + "/kestova-writer-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    // The static initialiser registers the handler once, however often a folder is made. The path
    // string was constructed before this, and exit runs in reverse order, so the handler still
    // finds it alive.
    static const bool registered = std::atexit(&remove_private_folder) == 0;
    (void)registered;
    path = pattern;
    return path;
}

bool write_new_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const OutputSystem& system = output_system();
    const bool written =
        (system.write_all != nullptr ? system.write_all : &default_write_all)(fd, bytes.data(), bytes.size());
    // Closed even when writing failed, so the descriptor does not leak; an error reported only at
    // close also counts as a failure. The unlink below is reached only for a file this call
    // created, so a file that already had the name is never deleted.
    const bool closed = ::close(fd) == 0;
    if (written && closed) return true;
    ::unlink(path.c_str());
    return false;
}

std::string write_private_file(const std::string& stem, const std::string& extension,
                               const std::vector<uint8_t>& bytes) {
    const std::string folder = private_output_folder();
    if (folder.empty()) return {};
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string path = folder + "/" + stem + "-" + kstv::platform::random_suffix() + extension;
        if (write_new_file(path, bytes)) return path;
        // EEXIST means the random name was taken and is worth another try, up to 16 in all. Other
        // errors end the search.
        if (errno != EEXIST) return {};
    }
    return {};
}

std::string private_subfolder() {
    const std::string folder = private_output_folder();
    if (folder.empty()) return {};
    // mkdtemp replaces the six X characters in place, so the pattern becomes the path. The folder
    // goes away with its parent at exit.
    std::string pattern = folder + "/mail-XXXXXX";
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

bool open_with_xdg_open(const std::string& target) { return app::start_program_on_path("xdg-open", {target}) > 0; }

}  // namespace kestova::writer
