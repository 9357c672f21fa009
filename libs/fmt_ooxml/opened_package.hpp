// An archive opened for one import call, closed on every way out.
#pragma once

#include "kstv_io.h"

namespace kestova::ooxml {

class OpenedArchive {
public:
    explicit OpenedArchive(const char* path) {
        // A failed open leaves a null reader, which is what ok() tests; the zip library's own
        // error text is not asked for.
        if (kstv_zip_reader_open(path, &reader_, nullptr) != KSTV_OK) reader_ = nullptr;
    }
    ~OpenedArchive() { close(); }
    // A copy would close the same reader twice.
    OpenedArchive(const OpenedArchive&) = delete;
    OpenedArchive& operator=(const OpenedArchive&) = delete;

    bool ok() const { return reader_ != nullptr; }
    kstv_zip_reader* get() const { return reader_; }
    // May be called early; clearing the pointer turns the destructor's later call into a no-op.
    void close() {
        if (reader_ != nullptr) kstv_zip_reader_close(reader_);
        reader_ = nullptr;
    }

private:
    kstv_zip_reader* reader_ = nullptr;
};

inline constexpr const char* kCannotOpen = "cannot open .xlsx as zip";

}  // namespace kestova::ooxml
