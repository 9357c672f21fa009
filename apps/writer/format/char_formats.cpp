// The per-byte character formats: keeping them in step with the text, reading them, the effective
// format through character styles, formatting snapshots for undo, the range setters that write a
// field over the target range, and clear formatting and the format painter.
#include <algorithm>

#include "text_editor.hpp"

namespace kestova::writer {

void TextEditor::sync_char_fmts() {
    const int32_t count = doc != nullptr ? paragraph_count() : 0;
    // The primitives keep every paragraph's list exact, so once a full walk has aligned the lists
    // with this document only the paragraph count can tell of a change made elsewhere.
    if (fmts_aligned_ && aligned_doc_ == doc && static_cast<int32_t>(char_fmts.size()) == count) return;
    char_fmts.resize(static_cast<size_t>(count));
    for (int32_t p = 0; p < count; ++p)
        char_fmts[static_cast<size_t>(p)].resize(static_cast<size_t>(std::max(paragraph_length(p), 0)));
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
    if (raw.size > 0) out.size = raw.size;
    if (!raw.font_family.empty()) out.font_family = raw.font_family;
    if (!raw.link.empty()) out.link = raw.link;
    out.style = 0;
    return out;
}

TextEditor::CharFmt TextEditor::effective_fmt_at(int32_t paragraph, int32_t offset) const {
    return resolve_char_fmt(char_fmt_at(paragraph, offset));
}

// The formats as they stand are copied; the next move of the history keeps what changed since.
void TextEditor::push_format_undo() {
    seal_pending_format();
    sync_char_fmts();
    sync_para_fmts();
    format_undo = FormatSnapshot{char_fmts, para_fmts};
    format_pending_ = true;
    last_change_was_format = true;
    model_changed = true;
}

// A formatting command's copy against the formats now: the paragraphs from the first to the last
// that changed become one step of the history, before and after (the paragraph formats only when
// one of them changed). Nothing changed, nothing is kept.
void TextEditor::seal_pending_format() {
    if (!format_pending_) return;
    format_pending_ = false;
    FormatSnapshot before = std::move(format_undo);
    format_undo = {};
    sync_char_fmts();
    sync_para_fmts();
    // Only the primitives change the paragraphs, and they seal first.
    if (before.chars.size() != char_fmts.size() || before.paras.size() != para_fmts.size()) return;
    size_t first = char_fmts.size(), last = 0;
    bool paras_changed = false;
    for (size_t p = 0; p < char_fmts.size(); ++p) {
        const bool para_differs = !(before.paras[p] == para_fmts[p]);
        if (!(before.chars[p] == char_fmts[p]) || para_differs) {
            first = std::min(first, p);
            last = p;
            paras_changed = paras_changed || para_differs;
        }
    }
    if (first > last) return;
    auto rewrite = std::make_shared<FormatRewrite>();
    rewrite->first = static_cast<int32_t>(first);
    rewrite->before = effects_.formats.encode(before.chars, before.paras, first, last - first + 1, paras_changed);
    rewrite->after = effects_.formats.encode(char_fmts, para_fmts, first, last - first + 1, paras_changed);
    EditEffect effect;
    effect.kind = EditEffect::formats;
    effect.paragraph = rewrite->first;
    effect.rewrite = std::move(rewrite);
    effects_.record_local(std::move(effect));
}

size_t TextEditor::format_undo_steps() {
    seal_pending_format();
    return effects_.undo_steps_of(EditEffect::formats);
}

// ---- ranges ----

void TextEditor::target_range(int32_t* sp, int32_t* so, int32_t* ep, int32_t* eo) const {
    if (selection_bounds(sp, so, ep, eo)) return;
    int32_t p = 0, o = 0;
    caret(&p, &o);
    *sp = *ep = p;
    *so = 0;
    *eo = paragraph_length(p);
}

TextEditor::CharFmt TextEditor::reference_char_fmt() const {
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
    if (selection_bounds(&sp, &so, &ep, &eo)) return char_fmt_at(sp, so);
    int32_t p = 0, o = 0;
    caret(&p, &o);
    return char_fmt_at(p, o <= 1 ? 0 : o - 1);
}

TextEditor::ParaFmt& TextEditor::caret_para_fmt() {
    sync_para_fmts();
    int32_t p = 0, o = 0;
    caret(&p, &o);
    p = std::max(p, 0);
    if (p < static_cast<int32_t>(para_fmts.size())) return para_fmts[static_cast<size_t>(p)];
    if (para_fmts.empty()) para_fmts.emplace_back();
    return para_fmts.back();
}

float TextEditor::caret_font_size() {
    const float size = caret_para_fmt().font_size;
    return size > 0 ? size : default_font_size;
}

namespace {

// The byte range of row p inside the range (sp, so) to (ep, eo).
std::pair<size_t, size_t> row_span(const CharRuns& row, int32_t p, int32_t sp, int32_t so, int32_t ep, int32_t eo) {
    const size_t from = p == sp ? std::min(row.size(), static_cast<size_t>(std::max(so, 0))) : 0;
    const size_t to = p == ep ? std::min(row.size(), static_cast<size_t>(std::max(eo, 0))) : row.size();
    return {from, to};
}

// Calls fn on the format of every run piece of the range, merging what became equal; paragraphs
// and bytes beyond the rows are skipped. The format functions change a format by its own value
// alone, so a piece stands for each of its bytes.
template <typename Fn>
void for_each_byte(std::vector<CharRuns>& fmts, int32_t sp, int32_t so, int32_t ep, int32_t eo, Fn fn) {
    for (int32_t p = std::max(sp, 0); p <= ep && p < static_cast<int32_t>(fmts.size()); ++p) {
        CharRuns& row = fmts[static_cast<size_t>(p)];
        const auto [from, to] = row_span(row, p, sp, so, ep, eo);
        row.update(from, to, fn);
    }
}

// The same, reading only.
template <typename Fn>
void read_each_byte(const std::vector<CharRuns>& fmts, int32_t sp, int32_t so, int32_t ep, int32_t eo, Fn fn) {
    for (int32_t p = std::max(sp, 0); p <= ep && p < static_cast<int32_t>(fmts.size()); ++p) {
        const CharRuns& row = fmts[static_cast<size_t>(p)];
        const auto [from, to] = row_span(row, p, sp, so, ep, eo);
        row.for_each(from, to, [&](const TextEditor::CharFmt& f, size_t, size_t) { fn(f); });
    }
}

}  // namespace

// The common steps of the range setters: nothing without a document; formats synchronised and a
// snapshot taken; `fn` on every record of the target range; a repaint.
template <typename Fn>
void set_over_range(TextEditor& e, Fn fn) {
    if (e.doc == nullptr) return;
    e.push_format_undo();
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
    e.target_range(&sp, &so, &ep, &eo);
    for_each_byte(e.char_fmts, sp, so, ep, eo, fn);
    e.repaint();
}

// Clears the mask where every record of the range has one of its bits, else sets it everywhere.
// A double underline never stands without the underline: clearing the underline clears it too,
// and setting it sets the underline.
void TextEditor::apply_sel_toggle(uint32_t mask) {
    if (doc == nullptr) return;
    push_format_undo();
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
    target_range(&sp, &so, &ep, &eo);
    bool any = false, all = true;
    read_each_byte(char_fmts, sp, so, ep, eo, [&](const CharFmt& f) {
        any = true;
        all = all && (f.flags & mask) != 0;
    });
    // The two underline bits move together.
    uint32_t bits = mask;
    if ((mask & (records::kUnderline | records::kDoubleUnderline)) != 0) {
        if (any && all && (mask & records::kUnderline) != 0) bits |= records::kDoubleUnderline;
        if ((mask & records::kDoubleUnderline) != 0) bits |= records::kUnderline;
    }
    if (any && all) for_each_byte(char_fmts, sp, so, ep, eo, [&](CharFmt& f) { f.flags &= ~bits; });
    else for_each_byte(char_fmts, sp, so, ep, eo, [&](CharFmt& f) { f.flags |= bits; });
    repaint();
}

// Both bits together: cleared where every record has the double underline, else set everywhere.
void TextEditor::toggle_double_underline() {
    if (doc == nullptr) return;
    push_format_undo();
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
    target_range(&sp, &so, &ep, &eo);
    bool all = true;
    read_each_byte(char_fmts, sp, so, ep, eo,
                   [&](const CharFmt& f) { all = all && (f.flags & records::kDoubleUnderline) != 0; });
    constexpr uint32_t kBoth = records::kDoubleUnderline | records::kUnderline;
    for_each_byte(char_fmts, sp, so, ep, eo, [&](CharFmt& f) { f.flags = all ? f.flags & ~kBoth : f.flags | kBoth; });
    repaint();
}

void TextEditor::apply_sel_baseline(int32_t direction) {
    if (doc == nullptr) return;
    push_format_undo();
    const int8_t wanted = direction < 0 ? -1 : 1;
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
    target_range(&sp, &so, &ep, &eo);
    bool any = false, all = true;
    read_each_byte(char_fmts, sp, so, ep, eo, [&](const CharFmt& f) {
        any = true;
        all = all && f.baseline == wanted;
    });
    const int8_t value = any && all ? 0 : wanted;
    for_each_byte(char_fmts, sp, so, ep, eo, [&](CharFmt& f) { f.baseline = value; });
    repaint();
}

void TextEditor::apply_sel_color(uint32_t color) {
    set_over_range(*this, [&](CharFmt& f) { f.color = color; });
}

void TextEditor::apply_sel_highlight(uint32_t color) {
    set_over_range(*this, [&](CharFmt& f) { f.highlight = color; });
}

void TextEditor::apply_sel_font_family(const std::string& family) {
    if (doc == nullptr) return;
    default_font_family = family;
    set_over_range(*this, [&](CharFmt& f) { f.font_family = family; });
}

void TextEditor::apply_sel_link(const std::string& target) {
    set_over_range(*this, [&](CharFmt& f) { f.link = target; });
}

void TextEditor::apply_sel_char_style(int32_t style) {
    set_over_range(*this, [&](CharFmt& f) { f.style = style; });
}

void TextEditor::clear_formatting() {
    if (doc == nullptr) return;
    push_format_undo();
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
    target_range(&sp, &so, &ep, &eo);
    for_each_byte(char_fmts, sp, so, ep, eo, [](CharFmt& f) { f = CharFmt{}; });
    for (int32_t p = std::max(sp, 0); p <= ep && p < static_cast<int32_t>(para_fmts.size()); ++p)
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
    push_format_undo();
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
    selection_bounds(&sp, &so, &ep, &eo);
    for_each_byte(char_fmts, sp, so, ep, eo, [&](CharFmt& f) { f = painter_fmt; });
    painter_armed = false;
    repaint();
}

}  // namespace kestova::writer
