// Tables of option words (operations, modes, aggregate and type names) and their lookup.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kestova::query {

template <class Value>
struct NamedValue {
    const char* name;
    Value value;
};

// The value of the first entry whose name equals `word` exactly (callers lower-case first).
template <class Value, size_t N>
std::optional<Value> lookup_word(const NamedValue<Value> (&table)[N], std::string_view word) {
    for (const auto& entry : table)
        if (word == entry.name) return entry.value;
    return std::nullopt;
}

}  // namespace kestova::query
