// Building archives. libzip writes the whole archive at close; it goes to a fresh sibling of the
// target that is synced and renamed over it, so a failed save never harms the previous file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "file_ops.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_platform/posix_file.hpp"
#include "zip_archive.hpp"
#include "zip_handles.hpp"
#include "zip_timestamps.hpp"

namespace kestova::io {

namespace platform = kstv::platform;

namespace {

// The end-of-central-directory record alone: an archive without entries. libzip writes no file
// at all for an empty archive, but a caller that closes an empty writer expects one.
constexpr unsigned char kEmptyArchive[22] = {'P', 'K', 5, 6};

Outcome close_failed() { return Outcome::failure(KSTV_ERR_IO, "writer_close failed"); }

// Clears the entry times of libzip's finished file, syncs it and moves it onto the target.
bool publish(const std::string& temp, const std::string& target) {
    const int fd = ::open(temp.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    if (!clear_dos_timestamps(fd)) {
        ::close(fd);
        return false;
    }
    platform::copy_permissions(fd, target);
    if (!platform::sync_and_close(fd)) return false;
    return platform::replace_file(temp, target);
}

}  // namespace

Outcome writer_create(const char* path, uint64_t& handle) {
    if (path == nullptr) return Outcome::failure(KSTV_ERR_INVALID_ARG, "null arg");
    const std::string target = path;
    const std::string folder = platform::parent_folder(target);
    if (!folder.empty()) platform::create_directories(folder, nullptr);

    // The target is not touched before close; only check that close will be able to replace it.
    const Outcome cannot_write = Outcome::failure(KSTV_ERR_IO, "writer_open_file");
    struct stat st {};
    if (target.empty() || target.back() == '/') return cannot_write;
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return cannot_write;
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) return cannot_write;

    // libzip gives its own temporary file the mode of the file it opened, so that file is made here,
    // exclusively and private while it replaces an existing file (whose bits it gets at close).
    const bool replacing = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    platform::UniqueFile temp = platform::create_unique_file(target + ".kstv-tmp", replacing ? 0600 : 0666);
    if (temp.fd < 0) return cannot_write;
    ::close(temp.fd);
    auto record = std::make_shared<WriterRecord>();
    record->path = target;
    record->temp = temp.path;
    int err = 0;
    // Under load libzip now and then judges the file just made here read-only (ZIP_ER_RDONLY,
    // seen with several threads opening archives at once); the file is ours and writable, so
    // a few more tries are safe.
    for (int attempt = 0; attempt < 5; ++attempt) {
        record->archive = zip_open(record->temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (record->archive != nullptr || err != ZIP_ER_RDONLY) break;
    }
    if (record->archive == nullptr) {
        ::unlink(record->temp.c_str());
        if (err == ZIP_ER_MEMORY) return Outcome::failure(KSTV_ERR_CREATE_FAILED, "writer_create");
        return cannot_write;
    }
    handle = ZipHandles::instance().add_writer(std::move(record));
    return Outcome::success();
}

Outcome writer_add_entry(uint64_t handle, const char* name, const void* data, std::size_t length, int32_t level) {
    if (name == nullptr || (data == nullptr && length > 0)) return Outcome::failure(KSTV_ERR_INVALID_ARG, "null arg");
    const auto record = ZipHandles::instance().find_writer(handle);
    if (!record) return Outcome::failure(KSTV_ERR_NOT_FOUND, "unknown writer");
    const Outcome refused = Outcome::failure(KSTV_ERR_IO, fmt::format("zip add_buffer '{}' failed", name));
    zip_t* archive = record->archive;

    // libzip reads the bytes only at close, so it gets its own copy (freed by libzip).
    void* copy = nullptr;
    if (length > 0) {
        copy = std::malloc(length);
        if (copy == nullptr) {
            record->spoiled = true;
            return Outcome::failure(KSTV_ERR_FAILURE, "out of memory");
        }
        std::memcpy(copy, data, length);
    }
    zip_source_t* source = zip_source_buffer(archive, copy, length, 1);
    if (source == nullptr) {
        std::free(copy);
        record->spoiled = true;
        return refused;
    }
    // A name already present is refused, not replaced.
    const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        record->spoiled = true;
        return refused;
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    const zip_int32_t method = level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    const auto flags = static_cast<zip_uint32_t>(level < 0 ? 0 : std::min(level, 9));  // 0: libzip's default
    if (zip_set_file_compression(archive, entry, method, level == 0 ? 0 : flags) != 0 ||
        zip_file_set_dostime(archive, entry, 0, 0, 0) != 0) {
        record->spoiled = true;
        return refused;
    }
    ++record->entries;
    return Outcome::success();
}

Outcome writer_close(uint64_t handle) {
    const auto record = ZipHandles::instance().take_writer(handle);
    if (!record) return Outcome::failure(KSTV_ERR_NOT_FOUND, "unknown writer");
    zip_t* archive = record->archive;
    record->archive = nullptr;
    if (record->spoiled) {
        zip_discard(archive);
        ::unlink(record->temp.c_str());
        return close_failed();
    }
    if (record->entries == 0) {
        zip_discard(archive);
        ::unlink(record->temp.c_str());
        return write_atomic(record->path.c_str(), kEmptyArchive, sizeof(kEmptyArchive)).ok() ? Outcome::success()
                                                                                             : close_failed();
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        ::unlink(record->temp.c_str());
        return close_failed();
    }
    if (!publish(record->temp, record->path)) {
        ::unlink(record->temp.c_str());
        return close_failed();
    }
    return Outcome::success();
}

}  // namespace kestova::io
