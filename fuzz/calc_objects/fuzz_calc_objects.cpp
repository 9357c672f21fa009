// Equation and object texts from the fuzzer: the display text of an equation (as long and as
// valid UTF-8 as a conversion can make it), the WordArt style and text read from a URI, and every
// URI kind painted into boxes of odd sizes and scales off-screen. Nothing may crash, hang or read
// out of bounds, whatever the bytes (invalid UTF-8, unbalanced braces, bars, control bytes).
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "equations.hpp"
#include "fuzz_support.hpp"
#include "kstv_ui.h"
#include "object_decorations.hpp"
#include "support/clean_utf8.hpp"

namespace {

using kestova::calc::ObjectBox;

constexpr size_t kMaxInput = 4096;

struct Paint {
    std::vector<std::string> uris;
    ObjectBox box;
    float scale = 1;
};

void paint(kstv_canvas* canvas, int32_t, int32_t, int32_t, int32_t, float, void* user) {
    const auto* p = static_cast<const Paint*>(user);
    for (const std::string& uri : p->uris) kestova::calc::draw_object_content(canvas, uri, p->box, p->scale);
}

}  // namespace

// fontconfig keeps the fallback fonts it loads for a new character until exit, which
// LeakSanitizer would take for a leak of the input that first needed them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    seeds.push_back({"equation.txt", "x_1^2 + sqrt(y)"});
    seeds.push_back({"sum.txt", "sum_{i=1}^n alpha <= beta -> inf"});
    seeds.push_back({"unclosed.txt", "e^{i pi"});
    seeds.push_back({"wordart.txt", "4|Red | outlined"});
    seeds.push_back({"negative.txt", "-99999999999999999999|x"});
    seeds.push_back({"bytes.txt", std::string("\xFF\xC3{\x80^_\0|", 8)});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);

    const std::string shown = kestova::calc::equation_display_text(input);
    // Each input byte gives at most one three-byte glyph; tokens shrink or keep their length.
    if (shown.size() > 3 * input.size()) KSTV_FUZZ_FAIL("display text within three bytes a byte");
    if (kstv::test::clean_utf8(input) && !kstv::test::clean_utf8(shown)) KSTV_FUZZ_FAIL("clean UTF-8 stays clean");

    const kestova::calc::WordArtText art = kestova::calc::parse_wordart(input);
    if (art.style < 0 || art.style >= kestova::calc::kWordArtStyles) KSTV_FUZZ_FAIL("a WordArt style of the table");
    if (art.text.size() > input.size()) KSTV_FUZZ_FAIL("the WordArt text is part of the URI");

    Paint p;
    p.uris = {"eq://" + shown, "text://" + input, "wordart://" + input, "media://" + input, "ole://" + input};
    // A box of the input's choosing: from nothing to far larger than the canvas, at odd scales.
    const uint8_t a = size > 0 ? data[0] : 0, b = size > 1 ? data[1] : 0;
    const float scales[] = {1, 2, 0.25f};
    p.scale = scales[a % 3];
    p.box = ObjectBox{-static_cast<float>(b), 5, static_cast<float>(a) * 4 + 0.5f, static_cast<float>(b) + 0.5f};
    std::vector<uint32_t> pixels(96u * 64u);
    kstv_ui_render_to_pixels(&paint, 96, 64, p.scale, &p, pixels.data());
    p.box = ObjectBox{0, 0, 160, 100};
    p.scale = 1;
    kstv_ui_render_to_pixels(&paint, 96, 64, p.scale, &p, pixels.data());
    return 0;
}
