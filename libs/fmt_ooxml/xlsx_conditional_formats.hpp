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

// The <conditionalFormatting> elements of one sheet's rules, priorities counted from 1.
void append_conditional_formats(std::string& xml, const std::vector<kstv_xlsx_cf_rule>& rules);

}  // namespace kestova::ooxml
