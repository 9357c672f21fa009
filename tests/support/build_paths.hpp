// The build and source folders as a test finds them at run time. No folder is compiled into a test
// object, so a clone in another folder reuses the objects ccache holds for any other clone.
// kstv_test_built_file() and kstv_test_source_paths() in cmake/Kestova.cmake define macros that
// expand to the calls below.
#pragma once

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

namespace kstv::test {

namespace build_paths_detail {

// Strings handed out as const char*, kept for the life of the process.
inline const char* keep(std::string text) {
    static std::mutex lock;
    static std::set<std::string> kept;
    std::lock_guard<std::mutex> hold(lock);
    return kept.insert(std::move(text)).first->c_str();
}

inline std::filesystem::path running_program() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    return std::filesystem::path(std::string(path, static_cast<size_t>(n)));
}

inline std::string find_build_dir() {
    std::error_code ec;
    for (std::filesystem::path dir = running_program().parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (std::filesystem::is_regular_file(dir / "CMakeCache.txt", ec)) return dir.string();
        if (dir == dir.root_path()) break;
    }
    // A program copied out of the build: the bin folder ctest names.
    if (const char* bin = getenv("KSTV_BIN_DIR"); bin != nullptr && *bin != '\0')
        return std::filesystem::path(bin).parent_path().string();
    return ".";
}

inline std::string find_source_dir(const std::string& build) {
    if (const char* source = getenv("KSTV_SOURCE_DIR"); source != nullptr && *source != '\0') return source;
    std::ifstream cache(build + "/CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
        if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
    return ".";
}

}  // namespace build_paths_detail

// The build folder: the nearest folder above the running program that holds CMakeCache.txt.
inline const char* build_dir() {
    static const char* const dir = build_paths_detail::keep(build_paths_detail::find_build_dir());
    return dir;
}

// The source folder: KSTV_SOURCE_DIR (set by ctest), else the one the build folder was made from.
inline const char* source_dir() {
    static const char* const dir = build_paths_detail::keep(build_paths_detail::find_source_dir(build_dir()));
    return dir;
}

// The source tree's resources folder (i18n/<program>/*.json), which the program tests read.
inline std::string source_resources() { return std::string(source_dir()) + "/resources"; }

// A file the build made, from its path under the build folder ("tests/calc-driver").
inline const char* built_file(const char* relative) {
    return build_paths_detail::keep(std::string(build_dir()) + "/" + relative);
}

// Paths under the source folder joined by '|' ("apps/calc/ribbon_icons.txt|..."), each made whole;
// an empty text names the source folder itself.
inline const char* source_paths(const char* joined) {
    const std::string all = joined;
    if (all.empty()) return source_dir();
    std::string out;
    std::string::size_type start = 0;
    while (start <= all.size()) {
        const auto bar = all.find('|', start);
        const std::string one = all.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!one.empty()) {
            if (!out.empty()) out += '|';
            out += std::string(source_dir()) + "/" + one;
        }
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return build_paths_detail::keep(out);
}

}  // namespace kstv::test
