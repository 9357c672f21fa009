// The function catalogue of the Insert Function dialog: every built-in function with its category
// and argument hint, sorted by name, and the category names in both languages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::calc {

struct FunctionInfo {
    const char* name;
    int32_t category;  // 1..12; 0 is only the "All" filter
    const char* hint;  // "" when the entry has none
};

// Each writes its entry count (549, 13, 13) when `count` is given.
const FunctionInfo* function_catalog(int32_t* count);
const char* const* function_categories_en(int32_t* count);
const char* const* function_categories_es(int32_t* count);

// One item of the Insert Function list: "NAME(hint)", or "NAME()" without a hint.
struct FunctionChoice {
    std::string item;
    const char* name;
};

// The rows of a category (0: all) whose names hold the search text (ASCII letters compared
// without case; "" matches every name), in catalogue order.
std::vector<FunctionChoice> function_choices(int32_t category, const std::string& search);

}  // namespace kestova::calc
