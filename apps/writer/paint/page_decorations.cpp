// What the paint draws around the text once the paragraphs are laid out: per page the header,
// footer, page number and footnotes, the endnotes on a sheet below the last page, the ruler along the top
// of the document area and the layout gridlines.
#include <algorithm>
#include <cmath>
#include <limits>

#include "docx_structure.hpp"
#include "line_walk.hpp"
#include "paint_helpers.hpp"
#include "paint_state.hpp"

namespace kestova::writer {

namespace {

// A text of the page's furniture from x, each tab a jump to the next default tab stop counted
// from x, as in body text; drawn when `paint` is set. Returns its width.
float tabbed_text(kstv_canvas* canvas, const std::string& text, float x, float baseline, float size, float zs,
                  uint32_t color, bool paint) {
    float at = x;
    for (size_t from = 0;;) {
        const size_t tab = text.find('\t', from);
        const size_t end = tab == std::string::npos ? text.size() : tab;
        const auto length = static_cast<int32_t>(end - from);
        if (length > 0) {
            if (paint) kstv_canvas_draw_text(canvas, text.data() + from, length, at, baseline, size, color);
            at += kstv_canvas_measure_text(canvas, text.data() + from, length, size);
        }
        if (tab == std::string::npos) return at - x;
        at = default_tab_stop(x, at, zs);
        from = tab + 1;
    }
}

void draw(kstv_canvas* canvas, const std::string& text, float x, float baseline, float size, float zs, uint32_t color) {
    tabbed_text(canvas, text, x, baseline, size, zs, color, true);
}

float width_of(kstv_canvas* canvas, const std::string& text, float size, float zs) {
    return tabbed_text(canvas, text, 0, 0, size, zs, 0, false);
}

// A text's lines: a line feed ends one, as in body text. An empty text is one empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t from = 0;;) {
        const size_t feed = text.find('\n', from);
        lines.push_back(text.substr(from, feed == std::string::npos ? std::string::npos : feed - from));
        if (feed == std::string::npos) return lines;
        from = feed + 1;
    }
}

size_t line_count(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1; }

// The vertical band a layer's text shows in; a line is drawn only when some of it lies inside, so
// a text of very many lines costs a paint no more than the lines that show.
struct Band {
    float top, bottom, ascent, descent;
    bool shows(float baseline) const { return baseline + descent >= top && baseline - ascent <= bottom; }
};

// Lines one under the other from `baseline`, `step` apart, each at the x that `x_of` gives for its
// text; returns the baseline after the last. Each baseline is reckoned from the first, not added
// up line by line, so thousands of lines do not drift.
template <typename X>
float draw_lines(kstv_canvas* canvas, const std::vector<std::string>& lines, X x_of, float baseline, float step,
                 const Band& band, float size, float zs, uint32_t color) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const float at = baseline + static_cast<float>(i) * step;
        if (band.shows(at)) draw(canvas, lines[i], x_of(lines[i]), at, size, zs, color);
    }
    return baseline + static_cast<float>(lines.size()) * step;
}

// The bottom of the lowest line laid out on a page; -inf without one.
float body_end(const std::vector<records::LineBox>& boxes, int32_t page) {
    float end = -std::numeric_limits<float>::infinity();
    for (const records::LineBox& box : boxes)
        if (box.page == page) end = std::max(end, box.top + box.height);
    return end;
}

// A header's or footer's lines, fields as their results: one line per paragraph or line break
// of the file's text.
std::vector<std::string> drawn_lines(const std::string& text, int32_t page, int32_t pages) {
    return lines_of(docx_structure::fields_drawn(text, page, pages));
}

// The header (or footer) text of a page: its section's own (for the section's first page the
// first-page one where the section has a title page), else the one of the sections before it
// that it follows. The document's own text where no section names one, and in place of the
// story it was taken from, so that an edit of it shows.
std::string page_story_text(const TextEditor& e, const records::PageMark& page, bool first_of_section, bool header) {
    const std::string& own = header ? e.setup.header_text : e.setup.footer_text;
    const int32_t own_story = header ? e.setup.header_story : e.setup.footer_story;
    const auto section_at = [&](int32_t s) -> const records::PageSection& {
        return s >= 0 && s < static_cast<int32_t>(e.page_sections.size()) ? e.page_sections[static_cast<size_t>(s)]
                                                                           : e.body_section;
    };
    const int32_t kind = first_of_section && section_at(page.section).title_page ? 1 : 0;
    int32_t story = -1;
    for (int32_t s = std::min<int32_t>(page.section, static_cast<int32_t>(e.page_sections.size())); s >= 0 && story < 0; --s)
        story = header ? section_at(s).headers[kind] : section_at(s).footers[kind];
    if (story < 0) return kind == 1 ? std::string() : own;
    if (story == own_story || story >= static_cast<int32_t>(e.stories.size())) return own;
    return e.stories[static_cast<size_t>(story)].text;
}

}  // namespace

void TextEditor::paint_page_layers(PaintState& ps) {
    if (!setup.header_footer && notes.empty()) return;
    kstv_canvas* canvas = ps.canvas;
    const float size = 9.5f * ps.pt_px;
    float ascent = 0.8f * size, descent = 0.25f * size;
    kstv_canvas_font_metrics(canvas, size, &ascent, &descent);
    const int32_t page_count = std::max<int32_t>(static_cast<int32_t>(ps.pages.size()), 1);
    const int32_t position = setup.page_number_position;
    const int32_t place = position >= 0 ? position / 3 : -1, alignment = position >= 0 ? position % 3 : 0;
    const float bar = std::max(ps.s, 1.0f);
    for (size_t p = 0; p < ps.pages.size(); ++p) {
        const PageMark& page = ps.pages[p];
        const bool first_of_section = p == 0 || ps.pages[p - 1].section != page.section;
        const float top = page.top, page_h = page.h > 0 ? page.h : ps.page_h;
        const float text_left = page.w > 0 ? ps.text_left_of(page) : ps.text_left;
        const float text_w = page.w > 0 ? ps.text_w_of(page) : ps.text_w;
        if (ps.doc_top > top + page_h || top > ps.doc_top + ps.doc_h) continue;
        kstv_canvas_save(canvas);
        kstv_canvas_clip_rect(canvas, page.w > 0 ? page.x : ps.page_x, top, page.w > 0 ? page.w : ps.page_w, page_h);
        // The notes whose references the layout put on this page, and the lowest body line there.
        std::vector<const paint::NoteRef*> footnotes;
        int32_t note_lines = 0;
        for (const paint::NoteRef& ref : ps.note_refs)
            if (ref.page == page.index) {
                footnotes.push_back(&ref);
                note_lines += static_cast<int32_t>(ref.lines.size());
            }
        std::string number;
        if (setup.page_number_field)
            number = page_word() + " " + std::to_string(page.index + 1) + tr("of_tail") +
                     std::to_string(page_count);
        // A file's texts may hold fields (the page number among them) and several lines. The
        // header's last line keeps its place above the bar and the lines before it go up, but
        // not off the page's top: a letterhead of many lines runs down from there instead. The
        // footer's lines go down from its first.
        const float step = 1.4f * ascent;
        const Band band{std::max(top, ps.doc_top), std::min(top + page_h, ps.doc_top + ps.doc_h), ascent, descent};
        const auto at_left = [&](const std::string&) { return text_left; };
        const std::vector<std::string> header_lines =
            drawn_lines(page_story_text(*this, page, first_of_section, true), page.index + 1, page_count);
        const std::vector<std::string> footer_lines =
            drawn_lines(page_story_text(*this, page, first_of_section, false), page.index + 1, page_count);
        if (setup.header_footer) {
            const float baseline = top + 0.55f * ps.top_margin + 0.5f * ascent;
            const auto centred = [&](const std::string& line) {
                return std::max(text_left, text_left + (text_w - width_of(canvas, line, size, ps.zs)) / 2);
            };
            const float first = std::max(baseline - static_cast<float>(header_lines.size() - 1) * step,
                                         top + 0.15f * ps.top_margin + ascent);
            draw_lines(canvas, header_lines, centred, std::min(first, baseline), step, band, size, ps.zs, 0xff595959);
            if (place == 1 && !number.empty())
                draw(canvas, number, PaintState::align_x(text_left, text_w, width_of(canvas, number, size, ps.zs), alignment),
                     baseline, size, ps.zs, 0xff595959);
            kstv_canvas_fill_rect(canvas, text_left, top + 0.78f * ps.top_margin, text_w, bar, 0xffd9d9d9);
        }
        if (!footnotes.empty()) {
            // Below the body even where notes taller than the page's room were let in with its
            // first line.
            float a = std::max(paint::note_lines_top(note_lines, top + page_h - ps.top_margin, ascent),
                               body_end(line_boxes, page.index) + ascent);
            kstv_canvas_fill_rect(canvas, text_left, a - 0.5f * ascent, 0.35f * text_w, bar, 0xffb0b0b0);
            // Notes longer than the page's text area end at its bottom margin.
            const float last_top = top + page_h - ps.top_margin;
            for (const paint::NoteRef* ref : footnotes)
                for (const std::string& line : ref->lines) {
                    if (a > last_top) break;
                    draw(canvas, line, text_left, a + ascent, size, ps.zs, 0xff595959);
                    a += 1.4f * ascent;
                }
        }
        if (setup.header_footer) {
            const float foot = top + page_h - ps.top_margin;
            kstv_canvas_fill_rect(canvas, text_left, foot + 0.22f * ps.top_margin, text_w, bar, 0xffd9d9d9);
            const float baseline = foot + 0.55f * ps.top_margin + 0.5f * ascent;
            draw_lines(canvas, footer_lines, at_left, baseline, step, band, size, ps.zs, 0xff595959);
            if (place == 0 && !number.empty()) {
                // Beside a footer text a number asked for on the left goes to the right end.
                const bool footer_text = footer_lines.size() > 1 || !footer_lines[0].empty();
                const int32_t kind = alignment == 0 && footer_text ? 2 : alignment;
                draw(canvas, number, PaintState::align_x(text_left, text_w, width_of(canvas, number, size, ps.zs), kind),
                     baseline, size, ps.zs, 0xff595959);
            }
        }
        kstv_canvas_restore(canvas);
    }
}

void TextEditor::paint_endnotes(PaintState& ps) {
    if (std::none_of(notes.begin(), notes.end(), [](const Note& n) { return n.endnote; })) return;
    kstv_canvas* canvas = ps.canvas;
    const float size = 9.5f * ps.pt_px;
    float ascent = 0.8f * size, descent = 0.25f * size;
    kstv_canvas_font_metrics(canvas, size, &ascent, &descent);
    const float last_top = ps.pages.empty() ? ps.doc_top + 16 * ps.s - scroll_y : ps.pages.back().top;
    const float sheet_top = last_top + ps.page_h + ps.page_gap;
    float a = sheet_top + ps.top_margin;
    // A sheet of the page's colour under them, margins above and below: dark text on the
    // workspace's grey could not be read.
    size_t lines = 0;
    for (const Note& note : notes)
        if (note.endnote) lines += line_count(note.mark) + line_count(docx_structure::breaks_as_lines(note.text)) - 1;
    const float sheet_h = ps.top_margin + 2.2f * ascent + static_cast<float>(lines) * 1.5f * ascent + descent + ps.top_margin;
    // They lie below the last page: the document scrolls far enough to show their sheet.
    content_height = std::max(content_height, sheet_top + sheet_h + scroll_y - ps.doc_top + 8 * ps.s);
    if (!(sheet_top < ps.doc_top + ps.doc_h && ps.doc_top < sheet_top + sheet_h + 3 * ps.s)) return;
    kstv_canvas_fill_rect(canvas, ps.page_x + ps.page_w, sheet_top + 3 * ps.s, 3 * ps.s, sheet_h, 0xff1b1b1d);
    kstv_canvas_fill_rect(canvas, ps.page_x + 3 * ps.s, sheet_top + sheet_h, ps.page_w - 3 * ps.s, 3 * ps.s, 0xff1b1b1d);
    kstv_canvas_fill_rect(canvas, ps.page_x, sheet_top, ps.page_w, sheet_h, ps.page_color);
    draw(canvas, tr("endnotes"), ps.text_left, a + ascent, 1.1f * size, ps.zs, 0xff0e5aa8);
    a += 2.2f * ascent;
    const Band band{ps.doc_top, ps.doc_top + ps.doc_h, ascent, descent};
    const auto at_left = [&](const std::string&) { return ps.text_left; };
    float baseline = a + ascent;
    for (const Note& note : notes)
        if (note.endnote)
            baseline = draw_lines(canvas, lines_of(note.mark + " " + docx_structure::breaks_as_lines(note.text)), at_left, baseline, 1.5f * ascent, band,
                                  size, ps.zs, 0xff1a1a1a);
}

void TextEditor::paint_ruler(PaintState& ps) {
    kstv_canvas* canvas = ps.canvas;
    const float s = ps.s, h = 14 * s;
    kstv_canvas_fill_rect(canvas, ps.page_x, ps.doc_top, ps.page_w, h, 0xffededed);
    const float step = 96 * ps.zs;
    for (float x = ps.text_left; x <= ps.page_x + ps.page_w; x += step)
        kstv_canvas_draw_line(canvas, x, ps.doc_top + 0.35f * h, x, ps.doc_top + h, 0xff9aa0a6, std::max(s, 1.0f), 1);
    kstv_canvas_fill_rect(canvas, ps.page_x, ps.doc_top, ps.side_margin, h, 0xffc8c8c8);
    kstv_canvas_fill_rect(canvas, ps.page_x + ps.page_w - ps.side_margin, ps.doc_top, ps.side_margin, h, 0xffc8c8c8);
}

void TextEditor::paint_gridlines(PaintState& ps) {
    kstv_canvas* canvas = ps.canvas;
    const float w = std::max(0.5f * ps.s, 1.0f);
    for (const PageMark& page : ps.pages) {
        const float top = page.top, page_h = page.h > 0 ? page.h : ps.page_h;
        const float left = page.w > 0 ? ps.text_left_of(page) : ps.text_left;
        const float right = left + (page.w > 0 ? ps.text_w_of(page) : ps.text_w);
        if (ps.doc_top > top + page_h || top > ps.doc_top + ps.doc_h) continue;
        const float y0 = top + ps.top_margin, y1 = top + page_h - ps.top_margin;
        for (float x = left; x <= right; x += 96 * ps.zs) kstv_canvas_draw_line(canvas, x, y0, x, y1, 0x22000000, w, 0);
        for (float y = y0; y <= y1; y += 48 * ps.zs) kstv_canvas_draw_line(canvas, left, y, right, y, 0x22000000, w, 0);
    }
}

}  // namespace kestova::writer
