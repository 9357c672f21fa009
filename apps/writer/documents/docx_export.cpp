// The editor's document as a document tree, written as a .docx package.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include "app_shell/default_log.hpp"
#include "docx_files.hpp"
#include "docx_structure.hpp"
#include "kstv_fmt_ooxml.h"
#include "table_styles.hpp"
#include "utc_time.hpp"

namespace kestova::writer {

namespace {

// Editor paragraph style to tree style code.
int32_t tree_style(int32_t style) {
    // A style without a case becomes 0, which export_docx turns into 9 when the paragraph is in a
    // list.
    switch (style) {
        case 1: return 2;
        case 2: return 3;
        case 3: return 4;
        case 4: return 11;
        case 5: return 8;
        case 6: return 10;
        case 11: return 1;
        case 14: return 5;
        case 15: return 6;
        case 16: return 7;
        default: return 0;
    }
}

// Converts the editor's points and levels to twentieths of a point and sets only what differs from
// the plain paragraph, so an untouched one gets no direct formatting from here.
void write_paragraph_properties(kstv_doctree* tree, int32_t p, const TextEditor::ParaFmt& f) {
    int32_t align = 0;
    // The editor's 1, 2 and 3 become the tree's 2, 3 and 4. An editor alignment of 0 sets nothing,
    // except in a right-to-left paragraph, which is written with 3, the same value as editor
    // alignment 2.
    if (f.align == 1) align = 2;
    else if (f.align == 2) align = 3;
    else if (f.align == 3) align = 4;
    else if (f.rtl) align = 3;
    if (align != 0) kstv_doctree_set_paragraph_align(tree, p, align);
    const auto first = static_cast<int32_t>(std::lround(f.first_line * 20.0f));
    // A list paragraph's indent is its level's.
    const int32_t left = f.list_kind != 0 ? 0 : f.indent_level * 360;
    // One call carries the three indents, so a paragraph with only a first-line indent also passes
    // its zeros. Each indent level is 360 twentieths, a quarter of an inch; a first line of 12.5
    // points becomes 250.
    if (left > 0 || f.right_indent_level > 0 || first != 0)
        kstv_doctree_set_paragraph_indent(tree, p, left, f.right_indent_level * 360, first);
    // 240 stands for single spacing, so 1.5 gives 360. A value within 0.01 of 1 counts as single,
    // which keeps float noise from being written as custom spacing.
    const bool custom_line = f.line_spacing > 0 && std::fabs(f.line_spacing - 1.0f) > 0.01f;
    const int32_t line = custom_line ? static_cast<int32_t>(f.line_spacing * 240.0f + 0.5f) : 240;
    // Space and line pitch share one call: with only space before or after set, line goes along as
    // 240, and with only a custom pitch the spaces go as 0.
    if (f.space_before > 0 || f.space_after > 0)
        kstv_doctree_set_paragraph_spacing(tree, p, static_cast<int32_t>(f.space_before * 20.0f + 0.5f),
                                           static_cast<int32_t>(f.space_after * 20.0f + 0.5f), line);
    else if (custom_line)
        kstv_doctree_set_paragraph_spacing(tree, p, 0, 0, line);
    if (f.page_break_before) kstv_doctree_set_paragraph_page_break(tree, p, 1);
    if (f.keep_next || f.keep_lines) kstv_doctree_set_paragraph_keep(tree, p, f.keep_next ? 1 : 0, f.keep_lines ? 1 : 0);
    if (f.picture_section) kstv_doctree_set_paragraph_picture_section(tree, p, 1);
    if (!f.tab_stops.empty()) {
        std::vector<kstv_doctree_tab> tabs;
        for (const records::TabStop& t : f.tab_stops)
            tabs.push_back({static_cast<int32_t>(std::lround(t.position * 20.0f)), t.alignment, t.leader});
        kstv_doctree_set_paragraph_tabs(tree, p, tabs.data(), static_cast<int32_t>(tabs.size()));
    }
}

// Rounds to the nearest half point: 10.5 gives 21, 11.3 gives 23. Meant for sizes above zero, as
// the cast cuts toward zero.
int32_t half_points_of(float points) { return static_cast<int32_t>(points * 2.0f + 0.5f); }

int32_t tree_list_format(const TextEditor::ParaFmt& f) {
    if (f.list_kind != 2) return KSTV_LIST_BULLET;
    static constexpr int32_t kFormats[5] = {KSTV_LIST_DECIMAL, KSTV_LIST_UPPER_ROMAN, KSTV_LIST_LOWER_ROMAN,
                                            KSTV_LIST_UPPER_LETTER, KSTV_LIST_LOWER_LETTER};
    // A number format outside 0 to 4 falls back to entry 0, decimal.
    return kFormats[f.number_format >= 0 && f.number_format < 5 ? f.number_format : 0];
}

// The editor's own lists as the tree's own (negative) numbers: one list per bullet text, and one
// for each run of numbered paragraphs that the editor numbers from its first; each level as its
// first paragraph on it gives it.
class OwnLists {
public:
    // Gives the list number for one paragraph and records its level on the way, so it must be
    // called in document order: both the numbering and the first-wins rule of note_level depend on
    // it. A bullet, two numbered paragraphs, a plain one and a numbered one get -1, -2, -2, none
    // and -3.
    int32_t number_of(const TextEditor::ParaFmt& f, bool follows_numbered) {
        if (f.list_kind != 2) {
            const std::string bullet = f.bullet.empty() ? "\xE2\x80\xA2" : f.bullet;
            // Paragraphs with the same bullet text share a list however far apart they stand; an
            // empty text counts as the default bullet, so both spellings meet in one list.
            auto found = bullets_.find(bullet);
            if (found == bullets_.end()) found = bullets_.emplace(bullet, --next_).first;
            note_level(found->second, f);
            return found->second;
        }
        // The test for 0 covers the first numbered paragraph, when no list has been opened yet.
        if (!follows_numbered || numbered_ == 0) numbered_ = --next_;
        note_level(numbered_, f);
        return numbered_;
    }
    // Called once the paragraphs are written, since the levels are only known then. The entry
    // handed over points into the map's strings, which stay in place for the call. Level 0 is
    // indented 720 twentieths and level 2 is indented 2160.
    void add_to(kstv_doctree* tree) const {
        for (const auto& [key, level] : levels_) {
            const kstv_doctree_list_level l{key.first, key.second, level.format, level.start, level.text.data(),
                                            level.text.size(), nullptr, 0, 720 * (key.second + 1), 360};
            kstv_doctree_add_list_level(tree, &l);
        }
    }

private:
    struct Level {
        int32_t format = KSTV_LIST_DECIMAL, start = 1;
        std::string text;
    };
    void note_level(int32_t id, const TextEditor::ParaFmt& f) {
        // Levels are held to 0 to 8, the nine a Word list has.
        const std::pair<int32_t, int32_t> key{id, std::clamp(f.indent_level, 0, 8)};
        // A later paragraph on a level already noted changes nothing, even with another start or
        // label.
        if (levels_.count(key) != 0) return;
        Level level;
        level.format = tree_list_format(f);
        level.start = std::max(f.number_start, 1);
        // The placeholder counts levels from 1: level 0 gives "%1." and level 2 gives "%3.".
        if (f.list_kind == 2 && f.number_label.empty()) level.text.append(1, '%').append(std::to_string(key.second + 1)).append(1, '.');
        else if (f.list_kind == 2) level.text = f.number_label;
        else level.text = f.bullet.empty() ? "\xE2\x80\xA2" : f.bullet;
        levels_.emplace(key, std::move(level));
    }
    std::map<std::string, int32_t> bullets_;
    std::map<std::pair<int32_t, int32_t>, Level> levels_;
    int32_t numbered_ = 0;
    // Decremented before use, so the first list is -1 and 0 stays free to mean "no list yet" in
    // numbered_. Negative numbers cannot meet the file's own list ids, which are used only when
    // above 0.
    int32_t next_ = 0;
};

// The bytes of a paragraph that stand for a note's mark: its mark text at superscript, searched in
// the note's paragraph from where the note numbered before it was found (the marks stand in the
// order of their numbers, which a note inserted before others changed).
struct NoteMark {
    int32_t note = 0;          // index of the editor's note
    int32_t from = 0, to = 0;  // bytes of the mark
};

// Returns the marks by editor paragraph, each list sorted by position as RunWriter::write needs
// it. A note whose mark is not found still gets an entry, so its reference is written at the
// paragraph's end.
std::map<int32_t, std::vector<NoteMark>> find_note_marks(const TextEditor& e) {
    std::map<int32_t, std::vector<NoteMark>> marks;
    std::map<int32_t, size_t> searched;
    std::vector<int32_t> by_number(e.notes.size());
    std::iota(by_number.begin(), by_number.end(), 0);
    // Sorts indexes rather than the notes, because NoteMark::note and note_index both go by the
    // position in e.notes. The stable sort keeps notes with equal numbers in their stored order.
    std::stable_sort(by_number.begin(), by_number.end(), [&](int32_t a, int32_t b) {
        return e.notes[static_cast<size_t>(a)].number < e.notes[static_cast<size_t>(b)].number;
    });
    for (const int32_t i : by_number) {
        const TextEditor::Note& note = e.notes[static_cast<size_t>(i)];
        // An anchor outside the document is pulled to the first or last paragraph.
        const int32_t p = std::clamp(note.anchor_para, 0, std::max(e.paragraph_count() - 1, 0));
        const std::string text = e.read_paragraph(p);
        size_t at = searched[p];
        for (;;) {
            at = note.mark.empty() ? std::string::npos : text.find(note.mark, at);
            // The same characters in plain text are not the mark. In "See 1 here1" with the last 1
            // superscript, the find at 4 is passed over and the one at 10 is taken, giving from 10
            // and to 11. Only the format at the first byte is tested.
            if (at == std::string::npos || e.char_fmt_at(p, static_cast<int32_t>(at)).baseline == 1) break;
            ++at;
        }
        if (at == std::string::npos) {
            // Zero width at the end of the text; the search position stays, so the next note of
            // this paragraph still looks from the same place.
            marks[p].push_back({i, static_cast<int32_t>(text.size()), static_cast<int32_t>(text.size())});
            continue;
        }
        searched[p] = at + note.mark.size();
        marks[p].push_back({i, static_cast<int32_t>(at), static_cast<int32_t>(at + note.mark.size())});
    }
    // Notes without a found mark were added at the text's end, possibly ahead of found ones, so
    // number order is not yet position order.
    for (auto& [p, list] : marks)
        std::stable_sort(list.begin(), list.end(), [](const NoteMark& a, const NoteMark& b) { return a.from < b.from; });
    return marks;
}

// Writes the runs of one paragraph: its stored runs cut where a tracked insertion begins or ends,
// where a deletion comes back and where a note's mark stands; deleted text as deleted runs,
// marks as note references.
class RunWriter {
public:
    // p is the paragraph's index in the tree and para its index in the editor. The editor and
    // note_index are held by reference, so the writer must not outlive them; export_docx uses it
    // as a temporary.
    RunWriter(const TextEditor& e, kstv_doctree* tree, int32_t p, int32_t para, const std::vector<int32_t>& note_index,
              bool explicit_sizes)
        : e_(e), tree_(tree), p_(p), para_(para), note_index_(note_index), explicit_sizes_(explicit_sizes) {}

    // Collects the byte positions where something changes in a sorted set, then writes one run
    // between each two neighbours. A 10-byte text in one format with an insertion of 3 bytes at 4
    // has the cuts 0, 4, 7, 10 and gives three runs, the middle one marked inserted.
    void write(const std::string& text, const std::vector<NoteMark>& marks) {
        // Needs a format entry for the paragraph, which is why export_docx syncs the formats
        // first.
        const CharRuns& fmts = e_.char_fmts[static_cast<size_t>(para_)];
        std::set<int32_t> cuts{0, static_cast<int32_t>(text.size())};
        for (size_t r = 0; r < fmts.runs().size(); ++r) cuts.insert(static_cast<int32_t>(fmts.runs()[r].start));
        std::vector<const TextEditor::TrackedChange*> insertions, deletions;
        for (const TextEditor::TrackedChange& c : e_.tracked_changes) {
            if (c.paragraph != para_) continue;
            // Offsets are held inside the text, so a change recorded past its end still lands on a
            // cut, the last one.
            const int32_t a = std::clamp(c.offset, 0, static_cast<int32_t>(text.size()));
            cuts.insert(a);
            if (c.inserted) {
                cuts.insert(std::clamp(a + static_cast<int32_t>(c.text.size()), 0, static_cast<int32_t>(text.size())));
                insertions.push_back(&c);
            } else {
                deletions.push_back(&c);
            }
        }
        for (const NoteMark& m : marks) {
            cuts.insert(m.from);
            cuts.insert(m.to);
        }
        std::vector<int32_t> at(cuts.begin(), cuts.end());
        size_t next_mark = 0;
        // At each cut the deleted text comes first, then zero-width marks, then the text that
        // starts there. The last cut has no text after it but is still visited, so deletions and
        // notes at the paragraph's end are written; an empty paragraph has only this visit.
        for (size_t k = 0; k < at.size(); ++k) {
            const int32_t x = at[k];
            for (const TextEditor::TrackedChange* d : deletions)
                if (std::clamp(d->offset, 0, static_cast<int32_t>(text.size())) == x) deleted_run(*d);
            while (next_mark < marks.size() && marks[next_mark].from == x && marks[next_mark].to == x)
                note_run(marks[next_mark++], "");
            if (k + 1 == at.size()) break;
            const int32_t y = at[k + 1];
            // The mark's characters go out as the note's reference run and are skipped as text, or
            // they would appear twice. next_mark only moves forward, hence the need for sorted
            // marks.
            if (next_mark < marks.size() && marks[next_mark].from == x) {
                note_run(marks[next_mark++], text.substr(static_cast<size_t>(x), static_cast<size_t>(y - x)));
                continue;
            }
            const TextEditor::TrackedChange* inserted = nullptr;
            // The piece must lie wholly inside the insertion. The cuts at both ends of an
            // insertion ensure that no piece straddles its border.
            for (const TextEditor::TrackedChange* c : insertions)
                if (c->offset <= x && y <= c->offset + static_cast<int32_t>(c->text.size())) inserted = c;
            text_run(text.substr(static_cast<size_t>(x), static_cast<size_t>(y - x)), fmts, x, inserted);
        }
    }

private:
    // Adds one run and returns its index, or -1 on failure, so that the callers can hang a
    // revision or a note on it. The index is the count after adding, less one, so it must be read
    // before another run is added.
    int32_t add(const std::string& text, const TextEditor::CharFmt& raw) {
        const TextEditor::CharFmt f = e_.resolve_char_fmt(raw);
        kstv_run_flags flags = docx_structure::run_flags_of_char(f.flags);
        if (f.baseline > 0) flags |= KSTV_RUN_SUPERSCRIPT;
        else if (f.baseline < 0) flags |= KSTV_RUN_SUBSCRIPT;
        if (kstv_doctree_add_run(tree_, p_, text.data(), static_cast<int32_t>(text.size()), flags, nullptr) != KSTV_OK)
            return -1;
        const int32_t run = kstv_doctree_run_count(tree_, p_) - 1;
        if (f.color != 0 || f.highlight != 0) kstv_doctree_set_run_color(tree_, p_, run, f.color, f.highlight);
        // The size comes from the run, else from the paragraph, else from the document's default
        // when explicit_sizes_ is set. If none applies, half_points stays 0 and no size is given
        // unless a font family causes the call.
        float size = f.size;
        if (size <= 0 && para_ < static_cast<int32_t>(e_.para_fmts.size())) size = e_.para_fmts[static_cast<size_t>(para_)].font_size;
        if (size <= 0 && explicit_sizes_) size = e_.default_font_size;
        const int32_t half_points = size > 0 ? half_points_of(size) : 0;
        if (!f.font_family.empty() || half_points > 0)
            kstv_doctree_set_run_font(tree_, p_, run, f.font_family.empty() ? nullptr : f.font_family.c_str(), half_points);
        if (!f.link.empty()) kstv_doctree_set_run_href(tree_, p_, run, f.link.data(), static_cast<int32_t>(f.link.size()));
        return run;
    }
    void text_run(const std::string& text, const CharRuns& fmts, int32_t at, const TextEditor::TrackedChange* inserted) {
        if (text.empty()) return;
        // Text past the end of the stored formats is written in the default format.
        const TextEditor::CharFmt raw = static_cast<size_t>(at) < fmts.size() ? fmts[static_cast<size_t>(at)] : TextEditor::CharFmt{};
        const int32_t run = add(text, raw);
        if (run >= 0 && inserted != nullptr)
            kstv_doctree_set_run_revision(tree_, p_, run, KSTV_REVISION_INSERTED, inserted->author.c_str(),
                                          inserted->date.c_str());
    }
    void deleted_run(const TextEditor::TrackedChange& d) {
        // Deleted text is no longer in the paragraph and so has no stored format; it goes out in
        // the default one.
        const int32_t run = add(d.text, TextEditor::CharFmt{});
        if (run >= 0)
            kstv_doctree_set_run_revision(tree_, p_, run, KSTV_REVISION_DELETED, d.author.c_str(), d.date.c_str());
    }
    void note_run(const NoteMark& m, const std::string& text) {
        if (m.note < 0 || static_cast<size_t>(m.note) >= note_index_.size()) return;
        TextEditor::CharFmt raw;
        // The mark's own format is not carried over: the reference is a plain superscript run.
        raw.baseline = 1;
        const int32_t run = add(text, raw);
        if (run >= 0) kstv_doctree_set_run_note(tree_, p_, run, note_index_[static_cast<size_t>(m.note)]);
    }

    const TextEditor& e_;
    kstv_doctree* tree_;
    int32_t p_, para_;
    const std::vector<int32_t>& note_index_;
    bool explicit_sizes_;
};

// Spans in the tree's convention: the first cell of a block gives its width and height, the other
// cells of its first row width 0, the cells below its first cell height 0 with the block's width,
// the rest of it 0 and 0.
void write_spans(kstv_doctree* tree, int32_t index, const TextEditor::Table& t, const std::vector<uint32_t>& fills) {
    const auto n = static_cast<size_t>(t.rows) * static_cast<size_t>(t.cols);
    std::vector<kstv_doctree_cell> cells(n, kstv_doctree_cell{1, 1, 0});
    std::vector<bool> covered(n, false);
    for (int32_t r = 0; r < t.rows; ++r)
        for (int32_t c = 0; c < t.cols; ++c) {
            const size_t i = t.index(r, c);
            // Stands before the test for covered cells on purpose: the block loop below writes
            // fill 0 to covered cells, and this line puts their own fill back when the loop
            // reaches them.
            if (i < fills.size()) cells[i].fill = fills[i];
            if (covered[i] || t.is_covered(r, c)) continue;
            // A span is cut at the table's edge: 3 columns from column 2 of 4 become 2. This keeps
            // the block loop inside the arrays.
            const int32_t w = std::clamp(t.col_span(r, c), 1, t.cols - c), h = std::clamp(t.row_span(r, c), 1, t.rows - r);
            if (w == 1 && h == 1) continue;
            for (int32_t rr = r; rr < r + h; ++rr)
                for (int32_t cc = c; cc < c + w; ++cc) {
                    const size_t k = t.index(rr, cc);
                    covered[k] = true;
                    if (rr == r && cc == c) cells[k] = {w, h, cells[k].fill};
                    else if (rr == r) cells[k] = {0, 1, 0};
                    else if (cc == c) cells[k] = {w, 0, 0};
                    else cells[k] = {0, 0, 0};
                }
        }
    // Covered cells whose block is gone (a span cut away by an edit) read as plain cells.
    for (int32_t r = 0; r < t.rows; ++r)
        for (int32_t c = 0; c < t.cols; ++c) {
            const size_t i = t.index(r, c);
            kstv_doctree_set_table_cell(tree, index, r, c, &cells[i]);
        }
}

// Returns false when the table is empty or cannot be added, and the caller then leaves it out of
// its count. The text, grid, spans, kept properties and row heights are all set by the index that
// adding the table returned.
bool write_table(const TextEditor& e, kstv_doctree* tree, const TextEditor::Table& t, int32_t text_width) {
    if (t.rows < 1 || t.cols < 1) return false;
    const int32_t index = kstv_doctree_add_table(tree, t.rows, t.cols);
    if (index < 0) return false;
    for (int32_t r = 0; r < t.rows; ++r)
        for (int32_t c = 0; c < t.cols; ++c) {
            const size_t cell = t.index(r, c);
            // A table with fewer stored texts than cells gives empty text for the rest.
            const std::string& text = cell < t.cells.size() ? t.cells[cell] : std::string();
            kstv_doctree_table_set_cell_text(tree, index, r, c, text.data(), static_cast<int32_t>(text.size()), 0,
                                             nullptr);
        }
    // Column widths: the weights spread over the table's width.
    const int32_t width = t.width_twips > 0 ? t.width_twips : text_width;
    float total = 0;
    for (int32_t c = 0; c < t.cols; ++c) total += c < static_cast<int32_t>(t.col_widths.size()) ? std::max(t.col_widths[static_cast<size_t>(c)], 0.0f) : 0;
    std::vector<int32_t> grid(static_cast<size_t>(t.cols));
    for (int32_t c = 0; c < t.cols; ++c) {
        // Weights 1 and 3 over a width of 9360 give 2340 and 7020. Negative weights count as 0,
        // and when the sum is 0 the columns share the width evenly.
        const float weight = total > 0 && c < static_cast<int32_t>(t.col_widths.size())
                                 ? std::max(t.col_widths[static_cast<size_t>(c)], 0.0f) / total
                                 : 1.0f / static_cast<float>(t.cols);
        // A column of weight 0 still gets 1, so the grid holds no zero width.
        grid[static_cast<size_t>(c)] = std::max(1, static_cast<int32_t>(std::lround(weight * static_cast<float>(width))));
    }
    kstv_doctree_set_table_grid(tree, index, grid.data(), t.cols);
    // The fills the table shows: its own cells', else its style's header row and bands.
    const tables::TableStyle& style = tables::table_style_of(t.style);
    std::vector<uint32_t> fills(static_cast<size_t>(t.rows) * static_cast<size_t>(t.cols), 0);
    for (int32_t r = 0; r < t.rows; ++r)
        for (int32_t c = 0; c < t.cols; ++c) {
            const size_t i = t.index(r, c);
            uint32_t fill = i < t.cell_fills.size() ? t.cell_fills[i] : 0;
            // A cell fill of 0 means the cell has none of its own. Row 0 then takes the header
            // fill, rows 2, 4 and so on the band fill, and odd rows stay without one.
            if (fill == 0) fill = r == 0 ? style.header_fill : (r % 2 == 0 ? style.band_fill : 0);
            fills[i] = fill;
        }
    write_spans(tree, index, t, fills);
    // A table style chosen here replaces the file's.
    if (!t.table_props.empty() && t.style == 0)
        kstv_doctree_set_table_xml(tree, index, t.table_props.data(),
                                   static_cast<int32_t>(std::min<size_t>(t.table_props.size(), INT32_MAX)));
    // cell_props runs row by row like the cells: with 3 columns, entry 7 belongs to row 2, column
    // 1. Entries beyond the cells are ignored.
    for (size_t i = 0; i < t.cell_props.size() && i < t.cells.size(); ++i)
        if (!t.cell_props[i].empty())
            kstv_doctree_set_table_cell_xml(tree, index, static_cast<int32_t>(i / static_cast<size_t>(t.cols)),
                                            static_cast<int32_t>(i % static_cast<size_t>(t.cols)), t.cell_props[i].data(),
                                            static_cast<int32_t>(std::min<size_t>(t.cell_props[i].size(), INT32_MAX)));
    const kstv_doctree_table_info info{t.borders == 0 ? 0 : 1, t.header_rows, t.width_twips};
    kstv_doctree_set_table_props(tree, index, &info);
    for (int32_t r = 0; r < t.rows && r < static_cast<int32_t>(t.row_heights.size()); ++r)
        if (t.row_heights[static_cast<size_t>(r)] > 0)
            kstv_doctree_set_table_row_height(tree, index, r,
                                              static_cast<int32_t>(std::lround(t.row_heights[static_cast<size_t>(r)] * 20.0f)));
    (void)e;
    return true;
}

// Needs has_picture to hold: the height divides by px_width. Returns false when encoding fails,
// the bytes exceed what an int32 can count, or the tree refuses the image.
bool write_picture(kstv_doctree* tree, const TextEditor::ImageObject& image) {
    // A picture as its file held it goes back byte for byte; one made here is encoded as PNG.
    std::vector<uint8_t> png;
    const void* bytes = nullptr;
    size_t length = 0;
    if (image.source && !image.source->empty()) {
        bytes = image.source->data();
        length = image.source->size();
    } else {
        png = encode_png(image.pixels, image.px_width, image.px_height);
        if (png.empty()) {
            app::default_log().warn("export_docx: PNG encode failed for an image; skipped");
            return false;
        }
        bytes = png.data();
        length = png.size();
    }
    // Sizes are in pixels at 96 per inch, and the height follows the pixel proportions: a 600 by
    // 400 picture set 3 inches wide becomes 288 by 192. Without a set width the picture keeps its
    // pixel size.
    const double inches = image.width_in > 0 ? image.width_in : image.px_width / 96.0;
    auto width = static_cast<int32_t>(inches * 96.0 + 0.5);
    auto height = static_cast<int32_t>(inches * 96.0 * image.px_height / image.px_width + 0.5);
    if (width < 2) width = 1;
    if (height < 2) height = 1;
    return length <= INT32_MAX && kstv_doctree_add_image(tree, bytes, static_cast<int32_t>(length), width, height) >= 0;
}

bool has_picture(const TextEditor::ImageObject& image) {
    return image.pixels != nullptr && image.px_width > 0 && image.px_height > 0;
}

// Never returns null: an empty text gives an empty C string. The pointer belongs to the string
// passed in, which must stay unchanged while it is used.
const char* text_or_null(const std::string& text) { return text.c_str(); }

// The width between the margins of the last section in twentieths of a point.
int32_t text_width_twips(const TextEditor& e) {
    const records::PageSection s = docx_structure::written_body_section(e);
    // At least 720, half an inch, so that wide margins on a narrow page cannot make the table
    // width zero or negative.
    return std::max(720, s.page_width - s.margins[1] - s.margins[3]);
}

}  // namespace

std::vector<uint8_t> encode_png(const uint32_t* pixels, int32_t width, int32_t height) {
    if (pixels == nullptr || width <= 0 || height <= 0) return {};
    size_t size = 0;
    // Called twice: without a buffer to learn the size, then with one. Results 0 and 2 of the
    // first call are accepted as long as it reported a size, and the second must give 0. The
    // caller gets an empty vector on failure.
    const kstv_result probe = kstv_ui_image_encode_png(pixels, width, height, 0, nullptr, &size);
    if ((probe != 0 && probe != 2) || size == 0) return {};
    std::vector<uint8_t> out(size);
    if (kstv_ui_image_encode_png(pixels, width, height, 0, out.data(), &size) != 0) return {};
    out.resize(size);
    return out;
}

// Builds the tree in document order and writes it to path. A table or picture that cannot be
// written is left out without failing the export; false means there was no document, no tree, or
// the package could not be written. The editor itself changes a little: its formats are synced and
// its time properties are set.
bool export_docx(TextEditor& e, const std::string& path) {
    if (e.doc == nullptr) return false;
    kstv_doctree* tree = kstv_doctree_create();
    if (tree == nullptr) return false;
    e.sync_char_fmts();
    e.sync_para_fmts();
    const int32_t count = kstv_text_document_paragraph_count(e.doc);

    // Stories and sections first: the sections name their stories.
    int32_t header_story = -1, footer_story = -1;
    docx_structure::add_stories(e, tree, &header_story, &footer_story);
    docx_structure::add_sections(e, tree, header_story, footer_story);
    // Notes in their order; each note's mark becomes its reference.
    std::vector<int32_t> note_index;
    // One entry per note in the order of e.notes, so NoteMark::note can index it directly;
    // RunWriter needs it complete before the first paragraph.
    for (const TextEditor::Note& note : e.notes)
        note_index.push_back(kstv_doctree_add_note(tree, note.endnote ? KSTV_NOTE_ENDNOTE : KSTV_NOTE_FOOTNOTE,
                                                   note.text.data(), static_cast<int32_t>(note.text.size())));
    const auto note_marks = find_note_marks(e);
    // Runs without a size take the document's default; written out when that is not the
    // default the file's styles give.
    const bool explicit_sizes = !e.kept_styles.empty() && std::fabs(e.default_font_size - e.file_default_size) > 0.01f;

    std::vector<bool> table_done(e.tables.size(), false), image_done(e.images.size(), false);
    int32_t tables_written = 0, images_written = 0;
    const int32_t text_width = text_width_twips(e);
    auto put_table = [&](size_t i) {
        // Marked before writing, so a table that fails is not tried again by the final pass over
        // leftovers.
        table_done[i] = true;
        if (write_table(e, tree, e.tables[i], text_width)) ++tables_written;
    };
    auto put_image = [&](size_t i) {
        image_done[i] = true;
        if (has_picture(e.images[i]) && write_picture(tree, e.images[i])) ++images_written;
    };
    // The tables and pictures at one anchor, each table after the pictures it follows.
    auto put_anchored = [&](auto at_anchor) {
        std::vector<size_t> pictures;
        for (size_t i = 0; i < e.images.size(); ++i)
            if (!image_done[i] && at_anchor(e.images[i].anchor_para)) pictures.push_back(i);
        records::anchored_in_file_order(
            e.tables, [&](size_t i) { return !table_done[i] && at_anchor(e.tables[i].anchor_para); }, put_table,
            [&](int32_t first, int32_t last) {
                for (size_t k = static_cast<size_t>(first); k < pictures.size() && k < static_cast<size_t>(last); ++k)
                    put_image(pictures[k]);
            });
    };
    // Negative anchors come before the first paragraph, so they are written ahead of the loop.
    put_anchored([](int32_t a) { return a < 0; });
    OwnLists own;
    bool previous_numbered = false;
    // Maps editor paragraphs to tree paragraphs for the sections and comments set after the loop.
    std::vector<int32_t> tree_paragraph_of(static_cast<size_t>(std::max(count, 0)), 0);
    for (int32_t para = 0; para < count; ++para) {
        const TextEditor::ParaFmt& fmt = e.para_fmts[static_cast<size_t>(para)];
        int32_t style = tree_style(fmt.style);
        if (fmt.list_kind != 0 && style == 0) style = 9;
        const int32_t p = kstv_doctree_add_paragraph(tree, style);
        tree_paragraph_of[static_cast<size_t>(para)] = p;
        write_paragraph_properties(tree, p, fmt);
        // The file's style id is kept only while the paragraph still has the editor style that id
        // was recorded for; after a change of style, the code set above applies alone.
        if (!fmt.style_id.empty() && fmt.style == fmt.style_id_for)
            kstv_doctree_set_paragraph_style_id(tree, p, fmt.style_id.c_str());
        // The same idea for lists: the file's list number holds only while the paragraph's kind of
        // list is still the one it came with. Otherwise OwnLists gives a number.
        const bool file_list = fmt.num_id > 0 && fmt.list_kind == fmt.num_kind;
        const bool own_numbered = fmt.list_kind == 2 && !file_list;
        if (fmt.list_kind != 0) {
            const int32_t num = file_list ? fmt.num_id : own.number_of(fmt, previous_numbered && !fmt.restart_numbering);
            kstv_doctree_set_paragraph_list(tree, p, num, fmt.indent_level);
        }
        // Set for every paragraph, so a plain, bulleted or file-numbered one in between makes the
        // next own numbered paragraph open a new list.
        previous_numbered = own_numbered;
        const std::string text = e.read_paragraph(para);
        const auto marks = note_marks.find(para);
        static const std::vector<NoteMark> kNoMarks;
        RunWriter(e, tree, p, para, note_index, explicit_sizes).write(text, marks != note_marks.end() ? marks->second : kNoMarks);
        put_anchored([para](int32_t a) { return a == para; });
    }
    put_anchored([](int32_t) { return true; });  // anchors past the last paragraph
    own.add_to(tree);
    docx_structure::mark_sections(e, tree, tree_paragraph_of);
    docx_structure::add_comments_and_parts(e, tree, tree_paragraph_of);

    auto& props = e.setup.properties;
    bool have_props = false;
    // Only the six texts decide; the times in slots 6 and 7 alone do not cause properties to be
    // written.
    for (int i = 0; i < 6; ++i) have_props = have_props || !props[i].empty();
    kstv_docx_core_props core{};
    if (have_props) {
        // props is a reference into the editor's setup, so slot 6 keeps the time of the first such
        // export while slot 7 is renewed each time. Both must be set before core is filled, as
        // core only holds pointers into these strings.
        if (props[6].empty()) props[6] = utc_now();
        props[7] = utc_now();
        core = {text_or_null(props[0]), text_or_null(props[1]), text_or_null(props[2]), text_or_null(props[3]),
                text_or_null(props[4]), text_or_null(props[5]), text_or_null(props[6]), text_or_null(props[7])};
    }
    const kstv_result r = kstv_ooxml_export_docx_v4(tree, path.c_str(), nullptr, 0, nullptr, have_props ? &core : nullptr,
                                                    e.setup.docx_style_pack, nullptr);
    // Freed before the result is tested, so a failed write releases the tree too.
    kstv_doctree_destroy(tree);
    if (r != KSTV_OK) return false;
    if (!e.tables.empty() || !e.images.empty())
        app::default_log().info("export_docx: persisted {}/{} tables, {}/{} images to {}", tables_written,
                                e.tables.size(), images_written, e.images.size(), path);
    return true;
}

}  // namespace kestova::writer
