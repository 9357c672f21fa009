// The paragraphs of one paint: each paragraph's look from its format and style, its lines from
// the per-paragraph cache (wrapped again only when the text, width, size, style bits, hyphenation
// or the floats beside it changed), the move to the next column or page where a line does not
// fit, and the layers of every visible line: line number, shading, highlights, find hits,
// selection, bullet or number, text runs, hyphen, spelling marks, formatting marks and caret.
// Every line laid out, drawn or not, becomes a line box. Then the paragraph's border, change bar,
// spacing and anchored objects.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "layout_memo.hpp"
#include "line_walk.hpp"
#include "list_labels.hpp"
#include "paint_helpers.hpp"
#include "paint_state.hpp"
#include "text_bytes.hpp"

namespace kestova::writer {

namespace {

constexpr uint32_t kLinkColor = 0xff0563c1;
constexpr uint32_t kInsertedColor = 0xff1f6fd1;  // tracked insertions' underline
constexpr uint32_t kDeletedColor = 0xffc0392b;   // tracked deletions' mark and struck text

const std::string kNoText;

// A paragraph's point size within 1 to 1638 points, the range a page can show: a size out of
// it (from a file or a setting) is drawn at the nearest end.
float text_points(float points) {
    if (!(points >= 1)) return 1;
    return std::min(points, 1638.0f);
}

int32_t spaces_in(const std::string& text, int32_t from, int32_t to) {
    const auto size = static_cast<int32_t>(text.size());
    from = std::clamp(from, 0, size);
    to = std::clamp(to, from, size);
    return static_cast<int32_t>(std::count(text.begin() + from, text.begin() + to, ' '));
}

}  // namespace

void TextEditor::paint_paragraphs(PaintState& ps) {
    kstv_canvas* canvas = ps.canvas;
    const float zs = ps.zs, pt_px = ps.pt_px;
    const int32_t count = paragraph_count();
    // The status counts carry each paragraph's hash: brought in line once for the whole paint.
    if (!counts_valid_ || static_cast<int32_t>(para_counts_.size()) != count) recount_all();
    paint::ListLabels labels;
    int32_t section = section_of_paragraph(0);
    float metrics_px = -1, metrics_ascent = 0, metrics_descent = 0;
    memo_begin(ps);
    // The tables and pictures anchored after paragraph n, each table after the pictures it
    // follows; -1 holds those a file puts before its first paragraph. Tables may reach anywhere
    // below: the grey goes first.
    const auto paint_objects_after = [&](int32_t n) {
        records::anchored_in_file_order(
            tables, [&](size_t t) { return tables[t].anchor_para == n; },
            [&](size_t t) {
                if (!services.paint_table) return;
                ps.grey_before_anything();
                services.paint_table(canvas, static_cast<int32_t>(t), ps.text_left, ps.text_w, &ps.page_top,
                                     ps.page_h - paint::note_room(ps.note_lines, ps.note_ascent), ps.top_margin,
                                     !ps.continuous, [&ps] { ps.next_page(); }, &ps.y, zs);
            },
            [&](int32_t first, int32_t last) { layout_images(ps, n, first, last); });
    };
    if (!outline_view) paint_objects_after(-1);
    for (int32_t n = 0; n < count; ++n) {
        static const ParaFmt kDefaultFmt;
        const ParaFmt& pf = n < static_cast<int32_t>(para_fmts.size()) ? para_fmts[static_cast<size_t>(n)] : kDefaultFmt;
        const std::string label = labels.next(pf);
        const int32_t list_number = labels.number();
        // 1. Outline view shows headings only.
        if (outline_view && (pf.style < 1 || pf.style > 3)) continue;
        // 2. A section that starts a page, on a sheet of its own size, or a page break before.
        bool new_page = pf.page_break_before && n > 0;
        if (n > 0 && section < static_cast<int32_t>(page_sections.size()) &&
            page_sections[static_cast<size_t>(section)].paragraph < n) {
            section = section_of_paragraph(n);
            ps.section = section;
            if (section_starts_page(section)) {
                int32_t w = page_width(), h = page_height();
                section_page_size(section, &w, &h);
                ps.set_page_shape(static_cast<float>(w) * zs, static_cast<float>(h) * zs);
                new_page = true;
            }
        }
        if (!ps.continuous && new_page) ps.next_page();
        // 3. Look and metrics.
        ParaLook look = paragraph_look(pf.style, ps.accent);
        float para_points = pf.font_size > 0 ? pf.font_size : default_font_size;
        if (pf.file_look && pf.style == pf.style_id_for) {
            // The file's definition of the style, not the editor's.
            look = ParaLook{};
            if (pf.file_look_color != 0) look.color = pf.file_look_color;
            look.bits = pf.file_look_bits;
            if (pf.font_size <= 0 && pf.file_look_size > 0) para_points = pf.file_look_size;
        }
        const uint32_t para_color = pf.text_color != 0 ? pf.text_color : look.color;
        const float font_px = text_points(para_points) * pt_px * look.size_factor;
        const uint32_t text_style = pf.flags | look.bits;
        // Most paragraphs share a size: its metrics are asked once.
        if (font_px != metrics_px) {
            metrics_px = font_px;
            metrics_ascent = 0.8f * font_px;
            metrics_descent = 0.25f * font_px;
            kstv_canvas_font_metrics(canvas, font_px, &metrics_ascent, &metrics_descent);
        }
        const float base_ascent = metrics_ascent, base_descent = metrics_descent;
        const float base_line_h = (base_ascent + base_descent) * 1.4f * (pf.line_spacing > 0 ? pf.line_spacing : 1);
        if (pf.space_before > 0) ps.y += pf.space_before * pt_px;
        const float para_top = ps.y;
        float outline_indent = 0;
        if (outline_view) outline_indent = pf.style == 2 ? 30 * zs : pf.style == 3 ? 60 * zs : 0;
        // A file's indent (a list level's: its label and text) is drawn as it says while the
        // paragraph keeps it; else each level is 36 zs further in.
        const bool file_indent = pf.file_indent > 0 && pf.indent_level == pf.file_indent_level && !outline_view &&
                                 (pf.list_kind == 0 || pf.list_kind == pf.num_kind);
        const float indent = file_indent ? (pf.file_indent - (pf.list_kind != 0 ? pf.file_hanging : 0)) * pt_px + look.extra_indent * zs
                                         : static_cast<float>(pf.indent_level) * 36 * zs + look.extra_indent * zs + outline_indent;
        // A list's text starts past its label and a space.
        float label_room = pf.list_kind == 0 ? 0 : file_indent ? pf.file_hanging * pt_px : 26 * zs;
        if (!label.empty())
            label_room = std::max(label_room, kstv_canvas_measure_text(canvas, label.data(), static_cast<int32_t>(label.size()), font_px) +
                                                  kstv_canvas_measure_text(canvas, " ", 1, font_px));
        const float text_indent = indent + label_room;
        const float avail_w =
            std::max(ps.column_w - text_indent - static_cast<float>(pf.right_indent_level) * 36 * zs, 40 * zs);
        // The text is read only when something needs it: a wrap, a drawn line, a measured one.
        std::string text_bytes_read;
        bool text_read = false;
        const auto para_text = [&]() -> const std::string& {
            if (!text_read) {
                text_bytes_read = read_paragraph(n);
                text_read = true;
            }
            return text_bytes_read;
        };

        // 4. Lines, from the cache when nothing they depend on changed.
        const float tx = ps.col_left() + text_indent;
        // The key from the kept hash. A text changed behind the primitives' back shows at least in
        // its size: asked of the text document only for a paragraph that can reach the document
        // area (each cached line moves down at most two lines, two margins and a page gap), so
        // the paragraphs off screen cost no call; a text read anyway is checked too (step 10).
        records::LayoutCacheEntry& cached = layout_cache[static_cast<size_t>(n)];
        {
            const bool starts_below = (ps.columns > 1 && !ps.continuous ? ps.page_top : ps.y) >= ps.doc_top + ps.doc_h;
            const float reach = static_cast<float>(cached.lines.size()) * (2 * base_line_h + 2 * ps.top_margin + ps.page_gap);
            if (!starts_below && ps.y + reach >= ps.doc_top &&
                para_counts_[static_cast<size_t>(n)].bytes != kstv_text_document_paragraph_size(doc, n))
                recount_paragraph(n);
        }
        // Unchanged and off screen: lines and pages as the last paint laid them out (its record
        // holds the runs, and so their sizes).
        if (memo_take(ps, n, {para_counts_[static_cast<size_t>(n)].hash, avail_w, font_px, text_style}, pf, label))
            continue;
        uint64_t key = para_counts_[static_cast<size_t>(n)].hash;
        key = paint::hash_combine(key, static_cast<int64_t>(avail_w * 8));
        key = paint::hash_combine(key, static_cast<int64_t>(font_px * 8));
        key = paint::hash_combine(key, hyphenation ? 1 : 0);
        key = paint::hash_combine(key, text_style);  // bold or italic paragraphs wrap wider
        // Runs of their own size wrap at it.
        const std::vector<RunSize> sizes = run_sizes(n, pt_px);
        for (const RunSize& size : sizes) {
            key = paint::hash_combine(key, size.start);
            key = paint::hash_combine(key, size.end);
            key = paint::hash_combine(key, static_cast<int64_t>(size.px * 8));
        }
        const bool beside_floats =
            std::any_of(ps.floats.begin(), ps.floats.end(), [&](const FloatRect& f) { return f.bottom > ps.y; });
        if (beside_floats) {
            key = paint::hash_combine(key, 1399931479);
            key = paint::hash_combine(key, static_cast<int64_t>(base_line_h * 8));
            for (const FloatRect& f : ps.floats) {
                if (!(f.bottom > ps.y)) continue;
                key = paint::hash_combine(key, static_cast<int64_t>((f.left - tx) * 8));
                key = paint::hash_combine(key, static_cast<int64_t>((f.right - tx) * 8));
                key = paint::hash_combine(key, static_cast<int64_t>((f.top - ps.y) * 8));
                key = paint::hash_combine(key, static_cast<int64_t>((f.bottom - ps.y) * 8));
            }
        }
        if (cached.key != key || cached.lines.empty()) {
            ++paint_wraps;
            const std::string& text = para_text();
            cached.key = key;
            cached.lines.clear();
            if (!beside_floats) {
                cached.lines = wrap_text(canvas, text, avail_w, font_px, text_style, hyphenation, sizes);
            } else {
                const auto band_width = [&](float at) {
                    float bx = tx, bw = avail_w;
                    narrow_line_for_floats(ps.floats, bx, bw, at, base_line_h, zs);
                    return std::max(40 * zs, bw);
                };
                int32_t offset = 0;
                float yy = ps.y;
                for (;;) {
                    const float w0 = band_width(yy);
                    std::vector<RunSize> rest;
                    for (const RunSize& size : sizes)
                        if (size.end > offset)
                            rest.push_back({std::max(size.start - offset, 0), size.end - offset, size.px});
                    const std::vector<LineSpan> part = wrap_text(canvas, text.substr(static_cast<size_t>(offset)), w0,
                                                                 font_px, text_style, hyphenation, rest);
                    bool rewrap = false;
                    for (size_t m = 0; m < part.size(); ++m) {
                        if (m > 0 && std::fabs(band_width(yy) - w0) > 0.5f && part[m].start >= 1) {
                            offset += part[m].start;
                            rewrap = true;
                            break;
                        }
                        cached.lines.push_back({offset + part[m].start, part[m].length});
                        yy += base_line_h;
                    }
                    if (!rewrap) break;
                }
            }
            if (cached.lines.empty()) cached.lines.push_back({0, 0});
        }
        const std::vector<LineSpan>& lines = cached.lines;

        // 5. The lines.
        const int32_t para_len = para_counts_[static_cast<size_t>(n)].bytes;
        const bool marked = n < static_cast<int32_t>(ps.change_marks.size()) && ps.change_marks[static_cast<size_t>(n)] != 0;
        const CharRuns& stored = char_fmts[static_cast<size_t>(n)];
        for (size_t i = 0; i < lines.size(); ++i) {
            const LineSpan& line = lines[i];
            const bool last = i + 1 == lines.size();
            // A run larger than the paragraph's text makes its line taller.
            float grow = 1;
            stored.for_each(static_cast<size_t>(std::max(line.start, 0)), static_cast<size_t>(line.start + line.length),
                            [&](const CharFmt& raw, size_t, size_t) {
                                const float points = raw.style != 0 ? resolve_char_fmt(raw).size : raw.size;
                                if (points > 0) grow = std::max(grow, text_points(points) * pt_px / font_px);
                            });
            const float line_h = base_line_h * grow, ascent = base_ascent * grow, descent = base_descent * grow;
            // The line and the footnotes it refers to share what is left of the page.
            const int32_t line_end_offset = line.start + line.length;
            const int32_t due_notes = ps.note_refs.empty() ? 0 : ps.due_note_lines(n, line_end_offset, last);
            if (!ps.continuous && ps.y > ps.body_top() && ps.y + line_h > ps.body_bottom(due_notes) &&
                line_h < ps.page_h - 2 * ps.top_margin)
                ps.next_column();
            if (due_notes > 0) ps.take_notes(n, line_end_offset, last);
            const float y = ps.y;
            float left = ps.col_left() + text_indent, width = avail_w;
            if (!ps.floats.empty()) narrow_line_for_floats(ps.floats, left, width, y, line_h, zs);
            const int32_t line_end = line.start + line.length;
            const bool hyphen_due = hyphenation && !last && line.length > 0 && lines[i + 1].start == line_end &&
                                    static_cast<size_t>(line_end) <= para_text().size() &&
                                    para_text()[static_cast<size_t>(line_end) - 1] != ' ';
            const float hyphen_w = hyphen_due ? measure_text_styled(canvas, "-", 1, font_px, static_cast<int32_t>(text_style)) : 0;
            const bool visible = ps.visible(y, line_h);
            // A line that a line break ends is set like a paragraph's last line.
            const bool justified = pf.align == 3 && !last && line.length > 0 &&
                                   static_cast<size_t>(line_end) < para_text().size() &&
                                   para_text()[static_cast<size_t>(line_end)] != '\n';
            const bool needs_width = visible || justified || pf.align == 1 || pf.align == 2 || (pf.align == 0 && pf.rtl);
            LineWalk walk{*this, n, needs_width || visible ? para_text() : kNoText, pf, font_px, pt_px, zs, text_style, 0,
                          justified};
            const float line_w = needs_width ? walk.x_of(line.start, line_end, 0) : 0;
            // A list label placed by the file's indents stands in the hanging first line.
            const float first = i == 0 && pf.first_line != 0 && !(file_indent && pf.list_kind != 0) ? pf.first_line * pt_px : 0;
            const float free = std::max(40 * zs, width) - line_w;
            float lx = left + first;
            float extra = 0;
            if (pf.align == 1) lx = std::max(left, left + free / 2) + first;
            else if (pf.align == 2) lx = std::max(left, left + free);
            else if (pf.align == 0 && pf.rtl) lx = std::max(left, left + free) + first;
            const int32_t spaces = justified ? spaces_in(para_text(), line.start, line_end) : 0;
            if (justified && spaces > 0 && free - hyphen_w - first > 0) extra = (free - hyphen_w - first) / static_cast<float>(spaces);
            walk.extra = extra;
            if (visible) {
                // Everything a line draws lies within its box (with room for a glyph's overhang).
                ps.grey_before(y + line_h + font_px);
                const float view_left = ps.doc_left, view_right = ps.doc_left + ps.doc_w;
                const std::string& text = para_text();
                // Lines of a text changed behind the primitives' back may reach past it.
                const int32_t text_end = std::min(line_end, static_cast<int32_t>(text.size()));
                const auto at = [&](int32_t offset) { return walk.x_of(line.start, offset, lx); };
                const float baseline = y + ascent;
                // a. Line number.
                if (line_numbers && (line_number_step <= 1 || ps.line_number == line_number_start ||
                                     ps.line_number % line_number_step == 0)) {
                    const std::string number = std::to_string(ps.line_number);
                    kstv_canvas_draw_text(canvas, number.c_str(), static_cast<int32_t>(number.size()), ps.page_x + 6 * zs,
                                          baseline, 8 * pt_px, 0xff9aa0a6);
                }
                // b. Shading.
                if (pf.shading != 0)
                    kstv_canvas_fill_rect(canvas, ps.col_left() + indent, y, ps.column_w - indent, line_h, pf.shading);
                // c. Highlights of the stored runs.
                stored.for_each(static_cast<size_t>(std::max(line.start, 0)), static_cast<size_t>(line_end),
                                [&](const CharFmt& raw, size_t a, size_t b) {
                                    const uint32_t highlight = raw.style != 0 ? resolve_char_fmt(raw).highlight : raw.highlight;
                                    if (highlight == 0) return;
                                    const float ax = at(static_cast<int32_t>(a));
                                    kstv_canvas_fill_rect(canvas, ax - zs, y + 0.12f * ascent,
                                                          at(static_cast<int32_t>(b)) - ax + 2 * zs,
                                                          ascent + 0.6f * descent, highlight);
                                });
                // d. Find hits.
                if (highlight_all)
                    for (const FindHit& hit : find_hits) {
                        if (hit.paragraph != n) continue;
                        const int32_t from = std::max(hit.offset, line.start);
                        const int32_t to = std::min(hit.offset + hit.length, line_end);
                        if (from >= to) continue;
                        const float fx = at(from);
                        kstv_canvas_fill_rect(canvas, fx, y + 0.08f * ascent, std::max(2 * zs, at(to) - fx),
                                              ascent + 0.7f * descent, 0x66ffd54f);
                    }
                // e. Selection.
                if (ps.sel && n >= ps.sel_start_para && n <= ps.sel_end_para) {
                    const int32_t sel_from = n == ps.sel_start_para ? ps.sel_start_offset : 0;
                    const int32_t sel_to = n == ps.sel_end_para ? ps.sel_end_offset : para_len;
                    const int32_t from = std::max(sel_from, line.start);
                    const int32_t to = std::min(sel_to, line_end);
                    const bool ends_para = n != ps.sel_end_para && line_end == para_len;
                    // A selected line break shows as a selected paragraph break does.
                    const bool break_selected = line_end < static_cast<int32_t>(text.size()) &&
                                                text[static_cast<size_t>(line_end)] == '\n' && sel_from <= line_end &&
                                                sel_to > line_end;
                    if (from < to || ends_para || break_selected) {
                        const float fx = at(std::min(from, line_end));
                        float w = from < to ? at(to) - fx : 0;
                        if (ends_para || break_selected) w += 6 * zs;
                        kstv_canvas_fill_rect(canvas, fx, y + 0.08f * ascent, std::max(2 * zs, w), ascent + 0.7f * descent,
                                              0x553d8dff);
                    }
                }
                // f. Bullet or number.
                if (i == 0 && !label.empty())
                    kstv_canvas_draw_text_font(canvas, label.c_str(), static_cast<int32_t>(label.size()),
                                               ps.col_left() + indent, baseline, font_px, para_color, 0, nullptr);
                // g. Text runs.
                uint32_t run_color = para_color;
                walk.walk(
                    line.start, line_end, lx,
                    [&](const LineWalk::Run& run, float) {
                        run_color = !run.fmt.link.empty() ? kLinkColor : run.fmt.color != 0 ? run.fmt.color : para_color;
                    },
                    [&](const LineWalk::Run& run, size_t from, int32_t len, float px) {
                        const float shift = run.fmt.baseline > 0 ? -0.33f * ascent : run.fmt.baseline < 0 ? 0.14f * ascent : 0;
                        const char* piece = run.bytes.data() + from;
                        if ((run.fmt.flags & records::kShadow) != 0) {
                            const float d = std::max(ps.s, 1.0f);
                            kstv_canvas_draw_text_font(canvas, piece, len, px + d, baseline + shift + d, run.size,
                                                       (run_color & 0x00ffffffu) | 0x55000000u,
                                                       static_cast<int32_t>(run.bits), run.family);
                        }
                        kstv_canvas_draw_text_font(canvas, piece, len, px, baseline + shift, run.size, run_color,
                                                   static_cast<int32_t>(run.bits), run.family);
                    },
                    [&](const LineWalk::Run& run, float from_x, float stop, int32_t leader) {
                        if (leader == 0 || !(stop > from_x + 1)) return;
                        const char* lead = leader == 1 ? "." : leader == 2 ? "-" : "_";
                        const float lw = measure_text_font(canvas, lead, 1, run.size, 0, run.family);
                        if (!(lw > 0.5f)) return;
                        // Only the copies inside the document area: a stop far to the right is no
                        // reason to draw millions of them.
                        float lxp = from_x;
                        if (lxp < view_left) lxp += std::floor((view_left - lxp) / lw) * lw;
                        for (const float end = std::min(stop, view_right + lw); lxp + lw <= end; lxp += lw)
                            kstv_canvas_draw_text_font(canvas, lead, 1, lxp, baseline, run.size, run_color, 0, run.family);
                    },
                    [&](const LineWalk::Run& run, float run_start, float run_end) {
                        const float run_w = run_end - run_start;
                        if (!(run_w > 0)) return;
                        const float bar = std::max(ps.s, 1.0f);
                        if ((run.fmt.flags & records::kDoubleUnderline) != 0)
                            kstv_canvas_fill_rect(canvas, run_start, baseline + 0.55f * descent + 2 * ps.s, run_w, bar, run_color);
                        if ((run.fmt.flags & records::kOverline) != 0)
                            kstv_canvas_fill_rect(canvas, run_start, baseline - 0.92f * ascent, run_w, bar, run_color);
                    });
                // h. Hyphen.
                if (hyphen_due)
                    kstv_canvas_draw_text_font(canvas, "-", 1, at(line_end), baseline, font_px, para_color,
                                               static_cast<int32_t>(text_style), nullptr);
                // h2. Tracked changes: an insertion underlined in its colour; a deletion marked
                // where it stood, its text struck through in the margin beside the line.
                if (marked) {
                    const auto range = std::equal_range(ps.changes_by_para.begin(), ps.changes_by_para.end(),
                                                        std::pair<int32_t, int32_t>{n, 0},
                                                        [](const auto& a, const auto& b) { return a.first < b.first; });
                    std::string deleted;
                    const float bar = std::max(zs, 1.0f);
                    for (auto it = range.first; it != range.second; ++it) {
                        const TrackedChange& t = tracked_changes[static_cast<size_t>(it->second)];
                        const int32_t from = std::max(t.offset, line.start);
                        if (t.inserted) {
                            const int32_t to = std::min(t.offset + static_cast<int32_t>(t.text.size()), text_end);
                            if (from < to)
                                kstv_canvas_fill_rect(canvas, at(from), baseline + 0.3f * descent, at(to) - at(from), bar,
                                                      kInsertedColor);
                        } else if (t.offset >= line.start && (t.offset < line_end || last)) {
                            const float mx = at(std::min(t.offset, text_end));
                            kstv_canvas_draw_line(canvas, mx - 3 * zs, baseline + 0.8f * descent, mx, baseline + 0.2f * descent,
                                                  kDeletedColor, bar, 1);
                            kstv_canvas_draw_line(canvas, mx, baseline + 0.2f * descent, mx + 3 * zs, baseline + 0.8f * descent,
                                                  kDeletedColor, bar, 1);
                            if (!deleted.empty()) deleted += "  ";
                            deleted += t.text;
                        }
                    }
                    if (!deleted.empty()) {
                        const float size = 0.75f * font_px;
                        const float mx = ps.text_left + ps.text_w + 8 * zs;
                        const float room = ps.page_x + ps.page_w - mx - 4 * zs;
                        size_t cut = std::min<size_t>(deleted.size(), 200);  // whole characters
                        while (cut > 0 && cut < deleted.size() && (static_cast<unsigned char>(deleted[cut]) & 0xC0) == 0x80) --cut;
                        const auto length = static_cast<int32_t>(cut);
                        const float w = std::min(kstv_canvas_measure_text(canvas, deleted.data(), length, size), room);
                        if (room > 8 * zs) {
                            kstv_canvas_save(canvas);
                            kstv_canvas_clip_rect(canvas, mx, y, room, line_h);
                            kstv_canvas_draw_text(canvas, deleted.data(), length, mx, baseline, size, kDeletedColor);
                            kstv_canvas_fill_rect(canvas, mx, baseline - 0.3f * size, w, bar, kDeletedColor);
                            kstv_canvas_restore(canvas);
                        }
                    }
                }
                // i. Spelling marks.
                if (auto_spell)
                    paint::spelling_marks(canvas, spell_dictionary(), text, line.start, text_end, at,
                                          y + ascent + 0.45f * descent, view_left - 8, view_right + 8, zs);
                // j. Formatting marks.
                if (show_marks) {
                    for (int32_t a = line.start; a < text_end; ++a) {
                        if (text[static_cast<size_t>(a)] != ' ') continue;
                        const float sx = at(a), w = at(a + 1) - sx - extra;
                        kstv_canvas_draw_text_font(canvas, "\xC2\xB7", 2, sx + w / 2 - 2 * zs, baseline, font_px, 0xff9aa0a6,
                                                   0, nullptr);
                    }
                    if (last)
                        kstv_canvas_draw_text_font(canvas, "\xC2\xB6", 2, at(line_end) + zs, baseline, font_px, 0xff9aa0a6, 0,
                                                   nullptr);
                }
                // k. Caret, unless a table cell has it.
                if (current_table < 0 && ps.caret_para == n && ps.caret_offset >= line.start &&
                    ps.caret_offset <= line_end)
                    kstv_canvas_fill_rect(canvas, at(ps.caret_offset), y, std::max(1.5f * zs, 1.0f), ascent + descent,
                                          0xff000000);
            }
            LineBox box{n, line.start, line.length, lx, y, line_h, font_px, text_style};
            box.page = ps.page_index;
            box.column = ps.column;
            box.list_number = i == 0 ? list_number : 0;
            box.extra = extra;
            box.draw_bits = look.bits;
            box.justified = justified;
            add_line_box(box);
            ps.y += line_h;
            ++ps.line_number;
        }
        const float para_bottom = ps.y;
        // 10. A text read here whose size is not the kept one was changed behind the primitives'
        // back where no check saw it: counted again, so that its new hash has it wrapped at the
        // next paint, asked for now.
        if (text_read && text_bytes_read.size() != static_cast<size_t>(para_counts_[static_cast<size_t>(n)].bytes)) {
            recount_paragraph(n);
            repaint();
        }

        // 6. Border or rule; 7. change bar.
        if (pf.border != 0 && para_bottom > ps.page_top && para_top < ps.page_top + ps.page_h &&
            ps.visible(para_top, para_bottom - para_top + 1)) {
            const float l = ps.col_left() + indent, r = ps.col_left() + ps.column_w;
            ps.grey_before(para_bottom + 4 * zs + ps.s + 2);
            if (pf.border == 1 && para_bottom > para_top) {
                const float w = std::max(ps.s, 1.0f), bl = l - 2 * zs, bt = para_top - 2 * zs, br = r + 2 * zs,
                            bb = para_bottom + 2 * zs;
                kstv_canvas_draw_line(canvas, bl, bt, br, bt, 0xff808080, w, 1);
                kstv_canvas_draw_line(canvas, bl, bb, br, bb, 0xff808080, w, 1);
                kstv_canvas_draw_line(canvas, bl, bt, bl, bb, 0xff808080, w, 1);
                kstv_canvas_draw_line(canvas, br, bt, br, bb, 0xff808080, w, 1);
            } else if (pf.border == 2) {
                const float ry = (para_top + para_bottom) / 2;
                kstv_canvas_draw_line(canvas, l, ry, r, ry, 0xffa6a6a6, std::max(1.2f * zs, 1.2f), 1);
            }
        }
        if (marked && para_top < para_bottom && ps.visible(para_top, para_bottom - para_top)) {
            ps.grey_before(std::max(para_bottom, ps.y) + 2);
            kstv_canvas_fill_rect(canvas, ps.col_left() + indent, para_top, ps.column_w, para_bottom - para_top, 0x12c0392b);
            kstv_canvas_draw_line(canvas, ps.col_left() - 10 * zs, para_top, ps.col_left() - 10 * zs, ps.y, 0xffc0392b,
                                  std::max(2 * zs, 2.0f), 1);
        }
        // 8. Spacing after.
        if (!pf.no_spacing) ps.y += 4 * pt_px;
        if (pf.space_after > 0) ps.y += pf.space_after * pt_px;
        // 9. Tables, images and charts anchored here, tables and pictures in a file's order.
        paint_objects_after(n);
        for (int32_t c = 0; c < static_cast<int32_t>(charts.size()); ++c)
            if (charts[static_cast<size_t>(c)].anchor_para == n) {
                ps.grey_before_anything();
                paint_chart(canvas, c, ps.text_left, ps.text_w, ps.page_top, ps.page_h, ps.y, zs);
            }
        memo_finish(ps, n);
    }
    memo_end(ps);
}

}  // namespace kestova::writer
