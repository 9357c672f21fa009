// Replacing one word of a text box by another, for the translation and the thesaurus.
#pragma once

#include <cstdint>
#include <string>

#include "presentation.hpp"

namespace kestova::slides {

// Replaces the bytes [start, end) of the box (start below end, end within the text) by `text`,
// which takes the formatting of the run holding the word's first byte; the offset after it.
// Erasing first and inserting at the start would drop a run the word fills and put the text into
// the run before it, so a bold word would lose its bold: the text goes in after the word's first
// byte instead, and the word's bytes go afterwards.
uint64_t replace_word(TextBox& box, uint64_t start, uint64_t end, const std::string& text);

}  // namespace kestova::slides
