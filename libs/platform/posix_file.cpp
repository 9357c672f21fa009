/*
 * Wraps POSIX file calls so that new content can be prepared beside a target and then take its
 * place in one step. The order for that is create_temp_beside, write_all, sync_and_close, then
 * replace_file, which renames and syncs the folder.
 */
#include "kstv_platform/posix_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace kstv::platform {

// Empty means the path has no slash and so lies in the current folder. A run of slashes counts as
// one: "a//b" gives "a", and "/b" gives "/".
std::string parent_folder(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    std::size_t end = slash;
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) return "/";
    return std::string(path.substr(0, end));
}

bool write_all(int fd, const void* data, std::size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd, p, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {  // no progress and no error: treat as a full device
            errno = ENOSPC;
            return false;
        }
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// A result below `length` means the input ended early; it is not an error.
ssize_t read_full(int fd, void* buffer, std::size_t length) {
    char* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd, p + done, length - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

std::string random_suffix() {
    uint64_t value = 0;
    // GRND_NONBLOCK avoids waiting for the kernel's random pool. The fallback mixes clock, process
    // id and a counter so that names differ between processes and calls; the callers' O_EXCL
    // settles a clash.
    if (getrandom(&value, sizeof(value), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(value))) {
        static std::atomic<uint64_t> counter{0};
        const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        value = now ^ (static_cast<uint64_t>(getpid()) << 40) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    }
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
    return text;
}

UniqueFile create_unique_file(const std::string& prefix, mode_t mode) {
    UniqueFile file;
    for (int attempt = 0; attempt < 16; ++attempt) {
        file.path = prefix + "." + random_suffix();
        file.fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        // Only a taken name is worth another try. Any other error returns at once with a negative
        // fd and errno set, and so does the sixteenth clash.
        if (file.fd >= 0 || errno != EEXIST) return file;
    }
    return file;
}

// The file must lie in the target's own folder, because rename does not work across file systems.
// For "docs/a.txt" the name is "docs/.kstv-" and eight hex digits.
UniqueFile create_temp_beside(const std::string& target, mode_t mode) {
    const std::string folder = parent_folder(target);
    const std::string base = folder.empty() ? "" : folder == "/" ? "/" : folder + "/";
    UniqueFile file;
    for (int attempt = 0; attempt < 16; ++attempt) {
        file.path = base + ".kstv-" + random_suffix().substr(0, 8);
        file.fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (file.fd >= 0 || errno != EEXIST) return file;
    }
    return file;
}

bool sync_folder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// When `like` is absent or not a regular file, fd keeps the mode it was created with.
void copy_permissions(int fd, const std::string& like) {
    struct stat st {};
    // Read, write and execute bits only: new content never inherits set-user-id or set-group-id.
    if (::stat(like.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 0777);
}

bool replace_file(const std::string& temp, const std::string& target) {
    if (::rename(temp.c_str(), target.c_str()) != 0) return false;
    // The rename is done; a folder that cannot be synced only weakens durability after a crash.
    sync_folder(parent_folder(target));
    return true;
}

bool rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return false;
    // As with replace_file: the move is done, a folder that cannot be synced only weakens durability.
    const std::string target_folder = parent_folder(to), source_folder = parent_folder(from);
    sync_folder(target_folder);
    // A move between folders changes two directories, and each needs its own sync.
    if (source_folder != target_folder) sync_folder(source_folder);
    return true;
}

bool sync_and_close(int fd) {
    bool ok = ::fsync(fd) == 0;
    // close may overwrite errno, so the fsync error is kept and put back if close succeeds. The
    // descriptor is given up either way; the caller must not close it again.
    const int saved = errno;
    if (::close(fd) != 0) ok = false;
    else if (!ok) errno = saved;
    return ok;
}

}  // namespace kstv::platform
