#include "zip_handles.hpp"

#include <zip.h>

namespace kestova::io {

ReaderRecord::~ReaderRecord() {
    if (archive != nullptr) zip_discard(archive);
}

WriterRecord::~WriterRecord() {
    if (archive != nullptr) zip_discard(archive);
}

ZipHandles& ZipHandles::instance() {
    static ZipHandles* handles = new ZipHandles();
    return *handles;
}

uint64_t ZipHandles::next_handle() {
    const uint64_t handle = next_;
    next_ += 0x10;
    return handle;
}

namespace {

template <class Map>
typename Map::mapped_type take(Map& map, uint64_t handle) {
    const auto it = map.find(handle);
    if (it == map.end()) return nullptr;
    auto record = std::move(it->second);
    map.erase(it);
    return record;
}

template <class Map>
typename Map::mapped_type find(const Map& map, uint64_t handle) {
    const auto it = map.find(handle);
    return it == map.end() ? nullptr : it->second;
}

}  // namespace

uint64_t ZipHandles::add_reader(std::shared_ptr<ReaderRecord> record) {
    std::lock_guard lock(lock_);
    const uint64_t handle = next_handle();
    readers_.emplace(handle, std::move(record));
    return handle;
}

std::shared_ptr<ReaderRecord> ZipHandles::find_reader(uint64_t handle) const {
    std::lock_guard lock(lock_);
    return find(readers_, handle);
}

std::shared_ptr<ReaderRecord> ZipHandles::take_reader(uint64_t handle) {
    std::lock_guard lock(lock_);
    return take(readers_, handle);
}

uint64_t ZipHandles::add_writer(std::shared_ptr<WriterRecord> record) {
    std::lock_guard lock(lock_);
    const uint64_t handle = next_handle();
    writers_.emplace(handle, std::move(record));
    return handle;
}

std::shared_ptr<WriterRecord> ZipHandles::find_writer(uint64_t handle) const {
    std::lock_guard lock(lock_);
    return find(writers_, handle);
}

std::shared_ptr<WriterRecord> ZipHandles::take_writer(uint64_t handle) {
    std::lock_guard lock(lock_);
    return take(writers_, handle);
}

}  // namespace kestova::io
