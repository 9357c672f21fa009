/*
 * Exercises loading a face from a file and, for null arguments, by family: what is returned, what
 * the error record holds and what happens to the out pointer. Success must leave the record alone,
 * and failure must leave the out pointer alone. The bad files are made in a temporary folder, and
 * the message prefix shows whether a file was refused on opening or by FreeType.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "support/temp_dir.hpp"
#include "text_fixture.hpp"

using namespace kstv::test;

TEST(FontLoad, LoadsAFileAndReleasesIt) {
    kstv_font_face* face = nullptr;
    kstv_error err{};
    err.code = 77;  // success leaves the record as it was
    ASSERT_EQ(kstv_font_load_file(kDejaVuSans.c_str(), 0, &face, &err), KSTV_OK);
    EXPECT_NE(face, nullptr);
    EXPECT_EQ(err.code, 77);
    kstv_font_face_release(face);
    // Null must be accepted here: probe_family also releases its face after a failed load, when
    // the pointer is still null.
    kstv_font_face_release(nullptr);
    // Compares the number built into the library with the one in the header this test was compiled
    // against.
    EXPECT_EQ(kstv_text_abi_version(), KSTV_TEXT_ABI_VERSION);
}

// The error record is optional, so the second call passes null for it as well as for the out
// pointer and still expects the plain error code.
TEST(FontLoad, NullArguments) {
    kstv_font_face* face = nullptr;
    kstv_error err{};
    EXPECT_EQ(kstv_font_load_file(nullptr, 0, &face, &err), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(err.message, "null arg");
    EXPECT_EQ(kstv_font_load_file(kDejaVuSans.c_str(), 0, nullptr, nullptr), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_font_load_family(nullptr, 0, 0, &face, &err), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_font_load_family("DejaVu Sans", 0, 0, nullptr, &err), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(face, nullptr);
}

TEST(FontLoad, BadFilesFailAtOnceWithoutTouchingOut) {
    TempDir dir;
    const std::string fifo = (dir / "pipe.ttf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer: a blocking open would hang
    const std::string empty = (dir / "empty.ttf").string();
    std::ofstream(empty).close();
    const std::string text = (dir / "text.ttf").string();
    std::ofstream(text) << "not a font at all, just some text that is long enough to be read";
    std::filesystem::create_directory(dir / "folder.ttf");
    const std::string huge = (dir / "huge.ttf").string();  // sparse: no disk space is used
    std::ofstream(huge).close();
    // One byte over the limit. The braces widen the constant before the addition, so the sum is
    // made in uintmax_t.
    std::filesystem::resize_file(huge, std::uintmax_t{KSTV_TEXT_MAX_FONT_BYTES} + 1);

    const struct {
        std::string path;
        int32_t index;
        const char* message_start;
    } cases[] = {
        {fifo, 0, "cannot open "},
        {(dir / "folder.ttf").string(), 0, "cannot open "},
        {"/dev/zero", 0, "cannot open "},  // a device that would never end
        {(dir / "missing.ttf").string(), 0, "cannot open "},
        {huge, 0, "cannot open "},  // refused before anything is allocated
        {empty, 0, "FT_New_Memory_Face error "},
        {text, 0, "FT_New_Memory_Face error "},
        {kDejaVuSans, 5, "FT_New_Memory_Face error "},  // the file has one face
        {kDejaVuSans, -1, "bad face index -1"},  // FreeType would only count the faces
    };
    for (const auto& c : cases) {
        // A marker that is never dereferenced. Starting from null would not reveal a failed load
        // that writes null to the out pointer.
        kstv_font_face* sentinel = reinterpret_cast<kstv_font_face*>(0x1234);
        kstv_font_face* face = sentinel;
        kstv_error err{};
        EXPECT_EQ(kstv_font_load_file(c.path.c_str(), c.index, &face, &err), KSTV_ERR_NOT_FOUND) << c.path;
        EXPECT_EQ(err.code, KSTV_ERR_NOT_FOUND);
        // Only the prefix is compared, because what follows it depends on the path or on
        // FreeType's error.
        EXPECT_EQ(std::strncmp(err.message, c.message_start, std::strlen(c.message_start)), 0)
            << c.path << ": " << err.message;
        EXPECT_EQ(face, sentinel) << c.path;
    }
}

TEST(FontLoad, LongPathMessageIsCutAndTerminated) {
    // 13 + 400 + 4 = 417 characters, more than the message can hold, so it must stop at 255 plus
    // the terminator.
    const std::string path = "/nonexistent/" + std::string(400, 'p') + ".ttf";
    kstv_font_face* face = nullptr;
    kstv_error err{};
    EXPECT_EQ(kstv_font_load_file(path.c_str(), 0, &face, &err), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(std::strlen(err.message), 255u);
}
