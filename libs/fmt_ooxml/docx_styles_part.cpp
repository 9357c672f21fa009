/*
 * Produces the text of word/styles.xml and sees to it that the paragraph styles in use are defined
 * there. A styles part kept in the tree comes first: it is returned as it is when complete, or
 * with the missing definitions appended. Without a usable kept part, the preset sheet or a minimal
 * one built around the tree's default size is taken and completed in the same way. Whichever the
 * source, the ids already defined are collected first and only the others are generated, so
 * existing definitions are not replaced.
 */
#include "docx_styles_part.hpp"

#include <pugixml.hpp>

#include <sstream>

#include "docx_fixed_parts.hpp"
#include "docx_namespaces.hpp"
#include "part_writer.hpp"

namespace kestova::ooxml::docx {

namespace {

// The built-in styles as they are defined when a part lacks them: id, name, then the inside of
// w:pPr and of w:rPr.
struct BuiltIn {
    // name, ppr and rpr are written without escaping, so they must already be valid XML text, with
    // the w: prefix on elements and attributes.
    std::string_view id, name, ppr, rpr;
};
constexpr BuiltIn kBuiltIns[] = {
    {"Title", "Title", "<w:spacing w:after=\"80\"/><w:contextualSpacing/>", "<w:sz w:val=\"56\"/><w:szCs w:val=\"56\"/>"},
    {"Subtitle", "Subtitle", "<w:spacing w:after=\"160\"/>",
     "<w:i/><w:color w:val=\"595959\"/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/>"},
    {"Heading1", "heading 1", "<w:keepNext/><w:keepLines/><w:spacing w:before=\"360\" w:after=\"80\"/><w:outlineLvl w:val=\"0\"/>",
     "<w:b/><w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/>"},
    {"Heading2", "heading 2", "<w:keepNext/><w:keepLines/><w:spacing w:before=\"160\" w:after=\"80\"/><w:outlineLvl w:val=\"1\"/>",
     "<w:b/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/>"},
    {"Heading3", "heading 3", "<w:keepNext/><w:keepLines/><w:spacing w:before=\"160\" w:after=\"80\"/><w:outlineLvl w:val=\"2\"/>",
     "<w:b/><w:sz w:val=\"26\"/><w:szCs w:val=\"26\"/>"},
    {"Heading4", "heading 4", "<w:keepNext/><w:keepLines/><w:spacing w:before=\"80\" w:after=\"40\"/><w:outlineLvl w:val=\"3\"/>",
     "<w:b/><w:i/>"},
    {"Heading5", "heading 5", "<w:keepNext/><w:keepLines/><w:spacing w:before=\"80\" w:after=\"40\"/><w:outlineLvl w:val=\"4\"/>",
     "<w:b/>"},
    {"Heading6", "heading 6", "<w:keepNext/><w:keepLines/><w:spacing w:before=\"40\"/><w:outlineLvl w:val=\"5\"/>",
     "<w:i/>"},
    {"Quote", "Quote", "<w:spacing w:before=\"160\" w:after=\"160\"/><w:ind w:left=\"864\" w:right=\"864\"/><w:jc w:val=\"center\"/>",
     "<w:i/><w:color w:val=\"404040\"/>"},
    {"IntenseQuote", "Intense Quote",
     "<w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:space=\"10\" w:color=\"2F5496\"/><w:bottom w:val=\"single\" w:sz=\"4\" "
     "w:space=\"10\" w:color=\"2F5496\"/></w:pBdr><w:spacing w:before=\"360\" w:after=\"360\"/><w:ind w:left=\"864\" "
     "w:right=\"864\"/><w:jc w:val=\"center\"/>",
     "<w:i/><w:color w:val=\"2F5496\"/>"},
    {"ListParagraph", "List Paragraph", "<w:ind w:left=\"720\"/><w:contextualSpacing/>", ""},
};

// Asks twice: without a buffer to learn the length, then with one of that size. A failed call or
// an empty part gives an empty string, which build_styles_part takes as no kept part.
std::string kept_styles(const kstv_doctree* tree) {
    size_t length = 0;
    if (kstv_doctree_kept_part(tree, "word/styles.xml", nullptr, &length, nullptr) != KSTV_OK || length == 0) return {};
    std::string bytes(length, '\0');
    if (kstv_doctree_kept_part(tree, "word/styles.xml", bytes.data(), &length, nullptr) != KSTV_OK) return {};
    return bytes;
}

// The ids of `used` that the part does not define, as definitions.
std::string missing_definitions(const std::set<std::string>& defined, const std::set<std::string>& used) {
    std::string out;
    for (const std::string& id : used)
        if (defined.count(id) == 0) out += style_definition(id);
    return out;
}

std::set<std::string> defined_ids(pugi::xml_node root) {
    std::set<std::string> ids;
    for (pugi::xml_node s = root.child("w:style"); s; s = s.next_sibling("w:style"))
        ids.insert(s.attribute("w:styleId").value());
    return ids;
}

// A part of ours (the preset or the plain one), which ends in "</w:styles>", with the missing
// definitions before its end.
std::string completed(std::string part, const std::set<std::string>& used) {
    // The parse serves only to find the ids; the definitions are inserted as text, so the rest of
    // the part stays byte for byte. If parsing fails, the part comes back unchanged.
    pugi::xml_document doc;
    if (!doc.load_buffer(part.data(), part.size())) return part;
    const std::string extra = missing_definitions(defined_ids(doc.child("w:styles")), used);
    const size_t end = part.rfind("</w:styles>");
    if (!extra.empty() && end != std::string::npos) part.insert(end, extra);
    return part;
}

std::string plain_styles(int32_t default_size) {
    // Sizes are in half-points, so the fallback of 24 is 12 point.
    const std::string size = std::to_string(default_size > 0 ? default_size : 24);
    std::string out(kXmlDeclaration);
    out += "<w:styles xmlns:w=\"";
    out += kNsW;
    out += "\"><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"" + size + "\"/><w:szCs w:val=\"" + size +
           "\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" "
           "w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
           "</w:style></w:styles>";
    return out;
}

}  // namespace

// A listed id gets its built-in name and formatting. Another id, say "MyNote", becomes a custom
// style that uses the id as its name and adds nothing to Normal. Ids are escaped because they may
// hold characters such as quotes or ampersands. The children are written in the order the schema
// sets, with w:pPr before w:rPr at the end.
std::string style_definition(std::string_view id) {
    std::string out = "<w:style w:type=\"paragraph\"";
    const BuiltIn* built_in = nullptr;
    for (const BuiltIn& b : kBuiltIns)
        if (b.id == id) built_in = &b;
    if (built_in == nullptr) out += " w:customStyle=\"1\"";
    out += " w:styleId=\"";
    append_xml_escaped(out, id);
    out += "\"><w:name w:val=\"";
    if (built_in != nullptr) out += built_in->name;
    else append_xml_escaped(out, id);
    out += "\"/><w:basedOn w:val=\"Normal\"/>";
    if (built_in != nullptr) {
        out += "<w:next w:val=\"Normal\"/><w:qFormat/>";
        if (!built_in->ppr.empty()) {
            out += "<w:pPr>";
            out += built_in->ppr;
            out += "</w:pPr>";
        }
        if (!built_in->rpr.empty()) {
            out += "<w:rPr>";
            out += built_in->rpr;
            out += "</w:rPr>";
        }
    }
    out += "</w:style>";
    return out;
}

std::string build_styles_part(const kstv_doctree* tree, int32_t style_preset, const std::set<std::string>& used) {
    std::set<std::string> wanted = used;
    // An empty id would otherwise yield a definition with an empty id and name.
    wanted.erase("");
    const std::string kept = kept_styles(tree);
    if (!kept.empty()) {
        pugi::xml_document doc;
        if (doc.load_buffer(kept.data(), kept.size(), pugi::parse_full, pugi::encoding_auto)) {
            pugi::xml_node root = doc.child("w:styles");
            const std::string extra = missing_definitions(defined_ids(root), wanted);
            // Returning the original bytes avoids a trip through the parser and writer, which
            // would drop whitespace between elements.
            if (extra.empty()) return kept;
            pugi::xml_document ours;
            // The wrapper gives the generated styles a single root, so they can be parsed as one
            // document and reached by name.
            const std::string wrapped = "<w:styles xmlns:w=\"" + std::string(kNsW) + "\">" + extra + "</w:styles>";
            if (root && ours.load_buffer(wrapped.data(), wrapped.size())) {
                // The styles belong to another document, so they are copied into the kept one
                // rather than moved.
                for (pugi::xml_node s = ours.child("w:styles").child("w:style"); s; s = s.next_sibling("w:style"))
                    root.append_copy(s);
                // parse_full kept the XML declaration as a node, so it is saved with the rest;
                // format_no_declaration only stops pugixml from adding one where the part had
                // none. format_raw adds no indentation or line breaks.
                std::ostringstream text;
                doc.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
                return text.str();
            }
        }
    }
    // Also reached when a kept part does not parse or has no w:styles root while definitions are
    // missing; its content is then not used.
    if (style_preset != 0) return completed(build_styles_xml(), wanted);
    return completed(plain_styles(kstv_doctree_default_size(tree)), wanted);
}

}  // namespace kestova::ooxml::docx
