// Helpers for readers that build a document tree from another format: the style code of a
// heading, the heading level a style name gives, and the list levels paragraphs refer to.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <tuple>

#include "kstv_format.h"
#include "text_editor.hpp"

namespace kestova::writer {

// Loads a tree another format's reader built, as a .docx's is loaded. Its list numbers name no
// numbering part a .docx save could keep, so the lists become the editor's own: a save writes
// them from their kinds and labels, as for lists made in the editor.
void load_imported_tree(TextEditor& editor, const kstv_doctree* tree);

// The tree's style code of Heading 1..3, the editor's headings; 0 (normal) for any other level.
int32_t heading_style_code(int32_t level);

// 1..9 for a style named "heading N" in any case (spaces around it allowed), else 0.
int32_t heading_level_of_name(std::string_view name);

// The numbering definitions of the lists a reader met. Each distinct (kind, list) pair gets its
// own definition, and each level of it is added to the tree the first time a paragraph uses it.
class ImportLists {
public:
    // kind: 1 bulleted, 2 numbered; list: the file's own list number (0 when it gave none);
    // level 0..8. Returns the number to give kstv_doctree_set_paragraph_list.
    int32_t num_id(kstv_doctree* tree, int32_t kind, int32_t list, int32_t level);

private:
    std::map<std::tuple<int32_t, int32_t>, int32_t> ids_;
    std::map<std::tuple<int32_t, int32_t>, bool> levels_;
};

}  // namespace kestova::writer
