// Fonts for the text tests: the Debian font files, faces owned by the test, shaping helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kstv_text.h"

namespace kstv::test {

// Files of fonts-dejavu-core, fonts-liberation and fonts-crosextra-caladea.
inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Its equal glyph widths let the wrap tests state line widths in cells.
inline const std::string kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
// FontFixture's configuration lets this font answer for Arial.
inline const std::string kLiberationSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
// The fuzz test reads these bytes and damages copies of them, so the installed file is never
// written.
inline const std::string kCaladea = "/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf";

struct FaceDeleter {
    void operator()(kstv_font_face* f) const { kstv_font_face_release(f); }
};
using FacePtr = std::unique_ptr<kstv_font_face, FaceDeleter>;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
// the caller goes on with an empty pointer.
inline FacePtr load(const std::string& path) {
    kstv_font_face* face = nullptr;
    kstv_error err{};
    EXPECT_EQ(kstv_font_load_file(path.c_str(), 0, &face, &err), KSTV_OK) << path << ": " << err.message;
    return FacePtr(face);
}

struct RunDeleter {
    void operator()(kstv_shaped_run* r) const { kstv_shaped_run_release(r); }
};
using RunPtr = std::unique_ptr<kstv_shaped_run, RunDeleter>;

// Passes the exact byte count instead of -1, so text after an embedded zero is shaped too.
inline RunPtr shape(kstv_font_face* face, const std::string& text, float size_pt = 12) {
    kstv_shaped_run* run = nullptr;
    kstv_error err{};
    EXPECT_EQ(kstv_text_shape(face, size_pt, text.data(), static_cast<int32_t>(text.size()), &run, &err), KSTV_OK)
        << err.message;
    return RunPtr(run);
}

// An unknown or null run has a count of 0 and gives an empty vector.
inline std::vector<kstv_glyph> glyphs(kstv_shaped_run* run) {
    std::vector<kstv_glyph> out(static_cast<std::size_t>(kstv_shaped_run_glyph_count(run)));
    if (!out.empty()) kstv_shaped_run_get_glyphs(run, out.data(), static_cast<int32_t>(out.size()));
    return out;
}

// Breaks beyond the capacity are dropped without notice, so long texts need a larger one:
// "abcdefgh" at 1.5 cells with capacity 3 gives only 1, 2, 3.
inline std::vector<int32_t> wrap(kstv_font_face* face, const std::string& text, float max_width,
                                 int32_t capacity = 64, float size_pt = 12) {
    std::vector<int32_t> breaks(static_cast<std::size_t>(capacity), -7);
    const int32_t n = kstv_text_wrap(face, size_pt, text.data(), static_cast<int32_t>(text.size()), max_width,
                                     breaks.data(), capacity);
    // Cuts off the unused -7 filler, so two breaks in a capacity of 64 give a vector of two.
    breaks.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
    return breaks;
}

}  // namespace kstv::test
