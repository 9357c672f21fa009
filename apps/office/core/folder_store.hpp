// The user's document folders: one root ("<Documents>/Kestova"), the folders directly inside it in
// the user's order with one permanent folder, the state file ".kestova-folders.txt" that keeps both,
// the listing of a folder's documents, and creating, renaming and deleting folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "documents.hpp"

namespace kestova::shell {

inline constexpr const char* kFolderStateFile = ".kestova-folders.txt";
inline constexpr const char* kLockMarker = ".kestova-locked";
inline constexpr const char* kEncryptedSuffix = ".kstenc";

struct FolderRecord {
    std::string name;
    std::string path;
    bool permanent = false;
    bool encrypted = false;  // the folder holds the lock marker
};

struct FolderItem {
    std::string name;  // without ".kstenc" for an encrypted file
    std::string path;  // the real file
    FileKind kind = 0;
    int64_t modified = 0;  // 1601 ticks, 0 when unknown
    bool encrypted = false;
};

// True when anything (file, folder or link, even a dangling one) is at the path.
bool exists_any(const std::string& path);

// "<documents_dir()>/Kestova", else "<temp>/Kestova-<uid>" when there is no home folder.
std::string documents_root();

// Drops control bytes and " * / : < > ? \ |, trims white space; "" for a name that would be
// hidden or special (".", "..", or starting with ".").
std::string sanitize_folder_name(const std::string& name);

class FolderStore {
public:
    std::string root;
    bool spanish = false;
    std::string permanent_name;
    std::vector<FolderRecord> records;

    void init(const std::string& root_folder, bool spanish_ui);
    // create_folder: an empty name gets the default one ("New folder", numbered when taken); a
    // name that sanitises to a hidden one is refused (-1). rename_folder never replaces anything.
    void reload();
    // Writes the state file through a temporary sibling; false when it could not be written.
    bool save() const;
    std::vector<FolderItem> list_files(int index) const;
    int create_folder(const std::string& name);
    bool rename_folder(int index, const std::string& name);
    bool delete_folder(int index);
    int permanent_index() const;

private:
    std::vector<std::string> read_order() const;
};

// The documents directly in `folder`, newest first (the listing of FolderStore::list_files).
std::vector<FolderItem> list_documents(const std::string& folder);

}  // namespace kestova::shell
