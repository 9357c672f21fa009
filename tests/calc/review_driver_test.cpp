// calc-driver scripts of the review commands against the real main window: tracer arrows and note
// markers in a painted frame, and tracked typing shown in the change log.
#include <fstream>
#include <nlohmann/json.hpp>

#include "driver_support.hpp"

namespace kestova::calc::test {
namespace {

using nlohmann::json;

// Runs each script through the driver with the English interface, so that status texts can be
// compared literally. Files the scripts write go to a temporary folder that belongs to the single
// test.
class ReviewDriver : public ::testing::Test {
protected:
    DriverAnswers run(const std::string& script) { return run_driver(dir, script, "--lang en"); }
    kstv::test::TempDir dir;
};

// The frame's pixels of exactly that colour.
int64_t count_colour(const std::string& png, uint32_t colour) {
    uint32_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    // The -1 for an unreadable picture fails both kinds of check used below, equal to 0 and
    // greater than 0.
    if (kstv_ui_image_decode_file(png.c_str(), &pixels, &w, &h) != KSTV_OK) return -1;
    int64_t n = 0;
    // The product is formed in 64 bits. Only exact matches count, so pixels blended with their
    // background at an edge are left out.
    for (int64_t i = 0; i < static_cast<int64_t>(w) * h; ++i) n += pixels[i] == colour ? 1 : 0;
    kstv_ui_image_free(pixels);
    return n;
}

TEST_F(ReviewDriver, ArrowsAndNoteMarkersArePainted) {
    const std::string before = (dir / "before.png").string();
    const std::string after = (dir / "after.png").string();
    // The first frame is painted before any arrow or note exists and serves as the baseline. The
    // answer line precedes the command that opens the note prompt, so the text is ready when the
    // prompt asks.
    const DriverAnswers r = run(
        "set A1 1\nset B2 2\nset E5 =SUM(A1:B3)+C1\npaint 900 600 1 --png " + before +
        "\nselect E5\ncmd audit.precedents\nselect C8\nanswer a note\ncmd ins.comment\n"
        "paint 900 600 1 --png " + after + "\ndump status\n");
    ASSERT_EQ(r.exit_code, 0);
    // The two paints and the status dump each answer with one line, which puts the status at index
    // 2.
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[2]["status"]["text"], "Precedents: A1:B3, C1");
    const uint32_t kArrowBlue = 0xFF1F6FC4u, kNotePurple = 0xFF8E44ADu;
    EXPECT_EQ(count_colour(before, kArrowBlue), 0);
    EXPECT_EQ(count_colour(before, kNotePurple), 0);
    EXPECT_GT(count_colour(after, kArrowBlue), 100) << "seven arrows into E5";
    EXPECT_GT(count_colour(after, kNotePurple), 0) << "the note's corner mark";
}

TEST_F(ReviewDriver, TrackedTypingKeepsOneEntryPerCell) {
    const DriverAnswers r = run(
        "track on\nselect A1\nchar x\nkey Return\nselect A1\nchar y\nkey Return\ndump edit\n"
        "select A1\nchar z\nkey Escape\ndump edit\n");
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.lines.size(), 2u);
    const json& changes = r.lines[0]["edit"]["changes"];
    // Typing x and then y gives a single entry that keeps the content from before the first edit,
    // empty, and takes the latest text. Its number stays 1.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["cell"], "A1");
    EXPECT_EQ(changes[0]["before"], "");
    EXPECT_EQ(changes[0]["after"], "y") << "letter case stays as typed";
    EXPECT_EQ(changes[0]["sheet"], 0);
    EXPECT_EQ(changes[0]["seq"], 1);
    EXPECT_EQ(r.lines[1]["edit"]["changes"].size(), 1u) << "an edit left with Escape is not logged";
}

}  // namespace
}  // namespace kestova::calc::test
