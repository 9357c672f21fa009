// The per-byte character formats: keeping them in step with the text, reading them, the effective
// format through character styles, formatting snapshots for undo, and the commands that change
// the formats of a range (toggles, clear formatting, the format painter).
#include <algorithm>

#include "text_editor.hpp"

namespace kestova::writer {

void TextEditor::sync_char_fmts() {
    const int32_t count = doc != nullptr ? paragraph_count() : 0;
    // The primitives keep every paragraph's list exact, so once a full walk has aligned the lists
    // with this document only the paragraph count can tell of a change made elsewhere.
    if (fmts_aligned_ && aligned_doc_ == doc && static_cast<int32_t>(char_fmts.size()) == count) return;
    char_fmts.resize(static_cast<size_t>(count));
    for (int32_t p = 0; p < count; ++p) char_fmts[static_cast<size_t>(p)].resize(static_cast<size_t>(paragraph_length(p)));
    fmts_aligned_ = true;
    aligned_doc_ = doc;
}

void TextEditor::sync_para_fmts() {
    const int32_t count = doc != nullptr ? paragraph_count() : 0;
    para_fmts.resize(static_cast<size_t>(count));
}

TextEditor::CharFmt TextEditor::char_fmt_at(int32_t paragraph, int32_t offset) const {
    if (paragraph < 0 || paragraph >= static_cast<int32_t>(char_fmts.size()) || offset < 0) return {};
    const auto& row = char_fmts[static_cast<size_t>(paragraph)];
    if (offset >= static_cast<int32_t>(row.size())) return {};
    return row[static_cast<size_t>(offset)];
}

TextEditor::CharFmt TextEditor::resolve_char_fmt(const CharFmt& raw) const {
    if (raw.style < 1 || raw.style > static_cast<int32_t>(char_styles.size())) {
        CharFmt own = raw;
        own.style = 0;
        return own;
    }
    CharFmt out = char_styles[static_cast<size_t>(raw.style) - 1].fmt;
    if (raw.flags != 0) out.flags = raw.flags;  // replaces the style's flags, not merged
    if (raw.color != 0) out.color = raw.color;
    if (raw.highlight != 0) out.highlight = raw.highlight;
    if (raw.baseline != 0) out.baseline = raw.baseline;
    if (!raw.font_family.empty()) out.font_family = raw.font_family;
    if (!raw.link.empty()) out.link = raw.link;
    out.style = 0;
    return out;
}

TextEditor::CharFmt TextEditor::effective_fmt_at(int32_t paragraph, int32_t offset) const {
    return resolve_char_fmt(char_fmt_at(paragraph, offset));
}

void TextEditor::push_format_undo() {
    sync_char_fmts();
    sync_para_fmts();
    format_undo.push_back({char_fmts, para_fmts});
    if (format_undo.size() > 200) format_undo.erase(format_undo.begin());
    last_change_was_format = true;
}

bool TextEditor::restore_format_snapshot() {
    if (!last_change_was_format || format_undo.empty()) return false;
    char_fmts = std::move(format_undo.back().char_fmts);
    para_fmts = std::move(format_undo.back().para_fmts);
    format_undo.pop_back();
    last_change_was_format = false;
    fmts_aligned_ = false;
    repaint();
    return true;
}

namespace {

// The byte range a character command acts on: the selection, else the whole caret paragraph.
struct ByteRange {
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
};

ByteRange target_range(const TextEditor& e) {
    ByteRange r;
    if (e.selection_bounds(&r.sp, &r.so, &r.ep, &r.eo)) return r;
    int32_t p = 0, o = 0;
    e.caret(&p, &o);
    return {p, 0, p, e.paragraph_length(p)};
}

template <typename Fn>
void for_each_byte(std::vector<std::vector<TextEditor::CharFmt>>& fmts, const ByteRange& r, Fn fn) {
    for (int32_t p = std::max(r.sp, 0); p <= r.ep && p < static_cast<int32_t>(fmts.size()); ++p) {
        auto& row = fmts[static_cast<size_t>(p)];
        const size_t from = p == r.sp ? std::min(row.size(), static_cast<size_t>(std::max(r.so, 0))) : 0;
        const size_t to = p == r.ep ? std::min(row.size(), static_cast<size_t>(std::max(r.eo, 0))) : row.size();
        for (size_t i = from; i < to; ++i) fn(row[i]);
    }
}

}  // namespace

void TextEditor::apply_sel_toggle(uint32_t flags) {
    if (doc == nullptr) return;
    push_format_undo();
    const ByteRange range = target_range(*this);
    bool all = true;
    for_each_byte(char_fmts, range, [&](CharFmt& f) { all = all && (f.flags & flags) == flags; });
    for_each_byte(char_fmts, range, [&](CharFmt& f) { f.flags = all ? (f.flags & ~flags) : (f.flags | flags); });
    repaint();
}

void TextEditor::apply_sel_color(uint32_t color) {
    if (doc == nullptr) return;
    sync_char_fmts();
    push_format_undo();
    for_each_byte(char_fmts, target_range(*this), [&](CharFmt& f) { f.color = color; });
    repaint();
}

void TextEditor::apply_sel_highlight(uint32_t color) {
    if (doc == nullptr) return;
    sync_char_fmts();
    push_format_undo();
    for_each_byte(char_fmts, target_range(*this), [&](CharFmt& f) { f.highlight = color; });
    repaint();
}

void TextEditor::clear_formatting() {
    if (doc == nullptr) return;
    sync_char_fmts();
    sync_para_fmts();
    push_format_undo();
    const ByteRange range = target_range(*this);
    for_each_byte(char_fmts, range, [](CharFmt& f) { f = CharFmt{}; });
    for (int32_t p = std::max(range.sp, 0); p <= range.ep && p < static_cast<int32_t>(para_fmts.size()); ++p)
        para_fmts[static_cast<size_t>(p)] = ParaFmt{};
    repaint();
}

void TextEditor::format_painter() {
    if (doc == nullptr) return;
    sync_char_fmts();
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
    if (selection_bounds(&sp, &so, &ep, &eo)) {
        painter_fmt = char_fmt_at(sp, so);
    } else {
        int32_t p = 0, o = 0;
        caret(&p, &o);
        painter_fmt = char_fmt_at(p, o > 0 ? o - 1 : 0);
    }
    painter_armed = true;
    repaint();
}

void TextEditor::apply_painter_to_selection() {
    sync_char_fmts();
    push_format_undo();
    ByteRange range;
    selection_bounds(&range.sp, &range.so, &range.ep, &range.eo);
    for_each_byte(char_fmts, range, [&](CharFmt& f) { f = painter_fmt; });
    painter_armed = false;
    repaint();
}

}  // namespace kestova::writer
