// ASCII lower-casing: only A-Z change, whatever bytes stand around them.
#include <gtest/gtest.h>

#include "app_shell/text_case.hpp"

namespace kestova::app {
namespace {

TEST(ToLower, OnlyAsciiLettersChange) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"\xC3\x80" "BC-\xC3\x91", "\xC3\x80" "bc-\xC3\x91"},  // "ÀBC-Ñ": À and Ñ stay capitals
        {"REPORT.DOCX", "report.docx"},
        {"MiXeD 123 @[`{", "mixed 123 @[`{"},  // the neighbours of A-Z in ASCII stay
        {"", ""},
        {std::string("A\0B", 3), std::string("a\0b", 3)},
        {"\xFF\xC0\xDF", "\xFF\xC0\xDF"},  // Latin-1 capitals are not ASCII
    };
    for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kestova::app
