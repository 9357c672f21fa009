// The exported C functions of kstv_io: argument checks, conversions, and no exception let through.
#include <exception>

#include "csv_reader.hpp"
#include "file_ops.hpp"
#include "kstv_io.h"
#include "kstv_platform/error.hpp"
#include "zip_archive.hpp"

namespace io = kestova::io;
using kstv::platform::set_error;
using kstv::platform::set_ok;

namespace {

// Says whether a success touches the caller's error record. Under leave_record an earlier failure
// stays in it, so callers must go by the result and not by the record.
enum class OnSuccess { leave_record, write_record };

kstv_result report(const io::Outcome& outcome, kstv_error* error, OnSuccess on_success) {
    if (!outcome.ok()) return set_error(error, outcome.code, outcome.message);
    if (on_success == OnSuccess::write_record) set_ok(error);
    return KSTV_OK;
}

// Runs body and turns whatever it throws into KSTV_ERR_FAILURE, because a C caller cannot handle a
// C++ exception; a std::bad_alloc from further down ends here too.
template <class Body>
kstv_result guarded(kstv_error* error, Body&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return set_error(error, KSTV_ERR_FAILURE, e.what());
    } catch (...) {
        return set_error(error, KSTV_ERR_FAILURE, "unknown failure");
    }
}

// The opaque handle types are numbers in pointer form: the first one ZipHandles gives out is
// 0x1000, the next 0x1010. They point at no object, so turn them back here and never dereference
// them.
uint64_t handle_value(const void* handle) { return reinterpret_cast<uint64_t>(handle); }

}  // namespace

KSTV_API int32_t kstv_io_abi_version(void) { return KSTV_IO_ABI_VERSION; }

// Any stat failure gives 0, not only a missing file, and a folder counts as existing.
KSTV_API int32_t kstv_io_file_exists(const char* path) { return io::file_exists(path) ? 1 : 0; }

KSTV_API kstv_result kstv_io_make_directories(const char* path, kstv_error* error) {
    return guarded(error, [&] { return report(io::make_directories(path), error, OnSuccess::leave_record); });
}

// With a null or short buffer this is a size query: for a 10-byte file and an *io_len of 4 it
// returns KSTV_ERR_FAILURE and sets *io_len to 10, ready for a second call.
KSTV_API kstv_result kstv_io_read_file(const char* path, uint8_t* buffer, size_t* io_len, kstv_error* error) {
    return guarded(error, [&] { return report(io::read_file(path, buffer, io_len), error, OnSuccess::leave_record); });
}

KSTV_API kstv_result kstv_io_write_atomic(const char* path, const void* data, size_t length, kstv_error* error) {
    return guarded(error,
                   [&] { return report(io::write_atomic(path, data, length), error, OnSuccess::write_record); });
}

KSTV_API kstv_result kstv_io_csv_read_streaming_v2(const char* path, char delimiter, int32_t read_buffer_kb,
                                                   uint32_t flags, kstv_csv_row_fn on_row, void* user,
                                                   uint64_t* out_rows, kstv_error* error) {
    uint64_t rows = 0;
    const bool skip_bom = (flags & KSTV_CSV_SKIP_BOM) != 0;
    const kstv_result result = guarded(error, [&] {
        return report(io::csv_read_streaming(path, delimiter, read_buffer_kb, skip_bom, on_row, user, rows), error,
                      OnSuccess::write_record);
    });
    // Done outside the guard, so out_rows is filled in after a failure or an exception as well.
    if (out_rows != nullptr) *out_rows = rows;
    return result;
}

KSTV_API kstv_result kstv_io_csv_read_streaming(const char* path, char delimiter, int32_t read_buffer_kb,
                                                kstv_csv_row_fn on_row, void* user, uint64_t* out_rows,
                                                kstv_error* error) {
    return kstv_io_csv_read_streaming_v2(path, delimiter, read_buffer_kb, 0, on_row, user, out_rows, error);
}

KSTV_API kstv_result kstv_zip_reader_open(const char* path, kstv_zip_reader** out, kstv_error* error) {
    if (path == nullptr || out == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    return guarded(error, [&] {
        uint64_t handle = 0;
        const io::Outcome outcome = io::reader_open(path, handle);
        if (outcome.ok()) *out = reinterpret_cast<kstv_zip_reader*>(handle);
        return report(outcome, error, OnSuccess::leave_record);
    });
}

// With no way to report, exceptions end here. An unknown or already closed handle does nothing; a
// read under way on another thread keeps its share of the record until it returns.
KSTV_API void kstv_zip_reader_close(kstv_zip_reader* reader) {
    if (reader == nullptr) return;
    try {
        io::reader_close(handle_value(reader));
    } catch (...) {
    }
}

// 0 is the size of an empty entry; -1 covers a null argument, an unknown handle, a missing name
// and an exception alike. An entry above kMaxEntrySize gives KSTV_ZIP_ENTRY_TOO_LARGE instead.
KSTV_API int64_t kstv_zip_reader_entry_size(kstv_zip_reader* reader, const char* name) {
    if (reader == nullptr || name == nullptr) return -1;
    try {
        return io::reader_entry_size(handle_value(reader), name);
    } catch (...) {
        return -1;
    }
}

KSTV_API kstv_result kstv_zip_reader_read_entry(kstv_zip_reader* reader, const char* name, uint8_t* buffer,
                                                size_t* io_len, kstv_error* error) {
    if (reader == nullptr || name == nullptr || io_len == nullptr)
        return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    return guarded(error, [&] {
        return report(io::reader_read_entry(handle_value(reader), name, buffer, io_len), error,
                      OnSuccess::leave_record);
    });
}

// A writer obtained here has to be closed even after a failed add: kstv_zip_writer_close is what
// publishes or removes the temporary file.
KSTV_API kstv_result kstv_zip_writer_create(const char* path, kstv_zip_writer** out, kstv_error* error) {
    if (path == nullptr || out == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    return guarded(error, [&] {
        uint64_t handle = 0;
        const io::Outcome outcome = io::writer_create(path, handle);
        if (outcome.ok()) *out = reinterpret_cast<kstv_zip_writer*>(handle);
        return report(outcome, error, OnSuccess::leave_record);
    });
}

// The bytes are copied before this returns, so data may be freed at once. Level 0 stores, a
// negative level takes libzip's default and anything above 9 counts as 9.
KSTV_API kstv_result kstv_zip_writer_add_entry(kstv_zip_writer* writer, const char* name, const void* data,
                                               size_t length, int32_t level, kstv_error* error) {
    if (writer == nullptr || name == nullptr || (data == nullptr && length > 0))
        return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    return guarded(error, [&] {
        return report(io::writer_add_entry(handle_value(writer), name, data, length, level), error,
                      OnSuccess::leave_record);
    });
}

// Begin, write and end go in that order, one entry at a time; a second begin is refused without
// harming the first.
KSTV_API kstv_result kstv_zip_writer_begin_entry(kstv_zip_writer* writer, const char* name, int32_t level,
                                                 kstv_error* error) {
    if (writer == nullptr || name == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    return guarded(error, [&] {
        return report(io::writer_begin_entry(handle_value(writer), name, level), error, OnSuccess::leave_record);
    });
}

KSTV_API kstv_result kstv_zip_writer_write_entry(kstv_zip_writer* writer, const void* data, size_t length,
                                                 kstv_error* error) {
    if (writer == nullptr || (data == nullptr && length > 0)) return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    return guarded(error, [&] {
        return report(io::writer_write_entry(handle_value(writer), data, length), error, OnSuccess::leave_record);
    });
}

// The entry joins the archive only here, so a name already present is refused at this point and
// not at begin.
KSTV_API kstv_result kstv_zip_writer_end_entry(kstv_zip_writer* writer, kstv_error* error) {
    if (writer == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null writer");
    return guarded(error,
                   [&] { return report(io::writer_end_entry(handle_value(writer)), error, OnSuccess::leave_record); });
}

// The handle is spent once its record is taken: a second close gets KSTV_ERR_NOT_FOUND. An entry
// still open or an add that spoiled the record makes the close fail and leaves the target as it
// was.
KSTV_API kstv_result kstv_zip_writer_close(kstv_zip_writer* writer, kstv_error* error) {
    if (writer == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null writer");
    return guarded(error,
                   [&] { return report(io::writer_close(handle_value(writer)), error, OnSuccess::leave_record); });
}
