// Bookmarks kept on their text as the text changes: each end is a place that moves with the
// bytes before it. Text typed where a bookmark starts goes into it unless the bookmark is an
// empty place (text typed there follows it); text typed where it ends stays out. Erased text takes
// the places inside it to where it was; split and merge carry them into their new paragraphs.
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

}  // namespace kestova::writer::bookmark_places
