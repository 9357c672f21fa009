// IMAGE's option text and source checks over mutated formulas' arguments: the input is the
// source, a NUL, then the option. The alternative text is a prefix of the option, a custom size
// is both sides within 1..4096 or none, and an allowed source passes the checks it is said to.
#include <cstring>
#include <string>

#include "fuzz_support.hpp"
#include "image_request.hpp"
#include "link_checks.hpp"

namespace {

using kestova::calc::ImageRequest;

constexpr size_t kMaxInput = 1 << 16;

// The source is parsed once, and the parse's own is_url then picks which of the source rules below
// apply.
void check(const std::string& source, const std::string& option) {
    const ImageRequest r = kestova::calc::read_image_request(source, option);
    // compare clamps to the option's length, so a text longer than the option fails here too,
    // while an empty one passes.
    if (option.compare(0, r.explicit_alt.size(), r.explicit_alt) != 0) KSTV_FUZZ_FAIL("the alternative text opens the option");
    if (!r.explicit_alt.empty() && r.shown_alt != r.explicit_alt) KSTV_FUZZ_FAIL("an explicit text is shown");
    if (r.shown_alt.empty() && !source.empty()) KSTV_FUZZ_FAIL("something is shown for a source");
    // One positive side is enough to count as sized, so 300 by 0 fails the range test below
    // instead of passing as no size.
    const bool sized = r.custom_width > 0 || r.custom_height > 0;
    if (sized && !(r.custom_width >= 1 && r.custom_width <= 4096 && r.custom_height >= 1 && r.custom_height <= 4096))
        KSTV_FUZZ_FAIL("both sides of a custom size within 1..4096");
    if (kestova::calc::image_source_allowed(source, r.is_url)) {
        if (source.empty() || source.size() > 2048) KSTV_FUZZ_FAIL("an allowed source is 1 to 2048 bytes");
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative without the cast and be
        // taken for control bytes.
        for (const char c : source)
            if (static_cast<unsigned char>(c) < 0x20) KSTV_FUZZ_FAIL("no control byte in an allowed source");
        if (r.is_url && !(kestova::calc::validate_request(source) && kestova::calc::validate_url(source)))
            KSTV_FUZZ_FAIL("an allowed URL passes both checks");
        if (!r.is_url && source.find("://") != std::string::npos) KSTV_FUZZ_FAIL("no scheme in an allowed file");
    }
    if (kestova::calc::image_request_accepted(source, r)) KSTV_FUZZ_FAIL("nothing is accepted without a scheduler");
}

// The NUL is built by count because appending the literal "\0" would add nothing.
std::string input(const std::string& source, const std::string& option) { return source + std::string(1, '\0') + option; }

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    seeds.push_back({"url.txt", input("https://pics.example/a/pic.png?x=1#top", "|0|0|0|1|1")});
    seeds.push_back({"sized.txt", input("C:\\fotos\\gato.jpg", "alt|with|bars|3|50|300|4|9")});
    seeds.push_back({"short.txt", input("mailto:a@b.c", "just alt")});
    // Signs and leading spaces before digits, then a number one below the 32-bit signed minimum.
    seeds.push_back({"numbers.txt", input("HTTP://h/p.png", "| 3|+50| 300|  7|-2147483649")});
    seeds.push_back({"bars.txt", input("ftp://h/p.png", "|||||||||")});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // -1 keeps the input out of libFuzzer's corpus; exactly 65536 bytes still runs.
    if (size > kMaxInput) return -1;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Splitting at the first NUL keeps NULs out of the source; later ones stay in the option.
    const size_t nul = bytes.find('\0');
    if (nul == std::string::npos) check(bytes, "");
    else check(bytes.substr(0, nul), bytes.substr(nul + 1));
    return 0;
}
