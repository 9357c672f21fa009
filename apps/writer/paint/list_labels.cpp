// List labels counted in document order.
#include "list_labels.hpp"

#include <algorithm>

#include "text_editor.hpp"

namespace kestova::writer::paint {

// Builds list labels from counters kept between calls, so `next` has to see every paragraph in
// document order, plain ones included, since they end a run of the editor's own numbering.
// Paragraphs with a num_id count per list and level and go through the pattern function; the
// others count in running_. In a pattern only % followed by 1 to 9 is replaced, and the rest is
// copied.
std::string list_label_text(const std::string& pattern, const std::array<int32_t, 9>& numbers, int32_t level,
                            int32_t number_format) {
    level = std::clamp(level, 0, 8);
    const std::string shown = pattern.empty() ? "%" + std::to_string(level + 1) + "." : pattern;
    std::string out;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '%' && i + 1 < shown.size() && shown[i + 1] >= '1' && shown[i + 1] <= '9') {
            const int32_t k = shown[i + 1] - '1';
            const int32_t number = numbers[static_cast<size_t>(k)];
            out += k == level ? TextEditor::format_list_number(number, number_format) : std::to_string(number);
            ++i;
            continue;
        }
        out += shown[i];
    }
    return out;
}

std::string ListLabels::next(const records::ParaFmt& f) {
    number_ = 0;
    if (f.num_id != 0 && f.list_kind != 0) {
        // A file's list: numbering goes on across other paragraphs, per list and level.
        running_ = 0;
        previous_numbered_ = false;
        const int32_t level = std::clamp(f.indent_level, 0, 8);
        Counters& list = counters_[f.num_id];
        const uint32_t bit = 1u << level;
        int32_t& mine = list.numbers[static_cast<size_t>(level)];
        mine = (list.counted & bit) != 0 ? mine + 1 : std::max(f.number_start, 0);
        // The mask keeps this level and those above: at level 1 bit is 2 and the mask 3, so level
        // 2 and deeper take their number_start next time.
        list.counted = (list.counted & (bit | (bit - 1)));  // deeper levels start again
        list.counted |= bit;
        // Tested after counting, so a hidden label still uses up a number.
        if (f.label_hidden) return {};
        if (f.list_kind == 1) return f.bullet.empty() ? "\xE2\x80\xA2" : f.bullet;
        number_ = mine;
        return list_label_text(f.number_label, list.numbers, level, f.number_format);
    }
    if (f.list_kind == 2) {
        // Goes on only directly after another paragraph of this kind.
        running_ = previous_numbered_ && !f.restart_numbering ? running_ + 1 : std::max(f.number_start, 1);
        previous_numbered_ = true;
        number_ = running_;
        return TextEditor::format_list_number(running_, f.number_format) + ".";
    }
    running_ = 0;
    previous_numbered_ = false;
    if (f.list_kind == 1) return f.bullet.empty() ? "\xE2\x80\xA2" : f.bullet;
    return {};
}

}  // namespace kestova::writer::paint
