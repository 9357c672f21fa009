// Keys on which rows are matched and grouped.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "query_table.hpp"

namespace kestova::query {

// Positions of keys in the order they are first met, through a hash index.
class FirstSeenIndex {
public:
    // The key's position, and whether it was added now.
    std::pair<size_t, bool> find_or_add(const std::string& key) {
        const auto [it, added] = index_.try_emplace(key, index_.size());
        return {it->second, added};
    }
    size_t size() const { return index_.size(); }

private:
    std::unordered_map<std::string, size_t> index_;
};

// For each key column "n:" and the number ("%.17g") of a number cell, else "t:" and the
// lower-cased text ("t:" alone for a missing cell), each part followed by 0x1F. Numbers match
// by value, texts without regard to ASCII case, and a number never matches a text.
void append_typed_row_key(std::string& out, const Row& row, const std::vector<int32_t>& columns);
std::string typed_row_key(const Row& row, const std::vector<int32_t>& columns);

// The texts of the key cells as they are, each followed by 0x1F (a missing cell is empty).
void append_row_key_texts(std::string& out, const Row& row, const std::vector<int32_t>& columns);

}  // namespace kestova::query
