#include "docx_import.hpp"

#include <spdlog/spdlog.h>

#include <cstring>
#include <new>

#include "docx_body_reader.hpp"
#include "kstv_io.h"
#include "kstv_platform/utf8.hpp"
#include "opened_package.hpp"
#include "package_reader.hpp"

namespace kestova::ooxml::docx {

namespace {

constexpr const char* kCannotOpenDocx = "cannot open .docx as zip";

// What the archive says about a part before it is read.
enum class Presence { present, missing, too_large, unreadable };

Presence presence_of(kstv_zip_reader* reader, const char* name) {
    const int64_t size = kstv_zip_reader_entry_size(reader, name);
    if (size > 0) return static_cast<uint64_t>(size) > kPartCap ? Presence::too_large : Presence::present;
    if (size == 0) return Presence::missing;
    if (size == KSTV_ZIP_ENTRY_TOO_LARGE) return Presence::too_large;
    kstv_error error{};
    size_t length = 0;
    if (kstv_zip_reader_read_entry(reader, name, nullptr, &length, &error) != KSTV_ERR_IO) return Presence::missing;
    return Presence::unreadable;
}

// Parses bytes in place with the options every part of the library is read with (text that is
// only whitespace kept where it is an element's whole content, no entity declarations
// expanded); the parser's description on failure.
bool parse_part(PartBytes& bytes, pugi::xml_document& doc, std::string& failure) {
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;
    const pugi::xml_parse_result parsed =
        doc.load_buffer_inplace(bytes.data.get(), bytes.size, options, pugi::encoding_auto);
    if (parsed) return true;
    failure = parsed.description();
    return false;
}

class TreeGuard {
public:
    explicit TreeGuard(kstv_doctree* tree) : tree_(tree) {}
    ~TreeGuard() {
        if (tree_ != nullptr) kstv_doctree_destroy(tree_);
    }
    TreeGuard(const TreeGuard&) = delete;
    TreeGuard& operator=(const TreeGuard&) = delete;
    kstv_doctree* get() const { return tree_; }
    kstv_doctree* release() {
        kstv_doctree* tree = tree_;
        tree_ = nullptr;
        return tree;
    }

private:
    kstv_doctree* tree_;
};

void fill(TextBuffer& buffer, std::string_view text) {
    if (buffer.data == nullptr || buffer.capacity <= 0) return;
    const std::size_t length =
        kstv::platform::utf8_prefix_length(text, static_cast<std::size_t>(buffer.capacity) - 1);
    std::memcpy(buffer.data, text.data(), length);
    buffer.data[length] = '\0';
}

bool whitespace_only(std::string_view text) {
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

}  // namespace

DocxOutcome import_docx(const char* path, kstv_doctree** out, kstv_docx_list_fn on_list,
                        kstv_docx_section_fn on_section, void* user) {
    OpenedArchive archive(path);
    if (!archive.ok()) return {KSTV_ERR_NOT_FOUND, kCannotOpenDocx};
    ImportReport report;
    Package package(archive.get(), report);

    switch (presence_of(archive.get(), "word/document.xml")) {
        case Presence::missing: return {KSTV_ERR_NOT_FOUND, "word/document.xml not found"};
        case Presence::too_large: return {KSTV_ERR_IO, "word/document.xml too large"};
        case Presence::unreadable: return {KSTV_ERR_IO, "read document.xml failed"};
        case Presence::present: break;
    }
    PartBytes document_bytes = package.read_part("word/document.xml");
    switch (document_bytes.status) {
        case PartStatus::ok: break;
        case PartStatus::missing: return {KSTV_ERR_NOT_FOUND, "word/document.xml not found"};
        // The size passed the cap and the budget is fresh: only the allocation can refuse it.
        case PartStatus::refused: return {KSTV_ERR_CREATE_FAILED, "document.xml allocation failed"};
        default: return {KSTV_ERR_IO, "read document.xml failed"};
    }
    pugi::xml_document document;
    std::string failure;
    if (!parse_part(document_bytes, document, failure)) return {KSTV_ERR_IO, failure};

    TreeGuard tree(kstv_doctree_create());
    if (tree.get() == nullptr) return {KSTV_ERR_CREATE_FAILED, "doctree create"};

    const pugi::xml_node body = document.child("w:document").child("w:body");
    const RelationshipMap rels = read_relationship_map(package, "word/_rels/document.xml.rels");
    NumberingMap numbering;
    if (on_list != nullptr) numbering = read_numbering_kinds(package);

    BodyReader reader;
    reader.tree = tree.get();
    reader.package = &package;
    reader.rels = &rels;
    reader.numbering = &numbering;
    reader.on_list = on_list;
    reader.user = user;
    read_body(body, reader);

    if (on_section != nullptr) {
        const SectionTexts texts = read_section_texts(body, package, rels);
        if (texts.header_found || texts.footer_found) {
            kstv_docx_section_info info{};
            info.header_text = texts.header_found ? texts.header.c_str() : nullptr;
            info.footer_text = texts.footer_found ? texts.footer.c_str() : nullptr;
            info.has_page_field = texts.has_page_field ? 1 : 0;
            on_section(&info, user);
        }
    }
    archive.close();
    spdlog::info("kstv_ooxml: imported {} paragraphs, {} tables, {} images from {}", reader.paragraphs,
                 reader.tables, reader.images, path);
    *out = tree.release();
    return {KSTV_OK, report.message()};
}

DocxOutcome read_core_props(const char* path, TextBuffer (&buffers)[8]) {
    for (TextBuffer& buffer : buffers)
        if (buffer.data != nullptr && buffer.capacity > 0) buffer.data[0] = '\0';
    if (path == nullptr) return {KSTV_ERR_INVALID_ARG, "null path"};
    OpenedArchive archive(path);
    if (!archive.ok()) return {KSTV_ERR_NOT_FOUND, kCannotOpenDocx};
    ImportReport report;
    Package package(archive.get(), report);
    switch (presence_of(archive.get(), "docProps/core.xml")) {
        case Presence::missing: return {};
        case Presence::too_large: return {KSTV_ERR_IO, "docProps/core.xml too large"};
        case Presence::unreadable: return {KSTV_ERR_IO, "read core.xml failed"};
        case Presence::present: break;
    }
    PartBytes bytes = package.read_part("docProps/core.xml");
    archive.close();
    switch (bytes.status) {
        case PartStatus::ok: break;
        case PartStatus::missing: return {};
        case PartStatus::refused: return {KSTV_ERR_CREATE_FAILED, "core.xml allocation failed"};
        default: return {KSTV_ERR_IO, "read core.xml failed"};
    }
    pugi::xml_document doc;
    std::string failure;
    if (!parse_part(bytes, doc, failure)) return {KSTV_ERR_IO, "core.xml parse failed"};
    static constexpr const char* kElements[8] = {"dc:title",         "dc:creator",      "dc:subject",
                                                 "cp:keywords",      "cp:category",     "cp:contentStatus",
                                                 "dcterms:created",  "dcterms:modified"};
    const pugi::xml_node root = doc.child("cp:coreProperties");
    for (int i = 0; i < 8; ++i) {
        const pugi::xml_node element = root.child(kElements[i]);
        std::string text = element.value();
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
        if (!whitespace_only(text)) fill(buffers[i], text);
    }
    return {};
}

}  // namespace kestova::ooxml::docx
