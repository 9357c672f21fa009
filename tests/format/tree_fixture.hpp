// A document tree owned by the test, and readers that return plain values.
#pragma once

#include <string>
#include <utility>

#include "kstv_format.h"

namespace kstv::test {

// Holds one tree handle for the length of a test and offers readers that return plain strings to
// compare. Tree creates the handle and destroys it when it goes out of scope; copying is deleted
// because two owners would destroy the same handle. The text readers pass their getter to
// read_bytes, which does the sizing and copying for them.
class Tree {
public:
    Tree() : handle_(kstv_doctree_create()) {}
    ~Tree() { kstv_doctree_destroy(handle_); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    kstv_doctree* get() const { return handle_; }
    // Lets a Tree be passed straight to the C functions; ownership stays here.
    operator kstv_doctree*() const { return handle_; }

private:
    kstv_doctree* handle_;
};

// Reads any of the byte-returning getters through the two-call convention.
template <typename Read>
std::string read_bytes(Read read) {
    // The null buffer asks for the length, which then sizes the string. Failures come back as
    // marker text, so they show up in the caller's comparison.
    size_t len = 0;
    if (read(nullptr, &len) != KSTV_OK) return "<failed>";
    std::string out(len, '\0');
    size_t again = len;
    // A different length on the second call would mean the content changed between the two.
    if (read(out.data(), &again) != KSTV_OK || again != len) return "<changed>";
    return out;
}

inline std::string paragraph_text(const kstv_doctree* t, int32_t p) {
    return read_bytes([&](void* b, size_t* n) { return kstv_doctree_paragraph_text(t, p, b, n, nullptr); });
}

inline std::string run_text(const kstv_doctree* t, int32_t p, int32_t r) {
    return read_bytes([&](void* b, size_t* n) { return kstv_doctree_run_text(t, p, r, b, n, nullptr, nullptr); });
}

inline std::string cell_text(const kstv_doctree* t, int32_t table, int32_t row, int32_t col) {
    return read_bytes(
        [&](void* b, size_t* n) { return kstv_doctree_table_cell_text(t, table, row, col, b, n, nullptr); });
}

}  // namespace kstv::test
