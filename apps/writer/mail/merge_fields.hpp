// Merge fields: a name between the guillemets « (C2 AB) and » (C2 BB) in plain paragraph text,
// and their expansion for one record of the recipient list. Names are compared with ASCII letters
// lower-cased: GreetingLine, AddressBlock, NextRecord, an "IF:field:text" rule, a header, or
// nombre/name, direccion/address, saludo/greeting for the matched columns. A field that means
// nothing stays as written, guillemets included. Everything here is pure, over bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "merge_source.hpp"

namespace kestova::writer {

inline constexpr std::string_view kFieldOpen = "\xC2\xAB";   // «
inline constexpr std::string_view kFieldClose = "\xC2\xBB";  // »

// One field of a text: the byte offset of its «, the offset just after its », and its name.
struct FieldSpan {
    size_t begin = 0, end = 0;
    std::string_view name;
};

// The fields of a text in order: a « with a later », the name being every byte up to the first »
// (it may be empty or hold another «). A « without a later » ends the scan.
std::vector<FieldSpan> merge_field_spans(std::string_view text);

// The distinct non-empty names of the paragraphs' fields (compared byte for byte), in order of
// first appearance.
std::vector<std::string> merge_collect_fields(const std::vector<std::string>& paragraphs);

// What field `name` (as written) means for record r: true with its value in `out`, false when it
// means nothing there (also for r outside the list). The greeting words follow the UI language.
bool merge_resolve_field(const MergeSource& source, std::string_view name, int32_t r, bool spanish, std::string& out);

// The text with its fields replaced for record r; «NextRecord» moves every later field to the
// next included record and expands to nothing. The record in force at the end goes to *next.
std::string merge_expand_text(const MergeSource& source, std::string_view text, int32_t r, bool spanish,
                              int32_t* next = nullptr);

}  // namespace kestova::writer
