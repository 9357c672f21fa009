/*
 * Turns the conditional formatting of a worksheet into rule records and writes such records back
 * as XML. Reading goes from element to rule to range: a rule is decoded once, then copied for each
 * readable range of the list. Writing emits one element per valid rule. Rules that highlight cells
 * point by number into a list of looks, which becomes the differential formats of the styles part.
 * That list must be gathered with add_cf_looks before the rules are written against it, and its
 * order must not change in between, since a look's position is its number.
 */
#include "xlsx_conditional_formats.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "part_writer.hpp"
#include "xlsx_cell_ref.hpp"
#include "xlsx_write_text.hpp"

namespace kestova::ooxml {

namespace {

// Comparison operators of kind 10 and their cellIs names, two-character ones first.
struct Comparison {
    const char* symbol;
    const char* name;
};
// The order matters because the search takes the first symbol that the text starts with: were ">"
// ahead of ">=", the text ">=5" would leave "=5", which is no number. Two symbols share the name
// notEqual, and looking up by name finds "<>" first.
constexpr Comparison kComparisons[] = {{">=", "greaterThanOrEqual"}, {"<=", "lessThanOrEqual"}, {"<>", "notEqual"},
                                       {"!=", "notEqual"},           {">", "greaterThan"},      {"<", "lessThan"},
                                       {"=", "equal"}};

std::string_view trimmed(std::string_view s) {
    const char* blanks = " \t\r\n";
    // For "  5 " the first and last positions are both 2, so one character is taken. The result is
    // a view into the caller's text and lives no longer than that.
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// A number as the C library reads it, with nothing but blanks around it.
bool read_number(std::string_view text, double* value) {
    const std::string s(trimmed(text));
    if (s.empty() || s.size() > 64) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // Parsing must use up the whole text: "5x" stops at the x and is turned down. The output is
    // written only on success.
    if (end == s.c_str() || *end != '\0') return false;
    *value = v;
    return true;
}

// Reads ">=5" into its operator name and number text; false for anything else.
bool split_comparison(std::string_view text, const char** op, std::string* number) {
    std::string_view t = trimmed(text);
    if (!t.empty() && t[0] == '=') t.remove_prefix(1);
    for (const Comparison& c : kComparisons) {
        const std::size_t len = std::strlen(c.symbol);
        if (t.substr(0, len) != c.symbol) continue;
        double v = 0;
        // A matching symbol settles the answer, whether or not a number follows. For ">= 5" the
        // symbol takes two characters and " 5" is read as 5, while ">abc" fails here.
        if (!read_number(t.substr(len), &v)) return false;
        *op = c.name;
        *number = std::string(trimmed(t.substr(len)));
        return true;
    }
    return false;
}

// Eight hex digits are taken as ARGB and six as an opaque colour, so "FDD7D7" becomes 0xFFFDD7D7.
// A colour given in another way, such as by theme, has no rgb text and yields 0.
uint32_t argb_of(pugi::xml_node color) {
    const char* rgb = color.attribute("rgb").value();
    if (std::strlen(rgb) != 8 && std::strlen(rgb) != 6) return 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(rgb, &end, 16);
    if (end == nullptr || *end != '\0') return 0;
    return std::strlen(rgb) == 6 ? 0xFF000000u | static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// The rule's kind and parameters from a <cfRule>; false for types not drawn.
bool rule_from(pugi::xml_node r, CfRuleRead& out) {
    kstv_xlsx_cf_rule& rule = out.rule;
    const std::string_view type = r.attribute("type").value();
    if (type == "colorScale") {
        std::vector<uint32_t> colors;
        for (pugi::xml_node c : r.child("colorScale").children("color")) colors.push_back(argb_of(c));
        // The number of colours picks the kind: two make kind 0 and three make kind 4, which adds
        // the middle one. The thresholds are not kept; append_conditional_formats writes minimum,
        // 50th percentile and maximum instead.
        if (colors.size() == 2) {
            rule.kind = 0;
            rule.low = colors[0];
            rule.high = colors[1];
        } else if (colors.size() == 3) {
            rule.kind = 4;
            rule.low = colors[0];
            rule.mid = colors[1];
            rule.high = colors[2];
        } else {
            return false;
        }
        return true;
    }
    if (type == "dataBar") {
        rule.kind = 1;
        rule.low = argb_of(r.child("dataBar").child("color"));
        return true;
    }
    if (type == "iconSet") {
        rule.kind = 2;
        const std::string_view set = r.child("iconSet").attribute("iconSet").value();
        // The many icon sets are reduced to two: n is 1 for names such as "3TrafficLights2", and 0
        // for arrows.
        rule.n = set.find("TrafficLights") != std::string_view::npos ? 1 : 0;
        return true;
    }
    if (type == "top10") {
        rule.kind = r.attribute("bottom").as_bool() ? 6 : 5;
        const long long rank = r.attribute("rank").as_llong(10);
        // A rank below 1 falls back to 10, the same value as a missing one, and a huge rank is cut
        // before the cast to 32 bits.
        rule.n = rank < 1 ? 10 : (rank > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rank));
        return true;
    }
    if (type == "aboveAverage") {
        const pugi::xml_attribute above = r.attribute("aboveAverage");
        // The attribute counts as true when absent, so only an explicit false makes the rule
        // "below average".
        rule.kind = above && !above.as_bool() ? 8 : 7;
        return true;
    }
    if (type == "duplicateValues") {
        rule.kind = 9;
        return true;
    }
    if (type == "cellIs") {
        const std::string_view op = r.attribute("operator").value();
        const std::string_view formula = trimmed(r.child_value("formula"));
        double v = 0;
        // Only a plain number can be held in the record, so a rule that compares with a cell or an
        // expression is left out.
        if (!read_number(formula, &v)) return false;
        // "Greater than" has a kind of its own with a numeric value. Other comparisons become kind
        // 10 with a text: lessThanOrEqual and 5 give "<=5".
        if (op == "greaterThan") {
            rule.kind = 3;
            rule.value = v;
            return true;
        }
        for (const Comparison& c : kComparisons)
            if (op == c.name) {
                rule.kind = 10;
                // The text is owned by the read record, and rule.text stays null here. A pointer
                // set now could go stale when the record is copied or moved into the list.
                out.text = std::string(c.symbol) + std::string(formula);
                return true;
            }
        return false;
    }
    return false;
}

// One range of a range list: "A1:B4" or "C2".
bool range_from(std::string_view ref, kstv_xlsx_cf_rule& rule) {
    CellRef first, last;
    const std::size_t colon = ref.find(':');
    if (colon == std::string_view::npos) {
        if (!parse_cell_ref(ref, first)) return false;
        last = first;
    } else if (!parse_cell_ref(ref.substr(0, colon), first) || !parse_cell_ref(ref.substr(colon + 1), last)) {
        return false;
    }
    // The corners may come in either order, so "B4:A1" gives the same rectangle as "A1:B4".
    rule.first_row = std::min(first.row, last.row);
    rule.first_col = std::min(first.col, last.col);
    rule.last_row = std::max(first.row, last.row);
    rule.last_col = std::max(first.col, last.col);
    return true;
}

void append_cfvo(std::string& x, const char* type, const char* val = nullptr) {
    x += "<cfvo type=\"";
    x += type;
    x += '"';
    if (val != nullptr) {
        x += " val=\"";
        x += val;
        x += '"';
    }
    x += "/>";
}

void append_color(std::string& x, uint32_t argb) {
    static const char kHex[] = "0123456789ABCDEF";
    x += "<color rgb=\"";
    // Takes four bits at a time from the top, which always gives eight digits: 0xFFFDD7D7 becomes
    // "FFFDD7D7".
    for (int shift = 28; shift >= 0; shift -= 4) x += kHex[(argb >> shift) & 15];
    x += "\"/>";
}

}  // namespace

void read_cf_element(pugi::xml_node cf, std::vector<CfRuleRead>& out) {
    const std::string_view sqref = cf.attribute("sqref").value();
    for (pugi::xml_node r : cf.children("cfRule")) {
        CfRuleRead read;
        if (!rule_from(r, read)) continue;
        // Digits only: anything else names no format.
        const std::string_view id = r.attribute("dxfId").value();
        // Nine digits at most keep the number within 32 bits, as 999999999 is below 2147483647.
        // Otherwise the id stays at -1.
        if (!id.empty() && id.size() <= 9 && id.find_first_not_of("0123456789") == std::string_view::npos)
            read.dxf_id = static_cast<int32_t>(std::strtol(std::string(id).c_str(), nullptr, 10));
        std::size_t start = 0;
        // The limit is on the whole output list, which the caller may already have filled in part
        // from earlier elements.
        while (start < sqref.size() && out.size() < kMaxCfRules) {
            std::size_t end = sqref.find(' ', start);
            if (end == std::string_view::npos) end = sqref.size();
            CfRuleRead one = read;
            // Two blanks in a row make an empty piece, which is skipped, and an unreadable range
            // drops just itself. "A1:A3 C2" gives two records with the same rule.
            if (end > start && range_from(sqref.substr(start, end - start), one.rule)) out.push_back(std::move(one));
            start = end + 1;
        }
        if (out.size() >= kMaxCfRules) return;
    }
}

void read_cf_fragment(std::string_view element, std::vector<CfRuleRead>& out) {
    pugi::xml_document doc;
    // The fragment may use prefixes declared elsewhere in the part, since pugixml treats names as
    // plain text and does not resolve namespaces.
    if (!doc.load_buffer(element.data(), element.size(), pugi::parse_default, pugi::encoding_utf8)) return;
    read_cf_element(doc.child("conditionalFormatting"), out);
}

namespace {

// This one test decides whether formats are needed, which looks are gathered and which rules get a
// dxfId. A new highlighting kind must be added here so that the three stay in step.
bool highlights(int32_t kind) { return kind == 3 || (kind >= 5 && kind <= 10); }

}  // namespace

bool has_highlight_rules(const std::vector<kstv_xlsx_cf_rule>& rules) {
    return std::any_of(rules.begin(), rules.end(), [](const kstv_xlsx_cf_rule& r) { return highlights(r.kind); });
}

CfLook cf_look_of(const kstv_xlsx_cf_rule& rule) {
    // The fallback applies only when both are 0. A rule with just a font colour keeps its cells
    // unfilled.
    if (rule.fill == 0 && rule.font_color == 0) return {0xFFFDD7D7u, 0};
    return {rule.fill, rule.font_color};
}

void add_cf_looks(const std::vector<kstv_xlsx_cf_rule>& rules, std::vector<CfLook>& looks) {
    for (const kstv_xlsx_cf_rule& r : rules) {
        if (!highlights(r.kind)) continue;
        const CfLook look = cf_look_of(r);
        // Looks are compared one by one and added at the end, so numbers already given out stay
        // the same.
        if (std::find(looks.begin(), looks.end(), look) == looks.end()) looks.push_back(look);
    }
}

std::string highlight_formats_element(const std::vector<CfLook>& given) {
    // Without looks the list still holds one format, so that rules naming format 0 find it.
    const std::vector<CfLook> fallback{CfLook{0xFFFDD7D7u, 0}};
    const std::vector<CfLook>& looks = given.empty() ? fallback : given;
    std::string x = "<dxfs count=\"" + std::to_string(looks.size()) + "\">";
    for (const CfLook& look : looks) {
        x += "<dxf>";
        if (look.font_color != 0) {
            x += "<font>";
            append_color(x, look.font_color | 0xFF000000u);
            x += "</font>";
        }
        if (look.fill != 0) {
            // In a differential format the colour of a solid fill is the background colour, unlike
            // in a cell's own fill.
            x += "<fill><patternFill patternType=\"solid\"><bgColor";
            std::string color;
            append_color(color, look.fill | 0xFF000000u);
            x += color.substr(6);  // the attributes of <color .../>
            x += "</patternFill></fill>";
        }
        x += "</dxf>";
    }
    return x + "</dxfs>";
}

void append_conditional_formats(std::string& x, const std::vector<kstv_xlsx_cf_rule>& rules,
                                const std::vector<CfLook>* looks) {
    // Moves on only when a rule is written, so skipped rules leave no gap in the priorities.
    int64_t priority = 0;
    for (const kstv_xlsx_cf_rule& r : rules) {
        if (r.first_row < 0 || r.first_col < 0 || r.last_row < r.first_row || r.last_col < r.first_col ||
            r.last_row > kMaxRow || r.last_col > kMaxCol)
            continue;
        std::string body;
        switch (r.kind) {
            case 0:
            case 4:
                // The "#" marks where the priority goes. It must be the first one in the body, as
                // the replacement below looks for the first.
                body = "<cfRule type=\"colorScale\" priority=\"#\"><colorScale>";
                append_cfvo(body, "min");
                if (r.kind == 4) append_cfvo(body, "percentile", "50");
                append_cfvo(body, "max");
                append_color(body, r.low);
                if (r.kind == 4) append_color(body, r.mid);
                append_color(body, r.high);
                body += "</colorScale></cfRule>";
                break;
            case 1:
                body = "<cfRule type=\"dataBar\" priority=\"#\"><dataBar>";
                append_cfvo(body, "min");
                append_cfvo(body, "max");
                append_color(body, r.low);
                body += "</dataBar></cfRule>";
                break;
            case 2:
                body = std::string("<cfRule type=\"iconSet\" priority=\"#\"><iconSet iconSet=\"") +
                       (r.n == 1 ? "3TrafficLights1" : "3Arrows") + "\">";
                append_cfvo(body, "percent", "0");
                append_cfvo(body, "percent", "33");
                append_cfvo(body, "percent", "67");
                body += "</iconSet></cfRule>";
                break;
            case 3:
                // The continue leaves the switch and goes on to the next rule; infinity and NaN
                // cannot be written as a formula number.
                if (!std::isfinite(r.value)) continue;
                body = "<cfRule type=\"cellIs\" priority=\"#\" operator=\"greaterThan\"><formula>" +
                       number_text(r.value) + "</formula></cfRule>";
                break;
            case 5:
            case 6:
                body = std::string("<cfRule type=\"top10\" priority=\"#\" rank=\"") +
                       std::to_string(r.n < 1 ? 10 : r.n) + "\"" + (r.kind == 6 ? " bottom=\"1\"" : "") + "/>";
                break;
            case 7:
            case 8:
                body = std::string("<cfRule type=\"aboveAverage\" priority=\"#\"") +
                       (r.kind == 8 ? " aboveAverage=\"0\"" : "") + "/>";
                break;
            case 9:
                body = "<cfRule type=\"duplicateValues\" priority=\"#\"/>";
                break;
            case 10: {
                const char* op = nullptr;
                std::string number;
                if (r.text == nullptr || !split_comparison(r.text, &op, &number)) continue;
                body = std::string("<cfRule type=\"cellIs\" priority=\"#\" operator=\"") + op + "\"><formula>";
                append_xml_escaped(body, number);
                body += "</formula></cfRule>";
                break;
            }
            default:
                continue;
        }
        const std::size_t mark = body.find('#');
        std::string dxf;
        if (highlights(r.kind)) {
            // Format 0 is named when no list is given or the look is not in it.
            std::size_t id = 0;
            if (looks != nullptr) {
                const auto it = std::find(looks->begin(), looks->end(), cf_look_of(r));
                if (it != looks->end()) id = static_cast<std::size_t>(it - looks->begin());
            }
            // The quotes are uneven on purpose, because the text goes inside the priority
            // attribute, whose own closing quote ends the dxfId. The result reads priority="1"
            // dxfId="0".
            dxf = "\" dxfId=\"" + std::to_string(id);
        }
        body.replace(mark, 1, std::to_string(++priority) + dxf);
        x += "<conditionalFormatting sqref=\"" + range_text(r.first_row, r.first_col, r.last_row, r.last_col) + "\">";
        x += body;
        x += "</conditionalFormatting>";
    }
}

}  // namespace kestova::ooxml
