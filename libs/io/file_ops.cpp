#include "file_ops.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "kstv_platform/folders.hpp"
#include "kstv_platform/posix_file.hpp"

namespace kestova::io {

namespace platform = kstv::platform;

namespace {

std::string system_text(int err) { return std::system_category().message(err); }

// Closes and removes an unfinished temporary file; its own failures change nothing.
void discard_temp(int fd, const std::string& name) {
    if (fd >= 0) ::close(fd);
    ::unlink(name.c_str());
}

}  // namespace

bool file_exists(const char* path) {
    struct stat st {};
    return path != nullptr && ::stat(path, &st) == 0;
}

Outcome make_directories(const char* path) {
    if (path == nullptr) return Outcome::failure(KSTV_ERR_INVALID_ARG, "null path");
    std::string text;
    if (!platform::create_directories(path, &text)) return Outcome::failure(KSTV_ERR_IO, text);
    return Outcome::success();
}

Outcome read_file(const char* path, uint8_t* buffer, std::size_t* io_len) {
    if (path == nullptr || io_len == nullptr) return Outcome::failure(KSTV_ERR_INVALID_ARG, "null arg");
    // O_NONBLOCK: a FIFO without a writer would block the open for good; it is refused below like
    // every other file that is not a regular one. The size comes from what was opened.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR || err == ELOOP || err == ENAMETOOLONG)
            return Outcome::failure(KSTV_ERR_NOT_FOUND, system_text(err));
        return Outcome::failure(KSTV_ERR_IO, "open failed");
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return Outcome::failure(KSTV_ERR_NOT_FOUND, system_text(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Outcome::failure(KSTV_ERR_IO, "not a regular file");
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    if (buffer == nullptr || *io_len < size) {
        ::close(fd);
        *io_len = size;
        return Outcome::failure(KSTV_ERR_FAILURE, "buffer too small");
    }
    // A file that shrank since its size was taken must not pass for a whole read.
    const ssize_t got = platform::read_full(fd, buffer, size);
    ::close(fd);
    if (got < 0 || static_cast<std::size_t>(got) != size) return Outcome::failure(KSTV_ERR_IO, "read failed");
    *io_len = size;
    return Outcome::success();
}

Outcome write_atomic(const char* path, const void* data, std::size_t length) {
    if (path == nullptr || (data == nullptr && length > 0)) return Outcome::failure(KSTV_ERR_INVALID_ARG, "null arg");
    const std::string target = path;
    const std::string folder = platform::parent_folder(target);
    if (!folder.empty()) {
        std::string text;
        if (!platform::create_directories(folder, &text))
            return Outcome::failure(KSTV_ERR_IO, fmt::format("mkdir {} failed: {}", folder, text));
    }

    // A private file must stay private: the new one is born 0600 and then given the old bits.
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    platform::UniqueFile temp = platform::create_temp_beside(target, replacing ? 0600 : 0666);
    if (temp.fd < 0)
        return Outcome::failure(KSTV_ERR_IO, fmt::format("open temp {} failed: {}", temp.path, system_text(errno)));
    if (replacing) platform::copy_permissions(temp.fd, target);

    const bool written = length == 0 || platform::write_all(temp.fd, data, length);
    if (!written) {
        discard_temp(temp.fd, temp.path);
        return Outcome::failure(KSTV_ERR_IO, "write to temp failed");
    }
    if (!platform::sync_and_close(temp.fd)) {
        discard_temp(-1, temp.path);
        return Outcome::failure(KSTV_ERR_IO, "write to temp failed");
    }
    if (!platform::replace_file(temp.path, target)) {
        const int err = errno;
        discard_temp(-1, temp.path);
        return Outcome::failure(KSTV_ERR_IO, fmt::format("rename failed: {}", system_text(err)));
    }
    return Outcome::success();
}

}  // namespace kestova::io
