/*
 * Moves a .docx document's structure between a document tree and the editor: sections, headers and
 * footers, comments, kept parts, watermark and borders. read_structure fills the editor and also
 * records the presets and border it derived, so the written_ functions can tell an untouched
 * value, which goes back as the file had it, from a changed one, which is rebuilt from the
 * editor's settings. When writing, add_stories comes first because add_sections needs the story
 * numbers it gives, and mark_sections follows once the tree has its paragraphs. Sections name
 * their stories by index, so the order of the story list must hold throughout. The field functions
 * share walk_fields, which splits a text at its field marks.
 */
#include "docx_structure.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "text_bytes.hpp"

namespace kestova::writer::docx_structure {

namespace {

// Building a std::string from a null pointer with a length is undefined, so null becomes an empty
// string. The length is passed on, so a zero byte inside the text does not cut it short.
std::string record_text(const char* text, size_t len) { return text != nullptr ? std::string(text, len) : std::string(); }

records::PageBorder border_of(const kstv_doctree_page_border& b) {
    return {b.sides, b.line, b.width_eighths, b.color, b.space, b.from_edge, b.uniform, record_text(b.xml, b.xml_len)};
}

records::PageSection section_of(const kstv_doctree_section& s) {
    records::PageSection out;
    // A page size counts only when both sides are positive; otherwise the record keeps its own
    // default size rather than a half-set one.
    if (s.page_width > 0 && s.page_height > 0) {
        out.page_width = s.page_width;
        out.page_height = s.page_height;
    }
    out.landscape = s.landscape != 0;
    out.has_margins = s.has_margins != 0;
    // The order top, right, bottom, left, header, footer, gutter is shared with tree_section_of,
    // and other code relies on it by index: read_structure takes margins[3] as the left margin.
    const int32_t margins[7] = {s.margin_top,    s.margin_right,  s.margin_bottom, s.margin_left,
                                s.margin_header, s.margin_footer, s.margin_gutter};
    if (out.has_margins) std::copy(std::begin(margins), std::end(margins), out.margins);
    out.has_margins = true;
    out.break_kind = s.break_kind;
    out.title_page = s.title_page != 0;
    out.columns = std::max(s.columns, 1);
    for (int i = 0; i < 3; ++i) {
        out.headers[i] = s.headers[i];
        out.footers[i] = s.footers[i];
    }
    return out;
}

// The reverse of section_of, using the same margin order. The page border is not part of this
// struct; add_section sets it separately.
kstv_doctree_section tree_section_of(const records::PageSection& s) {
    kstv_doctree_section out{};
    out.page_width = s.page_width;
    out.page_height = s.page_height;
    out.landscape = s.landscape ? 1 : 0;
    out.has_margins = s.has_margins ? 1 : 0;
    out.margin_top = s.margins[0];
    out.margin_right = s.margins[1];
    out.margin_bottom = s.margins[2];
    out.margin_left = s.margins[3];
    out.margin_header = s.margins[4];
    out.margin_footer = s.margins[5];
    out.margin_gutter = s.margins[6];
    out.break_kind = s.break_kind;
    out.title_page = s.title_page ? 1 : 0;
    out.columns = s.columns;
    for (int i = 0; i < 3; ++i) {
        out.headers[i] = s.headers[i];
        out.footers[i] = s.footers[i];
    }
    return out;
}

// The story a default header or footer of the last section comes from: its own, else the
// nearest section before it that names one.
int32_t default_story(const TextEditor& e, bool header) {
    const auto pick = [&](const records::PageSection& s) { return header ? s.headers[0] : s.footers[0]; };
    // Zero is a valid story index, so "names none" is tested as below zero.
    if (pick(e.body_section) >= 0) return pick(e.body_section);
    // Walks backwards because page_sections is in document order and the nearest earlier section
    // wins.
    for (auto it = e.page_sections.rbegin(); it != e.page_sections.rend(); ++it)
        if (pick(*it) >= 0) return pick(*it);
    return -1;
}

// Picks the preset whose side margin lies closest to the given left margin. For 1000 the distances
// to 1440, 720 and 2160 are 440, 280 and 1160, so preset 1 is chosen.
int32_t nearest_margin_preset(int32_t left) {
    int32_t best = 0, best_distance = -1;
    for (int32_t preset = 0; preset < 3; ++preset) {
        int32_t horizontal = 0, vertical = 0;
        preset_margin_twips(preset, &horizontal, &vertical);
        const int32_t distance = std::abs(horizontal - left);
        // The strict comparison leaves a tie with the lower preset: 1080 is 360 from both 1440 and
        // 720 and gives preset 0.
        if (best_distance < 0 || distance < best_distance) {
            best = preset;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace

ListLevels::ListLevels(const kstv_doctree* tree) {
    const int32_t count = kstv_doctree_list_level_count(tree);
    for (int32_t i = 0; i < count; ++i) {
        kstv_doctree_list_level l{};
        // A level that cannot be read is left out, so find returns null for it and
        // list_format_into falls back to a plain bulleted paragraph.
        if (kstv_doctree_list_level_at(tree, i, &l) != KSTV_OK) continue;
        // A later record with the same number and level replaces the earlier one.
        levels_[{l.num_id, l.level}] = {l.format, l.start, record_text(l.text, l.text_len), record_text(l.font, l.font_len),
                                        l.indent_left, l.hanging};
    }
}

// The pointer leads into this object's own map, so it must not be used after the ListLevels is
// gone. Only the exact number and level match; no other level stands in.
const ListLevel* ListLevels::find(int32_t num_id, int32_t level) const {
    const auto found = levels_.find({num_id, level});
    return found != levels_.end() ? &found->second : nullptr;
}

std::string bullet_text(std::string_view text, std::string_view font) {
    // Symbol, Wingdings and their kin draw their bullets from private-use code points.
    static constexpr struct {
        uint32_t code;
        const char* shown;
    } kPrivate[] = {{0xF0B7, "\xE2\x80\xA2"}, {0xF0A7, "\xE2\x96\xAA"}, {0xF0D8, "\xE2\x9E\xA2"},
                    {0xF0FC, "\xE2\x9C\x93"}, {0xF076, "\xE2\x9D\x96"}, {0xF06E, "\xE2\x96\xA0"}};
    if (text.empty()) return "\xE2\x80\xA2";
    const auto lead = static_cast<unsigned char>(text[0]);
    // The private-use range U+F000 to U+F0FF takes exactly three UTF-8 bytes starting with EF, so
    // longer labels and other characters skip the decoding and are returned unchanged.
    if (text.size() == 3 && lead == 0xEF) {
        // Joins 4, 6 and 6 payload bits. The bytes EF 82 B7 give 0xF000, 0x80 and 0x37, together
        // 0xF0B7, the first entry of the table.
        const uint32_t code = (static_cast<uint32_t>(lead & 0x0F) << 12) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(text[1]) & 0x3F) << 6) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(text[2]) & 0x3F));
        if (code >= 0xF000 && code <= 0xF0FF) {
            for (const auto& p : kPrivate)
                if (p.code == code) return p.shown;
            // A private-use code without an entry would have no meaning outside its symbol font,
            // so it gets the same bullet as an empty label.
            return "\xE2\x80\xA2";
        }
    }
    (void)font;
    return std::string(text);
}

void list_format_into(const ListLevel* level, records::ParaFmt& f) {
    // Starts as a bulleted paragraph; only the numbered formats get past the switch and turn the
    // kind into 2. A hidden label and a null level therefore both keep kind 1.
    f.list_kind = 1;
    f.label_hidden = false;
    if (level == nullptr) return;
    switch (level->format) {
        case KSTV_LIST_NONE: f.label_hidden = true; return;
        case KSTV_LIST_BULLET: f.bullet = bullet_text(level->text, level->font); return;
        case KSTV_LIST_UPPER_ROMAN: f.number_format = 1; break;
        case KSTV_LIST_LOWER_ROMAN: f.number_format = 2; break;
        case KSTV_LIST_UPPER_LETTER: f.number_format = 3; break;
        case KSTV_LIST_LOWER_LETTER: f.number_format = 4; break;
        // Formats without a case of their own, decimal among them, are numbered with format 0.
        default: f.number_format = 0; break;
    }
    f.list_kind = 2;
    f.number_start = level->start;
    f.number_label = level->text;
}

void preset_page_twips(int32_t preset, int32_t* width, int32_t* height) {
    static constexpr int32_t kSizes[3][2] = {{12240, 15840}, {11906, 16838}, {12240, 20160}};
    // A preset outside 0 to 2 is treated as 0, so the outputs are set for any input.
    const auto& size = kSizes[preset >= 0 && preset < 3 ? preset : 0];
    *width = size[0];
    *height = size[1];
}

int32_t page_preset_of(int32_t width, int32_t height) {
    // Comparing the shorter and the longer side makes the result the same for portrait and
    // landscape.
    const int32_t shorter = std::min(width, height), longer = std::max(width, height);
    // Preset 0 is not tested because it is also the answer when nothing matches.
    for (int32_t preset = 1; preset < 3; ++preset) {
        int32_t w = 0, h = 0;
        preset_page_twips(preset, &w, &h);
        // Sizes may differ by up to 60 twentieths of a point, 3 points, on each side. A page of
        // 11900 by 16840 is 6 and 2 away from preset 1 and matches it.
        if (std::abs(shorter - w) <= 60 && std::abs(longer - h) <= 60) return preset;
    }
    return 0;
}

void preset_margin_twips(int32_t preset, int32_t* horizontal, int32_t* vertical) {
    // The margins the page is drawn with: 96, 48 or 144 pixels at the sides, 72, 48 or 108 at top
    // and bottom, at 96 pixels an inch.
    static constexpr int32_t kMargins[3][2] = {{1440, 1080}, {720, 720}, {2160, 1620}};
    const auto& m = kMargins[preset >= 0 && preset < 3 ? preset : 0];
    *horizontal = m[0];
    *vertical = m[1];
}

namespace {

struct FlagPair {
    uint32_t editor;
    kstv_run_flags run;
};
// Both directions of the flag conversion use this one table, so a flag without a row here is
// dropped on reading and on writing alike.
constexpr FlagPair kRunFlags[] = {
    {records::kBold, KSTV_RUN_BOLD},
    {records::kItalic, KSTV_RUN_ITALIC},
    {records::kUnderline, KSTV_RUN_UNDERLINE},
    {records::kStrike, KSTV_RUN_STRIKETHROUGH},
    {records::kDoubleUnderline, KSTV_RUN_DOUBLE_UNDERLINE},
    {records::kSmallCaps, KSTV_RUN_SMALL_CAPS},
    {records::kShadow, KSTV_RUN_SHADOW},
};

}  // namespace

uint32_t char_flags_of_run(kstv_run_flags run) {
    uint32_t flags = 0;
    for (const FlagPair& pair : kRunFlags)
        if (run & pair.run) flags |= pair.editor;
    // The tree marks a double underline as an underline too; the editor holds one of the two.
    if (flags & records::kDoubleUnderline) flags &= ~records::kUnderline;
    return flags;
}

kstv_run_flags run_flags_of_char(uint32_t flags) {
    kstv_run_flags run = 0;
    for (const FlagPair& pair : kRunFlags)
        if (flags & pair.editor) run |= pair.run;
    // Puts back the plain underline that char_flags_of_run removed, so a double underline survives
    // a read and a write with both tree flags set.
    if (run & KSTV_RUN_DOUBLE_UNDERLINE) run |= KSTV_RUN_UNDERLINE;
    return run;
}

// Stories, sections and comments are appended without clearing, so the editor's lists must be
// empty on entry. For stories this matters most, because the sections refer to them by their index
// in the tree.
void read_structure(TextEditor& e, const kstv_doctree* tree) {
    // Sections: those a paragraph ends, and the last.
    const int32_t sections = kstv_doctree_section_count(tree);
    // For each section, the paragraph that ends it, or -1 while none is known. The count is held
    // at zero or above because a negative one would turn into a huge size.
    std::vector<int32_t> ends(static_cast<size_t>(std::max(sections, 0)), -1);
    const int32_t paragraphs = kstv_doctree_paragraph_count(tree);
    for (int32_t p = 0; p < paragraphs; ++p) {
        const int32_t s = kstv_doctree_paragraph_section(tree, p);
        // Only the first paragraph that names a section is kept; later ones naming the same
        // section are ignored.
        if (s >= 0 && s < sections && ends[static_cast<size_t>(s)] < 0) ends[static_cast<size_t>(s)] = p;
    }
    for (int32_t s = 0; s < sections; ++s) {
        kstv_doctree_section section{};
        if (kstv_doctree_section_at(tree, s, &section) != KSTV_OK) continue;
        records::PageSection record = section_of(section);
        kstv_doctree_page_border border{};
        if (kstv_doctree_section_page_border(tree, s, &border) == KSTV_OK) record.border = border_of(border);
        // The last section becomes the body section only if no paragraph ends it. An earlier
        // section that no paragraph ends has no place in the text and is not kept.
        if (s == sections - 1 && ends[static_cast<size_t>(s)] < 0) {
            e.body_section = record;
            e.body_section_from_file = true;
        } else if (ends[static_cast<size_t>(s)] >= 0) {
            record.paragraph = ends[static_cast<size_t>(s)];
            e.page_sections.push_back(record);
        }
    }
    // Without a body section from the file, the editor keeps the orientation, size, margins and
    // columns it already had.
    if (e.body_section_from_file) {
        e.orientation = e.body_section.landscape ? 1 : 0;
        e.page_size = page_preset_of(e.body_section.page_width, e.body_section.page_height);
        e.margins = nearest_margin_preset(e.body_section.margins[3]);
        e.columns = std::clamp(e.body_section.columns, 1, 9);
    }
    // The last section's border as the editor draws one: its first side's line all around.
    const records::PageBorder& border = e.body_section.border;
    e.page_border = e.body_section_from_file && border.sides != 0 && border.line != 0;
    if (e.page_border) {
        e.page_border_color = border.color != 0 ? border.color : 0xFF000000u;
        // Widths arrive in eighths: 6 becomes 0.75. The limits 0.25 and 12 equal the 2 and 96
        // eighths that written_page_border allows.
        e.page_border_width = border.width_eighths > 0 ? std::clamp(border.width_eighths / 8.0f, 0.25f, 12.0f) : 0.5f;
    }
    // Taken after the default colour and the width limits are applied, so written_page_border
    // compares like with like. A file width of 100 eighths shows as 12, yet is written back as 100
    // while the border stays untouched.
    e.page_border_as_read = {e.page_border, e.page_border_color, e.page_border_width};
    // The presets are only approximations of the file's page. written_body_section compares them
    // with the current ones to see whether the user changed anything.
    e.body_section_presets[0] = e.orientation;
    e.body_section_presets[1] = e.page_size;
    e.body_section_presets[2] = e.margins;

    // Stories, and the header and footer the last section shows.
    const int32_t stories = kstv_doctree_story_count(tree);
    for (int32_t i = 0; i < stories; ++i) {
        kstv_doctree_story s{};
        // A story that cannot be read still takes its place as an empty one; skipping it would
        // shift the index of every story after it.
        if (kstv_doctree_story_at(tree, i, &s) != KSTV_OK) s = {};
        e.stories.push_back({s.kind != KSTV_STORY_FOOTER, record_text(s.text, s.text_len), record_text(s.xml, s.xml_len)});
    }
    const auto story_text = [&](int32_t index) {
        return index >= 0 && index < static_cast<int32_t>(e.stories.size()) ? e.stories[static_cast<size_t>(index)].text
                                                                            : std::string();
    };
    // Needs the stories and the sections in place. The story chosen may belong to an earlier
    // section, which add_stories has to tell apart when writing.
    e.setup.header_story = default_story(e, true);
    e.setup.footer_story = default_story(e, false);
    e.setup.header_text = story_text(e.setup.header_story);
    e.setup.footer_text = story_text(e.setup.footer_story);
    e.setup.page_number_field = false;  // a file's page number is a field in its text
    e.setup.header_footer = !e.setup.header_text.empty() || !e.setup.footer_text.empty();

    const int32_t comments = kstv_doctree_comment_count(tree);
    for (int32_t i = 0; i < comments; ++i) {
        kstv_doctree_comment c{};
        if (kstv_doctree_comment_at(tree, i, &c) != KSTV_OK) continue;
        records::Comment comment;
        // The inner max keeps the upper limit from falling below the lower one in a tree without
        // paragraphs, which std::clamp does not allow.
        comment.anchor_para = std::clamp(c.paragraph, 0, std::max(paragraphs - 1, 0));
        comment.author = record_text(c.author, c.author_len);
        comment.text = record_text(c.text, c.text_len);
        comment.resolved = c.resolved != 0;
        comment.date = record_text(c.date, c.date_len);
        comment.initials = record_text(c.initials, c.initials_len);
        e.comments.push_back(std::move(comment));
    }

    for (const auto& [name, target] :
         {std::pair<const char*, std::string*>{"word/styles.xml", &e.kept_styles}, {"word/numbering.xml", &e.kept_numbering}}) {
        size_t length = 0;
        // First call asks for the length alone, the second fills a buffer of that size. If the
        // second fails, the text is cleared so that no run of zero bytes is later written as the
        // part.
        if (kstv_doctree_kept_part(tree, name, nullptr, &length, nullptr) != KSTV_OK || length == 0) continue;
        target->assign(length, '\0');
        if (kstv_doctree_kept_part(tree, name, target->data(), &length, nullptr) != KSTV_OK) target->clear();
    }
    size_t watermark_length = 0;
    e.watermark.clear();
    if (kstv_doctree_watermark(tree, nullptr, &watermark_length, nullptr) == KSTV_OK && watermark_length > 0) {
        e.watermark.assign(watermark_length, '\0');
        if (kstv_doctree_watermark(tree, e.watermark.data(), &watermark_length, nullptr) != KSTV_OK) e.watermark.clear();
    }
    static_assert(std::size(records::Unkept{}.counts) == KSTV_UNKEPT_KINDS);
    // Counting starts at 1; entry 0 is left as it was.
    for (int32_t what = 1; what < KSTV_UNKEPT_KINDS; ++what) e.unkept.counts[what] = kstv_doctree_unkept(tree, what);
}

records::PageSection written_body_section(const TextEditor& e) {
    records::PageSection out = e.body_section;
    // A page of 10000 by 14000 reads as preset 0. While orientation, size and margins stay as
    // read, it is written as 10000 by 14000; changing any of the three rebuilds page and margins
    // from the presets, here 12240 by 15840 in portrait.
    const bool as_read = e.body_section_from_file && e.body_section_presets[0] == e.orientation &&
                         e.body_section_presets[1] == e.page_size && e.body_section_presets[2] == e.margins;
    if (as_read) return out;
    int32_t w = 0, h = 0;
    preset_page_twips(e.page_size, &w, &h);
    out.landscape = e.orientation == 1;
    // The presets are portrait sizes, so landscape swaps the sides: preset 1 becomes 16838 wide
    // and 11906 high.
    out.page_width = out.landscape ? h : w;
    out.page_height = out.landscape ? w : h;
    int32_t horizontal = 0, vertical = 0;
    preset_margin_twips(e.margins, &horizontal, &vertical);
    out.has_margins = true;
    out.margins[0] = out.margins[2] = vertical;
    out.margins[1] = out.margins[3] = horizontal;
    // The presets know nothing of the header and footer distances or the gutter. A section from
    // the file keeps its own; only a new one gets these values.
    if (!e.body_section_from_file) {
        out.margins[4] = out.margins[5] = 720;
        out.margins[6] = 0;
    }
    out.columns = std::max(e.columns, 1);
    return out;
}

void add_stories(const TextEditor& e, kstv_doctree* tree, int32_t* header_story, int32_t* footer_story) {
    // A copy, because the editor is read-only here and the texts to be written may differ from
    // those it holds.
    std::vector<records::Story> stories = e.stories;
    const records::DocumentSetup& s = e.setup;
    // The page number the editor draws apart from the texts goes into the text as a field, in the
    // header for the top positions and in the footer for the others.
    const std::string page_field = std::string(1, KSTV_FIELD_BEGIN) + " PAGE " + KSTV_FIELD_SEPARATE + "1" + KSTV_FIELD_END;
    std::string header = s.header_text, footer = s.footer_text;
    // A text that already holds a page field, in the header or the footer, stops a second page
    // number from being added.
    if (s.header_footer && s.page_number_field && !has_page_field(header) && !has_page_field(footer)) {
        std::string& target = s.page_number_position >= 3 ? header : footer;
        // The line feed gives the number a paragraph of its own below existing text; an empty text
        // needs none.
        target += target.empty() ? page_field : "\n" + page_field;
    }
    const auto place = [&](bool is_header, int32_t story, const std::string& text, int32_t* out) {
        *out = -1;
        // Tells a story the last section names itself from one it inherits. For an inherited one
        // the output stays -1, so the section goes on inheriting instead of naming the story.
        const bool own = is_header ? e.body_section.headers[0] == story : e.body_section.footers[0] == story;
        if (story >= 0 && story < static_cast<int32_t>(stories.size())) {
            records::Story& st = stories[static_cast<size_t>(story)];
            // Switching headers and footers off empties the existing story rather than removing
            // it, since removal would shift the indexes the sections use.
            const std::string wanted = s.header_footer ? text : std::string();
            if (st.text != wanted) {
                st.text = wanted;
                // The kept XML describes the old text, so it is dropped as soon as the text
                // differs. An unchanged story keeps its XML.
                st.xml.clear();
            }
            if (own) *out = story;
            return;
        }
        if (!s.header_footer || text.empty()) return;
        stories.push_back({is_header, text, {}});
        *out = static_cast<int32_t>(stories.size()) - 1;
    };
    place(true, s.header_story, header, header_story);
    place(false, s.footer_story, footer, footer_story);
    for (const records::Story& story : stories)
        kstv_doctree_add_story(tree, story.header ? KSTV_STORY_HEADER : KSTV_STORY_FOOTER, story.text.data(),
                               static_cast<int32_t>(story.text.size()), story.xml.empty() ? nullptr : story.xml.data(),
                               static_cast<int32_t>(story.xml.size()));
}

records::PageBorder written_page_border(const TextEditor& e) {
    const TextEditor::BorderAsRead& read = e.page_border_as_read;
    // Colour and width matter only while a border is on. With the border off before and after, the
    // file's border record is returned as it is, including any XML it carries.
    const bool as_read = e.body_section_from_file && read.on == e.page_border &&
                         (!e.page_border || (read.color == e.page_border_color && read.width == e.page_border_width));
    if (as_read) return e.body_section.border;
    records::PageBorder b;
    if (!e.page_border) return b;
    // One line all around, measured from the page's edge, as the page shows it.
    b.sides = KSTV_BORDER_SIDE_TOP | KSTV_BORDER_SIDE_LEFT | KSTV_BORDER_SIDE_BOTTOM | KSTV_BORDER_SIDE_RIGHT;
    b.line = KSTV_BORDER_LINE_SINGLE;
    // Turns the width back into eighths, rounded to the nearest: 0.75 gives 6.
    b.width_eighths = std::clamp(static_cast<int32_t>(std::lround(e.page_border_width * 8.0f)), 2, 96);
    b.color = e.page_border_color;
    b.space = 24;
    b.from_edge = 1;
    b.uniform = 1;
    return b;
}

bool page_border_simplified(const TextEditor& e) {
    const records::PageBorder& read = e.body_section.border;
    // Nothing is lost when the border is off, when the file had no sides, or when the file's own
    // border is written. Otherwise the tests below ask whether it was more than a single line on
    // all four sides; a change of colour or width alone does not count.
    if (!e.page_border || read.sides == 0 || written_page_border(e) == read) return false;
    return !read.uniform || read.line != KSTV_BORDER_LINE_SINGLE ||
           read.sides != (KSTV_BORDER_SIDE_TOP | KSTV_BORDER_SIDE_LEFT | KSTV_BORDER_SIDE_BOTTOM | KSTV_BORDER_SIDE_RIGHT);
}

namespace {

void add_section(kstv_doctree* tree, const records::PageSection& section) {
    const kstv_doctree_section s = tree_section_of(section);
    const int32_t index = kstv_doctree_add_section(tree, &s);
    const records::PageBorder& b = section.border;
    // A border with no sides is still passed on when it has XML, so that XML is not lost.
    if (index < 0 || (b.sides == 0 && b.xml.empty())) return;
    const kstv_doctree_page_border border{b.sides, b.line,    b.width_eighths, b.color,  b.space,
                                          b.from_edge, b.uniform, b.xml.data(),   b.xml.size()};
    kstv_doctree_set_section_page_border(tree, index, &border);
}

}  // namespace

void add_sections(const TextEditor& e, kstv_doctree* tree, int32_t header_story, int32_t footer_story) {
    // The sections ended by paragraphs go first and in order, so each gets the index in the tree
    // that mark_sections uses for it.
    for (const records::PageSection& section : e.page_sections) add_section(tree, section);
    records::PageSection body = written_body_section(e);
    // -1 leaves the story the section already names, or none, in which case it inherits from an
    // earlier section.
    if (header_story >= 0) body.headers[0] = header_story;
    if (footer_story >= 0) body.footers[0] = footer_story;
    body.border = written_page_border(e);
    add_section(tree, body);
}

void mark_sections(const TextEditor& e, kstv_doctree* tree, const std::vector<int32_t>& tree_paragraph_of) {
    for (size_t i = 0; i < e.page_sections.size(); ++i) {
        // The editor's paragraph number is not the tree's, so it goes through tree_paragraph_of. A
        // number outside that table is skipped.
        const int32_t p = e.page_sections[i].paragraph;
        if (p >= 0 && p < static_cast<int32_t>(tree_paragraph_of.size()))
            kstv_doctree_set_paragraph_section(tree, tree_paragraph_of[static_cast<size_t>(p)], static_cast<int32_t>(i));
    }
}

void add_comments_and_parts(const TextEditor& e, kstv_doctree* tree, const std::vector<int32_t>& tree_paragraph_of) {
    for (const records::Comment& c : e.comments) {
        kstv_doctree_comment record{};
        // An anchor past the end moves to the last paragraph. The empty case is taken apart
        // because clamping against -1 and indexing an empty table would both be invalid.
        const int32_t anchor =
            tree_paragraph_of.empty()
                ? 0
                : tree_paragraph_of[static_cast<size_t>(std::clamp(c.anchor_para, 0, static_cast<int32_t>(tree_paragraph_of.size()) - 1))];
        record.author = c.author.data();
        record.author_len = c.author.size();
        record.initials = c.initials.data();
        record.initials_len = c.initials.size();
        record.date = c.date.data();
        record.date_len = c.date.size();
        record.text = c.text.data();
        record.text_len = c.text.size();
        record.paragraph = record.end_paragraph = anchor;
        record.offset = 0;
        record.end_offset = -1;
        record.resolved = c.resolved ? 1 : 0;
        kstv_doctree_add_comment(tree, &record);
    }
    if (!e.kept_styles.empty())
        kstv_doctree_set_kept_part(tree, "word/styles.xml", e.kept_styles.data(), static_cast<int32_t>(e.kept_styles.size()));
    if (!e.kept_numbering.empty())
        kstv_doctree_set_kept_part(tree, "word/numbering.xml", e.kept_numbering.data(),
                                   static_cast<int32_t>(e.kept_numbering.size()));
    // The tree takes twice the size as a whole number, rounded by adding a half: 10.5 gives 21.
    kstv_doctree_set_default_size(tree, static_cast<int32_t>(e.default_font_size * 2.0f + 0.5f));
    kstv_doctree_set_watermark(tree, e.watermark.data(), static_cast<int32_t>(e.watermark.size()));
    const int32_t paragraphs = static_cast<int32_t>(tree_paragraph_of.size());
    for (const records::Bookmark& b : e.bookmarks) {
        // Without paragraphs a bookmark has nothing to point at, and tree_para could not clamp its
        // index.
        if (paragraphs == 0) break;
        const auto tree_para = [&](int32_t p) { return tree_paragraph_of[static_cast<size_t>(std::clamp(p, 0, paragraphs - 1))]; };
        const kstv_doctree_bookmark record{b.name.data(),       b.name.size(),         tree_para(b.paragraph), b.offset,
                                           tree_para(b.end_paragraph), b.end_offset};
        kstv_doctree_add_bookmark(tree, &record);
    }
}

namespace {

// Calls on_text(piece) and on_field(instruction, result) for the pieces of a marked text.
template <typename Text, typename Field>
void walk_fields(std::string_view text, Text on_text, Field on_field) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t begin = text.find(KSTV_FIELD_BEGIN, at);
        if (begin == std::string_view::npos) {
            on_text(text.substr(at));
            return;
        }
        // The piece is empty when a field opens the text or follows another directly, so on_text
        // must cope with empty input.
        on_text(text.substr(at, begin - at));
        size_t end = text.find(KSTV_FIELD_END, begin + 1);
        // A field without an end mark reaches to the end of the text.
        if (end == std::string_view::npos) end = text.size();
        size_t separate = text.find(KSTV_FIELD_SEPARATE, begin + 1);
        // A separator beyond the end mark belongs to a later field. This one then has no result,
        // and everything between its marks is the instruction.
        if (separate == std::string_view::npos || separate > end) separate = end;
        on_field(text.substr(begin + 1, separate - begin - 1),
                 separate < end ? text.substr(separate + 1, end - separate - 1) : std::string_view());
        at = end < text.size() ? end + 1 : end;
    }
}

// The field's name: the first word of its instruction, upper-cased.
std::string field_name(std::string_view instruction) {
    size_t a = 0;
    while (a < instruction.size() && instruction[a] == ' ') ++a;
    // A backslash begins a switch, so it ends the name as a space does: " page \* MERGEFORMAT "
    // gives "PAGE".
    size_t b = a;
    while (b < instruction.size() && instruction[b] != ' ' && instruction[b] != '\\') ++b;
    std::string name(instruction.substr(a, b - a));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

// Only the field's name goes into the braces. Its switches and stored result are left out, so
// fields_from_editing builds a field from the name alone.
std::string fields_for_editing(std::string_view text) {
    std::string out;
    walk_fields(
        text, [&](std::string_view piece) { out += piece; },
        [&](std::string_view instruction, std::string_view) { out.append(1, '{').append(field_name(instruction)).append(1, '}'); });
    return out;
}

std::string fields_from_editing(std::string_view text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('{', at);
        const size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) {
            out += text.substr(at);
            break;
        }
        const std::string_view name = text.substr(open + 1, close - open - 1);
        // Only a name made wholly of the letters A to Z becomes a field. "{PAGE}" does, while
        // "{}", "{page}" and "{see 2}" stay in the text with their braces.
        const bool field = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        out += text.substr(at, open - at);
        if (field) {
            out += KSTV_FIELD_BEGIN;
            out.append(1, ' ').append(name).append(1, ' ');
            out += KSTV_FIELD_SEPARATE;
            // Only PAGE gets a stored result; fields_drawn computes NUMPAGES itself, and another
            // field shows nothing until it has a result.
            if (name == "PAGE") out += "1";
            out += KSTV_FIELD_END;
        } else {
            out += text.substr(open, close - open + 1);
        }
        at = close + 1;
    }
    return out;
}

std::string fields_drawn(std::string_view text, int32_t page, int32_t pages) {
    std::string out;
    walk_fields(
        text, [&](std::string_view piece) { out += piece; },
        [&](std::string_view instruction, std::string_view result) {
            const std::string name = field_name(instruction);
            if (name == "PAGE") out += std::to_string(page);
            else if (name == "NUMPAGES" || name == "SECTIONPAGES") out += std::to_string(pages);
            else out += result;
        });
    // Runs last so that line breaks inside field results are turned into line feeds too.
    return breaks_as_lines(out);
}

std::string breaks_as_lines(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), KSTV_LINE_BREAK, '\n');
    return out;
}

bool has_page_field(std::string_view text) {
    bool found = false;
    // Compares the whole name, so NUMPAGES does not count as a page number.
    walk_fields(
        text, [](std::string_view) {},
        [&](std::string_view instruction, std::string_view) { found = found || field_name(instruction) == "PAGE"; });
    return found;
}

}  // namespace kestova::writer::docx_structure
