// The exported C functions of kstv_doc: handle lookup, argument checks, no exception escapes.
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "kstv_doc.h"
#include "kstv_platform/error.hpp"
#include "kstv_platform/handle_registry.hpp"
#include "kstv_platform/text_copy.hpp"
#include "text_document.hpp"

using kestova::doc::internal::TextDocument;
using kstv::platform::set_error;
using kstv::platform::set_ok;

namespace {

using Documents = kstv::platform::ProcessHandles<TextDocument, kstv_text_document, 0x00000D0C00000000>;
using DocPtr = std::shared_ptr<TextDocument>;

// The returned shared_ptr holds its own share of the document, so the object stays alive until the
// calling function ends, even when the handle is erased meanwhile. It is empty when the registry
// does not find the handle, and callers test for that before use.
DocPtr lookup(const kstv_text_document* doc) { return Documents::find(doc); }

// Runs one edit: "doc not found" for an unknown handle, `rejected` when the edit refuses.
template <typename Edit>
kstv_result run_edit(kstv_text_document* handle, kstv_error* error, const char* rejected, Edit edit) {
    const DocPtr doc = lookup(handle);
    if (!doc) return set_error(error, KSTV_ERR_NOT_FOUND, "doc not found");
    try {
        // The four edits check their arguments before they record anything, so a refusal here
        // means that the text, the caret and both history stacks are unchanged.
        if (!edit(*doc)) return set_error(error, KSTV_ERR_INVALID_ARG, rejected);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so it has to be caught first; otherwise the
        // handler below would take it and report e.what() instead of this fixed text.
        return set_error(error, KSTV_ERR_FAILURE, "out of memory");
    } catch (const std::exception& e) {
        return set_error(error, KSTV_ERR_FAILURE, e.what());
    }
    return set_ok(error);
}

// Undo and redo report no message; a failure inside counts as nothing done.
template <typename Step>
kstv_result run_history(kstv_text_document* handle, Step step) {
    const DocPtr doc = lookup(handle);
    if (!doc) return KSTV_ERR_NOT_FOUND;
    try {
        // A step returns false when its stack is empty, which gives the same code as an unknown
        // handle.
        return step(*doc) ? KSTV_OK : KSTV_ERR_NOT_FOUND;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

}  // namespace

KSTV_API int32_t kstv_doc_abi_version(void) { return KSTV_DOC_ABI_VERSION; }

KSTV_API kstv_text_document* kstv_text_document_create(void) {
    try {
        // Both the allocation and the registration may throw; a C caller cannot receive an
        // exception, so it gets null instead.
        return Documents::insert(std::make_shared<TextDocument>());
    } catch (...) {
        return nullptr;
    }
}

KSTV_API void kstv_text_document_destroy(kstv_text_document* doc) {
    // A call that looked the document up earlier still holds its share and can finish on a live
    // object.
    Documents::erase(doc);
}

KSTV_API int32_t kstv_text_document_paragraph_count(const kstv_text_document* handle) {
    const DocPtr doc = lookup(handle);
    // A live document has at least one paragraph: the constructor makes one, and a merge needs
    // two. A count of 0 therefore means an unknown handle.
    return doc ? doc->paragraph_count() : 0;
}

KSTV_API int32_t kstv_text_document_paragraph_size(const kstv_text_document* handle, int32_t paragraph) {
    const DocPtr doc = lookup(handle);
    // The failure value is -1 because 0 is the valid size of an empty paragraph.
    if (!doc || !doc->has_paragraph(paragraph)) return -1;
    // The cast cannot lose anything, since insert and merge refuse to let a paragraph grow past
    // the int32 maximum.
    return static_cast<int32_t>(doc->paragraph(paragraph).size());
}

KSTV_API kstv_result kstv_text_document_paragraph_read(const kstv_text_document* handle, int32_t paragraph,
                                                       void* buffer, size_t* io_len, kstv_error* error) {
    // Checked before the lookup because io_len is handed on to the copy below.
    if (io_len == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null io_size_inout");
    const DocPtr doc = lookup(handle);
    if (!doc || !doc->has_paragraph(paragraph)) return set_error(error, KSTV_ERR_NOT_FOUND, "doc/paragraph not found");
    kstv::platform::copy_bytes_out(doc->paragraph(paragraph), buffer, io_len);
    return set_ok(error);
}

KSTV_API kstv_result kstv_text_document_insert(kstv_text_document* doc, int32_t paragraph, int32_t offset,
                                               const char* utf8, int32_t len, kstv_error* error) {
    // The lambda may capture its arguments by reference because run_edit calls it before returning
    // and does not keep it.
    return run_edit(doc, error, "insert rejected",
                    [&](TextDocument& d) { return d.insert(paragraph, offset, utf8, len); });
}

KSTV_API kstv_result kstv_text_document_erase(kstv_text_document* doc, int32_t paragraph, int32_t offset,
                                              int32_t len, kstv_error* error) {
    // A length that runs past the paragraph's end is cut, not rejected; an offset at or past the
    // end is rejected.
    return run_edit(doc, error, "erase rejected", [&](TextDocument& d) { return d.erase(paragraph, offset, len); });
}

KSTV_API kstv_result kstv_text_document_split_paragraph(kstv_text_document* doc, int32_t paragraph,
                                                        int32_t offset, kstv_error* error) {
    // An offset of 0 or of the paragraph's full length is accepted and leaves an empty paragraph
    // on that side.
    return run_edit(doc, error, "split rejected", [&](TextDocument& d) { return d.split(paragraph, offset); });
}

KSTV_API kstv_result kstv_text_document_merge_paragraphs(kstv_text_document* doc, int32_t paragraph,
                                                         kstv_error* error) {
    // Joins the paragraph with the one after it, so the last paragraph is rejected.
    return run_edit(doc, error, "merge rejected", [&](TextDocument& d) { return d.merge(paragraph); });
}

KSTV_API kstv_result kstv_text_document_begin_group(kstv_text_document* handle) {
    const DocPtr doc = lookup(handle);
    if (!doc) return KSTV_ERR_NOT_FOUND;
    // Raises a counter and nothing else: no undo step exists until the first edit inside the group
    // is recorded.
    doc->begin_group();
    return KSTV_OK;
}

KSTV_API kstv_result kstv_text_document_end_group(kstv_text_document* handle) {
    const DocPtr doc = lookup(handle);
    if (!doc) return KSTV_ERR_NOT_FOUND;
    // False means that no group was open. That also happens when an undo or redo came between
    // begin and end, as both close the group.
    return doc->end_group() ? KSTV_OK : KSTV_ERR_INVALID_ARG;
}

KSTV_API kstv_result kstv_text_document_undo(kstv_text_document* doc) {
    return run_history(doc, [](TextDocument& d) { return d.undo(); });
}

KSTV_API kstv_result kstv_text_document_redo(kstv_text_document* doc) {
    return run_history(doc, [](TextDocument& d) { return d.redo(); });
}

KSTV_API int32_t kstv_text_document_can_undo(const kstv_text_document* handle) {
    const DocPtr doc = lookup(handle);
    return doc && doc->can_undo() ? 1 : 0;
}

KSTV_API int32_t kstv_text_document_can_redo(const kstv_text_document* handle) {
    const DocPtr doc = lookup(handle);
    return doc && doc->can_redo() ? 1 : 0;
}

KSTV_API void kstv_text_document_get_caret(const kstv_text_document* handle, int32_t* paragraph, int32_t* offset) {
    const DocPtr doc = lookup(handle);
    // Either output may be null. An unknown handle yields 0 and 0, the caret position of a new
    // document.
    if (paragraph != nullptr) *paragraph = doc ? doc->caret_paragraph() : 0;
    if (offset != nullptr) *offset = doc ? doc->caret_offset() : 0;
}

KSTV_API void kstv_text_document_set_caret(kstv_text_document* handle, int32_t paragraph, int32_t offset) {
    if (const DocPtr doc = lookup(handle)) doc->set_caret(paragraph, offset);
}

KSTV_API int32_t kstv_text_document_is_dirty(const kstv_text_document* handle) {
    const DocPtr doc = lookup(handle);
    return doc && doc->dirty() ? 1 : 0;
}

KSTV_API void kstv_text_document_clear_dirty(kstv_text_document* handle) {
    // Touches the flag alone; the undo history stays, and the next edit, undo or redo that changes
    // the text sets the flag again.
    if (const DocPtr doc = lookup(handle)) doc->clear_dirty();
}
