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
#include <string>
#include <system_error>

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

// Stamps the entry times of libzip's finished file, syncs it and moves it onto the target.
bool publish(const std::string& temp, const std::string& target) {
    const int fd = ::open(temp.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    if (!stamp_dos_timestamps(fd)) {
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
    // "writer_open_file: " and the reason, which the programs show after "Save failed".
    const auto cannot_write = [](const std::string& reason) {
        return Outcome::failure(KSTV_ERR_IO, "writer_open_file: " + reason);
    };
    struct stat st {};
    if (target.empty() || target.back() == '/') return cannot_write("not a file name");
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return cannot_write("a folder has that name");
    const char* folder_name = folder.empty() ? "." : folder.c_str();
    struct stat folder_st {};
    if (::stat(folder_name, &folder_st) != 0) return cannot_write(std::system_category().message(errno));
    if (!S_ISDIR(folder_st.st_mode)) return cannot_write(std::system_category().message(ENOTDIR));
    if (::access(folder_name, W_OK | X_OK) != 0) return cannot_write(std::system_category().message(errno));

    // libzip gives its own temporary file the mode of the file it opened, so that file is made here,
    // exclusively and private while it replaces an existing file (whose bits it gets at close).
    const bool replacing = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    platform::UniqueFile temp = platform::create_temp_beside(target, replacing ? 0600 : 0666);
    if (temp.fd < 0) return cannot_write(std::system_category().message(errno));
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
        return cannot_write("the archive could not be opened");
    }
    handle = ZipHandles::instance().add_writer(std::move(record));
    return Outcome::success();
}

namespace {

Outcome refused(const char* name) {
    return Outcome::failure(KSTV_ERR_IO, fmt::format("zip add_buffer '{}' failed", name));
}

// Enters `source` (consumed, also on failure) under `name`, dated 1980-01-01 00:00. The entry's
// index, or -1 after spoiling the archive.
zip_int64_t add_source(WriterRecord& record, const char* name, zip_source_t* source) {
    // A name already present is refused, not replaced.
    const zip_int64_t index = zip_file_add(record.archive, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        record.spoiled = true;
        return -1;
    }
    if (zip_file_set_dostime(record.archive, static_cast<zip_uint64_t>(index), kDosTime, kDosDate, 0) != 0) {
        record.spoiled = true;
        return -1;
    }
    ++record.entries;
    return index;
}

Outcome add_buffer(WriterRecord& record, const char* name, const void* data, std::size_t length, int32_t level) {
    // libzip reads the bytes only at close, so it gets its own copy (freed by libzip).
    void* copy = nullptr;
    if (length > 0) {
        copy = std::malloc(length);
        if (copy == nullptr) {
            record.spoiled = true;
            return Outcome::failure(KSTV_ERR_FAILURE, "out of memory");
        }
        std::memcpy(copy, data, length);
    }
    zip_source_t* source = zip_source_buffer(record.archive, copy, length, 1);
    if (source == nullptr) {
        std::free(copy);
        record.spoiled = true;
        return refused(name);
    }
    const zip_int64_t index = add_source(record, name, source);
    if (index < 0) return refused(name);
    const zip_int32_t method = level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    const auto flags = static_cast<zip_uint32_t>(level < 0 ? 0 : std::min(level, 9));  // 0: libzip's default
    if (zip_set_file_compression(record.archive, static_cast<zip_uint64_t>(index), method, level == 0 ? 0 : flags) !=
        0) {
        record.spoiled = true;
        return refused(name);
    }
    return Outcome::success();
}

// A finished deflate stream as a libzip source. Its stat names the method, both sizes and the
// checksum, which tells libzip to copy the bytes as they are instead of compressing them again;
// its attributes are those libzip gives an entry it deflates itself at the same level.
struct DeflatedSource {
    DeflatedEntry entry;
    int32_t level = 6;
    std::size_t block = 0, offset = 0;  // read position
    zip_error_t error{};
};

zip_int64_t read_deflated(DeflatedSource& s, void* data, zip_uint64_t length) {
    auto* out = static_cast<char*>(data);
    zip_uint64_t done = 0;
    while (done < length && s.block < s.entry.blocks.size()) {
        const std::string& block = s.entry.blocks[s.block];
        const std::size_t take = static_cast<std::size_t>(std::min<zip_uint64_t>(length - done, block.size() - s.offset));
        std::memcpy(out + done, block.data() + s.offset, take);
        done += take;
        s.offset += take;
        if (s.offset == block.size()) {
            ++s.block;
            s.offset = 0;
        }
    }
    return static_cast<zip_int64_t>(done);
}

zip_int64_t deflated_callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* s = static_cast<DeflatedSource*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            s->block = 0;
            s->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: return read_deflated(*s, data, length);
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &s->error);
            if (st == nullptr) return -1;
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
            st->size = s->entry.size;
            st->comp_size = s->entry.compressed_size;
            st->crc = s->entry.crc;
            st->comp_method = ZIP_CM_DEFLATE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
            auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &s->error);
            if (attributes == nullptr) return -1;
            // Bits 1 and 2 of the general purpose flags tell a deflated entry's speed option.
            attributes->valid |= ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
            attributes->version_needed = 20;
            attributes->general_purpose_bit_flags = s->level < 3 ? 4 : s->level > 7 ? 2 : 0;
            attributes->general_purpose_bit_mask = 0x0006;
            return 0;
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, length);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&s->error);
            delete s;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS,
                                                  ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
        default:
            zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

Outcome add_deflated(WriterRecord& record, const char* name, int32_t level, DeflatedEntry&& entry) {
    auto state = std::make_unique<DeflatedSource>();
    state->entry = std::move(entry);
    state->level = level;
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function(record.archive, deflated_callback, state.get());
    if (source == nullptr) {
        zip_error_fini(&state->error);
        record.spoiled = true;
        return refused(name);
    }
    state.release();  // the source frees it
    // The entry keeps libzip's default method, which takes the source's own.
    return add_source(record, name, source) < 0 ? refused(name) : Outcome::success();
}

std::shared_ptr<WriterRecord> writer_of(uint64_t handle) { return ZipHandles::instance().find_writer(handle); }

const Outcome kUnknownWriter = Outcome::failure(KSTV_ERR_NOT_FOUND, "unknown writer");

}  // namespace

Outcome writer_add_entry(uint64_t handle, const char* name, const void* data, std::size_t length, int32_t level) {
    if (name == nullptr || (data == nullptr && length > 0)) return Outcome::failure(KSTV_ERR_INVALID_ARG, "null arg");
    const auto record = writer_of(handle);
    if (!record) return kUnknownWriter;
    return add_buffer(*record, name, data, length, level);
}

Outcome writer_begin_entry(uint64_t handle, const char* name, int32_t level) {
    if (name == nullptr) return Outcome::failure(KSTV_ERR_INVALID_ARG, "null arg");
    const auto record = writer_of(handle);
    if (!record) return kUnknownWriter;
    if (record->open_entry) return Outcome::failure(KSTV_ERR_IO, "an entry is already open");
    auto entry = std::make_unique<StreamedEntry>();
    entry->name = name;
    entry->level = level;
    if (level > 0) entry->deflater = make_stream_deflater(std::min(level, 9));
    record->open_entry = std::move(entry);
    return Outcome::success();
}

Outcome writer_write_entry(uint64_t handle, const void* data, std::size_t length) {
    if (data == nullptr && length > 0) return Outcome::failure(KSTV_ERR_INVALID_ARG, "null arg");
    const auto record = writer_of(handle);
    if (!record) return kUnknownWriter;
    StreamedEntry* entry = record->open_entry.get();
    if (entry == nullptr) return Outcome::failure(KSTV_ERR_IO, "no entry open");
    if (length == 0) return Outcome::success();
    if (entry->deflater ? entry->deflater->write(data, length)
                        : (entry->collected.append(static_cast<const char*>(data), length), true))
        return Outcome::success();
    record->spoiled = true;
    return Outcome::failure(KSTV_ERR_FAILURE, "out of memory");
}

Outcome writer_end_entry(uint64_t handle) {
    const auto record = writer_of(handle);
    if (!record) return kUnknownWriter;
    std::unique_ptr<StreamedEntry> entry = std::move(record->open_entry);
    if (!entry) return Outcome::failure(KSTV_ERR_IO, "no entry open");
    if (!entry->deflater)
        return add_buffer(*record, entry->name.c_str(), entry->collected.data(), entry->collected.size(), entry->level);
    DeflatedEntry deflated;
    if (!entry->deflater->finish(deflated)) {
        record->spoiled = true;
        return Outcome::failure(KSTV_ERR_FAILURE, "out of memory");
    }
    return add_deflated(*record, entry->name.c_str(), std::min(entry->level, 9), std::move(deflated));
}

Outcome writer_close(uint64_t handle) {
    const auto record = ZipHandles::instance().take_writer(handle);
    if (!record) return Outcome::failure(KSTV_ERR_NOT_FOUND, "unknown writer");
    zip_t* archive = record->archive;
    record->archive = nullptr;
    if (record->open_entry) {  // never ended: the archive would lack it
        record->open_entry.reset();
        record->spoiled = true;
    }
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
        const int err = errno;
        ::unlink(record->temp.c_str());
        return Outcome::failure(KSTV_ERR_IO, "writer_close failed: " + std::system_category().message(err));
    }
    return Outcome::success();
}

}  // namespace kestova::io
