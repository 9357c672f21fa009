// The exported C functions of kstv_format: handle lookup, checks in the documented order, and
// no exception across the interface.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "api_support.hpp"
#include "document_tree.hpp"
#include "kstv_format.h"
#include "kstv_platform/error.hpp"
#include "kstv_platform/handle_registry.hpp"
#include "kstv_platform/text_copy.hpp"

using kestova::format::internal::DocumentTree;
using kestova::format::internal::TreeImage;
using kestova::format::internal::TreeParagraph;
using kestova::format::internal::TreeRun;
using kestova::format::internal::TreeTable;
using kstv::platform::set_error;
using kstv::platform::set_ok;
using namespace kestova::format::api;

// The number is compiled into the library, so a caller built against another header can compare it
// with its own constant.
KSTV_API int32_t kstv_format_abi_version(void) { return KSTV_FORMAT_ABI_VERSION; }

/* ---- Life cycle ---------------------------------------------------------------------------- */

KSTV_API kstv_doctree* kstv_doctree_create(void) {
    // Both the allocation and the insertion into the handle table may throw; the caller sees
    // either failure as a null handle.
    try {
        return Trees::insert(std::make_shared<DocumentTree>());
    } catch (...) {
        return nullptr;
    }
}

KSTV_API void kstv_doctree_destroy(kstv_doctree* tree) {
    // Removes the handle from the table. A call that already holds a TreePtr from lookup keeps the
    // tree alive until it returns.
    Trees::erase(tree);
}

/* ---- Building ------------------------------------------------------------------------------ */

KSTV_API int32_t kstv_doctree_add_paragraph(kstv_doctree* handle, int32_t style) {
    // The shared pointer is held for the whole call, so the tree cannot go away while it is being
    // changed.
    const TreePtr tree = lookup(handle);
    if (!tree) return -1;
    try {
        // The result counts paragraphs, not blocks: after a paragraph, a table and a second
        // paragraph, the second paragraph has index 1 but stands at block 2.
        return tree->add_paragraph(style);
    } catch (...) {
        return -1;
    }
}

KSTV_API kstv_result kstv_doctree_add_run(kstv_doctree* handle, int32_t paragraph, const char* text, int32_t len,
                                          kstv_run_flags flags, kstv_error* error) {
    const TreePtr tree = lookup(handle);
    // An unknown handle and a bad index both end as a null p, so they share one error. p points
    // into the tree's own list and relies on the TreePtr above staying in scope.
    TreeParagraph* p = tree ? tree->paragraph(paragraph) : nullptr;
    if (p == nullptr) return set_error(error, KSTV_ERR_NOT_FOUND, "paragraph not found");
    if (text == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null text");
    try {
        // The run is completed before it is added, so a failed allocation leaves the paragraph as
        // it was. Adding may move the paragraph's earlier runs, which makes pointers to them or to
        // their text stale.
        TreeRun run;
        run.text.assign(text_arg(text, len));
        run.flags = flags;
        p->runs.push_back(std::move(run));
    } catch (const std::exception& e) {
        return failure(error, e);
    }
    return set_ok(error);
}

KSTV_API int32_t kstv_doctree_add_table(kstv_doctree* handle, int32_t rows, int32_t cols) {
    const TreePtr tree = lookup(handle);
    // Both sizes must be at least 1. No cells are allocated here, so even a very large table costs
    // only its record until cells are set.
    if (!tree || rows <= 0 || cols <= 0) return -1;
    try {
        return tree->add_table(rows, cols);
    } catch (...) {
        return -1;
    }
}

KSTV_API int32_t kstv_doctree_add_image(kstv_doctree* handle, const void* bytes, int32_t len, int32_t width,
                                        int32_t height) {
    const TreePtr tree = lookup(handle);
    // The length must be given and positive: image data may contain zero bytes, so there is no
    // reading up to a terminator as with text.
    if (!tree || bytes == nullptr || len <= 0) return -1;
    try {
        // The bytes are copied into the tree, so the caller may free its buffer afterwards.
        // Negative dimensions are not refused but stored as 0.
        return tree->add_image(std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(len)), width,
                               height);
    } catch (...) {
        return -1;
    }
}

KSTV_API kstv_result kstv_doctree_set_paragraph_align(kstv_doctree* handle, int32_t paragraph, int32_t align) {
    // with_tree answers for an unknown handle and turns exceptions into a failure code. The
    // setters built on it take no error argument, so the code is all the caller gets.
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeParagraph* p = tree.paragraph(paragraph);
        if (p == nullptr) return KSTV_ERR_NOT_FOUND;
        p->align = align;
        // The bit follows the value: 0 clears it, so an alignment of 0 reads the same as one that
        // was not set.
        if (align != 0) p->ppr_fields |= KSTV_PPR_ALIGN;
        else p->ppr_fields &= ~KSTV_PPR_ALIGN;
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_set_paragraph_indent(kstv_doctree* handle, int32_t paragraph, int32_t left,
                                                       int32_t right, int32_t first_line) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeParagraph* p = tree.paragraph(paragraph);
        if (p == nullptr) return KSTV_ERR_NOT_FOUND;
        p->indent_left = left;
        p->indent_right = right;
        p->indent_first_line = first_line;
        // The three bits are set even for zero values, unlike alignment. A reader can thus tell an
        // indent set to 0 from one that was not given, but a call cannot set one side and leave
        // the others alone.
        p->ppr_fields |= KSTV_PPR_INDENT_LEFT | KSTV_PPR_INDENT_RIGHT | KSTV_PPR_INDENT_FIRST_LINE;
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_set_paragraph_spacing(kstv_doctree* handle, int32_t paragraph, int32_t before,
                                                        int32_t after, int32_t line) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeParagraph* p = tree.paragraph(paragraph);
        if (p == nullptr) return KSTV_ERR_NOT_FOUND;
        p->spacing_before = before;
        p->spacing_after = after;
        p->spacing_line = line;
        // As with indents, an explicit 0 still counts as set, and the three values are replaced
        // together.
        p->ppr_fields |= KSTV_PPR_SPACING_BEFORE | KSTV_PPR_SPACING_AFTER | KSTV_PPR_SPACING_LINE;
        return KSTV_OK;
    });
}

namespace {

// Sets the paragraph's ppr bits `bits` when on is not 0, else clears them.
kstv_result set_paragraph_bits(kstv_doctree* handle, int32_t paragraph, kstv_ppr_fields bits, int32_t on) {
    // Shared by the switches that consist of a bit alone, with no value field beside it. Bits
    // outside the given mask keep their state.
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeParagraph* p = tree.paragraph(paragraph);
        if (p == nullptr) return KSTV_ERR_NOT_FOUND;
        if (on != 0) p->ppr_fields |= bits;
        else p->ppr_fields &= ~bits;
        return KSTV_OK;
    });
}

}  // namespace

KSTV_API kstv_result kstv_doctree_set_paragraph_page_break(kstv_doctree* handle, int32_t paragraph, int32_t on) {
    return set_paragraph_bits(handle, paragraph, KSTV_PPR_PAGE_BREAK_BEFORE, on);
}

KSTV_API kstv_result kstv_doctree_set_paragraph_keep(kstv_doctree* handle, int32_t paragraph, int32_t with_next,
                                                     int32_t lines_together) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeParagraph* p = tree.paragraph(paragraph);
        if (p == nullptr) return KSTV_ERR_NOT_FOUND;
        // Both bits are cleared first, so the call replaces the pair instead of adding to it: (0,
        // 1) followed by (1, 0) leaves only KSTV_PPR_KEEP_NEXT.
        p->ppr_fields &= ~(KSTV_PPR_KEEP_NEXT | KSTV_PPR_KEEP_LINES);
        if (with_next != 0) p->ppr_fields |= KSTV_PPR_KEEP_NEXT;
        if (lines_together != 0) p->ppr_fields |= KSTV_PPR_KEEP_LINES;
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_set_paragraph_picture_section(kstv_doctree* handle, int32_t paragraph, int32_t on) {
    // Only marks the paragraph; no section record is created or changed here.
    return set_paragraph_bits(handle, paragraph, KSTV_PPR_PICTURE_SECTION, on);
}

KSTV_API kstv_result kstv_doctree_set_run_color(kstv_doctree* handle, int32_t paragraph, int32_t run, uint32_t color,
                                                uint32_t highlight) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeRun* r = tree.run(paragraph, run);
        if (r == nullptr) return KSTV_ERR_NOT_FOUND;
        // Both colours are overwritten by each call, so a caller changing one must pass the
        // current value of the other, which kstv_doctree_run_color returns.
        r->color = color;
        r->highlight = highlight;
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_set_run_font(kstv_doctree* handle, int32_t paragraph, int32_t run,
                                               const char* family, int32_t size_half_points) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeRun* r = tree.run(paragraph, run);
        if (r == nullptr) return KSTV_ERR_NOT_FOUND;
        // A null family clears the name. The assignment comes before the size because it may
        // throw, in which case the run keeps its old size.
        r->font_family.assign(family != nullptr ? family : "");
        // Sizes are in half-points, so 24 means 12 points. Zero and negative values are stored as
        // 0.
        r->size_half_points = size_half_points > 0 ? size_half_points : 0;
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_set_run_href(kstv_doctree* handle, int32_t paragraph, int32_t run, const char* href,
                                               int32_t len) {
    return with_tree(handle, KSTV_ERR_NOT_FOUND, [&](DocumentTree& tree) {
        TreeRun* r = tree.run(paragraph, run);
        if (r == nullptr) return KSTV_ERR_NOT_FOUND;
        // A null href removes the link whatever len says. It must be caught here, because text_arg
        // would build a view on the null pointer.
        if (href == nullptr) r->href.clear();
        else r->href.assign(text_arg(href, len));
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_table_set_cell_text(kstv_doctree* handle, int32_t table, int32_t row, int32_t col,
                                                      const char* text, int32_t len, kstv_run_flags flags,
                                                      kstv_error* error) {
    const TreePtr tree = lookup(handle);
    TreeTable* t = tree ? tree->table(table) : nullptr;
    if (t == nullptr) return set_error(error, KSTV_ERR_NOT_FOUND, "table not found");
    // This must come before the cell is touched, since the map key is row * cols + col. In a table
    // of 3 columns, row 0 and column 3 would give key 3 and overwrite the first cell of row 1.
    if (!t->has_cell(row, col)) return set_error(error, KSTV_ERR_INVALID_ARG, "cell out of range");
    if (text == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null text");
    try {
        // The new content is one paragraph with one run, built apart from the table. If building
        // it or creating the map entry throws, the cell's earlier content is still in place.
        std::vector<TreeParagraph> content(1);
        content[0].runs.resize(1);
        content[0].runs[0].text.assign(text_arg(text, len));
        content[0].runs[0].flags = flags;
        // The swap replaces everything the cell held, including further paragraphs, and cannot
        // throw. The old content is freed when content goes out of scope.
        t->cell_for_writing(row, col).swap(content);
    } catch (const std::exception& e) {
        return failure(error, e);
    }
    return set_ok(error);
}

/* ---- Blocks -------------------------------------------------------------------------------- */

KSTV_API int32_t kstv_doctree_block_count(const kstv_doctree* handle) {
    // An unknown handle gives 0, the same answer as an empty document.
    return read_value(handle, 0, [](const DocumentTree& tree) { return tree.block_count(); });
}

KSTV_API kstv_doctree_block_type kstv_doctree_block_kind(const kstv_doctree* handle, int32_t block) {
    // 0 stands for an unknown handle or a block index out of range.
    return read_value(handle, 0, [&](const DocumentTree& tree) {
        const auto* b = tree.block(block);
        return b != nullptr ? b->kind : 0;
    });
}

namespace {

// Turns a position in the document into an index within one kind. In a document of image,
// paragraph, image, block 2 asked for as an image gives 1, and asked for as a paragraph gives -1.
// A wrong kind, a bad position and an unknown handle are not told apart.
int32_t block_index_of_kind(const kstv_doctree* handle, int32_t block, int32_t kind) {
    return read_value(handle, -1, [&](const DocumentTree& tree) {
        const auto* b = tree.block(block);
        return b != nullptr && b->kind == kind ? b->index : -1;
    });
}

}  // namespace

// The result is the index that the paragraph and run functions expect; a block position must not
// be passed to them directly.
KSTV_API int32_t kstv_doctree_block_paragraph(const kstv_doctree* tree, int32_t block) {
    return block_index_of_kind(tree, block, KSTV_DOCTREE_BLOCK_PARAGRAPH);
}

KSTV_API int32_t kstv_doctree_block_table(const kstv_doctree* tree, int32_t block) {
    return block_index_of_kind(tree, block, KSTV_DOCTREE_BLOCK_TABLE);
}

KSTV_API int32_t kstv_doctree_block_image(const kstv_doctree* tree, int32_t block) {
    return block_index_of_kind(tree, block, KSTV_DOCTREE_BLOCK_IMAGE);
}

/* ---- Paragraphs and runs ------------------------------------------------------------------- */

KSTV_API int32_t kstv_doctree_paragraph_count(const kstv_doctree* handle) {
    return read_value(handle, 0, [](const DocumentTree& tree) { return tree.paragraph_count(); });
}

KSTV_API int32_t kstv_doctree_paragraph_style(const kstv_doctree* handle, int32_t paragraph) {
    // 0 is also the default style of a record, so it does not prove that the paragraph is missing.
    return read_value(handle, 0, [&](const DocumentTree& tree) {
        const TreeParagraph* p = tree.paragraph(paragraph);
        return p != nullptr ? p->style : 0;
    });
}

KSTV_API int32_t kstv_doctree_paragraph_align(const kstv_doctree* handle, int32_t paragraph) {
    return read_value(handle, 0, [&](const DocumentTree& tree) {
        const TreeParagraph* p = tree.paragraph(paragraph);
        return p != nullptr ? p->align : 0;
    });
}

KSTV_API kstv_ppr_fields kstv_doctree_paragraph_ppr_fields(const kstv_doctree* handle, int32_t paragraph) {
    // The neutral value is unsigned to match the field. The bits tell which properties were set,
    // which the values alone cannot show when they are 0.
    return read_value(handle, 0u, [&](const DocumentTree& tree) {
        const TreeParagraph* p = tree.paragraph(paragraph);
        return p != nullptr ? p->ppr_fields : 0u;
    });
}

KSTV_API kstv_result kstv_doctree_paragraph_indent(const kstv_doctree* handle, int32_t paragraph, int32_t* left,
                                                   int32_t* right, int32_t* first_line) {
    // The neutral value is the error code, so an unknown handle and a missing paragraph give the
    // same answer. In both cases the outputs are left untouched.
    return read_value(handle, KSTV_ERR_NOT_FOUND, [&](const DocumentTree& tree) {
        const TreeParagraph* p = tree.paragraph(paragraph);
        if (p == nullptr) return KSTV_ERR_NOT_FOUND;
        // put skips null pointers, so a caller may ask for just the values it needs.
        put(left, p->indent_left);
        put(right, p->indent_right);
        put(first_line, p->indent_first_line);
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_paragraph_spacing(const kstv_doctree* handle, int32_t paragraph, int32_t* before,
                                                    int32_t* after, int32_t* line) {
    // Works like the indent reader: null outputs are skipped, and nothing is written on failure.
    return read_value(handle, KSTV_ERR_NOT_FOUND, [&](const DocumentTree& tree) {
        const TreeParagraph* p = tree.paragraph(paragraph);
        if (p == nullptr) return KSTV_ERR_NOT_FOUND;
        put(before, p->spacing_before);
        put(after, p->spacing_after);
        put(line, p->spacing_line);
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_doctree_paragraph_text(const kstv_doctree* handle, int32_t paragraph, void* buffer,
                                                 size_t* io_len, kstv_error* error) {
    // Checked before the handle, because the length is how the caller learns the full size.
    // copy_out reports success even when the buffer is too small, so the caller has to compare
    // this length with its capacity.
    if (io_len == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null io_size");
    const TreePtr tree = lookup(handle);
    const TreeParagraph* p = tree ? tree->paragraph(paragraph) : nullptr;
    if (p == nullptr) return set_error(error, KSTV_ERR_NOT_FOUND, "paragraph not found");
    try {
        // text() joins the runs into a temporary string, which lives until copy_out has finished
        // with it. That string needs memory, hence the try around a function that only reads.
        return copy_out(p->text(), buffer, io_len, error);
    } catch (const std::exception& e) {
        return failure(error, e);
    }
}

KSTV_API int32_t kstv_doctree_run_count(const kstv_doctree* handle, int32_t paragraph) {
    // Returns 0 for a missing paragraph as well as for one without runs.
    return read_value(handle, 0, [&](const DocumentTree& tree) {
        const TreeParagraph* p = tree.paragraph(paragraph);
        return p != nullptr ? static_cast<int32_t>(p->runs.size()) : 0;
    });
}

namespace {

// The run a reader asks for, or null after writing "paragraph not found" / "run not found".
const TreeRun* find_run(const TreePtr& tree, int32_t paragraph, int32_t run, kstv_error* error) {
    // Looks up the paragraph and the run in two steps, where DocumentTree::run would give one null
    // for both, so that each case gets its own message. The caller must keep its TreePtr while
    // using the result, which points into the tree.
    const TreeParagraph* p = tree ? tree->paragraph(paragraph) : nullptr;
    if (p == nullptr) {
        set_error(error, KSTV_ERR_NOT_FOUND, "paragraph not found");
        return nullptr;
    }
    // The sign is tested first, so the cast only sees values that size_t can hold.
    if (run < 0 || static_cast<std::size_t>(run) >= p->runs.size()) {
        set_error(error, KSTV_ERR_NOT_FOUND, "run not found");
        return nullptr;
    }
    return &p->runs[static_cast<std::size_t>(run)];
}

}  // namespace

KSTV_API kstv_result kstv_doctree_run_text(const kstv_doctree* handle, int32_t paragraph, int32_t run, void* buffer,
                                           size_t* io_len, kstv_run_flags* flags, kstv_error* error) {
    if (io_len == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null io_size");
    const TreePtr tree = lookup(handle);
    const TreeRun* r = find_run(tree, paragraph, run, error);
    // find_run has already filled in error, so only the code is returned.
    if (r == nullptr) return KSTV_ERR_NOT_FOUND;
    // Written before the text is copied and regardless of the buffer's size, so a call made just
    // to learn the length also delivers the flags.
    if (flags != nullptr) *flags = r->flags;
    // The view refers to the stored text and no string is built, so there is no try here as in the
    // paragraph reader.
    return copy_out(r->text, buffer, io_len, error);
}

KSTV_API kstv_result kstv_doctree_run_color(const kstv_doctree* handle, int32_t paragraph, int32_t run,
                                            uint32_t* color, uint32_t* highlight) {
    const TreePtr tree = lookup(handle);
    // With no error argument there is no message to choose, so the plain lookup does, and a
    // missing paragraph looks like a missing run.
    const TreeRun* r = tree ? tree->run(paragraph, run) : nullptr;
    if (r == nullptr) return KSTV_ERR_NOT_FOUND;
    if (color != nullptr) *color = r->color;
    if (highlight != nullptr) *highlight = r->highlight;
    return KSTV_OK;
}

KSTV_API kstv_result kstv_doctree_run_font(const kstv_doctree* handle, int32_t paragraph, int32_t run, void* buffer,
                                           size_t* io_len, int32_t* size_half_points, kstv_error* error) {
    const TreePtr tree = lookup(handle);
    const TreeRun* r = find_run(tree, paragraph, run, error);
    if (r == nullptr) return KSTV_ERR_NOT_FOUND;
    // Comes before the io_len test, so the size is delivered even when the family name is not
    // wanted.
    put(size_half_points, r->size_half_points);
    // A null io_len is allowed here and means that only the size was asked for. The run has been
    // checked by then, so success still proves that it exists.
    if (io_len == nullptr) return set_ok(error);
    return copy_out(r->font_family, buffer, io_len, error);
}

KSTV_API kstv_result kstv_doctree_run_href(const kstv_doctree* handle, int32_t paragraph, int32_t run, void* buffer,
                                           size_t* io_len, kstv_error* error) {
    // A null io_len ends the call with success before the handle is looked up, so that success
    // says nothing about whether the run exists.
    if (io_len == nullptr) return set_ok(error);
    const TreePtr tree = lookup(handle);
    const TreeRun* r = find_run(tree, paragraph, run, error);
    if (r == nullptr) return KSTV_ERR_NOT_FOUND;
    // A run without a link has an empty href, which is reported as success with length 0.
    return copy_out(r->href, buffer, io_len, error);
}

KSTV_API kstv_result kstv_doctree_paragraph_runs(const kstv_doctree* handle, int32_t paragraph, int32_t first,
                                                 kstv_doctree_run_info* runs, int32_t capacity, int32_t* count,
                                                 kstv_error* error) {
    // Has to be the first check, since the next line writes through count. From there on, any
    // failure leaves the caller with a count of 0.
    if (count == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null count");
    *count = 0;
    if (first < 0 || capacity < 0) return set_error(error, KSTV_ERR_INVALID_ARG, "bad range");
    // A null array is accepted with a capacity of 0. Such a call only checks that the paragraph
    // exists: count stays 0 and does not give the total.
    if (runs == nullptr && capacity > 0) return set_error(error, KSTV_ERR_INVALID_ARG, "null runs");
    const TreePtr tree = lookup(handle);
    const TreeParagraph* p = tree ? tree->paragraph(paragraph) : nullptr;
    if (p == nullptr) return set_error(error, KSTV_ERR_NOT_FOUND, "paragraph not found");
    const std::size_t total = p->runs.size();
    const std::size_t start = static_cast<std::size_t>(first);
    // With 10 runs, first 8 and capacity 5, this gives min(2, 5) = 2. Testing start first keeps
    // total - start from wrapping round when first lies past the end; that case gives 0 and still
    // succeeds, so a caller can page by adding count to first until it gets 0.
    const std::size_t n = start < total ? std::min(total - start, static_cast<std::size_t>(capacity)) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TreeRun& r = p->runs[start + i];
        kstv_doctree_run_info& out = runs[i];
        // The strings are lent, not copied: the pointers lead into the tree, and tree lets go of
        // it on return. They hold only until the document is destroyed, the run's strings are
        // changed or a run is added to this paragraph. Callers should go by the lengths, since the
        // text may contain zero bytes.
        out.text = r.text.data();
        out.text_len = r.text.size();
        out.flags = r.flags;
        out.color = r.color;
        out.highlight = r.highlight;
        out.size_half_points = r.size_half_points;
        out.font_family = r.font_family.data();
        out.font_family_len = r.font_family.size();
        out.href = r.href.data();
        out.href_len = r.href.size();
    }
    *count = static_cast<int32_t>(n);
    return set_ok(error);
}

/* ---- Tables -------------------------------------------------------------------------------- */

KSTV_API int32_t kstv_doctree_table_rows(const kstv_doctree* handle, int32_t table) {
    // 0 means that there is no such table, as kstv_doctree_add_table refuses sizes below 1.
    return read_value(handle, 0, [&](const DocumentTree& tree) {
        const TreeTable* t = tree.table(table);
        return t != nullptr ? t->rows : 0;
    });
}

KSTV_API int32_t kstv_doctree_table_cols(const kstv_doctree* handle, int32_t table) {
    return read_value(handle, 0, [&](const DocumentTree& tree) {
        const TreeTable* t = tree.table(table);
        return t != nullptr ? t->cols : 0;
    });
}

KSTV_API kstv_result kstv_doctree_table_cell_text(const kstv_doctree* handle, int32_t table, int32_t row, int32_t col,
                                                  void* buffer, size_t* io_len, kstv_error* error) {
    if (io_len == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null io_size");
    const TreePtr tree = lookup(handle);
    const TreeTable* t = tree ? tree->table(table) : nullptr;
    if (t == nullptr) return set_error(error, KSTV_ERR_NOT_FOUND, "table not found");
    // cell() does not check its arguments, and a column past the end would read a cell of a later
    // row.
    if (!t->has_cell(row, col)) return set_error(error, KSTV_ERR_INVALID_ARG, "cell out of range");
    try {
        // Paragraphs are joined with nothing between them, so "ab" and "cd" come out as "abcd". A
        // cell that was not set has no paragraphs and gives an empty text with success.
        std::string text;
        for (const TreeParagraph& p : t->cell(row, col)) text += p.text();
        return copy_out(text, buffer, io_len, error);
    } catch (const std::exception& e) {
        return failure(error, e);
    }
}

/* ---- Images -------------------------------------------------------------------------------- */

KSTV_API kstv_result kstv_doctree_image_size(const kstv_doctree* handle, int32_t image, int32_t* width,
                                             int32_t* height) {
    // Reports a missing image by code alone and leaves both outputs untouched in that case.
    const TreePtr tree = lookup(handle);
    const TreeImage* i = tree ? tree->image(image) : nullptr;
    if (i == nullptr) return KSTV_ERR_NOT_FOUND;
    put(width, i->width);
    put(height, i->height);
    return KSTV_OK;
}

KSTV_API kstv_result kstv_doctree_image_bytes(const kstv_doctree* handle, int32_t image, void* buffer, size_t* io_len,
                                              kstv_error* error) {
    if (io_len == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null io_size");
    const TreePtr tree = lookup(handle);
    const TreeImage* i = tree ? tree->image(image) : nullptr;
    if (i == nullptr) return set_error(error, KSTV_ERR_NOT_FOUND, "image not found");
    // The stored bytes go out unchanged, with no terminator added, so io_len is the only measure
    // of where the image ends.
    return copy_out(i->bytes, buffer, io_len, error);
}
