/*
 * Keeps the launcher's favourites and recent files as plain text, one entry to a line, in two
 * files under the local data folder. The parsers drop lines they cannot use, and the formatters
 * write the same layout back. Recents are saved by a job: new_recents_save numbers a snapshot, and
 * save_recents_job writes it unless a newer one has already been written.
 */
#include "lists.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "kstv_platform/atomic_file.hpp"
#include "kstv_platform/folders.hpp"

namespace kestova::shell {

namespace fs = std::filesystem;

std::string launcher_data_dir() { return kstv::platform::local_data_dir() + "/Kestova"; }
std::string favorites_path() { return launcher_data_dir() + "/favorites.txt"; }
std::string recents_path() { return launcher_data_dir() + "/recents.txt"; }

namespace {

// Stops as soon as fn returns false. A last line without a newline is still passed on, while a
// closing newline adds no empty line: "a\nb\n" gives "a" and "b".
template <typename Fn>
void for_each_line(const std::string& text, Fn fn) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (!fn(text.substr(start, end - start))) return;
        start = end + 1;
    }
}

}  // namespace

bool read_text_file(const std::string& path, std::string& text) {
    std::vector<unsigned char> bytes;
    if (!read_whole_file(path, bytes)) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool write_text_file_atomic(const std::string& path, const std::string& text) {
    // The result is ignored because a folder that could not be made shows up as a failed open.
    kstv::platform::create_directories(parent_of(path), nullptr);
    kstv::platform::AtomicFile out;
    if (!out.open(path)) return false;
    // Empty text skips the write but still commits, so an emptied list is saved too. A short write
    // returns before commit.
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out.stream()) != text.size()) return false;
    return out.commit();
}

std::set<int32_t> parse_favorites(const std::string& text) {
    std::set<int32_t> keys;
    for_each_line(text, [&](std::string line) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty()) return true;
        char* end = nullptr;
        // Only the leading number counts: "12abc" gives 12, and "abc" leaves end at the start and
        // is dropped. The range test matters where long is wider than 32 bits.
        const long value = std::strtol(line.c_str(), &end, 10);
        if (end != line.c_str() && value >= INT32_MIN && value <= INT32_MAX) keys.insert(static_cast<int32_t>(value));
        return true;
    });
    return keys;
}

std::string format_favorites(const std::set<int32_t>& keys) {
    std::string out;
    // The set iterates in ascending order, so equal sets give identical text.
    for (const int32_t key : keys) {
        char line[32];
        std::snprintf(line, sizeof line, "%d\n", key);
        out += line;
    }
    return out;
}

RecentEntry make_recent_entry(const std::string& path) {
    RecentEntry e;
    e.path = path;
    e.name = file_name_of(path);
    e.folder = parent_of(path);
    e.kind = file_kind_of(path);
    return e;
}

std::vector<RecentEntry> parse_recents(const std::string& text) {
    std::vector<RecentEntry> entries;
    for_each_line(text, [&](std::string line) {
        // The limit counts entries kept, not lines read, so lines for vanished files take up no
        // places.
        if (entries.size() >= kMaxRecents) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.find('\0') != std::string::npos) return true;  // no path holds a NUL
        struct stat st{};
        // Files that no longer exist are dropped while loading.
        if (::stat(line.c_str(), &st) != 0) return true;
        entries.push_back(make_recent_entry(line));
        return true;
    });
    return entries;
}

std::string format_recents(const std::vector<RecentEntry>& entries) {
    std::string out;
    for (const auto& e : entries) out += e.path + "\n";
    return out;
}

// Works on the text of the path and resolves no links: "/a/b/../c/" becomes "/a/c", while "/"
// stays. This matters because find_recent and remove_recent compare paths character by character.
std::string absolute_path(const std::string& path) {
    std::error_code ec;
    const fs::path abs = fs::absolute(fs::path(path), ec);
    if (ec) return path;
    std::string out = abs.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// The result points into the vector and is valid only until the vector changes.
const RecentEntry* find_recent(const std::vector<RecentEntry>& entries, const std::string& path) {
    for (const auto& e : entries)
        if (e.path == path) return &e;
    return nullptr;
}

void remove_recent(std::vector<RecentEntry>& entries, const std::string& path) {
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const RecentEntry& e) { return e.path == path; }),
                  entries.end());
}

namespace {

// Starts at 1, above the initial written generation of 0, so the first save is not taken for an
// old one.
std::atomic<uint64_t> g_next_generation{1};
std::mutex g_save_lock;
uint64_t g_written_generation = 0;  // guarded by g_save_lock

}  // namespace

// The caller owns the result until it is handed to save_recents_job, which frees it on every path.
// The number is drawn here, so the order of creation decides which list is newer, not the order in
// which jobs run.
RecentsSave* new_recents_save(std::string target, std::string content) {
    auto* save = new RecentsSave;
    save->target = std::move(target);
    save->content = std::move(content);
    save->generation = g_next_generation.fetch_add(1);
    return save;
}

int32_t save_recents_job(kstv_cancel_token* /*token*/, void* user) {
    std::unique_ptr<RecentsSave> save(static_cast<RecentsSave*>(user));
    if (!save || save->target.empty()) return 1;
    // Held across the check, the write and the update, or an older list could replace a newer one
    // between them. If 5 is written first, job 4 returns 0 without touching the file.
    std::lock_guard lock(g_save_lock);
    if (save->generation <= g_written_generation) return 0;  // a newer list is already on disk
    if (!write_text_file_atomic(save->target, save->content)) return 1;
    // Recorded only after a successful write, so a failed save does not make other pending ones
    // look outdated.
    g_written_generation = save->generation;
    return 0;
}

}  // namespace kestova::shell
