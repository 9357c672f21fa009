// The launcher window driven for real: its window, views, starting the programs, the lists, and
// the folder menu's flows with their prompts.
#include "office_support.hpp"

namespace kestova::shell::test {
namespace {

// Checks the state right after the start: the home view in English, with one folder that the
// launcher made itself.
TEST_F(LauncherTest, WindowHomeScreenAndFirstFolder) {
    kstv_ui_test_window_state info{};
    ASSERT_EQ(kstv_ui_test_window_info(launcher->window, &info), KSTV_OK);
    EXPECT_STREQ(info.title, "Kestova Office");
    EXPECT_EQ(info.client_width, 1440);
    EXPECT_EQ(info.client_height, 920);
    // Something has been painted already, so the rectangles that the tests click on are filled in.
    EXPECT_GT(info.paint_count, 0);
    // View 0 is the home screen, and view 1 is the chat.
    EXPECT_EQ(launcher->view, 0);
    EXPECT_FALSE(launcher->spanish);
    ASSERT_EQ(launcher->folders.records.size(), 1u);
    EXPECT_EQ(launcher->folders.records[0].name, "Documents");
    EXPECT_EQ(launcher->current_folder, 0);
    EXPECT_EQ(launcher->apps.size(), 3u);
    EXPECT_GT(launcher->apps[2].rect.right, launcher->apps[0].rect.left);
    EXPECT_FALSE(launcher->home.cards.empty());  // the Featured tab's template cards
    EXPECT_EQ(launcher->sidebar.rows.size(), 1u);
    shot("home");
}

// Follows one document from the Open button through the prompt to the started program, the recent
// list and its file.
TEST_F(LauncherTest, OpenDialogHandsThePathAsOneArgumentAndHeadsRecents) {
    // The space would split the path if it were passed as a command line, and the capitals check
    // that .CSV finds its program as .csv would.
    const std::string path = home->at("t/a b/Budget.CSV");
    write_file(path, "1,2\n");
    PromptAnswer answer(path);
    click(mid_x(launcher->open_button_rect), mid_y(launcher->open_button_rect));
    EXPECT_EQ(answer.shown, 1);
    // The program is a process of its own, so its run is waited for and not read at once.
    const auto runs = home->wait_for_runs(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "Kestova-Calc");
    EXPECT_EQ(runs[0].args, std::vector<std::string>{path});
    ASSERT_FALSE(launcher->recents.empty());
    EXPECT_EQ(launcher->recents[0].path, path);
    // The list in memory changes at once, but its file may follow later.
    EXPECT_TRUE(poll_until([&] { return read_text(home->at("data/Kestova/recents.txt")) == path + "\n"; }));
}

// Starts a second launcher on the same home for each code. A regional code such as "es-ES" counts
// as English.
TEST_F(LauncherTest, OnlyExactlyEsIsSpanish) {
    for (const auto& [code, spanish] : {std::pair<const char*, bool>{"es-ES", false}, {"es", true}}) {
        Launcher other;
        // Set before create(), with the same directory of programs as the first launcher.
        other.program_dir = launcher->program_dir;
        ASSERT_TRUE(other.create(code));
        EXPECT_EQ(other.spanish, spanish) << code;
        // The English launcher made "Documents" first: the same folder, shown in each language's name.
        EXPECT_EQ(other.folders.permanent_name, "Documents") << code;
        // Guards the index used in the next check, as a negative one would read outside the
        // records.
        ASSERT_GE(other.folders.permanent_index(), 0);
        EXPECT_EQ(other.folders.shown_name(other.folders.records[static_cast<size_t>(other.folders.permanent_index())]),
                  spanish ? "Documentos" : "Documents")
            << code;
        EXPECT_STREQ(other.apps[1].subtitle, spanish ? "Hojas de calculo" : "Spreadsheets");
        // Shut down and destroyed in every round, before `other` goes out of scope.
        other.shutdown();
        kstv_ui_destroy_window(other.window);  // its callbacks point at this launcher
    }
}

// Cancelling must leave no trace: no program, no recent entry and no file for the list.
TEST_F(LauncherTest, CancelledOpenDialogStartsNothing) {
    PromptAnswer cancelled("");
    click(mid_x(launcher->open_button_rect), mid_y(launcher->open_button_rect));
    EXPECT_EQ(cancelled.shown, 1);
    // Gives a program that was started by mistake one frame to show up before the runs are read.
    frame();
    EXPECT_TRUE(home->stub_runs().empty());
    EXPECT_TRUE(launcher->recents.empty());
    EXPECT_FALSE(fs::exists(home->at("data/Kestova/recents.txt")));
}

TEST_F(LauncherTest, DocumentNamesNeverReachAShell) {
    // The quote would end a quoted argument and the semicolons would start a new command, so a
    // shell that saw this name would create a file called pwned.
    const std::string name = "x\"; touch pwned; \".txt";
    const std::string path = launcher->folders.records[0].path + "/" + name;
    write_file(path, "text");
    // Opened after the file was written, so that the folder's listing includes it.
    launcher->open_folder(0);
    frame();
    ASSERT_EQ(launcher->folder_view.item_rects.size(), 1u);
    click(mid_x(launcher->folder_view.item_rects[0]), mid_y(launcher->folder_view.item_rects[0]));
    const auto runs = home->wait_for_runs(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "Kestova-Writer");
    // The name has to arrive unchanged and as a single argument, with its quotes and spaces.
    EXPECT_EQ(runs[0].args, std::vector<std::string>{path});
    // A relative path, so this looks in the test's working directory; the next line looks in the
    // programs' directory. A stray command could have left its file in either.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(launcher->program_dir + "/pwned"));
    // The next frames reap the ended program.
    EXPECT_TRUE(poll_until([&] {
        // Asks for another paint on every try, because the ended program is collected while frames
        // run.
        launcher->repaint();
        frame();
        return zombie_children() == 0;
    }));
}

TEST_F(LauncherTest, ProgramButtonStartsWithoutADocument) {
    // A folder is open at first, so the test also shows that the program's button leaves it.
    launcher->open_folder(0);
    frame();
    click(mid_x(launcher->apps[2].rect), mid_y(launcher->apps[2].rect));
    EXPECT_FALSE(launcher->folder_open);
    EXPECT_EQ(launcher->current_program, 2);
    const auto runs = home->wait_for_runs(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "Kestova-Slides");
    // No arguments at all: the open folder is not handed to the program.
    EXPECT_TRUE(runs[0].args.empty());
}

TEST_F(LauncherTest, DroppedFilesOpenTheChat) {
    // A drop without files does nothing, and the null list must not be read.
    launcher->on_drop_files(nullptr, 0);
    EXPECT_EQ(launcher->view, 0);
    const std::string note = home->at("note.txt");
    write_file(note, "hello");
    const char* paths[1] = {note.c_str()};
    // Sends the drop through the window, so the path from the event to the chat is tested, unlike
    // the direct call above.
    kstv_ui_test_drop(launcher->window, paths, 1, 300, 300);
    frame();
    EXPECT_EQ(launcher->view, 1);
    ASSERT_EQ(launcher->chat->attachments.size(), 1u);
    EXPECT_EQ(launcher->chat->attachments[0].path, note);
    // The chat's Home button leaves it.
    click(mid_x(launcher->chat->home_rect), mid_y(launcher->chat->home_rect));
    // Only the view changes back; the check does not cover what happens to the attachment.
    EXPECT_EQ(launcher->view, 0);
}

TEST_F(LauncherTest, TabsAndScroll) {
    const float y = (launcher->home.tabs_top + launcher->home.tabs_bottom) / 2;
    // Three pixels before the tab's left edge still count as this tab, so its hit area begins a
    // little earlier than its label.
    click(launcher->home.tab_left[1] - 3, y);
    EXPECT_EQ(launcher->home_tab, 1);
    EXPECT_EQ(launcher->home.max_scroll, 0);
    click(launcher->home.tab_left[3] + 2, y);
    EXPECT_EQ(launcher->home_tab, 3);
    // The panel has a height only while its tab is shown. The check after the next click expects
    // 0, so that the panel cannot be hit from another tab.
    EXPECT_GT(launcher->model_panel_rect.bottom, launcher->model_panel_rect.top);
    click(launcher->home.tab_left[0] + 2, y);
    EXPECT_EQ(launcher->model_panel_rect.bottom, 0);
    // Set by hand, so that there is something to scroll back from.
    launcher->home_scroll = 50;
    // A positive step scrolls up. From 50 the view must come to rest at 0 and not go below it.
    launcher->on_scroll(3, static_cast<int32_t>(mid_x(launcher->content_rect)),
                        static_cast<int32_t>(mid_y(launcher->content_rect)));
    EXPECT_EQ(launcher->home_scroll, 0);
}

class FavoritesLauncherTest : public LauncherTest {
    // Blanks, a line that is no number and a repeated key: the launcher must load 3 and 65 from
    // this.
    void prepare() override { write_file(home->at("data/Kestova/favorites.txt"), " 3 \n65\nx\n3\n"); }
};

// Toggling a star writes the keys in their plain form, so the file ends as "3\n65\n" and not with
// the blanks and the repeat it began with.
TEST_F(FavoritesLauncherTest, StarToggledTwiceLeavesTheFileAsItWas) {
    EXPECT_EQ(launcher->favourites, (std::set<int32_t>{3, 65}));
    ASSERT_FALSE(launcher->home.cards.empty());
    // A copy, so that both clicks hit the same spot even if the cards are laid out again in
    // between.
    const CardHit card = launcher->home.cards[0];
    const float x = (card.star_left + card.star_right) / 2, y = (card.star_top + card.star_bottom) / 2;
    click(x, y);
    // The key is made from the card's program and kind. The test needs a first card that is not
    // among the loaded keys, or the first click would remove one.
    EXPECT_EQ(launcher->favourites.count(favourite_key(card.program, card.kind)), 1u);
    EXPECT_NE(read_text(home->at("data/Kestova/favorites.txt")), "3\n65\n");
    click(x, y);
    // Read without polling: unlike the recent list, the favourites are on disk by the time the
    // click returns.
    EXPECT_EQ(read_text(home->at("data/Kestova/favorites.txt")), "3\n65\n");
    EXPECT_TRUE(home->stub_runs().empty());  // the star starts nothing
}

// Writes twelve existing documents with Windows line ends, more than the list keeps.
class RecentsLauncherTest : public LauncherTest {
    void prepare() override {
        std::string text;
        for (int i = 0; i < 12; ++i) {
            const std::string path = home->at("docs/r" + std::to_string(i) + ".xlsx");
            write_file(path, "x");
            paths.push_back(path);
            text += path + "\r\n";
        }
        write_file(home->at("data/Kestova/recents.txt"), text);
    }

protected:
    std::vector<std::string> paths;
};

// The opened entry moves to the front, the others keep their order, and the file is rewritten with
// plain line feeds.
TEST_F(RecentsLauncherTest, OpeningOneRewritesEightPlainLines) {
    // r0 to r7 are kept; r8 to r11 are dropped at loading and do not come back when the file is
    // saved.
    ASSERT_EQ(launcher->recents.size(), 8u);
    const float y = (launcher->home.tabs_top + launcher->home.tabs_bottom) / 2;
    click(launcher->home.tab_left[1] + 2, y);
    ASSERT_EQ(launcher->folder_view.item_rects.size(), 8u);
    click(mid_x(launcher->folder_view.item_rects[5]), mid_y(launcher->folder_view.item_rects[5]));
    // For the sixth card this gives r5, r0, r1, r2, r3, r4, r6, r7.
    std::string expected = paths[5] + "\n";
    for (int i = 0; i < 8; ++i)
        if (i != 5) expected += paths[static_cast<std::size_t>(i)] + "\n";
    EXPECT_TRUE(poll_until([&] { return read_text(home->at("data/Kestova/recents.txt")) == expected; }))
        << read_text(home->at("data/Kestova/recents.txt"));
    const auto runs = home->wait_for_runs(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args, std::vector<std::string>{paths[5]});
}

TEST_F(WorkLauncherTest, ShortcutIsADesktopLink) {
    ASSERT_TRUE(create_desktop_shortcut(work, "Work"));
    // The second call must replace the first link and not add a numbered one beside it.
    ASSERT_TRUE(create_desktop_shortcut(work, "Work"));
    EXPECT_EQ(names_in(home->at("Desktop")), std::vector<std::string>{"Work.desktop"});
    const std::string text = read_text(home->at("Desktop/Work.desktop"));
    EXPECT_NE(text.find("Type=Link\n"), std::string::npos);
    EXPECT_NE(text.find("URL=" + file_uri(work) + "\n"), std::string::npos);
    // A line feed in the name would begin a new line in the file, so it is written as \n and the
    // backslash is doubled. The space in the path becomes %20.
    EXPECT_EQ(desktop_link_text("/a b", "x\ny\\z"),
              "[Desktop Entry]\nVersion=1.0\nType=Link\nName=x\\ny\\\\z\nURL=file:///a%20b\nIcon=folder\n");
}

class ChatViewTest : public LauncherTest, public ::testing::WithParamInterface<std::pair<const char*, int>> {
    // Set before the launcher is created, because the variable is read for its first view.
    void prepare() override { home->env().set("KSTV_SHELL_VIEW", GetParam().first); }
};

TEST_P(ChatViewTest, EnvironmentChoosesTheFirstView) {
    EXPECT_EQ(launcher->view, GetParam().second);
    if (GetParam().second == 1) {
        // The program buttons get their rectangles when the home screen is painted, so a right
        // edge of 0 shows that it never was.
        EXPECT_EQ(launcher->apps[0].rect.right, 0);  // only the chat painted
    }
}

// "Chat" and "chat" give the same view, so letter case does not matter.
INSTANTIATE_TEST_SUITE_P(Values, ChatViewTest,
                         ::testing::Values(std::make_pair("Chat", 1), std::make_pair("chat", 1),
                                           std::make_pair("Home", 0), std::make_pair("", 0)));

}  // namespace
}  // namespace kestova::shell::test
