// The recent documents and the favourite templates, each in a small text file of the launcher's
// data folder: "favorites.txt" (one decimal key a line, ascending) and "recents.txt" (UTF-8 paths,
// newest first, at most 8, line feeds only).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "documents.hpp"
#include "kstv_task.h"

namespace kestova::shell {

inline constexpr std::size_t kMaxRecents = 8;

struct RecentEntry {
    std::string path;    // absolute, as stored
    std::string name;    // file name part, the card title
    std::string folder;  // parent folder, the card's second line
    FileKind kind = 3;
};

// "<local data>/Kestova", and the two files in it.
std::string launcher_data_dir();
std::string favorites_path();
std::string recents_path();

// Keys of a favorites.txt text: per line, trailing carriage returns and spaces removed, empty lines
// skipped, the rest read as strtol reads a base-10 number (lines without a digit skipped).
std::set<int32_t> parse_favorites(const std::string& text);
// "%d\n" per key, ascending.
std::string format_favorites(const std::set<int32_t>& keys);

// The entry for an absolute path.
RecentEntry make_recent_entry(const std::string& path);

// Entries of a recents.txt text: lines without one trailing carriage return, empty ones, ones with
// a NUL byte and paths that do not exist skipped, at most 8.
std::vector<RecentEntry> parse_recents(const std::string& text);
// Each path and a line feed.
std::string format_recents(const std::vector<RecentEntry>& entries);

// `path` made absolute against the current folder and normalised ("." and ".." resolved by name).
std::string absolute_path(const std::string& path);

// The first entry with exactly this path, or null; removing every such entry.
const RecentEntry* find_recent(const std::vector<RecentEntry>& entries, const std::string& path);
void remove_recent(std::vector<RecentEntry>& entries, const std::string& path);

// Writing the recent list in the background: the job owns a RecentsSave (made by
// new_recents_save, which numbers it) and frees it. Saves are serialised and a save older than
// one already written is dropped, so the file always ends with the last content, complete: it is
// written beside the target and renamed over it. 0 written (or superseded), 1 failed.
struct RecentsSave {
    std::string target;
    std::string content;
    uint64_t generation = 0;
};
RecentsSave* new_recents_save(std::string target, std::string content);
int32_t save_recents_job(kstv_cancel_token* token, void* user);

// The whole file as text; false when it cannot be read (missing included).
bool read_text_file(const std::string& path, std::string& text);

// Writes `text` through a temporary sibling renamed over `path`, creating the folder first.
bool write_text_file_atomic(const std::string& path, const std::string& text);

}  // namespace kestova::shell
