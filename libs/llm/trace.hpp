// Diagnostic trace lines of the forward passes, selected by KSTV_LLM_TRACE.
//
// When KSTV_LLM_TRACE is set, each generation prints its prompt ids; a value "L:P" (or a bare
// "P", layer 0) selects one layer and position whose intermediate vectors are printed.
#pragma once

#include <cstdint>
#include <string>

namespace kstv_llm {

struct TraceSettings {
    bool enabled = false;
    int32_t layer = 0;
    int32_t position = -1;
};

// Parses a value of KSTV_LLM_TRACE; null means unset. Numbers read like atoi.
TraceSettings parse_trace_settings(const char* value);
// The settings from the environment, read now.
TraceSettings read_trace_settings();
// The settings read once, on first use; later changes of the environment have no effect.
const TraceSettings& trace_settings();

bool trace_selected(int32_t layer, int32_t position);

// "[trace L%02d p%-3d] %-14s" and the first three and last three of n values (n >= 3).
std::string format_trace_vector(int32_t layer, int32_t position, const char* label, const float* v, int32_t n);
// The lines of heads × head_dim values: every head, or heads 0..2, a "..." line and the last three.
std::string format_trace_heads(int32_t layer, int32_t position, const char* label, const float* v, int32_t heads,
                               int32_t head_dim);

// The same, written to standard error with one write per line.
void trace_vector(int32_t layer, int32_t position, const char* label, const float* v, int32_t n);
void trace_heads(int32_t layer, int32_t position, const char* label, const float* v, int32_t heads,
                 int32_t head_dim);

}  // namespace kstv_llm
