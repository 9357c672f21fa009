#include "kstv_platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace kstv::platform {

namespace {

// The process's umask without changing it (umask(2) can only be read by setting it, which races
// with other threads creating files).
mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& target) {
    discard();
    target_ = target;
    // A short hidden name in the target's folder: same file system (so rename is atomic), and no
    // risk of passing the file-name length limit that "<target>.tmp" could.
    const std::size_t slash = target.rfind('/');
    std::string pattern = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".kstv-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return false;
    temp_ = pattern;
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
        close(fd);
        discard();
        return false;
    }
    return true;
}

bool AtomicFile::commit() {
    if (stream_ == nullptr) return false;
    const int fd = fileno(stream_);
    struct stat existing {};
    const mode_t mode = stat(target_.c_str(), &existing) == 0 ? (existing.st_mode & 07777)
                                                              : (0666 & ~current_umask());
    bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0 && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    if (ok && std::rename(temp_.c_str(), target_.c_str()) == 0) {
        temp_.clear();
        return true;
    }
    discard();
    return false;
}

void AtomicFile::discard() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

}  // namespace kstv::platform
