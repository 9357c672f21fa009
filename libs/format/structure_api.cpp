// The exported functions of the document structure: style ids and lists of paragraphs, sections,
// stories, notes, comments, tracked changes of runs, table layout, kept parts and what a reader
// could not keep.
#include <algorithm>
#include <climits>
#include <string>

#include "api_support.hpp"

using kestova::format::internal::DocumentTree;
using kestova::format::internal::TreeBookmark;
using kestova::format::internal::TreeCell;
using kestova::format::internal::TreeComment;
using kestova::format::internal::TreeListLevel;
using kestova::format::internal::TreeNote;
using kestova::format::internal::TreePageBorder;
using kestova::format::internal::TreeParagraph;
using kestova::format::internal::TreeRun;
using kestova::format::internal::TreeSection;
using kestova::format::internal::TreeStory;
using kestova::format::internal::TreeTable;
using kstv::platform::set_error;
using kstv::platform::set_ok;
using namespace kestova::format::api;

namespace {

// For lengths held in the caller's structs, which are size_t. A null pointer becomes an empty view
// whatever the length says, because building a string_view from null with a nonzero length is
// undefined behaviour.
std::string_view text_or_empty(const char* text, size_t len) {
    return text != nullptr ? std::string_view(text, len) : std::string_view();
}
// For lengths passed as int32_t arguments. They go through text_arg, so the meaning of an unusual
// length is decided there and not here. Which overload runs depends only on the type of len.
std::string_view text_or_empty(const char* text, int32_t len) {
    return text != nullptr ? text_arg(text, len) : std::string_view();
}

// Appends a record to one of the tree's lists; -1 when it holds as many as an index can reach.
template <typename T>
int32_t append_record(std::vector<T>& list, T record) {
    // With this limit the last index given out is INT32_MAX - 1 and the size still fits an
    // int32_t, so the count functions can cast size() without losing anything.
    if (list.size() >= static_cast<size_t>(INT32_MAX)) return -1;
    list.push_back(std::move(record));
    return static_cast<int32_t>(list.size() - 1);
}

// Adds a record built by make(tree) for a known handle; -1 for an unknown one or a failure.
template <typename Make>
int32_t add_to(kstv_doctree* handle, Make make) {
    // The handle is resolved before make runs, so make can take its tree by reference and need not
    // test for null.
    const TreePtr tree = lookup(handle);
    if (!tree) return -1;
    // Copying text or growing a list can throw, for example std::bad_alloc. Catching everything
    // here turns that into the -1 callers already test for. The make functions fill a local record
    // and append it last, so a failed copy leaves the list as it was.
    try {
        return make(*tree);
    } catch (...) {
        return -1;
    }
}

template <typename T>
const T* record_at(const std::vector<T>& list, int32_t index) {
    // The result points into the vector itself and stays good only until the list is next grown or
    // changed. Callers use it at once and do not keep it.
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
}

// Reads record `index` of a list into *out through fill(record, out).
template <typename List, typename Out, typename Fill>
kstv_result read_record(const kstv_doctree* handle, int32_t index, Out* out, List list, Fill fill) {
    // Checked before the handle, so a null out gives KSTV_ERR_INVALID_ARG even when the handle is
    // unknown too.
    if (out == nullptr) return KSTV_ERR_INVALID_ARG;
    return read_value(handle, KSTV_ERR_NOT_FOUND, [&](const DocumentTree& tree) {
        // The list function must return a reference. If it returned the vector by value, record
        // would point into a temporary destroyed at the end of this statement. That is why the
        // callers' lambdas spell out "-> const auto&", since a plain lambda return would copy the
        // list.
        const auto* record = record_at(list(tree), index);
        if (record == nullptr) return KSTV_ERR_NOT_FOUND;
        fill(*record, *out);
        return KSTV_OK;
    });
}

// Paragraphs and list level records both pass through this clamp, so their levels stay on the same
// scale of 0 to 8 and can be matched: -1 is stored as 0 and 12 as 8.
int32_t clamp_level(int32_t level) { return std::clamp(level, 0, 8); }

}  // namespace

/* ---- Paragraphs ---- */

KSTV_API kstv_result kstv_doctree_set_paragraph_style_id(kstv_doctree* handle, int32_t paragraph, const char* id) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeParagraph* p = tree.paragraph(paragraph);
        if (p == nullptr) return KSTV_ERR_NOT_FOUND;
        // A null id is stored as the empty string, which is how a style is taken off a paragraph.
        // The id is read as a C string, so it ends at its first zero byte.
        p->style_id.assign(id != nullptr ? id : "");
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_paragraph_style_id(const kstv_doctree* handle, int32_t paragraph, void* buffer,
                                                     size_t* io_len, kstv_error* error) {
    if (io_len == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null io_size");
    const TreePtr tree = lookup(handle);
    // An unknown handle and a paragraph index the tree does not have both end as null here, and so
    // share one error below.
    const TreeParagraph* p = tree ? tree->paragraph(paragraph) : nullptr;
    if (p == nullptr) return set_error(error, KSTV_ERR_NOT_FOUND, "paragraph not found");
    return copy_out(p->style_id, buffer, io_len, error);
}

KSTV_API kstv_result kstv_doctree_set_paragraph_list(kstv_doctree* handle, int32_t paragraph, int32_t num_id,
                                                     int32_t level) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeParagraph* p = tree.paragraph(paragraph);
        if (p == nullptr) return KSTV_ERR_NOT_FOUND;
        // The number is stored as given and is not looked up in list_levels, so a reader may
        // number paragraphs before it adds the levels they refer to.
        p->num_id = num_id;
        p->list_level = clamp_level(level);
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_set_paragraph_tabs(kstv_doctree* handle, int32_t paragraph, const kstv_doctree_tab* tabs,
                                                     int32_t count) {
    // More stops than a line can use is a hostile file's: the rest are dropped.
    constexpr int32_t kMostTabs = 64;
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeParagraph* p = tree.paragraph(paragraph);
        if (p == nullptr) return KSTV_ERR_NOT_FOUND;
        // The old stops go first, so each call replaces the whole set, and a null array or a count
        // of zero or less leaves the paragraph with none.
        p->tabs.clear();
        // The first 64 stops are kept in the caller's order: a count of 100 copies entries 0 to
        // 63. The positive count test matters because a negative one would give assign a reversed
        // range.
        if (tabs != nullptr && count > 0) p->tabs.assign(tabs, tabs + std::min(count, kMostTabs));
        return KSTV_OK;
    });
}

// Returns how many stops the paragraph has, not how many were written, so a caller can pass null
// tabs to learn the size and then call again with enough room. With 5 stops and a capacity of 3,
// three are written and 5 is returned. An unknown paragraph gives 0, the same as one without
// stops.
KSTV_API int32_t kstv_doctree_paragraph_tabs(const kstv_doctree* handle, int32_t paragraph, kstv_doctree_tab* tabs,
                                             int32_t capacity) {
    return read_value(handle, 0, [&](const DocumentTree& tree) {
        const TreeParagraph* p = tree.paragraph(paragraph);
        if (p == nullptr) return 0;
        for (int32_t i = 0; tabs != nullptr && i < capacity && i < static_cast<int32_t>(p->tabs.size()); ++i)
            tabs[i] = p->tabs[static_cast<size_t>(i)];
        return static_cast<int32_t>(p->tabs.size());
    });
}

KSTV_API kstv_result kstv_doctree_paragraph_list(const kstv_doctree* handle, int32_t paragraph, int32_t* num_id,
                                                 int32_t* level) {
    return read_value(handle, KSTV_ERR_NOT_FOUND, [&](const DocumentTree& tree) {
        const TreeParagraph* p = tree.paragraph(paragraph);
        if (p == nullptr) return KSTV_ERR_NOT_FOUND;
        put(num_id, p->num_id);
        put(level, p->list_level);
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_set_paragraph_section(kstv_doctree* handle, int32_t paragraph, int32_t section) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeParagraph* p = tree.paragraph(paragraph);
        if (p == nullptr) return KSTV_ERR_NOT_FOUND;
        // Every negative value is folded into -1, so there is a single mark for no section: -7 is
        // stored as -1. The upper end is not compared with tree.sections, which lets paragraphs be
        // assigned before their section is added.
        p->section = section < 0 ? -1 : section;
        return KSTV_OK;
    });
}

KSTV_API int32_t kstv_doctree_paragraph_section(const kstv_doctree* handle, int32_t paragraph) {
    return read_value(handle, -1, [&](const DocumentTree& tree) {
        const TreeParagraph* p = tree.paragraph(paragraph);
        // -1 stands both for a paragraph that does not exist and for one with no section, so a
        // caller who must tell them apart has to check the paragraph some other way.
        return p != nullptr ? p->section : -1;
    });
}

/* ---- Runs ---- */

KSTV_API kstv_result kstv_doctree_set_run_revision(kstv_doctree* handle, int32_t paragraph, int32_t run, int32_t kind,
                                                   const char* author, const char* date) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeRun* r = tree.run(paragraph, run);
        if (r == nullptr) return KSTV_ERR_NOT_FOUND;
        // A kind other than inserted or deleted is stored as KSTV_REVISION_NONE instead of failing
        // the call. The author and date below are stored in either case, so readers should go by
        // the kind and not by whether an author is present.
        r->revision = kind == KSTV_REVISION_INSERTED || kind == KSTV_REVISION_DELETED ? kind : KSTV_REVISION_NONE;
        r->revision_author.assign(author != nullptr ? author : "");
        r->revision_date.assign(date != nullptr ? date : "");
        return KSTV_OK;
    });
}

// The author and date in *out point into the run's own strings and are not copies. They hold until
// the run is changed or the tree goes away, so a caller who needs them longer must copy them.
KSTV_API kstv_result kstv_doctree_run_revision(const kstv_doctree* handle, int32_t paragraph, int32_t run,
                                               kstv_doctree_revision* out) {
    if (out == nullptr) return KSTV_ERR_INVALID_ARG;
    return read_value(handle, KSTV_ERR_NOT_FOUND, [&](const DocumentTree& tree) {
        const TreeRun* r = tree.run(paragraph, run);
        if (r == nullptr) return KSTV_ERR_NOT_FOUND;
        *out = {r->revision, r->revision_author.data(), r->revision_author.size(), r->revision_date.data(),
                r->revision_date.size()};
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_set_run_note(kstv_doctree* handle, int32_t paragraph, int32_t run, int32_t note) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeRun* r = tree.run(paragraph, run);
        if (r == nullptr) return KSTV_ERR_NOT_FOUND;
        // As with a paragraph's section, any negative value becomes -1 for no note, and the index
        // is not compared with the notes the tree holds.
        r->note = note < 0 ? -1 : note;
        return KSTV_OK;
    });
}

KSTV_API int32_t kstv_doctree_run_note(const kstv_doctree* handle, int32_t paragraph, int32_t run) {
    return read_value(handle, -1, [&](const DocumentTree& tree) {
        const TreeRun* r = tree.run(paragraph, run);
        return r != nullptr ? r->note : -1;
    });
}

/* ---- Lists ---- */

KSTV_API int32_t kstv_doctree_add_list_level(kstv_doctree* handle, const kstv_doctree_list_level* level) {
    // The struct is read inside the lambda, so null has to be turned away before add_to is called.
    if (level == nullptr) return -1;
    return add_to(handle, [&](DocumentTree& tree) {
        TreeListLevel l;
        l.num_id = level->num_id;
        // Only the level is brought into range. The list number, format, start and both indents
        // are stored exactly as the caller gave them.
        l.level = clamp_level(level->level);
        l.format = level->format;
        l.start = level->start;
        // The text and font are copied into the tree's own strings, so the caller may free its
        // buffers as soon as the call returns.
        l.text.assign(text_or_empty(level->text, level->text_len));
        l.font.assign(text_or_empty(level->font, level->font_len));
        l.indent_left = level->indent_left;
        l.hanging = level->hanging;
        // Records are appended without looking for an earlier one, so adding the same num_id and
        // level twice leaves two records, in the order they were added.
        return append_record(tree.list_levels, std::move(l));
    });
}

KSTV_API int32_t kstv_doctree_list_level_count(const kstv_doctree* handle) {
    return read_value(handle, 0, [](const DocumentTree& tree) { return static_cast<int32_t>(tree.list_levels.size()); });
}

// The text and font pointers in *out borrow from the stored record. Adding another level can
// reallocate the list and move short strings kept inside the string object, so read or copy them
// before the next add.
KSTV_API kstv_result kstv_doctree_list_level_at(const kstv_doctree* handle, int32_t index, kstv_doctree_list_level* out) {
    return read_record(
        handle, index, out, [](const DocumentTree& tree) -> const auto& { return tree.list_levels; },
        [](const TreeListLevel& l, kstv_doctree_list_level& o) {
            // The values are matched to the struct's fields by position. A field added to or moved
            // within kstv_doctree_list_level needs the same change here, or later values land in
            // the wrong fields.
            o = {l.num_id, l.level, l.format, l.start, l.text.data(), l.text.size(),
                 l.font.data(), l.font.size(), l.indent_left, l.hanging};
        });
}

/* ---- Sections ---- */

KSTV_API int32_t kstv_doctree_add_section(kstv_doctree* handle, const kstv_doctree_section* section) {
    if (section == nullptr) return -1;
    return add_to(handle, [&](DocumentTree& tree) {
        TreeSection s;
        // A negative page size becomes 0 and does not make the call fail.
        s.page_width = std::max(section->page_width, 0);
        s.page_height = std::max(section->page_height, 0);
        s.landscape = section->landscape != 0;
        s.has_margins = section->has_margins != 0;
        // This order of top, right, bottom, left, header, footer, gutter is the meaning of
        // s.margins, and kstv_doctree_section_at unpacks by the same indexes, so the two must
        // change together. The margins are not clamped, so negative ones survive.
        const int32_t margins[7] = {section->margin_top,    section->margin_right,  section->margin_bottom,
                                    section->margin_left,   section->margin_header, section->margin_footer,
                                    section->margin_gutter};
        std::copy(std::begin(margins), std::end(margins), s.margins);
        // The test treats the break kinds as one unbroken range from KSTV_SECTION_NEXT_PAGE to
        // KSTV_SECTION_NEXT_COLUMN. A new kind has to be numbered inside that range, or the bounds
        // changed, or it will be stored as a next page break.
        s.break_kind = section->break_kind >= KSTV_SECTION_NEXT_PAGE && section->break_kind <= KSTV_SECTION_NEXT_COLUMN
                           ? section->break_kind
                           : KSTV_SECTION_NEXT_PAGE;
        s.title_page = section->title_page != 0;
        // At least one column is stored, so code that divides the page by the column count never
        // meets a zero from here: 0 and -2 both become 1.
        s.columns = std::max(section->columns, 1);
        for (int i = 0; i < 3; ++i) {
            // Negative entries all become -1, the one mark for an empty slot. Each slot is treated
            // on its own, so a section may fill any of the three and leave the others empty.
            s.headers[i] = section->headers[i] < 0 ? -1 : section->headers[i];
            s.footers[i] = section->footers[i] < 0 ? -1 : section->footers[i];
        }
        // The index returned is what kstv_doctree_set_section_page_border takes. The page border
        // is not part of the incoming struct, so a new section starts with the default one until
        // that call is made.
        return append_record(tree.sections, s);
    });
}

KSTV_API int32_t kstv_doctree_section_count(const kstv_doctree* handle) {
    return read_value(handle, 0, [](const DocumentTree& tree) { return static_cast<int32_t>(tree.sections.size()); });
}

KSTV_API kstv_result kstv_doctree_section_at(const kstv_doctree* handle, int32_t index, kstv_doctree_section* out) {
    return read_record(
        handle, index, out, [](const DocumentTree& tree) -> const auto& { return tree.sections; },
        [](const TreeSection& s, kstv_doctree_section& o) {
            // Clears the whole struct first, so a field not set below reads as zero and not as
            // whatever the caller had in it. The fields are then set by name, so their order in
            // the struct does not matter here.
            o = {};
            o.page_width = s.page_width;
            o.page_height = s.page_height;
            o.landscape = s.landscape;
            o.has_margins = s.has_margins;
            // Undoes the packing done in kstv_doctree_add_section, index for index.
            o.margin_top = s.margins[0];
            o.margin_right = s.margins[1];
            o.margin_bottom = s.margins[2];
            o.margin_left = s.margins[3];
            o.margin_header = s.margins[4];
            o.margin_footer = s.margins[5];
            o.margin_gutter = s.margins[6];
            o.break_kind = s.break_kind;
            o.title_page = s.title_page;
            o.columns = s.columns;
            for (int i = 0; i < 3; ++i) {
                o.headers[i] = s.headers[i];
                o.footers[i] = s.footers[i];
            }
        });
}

/* ---- Stories ---- */

KSTV_API int32_t kstv_doctree_add_story(kstv_doctree* handle, int32_t kind, const char* text, int32_t len,
                                        const char* xml, int32_t xml_len) {
    return add_to(handle, [&](DocumentTree& tree) {
        TreeStory s;
        // The kind is stored unchecked, unlike a note's, so a reader of stories must be ready for
        // a value it does not know.
        s.kind = kind;
        // The plain text and the markup are kept side by side and neither is derived from the
        // other. Either may be null and is then stored empty.
        s.text.assign(text_or_empty(text, len));
        s.xml.assign(text_or_empty(xml, xml_len));
        return append_record(tree.stories, std::move(s));
    });
}

KSTV_API int32_t kstv_doctree_story_count(const kstv_doctree* handle) {
    return read_value(handle, 0, [](const DocumentTree& tree) { return static_cast<int32_t>(tree.stories.size()); });
}

// The text and xml pointers are borrowed from the stored story and have the same short life as
// those of a list level: copy them before adding another story.
KSTV_API kstv_result kstv_doctree_story_at(const kstv_doctree* handle, int32_t index, kstv_doctree_story* out) {
    return read_record(
        handle, index, out, [](const DocumentTree& tree) -> const auto& { return tree.stories; },
        [](const TreeStory& s, kstv_doctree_story& o) { o = {s.kind, s.text.data(), s.text.size(), s.xml.data(), s.xml.size()}; });
}

/* ---- Notes ---- */

KSTV_API int32_t kstv_doctree_add_note(kstv_doctree* handle, int32_t kind, const char* text, int32_t len) {
    return add_to(handle, [&](DocumentTree& tree) {
        TreeNote n;
        // Only KSTV_NOTE_ENDNOTE makes an endnote. Every other value is stored as a footnote, so
        // the stored kind is always one of the two.
        n.kind = kind == KSTV_NOTE_ENDNOTE ? KSTV_NOTE_ENDNOTE : KSTV_NOTE_FOOTNOTE;
        n.text.assign(text_or_empty(text, len));
        return append_record(tree.notes, std::move(n));
    });
}

KSTV_API int32_t kstv_doctree_note_count(const kstv_doctree* handle) {
    return read_value(handle, 0, [](const DocumentTree& tree) { return static_cast<int32_t>(tree.notes.size()); });
}

KSTV_API kstv_result kstv_doctree_note_at(const kstv_doctree* handle, int32_t index, kstv_doctree_note* out) {
    return read_record(
        handle, index, out, [](const DocumentTree& tree) -> const auto& { return tree.notes; },
        [](const TreeNote& n, kstv_doctree_note& o) { o = {n.kind, n.text.data(), n.text.size()}; });
}

/* ---- Comments ---- */

KSTV_API int32_t kstv_doctree_add_comment(kstv_doctree* handle, const kstv_doctree_comment* comment) {
    if (comment == nullptr) return -1;
    return add_to(handle, [&](DocumentTree& tree) {
        TreeComment c;
        c.author.assign(text_or_empty(comment->author, comment->author_len));
        c.initials.assign(text_or_empty(comment->initials, comment->initials_len));
        c.date.assign(text_or_empty(comment->date, comment->date_len));
        c.text.assign(text_or_empty(comment->text, comment->text_len));
        // Both ends of the commented range are stored as given, with no check that the paragraphs
        // exist or that the end follows the start. Comments can therefore be added before the
        // paragraphs they mark, and whoever uses the range has to check it.
        c.paragraph = comment->paragraph;
        c.offset = comment->offset;
        c.end_paragraph = comment->end_paragraph;
        c.end_offset = comment->end_offset;
        c.resolved = comment->resolved != 0;
        return append_record(tree.comments, std::move(c));
    });
}

KSTV_API int32_t kstv_doctree_comment_count(const kstv_doctree* handle) {
    return read_value(handle, 0, [](const DocumentTree& tree) { return static_cast<int32_t>(tree.comments.size()); });
}

KSTV_API kstv_result kstv_doctree_comment_at(const kstv_doctree* handle, int32_t index, kstv_doctree_comment* out) {
    return read_record(
        handle, index, out, [](const DocumentTree& tree) -> const auto& { return tree.comments; },
        [](const TreeComment& c, kstv_doctree_comment& o) {
            // Filled by position, so the order here must follow the fields of
            // kstv_doctree_comment. All four strings are borrowed from the tree, and their lengths
            // should be used because the text may hold zero bytes.
            o = {c.author.data(), c.author.size(), c.initials.data(), c.initials.size(), c.date.data(), c.date.size(),
                 c.text.data(),   c.text.size(),   c.paragraph,       c.offset,          c.end_paragraph, c.end_offset,
                 c.resolved};
        });
}

/* ---- Bookmarks ---- */

KSTV_API int32_t kstv_doctree_add_bookmark(kstv_doctree* handle, const kstv_doctree_bookmark* bookmark) {
    if (bookmark == nullptr) return -1;
    return add_to(handle, [&](DocumentTree& tree) {
        TreeBookmark b;
        b.name.assign(text_or_empty(bookmark->name, bookmark->name_len));
        b.paragraph = bookmark->paragraph;
        b.offset = bookmark->offset;
        b.end_paragraph = bookmark->end_paragraph;
        b.end_offset = bookmark->end_offset;
        // Names are not compared with earlier ones, so two bookmarks with the same name stay as
        // two records with their own indexes.
        return append_record(tree.bookmarks, std::move(b));
    });
}

KSTV_API int32_t kstv_doctree_bookmark_count(const kstv_doctree* handle) {
    return read_value(handle, 0, [](const DocumentTree& tree) { return static_cast<int32_t>(tree.bookmarks.size()); });
}

KSTV_API kstv_result kstv_doctree_bookmark_at(const kstv_doctree* handle, int32_t index, kstv_doctree_bookmark* out) {
    return read_record(
        handle, index, out, [](const DocumentTree& tree) -> const auto& { return tree.bookmarks; },
        [](const TreeBookmark& b, kstv_doctree_bookmark& o) {
            o = {b.name.data(), b.name.size(), b.paragraph, b.offset, b.end_paragraph, b.end_offset};
        });
}

/* ---- Page borders and the watermark ---- */

KSTV_API kstv_result kstv_doctree_set_section_page_border(kstv_doctree* handle, int32_t section,
                                                          const kstv_doctree_page_border* border) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        // The border is stored inside the section's record, so the section must have been added
        // first. This differs from kstv_doctree_set_paragraph_section, which accepts an index that
        // is not there yet.
        if (section < 0 || static_cast<size_t>(section) >= tree.sections.size()) return KSTV_ERR_NOT_FOUND;
        // Starts from the default border, which is what a null border argument stores, so passing
        // null removes a border set earlier. Filling a local copy also means that a failure while
        // copying the xml leaves the old border whole.
        TreePageBorder b;
        if (border != nullptr) {
            // Keeps the low four bits and drops the rest: 31 is stored as 15, and 16 as 0.
            b.sides = border->sides & 15;
            b.line = border->line;
            b.width_eighths = std::max(border->width_eighths, 0);
            b.color = border->color;
            b.space = std::max(border->space, 0);
            b.from_edge = border->from_edge != 0;
            b.uniform = border->uniform != 0;
            b.xml.assign(text_or_empty(border->xml, border->xml_len));
        }
        tree.sections[static_cast<size_t>(section)].border = std::move(b);
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_section_page_border(const kstv_doctree* handle, int32_t section,
                                                      kstv_doctree_page_border* out) {
    if (out == nullptr) return KSTV_ERR_INVALID_ARG;
    return read_value(handle, KSTV_ERR_NOT_FOUND, [&](const DocumentTree& tree) {
        if (section < 0 || static_cast<size_t>(section) >= tree.sections.size()) return KSTV_ERR_NOT_FOUND;
        // Taken by reference, not by value, because the xml pointer handed out below has to point
        // into the tree. A local copy would be gone when the call returns.
        const TreePageBorder& b = tree.sections[static_cast<size_t>(section)].border;
        *out = {b.sides, b.line, b.width_eighths, b.color, b.space, b.from_edge, b.uniform, b.xml.data(), b.xml.size()};
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_set_watermark(kstv_doctree* handle, const char* text, int32_t len) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        // A null text empties the watermark, so there is no separate call to remove it.
        tree.watermark.assign(text_or_empty(text, len));
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_watermark(const kstv_doctree* handle, void* buffer, size_t* io_len, kstv_error* error) {
    if (io_len == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null io_size");
    const TreePtr tree = lookup(handle);
    // Only an unknown tree is an error here. A tree without a watermark goes on to copy_out with
    // an empty string.
    if (!tree) return set_error(error, KSTV_ERR_NOT_FOUND, "tree not found");
    return copy_out(tree->watermark, buffer, io_len, error);
}

/* ---- Tables ---- */

KSTV_API kstv_result kstv_doctree_set_table_grid(kstv_doctree* handle, int32_t table, const int32_t* widths,
                                                 int32_t count) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeTable* t = tree.table(table);
        if (t == nullptr) return KSTV_ERR_NOT_FOUND;
        t->grid.clear();
        // Widths past the table's own columns are dropped and negative ones become 0. With 3
        // columns, the widths 100, -5, 200, 300 are kept as 100, 0, 200. A shorter array leaves
        // the grid shorter than the table, so readers must go by the count they get back and not
        // by the column count.
        if (widths != nullptr)
            for (int32_t i = 0; i < std::min(count, t->cols); ++i) t->grid.push_back(std::max(widths[i], 0));
        return KSTV_OK;
    });
}

KSTV_API int32_t kstv_doctree_table_grid(const kstv_doctree* handle, int32_t table, int32_t* widths, int32_t capacity) {
    return read_value(handle, 0, [&](const DocumentTree& tree) {
        const TreeTable* t = tree.table(table);
        if (t == nullptr) return 0;
        // Writes no more than capacity widths but returns the full number, so a null array can be
        // used to ask for the size, as with kstv_doctree_paragraph_tabs.
        for (int32_t i = 0; widths != nullptr && i < capacity && i < static_cast<int32_t>(t->grid.size()); ++i)
            widths[i] = t->grid[static_cast<size_t>(i)];
        return static_cast<int32_t>(t->grid.size());
    });
}

KSTV_API kstv_result kstv_doctree_set_table_cell(kstv_doctree* handle, int32_t table, int32_t row, int32_t col,
                                                 const kstv_doctree_cell* cell) {
    if (cell == nullptr) return KSTV_ERR_INVALID_ARG;
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeTable* t = tree.table(table);
        // The cell is checked before cell_key is called, so the maps only gain entries for cells
        // the table has.
        if (t == nullptr || !t->has_cell(row, col)) return KSTV_ERR_NOT_FOUND;
        TreeCell c;
        c.col_span = std::max(cell->col_span, 0);
        c.row_span = std::max(cell->row_span, 0);
        c.fill = cell->fill;
        // Replaces all of the cell's earlier properties, so a caller changing one of them must
        // read the others first and pass them back. The cell's xml is in a map of its own and is
        // not touched.
        t->cell_props[t->cell_key(row, col)] = c;
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_table_cell(const kstv_doctree* handle, int32_t table, int32_t row, int32_t col,
                                             kstv_doctree_cell* out) {
    if (out == nullptr) return KSTV_ERR_INVALID_ARG;
    return read_value(handle, KSTV_ERR_NOT_FOUND, [&](const DocumentTree& tree) {
        const TreeTable* t = tree.table(table);
        if (t == nullptr || !t->has_cell(row, col)) return KSTV_ERR_NOT_FOUND;
        const auto found = t->cell_props.find(t->cell_key(row, col));
        // A cell whose properties were never set is still a success and reads as a default
        // TreeCell. Looking it up with find adds no entry for it.
        const TreeCell c = found != t->cell_props.end() ? found->second : TreeCell{};
        *out = {c.col_span, c.row_span, c.fill};
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_set_table_cell_xml(kstv_doctree* handle, int32_t table, int32_t row, int32_t col,
                                                     const char* xml, int32_t len) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeTable* t = tree.table(table);
        if (t == nullptr || !t->has_cell(row, col)) return KSTV_ERR_NOT_FOUND;
        const std::string_view bytes = xml != nullptr ? text_arg(xml, len) : std::string_view();
        // Empty xml removes the entry instead of storing an empty string, so the map holds only
        // cells that have some.
        if (bytes.empty()) t->cell_xml.erase(t->cell_key(row, col));
        else t->cell_xml[t->cell_key(row, col)] = std::string(bytes);
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_table_cell_xml(const kstv_doctree* handle, int32_t table, int32_t row, int32_t col,
                                                 void* buffer, size_t* io_len, kstv_error* error) {
    if (io_len == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null io_size");
    const TreePtr tree = lookup(handle);
    const TreeTable* t = tree ? tree->table(table) : nullptr;
    if (t == nullptr) return set_error(error, KSTV_ERR_NOT_FOUND, "table not found");
    // A missing table and a cell outside it give different codes here, so a caller can tell which
    // index was wrong.
    if (!t->has_cell(row, col)) return set_error(error, KSTV_ERR_INVALID_ARG, "cell out of range");
    const auto found = t->cell_xml.find(t->cell_key(row, col));
    // Both arms are string_views, so the stored string is passed on without a copy, and a cell
    // without xml reads as empty and not as an error.
    return copy_out(found != t->cell_xml.end() ? std::string_view(found->second) : std::string_view(), buffer, io_len,
                    error);
}

KSTV_API kstv_result kstv_doctree_set_table_xml(kstv_doctree* handle, int32_t table, const char* xml, int32_t len) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeTable* t = tree.table(table);
        if (t == nullptr) return KSTV_ERR_NOT_FOUND;
        // Replaces the xml of the table as a whole, with null clearing it. The xml kept for single
        // cells is separate and stays as it is.
        t->xml = xml != nullptr ? std::string(text_arg(xml, len)) : std::string();
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_table_xml(const kstv_doctree* handle, int32_t table, void* buffer, size_t* io_len,
                                            kstv_error* error) {
    if (io_len == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null io_size");
    const TreePtr tree = lookup(handle);
    const TreeTable* t = tree ? tree->table(table) : nullptr;
    if (t == nullptr) return set_error(error, KSTV_ERR_NOT_FOUND, "table not found");
    return copy_out(t->xml, buffer, io_len, error);
}

KSTV_API kstv_result kstv_doctree_set_table_props(kstv_doctree* handle, int32_t table,
                                                  const kstv_doctree_table_info* props) {
    if (props == nullptr) return KSTV_ERR_INVALID_ARG;
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeTable* t = tree.table(table);
        if (t == nullptr) return KSTV_ERR_NOT_FOUND;
        t->borders = props->borders != 0;
        // There can be no more header rows than rows: with 3 rows, 10 is stored as 3 and -1 as 0.
        // std::clamp needs its lower bound not to exceed the upper, so this relies on t->rows not
        // being negative.
        t->header_rows = std::clamp(props->header_rows, 0, t->rows);
        t->width = std::max(props->width, 0);
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_table_props(const kstv_doctree* handle, int32_t table, kstv_doctree_table_info* out) {
    if (out == nullptr) return KSTV_ERR_INVALID_ARG;
    return read_value(handle, KSTV_ERR_NOT_FOUND, [&](const DocumentTree& tree) {
        const TreeTable* t = tree.table(table);
        if (t == nullptr) return KSTV_ERR_NOT_FOUND;
        *out = {t->borders, t->header_rows, t->width};
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_set_table_row_height(kstv_doctree* handle, int32_t table, int32_t row,
                                                       int32_t height) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeTable* t = tree.table(table);
        if (t == nullptr || row < 0 || row >= t->rows) return KSTV_ERR_NOT_FOUND;
        // A height of zero or less removes the entry, so the map holds only positive heights and
        // the 0 returned by kstv_doctree_table_row_height can mean that none was set.
        if (height > 0) t->row_heights[row] = height;
        else t->row_heights.erase(row);
        return KSTV_OK;
    });
}

KSTV_API int32_t kstv_doctree_table_row_height(const kstv_doctree* handle, int32_t table, int32_t row) {
    return read_value(handle, 0, [&](const DocumentTree& tree) {
        const TreeTable* t = tree.table(table);
        if (t == nullptr) return 0;
        const auto found = t->row_heights.find(row);
        // A row outside the table has no entry either, so it also reads as 0 and needs no range
        // check.
        return found != t->row_heights.end() ? found->second : 0;
    });
}

KSTV_API kstv_result kstv_doctree_set_default_size(kstv_doctree* handle, int32_t size_half_points) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        // Zero is the mark for no default size, and negative sizes are folded into it.
        tree.default_size = size_half_points > 0 ? size_half_points : 0;
        return KSTV_OK;
    });
}

KSTV_API int32_t kstv_doctree_default_size(const kstv_doctree* handle) {
    return read_value(handle, 0, [](const DocumentTree& tree) { return tree.default_size; });
}

/* ---- Kept parts and what was not kept ---- */

KSTV_API kstv_result kstv_doctree_set_kept_part(kstv_doctree* handle, const char* name, const void* bytes,
                                                int32_t len) {
    // Null bytes are accepted only with a length of 0, which stores an empty part. A negative
    // length must be refused here, because the cast to size_t below would turn it into a huge one.
    if (name == nullptr || (bytes == nullptr && len > 0) || len < 0) return KSTV_ERR_INVALID_ARG;
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        // Creates the part or replaces the bytes already under that name. The length is explicit,
        // so binary parts with zero bytes in them are kept whole, and an empty part still counts
        // as kept.
        tree.kept_parts[name].assign(static_cast<const char*>(bytes), static_cast<size_t>(len));
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_kept_part(const kstv_doctree* handle, const char* name, void* buffer, size_t* io_len,
                                            kstv_error* error) {
    if (io_len == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null io_size");
    const TreePtr tree = lookup(handle);
    // The name has to be tested before the lookup below, which cannot take a null one. An unknown
    // tree, a null name and a name never stored all give the same error.
    if (!tree || name == nullptr) return set_error(error, KSTV_ERR_NOT_FOUND, "part not kept");
    const auto found = tree->kept_parts.find(name);
    if (found == tree->kept_parts.end()) return set_error(error, KSTV_ERR_NOT_FOUND, "part not kept");
    return copy_out(found->second, buffer, io_len, error);
}

KSTV_API kstv_result kstv_doctree_note_unkept(kstv_doctree* handle, int32_t what, int32_t count) {
    // Kinds run from 1 to KSTV_UNKEPT_KINDS - 1, so slot 0 is never counted. The bound also keeps
    // the index inside the array, and refusing negative counts means a total can only grow.
    if (what < 1 || what >= KSTV_UNKEPT_KINDS || count < 0) return KSTV_ERR_INVALID_ARG;
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        // Calls add up, so a reader can report each loss as it meets it: reports of 3 and then 4
        // read back as 7. The total is held at INT32_MAX, which lets kstv_doctree_unkept return it
        // as an int32_t.
        tree.unkept[what] = std::min<int64_t>(tree.unkept[what] + count, INT32_MAX);
        return KSTV_OK;
    });
}

KSTV_API int32_t kstv_doctree_unkept(const kstv_doctree* handle, int32_t what) {
    // A kind out of range reads as 0, the same as a kind with nothing lost, because this function
    // has no way to return an error.
    if (what < 1 || what >= KSTV_UNKEPT_KINDS) return 0;
    return read_value(handle, 0, [&](const DocumentTree& tree) { return static_cast<int32_t>(tree.unkept[what]); });
}
