// The numbering of an export: which list numbers the body writes, and word/numbering.xml.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "docx_write_settings.hpp"
#include "kstv_format.h"

namespace kestova::ooxml::docx {

struct NumberingPlan {
    std::string kept;  // the part the tree was read with; empty when none
    struct List {
        int32_t num_id = 0, abstract_id = 0;
        int32_t tree_num = 0;  // the tree's own number; 0 for a kind of the list-kind array
        int32_t format = KSTV_LIST_DECIMAL;  // the kind of the levels the tree does not give
    };
    std::vector<List> lists;  // ours, in the order they are written
    int32_t next_num = 1, next_abstract = 0;
};

// Before the body: the numbers of the tree's own lists, past those of the kept part.
void plan_numbering(const kstv_doctree* tree, DocxWriteSettings& settings, NumberingPlan& plan);
// The number of the list of a kind (1 bulleted, 2 numbered) of the list-kind array, given the
// first time the body asks for it.
int32_t kind_list_number(DocxWriteSettings& settings, NumberingPlan& plan, int32_t kind);
// The part: the kept one unchanged when none of ours was used, else with ours added.
std::string build_numbering_part(const kstv_doctree* tree, const NumberingPlan& plan);

}  // namespace kestova::ooxml::docx
