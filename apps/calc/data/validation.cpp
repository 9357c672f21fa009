// Data validation: whether an entry passes a cell's rule, the rule lookup, and the cells whose
// current input fails their rule.
#include <cmath>

#include "cell_grid.hpp"
#include "edit_routines.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

namespace {

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// 2^63: every finite double below it in magnitude converts to int64 without overflow.
constexpr double kInt64Bound = 9223372036854775808.0;

}  // namespace

bool ValidationRule::accepts(const std::string& text) const {
    if (text.empty()) return true;
    const std::string trimmed = trim_blanks(text);
    if (trimmed.empty()) return true;
    auto within = [this](double value) { return !(has_min && value < min) && !(has_max && value > max); };
    switch (kind) {
        case 0: {
            double value = 0;
            // parse_number takes finite decimal text only ("nan", "inf", hex and overflow fail);
            // the range test comes before the cast, which is undefined outside int64.
            if (!parse_number(trimmed, &value) || !(std::fabs(value) < kInt64Bound)) return false;
            if (static_cast<double>(static_cast<int64_t>(value)) != value) return false;
            return within(value);
        }
        case 1: {
            double value = 0;
            return parse_number(trimmed, &value) && within(value);
        }
        case 2: {
            const std::string wanted = lower_ascii(trimmed);
            size_t start = 0;
            while (start <= list_items.size()) {
                size_t end = list_items.find(';', start);
                if (end == std::string::npos) end = list_items.size();
                const std::string item = lower_ascii(trim_blanks(list_items.substr(start, end - start)));
                if (!item.empty() && item == wanted) return true;
                start = end + 1;
            }
            return false;
        }
        case 3: return within(static_cast<double>(trimmed.size()));
        default: return true;
    }
}

const ValidationRule* CellGrid::validation_at(int32_t col, int32_t row) const {
    const auto it = validations.find(cell_key(col, row));
    return it == validations.end() ? nullptr : &it->second;
}

bool CellGrid::cell_invalid(int32_t col, int32_t row) const {
    const ValidationRule* rule = validation_at(col, row);
    return rule != nullptr && !rule->accepts(cell_input(col, row));
}

}  // namespace kestova::calc
