// Delimited text: the delimiter sniffer, the field splitter, and the comma-separated writer that
// stores second tables inside steps.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "query_table.hpp"

namespace kestova::query {

// ',', tab, ';' or '|': the one counted most often outside quotes on the first line (ties go to
// the earlier one, so a line without any gives ',').
char sniff_delimiter(std::string_view text);

// What split_delimited answers when every quote it opened was closed again.
inline constexpr size_t kQuotesClosed = std::string_view::npos;

// Splits `text` into records of fields. Quotes may open anywhere in a field, a doubled quote
// inside quotes is one quote, CR outside quotes is dropped and blank lines give no record.
// The sink gets add_field(std::string&&) for every field and end_record() after each record.
// Returns the offset of a quote that never closes (the rest of the text went into its field),
// else kQuotesClosed.
template <class Sink>
size_t split_delimited(std::string_view text, char delimiter, Sink& sink) {
    // The bytes that end an unquoted run.
    bool special[256] = {};
    special[static_cast<unsigned char>(delimiter)] = special['"'] = special['\r'] = special['\n'] = true;
    std::string field;
    bool in_quotes = false;
    bool record_started = false;
    size_t record_fields = 0;
    const char* opened = nullptr;  // the quote that opened the current quoted part
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        if (in_quotes) {
            // Copy the run up to the next quote in one step.
            const char* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
            if (!quote) {
                field.append(p, end);
                p = end;
                break;
            }
            field.append(p, quote);
            p = quote + 1;
            if (p != end && *p == '"') {
                field.push_back('"');
                ++p;
            } else {
                in_quotes = false;
            }
            continue;
        }
        // Unquoted run: plain bytes up to the next special one.
        const char* run = p;
        while (p != end && !special[static_cast<unsigned char>(*p)]) ++p;
        if (p != run) {
            field.append(run, p);
            record_started = true;
        }
        if (p == end) break;
        const char c = *p++;
        if (c == delimiter) {
            sink.add_field(std::move(field));
            field.clear();
            ++record_fields;
            record_started = true;
        } else if (c == '"') {
            in_quotes = true;
            opened = p - 1;
            record_started = true;
        } else if (c == '\n') {
            if (record_started || !field.empty() || record_fields > 0) {
                sink.add_field(std::move(field));
                field.clear();
                sink.end_record();
                record_fields = 0;
                record_started = false;
            }
        }
        // '\r' outside quotes is dropped.
    }
    if (!field.empty() || record_fields > 0 || record_started) {
        sink.add_field(std::move(field));
        sink.end_record();
    }
    return in_quotes ? static_cast<size_t>(opened - text.data()) : kQuotesClosed;
}

// The records of a text as lists of fields; `open_quote`, when given, gets split_delimited's answer.
std::vector<std::vector<std::string>> parse_delimited_text(std::string_view text, char delimiter,
                                                           size_t* open_quote = nullptr);

// "unterminated quote starting at line N": N counts the lines (ended by LF) up to the quote at
// byte `offset` of `text`, from 1.
std::string unterminated_quote_reason(std::string_view text, size_t offset);

// A field as it appears in comma-separated output: quoted (inner quotes doubled) when it holds a
// comma, a quote, CR or LF, and also when it is the only field of a line and empty, so that
// the line is not read back as a blank one.
void append_csv_field(std::string& out, std::string_view field, bool alone_on_line);
std::string csv_quote_field(std::string_view field);

// The table as comma-separated text: a header line, then one line per row, LF after each.
std::string table_to_csv_text(const kstv_query& q);

}  // namespace kestova::query
