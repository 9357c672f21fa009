// Replacing a file safely: write a temporary file beside it, flush it to disk, rename it over.
#pragma once

#include <cstdio>
#include <string>

namespace kstv::platform {

// A file being written in place of `target`. Until commit() succeeds the target is untouched; a
// failed or abandoned write removes the temporary file.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file ".kstv.<hex>" in the target's folder. False when it cannot be
    // created (missing folder, no permission).
    bool open(const std::string& target);

    // The stream to write to; null unless open() succeeded.
    std::FILE* stream() const { return stream_; }

    // Flushes, fsyncs and closes the temporary file, then renames it over the target, which takes
    // the target's read/write/execute bits when it existed (else 0666 less the umask). False on any failure;
    // the temporary file is removed and the target keeps its earlier content.
    bool commit();

private:
    void discard();

    std::string target_;
    std::string temp_;
    std::FILE* stream_ = nullptr;
};

}  // namespace kstv::platform
