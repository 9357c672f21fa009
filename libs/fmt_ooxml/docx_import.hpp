// The .docx readers behind the exported entry points: a package into a new document tree, and
// the document properties of docProps/core.xml into the caller's buffers.
#pragma once

#include <cstdint>
#include <string>

#include "kstv_fmt_ooxml.h"

namespace kestova::ooxml::docx {

struct DocxOutcome {
    kstv_result code = KSTV_OK;
    std::string message;  // on success: "" or the "partial import:" note
};

// The arguments are checked by the caller. *out is written only on success.
DocxOutcome import_docx(const char* path, kstv_doctree** out, kstv_docx_list_fn on_list,
                        kstv_docx_section_fn on_section, void* user, uint32_t flags);

struct TextBuffer {
    char* data;
    int32_t capacity;
};

// The eight buffers in the order title, creator, subject, keywords, category, content status,
// created, modified. Usable buffers are emptied before anything else happens.
DocxOutcome read_core_props(const char* path, TextBuffer (&buffers)[8]);

}  // namespace kestova::ooxml::docx
