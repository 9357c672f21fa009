/*
 * Swaps a word inside a text box through three edits, inserting before erasing so that its run is
 * never emptied.
 */
#include "word_replace.hpp"

namespace kestova::slides {

uint64_t replace_word(TextBox& box, uint64_t start, uint64_t end, const std::string& text) {
    if (start >= end || end > box.text.size()) return start;
    // Replacing "cat" in "the cat" (4 to 7) by "horse" gives "the chorseat", then "the chorse",
    // then "the horse"; the result is 9.
    box.insert_text(start + 1, text);
    box.erase_text(start + 1 + text.size(), end + text.size());
    box.erase_text(start, start + 1);
    return start + text.size();
}

}  // namespace kestova::slides
