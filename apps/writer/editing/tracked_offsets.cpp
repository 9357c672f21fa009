/*
 * Moves the tracked change records to where their text stands after each insert, erase, split or
 * merge of a paragraph. Each edit function walks the whole list in place and takes offsets in
 * bytes as they were before the edit, so it must run exactly once per edit. Insertions are handled
 * as ranges and deletions as single points. The exception is outside_insertions, which changes
 * nothing and needs the records still unmoved, so do_erase calls it before erasing.
 */
#include "tracked_offsets.hpp"

#include <algorithm>

namespace kestova::writer::tracked {

namespace {

int32_t end_of(const records::TrackedChange& c) { return c.offset + static_cast<int32_t>(c.text.size()); }

}  // namespace

void on_insert(Changes& changes, int32_t paragraph, int32_t offset, std::string_view text) {
    const auto n = static_cast<int32_t>(text.size());
    for (records::TrackedChange& c : changes) {
        if (c.paragraph != paragraph) continue;
        if (c.inserted) {
            // Text put right at an insertion's start pushes it along and text at its end leaves it
            // alone; only strictly inside does the record grow.
            if (c.offset >= offset) c.offset += n;
            else if (offset < end_of(c)) c.text.insert(static_cast<size_t>(offset - c.offset), text);
        } else if (c.offset > offset) {
            c.offset += n;  // a deletion at the very place stays before the new text
        }
    }
}

void on_erase(Changes& changes, int32_t paragraph, int32_t offset, int32_t length) {
    if (length <= 0) return;
    const int32_t stop = offset + length;
    for (records::TrackedChange& c : changes) {
        if (c.paragraph != paragraph) continue;
        if (!c.inserted) {
            if (c.offset >= stop) c.offset -= length;
            else if (c.offset > offset) c.offset = offset;
            continue;
        }
        const int32_t a = c.offset, b = end_of(c);
        if (b <= offset) continue;
        if (a >= stop) {
            c.offset -= length;
            continue;
        }
        // Only the overlap leaves the record: for an insertion over 5 to 11, erasing 3 to 7 drops
        // its first two bytes and moves it to 3.
        const int32_t from = std::max(a, offset), to = std::min(b, stop);
        c.text.erase(static_cast<size_t>(from - a), static_cast<size_t>(to - from));
        c.offset = std::min(a, offset);
    }
    changes.erase(std::remove_if(changes.begin(), changes.end(),
                                 [](const records::TrackedChange& c) { return c.inserted && c.text.empty(); }),
                  changes.end());
}

void on_split(Changes& changes, int32_t paragraph, int32_t offset) {
    // Collected apart, since adding to the list inside the loop would invalidate its references.
    std::vector<records::TrackedChange> tails;
    for (records::TrackedChange& c : changes) {
        if (c.paragraph > paragraph) {
            ++c.paragraph;
            continue;
        }
        if (c.paragraph != paragraph) continue;
        if (c.inserted && c.offset < offset && offset < end_of(c)) {
            // An insertion cut by the split goes on at the start of the new paragraph.
            records::TrackedChange tail = c;
            tail.paragraph = paragraph + 1;
            tail.offset = 0;
            tail.text = c.text.substr(static_cast<size_t>(offset - c.offset));
            c.text.resize(static_cast<size_t>(offset - c.offset));
            tails.push_back(std::move(tail));
        } else if (c.offset > offset || (c.inserted && c.offset == offset)) {
            c.paragraph = paragraph + 1;
            c.offset -= offset;
        }
    }
    changes.insert(changes.end(), tails.begin(), tails.end());
}

void on_merge(Changes& changes, int32_t paragraph, int32_t length) {
    for (records::TrackedChange& c : changes) {
        if (c.paragraph == paragraph + 1) {
            c.paragraph = paragraph;
            c.offset += length;
        } else if (c.paragraph > paragraph + 1) {
            --c.paragraph;
        }
    }
}

std::string outside_insertions(const Changes& changes, int32_t paragraph, int32_t offset, std::string_view erased) {
    std::vector<bool> inside(erased.size(), false);
    for (const records::TrackedChange& c : changes) {
        if (c.paragraph != paragraph || !c.inserted) continue;
        // Clamping to the erased range keeps the index below within bounds. With "abcd" erased at
        // 4 and an insertion over 5 to 7, "ad" is returned.
        const int32_t from = std::max(c.offset, offset);
        const int32_t to = std::min(end_of(c), offset + static_cast<int32_t>(erased.size()));
        for (int32_t i = from; i < to; ++i) inside[static_cast<size_t>(i - offset)] = true;
    }
    std::string out;
    for (size_t i = 0; i < erased.size(); ++i)
        if (!inside[i]) out += erased[i];
    return out;
}

}  // namespace kestova::writer::tracked
