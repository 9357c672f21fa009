// Tracked changes kept on their text as the text changes: an insertion's record covers its bytes
// of the paragraph and a deletion's record stands at the offset where its text would come back.
// Text inserted inside an inserted range grows the record; erased inserted text leaves it (an
// insertion erased whole is gone); records after an edit move with the text, and split and
// merge carry them into their new paragraphs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor_records.hpp"

namespace kestova::writer::tracked {

using Changes = std::vector<records::TrackedChange>;

void on_insert(Changes& changes, int32_t paragraph, int32_t offset, std::string_view text);
void on_erase(Changes& changes, int32_t paragraph, int32_t offset, int32_t length);
void on_split(Changes& changes, int32_t paragraph, int32_t offset);
// `length` is the paragraph's length before the merge.
void on_merge(Changes& changes, int32_t paragraph, int32_t length);

// The bytes of `erased` (taken from [offset, offset + its size) of the paragraph) that no
// insertion record covers: what erasing them deletes from the text as it was.
std::string outside_insertions(const Changes& changes, int32_t paragraph, int32_t offset, std::string_view erased);

}  // namespace kestova::writer::tracked
