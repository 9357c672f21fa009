// Changing the stored character formats of a test document byte by byte, as the tests set them
// up: the rows keep runs, so a byte's format is changed through its row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text_editor.hpp"

namespace kestova::writer::test {

// Calls fn on the format of byte `offset` of paragraph `paragraph` (after synchronising).
template <class Fn>
void edit_fmt(TextEditor& e, int32_t paragraph, size_t offset, Fn fn) {
    e.sync_char_fmts();
    e.char_fmts[static_cast<size_t>(paragraph)].update(offset, offset + 1, fn);
}

// The same for bytes [from, to).
template <class Fn>
void edit_fmts(TextEditor& e, int32_t paragraph, size_t from, size_t to, Fn fn) {
    e.sync_char_fmts();
    e.char_fmts[static_cast<size_t>(paragraph)].update(from, to, fn);
}

}  // namespace kestova::writer::test
