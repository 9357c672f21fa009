// Switches are whole arguments after the program's name; the first argument is index 1.
#include <gtest/gtest.h>

#include "app_shell/command_line.hpp"

namespace kestova::app {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, Switches) {
    const struct {
        Args args;
        const char* name;
        bool present;
    } cases[] = {
        {{"prog", "--demo"}, "--demo", true},
        {{"prog", "book.xlsx", "--x", "--demo"}, "--demo", true},  // any position after the name
        {{"--demo"}, "--demo", false},                              // the program's own name is not one
        {{"prog", "--DEMO"}, "--demo", false},
        {{"prog", "--demox"}, "--demo", false},
        {{"prog", "--dem"}, "--demo", false},
        {{}, "--demo", false},
    };
    for (const auto& c : cases) EXPECT_EQ(has_switch(c.args, c.name), c.present) << c.args.size();
}

TEST(CommandLine, FirstArgument) {
    EXPECT_EQ(first_argument({}), "");
    EXPECT_EQ(first_argument({"prog"}), "");
    EXPECT_EQ(first_argument({"prog", "a b.docx", "c"}), "a b.docx");
    EXPECT_EQ(first_argument({"prog", "--demo"}), "--demo");  // callers decide what "--" means
}

}  // namespace
}  // namespace kestova::app
