/*
 * Checks which font a family name resolves to by measuring how wide one sample text comes out,
 * since the faces themselves are not compared. Each test builds a folder of fonts, runs the lookup
 * through probe_family in a child process, and checks the result code together with the advance,
 * log or message sent back. Expected advances come from loading font files by path in the test
 * process. The fixture stays in scope until the last probe because the child reads its
 * configuration and fonts.
 */
#include <gtest/gtest.h>

#include <string>

#include "family_probe.hpp"
#include "text_fixture.hpp"

using namespace kstv::test;

namespace {

// A failed load is reported by load itself; the null face then makes probe_advance return -2.
float advance_of_file(const std::string& path) {
    FacePtr face = load(path);
    return probe_advance(face.get());
}

}  // namespace

TEST(FamilyLookup, FindsTheFamilyOrFallsBackToArial) {
    FontFixture fixture({kDejaVuSans, kLiberationSans});
    const float dejavu = advance_of_file(kDejaVuSans), liberation = advance_of_file(kLiberationSans);
    // The advance is all that tells the two faces apart, so equal widths would let the wrong font
    // pass.
    ASSERT_NE(dejavu, liberation);
    const struct {
        std::string family;
        float advance;
        bool warns;
    } cases[] = {
        {"DejaVu Sans", dejavu, false},
        {"dejavu SANS", dejavu, false},  // the family name is compared ignoring case
        {"Liberation Sans", liberation, false},
        {"Arial", liberation, true},     // Liberation Sans stands in, but Arial itself is missing
        {"No Such Family", liberation, true},
        {"", liberation, true},
        {kDejaVuSans, liberation, true},  // a path is only ever a name
        {"DejaVu", liberation, true},     // no prefix match
    };
    for (const auto& c : cases) {
        const ProbeResult r = probe_family(fixture.config(), c.family);
        // finished stays false if the child dies or times out, and the other fields are then only
        // defaults.
        ASSERT_TRUE(r.finished) << c.family;
        EXPECT_EQ(r.code, KSTV_OK) << c.family << ": " << r.message;
        EXPECT_EQ(r.advance, c.advance) << c.family;
        // The whole log is compared, so a row without a warning also fails on any stray line.
        const std::string expected_log =
            c.warns ? "kstv_text: family '" + c.family + "' not found, using Arial\n" : std::string();
        EXPECT_EQ(std::string(r.log), expected_log) << c.family;
    }
}

TEST(FamilyLookup, ReservedArgumentsChangeNothing) {
    FontFixture fixture({kDejaVuSans, kLiberationSans});
    const ProbeResult plain = probe_family(fixture.config(), "DejaVu Sans");
    const ProbeResult reserved = probe_family(fixture.config(), "DejaVu Sans", 77, 1);
    ASSERT_TRUE(plain.finished && reserved.finished);
    EXPECT_EQ(reserved.code, plain.code);
    EXPECT_EQ(reserved.advance, plain.advance);
}

TEST(FamilyLookup, WithoutArialAnyScalableFontAnswers) {
    FontFixture fixture({kDejaVuSans});
    const ProbeResult r = probe_family(fixture.config(), "No Such Family");
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, KSTV_OK) << r.message;
    // The fixture holds a copy of this file, so the original gives the same advance.
    EXPECT_EQ(r.advance, advance_of_file(kDejaVuSans));
    EXPECT_EQ(std::string(r.log),
              "kstv_text: family 'No Such Family' not found, using " + fixture.font("DejaVuSans.ttf") + "\n");
}

TEST(FamilyLookup, NoFontsAtAll) {
    FontFixture fixture({});
    for (const std::string family : {"DejaVu Sans", "Nope"}) {
        const ProbeResult r = probe_family(fixture.config(), family);
        ASSERT_TRUE(r.finished) << family;
        EXPECT_EQ(r.code, KSTV_ERR_NOT_FOUND) << family;
        EXPECT_EQ(std::string(r.message), "font family '" + family + "' not found and no fallback available");
        // No fallback was chosen, so there is no warning to log.
        EXPECT_STREQ(r.log, "");
    }
}
