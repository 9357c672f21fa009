// The exported .docx functions of kstv_fmt_ooxml: argument checks, settings filled from the
// caller's records, and no exception let through.
#include <exception>
#include <new>

#include "docx_export.hpp"
#include "docx_import.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_platform/error.hpp"

namespace docx = kestova::ooxml::docx;
using kstv::platform::set_error;
using kstv::platform::set_ok;

namespace {

// Runs the body and turns whatever it throws into a result code, so no exception unwinds into a C
// caller. The order of the handlers matters: bad_alloc is also a std::exception and would
// otherwise lose its own code, and the last handler takes objects that derive from neither.
template <class Body>
kstv_result guarded_docx(kstv_error* error, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return set_error(error, KSTV_ERR_CREATE_FAILED, "out of memory");
    } catch (const std::exception& e) {
        return set_error(error, KSTV_ERR_FAILURE, e.what());
    } catch (...) {
        return set_error(error, KSTV_ERR_FAILURE, "unknown failure");
    }
}

// Success with an empty message clears the error record. Success with a message goes through
// set_error with the KSTV_OK code, so the caller gets the text along with a successful result;
// failures take the same path with their own code.
kstv_result report(kstv_error* error, const docx::DocxOutcome& outcome) {
    if (outcome.code == KSTV_OK && outcome.message.empty()) return set_ok(error);
    return set_error(error, outcome.code, outcome.message);
}

// Building a std::string from a null pointer is undefined, so a null field becomes an empty string
// here.
std::string copied(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// The four exported versions end here; an older one passes null or 0 for what its signature lacks,
// and the null checks below then leave the settings at their defaults.
kstv_result export_docx(const kstv_doctree* tree, const char* path, const int32_t* list_kinds,
                        int32_t list_kind_count, const kstv_docx_export_options* options,
                        const kstv_docx_core_props* props, int32_t style_preset, kstv_error* error) {
    if (tree == nullptr || path == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    return guarded_docx(error, [&] {
        docx::DocxWriteSettings settings;
        // Array and count are taken together or not at all: a null array with a count of 5, or an
        // array with a count of 0, leaves the defaults.
        if (list_kinds != nullptr && list_kind_count > 0) {
            settings.list_kinds = list_kinds;
            settings.list_kind_count = list_kind_count;
        }
        if (options != nullptr) {
            settings.header_text = copied(options->header_text);
            settings.footer_text = copied(options->footer_text);
            settings.page_numbers = options->page_numbers != 0;
        }
        if (props != nullptr) {
            // Set even when the record's fields are all null, so the writer can tell an empty
            // record from no record.
            settings.core_props_present = true;
            // Filled by position, so this order has to match the member order of the core
            // settings.
            settings.core = {copied(props->title),    copied(props->creator),        copied(props->subject),
                             copied(props->keywords), copied(props->category),       copied(props->content_status),
                             copied(props->created),  copied(props->modified)};
        }
        settings.style_preset = style_preset;
        // Reads page_numbers, so it must come after the options block that sets it. With preset 1
        // and page numbers on, the number is placed in the header.
        if (style_preset == 1) settings.page_number_in_header = settings.page_numbers;
        // The writer receives the error record itself, so its result is returned as it stands and
        // does not go through report.
        return docx::write_docx_package(tree, path, settings, error);
    });
}

}  // namespace

// The older versions forward one to the next: this one has no callbacks, v2 adds them, and v3 adds
// the flags and does the work.
KSTV_API kstv_result kstv_ooxml_import_docx(const char* path, kstv_doctree** out, kstv_error* error) {
    return kstv_ooxml_import_docx_v2(path, out, nullptr, nullptr, nullptr, error);
}

KSTV_API kstv_result kstv_ooxml_import_docx_v2(const char* path, kstv_doctree** out, kstv_docx_list_fn on_list,
                                               kstv_docx_section_fn on_section, void* user, kstv_error* error) {
    // Flags of 0 stand for a caller that predates them.
    return kstv_ooxml_import_docx_v3(path, out, on_list, on_section, user, 0, error);
}

KSTV_API kstv_result kstv_ooxml_import_docx_v3(const char* path, kstv_doctree** out, kstv_docx_list_fn on_list,
                                               kstv_docx_section_fn on_section, void* user, uint32_t flags,
                                               kstv_error* error) {
    // Checked before the guard starts, so the importer gets a path and a place for the tree that
    // are not null.
    if (path == nullptr || out == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    return guarded_docx(error,
                        [&] { return report(error, docx::import_docx(path, out, on_list, on_section, user, flags)); });
}

KSTV_API kstv_result kstv_ooxml_read_core_props(const char* path, char* title, int32_t title_cap, char* creator,
                                                int32_t creator_cap, char* subject, int32_t subject_cap,
                                                char* keywords, int32_t keywords_cap, char* category,
                                                int32_t category_cap, char* content_status,
                                                int32_t content_status_cap, char* created, int32_t created_cap,
                                                char* modified, int32_t modified_cap, kstv_error* error) {
    // A buffer is given as pointer and capacity without a name, so its position in this array is
    // what ties it to its property. A change of order here has to go together with
    // read_core_props.
    docx::TextBuffer buffers[8] = {{title, title_cap},       {creator, creator_cap},
                                   {subject, subject_cap},   {keywords, keywords_cap},
                                   {category, category_cap}, {content_status, content_status_cap},
                                   {created, created_cap},   {modified, modified_cap}};
    return guarded_docx(error, [&] {
        const kstv_result result = report(error, docx::read_core_props(path, buffers));
        return result;
    });
}

// No list kinds, options or properties, and style preset 0.
KSTV_API kstv_result kstv_ooxml_export_docx(const kstv_doctree* tree, const char* path, kstv_error* error) {
    return export_docx(tree, path, nullptr, 0, nullptr, nullptr, 0, error);
}

KSTV_API kstv_result kstv_ooxml_export_docx_v2(const kstv_doctree* tree, const char* path, const int32_t* list_kinds,
                                               int32_t list_kind_count, const kstv_docx_export_options* options,
                                               kstv_error* error) {
    return export_docx(tree, path, list_kinds, list_kind_count, options, nullptr, 0, error);
}

KSTV_API kstv_result kstv_ooxml_export_docx_v3(const kstv_doctree* tree, const char* path, const int32_t* list_kinds,
                                               int32_t list_kind_count, const kstv_docx_export_options* options,
                                               const kstv_docx_core_props* props, kstv_error* error) {
    // Style preset 0 keeps the page number out of the preset 1 branch.
    return export_docx(tree, path, list_kinds, list_kind_count, options, props, 0, error);
}

KSTV_API kstv_result kstv_ooxml_export_docx_v4(const kstv_doctree* tree, const char* path, const int32_t* list_kinds,
                                               int32_t list_kind_count, const kstv_docx_export_options* options,
                                               const kstv_docx_core_props* props, int32_t style_preset,
                                               kstv_error* error) {
    return export_docx(tree, path, list_kinds, list_kind_count, options, props, style_preset, error);
}
