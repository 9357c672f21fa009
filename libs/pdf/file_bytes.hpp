// The bytes of a file being read for its text.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kstv::pdf {

// What tells one state of a file from another: a rewrite changes the modification time or the
// size, a replacement the inode, and the content checksum catches a rewrite of the same size
// within one tick of the file system's clock.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtime_sec = 0;
    std::int64_t mtime_nsec = 0;
    std::uint32_t checksum = 0;

    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               mtime_sec == o.mtime_sec && mtime_nsec == o.mtime_nsec && checksum == o.checksum;
    }
};

// A regular file is mapped read-only, so object bodies are views into the page cache rather
// than a copy; any other kind of file (a pipe, a device) is read whole into memory.
class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Opens the file at the UTF-8 `path`. False when it cannot be opened, a read fails part-way
    // (a truncated copy is not the file) or it does not fit in memory.
    bool open(const char* path);

    std::string_view bytes() const { return bytes_; }

    // The identity of a regular file, its checksum included (which reads the whole file);
    // nothing for other kinds of file.
    std::optional<FileIdentity> identify() const;

    // Hands the mapped pages back to the page cache; later reads fault them in again. A long
    // read calls it now and then, so that what stays resident is what it read lately.
    void release_resident() const;

private:
    void* map_ = nullptr;
    std::size_t map_size_ = 0;
    std::string copy_;
    std::string_view bytes_;
    bool regular_ = false;
    struct stat info_ {};
};

}  // namespace kstv::pdf
