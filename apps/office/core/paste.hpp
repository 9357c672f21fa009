// Pasting the clipboard into a document folder: copied or cut files and folders (text/uri-list and
// the copied-files item file managers use), a PNG image, or text. Nothing is ever written over an
// existing name.
#pragma once

#include <string>
#include <vector>

namespace kestova::shell {

inline constexpr int kMaxCopyNumber = 9999;

// `folder`/<file name of source> when free, else "stem (n)ext" for the first free n of 2..9999;
// "" when every one is taken. A name that exists as anything (a folder, a dangling link) is taken.
std::string unique_target_path(const std::string& folder, const std::string& source);

// True when `inner` is `outer` or lies below it, after resolving both (links, "..").
bool path_inside(const std::string& inner, const std::string& outer);

// Why an item of the clipboard was not pasted.
enum class PasteRefusal { into_itself, link, missing, too_long, no_free_name, copy_failed, bad_image };

struct PasteFailure {
    std::string name;  // the item's file name
    PasteRefusal why = PasteRefusal::copy_failed;
};

struct PasteResult {
    int created = 0;  // new items in the folder
    int failed = 0;   // items that were refused or could not be written
    std::vector<PasteFailure> failures;  // one per failed item, in clipboard order
};

// Pastes the clipboard's content into `folder`. File lists come first, then "image/png", then text.
// A folder is never pasted into itself or below itself; a cut moves by a rename that replaces
// nothing (across file systems: a copy, links skipped, then only what was copied is removed).
PasteResult paste_into_folder(const std::string& folder);

// The parts, for the paste and its tests.
// Copies a file or folder tree to the free name `target` (created exclusively, links skipped).
// False when anything could not be copied; what it created is then removed again.
bool copy_tree(const std::string& source, const std::string& target);
// Moves `source` to `target`: rename_no_replace, or on another file system copy_tree, then
// removal of exactly the copied entries. False (source kept) when the move failed.
bool move_tree(const std::string& source, const std::string& target);

}  // namespace kestova::shell
