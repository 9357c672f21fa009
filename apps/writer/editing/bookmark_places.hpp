// Bookmarks kept on their text as the text changes: each end is a place that moves with the
// bytes before it. Text typed where a bookmark starts goes into it unless the bookmark is an
// empty place (text typed there follows it); text typed where it ends stays out. Erased text takes
// the places inside it to where it was; split and merge carry them into their new paragraphs.
// Erasing and joining bring ends together that undo must part again: the ends met are recorded
// with where they stood, and put back there when the edit is undone.
#pragma once

#include <cstdint>
#include <vector>

#include "editor_records.hpp"

namespace kestova::writer::bookmark_places {

using Bookmarks = std::vector<records::Bookmark>;

void on_insert(Bookmarks& bookmarks, int32_t paragraph, int32_t offset, int32_t length);
void on_erase(Bookmarks& bookmarks, int32_t paragraph, int32_t offset, int32_t length);
void on_split(Bookmarks& bookmarks, int32_t paragraph, int32_t offset);
// `length` is the paragraph's length before the merge.
void on_merge(Bookmarks& bookmarks, int32_t paragraph, int32_t length);

// One end of bookmark `index` and where it stands.
struct BookmarkEnd {
    int32_t index = 0;
    bool start = true;
    int32_t paragraph = 0, offset = 0;
};
// The ends from (p1, o1) to (p2, o2), both included.
std::vector<BookmarkEnd> ends_between(const Bookmarks& bookmarks, int32_t p1, int32_t o1, int32_t p2, int32_t o2);
// Of the recorded ends, those that still stand at (paragraph, offset).
std::vector<BookmarkEnd> still_at(const Bookmarks& bookmarks, const std::vector<BookmarkEnd>& ends, int32_t paragraph,
                                  int32_t offset);
// Each end back where it was recorded.
void put_back(Bookmarks& bookmarks, const std::vector<BookmarkEnd>& ends);

}  // namespace kestova::writer::bookmark_places
