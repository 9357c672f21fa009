// Deleting into the desktop trash (the freedesktop.org trash, through GIO: the item can be put
// back from any file manager), and what a folder holds, for the question asked before.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::shell {

// Moves the file or folder at `path` to the trash of its file system. False, with GIO's reason,
// when it cannot be trashed; nothing is then removed.
bool move_to_trash(const std::string& path, std::string& reason);

// Everything below a folder, links not followed (a link counts as a file of its own size).
struct FolderContents {
    uint64_t files = 0;
    uint64_t folders = 0;
    uint64_t bytes = 0;
    bool complete = true;  // every subfolder could be read
};
FolderContents folder_contents(const std::string& folder);

}  // namespace kestova::shell
