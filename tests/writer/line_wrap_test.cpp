// wrap_text against the line rules applied literally (every prefix of a line measured as one
// piece), on random texts with spaces, long words and multi-byte characters, with and without
// hyphenation: over a measurer that sums its characters the spans are the same, with far fewer
// bytes measured; over one whose pieces come out narrower than their characters' sum (as kerning
// does) the lines still cover the text, break before characters and never pass the width.
#include <random>

#include "editor_support.hpp"
#include "text_bytes.hpp"

namespace kestova::writer::test {
namespace {

namespace tb = text_bytes;

int64_t g_bytes = 0;  // bytes handed to the measurer
// 10 per character, 7 for "i" and "l"; a piece of more than one character is 1 narrower per pair
// of neighbours beyond the first (never narrower when it grows).
float kerned_measure(kstv_canvas*, const char* text, int32_t length, float size, int32_t) {
    g_bytes += length;
    float width = 0;
    int32_t characters = 0;
    for (int32_t i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (tb::is_continuation(b)) continue;
        ++characters;
        width += b == 'i' || b == 'l' ? 7 : 10;
    }
    if (characters > 2) width -= static_cast<float>(characters - 2) * 0.5f;
    return width * size / 10.0f;
}
float additive_measure(kstv_canvas*, const char* text, int32_t length, float size, int32_t) {
    g_bytes += length;
    float width = 0;
    for (int32_t i = 0; i < length; ++i)
        if (!tb::is_continuation(static_cast<unsigned char>(text[i]))) width += text[i] == 'm' ? 14 : 9;
    return width * size / 10.0f;
}

// The rules as written: every scanned character measures its line again from the start.
std::vector<TextEditor::LineSpan> literal_wrap_piece(const TextEditor& e, const std::string& text, float width,
                                                     float size, bool hyphenate) {
    std::vector<TextEditor::LineSpan> lines;
    const int32_t d = static_cast<int32_t>(text.size());
    if (d == 0) return {{0, 0}};
    const auto m = [&](int32_t from, int32_t to) { return e.measure_text_styled(nullptr, text.data() + from, to - from, size, 0); };
    const auto cont = [&](int32_t i) { return tb::is_continuation(static_cast<unsigned char>(text[i])); };
    const float hw = hyphenate ? e.measure_text_styled(nullptr, "-", 1, size, 0) : 0;
    int32_t s = 0, i = 0, sp = -1;
    while (i < d) {
        if (text[i] == ' ') sp = i;
        int32_t h = i + 1;
        while (h < d && cont(h)) ++h;
        if (i > s && !cont(i) && m(s, h) > width) {
            bool broke = false;
            if (hyphenate) {
                const size_t after = text.find(' ', static_cast<size_t>(i));
                const int32_t we = after == std::string::npos ? d : static_cast<int32_t>(after);
                const int32_t ws = sp >= s ? sp + 1 : s;
                for (int32_t k = std::min(we - 3, i); k >= ws + 3; --k) {
                    if (cont(k)) continue;
                    if (m(s, k) + hw <= width) {
                        if (k > s) {
                            lines.push_back({s, k - s});
                            s = i = k;
                            sp = -1;
                            broke = true;
                        }
                        break;
                    }
                }
            }
            if (!broke && sp > s) {
                lines.push_back({s, sp - s});
                s = i = sp + 1;
                sp = -1;
                broke = true;
            }
            if (!broke) {
                int32_t b = i;
                while (b > s && cont(b)) --b;
                if (b <= s) b = s + std::max<int32_t>(1, static_cast<int32_t>(tb::char_length_at(text, static_cast<size_t>(s))));
                lines.push_back({s, b - s});
                s = i = b;
                sp = -1;
            }
            continue;
        }
        ++i;
    }
    lines.push_back({s, d - s});
    return lines;
}

// A line feed ends a line and belongs to none: each piece between feeds wrapped on its own.
std::vector<TextEditor::LineSpan> literal_wrap(const TextEditor& e, const std::string& text, float width, float size,
                                               bool hyphenate) {
    std::vector<TextEditor::LineSpan> lines;
    for (size_t start = 0;;) {
        const size_t feed = std::min(text.find('\n', start), text.size());
        for (auto line : literal_wrap_piece(e, text.substr(start, feed - start), width, size, hyphenate)) {
            line.start += static_cast<int32_t>(start);
            lines.push_back(line);
        }
        if (feed == text.size()) return lines;
        start = feed + 1;
    }
}

TEST(LineWrap, TheLiteralRulesMeasuringFarLess) {
    TextEditor editor;
    std::mt19937 random(3);
    const char* pieces[] = {"a", "i", "m", "l", " ", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "w", "\n"};
    int64_t literal_bytes = 0, our_bytes = 0;
    for (const auto measurer : {&additive_measure, &kerned_measure}) {
        editor.measure_text_styled = measurer;
        for (int round = 0; round < 300; ++round) {
            std::string text;
            const size_t length = random() % 160;
            for (size_t i = 0; i < length; ++i) text += pieces[random() % 12];
            const float width = static_cast<float>(5 + random() % 200);
            for (const bool hyphenate : {false, true}) {
                g_bytes = 0;
                const auto expected = literal_wrap(editor, text, width, 10, hyphenate);
                literal_bytes += g_bytes;
                g_bytes = 0;
                const auto lines = editor.wrap_text(nullptr, text, width, 10, 0, hyphenate);
                our_bytes += g_bytes;
                if (measurer == &additive_measure) {
                    ASSERT_EQ(lines, expected) << "width " << width << (hyphenate ? " hyphenated" : "") << " " << text;
                    continue;
                }
                int32_t end = 0;
                for (size_t l = 0; l < lines.size(); ++l) {
                    const auto& line = lines[l];
                    ASSERT_GE(line.start, end);
                    ASSERT_LE(line.start + line.length, static_cast<int32_t>(text.size()));
                    end = line.start + line.length;
                    int32_t starts = 0;  // characters on the line (stray continuation bytes join the one before)
                    for (int32_t b = line.start; b < line.start + line.length; ++b)
                        if (!tb::is_continuation(static_cast<unsigned char>(text[static_cast<size_t>(b)]))) ++starts;
                    const bool one_character = starts <= 1;
                    if (!one_character && l + 1 < lines.size()) {
                        EXPECT_LE(kerned_measure(nullptr, text.data() + line.start, line.length, 10, 0), width) << text;
                    }
                }
            }
        }
    }
    EXPECT_LT(our_bytes * 2, literal_bytes);
}

TEST(LineWrap, EdgesOfTheRules) {
    TextEditor editor;
    editor.measure_text_styled = &additive_measure;  // 9 a character ("m" 14)
    using S = std::vector<TextEditor::LineSpan>;
    const struct {
        const char* text;
        float width;
        bool hyphenate;
        S lines;
    } cases[] = {
        {"", 50, false, {{0, 0}}},
        {"aaaa ", 40, false, {{0, 4}, {5, 0}}},                        // broken at the last space
        {"m", 5, false, {{0, 1}}},                                     // one character wider than the line
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, false, {{0, 3}, {3, 3}}},       // never inside a character
        {"aa  bb", 30, false, {{0, 3}, {4, 2}}},                       // two spaces: the first stays
        {"aaaaaaaaaa", 50, false, {{0, 5}, {5, 5}}},                   // inside a word without hyphens
        {"aaaaaaaaaa", 50, true, {{0, 4}, {4, 3}, {7, 3}}},            // 4 + "-" fit; three on each side
        // A line feed ends its line and belongs to none; the next line starts after it.
        {"ab\ncd", 100, false, {{0, 2}, {3, 2}}},
        {"\nab", 100, false, {{0, 0}, {1, 2}}},                         // at the start: an empty first line
        {"ab\n", 100, false, {{0, 2}, {3, 0}}},                         // at the end: an empty last line
        {"ab\n\ncd", 100, false, {{0, 2}, {3, 0}, {4, 2}}},             // two in a row: an empty line between
        {"\n", 100, false, {{0, 0}, {1, 0}}},
        {"aaaa bbbb\ncc", 60, false, {{0, 4}, {5, 4}, {10, 2}}},        // inside a wrapped line
        {"aaaaaa\naaa", 50, true, {{0, 3}, {3, 3}, {7, 3}}},            // a word to hyphenate ends at the feed
        {"aaaaa \nb", 60, false, {{0, 6}, {7, 1}}},                     // a space before a feed that fits stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(editor.wrap_text(nullptr, c.text, c.width, 10, 0, c.hyphenate), c.lines) << c.text << " " << c.width;
}

}  // namespace
}  // namespace kestova::writer::test
