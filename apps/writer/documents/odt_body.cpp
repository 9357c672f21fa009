// The walk of an ODT body into a document tree.
#include "odt_body.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "import_readers.hpp"
#include "kstv_platform/utf8.hpp"

namespace kestova::writer::odt {

namespace {

// Elements nested deeper than this (spans in spans, lists in lists) are not walked one by one:
// their text is gathered flat, so a hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 64;
// Bookmarks beyond this many are not read.
constexpr size_t kMaxBookmarks = 100000;

bool is(pugi::xml_node node, std::string_view name) { return name == node.name(); }

struct Run {
    std::string text;
    TextProps props;
    std::string href;
    int32_t note = -1;
    bool joins(const Run& next) const {
        return note < 0 && next.note < 0 && href == next.href && props.flags() == next.props.flags() &&
               props.size_half_points == next.props.size_half_points && props.color == next.props.color &&
               props.font == next.props.font;
    }
};

// The runs of one paragraph. Text from the file has its white space collapsed (a run of spaces,
// tabs and line ends is one space, none at the paragraph's start or after a line break); spaces,
// tabs and breaks from their elements are kept as they are, a break as a line feed.
class Runs {
public:
    void text(std::string_view raw, const Run& like) {
        std::string piece;
        for (size_t i = 0; i < raw.size();) {
            uint32_t cp = 0;
            i += kstv::platform::decode_utf8(raw, i, &cp);
            if (cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r') {
                if (!after_space_) piece += ' ';
                after_space_ = true;
                continue;
            }
            after_space_ = false;
            append_code_point(piece, cp);
        }
        add(piece, like);
    }
    void literal(std::string_view text, const Run& like) {
        after_space_ = false;
        add(text, like);
    }
    // A line starts after a break as a paragraph does: the file's white space after it is dropped.
    void line_break(const Run& like) {
        add("\n", like);
        after_space_ = true;
    }
    void note(std::string_view citation, const Run& like, int32_t note) {
        Run r = like;
        r.text = citation.empty() ? std::string("*") : std::string(citation);
        r.note = note;
        after_space_ = false;
        runs_.push_back(std::move(r));
    }
    const std::vector<Run>& runs() const { return runs_; }
    // The bytes of text so far, note citations left out (they are marks, not text).
    size_t text_size() const { return text_size_; }
    std::string plain() const {
        std::string out;
        for (const Run& r : runs_) out += r.text;
        return out;
    }

private:
    void add(std::string_view text, const Run& like) {
        if (text.empty()) return;
        if (!runs_.empty() && runs_.back().joins(like)) {
            runs_.back().text += text;
            if (runs_.back().note < 0) text_size_ += text.size();
            return;
        }
        Run r = like;
        r.text = std::string(text);
        r.note = -1;
        runs_.push_back(std::move(r));
        text_size_ += text.size();
    }
    std::vector<Run> runs_;
    size_t text_size_ = 0;  // the bytes of the runs that are not note citations
    bool after_space_ = true;  // a paragraph's leading white space is dropped
};

// The list a paragraph is in: its numbering definition in the tree and its level (0 outermost).
struct ListPlace {
    std::string style;
    int32_t num_id = 0;
    int32_t level = 0;
};

class BodyReader {
public:
    BodyReader(kstv_doctree* tree, const Styles& styles, const PartReader* parts)
        : tree_(tree), styles_(styles), parts_(parts) {}

    void blocks(pugi::xml_node parent, const ListPlace* list, int depth) {
        for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling())
            if (node.type() == pugi::node_element) block(node, list, false, depth);
    }

private:
    void block(pugi::xml_node node, const ListPlace* list, bool labelled, int depth) {
        if (is(node, "text:p") || is(node, "text:h")) {
            paragraph(node, list, labelled);
        } else if (depth >= kMaxDepth) {
            flat_paragraph(node);
        } else if (is(node, "text:list")) {
            read_list(node, list, depth + 1);
        } else if (is(node, "table:table")) {
            table(node, depth + 1);
        } else if (is(node, "text:tracked-changes") || is(node, "text:sequence-decls") ||
                   is(node, "text:variable-decls") || is(node, "text:user-field-decls") || is(node, "office:forms") ||
                   is(node, "table:table-source") || is(node, "text:index-title-template") ||
                   is(node, "text:table-of-content-source") || is(node, "text:alphabetical-index-source")) {
            // declarations and change records: nothing of the text as it reads now
        } else if (std::string_view(node.name()).rfind("draw:", 0) == 0) {
            drawing(node);
            add_pictures();
        } else {
            // sections, index bodies and other containers: their blocks in order
            blocks(node, list, depth + 1);
        }
    }

    // A paragraph or heading, in a list when `list` is given (with its label when `labelled`).
    void paragraph(pugi::xml_node node, const ListPlace* list, bool labelled) {
        const std::string_view style = node.attribute("text:style-name").value();
        int32_t code = 0;
        if (is(node, "text:h")) {
            int32_t level = node.attribute("text:outline-level").as_int(0);
            if (!node.attribute("text:outline-level")) level = styles_.outline_level(style);
            code = 1 + std::clamp(level, 1, 6);
        } else {
            code = styles_.paragraph_code(style);
        }
        // A heading's or title's own look is the editor's style; automatic and span formats still
        // apply on top of it.
        Run base;
        base.props = code == 0 ? styles_.text_props("paragraph", style) : styles_.text_props_below_code(style);
        Runs runs;
        const Runs* outer = top_runs_;
        top_runs_ = &runs;
        inlines(node, base, runs, 0);
        top_runs_ = outer;
        const bool fresh = paragraphs_ < kMaxImportParagraphs;
        const int32_t p = add_paragraph(code, runs.runs());
        add_pictures();
        if (p < 0 || !fresh) return;
        if (const int32_t align = styles_.align(style)) kstv_doctree_set_paragraph_align(tree_, p, align);
        if (list != nullptr && labelled) kstv_doctree_set_paragraph_list(tree_, p, list->num_id, std::min(list->level, 8));
        else if (list != nullptr && list->level > 0) kstv_doctree_set_paragraph_indent(tree_, p, 360 * list->level, 0, 0);
    }

    // An element nested too deeply: its whole text as one plain paragraph.
    void flat_paragraph(pugi::xml_node node) {
        Runs runs;
        flat_text(node, Run{}, runs);
        add_paragraph(0, runs.runs());
    }

    void flat_text(pugi::xml_node top, const Run& like, Runs& out) {
        std::string text;
        for (pugi::xml_node n = top.first_child(); n && n != top;) {
            if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
            if (n.first_child()) {
                n = n.first_child();
                continue;
            }
            while (n != top && !n.next_sibling()) n = n.parent();
            if (n != top) n = n.next_sibling();
        }
        out.text(text, like);
    }

    // The paragraph's runs into the tree; past the paragraph cap they go on in the last one.
    int32_t add_paragraph(int32_t code, const std::vector<Run>& runs) {
        int32_t p = -1;
        if (paragraphs_ < kMaxImportParagraphs) {
            p = kstv_doctree_add_paragraph(tree_, code);
            if (p < 0) return -1;
            ++paragraphs_;
        } else {
            p = static_cast<int32_t>(paragraphs_ - 1);
            kstv_doctree_add_run(tree_, p, " ", 1, 0, nullptr);
        }
        for (const Run& r : runs) {
            if (r.text.size() > INT32_MAX) continue;
            if (kstv_doctree_add_run(tree_, p, r.text.data(), static_cast<int32_t>(r.text.size()), r.props.flags(),
                                     nullptr) != KSTV_OK)
                continue;
            const int32_t index = kstv_doctree_run_count(tree_, p) - 1;
            if (r.props.size_half_points > 0 || !r.props.font.empty())
                kstv_doctree_set_run_font(tree_, p, index, r.props.font.c_str(), r.props.size_half_points);
            if (r.props.color > 0) kstv_doctree_set_run_color(tree_, p, index, static_cast<uint32_t>(r.props.color), 0);
            if (!r.href.empty())
                kstv_doctree_set_run_href(tree_, p, index, r.href.data(), static_cast<int32_t>(std::min<size_t>(r.href.size(), 65536)));
            if (r.note >= 0) kstv_doctree_set_run_note(tree_, p, index, r.note);
        }
        return p;
    }

    // The inline content of a paragraph or span.
    void inlines(pugi::xml_node parent, const Run& like, Runs& out, int depth) {
        for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
            if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
                out.text(n.value(), like);
                continue;
            }
            if (n.type() != pugi::node_element) continue;
            if (is(n, "text:s")) {
                const int64_t wanted = std::max(n.attribute("text:c").as_llong(1), 1ll);
                const int64_t count = std::min(wanted, std::max<int64_t>(kMaxRepeatedSpaces - spaces_, 1));
                spaces_ += count;
                out.literal(std::string(static_cast<size_t>(count), ' '), like);
            } else if (is(n, "text:tab")) {
                out.literal("\t", like);
            } else if (is(n, "text:line-break")) {
                if (line_breaks_ < kMaxImportLineBreaks) {
                    ++line_breaks_;
                    out.line_break(like);
                } else {
                    out.literal(" ", like);
                }
            } else if (is(n, "text:note")) {
                note(n, like, out, depth);
            } else if (is(n, "text:bookmark") || is(n, "text:bookmark-start") || is(n, "text:bookmark-end")) {
                bookmark_mark(n);
            } else if (is(n, "office:annotation") || is(n, "text:soft-page-break") || is(n, "text:change") ||
                       is(n, "text:change-start") || is(n, "text:change-end") || is(n, "text:reference-mark-start") ||
                       is(n, "text:reference-mark-end") || is(n, "text:toc-mark") || is(n, "text:alphabetical-index-mark")) {
                // marks and comments, not text of the paragraph
            } else if (std::string_view(n.name()).rfind("draw:", 0) == 0) {
                drawing(n);
            } else if (depth >= kMaxDepth) {
                flat_text(n, like, out);
            } else if (is(n, "text:span")) {
                Run inner = like;
                inner.props = styles_.text_props("text", n.attribute("text:style-name").value());
                inner.props.fill_from(like.props);
                inlines(n, inner, out, depth + 1);
            } else if (is(n, "text:a")) {
                Run inner = like;
                inner.href = n.attribute("xlink:href").value();
                if (const char* style = n.attribute("text:style-name").value(); *style != '\0') {
                    inner.props = styles_.text_props("text", style);
                    inner.props.fill_from(like.props);
                }
                inlines(n, inner, out, depth + 1);
            } else {
                // fields (dates, page numbers, references), meta and ruby: the text they show
                inlines(n, like, out, depth + 1);
            }
        }
    }

    // Where a mark stands: in a top-level paragraph (or a note of one) at the paragraph's text so
    // far, else (in a table) where the next paragraph begins.
    std::pair<int32_t, int32_t> mark_place() const {
        const size_t last = kMaxImportParagraphs - 1;
        const auto paragraph = static_cast<int32_t>(std::min(paragraphs_, last));
        if (top_runs_ == nullptr || paragraphs_ > last) return {paragraph, 0};
        return {paragraph, static_cast<int32_t>(std::min<size_t>(top_runs_->text_size(), INT32_MAX))};
    }

    // text:bookmark is a place; text:bookmark-start opens a range that the end of the same name
    // closes. An end with no start goes; a start never closed is a place.
    void bookmark_mark(pugi::xml_node n) {
        const std::string name = n.attribute("text:name").value();
        const auto [paragraph, offset] = mark_place();
        const auto open = open_bookmarks_.find(name);
        if (is(n, "text:bookmark-end")) {
            if (open == open_bookmarks_.end()) return;
            bookmarks_[open->second].end_paragraph = paragraph;
            bookmarks_[open->second].end_offset = offset;
            open_bookmarks_.erase(open);
            return;
        }
        if (bookmarks_.size() >= kMaxBookmarks) return;
        if (open != open_bookmarks_.end()) open_bookmarks_.erase(open);  // the earlier start stays a place
        bookmarks_.push_back({name, paragraph, offset, paragraph, offset});
        if (is(n, "text:bookmark-start")) open_bookmarks_.emplace(name, bookmarks_.size() - 1);
    }

public:
    void add_bookmarks() {
        for (const BookmarkPlace& b : bookmarks_) {
            const kstv_doctree_bookmark record{b.name.data(), b.name.size(), b.paragraph, b.offset, b.end_paragraph,
                                               b.end_offset};
            kstv_doctree_add_bookmark(tree_, &record);
        }
    }

private:
    // A footnote or endnote: its citation as the run, its body's paragraphs as the note's text.
    void note(pugi::xml_node n, const Run& like, Runs& out, int depth) {
        Lines body;
        body.line_break = KSTV_LINE_BREAK;
        lines_of(n.child("text:note-body"), body, depth + 1);  // its marks stand at its citation
        const int32_t kind = std::string_view(n.attribute("text:note-class").value()) == "endnote" ? KSTV_NOTE_ENDNOTE
                                                                                                    : KSTV_NOTE_FOOTNOTE;
        const int32_t index = body.text.size() <= INT32_MAX
                                  ? kstv_doctree_add_note(tree_, kind, body.text.data(), static_cast<int32_t>(body.text.size()))
                                  : -1;
        if (index >= 0) out.note(n.child("text:note-citation").text().get(), like, index);
    }

    // The paragraphs under an element as lines of text, for a cell or a note, and whether every
    // run had the same flags.
    struct Lines {
        std::string text;
        bool started = false, have_flags = false, mixed = false, nested_table = false;
        kstv_run_flags flags = 0;
        char line_break = '\n';  // what a line break inside a paragraph stands as
    };
    void lines(pugi::xml_node parent, Lines& out, int depth) {
        const Runs* outer = top_runs_;
        top_runs_ = nullptr;  // marks in cells and notes stand before the next paragraph
        lines_of(parent, out, depth);
        top_runs_ = outer;
    }
    void lines_of(pugi::xml_node parent, Lines& out, int depth) {
        for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element) continue;
            if (is(n, "text:p") || is(n, "text:h")) {
                Run base;
                base.props = styles_.text_props("paragraph", n.attribute("text:style-name").value());
                Runs runs;
                const size_t pictures = pending_.size();
                if (depth >= kMaxDepth) flat_text(n, base, runs);
                else inlines(n, base, runs, depth + 1);
                // pictures inside cells and notes are not kept
                if (pending_.size() > pictures) {
                    kstv_doctree_note_unkept(tree_, KSTV_UNKEPT_DRAWINGS, static_cast<int32_t>(pending_.size() - pictures));
                    pending_.resize(pictures);
                }
                if (out.started) out.text += '\n';
                out.started = true;
                for (const Run& r : runs.runs()) {
                    const size_t from = out.text.size();
                    out.text += r.text;
                    if (out.line_break != '\n')
                        std::replace(out.text.begin() + static_cast<std::ptrdiff_t>(from), out.text.end(), '\n', out.line_break);
                    if (r.text.empty()) continue;
                    if (!out.have_flags) out.flags = r.props.flags();
                    else if (out.flags != r.props.flags()) out.mixed = true;
                    out.have_flags = true;
                }
            } else if (std::string_view(n.name()).rfind("draw:", 0) == 0) {
                kstv_doctree_note_unkept(tree_, KSTV_UNKEPT_DRAWINGS, 1);
            } else if (depth >= kMaxDepth) {
                Runs runs;
                flat_text(n, Run{}, runs);
                if (out.started) out.text += '\n';
                out.started = true;
                out.text += runs.plain();
            } else {
                if (is(n, "table:table")) out.nested_table = true;
                lines(n, out, depth + 1);
            }
        }
    }

    void read_list(pugi::xml_node node, const ListPlace* outer, int depth) {
        ListPlace place;
        place.style = node.attribute("text:style-name").value();
        if (place.style.empty() && outer != nullptr) place.style = outer->style;
        // A list without a style of its own may take one from its first paragraph's style.
        if (place.style.empty()) {
            const pugi::xml_node first = node.child("text:list-item").first_child();
            place.style = styles_.list_style(first.attribute("text:style-name").value());
        }
        place.level = outer != nullptr ? outer->level + 1 : 0;
        if (outer != nullptr && place.style == outer->style) {
            place.num_id = outer->num_id;
        } else {
            const bool continues = std::string_view(node.attribute("text:continue-numbering").value()) == "true" ||
                                   node.attribute("text:continue-list");
            const auto last = last_num_id_.find(place.style);
            place.num_id = continues && last != last_num_id_.end() ? last->second : new_list(place.style);
            last_num_id_[place.style] = place.num_id;
        }
        for (pugi::xml_node item = node.first_child(); item; item = item.next_sibling()) {
            const bool header = is(item, "text:list-header");
            if (!header && !is(item, "text:list-item")) continue;
            bool first = !header;
            for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element) continue;
                if (is(c, "text:list")) {
                    if (depth < kMaxDepth) read_list(c, &place, depth + 1);
                    else flat_paragraph(c);
                    first = false;
                    continue;
                }
                const bool labelled = first && (is(c, "text:p") || is(c, "text:h"));
                block(c, &place, labelled, depth + 1);
                if (is(c, "text:p") || is(c, "text:h")) first = false;
            }
        }
    }

    // A numbering definition of its own for one list, with the levels of its list style.
    int32_t new_list(const std::string& style) {
        const int32_t id = next_num_id_++;
        const ListStyle* levels = styles_.list(style);
        for (int32_t l = 0; l < 9; ++l) {
            ListLevelStyle level;
            if (levels != nullptr && (*levels)[static_cast<size_t>(l)].defined) level = (*levels)[static_cast<size_t>(l)];
            else {
                level.text = "\xE2\x80\xA2";
                level.indent_left = 720 * (l + 1);
                level.hanging = 360;
            }
            kstv_doctree_list_level record{};
            record.num_id = id;
            record.level = l;
            record.format = level.format;
            record.start = level.start;
            record.text = level.text.data();
            record.text_len = level.text.size();
            record.font = "";
            record.indent_left = level.indent_left;
            record.hanging = level.hanging;
            kstv_doctree_add_list_level(tree_, &record);
        }
        return id;
    }

    // A frame holding a picture of the package waits to follow its paragraph; any other drawing
    // (shapes, text boxes, pictures by link) is counted as not kept.
    void drawing(pugi::xml_node node) {
        const pugi::xml_node image = node.child("draw:image");
        std::string href = image.attribute("xlink:href").value();
        if (href.rfind("./", 0) == 0) href.erase(0, 2);
        const bool inside = !href.empty() && href.find(':') == std::string::npos && href[0] != '/' &&
                            href.find("..") == std::string::npos;
        if (!is(node, "draw:frame") || !inside || parts_ == nullptr) {
            kstv_doctree_note_unkept(tree_, KSTV_UNKEPT_DRAWINGS, 1);
            return;
        }
        Picture picture;
        picture.name = href;
        picture.width = length_twips(node.attribute("svg:width").value()) / 15;
        picture.height = length_twips(node.attribute("svg:height").value()) / 15;
        pending_.push_back(std::move(picture));
    }

    void add_pictures() {
        for (const Picture& picture : pending_) {
            std::string bytes;
            const bool read = pictures_ < kMaxPictures && (*parts_)(picture.name, bytes) && !bytes.empty() &&
                              picture_bytes_ + static_cast<int64_t>(bytes.size()) <= kMaxPictureBytes &&
                              bytes.size() <= INT32_MAX;
            if (!read) {
                kstv_doctree_note_unkept(tree_, KSTV_UNKEPT_DRAWINGS, 1);
                continue;
            }
            if (paragraphs_ == 0) add_paragraph(0, {});
            ++pictures_;
            picture_bytes_ += static_cast<int64_t>(bytes.size());
            kstv_doctree_add_image(tree_, bytes.data(), static_cast<int32_t>(bytes.size()), picture.width, picture.height);
        }
        pending_.clear();
    }

    // One cell as placed on the grid.
    struct Placed {
        pugi::xml_node cell;
        int32_t col = 0, col_span = 1, row_span = 1;
    };

    // The rows of a table, header rows and row groups opened, each repeated row as often as it
    // says (within the cell cap).
    void collect_rows(pugi::xml_node parent, std::vector<pugi::xml_node>& rows, int32_t* header_rows, int depth) {
        for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
            if (is(n, "table:table-row")) {
                int64_t repeat = std::clamp<int64_t>(n.attribute("table:number-rows-repeated").as_llong(1), 1, kMaxTableCells);
                // Empty rows repeated at the end of a table (a spreadsheet's unused rows) are one row.
                if (repeat > 1 && !n.next_sibling("table:table-row") && empty_row(n)) repeat = 1;
                for (int64_t k = 0; k < repeat && static_cast<int64_t>(rows.size()) < kMaxTableCells; ++k) rows.push_back(n);
            } else if (depth < 8 && (is(n, "table:table-header-rows") || is(n, "table:table-rows") ||
                                     is(n, "table:table-row-group"))) {
                const size_t before = rows.size();
                collect_rows(n, rows, nullptr, depth + 1);
                if (header_rows != nullptr && is(n, "table:table-header-rows") && before == 0)
                    *header_rows = static_cast<int32_t>(std::min<size_t>(rows.size(), 1000));
            }
        }
    }

    static bool empty_row(pugi::xml_node row) {
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling())
            if (c.first_child()) return false;
        return true;
    }

    void collect_columns(pugi::xml_node parent, std::vector<int32_t>& widths, int depth) {
        for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
            if (is(n, "table:table-column")) {
                const Style* s = styles_.find("table-column", n.attribute("table:style-name").value());
                const int64_t repeat = std::clamp<int64_t>(n.attribute("table:number-columns-repeated").as_llong(1), 1,
                                                           kMaxTableCols);
                for (int64_t k = 0; k < repeat && widths.size() < static_cast<size_t>(kMaxTableCols); ++k)
                    widths.push_back(s != nullptr ? s->width : 0);
            } else if (depth < 8 && (is(n, "table:table-columns") || is(n, "table:table-header-columns") ||
                                     is(n, "table:table-column-group"))) {
                collect_columns(n, widths, depth + 1);
            }
        }
    }

    // The row's cells on the grid (when `out` is given) and the places the row takes. Empty cells
    // repeated at the end of a row (a spreadsheet's unused columns) take one place.
    int64_t place_row(pugi::xml_node row, std::vector<Placed>* out) {
        int64_t col = 0, width = 0;
        for (pugi::xml_node c = row.first_child(); c && col < kMaxTableCols; c = c.next_sibling()) {
            const bool covered = is(c, "table:covered-table-cell");
            if (!covered && !is(c, "table:table-cell")) continue;
            int64_t repeat = std::clamp<int64_t>(c.attribute("table:number-columns-repeated").as_llong(1), 1, kMaxTableCols);
            if (repeat > 1 && !c.first_child() && !c.next_sibling("table:table-cell") && !c.next_sibling("table:covered-table-cell"))
                repeat = 1;
            const int64_t span =
                covered ? 1 : std::clamp<int64_t>(c.attribute("table:number-columns-spanned").as_llong(1), 1, kMaxTableCols);
            for (int64_t k = 0; k < repeat && col < kMaxTableCols; ++k, ++col) {
                width = std::max(width, std::min<int64_t>(col + span, kMaxTableCols));
                if (covered || out == nullptr) continue;
                Placed p;
                p.cell = c;
                p.col = static_cast<int32_t>(col);
                p.col_span = static_cast<int32_t>(span);
                p.row_span = static_cast<int32_t>(
                    std::clamp<int64_t>(c.attribute("table:number-rows-spanned").as_llong(1), 1, kMaxTableCells));
                out->push_back(p);
            }
        }
        return std::max(width, col);
    }

    void table(pugi::xml_node node, int depth) {
        std::vector<int32_t> widths;
        collect_columns(node, widths, 0);
        std::vector<pugi::xml_node> rows;
        int32_t header_rows = 0;
        collect_rows(node, rows, &header_rows, 0);
        // The grid's width first (rows only counted), then each row's cells placed, covered cells
        // taking their places; a row repeated shares one placement.
        int64_t cols = static_cast<int64_t>(widths.size());
        for (size_t r = 0; r < rows.size(); ++r)
            if (r == 0 || rows[r] != rows[r - 1]) cols = std::max(cols, place_row(rows[r], nullptr));
        if (rows.empty() || cols == 0) return;
        const auto n_cols = static_cast<int32_t>(std::min<int64_t>(cols, kMaxTableCols));
        const auto n_rows = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(rows.size()), kMaxTableCells / n_cols));
        std::vector<std::vector<Placed>> layouts;
        std::vector<size_t> layout_of(static_cast<size_t>(n_rows), 0);
        for (int32_t r = 0; r < n_rows; ++r) {
            if (r == 0 || rows[static_cast<size_t>(r)] != rows[static_cast<size_t>(r) - 1]) {
                layouts.emplace_back();
                place_row(rows[static_cast<size_t>(r)], &layouts.back());
            }
            layout_of[static_cast<size_t>(r)] = layouts.size() - 1;
        }
        // A table is drawn after a paragraph: one that opens the document gets an empty one.
        if (paragraphs_ == 0) add_paragraph(0, {});
        const int32_t t = kstv_doctree_add_table(tree_, n_rows, n_cols);
        if (t < 0) return;
        widths.resize(static_cast<size_t>(n_cols), 0);
        if (std::all_of(widths.begin(), widths.end(), [](int32_t w) { return w > 0; }))
            kstv_doctree_set_table_grid(tree_, t, widths.data(), n_cols);

        bool borders = false;
        // Places a block already takes; a cell there (a file without its covered cells) or a
        // block running into one is cut back, so every place is set once.
        std::vector<uint8_t> taken(static_cast<size_t>(n_rows) * static_cast<size_t>(n_cols), 0);
        const auto at = [&](int32_t r, int32_t c) -> uint8_t& {
            return taken[static_cast<size_t>(r) * static_cast<size_t>(n_cols) + static_cast<size_t>(c)];
        };
        for (int32_t r = 0; r < n_rows; ++r) {
            for (const Placed& p : layouts[layout_of[static_cast<size_t>(r)]]) {
                if (p.col >= n_cols || at(r, p.col) != 0) continue;
                int32_t cs = 1, rs = 1;
                while (cs < std::min(p.col_span, n_cols - p.col) && at(r, p.col + cs) == 0) ++cs;
                const auto row_free = [&](int32_t row) {
                    for (int32_t c = p.col; c < p.col + cs; ++c)
                        if (at(row, c) != 0) return false;
                    return true;
                };
                while (rs < std::min(p.row_span, n_rows - r) && row_free(r + rs)) ++rs;
                for (int32_t dr = 0; dr < rs; ++dr)
                    for (int32_t dc = 0; dc < cs; ++dc) at(r + dr, p.col + dc) = 1;
                const Style* style = styles_.find("table-cell", p.cell.attribute("table:style-name").value());
                borders = borders || (style != nullptr && style->border);
                if (cs > 1 || rs > 1 || (style != nullptr && style->fill != 0)) {
                    const kstv_doctree_cell first{cs, rs, style != nullptr ? style->fill : 0};
                    kstv_doctree_set_table_cell(tree_, t, r, p.col, &first);
                    for (int32_t dr = 0; dr < rs; ++dr)
                        for (int32_t dc = dr == 0 ? 1 : 0; dc < cs; ++dc) {
                            const kstv_doctree_cell inside{dc == 0 ? cs : 0, dr == 0 ? 1 : 0, 0};
                            kstv_doctree_set_table_cell(tree_, t, r + dr, p.col + dc, &inside);
                        }
                }
                Lines cell;
                lines(p.cell, cell, depth);
                if (cell.mixed) kstv_doctree_note_unkept(tree_, KSTV_UNKEPT_CELL_FORMATS, 1);
                if (cell.nested_table) kstv_doctree_note_unkept(tree_, KSTV_UNKEPT_NESTED_TABLES, 1);
                if (!cell.text.empty() && cell.text.size() <= INT32_MAX)
                    kstv_doctree_table_set_cell_text(tree_, t, r, p.col, cell.text.data(),
                                                     static_cast<int32_t>(cell.text.size()), cell.mixed ? 0 : cell.flags,
                                                     nullptr);
            }
        }
        kstv_doctree_table_info info{};
        info.borders = borders ? 1 : 0;
        info.header_rows = std::min(header_rows, n_rows);
        if (const Style* s = styles_.find("table", node.attribute("table:style-name").value())) info.width = s->width;
        kstv_doctree_set_table_props(tree_, t, &info);
    }

    struct Picture {
        std::string name;
        int32_t width = 0, height = 0;  // pixels at 96 per inch; 0 not given
    };

    kstv_doctree* tree_;
    const Styles& styles_;
    const PartReader* parts_;
    std::vector<Picture> pending_;
    int32_t pictures_ = 0;
    int64_t picture_bytes_ = 0;
    size_t paragraphs_ = 0;
    int64_t spaces_ = 0;
    size_t line_breaks_ = 0;
    struct BookmarkPlace {
        std::string name;
        int32_t paragraph, offset, end_paragraph, end_offset;
    };
    std::vector<BookmarkPlace> bookmarks_;
    std::map<std::string, size_t, std::less<>> open_bookmarks_;
    const Runs* top_runs_ = nullptr;  // the top-level paragraph being read
    int32_t next_num_id_ = 1;
    std::map<std::string, int32_t, std::less<>> last_num_id_;
};

}  // namespace

void read_body(kstv_doctree* tree, const Styles& styles, pugi::xml_node text, const PartReader* parts) {
    BodyReader reader(tree, styles, parts);
    reader.blocks(text, nullptr, 0);
    reader.add_bookmarks();
}

}  // namespace kestova::writer::odt
