/*
 * Turns a document tree into the XML of word/document.xml and of its relationships.
 * build_document_xml walks the tree's blocks in order and appends paragraphs, tables and pictures
 * to one growing string, while a context carries the settings, the numbering plan, the sections
 * already written and the counters for relationship and revision numbers. Pictures and links take
 * their relationship numbers as they are met, the document-level parts after the last block.
 * build_document_rels must therefore run afterwards, with the same settings and the returned body.
 * Header and footer stories have to be in the settings before the body is built, because section
 * properties name their relationship ids.
 */
#include "docx_body_writer.hpp"

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "docx_fixed_parts.hpp"
#include "docx_media_type.hpp"
#include "docx_namespaces.hpp"
#include "docx_numbering_part.hpp"
#include "docx_reader_parts.hpp"
#include "docx_style_reader.hpp"
#include "kstv_platform/utf8.hpp"
#include "part_writer.hpp"
#include "xml_print.hpp"

namespace kestova::ooxml::docx {

namespace {

// An inch holds 914400 EMU, so at 96 pixels to the inch one pixel is 914400 / 96 = 9525. The
// 64-bit type keeps the product from overflowing: 300000 pixels already give 2857500000.
constexpr int64_t kEmuPerPixel = 9525;

// The body and the relationships part both form the ids of pictures and links here, so number 7 is
// rId7 in the two places and the reference resolves.
std::string rel_id(int32_t n) { return "rId" + std::to_string(n); }

// Reads a text of the tree through its size-then-copy convention.
template <class Read>
std::string read_tree_text(Read&& read) {
    // The first call passes no buffer and learns the length, the second fills a string of that
    // size. A failed read and an empty text both come back as an empty string, so callers cannot
    // tell them apart.
    size_t length = 0;
    if (read(nullptr, &length) != KSTV_OK || length == 0) return {};
    std::string text(length, '\0');
    // The length goes in as the room there is and comes back as the bytes read; if it differs from
    // the first answer, the whole text is dropped rather than returned half filled.
    size_t got = length;
    if (read(text.data(), &got) != KSTV_OK || got != length) return {};
    return text;
}

// std::string must not be built from a null pointer, so a missing text becomes an empty one.
std::string run_text_of(const char* text, size_t len) { return text != nullptr ? std::string(text, len) : std::string(); }

// The array may be shorter than the tree's paragraphs. A paragraph past its end, like a missing
// array, has kind 0, which written_list takes as no list.
int32_t list_kind_of(const DocxWriteSettings& settings, int32_t paragraph) {
    if (settings.list_kinds == nullptr || settings.list_kind_count <= 0) return 0;
    if (paragraph < 0 || paragraph >= settings.list_kind_count) return 0;
    return settings.list_kinds[paragraph];
}

// The value is appended as it stands. Numbers and fixed words need no escaping, but free text has
// to be escaped by the caller first, as write_paragraph does with a style id.
void attribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

// Taking 64 bits lets a caller negate a 32-bit value without overflow, as the hanging indent does.
void attribute(std::string& out, std::string_view name, int64_t value) { attribute(out, name, std::to_string(value)); }

// One run of a paragraph as the body writer needs it.
struct RunData {
    // read_run fills this once per run, and RunWriter may then write it in several pieces, passing
    // the text of the piece separately.
    std::string text;
    kstv_run_flags flags = 0;
    // 0 stands for no colour, so black needs a non-zero top byte: 0xFF000000 is written as 000000.
    uint32_t colour = 0, highlight = 0;
    std::string font;
    // Goes unchanged into w:sz, which counts half-points, so 24 is 12 points. Zero or less writes
    // no size.
    int32_t size = 0;
    // A target starting with '#' names a bookmark of this document; any other non-empty one
    // becomes an external relationship.
    std::string href;
    kstv_doctree_revision revision{};
    std::string author, date;
    // An index into the settings' note_ids and note_endnote; negative for a run that is no note
    // reference.
    int32_t note = -1;
};

// Each property is asked for by its own call, and one that fails falls back to its neutral value
// (no colour, size 0, no revision) without spoiling the others. The result is usable even for a
// run that can be read only in part.
RunData read_run(const kstv_doctree* tree, int32_t paragraph, int32_t run) {
    RunData r;
    r.text = read_tree_text([&](void* buffer, size_t* length) {
        return kstv_doctree_run_text(tree, paragraph, run, buffer, length, &r.flags, nullptr);
    });
    if (kstv_doctree_run_color(tree, paragraph, run, &r.colour, &r.highlight) != KSTV_OK) r.colour = r.highlight = 0;
    if (kstv_doctree_run_font(tree, paragraph, run, nullptr, nullptr, &r.size, nullptr) != KSTV_OK) r.size = 0;
    r.font = read_tree_text([&](void* buffer, size_t* length) {
        return kstv_doctree_run_font(tree, paragraph, run, buffer, length, nullptr, nullptr);
    });
    r.href = read_tree_text([&](void* buffer, size_t* length) {
        return kstv_doctree_run_href(tree, paragraph, run, buffer, length, nullptr);
    });
    // Author and date are a pointer and a length each, so they are turned into strings here;
    // RunWriter later compares them from run to run.
    if (kstv_doctree_run_revision(tree, paragraph, run, &r.revision) == KSTV_OK) {
        r.author = run_text_of(r.revision.author, r.revision.author_len);
        r.date = run_text_of(r.revision.date, r.revision.date_len);
    } else {
        r.revision = {};
    }
    r.note = kstv_doctree_run_note(tree, paragraph, run);
    return r;
}

// The elements follow the order the WordprocessingML schema sets for the children of w:rPr. A new
// property belongs at its schema place, not at the end.
void write_run_props(std::string& out, const RunData& r) {
    const bool vert = (r.flags & (KSTV_RUN_SUPERSCRIPT | KSTV_RUN_SUBSCRIPT)) != 0;
    // The flags that have an element below. A flag added there must be added here too, or a run
    // with nothing but that flag would leave at the test that follows and lose it.
    constexpr kstv_run_flags kWritten = KSTV_RUN_BOLD | KSTV_RUN_ITALIC | KSTV_RUN_UNDERLINE | KSTV_RUN_STRIKETHROUGH |
                                        KSTV_RUN_DOUBLE_UNDERLINE | KSTV_RUN_SMALL_CAPS | KSTV_RUN_SHADOW;
    if ((r.flags & kWritten) == 0 && !vert && r.colour == 0 && r.highlight == 0 && r.font.empty() && r.size <= 0) return;
    out += "<w:rPr>";
    if (!r.font.empty()) {
        out += "<w:rFonts w:ascii=\"";
        append_xml_escaped(out, r.font);
        out += "\" w:hAnsi=\"";
        append_xml_escaped(out, r.font);
        out += "\"/>";
    }
    if (r.flags & KSTV_RUN_BOLD) out += "<w:b/>";
    if (r.flags & KSTV_RUN_ITALIC) out += "<w:i/>";
    if (r.flags & KSTV_RUN_SMALL_CAPS) out += "<w:smallCaps/>";
    if (r.flags & KSTV_RUN_STRIKETHROUGH) out += "<w:strike/>";
    if (r.flags & KSTV_RUN_SHADOW) out += "<w:shadow/>";
    if (r.colour != 0) {
        out += "<w:color";
        attribute(out, "w:val", hex_colour(r.colour));
        out += "/>";
    }
    if (r.size > 0) {
        out += "<w:sz";
        attribute(out, "w:val", r.size);
        out += "/><w:szCs";
        attribute(out, "w:val", r.size);
        out += "/>";
    }
    if (r.highlight != 0) {
        out += "<w:highlight";
        attribute(out, "w:val", nearest_highlight_name(r.highlight));
        out += "/>";
    }
    // A run has one w:u and one w:vertAlign, so where both flags are set, double underline goes
    // before single and superscript before subscript.
    if (r.flags & KSTV_RUN_DOUBLE_UNDERLINE) out += "<w:u w:val=\"double\"/>";
    else if (r.flags & KSTV_RUN_UNDERLINE) out += "<w:u w:val=\"single\"/>";
    if (r.flags & KSTV_RUN_SUPERSCRIPT) out += "<w:vertAlign w:val=\"superscript\"/>";
    else if (r.flags & KSTV_RUN_SUBSCRIPT) out += "<w:vertAlign w:val=\"subscript\"/>";
    out += "</w:rPr>";
}

// A piece of a run (the whole run unless a comment mark falls inside it), written as w:r.
void write_run_piece(std::string& out, const RunData& r, std::string_view text, const DocxWriteSettings& settings) {
    if (r.note >= 0) {
        // A note reference stands for its mark: the text is not written.
        const auto note = static_cast<size_t>(r.note);
        // An index outside note_ids counts as id 0. With three ids, a run for note 5 is left out
        // altogether, so the document holds no reference to a note without an id.
        const int32_t id = note < settings.note_ids.size() ? settings.note_ids[note] : 0;
        if (id <= 0) return;
        out += "<w:r>";
        // A copy, so that the reference keeps the run's font, size and colour but stands raised
        // whatever the run's own flags say.
        RunData mark = r;
        mark.flags = (mark.flags | KSTV_RUN_SUPERSCRIPT) & ~KSTV_RUN_SUBSCRIPT;
        write_run_props(out, mark);
        // The endnote flags may be shorter than the ids; a note past their end is taken as a
        // footnote.
        out += note < settings.note_endnote.size() && settings.note_endnote[note] ? "<w:endnoteReference"
                                                                                  : "<w:footnoteReference";
        attribute(out, "w:id", id);
        out += "/></w:r>";
        return;
    }
    if (text.empty()) return;
    out += "<w:r>";
    write_run_props(out, r);
    // Inside w:del the text has to be w:delText instead of w:t. RunWriter opens that w:del from
    // the same revision kind, so element and text agree.
    if (r.revision.kind == KSTV_REVISION_DELETED) append_deleted_text(out, text);
    else append_run_text(out, text);
    out += "</w:r>";
}

// A comment or bookmark mark at a byte offset of the paragraph: a range start, a range end (a
// comment's followed by its reference run) or a lone reference.
struct Mark {
    // Negative stands for the paragraph's end until ParagraphMarks::of fits it to the real length.
    int32_t offset = 0;
    int32_t order = 0;  // starts before ends at the same offset
    // The comment's index in the tree, or for a bookmark its index plus the number of comments. A
    // start and its end share the id, which is how readers pair them.
    int32_t id = 0;
    bool start = true;
    bool bookmark = false;
    std::string name;  // a bookmark's start
    int32_t not_before = kNoFloor;  // a bookmark's end: its start's offset in the same paragraph
    // A value of its own is needed because -1 is a real floor: it says that the bookmark starts at
    // the paragraph's end.
    static constexpr int32_t kNoFloor = INT32_MIN;
};

// A range's two ends in the paragraphs there are: the start inside them, the end not before it.
struct MarkRange {
    int32_t start_para = 0, start = 0, end_para = 0, end = -1;  // -1: the end of its paragraph
};

// Places past the last paragraph move to that paragraph's end. With 3 paragraphs, a range from
// paragraph 5 to paragraph 7 gets 2 for both paragraphs and -1 for both offsets, an empty range at
// the very end.
MarkRange clamp_range(int32_t paragraph, int32_t offset, int32_t end_paragraph, int32_t end_offset, int32_t paragraphs) {
    MarkRange r;
    // With no paragraphs this is 0, not -1, because std::clamp needs a lower bound that is not
    // above the upper one.
    const int32_t last = std::max(paragraphs - 1, 0);
    r.start_para = std::clamp(paragraph, 0, last);
    r.start = paragraph > last ? -1 : std::max(offset, 0);
    r.end_para = std::clamp(end_paragraph, r.start_para, last);
    r.end = end_paragraph > last ? -1 : end_offset;
    // Offsets can be compared here only when both are known. If the start is -1, its real place
    // depends on the paragraph's length, and the not_before floor of the end mark settles it
    // later.
    if (r.end_para == r.start_para && r.end >= 0 && r.start >= 0 && r.end < r.start) r.end = r.start;
    return r;
}

// The comment and bookmark marks of every paragraph, gathered in one pass over the records; their
// offsets (-1: the paragraph's end) are fitted to the paragraph's text when it is written.
class ParagraphMarks {
public:
    // One list per paragraph, so that writing a paragraph looks at its own marks and does not scan
    // all comments and bookmarks again. A negative count from the tree is taken as none.
    explicit ParagraphMarks(const kstv_doctree* tree) : marks_(static_cast<size_t>(std::max(kstv_doctree_paragraph_count(tree), 0))) {
        const int32_t paragraphs = static_cast<int32_t>(marks_.size());
        const int32_t comments = kstv_doctree_comment_count(tree);
        for (int32_t i = 0; i < comments; ++i) {
            kstv_doctree_comment c{};
            // An unreadable comment is passed over, but the others keep their index as id, so the
            // numbers do not shift.
            if (kstv_doctree_comment_at(tree, i, &c) != KSTV_OK) continue;
            // A comment without a starting paragraph is placed in the first one, and an end in an
            // earlier paragraph than the start is moved to the start's paragraph.
            const int32_t start_para = c.paragraph < 0 ? 0 : c.paragraph;
            const int32_t end_para = c.end_paragraph < start_para ? start_para : c.end_paragraph;
            add(start_para, {std::max(c.offset, 0), 0, i, true, false, {}, Mark::kNoFloor});
            add(end_para, {c.end_offset, 1, i, false, false, {}, Mark::kNoFloor});
        }
        // Bookmark ids follow the comments', so that no two marks share one.
        const int32_t bookmarks = kstv_doctree_bookmark_count(tree);
        for (int32_t i = 0; i < bookmarks && paragraphs > 0; ++i) {
            kstv_doctree_bookmark b{};
            if (kstv_doctree_bookmark_at(tree, i, &b) != KSTV_OK) continue;
            const MarkRange r = clamp_range(b.paragraph, b.offset, b.end_paragraph, b.end_offset, paragraphs);
            add(r.start_para, {r.start, 0, comments + i, true, true,
                               b.name != nullptr ? std::string(b.name, b.name_len) : std::string(), Mark::kNoFloor});
            // An end in its start's paragraph stands no earlier than the start.
            add(r.end_para, {r.end, 1, comments + i, false, true, {}, r.end_para == r.start_para ? r.start : Mark::kNoFloor});
        }
    }

    // The paragraph's marks in order, at offsets within its `length` bytes.
    std::vector<Mark> of(int32_t paragraph, int32_t length) const {
        // Works on a copy, because the stored offsets may still be -1 and are resolved against the
        // length the caller gives. That length must count the bytes as RunWriter does, without
        // deleted text.
        if (paragraph < 0 || static_cast<size_t>(paragraph) >= marks_.size()) return {};
        std::vector<Mark> marks = marks_[static_cast<size_t>(paragraph)];
        // With a length of 10, offset 3 stays 3, while 25 and -1 both become 10.
        const auto at = [&](int32_t offset) { return offset < 0 ? length : std::min(offset, length); };
        for (Mark& m : marks) {
            m.offset = at(m.offset);
            // The floor goes through the same fitting as the offset. A bookmark that starts at -1
            // and ends at 4 in a paragraph of 10 bytes gets 10 for both and stays in order.
            if (m.not_before != Mark::kNoFloor) m.offset = std::max(m.offset, at(m.not_before));
        }
        // RunWriter consumes the marks from front to back, so they have to ascend. At one offset
        // starts come before ends, which keeps an empty range the right way round, and the stable
        // sort leaves equal marks in the order they were gathered.
        std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) {
            return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
        });
        return marks;
    }

private:
    void add(int32_t paragraph, Mark mark) {
        if (paragraph >= 0 && static_cast<size_t>(paragraph) < marks_.size()) marks_[static_cast<size_t>(paragraph)].push_back(std::move(mark));
    }
    std::vector<std::vector<Mark>> marks_;
};

// These elements stand between runs, not inside one. RunWriter closes an open link or tracked
// change before it calls this, so they become direct children of the paragraph.
void write_mark(std::string& out, const Mark& m) {
    if (m.bookmark) {
        out += m.start ? "<w:bookmarkStart" : "<w:bookmarkEnd";
        attribute(out, "w:id", m.id);
        if (m.start) {
            out += " w:name=\"";
            append_xml_escaped(out, m.name);
            out += '"';
        }
        out += "/>";
        return;
    }
    if (m.start) {
        out += "<w:commentRangeStart";
        attribute(out, "w:id", m.id);
        out += "/>";
        return;
    }
    out += "<w:commentRangeEnd";
    attribute(out, "w:id", m.id);
    out += "/><w:r><w:commentReference";
    attribute(out, "w:id", m.id);
    out += "/></w:r>";
}

// The runs of a paragraph: comment and bookmark marks in their places, runs of one link target in one
// w:hyperlink, runs of one tracked change in one w:ins or w:del, revision ids counted by the body.
class RunWriter {
public:
    // Relationship and revision counters and the link list are references into the body's context,
    // so the numbering runs on from paragraph to paragraph although each paragraph gets a writer
    // of its own.
    RunWriter(std::string& out, const DocxWriteSettings& settings, int32_t& next_rel, std::vector<WrittenLink>& links,
              int32_t& next_revision)
        : out_(out), settings_(settings), next_rel_(next_rel), links_(links), next_revision_(next_revision) {}

    // Offsets count the bytes of text that is not deleted. For runs "Hello" and "World" with marks
    // at 3 and 7, the output is "Hel", mark, "lo", "Wo", mark, "rld": the first run is cut at 3,
    // the second at 7 - 5 = 2. The marks must be sorted and fitted, as ParagraphMarks::of returns
    // them.
    void write(const std::vector<RunData>& runs, const std::vector<Mark>& marks) {
        size_t next_mark = 0;
        int32_t at = 0;
        const auto marks_until = [&](int32_t offset) {
            while (next_mark < marks.size() && marks[next_mark].offset <= offset) {
                // A mark inside a link or a tracked change splits it. The next piece opens it
                // again, a link with an external target under a new relationship number and a
                // change under a new revision id.
                close_all();
                write_mark(out_, marks[next_mark++]);
            }
        };
        for (const RunData& r : runs) {
            const bool deleted = r.revision.kind == KSTV_REVISION_DELETED;
            // A deleted run takes no room in the offsets, just as write_paragraph leaves it out of
            // the length. If the two counted differently, later marks would land in the wrong
            // place.
            const auto length = static_cast<int32_t>(deleted ? 0 : r.text.size());
            size_t from = 0;
            // Marks inside the run cut it.
            while (!deleted && next_mark < marks.size() && marks[next_mark].offset < at + length) {
                const auto cut = static_cast<size_t>(std::max(marks[next_mark].offset - at, 0));
                if (cut > from) piece(r, std::string_view(r.text).substr(from, cut - from));
                from = std::max(from, cut);
                // The position passed is at or beyond the offset of the mark that made the cut, so
                // at least that mark is written and the loop moves on.
                marks_until(at + static_cast<int32_t>(from));
            }
            // Needed for deleted and empty runs, which the loop above does not cut: marks standing
            // at their position come before them.
            marks_until(at);
            piece(r, std::string_view(r.text).substr(from));
            at += length;
        }
        // What is left stands at the end of the paragraph, or belongs to one without runs. It
        // comes after the last link and change are closed.
        close_all();
        while (next_mark < marks.size()) write_mark(out_, marks[next_mark++]);
    }

private:
    // Opens and closes the wrappers around one piece. A link is the outer element and a tracked
    // change the inner one, so a new change can begin inside an open link, but a new link first
    // has to close the change.
    void piece(const RunData& r, std::string_view text) {
        // A note reference is written from its id, not its text, so it goes on even when the text
        // is empty.
        if (text.empty() && r.note < 0) return;
        // link_ is empty while no link is open, so moving from linked to plain text also comes
        // through here and closes the link without opening another.
        if (r.href != link_) {
            close_all();
            if (!r.href.empty() && r.href.front() == '#') {
                // A link inside the document names its bookmark.
                out_ += "<w:hyperlink w:anchor=\"";
                append_xml_escaped(out_, std::string_view(r.href).substr(1));
                out_ += "\">";
                link_ = r.href;
            } else if (!r.href.empty()) {
                // Each opening takes a fresh number, even for a target met before; the list built
                // here is what build_document_rels turns into relationships.
                const int32_t rel = next_rel_++;
                links_.push_back({rel, r.href});
                out_ += "<w:hyperlink";
                attribute(out_, "r:id", rel_id(rel));
                out_ += '>';
                link_ = r.href;
            }
        }
        // Neighbouring runs share one element only if kind, author and date all agree. The
        // comparison uses the run's own author, so an empty name matches an empty name although a
        // fallback is written for it.
        const bool same_change = r.revision.kind == change_ && r.author == author_ && r.date == date_;
        if (!same_change) {
            close_change();
            if (r.revision.kind != KSTV_REVISION_NONE) {
                out_ += r.revision.kind == KSTV_REVISION_DELETED ? "<w:del" : "<w:ins";
                attribute(out_, "w:id", next_revision_++);
                out_ += " w:author=\"";
                append_xml_escaped(out_, r.author.empty() ? std::string_view("Kestova") : std::string_view(r.author));
                out_ += '"';
                if (!r.date.empty()) {
                    out_ += " w:date=\"";
                    append_xml_escaped(out_, r.date);
                    out_ += '"';
                }
                out_ += '>';
                change_ = r.revision.kind;
                author_ = r.author;
                date_ = r.date;
            }
        }
        write_run_piece(out_, r, text, settings_);
    }
    // Forgets the author and date too, so that the next changed run opens an element of its own.
    void close_change() {
        if (change_ == KSTV_REVISION_NONE) return;
        out_ += change_ == KSTV_REVISION_DELETED ? "</w:del>" : "</w:ins>";
        change_ = KSTV_REVISION_NONE;
        author_.clear();
        date_.clear();
    }
    // The change has to be closed first, since it lies inside the link; the other order would
    // cross the tags.
    void close_all() {
        close_change();
        if (!link_.empty()) out_ += "</w:hyperlink>";
        link_.clear();
    }

    std::string& out_;
    const DocxWriteSettings& settings_;
    int32_t& next_rel_;
    std::vector<WrittenLink>& links_;
    int32_t& next_revision_;
    // The target of the w:hyperlink now open, empty when there is none.
    std::string link_;
    // The kind of the w:ins or w:del now open; author_ and date_ belong to it.
    int32_t change_ = KSTV_REVISION_NONE;
    std::string author_, date_;
};

// Gives the part of w:pPr from w:tabs to w:jc, in schema order and without the surrounding
// element. write_paragraph puts the style, page and list properties before it and the section
// after it.
std::string build_paragraph_props(const kstv_doctree* tree, int32_t paragraph) {
    const kstv_ppr_fields fields = kstv_doctree_paragraph_ppr_fields(tree, paragraph);
    std::string out;
    // Called without a buffer this yields the number of tabs, and a second call fills an array of
    // that size.
    if (const int32_t count = kstv_doctree_paragraph_tabs(tree, paragraph, nullptr, 0); count > 0) {
        std::vector<kstv_doctree_tab> tabs(static_cast<size_t>(count));
        kstv_doctree_paragraph_tabs(tree, paragraph, tabs.data(), count);
        static constexpr const char* kKinds[4] = {"left", "center", "right", "decimal"};
        static constexpr const char* kLeaders[4] = {"none", "dot", "hyphen", "underscore"};
        out += "<w:tabs>";
        for (const kstv_doctree_tab& tab : tabs) {
            out += "<w:tab";
            // An alignment outside the table is written as left. A leader of 0 or an unknown one
            // gets no attribute, which means none.
            attribute(out, "w:val", std::string_view(kKinds[tab.alignment >= 0 && tab.alignment < 4 ? tab.alignment : 0]));
            if (tab.leader > 0 && tab.leader < 4) attribute(out, "w:leader", std::string_view(kLeaders[tab.leader]));
            attribute(out, "w:pos", tab.position);
            out += "/>";
        }
        out += "</w:tabs>";
    }
    // The field bits tell a value that was set from one that was not. A spacing set to 0 is
    // written and overrides the style, while one not set gets no attribute and leaves the style in
    // force.
    if (fields & (KSTV_PPR_SPACING_BEFORE | KSTV_PPR_SPACING_AFTER | KSTV_PPR_SPACING_LINE)) {
        int32_t before = 0, after = 0, line = 0;
        kstv_doctree_paragraph_spacing(tree, paragraph, &before, &after, &line);
        out += "<w:spacing";
        if (fields & KSTV_PPR_SPACING_BEFORE) attribute(out, "w:before", before);
        if (fields & KSTV_PPR_SPACING_AFTER) attribute(out, "w:after", after);
        if (fields & KSTV_PPR_SPACING_LINE) attribute(out, "w:line", line);
        out += "/>";
    }
    if (fields & (KSTV_PPR_INDENT_LEFT | KSTV_PPR_INDENT_RIGHT | KSTV_PPR_INDENT_FIRST_LINE)) {
        int32_t left = 0, right = 0, first = 0;
        kstv_doctree_paragraph_indent(tree, paragraph, &left, &right, &first);
        out += "<w:ind";
        if (fields & KSTV_PPR_INDENT_LEFT) attribute(out, "w:left", left);
        if (fields & KSTV_PPR_INDENT_RIGHT) attribute(out, "w:right", right);
        if (fields & KSTV_PPR_INDENT_FIRST_LINE) {
            // The tree keeps one signed number where the file has two attributes: -360 becomes
            // w:hanging 360, and 360 becomes w:firstLine 360. Widening before the negation covers
            // the smallest 32-bit value as well.
            if (first < 0)
                attribute(out, "w:hanging", -int64_t{first});
            else
                attribute(out, "w:firstLine", first);
        }
        out += "/>";
    }
    if (fields & KSTV_PPR_ALIGN) {
        const std::string_view name = alignment_name(kstv_doctree_paragraph_align(tree, paragraph));
        // An alignment without a name here writes no w:jc, so the style's alignment applies.
        if (!name.empty()) {
            out += "<w:jc";
            attribute(out, "w:val", name);
            out += "/>";
        }
    }
    return out;
}

}  // namespace

namespace {

void border_side(std::string& out, const char* element, const kstv_doctree_page_border& b) {
    static constexpr const char* kLines[] = {"none", "single", "double", "dotted", "dashed", "thick", "single"};
    // The table above is indexed by line kind up to KSTV_BORDER_LINE_OTHER; a kind outside that
    // range draws a single line instead of reading past the table.
    const int32_t line = b.line >= 0 && b.line <= KSTV_BORDER_LINE_OTHER ? b.line : KSTV_BORDER_LINE_SINGLE;
    out += '<';
    out += element;
    attribute(out, "w:val", kLines[line]);
    // Line borders are 1/4 to 12 points wide; the gap at most 31 points.
    attribute(out, "w:sz", std::clamp(b.width_eighths, 2, 96));
    attribute(out, "w:space", std::clamp(b.space, 0, 31));
    attribute(out, "w:color", b.color == 0 ? std::string("auto") : hex_colour(b.color));
    out += "/>";
}

std::string page_borders_xml(const kstv_doctree_page_border& b) {
    // Borders kept as XML win over the fields and are copied unchanged, so details the fields
    // cannot express survive.
    if (b.xml != nullptr && b.xml_len > 0) return std::string(b.xml, b.xml_len);
    if ((b.sides & 15) == 0) return {};
    std::string out = "<w:pgBorders";
    if (b.from_edge) attribute(out, "w:offsetFrom", "page");
    out += '>';
    // Top, left, bottom, right is the order the schema asks for inside w:pgBorders.
    static constexpr struct {
        int32_t side;
        const char* element;
    } kSides[] = {{KSTV_BORDER_SIDE_TOP, "w:top"},
                  {KSTV_BORDER_SIDE_LEFT, "w:left"},
                  {KSTV_BORDER_SIDE_BOTTOM, "w:bottom"},
                  {KSTV_BORDER_SIDE_RIGHT, "w:right"}};
    for (const auto& side : kSides)
        if (b.sides & side.side) border_side(out, side.element, b);
    out += "</w:pgBorders>";
    return out;
}

}  // namespace

// Used for a section that ends at a paragraph or picture and, with last set, for the one that
// closes the body. The children follow the schema's order: header and footer references, break
// type, page size, margins, borders, columns, title page.
std::string build_section_props(const kstv_doctree_section& s, const kstv_doctree_page_border* border,
                                const DocxWriteSettings& settings, bool last) {
    std::string out = "<w:sectPr>";
    const auto reference = [&](const char* element, int32_t story, const char* type) {
        // A story that has no entry in the settings gets no reference, since there would be no
        // relationship id to name.
        const auto written = settings.stories.find(story);
        if (story < 0 || written == settings.stories.end()) return;
        out += '<';
        out += element;
        out += " w:type=\"";
        out += type;
        out += "\" r:id=\"" + written->second.rel_id() + "\"/>";
    };
    static constexpr const char* kTypes[3] = {"default", "first", "even"};
    for (int i = 0; i < 3; ++i) reference("w:headerReference", s.headers[i], kTypes[i]);
    // The caller's header and footer belong to the last section.
    const auto caller = [&](bool header) {
        if (!last) return;
        for (const WrittenStory& story : settings.caller_stories)
            if (story.header == header)
                out += std::string(header ? "<w:headerReference" : "<w:footerReference") + " w:type=\"default\" r:id=\"" +
                       story.rel_id() + "\"/>";
    };
    // A default header of the section's own keeps the caller's out. The caller's are of the
    // default type too, and a section can have one reference of each type.
    if (s.headers[0] < 0) caller(true);
    for (int i = 0; i < 3; ++i) reference("w:footerReference", s.footers[i], kTypes[i]);
    if (s.footers[0] < 0) caller(false);
    static constexpr const char* kBreaks[5] = {"nextPage", "continuous", "evenPage", "oddPage", "nextColumn"};
    // A next-page break is what a missing w:type means, so it is not written. The range test also
    // keeps the index inside kBreaks.
    if (s.break_kind > KSTV_SECTION_NEXT_PAGE && s.break_kind <= KSTV_SECTION_NEXT_COLUMN)
        out += std::string("<w:type w:val=\"") + kBreaks[s.break_kind] + "\"/>";
    // Width and height go together; if either is missing, the whole element is left out and the
    // reader's default page applies.
    if (s.page_width > 0 && s.page_height > 0) {
        out += "<w:pgSz";
        attribute(out, "w:w", s.page_width);
        attribute(out, "w:h", s.page_height);
        if (s.landscape) attribute(out, "w:orient", "landscape");
        out += "/>";
    }
    if (s.has_margins) {
        out += "<w:pgMar";
        attribute(out, "w:top", s.margin_top);
        attribute(out, "w:right", s.margin_right);
        attribute(out, "w:bottom", s.margin_bottom);
        attribute(out, "w:left", s.margin_left);
        attribute(out, "w:header", s.margin_header);
        attribute(out, "w:footer", s.margin_footer);
        attribute(out, "w:gutter", s.margin_gutter);
        out += "/>";
    }
    if (border != nullptr) out += page_borders_xml(*border);
    if (s.columns > 1) out += "<w:cols w:num=\"" + std::to_string(s.columns) + "\"/>";
    if (s.title_page) out += "<w:titlePg/>";
    out += "</w:sectPr>";
    return out;
}

namespace {

// The numbering reference of a paragraph: the tree's list (its own numbers mapped onto ours),
// else the kind of the list-kind array on level 0; 0 none.
int32_t written_list(const kstv_doctree* tree, int32_t paragraph, DocxWriteSettings& settings, NumberingPlan& plan,
                     int32_t* level) {
    int32_t num_id = 0;
    *level = 0;
    // A positive number is a list of the file and is used as it is. A negative one is a list made
    // in the tree and is looked up in own_lists; without an entry there the paragraph is written
    // without a list.
    kstv_doctree_paragraph_list(tree, paragraph, &num_id, level);
    if (num_id > 0) return num_id;
    if (num_id < 0) {
        const auto own = settings.own_lists.find(num_id);
        return own != settings.own_lists.end() ? own->second : 0;
    }
    const int32_t kind = list_kind_of(settings, paragraph);
    if (kind == 0) return 0;
    // Kind 2 asks for list kind 2, and any other non-zero kind for kind 1.
    return kind_list_number(settings, plan, kind == 2 ? 2 : 1);
}

// Collects what the paragraph has before it opens w:pPr, so that an empty one is not written, then
// hands the runs and the fitted marks to a RunWriter. Along the way it notes the styles used and
// the sections written in the shared context.
void write_paragraph(std::string& out, const kstv_doctree* tree, int32_t paragraph, BodyContext& context,
                     const ParagraphMarks& marks) {
    DocxWriteSettings& settings = context.settings;
    std::string style = read_tree_text([&](void* buffer, size_t* length) {
        return kstv_doctree_paragraph_style_id(tree, paragraph, buffer, length, nullptr);
    });
    // The id stored with the paragraph wins; the numeric style code serves only when there is
    // none.
    if (style.empty()) style = std::string(paragraph_style_id(kstv_doctree_paragraph_style(tree, paragraph)));
    int32_t level = 0;
    const int32_t num_id = written_list(tree, paragraph, settings, *context.numbering, &level);
    // The id is noted unescaped, as a name; escaping happens where it enters the XML.
    if (!style.empty()) settings.used_styles.insert(style);
    out += "<w:p>";
    const std::string props = build_paragraph_props(tree, paragraph);
    const kstv_ppr_fields fields = kstv_doctree_paragraph_ppr_fields(tree, paragraph);
    const bool page_break = (fields & KSTV_PPR_PAGE_BREAK_BEFORE) != 0;
    const bool keep_next = (fields & KSTV_PPR_KEEP_NEXT) != 0, keep_lines = (fields & KSTV_PPR_KEEP_LINES) != 0;
    const int32_t section = kstv_doctree_paragraph_section(tree, paragraph);
    kstv_doctree_section sect{};
    const bool ends_section = section >= 0 && kstv_doctree_section_at(tree, section, &sect) == KSTV_OK;
    // build_document_xml looks here to see whether the last section still has to be written at the
    // end of the body.
    if (ends_section) context.sections_written.insert(section);
    // Names each thing that can go into w:pPr. A property added below has to appear here as well,
    // or a paragraph that has nothing else would lose it.
    if (!style.empty() || !props.empty() || num_id != 0 || page_break || keep_next || keep_lines || ends_section) {
        out += "<w:pPr>";
        if (!style.empty()) {
            out += "<w:pStyle";
            attribute(out, "w:val", xml_escape(style));
            out += "/>";
        }
        if (keep_next) out += "<w:keepNext/>";
        if (keep_lines) out += "<w:keepLines/>";
        if (page_break) out += "<w:pageBreakBefore/>";
        if (num_id != 0) {
            out += "<w:numPr><w:ilvl";
            attribute(out, "w:val", level);
            out += "/><w:numId";
            attribute(out, "w:val", num_id);
            out += "/></w:numPr>";
        }
        out += props;
        if (ends_section) {
            kstv_doctree_page_border border{};
            const bool bordered = kstv_doctree_section_page_border(tree, section, &border) == KSTV_OK;
            // The last argument is false because a section ending at a paragraph is not the body's
            // closing one, so the caller's header and footer stay out.
            out += build_section_props(sect, bordered ? &border : nullptr, settings, false);
        }
        out += "</w:pPr>";
    }
    const int32_t count = kstv_doctree_run_count(tree, paragraph);
    std::vector<RunData> runs;
    runs.reserve(static_cast<size_t>(std::max(count, 0)));
    int32_t length = 0;
    for (int32_t run = 0; run < count; ++run) {
        runs.push_back(read_run(tree, paragraph, run));
        // Counts bytes as RunWriter::write does, leaving deleted runs out, so that an offset of -1
        // resolves to the true end of the text.
        if (runs.back().revision.kind != KSTV_REVISION_DELETED) length += static_cast<int32_t>(runs.back().text.size());
    }
    RunWriter writer(out, settings, context.next_rel, context.body.links, context.next_revision);
    writer.write(runs, marks.of(paragraph, length));
    out += "</w:p>";
}

// A newline in a cell's text separates paragraphs: "a\n\nb" gives three, the middle one empty. An
// empty text still gives one, because a w:tc must hold at least one paragraph.
void cell_paragraphs(std::string& out, std::string_view text) {
    size_t start = 0;
    for (;;) {
        const size_t stop = text.find('\n', start);
        const std::string_view line =
            text.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start);
        if (line.empty()) {
            out += "<w:p/>";
        } else {
            out += "<w:p><w:r>";
            append_run_text(out, line);
            out += "</w:r></w:p>";
        }
        if (stop == std::string_view::npos) return;
        start = stop + 1;
    }
}

// A cell's w:tc (or its w:tcPr alone), or a table's w:tblPr, as a file held it. write() gives
// the properties of one name as they were; write_content() the cell's paragraphs as they were while the cell's text is
// still theirs, their properties and runs' properties on an edited text, while they refer to
// nothing the package may number anew.
class KeptCellProps {
public:
    // If the XML is empty or does not parse, the nodes stay null. write then adds nothing and
    // write_content returns false, so the caller needs no check of its own.
    explicit KeptCellProps(const std::string& xml) {
        if (xml.empty() || !doc_.load_buffer(xml.data(), xml.size(), pugi::parse_default)) return;
        cell_ = doc_.child("w:tc");
        props_ = cell_ ? cell_.child("w:tcPr") : doc_.child("w:tcPr");
        if (!props_) props_ = doc_.child("w:tblPr");
        // Attributes of other namespaces (paragraph ids ...) would need declarations the
        // document does not make: they go.
        std::vector<pugi::xml_node> todo{cell_ ? cell_ : props_};
        // An explicit stack instead of recursion, so deep nesting in the kept XML cannot exhaust
        // the call stack.
        while (!todo.empty()) {
            pugi::xml_node n = todo.back();
            todo.pop_back();
            for (pugi::xml_attribute a = n.first_attribute(); a;) {
                // Taken before the attribute may be removed, since a removed one can no longer
                // lead to its neighbour.
                const pugi::xml_attribute next = a.next_attribute();
                const std::string_view name = a.name();
                if (name.rfind("w:", 0) != 0 && name != "xml:space") {
                    // Relationship ids are numbered anew when the package is written, so kept
                    // content with such an attribute could point at the wrong part. write_content
                    // refuses it as a whole.
                    refers_ = refers_ || name.rfind("r:", 0) == 0;  // a relationship of the file's package
                    n.remove_attribute(a);
                }
                a = next;
            }
            for (pugi::xml_node child = n.first_child(); child; child = child.next_sibling())
                if (child.type() == pugi::node_element) todo.push_back(child);
        }
    }
    // Appends each property of that name which self_contained accepts, and nothing if there is
    // none. Callers rely on this to ask for names in schema order without testing for them.
    void write(std::string& out, const char* name) const {
        for (pugi::xml_node n = props_.child(name); n; n = n.next_sibling(name))
            if (self_contained(n)) out += printed_xml(n);
    }
    // Returns false if the kept paragraphs cannot be used, and has then added nothing to `out`, so
    // the caller can write the plain text in their place.
    bool write_content(std::string& out, std::string_view text) const {
        if (refers_) return false;
        std::vector<pugi::xml_node> paragraphs;
        std::vector<size_t> starts;  // of each paragraph in the read text
        std::vector<RunPiece> pieces;
        std::string read;
        for (pugi::xml_node n = cell_.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element || n == props_) continue;
            // Anything beside plain paragraphs, such as a nested table, has no faithful form in
            // the cell's text, so the kept content is given up.
            if (!named(n, "w:p") || !self_contained(n)) return false;
            // Joins the paragraphs with newlines to rebuild the text the cell had when it was
            // read. Comparing that with the present text shows whether the cell was edited.
            if (!paragraphs.empty()) read += '\n';
            starts.push_back(read.size());
            paragraphs.push_back(n);
            run_pieces(n, read, pieces);
        }
        if (paragraphs.empty()) return false;
        if (read == text) {
            for (pugi::xml_node n = cell_.first_child(); n; n = n.next_sibling())
                if (n.type() == pugi::node_element && n != props_) out += printed_xml(n);
            return true;
        }
        write_edited(out, text, read, paragraphs, starts, pieces);
        return true;
    }

private:
    // A run's share of the read text, and its properties.
    struct RunPiece {
        // Offsets into the rebuilt text; the end is exclusive. The pieces ascend, which the binary
        // search in write_edited needs.
        size_t start, end;
        pugi::xml_node rpr;
    };
    // The runs of a paragraph in order (inside the wrappers the text reader descends into), their
    // texts appended to `read` as the cell's text holds them.
    static void run_pieces(pugi::xml_node paragraph, std::string& read, std::vector<RunPiece>& pieces) {
        for_each_text_run(paragraph, [&](pugi::xml_node run) {
            const size_t start = read.size();
            // This is the reader's function of that name, which takes a node and appends to its
            // second argument, not the writer's, whose output comes first.
            append_run_text(run, read);
            // A run without text is not recorded, since no byte could take its properties.
            if (read.size() > start) pieces.push_back({start, read.size(), run.child("w:rPr")});
        });
    }
    // The cell's paragraphs for a text edited since it was read: the bytes it still shares with
    // the read text at its start and its end keep their runs' properties, the new ones between
    // take those of the byte before them (the first byte's when none is), and each paragraph
    // the properties of the read paragraph its first byte comes from.
    static void write_edited(std::string& out, std::string_view text, std::string_view read,
                             const std::vector<pugi::xml_node>& paragraphs, const std::vector<size_t>& starts,
                             const std::vector<RunPiece>& pieces) {
        // If "one two" became "one big two", a head of 4 and a tail of 3 are shared. Bytes 4 to 7
        // ("big ") take the properties of read byte 3, and byte 8, the t of "two", maps to 8 - 11
        // + 7 = 4.
        const kstv::platform::SharedEnds ends = kstv::platform::utf8_shared_ends(text, read);
        const size_t head = ends.head, tail = ends.tail;
        // The read byte whose properties byte i of the text takes.
        const auto source = [&](size_t i) -> size_t {
            if (i < head) return i;
            if (i >= text.size() - tail) return i - text.size() + read.size();
            return head > 0 ? head - 1 : 0;
        };
        const auto rpr_of = [&](size_t at) -> pugi::xml_node {
            if (pieces.empty()) return {};
            // Finds the last piece starting at or before the byte. A newline between paragraphs
            // thus falls to the run before it, and a byte ahead of all pieces to the first run.
            const auto after = std::upper_bound(pieces.begin(), pieces.end(), at,
                                                [](size_t a, const RunPiece& piece) { return a < piece.start; });
            return after == pieces.begin() ? pieces.front().rpr : std::prev(after)->rpr;
        };
        size_t start = 0;
        for (;;) {
            const size_t stop = std::min(text.find('\n', start), text.size());
            // An empty last paragraph has no byte of its own and takes the properties of the last
            // read paragraph; an entirely empty text takes those of the first.
            const size_t from = start < text.size() ? source(start) : text.empty() ? 0 : read.size();
            // Counts the paragraphs that start at or before the byte. With starts 0 and 4, byte 5
            // gives 2, and so the second paragraph.
            const size_t index = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), from) - starts.begin());
            const pugi::xml_node ppr = paragraphs[index > 0 ? index - 1 : 0].child("w:pPr");
            out += "<w:p>";
            if (ppr) out += printed_xml(ppr);
            for (size_t i = start; i < stop;) {
                // Neighbouring bytes with the same properties node become one run. Nodes are
                // compared by identity, so two runs with equal but separate properties stay apart,
                // while runs without properties merge.
                const pugi::xml_node rpr = rpr_of(source(i));
                size_t j = i + 1;
                while (j < stop && rpr_of(source(j)) == rpr) ++j;
                out += "<w:r>";
                if (rpr) out += printed_xml(rpr);
                append_run_text(out, text.substr(i, j - i));
                out += "</w:r>";
                i = j;
            }
            out += "</w:p>";
            // If the text ends in a newline, the loop goes round once more from its end and writes
            // the empty paragraph that newline opens.
            if (stop >= text.size()) return;
            start = stop + 1;
        }
    }
    static bool named(pugi::xml_node n, const char* name) { return std::string_view(n.name()) == name; }
    // Owns the nodes; cell_ and props_ are handles into it and are valid as long as this object
    // lives.
    pugi::xml_document doc_;
    pugi::xml_node cell_, props_;
    bool refers_ = false;
};

// Whether the table properties as read name a table style that draws cell borders.
bool style_draws_borders(const KeptCellProps& kept, const StyleSheet& styles) {
    // Takes the kept w:tblStyle through write(), the class's public way to its properties, and
    // parses the printed element again to read the style id from it.
    std::string style;
    kept.write(style, "w:tblStyle");
    if (style.empty()) return false;
    pugi::xml_document doc;
    if (!doc.load_buffer(style.data(), style.size())) return false;
    return styles.table_has_borders(doc.child("w:tblStyle").attribute("w:val").value());
}

// The kept properties are asked for in groups between those written from the fields, so that
// w:tblPr and w:tcPr stay in schema order. A kept property not named in any group is not carried
// over.
void write_table(std::string& out, const kstv_doctree* tree, int32_t table, const StyleSheet& styles) {
    const int32_t rows = kstv_doctree_table_rows(tree, table);
    const int32_t cols = kstv_doctree_table_cols(tree, table);
    if (rows <= 0 || cols <= 0) return;
    std::vector<int32_t> grid(static_cast<size_t>(cols), 0);
    const int32_t given = kstv_doctree_table_grid(tree, table, grid.data(), cols);
    // Columns the tree gave no width for get 2400 twentieths of a point, 120 points. A failed
    // query gives that width to all of them.
    for (int32_t c = std::max(given, 0); c < cols; ++c) grid[static_cast<size_t>(c)] = 2400;
    kstv_doctree_table_info info{};
    if (kstv_doctree_table_props(tree, table, &info) != KSTV_OK) info = {1, 0, 0};
    // A tree that set no grid and no properties is written with lines, as tables always were.
    if (given <= 0 && info.borders == 0 && info.width == 0 && info.header_rows == 0) info.borders = 1;
    const KeptCellProps kept_table(read_tree_text([&](void* buffer, size_t* length) {
        return kstv_doctree_table_xml(tree, table, buffer, length, nullptr);
    }));
    out += "<w:tbl><w:tblPr>";
    for (const char* name : {"w:tblStyle", "w:tblpPr", "w:tblOverlap", "w:bidiVisual", "w:tblStyleRowBandSize",
                             "w:tblStyleColBandSize"})
        kept_table.write(out, name);
    if (info.width > 0) out += "<w:tblW w:w=\"" + std::to_string(info.width) + "\" w:type=\"dxa\"/>";
    else out += "<w:tblW w:w=\"0\" w:type=\"auto\"/>";
    for (const char* name : {"w:jc", "w:tblCellSpacing", "w:tblInd"}) kept_table.write(out, name);
    // Borders as read stay while the table keeps lines; a table style's lines are the style's.
    // Lines of the editor's are single ones, and a table without lines takes a style's away.
    std::string kept_borders;
    kept_table.write(kept_borders, "w:tblBorders");
    // With lines on, kept borders go out as they are; without kept ones, single lines are written
    // unless the style already draws some. With lines off, only a style that draws borders needs
    // an answer, and each side is set to nil.
    const bool styled = style_draws_borders(kept_table, styles);
    if (info.borders && !kept_borders.empty()) {
        out += kept_borders;
    } else if (info.borders != 0 ? !styled : styled) {
        out += "<w:tblBorders>";
        for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
            out += "<w:";
            out += side;
            out += info.borders ? " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>" : " w:val=\"nil\"/>";
        }
        out += "</w:tblBorders>";
    }
    kept_table.write(out, "w:shd");
    out += "<w:tblLayout w:type=\"fixed\"/>";
    for (const char* name : {"w:tblCellMar", "w:tblLook", "w:tblCaption", "w:tblDescription"}) kept_table.write(out, name);
    out += "</w:tblPr><w:tblGrid>";
    for (const int32_t w : grid) out += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
    out += "</w:tblGrid>";
    for (int32_t r = 0; r < rows; ++r) {
        out += "<w:tr>";
        const int32_t height = kstv_doctree_table_row_height(tree, table, r);
        // The first header_rows rows are marked to repeat on each page; w:trPr is left out for a
        // row with neither mark nor height.
        if (height > 0 || r < info.header_rows) {
            out += "<w:trPr>";
            if (height > 0) out += "<w:trHeight w:val=\"" + std::to_string(height) + "\"/>";
            if (r < info.header_rows) out += "<w:tblHeader/>";
            out += "</w:trPr>";
        }
        for (int32_t c = 0; c < cols; ++c) {
            kstv_doctree_cell cell{1, 1, 0};
            // A cell the tree cannot describe is written as a plain single cell, so the row keeps
            // its full number of columns.
            if (kstv_doctree_table_cell(tree, table, r, c, &cell) != KSTV_OK) cell = {1, 1, 0};
            if (cell.col_span == 0) continue;  // inside a block of the cell to its left
            // A span may not run past the last column: in a table of 4 columns, a span of 3 at
            // column 3 is cut to 1. The width sum below relies on this to stay inside the grid.
            const int32_t span = std::clamp(cell.col_span, 1, cols - c);
            int64_t width = 0;
            for (int32_t k = c; k < c + span; ++k) width += grid[static_cast<size_t>(k)];
            // The cell's properties as read give what the fields do not, each in its place.
            const KeptCellProps kept(read_tree_text([&](void* buffer, size_t* length) {
                return kstv_doctree_table_cell_xml(tree, table, r, c, buffer, length, nullptr);
            }));
            out += "<w:tc><w:tcPr>";
            kept.write(out, "w:cnfStyle");
            out += "<w:tcW w:w=\"" + std::to_string(width) + "\" w:type=\"dxa\"/>";
            if (span > 1) out += "<w:gridSpan w:val=\"" + std::to_string(span) + "\"/>";
            // A row span of 0 marks a cell covered from above. Unlike one covered from the left it
            // must still be written, with a bare w:vMerge that continues the merge.
            if (cell.row_span == 0) out += "<w:vMerge/>";
            else if (cell.row_span > 1) out += "<w:vMerge w:val=\"restart\"/>";
            kept.write(out, "w:tcBorders");
            if (cell.fill != 0 && cell.row_span != 0)
                out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + hex_colour(cell.fill) + "\"/>";
            for (const char* name : {"w:noWrap", "w:tcMar", "w:textDirection", "w:tcFitText", "w:vAlign", "w:hideMark"})
                kept.write(out, name);
            out += "</w:tcPr>";
            if (cell.row_span == 0) {
                // The text belongs to the cell where the merge starts; this one holds just the
                // paragraph that a w:tc requires.
                out += "<w:p/>";
            } else {
                const std::string text = read_tree_text([&](void* buffer, size_t* length) {
                    return kstv_doctree_table_cell_text(tree, table, r, c, buffer, length, nullptr);
                });
                if (!kept.write_content(out, text)) cell_paragraphs(out, text);
            }
            out += "</w:tc>";
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
}

// Judges the type by the picture's bytes, read in full. Any failure on the way ends in the type
// given for no bytes at all, so a picture always gets an extension and a content type.
PictureType picture_type_of(const kstv_doctree* tree, int32_t image) {
    size_t length = 0;
    if (kstv_doctree_image_bytes(tree, image, nullptr, &length, nullptr) != KSTV_OK || length == 0)
        return sniff_picture_type(nullptr, 0);
    // Allocates without throwing, so a picture too large for memory falls back like any other
    // failure instead of ending the export.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length]);
    if (!bytes) return sniff_picture_type(nullptr, 0);
    size_t got = length;
    if (kstv_doctree_image_bytes(tree, image, bytes.get(), &got, nullptr) != KSTV_OK || got != length)
        return sniff_picture_type(nullptr, 0);
    return sniff_picture_type(bytes.get(), length);
}

// The picture gets a paragraph of its own. paragraph_props is either empty or a whole w:pPr, which
// has to be the first child of w:p.
void write_inline_image(std::string& out, const kstv_doctree* tree, const WrittenPicture& picture,
                        const std::string& paragraph_props = {}) {
    int32_t width = 0, height = 0;
    if (kstv_doctree_image_size(tree, picture.image, &width, &height) != KSTV_OK) width = height = 0;
    // Width and height are replaced separately when missing. 300 by 200 pixels come to 2857500 by
    // 1905000 EMU.
    if (width < 1) width = 300;
    if (height < 1) height = 200;
    const std::string cx = std::to_string(int64_t{width} * kEmuPerPixel);
    const std::string cy = std::to_string(int64_t{height} * kEmuPerPixel);
    // The relationship number doubles as the drawing's id and in its names. Each picture takes its
    // own number, so the ids differ from picture to picture.
    const std::string n = std::to_string(picture.rel);
    out += "<w:p>" + paragraph_props + "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" xmlns:wp=\"";
    out += kNsWp;
    out += "\"><wp:extent cx=\"" + cx + "\" cy=\"" + cy + "\"/>";
    out += "<wp:docPr id=\"" + n + "\" name=\"Picture " + n + "\"/>";
    out += "<a:graphic xmlns:a=\"";
    out += kNsA;
    out += "\"><a:graphicData uri=\"";
    out += kNsPic;
    out += "\"><pic:pic xmlns:pic=\"";
    out += kNsPic;
    out += "\"><pic:nvPicPr><pic:cNvPr id=\"" + n + "\" name=\"image" + n + "." + picture.extension +
           "\"/><pic:cNvPicPr/></pic:nvPicPr>";
    out += "<pic:blipFill><a:blip r:embed=\"" + rel_id(picture.rel) + "\" xmlns:r=\"";
    out += kNsR;
    out += "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>";
    out += "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy +
           "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>";
    out += "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

// The target is appended unescaped; build_document_rels escapes link targets before passing them.
// Links need the external mode, without which the target would be looked up as a part of the
// package.
void add_document_relationship(std::string& out, const std::string& id, std::string_view type, std::string_view target,
                      bool external = false) {
    out += "<Relationship Id=\"" + id + "\" Type=\"";
    out += kRelTypeBase;
    out += type;
    out += "\" Target=\"";
    out += target;
    out += external ? "\" TargetMode=\"External\"/>" : "\"/>";
}

struct HighlightColour {
    std::string_view name;
    int red, green, blue;
};

// w:highlight accepts colour names, not values, so any other colour has to be brought to one of
// these.
constexpr HighlightColour kHighlights[] = {
    {"black", 0, 0, 0},          {"blue", 0, 0, 255},         {"cyan", 0, 255, 255},    {"darkBlue", 0, 0, 128},
    {"darkCyan", 0, 128, 128},   {"darkGray", 128, 128, 128}, {"darkGreen", 0, 128, 0}, {"darkMagenta", 128, 0, 128},
    {"darkRed", 128, 0, 0},      {"darkYellow", 128, 128, 0}, {"green", 0, 255, 0},     {"lightGray", 192, 192, 192},
    {"magenta", 255, 0, 255},    {"red", 255, 0, 0},          {"white", 255, 255, 255}, {"yellow", 255, 255, 0},
};

}  // namespace

// Built from the relationship number, like the target in build_document_rels, so the part and the
// relationship that points to it agree.
std::string WrittenPicture::part_name() const { return "word/media/image" + std::to_string(rel) + "." + extension; }

// Code 0 and unknown codes give an empty id, for which write_paragraph writes no w:pStyle.
std::string_view paragraph_style_id(int32_t style) {
    switch (style) {
        case 1: return "Title";
        case 2: return "Heading1";
        case 3: return "Heading2";
        case 4: return "Heading3";
        case 5: return "Heading4";
        case 6: return "Heading5";
        case 7: return "Heading6";
        case 8: return "Quote";
        case 9: return "ListParagraph";
        case 10: return "IntenseQuote";
        case 11: return "Subtitle";
        default: return {};
    }
}

std::string_view alignment_name(int32_t alignment) {
    switch (alignment) {
        case 1: return "left";
        case 2: return "center";
        case 3: return "right";
        // The file format calls justified text "both".
        case 4: return "both";
        default: return {};
    }
}

// Fills the six digits from the right with the low 24 bits and ignores the top byte: 0xFF12AB34
// gives 12AB34.
std::string hex_colour(uint32_t colour) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(6, '0');
    for (int i = 5; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kDigits[colour & 0xFu];
        colour >>= 4;
    }
    return out;
}

// Takes the table colour with the smallest squared distance in red, green and blue. For 0xFFFA8000
// (250, 128, 0), darkYellow is at 122 * 122 = 14884, yellow at 16154 and red at 16409, so
// darkYellow it is. On a tie the earlier entry stays.
std::string_view nearest_highlight_name(uint32_t colour) {
    const int red = static_cast<int>((colour >> 16) & 0xFFu);
    const int green = static_cast<int>((colour >> 8) & 0xFFu);
    const int blue = static_cast<int>(colour & 0xFFu);
    std::string_view best;
    int best_distance = -1;
    for (const HighlightColour& h : kHighlights) {
        const int distance = (red - h.red) * (red - h.red) + (green - h.green) * (green - h.green) +
                             (blue - h.blue) * (blue - h.blue);
        if (best_distance < 0 || distance < best_distance) {
            best = h.name;
            best_distance = distance;
        }
    }
    return best;
}

namespace {

// Tabs and line breaks are elements of their own in a run, so the text is split at them: "a\tb\n"
// becomes a text, w:tab, a text and w:br.
void append_text_pieces(std::string& out, std::string_view text, const char* element) {
    bool wrote = false;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t stop = text.find_first_of("\t\n", start);
        const std::size_t end = stop == std::string_view::npos ? text.size() : stop;
        if (end > start) {
            out += '<';
            out += element;
            // Without this attribute readers may drop spaces at the ends of a piece, and cutting
            // runs at marks often leaves them there.
            out += " xml:space=\"preserve\">";
            append_xml_escaped(out, text.substr(start, end - start));
            out += "</";
            out += element;
            out += '>';
            wrote = true;
        }
        if (stop == std::string_view::npos) break;
        out += text[stop] == '\t' ? "<w:tab/>" : "<w:br/>";
        wrote = true;
        start = stop + 1;
    }
    // Reached for an empty text, which still gets one empty element; a text of nothing but tabs
    // and breaks does not need it.
    if (!wrote) {
        out += '<';
        out += element;
        out += " xml:space=\"preserve\"></";
        out += element;
        out += '>';
    }
}

// The w:pPr of a picture's own paragraph when block `next` is the empty paragraph that only
// carries the section ending at that picture (KSTV_PPR_PICTURE_SECTION): the section's
// properties, the paragraph then skipped (*block moves onto it). Empty otherwise.
std::string picture_section_props(const kstv_doctree* tree, int32_t next, BodyContext& context, int32_t* block) {
    if (next >= kstv_doctree_block_count(tree) || kstv_doctree_block_kind(tree, next) != KSTV_DOCTREE_BLOCK_PARAGRAPH)
        return {};
    const int32_t paragraph = kstv_doctree_block_paragraph(tree, next);
    if ((kstv_doctree_paragraph_ppr_fields(tree, paragraph) & KSTV_PPR_PICTURE_SECTION) == 0) return {};
    kstv_doctree_run_info run{};
    // The paragraph may be left out only if nothing in it would be lost. A run with text, with a
    // note reference or one that cannot be read keeps it as a paragraph of its own.
    for (int32_t r = 0, runs = kstv_doctree_run_count(tree, paragraph); r < runs; ++r) {
        int32_t got = 0;
        if (kstv_doctree_paragraph_runs(tree, paragraph, r, &run, 1, &got, nullptr) != KSTV_OK || got != 1 ||
            run.text_len > 0 || kstv_doctree_run_note(tree, paragraph, r) >= 0)
            return {};
    }
    const int32_t section = kstv_doctree_paragraph_section(tree, paragraph);
    kstv_doctree_section sect{};
    if (section < 0 || kstv_doctree_section_at(tree, section, &sect) != KSTV_OK) return {};
    // Marked here because write_paragraph, which would do it otherwise, never sees the skipped
    // paragraph. Without it the last section could be written a second time at the end of the
    // body.
    context.sections_written.insert(section);
    kstv_doctree_page_border border{};
    const bool bordered = kstv_doctree_section_page_border(tree, section, &border) == KSTV_OK;
    *block = next;
    return "<w:pPr>" + build_section_props(sect, bordered ? &border : nullptr, context.settings, false) + "</w:pPr>";
}

}  // namespace

void append_run_text(std::string& out, std::string_view text) { append_text_pieces(out, text, "w:t"); }
void append_deleted_text(std::string& out, std::string_view text) { append_text_pieces(out, text, "w:delText"); }

DocumentBody build_document_xml(const kstv_doctree* tree, DocxWriteSettings& settings, NumberingPlan& numbering) {
    // Relationship and revision numbers both start at 1; build_document_rels takes a relationship
    // number of 0 as an absent part.
    BodyContext context{settings, &numbering, {}, 1, 1, {}};
    const ParagraphMarks marks(tree);
    DocumentBody& body = context.body;
    std::string& out = body.xml;
    out.reserve(4096);
    out += kXmlDeclaration;
    out += "<w:document xmlns:w=\"";
    out += kNsW;
    out += "\" xmlns:r=\"";
    out += kNsR;
    out += "\"><w:body>";
    // Read once for the whole body; write_table asks it whether a table's style draws borders.
    StyleSheet styles;
    styles.read_text(read_tree_text([&](void* buffer, size_t* length) {
        return kstv_doctree_kept_part(tree, "word/styles.xml", buffer, length, nullptr);
    }));
    const int32_t blocks = kstv_doctree_block_count(tree);
    bool last_was_table = false;
    for (int32_t block = 0; block < blocks; ++block) {
        const int32_t kind = kstv_doctree_block_kind(tree, block);
        if (kind == KSTV_DOCTREE_BLOCK_TABLE) {
            write_table(out, tree, kstv_doctree_block_table(tree, block), styles);
            last_was_table = true;
        } else if (kind == KSTV_DOCTREE_BLOCK_IMAGE) {
            const int32_t image = kstv_doctree_block_image(tree, block);
            if (image < 0) continue;
            const PictureType type = picture_type_of(tree, image);
            WrittenPicture picture{image, context.next_rel++, std::string(type.extension), std::string(type.content_type)};
            // May move `block` onto the next paragraph when that one only carries the section, and
            // the loop's increment then steps past it.
            write_inline_image(out, tree, picture, picture_section_props(tree, block + 1, context, &block));
            body.pictures.push_back(std::move(picture));
            last_was_table = false;
        } else {
            write_paragraph(out, tree, kstv_doctree_block_paragraph(tree, block), context, marks);
            last_was_table = false;
        }
    }
    // Word expects a paragraph after a table that ends the body, and a body without blocks gets
    // one to stand in.
    if (blocks <= 0 || last_was_table) out += "<w:p/>";

    // The section of the body: the tree's last one when no paragraph ended on it, else the
    // caller's header and footer on a letter page, as documents without sections were written.
    const int32_t sections = kstv_doctree_section_count(tree);
    kstv_doctree_section last{};
    // A section already written at a paragraph or picture must not appear again as the body's own,
    // or the document would gain a section.
    if (sections > 0 && context.sections_written.count(sections - 1) == 0 &&
        kstv_doctree_section_at(tree, sections - 1, &last) == KSTV_OK) {
        kstv_doctree_page_border border{};
        const bool bordered = kstv_doctree_section_page_border(tree, sections - 1, &border) == KSTV_OK;
        out += build_section_props(last, bordered ? &border : nullptr, settings, true);
    } else if (!settings.caller_stories.empty()) {
        // A letter page of one-inch margins, headers and footers half an inch from the edge.
        kstv_doctree_section letter{};
        // Page measures are in twentieths of a point, 1440 to the inch: 12240 is 8.5 inches and
        // 15840 is 11.
        letter.page_width = 12240;
        letter.page_height = 15840;
        letter.has_margins = 1;
        letter.margin_top = letter.margin_right = letter.margin_bottom = letter.margin_left = 1440;
        letter.margin_header = letter.margin_footer = 720;
        // Zero is a valid story index, so the zeroed fields have to be set to -1; that is also
        // what lets the caller's header and footer in.
        for (int i = 0; i < 3; ++i) letter.headers[i] = letter.footers[i] = -1;
        out += build_section_props(letter, nullptr, settings, true);
    }
    out += "</w:body></w:document>";

    // The document-level parts take the numbers after the pictures and links.
    if (settings.numbering_part) settings.numbering_rel = context.next_rel++;
    // Styles take a number unconditionally, while the other parts take one only if they are to be
    // written. These go into the settings, where build_document_rels finds them.
    settings.styles_rel = context.next_rel++;
    if (settings.footnotes_part) settings.footnotes_rel = context.next_rel++;
    if (settings.endnotes_part) settings.endnotes_rel = context.next_rel++;
    if (settings.comments_part) settings.comments_rel = context.next_rel++;
    if (settings.comments_extended_part) settings.comments_extended_rel = context.next_rel++;
    return std::move(context.body);
}

// Call it after build_document_xml with the same settings, as the numbers of the document-level
// parts are assigned there. Targets are relative to the word folder, hence "styles.xml" and not
// "word/styles.xml".
std::string build_document_rels(const DocumentBody& body, const DocxWriteSettings& settings) {
    std::string out(kXmlDeclaration);
    out += "<Relationships xmlns=\"";
    out += kNsPackageRels;
    out += "\">";
    for (const WrittenPicture& picture : body.pictures)
        add_document_relationship(out, rel_id(picture.rel), "image",
                         "media/image" + std::to_string(picture.rel) + "." + picture.extension);
    for (const WrittenLink& link : body.links)
        add_document_relationship(out, rel_id(link.rel), "hyperlink", xml_escape(link.target), true);
    if (settings.styles_rel != 0) add_document_relationship(out, rel_id(settings.styles_rel), "styles", "styles.xml");
    if (settings.numbering_rel != 0) add_document_relationship(out, rel_id(settings.numbering_rel), "numbering", "numbering.xml");
    if (settings.footnotes_rel != 0) add_document_relationship(out, rel_id(settings.footnotes_rel), "footnotes", "footnotes.xml");
    if (settings.endnotes_rel != 0) add_document_relationship(out, rel_id(settings.endnotes_rel), "endnotes", "endnotes.xml");
    if (settings.comments_rel != 0) add_document_relationship(out, rel_id(settings.comments_rel), "comments", "comments.xml");
    // Written out by hand because the type of this relationship is a full name of its own and does
    // not start with the common base that add_document_relationship puts in front.
    if (settings.comments_extended_rel != 0)
        out += "<Relationship Id=\"" + rel_id(settings.comments_extended_rel) + "\" Type=\"" +
               std::string(kRelCommentsExtended) + "\" Target=\"commentsExtended.xml\"/>";
    for (const auto& [index, story] : settings.stories)
        add_document_relationship(out, story.rel_id(), story.header ? "header" : "footer", story.part_name());
    for (const WrittenStory& story : settings.caller_stories)
        add_document_relationship(out, story.rel_id(), story.header ? "header" : "footer", story.part_name());
    out += "</Relationships>";
    return out;
}

}  // namespace kestova::ooxml::docx
