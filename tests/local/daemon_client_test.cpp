// The local daemon client against a fake daemon on 127.0.0.1: settings, the exact request bytes,
// streaming, and replies that are cut, silent, hostile or wrong.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "daemon_client.hpp"
#include "local_env.hpp"
#include "support/fake_daemon.hpp"

using kstv::test::FakeDaemon;
using kstv::test::Pieces;

namespace {

// Each test starts a FakeDaemon, scripts its models, pieces, behaviour or raw reply, and then
// calls either the kstv_local_* entry points or the kestova::local functions directly. The return
// code, the message and the pieces gathered through Pieces::take are checked, and often the
// requests the fake recorded. Settings reach the client through environment variables, which
// belong to the whole process, so tests in one process must run one after another and undo what
// LocalEnv does not reset.
class DaemonClient : public kstv::test::LocalEnv {
protected:
    void SetUp() override {
        LocalEnv::SetUp();
        // LocalEnv::SetUp turns the daemon off, so this has to come after it; in the other order
        // these tests would run with the daemon disabled.
        allow_daemon();
    }

    // kstv_local_generate with a 256-byte message buffer.
    int32_t generate(const char* prompt, Pieces& pieces) {
        // Marks the buffer, so text left by an earlier call cannot pass for this call's message.
        message[0] = 'x';
        message[1] = '\0';
        // take appends to pieces.got, so a Pieces used for two calls holds the text of both.
        return kstv_local_generate(prompt, Pieces::take, &pieces, message, sizeof(message));
    }

    char message[256] = "";
};

// Host and port are judged separately: a refused value falls back to its own default and leaves
// the other as given.
TEST_F(DaemonClient, SettingsTable) {
    struct Case {
        const char* host;  // nullptr: unset
        const char* port;
        const char* want_host;
        int want_port;
    };
    const std::string long_host(256, 'a');
    const std::string max_host(255, 'a');
    // A port is the number at the start of the text, within 1 to 65535: "8080x" gives 8080 and "
    // 42" gives 42. Zero, 65536, a negative number, plain letters, an empty text and a number too
    // long to fit all give 11434. A host with a space or an underscore is refused, while "::1" is
    // kept without brackets.
    const std::vector<Case> cases = {
        {nullptr, nullptr, "127.0.0.1", 11434},
        {"localhost", "8080x", "localhost", 8080},
        {"::1", "65535", "::1", 65535},
        {"192.168.1.5", "1", "192.168.1.5", 1},
        {"bad host", "0", "127.0.0.1", 11434},
        {"under_score", "65536", "127.0.0.1", 11434},
        {long_host.c_str(), "-1", "127.0.0.1", 11434},
        {max_host.c_str(), "abc", max_host.c_str(), 11434},
        {"", "", "127.0.0.1", 11434},
        {"h", " 42", "h", 42},
        {"h", "99999999999999999999", "h", 11434},
    };
    for (const Case& c : cases) {
        // Unset and empty are separate cases, and both variables are written on every pass so that
        // no value carries over from the case before.
        if (c.host) setenv("KESTOVA_OLLAMA_HOST", c.host, 1); else unsetenv("KESTOVA_OLLAMA_HOST");
        if (c.port) setenv("KESTOVA_OLLAMA_PORT", c.port, 1); else unsetenv("KESTOVA_OLLAMA_PORT");
        // The expected values change from case to case within one process, so neither setting may
        // be cached after its first use.
        EXPECT_EQ(kestova::local::daemon_host(), c.want_host) << (c.host ? c.host : "(unset)");
        EXPECT_EQ(kestova::local::daemon_port(), c.want_port) << (c.port ? c.port : "(unset)");
    }
    // LocalEnv::TearDown does not clear these two, so the last case's values would otherwise reach
    // the next test.
    unsetenv("KESTOVA_OLLAMA_HOST");
    unsetenv("KESTOVA_OLLAMA_PORT");
}

TEST_F(DaemonClient, StreamsThePiecesAndSendsTheExactRequest) {
    FakeDaemon daemon;
    daemon.set_models({"m1", "m2"});
    Pieces pieces;
    // The prompt is four bytes, a quote, a backslash, a tab and 0x01, and each needs escaping:
    // they become 2 + 2 + 2 + 6 = 12 characters in the body.
    ASSERT_EQ(generate("\"\\\t\x01", pieces), 0) << message;
    EXPECT_EQ(pieces.got, (std::vector<std::string>{"Hel", "lo", "!"}));

    const auto sent = daemon.requests_for("/api/generate");
    ASSERT_EQ(sent.size(), 1u);
    // No model is chosen, so the first one the daemon lists is used. The comparison is byte for
    // byte, so the order of the members and the absence of spaces count too.
    const std::string body = R"({"model":"m1","prompt":"\"\\\t\u0001","stream":true,"options":{"temperature":0}})";
    const std::string port = std::to_string(daemon.port());
    // Content-Length counts the escaped body, not the prompt as the caller passed it.
    EXPECT_EQ(sent[0].head, "POST /api/generate HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                                "\r\nUser-Agent: Kestova-kstv_local/1.0\r\nContent-Type: application/json\r\n"
                                "Accept: application/x-ndjson\r\nConnection: close\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(sent[0].body, body);

    const auto tags = daemon.requests_for("/api/tags");
    // Stops the test before tags[0] would read from an empty list. The number of list requests is
    // left open; only the form of the first is fixed.
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags[0].head, "GET /api/tags HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                                "\r\nUser-Agent: Kestova-kstv_local/1.0\r\nAccept: application/json\r\n"
                                "Connection: close\r\n\r\n");
}

TEST_F(DaemonClient, ChosenModelAndInfoNameTheDaemonsModel) {
    FakeDaemon daemon;
    daemon.set_models({"m1"});
    EXPECT_EQ(kstv_local_available(), 1);
    char out[64];
    EXPECT_EQ(kstv_local_active_model(out, sizeof(out)), std::string("ollama://m1").size());
    EXPECT_STREQ(out, "ollama://m1");
    // Room for four characters and the terminator. The returned 11 tells the caller how large a
    // buffer the whole text needs.
    char small[5];
    EXPECT_EQ(kstv_local_active_model(small, sizeof(small)), 11u);  // full length, text cut
    EXPECT_STREQ(small, "olla");
    // The starting values "x" and -1 differ from the expected "" and 0, which shows that the call
    // writes these outputs even though it has no architecture or parameter count to give for a
    // daemon model.
    char arch[8] = "x", name[16] = "", backend[16] = "";
    int32_t params = -1;
    ASSERT_EQ(kstv_local_model_info(arch, sizeof(arch), name, sizeof(name), &params, backend, sizeof(backend)), 1);
    EXPECT_STREQ(arch, "");
    EXPECT_STREQ(name, "m1");
    EXPECT_STREQ(backend, "ollama");
    EXPECT_EQ(params, 0);
    // Every output may be left out with a null pointer and size 0; the call then only answers
    // whether there is a model.
    EXPECT_EQ(kstv_local_model_info(nullptr, 0, nullptr, 0, nullptr, nullptr, 0), 1);

    // The variable wins over the daemon's list, and the name is sent although the list holds only
    // m1. LocalEnv::SetUp clears it again for the next test.
    setenv("KESTOVA_OLLAMA_MODEL", "chosen", 1);
    Pieces pieces;
    ASSERT_EQ(generate("hi", pieces), 0) << message;
    EXPECT_NE(daemon.requests_for("/api/generate").back().body.find("\"model\":\"chosen\""), std::string::npos);
}

TEST_F(DaemonClient, GenerateWithTheDaemonsReferenceUsesThatName) {
    FakeDaemon daemon;
    // The list names only m9, so the m1 in the request can come only from the reference, and it is
    // not checked against the list.
    daemon.set_models({"m9"});
    Pieces pieces;
    ASSERT_EQ(kstv_local_generate_with("ollama://m1", "hi", Pieces::take, &pieces, message, sizeof(message)), 0)
        << message;
    EXPECT_EQ(pieces.joined(), "Hello!");
    ASSERT_EQ(daemon.requests_for("/api/generate").size(), 1u);
    EXPECT_NE(daemon.requests_for("/api/generate")[0].body.find("{\"model\":\"m1\""), std::string::npos);

    // With the daemon turned off the reference is a file path, which the engine cannot load.
    setenv("KESTOVA_DISABLE_OLLAMA", "1", 1);
    // The same reference now fails with the engine's load message, and the count below stays at 1
    // because the daemon is not asked.
    EXPECT_EQ(kstv_local_generate_with("ollama://m1", "hi", Pieces::take, &pieces, message, sizeof(message)), 1);
    EXPECT_EQ(std::string(message).rfind("kstv_llm_load:", 0), 0u) << message;
    EXPECT_EQ(daemon.requests_for("/api/generate").size(), 1u);
}

TEST_F(DaemonClient, DisablingValuesTable) {
    FakeDaemon daemon;
    daemon.set_models({"m1"});
    // The daemon stays on only when the variable is unset, empty or exactly "0". The text is not
    // read as a number or a truth value, so "00" and "false" both turn it off.
    const std::vector<std::pair<const char*, bool>> cases = {
        {nullptr, true}, {"", true}, {"0", true}, {"00", false}, {"1", false}, {"false", false}};
    for (const auto& [value, allowed] : cases) {
        if (value) setenv("KESTOVA_DISABLE_OLLAMA", value, 1); else unsetenv("KESTOVA_DISABLE_OLLAMA");
        const char* shown = value ? value : "(unset)";
        EXPECT_EQ(kstv_local_available(), allowed ? 1 : 0) << shown;
        char out[64];
        EXPECT_EQ(kstv_local_active_model(out, sizeof(out)) > 0, allowed) << shown;
        EXPECT_EQ(kstv_local_model_info(nullptr, 0, nullptr, 0, nullptr, nullptr, 0), allowed ? 1 : 0) << shown;
        Pieces pieces;
        EXPECT_EQ(generate("hi", pieces), allowed ? 0 : 1) << shown;
        if (!allowed) {
            // The models folder is empty, so with the daemon off there is nothing left to run.
            EXPECT_STREQ(message, "kstv_local: no runnable GGUF model found") << shown;
        }
    }
}

TEST_F(DaemonClient, SetModelKeepsTheDaemonAway) {
    FakeDaemon daemon;
    daemon.set_models({"m1"});
    // A model set by path is final: when its file cannot be loaded the call fails with the
    // engine's message and does not turn to the daemon, although that has m1 ready. LocalEnv's
    // reset takes the setting back afterwards.
    kstv_local_set_model(model_path("missing.gguf").c_str());
    Pieces pieces;
    EXPECT_EQ(generate("hi", pieces), 1);
    EXPECT_EQ(std::string(message).rfind("kstv_llm_load:", 0), 0u) << message;
    EXPECT_TRUE(daemon.requests_for("/api/generate").empty());
}

TEST_F(DaemonClient, DaemonWithoutModels) {
    FakeDaemon daemon;  // lists nothing
    // A daemon that answers counts as available even with no models, so callers cannot take 1 as a
    // promise that a generation will work; the active model and the model info below are both
    // empty.
    EXPECT_EQ(kstv_local_available(), 1);
    char out[64] = "x";
    EXPECT_EQ(kstv_local_active_model(out, sizeof(out)), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(kstv_local_model_info(nullptr, 0, nullptr, 0, nullptr, nullptr, 0), 0);
    Pieces pieces;
    EXPECT_EQ(generate("hi", pieces), 1);
    EXPECT_STREQ(message, "kstv_local(ollama): daemon has no models");
}

TEST_F(DaemonClient, TagRepliesThatListNothing) {
    FakeDaemon daemon;
    // A name counts only when a "models" key, in exactly that case, is present, and empty names
    // are left out.
    for (const char* body : {"{\"m\":1}", "", "{\"name\":\"x\"}", "{\"Models\":[{\"name\":\"a\"}]}",
                             "{\"models\":[{\"name\":\"\"}]}"}) {
        daemon.set_tags_body(body);
        EXPECT_TRUE(kestova::local::daemon_list_models().empty()) << body;
    }
    // Names are found by key at any depth, so the one nested under "x" is listed as well, and
    // repeated names are kept in their order.
    daemon.set_tags_body("{\"models\":[{\"name\":\"a\"},{\"name\":\"a\"},{\"x\":{\"name\":\"b\"}}]}");
    EXPECT_EQ(kestova::local::daemon_list_models(), (std::vector<std::string>{"a", "a", "b"}));
}

TEST_F(DaemonClient, NoDaemonListening) {
    int port = 0;
    {
        FakeDaemon gone;  // a free port, closed again when the fake stops
        port = gone.port();
    }
    // Set after the fake is gone, so the client is pointed at a port where nothing listens any
    // more.
    setenv("KESTOVA_OLLAMA_PORT", std::to_string(port).c_str(), 1);
    EXPECT_EQ(kstv_local_available(), 0);
    Pieces pieces;
    EXPECT_EQ(generate("hi", pieces), 1);
    // The runner takes an unreachable daemon as one source less and reports that no model was
    // found; the direct calls below name the daemon itself as the cause.
    EXPECT_STREQ(message, "kstv_local: no runnable GGUF model found");
    char err[128];
    EXPECT_EQ(kestova::local::daemon_generate("hi", nullptr, nullptr, {err, sizeof(err)}), 1);
    EXPECT_STREQ(err, "kstv_local(ollama): daemon not reachable");
    EXPECT_EQ(kestova::local::daemon_generate_with("m1", "hi", nullptr, nullptr, {err, sizeof(err)}), 1);
    EXPECT_STREQ(err, "kstv_local(ollama): daemon not reachable");
    // LocalEnv does not reset the port, so it is cleared here.
    unsetenv("KESTOVA_OLLAMA_PORT");
}

TEST_F(DaemonClient, SilentCloseIsNoResponse) {
    FakeDaemon daemon;
    daemon.set_models({"m1"});
    // The request still arrives and is recorded, as the count of 1 at the end shows; only the
    // reply is missing. That count also shows that the client does not send the request again.
    daemon.set_behaviour(FakeDaemon::Behaviour::close_silently);
    Pieces pieces;
    EXPECT_EQ(generate("hi", pieces), 1);
    EXPECT_STREQ(message, "kstv_local(ollama): no response");
    EXPECT_TRUE(pieces.got.empty());
    EXPECT_EQ(daemon.requests_for("/api/generate").size(), 1u);
}

// The fake resets the connection before reading: the long request's sends fail, and the process
// (which would die of SIGPIPE on a plain send) lives on to report it.
TEST_F(DaemonClient, ResetBeforeTheRequestLeavesTheProcessAlive) {
    FakeDaemon daemon;
    daemon.set_behaviour(FakeDaemon::Behaviour::close_at_once);
    // 8 << 20 is 8388608 bytes, so much that sending is likely to be still under way when the
    // reset arrives.
    const std::string prompt(8 << 20, 'a');
    char err[128];
    // The outcome depends on timing, so the call is made three times and each round accepts any of
    // the three messages.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kestova::local::daemon_generate_with("m1", prompt.c_str(), nullptr, nullptr, {err, sizeof(err)}), 1);
        const std::string text = err;
        // Where the stand-in's close wins the race with the connect, the daemon counts as not
        // reachable; either way the call fails cleanly and the process lives on.
        EXPECT_TRUE(text == "kstv_local(ollama): send failed" || text == "kstv_local(ollama): no response" ||
                    text == "kstv_local(ollama): daemon not reachable")
            << text;
    }
}

TEST_F(DaemonClient, StopAfterTheFirstPiece) {
    FakeDaemon daemon;
    daemon.set_models({"m1"});
    // A client that read on to the end would sit through at least the two pauses between the
    // pieces, 2 x 300 = 600 ms, which is the limit checked below.
    daemon.set_pieces({"one", "two", "three"}, 300);
    Pieces pieces;
    // take answers 1 only while fewer than stop_after pieces have come: after the first, 1 < 1 is
    // false, so it answers 0. Being stopped this way still counts as success.
    pieces.stop_after = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(generate("hi", pieces), 0) << message;
    EXPECT_EQ(pieces.got, (std::vector<std::string>{"one"}));
    // Reading ended at the stop, not after the fake's remaining pauses.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
}

TEST_F(DaemonClient, NullCallbackRunsToTheEnd) {
    FakeDaemon daemon;
    daemon.set_models({"m1"});
    // Text that nobody receives still counts as generated, so this is not reported as an empty
    // generation.
    EXPECT_EQ(kstv_local_generate("hi", nullptr, nullptr, message, sizeof(message)), 0) << message;
}

TEST_F(DaemonClient, RepliesTable) {
    // This header block gives no length, so such a body ends where the connection closes.
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\n\r\n";
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* what;
        std::vector<std::string> parts;  // sent apart
        int32_t result;
        std::vector<std::string> pieces;
        // Compared only when the call is expected to fail.
        std::string message;
    };
    // A value is handed on once its closing quote has come, and the values completed by one read
    // are joined into one piece: "a" and "b" sent together give "ab", while "Hel" waits for "lo".
    // A reply with a response member succeeds even if the text is empty; one without any fails. In
    // the row with cut headers the chunks of 5 and c (12) bytes split the key into "res" and
    // "ponse", so the chunk framing has to be removed before the text is searched.
    const std::vector<Case> cases = {
        {"error only", {ok + "{\"error\":\"model 'x' not found\"}"}, 1, {}, "kstv_local(ollama): model 'x' not found"},
        {"error after a 500", {"HTTP/1.1 500 Internal\r\n\r\n{\"error\":\"boom\"}"}, 1, {}, "kstv_local(ollama): boom"},
        {"neither", {ok + "{\"done\":true}"}, 1, {}, "kstv_local(ollama): empty generation"},
        {"headers only", {"HTTP/1.1 200 OK\r\n"}, 1, {}, "kstv_local(ollama): empty generation"},
        {"status ignored", {"HTTP/1.1 404 Nope\r\n\r\n{\"response\":\"x\"}"}, 0, {"x"}, ""},
        {"cut short", {ok + "{\"response\":\"a\"}\n{\"response\":\"b\"}\n{\"respo"}, 0, {"ab"}, ""},
        {"empty responses only", {ok + "{\"response\":\"\"}\n"}, 0, {}, ""},
        {"escapes", {ok + "{\"response\":\"\\u00e9\\ud83d\\ude00\\n\"}\n"}, 0, {"\xC3\xA9\xF0\x9F\x98\x80\n"}, ""},
        {"zero bytes dropped", {ok + "{\"response\":\"a\\u0000b\"}\n{\"response\":\"\\u0000\"}\n"}, 0, {"ab"}, ""},
        {"a value cut between reads",
         {ok + "{\"response\":\"Hel", "lo\"}\n{\"response\":\" wor", "ld\\", "u00e9\"}\n"}, 0, {"Hello", " world\xC3\xA9"},
         ""},
        {"chunk size line cut between reads",
         {chunked + "1", "1\r\n{\"response\":\"x\"}\r\n", "0\r\n\r\n"}, 0, {"x"}, ""},
        {"headers cut between reads",
         {"HTTP/1.1 200 OK\r\nTransfer-Enc", "oding: chunked\r", "\n\r\n5\r\n{\"res\r\n", "c\r\nponse\":\"y\"}\n\r\n0\r\n\r\n"},
         0, {"y"}, ""},
        {"huge chunk size", {chunked + "ffffffffffffffffff\r\n{\"response\":\"x\"}"}, 1, {}, "kstv_local(ollama): empty generation"},
        {"chunk larger than what came", {chunked + "ffff\r\n{\"response\":\"x\"}"}, 0, {"x"}, ""},
    };
    FakeDaemon daemon;
    for (const Case& c : cases) {
        // The parts go out 30 ms apart so that they tend to arrive in separate reads, which is
        // what the rows about cuts depend on.
        daemon.set_generate_reply(c.parts, 30);
        Pieces pieces;
        char err[128] = "untouched";
        // The model is named in the call, so the fake needs no model list here.
        EXPECT_EQ(kestova::local::daemon_generate_with("m1", "hi", Pieces::take, &pieces, {err, sizeof(err)}), c.result)
            << c.what;
        EXPECT_EQ(pieces.got, c.pieces) << c.what;
        if (c.result != 0) {
            EXPECT_EQ(err, c.message) << c.what;
        }
    }
}

TEST_F(DaemonClient, MessagesAreCutToTheBuffer) {
    FakeDaemon daemon;
    daemon.set_generate_reply({"HTTP/1.1 200 OK\r\n\r\n{\"error\":\"" + std::string(500, 'e') + "\"}"});
    // Fifteen characters and the terminator fit, so the cut falls inside the prefix, before any of
    // the daemon's own text.
    char err[16];
    EXPECT_EQ(kestova::local::daemon_generate_with("m1", "hi", nullptr, nullptr, {err, sizeof(err)}), 1);
    EXPECT_STREQ(err, "kstv_local(olla");
    // A caller may go without a message by passing a null buffer of size 0; the return code still
    // reports the failure.
    EXPECT_EQ(kestova::local::daemon_generate_with("m1", "hi", nullptr, nullptr, {nullptr, 0}), 1);
}

}  // namespace
