/*
 * Checks the text that kstv_ui_image_describe gives for an image file, in English and Spanish. The
 * tests write a picture or a plain file into the fixture's temporary directory, then pass its path
 * to the helper that asks for the length first and fetches the text second. The result is compared
 * whole where the wording is fixed, or searched for phrases where only a part matters. The last
 * tests leave the picture aside and look at how the extension is read, how long text is cut and
 * how the buffer size is reported.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "image_fixtures.hpp"
#include "kstv_ui.h"
#include "support/temp_dir.hpp"

namespace {

// Runs the two-call protocol: a null buffer yields the needed size, then a buffer of exactly that
// size receives the text. Both calls must succeed, even for files that cannot be decoded.
std::string describe(const std::string& path, int32_t language) {
    size_t length = 0;
    EXPECT_EQ(kstv_ui_image_describe(path.c_str(), language, nullptr, &length), KSTV_OK);
    // Filled with 'x' so that the terminator has to come from the call; a zeroed buffer would hide
    // a missing one.
    std::vector<char> out(length, 'x');
    // The capacity goes in as the room available and comes back as the size needed, so here it
    // must be unchanged.
    size_t capacity = out.size();
    EXPECT_EQ(kstv_ui_image_describe(path.c_str(), language, out.data(), &capacity), KSTV_OK);
    EXPECT_EQ(capacity, length);
    return std::string(out.data());
}

// Checks lead and continuation bytes only, which is enough to notice a character cut in two.
bool valid_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte such as 0xA9 matches no case and gives 0.
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// GoogleTest builds a new fixture object for each test, so file names can repeat between tests.
class ImageDescribe : public ::testing::Test {
protected:
    // Saves a width x height image of one straight-alpha BGRA colour.
    std::string uniform(const std::string& name, int32_t w, int32_t h, uint32_t colour) {
        std::vector<uint32_t> px(static_cast<std::size_t>(w) * h, colour);
        const std::string path = (dir / name).string();
        EXPECT_EQ(kstv_ui_image_save_png(path.c_str(), px.data(), w, h, 0), KSTV_OK);
        return path;
    }
    kstv::test::TempDir dir;
};

// 100 x 100 is 0.01 megapixels, which prints as 0.0 with one decimal.
constexpr const char* kGreyEnglish =
    "Attached image PNG, 100x100 px (square, 0.0 MP). Luminance medium, low contrast. Dominant colours: gray. "
    "Saturation low. Detail density low. Looks like a screenshot / document / UI or diagram (not a photo).";
constexpr const char* kGreySpanish =
    "Imagen adjunta PNG, 100x100 px (cuadrada, 0.0 MP). Luminancia media, bajo contraste. Colores dominantes: gris. "
    "Saturacion baja. Densidad de detalle baja. Parece una captura de pantalla / documento / interfaz o diagrama (no "
    "una fotografia).";

TEST_F(ImageDescribe, UniformGreySquare) {
    const std::string path = uniform("grey.png", 100, 100, 0xFF808080);
    EXPECT_EQ(describe(path, 0), kGreyEnglish);
    // Language codes other than 0 and 1, here 2 and -1, fall back to English.
    EXPECT_EQ(describe(path, 2), kGreyEnglish);
    EXPECT_EQ(describe(path, -1), kGreyEnglish);
    EXPECT_EQ(describe(path, 1), kGreySpanish);
}

TEST_F(ImageDescribe, DecimalPointUnderACommaLocale) {
    const std::string path = uniform("wide.png", 2000, 1000, 0xFF808080);  // 2.0 MP
    // Copied at once, because a later setlocale call may overwrite the string it returned.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 locale missing";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.0);
    // Both descriptions are made while the comma locale is active; the checks wait until it has
    // been restored.
    const std::string grey = describe(uniform("grey.png", 100, 100, 0xFF808080), 1);
    const std::string wide = describe(path, 0);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_STREQ(probe, "2,0");  // the locale really uses a comma
    EXPECT_EQ(grey, kGreySpanish);
    EXPECT_NE(wide.find("2000x1000 px (landscape, 2.0 MP)"), std::string::npos) << wide;
}

TEST_F(ImageDescribe, ColoursTransparencyAndKinds) {
    // The phrases are fragments that must occur somewhere in the text. The colour is 0xAARRGGBB,
    // so 0x00FFFFFF is fully transparent yet still counted as white.
    struct Case {
        const char* name;
        int32_t w, h;
        uint32_t colour;
        std::vector<const char*> phrases;
    } cases[] = {
        {"red.png", 50, 120, 0xFFD22D2D, {"(portrait, 0.0 MP)", "Dominant colours: red.", "Saturation high.", "a mixed graphic"}},
        {"clear.png", 64, 64, 0x00FFFFFF, {"Dominant colours: white.", "Has transparency.", "a logo / icon / simple illustration"}},
        {"white.png", 30, 30, 0xFFF5F5F5, {"Luminance very light, low contrast.", "Dominant colours: white."}},
    };
    for (const Case& c : cases) {
        const std::string text = describe(uniform(c.name, c.w, c.h, c.colour), 0);
        for (const char* phrase : c.phrases) EXPECT_NE(text.find(phrase), std::string::npos) << c.name << ": " << text;
    }
}

TEST_F(ImageDescribe, TwoColoursInOrderOfCount) {
    // Three quarters blue, one quarter black, in vertical stripes: every sample pair across a
    // stripe boundary is an edge.
    std::vector<uint32_t> px(80 * 80);
    // Columns 3, 7, 11 and so on are black: 20 of 80 columns, or 1600 of 6400 pixels. Blue must
    // therefore be named first.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) px[y * 80 + x] = x % 4 == 3 ? 0xFF0A0A0A : 0xFF2D5FD2;
    const std::string path = (dir / "stripes.png").string();
    ASSERT_EQ(kstv_ui_image_save_png(path.c_str(), px.data(), 80, 80, 0), KSTV_OK);
    const std::string text = describe(path, 0);
    EXPECT_NE(text.find("Dominant colours: blue, black."), std::string::npos) << text;
    EXPECT_NE(text.find("Detail density high."), std::string::npos) << text;
}

TEST_F(ImageDescribe, UndecodableFilesGiveOneSentence) {
    // Being undecodable is not an error for the caller: the call still returns KSTV_OK, with a
    // sentence built from the extension alone.
    const std::string notes = (dir / "notes.txt").string();
    kstv::test::write_bytes(notes, {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(describe(notes, 0),
              "Attached image TXT: contents could not be analysed (format not decodable on this machine).");
    EXPECT_EQ(describe(notes, 1),
              "Imagen adjunta TXT: no se pudo analizar el contenido (formato no decodificable en este equipo).");
}

TEST_F(ImageDescribe, Extensions) {
    // The directory has no dot in its name, so these paths test the file name alone.
    const std::string base = dir.str();
    ASSERT_EQ(base.find('.'), std::string::npos);
    // No such files are created, so just the path shapes the opening. The extension is what
    // follows the last dot of the whole path, which is why a dotted folder gives V2/FILE.
    struct Case {
        std::string path;
        const char* opening;
    } cases[] = {
        {base + "/photo.jpg", "Attached image JPEG:"},
        {base + "/photo.Png", "Attached image PNG:"},
        {base + "/noextension", "Attached image:"},
        {base + "/folder.v2/file", "Attached image V2/FILE:"},
        {base + "/trailing.", "Attached image:"},
    };
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    for (const Case& c : cases) EXPECT_EQ(describe(c.path, 0).rfind(c.opening, 0), 0u) << c.path;
}

TEST_F(ImageDescribe, LongNonAsciiExtensionIsCutOnACharacterBoundary) {
    std::string ext;
    // 400 bytes of extension, well past the 255 bytes the text may take.
    for (int i = 0; i < 200; ++i) ext += "\xC3\xA9";  // é, two bytes each
    const std::string text = describe(dir.str() + "/x." + ext, 0);
    EXPECT_TRUE(valid_utf8(text));
    EXPECT_LE(text.size(), 255u);
    // The lower bound catches a cut that drops much more than the one split character.
    EXPECT_GT(text.size(), 240u);
}

TEST_F(ImageDescribe, OutputBufferRules) {
    const std::string path = dir.str() + "/caf\xC3\xA9.\xC3\xA9";  // undecodable, extension "é"
    size_t length = 0;
    ASSERT_EQ(kstv_ui_image_describe(path.c_str(), 0, nullptr, &length), KSTV_OK);
    const std::string full = describe(path, 0);
    // The reported length counts the terminator.
    EXPECT_EQ(length, full.size() + 1);
    // "Attached image é": a capacity of 17 leaves room for 16 bytes, which would split the é.
    char out[32];
    std::memset(out, 'x', sizeof out);
    size_t capacity = 17;
    ASSERT_EQ(kstv_ui_image_describe(path.c_str(), 0, out, &capacity), KSTV_OK);
    // Even after a cut the full size is reported, so a caller can retry with enough room.
    EXPECT_EQ(capacity, full.size() + 1);
    EXPECT_STREQ(out, "Attached image ");
    // With no capacity not even a terminator fits, so the buffer must stay untouched while the
    // size is still reported.
    capacity = 0;
    out[0] = 'x';
    ASSERT_EQ(kstv_ui_image_describe(path.c_str(), 0, out, &capacity), KSTV_OK);
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(capacity, full.size() + 1);
    EXPECT_EQ(kstv_ui_image_describe(nullptr, 0, out, &capacity), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_describe(path.c_str(), 0, out, nullptr), KSTV_ERR_INVALID_ARG);
}

}  // namespace
