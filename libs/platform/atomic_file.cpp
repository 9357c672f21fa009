#include "kstv_platform/atomic_file.hpp"

#include <unistd.h>

#include "kstv_platform/posix_file.hpp"

namespace kstv::platform {

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& target) {
    discard();
    target_ = target;
    // A short hidden name in the target's folder: same file system (so rename is atomic), and no
    // risk of passing the file-name length limit that "<target>.tmp" could.
    const UniqueFile file = create_temp_beside(target, 0666);
    if (file.fd < 0) return false;
    temp_ = file.path;
    stream_ = fdopen(file.fd, "wb");
    if (stream_ == nullptr) {
        ::close(file.fd);
        discard();
        return false;
    }
    return true;
}

bool AtomicFile::commit() {
    if (stream_ == nullptr) return false;
    const int fd = fileno(stream_);
    copy_permissions(fd, target_);
    bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0 && ::fsync(fd) == 0;
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    if (ok && replace_file(temp_, target_)) {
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
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

}  // namespace kstv::platform
