/*
 * Gives the reader one contiguous view of a file, whichever way the bytes were obtained. Opening
 * tries a mapping first and falls back to a copy in memory; the flag for a regular file ends up
 * true only when the file is mapped or empty, and identify answers only then. The view points into
 * the mapping or the copy, so it lasts no longer than the object.
 */
#include "file_bytes.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "kstv_platform/posix_file.hpp"

namespace kstv::pdf {

namespace {

constexpr std::size_t kChunk = 65536;
// The checksum reads this much before it lets the pages go.
constexpr std::size_t kChecksumSlice = 8u << 20;

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool read_all(int fd, std::string& bytes) {
    try {
        char chunk[kChunk];
        for (;;) {
            const ssize_t got = kstv::platform::read_full(fd, chunk, sizeof chunk);
            if (got < 0) return false;
            bytes.append(chunk, static_cast<std::size_t>(got));
            // A short count is taken as the end. A stream of exactly 65536 bytes therefore needs a
            // second read, which returns 0.
            if (static_cast<std::size_t>(got) < sizeof chunk) return true;
        }
    } catch (const std::exception&) {  // bad_alloc or length_error: larger than memory
        bytes.clear();
        bytes.shrink_to_fit();
        return false;
    }
}

}  // namespace

FileBytes::~FileBytes() {
    if (map_ != nullptr) ::munmap(map_, map_size_);
}

bool FileBytes::open(const char* path) {
    Descriptor file{::open(path, O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0 || ::fstat(file.fd, &info_) != 0) return false;
    regular_ = S_ISREG(info_.st_mode);
    // mmap refuses a length of zero, so an empty file succeeds here with the view left empty.
    if (regular_ && info_.st_size == 0) return true;
    if (regular_) {
        void* map = ::mmap(nullptr, static_cast<std::size_t>(info_.st_size), PROT_READ, MAP_PRIVATE,
                           file.fd, 0);
        if (map != MAP_FAILED) {
            map_ = map;
            map_size_ = static_cast<std::size_t>(info_.st_size);
            bytes_ = std::string_view(static_cast<const char*>(map_), map_size_);
            return true;
        }
        // This also makes identify return nothing, so the extractor neither looks for kept text
        // nor keeps any for such a file.
        regular_ = false;  // a file system that cannot map: read it like a stream
    }
    if (!read_all(file.fd, copy_)) return false;
    bytes_ = copy_;
    return true;
}

std::optional<FileIdentity> FileBytes::identify() const {
    if (!regular_) return std::nullopt;
    FileIdentity id;
    id.device = info_.st_dev;
    id.inode = info_.st_ino;
    id.size = info_.st_size;
    id.mtime_sec = info_.st_mtim.tv_sec;
    id.mtime_nsec = info_.st_mtim.tv_nsec;
    uLong crc = crc32_z(0, Z_NULL, 0);
    // The running value gives the same checksum as a single pass. A 20 MiB file goes in slices of
    // 8, 8 and 4 MiB, and the pages are let go after each.
    for (std::size_t at = 0; at < bytes_.size(); at += kChecksumSlice) {
        const std::size_t n = std::min(kChecksumSlice, bytes_.size() - at);
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(bytes_.data() + at), n);
        release_resident();
    }
    id.checksum = static_cast<std::uint32_t>(crc);
    return id;
}

void FileBytes::release_resident() const {
    if (map_ != nullptr) ::madvise(map_, map_size_, MADV_DONTNEED);
}

}  // namespace kstv::pdf
