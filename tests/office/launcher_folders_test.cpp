// The launcher's folder flows for real: new folder, rename and delete with their reasons, the trash,
// subfolders, folders that cannot be read, recent entries that are gone, paste refusals, and
// scrolling through long folders and long sidebars.
#include "office_support.hpp"

namespace kestova::shell::test {
namespace {

// Ends the next dialog in one of the ways a user can.
class DialogEnding {
public:
    // The first three leave the dialog without OK. accept_empty presses Delete in the name box and
    // then Return, so it does confirm.
    enum How { escape, cancel_button, close_box, accept_empty };
    // The hook keeps a plain pointer to this object, so the object must stay alive and in place
    // until the destructor has run.
    explicit DialogEnding(How how) : how_(how) { kstv_ui_test_on_next_dialog(&run, this); }
    // Clears the hook even when no dialog came, so that a later dialog cannot call into an object
    // that is gone.
    ~DialogEnding() { kstv_ui_test_on_next_dialog(nullptr, nullptr); }
    // Tests compare this with 1 to prove that a dialog really opened. Without it, "nothing was
    // created" would also pass if the button did nothing.
    int shown = 0;

private:
    // A whole keystroke: the press, then the release.
    static void key(kstv_ui_window* d, SDL_Keycode k) {
        kstv_ui_test_key(d, k, 1, 0, 0);
        kstv_ui_test_key(d, k, 0, 0, 0);
    }
    // Static because the toolkit takes a plain function pointer; `user` brings the object back.
    static void run(kstv_ui_window* d, const char*, const char*, void* user) {
        auto& self = *static_cast<DialogEnding*>(user);
        ++self.shown;
        switch (self.how_) {
            case escape: key(d, SDLK_ESCAPE); break;
            case cancel_button:  // the edit box, OK, then Cancel
                key(d, SDLK_TAB);
                key(d, SDLK_TAB);
                key(d, SDLK_SPACE);
                break;
            case close_box: kstv_ui_test_close(d); break;
            case accept_empty:
                key(d, SDLK_DELETE);
                key(d, SDLK_RETURN);
                break;
        }
    }
    How how_;
};

// Ends the dialog in three ways without OK and expects no new record and no folder on disk, then
// confirms an emptied name and a refused one.
TEST_F(WorkLauncherTest, NewFolderEndedWithoutOkCreatesNothing) {
    const std::size_t before = launcher->folders.records.size();
    for (const auto how : {DialogEnding::escape, DialogEnding::cancel_button, DialogEnding::close_box}) {
        DialogEnding ending(how);
        // Goes through the sidebar's button, so the hit area is tested too; the later steps call
        // new_folder() directly.
        click(mid_x(launcher->sidebar.new_folder_rect), mid_y(launcher->sidebar.new_folder_rect));
        EXPECT_EQ(ending.shown, 1) << how;
        EXPECT_EQ(launcher->folders.records.size(), before) << how;
        EXPECT_FALSE(fs::exists(home->root() + "/New folder")) << how;
    }
    {
        // The inner block ends this hook before PromptAnswer is set up for the next dialog.
        DialogEnding ok_empty(DialogEnding::accept_empty);
        launcher->new_folder();
    }
    // Confirming the emptied box still makes a folder, under the default name, and opens it.
    EXPECT_TRUE(fs::is_directory(home->root() + "/New folder"));
    EXPECT_TRUE(launcher->folder_open);
    EXPECT_EQ(launcher->folders.records[static_cast<std::size_t>(launcher->current_folder)].name, "New folder");
    {
        PromptAnswer answer(".hidden");
        launcher->new_folder();
    }
    // The messages are not cleared in this test, so a count of 1 also shows that the cancelled
    // dialogs and the default name reported nothing.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(fs::exists(home->root() + "/.hidden"));
}

// Runs each refused, unchanged or cancelled answer against the same folder, then one good rename
// while that folder is open. The index stays usable throughout because none of the earlier answers
// changes the list.
TEST_F(WorkLauncherTest, RenameRefusalsGiveTheirReason) {
    const int index = folder_index("Work");
    // Recorded messages have the form title|text|kind, so a comparison covers all three parts at
    // once.
    const char* invalid = "Rename|A folder name cannot start with a dot; the characters \" * / : < > ? \\ | are left out.|error";
    const struct {
        const char* answer;
        std::string message;  // "" for none
    } cases[] = {
        {"../../x", invalid},
        {".x", invalid},
        {"Documents", "Rename|A folder named \"Documents\" exists already.|error"},
        {PromptAnswer::kEmptyAnswer, "Rename|A folder needs a name.|error"},
        {"Work", ""},  // the same name: nothing to do
        {"", ""},      // cancelled
    };
    for (const auto& c : cases) {
        // Messages pile up over a test, so each case starts from an empty list.
        messages.clear();
        PromptAnswer answer(c.answer);
        launcher->rename_folder(index);
        // Compares the whole list, not just its first entry: a second message for the same answer
        // would fail as well.
        EXPECT_EQ(messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << c.answer;
        // Whatever the answer, the folder must still be at its old path with its document inside.
        EXPECT_TRUE(fs::exists(work + "/a.docx")) << c.answer;
    }
    // The answer "../../x" must not have moved the folder to an x in the root, nor to one directly
    // in the test's home.
    EXPECT_FALSE(fs::exists(home->root() + "/x"));
    EXPECT_FALSE(fs::exists(home->at("x")));
    // Opened before the rename, so that the checks below show the open view following the folder
    // to its new path instead of closing or keeping the old one.
    launcher->open_folder(index);
    {
        PromptAnswer answer("Projects");
        launcher->rename_folder(index);
    }
    EXPECT_TRUE(fs::exists(home->root() + "/Projects/a.docx"));
    EXPECT_TRUE(launcher->folder_open);
    EXPECT_EQ(launcher->shown_folder_path(), home->root() + "/Projects");
}

// The trash entry GIO made for `path`: its file in Trash/files and the Path and DeletionDate lines
// of its .trashinfo, or an empty name.
struct TrashEntry {
    // The name without .trashinfo, which is also the name under Trash/files. It is empty when
    // nothing matched.
    std::string name;
    // The full text of the .trashinfo file, for checks on its other lines.
    std::string info;
};
// Searches by original path and not by name, because the trash may store an entry under another
// name when that one is taken.
TrashEntry trashed(const std::string& path) {
    const std::string trash = data_home() + "/Trash";
    for (const auto& info : names_in(trash + "/info")) {
        const std::string text = read_text(trash + "/info/" + info);
        if (text.find("\nPath=" + file_uri(path).substr(7) + "\n") == std::string::npos) continue;
        // Drops the 10 characters of ".trashinfo": "Work.trashinfo" gives "Work".
        return {info.substr(0, info.size() - 10), text};
    }
    return {};
}

// Puts files two levels down, so that the counts, the size and the move to the trash are tested on
// a nested tree.
class TrashLauncherTest : public WorkLauncherTest {
    void prepare_more() override {
        // Seven files of 100 bytes add 700 bytes to the folder's total.
        for (int i = 0; i < 7; ++i) write_file(work + "/sub/deeper/f" + std::to_string(i) + ".txt", std::string(100, 'f'));
    }
};

// Answers No first, to check the question and that nothing moved, then Yes, to check the entry in
// the trash.
TEST_F(TrashLauncherTest, DeleteStatesTheContentsAndGoesToTheTrash) {
    answer_yes = false;
    launcher->delete_folder(folder_index("Work"));
    ASSERT_EQ(questions.size(), 1u);
    // The 10 files are the seven f files plus a.docx, b.png and sub/inner.txt. The subfolders are
    // sub and sub/deeper, so nested ones count too. Of the 724 bytes, 700 come from the f files
    // and 24 from the other three.
    EXPECT_EQ(questions[0], "Delete folder|The folder \"Work\" holds 10 files and 2 subfolders (724.0 B) on disk. "
                            "Deleting it moves it to the trash, where it can be restored.");
    EXPECT_TRUE(fs::exists(work));
    answer_yes = true;
    launcher->delete_folder(folder_index("Work"));
    EXPECT_FALSE(fs::exists(work));
    // -1 means that the list no longer has the folder; the deletion took it out without a reload
    // from the test.
    EXPECT_EQ(folder_index("Work"), -1);
    const TrashEntry entry = trashed(work);
    ASSERT_FALSE(entry.name.empty());
    // Reading the last of the deepest files shows that the whole tree was moved, with its contents
    // intact.
    EXPECT_EQ(read_text(data_home() + "/Trash/files/" + entry.name + "/sub/deeper/f6.txt"), std::string(100, 'f'));
    // rfind with position 0 can match at the start only, so this asks whether the text begins with
    // the header.
    EXPECT_EQ(entry.info.rfind("[Trash Info]\n", 0), 0u) << entry.info;
    EXPECT_NE(entry.info.find("\nDeletionDate="), std::string::npos);
    EXPECT_TRUE(messages.empty());
}

TEST_F(TrashLauncherTest, AnEncryptedFolderIsSaidToBeOne) {
    // The marker is written while the launcher is already running, so its folder list has to be
    // reloaded before the question is asked.
    write_file(work + "/.kestova-locked", "1");
    launcher->folders.reload();
    // No is enough here, since only the wording of the question is checked.
    answer_yes = false;
    launcher->delete_folder(folder_index("Work"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(" It is encrypted: its documents open only with its password."), std::string::npos);
}

// The toolkit's own dialogs: the facts, then the choice, where Return takes the preselected No.
TEST_F(TrashLauncherTest, TheQuestionPreselectsNo) {
    // Takes away the test's own answering function, so that the launcher opens its real dialogs.
    launcher->ask_yes_no = nullptr;
    std::vector<std::string> titles;
    // Drives two dialogs in a row. The number of titles collected so far tells it which of the two
    // is open.
    struct Script {
        std::vector<std::string>* titles;
        std::vector<SDL_Keycode> choice;
        static void run(kstv_ui_window* d, const char* cls, const char* title, void* user) {
            auto& self = *static_cast<Script*>(user);
            self.titles->push_back(std::string(cls) + "|" + title);
            // The hook serves one dialog, so the first call sets it again for the second. This
            // must come before the keys are sent, because Return ends the first dialog and lets
            // the second open.
            if (self.titles->size() == 1) kstv_ui_test_on_next_dialog(&run, user);
            const std::vector<SDL_Keycode> keys =
                self.titles->size() == 1 ? std::vector<SDL_Keycode>{SDLK_RETURN} : self.choice;
            // The first dialog gets a plain Return; the keys in `choice` go to the second.
            for (const SDL_Keycode k : keys) {
                kstv_ui_test_key(d, k, 1, 0, 0);
                kstv_ui_test_key(d, k, 0, 0, 0);
            }
        }
    };
    // Return alone takes the preselected entry, and the folder must stay.
    Script keep{&titles, {SDLK_RETURN}};
    kstv_ui_test_on_next_dialog(&Script::run, &keep);
    launcher->delete_folder(folder_index("Work"));
    EXPECT_EQ(titles, (std::vector<std::string>{"KestovaPromptWindow|Delete folder",
                                                "KestovaListWindow|Move \"Work\" to the trash?"}));
    EXPECT_TRUE(fs::exists(work));
    // The script counts titles to recognise the first dialog, so leftovers from the round above
    // would make it send the wrong keys.
    titles.clear();
    // One step down leaves the preselected No, and Return then confirms the deletion.
    Script yes{&titles, {SDLK_DOWN, SDLK_RETURN}};
    kstv_ui_test_on_next_dialog(&Script::run, &yes);
    launcher->delete_folder(folder_index("Work"));
    kstv_ui_test_on_next_dialog(nullptr, nullptr);
    EXPECT_EQ(titles.size(), 2u);
    // messages[0] is evaluated only when the check fails, and then the list has an entry.
    EXPECT_TRUE(messages.empty()) << messages[0];
    EXPECT_FALSE(fs::exists(work));
    EXPECT_FALSE(trashed(work).name.empty());
}

// Goes down into a subfolder and back up by clicking cards, then pastes a folder and expects it in
// the list without a reload from the test.
TEST_F(WorkLauncherTest, SubfoldersAreCardsThatOpen) {
    launcher->open_folder(folder_index("Work"));
    frame();
    ASSERT_EQ(launcher->folder_items.size(), 2u);  // sub, a.docx (images are not listed)
    EXPECT_TRUE(launcher->folder_items[0].folder);
    EXPECT_EQ(launcher->folder_items[0].name, "sub");
    shot("subfolder-card");
    // A copy, because the click changes the view and with it the stored rectangles.
    const HitRect sub = launcher->folder_view.item_rects.at(0);
    click(mid_x(sub), mid_y(sub));
    EXPECT_EQ(launcher->current_subfolder, "sub");
    ASSERT_EQ(launcher->folder_items.size(), 2u);  // the way up, inner.txt
    EXPECT_EQ(launcher->folder_items[1].name, "inner.txt");
    const HitRect up = launcher->folder_view.item_rects.at(0);
    click(mid_x(up), mid_y(up));
    EXPECT_EQ(launcher->current_subfolder, "");
    // A folder pasted into it is listed at once.
    ASSERT_TRUE(copy_path_to_clipboard(home->root() + "/Documents", false));
    // Written after the copy, yet it arrives with the paste: the clipboard carries the folder's
    // path, not its contents at that time.
    write_file(home->root() + "/Documents/d.docx", "d");
    launcher->paste_into_open_folder();
    EXPECT_TRUE(fs::exists(work + "/Documents/d.docx"));
    // Documents, sub and a.docx. Folders come before documents, and the pasted one sorts ahead of
    // sub.
    ASSERT_EQ(launcher->folder_items.size(), 3u);
    EXPECT_EQ(launcher->folder_items[0].name, "Documents");
    EXPECT_TRUE(launcher->folder_items[0].folder);
}

TEST_F(WorkLauncherTest, AFolderThatCannotBeReadSaysSo) {
    launcher->open_folder(folder_index("Work"));
    // Removes the folder behind the launcher's back; the open view learns of it at the next
    // reload.
    fs::remove_all(work);
    launcher->reload_folder_items();
    frame();
    EXPECT_FALSE(launcher->folder_readable);
    EXPECT_EQ(launcher->folder_view.empty_title, "The folder could not be read.");
    // This is the system's own text for a missing path, shown as the detail below the launcher's
    // sentence.
    EXPECT_EQ(launcher->folder_view.empty_detail, "No such file or directory");
    shot("unreadable");
    if (::geteuid() == 0) return;  // root reads every folder
    // Puts the folder back, so that the second round fails for want of permission and not because
    // the folder is missing.
    write_file(work + "/a.docx", "x");
    ::chmod(work.c_str(), 0);
    // The folder has no permissions during this one call. They are restored before the check, so
    // that the test's home can be removed afterwards whatever the result.
    launcher->reload_folder_items();
    ::chmod(work.c_str(), 0700);
    EXPECT_FALSE(launcher->folder_readable);
}

// The document exists while the launcher starts, because paths that are missing at loading never
// enter the list.
class GoneRecentTest : public LauncherTest {
    void prepare() override {
        gone = home->at("docs/deck.pptx");
        write_file(gone, "x");
        write_file(home->at("data/Kestova/recents.txt"), gone + "\n");
    }

protected:
    std::string gone;
};

TEST_F(GoneRecentTest, AGoneEntrySaysSoAndLeavesTheList) {
    ASSERT_EQ(launcher->recents.size(), 1u);
    // Moved after the list was loaded, so the entry is still shown but its path leads nowhere.
    fs::rename(gone, home->at("deck.pptx"));
    // Just inside the left edge of the second tab, the recent list, at half the height of the
    // tabs.
    click(launcher->home.tab_left[1] + 2, (launcher->home.tabs_top + launcher->home.tabs_bottom) / 2);
    ASSERT_EQ(launcher->folder_view.item_rects.size(), 1u);
    click(mid_x(launcher->folder_view.item_rects[0]), mid_y(launcher->folder_view.item_rects[0]));
    EXPECT_EQ(messages, std::vector<std::string>{"Recent|deck.pptx is no longer in " + home->at("docs") +
                                                 ". It was removed from the recent list.|error"});
    EXPECT_TRUE(launcher->recents.empty());
    // Polled, because the file may be written only after the click has returned.
    EXPECT_TRUE(poll_until([&] { return read_text(home->at("data/Kestova/recents.txt")).empty(); }));
    frame();
    // A document that is gone must not start its program either.
    EXPECT_TRUE(home->stub_runs().empty());
}

// Two refusals: a folder pasted into itself, and a list in which one path is missing while the
// other is good.
TEST_F(WorkLauncherTest, PasteRefusalsGiveTheirReason) {
    ASSERT_TRUE(copy_path_to_clipboard(work, true));
    launcher->open_folder(folder_index("Work"));
    frame();
    right_click(mid_x(launcher->content_rect), mid_y(launcher->content_rect));
    // Queued before the frame that handles them: Down goes to the menu's first entry, Paste, and
    // Return chooses it.
    queue_keys({SDLK_DOWN, SDLK_RETURN});
    frame();
    EXPECT_EQ(messages, std::vector<std::string>{"Paste|1 item could not be pasted:\nWork: a folder cannot be pasted "
                                                 "into itself|error"});
    // A refused paste must leave the folder as it was, without a half-made copy inside.
    EXPECT_EQ(names_in(work), (std::vector<std::string>{"a.docx", "b.png", "sub"}));
    messages.clear();
    // The missing file comes first, which shows that a refusal does not stop the items after it.
    const std::string list = file_uri(home->at("missing.docx")) + "\r\n" + file_uri(work + "/a.docx") + "\r\n";
    const kstv_ui_clipboard_item items[1] = {{kUriListFormat, list.data(), list.size()}};
    ASSERT_EQ(kstv_ui_test_set_clipboard(items, 1), KSTV_OK);
    // Pasting into sub keeps a.docx from meeting itself in its own folder.
    launcher->open_subfolder("sub");
    launcher->paste_into_open_folder();
    EXPECT_EQ(messages, std::vector<std::string>{"Paste|1 item could not be pasted:\nmissing.docx: it is no longer "
                                                 "there|error"});
    EXPECT_TRUE(fs::exists(work + "/sub/a.docx"));
}

TEST_F(WorkLauncherTest, PasteIsDisabledWithAnEmptyClipboard) {
    const kstv_ui_clipboard_item none{KSTV_UI_CLIPBOARD_TEXT, "", 0};
    // The count of 0 empties the clipboard; `none` only provides a valid pointer.
    kstv_ui_test_set_clipboard(&none, 0);
    launcher->open_folder(folder_index("Work"));
    frame();
    right_click(mid_x(launcher->content_rect), mid_y(launcher->content_rect));
    // The same Down and Return that paste in the test above. Escape closes the menu if it is still
    // open after them.
    queue_keys({SDLK_DOWN, SDLK_RETURN, SDLK_ESCAPE});
    frame();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(names_in(work), (std::vector<std::string>{"a.docx", "b.png", "sub"}));
}

// Opens the folder's menu from its sidebar row and follows the encryption to the encrypted file on
// disk.
TEST_F(WorkLauncherTest, FolderMenuEncryptsThroughThePrompt) {
    const int index = folder_index("Work");
    const SidebarRow row = launcher->sidebar.rows[static_cast<std::size_t>(index)];
    // The password is asked for twice, so there are two answers, and `shown` must reach 2.
    PromptAnswer answers{"password1", "password1"};
    right_click(mid_x(row.rect), mid_y(row.rect));
    // Cut, Copy, Create shortcut, Rename, Encrypt (the separator is skipped).
    queue_keys({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN});
    frame();
    EXPECT_EQ(answers.shown, 2);
    // The files are encrypted after the prompts have closed, so the disk is checked only once the
    // pass has ended.
    ASSERT_TRUE(wait_for_pass());
    EXPECT_TRUE(fs::exists(work + "/a.docx.kstenc"));
}

// Fills the home before the launcher starts: one folder with 10000 documents, and enough folders
// to overflow the sidebar.
class LongFolderTest : public LauncherTest {
    void prepare() override {
        folder = home->root() + "/Many";
        fs::create_directories(folder);
        // The temporary stream creates an empty file and closes it at once, so no more than one is
        // open at a time.
        for (int i = 0; i < 10000; ++i) std::ofstream(folder + "/d" + std::to_string(i) + ".docx");
        // Counting from 100 gives every name three digits, F100 to F128, so that order by name is
        // also order by number.
        for (int i = 0; i < 29; ++i) fs::create_directories(home->root() + "/F" + std::to_string(100 + i));
    }

protected:
    std::string folder;
};

TEST_F(LongFolderTest, TheLastDocumentIsReachedByWheelAndEnd) {
    // Documents, Many and the 29 F folders.
    ASSERT_EQ(launcher->folders.records.size(), 31u);
    launcher->open_folder(folder_index("Many"));
    frame();
    ASSERT_EQ(launcher->folder_items.size(), 10000u);
    // A reference, so each check below sees the offset as the latest frame left it.
    ScrollRange& grid = launcher->folder_view.scroll;
    EXPECT_GT(grid.max_offset, 0);
    EXPECT_GT(grid.thumb.bottom, grid.thumb.top);
    const auto inside = [&] { return std::pair<int32_t, int32_t>(static_cast<int32_t>(mid_x(launcher->folder_view.grid_rect)),
                                                                 static_cast<int32_t>(mid_y(launcher->folder_view.grid_rect))); };
    // The wheel, a notch a row, all the way down.
    for (int round = 0; round < 2000 && grid.offset < grid.max_offset; ++round) {
        // One notch is 120, so each round turns 40 notches down. The limit of 2000 rounds only
        // keeps a stuck grid from looping forever; the check after the loop then fails.
        kstv_ui_test_wheel(launcher->window, 0, -120 * 40, 0, inside().first, inside().second, 0);
        frame();
    }
    EXPECT_EQ(grid.offset, grid.max_offset);
    const int32_t last = static_cast<int32_t>(launcher->folder_items.size()) - 1;
    // item_rects starts at first_item and not at the first document. If first_item were 9960, the
    // last document, 9999, would be card 39.
    const int32_t last_card = last - launcher->folder_view.first_item;
    // These two checks guard the indexing further down.
    ASSERT_GE(last_card, 0);
    ASSERT_LT(last_card, static_cast<int32_t>(launcher->folder_view.item_rects.size()));
    // Home and End, with the pointer over the grid.
    kstv_ui_test_mouse_move(launcher->window, inside().first, inside().second, 0, 0);
    queue_keys({SDLK_HOME});
    frame();
    EXPECT_EQ(grid.offset, 0);
    queue_keys({SDLK_PAGEDOWN});
    frame();
    EXPECT_GT(grid.offset, 0);
    queue_keys({SDLK_END});
    frame();
    EXPECT_EQ(grid.offset, grid.max_offset);
    shot("long-folder-end");
    // last_card was worked out after the wheel and still holds here, because End led to the same
    // offset.
    const HitRect card = launcher->folder_view.item_rects[static_cast<std::size_t>(last_card)];
    click(mid_x(card), mid_y(card));
    const auto runs = home->wait_for_runs(1);
    ASSERT_EQ(runs.size(), 1u);
    // The click must start the last document of the whole folder, not the one whose position in
    // the list equals the card's number.
    EXPECT_EQ(runs[0].args, std::vector<std::string>{launcher->folder_items[static_cast<std::size_t>(last)].path});
    // The bar: dragging its thumb to the top goes back to the first row.
    const HitRect thumb = grid.thumb;
    kstv_ui_test_mouse_move(launcher->window, static_cast<int32_t>(mid_x(thumb)), static_cast<int32_t>(mid_y(thumb)), 0, 0);
    kstv_ui_test_mouse_button(launcher->window, KSTV_TEST_BUTTON_LEFT, 1, static_cast<int32_t>(mid_x(thumb)),
                              static_cast<int32_t>(mid_y(thumb)), 0, 90000);
    // The pointer goes to the top edge of the window; the offset has to stop at 0 and not turn
    // negative.
    kstv_ui_test_mouse_move(launcher->window, static_cast<int32_t>(mid_x(thumb)), 0, 1, 0);
    kstv_ui_test_mouse_button(launcher->window, KSTV_TEST_BUTTON_LEFT, 0, static_cast<int32_t>(mid_x(thumb)), 0, 0, 90001);
    frame();
    EXPECT_EQ(grid.offset, 0);
}

// The sidebar lays out only the rows that fit, so the last folder has to be scrolled to before it
// can be clicked.
TEST_F(LongFolderTest, TheThirtiethFolderIsReachedInTheSidebar) {
    ScrollRange& bar = launcher->sidebar.scroll;
    EXPECT_GT(bar.max_offset, 0);
    EXPECT_LT(launcher->sidebar.rows.size(), 31u);
    const HitRect rows = launcher->sidebar.rows_rect;
    // 50 notches in a single event are more than the 31 rows, so the offset must stop at its
    // maximum.
    kstv_ui_test_wheel(launcher->window, 0, -120 * 50, 0, static_cast<int32_t>(mid_x(rows)), static_cast<int32_t>(mid_y(rows)), 0);
    frame();
    EXPECT_EQ(bar.offset, bar.max_offset);
    const SidebarRow& bottom = launcher->sidebar.rows.back();
    // Rows carry their index in the full folder list, which differs from their place on screen
    // once the sidebar is scrolled.
    EXPECT_EQ(bottom.folder_index, 30);
    shot("long-sidebar");
    click(mid_x(bottom.rect), mid_y(bottom.rect) - 2);
    EXPECT_TRUE(launcher->folder_open);
    EXPECT_EQ(launcher->current_folder, 30);
    // A click on the bar's track pages back up.
    click(mid_x(bar.track), bar.track.top + 2);
    // Two pixels below the top of the track is above the thumb, which was at the bottom, so the
    // click must move the list up.
    EXPECT_LT(bar.offset, bar.max_offset);
}

}  // namespace
}  // namespace kestova::shell::test
