// Data validation: whether an input text would be accepted in a cell.
#include <cmath>

#include "sheet.hpp"
#include "formatting.hpp"

namespace kestova::compute::internal {

// Decides by the rule's kind whether a typed text is accepted: from a list, as a whole number, as
// a number, by its length or as a date. A kind without a case accepts everything.
bool validate_text(const CellValidation& rule, const std::string& text) {
    // The bounds may come in either order: 10 and 1 still mean 1 to 10, both ends included.
    const double lo = std::fmin(rule.bound1, rule.bound2), hi = std::fmax(rule.bound1, rule.bound2);
    double x = 0;
    switch (rule.kind) {
        case 1: {
            std::string t = text;
            trim_spaces(t);
            t = to_lower(t);
            for (const std::string& item : rule.items)
                if (item == t) return true;
            return false;
        }
        case 2: return parse_number_input(text, x) && x == std::floor(x) && x >= lo && x <= hi;
        case 3: return parse_number_input(text, x) && x >= lo && x <= hi;
        case 4: {
            int64_t chars = 0;
            for (unsigned char c : text)
                if ((c & 0xC0) != 0x80) ++chars;
            return static_cast<double>(chars) >= lo && static_cast<double>(chars) <= hi;
        }
        case 5: {
            if (!parse_number_input(text, x)) {
                std::string t = text;
                trim_spaces(t);
                if (!parse_ymd_date(t, x)) return false;
            }
            return x >= lo && x <= hi;
        }
        default: return true;
    }
}

}  // namespace kestova::compute::internal
