// The exported text extractor: argument checks, the kept text of the size call, and the
// copy-out protocol.
#include <algorithm>
#include <cstring>
#include <string>

#include "file_bytes.hpp"
#include "kstv_pdf.h"
#include "page_text.hpp"
#include "text_cache.hpp"

namespace {

using kstv::pdf::FileBytes;
using kstv::pdf::PackedText;

// Writes into the caller's buffer while there is room (capacity - 1 bytes) and drops the rest.
class BufferSink final : public kstv::pdf::TextSink {
public:
    BufferSink(char* buf, std::size_t room) : buf_(buf), room_(room) {}
    void write(std::string_view piece) override {
        const std::size_t n = std::min(piece.size(), room_ - used_);
        if (n == 0) return;
        std::memcpy(buf_ + used_, piece.data(), n);
        used_ += n;
    }

private:
    char* buf_;
    std::size_t room_;
    std::size_t used_ = 0;
};

// Copies the kept text, cut to the capacity, with its terminating zero.
bool copy_kept(const PackedText& kept, char* buf, std::size_t capacity) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kept.length, capacity - 1));
    if (!kstv::pdf::unpack_text(kept, buf, n)) return false;
    buf[n] = '\0';
    return true;
}

bool is_pdf(std::string_view bytes) { return bytes.size() >= 5 && bytes.substr(0, 4) == "%PDF"; }

}  // namespace

// Callers ask for the size first, then for the text: the size call keeps its text (deflated)
// for the next call on the same unchanged file, so a document is read once, not twice.
KSTV_API int kstv_pdf_extract_text_file(const char* path, char* buf, size_t* len) {
    if (path == nullptr || len == nullptr) return 0;
    try {
        FileBytes file;
        if (!file.open(path)) return 0;
        const std::size_t capacity = *len;
        const bool copying = buf != nullptr && capacity >= 1;
        std::uint64_t length = 0;
        if (is_pdf(file.bytes())) {
            const auto id = file.identify();
            const auto kept = id ? kstv::pdf::find_kept_text(*id) : nullptr;
            if (kept != nullptr && !copying) {
                length = kept->length;
            } else if (kept != nullptr && copy_kept(*kept, buf, capacity)) {
                length = kept->length;
                if (length < capacity) kstv::pdf::forget_kept_text(kept);
            } else if (copying || !id) {
                BufferSink sink(buf, copying ? capacity - 1 : 0);
                length = kstv::pdf::extract_text(file, sink);
                if (copying) buf[std::min<std::uint64_t>(length, capacity - 1)] = '\0';
            } else {
                kstv::pdf::PackingSink sink;
                length = kstv::pdf::extract_text(file, sink);
                kstv::pdf::keep_text(*id, sink.finish(length));
            }
        } else if (copying) {
            buf[0] = '\0';
        }
        *len = static_cast<std::size_t>(length) + 1;
        return 1;
    } catch (...) {
        // Out of memory part-way: reported like an unreadable file, *len untouched.
        return 0;
    }
}
