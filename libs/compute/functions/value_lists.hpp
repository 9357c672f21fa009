// Value lists of the statistics families: a plain reference argument's cells row-major,
// anything else evaluated (an array's elements row-major, any other value, an error included,
// as a list of that one value).
#pragma once

#include <vector>

#include "engine.hpp"

namespace kestova::compute::internal {

void read_value_list(Engine& e, const TokenVector& arg, std::vector<Value>& out);
// The cells of a one-cell or range reference argument; false for anything else.
bool range_values_if_reference(Engine& e, const TokenVector& arg, std::vector<Value>& out);
// The same as an array keeping a uniform tail (ArrayData::tail).
void read_value_array(Engine& e, const TokenVector& arg, ArrayData& out);
// The number-kind values (logicals included) of the list; text, blanks and errors dropped.
std::vector<double> value_list_numbers(Engine& e, const TokenVector& arg);

}  // namespace kestova::compute::internal
