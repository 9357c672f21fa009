// Typed formula text is outside input: hostile texts must fail clearly, never crash or hang.
#include <gtest/gtest.h>

#include <random>
#include <pthread.h>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace hostile_input_cases {

using testing::outcome;

// Despite the name, every cell holds the number 1, which is why AND over A1:B2 is TRUE below. The
// function-local static is built once and outlives its callers, so returning a reference is sound.
const CellGetter& blank_cells() {
    static const CellGetter cells = [](int32_t, int32_t) { return Value::number(1); };
    return cells;
}

TEST(HostileInput, HugeAndDeepTexts) {
    struct Case { std::string formula; std::string expected; };
    // Every text must end in a specific message, not just in some failure. The same run of "("
    // reads "nested too deeply" alone but "expected )" inside a call. The NUL case builds its
    // string by count, because a literal would end at the zero byte. The emoji is valid UTF-8 and
    // is echoed whole, while ED A0 80 encodes a surrogate, which UTF-8 forbids, so only its first
    // byte is shown, as \xED.
    const std::vector<Case> cases = {
        {std::string(100000, '('), "fail formula nested too deeply | error #ERROR!"},
        {std::string(100000, ')'), "fail unexpected token | error #ERROR!"},
        {std::string(100000, '{'), "fail array constant: only numbers, text, TRUE/FALSE and errors | error #ERROR!"},
        {"SUM(" + std::string(100000, '('), "fail expected ) | error #ERROR!"},
        {"IF(" + std::string(50000, '('), "fail expected ) | error #ERROR!"},
        {std::string(400000, '9'), "fail stod argument out of range | error #ERROR!"},
        {"1e" + std::string(1000, '9'), "fail stod argument out of range | error #ERROR!"},
        {"\"" + std::string(1000000, 'a'), "fail unterminated string | error #ERROR!"},
        {std::string(200000, '-') + "1", "fail formula nested too deeply | error #ERROR!"},
        {"'" + std::string(5000, 'x'), "fail bad sheet ref | error #ERROR!"},
        {std::string(5000, '['), "fail bad structured ref | error #ERROR!"},
        {std::string(1, '\0') + "1", "fail bad char: \\x00 | error #ERROR!"},
        {"1+\xF0\x9F\x98\x80", "fail bad char: \xF0\x9F\x98\x80 | error #ERROR!"},
        {"\xED\xA0\x80", "fail bad char: \\xED | error #ERROR!"},
    };
    // The texts run up to a million characters, so a failure prints only the first 40.
    for (const Case& c : cases)
        EXPECT_EQ(outcome(evaluate_formula(c.formula, blank_cells())), c.expected)
            << c.formula.substr(0, 40);
    // Long but flat: 100000 additions to the first 1 give 100001, so length alone must not trip
    // the nesting limit.
    std::string sum = "1";
    for (int i = 0; i < 100000; ++i) sum += "+1";
    EXPECT_EQ(outcome(evaluate_formula(sum, blank_cells())), "ok number 100001");
    // 20001 arguments in a single call, to show that a long argument list is accepted too.
    std::string args = "AND(1";
    for (int i = 0; i < 20000; ++i) args += ",A1:B2";
    EXPECT_EQ(outcome(evaluate_formula(args + ")", blank_cells())), "ok logical TRUE");
}

TEST(HostileInput, DeepNestingFitsASmallWorkerStack) {
    // The deepest accepted nesting through the heaviest frames (function calls nest child
    // Engines), run on a thread with a 1 MiB stack, an eighth of the usual worker stack.
    struct Job {
        // Inputs and results travel together because a pthread body takes a single pointer.
        std::string calls, parens, result_calls, result_parens;
    } job;
    // 127 nested IF(1, calls around a 1, closed by as many parentheses; each level passes the
    // inner value out, so the result is 1.
    for (int i = 0; i < 127; ++i) job.calls += "IF(1,";
    job.calls += "1" + std::string(127, ')');
    // One level fewer than the calls, with a minus sign inside; long runs of minus signs also hit
    // the nesting limit above.
    job.parens = std::string(126, '(') + "-1" + std::string(126, ')');
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Must be set before pthread_create, which reads the attributes; 1 << 20 is 1048576 bytes.
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t worker;
    // Captures nothing, so it converts to the function pointer that pthread_create takes. It only
    // stores results; the checks run on the test thread.
    auto body = [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        j->result_calls = outcome(evaluate_formula(j->calls, blank_cells()));
        j->result_parens = outcome(evaluate_formula(j->parens, blank_cells()));
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&worker, &attr, body, &job), 0);
    // The join must come before the results are read, and before job, which lives on this stack
    // frame, goes away.
    pthread_join(worker, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.result_calls, "ok number 1");
    EXPECT_EQ(job.result_parens, "ok number -1");
}

TEST(HostileInput, BoundedFuzz) {
    // Random texts from formula-like pieces and raw bytes through the three front doors.
    const char* const pieces[] = {"(", ")", "{", "}", ",", ";", ":", "!", "'", "\"", "[", "]", "$",
                                  "+", "-", "*", "/", "^", "&", "%", "=", "<", ">", "<=", "<>",
                                  "1", "0", ".", "e", "9e9", "1e308", "A", "A1", "XFD", "B2:A1",
                                  "C1:A3", "3:3", "Sheet2!", "IF(", "AND(", "SWITCH(", "IFS(",
                                  "IFERROR(", "NOT(", "TRUE", "LET(", "LAMBDA(", "GROUPBY(", "NOW(",
                                  "SUM(", "T[Q]", " ", "_", "\xC3", "\xA9", "\xFF", "\x01"};
    // The fixed seed makes the run repeatable, so a failing text comes up again with the same
    // standard library.
    std::mt19937 rng(12345);
    // Both bounds are inclusive, hence the - 1.
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int n = length(rng);
        for (int i = 0; i < n; ++i) {
            // Rounds 0, 5, 10 and so on, 800 of the 4000, use raw bytes; the others join pieces,
            // which get further into the parser.
            if (round % 5 == 0) text += static_cast<char>(byte(rng));
            else text += pieces[pick(rng)];
        }
        // LexError is the one accepted way out of tokenize; an exception of another type fails the
        // test.
        try {
            tokenize(text);
        } catch (const LexError&) {
        }
        const EvalResult r = evaluate_formula(text, blank_cells());
        // There is no expected value for a random text, only the rule that a failure carries a
        // message and the value #ERROR!.
        if (!r.ok) {
            EXPECT_FALSE(r.error_text.empty()) << text;
            EXPECT_TRUE(r.value.is_error("#ERROR!")) << text;
        }
        FormulaRefs refs;
        std::string error;
        if (!analyze_formula(text, refs, error)) {
            EXPECT_FALSE(error.empty()) << text;
        }
    }
}

}  // namespace hostile_input_cases
}  // namespace kestova::compute::internal
