// A file that fails to open from the Recent Files menu of the real window: the same "Open"
// message and status text as from the command line and Open, and the workbook stays.
#include "bad_files.hpp"
#include "calc_support.hpp"
#include "dialog_player.hpp"
#include "kstv_ui_test.h"
#include "main_window.hpp"

namespace kestova::calc::test {
namespace {

class OpenFailures : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(main.create("en", false, source_resources()));
        kstv_ui_test_pump(20);
    }
    void TearDown() override {
        DialogPlayer::disarm();
        UiTest::TearDown();
    }
    // Picks the first entry of the Recent Files menu.
    void open_first_recent() {
        for (int32_t key : {0x40000051 /* SDLK_DOWN */, 13}) {
            kstv_ui_test_key(nullptr, key, 1, 0, 0);
            kstv_ui_test_key(nullptr, key, 0, 0, 0);
        }
        main.on_ribbon_command("file.recent");
        kstv_ui_test_pump(20);
    }
    MainWindow main;
};

TEST_F(OpenFailures, RecentFilesShowTheReason) {
    CellGrid& g = *main.grid;
    kstv_sheet_set_cell(g.sheet, 0, 0, "keep", nullptr);
    for (const BadFile& f : make_bad_files(home.path())) {
        SCOPED_TRACE(f.what);
        g.recent_files.clear();
        g.add_recent_file(f.path);
        DialogPlayer::queue({"\n"});
        open_first_recent();
        ASSERT_EQ(DialogPlayer::seen().size(), 1u);
        EXPECT_EQ(DialogPlayer::seen()[0].title, "Open");
        EXPECT_EQ(g.status_text, "Could not open " + f.path + ": " + f.reason + ".");
        EXPECT_EQ(g.cell_input(0, 0), "keep");
        EXPECT_EQ(g.sheets.size(), 1u);
    }
}

}  // namespace
}  // namespace kestova::calc::test
