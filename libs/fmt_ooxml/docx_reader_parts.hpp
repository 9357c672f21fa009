// The pieces the .docx body reader's files share: element tests and texts, the walk over the
// block-level elements of a container, and the readers of pictures, tables and sections.
#pragma once

#include <pugixml.hpp>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "docx_body_reader.hpp"

namespace kestova::ooxml::docx {

inline bool named(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

inline int32_t clamp_to_int32(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

inline bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The text an element holds directly: its own value (text kept in the element by the parse)
// and its text and CDATA children.
inline void append_element_text(pugi::xml_node element, std::string& out) {
    out += element.value();
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += child.value();
}

// Calls visit(node) for the nodes below `root`, depth first in document order, without recursion,
// until it returns true; that node, or an empty one.
template <class Visit>
pugi::xml_node walk_descendants(pugi::xml_node root, Visit&& visit) {
    pugi::xml_node node = root.first_child();
    while (node) {
        if (visit(node)) return node;
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != root && !node.next_sibling()) node = node.parent();
        if (node == root) break;
        node = node.next_sibling();
    }
    return {};
}

// The first element named `name` below `root`.
inline pugi::xml_node find_descendant(pugi::xml_node root, const char* name) {
    return walk_descendants(root, [&](pugi::xml_node node) { return named(node, name); });
}

// Appends the text of one w:r as the body reads it (tabs and breaks as '\t' and '\n').
inline void append_run_text(pugi::xml_node run, std::string& out) {
    for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
        if (named(c, "w:t")) append_element_text(c, out);
        else if (named(c, "w:tab")) out += '\t';
        else if (named(c, "w:br") || named(c, "w:cr")) out += '\n';
    }
}

// Visits a paragraph's w:r elements in order, reading through hyperlinks, insertions, content
// controls and fields as the body reader does; deletions are left out.
template <class Visit>
void for_each_text_run(pugi::xml_node paragraph, Visit&& visit) {
    std::vector<pugi::xml_node> resume;
    pugi::xml_node node = paragraph.first_child();
    for (;;) {
        if (!node) {
            if (resume.empty()) return;
            node = resume.back();
            resume.pop_back();
            continue;
        }
        if (named(node, "w:r")) {
            visit(node);
        } else if (named(node, "w:hyperlink") || named(node, "w:ins") || named(node, "w:moveTo") ||
                   named(node, "w:smartTag") || named(node, "w:customXml") || named(node, "w:fldSimple") ||
                   named(node, "w:dir") || named(node, "w:bdo") || named(node, "w:sdt") ||
                   named(node, "w:sdtContent")) {
            const pugi::xml_node content = named(node, "w:sdt") ? node.child("w:sdtContent") : node;
            resume.push_back(node.next_sibling());
            node = content.first_child();
            continue;
        }
        node = node.next_sibling();
    }
}

// The text of a paragraph's runs as the body reads it, without formats or marks.
std::string paragraph_plain_text(pugi::xml_node paragraph);

// Whether an element can be written back as it was read: elements of the main namespace only,
// and no ids, marks, lists, pictures or nested tables, which a package numbers and holds anew.
// `package_links` also refuses attributes that name relationships of the package read.
bool self_contained(pugi::xml_node node, bool package_links = false);

// Block-level wrappers whose content is read as if it stood in their place; a content control
// is noted as not kept when a reader is given.
inline pugi::xml_node block_container_content(BodyReader* reader, pugi::xml_node node) {
    if (named(node, "w:sdt")) {
        if (reader != nullptr) kstv_doctree_note_unkept(reader->tree, KSTV_UNKEPT_CONTENT_CONTROLS, 1);
        return node.child("w:sdtContent");
    }
    if (named(node, "w:customXml") || named(node, "w:ins") || named(node, "w:moveTo")) return node;
    return {};
}

// Visits the w:p and w:tbl elements, and the bookmark marks between them, among the children of
// `parent` in document order, descending into block containers.
template <class Visit>
void walk_blocks(pugi::xml_node parent, BodyReader* reader, Visit&& visit) {
    std::vector<pugi::xml_node> resume;
    pugi::xml_node node = parent.first_child();
    for (;;) {
        if (!node) {
            if (resume.empty()) return;
            node = resume.back();
            resume.pop_back();
            continue;
        }
        if (const pugi::xml_node content = block_container_content(reader, node)) {
            resume.push_back(node.next_sibling());
            node = content.first_child();
            continue;
        }
        if (named(node, "w:p") || named(node, "w:tbl") || named(node, "w:bookmarkStart") || named(node, "w:bookmarkEnd"))
            visit(node);
        node = node.next_sibling();
    }
}

// An inline picture of a w:drawing as an image block; false (nothing added) for a drawing that
// is no embedded inline picture.
bool read_inline_picture(BodyReader& reader, pugi::xml_node drawing);
// A w:tbl as a table block.
void read_table(BodyReader& reader, pugi::xml_node table);
// A w:sectPr as a section with its header and footer stories; the section's index, -1 when it
// could not be added.
int32_t read_section(BodyReader& reader, pugi::xml_node sect_pr);

}  // namespace kestova::ooxml::docx
