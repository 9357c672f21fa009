// The request front: the command tiers and their thresholds, the order of the generation tiers,
// the first failure kept, and what the local model and the cloud receive (the cloud through a
// fake HTTPS endpoint on 127.0.0.1).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kstv_agent.h"
#include "kstv_assist.h"
#include "kstv_cloud_test.h"
#include "kstv_learn.h"
#include "local_tier.hpp"
#include "support/fake_https_server.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using kstv::test::FakeHttpsServer;
using kstv::test::LocalTier;
using kstv::test::TempDir;

namespace {

// Sends requests through kstv_assist_ask2 and kstv_assist_ask and checks which tier served them,
// the command or text pieces delivered, and the error left. The agent registry and the learned
// store are tried for a command first; if neither is sure enough, the request goes on to the local
// model and the cloud, in an order set by the flags. The fixture supplies all four: an empty
// registry and store, a scripted local tier, and a loopback server the cloud client is pointed at
// until TearDown. Most tests go through ask(), which gathers the outputs of one call into an
// Outcome. The two text parts of this reply reach the caller as a single piece, "Hola mundo".
const std::string kCloudReply = R"({"candidates":[{"content":{"parts":[{"text":"Hola"},{"text":" mundo"}]}}]})";

// Copies of everything one call gave back. The tier stays at -1 if the call never writes it.
struct Outcome {
    int32_t result = -1;
    int32_t tier = -1;
    std::string command;
    std::string err;
    std::vector<std::string> pieces;
};

// What take_piece collects, and when it asks to stop: a negative stop_after means it never does.
struct Pieces {
    std::vector<std::string> list;
    int stop_after = -1;
};

// Returns 1 to go on and 0 to stop. The piece is stored before the count is checked, so with
// stop_after 1 the first piece is kept and then ends the stream. The text is copied, so the
// pointer need not outlive the call.
uint8_t take_piece(const char* piece, void* user) {
    auto* pieces = static_cast<Pieces*>(user);
    pieces->list.emplace_back(piece);
    return pieces->stop_after >= 0 && static_cast<int>(pieces->list.size()) >= pieces->stop_after ? 0 : 1;
}

using Registry = std::unique_ptr<kstv_agent_registry, decltype(&kstv_agent_destroy)>;
using Store = std::unique_ptr<kstv_learn, decltype(&kstv_learn_destroy)>;

class AssistFront : public ::testing::Test {
protected:
    void SetUp() override {
        // A key or model set on the developer's machine would change which tiers are available.
        // Tests that want the cloud call cloud_key().
        env_.unset("KESTOVA_CLOUD_AI_KEY").unset("KESTOVA_CLOUD_AI_MODEL");
        kstv_cloud_test_use_loopback(server_.port(), server_.ca_file().c_str());
        server_.reply_with(200, kCloudReply);
        // Saved before the move, because TearDown must leave work_ while that folder's object
        // still exists.
        previous_ = fs::current_path();
        fs::current_path(work_.path());
    }
    void TearDown() override {
        fs::current_path(previous_);
        kstv_cloud_test_use_loopback(0, nullptr);
    }

    void cloud_key() { env_.set("KESTOVA_CLOUD_AI_KEY", "test-key"); }

    Outcome ask(const char* question, const char* context, int32_t flags, int stop_after = -1) {
        Outcome o;
        Pieces pieces;
        pieces.stop_after = stop_after;
        // Both buffers start with text, so an output the call forgets to clear shows up as "junk"
        // and does not pass for an empty one.
        char command[256] = "junk";
        char err[512] = "junk";
        o.result = kstv_assist_ask2(registry_.get(), store_.get(), question, context, flags, &o.tier, command,
                                    sizeof command, take_piece, &pieces, err, sizeof err);
        o.command = command;
        o.err = err;
        o.pieces = pieces.list;
        return o;
    }

    // Bodies of the requests the cloud endpoint received.
    std::vector<std::string> cloud_bodies() const {
        // Sees only the fixture's own server, not the ones GenerationOrder starts for its cases.
        std::vector<std::string> bodies;
        for (const auto& request : server_.requests()) bodies.push_back(request.body);
        return bodies;
    }

    TempDir scratch_;
    TempDir work_;
    // Takes its folder from scratch_, so scratch_ has to be declared above it: members are built
    // in order of declaration and destroyed in reverse.
    FakeHttpsServer server_{scratch_.str()};
    kstv::test::ScopedEnv env_;
    LocalTier local_;
    Registry registry_{kstv_agent_create(), &kstv_agent_destroy};
    Store store_{kstv_learn_create(nullptr), &kstv_learn_destroy};
    fs::path previous_;
};

// The range is half open and the words are joined by single spaces: ("alfa", 0, 3) gives "alfa0
// alfa1 alfa2".
std::string numbered(const char* stem, int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += std::string(out.empty() ? "" : " ") + stem + std::to_string(i);
    return out;
}

}  // namespace

TEST_F(AssistFront, AgentAcceptedFromSixTenths) {
    // 59 of 100 meaningful words matched: 0.59 falls through to the learned command.
    std::string phrases;
    for (int i = 0; i < 59; ++i) phrases += "alfa" + std::to_string(i) + ",";
    kstv_agent_register(registry_.get(), "cmd.agent", phrases.c_str(), nullptr);
    const std::string request = numbered("alfa", 0, 59) + " " + numbered("beta", 0, 41);
    double confidence = 0;
    // The registry itself accepts the request at 59 / 100 = 0.59, so it is the front's own
    // threshold that turns it down below.
    ASSERT_EQ(kstv_agent_resolve(registry_.get(), request.c_str(), nullptr, 0, nullptr, 0, &confidence), 1);
    ASSERT_DOUBLE_EQ(confidence, 0.59);
    // Taught with the very same text, so the learned store has an exact match ready once the agent
    // is passed over.
    kstv_learn_teach_command(store_.get(), request.c_str(), "cmd.learned");
    Outcome o = ask(request.c_str(), nullptr, 0);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.tier, KSTV_ASSIST_TIER_LEARN);
    EXPECT_EQ(o.command, "cmd.learned");
    EXPECT_EQ(o.err, "");

    // 3 of 5: exactly 0.6 is served by the agent.
    const std::string request2 = "alfa1 alfa2 alfa3 gamma delta";
    ASSERT_EQ(kstv_agent_resolve(registry_.get(), request2.c_str(), nullptr, 0, nullptr, 0, &confidence), 1);
    // Compared exactly, not nearly: the point is the boundary itself, and a front that asked for
    // more than 0.6 would fail the checks that follow.
    ASSERT_EQ(confidence, 0.6);
    o = ask(request2.c_str(), nullptr, 0);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.tier, KSTV_ASSIST_TIER_AGENT);
    EXPECT_EQ(o.command, "cmd.agent");
    EXPECT_TRUE(o.pieces.empty());
}

TEST_F(AssistFront, LearnedCommandAcceptedFromSevenTenths) {
    kstv_learn_teach_command(store_.get(), "poner negrita", "cmd.a");
    kstv_learn_teach_command(store_.get(), "quitar moneda", "cmd.b");
    double confidence = 0;
    ASSERT_EQ(kstv_learn_predict_command(store_.get(), "moneda grafico fila", nullptr, 0, &confidence), 1);
    ASSERT_GE(confidence, 0.6);  // accepted by the store itself ...
    ASSERT_LT(confidence, 0.7);  // ... but not by the front
    // The registry is empty and no generation tier is available, so a refused prediction leaves
    // nothing to serve the request, and the refused command must not leak into the output.
    Outcome o = ask("moneda grafico fila", nullptr, 0);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.tier, KSTV_ASSIST_TIER_NONE);
    EXPECT_EQ(o.command, "");

    o = ask("Quitar MONEDA", nullptr, 0);  // an exact match: confidence 1
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.tier, KSTV_ASSIST_TIER_LEARN);
    EXPECT_EQ(o.command, "cmd.b");
}

TEST_F(AssistFront, NothingAvailable) {
    Outcome o = ask("hola", nullptr, 0);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.tier, KSTV_ASSIST_TIER_NONE);
    EXPECT_EQ(o.command, "");
    // The ending in brackets depends on the flag, not on the key: it goes away in the next call,
    // where the cloud is allowed but still has no key.
    EXPECT_EQ(o.err, "kstv_assist: no tier could serve the request (cloud disabled)");
    o = ask("hola", nullptr, KSTV_ASSIST_ALLOW_CLOUD);  // allowed, but no key
    EXPECT_EQ(o.err, "kstv_assist: no tier could serve the request");
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(AssistFront, GenerationOrder) {
    struct Case {
        const char* what;
        int32_t flags;
        bool key;
        int32_t tier;
        std::vector<std::string> pieces;
        std::size_t local_prompts;
        std::size_t cloud_requests;
    };
    // Flag 1 allows the cloud and flag 2 puts it first. 3 | 0x7C is 0x7F, whose two low bits are
    // still 3, so the last case must match the first.
    const Case cases[] = {
        {"cloud first and allowed: the local model is not asked", 3, true, KSTV_ASSIST_TIER_CLOUD, {"Hola mundo"}, 0, 1},
        {"cloud allowed: the local model first", 1, true, KSTV_ASSIST_TIER_LOCAL, {"Ho", "la"}, 1, 0},
        {"cloud first but not allowed: the local model", 2, true, KSTV_ASSIST_TIER_LOCAL, {"Ho", "la"}, 1, 0},
        {"other bits are ignored", 3 | 0x7C, true, KSTV_ASSIST_TIER_CLOUD, {"Hola mundo"}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir fresh;
        // A server for each case, so its request count starts at zero. The redirect below replaces
        // the one made in SetUp.
        FakeHttpsServer server(fresh.str());
        server.reply_with(200, kCloudReply);
        kstv_cloud_test_use_loopback(server.port(), server.ca_file().c_str());
        if (c.key) cloud_key();
        // Counts below are per case, so answer() has to start a new list of prompts: the second
        // and third cases each expect 1, not 1 and then 2.
        local_.answer({"Ho", "la"});
        const Outcome o = ask("pregunta", "contexto", c.flags);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.tier, c.tier);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.command, "");
        EXPECT_EQ(o.pieces, c.pieces);
        EXPECT_EQ(local_.prompts().size(), c.local_prompts);
        EXPECT_EQ(server.requests().size(), c.cloud_requests);
    }
}

TEST_F(AssistFront, FirstFailureIsKept) {
    cloud_key();
    // The local tier fails and the cloud serves: success, and no error.
    local_.fail("boom");
    Outcome o = ask("pregunta", nullptr, KSTV_ASSIST_ALLOW_CLOUD);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.tier, KSTV_ASSIST_TIER_CLOUD);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.pieces, std::vector<std::string>{"Hola mundo"});

    server_.reply_with(500, "");
    // Now both tiers fail. The local one was asked first, so its message is reported and the HTTP
    // 500 is not.
    o = ask("pregunta", nullptr, KSTV_ASSIST_ALLOW_CLOUD);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.tier, KSTV_ASSIST_TIER_NONE);
    EXPECT_EQ(o.err, "kstv_assist: local tier failed: kstv_local(ollama): boom");

    // The same two failures with the order turned round, so the cloud's message is now the first.
    o = ask("pregunta", nullptr, KSTV_ASSIST_ALLOW_CLOUD | KSTV_ASSIST_CLOUD_FIRST);
    EXPECT_EQ(o.err, "kstv_assist: cloud tier failed: kstv_cloud: HTTP 500");

    // An empty question with a context reaches the generation tiers; the cloud refuses it.
    local_.unavailable();
    // An unavailable local tier does not count as a failure. It leaves no message, so the cloud's
    // refusal is the first one to keep.
    o = ask(nullptr, "contexto", KSTV_ASSIST_ALLOW_CLOUD);
    EXPECT_EQ(o.err, "kstv_assist: cloud tier failed: kstv_cloud: empty prompt");
}

#ifdef KSTV_LOCAL_STANDIN
// Only the stand-in can fail after pieces and without a message: a daemon gives pieces or an
// error, and its errors always carry a text.
TEST_F(AssistFront, PiecesBeforeALocalFailureAndAnEmptyMessage) {
    cloud_key();
    local_.fail_after({"parte"}, "kstv_local(ollama): boom");
    Outcome o = ask("pregunta", nullptr, KSTV_ASSIST_ALLOW_CLOUD);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.tier, KSTV_ASSIST_TIER_CLOUD);
    // Pieces handed over before the failure are not taken back: the caller gets "parte" and then
    // the whole cloud answer.
    EXPECT_EQ(o.pieces, (std::vector<std::string>{"parte", "Hola mundo"}));

    local_.fail_after({}, "");
    // Without the cloud flag the request ends at the local tier even though a key is set, so its
    // failure is what gets reported, with a text put in for the empty message.
    o = ask("pregunta", nullptr, 0);
    EXPECT_EQ(o.err, "kstv_assist: local tier failed: unknown error");
}
#endif

TEST_F(AssistFront, ContextCutForTheLocalModelOnly) {
    cloud_key();
    const std::string context(20000, 'c');
    local_.answer({"ok"});
    EXPECT_EQ(ask("q", context.c_str(), KSTV_ASSIST_ALLOW_CLOUD).tier, KSTV_ASSIST_TIER_LOCAL);
    ASSERT_EQ(local_.prompts().size(), 1u);
    // Only the context is cut, from 20000 bytes to 12000. The blank line and the question follow
    // in full.
    EXPECT_EQ(local_.prompts()[0], std::string(12000, 'c') + "\n\nq");

    // A two-byte character on bytes 12000 and 12001 is not split: 11999 bytes go.
    const std::string accented = std::string(11999, 'c') + "\xC3\xB1" + std::string(100, 'c');
    local_.answer({"ok"});
    ask("q", accented.c_str(), KSTV_ASSIST_ALLOW_CLOUD);
    ASSERT_EQ(local_.prompts().size(), 1u);
    EXPECT_EQ(local_.prompts()[0], std::string(11999, 'c') + "\n\nq");

    local_.answer({"ok"});
    ask("q", nullptr, 0);
    EXPECT_EQ(local_.prompts()[0], "q");  // no context: the question alone
    local_.answer({"ok"});
    ask(nullptr, "ctx", 0);
    // A null question counts as empty, and the separator is still added after the context.
    EXPECT_EQ(local_.prompts()[0], "ctx\n\n");

    local_.unavailable();
    EXPECT_EQ(ask("q", context.c_str(), KSTV_ASSIST_ALLOW_CLOUD).tier, KSTV_ASSIST_TIER_CLOUD);
    // One request in all: the earlier calls that allowed the cloud were served by the local model
    // and never reached the server.
    ASSERT_EQ(cloud_bodies().size(), 1u);
    // The cloud gets all 20000 bytes. In the raw string \n is a backslash and an n, which is how
    // JSON writes the line breaks in the body.
    EXPECT_EQ(cloud_bodies()[0], R"({"contents":[{"parts":[{"text":")" + context + R"(\n\nq"}]}]})");
}

TEST_F(AssistFront, StreamingStopsWhenTheCallerSaysSo) {
    local_.answer({"uno", "dos", "tres"});
    // Stopping early is a success: the local tier still counts as the one that served, and "dos"
    // and "tres" are not delivered.
    const Outcome o = ask("q", nullptr, 0, 1);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.tier, KSTV_ASSIST_TIER_LOCAL);
    EXPECT_EQ(o.pieces, std::vector<std::string>{"uno"});
}

TEST_F(AssistFront, AskTakesCloudAllowedAsFlagOne) {
    cloud_key();
    local_.answer({"local"});
    int32_t tier = -1;
    // 7 has bit 2 set, which kstv_assist_ask2 would read as cloud first. Here it only means that
    // the cloud is allowed, so the local model still goes first. The registry, store and callback
    // are all null, and the call still succeeds.
    EXPECT_EQ(kstv_assist_ask(nullptr, nullptr, "q", nullptr, 7, &tier, nullptr, 0, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(tier, KSTV_ASSIST_TIER_LOCAL);  // not cloud first
    local_.unavailable();
    EXPECT_EQ(kstv_assist_ask(nullptr, nullptr, "q", nullptr, 7, &tier, nullptr, 0, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(tier, KSTV_ASSIST_TIER_CLOUD);
    char err[128];
    // Both generation tiers are out: the local one is unavailable, and 0 forbids the cloud
    // although the key is still set.
    EXPECT_EQ(kstv_assist_ask(nullptr, nullptr, "q", nullptr, 0, &tier, nullptr, 0, nullptr, nullptr, err, sizeof err), 1);
    EXPECT_STREQ(err, "kstv_assist: no tier could serve the request (cloud disabled)");
}

TEST_F(AssistFront, OutputsClearedAndCut) {
    kstv_agent_register(registry_.get(), "fmt.currency.accounting", "moneda", nullptr);
    // Sizes chosen to force a cut. Eight bytes hold seven characters and the terminator, so
    // "fmt.currency.accounting" becomes "fmt.cur"; sixteen hold fifteen, which ends the error text
    // at "kstv_assist: no".
    char command[8] = "junk";
    char err[16] = "junk";
    int32_t tier = -1;
    EXPECT_EQ(kstv_assist_ask2(registry_.get(), nullptr, "moneda", nullptr, 0, &tier, command, sizeof command, nullptr,
                               nullptr, err, sizeof err),
              0);
    EXPECT_EQ(tier, KSTV_ASSIST_TIER_AGENT);
    EXPECT_STREQ(command, "fmt.cur");
    EXPECT_STREQ(err, "");
    // Every output may be missing.
    EXPECT_EQ(kstv_assist_ask2(registry_.get(), nullptr, "moneda", nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                               nullptr, 0),
              0);
    // With no registry, store, question or context the call still fails in the normal way,
    // returning 1 and a message.
    EXPECT_EQ(kstv_assist_ask2(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, err,
                               sizeof err),
              1);
    EXPECT_STREQ(err, "kstv_assist: no");  // cut to the buffer
}
