#include "layout_memo.hpp"

#include <algorithm>

#include "paint_helpers.hpp"
#include "paint_state.hpp"

namespace kestova::writer {

namespace {

int64_t bits(float v) { return static_cast<int64_t>(v * 64); }

template <class State>
TextEditor::LayoutMemo::Place place_of(const State& ps) {
    return {ps.y, ps.page_top, ps.page_index, ps.column, ps.line_number, ps.note_lines, ps.page_x, ps.page_w, ps.page_h};
}

}  // namespace

void TextEditor::begin_layout_cache(int32_t count) {
    // A cache emptied by a command (formats, view, page setup) changed something its keys do not
    // hold: the paper cache and the kept layout go with it.
    if (static_cast<int32_t>(layout_cache.size()) != count) {
        ++layout_cache_resets_;
        layout_cache.resize(static_cast<size_t>(count));
    }
    if (!paper_paint) return;
    // Paper is laid out at its own width: its lines are kept apart from the screen's, so that an
    // export or a print leaves the screen's cache warm.
    if (paper_cache_resets_ != layout_cache_resets_) {
        paper_layout_cache_.clear();
        paper_cache_resets_ = layout_cache_resets_;
    }
    paper_layout_cache_.resize(static_cast<size_t>(count));
    layout_cache.swap(paper_layout_cache_);
}

void TextEditor::end_layout_cache() {
    if (paper_paint) layout_cache.swap(paper_layout_cache_);
}

void TextEditor::recycle_line_boxes() {
    if (!layout_memo_) layout_memo_ = std::make_shared<LayoutMemo>();
    layout_memo_->in_place = false;
    if (paper_paint) {
        layout_memo_->layout = 0;  // the boxes will be paper's
        line_boxes.clear();
    }
}

uint32_t TextEditor::line_box_count() const {
    const LayoutMemo& m = *layout_memo_;
    return static_cast<uint32_t>(m.in_place ? m.cursor : line_boxes.size());
}

void TextEditor::add_line_box(const LineBox& box) {
    LayoutMemo& m = *layout_memo_;
    if (!m.in_place) {
        line_boxes.push_back(box);
        return;
    }
    const std::size_t at = m.cursor++;
    if (at >= m.high) {
        if (m.tail_from == LayoutMemo::kNoTail && at >= m.needed_from && at < line_boxes.size()) {
            m.tail.assign(line_boxes.begin() + static_cast<std::ptrdiff_t>(at), line_boxes.end());
            m.tail_from = at;
        }
        m.high = at + 1;
    }
    if (at < line_boxes.size()) line_boxes[at] = box;
    else line_boxes.push_back(box);
}

void TextEditor::memo_begin(PaintState& ps) {
    LayoutMemo& m = *layout_memo_;
    const int32_t count = paragraph_count();
    uint64_t h = 0x6a09e667f3bcc908ULL;
    for (const float v : {ps.s, ps.zs, ps.pt_px, ps.default_font_px, ps.doc_left, ps.doc_top, ps.doc_w, ps.doc_h,
                          ps.page_x, ps.page_w, ps.page_h, ps.side_margin, ps.top_margin, ps.text_left, ps.text_w,
                          ps.page_gap, ps.page_top, ps.column_w, ps.column_gap, default_font_size})
        h = paint::hash_combine(h, bits(v));
    for (const int64_t v : {int64_t{count}, int64_t{ps.columns}, int64_t{ps.continuous}, int64_t{hyphenation},
                            int64_t{print_layout}, int64_t{draft_view}, int64_t{line_numbers_continuous},
                            int64_t{line_number_start}, int64_t{ps.accent}, static_cast<int64_t>(layout_cache_resets_),
                            static_cast<int64_t>(para_fmts.size()), static_cast<int64_t>(char_fmts.size())})
        h = paint::hash_combine(h, v);
    // The header and footer lines move the body of every page.
    const auto lines_in = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    h = paint::hash_combine(h, setup.header_footer ? 1 + lines_in(setup.header_text) * 4099 + lines_in(setup.footer_text) : 0);
    for (const records::Story& story : stories) h = paint::hash_combine(h, lines_in(story.text));
    h |= 1;
    const bool plain = !paper_paint && !outline_view && !(show_markup && !tracked_changes.empty());
    m.usable = plain && m.layout == h && static_cast<int32_t>(m.paras.size()) == count &&
               (m.paras.empty() || m.paras.back().box_end == line_boxes.size());
    m.layout = plain ? h : 0;
    m.in_place = m.usable;
    m.cursor = m.high = m.needed_from = 0;
    m.tail_from = LayoutMemo::kNoTail;
    m.tail.clear();
    if (!m.usable) line_boxes.clear();
    m.paras.resize(static_cast<size_t>(count));
    m.anchored.assign(static_cast<size_t>(count), 0);
    const auto mark = [&](int32_t paragraph) {
        if (paragraph >= 0 && paragraph < count) m.anchored[static_cast<size_t>(paragraph)] = 1;
    };
    // An object before the first paragraph moves that paragraph.
    for (const auto& o : images) mark(std::max(o.anchor_para, 0));
    for (const auto& o : tables) mark(std::max(o.anchor_para, 0));
    for (const auto& o : charts) mark(o.anchor_para);
    // A footnote's lines take room from its page: laid out again with it.
    for (const paint::NoteRef& ref : ps.note_refs) mark(ref.paragraph);
}

bool TextEditor::memo_take(PaintState& ps, int32_t n, const MemoInputs& inputs, const ParaFmt& pf,
                           const std::string& label) {
    LayoutMemo& m = *layout_memo_;
    if (m.layout == 0) return false;
    // One record per paragraph, read before it is written: taken, only where its boxes and pages
    // now stand changes.
    LayoutMemo::Para& para = m.paras[static_cast<size_t>(n)];
    const CharRuns& runs = char_fmts[static_cast<size_t>(n)];
    const bool reusable = m.anchored[static_cast<size_t>(n)] == 0 && ps.floats.empty();
    const LayoutMemo::Place start = place_of(ps);
    if (m.usable && reusable && para.reusable) {
        // Off screen with a margin for borders, and laid out from the same inputs at the same place.
        const float margin = 8 * ps.zs;
        const bool off_screen = para.end.y + margin <= ps.doc_top || para.start.y - margin >= ps.doc_top + ps.doc_h;
        if (off_screen && para.inputs == inputs && para.start == start && para.run_bytes == runs.size() &&
            para.runs_stamp == runs.stamp() && para.label == label && para.fmt == pf) {
            const uint32_t box_begin = para.box_begin, box_end = para.box_end;
            para.box_begin = static_cast<uint32_t>(m.cursor);
            m.needed_from = box_end;
            if (box_begin == m.cursor && box_begin >= m.high) {
                m.cursor = box_end;  // already in place
            } else {
                // Read before written: a box below `high` was overwritten and comes from the tail.
                for (uint32_t b = box_begin; b < box_end; ++b)
                    add_line_box(b >= m.high ? LineBox(line_boxes[b]) : m.tail[b - m.tail_from]);
            }
            para.box_end = static_cast<uint32_t>(m.cursor);
            const uint32_t page_begin = para.page_begin, page_end = para.page_end;
            para.page_begin = static_cast<uint32_t>(ps.pages.size());
            for (uint32_t p = page_begin; p < page_end; ++p) {
                const PageMark& page = m.pages[p];
                ps.page_index = page.index;
                ps.page_top = page.top;
                ps.begin_page(page.top);
            }
            para.page_end = static_cast<uint32_t>(ps.pages.size());
            ps.y = para.end.y;
            ps.page_top = para.end.page_top;
            ps.page_index = para.end.page_index;
            ps.column = para.end.column;
            ps.line_number = para.end.line_number;
            ps.note_lines = para.end.note_lines;
            ++paint_reused;
            return true;
        }
    }
    para.reusable = reusable;
    para.inputs = inputs;
    if (!(para.fmt == pf)) para.fmt = pf;
    para.runs_stamp = runs.stamp();
    para.run_bytes = runs.size();
    para.label = label;
    para.start = start;
    if (m.in_place) m.needed_from = para.box_end;  // its own boxes of the last paint are not taken
    para.box_begin = line_box_count();
    para.page_begin = static_cast<uint32_t>(ps.pages.size());
    return false;
}

void TextEditor::memo_finish(PaintState& ps, int32_t n) {
    LayoutMemo& m = *layout_memo_;
    if (m.layout == 0) return;
    LayoutMemo::Para& para = m.paras[static_cast<size_t>(n)];
    para.end = place_of(ps);
    para.box_end = line_box_count();
    para.page_end = static_cast<uint32_t>(ps.pages.size());
}

void TextEditor::memo_end(PaintState& ps) {
    LayoutMemo& m = *layout_memo_;
    if (m.in_place) {
        line_boxes.resize(m.cursor);
        m.in_place = false;
        m.tail.clear();
    }
    if (m.layout == 0) {
        m.paras.clear();
        return;
    }
    m.pages = ps.pages;
}

}  // namespace kestova::writer
