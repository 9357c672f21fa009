// The named ribbon icons: their pictures, the files the build draws from the programs' icon lists,
// the tool that draws them, the named-icon sheet and the counts of what ribbon items drew. Cases
// that set the icon folder run in a child process (the icon cache lives for the process).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "kstv_ui_test.h"
#include "ribbon/icons.hpp"
#include "ribbon/named_icons.hpp"
#include "ribbon_support.hpp"
#include "support/icon_lists.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kstv::test;

constexpr int32_t kSide = ui::kNamedIconSide;
constexpr uint32_t kInk = 0xFFEAEAEAu;

std::vector<std::string> program_lists() { return split_icon_lists(KSTV_RIBBON_ICON_LISTS); }

// A picture on black in a frame with a margin of `m` around its square.
Frame picture(const std::function<void(kstv_canvas*, float)>& draw, int32_t m = 0) {
    return render(kSide + 2 * m, kSide + 2 * m, [&](kstv_canvas* c) { draw(c, static_cast<float>(m)); });
}
Frame named_picture(const char* name, int32_t m = 0) {
    return picture([name](kstv_canvas* c, float at) {
        ui::draw_named_icon_art(c, name, at, at, static_cast<float>(kSide), kInk, ui::kNamedIconPenScale);
    }, m);
}
Frame indexed_picture(int32_t index) {
    return picture([index](kstv_canvas* c, float) {
        ui::draw_vector_icon(c, index, 0, 0, static_cast<float>(kSide), kInk, ui::kNamedIconPenScale);
    });
}

// Pixels where the two pictures differ clearly in some channel.
int differing(const Frame& a, const Frame& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = static_cast<int>((a.pixels[i] >> shift) & 0xFF) - static_cast<int>((b.pixels[i] >> shift) & 0xFF);
            if (d > 48 || d < -48) {
                ++n;
                break;
            }
        }
    return n;
}

std::string run(const std::string& command, int* code) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    const int status = pclose(pipe);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::vector<uint32_t> decode(const std::string& path, int32_t* w, int32_t* h) {
    uint32_t* pixels = nullptr;
    if (kstv_ui_image_decode_file(path.c_str(), &pixels, w, h) != KSTV_OK) return {};
    std::vector<uint32_t> out(pixels, pixels + static_cast<std::size_t>(*w) * *h);
    kstv_ui_image_free(pixels);
    return out;
}

TEST(NamedIconArt, NamesThatMeanAnIndexedIconAreItsFileName) {
    int aliases = 0;
    for (const auto& art : ui::named_icon_art()) {
        if (art.same_as == 0) {
            EXPECT_NE(art.draw, nullptr) << art.name;
            continue;
        }
        ++aliases;
        EXPECT_EQ(art.draw, nullptr) << art.name;
        EXPECT_EQ(ui::icon_file_name(art.same_as), art.name) << art.name << " stands for index " << art.same_as;
    }
    EXPECT_GT(aliases, 0);
    EXPECT_EQ(ui::find_named_icon_art("undo")->same_as, 33);
    EXPECT_EQ(ui::find_named_icon_art("nosuchicon"), nullptr);
    EXPECT_EQ(ui::find_named_icon_art(""), nullptr);
}

TEST(NamedIconArt, EveryPictureStaysInItsSquareAndDiffersFromEveryOther) {
    const auto& all = ui::named_icon_art();
    std::vector<Frame> pictures;
    for (const auto& art : all) {
        // Drawn with a margin: nothing may fall outside the square.
        const int32_t m = 8;
        const Frame wide = named_picture(art.name, m);
        int outside = 0, inside = 0;
        for (int32_t y = 0; y < wide.height; ++y)
            for (int32_t x = 0; x < wide.width; ++x) {
                const bool in = x >= m && x < m + kSide && y >= m && y < m + kSide;
                if (wide.at(x, y) != kBlack) (in ? inside : outside)++;
            }
        EXPECT_EQ(outside, 0) << art.name;
        EXPECT_GT(inside, kSide * kSide / 40) << art.name << " draws next to nothing";
        pictures.push_back(named_picture(art.name));
    }
    // Two pictures for two commands must tell apart at a glance, and a picture of its own must not
    // repeat an indexed drawing.
    const int enough = kSide * kSide / 30;
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            // Two names of indexed drawings show those drawings, which are the toolkit's own.
            if (all[i].same_as != 0 && all[j].same_as != 0) continue;
            EXPECT_GE(differing(pictures[i], pictures[j]), enough) << all[i].name << " and " << all[j].name;
        }
        if (all[i].same_as != 0) continue;
        for (int32_t index = 1; index <= ui::kIconCount; ++index)
            EXPECT_GE(differing(pictures[i], indexed_picture(index)), enough) << all[i].name << " and index " << index;
    }
}

TEST(RibbonIconFiles, EveryListedNameIsDrawnIntoTheIconFolder) {
    const std::vector<std::string> lists = program_lists();
    ASSERT_FALSE(lists.empty());
    for (const auto& list : lists) {
        const auto names = read_icon_list(list);
        EXPECT_FALSE(names.empty()) << list;
        for (const auto& name : names) {
            SCOPED_TRACE(list + ": " + name);
            int32_t w = 0, h = 0;
            const auto pixels = decode(built_icon_dir() + "/" + name + ".png", &w, &h);
            ASSERT_EQ(w, kSide);
            ASSERT_EQ(h, kSide);
            EXPECT_EQ(pixels, ui::render_named_icon(name));  // the build's file is the current picture
            EXPECT_EQ(pixels[0] >> 24, 0u);                  // on a transparent ground
            EXPECT_EQ(pixels.back() >> 24, 0u);
        }
    }
}

TEST(RibbonIconTool, DrawsTheListsOrNamesWhatIsWrong) {
    TempDir dir;
    const std::filesystem::path out = dir / "icons";
    std::filesystem::create_directories(out);
    const std::string tool = KSTV_RIBBON_ICONS_TOOL;
    const std::string good = (dir / "good.txt").string(), bad = (dir / "bad.txt").string();
    std::ofstream(good) << "# comment\n\nundo   # edit.undo\nwraptext\nundo\n";
    std::ofstream(bad) << "undo\nnosuchicon\nBad Name\n../escape\n";

    int code = 0;
    std::string said = run(tool + " " + out.string() + " " + good + " " + bad, &code);
    EXPECT_EQ(code, 1) << said;
    EXPECT_NE(said.find(bad + ":2: icon \"nosuchicon\" has no picture"), std::string::npos) << said;
    EXPECT_NE(said.find(bad + ":3: \"Bad Name\" is not an icon name"), std::string::npos) << said;
    EXPECT_NE(said.find(bad + ":4: \"../escape\" is not an icon name"), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::is_empty(out)) << "nothing is written for a bad list";

    said = run(tool + " " + out.string() + " " + good + " " + (dir / "missing.txt").string(), &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.find("missing.txt: cannot read the icon list"), std::string::npos) << said;

    said = run(tool + " " + out.string() + " " + good, &code);
    EXPECT_EQ(code, 0) << said;
    std::vector<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator(out)) written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"undo.png", "wraptext.png"}));

    said = run(tool + " " + (dir / "no" / "folder").string() + " " + good, &code);
    EXPECT_EQ(code, 2) << said;
    EXPECT_NE(said.find("cannot write the icon file"), std::string::npos) << said;

    said = run(tool + " " + out.string(), &code);
    EXPECT_EQ(code, 64) << said;
}

class RibbonIconCounts : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A missing and a corrupt file fall back to the bar mark without a word on stderr, and the counts
// name the items behind the marks.
void named_sheet_child() {
    {
        TempDir dir;
        const auto undo = ui::render_named_icon("undo");
        CHILD_CHECK(kstv_ui_image_save_png((dir / "good.png").c_str(), undo.data(), kSide, kSide, 0) == KSTV_OK);
        std::ofstream(dir / "corrupt.png") << "\x89PNG\r\n\x1a\n not really";
        kstv_ui_ribbon_set_icon_dir(dir.str().c_str());
        kstv_ui_test_ribbon_icon_counts(nullptr, 1);
        const char* names[] = {"good", "corrupt", "missing", nullptr};
        const int32_t width = 3 * 168, height = 72;
        std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
        CHILD_CHECK(kstv_ui_render_to_pixels(kstv_ui_test_named_icon_sheet_draw, width, height, 1.0f, names,
                                             pixels.data()) == KSTV_OK);
        kstv_ui_test_ribbon_icons counts{};
        kstv_ui_test_ribbon_icon_counts(&counts, 0);
        CHILD_CHECK(counts.named_files == 3);     // one icon at three sizes
        CHILD_CHECK(counts.fallback_marks == 6);  // two icons at three sizes
        CHILD_CHECK(std::string(counts.missing) == "corrupt corrupt\nmissing missing\n");
        // The "missing" cell shows the bar through its 22-pixel icon's middle.
        const Frame sheet{width, height, pixels};
        const Frame bar = render(22, 22, [](kstv_canvas* c) {
            kstv_canvas_fill_rect(c, 0, 0, 22, 22, ui::light_theme().ribbon_background);
            ui::draw_vector_icon(c, 0, 0, 0, 22, ui::light_theme().primary_text, 1.0f);
        });
        for (int32_t y = 0; y < 22; ++y)
            for (int32_t x = 0; x < 22; ++x) CHILD_CHECK(sheet.at(2 * 168 + 72 + x, 13 + y) == bar.at(x, y));
        // A text button of the painter shows its label; only an item with neither an icon nor a
        // label draws the bar, counted under its command.
        kstv_ui_test_ribbon_icon_counts(nullptr, 1);
        ui::Ribbon ribbon;
        ribbon.set_tabs({"Home"}, 0);
        ribbon.add_group(0, "Group");
        ribbon.add_item(0, 0, item().command("font.shadow").label("Shadow"));
        ribbon.add_item(0, 0, item().command("font.blank"));
        paint_ribbon(ribbon, ui::light_theme(), 600, 140);
        kstv_ui_test_ribbon_icon_counts(&counts, 1);
        CHILD_CHECK(counts.fallback_marks == 1 && counts.named_files == 0);
        CHILD_CHECK(std::string(counts.missing) == "font.blank \n");
        kstv_ui_test_ribbon_icon_counts(&counts, 0);
        CHILD_CHECK(counts.fallback_marks == 0 && counts.missing[0] == '\0');
    }
    std::exit(0);
}

TEST_F(RibbonIconCounts, NamedSheetCountsFilesAndBarMarks) {
    EXPECT_EXIT(named_sheet_child(), ::testing::ExitedWithCode(0), "^$");
}

TEST(RibbonIconProbe, DrawsTheNamedIconSheet) {
    TempDir dir;
    const std::string out = (dir / "named.png").string();
    const std::string command = std::string(KSTV_RIBBON_PROBE) + " sheet " + out + " 1008 0 2 named " + built_icon_dir();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::set<std::string> unique;
    for (const auto& list : program_lists())
        for (const auto& name : read_icon_list(list)) unique.insert(name);
    const std::size_t names = unique.size();
    int32_t w = 0, h = 0;
    const auto pixels = decode(out, &w, &h);
    EXPECT_EQ(w, 1008);
    const std::size_t columns = 1008 / (168 * 2);
    EXPECT_EQ(h, static_cast<int32_t>((names + columns - 1) / columns * 72 * 2));
}

}  // namespace
