// The chat's keys, characters, mouse, wheel, drops and attachment picker, through the window.
#include "chat_support.hpp"

namespace kestova::shell::test {
namespace {

// Drives the chat mostly by injecting text, keys, clicks, wheel turns and drops into the
// launcher's window, then reads the chat's state back. The helpers type, key, click_menu and
// redraw pump a frame before they return, so the checks after them see the events handled and the
// layout current. Where a test writes the chat's state itself, it calls redraw before relying on
// heights or rectangles. The model menu tests put model files in place before the launcher starts,
// and the last test checks the path helpers without a window.
TEST_F(ChatTest, KeysEditTheComposer) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int32_t>> steps;  // typed text, or a key with Shift (1) or Ctrl (2)
        std::string input;
        std::size_t messages;
    };
    // Sending leaves two messages, the user's and the entry for the reply. The accented letter is
    // two bytes, C3 A9, and one Backspace must take both and leave "x".
    const std::vector<Case> cases = {
        {"shift enter adds a line feed", {{"a", 0}, {"", 1}, {"b", 0}}, "a\nb", 0},
        {"ctrl enter sends", {{"a", 0}, {"", 2}}, "", 2},
        {"backspace removes a whole letter", {{"x\xC3\xA9", 0}, {"", 8}}, "x", 0},
        {"backspace on empty text", {{"", 8}}, "", 0},
        {"tab is kept", {{"a\tb", 0}}, "a\tb", 0},
        {"emoji as two halves", {{"\xF0\x9F\x98\x80", 0}}, "\xF0\x9F\x98\x80", 0},
    };
    for (const Case& c : cases) {
        // All cases share one launcher, so text, messages and focus are reset for each; the
        // Ctrl+Enter case alone leaves two messages behind.
        chat().input.clear();
        chat().messages.clear();
        chat().focused = true;
        // A step with text is typed and its number ignored. A step without text is a key: 8 is
        // Backspace, 1 is Return with Shift, anything else Return with Ctrl.
        for (const auto& [typed, k] : c.steps) {
            if (!typed.empty()) type(typed);
            else if (k == 8) key(SDLK_BACKSPACE);
            else key(SDLK_RETURN, k == 1 ? KMOD_LSHIFT : KMOD_LCTRL);
        }
        EXPECT_EQ(chat().input, c.input) << c.name;
        EXPECT_EQ(chat().messages.size(), c.messages) << c.name;
    }
}

TEST_F(ChatTest, CharactersArriveAsUtf16Units) {
    struct Case {
        std::vector<uint32_t> units;
        std::string input;
    };
    // D83D and DE00 join as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, the four bytes F0 9F 98 80.
    // A half without its partner adds nothing and does not swallow the letter after it; values
    // above 0x10FFFF and the control codes 13, 27 and 1 are dropped.
    const std::vector<Case> cases = {
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xD800}, ""},
        {{0xD800, 'x'}, "x"},
        {{0xDC00}, ""},
        {{0x110000}, ""},
        {{'a', 13, 27, 1, 'b'}, "ab"},
        {{0xE9}, "\xC3\xA9"},
        {{0x20AC}, "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        chat().input.clear();
        // The case with a lone D800 ends with that half still waiting; without this reset it would
        // carry over into the next case.
        chat().pending_high_surrogate = 0;
        // Calls the handler directly, since a lone surrogate half cannot be written as valid UTF-8
        // text for type().
        for (uint32_t u : c.units) launcher->on_char(u);
        EXPECT_EQ(chat().input, c.input) << c.units.size() << " units from " << std::hex << c.units[0];
    }
}

TEST_F(ChatTest, EscapeDropsTheFocusUntilTheComposerIsClicked) {
    type("a");
    key(SDLK_ESCAPE);
    EXPECT_FALSE(chat().focused);
    type("b");
    key(SDLK_BACKSPACE);
    // Neither the letter nor the Backspace reached the composer while it had no focus.
    EXPECT_EQ(chat().input, "a");
    click(mid_x(chat().composer_rect), chat().composer_rect.top + 5);
    EXPECT_TRUE(chat().focused);
    type("b");
    EXPECT_EQ(chat().input, "ab");
    // A move or release over the send button does nothing.
    kstv_ui_test_mouse_move(launcher->window, static_cast<int32_t>(mid_x(chat().send_rect)),
                            static_cast<int32_t>(mid_y(chat().send_rect)), 0, 0);
    frame();
    EXPECT_TRUE(chat().messages.empty());
}

TEST_F(ChatTest, DroppedFilesBecomeAtMostSixChips) {
    std::vector<std::string> paths;
    // Seven files, one more than the chat takes.
    for (int i = 0; i < 7; ++i) {
        paths.push_back(home->at("f" + std::to_string(i) + ".txt"));
        write_file(paths.back(), "text " + std::to_string(i));
    }
    std::vector<const char*> raw;
    // The pointers borrow from paths, so they are collected only after the last push_back, which
    // could otherwise move the strings.
    for (const auto& p : paths) raw.push_back(p.c_str());
    kstv_ui_test_drop(launcher->window, raw.data(), 7, 500, 400);
    frame();
    ASSERT_EQ(chat().attachments.size(), 6u);
    EXPECT_EQ(chat().attachments[5].name, "f5.txt");
    EXPECT_EQ(chat().attachments[0].text, "text 0");
    EXPECT_EQ(chat().chip_close_rects.size(), 6u);
    // A chip's close box removes it; the later ones move up.
    click(mid_x(chat().chip_close_rects[1]), mid_y(chat().chip_close_rects[1]));
    ASSERT_EQ(chat().attachments.size(), 5u);
    // With f1 gone the order is f0, f2, f3, f4, f5, so f2 now stands at index 1.
    EXPECT_EQ(chat().attachments[1].name, "f2.txt");
    EXPECT_EQ(chat().chip_close_rects.size(), 5u);
}

TEST_F(ChatTest, WheelScrollsOnlyOverTheMessages) {
    // Enough messages to overflow the view; a conversation that fits would leave nothing to
    // scroll.
    for (int i = 0; i < 60; ++i) chat().messages.push_back({i % 2 == 0, "message " + std::to_string(i), ""});
    redraw();
    ASSERT_GT(chat().content_height, chat().view_height);
    kstv_ui_test_wheel(launcher->window, 0, 120, 0, 20, 500, 0);  // over the sidebar
    frame();
    EXPECT_EQ(chat().scroll, 0);
    const auto lx = static_cast<int32_t>(mid_x(chat().list_rect)), ly = static_cast<int32_t>(mid_y(chat().list_rect));
    kstv_ui_test_wheel(launcher->window, 0, 120, 0, lx, ly, 0);
    frame();
    // One wheel notch, 120 units, moves the list by 48 pixels.
    EXPECT_EQ(chat().scroll, 48);
    // Five notches the other way would lead from 48 to -192; the position stops at 0.
    kstv_ui_test_wheel(launcher->window, 0, -120 * 5, 0, lx, ly, 0);
    frame();
    EXPECT_EQ(chat().scroll, 0);
    // An oversized step tests the other end: the position stops where the content exceeds the
    // view, at content height minus view height.
    chat().on_scroll(100000, lx, ly);
    frame();
    EXPECT_EQ(chat().scroll, chat().content_height - chat().view_height);
}

// Answers the file dialog by typing a path into its name field.
struct FileAnswer {
    std::string path;
    std::string title;
    // Static because the hook takes a plain function pointer; the struct itself travels through
    // user. The title is kept for the test to check, then the path is typed and Return pressed and
    // released to accept it.
    static void run(kstv_ui_window* d, const char*, const char* title, void* user) {
        auto& self = *static_cast<FileAnswer*>(user);
        self.title = title;
        kstv_ui_test_text(d, self.path.c_str(), 0);
        kstv_ui_test_key(d, SDLK_RETURN, 1, 0, 0);
        kstv_ui_test_key(d, SDLK_RETURN, 0, 0, 0);
    }
};

TEST_F(ChatTest, PickedFileBecomesAChip) {
    FileAnswer answer{home->at("picked.md"), ""};
    write_file(answer.path, "# notes");
    // Installed before the click, because the dialog opens and is answered while the click is
    // being handled; the title is already filled in when it returns.
    kstv_ui_test_on_next_dialog(&FileAnswer::run, &answer);
    click(mid_x(chat().attach_doc_rect), mid_y(chat().attach_doc_rect));
    // Removes the hook so that no later dialog calls into answer, which is a local of this test.
    kstv_ui_test_on_next_dialog(nullptr, nullptr);
    EXPECT_EQ(answer.title, "Attach document");
    ASSERT_EQ(chat().attachments.size(), 1u);
    EXPECT_EQ(chat().attachments[0].path, answer.path);
    EXPECT_EQ(chat().attachments[0].text, "# notes");
    EXPECT_EQ(chat().chip_close_rects.size(), 1u);
}

TEST_F(ChatTest, SidebarButtonsAndMenus) {
    // Collapsed, the buttons are squares and the conversation rows cannot be clicked.
    chat().messages = {{true, "first", ""}};
    // Puts the conversation with "first" into the sidebar as a row and leaves the current chat
    // empty.
    chat().new_chat();
    redraw();
    // A copy, so the row's expanded position is still known after the sidebar collapses.
    const auto row = chat().conversations[0];
    ASSERT_GT(row.row_bottom, row.row_top);
    click(mid_x(chat().toggle_rect), mid_y(chat().toggle_rect));
    EXPECT_FALSE(chat().sidebar_expanded);
    EXPECT_FLOAT_EQ(chat().new_chat_rect.right - chat().new_chat_rect.left, 38);
    // Aims at the height where the row used to be. If rows still reacted, the old conversation
    // would open and its message would come back.
    click(mid_x(chat().new_chat_rect), (row.row_top + row.row_bottom) / 2);
    EXPECT_TRUE(chat().messages.empty());
    // The click landed outside the composer, which costs it the focus.
    EXPECT_FALSE(chat().focused);
    // With no model the menu holds the disabled hint only; choosing it changes nothing.
    click_menu(mid_x(chat().model_chip_rect), mid_y(chat().model_chip_rect), {SDLK_DOWN, SDLK_RETURN, SDLK_ESCAPE});
    EXPECT_EQ(chat().selected_model, "");
    // Home leaves the chat.
    click(mid_x(chat().home_rect), mid_y(chat().home_rect));
    EXPECT_EQ(launcher->view, 0);
}

class ChatModelMenu : public ChatTest {
protected:
    // Runs from prepare(), before the model list is refreshed, so the launcher finds these files
    // when it starts. The third has an architecture that the engine cannot run.
    void fixtures() override {
        write_model(models_dir() + "/alpha.gguf");
        write_model(models_dir() + "/beta.gguf");
        write_model(models_dir() + "/odd.gguf", "gpt2");
    }
};

TEST_F(ChatModelMenu, ListsResidentFirstAndSwitchesTheModel) {
    const std::string alpha = models_dir() + "/alpha.gguf", beta = models_dir() + "/beta.gguf";
    char err[256] = "";
    // Makes beta resident through the runner rather than the chat. It sorts after alpha by name,
    // so finding it first below shows that residence decides the order.
    ASSERT_EQ(kstv_local_activate(beta.c_str(), err, sizeof err), 0) << err;
    std::vector<std::string> paths, labels;
    chat().collect_models(paths, labels);
    // The unsupported model is left out; the resident one comes first, once.
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], beta);
    EXPECT_EQ(paths[1], alpha);
    EXPECT_EQ(chat().current_model(), beta);
    // The installed name labels a model; a path unknown to the catalogue shows its file name.
    EXPECT_EQ(labels[0], "kstv tiny model");
    // Only the last extension goes; the dot inside "Q4_K_M" names such as this one stays.
    EXPECT_EQ(chat().model_label("/x/y/model.Q4_K_M.gguf"), "model.Q4_K_M");
    EXPECT_EQ(chat().model_label(""), "no model");

    // Down twice and Return picks the second entry.
    click_menu(mid_x(chat().settings_rect), mid_y(chat().settings_rect), {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN});
    // Paths come as beta, alpha, so the second entry is alpha; choosing it changes both the
    // selection and the model in use.
    EXPECT_EQ(chat().selected_model, alpha);
    EXPECT_EQ(chat().current_model(), alpha);
    // Asks the runner itself, to show that the choice went further than the chat's own field.
    char chosen[1024] = "";
    kstv_local_active_model(chosen, sizeof chosen);
    EXPECT_EQ(std::string(chosen), alpha);
}

TEST(ChatPaths, DisplayNamesAndEquality) {
    struct Name {
        const char* path;
        const char* shown;
    };
    // The last extension is cut from the last component, with either slash as separator. A leading
    // dot starts a name and not an extension, so ".hidden" stays whole.
    for (const Name& n : std::vector<Name>{{"C:\\m\\model.Q4_K_M.gguf", "model.Q4_K_M"},
                                           {"/m/.hidden", ".hidden"},
                                           {"plain", "plain"},
                                           {"/a.b/noext", "noext"},
                                           {"", ""}})
        EXPECT_EQ(path_display_name(n.path), n.shown) << n.path;
    struct Pair {
        const char* a;
        const char* b;
        bool equal;
    };
    // Slash direction and the case of ASCII letters do not matter. Everything else compares as
    // written: an accented capital differs from its small letter, and a trailing space or a
    // doubled slash makes another path.
    for (const Pair& p : std::vector<Pair>{{"C:\\Models\\A.gguf", "c:/models/a.gguf", true},
                                           {"", "", true},
                                           {"/m/a.gguf", "/m/a.gguf ", false},
                                           {"/m/\xC3\x89.gguf", "/m/\xC3\xA9.gguf", false},
                                           {"/m//a", "/m/a", false}})
        EXPECT_EQ(paths_equal(p.a, p.b), p.equal) << p.a << " vs " << p.b;
}

}  // namespace
}  // namespace kestova::shell::test
