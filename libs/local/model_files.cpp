/*
 * Finds the GGUF files in the model folders and takes file names apart. scan_gguf_files ties the
 * helpers together: it walks model_folders, filters names with has_gguf_extension and builds paths
 * with join_path. Nothing is kept between calls, so a scan sees the environment and the disk as
 * they stand. Errors are not reported: a folder that cannot be opened adds no files, and an
 * unreadable size is 0.
 */
#include "model_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "kstv_platform/folders.hpp"

namespace kestova::local {

namespace fs = std::filesystem;

std::vector<std::string> model_folders() {
    if (auto dir = kstv::platform::env_nonempty("KESTOVA_MODELS_DIR")) return {*dir};
    std::vector<std::string> folders{"/opt/kestova-models"};
    const std::string data = kstv::platform::local_data_dir();
    if (!data.empty()) folders.push_back(data + "/Kestova/models");
    return folders;
}

std::string_view file_extension(std::string_view file_name) {
    if (file_name == "." || file_name == "..") return {};
    const size_t dot = file_name.rfind('.');
    // A leading dot marks a hidden file, so ".gguf" has no extension and is no model file, while
    // "a.b.gguf" gives ".gguf".
    if (dot == std::string_view::npos || dot == 0) return {};
    return file_name.substr(dot);
}

std::string_view file_stem(std::string_view file_name) {
    return file_name.substr(0, file_name.size() - file_extension(file_name).size());
}

bool has_gguf_extension(std::string_view file_name) {
    const std::string_view ext = file_extension(file_name);
    constexpr std::string_view kGguf = ".gguf";
    // The sizes must be compared first: std::equal reads kGguf for as long as ext lasts and would
    // run past its end on a longer extension.
    return ext.size() == kGguf.size() && std::equal(ext.begin(), ext.end(), kGguf.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

std::vector<std::string> scan_gguf_files() {
    std::vector<std::string> files;
    for (const std::string& folder : model_folders()) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        fs::directory_iterator it(folder, ec);
        // The error_code form of increment keeps a listing error from throwing; ec then ends this
        // folder's loop, and the files already found stay in the list.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (!has_gguf_extension(name)) continue;
            // Kept apart from ec, so that a file whose type cannot be read is skipped without
            // ending the folder's listing.
            std::error_code type_ec;
            if (!it->is_regular_file(type_ec)) continue;
            std::string path = join_path(folder, name);
            if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(std::move(path));
        }
    }
    return files;
}

int64_t file_size_or_zero(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_size < 0) return 0;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace kestova::local
