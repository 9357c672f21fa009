// Watching a mapped model file for writers. A model's weights are read in place from the mapping,
// so a file cut short under it turns the next read into SIGBUS. The guard keeps the file's
// identity (device, inode, size, modification time) from the moment it was mapped and, where the
// file system grants one, a read lease on it: the kernel then tells this process, by a signal, as
// soon as another process opens the file for writing or truncates it, and holds that writer back
// until the lease is given up. A guard whose file changed stays changed: the mapping must be
// dropped and the file loaded again.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace kstv_llm {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = -1;
    timespec modified{};
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

class FileGuard {
public:
    FileGuard() = default;
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;
    ~FileGuard() { release(); }

    // Takes over `fd` (open read-only on `path`), records the identity and asks for the lease.
    // False when the descriptor cannot even be examined (it is closed then).
    bool watch(int fd, const std::string& path);

    // Starts a use of the mapping. False when the file changed since it was mapped (written,
    // truncated, replaced or removed); the mapping must then not be touched.
    bool begin_use();
    // While a use runs: false as soon as a writer came or the file differs (and from then on).
    bool unchanged();
    // Ends a use. A writer that came meanwhile is let go now.
    void end_use();

    // True once the file was seen changed (by a use or by the lease's signal).
    bool changed() const;
    // True while the kernel holds a read lease for this file.
    bool leased() const;

    // Gives up the lease and the descriptor; the guard then watches nothing.
    void release();

private:
    int fd_ = -1;
    int slot_ = -1;  // the lease's slot, -1 without a lease
    std::string path_;
    FileIdentity identity_;
    bool seen_changed_ = false;
};

// The identity of an open file, or of the file at a path; false when it cannot be read.
bool identity_of(int fd, FileIdentity& out);
bool identity_of(const std::string& path, FileIdentity& out);

}  // namespace kstv_llm
