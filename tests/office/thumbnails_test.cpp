// The template thumbnails drawn off-screen: each kind its own picture, unknown kinds the blank
// one, thin bars that never vanish at small scales, and the gallery's colour per column.
#include <functional>
#include <map>
#include <set>

#include "home_screen.hpp"
#include "office_support.hpp"
#include "views.hpp"

namespace kestova::shell::test {
namespace {

constexpr uint32_t kPaper = 0xfff7f8fa, kLineGrey = 0xffc4c8d0, kAccent = 0xff2b579a;

struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

struct Job {
    int32_t kind;
    float tw, th, s;
};
void draw_job(kstv_canvas* c, int32_t, int32_t, int32_t, int32_t, float, void* user) {
    const Job& job = *static_cast<Job*>(user);
    kstv_canvas_fill_rect(c, 0, 0, job.tw, job.th, kPaper);
    draw_template_thumbnail(c, job.kind, 0, 0, job.tw, job.th, kAccent, job.s);
}

class ThumbnailTest : public ::testing::Test {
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
    static Picture draw(int32_t kind, float w, float s) {
        Job job{kind, w, w * 4 / 3, s};
        Picture p;
        p.w = static_cast<int>(w);
        p.h = static_cast<int>(job.th);
        p.px.resize(static_cast<size_t>(p.w) * p.h);
        EXPECT_EQ(kstv_ui_render_to_pixels(draw_job, p.w, p.h, 1.0f, &job, p.px.data()), KSTV_OK);
        return p;
    }
};

TEST_F(ThumbnailTest, EveryKindIsItsOwnPictureAndUnknownKindsAreBlank) {
    std::map<std::vector<uint32_t>, int32_t> seen;
    for (int32_t kind = 0; kind < 18; ++kind) {
        const Picture p = draw(kind, 200, 1);
        const auto [it, fresh] = seen.emplace(p.px, kind);
        EXPECT_TRUE(fresh) << "kind " << kind << " draws like kind " << it->second;
        std::set<uint32_t> colours(p.px.begin(), p.px.end());
        EXPECT_GE(colours.size(), kind == 0 ? 2u : 3u) << kind;
        // The accent itself is on every drawing but the blank page and the gallery (tints only).
        EXPECT_EQ(colours.count(kAccent), kind == 0 || kind == 17 ? 0u : 1u) << kind;
    }
    const Picture blank = draw(0, 200, 1);
    for (int32_t kind : {18, -1, 1000}) EXPECT_EQ(draw(kind, 200, 1).px, blank.px) << kind;
}

TEST_F(ThumbnailTest, ThinBarsStayVisibleAtHalfScale) {
    // The card's width at scale 1 is 70.52 px; at s = 0.5 the bars would be under a pixel high.
    const Picture letter = draw(1, 70.52f, 0.5f);
    const int cx = letter.w / 2;
    int runs = 0;
    for (int y = 1; y < letter.h; ++y)
        if (letter.at(cx, y) == kLineGrey && letter.at(cx, y - 1) != kLineGrey) ++runs;
    EXPECT_EQ(runs, 7);  // the letter's seven body lines

    const Picture blank = draw(0, 70.52f, 0.5f);
    const uint32_t plus = blank.at(blank.w / 2, blank.h / 2);
    EXPECT_NE(plus, kPaper);
    int thick = 0;
    for (int y = 0; y < blank.h; ++y) thick += blank.at(blank.w / 2 + 8, y) == plus;
    EXPECT_GE(thick, 2);  // the plus sign's arms stay two pixels thick
}

TEST_F(ThumbnailTest, GalleryKeepsOneColourPerColumn) {
    const float w = 210;
    const Picture p = draw(17, w, 1);
    const float h = w * 4 / 3, m = 0.085f * w, iw = w - 2 * m, g = 0.035f * w;
    const float cw = (iw - 2 * g) / 3, ch = (0.8f * h - 2 * g) / 3;
    std::set<uint32_t> columns;
    for (int c = 0; c < 3; ++c) {
        const int x = static_cast<int>(m + c * (cw + g) + 3);
        const uint32_t top = p.at(x, static_cast<int>(0.1f * h + 3));
        for (int r = 1; r < 3; ++r) EXPECT_EQ(p.at(x, static_cast<int>(0.1f * h + r * (ch + g) + 3)), top) << c;
        columns.insert(top);
    }
    EXPECT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns.count(kPaper), 0u);
}

}  // namespace
}  // namespace kestova::shell::test
