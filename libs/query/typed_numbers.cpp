/*
 * Reads cell text as a number according to a column's type, and sorts texts into nulls, errors,
 * booleans and dates. lookup_column_number_type turns a type word into the enum value that
 * parse_typed_number switches on. That function first removes what belongs to the type, such as a
 * currency sign or a percent sign, then hands the rest to parse_number_lenient and adjusts the
 * result. The text tests stand apart from this path and look only at the bytes given.
 */
#include "typed_numbers.hpp"

#include <cmath>

#include "numbers.hpp"
#include "query_table.hpp"
#include "word_table.hpp"

namespace kestova::query {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}
bool ends_with(std::string_view text, std::string_view suffix) {
    // The size test comes first because the subtraction would wrap around for a shorter text.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Inner blanks go too, so "1 234" becomes "1234".
std::string without_blanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t') out.push_back(c);
    return out;
}

}  // namespace

std::optional<ColumnNumberType> lookup_column_number_type(std::string_view name) {
    // Several words share one type; a new alias needs only an entry here.
    static constexpr NamedValue<ColumnNumberType> names[] = {{"currency", ColumnNumberType::Currency},  {"money", ColumnNumberType::Currency},
                 {"cur", ColumnNumberType::Currency},       {"decimal", ColumnNumberType::Decimal},
                 {"real", ColumnNumberType::Decimal},       {"double", ColumnNumberType::Decimal},
                 {"percentage", ColumnNumberType::Percentage}, {"percent", ColumnNumberType::Percentage},
                 {"pct", ColumnNumberType::Percentage},     {"int", ColumnNumberType::Integer},
                 {"integer", ColumnNumberType::Integer},    {"whole", ColumnNumberType::Integer},
                 {"number", ColumnNumberType::Number},      {"numeric", ColumnNumberType::Number},
                 {"num", ColumnNumberType::Number},         {"text", ColumnNumberType::Text},
                 {"string", ColumnNumberType::Text},        {"str", ColumnNumberType::Text}};
    return lookup_word(names, name);
}

// Removes at most one sign and then at most one three-letter code, so "$5USD" becomes "5".
std::string strip_currency(std::string_view input) {
    std::string text = without_blanks(input);
    if (text.empty()) return text;
    static const char* const signs[] = {"$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"};
    for (const char* sign : signs) {
        const std::string_view s(sign);
        if (s.size() > text.size()) continue;
        if (starts_with(text, s)) {
            // Signs differ in byte length, so the erase uses the size of the one matched.
            text.erase(0, s.size());
            break;
        }
        if (ends_with(text, s)) {
            text.erase(text.size() - s.size());
            break;
        }
    }
    // A fourth character must exist, because the tests below read it to make sure that the run is
    // exactly three letters. "USD100" and "100USD" become "100", while "USD" alone stays.
    if (text.size() > 3) {
        auto alpha = [&](size_t i) { return is_alpha(static_cast<unsigned char>(text[i])); };
        const size_t n = text.size();
        if (alpha(0) && alpha(1) && alpha(2) && !alpha(3)) text.erase(0, 3);
        else if (alpha(n - 1) && alpha(n - 2) && alpha(n - 3) && !alpha(n - 4)) text.erase(n - 3);
    }
    return text;
}

// Writes value only when it returns kTypedParsed; otherwise the caller's variable keeps its
// content.
int32_t parse_typed_number(std::string_view text, ColumnNumberType type, double& value) {
    if (text.empty()) return kTypedEmpty;
    std::string prepared;
    bool percent = false;
    switch (type) {
        case ColumnNumberType::Currency:
            prepared = strip_currency(text);
            if (prepared.empty()) return kTypedNotNumber;
            break;
        case ColumnNumberType::Percentage:
            prepared = without_blanks(text);
            // The sign decides the scaling, not the type alone: "12.5 %" gives 0.125, while "50"
            // stays 50.
            if (!prepared.empty() && prepared.back() == '%') {
                prepared.pop_back();
                percent = true;
            }
            break;
        default: prepared.assign(text); break;
    }
    const auto parsed = parse_number_lenient(prepared);
    if (!parsed) return kTypedNotNumber;
    double x = *parsed;
    if (percent) x /= 100;
    // Cuts toward zero, so -2.7 becomes -2.
    if (type == ColumnNumberType::Integer) x = std::trunc(x);
    value = x;
    return kTypedParsed;
}

// Spaces alone don't count as blank here.
bool is_null_or_blank_text(std::string_view text) { return text.empty() || text == kNullMarker; }

// Any text that starts with '#' counts, "#1" included.
bool is_error_text(std::string_view text) { return !text.empty() && (text == kErrorMarker || text[0] == '#'); }

bool is_boolean_text(std::string_view text) { return text == "true" || text == "false"; }

// Checks the shape, not the calendar: "2024-99-99" passes, while "2024-01/02" fails on its mixed
// separators. The length test at the top covers the fixed indexes up to 9.
bool looks_like_date_text(std::string_view t) {
    if (t.size() < 10) return false;
    auto digit = [&](size_t i) { return is_digit(static_cast<unsigned char>(t[i])); };
    const char sep = t[4];
    if (!(digit(0) && digit(1) && digit(2) && digit(3))) return false;
    if (sep != '-' && sep != '.' && sep != '/') return false;
    if (!(digit(5) && digit(6) && t[7] == sep && digit(8) && digit(9))) return false;
    return t.size() == 10 || t[10] == ' ' || t[10] == 'T';
}

// Narrower than is_error_text: it takes "#ERR!" alone or followed by a colon, but not "#ERR!x".
bool is_error_cell_text(std::string_view text) {
    return text == "#ERR!" || (text.size() > 5 && starts_with(text, "#ERR!") && text[5] == ':');
}

}  // namespace kestova::query
