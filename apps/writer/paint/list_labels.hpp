// The labels of list paragraphs in document order: the editor's own lists count consecutive
// numbered paragraphs, from a paragraph's own start where it restarts them; a file's list counts per list and level, a deeper level starting again
// under each new label of the level above, and its label pattern ("%1.%2.") takes the numbers of
// the levels it names.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "editor_records.hpp"

namespace kestova::writer::paint {

class ListLabels {
public:
    // The label of the next paragraph; empty: it draws none (not a list, or a level without one).
    std::string next(const records::ParaFmt& f);
    // The number of the label `next` gave last; 0 for a bullet, a hidden label or none.
    int32_t number() const { return number_; }

private:
    int32_t number_ = 0;
    int32_t running_ = 0;
    bool previous_numbered_ = false;
    struct Counters {
        std::array<int32_t, 9> numbers{1, 1, 1, 1, 1, 1, 1, 1, 1};
        uint32_t counted = 0;  // bit k: level k has a number under the current label above it
    };
    std::map<int32_t, Counters> counters_;  // per file list
};

// The pattern of a numbered level with %1 .. %9 replaced by the numbers of those levels: `level`
// written in `number_format`, the others as decimals. A pattern
// without any, such as a fixed text, is drawn as it is; an empty one is "%n." for level n.
std::string list_label_text(const std::string& pattern, const std::array<int32_t, 9>& numbers, int32_t level,
                            int32_t number_format);

}  // namespace kestova::writer::paint
