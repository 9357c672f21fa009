// Ribbon icons: the table, icon files from the icon folder, the cache and the fallbacks. The icon
// cache lives for the process, so every case runs in a child process of its own (the threadsafe
// death-test style starts the test binary afresh for the statement).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "ribbon/icons.hpp"
#include "ribbon_support.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kstv::test;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kSheetBackground = 0xFF1E1E1Eu;
// Icon 5 ("bold") in a 760-wide sheet at scale 1: cell 4 of row 0, its 30-pixel square at (327, 10).
constexpr int32_t kBoldX = 327, kBoldY = 10, kIconSide = 30;

void write_red_png(const std::filesystem::path& path, int32_t side = 16) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(side) * side, kRed);  // B, G, R, A bytes
    CHILD_CHECK(kstv_ui_image_save_png(path.c_str(), pixels.data(), side, side, 0) == KSTV_OK);
}

void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t crc32(const uint8_t* data, std::size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A PNG signature and a well-formed header chunk claiming width x height, then a few data bytes.
std::vector<uint8_t> png_claiming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
    put32(chunk, width);
    put32(chunk, height);
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    put32(out, 13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    put32(out, crc32(chunk.data(), chunk.size()));
    std::vector<uint8_t> idat = {'I', 'D', 'A', 'T', 0x78, 0x9C, 0x01, 0x02, 0x03};
    put32(out, 5);
    out.insert(out.end(), idat.begin(), idat.end());
    put32(out, crc32(idat.data(), idat.size()));
    return out;
}

Frame sheet(int32_t width = 760, int32_t height = 540, float scale = 1.0f) {
    Frame f{width, height, std::vector<uint32_t>(static_cast<std::size_t>(width) * height)};
    CHILD_CHECK(kstv_ui_render_to_pixels(kstv_ui_icon_sheet_draw, width, height, scale, nullptr, f.pixels.data()) ==
                KSTV_OK);
    return f;
}

// The vector "B" of icon 5 on the sheet's background, as the sheet would draw it without a file.
Frame vector_bold() {
    return render(760, 540, [](kstv_canvas* c) {
        kstv_canvas_fill_rect(c, 0, 0, 760, 540, kSheetBackground);
        ui::draw_vector_icon(c, 5, kBoldX, kBoldY, kIconSide, 0xFFEAEAEA, 1.0f);
    });
}

bool same_square(const Frame& a, const Frame& b, int32_t x0, int32_t y0, int32_t side) {
    for (int32_t y = y0; y < y0 + side; ++y)
        for (int32_t x = x0; x < x0 + side; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

bool any_in(const Frame& f, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool (*pred)(uint32_t)) {
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            if (pred(f.at(x, y))) return true;
    return false;
}

bool reddish(uint32_t p) { return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60; }

long max_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class RibbonIcons : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST(RibbonIconTable, NamesAndLabels) {
    struct Case { int32_t index; const char* file; const char* label; } cases[] = {
        {0, "", "None"}, {1, "paste", "Paste"}, {5, "bold", "Bold"}, {12, "", "ClearFormat"},
        {28, "backgroundcolor", "Shading"}, {53, "backgroundcolor", "PageColor"}, {29, "borderdialog", "Borders"},
        {54, "borderdialog", "PageBorders"}, {65, "defineprintarea", "PrintArea"}, {66, "", ""}, {-1, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::icon_file_name(c.index), c.file) << c.index;
        EXPECT_EQ(ui::icon_sheet_label(c.index), c.label) << c.index;
    }
}

TEST_F(RibbonIcons, AnIconFileReplacesTheDrawingOfItsIndices) {
    EXPECT_EXIT(
        {
            {  // the folders go before the child exits
                TempDir dir;
                write_red_png(dir / "bold.png");
                write_red_png(dir / "ClearFormat.png");  // index 12 has no file name: never looked for
                kstv_ui_ribbon_set_icon_dir(dir.str().c_str());
                const Frame f = sheet();
                CHILD_CHECK(f.at(342, 25) == kRed);
                CHILD_CHECK(f.at(kBoldX + 1, kBoldY + 1) == kRed);  // stretched over the whole square
                CHILD_CHECK(f.at(kBoldX + kIconSide - 2, kBoldY + kIconSide - 2) == kRed);
                CHILD_CHECK(!any_in(f, 76, 76, 152, 152, reddish));  // cell 12
                // 65 icons in 10 columns: the last row holds 61 to 65 in its first five cells.
                const int32_t last = 6 * 76;
                for (int col = 0; col < 5; ++col) CHILD_CHECK(f.at(col * 76 + 1, last + 1) == 0xFF2E2E2Eu);
                for (int col = 5; col < 10; ++col)
                    CHILD_CHECK(!any_in(f, col * 76, last, col * 76 + 76, 540, [](uint32_t p) { return p != kSheetBackground; }));
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(RibbonIcons, BrokenFilesFallBackToTheDrawingAndStayCached) {
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    std::mt19937 random(7);
    std::vector<uint8_t> noise(4096);
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    const Case cases[] = {
        {"random bytes", noise},
        {"a header claiming 100000 x 100000", png_claiming(100000, 100000)},
        {"a truncated PNG", png_claiming(16, 16)},
        {"an empty file", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            [&] {
                {  // the folders go before the child exits
                    TempDir dir;
                    write_bytes(dir / "bold.png", c.bytes);
                    kstv_ui_ribbon_set_icon_dir(dir.str().c_str());
                    const long before = max_rss_kib();
                    const Frame first = sheet();
                    CHILD_CHECK(max_rss_kib() - before < 64 * 1024);  // nothing near the claimed size
                    const Frame expected = vector_bold();
                    CHILD_CHECK(same_square(first, expected, kBoldX, kBoldY, kIconSide));
                    // The miss is remembered: a good file written afterwards is not seen.
                    write_red_png(dir / "bold.png");
                    const Frame second = sheet();
                    CHILD_CHECK(same_square(second, expected, kBoldX, kBoldY, kIconSide));
                }
                std::exit(0);
            }(),
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(RibbonIcons, NamesKeepTheirFirstAnswerWhenTheFolderChanges) {
    EXPECT_EXIT(
        {
            {  // the folders go before the child exits
                TempDir a;
                TempDir b;
                write_red_png(a / "bold.png");
                write_red_png(b / "italic.png");
                kstv_ui_ribbon_set_icon_dir(a.str().c_str());
                CHILD_CHECK(ui::icon_folder() == a.str());
                const Frame first = sheet();
                CHILD_CHECK(first.at(342, 25) == kRed);
                kstv_ui_ribbon_set_icon_dir(b.str().c_str());
                const Frame second = sheet();
                CHILD_CHECK(second.at(342, 25) == kRed);  // "bold" keeps the file of the first folder
                // "italic" missed in the first folder during the first sheet, and stays a miss.
                CHILD_CHECK(second.at(418, 25) != kRed);
                // A name never tried before is looked for in the new folder.
                write_red_png(b / "fresh.png");
                const Frame fresh = render(40, 40, [](kstv_canvas* c) { ui::draw_icon_file(c, "fresh", 0, 0, 40); });
                CHILD_CHECK(fresh.at(20, 20) == kRed);
                // NULL and "" switch files off; cached answers are not consulted then.
                kstv_ui_ribbon_set_icon_dir(nullptr);
                CHILD_CHECK(ui::icon_folder().empty());
                const Frame expected = vector_bold();
                CHILD_CHECK(same_square(sheet(), expected, kBoldX, kBoldY, kIconSide));
                kstv_ui_ribbon_set_icon_dir(b.str().c_str());
                kstv_ui_ribbon_set_icon_dir("");
                CHILD_CHECK(same_square(sheet(), expected, kBoldX, kBoldY, kIconSide));
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(RibbonIcons, NamedItemsUseTheirFileOrTheFallbackBar) {
    EXPECT_EXIT(
        {
            {  // the folders go before the child exits
                TempDir dir;
                write_red_png(dir / "custom.png");
                kstv_ui_ribbon_set_icon_dir(dir.str().c_str());
                auto draw_item = [](const ui::RibbonItem& item) {
                    return render(40, 40, [&](kstv_canvas* c) {
                        kstv_canvas_fill_rect(c, 0, 0, 40, 40, kSheetBackground);
                        ui::draw_item_icon(c, item, 5, 5, 30, 0xFFEAEAEA, 1.0f);
                    });
                };
                auto bar = render(40, 40, [](kstv_canvas* c) {
                    kstv_canvas_fill_rect(c, 0, 0, 40, 40, kSheetBackground);
                    ui::draw_vector_icon(c, 0, 5, 5, 30, 0xFFEAEAEA, 1.0f);
                });
                const Frame custom = draw_item(ui::RibbonItem(item().icon_name("custom")));
                CHILD_CHECK(custom.at(20, 20) == kRed);
                // A missing named file without an index: the bar, never an indexed drawing.
                const Frame missing = draw_item(ui::RibbonItem(item().icon_name("missing")));
                CHILD_CHECK(same_square(missing, bar, 0, 0, 40));
                CHILD_CHECK(missing.at(20, 20) == 0xFFEAEAEAu);  // the bar runs through the middle
                // A named file that is missing falls back to the item's index.
                const Frame indexed = draw_item(ui::RibbonItem(item().icon(29).icon_name("missing")));
                const Frame box = render(40, 40, [](kstv_canvas* c) {
                    kstv_canvas_fill_rect(c, 0, 0, 40, 40, kSheetBackground);
                    ui::draw_vector_icon(c, 29, 5, 5, 30, 0xFFEAEAEA, 1.0f);
                });
                CHILD_CHECK(same_square(indexed, box, 0, 0, 40));
                CHILD_CHECK(box.at(20, 20) == kSheetBackground);    // the outlined box is hollow
                CHILD_CHECK(box.at(20, static_cast<int32_t>(5 + 0.16f * 30)) != kSheetBackground);
                // An icon squeezed to nothing draws nothing and leaves the canvas usable.
                const Frame after = render(40, 40, [&](kstv_canvas* c) {
                    ui::draw_item_icon(c, ui::RibbonItem(item().icon_name("custom")), 5, 5, 0, 0xFFEAEAEA, 1.0f);
                    ui::draw_item_icon(c, ui::RibbonItem(item().icon_name("custom")), 5, 5, -4, 0xFFEAEAEA, 1.0f);
                    kstv_canvas_fill_rect(c, 0, 0, 40, 40, 0xFF00FF00u);
                });
                CHILD_CHECK(after.at(20, 20) == 0xFF00FF00u);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RibbonIconProbe, WritesTheDrawingsAsPng) {
    TempDir dir;
    struct Case {
        const char* what; const char* width; const char* scale; const char* variant; int32_t w, h; uint32_t background;
    } cases[] = {
        {"sheet", "760", "1", "-", 760, 540, kSheetBackground},
        {"qa", "1600", "1.5", "1", 1600, 540, ui::light_theme().window_background},
        {"qa", "600", "1", "-", 600, 540, ui::dark_theme().window_background},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string out = (dir / ("out" + std::to_string(n++) + ".png")).string();
        const std::string command = std::string(KSTV_RIBBON_PROBE) + " " + c.what + " " + out + " " + c.width +              " 540 " + c.scale + " " + c.variant;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        uint32_t* pixels = nullptr;
        int32_t w = 0, h = 0;
        ASSERT_EQ(kstv_ui_image_decode_file(out.c_str(), &pixels, &w, &h), KSTV_OK);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(pixels[static_cast<std::size_t>(h - 1) * w], c.background);
        kstv_ui_image_free(pixels);
    }
}

}  // namespace
