/*
 * Checks how the trace setting is parsed and how traced values are laid out as text. The parsed
 * settings carry an on/off flag, a layer and a position; the formatters return finished lines that
 * are compared by exact text, so a change of padding or precision shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "trace.hpp"

using namespace kstv_llm;

TEST(Trace, SettingsFromTheVariable) {
    struct Case {
        const char* value;
        bool enabled;
        int32_t layer, position;
    };
    // A lone number is the position; before a colon it is the layer. A part that cannot be read
    // counts as 0, and even an empty string enables tracing, unlike null.
    const Case cases[] = {
        {nullptr, false, 0, -1}, {"", true, 0, 0},     {"3:17", true, 3, 17},
        {"17", true, 0, 17},     {"abc", true, 0, 0},  {" 2:0", true, 2, 0},
        {"-1:x", true, -1, 0},   {"5:", true, 5, 0},
    };
    for (const Case& c : cases) {
        const TraceSettings s = parse_trace_settings(c.value);
        EXPECT_EQ(s.enabled, c.enabled) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(s.layer, c.layer) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(s.position, c.position) << (c.value ? c.value : "(unset)");
    }
}

TEST(Trace, VectorLine) {
    // Of seven values the first three and last three are printed, so 4.0 gives way to the dots.
    const float v[] = {1.0f, -2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    EXPECT_EQ(format_trace_vector(2, 5, "attn_norm", v, 7),
              "[trace L02 p5  ] attn_norm          1.0000    -2.5000     3.0000 ...     5.0000     6.0000     7.0000\n");
}

TEST(Trace, HeadLines) {
    // Head h holds the values 4h to 4h + 3, so the numbers identify the head.
    std::vector<float> v(8 * 4);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i);
    const std::string eight = format_trace_heads(0, 1, "Qrope", v.data(), 8, 4);
    const char* expected_labels[] = {"Qrope h0 ", "Qrope h1 ", "Qrope h2 ", "Qrope          ...",
                                     "Qrope h5 ", "Qrope h6 ", "Qrope h7 "};
    size_t start = 0;
    for (const char* label : expected_labels) {
        const size_t end = eight.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(eight.substr(start, 17), "[trace L00 p1  ] ");
        EXPECT_NE(eight.substr(start, end - start).find(label), std::string::npos) << label;
        start = end + 1;
    }
    EXPECT_EQ(start, eight.size());
    // Head 5 prints its own first and last three values (20..23).
    EXPECT_NE(eight.find("Qrope h5          20.0000    21.0000    22.0000 ...    21.0000"), std::string::npos);

    // Six heads are printed in full; with eight, one line of dots replaces heads 3 and 4.
    const std::string six = format_trace_heads(0, 1, "K", v.data(), 6, 4);
    EXPECT_EQ(std::count(six.begin(), six.end(), '\n'), 6);
}
