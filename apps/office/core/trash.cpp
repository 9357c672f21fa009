/*
 * Sends a path to the desktop trash through GIO and, independently of that, totals what lies below
 * a folder by walking it with a list of pending folders.
 */
#include "trash.hpp"

#include <dirent.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <vector>

namespace kestova::shell {

bool move_to_trash(const std::string& path, std::string& reason) {
    reason.clear();
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const gboolean ok = g_file_trash(file, nullptr, &error);
    if (!ok) reason = error != nullptr && error->message != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    g_object_unref(file);
    return ok != FALSE;
}

FolderContents folder_contents(const std::string& folder) {
    FolderContents contents;
    // The pending list replaces recursion: a subfolder waits here until the current directory is
    // closed, so one directory stream is open at a time however deep the tree.
    std::vector<std::string> pending = {folder};
    while (!pending.empty()) {
        const std::string path = pending.back();
        pending.pop_back();
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr) {
            contents.complete = false;
            continue;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string full = path + "/" + name;
            struct stat st{};
            // lstat describes a link itself, so a link to a folder is counted as a file and a loop
            // of links cannot keep the walk going.
            if (::lstat(full.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                ++contents.folders;
                pending.push_back(full);
            } else {
                ++contents.files;
                contents.bytes += static_cast<uint64_t>(st.st_size);
            }
        }
        ::closedir(dir);
    }
    return contents;
}

}  // namespace kestova::shell
