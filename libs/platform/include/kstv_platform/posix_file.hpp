// Careful POSIX file primitives: whole writes and reads, unique sibling files, durable renames.
// Paths are UTF-8 and use '/' as the only separator.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kstv::platform {

// The folder part of `path`: everything before the last '/', without the '/' run before the last
// component. "" for a bare name, "/" for an entry of the root folder.
std::string parent_folder(std::string_view path);

// Writes all `length` bytes, going on after short writes and EINTR. False (errno set) on failure.
bool write_all(int fd, const void* data, std::size_t length);

// Reads until `length` bytes are in `buffer` or the file ends, going on after short reads and
// EINTR. Returns the count read, or -1 (errno set) on a read error.
ssize_t read_full(int fd, void* buffer, std::size_t length);

// A hex text from the system's random source (falls back to a per-process counter mixed with
// the clock), for names that must not collide with other writers.
std::string random_suffix();

// A file created exclusively (O_CREAT|O_EXCL|O_NOFOLLOW) under a fresh name that begins with
// `prefix`, opened for writing with permission bits `mode` (before the umask).
struct UniqueFile {
    int fd = -1;       // -1 when creation failed; errno then tells why
    std::string path;  // the name tried last
};
UniqueFile create_unique_file(const std::string& prefix, mode_t mode);

// A fresh temporary file in the folder of `target`, to be renamed over it: ".kstv-" and eight
// random hex digits, so the name is short and never depends on the target's own length (any
// name the file system allows can be replaced). Created as create_unique_file does.
UniqueFile create_temp_beside(const std::string& target, mode_t mode);

// fsync of a folder, "" meaning the current one. Best effort: false when it could not be done.
bool sync_folder(const std::string& folder);

// Gives the file at `fd` the permission bits of the existing file `like` (followed through links)
// (read, write and execute for owner, group and others) so that a replacement never widens
// access; a missing `like` changes nothing.
void copy_permissions(int fd, const std::string& like);

// Replaces `target` with the finished file `temp` of the same folder: rename(2), then fsync of the
// folder. On failure returns false with errno set, and `temp` is still there.
bool replace_file(const std::string& temp, const std::string& target);

// Moves `from` to the name `to` only when nothing is there yet: renameat2 with RENAME_NOREPLACE,
// then fsync of the folders involved. False with errno set on failure (EEXIST when `to` is taken;
// EINVAL when the file system cannot rename without replacing); both names are then as they were.
// There is no replacing fallback.
bool rename_no_replace(const std::string& from, const std::string& to);

// Ends a write: fsync and close of `fd`, both checked. The descriptor is closed in every case.
bool sync_and_close(int fd);

}  // namespace kstv::platform
