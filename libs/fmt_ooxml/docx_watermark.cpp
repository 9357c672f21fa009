/*
 * Finds the watermark shapes in a header's XML tree and rewrites a header part so that it shows a
 * given text. Reading and writing both start from watermark_shapes, and text_path then tells text
 * watermarks from the other kinds. with_watermark parses the part and returns its input when
 * nothing has to change. Otherwise it removes the text shapes with their runs, appends the run
 * built by watermark_run and prints the tree again.
 */
#include "docx_watermark.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "docx_namespaces.hpp"
#include "part_writer.hpp"
#include "xml_print.hpp"

namespace kestova::ooxml::docx {

namespace {

// Names are compared with their prefix as written, so a VML shape bound to a prefix other than "v"
// does not match.
bool is_element(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// Matches in any letter case, since the ids written below spell it "WaterMark". The unsigned char
// parameter matters because std::tolower is undefined for negative values.
bool names_watermark(std::string_view id) {
    std::string lower(id);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("watermark") != std::string::npos;
}

// Every v:shape below root whose id names a watermark, in document order, without recursion.
std::vector<pugi::xml_node> watermark_shapes(pugi::xml_node root) {
    std::vector<pugi::xml_node> shapes;
    pugi::xml_node node = root.first_child();
    while (node) {
        if (is_element(node, "v:shape") && names_watermark(node.attribute("id").value())) {
            // A matching shape is not descended into, so a shape nested inside it gets no entry of
            // its own.
            shapes.push_back(node);
        } else if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != root && !node.next_sibling()) node = node.parent();
        // The climb for a next sibling stops at root, which keeps the walk inside this subtree
        // even when root has siblings.
        if (node == root) break;
        node = node.next_sibling();
    }
    return shapes;
}

// Gives the v:textpath child, or a null node when it is missing or has no string attribute. An
// empty string attribute still counts as text.
pugi::xml_node text_path(pugi::xml_node shape) {
    const pugi::xml_node path = shape.child("v:textpath");
    return path && path.attribute("string") ? path : pugi::xml_node();
}

// The run a shape stands in (the w:r holding its w:pict), or the shape itself.
pugi::xml_node enclosing_run(pugi::xml_node shape) {
    for (pugi::xml_node n = shape.parent(); n; n = n.parent())
        if (is_element(n, "w:r")) return n;
    return shape;
}

// An existing declaration keeps its value, because a second attribute of the same name would make
// the XML ill-formed.
void declare(pugi::xml_node& root, const char* name, std::string_view uri) {
    if (!root.attribute(name)) root.append_attribute(name).set_value(std::string(uri).c_str());
}

}  // namespace

HeaderWatermark find_watermark(pugi::xml_node header_root) {
    HeaderWatermark found;
    for (const pugi::xml_node shape : watermark_shapes(header_root)) {
        if (const pugi::xml_node path = text_path(shape)) {
            // The first text shape in document order supplies the text. text_found is a separate
            // flag because that text may be empty.
            if (!found.text_found) found.text = path.attribute("string").value();
            found.text_found = true;
        } else {
            found.other = true;
        }
    }
    return found;
}

std::string watermark_run(std::string_view text, int32_t number) {
    // Drawn level across the middle of the page at 0.16 of a letter page's width (98 points),
    // as the editor draws it; the shape is as wide as that text, at most the text area.
    const size_t letters = std::max<size_t>(text.size(), 1);
    // 54 points a letter up to 468, with the height following from the width: "DRAFT" gets 270.0
    // by 97.2, while "CONFIDENTIAL" stops at 468.0 by 70.2. Counting at least one letter avoids a
    // division by zero for empty text.
    const double width = std::min(468.0, 54.0 * static_cast<double>(letters));
    const double height = std::min(98.0, width * 1.8 / static_cast<double>(letters));
    char size[96];
    std::snprintf(size, sizeof size, "width:%.1fpt;height:%.1fpt", width, height);
    std::string out =
        "<w:r><w:rPr><w:noProof/></w:rPr><w:pict>"
        "<v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" o:spt=\"136\" adj=\"10800\" "
        "path=\"m@7,l@8,m@5,21600l@6,21600e\"><v:formulas><v:f eqn=\"sum #0 0 10800\"/><v:f eqn=\"prod #0 2 1\"/>"
        "<v:f eqn=\"sum 21600 0 @1\"/><v:f eqn=\"sum 0 0 @2\"/><v:f eqn=\"sum 21600 0 @3\"/><v:f eqn=\"if @0 @3 0\"/>"
        "<v:f eqn=\"if @0 21600 @1\"/><v:f eqn=\"if @0 0 @2\"/><v:f eqn=\"if @0 @4 21600\"/><v:f eqn=\"mid @5 @6\"/>"
        "<v:f eqn=\"mid @8 @5\"/><v:f eqn=\"mid @7 @8\"/><v:f eqn=\"mid @6 @7\"/><v:f eqn=\"sum @6 0 @5\"/></v:formulas>"
        "<v:path textpathok=\"t\" o:connecttype=\"custom\" o:connectlocs=\"@9,0;@10,10800;@11,21600;@12,10800\" "
        "o:connectangles=\"270,180,90,0\"/><v:textpath on=\"t\" fitshape=\"t\"/><o:lock v:ext=\"edit\" text=\"t\" "
        "shapetype=\"t\"/></v:shapetype>";
    // The id has to contain "watermark" in some letter case, or find_watermark would miss the
    // shape on a later read. Number 3 gives PowerPlusWaterMarkObject3 and _x0000_s2051.
    out += "<v:shape id=\"PowerPlusWaterMarkObject" + std::to_string(number) + "\" o:spid=\"_x0000_s" +
           std::to_string(2048 + number) + "\" type=\"#_x0000_t136\" style=\"position:absolute;margin-left:0;margin-top:0;";
    out += size;
    out += ";z-index:-251657216;mso-position-horizontal:center;mso-position-horizontal-relative:margin;"
           "mso-position-vertical:center;mso-position-vertical-relative:margin\" o:allowincell=\"f\" "
           "fillcolor=\"silver\" stroked=\"f\"><v:fill opacity=\".5\"/><v:textpath style=\"font-family:&quot;Calibri&quot;;"
           "font-size:1pt\" string=\"";
    // The text lands inside a quoted attribute, so quotes, ampersands and angle brackets must be
    // escaped.
    append_xml_escaped(out, text);
    out += "\"/><w10:wrap anchorx=\"margin\" anchory=\"margin\"/></v:shape></w:pict></w:r>";
    return out;
}

std::string with_watermark(const std::string& header_xml, std::string_view text, int32_t number) {
    pugi::xml_document doc;
    // parse_full also puts comments, processing instructions and the declaration into the tree,
    // which parse_default would drop.
    if (!doc.load_buffer(header_xml.data(), header_xml.size(), pugi::parse_full)) return header_xml;
    pugi::xml_node root = doc.document_element();
    if (!root) return header_xml;
    const std::vector<pugi::xml_node> shapes = watermark_shapes(root);
    std::vector<pugi::xml_node> texts;
    for (const pugi::xml_node shape : shapes)
        if (text_path(shape)) texts.push_back(shape);
    // Every text shape must already show the text; one that differs causes a rewrite. The check
    // for an empty list is needed because all_of is true for no elements.
    const bool already = !text.empty() && !texts.empty() &&
                         std::all_of(texts.begin(), texts.end(),
                                     [&](pugi::xml_node s) { return text == text_path(s).attribute("string").value(); });
    if (already || (text.empty() && texts.empty())) return header_xml;
    for (const pugi::xml_node shape : texts) {
        const pugi::xml_node run = enclosing_run(shape);
        run.parent().remove_child(run);
    }
    if (!text.empty()) {
        pugi::xml_node paragraph = root.child("w:p");
        // A paragraph is created when root has no direct w:p child, since a run needs one to stand
        // in.
        if (!paragraph) paragraph = root.prepend_child("w:p");
        declare(root, "xmlns:v", kNsVml);
        declare(root, "xmlns:o", kNsOffice);
        declare(root, "xmlns:w10", kNsWord10);
        const std::string run = watermark_run(text, number);
        // The fragment is parsed in the paragraph's context, where the prefixes are declared above.
        pugi::xml_document fragment;
        const std::string wrapped = "<x xmlns:w=\"" + std::string(kNsW) + "\" xmlns:v=\"" + std::string(kNsVml) +
                                    "\" xmlns:o=\"" + std::string(kNsOffice) + "\" xmlns:w10=\"" +
                                    std::string(kNsWord10) + "\">" + run + "</x>";
        // Appending puts the run after any w:pPr, which must stay first in its paragraph. The copy
        // is deep, so it outlives the fragment, and it leaves the wrapper x behind, which is why
        // root needs the declarations itself.
        if (fragment.load_buffer(wrapped.data(), wrapped.size(), pugi::parse_default))
            paragraph.append_copy(fragment.document_element().first_child());
    }
    return printed_xml(doc);
}

}  // namespace kestova::ooxml::docx
