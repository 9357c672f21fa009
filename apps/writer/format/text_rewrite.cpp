// Rewriting parts of paragraphs as one undo step: the case commands and the paragraph sort erase
// and insert text through the primitives and then give the new bytes their formats. The text
// records and those formats make one step, so one undo brings back the text and formats from
// before and one redo the ones after.
#include <algorithm>

#include "text_editor.hpp"

namespace kestova::writer {

bool TextEditor::rewrite_paragraphs(const std::vector<Rewrite>& parts) {
    if (doc == nullptr || parts.empty()) return false;
    begin_edit_group();
    bool changed = false;
    for (const Rewrite& part : parts) {
        const int32_t length = paragraph_length(part.paragraph);
        const int32_t from = std::clamp(part.from, 0, length);
        const int32_t to = std::clamp(part.to, from, length);
        // Text that stays as it is keeps its records; only its formats are written below.
        const std::string old = read_paragraph(part.paragraph).substr(static_cast<size_t>(from),
                                                                      static_cast<size_t>(to - from));
        if (old == part.text) continue;
        if (to > from) do_erase(part.paragraph, from, to - from);
        if (!part.text.empty()) do_insert(part.paragraph, from, part.text.data(), static_cast<int32_t>(part.text.size()));
        changed = changed || to > from || !part.text.empty();
    }
    sync_char_fmts();
    sync_para_fmts();
    int32_t first = parts.front().paragraph, last = first;
    for (const Rewrite& part : parts) {
        first = std::min(first, part.paragraph);
        last = std::max(last, part.paragraph);
    }
    first = std::max(first, 0);
    last = std::min(last, static_cast<int32_t>(char_fmts.size()) - 1);
    auto rewrite = std::make_shared<FormatRewrite>();
    rewrite->first = first;
    const size_t count = last >= first ? static_cast<size_t>(last - first + 1) : 0;
    rewrite->before = effects_.formats.encode(char_fmts, para_fmts, static_cast<size_t>(first), count, true);
    for (const Rewrite& part : parts) {
        if (part.paragraph < first || part.paragraph > last) continue;
        CharRuns& row = char_fmts[static_cast<size_t>(part.paragraph)];
        const size_t from = std::min(row.size(), static_cast<size_t>(std::clamp(part.from, 0, static_cast<int32_t>(row.size()))));
        const size_t count = std::min(part.text.size(), row.size() - from);
        const size_t given = std::min(count, part.fmts.size());
        row.erase(from, from + count);
        row.insert(from, count - given, CharFmt{});
        row.insert(from, part.fmts.slice(0, given));
        if (part.set_para) para_fmts[static_cast<size_t>(part.paragraph)] = part.para;
    }
    rewrite->after = effects_.formats.encode(char_fmts, para_fmts, static_cast<size_t>(first), count, true);
    // With a text record in the group the formats join its step; without one nothing of the text
    // changed and the formats stand as written.
    if (effects_.group_has_step()) {
        EditEffect effect;
        effect.kind = EditEffect::formats;
        effect.paragraph = first;
        effect.rewrite = std::move(rewrite);
        effects_.record(std::move(effect));
    }
    end_edit_group();
    layout_cache.clear();
    return changed;
}

}  // namespace kestova::writer
