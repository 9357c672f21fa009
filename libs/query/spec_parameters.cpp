/*
 * Fills parameter values into the placeholders of a spec text and applies the finished text to the
 * table. The two entry points take the same path and differ in their failure message; with a count
 * of 0 or less they pass the spec on as it is and leave the arrays unread.
 */
#include "spec_parameters.hpp"

#include <stdexcept>

#include "numbers.hpp"
#include "replay.hpp"
#include "step_list.hpp"
#include "text_helpers.hpp"

namespace kestova::query {

// A value that grows the text with every pass (a value holding its own placeholder, or later
// ones) is bounded by this size; past it the substitution stops growing the text.
namespace {
constexpr size_t kMaxFilledSpecBytes = size_t{256} << 20;
}

std::string parameter_value_text(const char* value, bool numeric) {
    // A null value is treated as an empty text.
    const std::string text = value ? value : "";
    return escape_spec_field(numeric ? canonical_number_text(text) : text);
}

std::string apply_spec_parameters(const std::string& spec, const char* const* names, const char* const* values,
                                  const int32_t* numeric, int32_t count) {
    std::string result = spec;
    if (count <= 0 || !names) return result;
    for (int32_t i = 0; i < count; ++i) {
        if (!names[i] || !*names[i]) continue;
        const std::string placeholder = std::string("@{") + names[i] + "}";
        const std::string replacement =
            parameter_value_text(values ? values[i] : nullptr, numeric && numeric[i] != 0);
        // A replacement no longer than its placeholder cannot make the text grow, so the counting
        // is skipped.
        if (replacement.size() > placeholder.size()) {
            size_t matches = 0;
            for (size_t at = result.find(placeholder); at != std::string::npos;
                 at = result.find(placeholder, at + placeholder.size()))
                ++matches;
            // For example, 1000 bytes with 3 matches of the 4-byte "@{x}" and a 10-byte value give
            // 1000 + 3 * 6 = 1018. Checking first avoids building the oversized text. The
            // exception passes through invoke_function and reference_spec, which do not catch it.
            if (result.size() + matches * (replacement.size() - placeholder.size()) > kMaxFilledSpecBytes)
                throw std::length_error("filled-in spec too large");
        }
        result = replace_all_text(result, placeholder, replacement);
    }
    return result;
}

bool invoke_function(kstv_query& q, const char* spec, const char* const* names, const char* const* values,
                     const int32_t* numeric, int32_t count) {
    if (!spec) return fail(q, "invoke_function: null function spec");
    const std::string filled = count > 0 ? apply_spec_parameters(spec, names, values, numeric, count) : spec;
    return apply_spec(q, filled.c_str());
}

bool reference_spec(kstv_query& q, const char* base, const char* const* names, const char* const* values,
                    const int32_t* numeric, int32_t count) {
    if (!base) return fail(q, "reference: null base spec");
    const std::string filled = count > 0 ? apply_spec_parameters(base, names, values, numeric, count) : base;
    return apply_spec(q, filled.c_str());
}

}  // namespace kestova::query
