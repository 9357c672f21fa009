// Conditional formats of a worksheet: the <conditionalFormatting> elements read into rule records
// and written from them.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "kstv_fmt_ooxml.h"

namespace kestova::ooxml {

// Rules reported per sheet at most.
inline constexpr std::size_t kMaxCfRules = 65536;

struct CfRuleRead {
    kstv_xlsx_cf_rule rule{};
    std::string text;  // kind 10's comparison; the record points at it when delivered
    int32_t dxf_id = -1;  // the rule's differential format in the styles part; -1 none
};

// What a highlighting rule gives its cells: fill and font colour (ARGB, 0 none).
struct CfLook {
    uint32_t fill = 0, font_color = 0;
    bool operator==(const CfLook&) const = default;
};
// A rule's look as written: a rule without one takes the light red fill.
CfLook cf_look_of(const kstv_xlsx_cf_rule& rule);
// The distinct looks of highlighting rules in the order first met: the styles part's formats.
void add_cf_looks(const std::vector<kstv_xlsx_cf_rule>& rules, std::vector<CfLook>& looks);

// Appends the rules of one element (a range list gives one rule per range).
void read_cf_element(pugi::xml_node conditional_formatting, std::vector<CfRuleRead>& out);
// The same for the element's text as found in a scanned part; nothing for text that is not
// well-formed.
void read_cf_fragment(std::string_view element, std::vector<CfRuleRead>& out);

// The <conditionalFormatting> elements of one sheet's rules, priorities counted from 1. Rules
// that highlight their cells (kinds 3 and 5 to 10) name the highlight format of the styles part
// (differential format 0).
// `looks` (may be null: every rule names format 0) numbers the formats.
void append_conditional_formats(std::string& xml, const std::vector<kstv_xlsx_cf_rule>& rules,
                                const std::vector<CfLook>* looks = nullptr);
// Whether a rule list holds a rule that highlights its cells: the styles part must then hold the
// highlight format.
bool has_highlight_rules(const std::vector<kstv_xlsx_cf_rule>& rules);
// The styles part's <dxfs> with the highlight format, a light red fill: without a format of
// their own, other programs would draw such a rule's cells unchanged.
std::string highlight_formats_element(const std::vector<CfLook>& looks = {});

}  // namespace kestova::ooxml
