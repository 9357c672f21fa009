// Generation against a fake HTTPS endpoint on 127.0.0.1: the request on the wire, the key
// sources, the replies and failures, and the key kept out of every message and of stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kstv_cloud.h"
#include "kstv_cloud_test.h"
#include "kstv_platform/folders.hpp"
#include "support/fake_https_server.hpp"
#include "support/poll.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using kstv::test::FakeHttpsServer;
using kstv::test::EndpointReply;
using kstv::test::EndpointRequest;
using kstv::test::ScopedEnv;
using kstv::test::TempDir;

namespace {

// Runs whole generations through the C interface against a local HTTPS server and checks both
// ends: what the server received and what the caller got back. The fixture clears the key and
// model variables, points the client at its server and moves into an empty working folder, so each
// test decides where a key comes from. Calls go through a helper that captures stderr, and mostly
// through a second one that also checks that the key appears in neither the message nor stderr.
const std::string kTwoParts =
    R"({"candidates":[{"content":{"parts":[{"text":"Hola"},{"text":" mundo"}],"role":"model"}}]})";

// The stream is a temporary, so the file is written and closed before its mode is set. Setting the
// mode explicitly makes it independent of the process umask.
void write_file(const fs::path& path, const std::string& text, fs::perms perms = fs::perms(0600)) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, perms);
}

// The key file beside the running executable, removed again (with its folder, when the test made
// it) when the object goes.
class ExecutableKeyFile {
public:
    // Whether the folder exists is noted before write_file creates it. The initialisers rely on
    // folder_ being declared ahead of made_folder_.
    explicit ExecutableKeyFile(const std::string& text)
        : folder_(fs::path(kstv::platform::executable_dir()) / "ak"), made_folder_(!fs::exists(folder_)) {
        // Mode 0644 lets others read the key but not write it, and a key file beside the
        // executable is still used with it.
        write_file(folder_ / "cloud-ai-key.txt", text, fs::perms(0644));
    }
    // The error_code overloads keep the destructor from throwing. Removing the folder succeeds
    // only when it is empty, so other files in it survive.
    ~ExecutableKeyFile() {
        std::error_code ec;
        fs::remove(folder_ / "cloud-ai-key.txt", ec);
        if (made_folder_) fs::remove(folder_, ec);
    }

private:
    fs::path folder_;
    bool made_folder_;
};

struct Call {
    // Starts at a value the tests never expect, since they look for 0 on success and 1 on failure.
    int32_t result = -1;
    std::string err;
    std::vector<std::string> pieces;
    std::string stderr_text;
};

// The user pointer must be the vector of the running call. Each piece is copied into it as a
// string of its own, so the number of callbacks can be checked too.
uint8_t collect_piece(const char* piece, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(piece);
    return 0;  // the answer is ignored: there is only one call
}

// One generation, with stderr captured into a file for the time of the call.
Call generate(const char* prompt, const char* context, const TempDir& scratch) {
    Call call;
    const std::string capture = (scratch / "stderr.txt").string();
    // Text buffered earlier must reach the real stderr before descriptor 2 is redirected. The
    // second flush, after the call, pushes the call's own output into the file before the
    // descriptor is put back.
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    // A recognisable start value shows whether a successful call leaves the message buffer alone.
    char err[256] = "untouched";
    call.result = kstv_cloud_generate(prompt, context, collect_piece, &call.pieces, err, sizeof err);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    call.err = err;
    call.stderr_text = kstv::test::read_text(capture);
    return call;
}

// Holds one server, its certificate folder and a separate working folder per test. The working
// folder is apart from the scratch folder so that captured output and certificates never lie
// beside a key file.
class CloudGenerate : public ::testing::Test {
protected:
    void SetUp() override {
        // A key or model set on the developer's machine would otherwise change the results.
        env_.unset("KESTOVA_CLOUD_AI_KEY").unset("KESTOVA_CLOUD_AI_MODEL");
        kstv_cloud_test_use_loopback(server_.port(), server_.ca_file().c_str());
        previous_ = fs::current_path();
        fs::current_path(work_.path());  // no stray key file in the working folder
    }
    void TearDown() override {
        // Leaves the temporary folder before the members are destroyed, because TearDown runs
        // ahead of the fixture's destructor.
        fs::current_path(previous_);
        kstv_cloud_test_use_loopback(0, nullptr);
    }

    // A call whose key must show nowhere.
    Call generate_keeping(const std::string& key, const char* prompt = "q", const char* context = nullptr) {
        Call call = generate(prompt, context, scratch_);
        EXPECT_EQ(call.err.find(key), std::string::npos) << call.err;
        EXPECT_EQ(call.stderr_text.find(key), std::string::npos) << call.stderr_text;
        return call;
    }

    // Must stay declared before server_, which is built with this folder's path.
    TempDir scratch_;
    TempDir work_;
    FakeHttpsServer server_{scratch_.str()};
    ScopedEnv env_;
    fs::path previous_;
};

}  // namespace

TEST_F(CloudGenerate, RequestOnTheWireWithTheExecutablesKeyFile) {
    ExecutableKeyFile key_file("# c\n\nGemini: abc\n");
    server_.reply_with(200, kTwoParts);
    EXPECT_EQ(kstv_cloud_available(), 1);
    const Call call = generate_keeping("abc", "q", "ctx");
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(call.err, "untouched");
    // The reply's two text parts arrive joined, in a single callback.
    EXPECT_EQ(call.pieces, std::vector<std::string>{"Hola mundo"});

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].request_line, "POST /v1beta/models/gemini-2.5-flash:generateContent?key=abc HTTP/1.1");
    // The context comes first, then a blank line, then the prompt.
    EXPECT_EQ(requests[0].body, R"({"contents":[{"parts":[{"text":"ctx\n\nq"}]}]})");
    const std::string& headers = requests[0].headers;
    EXPECT_NE(headers.find("Content-Type: application/json\r\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("User-Agent: Kestova/1.0\r\n"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("Accept:"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("Expect:"), std::string::npos) << headers;
}

TEST_F(CloudGenerate, KeyAndModelArePercentEncoded) {
    env_.set("KESTOVA_CLOUD_AI_KEY", "a&b c").set("KESTOVA_CLOUD_AI_MODEL", "my model/x?");
    server_.reply_with(200, kTwoParts);
    // The key and model are percent-encoded in the path, while the prompt's UTF-8 bytes go into
    // the body unchanged.
    const Call call = generate_keeping("a&b c", "\xC2\xBFQu\xC3\xA9 tal?");
    EXPECT_EQ(call.result, 0);
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].request_line, "POST /v1beta/models/my%20model%2Fx%3F:generateContent?key=a%26b%20c HTTP/1.1");
    EXPECT_EQ(requests[0].body, "{\"contents\":[{\"parts\":[{\"text\":\"\xC2\xBFQu\xC3\xA9 tal?\"}]}]}");
}

namespace {

struct ReplyCase {
    const char* what;
    EndpointReply reply;
    const char* message;
};

}  // namespace

TEST_F(CloudGenerate, FailedReplies) {
    env_.set("KESTOVA_CLOUD_AI_KEY", "sekrit-key");
    // In each case the result is 1 and no piece is delivered, even when the status is 200. The
    // last body puts valid text after 16,777,216 spaces, so only its size can make it fail.
    const ReplyCase cases[] = {
        {"an error object with a message", {400, R"({"error":{"code":400,"message":"M","status":"INVALID"}})"},
         "kstv_cloud: HTTP 400 \xE2\x80\x94 M"},
        {"an empty body", {500, ""}, "kstv_cloud: HTTP 500"},
        {"text in a failure reply wins over the message", {503, R"({"text":"busy","message":"other"})"},
         "kstv_cloud: HTTP 503 \xE2\x80\x94 busy"},
        {"a key repeated by the server is blotted out",
         {403, R"({"error":{"message":"bad URL /v1beta/models/x?key=sekrit-key and sekrit-key"}})"},
         "kstv_cloud: HTTP 403 \xE2\x80\x94 bad URL /v1beta/models/x?key=*** and ***"},
        {"success without text", {200, R"({"candidates":[{"finishReason":"SAFETY"}]})"},
         "kstv_cloud: no text in response"},
        {"a body cut short", {200, R"({"text":"partial)", 500}, "kstv_cloud: read failed"},
        {"a body above 16 MiB", {200, std::string(16u << 20, ' ') + R"({"text":"x"})"}, "kstv_cloud: reply too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server_.reply_with([&c](const EndpointRequest&) { return c.reply; });
        const Call call = generate_keeping("sekrit-key");
        EXPECT_EQ(call.result, 1);
        EXPECT_EQ(call.err, c.message);
        EXPECT_TRUE(call.pieces.empty());
    }
}

TEST_F(CloudGenerate, NoReplyIsOffline) {
    env_.set("KESTOVA_CLOUD_AI_KEY", "k1");
    // Nobody listens on a port that was just closed.
    int closed_port = 0;
    {
        // The inner scope destroys the server before its port number is used.
        TempDir other;
        FakeHttpsServer gone(other.str());
        closed_port = gone.port();
    }
    kstv_cloud_test_use_loopback(closed_port, server_.ca_file().c_str());
    Call call = generate_keeping("k1");
    EXPECT_EQ(call.result, 1);
    EXPECT_EQ(call.err, "kstv_cloud: request failed (offline?)");

    // A server whose certificate is not the trusted one fails verification.
    TempDir other;
    // This server has its own folder and certificate, while the client is still told to trust the
    // fixture's. The failure reads the same as having no connection.
    FakeHttpsServer stranger(other.str());
    stranger.reply_with(200, kTwoParts);
    kstv_cloud_test_use_loopback(stranger.port(), server_.ca_file().c_str());
    call = generate_keeping("k1");
    EXPECT_EQ(call.result, 1);
    EXPECT_EQ(call.err, "kstv_cloud: request failed (offline?)");
    EXPECT_TRUE(call.pieces.empty());
}

TEST_F(CloudGenerate, EmptyPromptAndMissingKey) {
    server_.reply_with(200, kTwoParts);
    EXPECT_EQ(kstv_cloud_available(), 0);
    // No key is set yet the message is about the prompt, so the prompt is checked before the key.
    // A context alone does not replace a prompt.
    Call call = generate(nullptr, "ctx", scratch_);
    EXPECT_EQ(call.err, "kstv_cloud: empty prompt");
    call = generate("q", nullptr, scratch_);
    EXPECT_EQ(call.result, 1);
    EXPECT_EQ(call.err, "kstv_cloud: no API key (set KESTOVA_CLOUD_AI_KEY or ak/cloud-ai-key.txt)");
    env_.set("KESTOVA_CLOUD_AI_KEY", "k");
    // Uses plain generate because the one-letter key also occurs in the message prefix, where a
    // search for it would always succeed.
    call = generate("", nullptr, scratch_);
    EXPECT_EQ(call.err, "kstv_cloud: empty prompt");
    EXPECT_TRUE(server_.requests().empty());

    // A null or empty message buffer still gives the result.
    EXPECT_EQ(kstv_cloud_generate("", nullptr, nullptr, nullptr, nullptr, 0), 1);
    // With a size of 0 not even a terminator may be written, so the byte must keep its value.
    char one[1] = {'x'};
    EXPECT_EQ(kstv_cloud_generate("", nullptr, nullptr, nullptr, one, 0), 1);
    EXPECT_EQ(one[0], 'x');
}

TEST_F(CloudGenerate, EnvironmentWinsOverFilesAndFallsBack) {
    ExecutableKeyFile key_file("file-key");
    server_.reply_with(200, kTwoParts);
    // Outer blanks and the quotes are both stripped before the key is used.
    env_.set("KESTOVA_CLOUD_AI_KEY", " 'env-key' ");
    EXPECT_EQ(generate_keeping("env-key").result, 0);
    // A variable that is set but holds only a comment yields no key, so the file is read instead.
    env_.set("KESTOVA_CLOUD_AI_KEY", "# nothing here\n\n");
    EXPECT_EQ(generate_keeping("file-key").result, 0);
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The space that ends the request target is part of the search, so a longer key with the same
    // start would not match.
    EXPECT_NE(requests[0].request_line.find("?key=env-key "), std::string::npos);
    EXPECT_NE(requests[1].request_line.find("?key=file-key "), std::string::npos);
}

TEST_F(CloudGenerate, WorkingFolderKeyFileOnlyWhenPrivate) {
    server_.reply_with(200, kTwoParts);
    // SetUp made work_ the current folder, so this is the relative ak/cloud-ai-key.txt.
    const fs::path key_file = work_ / "ak" / "cloud-ai-key.txt";
    write_file(key_file, "local-key\n", fs::perms(0600));
    EXPECT_EQ(kstv_cloud_available(), 1);
    EXPECT_EQ(generate_keeping("local-key").result, 0);

    // 0620 adds write access for the group alone and 0602 for others alone: either bit is enough
    // to refuse the file.
    for (const auto perms : {fs::perms(0666), fs::perms(0620), fs::perms(0602)}) {
        fs::permissions(key_file, perms);
        EXPECT_EQ(kstv_cloud_available(), 0) << static_cast<int>(perms);
        EXPECT_EQ(generate_keeping("local-key").err,
                  "kstv_cloud: no API key (set KESTOVA_CLOUD_AI_KEY or ak/cloud-ai-key.txt)");
    }
    // Only the call made with mode 0600 reached the server; the three refused ones sent nothing.
    ASSERT_EQ(server_.requests().size(), 1u);

    // Neither a FIFO (which would block a reader) nor a folder is a key file.
    fs::remove(key_file);
    // Mode 0600 would pass the permission check, so it is the file type that gets it refused.
    ASSERT_EQ(::mkfifo(key_file.c_str(), 0600), 0);
    EXPECT_EQ(kstv_cloud_available(), 0);
    fs::remove(key_file);
    fs::create_directories(key_file);
    EXPECT_EQ(kstv_cloud_available(), 0);
}
