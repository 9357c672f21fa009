/*
 * Finds the «...» fields in paragraph text and replaces them with values from one recipient
 * record. A single scan yields byte spans, which serve both the listing of field names and the
 * expansion. Expansion copies the text between spans and asks the resolver for each field's value,
 * except for «NextRecord», which it handles itself by moving to a later record. The resolver tries
 * the special names first, then the file's own headers, then the aliases of the matched columns.
 */
#include "merge_fields.hpp"

#include <unordered_set>

#include "text_bytes.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

bool key_is(const std::string& key, const char* a, const char* b) { return key == a || key == b; }

// Cell of a matched column; false when the column is not assigned.
bool matched_cell(const MergeSource& s, int32_t column, int32_t r, std::string& out) {
    // False leaves the field standing in the text as written, whereas an assigned column with an
    // empty cell gives true and expands to nothing.
    if (column < 0) return false;
    out = merge_cell(s, r, column);
    return true;
}

}  // namespace

std::vector<FieldSpan> merge_field_spans(std::string_view text) {
    std::vector<FieldSpan> spans;
    for (size_t from = 0;;) {
        const size_t open = text.find(kFieldOpen, from);
        if (open == std::string_view::npos) break;
        const size_t close = text.find(kFieldClose, open + kFieldOpen.size());
        if (close == std::string_view::npos) break;
        const size_t name_at = open + kFieldOpen.size();
        // The name is a view into the caller's text, which has to outlive the spans. For "«a»" the
        // marks are two bytes each, so the span is 0 to 5 and the name is the byte at 2.
        spans.push_back({open, close + kFieldClose.size(), text.substr(name_at, close - name_at)});
        from = close + kFieldClose.size();
    }
    return spans;
}

std::vector<std::string> merge_collect_fields(const std::vector<std::string>& paragraphs) {
    std::vector<std::string> names;
    // The set only answers whether a name was met before; the vector keeps the order, which the
    // set would lose.
    std::unordered_set<std::string> seen;
    for (const std::string& paragraph : paragraphs)
        for (const FieldSpan& field : merge_field_spans(paragraph))
            if (!field.name.empty() && seen.emplace(field.name).second) names.emplace_back(field.name);
    return names;
}

bool merge_resolve_field(const MergeSource& s, std::string_view name, int32_t r, bool spanish, std::string& out) {
    if (r < 0 || r >= s.record_count()) return false;
    // The lower-cased key is for comparing only. The IF rule cuts its parts from the name as
    // written, so its replacement text keeps its capitals.
    const std::string key = text_bytes::to_lower_copy(std::string(name));
    if (key == "greetingline") {
        // An unassigned greeting column is -1, for which merge_cell gives "", so it takes the same
        // path as an empty cell: the UI language's greeting with the name filled in.
        out = merge_cell(s, r, s.greeting_column);
        if (out.empty()) {
            const std::string who = merge_cell(s, r, s.name_column);
            out = fill_ui_text(ui_text(spanish, "greeting_line"), {{"name", who}});
        }
        return true;
    }
    if (key == "addressblock") {
        const std::string who = merge_cell(s, r, s.name_column), where = merge_cell(s, r, s.address_column);
        // With neither part there is nothing to show and the field stays as written. With both,
        // "Ana" and "Calle 1" give "Ana, Calle 1"; with one, the comma is dropped.
        if (who.empty() && where.empty()) return false;
        out = who + (!who.empty() && !where.empty() ? ", " : "") + where;
        return true;
    }
    // merge_expand_text catches a plain «NextRecord» before it gets here. Inside an IF rule the
    // name counts as an empty value and moves no record.
    if (key == "nextrecord") {
        out.clear();
        return true;
    }
    if (key.size() > 2 && key.compare(0, 3, "if:") == 0) {
        // The field part holds no ":", so the rule never nests.
        const std::string_view rest = name.substr(3);
        // "IF:Phone:none" splits into field "Phone" and text "none". Only the first colon divides,
        // so the text may hold more of them; without one the text is empty.
        const size_t colon = rest.find(':');
        const std::string_view field = rest.substr(0, colon);
        const std::string_view otherwise = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        std::string value;
        if (!merge_resolve_field(s, field, r, spanish, value)) return false;
        out = value.empty() ? std::string(otherwise) : value;
        return true;
    }
    // Headers come before the aliases, so a column headed "Name" supplies «Name» even when another
    // column was matched as the name.
    if (const auto header = s.header_index.find(key); header != s.header_index.end()) {
        out = merge_cell(s, r, header->second);
        return true;
    }
    if (key_is(key, "nombre", "name")) return matched_cell(s, s.name_column, r, out);
    if (key_is(key, "direccion", "address")) return matched_cell(s, s.address_column, r, out);
    if (key_is(key, "saludo", "greeting")) return matched_cell(s, s.greeting_column, r, out);
    return false;
}

std::string merge_expand_text(const MergeSource& s, std::string_view text, int32_t r, bool spanish, int32_t* next) {
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    std::string value;
    for (const FieldSpan& field : merge_field_spans(text)) {
        out.append(text.data() + copied, field.begin - copied);
        copied = field.end;
        if (text_bytes::to_lower_copy(std::string(field.name)) == "nextrecord") {
            // When no included record follows, r stays where it is and later fields repeat the
            // same record.
            if (r >= 0 && r < s.record_count()) r = merge_next_included(s, r);
        } else if (merge_resolve_field(s, field.name, r, spanish, value)) {
            out += value;
        } else {
            out.append(text.data() + field.begin, field.end - field.begin);
        }
    }
    out.append(text.data() + copied, text.size() - copied);
    // r is a copy of the argument, so callers can pass the address of the same variable they gave
    // as r and chain paragraphs.
    if (next != nullptr) *next = r;
    return out;
}

}  // namespace kestova::writer
