// Cell hyperlinks and media cards opened through the desktop's opener: the two link checks as a
// table; setting, restyling and removing a link through its prompt; and, with a recording
// xdg-open first on PATH, what reaches it as one argument and what is refused ("Link: ...").
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "calc_window.hpp"
#include "link_checks.hpp"

namespace kestova::calc::test {
namespace {

// Each row runs through both checks, and the two columns show what each one cares about: the
// request check refuses shell characters, control bytes, empty text and anything over 2048 bytes,
// while the URL check looks at the scheme, ignoring case. The row with an embedded NUL passes its
// length, 16, because a plain literal would end at the NUL. The last two rows sit on the limit:
// the prefix is 14 bytes, so they are 2048 and 2049 long.
TEST(LinkChecks, RequestsAndSchemes) {
    const struct { std::string text; bool request, url; } cases[] = {
        {"https://example.com/a?b=c", true, true},
        {"HTTPS://example.com", true, true},
        {"Http://x", true, true},
        {"mailto:ana@example.com", true, true},
        {"FTP://files.example.com", true, true},
        {"https://exámple.com/ñ", true, true},      // bytes from 0x80 pass
        {"file:///etc/passwd", true, false},
        {"javascript:alert(1)", true, false},
        {"https:/x", true, false},
        {"http:/", true, false},                     // shorter than the prefix
        {"", false, false},
        {"https://a.com/;ls", false, true},
        {"https://a.com/|x", false, true},
        {"https://a.com/\\x", false, true},
        {"https://a.com/$(id)", false, true},
        {"https://a.com/`id`", false, true},
        {"https://a.com/?a=1&b=2", false, true},
        {"https://a.com/\"q\"", false, true},
        {"https://a.com/'q'", false, true},
        {"https://a.com/<b>", false, true},
        {"https://a.com/\x01", false, true},
        {"https://a.com/\tx", false, true},
        {std::string("https://a.com/\0x", 16), false, true},
        {"https://a.com/" + std::string(2048 - 14, 'a'), true, true},
        {"https://a.com/" + std::string(2049 - 14, 'a'), false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validate_request(c.text), c.request) << c.text.substr(0, 40);
        EXPECT_EQ(validate_url(c.text), c.url) << c.text.substr(0, 40);
    }
}

// The opener runs as a separate process, so the tests learn what it received from a log file:
// SetUp plants the stub that writes it and opened() parses it back.
class Links : public CalcWindow {
protected:
    void SetUp() override {
        UiTest::SetUp();
        const std::string bin = (home / "bin").string();
        mkdir(bin.c_str(), 0700);
        log_path = (home / "opened.log").string();
        {
            // The inner scope closes the stream, so the whole script is on disk before it is made
            // executable and run.
            std::ofstream stub(bin + "/xdg-open");
            // The shell's printf repeats its format for each argument, so a call is logged as the
            // argument count, then each argument, all NUL-terminated, then a newline. One argument
            // "ab" gives 1, NUL, ab, NUL, newline.
            stub << "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" >> \"$KSTV_TEST_OPEN_LOG\"\nprintf '\\n' >> \"$KSTV_TEST_OPEN_LOG\"\n";
        }
        chmod((bin + "/xdg-open").c_str(), 0700);
        const char* path = getenv("PATH");
        // Copied before setenv, which may invalidate the pointer getenv returned.
        saved_path = path != nullptr ? path : "";
        setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
        setenv("KSTV_TEST_OPEN_LOG", log_path.c_str(), 1);
        // A fatal assertion inside open_main only leaves open_main; the wrapper makes SetUp stop
        // as well.
        ASSERT_NO_FATAL_FAILURE(open_main());
    }
    // The environment belongs to the whole process, so PATH has to go back or later tests would
    // still find the stub.
    void TearDown() override {
        kstv_ui_test_on_next_dialog(nullptr, nullptr);
        setenv("PATH", saved_path.c_str(), 1);
        unsetenv("KSTV_TEST_OPEN_LOG");
        UiTest::TearDown();
    }
    // The argument lists the opener received, waiting up to 5 s for `count` of them.
    std::vector<std::vector<std::string>> opened(size_t count) const {
        std::vector<std::vector<std::string>> calls;
        for (int32_t tries = 0; tries < 250; ++tries) {
            // Every try reads the log from its beginning, so calls from the previous try must go
            // or they would be counted twice. When time runs out the shorter list is returned, and
            // callers check its size.
            calls.clear();
            std::ifstream in(log_path, std::ios::binary);
            const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::vector<std::string> fields;
            size_t start = 0;
            for (size_t i = 0; i < all.size(); ++i) {
                // A newline ends a call only where a new field would start; inside an argument it
                // stays part of the text. For 1, NUL, ab, NUL, newline, the second NUL at index 4
                // sets start to 5, and the newline is at 5. A record still being written has no
                // such newline yet and is not counted.
                if (all[i] == '\n' && start == i) {  // the end of one call
                    if (!fields.empty()) calls.push_back(fields);  // the count, then each argument
                    fields.clear();
                    start = i + 1;
                } else if (all[i] == '\0') {
                    fields.push_back(all.substr(start, i - start));
                    start = i + 1;
                }
            }
            if (calls.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return calls;
    }
    // The centre of a cell on the painted frame.
    void ctrl_click(int32_t col, int32_t row) {
        float x = 0, y = 0;
        ASSERT_TRUE(g->cell_origin(col, row, &x, &y));
        g->on_mouse(0, static_cast<int32_t>(x + 20), static_cast<int32_t>(y + 8), 1 | 8);
        g->on_mouse(2, static_cast<int32_t>(x + 20), static_cast<int32_t>(y + 8), 0);
    }
    CellStyle style(int32_t col, int32_t row) const { return g->cell_style(col, row); }

    std::string log_path, saved_path;
};

TEST_F(Links, SetRestyleAndRemoveThroughThePrompt) {
    go("B2");
    // The answer is set up before the command because the results are checked as soon as dispatch
    // returns.
    answer("https://example.com/a\n");
    g->dispatch("ins.link");
    EXPECT_EQ(dialog_titles(), std::vector<std::string>{"Insert Hyperlink"});
    EXPECT_EQ(g->hyperlink_at(1, 1), "https://example.com/a");
    EXPECT_EQ(in("B2"), "https://example.com/a") << "an empty cell shows its link";
    EXPECT_TRUE(style(1, 1).underline);
    EXPECT_EQ(style(1, 1).font_color, 0xFF0563C1u);
    EXPECT_EQ(g->status_text, "Hyperlink added (Ctrl+Click to open)");
    EXPECT_EQ(g->undo_stack.size(), 1u);

    set("C2", "Informe");
    go("C2");
    answer("   http://x.org/informe  \n");
    g->dispatch("ins.link");
    EXPECT_EQ(g->hyperlink_at(2, 1), "http://x.org/informe") << "trimmed";
    EXPECT_EQ(in("C2"), "Informe") << "content stays";

    // Blanks only remove the link and its look; a style that was only the link's goes.
    go("B2");
    // The prompt opens with the current link, which is 21 characters long, so 21 backspaces empty
    // it before the blanks are typed.
    answer(std::string(21, '\b') + "   \n");
    g->dispatch("ins.link");
    EXPECT_EQ(g->hyperlink_at(1, 1), "");
    EXPECT_EQ(g->cell_styles.count(cell_key(1, 1)), 0u);
    EXPECT_EQ(in("B2"), "https://example.com/a") << "the text stays";

    // Escape differs from a blank answer: the link stays and no undo step is added. The three
    // steps counted below are two links set and one removed.
    answer("\x1b");
    go("C2");
    g->dispatch("ins.link");
    EXPECT_EQ(g->hyperlink_at(2, 1), "http://x.org/informe");
    EXPECT_EQ(g->undo_stack.size(), 3u);
    g->undo();
    EXPECT_EQ(g->hyperlink_at(1, 1), "https://example.com/a") << "undo brings the link back";

    g->sheet_protected = true;
    go("D2");
    g->dispatch("ins.link");
    EXPECT_EQ(g->hyperlink_at(3, 1), "");
    EXPECT_EQ(dialog_titles(), std::vector<std::string>{"Insert Hyperlink"}) << "no prompt on a protected sheet";
}

TEST_F(Links, CtrlClickOpensCheckedLinksAsOneArgument) {
    // The prefix is 20 characters, making 2049 in all, one over the limit; its scheme is fine, so
    // only the length can refuse it.
    const std::string too_long = "https://example.com/" + std::string(2049 - 20, 'x');
    const std::vector<std::string> refused = {"file:///etc/passwd", "https://a.com/x;touch p", "https://a.com/|x",
                                              "https://a.com/\\x", too_long};
    int32_t row = 0;
    // Written straight into the map, past the prompt, so the check made on opening is the one
    // under test.
    for (const std::string& link : refused) g->hyperlinks[cell_key(0, row++)] = link;
    g->hyperlinks[cell_key(0, row)] = "HTTPS://example.com";  // the one that opens
    kstv_ui_test_pump(20);  // a painted frame for the clicks

    for (int32_t r = 0; r < static_cast<int32_t>(refused.size()); ++r) {
        g->set_status("");
        ctrl_click(0, r);
        EXPECT_EQ(g->cursor_row, r) << "the cell becomes active";
        EXPECT_EQ(g->status_text, "Link: " + refused[static_cast<size_t>(r)]);
    }
    g->set_status("");
    ctrl_click(0, row);
    EXPECT_EQ(g->status_text, "") << "an opened link says nothing";
    const auto calls = opened(1);
    ASSERT_EQ(calls.size(), 1u) << "only the checked link reached the opener";
    // The leading "1" is the argument count from the stub, which shows the link was not split.
    EXPECT_EQ(calls[0], (std::vector<std::string>{"1", "HTTPS://example.com"}));

    EXPECT_FALSE(g->open_hyperlink(5, 5)) << "no link";
    EXPECT_TRUE(g->open_hyperlink(0, 0)) << "a refused link still counts as handled";
    ctrl_click(3, 3);  // a cell without a link is only selected
    EXPECT_EQ(g->cursor_col, 3);
    EXPECT_EQ(opened(1).size(), 1u);
}

TEST_F(Links, MediaCardsOpenTheirPathAsOneArgument) {
    const std::string planted = (home / "p").string();
    // Joined as strings because appending an absolute path with / would replace everything before
    // it. If a shell read this path, the part after the semicolon would create the planted file.
    const std::string path = (home / "clip.mp4; touch ").string() + planted;
    go("B2");
    g->place_placeholder_object("media://" + path, "placed");
    EXPECT_EQ(g->status_text, "placed");
    DrawObject photo = g->objects.back();
    photo.uri = (home / "photo.png").string();
    photo.x = 200;
    g->objects.push_back(photo);
    kstv_ui_test_pump(20);
    float x = 0, y = 0, w = 0, h = 0;

    ASSERT_TRUE(g->object_rect(1, &x, &y, &w, &h));
    g->on_mouse(0, static_cast<int32_t>(x + 20), static_cast<int32_t>(y + 50), 1 | 8);
    g->on_mouse(2, static_cast<int32_t>(x + 20), static_cast<int32_t>(y + 50), 0);
    EXPECT_EQ(g->selected_object, 1) << "Ctrl on a picture only selects it";

    ASSERT_TRUE(g->object_rect(0, &x, &y, &w, &h));
    const size_t steps = g->undo_stack.size();
    // The checks come between press and release, since a release could end a move and hide that
    // one had started.
    g->on_mouse(0, static_cast<int32_t>(x + 20), static_cast<int32_t>(y + 50), 1 | 8);
    EXPECT_EQ(g->selected_object, 0);
    EXPECT_FALSE(g->object_moving) << "playing starts no move";
    EXPECT_EQ(g->undo_stack.size(), steps);
    EXPECT_EQ(g->status_text, "Playing media\xE2\x80\xA6");
    g->on_mouse(2, static_cast<int32_t>(x + 20), static_cast<int32_t>(y + 50), 0);
    const auto calls = opened(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"1", path}));
    struct stat st{};
    // This means something only after opened(1) has returned, when the opener is known to have
    // run.
    EXPECT_NE(stat(planted.c_str(), &st), 0) << "the path was never read as a command";

    g->set_status("");
    g->open_media("");
    EXPECT_EQ(g->status_text, "") << "an empty path does nothing";
}

TEST_F(Links, AMissingOpenerIsReportedNotHidden) {
    // PATH is replaced, not extended, so neither the stub nor a real xdg-open can be found;
    // TearDown restores it.
    setenv("PATH", (home / "nothing-here").string().c_str(), 1);
    g->hyperlinks[cell_key(0, 0)] = "https://example.com";
    EXPECT_TRUE(g->open_hyperlink(0, 0));
    EXPECT_EQ(g->status_text, "Could not start xdg-open to open the link");
    g->open_media((home / "clip.mp4").string());
    EXPECT_EQ(g->status_text, "Could not start xdg-open to play the media");
    // A count of 0 is met on the first read, so this does not wait.
    EXPECT_TRUE(opened(0).empty());
}

}  // namespace
}  // namespace kestova::calc::test
