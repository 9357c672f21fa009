#include "docx_export.hpp"

#include <spdlog/spdlog.h>

#include <exception>
#include <new>
#include <set>

#include "docx_body_writer.hpp"
#include "docx_fixed_parts.hpp"
#include "docx_package_parts.hpp"
#include "kstv_platform/error.hpp"
#include "part_writer.hpp"

namespace kestova::ooxml::docx {

namespace {

bool default_adder(kstv_zip_writer* writer, const char* part_name, std::string_view text, void*) {
    return add_zip_part(writer, part_name, text);
}

// The picture's bytes, fetched when it is stored; empty when the tree cannot give them.
std::string picture_bytes(const kstv_doctree* tree, int32_t image) {
    size_t length = 0;
    if (kstv_doctree_image_bytes(tree, image, nullptr, &length, nullptr) != KSTV_OK || length == 0) return {};
    std::string bytes;
    try {
        bytes.resize(length);
    } catch (const std::bad_alloc&) {
        spdlog::warn("kstv_ooxml: picture {} of {} bytes could not be allocated, stored empty", image, length);
        return {};
    }
    size_t got = length;
    if (kstv_doctree_image_bytes(tree, image, bytes.data(), &got, nullptr) != KSTV_OK || got != length) return {};
    return bytes;
}

}  // namespace

kstv_result write_docx_package(const kstv_doctree* tree, const char* path, DocxWriteSettings& settings,
                               kstv_error* error, PartAdder adder, void* adder_context) {
    using kstv::platform::set_error;
    using kstv::platform::set_ok;
    if (tree == nullptr || path == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    if (adder == nullptr) adder = default_adder;
    kstv_zip_writer* writer = nullptr;
    kstv_error zip_error{};
    if (kstv_zip_writer_create(path, &writer, &zip_error) != KSTV_OK) {
        // The zip writer's own code and message reach the caller.
        if (error != nullptr) *error = zip_error;
        return KSTV_ERR_IO;
    }

    bool ok = true;
    auto add = [&](const std::string& name, std::string_view text) {
        if (ok) ok = adder(writer, name.c_str(), text, adder_context);
    };
    try {
        const DocumentBody body = build_document_xml(tree, settings);
        // One Default per picture type other than PNG, in order of first use.
        std::vector<MediaType> extra_media;
        std::set<std::string> seen{"png"};
        for (const WrittenPicture& picture : body.pictures)
            if (seen.insert(picture.extension).second) extra_media.push_back({picture.extension, picture.content_type});

        add("[Content_Types].xml",
            build_content_types(settings.numbering_rel != 0, settings.header_rel != 0, settings.footer_rel != 0,
                                settings.core_props_present, settings.styles_rel != 0, extra_media));
        add("_rels/.rels", build_package_rels(settings.core_props_present));
        add("word/document.xml", body.xml);
        if (settings.core_props_present) {
            add("docProps/core.xml", build_core_xml(settings.core));
            add("docProps/app.xml", build_app_xml());
        }
        const bool has_rels = !body.pictures.empty() || !body.links.empty() || settings.numbering_rel != 0 ||
                              settings.header_rel != 0 || settings.footer_rel != 0 || settings.styles_rel != 0;
        if (has_rels) {
            add("word/_rels/document.xml.rels", build_document_rels(body, settings));
            // One picture in memory at a time.
            for (const WrittenPicture& picture : body.pictures) {
                if (!ok) break;
                add(picture.part_name(), picture_bytes(tree, picture.image));
            }
        }
        if (settings.styles_rel != 0) add("word/styles.xml", build_styles_xml());
        if (settings.numbering_rel != 0) add("word/numbering.xml", build_numbering_xml());
        if (settings.header_rel != 0)
            add("word/header1.xml",
                build_header_footer_part("w:hdr", settings.header_text, settings.page_number_in_header, true));
        if (settings.footer_rel != 0)
            add("word/footer1.xml", build_header_footer_part("w:ftr", settings.footer_text,
                                                             settings.page_numbers && !settings.page_number_in_header,
                                                             false));
    } catch (const std::exception&) {
        // Out of memory while a part was built: the archive is still closed, and discarded.
        ok = false;
    }
    const bool closed = kstv_zip_writer_close(writer, nullptr) == KSTV_OK;
    if (!ok || !closed) return set_error(error, KSTV_ERR_IO, "failed writing docx parts");
    spdlog::info("kstv_ooxml: exported {} paragraphs to {}", kstv_doctree_paragraph_count(tree), path);
    return set_ok(error);
}

}  // namespace kestova::ooxml::docx
