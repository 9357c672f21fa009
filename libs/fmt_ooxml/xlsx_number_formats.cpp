/*
 * Looks up number formats in one fixed table, from id to code and from code to id. The two
 * directions are not mirror images: each row answers an id, but only rows marked `defined` answer
 * a code. Returned codes view string literals, so they stay valid.
 */
#include "xlsx_number_formats.hpp"

#include <iterator>

namespace kestova::ooxml {

namespace {

struct Builtin {
    int32_t id;
    std::string_view code;
    bool defined;  // by the format itself, in every locale
};

constexpr Builtin kBuiltins[] = {
    {1, "0", true},
    {2, "0.00", true},
    {3, "#,##0", true},
    {4, "#,##0.00", true},
    {5, "\"$\"#,##0_);(\"$\"#,##0)", false},
    {6, "\"$\"#,##0_);[Red](\"$\"#,##0)", false},
    {7, "\"$\"#,##0.00_);(\"$\"#,##0.00)", false},
    {8, "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)", false},
    {9, "0%", true},
    {10, "0.00%", true},
    {11, "0.00E+00", true},
    {12, "# ?/?", true},
    {13, "# ?\?/?\?", true},
    {14, "mm-dd-yy", true},
    {15, "d-mmm-yy", true},
    {16, "d-mmm", true},
    {17, "mmm-yy", true},
    {18, "h:mm AM/PM", true},
    {19, "h:mm:ss AM/PM", true},
    {20, "h:mm", true},
    {21, "h:mm:ss", true},
    {22, "m/d/yy h:mm", true},
    {37, "#,##0 ;(#,##0)", true},
    {38, "#,##0 ;[Red](#,##0)", true},
    {39, "#,##0.00;(#,##0.00)", true},
    {40, "#,##0.00;[Red](#,##0.00)", true},
    {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", false},
    {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)", false},
    {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)", false},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)", false},
    {45, "mm:ss", true},
    {46, "[h]:mm:ss", true},
    {47, "mmss.0", true},
    {48, "##0.0E+0", true},
    {49, "@", true},
};

}  // namespace

std::string_view builtin_format_code(int32_t id) {
    for (const Builtin& b : kBuiltins)
        if (b.id == id) return b.code;
    return {};
}

// The match is exact: "0.00" gives 2, while the code of id 5 gives -1 although
// builtin_format_code(5) returns it. General has no row, so it is answered first.
int32_t builtin_format_id(std::string_view code) {
    if (code == "General") return 0;
    for (const Builtin& b : kBuiltins)
        if (b.defined && b.code == code) return b.id;
    return -1;
}

}  // namespace kestova::ooxml
