// Cell input as a user types it, under a number format code: the input's first line is the format
// code, the rest the typed text. The text is set into a cell carrying the format, read back as
// display, input and format; the format also formats a few date serials, and the text is parsed
// as a reference.
#include <cstring>
#include <string>

#include "fuzz_support.hpp"
#include "kstv_compute.h"

namespace {

constexpr size_t kMaxInput = 1024;

void sized_text(kstv_result (*get)(kstv_sheet*, int32_t, int32_t, char*, size_t*, kstv_error*), kstv_sheet* s) {
    size_t len = 0;
    if (get(s, 0, 0, nullptr, &len, nullptr) != KSTV_OK || len == 0) KSTV_FUZZ_FAIL("unexpected result");
    std::string buf(len, 'x');
    size_t cap = len;
    if (get(s, 0, 0, buf.data(), &cap, nullptr) != KSTV_OK || cap != len - 1 || buf[cap] != '\0') KSTV_FUZZ_FAIL("unexpected result");
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    const char* cases[] = {
        "General\n12.5",        "0.00\n-1e3",          "#,##0.00;[Red]-#,##0.00\n1234567.891",
        "0%\n0.125",            "m/d/yyyy\n3/14/2024", "yyyy-mm-dd hh:mm:ss\n2024-02-29",
        "[h]:mm:ss\n1.75",      "dddd, mmmm d\n12-25-99", "\"Total: \"@\nword",
        "0.00E+00\n  +.5e-7  ", "# ?/?\n0.75",          "[$-409]mmm-yy;@\n1/1/1900",
        "\n'=not a formula",    "@\n=1+1",              "0;-0;\"zero\";@\n0",
        "\\x0\"q\"_)*-\nTRUE",  "AM/PM h A/P\n0.5",    "[>100]0;[<=-5]0.0;0.00\n250",
    };
    for (const char* c : cases) seeds.push_back({"c" + std::to_string(seeds.size()), c});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    const std::string in(reinterpret_cast<const char*>(data), size);
    if (in.find('\0') != std::string::npos) return -1;
    const size_t nl = in.find('\n');
    const std::string format = nl == std::string::npos ? std::string() : in.substr(0, nl);
    const std::string text = nl == std::string::npos ? in : in.substr(nl + 1);

    kstv_sheet* sheet = kstv_sheet_create();
    kstv_sheet_set_cell_format(sheet, 0, 0, format.c_str(), nullptr);
    kstv_error err{};
    kstv_sheet_set_cell(sheet, 0, 0, text.c_str(), &err);
    kstv_sheet_cell_kind(sheet, 0, 0);
    kstv_sheet_cell_number(sheet, 0, 0);
    sized_text(kstv_sheet_cell_display, sheet);
    sized_text(kstv_sheet_cell_input, sheet);
    sized_text(kstv_sheet_cell_num_fmt, sheet);
    kstv_sheet_destroy(sheet);

    for (double serial : {0.0, 1.5, 45000.25, -1.0, 2958465.99999, 1e308}) {
        size_t len = 0;
        kstv_format_date(serial, format.c_str(), nullptr, &len);
        std::string buf(len, 'x');
        size_t cap = len;
        kstv_format_date(serial, format.c_str(), buf.data(), &cap);
        if (len == 0 || cap != len - 1 || buf[cap] != '\0') KSTV_FUZZ_FAIL("unexpected result");
    }
    int32_t col = -1, row = -1;
    if (kstv_compute_parse_ref(text.c_str(), &col, &row) == KSTV_OK && (col < 0 || col > 16383 || row < 0 || row > 1048575))
        KSTV_FUZZ_FAIL("unexpected result");
    return 0;
}
