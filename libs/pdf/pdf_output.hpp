// The bytes of a PDF file as they are written: into memory, or into a temporary file beside the
// target that replaces it when the file is complete. Objects get their numbers when reserved
// and may be written in any order; the cross-reference table lists each at its offset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kstv_platform/atomic_file.hpp"

namespace kstv::pdf {

class PdfOutput {
public:
    // Into memory; the bytes are bytes().
    PdfOutput();
    // Into a temporary file beside `path`; failed() is set when it cannot be made.
    explicit PdfOutput(const std::string& path);
    PdfOutput(const PdfOutput&) = delete;
    PdfOutput& operator=(const PdfOutput&) = delete;

    bool to_file() const { return to_file_; }
    // A write failed (disk full, no memory): nothing more is written.
    bool failed() const { return failed_; }
    std::uint64_t size() const { return size_; }
    // The bytes written so far (memory output only).
    const std::string& bytes() const { return memory_; }

    void write(std::string_view bytes);

    // A new object number, 1 up.
    int reserve();
    // Records the offset of object `number` and writes its header line.
    void begin_object(int number);
    void end_object() { write("endobj\n"); }
    // A whole stream object: "<< " entries " /Length n >>", then the data.
    void stream_object(int number, std::string_view entries, std::string_view data);
    // Reserved numbers that have not been written yet, in increasing order.
    std::vector<int> unwritten() const;

    // The cross-reference table and the trailer; `info` is 0 when there is none.
    void write_xref_and_trailer(int root, int info);

    // The file replaces its target (file output); false when that or an earlier write failed.
    bool commit();

    // A memory output can be cut back to a mark, undoing everything written after it and the
    // numbers reserved after it, so that a finished file can be taken up again.
    struct Mark {
        std::uint64_t size = 0;
        std::size_t objects = 0;
        bool failed = false;
    };
    Mark mark() const { return {size_, offsets_.size(), failed_}; }
    void rewind(const Mark& mark);

private:
    static constexpr std::uint64_t kUnwritten = ~std::uint64_t{0};

    bool to_file_ = false;
    bool failed_ = false;
    std::uint64_t size_ = 0;
    std::string memory_;
    platform::AtomicFile file_;
    std::vector<std::uint64_t> offsets_;  // by object number - 1
};

}  // namespace kstv::pdf
