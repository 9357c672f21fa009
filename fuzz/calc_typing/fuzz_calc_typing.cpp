// Typed entries and custom format codes: the input is a format code, a NUL, then the typed text
// (its first byte is also the width to fit, in characters). A decorated number reads as a finite
// value with at most 30 decimals and either a format kind or a custom code; the value formats
// under its own code and the fuzzed one; the General text fitted to the width is the value
// rounded, fits the width, or is "###".
#include <cmath>
#include <cstring>
#include <string>

#include "fuzz_support.hpp"
#include "number_fit.hpp"
#include "number_format.hpp"
#include "text_helpers.hpp"
#include "typed_entry.hpp"

namespace {

using kestova::calc::TypedEntry;

constexpr size_t kMaxInput = 1 << 12;

// One unit in the last place of a number text: 0.001 for 534.714, 1e+06 for 1E+06.
double last_place(const std::string& text) {
    const size_t e = text.find_first_of("eE");
    const std::string digits = text.substr(0, e);
    const size_t point = digits.find('.');
    const double decimals = point == std::string::npos ? 0 : static_cast<double>(digits.size() - point - 1);
    const double exponent = e == std::string::npos ? 0 : std::atof(text.c_str() + e + 1);
    return std::pow(10.0, exponent - decimals);
}

void check_fit(double value, float width) {
    const std::string general = kestova::calc::number_input_text(value);
    const kestova::calc::TextWidth chars = [](const std::string& t) { return static_cast<float>(t.size()); };
    const std::string shown = kestova::calc::fit_general_number(value, general, width, chars);
    if (shown == "###" || shown == general) return;
    if (static_cast<float>(shown.size()) > width) KSTV_FUZZ_FAIL("a fitted number fits");
    double v = 0;
    if (!kestova::calc::parse_number(shown, &v)) KSTV_FUZZ_FAIL("a fitted number reads as a number");
    if (std::fabs(v - value) > last_place(shown) / 2 * (1 + 1e-9) + std::fabs(value) * 1e-15)
        KSTV_FUZZ_FAIL("a fitted number is the value rounded, never cut");
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    const char* cases[][2] = {
        {"0.0E+00", "1.5E3"},           {"#,##0.00", "\x08" "1,234.5"},   {"\"Total: \"0", "$12.50"},
        {"##0.0E+0", "(42)"},            {"0%;(0%)", "15%"},              {"\xE2\x82\xAC#,##0", "\xE2\x82\xAC" "5"},
        {"0.00E-00", "-$0.001"},         {"[Red]0;\"neg\"", "TRUE"},      {"", "534.714285714"},
    };
    for (const auto& c : cases) seeds.push_back({"c" + std::to_string(seeds.size()), std::string(c[0]) + '\0' + c[1]});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t nul = bytes.find('\0');
    const std::string code = bytes.substr(0, nul);
    const std::string typed = nul == std::string::npos ? std::string() : bytes.substr(nul + 1);
    const TypedEntry e = kestova::calc::read_typed_entry(typed);
    if (e.kind == TypedEntry::Kind::logical && e.value != 0 && e.value != 1) KSTV_FUZZ_FAIL("a logical value is 0 or 1");
    if (e.kind == TypedEntry::Kind::number) {
        if (!std::isfinite(e.value)) KSTV_FUZZ_FAIL("a typed number is finite");
        if (e.decimals < 0 || e.decimals > 30) KSTV_FUZZ_FAIL("decimals stay within 0..30");
        if (!e.custom_code.empty() && e.format_kind != 0) KSTV_FUZZ_FAIL("a custom code or a kind, not both");
        if (!e.custom_code.empty() && kestova::calc::format_custom(e.value, e.custom_code).empty())
            KSTV_FUZZ_FAIL("a number shows under its own code");
    }
    const double values[] = {e.value, -e.value, 0.0, 1234.5678, 1e-7, 9.999e20};
    for (const double v : values) {
        if (kestova::calc::format_custom(v, code).size() > 8 * (code.size() + 400)) KSTV_FUZZ_FAIL("a formatted text stays bounded");
        check_fit(v, typed.empty() ? 8.0f : static_cast<float>(static_cast<unsigned char>(typed[0]) % 40));
    }
    return 0;
}
