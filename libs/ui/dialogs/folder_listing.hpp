// One folder's entries for the file chooser: subfolders and regular files, found with readdir
// and, only where the entry type is unknown or a link, one stat. Nothing is opened, so FIFOs,
// devices and unreadable folders never block the listing.
#pragma once

#include <string>
#include <vector>

namespace kestova::ui::internal {

struct FolderEntry {
    std::string name;     // the raw bytes
    std::string display;  // valid UTF-8 (ill-formed bytes shown as U+FFFD)
};

struct FolderListing {
    bool readable = false;
    std::vector<FolderEntry> folders;  // sorted case-insensitively, "." names hidden
    std::vector<FolderEntry> files;    // regular files only
};

FolderListing list_folder(const std::string& path);

// The ";"-separated patterns ("*.csv;*.tsv"), matched case-insensitively against a name; an
// empty pattern list matches everything.
std::vector<std::string> split_patterns(const std::string& patterns);
bool matches_any(const std::string& name, const std::vector<std::string>& patterns);

// Path helpers on "/" paths.
std::string join_path(const std::string& folder, const std::string& name);
std::string parent_of(const std::string& path);  // "/" for a top-level entry, "" for a bare name
bool is_folder(const std::string& path);
bool is_file(const std::string& path);  // a regular file (links followed)

}  // namespace kestova::ui::internal
