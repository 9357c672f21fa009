// "@{name}" placeholders in a spec text, and the exports that fill them in.
#pragma once

#include <cstdint>
#include <string>

#include "query_table.hpp"

namespace kestova::query {

// Each named parameter in order replaces every "@{name}" of the text so far by its value
// (numeric ones in canonical number form), escaped as a spec field. Unnamed ones are skipped.
std::string apply_spec_parameters(const std::string& spec, const char* const* names, const char* const* values,
                                  const int32_t* numeric, int32_t count);

std::string parameter_value_text(const char* value, bool numeric);

// kstv_query_invoke_function and kstv_query_reference: fill in, then apply.
bool invoke_function(kstv_query& q, const char* spec, const char* const* names, const char* const* values,
                     const int32_t* numeric, int32_t count);
bool reference_spec(kstv_query& q, const char* base, const char* const* names, const char* const* values,
                    const int32_t* numeric, int32_t count);

}  // namespace kestova::query
