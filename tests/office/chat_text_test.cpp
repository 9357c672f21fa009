// The chat's text layout helpers on an off-screen canvas: wrapping, fitting, the UTF-8 step and
// the rounded-rectangle radius, with random bytes that must never be read past or split.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "chat_text.hpp"
#include "kstv_runtime.h"
#include "kstv_ui.h"

namespace kestova::shell::test {
namespace {

// Runs `body` with a canvas of the toolkit's off-screen renderer.
void with_canvas(const std::function<void(kstv_canvas*)>& body) {
    // One 32-bit value per pixel: the 64 by 64 canvas at scale 1.0 needs exactly 4096 of them.
    std::vector<uint32_t> pixels(64 * 64);
    // The lambda captures nothing, so it can serve as a plain C callback; `body` reaches it
    // through the `user` pointer instead.
    auto run = [](kstv_canvas* c, int32_t, int32_t, int32_t, int32_t, float, void* user) {
        (*static_cast<const std::function<void(kstv_canvas*)>*>(user))(c);
    };
    // The cast only fits `body` into a non-const `void*`; the callback restores the const. An
    // ASSERT in here, or inside a body, ends just that function, and the calling test runs on.
    ASSERT_EQ(kstv_ui_render_to_pixels(run, 64, 64, 1.0f, const_cast<std::function<void(kstv_canvas*)>*>(&body),
                                       pixels.data()),
              0);
}

// Takes the length in bytes, not letters. The size 16 must match the one given to the wrapping and
// fitting calls, or the widths cannot be compared.
float width_of(kstv_canvas* c, const std::string& t) {
    return kstv_canvas_measure_text(c, t.data(), static_cast<int32_t>(t.size()), 16);
}

bool well_formed(const std::string& t) {
    for (std::size_t i = 0; i < t.size();) {
        const auto b = static_cast<unsigned char>(t[i]);
        // The lead byte gives the length of the letter. 0xE2 means 3, so "\xE2\x82" at the end of
        // the text fails the size check below; a stray 0x80 gives 0 and fails at once.
        const std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > t.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

TEST(ChatText, WrapsByTheRules) {
    with_canvas([](kstv_canvas* c) {
        // Measured rather than written as a number, so the cases hold for whatever font the canvas
        // uses.
        const float w = width_of(c, "abcdefgh");
        struct Case {
            std::string text;
            float width;
            std::vector<std::string> lines;
        };
        const std::vector<Case> cases = {
            {"a\n", w, {"a", ""}},
            {"", w, {""}},
            {"a\n\nb", w, {"a", "", "b"}},
            {"abcdefghijklmnop", w, {"abcdefghijklmnop"}},  // a first word stays whole
            {"ab cd", w, {"ab cd"}},
            {"ab  cdefgh", w, {"ab", "cdefgh"}},            // the spaces before a new line go
            {"two\nlines\n", 1, {"two\nlines\n"}},          // no width: one line
            {"a\rb", w, {"a\rb"}},
        };
        for (const Case& k : cases) {
            // The old entry must be gone afterwards: the call replaces the contents of `lines` and
            // does not append to them.
            std::vector<std::string> lines{"stale"};
            wrap_chat_text(c, k.text, 16, k.width, lines);
            EXPECT_EQ(lines, k.lines) << k.text;
        }
        // A later word wider than the width is split into pieces that fit.
        std::vector<std::string> lines;
        // The long word comes second here, so the rule that keeps a first word whole does not
        // apply and it has to be split.
        wrap_chat_text(c, "a abcdefghijklmnopqrstuvwxyz", 16, w, lines);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "a");
        std::string joined;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            EXPECT_LE(width_of(c, lines[i]), w) << lines[i];
            joined += lines[i];
        }
        // Splitting a word may neither drop nor repeat a letter, unlike a break at spaces, which
        // swallows them.
        EXPECT_EQ(joined, "abcdefghijklmnopqrstuvwxyz");
        // Split letters of two bytes stay whole.
        std::string letters;
        for (int i = 0; i < 30; ++i) letters += "\xC3\xA9";
        wrap_chat_text(c, "a " + letters, 16, w, lines);
        for (const std::string& l : lines) EXPECT_TRUE(well_formed(l)) << l;
    });
}

TEST(ChatText, FitsWithAnEllipsis) {
    with_canvas([](kstv_canvas* c) {
        const float w = width_of(c, "abcdef");
        EXPECT_EQ(fit_text(c, "abc", 16, w), "abc");
        const std::string fitted = fit_text(c, "abcdefghijkl", 16, w);
        // The ellipsis is one letter of three bytes, hence the 3 here and in the size checks
        // below.
        EXPECT_EQ(fitted.substr(fitted.size() - 3), "\xE2\x80\xA6");
        EXPECT_LE(width_of(c, fitted), w);
        std::string letters;
        for (int i = 0; i < 20; ++i) letters += "\xC3\xA9";
        const std::string cut = fit_text(c, letters, 16, w);
        EXPECT_TRUE(well_formed(cut)) << cut;
        // Without the ellipsis, what is left must be whole two-byte letters, so an odd count would
        // mean one was cut in half.
        EXPECT_EQ((cut.size() - 3) % 2, 0u);
        // The first letter stays even when nothing fits, so the result can be wider than the width
        // asked for.
        EXPECT_EQ(fit_text(c, "W", 16, 1), "W\xE2\x80\xA6");
    });
}

TEST(ChatText, StepAndRadius) {
    struct Step {
        std::string text;
        std::size_t at, next;
    };
    // A start past the end gives the text's size, and a byte that cannot begin a letter counts as
    // a step of one, so a scan still moves on.
    for (const Step& s : std::vector<Step>{{"a", 0, 1},
                                           {"a", 5, 1},
                                           {"\xC3\xA9", 0, 2},
                                           {"\xE2\x82\xAC", 0, 3},
                                           {"\xF0\x9F\x98\x80", 0, 4},
                                           {"\xF0\x9F", 0, 2},  // cut short: never past the end
                                           {"\x80x", 0, 1},
                                           {"\xF8x", 0, 1}})
        EXPECT_EQ(utf8_next_boundary(s.text, s.at), s.next) << s.at;
    // The radius is capped at half the height: 10 / 2 = 5 is below 9, while 40 / 2 = 20 leaves the
    // 9 alone.
    EXPECT_FLOAT_EQ(round_rect_radius(100, 10, 9), 5);
    EXPECT_FLOAT_EQ(round_rect_radius(100, 40, 9), 9);
}

TEST(ChatText, RandomBytesStayInsideTheText) {
    // A fixed seed repeats the same texts on each run, so the round number printed by a failure is
    // enough to find it again.
    std::mt19937 random(54);
    const std::vector<std::string> pieces = {"a", " ", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "word"};
    with_canvas([&](kstv_canvas* c) {
        for (int round = 0; round < 300; ++round) {
            std::string bytes;
            // Even rounds join whole letters and must give whole letters back; odd rounds use raw
            // bytes, where only the sizes can be checked.
            const bool formed = round % 2 == 0;
            const int n = static_cast<int>(random() % 60);
            for (int i = 0; i < n; ++i)
                bytes += formed ? pieces[random() % pieces.size()] : std::string(1, static_cast<char>(random()));
            const float width = static_cast<float>(random() % 120);
            std::vector<std::string> lines;
            wrap_chat_text(c, bytes, 16, width, lines);
            ASSERT_FALSE(lines.empty());
            std::size_t total = 0;
            for (const std::string& l : lines) {
                total += l.size();
                if (formed) {
                    EXPECT_TRUE(well_formed(l)) << round;
                }
            }
            // Wrapping may drop spaces and line breaks but adds no bytes of its own.
            EXPECT_LE(total, bytes.size());
            const std::string fitted = fit_text(c, bytes, 16, width);
            EXPECT_LE(fitted.size(), bytes.size() + 3);
            if (formed) {
                EXPECT_TRUE(well_formed(fitted)) << round;
            }
            // Runs to one past the size to cover starts at and beyond the end. Inside the text the
            // step must advance, or a loop built on it would hang.
            for (std::size_t i = 0; i <= bytes.size() + 1; ++i) {
                const std::size_t next = utf8_next_boundary(bytes, i);
                EXPECT_LE(next, bytes.size());
                if (i < bytes.size()) {
                    EXPECT_GT(next, i);
                }
            }
        }
    });
}

}  // namespace
}  // namespace kestova::shell::test
