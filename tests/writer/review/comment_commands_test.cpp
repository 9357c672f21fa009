// The review comments through the program's window: walking the unresolved ones, replying,
// resolving, deleting, showing and hiding, a comment on a tracked change, the empty list of every
// command, and the bubbles in the frames the window paints.
#include "review_support.hpp"

namespace kestova::writer::test {
namespace {

class CommentCommandsTest : public ReviewTest {
protected:
    // Comments on paragraphs 0, 1 and 2 with texts c0, c1, c2.
    void three_comments() {
        fill(e(), {"zero", "one", "two"});
        for (int32_t p = 0; p < 3; ++p) e().comments.push_back({p, "Kestova", "c" + std::to_string(p), false, {}, {}});
    }
    int32_t caret_para() {
        int32_t p = 0, o = 0;
        e().caret(&p, &o);
        return p;
    }
    // The next frame, painted and read back.
    void capture() {
        e().repaint();
        kstv_ui_test_pump(60);
        ASSERT_EQ(kstv_ui_test_capture_pixels(w->window, nullptr, 0, &width, &height), KSTV_OK);
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        ASSERT_EQ(kstv_ui_test_capture_pixels(w->window, pixels.data(), pixels.size(), &width, &height), KSTV_OK);
    }
    uint32_t pixel(float x, float y) const {
        const auto px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
        if (px < 0 || py < 0 || px >= width || py >= height) return 0;
        return pixels[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)];
    }
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

TEST_F(CommentCommandsTest, NextAndPreviousSkipResolvedCommentsAndMoveTheCaret) {
    three_comments();
    e().comments[1].resolved = true;
    const struct {
        int32_t selected;
        bool all_resolved;
        const char* command;
        int32_t expected;
    } cases[] = {
        {0, false, "rev.comment.next", 2},   // 1 is resolved
        {2, false, "rev.comment.prev", 0},
        {2, false, "rev.comment.next", 0},   // wraps past the end
        {0, false, "rev.comment.prev", 2},   // wraps past the start
        {-1, false, "rev.comment.next", 0},
        {-1, false, "rev.comment.prev", 2},
        {7, false, "rev.comment.next", 2},   // a stale selection past the end wraps: 8 is 2
        {-1, true, "rev.comment.next", 0},   // all resolved: where the walk began
        {-1, true, "rev.comment.prev", 2},
        {1, true, "rev.comment.prev", 0},
    };
    for (const auto& c : cases) {
        for (size_t i = 0; i < 3; ++i) e().comments[i].resolved = c.all_resolved || i == 1;
        e().current_comment = c.selected;
        e().set_caret(1, 2);
        w->on_command(c.command);
        EXPECT_EQ(e().current_comment, c.expected) << c.command << " from " << c.selected;
        EXPECT_EQ(caret_para(), c.expected) << c.command << " from " << c.selected;
    }
    // A comment whose paragraph is gone is still selected; the caret stays.
    e().comments.push_back({40, "Kestova", "stale", false, {}, {}});
    e().current_comment = 2;
    e().set_caret(1, 0);
    w->on_command("rev.comment.next");
    EXPECT_EQ(e().current_comment, 3);
    EXPECT_EQ(caret_para(), 1);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(CommentCommandsTest, ReplyResolveAndDeleteActOnTheSelectedOrTheLastComment) {
    three_comments();
    e().comments[2].resolved = true;
    e().show_comments = false;
    // No selection: the last comment; a reply reopens it.
    {
        DialogScript script({DialogScript::type_and_accept("de acuerdo")});
        w->on_command("rev.comment.reply");
        ASSERT_EQ(script.seen().size(), 1u);
        EXPECT_NE(script.seen()[0].find("|Reply to Comment"), std::string::npos) << script.seen()[0];
    }
    EXPECT_EQ(e().comments[2].text, "c2\n  > Kestova: de acuerdo");
    EXPECT_FALSE(e().comments[2].resolved);
    EXPECT_EQ(e().current_comment, 2);
    EXPECT_TRUE(e().show_comments);
    // A cancelled or empty reply changes nothing.
    for (const auto& step : {DialogScript::cancel(), DialogScript::type_and_accept("")}) {
        DialogScript script({step});
        e().current_comment = 0;
        w->on_command("rev.comment.reply");
        EXPECT_EQ(e().comments[0].text, "c0");
    }
    // Resolving twice reopens, each time with its message.
    e().current_comment = 1;
    w->on_command("rev.comment.resolve");
    EXPECT_TRUE(e().comments[1].resolved);
    EXPECT_EQ(last_title(), "Resolve Comment");
    EXPECT_EQ(last_message(), "Comment marked as resolved.");
    w->on_command("rev.comment.resolve");
    EXPECT_FALSE(e().comments[1].resolved);
    EXPECT_EQ(last_message(), "Comment reopened.");
    // Delete takes the selected one and keeps the others in order; then the last one.
    w->on_command("rev.comment.del");
    ASSERT_EQ(e().comments.size(), 2u);
    EXPECT_EQ(e().comments[0].text, "c0");
    EXPECT_EQ(e().comments[1].text.substr(0, 2), "c2");
    EXPECT_EQ(e().current_comment, -1);
    w->on_command("rev.comment.del");
    ASSERT_EQ(e().comments.size(), 1u);
    EXPECT_EQ(e().comments[0].text, "c0");
    e().current_comment = 5;  // stale: the last one
    w->on_command("rev.comment.resolve");
    EXPECT_TRUE(e().comments[0].resolved);
    EXPECT_EQ(e().current_comment, 0);
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"zero", "one", "two"}));
}

TEST_F(CommentCommandsTest, AnEmptyListIsReportedUnderEachTitle) {
    fill(e(), {"text"});
    const struct {
        const char* command;
        const char* title;
    } cases[] = {
        {"rev.comment.del", "Delete Comment"},      {"rev.comment.next", "Next Comment"},
        {"rev.comment.prev", "Previous Comment"},   {"rev.comment.reply", "Reply to Comment"},
        {"rev.comment.resolve", "Resolve Comment"}, {"rev.comment.show", "Show Comments"},
    };
    for (const auto& c : cases) {
        g_messages.clear();
        DialogScript script({});
        w->on_command(c.command);
        EXPECT_TRUE(script.seen().empty()) << c.command;  // the reply prompt does not open
        ASSERT_EQ(g_messages.size(), 1u) << c.command;
        EXPECT_EQ(last_title(), c.title);
        EXPECT_EQ(last_message(), "There are no comments in the document.");
    }
    // Show switched the bubbles even so; in Spanish the same text in Spanish.
    EXPECT_FALSE(e().show_comments);
    e().language_mode = 1;
    w->on_command("rev.comment.show");
    EXPECT_TRUE(e().show_comments);
    EXPECT_EQ(last_title(), "Mostrar comentarios");
    EXPECT_EQ(last_message(), "No hay comentarios en el documento.");
    EXPECT_TRUE(e().comments.empty());
}

TEST_F(CommentCommandsTest, ACommentOnTheSelectedChangeGoesOnItsParagraph) {
    fill(e(), {"one", "two", "three"});
    // Without changes it is a new comment on the caret's paragraph.
    e().set_caret(1, 1);
    {
        DialogScript script({DialogScript::type_and_accept("plain")});
        w->on_command("rev.track.comment");
        ASSERT_EQ(script.seen().size(), 1u);
        EXPECT_NE(script.seen()[0].find("|New Comment"), std::string::npos) << script.seen()[0];
    }
    ASSERT_EQ(e().comments.size(), 1u);
    EXPECT_EQ(e().comments[0].anchor_para, 1);
    e().track_changes = true;
    e().do_insert(0, 0, "a", 1);
    e().do_insert(2, 0, "b", 1);
    ASSERT_EQ(e().tracked_changes.size(), 2u);
    e().set_caret(1, 0);
    e().show_comments = false;
    const struct {
        int32_t selected;
        int32_t para;
    } cases[] = {{0, 0}, {-1, 2}, {9, 2}};
    for (const auto& c : cases) {
        e().selected_change = c.selected;
        DialogScript script({DialogScript::type_and_accept("why?")});
        w->on_command("rev.track.comment");
        ASSERT_EQ(script.seen().size(), 1u);
        EXPECT_NE(script.seen()[0].find("|Comment on Change"), std::string::npos) << script.seen()[0];
        const TextEditor::Comment& made = e().comments.back();
        EXPECT_EQ(made.anchor_para, c.para) << c.selected;
        EXPECT_EQ(made.author, "Kestova");
        EXPECT_EQ(made.text, "why?");
        EXPECT_FALSE(made.resolved);
        EXPECT_EQ(e().current_comment, static_cast<int32_t>(e().comments.size()) - 1);
        EXPECT_TRUE(e().show_comments);
        e().show_comments = false;
    }
    // Cancelled: no comment; the changes stay as they were.
    const size_t before = e().comments.size();
    {
        DialogScript script({DialogScript::cancel()});
        w->on_command("rev.track.comment");
    }
    EXPECT_EQ(e().comments.size(), before);
    EXPECT_EQ(e().tracked_changes.size(), 2u);
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"aone", "two", "bthree"}));
}

TEST_F(CommentCommandsTest, TheBubblesFollowTheCommandsInThePaintedFrame) {
    three_comments();
    capture();
    ASSERT_EQ(e().comment_rects.size(), 3u);
    const auto marker = [&](int32_t i) {
        const auto& r = e().comment_rects[static_cast<size_t>(i)];
        return pixel(r.x + r.width / 2, r.y + r.height / 2);
    };
    EXPECT_EQ(marker(1), 0xffffde7au);
    w->on_command("rev.comment.next");  // selects 0
    w->on_command("rev.comment.next");
    capture();
    EXPECT_EQ(e().current_comment, 1);
    int32_t balloon = 0;  // its balloon, on the row just below the balloon's top
    for (int32_t x = 0; x < width; ++x) balloon += pixel(static_cast<float>(x), e().comment_rects[1].y + 4) == 0xfffff6d8u;
    EXPECT_GT(balloon, 150);
    w->on_command("rev.comment.resolve");
    w->on_command("rev.comment.next");  // the balloon moves to comment 2, below
    capture();
    EXPECT_EQ(e().current_comment, 2);
    EXPECT_EQ(marker(0), 0xffffde7au);
    EXPECT_EQ(marker(1), 0xffc9c9c9u);  // resolved
    w->on_command("rev.comment.show");
    EXPECT_EQ(last_message(), "Comments hidden: the text is shown without the bubbles.");
    capture();
    EXPECT_TRUE(e().comment_rects.empty());
    w->on_command("rev.comment.show");
    EXPECT_EQ(last_message(), "Comments shown: bubbles are displayed beside the text.");
    capture();
    EXPECT_EQ(e().comment_rects.size(), 3u);
    if (const char* png = std::getenv("KSTV_COMMENTS_PNG")) kstv_ui_test_capture_png(w->window, png);
}

}  // namespace
}  // namespace kestova::writer::test
