// A .docx package read back into the editor, and the character styles of another package.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>

#include "app_shell/default_log.hpp"
#include "docx_files.hpp"
#include "docx_structure.hpp"
#include "file_dialogs.hpp"
#include "style_looks.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_platform/utf8.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

// A text the tree hands out: copied at once when it fits a small buffer (the tree always says the
// whole size), else through a second call with room for it.
template <typename Read>
std::string tree_text(Read read) {
    char small[256];
    size_t size = sizeof small;
    if (read(small, &size) != KSTV_OK || size == 0) return {};
    if (size <= sizeof small) return std::string(small, size);
    std::string out(size, '\0');
    if (read(out.data(), &size) != KSTV_OK) return {};
    out.resize(std::min(size, out.size()));
    return out;
}

std::string run_text(const kstv_doctree* t, int32_t p, int32_t r, kstv_run_flags* flags) {
    return tree_text([&](void* b, size_t* n) { return kstv_doctree_run_text(t, p, r, b, n, flags, nullptr); });
}
std::string run_family(const kstv_doctree* t, int32_t p, int32_t r, int32_t* half_points) {
    return tree_text([&](void* b, size_t* n) { return kstv_doctree_run_font(t, p, r, b, n, half_points, nullptr); });
}
std::string paragraph_text(const kstv_doctree* t, int32_t p) {
    return tree_text([&](void* b, size_t* n) { return kstv_doctree_paragraph_text(t, p, b, n, nullptr); });
}
std::string cell_text(const kstv_doctree* t, int32_t table, int32_t r, int32_t c) {
    return tree_text([&](void* b, size_t* n) { return kstv_doctree_table_cell_text(t, table, r, c, b, n, nullptr); });
}
std::string view_text(const char* text, size_t len) { return text != nullptr ? std::string(text, len) : std::string(); }

// The editor's paragraph style of a tree style code.
int32_t editor_style(int32_t code) {
    switch (code) {
        case 1: return 11;
        case 2: return 1;
        case 3: return 2;
        case 4: return 3;
        case 5: return 14;
        case 6: return 15;
        case 7: return 16;
        case 8: return 5;
        case 10: return 6;
        case 11: return 4;
        default: return 0;
    }
}

// The editor's indent level (0.25 inch steps, at most 8) nearest a left or right indent.
int32_t indent_level_of(int32_t twips) { return std::min((twips + 180) / 360, 8); }

// A left indent a page can hold (at most 22 inches).
bool within_page(int32_t twips) { return twips > 0 && twips <= 31680; }

// A left indent of the file kept as it was, at the level nearest it.
void take_file_indent(int32_t twips, TextEditor::ParaFmt& f) {
    f.indent_level = indent_level_of(twips);
    f.file_indent = static_cast<float>(twips) / 20.0f;
    f.file_indent_level = f.indent_level;
}

TextEditor::ParaFmt paragraph_format(const kstv_doctree* tree, int32_t p) {
    TextEditor::ParaFmt f;
    f.style = editor_style(kstv_doctree_paragraph_style(tree, p));
    switch (kstv_doctree_paragraph_align(tree, p)) {
        case 2: f.align = 1; break;
        case 3: f.align = 2; break;
        case 4: f.align = 3; break;
        default: break;
    }
    int32_t left = 0, right = 0, first = 0;
    kstv_doctree_paragraph_indent(tree, p, &left, &right, &first);
    if (left > 0) f.indent_level = indent_level_of(left);
    if (within_page(left)) take_file_indent(left, f);
    if (right > 0) f.right_indent_level = indent_level_of(right);
    if (first != 0) f.first_line = static_cast<float>(first) / 20.0f;
    int32_t before = 0, after = 0, line = 0;
    kstv_doctree_paragraph_spacing(tree, p, &before, &after, &line);
    if (before > 0) f.space_before = static_cast<float>(before) / 20.0f;
    if (after > 0) f.space_after = static_cast<float>(after) / 20.0f;
    if (line >= 240) f.line_spacing = std::min(static_cast<float>(line) / 240.0f, 3.0f);
    const kstv_ppr_fields fields = kstv_doctree_paragraph_ppr_fields(tree, p);
    f.page_break_before = (fields & KSTV_PPR_PAGE_BREAK_BEFORE) != 0;
    f.keep_next = (fields & KSTV_PPR_KEEP_NEXT) != 0;
    f.keep_lines = (fields & KSTV_PPR_KEEP_LINES) != 0;
    f.picture_section = (fields & KSTV_PPR_PICTURE_SECTION) != 0;
    // Tab stops the page can place: right of the text's edge, within the editor's 1440 points.
    std::vector<kstv_doctree_tab> tabs(static_cast<size_t>(std::max(kstv_doctree_paragraph_tabs(tree, p, nullptr, 0), 0)));
    kstv_doctree_paragraph_tabs(tree, p, tabs.data(), static_cast<int32_t>(tabs.size()));
    for (const kstv_doctree_tab& tab : tabs)
        if (tab.position > 0 && tab.position <= 1440 * 20)
            f.tab_stops.push_back({static_cast<float>(tab.position) / 20.0f, std::clamp(tab.alignment, 0, 3),
                                   std::clamp(tab.leader, 0, 3)});
    std::stable_sort(f.tab_stops.begin(), f.tab_stops.end(),
                     [](const records::TabStop& a, const records::TabStop& b) { return a.position < b.position; });
    f.style_id = tree_text([&](void* b, size_t* n) { return kstv_doctree_paragraph_style_id(tree, p, b, n, nullptr); });
    f.style_id_for = f.style;
    return f;
}

// The list a paragraph of the tree is in, as its format: the kind, label and first number of its
// level, the level as the indent level.
void apply_list(const docx_structure::ListLevels& levels, const kstv_doctree* tree, int32_t p,
                TextEditor::ParaFmt& f) {
    int32_t num_id = 0, level = 0;
    if (kstv_doctree_paragraph_list(tree, p, &num_id, &level) != KSTV_OK || num_id <= 0) return;
    const docx_structure::ListLevel* def = levels.find(num_id, level);
    docx_structure::list_format_into(def, f);
    f.indent_level = std::clamp(level, 0, 8);
    f.num_id = num_id;
    f.num_kind = f.list_kind;
    // The paragraph's own left indent (and hanging first line) before its level's, within a
    // page's reach.
    const bool own = f.file_indent > 0;
    if (!own && def != nullptr && within_page(def->indent_left))
        f.file_indent = static_cast<float>(def->indent_left) / 20.0f;
    if (f.file_indent > 0) {
        const float hanging = own && f.first_line < 0 ? -f.first_line
                              : def != nullptr         ? static_cast<float>(std::max(def->hanging, 0)) / 20.0f
                                                       : 0;
        f.file_hanging = std::min(hanging, f.file_indent);
        f.file_indent_level = f.indent_level;
    }
}

// A paragraph of one of the file's own styles (none of the editor's) takes what its style gives
// where the paragraph gives nothing itself: alignment, spacing, left indent, bold, italic and
// colour into its format, the font into its runs without one. Returns the style's size (0 none).
float apply_style_look(const docx_structure::StyleLooks& looks, const kstv_doctree* tree, int32_t p,
                       TextEditor::ParaFmt& f, std::vector<CharRuns>& rows) {
    const docx_structure::StyleLook look = looks.of(f.style_id);
    if (look.align > 0 && kstv_doctree_paragraph_align(tree, p) == 0) f.align = look.align;
    int32_t before = 0, after = 0, line = 0;
    kstv_doctree_paragraph_spacing(tree, p, &before, &after, &line);
    if (before == 0 && look.space_before > 0) f.space_before = look.space_before;
    if (after == 0 && look.space_after > 0) f.space_after = look.space_after;
    int32_t left = 0, right = 0, first = 0;
    kstv_doctree_paragraph_indent(tree, p, &left, &right, &first);
    if (left == 0 && f.list_kind == 0 && within_page(look.indent_left)) take_file_indent(look.indent_left, f);
    if (look.bold == 1) f.flags |= records::kBold;
    if (look.italic == 1) f.flags |= records::kItalic;
    if (f.text_color == 0) f.text_color = look.color;
    if (!look.font.empty() && p >= 0 && p < static_cast<int32_t>(rows.size())) {
        CharRuns& row = rows[static_cast<size_t>(p)];
        const FmtText family(look.font);
        row.update(0, row.size(), [&](TextEditor::CharFmt& c) {
            if (c.font_family.empty()) c.font_family = family;
        });
    }
    return look.size;
}

// Whether a style's look is no more than the definition this program's own files give it (the
// size and colour the writer puts in its plain definitions of the built-in styles, or none):
// such a style keeps the editor's look of it.
bool own_definition(int32_t style, const docx_structure::StyleLook& look) {
    struct Own {
        int32_t style;
        float size;
        uint32_t color;
    };
    static constexpr Own kOwn[] = {{11, 28, 0}, {4, 14, 0xff595959u}, {1, 16, 0}, {2, 14, 0}, {3, 13, 0},
                                   {5, 0, 0xff404040u}, {6, 0, 0xff2f5496u}};
    float size = 0;
    uint32_t color = 0;
    for (const Own& own : kOwn)
        if (own.style == style) {
            size = own.size;
            color = own.color;
        }
    return look.font.empty() && (look.size <= 0 || std::fabs(look.size - size) < 0.01f) &&
           (look.color == 0 || look.color == color);
}

// A paragraph of one of the editor's styles whose file defines that style a look of its own
// (size, colour, font) is drawn with the file's definition: its size, colour, bold and italic,
// and its font in the runs without one.
void apply_file_look(const docx_structure::StyleLooks& looks, int32_t p, TextEditor::ParaFmt& f,
                     std::vector<CharRuns>& rows) {
    const docx_structure::StyleLook look = looks.of(f.style_id);
    if (own_definition(f.style, look)) return;
    f.file_look = true;
    f.file_look_size = look.size;
    f.file_look_color = look.color;
    f.file_look_bits = (look.bold == 1 ? records::kBold : 0u) | (look.italic == 1 ? records::kItalic : 0u);
    if (!look.font.empty() && p >= 0 && p < static_cast<int32_t>(rows.size())) {
        CharRuns& row = rows[static_cast<size_t>(p)];
        const FmtText family(look.font);
        row.update(0, row.size(), [&](TextEditor::CharFmt& c) {
            if (c.font_family.empty()) c.font_family = family;
        });
    }
}

// A paragraph of the editor's Normal style takes the file's default paragraph style's font into
// its runs without one and its colour where neither it nor its own style gives one.
void apply_default_look(const docx_structure::StyleLook& look, int32_t p, TextEditor::ParaFmt& f,
                        std::vector<CharRuns>& rows) {
    if (f.text_color == 0) f.text_color = look.color;
    if (look.font.empty() || p < 0 || p >= static_cast<int32_t>(rows.size())) return;
    CharRuns& row = rows[static_cast<size_t>(p)];
    const FmtText family(look.font);
    row.update(0, row.size(), [&](TextEditor::CharFmt& c) {
        if (c.font_family.empty()) c.font_family = family;
    });
}

// A size every run of the row carries is the paragraph's: it is taken off the runs and returned.
// Rows whose runs differ in size (or where some have none) keep their run sizes; 0 then.
float take_uniform_size(CharRuns& row) {
    if (row.empty()) return 0;
    const float size = row.runs().front().fmt.size;
    if (size <= 0) return 0;
    for (const CharRuns::Run& run : row.runs())
        if (run.fmt.size != size) return 0;
    row.update(0, row.size(), [](TextEditor::CharFmt& f) { f.size = 0; });
    return size;
}

void add_picture(TextEditor& e, const kstv_doctree* tree, int32_t image, int32_t anchor) {
    auto bytes = std::make_shared<std::string>(
        tree_text([&](void* b, size_t* n) { return kstv_doctree_image_bytes(tree, image, b, n, nullptr); }));
    uint32_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    if (bytes->empty() || bytes->size() > INT32_MAX ||
        kstv_ui_image_decode_memory(bytes->data(), static_cast<int32_t>(bytes->size()), &pixels, &w, &h) != 0 ||
        w <= 0 || h <= 0) {
        kstv_ui_image_free(pixels);
        app::default_log().warn("load_from_doctree: image {} decode failed ({} bytes); dropped", image, bytes->size());
        return;
    }
    int32_t declared = 0;
    kstv_doctree_image_size(tree, image, &declared, nullptr);
    TextEditor::ImageObject object;
    object.anchor_para = anchor;
    object.pixels = pixels;
    object.px_width = w;
    object.px_height = h;
    object.width_in = std::clamp(static_cast<float>(declared >= 1 ? declared : w) / 96.0f, 0.25f, 6.5f);
    object.source = std::move(bytes);
    e.images.push_back(object);
}

TextEditor::Table read_table(const kstv_doctree* tree, int32_t t, int32_t anchor) {
    TextEditor::Table table;
    table.anchor_para = anchor;
    table.rows = kstv_doctree_table_rows(tree, t);
    table.cols = kstv_doctree_table_cols(tree, t);
    const auto cells = static_cast<size_t>(table.rows) * static_cast<size_t>(table.cols);
    table.cells.reserve(cells);
    for (int32_t r = 0; r < table.rows; ++r)
        for (int32_t c = 0; c < table.cols; ++c) table.cells.push_back(cell_text(tree, t, r, c));
    std::vector<int32_t> grid(static_cast<size_t>(table.cols), 0);
    const int32_t given = kstv_doctree_table_grid(tree, t, grid.data(), table.cols);
    int64_t total = 0;
    for (int32_t c = 0; c < given; ++c) total += grid[static_cast<size_t>(c)];
    table.col_widths.assign(static_cast<size_t>(table.cols), 1.0f / static_cast<float>(table.cols));
    if (given == table.cols && total > 0)
        for (int32_t c = 0; c < table.cols; ++c)
            table.col_widths[static_cast<size_t>(c)] = static_cast<float>(grid[static_cast<size_t>(c)]) / static_cast<float>(total);
    // Spans and fills: the tree gives a block at its first cell; every other cell of it is covered.
    bool spans = false, fills = false;
    std::vector<int32_t> col_spans(cells, 1), row_spans(cells, 1);
    std::vector<uint32_t> cell_fills(cells, 0);
    for (int32_t r = 0; r < table.rows; ++r)
        for (int32_t c = 0; c < table.cols; ++c) {
            kstv_doctree_cell cell{1, 1, 0};
            if (kstv_doctree_table_cell(tree, t, r, c, &cell) != KSTV_OK) continue;
            const size_t i = table.index(r, c);
            col_spans[i] = cell.row_span == 0 ? 0 : std::clamp(cell.col_span, 0, table.cols - c);
            row_spans[i] = std::clamp(cell.row_span, 0, table.rows - r);
            spans = spans || col_spans[i] != 1 || row_spans[i] != 1;
            cell_fills[i] = cell.fill;
            fills = fills || cell.fill != 0;
        }
    if (spans) {
        table.col_spans = std::move(col_spans);
        table.row_spans = std::move(row_spans);
    }
    if (fills) table.cell_fills = std::move(cell_fills);
    // The table's and the cells' other properties, as read, go back into the file with them.
    table.table_props = tree_text([&](void* b, size_t* n) { return kstv_doctree_table_xml(tree, t, b, n, nullptr); });
    for (int32_t r = 0; r < table.rows; ++r)
        for (int32_t c = 0; c < table.cols; ++c) {
            std::string xml = tree_text([&](void* b, size_t* n) { return kstv_doctree_table_cell_xml(tree, t, r, c, b, n, nullptr); });
            if (xml.empty()) continue;
            table.cell_props.resize(cells);
            table.cell_props[table.index(r, c)] = std::move(xml);
        }
    kstv_doctree_table_info info{};
    if (kstv_doctree_table_props(tree, t, &info) == KSTV_OK) {
        table.borders = info.borders;
        table.header_rows = std::clamp(info.header_rows, 0, std::max(table.rows - 1, 0));
        // A table without a width of its own is as wide as its grid.
        table.width_twips = info.width > 0                        ? info.width
                            : given == table.cols && total > 0 ? static_cast<int32_t>(std::min<int64_t>(total, 31680 * 4))
                                                               : 0;
    }
    for (int32_t r = 0; r < table.rows; ++r) {
        const int32_t height = kstv_doctree_table_row_height(tree, t, r);
        if (height <= 0) continue;
        table.row_heights.resize(static_cast<size_t>(table.rows), 0);
        table.row_heights[static_cast<size_t>(r)] = static_cast<float>(height) / 20.0f;
    }
    return table;
}

// The run being filled and the tracked changes and notes found on the way.
struct LoadState {
    std::vector<TextEditor::TrackedChange> changes;
    // Per paragraph, the note marks put in its text: the tree's offset and the mark's length.
    std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> marks;
};

// A byte offset of a tree paragraph as an offset of the editor's: moved past the note marks before it.
int32_t editor_offset(const LoadState& state, int32_t p, int32_t offset) {
    const auto found = state.marks.find(p);
    if (found == state.marks.end()) return offset;
    int32_t out = offset;
    for (const auto& [at, length] : found->second)
        if (at < offset) out += length;
    return out;
}

// The tree's bookmarks on the text as it reads now: paragraphs and offsets into the text.
void read_bookmarks(TextEditor& e, const kstv_doctree* tree, const LoadState& state) {
    const int32_t paragraphs = e.paragraph_count();
    if (paragraphs <= 0) return;
    const auto place = [&](int32_t p, int32_t o, int32_t* out_p, int32_t* out_o) {
        *out_p = std::clamp(p, 0, paragraphs - 1);
        const int32_t size = std::max(kstv_text_document_paragraph_size(e.doc, *out_p), 0);
        *out_o = std::clamp(editor_offset(state, *out_p, o < 0 ? size : o), 0, size);
    };
    const int32_t count = kstv_doctree_bookmark_count(tree);
    for (int32_t i = 0; i < count; ++i) {
        kstv_doctree_bookmark b{};
        if (kstv_doctree_bookmark_at(tree, i, &b) != KSTV_OK) continue;
        TextEditor::Bookmark bookmark;
        bookmark.name = view_text(b.name, b.name_len);
        place(b.paragraph, b.offset, &bookmark.paragraph, &bookmark.offset);
        place(b.end_paragraph, b.end_offset, &bookmark.end_paragraph, &bookmark.end_offset);
        // An end before the start (a file's marks out of order) closes the bookmark where it starts.
        if (bookmark.end_paragraph < bookmark.paragraph ||
            (bookmark.end_paragraph == bookmark.paragraph && bookmark.end_offset < bookmark.offset)) {
            bookmark.end_paragraph = bookmark.paragraph;
            bookmark.end_offset = bookmark.offset;
        }
        e.bookmarks.push_back(std::move(bookmark));
    }
}

// A tracked change joins the one before when it goes on from it with the same author and date.
void add_change(LoadState& state, TextEditor::TrackedChange change) {
    if (!state.changes.empty()) {
        TextEditor::TrackedChange& last = state.changes.back();
        if (last.paragraph == change.paragraph && last.inserted == change.inserted && last.author == change.author &&
            last.date == change.date &&
            (change.inserted ? last.offset + static_cast<int32_t>(last.text.size()) == change.offset
                             : last.offset == change.offset)) {
            last.text += change.text;
            return;
        }
    }
    state.changes.push_back(std::move(change));
}

}  // namespace

void load_from_doctree(TextEditor& e, const kstv_doctree* tree) {
    if (tree == nullptr || e.doc == nullptr) return;
    // The rows of the document being replaced keep their memory for the new one: filling memory
    // already in use costs far less than touching fresh pages.
    std::vector<CharRuns> rows = std::move(e.char_fmts);
    e.new_document();
    if (e.doc == nullptr) return;
    const int32_t count = kstv_doctree_paragraph_count(tree);
    rows.resize(static_cast<size_t>(std::max(count, 0)));
    std::vector<float> sizes(static_cast<size_t>(std::max(count, 0)), 0.0f);
    LoadState state;
    // A fresh document is filled straight through the text document, one undo step, and its
    // formats are given whole: the edit primitives would copy every byte's format several times.
    kstv_text_document_begin_group(e.doc);
    // A paragraph's runs come in one call; texts are read in place from the tree.
    std::vector<kstv_doctree_run_info> infos;
    std::string text;
    // Runs mostly repeat the family and link before them: their shared texts are looked up once.
    std::string_view family_text, link_text;
    FmtText family, link;
    for (int32_t p = 0; p < count; ++p) {
        if (p > 0)
            kstv_text_document_split_paragraph(e.doc, p - 1, kstv_text_document_paragraph_size(e.doc, p - 1), nullptr);
        CharRuns& fmts = rows[static_cast<size_t>(p)];
        const int32_t runs = std::max(kstv_doctree_run_count(tree, p), 0);
        infos.resize(static_cast<size_t>(runs));
        int32_t got = 0;
        if (kstv_doctree_paragraph_runs(tree, p, 0, infos.data(), runs, &got, nullptr) != KSTV_OK) got = 0;
        size_t total = 0;
        for (int32_t r = 0; r < got; ++r) total += infos[static_cast<size_t>(r)].text_len;
        text.clear();
        text.reserve(total);
        fmts.clear();
        int32_t tree_at = 0;
        for (int32_t r = 0; r < got; ++r) {
            const kstv_doctree_run_info& run = infos[static_cast<size_t>(r)];
            kstv_doctree_revision revision{};
            kstv_doctree_run_revision(tree, p, r, &revision);
            const int32_t note = kstv_doctree_run_note(tree, p, r);
            if (revision.kind != KSTV_REVISION_DELETED && note < 0) tree_at += static_cast<int32_t>(run.text_len);
            std::string_view piece(run.text, run.text_len);
            std::string mark;
            if (note >= 0) {
                kstv_doctree_note n{};
                if (kstv_doctree_note_at(tree, note, &n) != KSTV_OK) continue;
                TextEditor::Note record;
                record.number = ++e.note_counter;
                record.mark = mark = e.note_mark_text(record.number);
                record.anchor_para = p;
                record.text = view_text(n.text, n.text_len);
                record.endnote = n.kind == KSTV_NOTE_ENDNOTE;
                e.notes.push_back(record);
                piece = mark;
                if (revision.kind != KSTV_REVISION_DELETED)
                    state.marks[p].push_back({tree_at, static_cast<int32_t>(mark.size())});
            }
            if (piece.empty()) continue;
            const auto offset = static_cast<int32_t>(text.size());
            const std::string author = view_text(revision.author, revision.author_len);
            const std::string date = view_text(revision.date, revision.date_len);
            if (revision.kind == KSTV_REVISION_DELETED) {
                // Deleted text is not in the text as it reads now: its record keeps it in place.
                add_change(state, {p, std::string(piece), false, offset, author, date});
                continue;
            }
            if (revision.kind == KSTV_REVISION_INSERTED) add_change(state, {p, std::string(piece), true, offset, author, date});
            TextEditor::CharFmt f;
            f.flags = docx_structure::char_flags_of_run(run.flags);
            f.baseline = note >= 0 || (run.flags & KSTV_RUN_SUPERSCRIPT) != 0 ? 1 : (run.flags & KSTV_RUN_SUBSCRIPT) != 0 ? -1 : 0;
            f.color = run.color;
            f.highlight = run.highlight;
            const std::string_view run_font(run.font_family, run.font_family_len);
            if (run_font != family_text) {
                family_text = run_font;
                family = FmtText(run_font);
            }
            f.font_family = family;
            const std::string_view run_link(run.href, run.href_len);
            if (run_link != link_text) {
                link_text = run_link;
                link = FmtText(run_link);
            }
            f.link = link;
            if (run.size_half_points > 0) f.size = static_cast<float>(run.size_half_points) / 2.0f;
            text.append(piece);
            fmts.insert(fmts.size(), piece.size(), f);
        }
        if (runs == 0) text = paragraph_text(tree, p);
        if (text.empty() || text.size() > INT32_MAX ||
            kstv_text_document_insert(e.doc, p, 0, text.data(), static_cast<int32_t>(text.size()), nullptr) != KSTV_OK)
            fmts.clear();
        fmts.resize(static_cast<size_t>(std::max(kstv_text_document_paragraph_size(e.doc, p), 0)));
        sizes[static_cast<size_t>(p)] = take_uniform_size(fmts);
    }
    kstv_text_document_end_group(e.doc);
    if (count > 0) e.char_fmts = std::move(rows);
    e.formats_replaced();
    e.sync_char_fmts();

    // The document's default size, and the formats of the paragraphs.
    const int32_t default_half_points = kstv_doctree_default_size(tree);
    if (default_half_points >= 2) e.default_font_size = static_cast<float>(default_half_points) / 2.0f;
    e.file_default_size = e.default_font_size;
    const docx_structure::ListLevels levels(tree);
    const docx_structure::StyleLooks looks(
        tree_text([&](void* b, size_t* n) { return kstv_doctree_kept_part(tree, "word/styles.xml", b, n, nullptr); }));
    e.para_fmts.assign(static_cast<size_t>(std::max(count, 0)), TextEditor::ParaFmt{});
    for (int32_t p = 0; p < count; ++p) {
        TextEditor::ParaFmt f = paragraph_format(tree, p);
        apply_list(levels, tree, p, f);
        float size = sizes[static_cast<size_t>(p)];
        if (size <= 0 && f.style == 0 && !f.style_id.empty()) size = apply_style_look(looks, tree, p, f, e.char_fmts);
        else if (f.style != 0 && !f.style_id.empty()) apply_file_look(looks, p, f, e.char_fmts);
        if (f.style == 0) apply_default_look(looks.default_look(), p, f, e.char_fmts);
        if (size > 0 && std::fabs(size - e.default_font_size) > 0.01f) f.font_size = size;
        e.para_fmts[static_cast<size_t>(p)] = f;
    }
    e.tracked_changes = std::move(state.changes);
    if (!e.tracked_changes.empty()) e.show_markup = true;  // a file's changes are shown as changes

    int32_t j = 0;
    const int32_t blocks = kstv_doctree_block_count(tree);
    for (int32_t b = 0; b < blocks; ++b) {
        switch (kstv_doctree_block_kind(tree, b)) {
            case KSTV_DOCTREE_BLOCK_PARAGRAPH: ++j; break;
            case KSTV_DOCTREE_BLOCK_IMAGE: add_picture(e, tree, kstv_doctree_block_image(tree, b), j - 1); break;
            case KSTV_DOCTREE_BLOCK_TABLE: {
                const int32_t t = kstv_doctree_block_table(tree, b);
                if (kstv_doctree_table_rows(tree, t) < 1 || kstv_doctree_table_cols(tree, t) < 1) break;
                e.tables.push_back(read_table(tree, t, j - 1));
                e.tables.back().pictures_before = static_cast<int32_t>(std::count_if(
                    e.images.begin(), e.images.end(), [&](const TextEditor::ImageObject& i) { return i.anchor_para == j - 1; }));
                break;
            }
            default: break;
        }
    }
    read_bookmarks(e, tree, state);
    docx_structure::read_structure(e, tree);
    kstv_text_document_set_caret(e.doc, 0, 0);
    e.mark_saved();
    e.repaint();
}

bool load_docx(TextEditor& e, const std::string& path) {
    kstv_doctree* tree = nullptr;
    kstv_error err{};
    if (kstv_ooxml_import_docx_v3(path.c_str(), &tree, nullptr, nullptr, nullptr, KSTV_DOCX_IMPORT_REVISIONS, &err) !=
            KSTV_OK ||
        tree == nullptr) {
        app::default_log().error("load_docx '{}' failed: {}", path, err.message);
        e.load_failure = err.message;
        return false;
    }
    load_from_doctree(e, tree);
    kstv_doctree_destroy(tree);
    for (std::string& p : e.setup.properties) p.clear();
    static constexpr int32_t kCaps[8] = {256, 256, 512, 512, 128, 64, 40, 40};
    std::vector<std::vector<char>> buffers;
    for (const int32_t cap : kCaps) buffers.emplace_back(static_cast<size_t>(cap), '\0');
    if (kstv_ooxml_read_core_props(path.c_str(), buffers[0].data(), kCaps[0], buffers[1].data(), kCaps[1],
                                   buffers[2].data(), kCaps[2], buffers[3].data(), kCaps[3], buffers[4].data(),
                                   kCaps[4], buffers[5].data(), kCaps[5], buffers[6].data(), kCaps[6],
                                   buffers[7].data(), kCaps[7], nullptr) == KSTV_OK)
        for (size_t i = 0; i < 8; ++i) e.setup.properties[i] = buffers[i].data();
    e.partial_import = std::strncmp(err.message, "partial import:", 15) == 0 ? err.message : "";
    e.repaint();
    return true;
}

int32_t import_styles_from(TextEditor& e, const std::string& path, std::string* body_font) {
    kstv_doctree* tree = nullptr;
    kstv_error err{};
    if (kstv_ooxml_import_docx_v2(path.c_str(), &tree, nullptr, nullptr, nullptr, &err) != KSTV_OK || tree == nullptr) {
        app::default_log().error("load_styles '{}' failed: {}", path, err.message);
        return -1;
    }
    auto same = [](const TextEditor::CharFmt& a, const TextEditor::CharFmt& b) {
        return a.flags == b.flags && a.color == b.color && a.highlight == b.highlight && a.baseline == b.baseline &&
               a.font_family == b.font_family;
    };
    std::vector<TextEditor::CharFmt> found;
    std::string font;
    const int32_t count = kstv_doctree_paragraph_count(tree);
    for (int32_t p = 0; p < count && found.size() < 24; ++p)
        for (int32_t r = 0; r < kstv_doctree_run_count(tree, p) && found.size() < 24; ++r) {
            kstv_run_flags flags = 0;
            if (run_text(tree, p, r, &flags).empty()) continue;
            TextEditor::CharFmt f;
            f.flags = flags & 15u;
            kstv_doctree_run_color(tree, p, r, &f.color, &f.highlight);
            f.font_family = run_family(tree, p, r, nullptr);
            if (font.empty()) font = f.font_family;
            if (f.flags == 0 && f.color == 0 && f.highlight == 0 && f.font_family.empty()) continue;
            if (std::none_of(found.begin(), found.end(), [&](const auto& g) { return same(f, g); })) found.push_back(f);
        }
    kstv_doctree_destroy(tree);
    int32_t added = 0;
    for (const TextEditor::CharFmt& f : found) {
        if (std::any_of(e.char_styles.begin(), e.char_styles.end(), [&](const auto& s) { return same(f, s.fmt); }))
            continue;
        const std::string name = e.tr("imported_lead") + std::to_string(e.char_styles.size() + 1);
        e.char_styles.push_back({name, f});
        ++added;
    }
    if (!font.empty()) e.default_font_family = font;
    if (body_font != nullptr) *body_font = font;
    return added;
}

void load_styles(TextEditor& e) {
    if (e.doc == nullptr || e.window == nullptr) return;
    const std::string path = file_dialog(e.window, false, "");
    if (path.empty()) return;
    const char* title = e.tr("load_styles");
    std::string font;
    const int32_t added = import_styles_from(e, path, &font);
    if (added < 0) {
        kstv_ui_message_box(e.window, title, e.tr("could_not_read"));
        return;
    }
    const std::string text = fill_ui_text(ui_text(e.is_spanish(), "styles_imported"),
                                          {{"count", std::to_string(added)}, {"font", font.empty() ? e.tr("default") : font}});
    kstv_ui_message_box(e.window, title, text.c_str());
    app::default_log().info("load_styles: imported {} styles from '{}' (body font '{}')", added, path, font);
    e.repaint();
}

bool read_docx_paragraphs(const std::string& path, std::vector<std::string>& out) {
    out.clear();
    kstv_doctree* tree = nullptr;
    kstv_error err{};
    if (kstv_ooxml_import_docx_v2(path.c_str(), &tree, nullptr, nullptr, nullptr, &err) != KSTV_OK || tree == nullptr) {
        app::default_log().error("read_docx_paragraphs '{}' failed: {}", path, err.message);
        return false;
    }
    const int32_t count = kstv_doctree_paragraph_count(tree);
    out.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t p = 0; p < count; ++p) out.push_back(paragraph_text(tree, p));
    kstv_doctree_destroy(tree);
    return true;
}

std::string read_docx_text(const std::string& path) {
    constexpr size_t kLimit = 24000;
    kstv_doctree* tree = nullptr;
    if (kstv_ooxml_import_docx_v2(path.c_str(), &tree, nullptr, nullptr, nullptr, nullptr) != KSTV_OK || tree == nullptr)
        return {};
    std::string text;
    const int32_t count = kstv_doctree_paragraph_count(tree);
    for (int32_t p = 0; p < count && text.size() < kLimit; ++p) text += paragraph_text(tree, p) + "\n";
    kstv_doctree_destroy(tree);
    text.resize(kstv::platform::utf8_prefix_length(text, kLimit));
    return text;
}

}  // namespace kestova::writer
