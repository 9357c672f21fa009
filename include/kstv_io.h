/*
 * kstv_io.h: files, atomic saves, streaming CSV and zip archives.
 *
 * Paths and entry names are UTF-8; on Linux only '/' separates path components. Every function
 * accepts a NULL error record. Success is reported in two ways, fixed per function:
 *   - kstv_io_write_atomic and kstv_io_csv_read_streaming write code 0 and an empty message;
 *   - kstv_io_read_file, kstv_io_make_directories and every kstv_zip_* function leave the record
 *     untouched, so zero it before the call.
 * Failure messages are short English texts, cut at 255 bytes. No exception leaves the library:
 * an allocation failure gives KSTV_ERR_FAILURE with its text.
 *
 * The library keeps no state for files and CSV; zip handles live in two process-wide tables whose
 * one lock is held only while a handle is looked up, entered or removed. Different handles may be
 * used on different threads at once; one handle by one thread at a time.
 */
#ifndef KSTV_IO_H
#define KSTV_IO_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"

#define KSTV_IO_ABI_VERSION 1

/* Always KSTV_IO_ABI_VERSION. */
KSTV_API int32_t kstv_io_abi_version(void);

/* ---- Files ---------------------------------------------------------------------------------
 * Whole-file reads use the byte-buffer convention: `io_len` holds the capacity on entry and
 * receives the file size; bytes are copied only when they fit; no terminating zero is added.
 */

/* 1 when something exists at `path`, following links (a dangling link gives 0); 0 otherwise,
 * also for a NULL path. Reports nothing. */
KSTV_API int32_t kstv_io_file_exists(const char* path);

/* Creates the folder `path` and every missing parent. 0 when the folders exist afterwards
 * (record untouched); KSTV_ERR_INVALID_ARG "null path"; KSTV_ERR_IO with the system's text. */
KSTV_API kstv_result kstv_io_make_directories(const char* path, kstv_error* error);

/* Reads the whole regular file at `path` (links followed). Pass a NULL buffer to ask for the
 * size: the answer is KSTV_ERR_FAILURE "buffer too small" with the size in `io_len` (also for an
 * empty file). The file is opened without blocking and sized from that open file, so a FIFO, a
 * device or a folder at `path` never blocks or streams: it gives KSTV_ERR_IO "not a regular
 * file". KSTV_ERR_INVALID_ARG "null arg"; KSTV_ERR_NOT_FOUND with the system's text when nothing
 * is found at `path`; KSTV_ERR_IO "open failed" when it cannot be opened (no permission), or
 * "read failed" when fewer bytes than the size could be read. On success (0) the record is
 * untouched. */
KSTV_API kstv_result kstv_io_read_file(const char* path, uint8_t* buffer, size_t* io_len, kstv_error* error);

/* Replaces the file at `path` with `length` bytes of `data` (NULL allowed when `length` is 0).
 * Missing parent folders are created. The bytes go to a fresh sibling ".kstv-" + eight hex digits
 * (a short name, so any target name the file system allows can be saved), created exclusively
 * and never through a link; it is synced and renamed
 * onto the target, and the folder synced. A replaced file keeps its permission bits. The target
 * is never opened: it keeps its old bytes or holds all the new ones. Two saves of one target at
 * the same time do not disturb each other; the last rename wins.
 * Errors: KSTV_ERR_INVALID_ARG "null arg"; KSTV_ERR_IO "mkdir {folder} failed: {text}",
 * "open temp {name} failed: {reason}", "write to temp failed" (short write, fsync or close failure, e.g. a
 * full disk) or "rename failed: {reason}" (the system's text, e.g. "File name too long"). The
 * temporary file is removed after every failure. */
KSTV_API kstv_result kstv_io_write_atomic(const char* path, const void* data, size_t length, kstv_error* error);

/* ---- Streaming CSV ---------------------------------------------------------------------------
 * Reads a delimited file of any size row by row without building a table. The dialect:
 *   - a field starts at the row's start and after each delimiter;
 *   - a double quote that is a field's first byte opens a quoted section, in which every byte is
 *     taken as it is (delimiters and line ends included) and two quotes give one; a single quote
 *     closes it, and the field goes on unquoted up to the next delimiter or line end; a quote
 *     anywhere else is an ordinary byte;
 *   - outside quotes LF, CR or CR LF ends a row; an empty line is a row of one empty field;
 *   - nothing else is special: no trimming, no encoding conversion, a BOM stays in the first field;
 *   - at the end of the file, text after the last line end is a last row when it is not empty or
 *     holds a delimiter (an empty quoted field alone is no row); an open quote ends with the file.
 * Buffer size from `read_buffer_kb`: 0 or less 64 MiB; 1 to 63 gives 64 KiB; 64 to 1048576 that
 * many KiB; above, 1 GiB. One row must fit in the buffer.
 */

/* Called once per row, in file order, on the caller's thread. `row_index` counts the rows
 * delivered before this one; `fields` holds `field_count` NUL-terminated texts (a field holding a
 * zero byte is cut there), valid only during the call. Return 0 to go on, anything else to stop. */
typedef int32_t (*kstv_csv_row_fn)(uint64_t row_index, const char* const* fields, uint64_t field_count, void* user);

/* Streams the file at `path` through `on_row`. `out_rows` (optional) receives the number of
 * callback calls, a stopping call included. 0 at the end of the file or after a stop, with the
 * record set to success. Errors: KSTV_ERR_INVALID_ARG "null path or callback"; KSTV_ERR_IO
 * "cannot open file" or "read error mid-stream"; KSTV_ERR_FAILURE "row exceeds streaming
 * buffer; raise read_buffer_kb"; KSTV_ERR_FAILURE "row exceeds 1048576 fields" for a row with more
 * fields than that (its fields are not delivered). Rows delivered before a failure stay
 * delivered. */
KSTV_API kstv_result kstv_io_csv_read_streaming(const char* path, char delimiter, int32_t read_buffer_kb,
                                                kstv_csv_row_fn on_row, void* user, uint64_t* out_rows,
                                                kstv_error* error);

/* Flags of kstv_io_csv_read_streaming_v2. */
#define KSTV_CSV_SKIP_BOM 1u /* a UTF-8 byte-order mark at the start of the file is no part of the first field */

/* kstv_io_csv_read_streaming with `flags`; the older call reads with none. */
KSTV_API kstv_result kstv_io_csv_read_streaming_v2(const char* path, char delimiter, int32_t read_buffer_kb,
                                                   uint32_t flags, kstv_csv_row_fn on_row, void* user,
                                                   uint64_t* out_rows, kstv_error* error);

/* ---- Zip archives ----------------------------------------------------------------------------
 * Handles are opaque values checked on every call; a value is never handed out twice in the
 * process, so a closed handle stays unknown. Entry names are exact, case-sensitive keys and are
 * never turned into file paths.
 */

typedef struct kstv_zip_reader kstv_zip_reader;
typedef struct kstv_zip_writer kstv_zip_writer;

/* Largest entry a reader hands out: 512 MiB. */
#define KSTV_ZIP_MAX_ENTRY_SIZE 536870912ull

/* Opens an archive for reading. KSTV_ERR_INVALID_ARG "null arg"; KSTV_ERR_CREATE_FAILED
 * "reader_create"; KSTV_ERR_NOT_FOUND "reader_open_file" when it cannot be read as an archive. */
KSTV_API kstv_result kstv_zip_reader_open(const char* path, kstv_zip_reader** out, kstv_error* error);

/* Closes and forgets a reader; NULL or unknown handles are ignored. */
KSTV_API void kstv_zip_reader_close(kstv_zip_reader* reader);

/* Answer of kstv_zip_reader_entry_size for an entry declaring more than KSTV_ZIP_MAX_ENTRY_SIZE. */
#define KSTV_ZIP_ENTRY_TOO_LARGE (-2)

/* The declared uncompressed size of the entry named exactly `name`; KSTV_ZIP_ENTRY_TOO_LARGE (-2)
 * for an entry declaring more than 512 MiB; -1 for a NULL or unknown reader, a missing entry or
 * unreadable entry information. */
KSTV_API int64_t kstv_zip_reader_entry_size(kstv_zip_reader* reader, const char* name);

/* Copies the uncompressed entry into `buffer` (capacity in `io_len`, which receives the size).
 * A NULL or too small buffer gives KSTV_ERR_FAILURE "buffer too small" with the size in `io_len`.
 * Errors: KSTV_ERR_INVALID_ARG "null arg"; KSTV_ERR_NOT_FOUND "unknown reader", "entry not found";
 * KSTV_ERR_IO "entry info missing", "entry too large" (above 512 MiB, also for a size query),
 * "entry_open failed", "entry_read failed" (data shorter or longer than declared, a bad checksum,
 * corrupt compressed data). Never writes past the capacity. */
KSTV_API kstv_result kstv_zip_reader_read_entry(kstv_zip_reader* reader, const char* name, uint8_t* buffer,
                                                size_t* io_len, kstv_error* error);

/* Starts a new archive for `path`. Missing parent folders are created; the archive is built in a
 * fresh sibling ".kstv-" + eight hex digits (private while it replaces an existing file) and the
 * target itself is not touched until kstv_zip_writer_close. KSTV_ERR_INVALID_ARG "null arg";
 * KSTV_ERR_CREATE_FAILED "writer_create"; KSTV_ERR_IO "writer_open_file: " and the reason when
 * the folder is missing or not writable, or the target is a folder. */
KSTV_API kstv_result kstv_zip_writer_create(const char* path, kstv_zip_writer** out, kstv_error* error);

/* Adds one entry from memory (the bytes are copied; NULL data only with length 0). `level`:
 * 0 stored, 1 to 9 deflate, above 9 counts as 9, negative the zip library's default. Entries carry
 * the DOS time and date 1980-01-01 00:00 (so one content always gives the same bytes), no comment
 * and no extra field; non-ASCII names are flagged as UTF-8.
 * KSTV_ERR_INVALID_ARG "null arg"; KSTV_ERR_NOT_FOUND "unknown writer"; KSTV_ERR_IO
 * "zip add_buffer '{name}' failed" (also for a name already added). A refused add spoils the
 * archive: its close publishes nothing. */
KSTV_API kstv_result kstv_zip_writer_add_entry(kstv_zip_writer* writer, const char* name, const void* data,
                                               size_t length, int32_t level, kstv_error* error);

/* Entries handed over in pieces, for texts too large to build whole first: begin the entry, write
 * its bytes in any number of pieces, end it. At levels 1 to 9 (above 9 counts as 9) the pieces are
 * deflated while the caller makes the next ones, with the settings kstv_zip_writer_add_entry uses:
 * - while the task scheduler (kstv_task.h) runs with two or more workers, in chunks of 1 MiB on its
 *   workers, each primed with the 32 KiB before it and ended on a byte boundary, laid end to end as
 *   one deflate stream (a few bytes a chunk larger than one stream); an entry within its first
 *   chunk is deflated on the caller's thread;
 * - otherwise on a thread of the entry's own.
 * Either way an entry of one chunk or less, and any entry made without the scheduler, is byte for
 * byte the one that adding the whole text would give. At other levels the bytes are collected and
 * added as kstv_zip_writer_add_entry adds them. One entry is open at a time; it takes its place in the archive when it ends, after
 * the entries added before. An entry still open at kstv_zip_writer_close spoils the archive.
 *
 * kstv_zip_writer_begin_entry: KSTV_ERR_INVALID_ARG "null arg"; KSTV_ERR_NOT_FOUND "unknown
 * writer"; KSTV_ERR_IO "an entry is already open". */
KSTV_API kstv_result kstv_zip_writer_begin_entry(kstv_zip_writer* writer, const char* name, int32_t level,
                                                 kstv_error* error);

/* Appends bytes to the open entry (NULL data only with length 0). KSTV_ERR_INVALID_ARG "null arg";
 * KSTV_ERR_NOT_FOUND "unknown writer"; KSTV_ERR_IO "no entry open"; KSTV_ERR_FAILURE "out of
 * memory", which spoils the archive. */
KSTV_API kstv_result kstv_zip_writer_write_entry(kstv_zip_writer* writer, const void* data, size_t length,
                                                 kstv_error* error);

/* Ends the open entry and adds it. KSTV_ERR_INVALID_ARG "null writer"; KSTV_ERR_NOT_FOUND "unknown
 * writer"; KSTV_ERR_IO "no entry open", "zip add_buffer '{name}' failed" (also for a name already
 * added); KSTV_ERR_FAILURE "out of memory". A refused end spoils the archive. */
KSTV_API kstv_result kstv_zip_writer_end_entry(kstv_zip_writer* writer, kstv_error* error);

/* Finishes the archive in a fresh sibling of the target, syncs it and renames it onto the target;
 * the handle is gone afterwards. KSTV_ERR_INVALID_ARG "null writer"; KSTV_ERR_NOT_FOUND "unknown
 * writer"; KSTV_ERR_IO "writer_close failed" after a refused add or a failed finish, in which case
 * the previous file at the target stays as it was. */
KSTV_API kstv_result kstv_zip_writer_close(kstv_zip_writer* writer, kstv_error* error);

#endif /* KSTV_IO_H */
