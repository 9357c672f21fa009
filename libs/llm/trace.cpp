/*
 * Formats short excerpts of float vectors as aligned text lines and prints them to standard error
 * for one chosen layer and position. The choice comes from an environment variable, parsed on
 * first use and then shared by all callers through trace_settings. The printing functions write
 * whatever the formatting functions return and do not check the choice themselves, so a caller has
 * to ask trace_selected first.
 */
#include "trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kstv_llm {

TraceSettings parse_trace_settings(const char* value) {
    TraceSettings s;
    if (value == nullptr) return s;
    // Any value switches tracing on, even an empty one. "3:12" selects layer 3, where atoi stops
    // at the colon, and position 12; "7" selects layer 0, position 7.
    s.enabled = true;
    if (const char* colon = std::strchr(value, ':')) {
        s.layer = std::atoi(value);
        s.position = std::atoi(colon + 1);
    } else {
        s.position = std::atoi(value);
    }
    return s;
}

TraceSettings read_trace_settings() { return parse_trace_settings(std::getenv("KSTV_LLM_TRACE")); }

const TraceSettings& trace_settings() {
    static const TraceSettings settings = read_trace_settings();
    return settings;
}

bool trace_selected(int32_t layer, int32_t position) {
    const TraceSettings& s = trace_settings();
    return s.enabled && layer == s.layer && position == s.position;
}

std::string format_trace_vector(int32_t layer, int32_t position, const char* label, const float* v, int32_t n) {
    // Fewer than three values would put v[2] and v[n - 3] outside the array. From 3 to 5 values
    // the two triples overlap: n = 4 shows indices 0, 1, 2 and then 1, 2, 3.
    if (n < 3) return {};
    char line[256];
    std::snprintf(line, sizeof line, "[trace L%02d p%-3d] %-14s %10.4f %10.4f %10.4f ... %10.4f %10.4f %10.4f\n", layer,
                  position, label, static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2]),
                  static_cast<double>(v[n - 3]), static_cast<double>(v[n - 2]), static_cast<double>(v[n - 1]));
    return line;
}

std::string format_trace_heads(int32_t layer, int32_t position, const char* label, const float* v, int32_t heads,
                               int32_t head_dim) {
    std::string out;
    auto head = [&](int32_t j) {
        char name[48];
        std::snprintf(name, sizeof name, "%s h%d", label, j);
        // Heads lie one after another, head_dim values each; the offset is computed in 64 bits so
        // that a large product cannot overflow.
        out += format_trace_vector(layer, position, name, v + static_cast<int64_t>(j) * head_dim, head_dim);
    };
    // Up to six heads the first and last three would cover everything, so no line is left out.
    // With 8 heads the output shows 0, 1, 2, the dots, then 5, 6, 7.
    if (heads <= 6) {
        for (int32_t j = 0; j < heads; ++j) head(j);
        return out;
    }
    for (int32_t j = 0; j < 3; ++j) head(j);
    char line[128];
    std::snprintf(line, sizeof line, "[trace L%02d p%-3d] %-14s ...\n", layer, position, label);
    out += line;
    for (int32_t j = heads - 3; j < heads; ++j) head(j);
    return out;
}

void trace_vector(int32_t layer, int32_t position, const char* label, const float* v, int32_t n) {
    const std::string line = format_trace_vector(layer, position, label, v, n);
    std::fputs(line.c_str(), stderr);
}

void trace_heads(int32_t layer, int32_t position, const char* label, const float* v, int32_t heads,
                 int32_t head_dim) {
    const std::string lines = format_trace_heads(layer, position, label, v, heads, head_dim);
    // One write per line, as trace_vector does.
    size_t start = 0;
    while (start < lines.size()) {
        const size_t end = lines.find('\n', start);
        std::fwrite(lines.data() + start, 1, end - start + 1, stderr);
        start = end + 1;
    }
}

}  // namespace kstv_llm
