/*
 * Builds the styles part and plain header and footer parts as strings, from fixed text and a small
 * heading table. A shared helper opens the root element, and each builder closes its own. Only
 * header and footer text is escaped; other values are inserted as given and must already be valid
 * inside XML.
 */
#include "docx_fixed_parts.hpp"

#include "docx_namespaces.hpp"
#include "part_writer.hpp"

namespace kestova::ooxml::docx {

namespace {

struct HeadingRow {
    std::string_view id, name;
    // Counts from zero, one less than the number in the name.
    int level;
    std::string_view justification;
    bool bold, italic, indented;
};

constexpr HeadingRow kHeadings[] = {
    {"Heading1", "heading 1", 0, "center", true, false, false},
    {"Heading2", "heading 2", 1, "left", true, false, false},
    {"Heading3", "heading 3", 2, "left", true, true, false},
    {"Heading4", "heading 4", 3, "left", true, false, true},
    {"Heading5", "heading 5", 4, "left", true, true, true},
};

// Declares the w prefix alone, so the content may use no other without declaring it. root must be
// a bare element name, because the header and footer builder reuses it for the closing tag.
void open_root(std::string& out, std::string_view root) {
    out += '<';
    out += root;
    out += " xmlns:w=\"";
    out += kNsW;
    out += "\">";
}

}  // namespace

std::string build_heading_style(std::string_view id, std::string_view name, int outline_level,
                                std::string_view justification, bool bold, bool italic, bool indented) {
    std::string out = "<w:style w:type=\"paragraph\" w:styleId=\"";
    out += id;
    out += "\"><w:name w:val=\"";
    out += name;
    out += "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/>";
    // Measured in twentieths of a point, so 720 is half an inch. The schema wants ind before jc.
    if (indented) out += "<w:ind w:firstLine=\"720\"/>";
    // The schema orders jc before outlineLvl.
    out += "<w:jc w:val=\"";
    out += justification;
    out += "\"/><w:outlineLvl w:val=\"";
    out += std::to_string(outline_level);
    out += "\"/></w:pPr><w:rPr>";
    if (bold) out += "<w:b/>";
    if (italic) out += "<w:i/>";
    out += "</w:rPr></w:style>";
    return out;
}

std::string build_styles_xml() {
    std::string out(kXmlDeclaration);
    open_root(out, "w:styles");
    // Font size is in half-points and automatic line spacing in 240ths of a line: 24 is 12 pt, 480
    // is double spacing.
    out += "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
           "w:cs=\"Times New Roman\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr></w:rPrDefault>"
           "<w:pPrDefault><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"480\" w:lineRule=\"auto\"/></w:pPr>"
           "</w:pPrDefault></w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
           "</w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/>"
           "<w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:b/></w:rPr>"
           "</w:style>";
    for (const HeadingRow& row : kHeadings)
        out += build_heading_style(row.id, row.name, row.level, row.justification, row.bold, row.italic, row.indented);
    out += "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/><w:basedOn w:val=\"Normal\"/>"
           "<w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:ind w:left=\"720\"/></w:pPr></w:style></w:styles>";
    return out;
}

std::string build_header_footer_part(std::string_view root, std::string_view text, bool page_field,
                                     bool right_aligned) {
    std::string out(kXmlDeclaration);
    open_root(out, root);
    bool wrote_paragraph = false;
    std::size_t start = 0;
    // Writes one paragraph per line and drops empty lines. For "A\n\nB" start goes 0, 2, 3, 5: "A"
    // is written, the empty piece at 2 is skipped, "B" is written, and 5 is past the size of 4.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) {
            out += "<w:p><w:r><w:t xml:space=\"preserve\">";
            append_xml_escaped(out, text.substr(start, end - start));
            out += "</w:t></w:r></w:p>";
            wrote_paragraph = true;
        }
        start = end + 1;
    }
    // The field gets its own paragraph after the text. Its 1 is a stored result, shown until the
    // reading program works out the real page number.
    if (page_field) {
        out += "<w:p>";
        if (right_aligned) out += "<w:pPr><w:jc w:val=\"right\"/></w:pPr>";
        out += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
               "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
               "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
               "<w:r><w:t>1</w:t></w:r>"
               "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    } else if (!wrote_paragraph) {
        // A header or footer needs at least one paragraph, so one without text or page field gets
        // an empty one.
        out += "<w:p/>";
    }
    out += "</";
    out += root;
    out += '>';
    return out;
}

}  // namespace kestova::ooxml::docx
