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
};

// Appends the rules of one element (a range list gives one rule per range).
void read_cf_element(pugi::xml_node conditional_formatting, std::vector<CfRuleRead>& out);
// The same for the element's text as found in a scanned part; nothing for text that is not
// well-formed.
void read_cf_fragment(std::string_view element, std::vector<CfRuleRead>& out);

// The <conditionalFormatting> elements of one sheet's rules, priorities counted from 1. Rules
// that highlight their cells (kinds 3 and 5 to 10) name the highlight format of the styles part
// (differential format 0).
void append_conditional_formats(std::string& xml, const std::vector<kstv_xlsx_cf_rule>& rules);
// Whether a rule list holds a rule that highlights its cells: the styles part must then hold the
// highlight format.
bool has_highlight_rules(const std::vector<kstv_xlsx_cf_rule>& rules);
// The styles part's <dxfs> with the highlight format, a light red fill: without a format of
// their own, other programs would draw such a rule's cells unchanged.
std::string highlight_formats_element();

}  // namespace kestova::ooxml
