// Registering agents, listing them and resolving requests, through the C interface.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kstv_agent.h"

namespace {

using Registry = std::unique_ptr<kstv_agent_registry, decltype(&kstv_agent_destroy)>;

// The deleter belongs to the pointer's type, so every registry is destroyed through the C
// interface, also when a test returns early.
Registry make_registry() { return Registry(kstv_agent_create(), &kstv_agent_destroy); }

// The confidence starts at -1, outside the range of real results, so a call that fails to write it
// shows up in the comparison.
struct Resolved {
    int32_t found = 0;
    std::string command;
    std::string argument;
    double confidence = -1;
};

// Both buffers start as "untouched" to make a skipped write visible. A request without a match
// must leave them alone and still set the confidence to 0, which is what the last rows of the case
// table expect.
Resolved resolve(const kstv_agent_registry* registry, const char* request) {
    Resolved r;
    char command[256] = "untouched";
    char argument[512] = "untouched";
    r.found = kstv_agent_resolve(registry, request, command, sizeof command, argument, sizeof argument, &r.confidence);
    r.command = command;
    r.argument = argument;
    return r;
}

// A few agents as a program registers them.
Registry sample_registry() {
    // Phrases are separated by commas and may hold several words, accents or a lone sign such as
    // %. Tests count on exactly seven agents here, and the order of registration decides ties, so
    // add new ones with care.
    auto registry = make_registry();
    kstv_agent_register(registry.get(), "fmt.currency", "moneda,formato de moneda,formato moneda", "Currency format");
    kstv_agent_register(registry.get(), "nav.goto", "ir a,ve a,go to", "Go to a sheet");
    kstv_agent_register(registry.get(), "fmt.percent", "%,porcentaje,percent", nullptr);
    kstv_agent_register(registry.get(), "data.number", "n\xC3\xBAmero,formato numero", "Number");
    kstv_agent_register(registry.get(), "edit.put", "poner", "Put");
    kstv_agent_register(registry.get(), "fmt.color", "cambia color,colour", "Colour");
    kstv_agent_register(registry.get(), "lang.fr", "aller \xC3\xA0", "French");
    return registry;
}

// One request with the full answer expected for it. For a request that matches nothing, command
// and argument are the buffers' initial text.
struct ResolveCase {
    const char* request;
    int32_t found;
    const char* command;
    const char* argument;
    double confidence;
};

}  // namespace

TEST(AgentResolve, Cases) {
    auto registry = sample_registry();
    // The confidence is the share of the request's words, stop words and quoted text left out,
    // that the winning phrase covers. "formato de moneda en B2:B10" leaves formato, moneda, b2 and
    // b10, of which two are covered: 0.5. The argument is the first quoted text that is not empty,
    // else a cell reference, else a number or the words left over, as "50" and "Rojo Intenso"
    // show.
    const ResolveCase cases[] = {
        // 2 + 9 + 6 = 17; pon, de and en are stop words, b2 is not marked: 2 of 3.
        {"pon formato de moneda en B2", 1, "fmt.currency", "B2", 2.0 / 3.0},
        // Quoted words take no part in matching and come back exactly as typed.
        {"ir a \"Ventas 2024\"", 1, "nav.goto", "Ventas 2024", 1.0},
        {"ir a \"moneda\"", 1, "nav.goto", "moneda", 1.0},
        // An unclosed quote blanks the rest and gives no quoted argument.
        {"ir a \"Ventas", 1, "nav.goto", "", 1.0},
        // An empty quoted text passes on to the next rules.
        {"ir a \"\" C7", 1, "nav.goto", "C7", 0.5},
        {"formato de moneda en B2:B10", 1, "fmt.currency", "B2", 0.5},
        {"numero", 1, "data.number", "", 1.0},
        {"N\xC3\xBAMERO", 1, "data.number", "", 1.0},
        {"50%", 1, "fmt.percent", "50", 0.5},
        {"poner", 1, "edit.put", "", 1.0},
        {"cambia el color a Rojo Intenso", 1, "fmt.color", "Rojo Intenso", 0.5},
        // "à" splits the phrase: "aller à" is the one-word phrase "aller".
        {"aller", 1, "lang.fr", "", 1.0},
        {"nada que ver", 0, "untouched", "untouched", 0.0},
        {"", 0, "untouched", "untouched", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const Resolved r = resolve(registry.get(), c.request);
        EXPECT_EQ(r.found, c.found);
        EXPECT_EQ(r.command, c.command);
        EXPECT_EQ(r.argument, c.argument);
        // The fractions come from a division, so they are compared with a tolerance of a few units
        // in the last place.
        EXPECT_DOUBLE_EQ(r.confidence, c.confidence);
    }
}

TEST(AgentResolve, HighestScoreWinsAndTiesGoToTheFirstRegistered) {
    auto registry = make_registry();
    // Two agents share one phrase, so both score the same for "tabla" and only the order of
    // registration can separate them. The two-word phrase must not win on one of its words alone.
    kstv_agent_register(registry.get(), "first", "tabla", nullptr);
    kstv_agent_register(registry.get(), "second", "tabla", nullptr);
    kstv_agent_register(registry.get(), "longer", "tabla dinamica", nullptr);
    EXPECT_EQ(resolve(registry.get(), "tabla").command, "first");
    EXPECT_EQ(resolve(registry.get(), "dinamica tabla").command, "longer");  // 6 beats 2, in any order
    // A later agent with the same id is a second agent.
    kstv_agent_register(registry.get(), "first", "otra", nullptr);
    EXPECT_EQ(kstv_agent_count(registry.get()), 4u);
}

// A phrase with no words has nothing that could be missing from a request, so it must be ruled out
// explicitly or it would fit everything. Such agents are still registered and counted.
TEST(AgentResolve, PhrasesWithoutWordsNeverMatch) {
    auto registry = make_registry();
    kstv_agent_register(registry.get(), "empty", nullptr, nullptr);
    kstv_agent_register(registry.get(), "commas", ",, ,;,", "only separators");
    EXPECT_EQ(kstv_agent_count(registry.get()), 2u);
    EXPECT_EQ(resolve(registry.get(), "anything at all").found, 0);
}

TEST(AgentResolve, NullArgumentsAndShortBuffers) {
    auto registry = sample_registry();
    // A value no resolve can produce, so the check below can tell "not written" from "written as
    // 0".
    double confidence = -3;
    EXPECT_EQ(kstv_agent_resolve(nullptr, "moneda", nullptr, 0, nullptr, 0, &confidence), 0);
    EXPECT_EQ(kstv_agent_resolve(registry.get(), nullptr, nullptr, 0, nullptr, 0, &confidence), 0);
    EXPECT_EQ(confidence, -3);  // untouched for a null registry or request
    // Each output is optional: with no buffers and no confidence the call still reports the match.
    EXPECT_EQ(kstv_agent_resolve(registry.get(), "moneda", nullptr, 0, nullptr, 0, nullptr), 1);

    // Results too long for their buffer are cut and still terminated: 4 bytes hold "fmt" of
    // "fmt.currency", 3 bytes hold "AB" of "AB12". The call reports a match all the same.
    char command[4];
    char argument[3];
    EXPECT_EQ(kstv_agent_resolve(registry.get(), "moneda en AB12", command, sizeof command, argument, sizeof argument,
                                 &confidence),
              1);
    EXPECT_STREQ(command, "fmt");
    EXPECT_STREQ(argument, "AB");

    // A null registry or a null id makes registering do nothing, so the count stays at the seven
    // sample agents.
    kstv_agent_register(nullptr, "x", "y", "z");
    kstv_agent_register(registry.get(), nullptr, "moneda", "ignored");
    EXPECT_EQ(kstv_agent_count(registry.get()), 7u);
    EXPECT_EQ(kstv_agent_count(nullptr), 0u);
}

TEST(AgentList, ListsMeasuresAndCuts) {
    auto registry = make_registry();
    // The old content proves that listing an empty registry writes an empty string instead of
    // leaving the buffer as it was.
    char buffer[64] = "stale";
    EXPECT_EQ(kstv_agent_list(registry.get(), buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(kstv_agent_list(nullptr, buffer, sizeof buffer), 0u);

    kstv_agent_register(registry.get(), "fmt.currency", "moneda", "Currency format");
    kstv_agent_register(registry.get(), "edit.undo", "deshacer", nullptr);
    // One line per agent in order of registration: id, tab, description, line feed. A null
    // description leaves its field empty but keeps the tab, so each line still splits into two
    // fields.
    const std::string expected = "fmt.currency\tCurrency format\nedit.undo\t\n";
    // The return value is the full length without the terminator, here 29 + 11 = 40, whatever the
    // buffer holds. A caller therefore asks with a null buffer and allocates one byte more.
    EXPECT_EQ(kstv_agent_list(registry.get(), nullptr, 0), expected.size());
    std::vector<char> exact(expected.size() + 1);
    EXPECT_EQ(kstv_agent_list(registry.get(), exact.data(), exact.size()), expected.size());
    EXPECT_EQ(std::string(exact.data()), expected);
    // Six bytes take five characters and the terminator, while the result still tells the length
    // needed.
    char small[6];
    EXPECT_EQ(kstv_agent_list(registry.get(), small, sizeof small), expected.size());
    EXPECT_STREQ(small, "fmt.c");
}
