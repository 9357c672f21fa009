// The ODT reader: the package's parts read through the zip reader within a size cap, parsed with
// pugixml, walked into a document tree and loaded into the editor whole.
#include "odt_reader.hpp"

#include <pugixml.hpp>

#include <memory>

#include "app_shell/default_log.hpp"
#include "docx_files.hpp"
#include "import_readers.hpp"
#include "import_tree.hpp"
#include "kstv_io.h"
#include "odt_body.hpp"
#include "odt_styles.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

struct TreeDeleter {
    void operator()(kstv_doctree* t) const { kstv_doctree_destroy(t); }
};
using TreePtr = std::unique_ptr<kstv_doctree, TreeDeleter>;

// Text parts are parsed with their white space kept (it separates words between spans) and
// without a document type: pugixml never expands entities a file declares.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

enum class Entry { ok, missing, too_large, failed };

Entry read_entry(kstv_zip_reader* zip, const char* name, std::string& out) {
    const int64_t size = kstv_zip_reader_entry_size(zip, name);
    if (size == -1 || size == 0) return Entry::missing;
    // Refused before anything of the declared size is allocated.
    if (size < 0 || size > kMaxOdtContentBytes) return Entry::too_large;
    out.assign(static_cast<size_t>(size), '\0');
    size_t read = out.size();
    if (kstv_zip_reader_read_entry(zip, name, reinterpret_cast<uint8_t*>(out.data()), &read, nullptr) != KSTV_OK)
        return Entry::failed;
    out.resize(std::min(read, out.size()));
    return Entry::ok;
}

// The element that holds the document's blocks: office:body's office:text; a body of another
// kind of document (a spreadsheet, a drawing) is none.
pugi::xml_node text_container(const pugi::xml_document& doc) {
    pugi::xml_node root = doc.document_element();
    const pugi::xml_node body = std::string_view(root.name()) == "office:body" ? root : root.child("office:body");
    if (!body) return {};
    if (const pugi::xml_node text = body.child("office:text")) return text;
    for (pugi::xml_node c = body.first_child(); c; c = c.next_sibling())
        if (std::string_view(c.name()).rfind("office:", 0) == 0) return {};
    return body;
}

}  // namespace

kstv_doctree* build_odt_tree(std::string_view content_xml, std::string_view styles_xml, OdtFailure* why,
                             int64_t* offset, const OdtParts* parts) {
    *why = OdtFailure::none;
    pugi::xml_document content;
    const pugi::xml_parse_result parsed = content.load_buffer(content_xml.data(), content_xml.size(), kParseOptions);
    if (!parsed) {
        *why = OdtFailure::not_well_formed;
        if (offset != nullptr) *offset = parsed.offset;
        return nullptr;
    }
    const pugi::xml_node text = text_container(content);
    if (!text) {
        *why = OdtFailure::not_text;
        return nullptr;
    }
    odt::Styles styles;
    pugi::xml_document styles_doc;
    if (!styles_xml.empty()) {
        if (styles_doc.load_buffer(styles_xml.data(), styles_xml.size(), kParseOptions))
            styles.read_part(styles_doc.document_element());
        else
            app::default_log().warn("load_odt: styles.xml is not well-formed; the text is read without its styles");
    }
    styles.read_part(content.document_element());
    TreePtr tree(kstv_doctree_create());
    if (!tree) {
        *why = OdtFailure::too_large;
        return nullptr;
    }
    odt::read_body(tree.get(), styles, text, parts);
    odt::read_master_stories(tree.get(), styles_doc.document_element());
    if (kstv_doctree_paragraph_count(tree.get()) == 0) kstv_doctree_add_paragraph(tree.get(), 0);
    return tree.release();
}

kstv_doctree* read_odt_package(const std::string& path, OdtFailure* why, int64_t* offset) {
    kstv_zip_reader* zip = nullptr;
    if (kstv_zip_reader_open(path.c_str(), &zip, nullptr) != KSTV_OK || zip == nullptr) {
        *why = OdtFailure::not_package;
        return nullptr;
    }
    const std::unique_ptr<kstv_zip_reader, void (*)(kstv_zip_reader*)> open_zip(zip, &kstv_zip_reader_close);
    std::string mimetype, content, styles;
    const Entry type = read_entry(zip, "mimetype", mimetype);
    const Entry body = read_entry(zip, "content.xml", content);
    const Entry look = read_entry(zip, "styles.xml", styles);
    // A package that names its type must name a text document (its templates and masters too).
    if (type == Entry::ok && mimetype.rfind("application/vnd.oasis.opendocument.text", 0) != 0) {
        *why = OdtFailure::not_text;
        return nullptr;
    }
    if (body != Entry::ok) {
        *why = body == Entry::too_large ? OdtFailure::too_large : OdtFailure::no_content;
        return nullptr;
    }
    if (look != Entry::ok) styles.clear();
    const OdtParts pictures = [zip](const std::string& name, std::string& out) {
        return read_entry(zip, name.c_str(), out) == Entry::ok;
    };
    return build_odt_tree(content, styles, why, offset, &pictures);
}

std::string odt_failure_text(OdtFailure why, int64_t offset, bool spanish) {
    const char* key = "odt.no_content";
    switch (why) {
        case OdtFailure::not_package: key = "odt.not_package"; break;
        case OdtFailure::not_text: key = "odt.not_text"; break;
        case OdtFailure::too_large: key = "odt.too_large"; break;
        case OdtFailure::not_well_formed: key = "odt.not_well_formed"; break;
        default: break;
    }
    return ui_text(spanish, "odt.unreadable") + "\n" +
           fill_ui_text(ui_text(spanish, key), {{"offset", std::to_string(offset)}});
}

bool load_odt(TextEditor& e, const std::string& path) {
    OdtFailure why = OdtFailure::none;
    int64_t offset = 0;
    const TreePtr tree(read_odt_package(path, &why, &offset));
    if (!tree) {
        app::default_log().warn("load_odt: '{}' not read ({})", path, static_cast<int>(why));
        // The open path shows one "Open" message with this reason.
        e.load_failure = odt_failure_text(why, offset, e.is_spanish());
        return false;
    }
    load_imported_tree(e, tree.get());
    app::default_log().info("load_odt: imported {} paragraph(s) from '{}'", kstv_doctree_paragraph_count(tree.get()), path);
    return true;
}

}  // namespace kestova::writer
