/*
 * Loads a whole font file into memory through one descriptor. The path is opened once, and the
 * type check, size check and reads all use that descriptor, so they concern the same file even if
 * the path is replaced meanwhile.
 */
#include "font_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kstv_text.h"

namespace kestova::text::internal {

namespace {

// Closes the descriptor on every return path; copying is deleted because two owners would close it
// twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool read_font_file(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        error = "cannot open " + path;
        return false;
    }
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot open " + path + " (not a regular file)";
        return false;
    }
    // The sign is tested first because the cast would turn a negative size into a huge one. A file
    // of exactly the limit passes.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > KSTV_TEXT_MAX_FONT_BYTES) {
        error = "cannot open " + path + " (file too large)";
        return false;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = "read failed";
        return false;
    }
    bytes.assign(static_cast<std::size_t>(st.st_size), 0);
    std::size_t done = 0;
    // A read may return less than asked: for 1000 bytes, 600 and then 400.
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "read failed";
            return false;
        }
        if (got == 0) break;  // the file shrank while being read: keep what is there
        done += static_cast<std::size_t>(got);
    }
    // Drops the zero filler after a short file.
    bytes.resize(done);
    return true;
}

}  // namespace kestova::text::internal
