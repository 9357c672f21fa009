// Folder listing, pattern matching and path helpers of the file chooser.
#include "folder_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include "../utf_text.hpp"

namespace kestova::ui::internal {

// A folder that cannot be opened comes back with readable false and both lists empty, while an
// empty but readable folder has readable true.
FolderListing list_folder(const std::string& path) {
    FolderListing out;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return out;
    out.readable = true;
    const int fd = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        // Skipping every name with a leading dot also drops the "." and ".." entries that readdir
        // returns.
        if (name.empty() || name[0] == '.') continue;
        bool folder = e->d_type == DT_DIR, file = e->d_type == DT_REG;
        // For a link, d_type describes the link itself, so fstatat with flags 0 follows it to the
        // target. A dangling link fails there and is left out.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(fd, e->d_name, &st, 0) != 0) continue;
            folder = S_ISDIR(st.st_mode);
            file = S_ISREG(st.st_mode);
        }
        if (folder) out.folders.push_back({name, sanitize_utf8(name)});
        else if (file) out.files.push_back({name, sanitize_utf8(name)});
    }
    closedir(dir);
    const auto by_name = [](const FolderEntry& a, const FolderEntry& b) {
        const int c = strcasecmp(a.display.c_str(), b.display.c_str());
        // Names equal apart from case, such as "A" and "a", are ordered by raw bytes, because
        // std::sort alone does not keep ties in a fixed order.
        return c != 0 ? c < 0 : a.name < b.name;
    };
    std::sort(out.folders.begin(), out.folders.end(), by_name);
    std::sort(out.files.begin(), out.files.end(), by_name);
    return out;
}

std::vector<std::string> split_patterns(const std::string& patterns) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        std::string p = patterns.substr(start, end - start);
        // For a piece made only of spaces, find_first_not_of gives npos and erase clears it all,
        // so it is not added.
        p.erase(0, p.find_first_not_of(' '));
        while (!p.empty() && p.back() == ' ') p.pop_back();
        if (!p.empty()) out.push_back(p);
        start = end + 1;
    }
    return out;
}

bool matches_any(const std::string& name, const std::vector<std::string>& patterns) {
    if (patterns.empty()) return true;
    for (const std::string& p : patterns) {
        // "*.*" must be caught here, since fnmatch would demand a real dot and refuse a name like
        // "Makefile".
        if (p == "*.*" || p == "*") return true;
        if (fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0) return true;
    }
    return false;
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string parent_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    // "/etc" has its only slash at 0 and yields "/", while "/a/b" yields "/a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace kestova::ui::internal
