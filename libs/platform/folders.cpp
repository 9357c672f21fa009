/*
 * Finds per-user folders from environment variables first, then from fallbacks, and creates
 * folders on request. The environment lookups cache nothing, so a changed variable shows in the
 * next call. An empty home folder carries through as an empty result to the data and documents
 * lookups built on it.
 */
#include "kstv_platform/folders.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kstv::platform {

namespace {

// Strips the whole run of slashes but stops at one character: "/data//" gives "/data", while "/"
// stays the root.
std::string without_trailing_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> env_nonempty(const char* name) {
    auto value = env(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

std::string home_dir() {
    if (auto v = env_nonempty("USERPROFILE")) return without_trailing_slash(*v);
    if (auto v = env_nonempty("HOME")) return without_trailing_slash(*v);
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return without_trailing_slash(pw->pw_dir);
    return {};
}

std::string local_data_dir() {
    if (auto v = env_nonempty("LOCALAPPDATA")) return without_trailing_slash(*v);
    if (auto v = env_nonempty("XDG_DATA_HOME")) return without_trailing_slash(*v);
    const std::string home = home_dir();
    // Without this check the result would be "/.local/share", a path under the root folder.
    if (home.empty()) return {};
    return home + "/.local/share";
}

std::string documents_dir() {
    if (auto v = env_nonempty("XDG_DOCUMENTS_DIR")) return without_trailing_slash(*v);
    const std::string home = home_dir();
    if (home.empty()) return {};
    return home + "/Documents";
}

std::string temp_dir() {
    if (auto v = env_nonempty("TMPDIR")) return without_trailing_slash(*v);
    return "/tmp";
}

std::string private_temp_folder(const std::string& prefix) {
    const std::string folder = temp_dir() + "/" + prefix + "-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    // The mkdir result is ignored because the folder may already exist; lstat judges whatever is
    // there now and does not follow a link, so a symlink fails S_ISDIR.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0777) != 0700)
        return {};
    return folder;
}

std::string executable_dir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

bool create_directories(const std::string& path, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!ec && std::filesystem::is_directory(path, ec)) return true;
    // Here the path is no folder yet ec holds no error, so its text would describe success; a code
    // is supplied instead.
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (error != nullptr) *error = ec.message();
    return false;
}

}  // namespace kstv::platform
