/*
 * kstv_doc.h: a plain-text document of paragraphs with a caret, a dirty flag and undo.
 *
 * A document is an ordered list of paragraphs of bytes (UTF-8 by convention; the library neither
 * checks nor repairs it), a caret (paragraph index, byte offset) and a history of edit records.
 * It always holds at least one paragraph. Offsets and lengths are in bytes.
 *
 * Four edits change the text: insert, erase, split and merge. Each one that is accepted is
 * applied, recorded on the undo stack as one step (at most 200 steps are kept; the oldest go
 * first), clears the redo stack, moves the caret and sets the dirty flag. A rejected edit changes
 * nothing. The records of a group (see History) make a single step. Undo and redo apply a step's
 * inverse or the step again, move the caret and set the dirty flag as well; only
 * kstv_text_document_clear_dirty clears it.
 *
 * Handles are checked against a process-wide table on every call; a handle value is never
 * handed out twice in the process, so a destroyed handle stays unknown for good. Unknown
 * handles fail softly: code KSTV_ERR_NOT_FOUND or the neutral value each function names. One
 * document must be used by one thread at a time; different documents may be used concurrently.
 */
#ifndef KSTV_DOC_H
#define KSTV_DOC_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"

#define KSTV_DOC_ABI_VERSION 1

typedef struct kstv_text_document kstv_text_document; /* opaque handle */

/* KSTV_DOC_ABI_VERSION. */
KSTV_API int32_t kstv_doc_abi_version(void);

/* ---- Life cycle ---------------------------------------------------------------------------- */

/* A new document: one empty paragraph, caret (0, 0), not dirty, nothing to undo or redo.
 * NULL when it cannot be created. Release it with kstv_text_document_destroy. */
KSTV_API kstv_text_document* kstv_text_document_create(void);

/* Forgets the handle and frees the document; NULL and unknown handles are ignored. */
KSTV_API void kstv_text_document_destroy(kstv_text_document* doc);

/* ---- Reading ------------------------------------------------------------------------------- */

/* Number of paragraphs (at least 1); 0 for an unknown handle. */
KSTV_API int32_t kstv_text_document_paragraph_count(const kstv_text_document* doc);

/* Byte length of a paragraph; -1 for an unknown handle or an index outside the document. */
KSTV_API int32_t kstv_text_document_paragraph_size(const kstv_text_document* doc, int32_t paragraph);

/* Copies the paragraph's bytes, without a terminating zero, into buffer when buffer is not NULL
 * and *io_len is at least their number; *io_len always receives the full length and the result
 * is KSTV_OK, so a small buffer is not an error (compare and ask again). Fails with
 * KSTV_ERR_INVALID_ARG "null io_size_inout" for a NULL io_len (checked first), and
 * KSTV_ERR_NOT_FOUND "doc/paragraph not found", leaving *io_len as it was. */
KSTV_API kstv_result kstv_text_document_paragraph_read(const kstv_text_document* doc, int32_t paragraph,
                                                       void* buffer, size_t* io_len, kstv_error* error);

/* ---- Editing -------------------------------------------------------------------------------
 * Each returns KSTV_OK, KSTV_ERR_NOT_FOUND "doc not found" or KSTV_ERR_INVALID_ARG with
 * "insert rejected", "erase rejected", "split rejected" or "merge rejected".
 */

/* Inserts exactly len bytes of utf8 at (paragraph, offset); caret after them. Accepted when the
 * paragraph exists, 0 <= offset <= its length, len > 0 (a negative len does not mean a
 * zero-terminated text) and utf8 is not NULL, and the paragraph stays within 2^31 - 1 bytes. */
KSTV_API kstv_result kstv_text_document_insert(kstv_text_document* doc, int32_t paragraph, int32_t offset,
                                               const char* utf8, int32_t len, kstv_error* error);

/* Erases up to len bytes from offset (fewer when the paragraph ends first); caret at offset.
 * Accepted when the paragraph exists, 0 <= offset < its length and len > 0: an erase at the
 * very end of a paragraph is rejected. */
KSTV_API kstv_result kstv_text_document_erase(kstv_text_document* doc, int32_t paragraph, int32_t offset,
                                              int32_t len, kstv_error* error);

/* Moves the bytes from offset to the end into a new paragraph right after; caret (paragraph + 1,
 * 0). Accepted when the paragraph exists and 0 <= offset <= its length. */
KSTV_API kstv_result kstv_text_document_split_paragraph(kstv_text_document* doc, int32_t paragraph,
                                                        int32_t offset, kstv_error* error);

/* Appends the next paragraph to this one and removes it; caret at the former end of this one.
 * Accepted when paragraph >= 0, a next paragraph exists and the result stays within 2^31 - 1
 * bytes. */
KSTV_API kstv_result kstv_text_document_merge_paragraphs(kstv_text_document* doc, int32_t paragraph,
                                                         kstv_error* error);

/* ---- History -------------------------------------------------------------------------------
 * A group gathers the edits recorded between kstv_text_document_begin_group and the matching
 * kstv_text_document_end_group into one step, for undo, redo and the 200-step limit alike (a
 * command that makes many edits is then undone by one undo). Groups nest: only the outermost
 * pair makes a step, and a group without an accepted edit records nothing. Undo and redo close
 * every open group before they act.
 */

/* Opens a group, or one more level of the open one. KSTV_OK, or KSTV_ERR_NOT_FOUND for an
 * unknown handle. */
KSTV_API kstv_result kstv_text_document_begin_group(kstv_text_document* doc);

/* Closes the innermost open group. KSTV_OK; KSTV_ERR_INVALID_ARG when no group is open (also
 * when an undo or redo closed it); KSTV_ERR_NOT_FOUND for an unknown handle. */
KSTV_API kstv_result kstv_text_document_end_group(kstv_text_document* doc);

/* Undoes the newest step (or redoes the newest undone one). KSTV_OK, or KSTV_ERR_NOT_FOUND
 * when there is nothing to do or the handle is unknown. */
KSTV_API kstv_result kstv_text_document_undo(kstv_text_document* doc);
KSTV_API kstv_result kstv_text_document_redo(kstv_text_document* doc);

/* 1 when there is something to undo (redo), else 0, also for an unknown handle. */
KSTV_API int32_t kstv_text_document_can_undo(const kstv_text_document* doc);
KSTV_API int32_t kstv_text_document_can_redo(const kstv_text_document* doc);

/* ---- Caret and dirty flag ------------------------------------------------------------------ */

/* Writes the caret into each non-NULL pointer; (0, 0) for an unknown handle. */
KSTV_API void kstv_text_document_get_caret(const kstv_text_document* doc, int32_t* paragraph, int32_t* offset);

/* Moves the caret to the paragraph with the offset clamped to 0 .. its length (not moved to a
 * character boundary). A paragraph outside the document or an unknown handle changes nothing.
 * Records nothing and leaves the dirty flag alone. */
KSTV_API void kstv_text_document_set_caret(kstv_text_document* doc, int32_t paragraph, int32_t offset);

/* 1 when the document changed since the flag was last cleared, else 0 (also when unknown). */
KSTV_API int32_t kstv_text_document_is_dirty(const kstv_text_document* doc);

/* Clears the dirty flag (after a load or a save); an unknown handle is ignored. */
KSTV_API void kstv_text_document_clear_dirty(kstv_text_document* doc);

#endif /* KSTV_DOC_H */
