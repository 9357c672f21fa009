/*
 * Cuts single tokens out of an expression text. The caller has already recognised the first
 * character; each reader moves the position just past its token on success, so parsing goes on
 * from there, and find_header turns a column name into its index.
 */
#include "expression_lexer.hpp"

#include "kstv_platform/c_number.hpp"
#include "numbers.hpp"
#include "text_helpers.hpp"

namespace kestova::query {

bool read_string_literal(std::string_view text, size_t& pos, std::string& out) {
    size_t at = pos + 1;
    std::string literal;
    for (;;) {
        const size_t quote = text.find('"', at);
        if (quote == std::string_view::npos) return false;
        literal.append(text.substr(at, quote - at));
        at = quote + 1;
        // A quote right after the closing one carries the literal on: "a""b" is gathered as a, one
        // quote, then b.
        if (at < text.size() && text[at] == '"') {
            literal.push_back('"');
            ++at;
            continue;
        }
        break;
    }
    pos = at;
    out = std::move(literal);
    return true;
}

double read_number_literal(std::string_view text, size_t& pos) {
    const size_t start = pos;
    auto digits = [&] {
        while (pos < text.size() && is_digit(static_cast<unsigned char>(text[pos]))) ++pos;
    };
    digits();
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        digits();
    }
    // The letter is taken even when no digits follow, so 2em reads as 2 and leaves the position on
    // the m.
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        digits();
    }
    return kstv::platform::read_c_number(text.substr(start, pos - start)).value;
}

bool read_column_name(std::string_view text, size_t& pos, std::string& name) {
    const size_t close = text.find(']', pos + 1);
    if (close == std::string_view::npos) return false;
    name = trim_whitespace(text.substr(pos + 1, close - pos - 1));
    pos = close + 1;
    return true;
}

int32_t find_header(const std::vector<std::string>& headers, const std::string& name) {
    for (size_t i = 0; i < headers.size(); ++i)
        if (headers[i] == name) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace kestova::query
