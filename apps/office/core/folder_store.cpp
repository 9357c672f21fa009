/*
 * Keeps the list of top-level document folders under one root and lists what each folder holds.
 * The disk decides which folders exist; a small state file adds only their order and the name of
 * the permanent one. init() settles the permanent folder and calls reload(), which rebuilds
 * records from the directory and the saved order, and save() writes that order back. Creating,
 * renaming and deleting change the disk first and then run both, in an order that matters. A
 * reload replaces every record, so indexes and references taken before it no longer hold.
 */
#include "folder_store.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "app_shell/text_case.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_platform/posix_file.hpp"
#include "encryption.hpp"
#include "lists.hpp"
#include "trash.hpp"

namespace kestova::shell {

std::string documents_root() {
    const std::string docs = kstv::platform::documents_dir();
    if (!docs.empty()) return docs + "/Kestova";
    // The user id keeps the folders of several users apart in a shared temporary directory.
    return kstv::platform::temp_dir() + "/Kestova-" + std::to_string(::getuid());
}

namespace {

// Control bytes and the characters file managers refuse dropped, white space trimmed.
std::string clean_name(const std::string& name) {
    std::string out;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        // Only bytes below 0x20 and the listed characters go; UTF-8 bytes from 0x80 up pass
        // unchanged. For example " a/b: c " becomes "ab c", since trimming comes after the
        // removal. Dropping the bar also matters to save(), which separates names with it.
        if (b < 0x20 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) continue;
        out.push_back(c);
    }
    std::size_t a = 0, e = out.size();
    while (a < e && std::isspace(static_cast<unsigned char>(out[a]))) ++a;
    while (e > a && std::isspace(static_cast<unsigned char>(out[e - 1]))) --e;
    return out.substr(a, e - a);
}

}  // namespace

std::string sanitize_folder_name(const std::string& name) {
    std::string out = clean_name(name);
    // Tested after cleaning, so " .x" and "?.x" are refused as well. An empty result therefore
    // means either nothing usable or a hidden name; callers tell the two apart with clean_name().
    if (!out.empty() && out[0] == '.') return {};  // hidden, "." and ".." never list
    return out;
}

namespace {

// Guards a name read from the state file before it is joined to the root: a separator or ".."
// would lead outside it, and a leading dot would name a folder that reload() skips.
bool plain_folder_name(const std::string& v) {
    return !v.empty() && v.find_first_of("\\/:") == std::string::npos && v != "." && v != ".." && v[0] != '.';
}

// Splits the state file into lines, accepting CRLF endings and a last line without a newline. A
// file that cannot be read gives no lines, which callers treat as no saved settings.
std::vector<std::string> state_lines(const std::string& root) {
    std::vector<std::string> lines;
    std::string text;
    if (!read_text_file(root + "/" + kFolderStateFile, text)) return lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace

// Does not follow links, so a dangling link still counts as taking the name.
bool exists_any(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

namespace {

// Follows links, unlike exists_any(), so a link in the root that leads to a directory is listed as
// a folder.
bool is_directory(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void FolderStore::init(const std::string& root_folder, bool spanish_ui) {
    root = root_folder;
    spanish = spanish_ui;
    kstv::platform::create_directories(root, nullptr);
    permanent_name = default_permanent_name(spanish);
    bool pinned = false;
    for (const auto& line : state_lines(root)) {
        // Unusable values are passed over, and the last usable "permanent=" line wins. The 10
        // below is the length of that prefix.
        if (line.rfind("permanent=", 0) != 0) continue;
        const std::string value = line.substr(10);
        if (!plain_folder_name(value)) continue;
        permanent_name = value;
        pinned = true;
    }
    // A first start in the other language left its own default folder: that one stays the
    // permanent folder (shown under this language's name) rather than a second one being made.
    const std::string other = default_permanent_name(!spanish);
    if (!pinned && !exists_any(root + "/" + permanent_name) && is_directory(root + "/" + other)) permanent_name = other;
    kstv::platform::create_directories(root + "/" + permanent_name, nullptr);
    reload();
}

std::vector<std::string> FolderStore::read_order() const {
    std::vector<std::string> order;
    for (const auto& line : state_lines(root)) {
        if (line.rfind("order=", 0) != 0) continue;
        const std::string rest = line.substr(6);
        std::size_t start = 0;
        // Empty parts are dropped: "order=A||B|" gives A and B, and a bare "order=" gives nothing.
        while (start <= rest.size()) {
            std::size_t bar = rest.find('|', start);
            if (bar == std::string::npos) bar = rest.size();
            if (bar > start) order.push_back(rest.substr(start, bar - start));
            start = bar + 1;
        }
    }
    return order;
}

void FolderStore::reload() {
    records.clear();
    const std::vector<std::string> order = read_order();
    std::vector<std::string> found;
    if (DIR* dir = ::opendir(root.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.empty() || name[0] == '.') continue;
            if (is_directory(root + "/" + name)) found.push_back(name);
        }
        ::closedir(dir);
    }
    std::vector<std::string> names;
    // Saved order comes first, without names that have left the disk and without repeats, so a
    // stale or hand-edited state file cannot produce a missing or double record.
    for (const auto& n : order) {
        if (std::find(found.begin(), found.end(), n) == found.end()) continue;
        if (std::find(names.begin(), names.end(), n) != names.end()) continue;
        names.push_back(n);
    }
    std::vector<std::string> rest;
    for (const auto& n : found)
        if (std::find(names.begin(), names.end(), n) == names.end()) rest.push_back(n);
    // Folders the saved order does not know follow alphabetically, ignoring case. The raw names
    // break ties, so "a" and "A" keep a fixed order whatever readdir returns.
    std::sort(rest.begin(), rest.end(), [](const std::string& a, const std::string& b) {
        const std::string la = app::to_lower(a), lb = app::to_lower(b);
        return la != lb ? la < lb : a < b;
    });
    names.insert(names.end(), rest.begin(), rest.end());
    bool have_permanent = false;
    for (const auto& n : names) {
        FolderRecord r;
        r.name = n;
        r.path = root + "/" + n;
        r.permanent = n == permanent_name;
        const FolderMark mark = folder_mark(r.path);
        r.encrypted = mark != FolderMark::none;
        r.partial = mark == FolderMark::partial;
        have_permanent = have_permanent || r.permanent;
        records.push_back(std::move(r));
    }
    // The permanent folder was not found on disk, so it is made again and listed last.
    if (!have_permanent && !permanent_name.empty()) {
        FolderRecord r;
        r.name = permanent_name;
        r.path = root + "/" + permanent_name;
        r.permanent = true;
        kstv::platform::create_directories(r.path, nullptr);
        records.push_back(std::move(r));
    }
}

std::string default_permanent_name(bool spanish) { return spanish ? "Documentos" : "Documents"; }

std::string FolderStore::shown_name(const FolderRecord& record) const {
    // Only a permanent folder that still has one of the two default names is translated:
    // "Documents" shows as "Documentos" in the Spanish interface, while path and record keep the
    // name on disk. Once renamed, it shows its own name.
    if (record.permanent && (record.name == default_permanent_name(true) || record.name == default_permanent_name(false)))
        return default_permanent_name(spanish);
    return record.name;
}

// Writes the records in their present order, so it must run while they match the disk.
bool FolderStore::save() const {
    kstv::platform::create_directories(root, nullptr);
    std::string text = "permanent=" + permanent_name + "\norder=";
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i) text += "|";
        text += records[i].name;
    }
    text += "\n";
    return write_text_file_atomic(root + "/" + kFolderStateFile, text);
}

FolderListing list_folder(const std::string& folder) {
    FolderListing listing;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        listing.readable = false;
        // An unreadable folder is reported with its error, which keeps it distinct from an empty
        // one.
        listing.error = errno;
        return listing;
    }
    std::vector<FolderItem> folders, documents;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0) continue;
        // Subfolders are the real ones only: a link never leads the view out of the tree.
        if (S_ISDIR(st.st_mode)) {
            if (name[0] == '.') continue;
            FolderItem item;
            item.name = name;
            item.path = path;
            item.folder = true;
            item.modified = file_time_ticks(st);
            const FolderMark mark = folder_mark(path);
            item.encrypted = mark != FolderMark::none;
            item.partial = mark == FolderMark::partial;
            folders.push_back(std::move(item));
            continue;
        }
        // A link to a document lists as that document (one more look, for links only).
        if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode)) continue;
        const bool encrypted = extension_of(name) == kEncryptedSuffix;
        // The suffix ".kstenc" has 7 characters. The kind is judged from the name beneath it, so
        // "a.txt.kstenc" is shown and classed as "a.txt", while path still names the encrypted
        // file.
        const std::string inner = encrypted ? name.substr(0, name.size() - 7) : name;
        const FileKind kind = file_kind_of(inner);
        if (kind == 3) continue;
        FolderItem item;
        item.name = inner;
        item.path = path;
        item.kind = kind;
        item.modified = file_time_ticks(st);
        item.encrypted = encrypted;
        documents.push_back(std::move(item));
    }
    ::closedir(dir);
    std::sort(folders.begin(), folders.end(), [](const FolderItem& a, const FolderItem& b) {
        const std::string la = app::to_lower(a.name), lb = app::to_lower(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });
    std::sort(documents.begin(), documents.end(), [](const FolderItem& a, const FolderItem& b) {
        // Newest first; the folders, sorted by name, go ahead of all documents.
        return static_cast<uint64_t>(a.modified) > static_cast<uint64_t>(b.modified);
    });
    listing.items = std::move(folders);
    listing.items.insert(listing.items.end(), std::make_move_iterator(documents.begin()),
                         std::make_move_iterator(documents.end()));
    return listing;
}

std::vector<FolderItem> list_documents(const std::string& folder) { return list_folder(folder).items; }

std::vector<FolderItem> FolderStore::list_files(int index) const {
    if (index < 0 || index >= static_cast<int>(records.size())) return {};
    return list_documents(records[static_cast<std::size_t>(index)].path);
}

int FolderStore::create_folder(const std::string& name) {
    std::string base = sanitize_folder_name(name);
    if (base.empty() && !clean_name(name).empty()) {  // a hidden name would never be listed
        errno = EINVAL;
        return -1;
    }
    if (base.empty()) base = spanish ? "Nueva carpeta" : "New folder";
    std::string candidate = base;
    // mkdir itself tests whether a name is free, so no other program can take it between a check
    // and the creation. With "Notes" taken, "Notes 2" is tried, then "Notes 3".
    for (int n = 2;; ++n) {
        if (::mkdir((root + "/" + candidate).c_str(), 0777) == 0) break;
        if (errno != EEXIST) {
            // The root itself has gone: it is made again and the same candidate is retried, since
            // candidate changes only below.
            if (errno == ENOENT && kstv::platform::create_directories(root, nullptr)) continue;
            return -1;
        }
        candidate = base + " " + std::to_string(n);
    }
    // Reload first, so that the new folder has a record; save() then fixes its place in the order.
    // The index is looked up afterwards because sorting decides where it lands.
    reload();
    save();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].name == candidate) return static_cast<int>(i);
    return -1;
}

RenameOutcome FolderStore::rename_folder(int index, const std::string& name, int* error) {
    if (index < 0 || index >= static_cast<int>(records.size())) return RenameOutcome::failed;
    // Blank input and a refused name get different answers: "  " is empty, ".x" is invalid.
    if (clean_name(name).empty()) return RenameOutcome::empty;
    const std::string next = sanitize_folder_name(name);
    if (next.empty()) return RenameOutcome::invalid;
    FolderRecord& r = records[static_cast<std::size_t>(index)];
    // Must come before the search below, which would otherwise find the folder's own record and
    // answer taken.
    if (next == r.name) return RenameOutcome::same;
    for (const auto& other : records)
        if (other.name == next) return RenameOutcome::taken;
    const std::string to = root + "/" + next;
    // Refuses to replace an existing entry, which also covers names that have no record, such as a
    // plain file in the root.
    if (!kstv::platform::rename_no_replace(r.path, to)) {
        if (error != nullptr) *error = errno;
        return errno == EEXIST ? RenameOutcome::taken : RenameOutcome::failed;
    }
    r.name = next;
    r.path = to;
    if (r.permanent) permanent_name = next;
    // Saved before the reload, the reverse of create_folder(): reload() reads the order from the
    // state file, and with the old name still there the renamed folder would lose its place and
    // sort among the unknown ones.
    save();
    reload();
    return RenameOutcome::ok;
}

bool FolderStore::delete_folder(int index, std::string* reason) {
    if (index < 0 || index >= static_cast<int>(records.size())) return false;
    const FolderRecord& r = records[static_cast<std::size_t>(index)];
    // The permanent folder is never deleted; this refusal leaves reason untouched.
    if (r.permanent) return false;
    std::string why;
    if (!move_to_trash(r.path, why)) {
        if (reason != nullptr) *reason = why;
        return false;
    }
    // The reload drops the record of the folder now in the trash, and saving after it takes the
    // name out of the stored order.
    reload();
    save();
    return true;
}

int FolderStore::permanent_index() const {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].permanent) return static_cast<int>(i);
    return -1;
}

}  // namespace kestova::shell
