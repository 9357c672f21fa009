// What one .docx export knows beyond the tree: filled by the entry point, then completed by the
// writers with what the body turned out to need (numbers of the lists, stories and notes, the
// relationships of the parts).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "docx_package_parts.hpp"

namespace kestova::ooxml::docx {

// A header or footer part: from a story of the tree, or from the caller's texts.
struct WrittenStory {
    bool header = true;
    int32_t number = 1;       // header<number>.xml, footer<number>.xml
    int32_t story = -1;       // the tree's story; -1 for the caller's texts
    std::string xml;          // the part, built before the body
    std::string rel_id() const { return (header ? "rIdHeader" : "rIdFooter") + std::to_string(number); }
    std::string part_name() const { return (header ? "header" : "footer") + std::to_string(number) + ".xml"; }
};

struct DocxWriteSettings {
    const int32_t* list_kinds = nullptr;  // borrowed for the call; one kind per paragraph index
    int32_t list_kind_count = 0;
    std::string header_text;
    std::string footer_text;
    bool page_numbers = false;
    int32_t style_preset = 0;
    bool page_number_in_header = false;
    bool core_props_present = false;
    CoreProps core;

    // Lists: the number written for each list of the tree's own (negative) numbers, and for the
    // bulleted and numbered kinds of the list-kind array.
    std::map<int32_t, int32_t> own_lists;
    int32_t kind_bullet_num = 0, kind_numbered_num = 0;
    bool numbering_part = false;  // the package has a numbering part
    // Stories: by the tree's story index; the caller's header and footer when the tree has none.
    std::map<int32_t, WrittenStory> stories;
    std::vector<WrittenStory> caller_stories;
    // Notes: the id each tree note is written under (0 none), by the tree's note index.
    std::vector<int32_t> note_ids;
    std::vector<bool> note_endnote;
    bool footnotes_part = false, endnotes_part = false, comments_part = false;
    bool comments_extended_part = false;  // some comment is resolved
    // The watermark the headers of the last section draw; empty none.
    std::string watermark;
    // Style ids the body uses.
    std::set<std::string> used_styles;
    // Relationship numbers of the document-level parts; 0 means absent.
    int32_t numbering_rel = 0, styles_rel = 0, footnotes_rel = 0, endnotes_rel = 0, comments_rel = 0;
    int32_t comments_extended_rel = 0;
};

}  // namespace kestova::ooxml::docx
