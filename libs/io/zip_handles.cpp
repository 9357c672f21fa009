/*
 * Gives the shared add, find and take templates their typed reader and writer forms, each bound to
 * its own table, and discards the archive a record still holds when it ends.
 */
#include "zip_handles.hpp"

#include <zip.h>

namespace kestova::io {

ReaderRecord::~ReaderRecord() {
    if (archive != nullptr) zip_discard(archive);
}

// writer_close clears archive before finishing it, so this discard serves a record that never got
// that far; nothing is written then.
WriterRecord::~WriterRecord() {
    if (archive != nullptr) zip_discard(archive);
}

ZipHandles& ZipHandles::instance() {
    static ZipHandles* handles = new ZipHandles();
    return *handles;
}

uint64_t ZipHandles::add_reader(std::shared_ptr<ReaderRecord> record) { return add(readers_, std::move(record)); }
std::shared_ptr<ReaderRecord> ZipHandles::find_reader(uint64_t handle) const { return find(readers_, handle); }
std::shared_ptr<ReaderRecord> ZipHandles::take_reader(uint64_t handle) { return take(readers_, handle); }

uint64_t ZipHandles::add_writer(std::shared_ptr<WriterRecord> record) { return add(writers_, std::move(record)); }
std::shared_ptr<WriterRecord> ZipHandles::find_writer(uint64_t handle) const { return find(writers_, handle); }
std::shared_ptr<WriterRecord> ZipHandles::take_writer(uint64_t handle) { return take(writers_, handle); }

}  // namespace kestova::io
