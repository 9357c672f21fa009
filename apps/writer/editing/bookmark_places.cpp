/*
 * Moves the ends of bookmarks in place after an edit. for_each_end hands both ends of every
 * bookmark to a rule, and each on_ function is the rule for one kind of edit. The rules keep no
 * record of what they did, so each must run once per edit, in the order of the edits.
 */
#include "bookmark_places.hpp"

namespace kestova::writer::bookmark_places {

namespace {

bool is_place(const records::Bookmark& b) { return b.paragraph == b.end_paragraph && b.offset == b.end_offset; }

// Calls fn(paragraph, offset, is_start) for both ends of every bookmark.
template <typename Fn>
void for_each_end(Bookmarks& bookmarks, Fn fn) {
    for (records::Bookmark& b : bookmarks) {
        // Taken before fn runs, since moving the start first would make an empty place look like a
        // range.
        const bool place = is_place(b);
        fn(b.paragraph, b.offset, true, place);
        fn(b.end_paragraph, b.end_offset, false, place);
    }
}

}  // namespace

void on_insert(Bookmarks& bookmarks, int32_t paragraph, int32_t offset, int32_t length) {
    if (length <= 0) return;
    for_each_end(bookmarks, [&](int32_t& p, int32_t& o, bool start, bool place) {
        if (p != paragraph) return;
        // Two bytes put in at 3 turn a range 3 to 7 into 5 to 9, while an empty place at 3 stays.
        if (o > offset || (o == offset && start && !place)) o += length;
    });
}

void on_erase(Bookmarks& bookmarks, int32_t paragraph, int32_t offset, int32_t length) {
    if (length <= 0) return;
    const int32_t stop = offset + length;
    for_each_end(bookmarks, [&](int32_t& p, int32_t& o, bool, bool) {
        if (p != paragraph) return;
        // Erasing 3 bytes at 2 takes an end at 7 to 4 and one at 3 to 2.
        if (o >= stop) o -= length;
        else if (o > offset) o = offset;
    });
}

void on_split(Bookmarks& bookmarks, int32_t paragraph, int32_t offset) {
    for_each_end(bookmarks, [&](int32_t& p, int32_t& o, bool start, bool place) {
        if (p > paragraph) {
            ++p;
        } else if (p == paragraph && (o > offset || (o == offset && (start || place)))) {
            // A range that ends where the paragraph is cut stays in the first half.
            ++p;
            o -= offset;
        }
    });
}

void on_merge(Bookmarks& bookmarks, int32_t paragraph, int32_t length) {
    for_each_end(bookmarks, [&](int32_t& p, int32_t& o, bool, bool) {
        if (p == paragraph + 1) {
            p = paragraph;
            o += length;
        } else if (p > paragraph + 1) {
            --p;
        }
    });
}

}  // namespace kestova::writer::bookmark_places
