// Helpers shared by the data-model operations: filter keys, the depth step of nested
// evaluations, copies of filter collections and the column-naming argument test.
#pragma once

#include <memory>
#include <string>

#include "engine.hpp"

namespace kestova::compute::internal {

// Separates table and column in the keys of removed filters.
inline constexpr char kFilterKeySeparator = '\x1F';
// A nested evaluation started by a data-model function begins this many levels deeper.
inline constexpr int32_t kModelDepthStep = 16;
// Data-model functions refuse to start a nested evaluation from this depth on.
inline constexpr int32_t kModelDepthLimit = kMaxDepth + 1;

// table US column.
std::string cleared_key(const std::string& table, const std::string& column);

// A fresh copy of a collection (an absent one gives an empty copy).
template <typename Set>
std::shared_ptr<Set> copy_of(const std::shared_ptr<const Set>& set) {
    return set ? std::make_shared<Set>(*set) : std::make_shared<Set>();
}

// Exactly one token of kind name, structured reference or cell reference whose text splits
// into a table part (possibly empty) and a column.
bool column_naming_arg(const TokenVector& arg, std::string& table, std::string& column);
// The same without cell references (the column of a CALCULATE or TOTAL value pair).
bool value_pair_column_arg(const TokenVector& arg, std::string& table, std::string& column);

// The argument lists inside a call written as NAME ( ... ): false when the second token is not
// "(" or the last not ")". Inner arguments are split at top-level commas, never evaluated.
bool inner_call_args(const Engine& parent, const TokenVector& arg, Args& inner);

}  // namespace kestova::compute::internal
