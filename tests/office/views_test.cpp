// Kinds of files, the views' layout and text fitting, drawn off-screen.
#include "documents.hpp"
#include "home_screen.hpp"
#include "kstv_platform/percent.hpp"
#include "office_support.hpp"
#include "views.hpp"

namespace kestova::shell::test {
namespace {

// Checks plain helpers by value and the views by painting them into a pixel buffer that is then
// thrown away. A view keeps the rectangles and scroll range of its last paint, and the hit tests
// are asked about that layout, so a check of positions follows a render and a new scroll offset
// needs another one. The view tests run in ViewsTest, with the runtime and the UI up; the plain
// tests run without them.
TEST(FileKindTest, ByLowerCasedExtension) {
    // Only the last extension of the last path part counts: archive.tar.xlsx is 1, and the dot in
    // /dir.docx/file is ignored. A missing, empty or unknown extension gives 3.
    const struct {
        const char* path;
        FileKind kind;
    } cases[] = {{"REPORT.DOCX", 0}, {"/a/b.rtf", 0},          {"archive.tar.xlsx", 1}, {"Budget.CSV", 1},
                 {"x.pptx", 2},      {"deck.PPT", 2},          {"name.", 3},            {"noext", 3},
                 {".txt", 3},        {"/dir.docx/file", 3},    {"a:b.docx", 0},         {"..", 3},
                 {"scan.pdf", 3},    {"/x/y/notes.txt.kstenc", 3}};
    for (const auto& c : cases) EXPECT_EQ(file_kind_of(c.path), c.kind) << c.path;
    EXPECT_STREQ(program_exe_for_kind(3), "Kestova-Writer");
    EXPECT_STREQ(program_exe_for_kind(1), "Kestova-Calc");
    EXPECT_EQ(kind_label(1, true), "Hoja de calculo");
}

TEST(FileKindTest, FileTimeTicksCountFrom1601) {
    struct stat st{};
    st.st_mtim.tv_sec = 0;
    st.st_mtim.tv_nsec = 250;
    // A tick is 100 ns: the 11644473600 seconds from 1601 to 1970 give the large number, and 250
    // ns add 2, the rest being cut off.
    EXPECT_EQ(file_time_ticks(st), 116444736000000000LL + 2);
}

TEST(PercentTest, EncodeAndDecode) {
    // The second argument lists characters left as they are; without it the slash becomes %2F. The
    // ñ is escaped per UTF-8 byte, C3 and B1.
    EXPECT_EQ(kstv::platform::percent_encode("/a b/ñ%.txt", "/"), "/a%20b/%C3%B1%25.txt");
    EXPECT_EQ(kstv::platform::percent_encode("a/b"), "a%2Fb");
    EXPECT_EQ(kstv::platform::percent_decode("%2fx%C3%B1").value(), "/xñ");
    for (const char* bad : {"%", "%2", "%zz", "a%g0"}) EXPECT_FALSE(kstv::platform::percent_decode(bad)) << bad;
    EXPECT_EQ(path_from_file_uri("file://localhost/a%20b"), "/a b");
    EXPECT_EQ(path_from_file_uri("file:/a"), "");
}

struct Scene {
    std::function<void(kstv_canvas*)> draw;
};
void draw_scene(kstv_canvas* c, int32_t, int32_t, int32_t, int32_t, float, void* user) {
    static_cast<Scene*>(user)->draw(c);
}
// The scene lives in this call's frame and reaches draw_scene as the void pointer, so the drawing
// has to finish within the call. A failed ASSERT_EQ leaves only this function; the calling test
// carries on.
void render(int w, int h, std::function<void(kstv_canvas*)> draw) {
    Scene scene{std::move(draw)};
    std::vector<uint32_t> pixels(static_cast<std::size_t>(w) * h);
    ASSERT_EQ(kstv_ui_render_to_pixels(draw_scene, w, h, 1.0f, &scene, pixels.data()), KSTV_OK);
}

// The runtime comes up before the UI and goes down after it. If a step of SetUp fails, GoogleTest
// skips the test body but still calls TearDown.
class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const kstv_init_options rt{"shell", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&rt, nullptr), 0);
        const kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        ASSERT_EQ(kstv_ui_init(&ui, nullptr), 0);
    }
    void TearDown() override {
        kstv_ui_shutdown();
        kstv_shutdown();
    }
};

TEST_F(ViewsTest, FolderGridColumnsFollowTheWidth) {
    // At scale 1, 318 px is the first width with two columns; 636 px at scale 2 counts as the same
    // 318. Narrower widths still get one.
    EXPECT_EQ(FolderView::columns_for(100, 1), 1);
    EXPECT_EQ(FolderView::columns_for(317, 1), 1);
    EXPECT_EQ(FolderView::columns_for(318, 1), 2);
    EXPECT_EQ(FolderView::columns_for(636, 2), 2);
    const FolderViewItem items[3] = {{"a.docx", 0, "Document", false}, {"b.xlsx", 1, nullptr, true}, {nullptr, 2, "", false}};
    FolderView view;
    render(400, 900, [&](kstv_canvas* c) { view.paint(c, 0, 0, 318, 900, "Work", items, 3, -1, false, 1); });
    ASSERT_EQ(view.item_rects.size(), 3u);
    EXPECT_EQ(view.item_rects[0].top, view.item_rects[1].top);
    EXPECT_GT(view.item_rects[2].top, view.item_rects[0].bottom);
    EXPECT_EQ(view.item_at(view.item_rects[1].left + 1, view.item_rects[1].top + 1), 1);
    EXPECT_EQ(view.scroll.max_offset, 0);
    // Rows that do not fit scroll: only the part in view can be clicked, and the bar appears.
    // (340 wide: two columns beside the bar.)
    render(400, 300, [&](kstv_canvas* c) { view.paint(c, 0, 0, 340, 300, "Work", items, 3, -1, false, 1); });
    EXPECT_GT(view.scroll.max_offset, 0);
    EXPECT_GT(view.scroll.thumb.bottom, view.scroll.thumb.top);
    ASSERT_EQ(view.item_rects.size(), 3u);  // the second row shows its top
    EXPECT_EQ(view.item_rects[2].bottom, 300);
    EXPECT_EQ(view.item_at(view.item_rects[2].left + 2, 299), 2);
    EXPECT_EQ(view.item_at(view.item_rects[2].left + 2, 301), -1);
    // The rectangles follow the new offset at the next paint, so the view is drawn again before
    // item_at is asked.
    view.scroll.scroll_to(view.scroll.max_offset);
    render(400, 300, [&](kstv_canvas* c) { view.paint(c, 0, 0, 340, 300, "Work", items, 3, -1, false, 1); });
    EXPECT_EQ(view.item_at(view.item_rects.back().left + 2, view.item_rects.back().bottom - 2), 2);
    // An empty folder has nothing to click.
    render(400, 300, [&](kstv_canvas* c) { view.paint(c, 0, 0, 318, 300, "Work", nullptr, 0, -1, true, 1); });
    EXPECT_TRUE(view.item_rects.empty());
}

TEST_F(ViewsTest, EllipsizeCutsWholeCharacters) {
    render(10, 10, [](kstv_canvas* c) {
        const std::string long_name(200, 'n');
        const std::string fitted = ellipsize(c, long_name, 120, 16);
        EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
        EXPECT_LE(kstv_canvas_measure_text(c, fitted.c_str(), -1, 16), 120);
        const std::string accents = "ñññññññññññññññññññññññññññññ";
        // The ñ is two bytes, so an even byte count before the dots means that none was split.
        const std::string cut = ellipsize(c, accents, 60, 16);
        const std::string body = cut.substr(0, cut.size() - 3);
        EXPECT_EQ(body.size() % 2, 0u) << cut;  // never half a character
        EXPECT_EQ(ellipsize(c, "", 0, 16), "");
        // The first character and the dots stay even when they are wider than asked.
        EXPECT_EQ(ellipsize(c, "W", 0.5f, 16), "W...");
    });
}

TEST_F(ViewsTest, SidebarRowsStopAboveTheNewFolderEntry) {
    std::vector<std::string> names;
    std::vector<SidebarItem> items;
    // All names are made before the first c_str() is taken: a growing vector moves its strings,
    // and short ones may keep their characters inside the object, so earlier pointers would
    // dangle.
    for (int i = 0; i < 30; ++i) names.push_back("F" + std::to_string(i));
    for (const auto& n : names) items.push_back({n.c_str(), false, false});
    SidebarView view;
    render(300, 500, [&](kstv_canvas* c) {
        view.paint(c, 0, 0, 250, 500, items.data(), 30, 2, false, 1, -1, -1);
    });
    ASSERT_FALSE(view.rows.empty());
    EXPECT_LT(view.rows.size(), 30u);
    EXPECT_LE(view.rows.back().rect.bottom, view.new_folder_rect.top - 8);
    // Only the selected row shows its pencil; a press on another row's pencil place opens it.
    const SidebarRow& selected = view.rows[2];
    EXPECT_TRUE(selected.actions_visible);
    EXPECT_EQ(view.hit(selected.rename_rect.left + 1, selected.rename_rect.top + 1).kind, SidebarAction::rename_folder);
    const SidebarRow& other = view.rows[0];
    EXPECT_FALSE(other.actions_visible);
    EXPECT_EQ(view.hit(selected.rename_rect.left + 1, other.rect.top + 12).kind, SidebarAction::open_folder);
    EXPECT_EQ(view.hit(5, view.new_folder_rect.top + 5).kind, SidebarAction::none);  // the margin
    EXPECT_EQ(view.hit(20, view.new_folder_rect.top + 5).kind, SidebarAction::new_folder);
    EXPECT_EQ(view.folder_at(20, 499), -1);
}

TEST_F(ViewsTest, HomeScreenCatalogueAndHits) {
    EXPECT_EQ(templates_for_program(0).size(), 8u);
    EXPECT_EQ(templates_for_program(5).size(), 1u);
    EXPECT_EQ(template_accent(99), 0xff5b6470u);
    HomeScreen home;
    // With 2 as the last number only the favourites passed in are shown: none here, then the one
    // of program 1 and kind 9.
    render(900, 400, [&](kstv_canvas* c) { home.paint(c, 0, 0, 900, 400, false, -1, 1, 0, 2, {}); });
    EXPECT_TRUE(home.cards.empty());
    EXPECT_EQ(home.max_scroll, 0);
    render(900, 400, [&](kstv_canvas* c) { home.paint(c, 0, 0, 900, 400, false, -1, 1, 0, 2, {favourite_key(1, 9)}); });
    ASSERT_EQ(home.cards.size(), 1u);
    EXPECT_EQ(home.card_program(0), 1);
    EXPECT_EQ(home.card_kind(0), 9);
    // Only card 0 exists: an index outside the list gives program 3 and kind 0.
    EXPECT_EQ(home.card_program(5), 3);
    EXPECT_EQ(home.card_kind(-1), 0);
    render(900, 400, [&](kstv_canvas* c) { home.paint(c, 0, 0, 300, 400, false, -1, 1, 0, 0, {}); });
    EXPECT_GT(home.max_scroll, 0);
    for (const auto& card : home.cards) EXPECT_LT(card.left, 300);
    // A tab can be hit 3 px left of its stored edge, while tabs_bottom itself is already outside.
    EXPECT_EQ(home.tab_at(home.tab_left[2] - 3, (home.tabs_top + home.tabs_bottom) / 2), 2);
    EXPECT_EQ(home.tab_at(home.tab_left[2] - 3, home.tabs_bottom), -1);
}

}  // namespace
}  // namespace kestova::shell::test
