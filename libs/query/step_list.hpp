// The step list as text: labels, the field escaping, step lines and the saved query itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query_table.hpp"

namespace kestova::query {

// The label of a step (at most 159 bytes); "step" for a kind without one.
std::string step_label_text(const QueryStep& step);

// Backslash, LF, CR and 0x1F written as two-byte escapes, and back. Unescaping accepts every
// byte sequence: a backslash before any other byte gives that byte, a trailing one stays.
std::string escape_spec_field(std::string_view text);
std::string unescape_spec_field(std::string_view text);

// The fields of one spec line, split at every 0x1F (the last piece always counts).
std::vector<std::string_view> split_spec_fields(std::string_view line);

// A spec number as atoi reads it (white space, a sign, digits up to the first other byte; none
// gives 0), or nothing when its value lies outside int32.
std::optional<int32_t> read_spec_int(std::string_view text);

// Comma-separated numbers, empty pieces skipped; nothing when one lies outside int32.
std::optional<std::vector<int32_t>> parse_step_int_list(std::string_view text);
std::string join_int_list(const std::vector<int32_t>& list);

// One step as its twelve-field line (no LF), and back. parse_step_line answers false for a
// line of fewer than twelve fields or with a number outside int32.
std::string format_step_line(const QueryStep& step);
bool parse_step_line(std::string_view line, QueryStep& out);

// The saved query of a handle: header line, source line, step count and one line per step.
std::string serialize_steps(const kstv_query& q);

struct ParsedSpec {
    int32_t source_kind = 0;
    int32_t delimiter = 0;
    int32_t has_header = 1;
    std::string source_text;
    std::vector<QueryStep> steps;
};

// Reads a spec text; false with the message in the handle's last error, nothing else touched.
bool parse_spec_text(kstv_query& q, const char* text, ParsedSpec& out);

// The argument-list field of a function-column step: pieces joined by raw 0x1F, a backslash
// written as two and 0x1F as backslash "u" inside a piece; and the split back.
std::string join_function_literals(const std::vector<std::string>& pieces);
std::vector<std::string> split_function_literals(std::string_view text);

}  // namespace kestova::query
