// The user's document folders: one root ("<Documents>/Kestova"), the folders directly inside it in
// the user's order with one permanent folder, the state file ".kestova-folders.txt" that keeps both,
// the listing of a folder (its subfolders and documents), and creating, renaming and deleting
// folders. A deleted folder goes to the desktop trash.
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
    bool partial = false;    // ... and its encryption did not end
};

struct FolderItem {
    std::string name;  // without ".kstenc" for an encrypted file
    std::string path;  // the real file or folder
    FileKind kind = 0;
    int64_t modified = 0;  // 1601 ticks, 0 when unknown
    bool encrypted = false;  // a ".kstenc" file, or a subfolder with the lock marker
    bool folder = false;     // a subfolder
    bool partial = false;    // a subfolder whose encryption did not end
};

// A listing: the subfolders by name, then the documents newest first. `readable` is false (and
// `error` the errno) when the folder could not be read.
struct FolderListing {
    std::vector<FolderItem> items;
    bool readable = true;
    int error = 0;
};

// Why a rename did not happen.
enum class RenameOutcome { ok, empty, invalid, same, taken, failed };

// True when anything (file, folder or link, even a dangling one) is at the path.
bool exists_any(const std::string& path);

// "<documents_dir()>/Kestova", else "<temp>/Kestova-<uid>" when there is no home folder.
std::string documents_root();

// Drops control bytes and " * / : < > ? \ |, trims white space; "" for a name that would be
// hidden or special (".", "..", or starting with ".").
std::string sanitize_folder_name(const std::string& name);

// The permanent folder's name on a first start: "Documentos" or "Documents".
std::string default_permanent_name(bool spanish);

class FolderStore {
public:
    std::string root;
    bool spanish = false;
    std::string permanent_name;
    std::vector<FolderRecord> records;

    void init(const std::string& root_folder, bool spanish_ui);
    // create_folder: an empty name gets the default one ("New folder", numbered when taken); a
    // name that sanitises to a hidden one is refused (-1, errno EINVAL); -1 with errno set when the
    // folder cannot be made. rename_folder never replaces anything (`error` gets the errno of a
    // failed rename).
    void reload();
    // Writes the state file through a temporary sibling; false when it could not be written.
    bool save() const;
    std::vector<FolderItem> list_files(int index) const;
    int create_folder(const std::string& name);
    RenameOutcome rename_folder(int index, const std::string& name, int* error = nullptr);
    // Moves the folder to the trash; false with the reason when that cannot be done (nothing is
    // then removed: a folder is never deleted for good).
    bool delete_folder(int index, std::string* reason = nullptr);
    int permanent_index() const;
    // The name the launcher shows: a permanent folder still under either language's default name
    // shows this language's one; every other folder its own name.
    std::string shown_name(const FolderRecord& record) const;

private:
    std::vector<std::string> read_order() const;
};

// The subfolders and documents directly in `folder` (the listing of FolderStore::list_files).
FolderListing list_folder(const std::string& folder);
std::vector<FolderItem> list_documents(const std::string& folder);

}  // namespace kestova::shell
