// The chat driven through the launcher's window: sending, streaming, conversations, the no-model
// and daemon paths, cancelling mid-reply, and the transcript.
#include <chrono>

#include "chat_support.hpp"
#include "support/fake_daemon.hpp"

namespace kestova::shell::test {
namespace {

using Clock = std::chrono::steady_clock;

class ChatWithModel : public ChatTest {
protected:
    void fixtures() override { write_model(models_dir() + "/tiny.gguf"); }
};

TEST_F(ChatWithModel, TypedMessageStreamsAReplyAndNewChatArchivesIt) {
    ASSERT_EQ(launcher->view, 1);
    type("   ");
    key(SDLK_RETURN);
    EXPECT_TRUE(chat().messages.empty());
    EXPECT_EQ(chat().input, "   ");
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE);
    type("hola");
    key(SDLK_RETURN);
    ASSERT_EQ(chat().messages.size(), 2u);
    EXPECT_EQ(chat().input, "");
    // (The tiny model may answer within a frame: New chat during a reply is tried on a paced
    // daemon's reply below.)
    ASSERT_TRUE(wait_idle());
    ASSERT_EQ(chat().messages.size(), 2u);
    EXPECT_TRUE(chat().messages[0].from_user);
    EXPECT_EQ(chat().messages[0].text, "hola");
    EXPECT_FALSE(chat().messages[1].from_user);
    EXPECT_FALSE(reply().empty());
    EXPECT_EQ(reply().find("(Error"), std::string::npos) << reply();
    EXPECT_EQ(chat().task, nullptr);
    EXPECT_EQ(chat().job, nullptr);

    click(mid_x(chat().new_chat_rect), mid_y(chat().new_chat_rect));
    EXPECT_TRUE(chat().messages.empty());
    ASSERT_EQ(chat().conversations.size(), 1u);
    EXPECT_EQ(chat().conversations[0].title, "hola");
    EXPECT_EQ(chat().conversations[0].messages.size(), 2u);
    // Its sidebar row opens it again.
    frame();
    const auto& row = chat().conversations[0];
    ASSERT_GT(row.row_bottom, row.row_top);
    click(mid_x(chat().new_chat_rect), (row.row_top + row.row_bottom) / 2);
    EXPECT_EQ(chat().messages.size(), 2u);
    EXPECT_EQ(chat().messages[0].text, "hola");
}

// Another model copied over the active one between two questions: the next answer says so, the
// conversation stays, and the question after that runs on the new file.
TEST_F(ChatWithModel, AModelFileCopiedOverItSaysToActivateItAgain) {
    type("hola");
    key(SDLK_RETURN);
    ASSERT_TRUE(wait_idle());
    ASSERT_EQ(reply().find("(Error"), std::string::npos) << reply();
    const std::string other = home->at("other.gguf");
    write_model(other, "llama", 4096);
    const std::string model = models_dir() + "/tiny.gguf";
    ASSERT_EQ(std::system(("cp '" + other + "' '" + model + "'").c_str()), 0);
    type("otra vez");
    key(SDLK_RETURN);
    ASSERT_TRUE(wait_idle());
    ASSERT_EQ(chat().messages.size(), 4u);
    EXPECT_EQ(chat().messages[0].text, "hola");
    EXPECT_EQ(reply(), "(The model file changed; activate it again.)");
    type("y ahora");
    key(SDLK_RETURN);
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(reply().find("("), std::string::npos) << reply();
}

TEST_F(ChatWithModel, RunnerFailureShowsItsMessage) {
    chat().selected_model = models_dir() + "/missing.gguf";
    type("hi");
    key(SDLK_RETURN);
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(reply().rfind("(Error: ", 0), 0u) << reply();
    EXPECT_EQ(reply().back(), ')');
}

TEST_F(ChatTest, WithoutAModelTheReplySaysSo) {
    type("hola");
    key(SDLK_RETURN);
    ASSERT_EQ(chat().messages.size(), 2u);
    EXPECT_FALSE(chat().busy);
    EXPECT_EQ(reply(), "(No active model. Activate one in the model panel, or pick it in the selector below.)");
}

TEST_F(ChatTest, AttachmentsGoIntoTheContextAndTheShownText) {
    const std::string note = home->at("note.txt"), data = home->at("table.csv");
    write_file(note, "first line");
    write_file(data, "a,b");
    chat().add_attachment(note);
    chat().add_attachment(data);
    key(SDLK_RETURN);  // attachments alone are enough to send
    ASSERT_EQ(chat().messages.size(), 2u);
    EXPECT_EQ(chat().messages[0].text, "\xF0\x9F\x93\x8E note.txt, table.csv");
    EXPECT_EQ(chat().messages[0].context,
              "[Attached document: note.txt]\nfirst line\n[Attached document: table.csv]\na,b\n");
    EXPECT_TRUE(chat().attachments.empty());
    chat().add_attachment(note);
    type("sum it");
    key(SDLK_RETURN);
    EXPECT_EQ(chat().messages[2].text, "sum it\n\xF0\x9F\x93\x8E note.txt");
}

TEST(ChatAlone, NoSchedulerAndConversationRules) {
    ChatWindow standalone(false);
    standalone.selected_model = "/m.gguf";
    ASSERT_EQ(kstv_task_scheduler_is_initialized(), 0);
    standalone.input = "x";
    standalone.send();
    EXPECT_EQ(standalone.messages.back().text, "(Cannot generate: no task scheduler.)");
    EXPECT_FALSE(standalone.busy);

    // A conversation without user text is not archived; opening A and then B keeps A twice.
    ChatWindow c(false);
    c.messages = {{false, "", ""}};
    c.new_chat();
    EXPECT_TRUE(c.conversations.empty());
    c.messages = {{true, "A", ""}};
    c.new_chat();
    c.messages = {{true, "B", ""}};
    c.new_chat();
    ASSERT_EQ(c.conversations.size(), 2u);  // B, A
    c.open_conversation(1);                 // A
    c.open_conversation(0);                 // B; A archived again
    ASSERT_EQ(c.conversations.size(), 3u);
    EXPECT_EQ(c.conversations[0].title, "A");
    EXPECT_EQ(c.conversations[2].title, "A");
    EXPECT_EQ(c.messages[0].text, "B");
}

TEST(ChatAlone, SpanishTextsAndLabels) {
    kstv::test::TempDir dir;
    const std::string note = dir.str() + "/nota.txt";
    write_file(note, "texto");
    ChatWindow c(true);
    c.selected_model = "/m.gguf";
    c.add_attachment(note);
    c.send();
    ASSERT_EQ(c.messages.size(), 2u);
    EXPECT_EQ(c.messages[0].context, "[Documento adjunto: nota.txt]\ntexto\n");
    EXPECT_EQ(c.messages[1].text, "(No se pudo generar: sin planificador de tareas.)");
    EXPECT_EQ(c.model_label(""), "sin modelo");
}

TEST(ChatTranscript, KeepsAWholeTailOf6000Bytes) {
    ChatWindow c(false);
    c.messages = {{true, "hello", "[Attached document: a.txt]\nbody\n"}, {false, "hi there", ""}};
    EXPECT_EQ(c.build_transcript(),
              "User: [Attached document: a.txt]\nbody\n\nhello\nAssistant: hi there\nAssistant: ");

    // Many lines: at most 6000 bytes, starting right after a line break.
    c.messages.clear();
    for (int i = 0; i < 400; ++i) c.messages.push_back({i % 2 == 0, "line number " + std::to_string(i), ""});
    std::string t = c.build_transcript();
    EXPECT_LE(t.size(), 6000u);
    EXPECT_TRUE(t.rfind("User: ", 0) == 0 || t.rfind("Assistant: ", 0) == 0) << t.substr(0, 40);
    EXPECT_EQ(t.substr(t.size() - 11), "Assistant: ");

    // One long line of two-byte letters: the tail never starts inside a letter.
    std::string letters;
    for (int i = 0; i < 4000; ++i) letters += "\xC3\xA9";
    for (std::size_t pad = 0; pad < 2; ++pad) {
        c.messages = {{false, std::string(pad, 'x') + letters, ""}};
        t = c.build_transcript();
        EXPECT_LE(t.size(), 6000u);
        EXPECT_GE(t.size(), 5990u) << "pad " << pad;  // the message's end is kept, not cut away whole
        EXPECT_NE(static_cast<unsigned char>(t[0]) & 0xC0, 0x80u) << "pad " << pad;
        EXPECT_EQ(t.substr(t.size() - 14), "\xC3\xA9\nAssistant: ") << "pad " << pad;
    }
    // A long question after a short exchange: its last 6000 bytes reach the model.
    c.messages = {{true, "hi", ""}, {false, "hello", ""}, {true, std::string(7000, 'q'), ""}};
    t = c.build_transcript();
    EXPECT_EQ(t, std::string(6000 - 12, 'q') + "\nAssistant: ");
}

// The daemon stand-in serves the only model: the chat hands its "ollama://" reference to the runner.
class ChatWithDaemon : public ChatTest {
protected:
    void fixtures() override {
        home->env().unset("KESTOVA_DISABLE_OLLAMA");
        daemon = std::make_unique<kstv::test::FakeDaemon>();
        daemon->set_models({"tiny"});
    }
    void TearDown() override {
        ChatTest::TearDown();
        daemon.reset();
    }
    std::unique_ptr<kstv::test::FakeDaemon> daemon;
};

TEST_F(ChatWithDaemon, ReplyStreamsFromTheDaemon) {
    daemon->set_pieces({"Hel", "lo", "!"}, 20);
    EXPECT_EQ(chat().current_model(), "ollama://tiny");
    type("hola");
    key(SDLK_RETURN);
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(reply(), "Hello!");
    const auto sent = daemon->requests_for("/api/generate");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find("\"tiny\""), std::string::npos) << sent[0].body;
    EXPECT_NE(sent[0].body.find("User: hola\\nAssistant: "), std::string::npos) << sent[0].body;
}

TEST_F(ChatWithDaemon, CancelStopsTheReplyAtItsNextPiece) {
    daemon->set_pieces(std::vector<std::string>(40, "w "), 200);
    type("hola");
    key(SDLK_RETURN);
    ASSERT_TRUE(poll_until(
        [&] {
            frame();
            return !reply().empty();
        },
        std::chrono::milliseconds(5000)));
    // New chat is refused while the reply runs.
    EXPECT_TRUE(chat().busy);
    click(mid_x(chat().new_chat_rect), mid_y(chat().new_chat_rect));
    EXPECT_EQ(chat().messages.size(), 2u);
    EXPECT_TRUE(chat().conversations.empty());
    const auto started = Clock::now();
    chat().cancel_job();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    EXPECT_FALSE(chat().busy);
    const std::string kept = reply();
    for (int i = 0; i < 15; ++i) frame();  // 600 ms: three more pieces would have come
    EXPECT_EQ(reply(), kept);

    // Closing the launcher mid-reply ends within 2 s.
    type("again");
    key(SDLK_RETURN);
    ASSERT_TRUE(poll_until(
        [&] {
            frame();
            return !reply().empty();
        },
        std::chrono::milliseconds(5000)));
    const auto closing = Clock::now();
    launcher->shutdown();
    launcher.reset();
    EXPECT_LT(Clock::now() - closing, std::chrono::seconds(2));
}

}  // namespace
}  // namespace kestova::shell::test
