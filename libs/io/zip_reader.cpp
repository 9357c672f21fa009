// Reading entries of an archive. Names are exact keys; nothing read here ever becomes a path.
#include <zip.h>

#include <memory>

#include "kstv_io.h"
#include "zip_archive.hpp"
#include "zip_handles.hpp"

namespace kestova::io {

namespace {

// index and size mean something only when outcome is ok. too_large sets one failure apart, so that
// reader_entry_size can answer it with its own code.
struct EntryInfo {
    Outcome outcome;
    zip_uint64_t index = 0;
    zip_uint64_t size = 0;
    bool too_large = false;
};

EntryInfo locate(zip_t* archive, const char* name) {
    EntryInfo info;
    const zip_int64_t index = zip_name_locate(archive, name, 0);
    if (index < 0) {
        info.outcome = Outcome::failure(KSTV_ERR_NOT_FOUND, "entry not found");
        return info;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // libzip marks in st.valid which fields it filled in; without the ZIP_STAT_SIZE bit st.size
    // would say nothing about the entry.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
        info.outcome = Outcome::failure(KSTV_ERR_IO, "entry info missing");
        return info;
    }
    // An entry of exactly 536870912 bytes passes and one byte more is refused. Checking here,
    // before the callers cast the size, also keeps it within int64_t and a 32-bit size_t.
    if (st.size > kMaxEntrySize) {
        info.outcome = Outcome::failure(KSTV_ERR_IO, "entry too large");
        info.too_large = true;
        return info;
    }
    info.index = static_cast<zip_uint64_t>(index);
    info.size = st.size;
    return info;
}

// Serves the early returns, where a failure is already being reported and the result of the close
// no longer matters.
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

Outcome reader_open(const char* path, uint64_t& handle) {
    if (path == nullptr) return Outcome::failure(KSTV_ERR_INVALID_ARG, "null arg");
    int err = 0;
    zip_t* archive = zip_open(path, ZIP_RDONLY, &err);
    if (archive == nullptr) {
        // Every other reason, a file that is not a zip archive included, comes back as
        // KSTV_ERR_NOT_FOUND.
        if (err == ZIP_ER_MEMORY) return Outcome::failure(KSTV_ERR_CREATE_FAILED, "reader_create");
        return Outcome::failure(KSTV_ERR_NOT_FOUND, "reader_open_file");
    }
    auto record = std::make_shared<ReaderRecord>();
    record->archive = archive;
    record->path = path;
    handle = ZipHandles::instance().add_reader(std::move(record));
    return Outcome::success();
}

void reader_close(uint64_t handle) {
    // The archive is discarded with the record, outside the table's lock.
    std::shared_ptr<ReaderRecord> record = ZipHandles::instance().take_reader(handle);
}

int64_t reader_entry_size(uint64_t handle, const char* name) {
    if (name == nullptr) return -1;
    const auto record = ZipHandles::instance().find_reader(handle);
    if (!record) return -1;
    const EntryInfo info = locate(record->archive, name);
    if (info.outcome.ok()) return static_cast<int64_t>(info.size);
    return info.too_large ? KSTV_ZIP_ENTRY_TOO_LARGE : -1;
}

Outcome reader_read_entry(uint64_t handle, const char* name, uint8_t* buffer, std::size_t* io_len) {
    if (name == nullptr || io_len == nullptr) return Outcome::failure(KSTV_ERR_INVALID_ARG, "null arg");
    const auto record = ZipHandles::instance().find_reader(handle);
    if (!record) return Outcome::failure(KSTV_ERR_NOT_FOUND, "unknown reader");
    const EntryInfo info = locate(record->archive, name);
    if (!info.outcome.ok()) return info.outcome;
    const auto size = static_cast<std::size_t>(info.size);
    // A null buffer is refused even for an empty entry, which then reports a size of 0.
    if (buffer == nullptr || *io_len < size) {
        *io_len = size;
        return Outcome::failure(KSTV_ERR_FAILURE, "buffer too small");
    }

    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(record->archive, info.index, 0));
    if (!file) return Outcome::failure(KSTV_ERR_IO, "entry_open failed");
    const Outcome bad_read = Outcome::failure(KSTV_ERR_IO, "entry_read failed");
    std::size_t done = 0;
    while (done < size) {
        // One call may deliver less than was asked for, so the loop goes on from done until size
        // bytes are in or the data ends.
        const zip_int64_t n = zip_fread(file.get(), buffer + done, size - done);
        if (n < 0) return bad_read;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done != size) return bad_read;  // the data is shorter than its declared size
    // The entry must end here: more data means a lying size (a bomb), and only reading to the
    // end lets libzip compare the checksum.
    uint8_t extra;
    // Anything but 0 fails: 1 is a byte too many, and a negative value is a read error such as a
    // checksum mismatch. For an empty entry the loop above never ran, so this is its first read.
    if (zip_fread(file.get(), &extra, 1) != 0) return bad_read;
    // release() comes first so that the deleter cannot close the file a second time. *io_len is
    // set only after this, so a failed read leaves the capacity in it, though the buffer may
    // already be overwritten.
    if (zip_fclose(file.release()) != 0) return bad_read;
    *io_len = size;
    return Outcome::success();
}

}  // namespace kestova::io
