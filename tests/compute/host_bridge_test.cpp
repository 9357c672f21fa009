// The host-service bridge: request texts, and the two-call C protocol against a C fake host.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formula_fixture.hpp"
#include "host_bridge.hpp"

namespace kestova::compute::internal {
namespace host_bridge_cases {

using testing::outcome;

// A C host: answers each call from a script and records what it was asked.
struct ScriptedHost {
    // One scripted reply. The size is written back to *io_len on both calls, so the same field
    // plays two parts: {0, 5, ""} announces a five-byte buffer, and {0, 4, "hola"} then reports
    // four bytes used.
    struct Step {
        int32_t rc;
        uint64_t size;       // first call: the size announced; second: the length written back
        const char* answer;  // copied into the buffer on the second call (at most its capacity)
    };
    // Must hold at least one entry: the fake falls back to the last step once the script runs out,
    // and size() - 1 would wrap on an empty vector.
    std::vector<Step> steps;
    size_t calls = 0;
    std::vector<std::string> requests;  // "service|arg|option" of each first call
    // Stays 0 when the bridge stops after the first call.
    uint64_t capacity_seen = 0;
};

// The user pointer carries the ScriptedHost, and a null out marks the first, size-asking call. C
// linkage makes this the kind of function a plain C host would supply.
extern "C" int32_t scripted_host(void* user, const char* service, const char* arg, const char* option,
                                 char* out, uint64_t* io_len) {
    auto* host = static_cast<ScriptedHost*>(user);
    // The index is held at the last step, so a surplus call repeats that reply instead of reading
    // past the vector; the surplus still shows in calls.
    const ScriptedHost::Step step = host->steps[host->calls < host->steps.size() ? host->calls : host->steps.size() - 1];
    ++host->calls;
    if (!out) {
        host->requests.push_back(std::string(service) + "|" + arg + "|" + option);
        if (*io_len != 0) return 99;  // the first call must announce from 0
    } else {
        host->capacity_seen = *io_len;
        // Copies the shorter of the answer and the capacity and adds no terminator. With "abcdef"
        // and a capacity of 3 the buffer receives "abc" with no zero byte, so the bridge cannot
        // rely on one.
        const size_t n = std::strlen(step.answer) < *io_len ? std::strlen(step.answer) : *io_len;
        std::memcpy(out, step.answer, n);
    }
    *io_len = step.size;
    return step.rc;
}

// Each case runs one whole exchange, checking both the resulting value and how many times the host
// was called.
TEST(HostBridge, CallbackProtocol) {
    struct Case {
        std::vector<ScriptedHost::Step> steps;
        std::string expected;
        size_t calls;
    };
    // Size counts one byte beyond the text: 5 announces "hola" plus a terminator. In the 1000 case
    // the buffer has 3 bytes, so the claimed length is cut to 3 - 1 = 2 and "abc" yields "ab". In
    // the last case five bytes are copied, but the host reports 2, which wins.
    const Case cases[] = {
        {{{0, 5, ""}, {0, 4, "hola"}}, "text hola", 2},
        {{{6, 0, ""}}, "error #BUSY!", 1},                   // busy: no second call
        {{{0, 5, ""}, {6, 0, ""}}, "error #BUSY!", 2},
        {{{3, 0, ""}}, "error #VALUE!", 1},
        {{{0, 5, ""}, {-1, 0, ""}}, "error #VALUE!", 2},
        {{{0, 1, ""}}, "text ", 1},                          // size below 2: empty, no second call
        {{{0, 0, ""}}, "text ", 1},
        {{{0, 3, ""}, {0, 1000, "abcdef"}}, "text ab", 2},   // never more than size - 1 bytes
        {{{0, 6, ""}, {0, 2, "abcde"}}, "text ab", 2},       // the length written back, if shorter
    };
    for (const Case& c : cases) {
        // A new host for each case, so calls and requests start from zero.
        ScriptedHost host;
        host.steps = c.steps;
        const Value v = invoke_host_callback(scripted_host, &host, "translate", "hello", "en|es");
        EXPECT_EQ(testing::describe(v), c.expected) << c.expected;
        EXPECT_EQ(host.calls, c.calls) << c.expected;
        // Stops here when no request was recorded, because the next line indexes the first one.
        ASSERT_FALSE(host.requests.empty());
        EXPECT_EQ(host.requests[0], "translate|hello|en|es");
        if (c.calls == 2) {
            // The second call must offer exactly the size the first one announced.
            EXPECT_EQ(host.capacity_seen, c.steps[0].size);
        }
    }
}

TEST(HostBridge, RequestTextsOfTheThreeFunctions) {
    testing::TestSheet sheet;
    // A2 stays blank, so A1:A3 shows that a range is joined with single spaces and blanks are
    // skipped: "a b".
    sheet.set("A1", Value::text("a"));
    sheet.set("A3", Value::text("b"));
    sheet.set("B1", Value::error("#DIV/0!"));
    sheet.set("C1", Value::number(2.5));
    std::vector<std::string> requests;
    // Captures requests by reference, so the vector must outlive the service and be cleared
    // between cases.
    const HostServiceFn service = [&](const std::string& kind, const std::string& text, const std::string& option) {
        requests.push_back(kind + "/" + text + "/" + option);
        return Value::text("answer");
    };
    struct Case {
        std::string formula;
        int32_t col, row;
        std::string expected;
        std::string request;  // empty: no request made
    };
    // IMAGE packs four optional arguments and then col and row, joined by bars. Omitted ones stay
    // as empty fields, a bar inside "a|b" is passed on unescaped, and -1 goes through as is. An
    // error argument becomes the result with no request made, and in the 1/0 case it wins over the
    // FOO() after it.
    const Case cases[] = {
        {"TRANSLATE(\"hello\",\"en\",\"es\")", -1, -1, "ok text answer", "translate/hello/en|es"},
        {"TRANSLATE(\"hello\")", -1, -1, "ok text answer", "translate/hello/|"},
        {"COPILOT(\"q\")", -1, -1, "ok text answer", "copilot/q/"},
        {"COPILOT(\"q\",A1:A3,\"ignored\")", -1, -1, "ok text answer", "copilot/q/a b"},
        {"TRANSLATE(A1:A3)", -1, -1, "ok text answer", "translate/a b/|"},
        {"IMAGE(\"u\")", 2, 4, "ok text answer", "image/u/||||2|4"},
        {"IMAGE(\"u\",\"a|b\",,C1,{1,2})", -1, -1, "ok text answer", "image/u/a|b||2.5|1 2|-1|-1"},
        {"COPILOT(B1)", -1, -1, "ok error #DIV/0!", ""},
        {"TRANSLATE(\"x\",1/0,FOO())", -1, -1, "ok error #DIV/0!", ""},
        {"TRANSLATE()", -1, -1, "fail TRANSLATE needs >=1 arg | error #ERROR!", ""},
        {"COPILOT()", -1, -1, "fail COPILOT needs >=1 arg | error #ERROR!", ""},
    };
    const CellGetter cells = sheet.getter();
    for (const Case& c : cases) {
        requests.clear();
        const EvalResult r = evaluate_formula(c.formula, cells, SheetCellGetter(), NameGetter(), c.col, c.row,
                                              CellInfoGetter(), ModelResolver(), service);
        EXPECT_EQ(outcome(r), c.expected) << c.formula;
        // Comparing whole vectors checks the count as well as the text: exactly one request, or
        // none.
        const std::vector<std::string> expected_requests =
            c.request.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.request};
        EXPECT_EQ(requests, expected_requests) << c.formula;
    }
    EXPECT_EQ(outcome(evaluate_formula("TRANSLATE(\"x\")", cells)), "ok error #N/A");  // no host
}

// Runs the whole path from formula to engine service to C callback and back.
TEST(HostBridge, TheEngineServiceSpeaksTheCProtocol) {
    ScriptedHost host;
    // Three bytes are announced for "ok" and its terminator; the formula then appends "!" to give
    // "ok!".
    host.steps = {{0, 3, ""}, {0, 2, "ok"}};
    // The service works through the address of host, which must stay alive while the service is in
    // use.
    const HostServiceFn service = host_service_from_callback(scripted_host, &host);
    const CellGetter cells = [](int32_t, int32_t) { return Value(); };
    const EvalResult r = evaluate_formula("IMAGE(\"pic.png\")&\"!\"", cells, SheetCellGetter(), NameGetter(), 1,
                                          2, CellInfoGetter(), ModelResolver(), service);
    EXPECT_EQ(outcome(r), "ok text ok!");
    // One entry despite two C calls, since only the first call records its request.
    EXPECT_EQ(host.requests, std::vector<std::string>{"image|pic.png|||||1|2"});
    FormulaRefs refs;
    std::string error;
    // Analysis alone, with no service given, must mark COPILOT volatile and still collect the cell
    // it reads.
    ASSERT_TRUE(analyze_formula("COPILOT(A1)", refs, error));
    EXPECT_TRUE(refs.is_volatile);
    EXPECT_EQ(refs.cells.size(), 1u);
}

}  // namespace host_bridge_cases
}  // namespace kestova::compute::internal
