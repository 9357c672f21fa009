// The equation converter as a table of typed texts and display texts, the script glyph tables,
// hostile bytes passing through, and the SmartArt box positions of the four layouts.
#include <string>

#include <gtest/gtest.h>

#include "equations.hpp"
#include "text_objects.hpp"

namespace kestova::calc::test {
namespace {

TEST(Equations, DisplayTexts) {
    const struct { const char* typed; const char* shown; } cases[] = {
        {"x_1^2 + sqrt(y)", "x₁² + √(y)"},
        {"sum_{i=1}^n", "∑ᵢ=₁ⁿ"},        // "=" has no subscript form and stays
        {"x^a", "x^a"},                  // nothing to raise: the caret stays
        {"x^{2", "x²"},                  // an unclosed group ends the text
        {"x^{10}", "x¹⁰"},
        {"e^{i pi}", "eⁱ pⁱ"},           // no tokens inside braces
        {"a*b/c", "a×b⁄c"},
        {"pin", "pin"},                  // "pi" needs a non-letter after it
        {"alphabet", "alphabet"},
        {"Alpha", "Alpha"},              // tokens are case-sensitive
        {"Delta + delta", "Δ + δ"},
        {"a<=b", "a≤b"},                 // sign tokens work between letters
        {"x>=0, y!=1, z~=2", "x≥0, y≠1, z≈2"},
        {"a+-b -> c", "a±b → c"},
        {"infinity inf int", "∞ ∞ ∫"},
        {"mu sigma omega phi theta lambda gamma beta", "µ σ ω φ θ λ γ β"},
        {"Sigma Omega prod", "Σ Ω ∏"},
        {"2pi", "2π"},                   // a digit is no letter
        {"x^", "x"},                     // a trailing sign is dropped
        {"x_", "x"},
        {"^", ""},
        {"a_{b}c", "abc"},               // no subscript b: kept as it is
        {"x^{(n+1)}", "x⁽ⁿ⁺¹⁾"},
        {"y_{-i}", "y₋ᵢ"},
        {"x^{a{b}", "xa{b"},             // "{" inside a group is an ordinary character
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(equation_display_text(c.typed), c.shown) << c.typed;
}

TEST(Equations, ScriptGlyphs) {
    const std::string supers = "⁰¹²³⁴⁵⁶⁷⁸⁹⁺⁻⁽⁾ⁿⁱ", subs = "₀₁₂₃₄₅₆₇₈₉₊₋₍₎ₙᵢ";
    std::string s, t;
    for (char c : std::string("0123456789+-()ni")) {
        s += superscript_glyph(c);
        t += subscript_glyph(c);
    }
    EXPECT_EQ(s, supers);
    EXPECT_EQ(t, subs);
    for (char c : std::string("a=xN{} \x80"))
        EXPECT_EQ(superscript_glyph(c), nullptr) << static_cast<int>(c);
    EXPECT_EQ(subscript_glyph('\0'), nullptr);
}

TEST(Equations, ForeignBytesPassThroughUnchanged) {
    // Invalid UTF-8, a NUL and a lone continuation byte are copied as they are.
    const std::string hostile("\xFF\xFE x\0y \xC3 \x80^\xE2", 13);
    const std::string shown = equation_display_text(hostile);
    EXPECT_EQ(shown, std::string("\xFF\xFE x\0y \xC3 \x80^\xE2", 13));
    const std::string deep(100000, '{');
    EXPECT_EQ(equation_display_text("x^" + deep), "x" + std::string(99999, '{'));
    EXPECT_EQ(equation_display_text(std::string(50000, '^')), std::string(49999, '^'))
        << "a caret before a caret stays; the last one is dropped";
}

TEST(SmartArt, BoxPositionsOfTheFourLayouts) {
    const struct { int32_t layout, j, n; float x, y; } cases[] = {
        {kSmartArtProcess, 0, 3, 0, 0},     {kSmartArtProcess, 1, 3, 184, 0}, {kSmartArtProcess, 2, 3, 368, 0},
        {kSmartArtList, 2, 3, 0, 250},
        {kSmartArtCycle, 0, 4, 138, 0},     {kSmartArtCycle, 1, 4, 276, 112.5f},
        {kSmartArtCycle, 2, 4, 138, 225},   {kSmartArtCycle, 3, 4, 0, 112.5f},
        {kSmartArtCycle, 0, 1, 138, 0},
        {kSmartArtHierarchy, 0, 4, 184, 0}, {kSmartArtHierarchy, 1, 4, 0, 125},
        {kSmartArtHierarchy, 3, 4, 368, 125}, {kSmartArtHierarchy, 0, 3, 92, 0},
        {kSmartArtHierarchy, 0, 1, 0, 0},   {kSmartArtHierarchy, 2, 3, 184, 125},
        {7, 1, 3, 0, 0},                    {kSmartArtProcess, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto [x, y] = smartart_box_position(c.layout, c.j, c.n);
        EXPECT_NEAR(x, c.x, 0.001) << c.layout << " box " << c.j << " of " << c.n;
        EXPECT_NEAR(y, c.y, 0.001) << c.layout << " box " << c.j << " of " << c.n;
    }
}

}  // namespace
}  // namespace kestova::calc::test
