#include "bookmark_places.hpp"

#include <utility>

namespace kestova::writer::bookmark_places {

namespace {

bool is_place(const records::Bookmark& b) { return b.paragraph == b.end_paragraph && b.offset == b.end_offset; }

// Calls fn(paragraph, offset, is_start) for both ends of every bookmark.
template <typename Fn>
void for_each_end(Bookmarks& bookmarks, Fn fn) {
    for (records::Bookmark& b : bookmarks) {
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
        if (o > offset || (o == offset && start && !place)) o += length;
    });
}

void on_erase(Bookmarks& bookmarks, int32_t paragraph, int32_t offset, int32_t length) {
    if (length <= 0) return;
    const int32_t stop = offset + length;
    for_each_end(bookmarks, [&](int32_t& p, int32_t& o, bool, bool) {
        if (p != paragraph) return;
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

namespace {

int32_t* end_field(records::Bookmark& b, bool start, bool paragraph) {
    if (start) return paragraph ? &b.paragraph : &b.offset;
    return paragraph ? &b.end_paragraph : &b.end_offset;
}

}  // namespace

std::vector<BookmarkEnd> ends_between(const Bookmarks& bookmarks, int32_t p1, int32_t o1, int32_t p2, int32_t o2) {
    std::vector<BookmarkEnd> ends;
    const auto inside = [&](int32_t p, int32_t o) {
        return std::pair{p, o} >= std::pair{p1, o1} && std::pair{p, o} <= std::pair{p2, o2};
    };
    for (size_t i = 0; i < bookmarks.size(); ++i) {
        const records::Bookmark& b = bookmarks[i];
        const auto index = static_cast<int32_t>(i);
        if (inside(b.paragraph, b.offset)) ends.push_back({index, true, b.paragraph, b.offset});
        if (inside(b.end_paragraph, b.end_offset)) ends.push_back({index, false, b.end_paragraph, b.end_offset});
    }
    return ends;
}

std::vector<BookmarkEnd> still_at(const Bookmarks& bookmarks, const std::vector<BookmarkEnd>& ends, int32_t paragraph,
                                  int32_t offset) {
    std::vector<BookmarkEnd> out;
    for (const BookmarkEnd& end : ends) {
        if (end.index < 0 || static_cast<size_t>(end.index) >= bookmarks.size()) continue;
        records::Bookmark b = bookmarks[static_cast<size_t>(end.index)];
        if (*end_field(b, end.start, true) == paragraph && *end_field(b, end.start, false) == offset) out.push_back(end);
    }
    return out;
}

void put_back(Bookmarks& bookmarks, const std::vector<BookmarkEnd>& ends) {
    for (const BookmarkEnd& end : ends) {
        if (end.index < 0 || static_cast<size_t>(end.index) >= bookmarks.size()) continue;
        records::Bookmark& b = bookmarks[static_cast<size_t>(end.index)];
        *end_field(b, end.start, true) = end.paragraph;
        *end_field(b, end.start, false) = end.offset;
    }
}

}  // namespace kestova::writer::bookmark_places
