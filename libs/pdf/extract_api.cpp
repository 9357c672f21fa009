// The exported text extractor: argument checks, file reading, and the copy-out protocol.
#include <cstring>
#include <string>

#include "file_bytes.hpp"
#include "kstv_pdf.h"
#include "page_text.hpp"

namespace {

void copy_out(const std::string& text, char* buf, size_t* len) {
    const std::size_t capacity = *len;
    *len = text.size() + 1;
    if (buf == nullptr || capacity == 0) return;
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

}  // namespace

KSTV_API int kstv_pdf_extract_text_file(const char* path, char* buf, size_t* len) {
    if (path == nullptr || len == nullptr) return 0;
    try {
        std::string file;
        if (!kstv::pdf::load_file_bytes(path, file)) return 0;
        std::string text;
        if (file.size() >= 5 && file.compare(0, 4, "%PDF") == 0) text = kstv::pdf::extract_text(file);
        copy_out(text, buf, len);
        return 1;
    } catch (...) {
        // Out of memory part-way: reported like an unreadable file, *len untouched.
        return 0;
    }
}
