// The assistant panel's text operations by their "ai.*" ids and the panel's buttons, and "Apply
// to slide", on the real window; a streamed answer never replaces what Apply writes.
#include <thread>

#include "language_support.hpp"
#include "support/fake_https_server.hpp"
#include "text_operations.hpp"

namespace kestova::slides::test {
namespace {

TEST(Keywords, CountsFoldsAndOrders) {
    struct Case {
        const char* text;
        const char* keywords;
        bool spanish = true;
    };
    const std::vector<Case> cases = {
        {"data Data DATA the and", "Palabras clave: data"},
        {"plan team plan team", "Palabras clave: plan, team"},              // ties keep first appearance
        {"alfa beta beta", "Palabras clave: beta, alfa"},
        {"\xC3\x81rbol \xC3\xA1rbol", "Palabras clave: \xC3\x81rbol, \xC3\xA1rbol"},  // non-ASCII letters as written
        {"a\xC3\xB1o2026 x", "Palabras clave: a\xC3\xB1o2026"},               // bytes of 0x80 and digits stay in words
        {"one two six", "Sin palabras clave."},
        {"", "Sin palabras clave."},
        {"w1 w2 w3 w4 w5 w6 w7 w8 w9 word1 word2 word3 word4 word5 word6 word7 word8 word9",
         "Palabras clave: word1, word2, word3, word4, word5, word6, word7, word8"},
        // The English interface labels them in English.
        {"plan team plan team", "Keywords: plan, team", false},
        {"one two six", "No keywords.", false},
    };
    for (const Case& c : cases) EXPECT_EQ(slide_keywords(c.text, c.spanish), c.keywords) << c.text;
}

TEST(Outline, TitleLinesAsTheyAreOthersIndented) {
    Slide s;
    TextBox title, body, empty;
    title.is_title = true;
    title.text = "Plan";
    body.text = "First\n\nSecond";
    s.boxes = {title, empty, body};
    EXPECT_EQ(slide_outline(s), "Plan\n  - First\n  - Second");
    s.boxes = {empty};
    EXPECT_EQ(slide_outline(s), "");
}

class TextOperations : public LanguageWindow {
protected:
    void op(const char* id) {
        w.on_command(id);
        kstv_ui_test_pump(5);
    }
};

TEST_F(TextOperations, EachKindThroughItsCommand) {
    add_box("Quarterly plan", true);
    add_box("the team meets. results follow");
    struct Case {
        const char* id;
        int32_t kind;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"ai.wordcount", 2, "7 words on the slide."},
        {"ai.charcount", 8, "45 characters."},
        {"ai.title", 5, "Quarterly Plan\nThe Team Meets. Results Follow"},
        {"ai.sentence", 10, "Quarterly plan\nThe team meets. Results follow"},
        {"ai.keywords", 12, "Keywords: quarterly, plan, team, meets, results, follow"},
        {"ai.outline", 13, "Quarterly plan\n  - the team meets. results follow"},
    };
    for (const Case& c : cases) {
        w.assist_panel_open = false;
        op(c.id);
        EXPECT_TRUE(w.assist_panel_open) << c.id;
        EXPECT_EQ(w.assist_result, c.result) << c.id;
        EXPECT_EQ(w.assist_op, c.kind) << c.id;
        EXPECT_EQ(w.assist_box, -1) << c.id;
        EXPECT_EQ(w.assist_slide, 0u) << c.id;
    }
    op("ai.summarize");
    EXPECT_EQ(w.assist_op, 1);
    EXPECT_FALSE(w.assist_result.empty());
    op("ai.bullets");
    EXPECT_EQ(w.assist_op, 11);
    EXPECT_NE(w.assist_result.find("- "), std::string::npos) << w.assist_result;
    op("ai.clear");
    EXPECT_EQ(w.assist_result, "");
    EXPECT_EQ(w.assist_op, 0);
}

TEST_F(TextOperations, TheEditedBoxForCaseAndBulletsOnly) {
    add_box("whole slide");
    const int32_t b = add_box("edited box");
    edit(b, 0);
    op("ai.title");
    EXPECT_EQ(w.assist_result, "Edited Box");
    EXPECT_EQ(w.assist_box, b);
    op("ai.bullets");
    EXPECT_EQ(w.assist_box, b);
    EXPECT_EQ(w.assist_result.find("whole"), std::string::npos);
    op("ai.keywords");
    EXPECT_EQ(w.assist_result, "Keywords: whole, slide, edited");
    EXPECT_EQ(w.assist_box, -1);
    // An edited box without text: the whole slide.
    slide().boxes[static_cast<size_t>(b)].text.clear();
    op("ai.sentence");
    EXPECT_EQ(w.assist_result, "Whole slide");
    EXPECT_EQ(w.assist_box, -1);
}

TEST_F(TextOperations, ASlideWithoutText) {
    add_box("");
    for (const char* id : {"ai.summarize", "ai.wordcount", "ai.title", "ai.keywords", "ai.outline"}) {
        w.assist_op = 5;
        op(id);
        EXPECT_EQ(w.assist_result, "The slide has no text. Add a text box and try again.");
        EXPECT_EQ(w.assist_op, 0);
    }
    op("ai.clear");
    EXPECT_EQ(w.assist_result, "");
}

TEST_F(TextOperations, PanelButtonsRunTheOperationsAndApplyWritesBack) {
    const int32_t b = add_box("the first quarter");
    edit(b, 0);
    paint();
    EXPECT_TRUE(click_panel(-1));  // the closed panel's strip opens it
    EXPECT_TRUE(w.assist_panel_open);
    paint();
    ASSERT_TRUE(click_panel(5));   // "Formato titulo"
    EXPECT_EQ(w.assist_result, "The First Quarter");
    paint();
    ASSERT_TRUE(click_panel(-2));  // "Apply to slide"
    EXPECT_EQ(slide().boxes[0].text, "The First Quarter");
    EXPECT_EQ(w.selected_box, b);
    ASSERT_EQ(w.undo_stack.size(), 1u);
    w.on_command("edit.undo");
    EXPECT_EQ(slide().boxes[0].text, "the first quarter");
    // Keywords give nothing to apply: the panel offers no button.
    paint();
    ASSERT_TRUE(click_panel(12));
    paint();
    EXPECT_FALSE(click_panel(-2));
    // The close button.
    ASSERT_TRUE(click_panel(-1));
    EXPECT_FALSE(w.assist_panel_open);
}

TEST_F(TextOperations, ApplyByKind) {
    // Title case of the whole slide converts every box with text and keeps the run boundaries.
    add_box("one two");
    add_box("");
    const int32_t runs = add_box("");
    TextRun a, b;
    a.text = "red ";
    b.text = "green";
    b.bold = true;
    slide().boxes[static_cast<size_t>(runs)].runs = {a, b};
    slide().boxes[static_cast<size_t>(runs)].sync_text_from_runs();
    op("ai.title");
    w.apply_assist_result();
    EXPECT_EQ(slide().boxes[0].text, "One Two");
    EXPECT_EQ(slide().boxes[1].text, "");
    ASSERT_EQ(slide().boxes[2].runs.size(), 2u);
    EXPECT_EQ(slide().boxes[2].runs[1].text, "Green");
    EXPECT_TRUE(slide().boxes[2].runs[1].bold);
    // An outline with no box edited goes into a new box, which is then edited.
    op("ai.outline");
    const size_t before = slide().boxes.size();
    w.apply_assist_result();
    ASSERT_EQ(slide().boxes.size(), before + 1);
    const TextBox& fresh = slide().boxes.back();
    EXPECT_EQ(fresh.text, "  - One Two\n  - Red Green");
    EXPECT_FLOAT_EQ(fresh.x, 0.1f);
    EXPECT_FLOAT_EQ(fresh.y, 0.25f);
    EXPECT_FLOAT_EQ(fresh.w, 0.8f);
    EXPECT_FLOAT_EQ(fresh.h, 0.6f);
    EXPECT_FLOAT_EQ(fresh.font_size, 18);
    EXPECT_EQ(w.selected_box, static_cast<int32_t>(before));
    // With a box edited, the outline replaces its text and drops its runs.
    edit(runs, 0);
    op("ai.outline");
    w.apply_assist_result();
    EXPECT_EQ(slide().boxes[2].text, w.assist_result);
    EXPECT_TRUE(slide().boxes[2].runs.empty());
    // A result made on another slide is not written into this one's box.
    op("ai.title");
    const size_t undo = w.undo_stack.size();
    w.new_slide();
    w.selected_box = -1;
    w.apply_assist_result();
    EXPECT_EQ(w.undo_stack.size(), undo + 2);  // the new slide, then Apply
    // Nothing for kinds without a write-back, or an empty result.
    w.assist_op = 12;
    const size_t kept = w.undo_stack.size();
    w.apply_assist_result();
    w.assist_op = 5;
    w.assist_result.clear();
    w.apply_assist_result();
    EXPECT_EQ(w.undo_stack.size(), kept);
}

TEST_F(TextOperations, TakingAStreamedAnswerForgetsTheOperation) {
    add_box("some text");
    op("ai.title");
    ASSERT_EQ(w.assist_op, 5);
    auto job = std::make_shared<AssistJob>();
    job->answer = "streamed";
    job->updated = true;
    w.assist_job = job;
    paint();
    EXPECT_EQ(w.assist_result, "streamed");
    EXPECT_EQ(w.assist_op, 0);
    EXPECT_EQ(w.assist_box, -1);
    w.apply_assist_result();
    EXPECT_EQ(slide().boxes[0].text, "some text");
    EXPECT_TRUE(w.undo_stack.empty());
}

// A request whose answer arrives while a text operation's result is shown.
class LateAnswer : public TextOperations {
protected:
    void before_create() override {
        server = std::make_unique<kstv::test::FakeHttpsServer>(home.str());
        server->reply_with([](const kstv::test::EndpointRequest&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            return kstv::test::EndpointReply{
                200, R"({"candidates":[{"content":{"parts":[{"text":"a late answer"}]}}]})"};
        });
        kstv_cloud_test_use_loopback(server->port(), server->ca_file().c_str());
        env.set("KESTOVA_CLOUD_AI_KEY", "test-key");
    }
    void TearDown() override {
        TextOperations::TearDown();
        server.reset();
    }
    std::unique_ptr<kstv::test::FakeHttpsServer> server;
};

TEST_F(LateAnswer, ApplyWritesTheOperationsResult) {
    const int32_t b = add_box("the late answer");
    w.start_assist("question");
    // The request is on its way when the operation runs.
    ASSERT_TRUE(kstv::test::poll_until([&] { return server->requests().size() == 1; }, std::chrono::seconds(10)));
    edit(b, 0);
    op("ai.title");
    EXPECT_EQ(w.assist_job, nullptr);
    EXPECT_EQ(w.assist_task, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // the answer has come back meanwhile
    paint();
    EXPECT_EQ(w.assist_result, "The Late Answer");
    w.apply_assist_result();
    EXPECT_EQ(slide().boxes[0].text, "The Late Answer");
}

}  // namespace
}  // namespace kestova::slides::test
