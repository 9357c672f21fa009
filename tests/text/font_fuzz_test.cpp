#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "text_fixture.hpp"

using namespace kstv::test;

// Damaged font files go through loading, shaping and wrapping: each either fails with code 5 or
// gives a face that shapes without harm.
TEST(FontFuzz, DamagedFontBytes) {
    std::ifstream in(kCaladea, std::ios::binary);
    const std::vector<char> original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(original.size(), 1000u);
    TempDir dir;
    const std::string path = (dir / "damaged.ttf").string();
    std::mt19937 rng(4242);
    int loaded = 0;
    for (int round = 0; round < 150; ++round) {
        std::vector<char> bytes = original;
        switch (round % 3) {
            case 0:  // flip bytes, most of them in the table directory and headers
                for (int i = 0; i < 1 + round % 17; ++i) {
                    const std::size_t at = rng() % (i % 2 == 0 ? std::min<std::size_t>(bytes.size(), 512) : bytes.size());
                    bytes[at] = static_cast<char>(rng());
                }
                break;
            case 1:  // cut short
                bytes.resize(rng() % bytes.size());
                break;
            default:  // overwrite a stretch with one value
                {
                    const std::size_t at = rng() % bytes.size();
                    const std::size_t len = std::min<std::size_t>(bytes.size() - at, rng() % 4096);
                    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), len, static_cast<char>(rng()));
                }
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        kstv_font_face* face = nullptr;
        kstv_error err{};
        const kstv_result code = kstv_font_load_file(path.c_str(), 0, &face, &err);
        if (code != KSTV_OK) {
            EXPECT_EQ(code, KSTV_ERR_NOT_FOUND) << round;
            continue;
        }
        ++loaded;
        kstv_shaped_run* run = nullptr;
        if (kstv_text_shape(face, 12, "Waffle fiancée ﬁ 123", -1, &run, nullptr) == KSTV_OK) {
            std::vector<kstv_glyph> g(static_cast<std::size_t>(kstv_shaped_run_glyph_count(run)));
            if (!g.empty()) kstv_shaped_run_get_glyphs(run, g.data(), static_cast<int32_t>(g.size()));
            kstv_shaped_run_release(run);
        }
        int32_t breaks[8];
        kstv_text_wrap(face, 30, "Waffle fiancée ﬁ 123", -1, 20, breaks, 8);
        kstv_font_face_release(face);
    }
    EXPECT_GT(loaded, 0);  // some damage is survivable, so shaping is exercised too
}
