// What the paint draws around the text once the paragraphs are laid out: per page the header,
// footer, page number and footnotes, the endnotes on a sheet below the last page, the ruler along the top
// of the document area and the layout gridlines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <pugixml.hpp>

#include "docx_structure.hpp"
#include "line_walk.hpp"
#include "paint_helpers.hpp"
#include "paint_state.hpp"
#include "style_looks.hpp"

namespace kestova::writer {

namespace {

// A tab stop of a header or footer paragraph: points from the text's left edge; 0 left, 1
// centred, 2 right.
struct FurnitureTab {
    float points = 0;
    int32_t kind = 0;
};

// A text of the page's furniture from x, each tab a jump to the next of `stops` past the text so
// far (a centred stop centres the text up to the next tab on it, a right one ends it there),
// past them to the next default tab stop counted from x, as in body text; drawn when `paint` is
// set. Returns its width.
float tabbed_text(kstv_canvas* canvas, const std::string& text, float x, float baseline, float size, float zs,
                  uint32_t color, bool paint, const std::vector<FurnitureTab>* stops = nullptr, float pt_px = 1) {
    float at = x;
    for (size_t from = 0, piece = 0;; ++piece) {
        const size_t tab = text.find('\t', from);
        const size_t end = tab == std::string::npos ? text.size() : tab;
        const auto length = static_cast<int32_t>(end - from);
        const float w = length > 0 ? kstv_canvas_measure_text(canvas, text.data() + from, length, size) : 0;
        if (piece > 0) {
            // `at` stands where the tab began.
            bool placed = false;
            if (stops != nullptr)
                for (const FurnitureTab& stop : *stops) {
                    const float stop_x = x + stop.points * pt_px;
                    const float start = stop.kind == 1 ? stop_x - w / 2 : stop.kind == 2 ? stop_x - w : stop_x;
                    if (stop_x > at + 0.5f) {
                        at = std::max(at, start);
                        placed = true;
                        break;
                    }
                }
            if (!placed) at = default_tab_stop(x, at, zs);
        }
        if (length > 0) {
            if (paint) kstv_canvas_draw_text(canvas, text.data() + from, length, at, baseline, size, color);
            at += w;
        }
        if (tab == std::string::npos) return at - x;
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
// index and text; returns the baseline after the last. Each baseline is reckoned from the first, not added
// up line by line, so thousands of lines do not drift.
template <typename X>
float draw_lines(kstv_canvas* canvas, const std::vector<std::string>& lines, X x_of, float baseline, float step,
                 const Band& band, float size, float zs, uint32_t color) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const float at = baseline + static_cast<float>(i) * step;
        if (band.shows(at)) draw(canvas, lines[i], x_of(i, lines[i]), at, size, zs, color);
    }
    return baseline + static_cast<float>(lines.size()) * step;
}

// The bottom of the lowest line laid out in a column of a page; -inf without one.
float body_end(const std::vector<records::LineBox>& boxes, int32_t page, int32_t column) {
    float end = -std::numeric_limits<float>::infinity();
    for (const records::LineBox& box : boxes)
        if (box.page == page && box.column == column) end = std::max(end, box.top + box.height);
    return end;
}

// A header's or footer's lines, fields as their results: one line per paragraph or line break
// of the file's text.
std::vector<std::string> drawn_lines(const std::string& text, int32_t page, int32_t pages) {
    return lines_of(docx_structure::fields_drawn(text, page, pages));
}

// The header (or footer) story of a page: its section's own (for the section's first page the
// first-page one where the section has a title page), else the one of the sections before it
// that it follows. The document's own text where no section names one, and in place of the
// story it was taken from, so that an edit of it shows; `xml` is then the story's part only
// while that text is still the story's.
struct PageStory {
    std::string text;
    const std::string* xml = nullptr;
};
PageStory page_story(const TextEditor& e, int32_t section, bool first_of_section, bool header) {
    const std::string& own = header ? e.setup.header_text : e.setup.footer_text;
    const int32_t own_story = header ? e.setup.header_story : e.setup.footer_story;
    const auto section_at = [&](int32_t s) -> const records::PageSection& {
        return s >= 0 && s < static_cast<int32_t>(e.page_sections.size()) ? e.page_sections[static_cast<size_t>(s)]
                                                                           : e.body_section;
    };
    const int32_t kind = first_of_section && section_at(section).title_page ? 1 : 0;
    int32_t story = -1;
    for (int32_t s = std::min<int32_t>(section, static_cast<int32_t>(e.page_sections.size())); s >= 0 && story < 0; --s)
        story = header ? section_at(s).headers[kind] : section_at(s).footers[kind];
    if (story < 0) return {kind == 1 ? std::string() : own, nullptr};
    if (story >= static_cast<int32_t>(e.stories.size())) return {own, nullptr};
    const records::Story& st = e.stories[static_cast<size_t>(story)];
    if (story == own_story) return {own, own == st.text && !st.xml.empty() ? &st.xml : nullptr};
    return {st.text, st.xml.empty() ? nullptr : &st.xml};
}

// A piece of a story line in one look: its run's own, else its character style's, else its
// paragraph style's (points 0, colour 0 and no font: the furniture's).
struct StorySpan {
    std::string text;
    int32_t style = 0;  // KSTV_TEXT_* bits
    uint32_t color = 0;
    float points = 0;
    std::string font;
};

// How a header or footer line is placed: its paragraph's alignment (0 left, 1 centred, 2 right)
// and tab stops; `style` names the paragraph's style while it has no tab stops of its own;
// `spans` are the line's runs as the file formats them.
struct LinePlace {
    int32_t align = 0;
    std::vector<FurnitureTab> tabs;
    std::string style;
    std::vector<StorySpan> spans;
};

std::vector<FurnitureTab> furniture_tabs(const std::vector<std::pair<int32_t, int32_t>>& stops) {
    std::vector<FurnitureTab> out;
    for (const auto& [twips, kind] : stops) out.push_back({static_cast<float>(twips) / 20.0f, kind});
    return out;
}

// How deep into a part's elements lines are looked for: a part nested deeper is not walked
// further.
constexpr int32_t kStoryDepth = 64;

// The line breaks inside a paragraph of a story; those of text boxes inside it are not its own.
size_t breaks_in(pugi::xml_node node, int32_t depth = 0) {
    size_t count = 0;
    if (depth > kStoryDepth) return count;
    for (pugi::xml_node child : node.children()) {
        const std::string_view name = child.name();
        if (name == "w:p" || name == "w:txbxContent") continue;
        const std::string_view type = child.attribute("w:type").value();
        if ((name == "w:br" && type != "page" && type != "column") || name == "w:cr") ++count;
        count += breaks_in(child, depth + 1);
    }
    return count;
}

// The look of a story run: what its w:rPr gives, else its character style, else `base` (its
// paragraph style's).
StorySpan span_look(pugi::xml_node run, const docx_structure::StyleLook& base, const docx_structure::StyleLooks* styles) {
    const pugi::xml_node rpr = run.child("w:rPr");
    const docx_structure::StyleLook own = docx_structure::run_look_of(rpr);
    const docx_structure::StyleLook character =
        styles != nullptr ? styles->character(rpr.child("w:rStyle").attribute("w:val").value()) : docx_structure::StyleLook{};
    const auto pick = [&](int32_t a, int32_t b, int32_t c) { return a >= 0 ? a : b >= 0 ? b : c; };
    StorySpan span;
    if (pick(own.bold, character.bold, base.bold) == 1) span.style |= KSTV_TEXT_BOLD;
    if (pick(own.italic, character.italic, base.italic) == 1) span.style |= KSTV_TEXT_ITALIC;
    if (pick(own.underline, character.underline, base.underline) == 1) span.style |= KSTV_TEXT_UNDERLINE;
    span.color = own.color != 0 ? own.color : character.color != 0 ? character.color : base.color;
    span.points = own.size > 0 ? own.size : character.size > 0 ? character.size : base.size;
    span.font = !own.font.empty() ? own.font : !character.font.empty() ? character.font : base.font;
    return span;
}

// The spans of the runs under `node` into `lines` (a line break starts the next line, past the
// last it joins the last); text boxes are not the story's lines.
void story_spans(pugi::xml_node node, std::vector<LinePlace>& lines, size_t& line, const docx_structure::StyleLook& base,
                 const docx_structure::StyleLooks* styles, int32_t depth = 0) {
    if (depth > kStoryDepth) return;
    for (pugi::xml_node child : node.children()) {
        const std::string_view name = child.name();
        if (name == "w:txbxContent" || name == "w:pPr" || name == "w:rPr") continue;
        if (name != "w:r") {
            story_spans(child, lines, line, base, styles, depth + 1);
            continue;
        }
        const StorySpan look = span_look(child, base, styles);
        const auto add = [&](std::string_view text) {
            std::vector<StorySpan>& spans = lines[std::min(line, lines.size() - 1)].spans;
            if (spans.empty() || spans.back().style != look.style || spans.back().color != look.color ||
                spans.back().points != look.points || spans.back().font != look.font)
                spans.push_back(look);
            spans.back().text += text;
        };
        for (pugi::xml_node piece : child.children()) {
            const std::string_view kind = piece.name();
            const std::string_view type = piece.attribute("w:type").value();
            if (kind == "w:t") add(piece.text().get());
            else if (kind == "w:tab") add("\t");
            else if (kind == "w:noBreakHyphen") add("-");
            else if ((kind == "w:br" && type != "page" && type != "column") || kind == "w:cr") ++line;
        }
    }
}

// The places of the lines the paragraphs under `node` make, appended to `out` (at most one more
// than `limit`), with the looks of their runs; paragraphs of text boxes are not the story's lines.
void story_paragraphs(pugi::xml_node node, std::vector<LinePlace>& out, size_t limit,
                      const docx_structure::StyleLooks* styles, int32_t depth = 0) {
    if (depth > kStoryDepth) return;
    for (pugi::xml_node child : node.children()) {
        if (out.size() > limit) return;
        const std::string_view name = child.name();
        if (name == "w:txbxContent") continue;
        if (name != "w:p") {
            story_paragraphs(child, out, limit, styles, depth + 1);
            continue;
        }
        const pugi::xml_node ppr = child.child("w:pPr");
        const std::string_view jc = ppr.child("w:jc").attribute("w:val").value();
        LinePlace place;
        place.align = jc == "center" ? 1 : jc == "right" || jc == "end" ? 2 : 0;
        place.tabs = furniture_tabs(docx_structure::tab_stops_of(ppr.child("w:tabs")));
        const std::string style = ppr.child("w:pStyle").attribute("w:val").value();
        if (place.tabs.empty()) place.style = style;
        std::vector<LinePlace> lines(1 + breaks_in(child), place);
        size_t line = 0;
        docx_structure::StyleLook base = styles != nullptr ? styles->of(style) : docx_structure::StyleLook{};
        // What the paragraph's style leaves, the default paragraph style gives.
        if (styles != nullptr) {
            if (base.color == 0) base.color = styles->default_look().color;
            if (base.font.empty()) base.font = styles->default_look().font;
        }
        story_spans(child, lines, line, base, styles);
        out.insert(out.end(), lines.begin(), lines.end());
    }
}

// The paragraph styles of the last styles part asked for, read once for as long as it stays.
const docx_structure::StyleLooks& styles_of(const std::string& part) { return docx_structure::cached_style_looks(part); }

// The places of the lines a story's part makes (at most one more than `limit`), its runs' looks
// from the styles part `styles`; none without a part.
std::vector<LinePlace> part_places(const std::string* xml, size_t limit, const std::string& styles) {
    std::vector<LinePlace> out;
    if (xml != nullptr) {
        pugi::xml_document part;
        if (part.load_buffer(xml->data(), xml->size(), pugi::parse_default, pugi::encoding_utf8))
            story_paragraphs(part.document_element(), out, limit, &styles_of(styles));
    }
    return out;
}

// The place of each line of a story from its part's places: a paragraph's lines take its own
// alignment (left without one) and tab stops (else its style's, from `styles`, where a line has a
// tab). `fallback` alignment for every line when there is no part or its paragraphs and breaks do
// not make the text's lines.
std::vector<LinePlace> line_places(std::vector<LinePlace> out, const std::vector<std::string>& lines, int32_t fallback,
                                   const std::string& styles) {
    if (out.size() != lines.size()) {
        out.assign(lines.size(), LinePlace{});
        for (LinePlace& place : out) place.align = fallback;
        return out;
    }
    for (size_t i = 0; i < out.size(); ++i)
        if (!out[i].style.empty() && lines[i].find('\t') != std::string::npos)
            out[i].tabs = furniture_tabs(styles_of(styles).of(out[i].style).tabs);
    return out;
}

// A story line drawn run by run in the runs' looks, when they spell the line as drawn and it has
// no tab; a size of its own is drawn within a third of the furniture's size either way. False
// (nothing drawn) otherwise.
bool draw_spans(kstv_canvas* canvas, const std::vector<StorySpan>& spans, const std::string& line, float left,
                float span_w, float baseline, float size, float pt_px, int32_t align) {
    if (spans.empty() || line.find('\t') != std::string::npos) return false;
    std::string spelled;
    for (const StorySpan& span : spans) spelled += span.text;
    if (spelled != line) return false;
    const auto px = [&](const StorySpan& span) {
        return span.points > 0 ? std::clamp(span.points * pt_px, size / 1.35f, size * 1.35f) : size;
    };
    const auto font = [](const StorySpan& span) { return span.font.empty() ? nullptr : span.font.c_str(); };
    float w = 0;
    for (const StorySpan& span : spans)
        w += kstv_canvas_measure_text_font(canvas, span.text.data(), static_cast<int32_t>(span.text.size()), px(span),
                                           span.style, font(span));
    float x = std::max(left, TextEditor::PaintState::align_x(left, span_w, w, align));
    for (const StorySpan& span : spans) {
        const auto n = static_cast<int32_t>(span.text.size());
        kstv_canvas_draw_text_font(canvas, span.text.data(), n, x, baseline, px(span),
                                   span.color != 0 ? span.color : 0xff595959, span.style, font(span));
        x += kstv_canvas_measure_text_font(canvas, span.text.data(), n, px(span), span.style, font(span));
    }
    return true;
}

// Where a page's header and footer lines stand. The header's last line keeps its place above the
// bar and the lines before it go up, but not off the page's top: a letterhead of many lines runs
// down from there instead, and the bar and the body move down below it. The footer's lines go down
// from its first; when they would run off the page's foot they move up, and the bar and the end of
// the body with them. Neither takes more than 40% of the body's room.
struct StoryPlace {
    float header_first = 0, footer_first = 0;  // baselines of the first lines
    float head_extra = 0, foot_extra = 0;       // how far the body starts lower and ends higher
};
StoryPlace story_place(float top, float page_h, float top_margin, float ascent, float descent, size_t header_lines,
                       size_t footer_lines) {
    const float step = 1.4f * ascent, most = std::max(0.4f * (page_h - 2 * top_margin), 0.0f);
    StoryPlace place;
    const float baseline = top + 0.55f * top_margin + 0.5f * ascent;
    const float above = static_cast<float>(header_lines > 0 ? header_lines - 1 : 0) * step;
    place.header_first = std::min(std::max(baseline - above, top + 0.15f * top_margin + ascent), baseline);
    place.head_extra = std::clamp(place.header_first + above - baseline, 0.0f, most);
    const float foot_baseline = top + page_h - top_margin + 0.55f * top_margin + 0.5f * ascent;
    const float below = static_cast<float>(footer_lines > 0 ? footer_lines - 1 : 0) * step;
    const float lowest = top + page_h - 0.15f * top_margin - descent;
    place.foot_extra = std::clamp(foot_baseline + below - lowest, 0.0f, most);
    place.footer_first = foot_baseline - place.foot_extra;
    return place;
}

}  // namespace

void TextEditor::PaintState::place_stories(bool first_of_section) {
    head_extra = foot_extra = 0;
    if (continuous || !editor.setup.header_footer) return;
    if (furniture_size <= 0) {
        furniture_size = 9.5f * pt_px;
        furniture_ascent = 0.8f * furniture_size;
        furniture_descent = 0.25f * furniture_size;
        kstv_canvas_font_metrics(canvas, furniture_size, &furniture_ascent, &furniture_descent);
    }
    const StoryPlace place =
        story_place(page_top, page_h, top_margin, furniture_ascent, furniture_descent,
                    line_count(page_story(editor, section, first_of_section, true).text),
                    line_count(page_story(editor, section, first_of_section, false).text));
    head_extra = place.head_extra;
    foot_extra = place.foot_extra;
}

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
    // Each story part read once for all the pages that show it.
    struct ParsedStory {
        const std::string* xml = nullptr;
        size_t limit = 0;
        std::vector<LinePlace> places;
    };
    std::vector<ParsedStory> parsed;
    for (size_t p = 0; p < ps.pages.size(); ++p) {
        const PageMark& page = ps.pages[p];
        const bool first_of_section = p == 0 || ps.pages[p - 1].section != page.section;
        const float top = page.top, page_h = page.h > 0 ? page.h : ps.page_h;
        const float text_left = page.w > 0 ? ps.text_left_of(page) : ps.text_left;
        const float text_w = page.w > 0 ? ps.text_w_of(page) : ps.text_w;
        if (ps.doc_top > top + page_h || top > ps.doc_top + ps.doc_h) continue;
        kstv_canvas_save(canvas);
        kstv_canvas_clip_rect(canvas, page.w > 0 ? page.x : ps.page_x, top, page.w > 0 ? page.w : ps.page_w, page_h);
        std::string number;
        if (setup.page_number_field)
            number = page_word() + " " + std::to_string(page.index + 1) + tr("of_tail") +
                     std::to_string(page_count);
        // A file's texts may hold fields (the page number among them) and several lines, placed
        // by story_place.
        const float step = 1.4f * ascent;
        const Band band{std::max(top, ps.doc_top), std::min(top + page_h, ps.doc_top + ps.doc_h), ascent, descent};
        const PageStory header = page_story(*this, page.section, first_of_section, true);
        const PageStory footer = page_story(*this, page.section, first_of_section, false);
        const std::vector<std::string> header_lines = drawn_lines(header.text, page.index + 1, page_count);
        const std::vector<std::string> footer_lines = drawn_lines(footer.text, page.index + 1, page_count);
        const StoryPlace spots = story_place(top, page_h, ps.top_margin, ascent, descent, header_lines.size(),
                                             footer_lines.size());
        // Each line where its paragraph places it; the editor's own texts: the header centred,
        // the footer from the left.
        const auto places_of = [&](const std::string* xml, const std::vector<std::string>& lines, int32_t fallback) {
            auto it = std::find_if(parsed.begin(), parsed.end(), [&](const ParsedStory& p) {
                return p.xml == xml && p.limit == lines.size();
            });
            if (it == parsed.end()) it = parsed.insert(parsed.end(), {xml, lines.size(), part_places(xml, lines.size(), kept_styles)});
            return line_places(it->places, lines, fallback, kept_styles);
        };
        const auto draw_story = [&](const std::vector<std::string>& lines, const std::vector<LinePlace>& places,
                                    float first) {
            for (size_t i = 0; i < lines.size(); ++i) {
                const float at = first + static_cast<float>(i) * step;
                if (!band.shows(at)) continue;
                const std::vector<FurnitureTab>* tabs = places[i].tabs.empty() ? nullptr : &places[i].tabs;
                const std::vector<StorySpan>& spans = places[i].spans;
                if (draw_spans(canvas, spans, lines[i], text_left, text_w, at, size, ps.pt_px, places[i].align)) continue;
                const float w = tabbed_text(canvas, lines[i], 0, 0, size, ps.zs, 0, false, tabs, ps.pt_px);
                const float x = std::max(text_left, PaintState::align_x(text_left, text_w, w, places[i].align));
                // A line the file's runs do not spell as drawn (a field's result, a tab) takes its
                // first run's colour.
                const uint32_t color = !spans.empty() && spans.front().color != 0 ? spans.front().color : 0xff595959;
                tabbed_text(canvas, lines[i], x, at, size, ps.zs, color, true, tabs, ps.pt_px);
            }
        };
        if (setup.header_footer) {
            const float baseline = top + 0.55f * ps.top_margin + 0.5f * ascent + spots.head_extra;
            draw_story(header_lines, places_of(header.xml, header_lines, 1), spots.header_first);
            if (place == 1 && !number.empty())
                draw(canvas, number, PaintState::align_x(text_left, text_w, width_of(canvas, number, size, ps.zs), alignment),
                     baseline, size, ps.zs, 0xff595959);
            kstv_canvas_fill_rect(canvas, text_left, top + 0.78f * ps.top_margin + spots.head_extra, text_w, bar, 0xffd9d9d9);
        }
        // The notes whose references the layout put in each column of this page, at the foot of
        // that column, below its lowest body line even where notes taller than the page's room
        // were let in with its first line; notes longer than the room end at the bottom margin.
        const float last_top = top + page_h - ps.top_margin - (setup.header_footer ? spots.foot_extra : 0);
        const float column_w = PaintState::column_width(text_w, ps.columns, ps.column_gap);
        for (int32_t column = 0; column < ps.columns; ++column) {
            std::vector<const paint::NoteRef*> footnotes;
            int32_t note_lines = 0;
            for (const paint::NoteRef& ref : ps.note_refs)
                if (ref.page == page.index && ref.column == column) {
                    footnotes.push_back(&ref);
                    note_lines += static_cast<int32_t>(ref.lines.size());
                }
            if (footnotes.empty()) continue;
            const float left = column_left(text_left, column, column_w, ps.column_gap);
            float a = std::max(paint::note_lines_top(note_lines, last_top, ascent),
                               body_end(line_boxes, page.index, column) + ascent);
            kstv_canvas_fill_rect(canvas, left, a - 0.5f * ascent, 0.35f * std::min(text_w, 2 * column_w), bar, 0xffb0b0b0);
            for (const paint::NoteRef* ref : footnotes)
                for (const std::string& line : ref->lines) {
                    if (a > last_top) break;
                    draw(canvas, line, left, a + ascent, size, ps.zs, 0xff595959);
                    a += 1.4f * ascent;
                }
        }
        if (setup.header_footer) {
            const float foot = top + page_h - ps.top_margin;
            kstv_canvas_fill_rect(canvas, text_left, foot + 0.22f * ps.top_margin - spots.foot_extra, text_w, bar,
                                  0xffd9d9d9);
            const float baseline = spots.footer_first;
            draw_story(footer_lines, places_of(footer.xml, footer_lines, 0), baseline);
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
    const auto at_left = [&](size_t, const std::string&) { return ps.text_left; };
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
