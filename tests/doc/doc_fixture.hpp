// A text document owned by the test, with readers that turn its state into plain values.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kstv_doc.h"

namespace kstv::test {

// Ties a document handle to a scope and offers readers that return text and caret as values tests
// can compare. Copying is deleted because two owners would destroy the same handle; the implicit
// conversion lets a Doc be passed straight to the C functions.
class Doc {
public:
    Doc() : handle_(kstv_text_document_create()) {}
    ~Doc() { kstv_text_document_destroy(handle_); }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;

    kstv_text_document* get() const { return handle_; }
    operator kstv_text_document*() const { return handle_; }

private:
    kstv_text_document* handle_;
};

inline std::string paragraph_text(const kstv_text_document* doc, int32_t index) {
    size_t len = 0;
    // A null buffer asks for the length only; the second call copies into a string of that size.
    if (kstv_text_document_paragraph_read(doc, index, nullptr, &len, nullptr) != KSTV_OK) return "<missing>";
    std::string text(len, '\0');
    kstv_text_document_paragraph_read(doc, index, text.data(), &len, nullptr);
    return text;
}

inline std::vector<std::string> paragraphs(const kstv_text_document* doc) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < kstv_text_document_paragraph_count(doc); ++i) out.push_back(paragraph_text(doc, i));
    return out;
}

inline std::pair<int32_t, int32_t> caret(const kstv_text_document* doc) {
    // -7 is no valid position, so outputs left unwritten show up in a comparison.
    std::pair<int32_t, int32_t> c{-7, -7};
    kstv_text_document_get_caret(doc, &c.first, &c.second);
    return c;
}

}  // namespace kstv::test
