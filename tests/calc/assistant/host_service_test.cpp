// The formula host service behind TRANSLATE and COPILOT: the output protocol, request keys and
// prompts, the cache and its failures, one text job at a time, and the prompts the local model
// daemon receives through the real request front.
#include <atomic>
#include <cstring>
#include <map>
#include <utility>

#include "assist_fixture.hpp"
#include "host_service.hpp"

namespace kestova::calc::test {
namespace {

using kstv::test::FakeDaemon;

TEST(HostServiceOutput, BufferProtocol) {
    const std::string text = "hola";
    uint64_t size = 0;
    EXPECT_EQ(copy_service_result(text, nullptr, &size), 0);
    EXPECT_EQ(size, 5u);  // length + 1 for a null buffer
    char small[4] = {'x', 'x', 'x', 'x'};
    size = sizeof small;
    EXPECT_EQ(copy_service_result(text, small, &size), 0);
    EXPECT_EQ(size, 5u);  // too small: the size again, nothing copied
    EXPECT_EQ(small[0], 'x');
    char fits[5];
    size = sizeof fits;
    EXPECT_EQ(copy_service_result(text, fits, &size), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(fits, "hola");
    EXPECT_EQ(copy_service_result(text, fits, nullptr), 2);
}

TEST(HostServiceOutput, NamesAndMissingArguments) {
    uint64_t size = 0;
    EXPECT_EQ(host_service(nullptr, nullptr, "a", "b", nullptr, &size), 2);
    EXPECT_EQ(host_service(nullptr, "translate", "a", "b", nullptr, nullptr), 2);
    for (const char* other : {"Translate", "TRANSLATE", "images", "", "webservice"})
        EXPECT_EQ(host_service(nullptr, other, "a", "b", nullptr, &size), 8) << other;
}

TEST(HostServiceKeys, ServiceArgumentOptionAndTheSheetForPictures) {
    int sheet_a = 0, sheet_b = 0;
    EXPECT_EQ(service_request_key("translate", "hola", "es|en", &sheet_a), "translate\x1Fhola\x1F" "es|en");
    EXPECT_EQ(service_request_key("translate", nullptr, nullptr, nullptr), "translate\x1F\x1F");
    EXPECT_EQ(service_request_key("translate", "hola", "es|en", &sheet_a),
              service_request_key("translate", "hola", "es|en", &sheet_b));
    EXPECT_NE(service_request_key("translate", "hola", "es|en", nullptr),
              service_request_key("translate", "hola", "es|fr", nullptr));
    EXPECT_NE(service_request_key("image", "p.png", "", &sheet_a), service_request_key("image", "p.png", "", &sheet_b));
    EXPECT_EQ(service_request_key("image", "p.png", "", &sheet_a),
              "image\x1Fp.png\x1F\x1F" + std::to_string(reinterpret_cast<uintptr_t>(&sheet_a)));
}

TEST(HostServicePrompts, TranslateAndCopilot) {
    struct Case {
        const char* option;
        const char* prompt;
    };
    const Case cases[] = {
        {"es|en", "Traduce al en (idioma de origen: es) y responde solo con la traducci\xC3\xB3n: hola"},
        {"", "Traduce al espa\xC3\xB1ol y responde solo con la traducci\xC3\xB3n: hola"},
        {"fr|", "Traduce al espa\xC3\xB1ol (idioma de origen: fr) y responde solo con la traducci\xC3\xB3n: hola"},
        {"de", "Traduce al espa\xC3\xB1ol (idioma de origen: de) y responde solo con la traducci\xC3\xB3n: hola"},
        {"|it", "Traduce al it y responde solo con la traducci\xC3\xB3n: hola"},
        {"a|b|c", "Traduce al b|c (idioma de origen: a) y responde solo con la traducci\xC3\xB3n: hola"},
    };
    for (const Case& c : cases) EXPECT_EQ(translate_prompt("hola", c.option), c.prompt) << c.option;
    EXPECT_EQ(copilot_prompt("x", "ctx"), "x\n\nContexto:\nctx");
    EXPECT_EQ(copilot_prompt("x", ""), "x");
}

TEST(HostServiceAnswers, TrailingBlanksGoAndEmptyIsNoAnswer) {
    EXPECT_EQ(service_cell_text("  hello \r\n\t "), "  hello");
    EXPECT_EQ(service_cell_text(" \n\t"), "(sin respuesta)");
    EXPECT_EQ(service_cell_text(""), "(sin respuesta)");
}

TEST(HostServiceCache, BoundedAndFailuresExpire) {
    ServiceRegistry registry;
    std::lock_guard lock(registry.mutex);
    // A new key past the byte budget empties the cache first, as one past the count does.
    const std::string large(kServiceCacheBytes / 4, 'x');
    for (int i = 0; i < 3; ++i) cache_service_result(registry, "big" + std::to_string(i), large);
    cache_service_result(registry, "big1", "small");  // replaced in place, its bytes given back
    cache_service_result(registry, "big3", large);
    EXPECT_EQ(registry.cache.size(), 4u);
    cache_service_result(registry, "big4", large);  // 64 MiB and a little: emptied, then stored
    EXPECT_EQ(registry.cache.size(), 1u);
    EXPECT_EQ(registry.cache_bytes, 4 + large.size());

    note_service_failure(registry, "f", "(sin respuesta)", 1000);
    ASSERT_NE(service_answer(registry, "f", 1000 + kServiceRetryMs - 1), nullptr);
    EXPECT_EQ(*service_answer(registry, "f", 1000 + kServiceRetryMs - 1), "(sin respuesta)");
    EXPECT_EQ(service_answer(registry, "f", 1000 + kServiceRetryMs), nullptr);  // asked again
    EXPECT_TRUE(registry.failures.empty());
    EXPECT_EQ(registry.failure_bytes, 0u);

    for (size_t i = 0; i < kServiceCacheLimit; ++i) note_service_failure(registry, "f" + std::to_string(i), "x", 0);
    note_service_failure(registry, "one more", "x", 0);
    EXPECT_EQ(registry.failures.size(), 1u);
    cache_service_result(registry, "one more", "fine");  // a result replaces the failure
    EXPECT_TRUE(registry.failures.empty());
    EXPECT_EQ(*service_answer(registry, "one more", 0), "fine");
}

TEST(HostServiceWaits, TheLineOfWaitingRequests) {
    ServiceRegistry registry;
    std::lock_guard lock(registry.mutex);
    auto* sheet = reinterpret_cast<kstv_sheet*>(uintptr_t{16});
    note_service_asker(registry, "a", {sheet, 0, 0});
    note_service_asker(registry, "b", {sheet, 0, 1});
    note_service_asker(registry, "a", {sheet, 0, 0});  // the same cell again: kept once
    note_service_asker(registry, "a", {sheet, 1, 0});
    note_service_asker(registry, "c", {sheet, 0, 2});
    note_service_failure(registry, "b", "(sin respuesta)", 1000);
    std::vector<ServiceAsker> askers;
    // The longest waiting first; a failure still shown is passed over until its minute is out.
    ASSERT_TRUE(take_next_waiting(registry, 1000, registry.next_wait_order, askers));
    EXPECT_EQ(askers, (std::vector<ServiceAsker>{{sheet, 0, 0}, {sheet, 1, 0}}));
    const uint64_t before = registry.next_wait_order;
    note_service_asker(registry, "a", {sheet, 0, 0});  // asked again and still waiting: behind the others
    ASSERT_TRUE(take_next_waiting(registry, 1000, before, askers));
    EXPECT_EQ(askers, (std::vector<ServiceAsker>{{sheet, 0, 2}}));
    EXPECT_FALSE(take_next_waiting(registry, 1000, before, askers));  // "a" is not tried twice
    ASSERT_TRUE(take_next_waiting(registry, 1000 + kServiceRetryMs, before, askers));
    EXPECT_EQ(askers, (std::vector<ServiceAsker>{{sheet, 0, 1}}));
    EXPECT_EQ(take_service_askers(registry, "a"), (std::vector<ServiceAsker>{{sheet, 0, 0}}));
    EXPECT_TRUE(take_service_askers(registry, "a").empty());
    EXPECT_TRUE(registry.waits.empty());
    EXPECT_TRUE(registry.wait_line.empty());
    EXPECT_FALSE(registry.recalc_all_due);

    // A cell that cannot be named, or one request too many, forgets them all for a full recalculation.
    for (const ServiceAsker& unplaced : {ServiceAsker{sheet, -1, -1}, ServiceAsker{nullptr, 0, 0}}) {
        note_service_asker(registry, "a", {sheet, 0, 0});
        note_service_asker(registry, "b", unplaced);
        EXPECT_TRUE(registry.waits.empty());
        EXPECT_TRUE(registry.recalc_all_due);
        registry.recalc_all_due = false;
    }
    for (size_t i = 0; i < kServiceCacheLimit; ++i) note_service_asker(registry, std::to_string(i), {sheet, 0, 0});
    EXPECT_FALSE(registry.recalc_all_due);
    note_service_asker(registry, "0", {sheet, 1, 1});  // a known request still takes cells
    EXPECT_EQ(registry.waits.at("0").askers.size(), 2u);
    note_service_asker(registry, "one more", {sheet, 0, 0});
    EXPECT_TRUE(registry.waits.empty());
    EXPECT_TRUE(registry.wait_line.empty());
    EXPECT_TRUE(registry.recalc_all_due);
}

class TextService : public AssistTest {
protected:
    void SetUp() override {
        AssistTest::SetUp();
        use_stand_in_front();
        ASSERT_TRUE(grid.init(false));
    }
    void TearDown() override {
        StandInFront::instance().hold = false;
        AssistTest::TearDown();
    }
    bool host_idle() {
        ServiceRegistry& registry = service_registry();
        std::lock_guard lock(registry.mutex);
        return !registry.host_job;
    }
    CellGrid grid;
};

TEST_F(TextService, BusyThenTheAnswerAndTheNextCellAfterIt) {
    StandInFront& front = StandInFront::instance();
    front.pieces = {"hel", "lo  \n"};
    set(grid, "A1", "=TRANSLATE(\"hola\",\"es\",\"en\")");
    set(grid, "A2", "=TRANSLATE(\"adios\",\"es\",\"en\")");
    EXPECT_EQ(cell(grid, "A1"), "#BUSY!");
    EXPECT_EQ(cell(grid, "A2"), "#BUSY!");
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "A1") == "hello"; }));
    // One job at a time: the second cell's prompt went out only after the first was cached.
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "A2") == "hello"; }));
    const auto calls = front.recorded();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].question, "Traduce al en (idioma de origen: es) y responde solo con la traducci\xC3\xB3n: hola");
    EXPECT_EQ(calls[1].question, "Traduce al en (idioma de origen: es) y responde solo con la traducci\xC3\xB3n: adios");
    for (const auto& call : calls) {
        EXPECT_FALSE(call.registry);  // only the generation tiers answer
        EXPECT_FALSE(call.store);
        EXPECT_EQ(call.context, "");
        EXPECT_EQ(call.flags, 1);  // cloud allowed, local first
    }
    // Recalculated again: the cache answers, no third prompt.
    kstv_sheet_recalc_volatiles(grid.sheet);
    EXPECT_EQ(cell(grid, "A1"), "hello");
    EXPECT_EQ(front.recorded().size(), 2u);
}

TEST_F(TextService, FailureShowsNoAnswerAndIsAskedAgainAMinuteLater) {
    StandInFront& front = StandInFront::instance();
    front.result = 1;
    front.tier = 0;
    front.pieces = {"half"};  // streamed, then the tier failed
    set(grid, "B1", "=COPILOT(\"x\",\"ctx\")");
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "B1") != "#BUSY!"; }));
    EXPECT_EQ(cell(grid, "B1"), "half");
    EXPECT_EQ(front.recorded().back().question, "x\n\nContexto:\nctx");
    {
        std::lock_guard guard(front.lock);
        front.result = 0;
        front.tier = 3;
        front.pieces = {"answer"};
    }
    test_clock() += kServiceRetryMs - 1;
    kstv_sheet_recalc_volatiles(grid.sheet);
    EXPECT_EQ(cell(grid, "B1"), "half");  // still within the minute
    EXPECT_EQ(front.recorded().size(), 1u);
    test_clock() += 1;
    kstv_sheet_recalc_volatiles(grid.sheet);
    EXPECT_EQ(cell(grid, "B1"), "#BUSY!");
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "B1") == "answer"; }));
}

TEST_F(TextService, AnEmptyCompletedAnswerIsCachedAsNoAnswer) {
    StandInFront::instance().pieces = {" \n"};
    set(grid, "C1", "=COPILOT(\"nothing to say\",\"\")");
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "C1") == "(sin respuesta)"; }));
    test_clock() += 10 * kServiceRetryMs;
    kstv_sheet_recalc_volatiles(grid.sheet);
    EXPECT_EQ(cell(grid, "C1"), "(sin respuesta)");  // cached for good: no second prompt
    EXPECT_EQ(StandInFront::instance().recorded().size(), 1u);
}

TEST_F(TextService, AJobCutShortByTheGridsEndIsNotCached) {
    StandInFront& front = StandInFront::instance();
    front.hold = true;
    {
        CellGrid other;
        ASSERT_TRUE(other.init(false));
        set(other, "A1", "=TRANSLATE(\"lento\",\"es\",\"en\")");
        ASSERT_TRUE(kstv::test::poll_until([&] { return front.recorded().size() == 1; }));
    }  // the destructor cancels the job and waits for it
    front.hold = false;
    ASSERT_TRUE(host_idle());
    ServiceRegistry& registry = service_registry();
    std::lock_guard lock(registry.mutex);
    EXPECT_TRUE(registry.cache.empty());
    EXPECT_TRUE(registry.failures.empty());
}

TEST_F(TextService, ASlowGenerationOutlastsTheSchedulersDefaultLimit) {
    // A scheduler whose default limit is 300 ms: a host job with no limit of its own would be
    // cancelled and its partial text shown.
    kstv_task_scheduler_shutdown();
    const kstv_task_scheduler_options quick{KSTV_TASK_ABI_VERSION, 2, 300};
    ASSERT_EQ(kstv_task_scheduler_init(&quick, nullptr), KSTV_OK);
    StandInFront& front = StandInFront::instance();
    front.pieces = {"slow"};
    front.hold = true;
    set(grid, "D1", "=TRANSLATE(\"despacio\",\"es\",\"en\")");
    ASSERT_TRUE(kstv::test::poll_until([&] { return front.recorded().size() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    front.hold = false;
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "D1") != "#BUSY!"; }));
    EXPECT_EQ(cell(grid, "D1").substr(0, 4), "slow");
    {
        ServiceRegistry& registry = service_registry();
        std::lock_guard lock(registry.mutex);
        EXPECT_EQ(registry.cache.size(), 1u);  // completed, so cached for good
        EXPECT_TRUE(registry.failures.empty());
    }
    kstv_task_scheduler_shutdown();
    const kstv_task_scheduler_options usual{KSTV_TASK_ABI_VERSION, 2, 30000};
    ASSERT_EQ(kstv_task_scheduler_init(&usual, nullptr), KSTV_OK);
}

// A front that answers each prompt by its own text: "t(<text>)" for the text after the prompt's
// last ": ", a failure with nothing streamed while that text is "falla" and failing is set. While
// `hold` is set it waits before answering (the tests clear it before their grid goes).
struct WordFront {
    static std::atomic<bool>& failing() {
        static std::atomic<bool> on{true};
        return on;
    }
    static std::atomic<bool>& hold() {
        static std::atomic<bool> on{false};
        return on;
    }
    static int32_t ask(AgentRegistryHandle, LearnStoreHandle, const char* question, const char*, int32_t,
                       int32_t* out_tier, char*, size_t, kstv_text_fn on_text, void* user, char*, size_t) {
        while (hold().load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::string prompt = question != nullptr ? question : "";
        const size_t colon = prompt.rfind(": ");
        const std::string text = colon == std::string::npos ? prompt : prompt.substr(colon + 2);
        if (text == "falla" && failing().load()) return 1;
        if (out_tier != nullptr) *out_tier = 3;
        on_text(("t(" + text + ")").c_str(), user);
        return 0;
    }
};

// Counts, per cell, the evaluations that asked the host (first calls only) and passes them on.
struct AskCounter {
    std::map<std::pair<int32_t, int32_t>, int> asks;
    kstv_sheet* sheet = nullptr;
    int of(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        const auto found = asks.find({c, r});
        return found == asks.end() ? 0 : found->second;
    }
};

int32_t counting_host(void* user, const char* service, const char* arg, const char* option, char* out,
                      uint64_t* io_len) {
    auto* counter = static_cast<AskCounter*>(user);
    if (out == nullptr) {
        int32_t col = -1, row = -1;
        kstv_sheet_host_asking_cell(&col, &row);
        ++counter->asks[{col, row}];
    }
    return host_service(counter->sheet, service, arg, option, out, io_len);
}

class WaitingCells : public TextService {
protected:
    void SetUp() override {
        TextService::SetUp();
        assistant_services().assist_front = &WordFront::ask;
        WordFront::failing() = true;
        WordFront::hold() = false;
        counter.sheet = grid.sheet;
        kstv_sheet_set_host_service(grid.sheet, &counting_host, &counter);
    }
    void TearDown() override {
        WordFront::hold() = false;
        TextService::TearDown();
    }
    static std::string translate(const char* text) {
        return std::string("=TRANSLATE(\"") + text + "\",\"es\",\"en\")";
    }
    AskCounter counter;
};

TEST_F(WaitingCells, AnAnswerRecalculatesOnlyTheCellsThatWaitedForIt) {
    WordFront::hold() = true;
    set(grid, "A1", translate("w1"));  // the first job
    kstv_sheet_begin_bulk(grid.sheet);
    set(grid, "A2", translate("w2"));
    set(grid, "A3", translate("falla"));
    set(grid, "A4", translate("w4"));
    set(grid, "D1", translate("w1"));             // the same request as A1
    set(grid, "B1", "=TRANSLATE(A1,\"en\",\"fr\")");  // asks once A1 has its answer
    set(grid, "C1", "=A2&\"!\"");
    set(grid, "E1", "=RAND()");
    kstv_sheet_end_bulk(grid.sheet);
    counter.asks.clear();
    const std::string rand_before = cell(grid, "E1");
    WordFront::hold() = false;
    ASSERT_TRUE(paint_until(grid, [&] {
        for (const char* a1 : {"A1", "A2", "A3", "A4", "B1", "D1"})
            if (cell(grid, a1) == "#BUSY!") return false;
        return true;
    }));
    struct Expected {
        const char* a1;
        const char* shows;
        int asks;  // after the first recalculation
    };
    const Expected cells[] = {
        {"A1", "t(w1)", 1},      {"D1", "t(w1)", 1},            // both with their one answer
        {"B1", "t(t(w1))", 2},   {"C1", "t(w2)!", 0},           // dependents follow
        {"A2", "t(w2)", 2},      {"A4", "t(w4)", 2},            // started, then answered
        {"A3", "(sin respuesta)", 2},                            // started, then its failure
    };
    for (const Expected& e : cells) {
        EXPECT_EQ(cell(grid, e.a1), e.shows) << e.a1;
        EXPECT_EQ(counter.of(e.a1), e.asks) << e.a1;
    }
    EXPECT_EQ(cell(grid, "E1"), rand_before);  // answers recalculate no other volatile cell
    // An edit still recalculates every volatile cell; the answers come from the cache.
    counter.asks.clear();
    set(grid, "F1", "1");
    EXPECT_EQ(counter.of("A1"), 1);
    EXPECT_EQ(cell(grid, "A4"), "t(w4)");
}

TEST_F(WaitingCells, AFailureDueForItsRetryIsAskedAtTheNextAnswer) {
    set(grid, "A1", translate("falla"));
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "A1") == "(sin respuesta)"; }));
    WordFront::failing() = false;
    WordFront::hold() = true;
    set(grid, "A2", translate("w2"));  // its job waits; A1 shows its failure meanwhile
    EXPECT_EQ(cell(grid, "A1"), "(sin respuesta)");
    test_clock() += kServiceRetryMs;
    WordFront::hold() = false;
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "A2") == "t(w2)"; }));
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "A1") == "t(falla)"; }));
}

TEST_F(WaitingCells, CellsEditedWhileWaitingDropOutOfTheLine) {
    WordFront::hold() = true;
    set(grid, "A1", translate("w1"));
    set(grid, "A2", translate("w2"));
    set(grid, "A3", translate("w3"));
    set(grid, "A2", "plain");   // no longer asks
    set(grid, "A3", translate("w3b"));
    WordFront::hold() = false;
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "A3") == "t(w3b)"; }));
    EXPECT_EQ(cell(grid, "A1"), "t(w1)");
    EXPECT_EQ(cell(grid, "A2"), "plain");
    {
        ServiceRegistry& registry = service_registry();
        std::lock_guard lock(registry.mutex);
        EXPECT_TRUE(registry.waits.empty());
        EXPECT_TRUE(registry.wait_line.empty());
        // Neither the emptied cell's request nor the edited cell's old one ran.
        EXPECT_EQ(registry.cache.count(service_request_key("translate", "w2", "es|en", nullptr)), 0u);
        EXPECT_EQ(registry.cache.count(service_request_key("translate", "w3", "es|en", nullptr)), 0u);
    }
}

TEST_F(WaitingCells, ACellThatCannotBeNamedFallsBackToEveryVolatileCell) {
    WordFront::hold() = true;
    set(grid, "A1", translate("w1"));
    set(grid, "A2", translate("w2"));
    uint64_t size = 0;  // a request from outside any cell
    EXPECT_EQ(host_service(grid.sheet, "translate", "loose", "es|en", nullptr, &size), 6);
    {
        ServiceRegistry& registry = service_registry();
        std::lock_guard lock(registry.mutex);
        EXPECT_TRUE(registry.recalc_all_due);
        EXPECT_TRUE(registry.waits.empty());
    }
    WordFront::hold() = false;
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "A2") == "t(w2)"; }));
    EXPECT_EQ(cell(grid, "A1"), "t(w1)");
}

// The real front, with the local model daemon's stand-in as the only tier that generates.
class DaemonService : public AssistTest {
protected:
    void SetUp() override {
        AssistTest::SetUp();
        use_daemon(daemon);
        daemon.set_pieces({"hel", "lo"}, 0);
        ASSERT_TRUE(grid.init(false));
    }
    FakeDaemon daemon;
    CellGrid grid;
};

TEST_F(DaemonService, TranslateAndCopilotReachTheDaemonAsTheirPrompts) {
    set(grid, "A1", "=TRANSLATE(\"hola\",\"es\",\"en\")");
    EXPECT_EQ(cell(grid, "A1"), "#BUSY!");
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "A1") == "hello"; }));
    set(grid, "A2", "=COPILOT(\"x\",\"ctx\")");
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "A2") == "hello"; }));
    EXPECT_EQ(prompts(daemon), (std::vector<std::string>{
                             "Traduce al en (idioma de origen: es) y responde solo con la traducci\xC3\xB3n: hola",
                             "x\n\nContexto:\nctx"}));
}

TEST_F(DaemonService, ADaemonThatFailsOnceIsAskedAgainAMinuteLater) {
    daemon.set_behaviour(FakeDaemon::Behaviour::close_silently);
    set(grid, "A1", "=TRANSLATE(\"gato\",\"es\",\"en\")");
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "A1") == "(sin respuesta)"; }));
    daemon.set_behaviour(FakeDaemon::Behaviour::answer);
    kstv_sheet_recalc_volatiles(grid.sheet);
    EXPECT_EQ(cell(grid, "A1"), "(sin respuesta)");
    test_clock() += kServiceRetryMs;
    kstv_sheet_recalc_volatiles(grid.sheet);
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "A1") == "hello"; }));
}

}  // namespace
}  // namespace kestova::calc::test
