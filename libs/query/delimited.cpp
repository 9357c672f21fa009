/*
 * Guesses the delimiter of a text, collects its records, and writes tables back as comma-separated
 * text. Reading goes through split_delimited, which feeds a RecordSink one field at a time;
 * writing goes through append_csv_field, which decides on the quoting of each field.
 */
#include "delimited.hpp"

#include <algorithm>

#include "numbers.hpp"

namespace kestova::query {

char sniff_delimiter(std::string_view text) {
    const size_t lf = text.find('\n');
    const std::string_view line = lf == std::string_view::npos ? text : text.substr(0, lf);
    const char candidates[] = {',', '\t', ';', '|'};
    size_t counts[4] = {0, 0, 0, 0};
    bool in_quotes = false;
    for (char c : line) {
        if (c == '"') {
            // A doubled quote flips the state twice and so has no lasting effect. In `a;"b,c";d`
            // the comma is not counted and ';' wins with 2.
            in_quotes = !in_quotes;
            continue;
        }
        if (in_quotes) continue;
        for (int k = 0; k < 4; ++k)
            if (c == candidates[k]) ++counts[k];
    }
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (counts[k] > counts[best]) best = k;
    return candidates[best];
}

namespace {

struct RecordSink {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> current;
    void add_field(std::string&& field) { current.push_back(std::move(field)); }
    void end_record() {
        records.push_back(std::move(current));
        // A moved-from vector has no guaranteed content, so it is cleared before the next record.
        current.clear();
    }
};

}  // namespace

std::vector<std::vector<std::string>> parse_delimited_text(std::string_view text, char delimiter,
                                                           size_t* open_quote) {
    RecordSink sink;
    const size_t quote = split_delimited(text, delimiter, sink);
    if (open_quote) *open_quote = quote;
    // The move is explicit because a member of a local object is not moved automatically on
    // return.
    return std::move(sink.records);
}

std::string unterminated_quote_reason(std::string_view text, size_t offset) {
    // `offset` must lie within the text, so kQuotesClosed may not be passed. LFs inside earlier
    // quoted fields count as well.
    const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n') + 1;
    return "unterminated quote starting at line " + integer_text(line);
}

void append_csv_field(std::string& out, std::string_view field, bool alone_on_line) {
    const bool needs_quotes = field.find_first_of(",\"\r\n") != std::string_view::npos;
    if (!needs_quotes) {
        if (field.empty() && alone_on_line) out += "\"\"";
        else out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        // The field a"b is written as "a""b".
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

std::string csv_quote_field(std::string_view field) {
    std::string out;
    append_csv_field(out, field, false);
    return out;
}

std::string table_to_csv_text(const kstv_query& q) {
    std::string out;
    const size_t cols = q.headers.size();
    for (size_t c = 0; c < cols; ++c) {
        if (c) out.push_back(',');
        append_csv_field(out, q.headers[c], cols == 1);
    }
    out.push_back('\n');
    // A named empty string lets the conditional below yield a reference, so cell texts are not
    // copied. Short rows are filled up with empty fields, and cells beyond the headers are left
    // out.
    static const std::string empty;
    for (const Row& row : q.rows) {
        for (size_t c = 0; c < cols; ++c) {
            if (c) out.push_back(',');
            append_csv_field(out, c < row.size() ? row[c].text : empty, cols == 1);
        }
        out.push_back('\n');
    }
    return out;
}

}  // namespace kestova::query
