// The macro editor's text: names from comments, known and unknown lines, and the error text.
#include <gtest/gtest.h>

#include "macro_text.hpp"

namespace kestova::slides::test {
namespace {

// The first comment with text names the macro and the later "# note" doesn't replace it. Lines are
// trimmed at both ends, carriage return included, and blank ones are skipped.
TEST(MacroText, NameStepsAndUnknownLines) {
    const MacroText m = parse_macro_text("#   Intro deck\n\n  slide.new \t\r\n# note\nSlide.new\nfont.bold");
    EXPECT_EQ(m.name, "Intro deck");
    EXPECT_EQ(m.steps, (std::vector<std::string>{"slide.new", "font.bold"}));
    EXPECT_EQ(m.unknown, std::vector<std::string>{"Slide.new"});  // another letter case is unknown
    // Comments holding nothing but blanks leave the name empty. Both ids land in the unknown list,
    // so a macro can't contain them as steps.
    const MacroText macro_ids = parse_macro_text("#\n# \t\ntools.recordmacro\nEditMacro");
    EXPECT_EQ(macro_ids.name, "");
    EXPECT_TRUE(macro_ids.steps.empty());
    EXPECT_EQ(macro_ids.unknown.size(), 2u);
    EXPECT_TRUE(parse_macro_text("").steps.empty());
}

TEST(MacroText, ErrorListsEightUnknownLines) {
    std::vector<std::string> nine;
    for (char c = 'a'; c <= 'i'; ++c) nine.emplace_back(1, c);
    EXPECT_EQ(macro_error_text(nine, false),
              "Unknown commands:\n  a\n  b\n  c\n  d\n  e\n  f\n  g\n  h\n  \xE2\x80\xA6\nFix those lines and try again.");
    // Exactly eight lines fit, so the ellipsis must appear only from the ninth on.
    nine.resize(8);
    EXPECT_EQ(macro_error_text(nine, true).find("\xE2\x80\xA6"), std::string::npos);
    // An empty list selects the other error, the one about too many steps.
    EXPECT_EQ(macro_error_text({}, false), "Too many steps (maximum 512).\nFix those lines and try again.");
    EXPECT_EQ(macro_error_text({"x"}, true), "Comandos no reconocidos:\n  x\nCorrija esas líneas e inténtelo de nuevo.");
}

}  // namespace
}  // namespace kestova::slides::test
