/*
 * Builds, as strings, the XML parts that describe the package as a whole: the content type list,
 * the package relationships, and the core and application properties. Small helpers append one
 * element each, and the builders put them between a root's start and end tags. The content types
 * and the relationships each take a core_props flag; the two must agree, or one would name
 * property parts the other leaves out. Property texts and timestamps are escaped, while part
 * names, types and relationship targets go in as given.
 */
#include "docx_package_parts.hpp"

#include "docx_namespaces.hpp"
#include "part_writer.hpp"

namespace kestova::ooxml::docx {

namespace {

// The part name is absolute and starts with a slash, unlike the relationship targets below, which
// are relative to the package root. Neither argument may hold characters that need escaping in an
// attribute.
void add_override(std::string& out, std::string_view part, std::string_view type) {
    out += "<Override PartName=\"";
    out += part;
    out += "\" ContentType=\"";
    out += type;
    out += "\"/>";
}

void add_relationship(std::string& out, std::string_view id, std::string_view type, std::string_view target) {
    out += "<Relationship Id=\"";
    out += id;
    out += "\" Type=\"";
    out += type;
    out += "\" Target=\"";
    out += target;
    out += "\"/>";
}

void add_text_element(std::string& out, std::string_view name, const std::string& text) {
    // An empty property is left out altogether instead of being written as an empty element.
    if (text.empty()) return;
    out += '<';
    out += name;
    out += '>';
    append_xml_escaped(out, text);
    out += "</";
    out += name;
    out += '>';
}

// The xsi:type attribute is required on these elements by the core properties format. It relies on
// the xsi and dcterms prefixes that build_core_xml declares on the root.
void add_timestamp(std::string& out, std::string_view name, const std::string& stamp) {
    out += '<';
    out += name;
    out += " xsi:type=\"dcterms:W3CDTF\">";
    append_xml_escaped(out, stamp);
    out += "</";
    out += name;
    out += '>';
}

}  // namespace

// "numbering" becomes
// "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml".
std::string wordprocessing_type(std::string_view kind) {
    return "application/vnd.openxmlformats-officedocument.wordprocessingml." + std::string(kind) + "+xml";
}

std::string build_content_types(const std::vector<PartType>& parts, bool core_props,
                                const std::vector<MediaType>& extra_media) {
    std::string out(kXmlDeclaration);
    out += "<Types xmlns=\"";
    out += kNsContentTypes;
    // Defaults apply by file extension and the overrides further down to single parts. PNG is
    // always declared here, so extra_media must not list it again: an extension may have only one
    // default.
    out += "\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Default Extension=\"png\" ContentType=\"image/png\"/>";
    for (const MediaType& media : extra_media) {
        out += "<Default Extension=\"";
        out += media.extension;
        out += "\" ContentType=\"";
        out += media.content_type;
        out += "\"/>";
    }
    add_override(out, "/word/document.xml",
                 "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    for (const PartType& part : parts) add_override(out, part.part, part.content_type);
    // The flag stands for both property parts, so app.xml is declared whenever core.xml is.
    if (core_props) {
        add_override(out, "/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
        add_override(out, "/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
    }
    out += "</Types>";
    return out;
}

std::string build_package_rels(bool core_props) {
    std::string out(kXmlDeclaration);
    out += "<Relationships xmlns=\"";
    out += kNsPackageRels;
    out += "\">";
    // Fixed ids are enough, since they need to be unique only within this one relationships part.
    add_relationship(out, "rId1", std::string(kRelTypeBase) + "officeDocument", "word/document.xml");
    if (core_props) {
        add_relationship(out, "rId2", kRelCoreProperties, "docProps/core.xml");
        add_relationship(out, "rId3", std::string(kRelTypeBase) + "extended-properties", "docProps/app.xml");
    }
    out += "</Relationships>";
    return out;
}

std::string build_core_xml(const CoreProps& props) {
    // Both timestamps are settled before anything else is written.
    const std::string created = props.created.empty() ? utc_timestamp_now() : props.created;
    // Each stamp is filled in on its own: a document with a stored creation time and no
    // modification time keeps the first and gets the current time for the second.
    const std::string modified = props.modified.empty() ? utc_timestamp_now() : props.modified;
    std::string out(kXmlDeclaration);
    out += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    add_text_element(out, "dc:title", props.title);
    add_text_element(out, "dc:subject", props.subject);
    add_text_element(out, "dc:creator", props.creator);
    add_text_element(out, "cp:keywords", props.keywords);
    add_text_element(out, "cp:category", props.category);
    add_text_element(out, "cp:contentStatus", props.content_status);
    add_timestamp(out, "dcterms:created", created);
    add_timestamp(out, "dcterms:modified", modified);
    out += "</cp:coreProperties>";
    return out;
}

// Takes no input, so the bytes are the same for each document.
std::string build_app_xml() {
    std::string out(kXmlDeclaration);
    out += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
           "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
           "<Application>Kestova Writer</Application></Properties>";
    return out;
}

}  // namespace kestova::ooxml::docx
