// The process-wide tables behind kstv_zip_reader and kstv_zip_writer handles.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "entry_deflater.hpp"

struct zip;

namespace kestova::io {

// An open archive; the zip object is discarded when the last user lets go of the record.
struct ReaderRecord {
    zip* archive = nullptr;
    std::string path;
    ~ReaderRecord();
};

// An entry begun and not yet ended: levels 1 to 9 are deflated as the bytes come, the others
// collected and added whole.
struct StreamedEntry {
    std::string name;
    int32_t level = 0;
    std::unique_ptr<StreamDeflater> deflater;
    std::string collected;
};

// An archive being built. libzip writes it at close, into `temp` beside `path`.
struct WriterRecord {
    zip* archive = nullptr;
    std::string path;
    std::string temp;
    uint64_t entries = 0;
    bool spoiled = false;  // an add was refused: the archive must not be published
    std::unique_ptr<StreamedEntry> open_entry;
    ~WriterRecord();
};

// Both tables share one lock, held only while a handle is looked up, entered or removed.
// Records are shared so that a close racing a call cannot free what the call still uses.
class ZipHandles {
public:
    // Never freed: handles may outlive static destruction order.
    static ZipHandles& instance();

    uint64_t add_reader(std::shared_ptr<ReaderRecord> record);
    std::shared_ptr<ReaderRecord> find_reader(uint64_t handle) const;
    std::shared_ptr<ReaderRecord> take_reader(uint64_t handle);

    uint64_t add_writer(std::shared_ptr<WriterRecord> record);
    std::shared_ptr<WriterRecord> find_writer(uint64_t handle) const;
    std::shared_ptr<WriterRecord> take_writer(uint64_t handle);

private:
    template <class Record>
    using Table = std::unordered_map<uint64_t, std::shared_ptr<Record>>;

    ZipHandles() = default;
    // The table operations, each under lock_.
    template <class Record>
    uint64_t add(Table<Record>& table, std::shared_ptr<Record> record) {
        std::lock_guard lock(lock_);
        const uint64_t handle = next_;
        next_ += 0x10;
        table.emplace(handle, std::move(record));
        return handle;
    }
    template <class Record>
    std::shared_ptr<Record> find(const Table<Record>& table, uint64_t handle) const {
        std::lock_guard lock(lock_);
        const auto it = table.find(handle);
        return it == table.end() ? nullptr : it->second;
    }
    template <class Record>
    std::shared_ptr<Record> take(Table<Record>& table, uint64_t handle) {
        std::lock_guard lock(lock_);
        const auto it = table.find(handle);
        if (it == table.end()) return nullptr;
        std::shared_ptr<Record> record = std::move(it->second);
        table.erase(it);
        return record;
    }

    mutable std::mutex lock_;
    Table<ReaderRecord> readers_;
    Table<WriterRecord> writers_;
    uint64_t next_ = 0x1000;  // only ever grows, so a closed handle never comes back
};

}  // namespace kestova::io
