#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cairo_document.hpp"
#include "pdf_test_support.hpp"

namespace {

// Cairo keeps caches for the life of the process; release them at exit so the leak checker sees
// only what the code under test leaves behind. fontconfig is not shut down: the writer's own
// configuration is still alive here, and fontconfig's allocations are named in tests/lsan.supp.
class ReleaseFontCaches : public ::testing::Environment {
public:
    void TearDown() override { cairo_debug_reset_static_data(); }
};
const auto* const kReleaseFontCaches = ::testing::AddGlobalTestEnvironment(new ReleaseFontCaches);

TEST(PdfExtractCairo, WordsAccentsEuroAndNonLatinTextInOrder) {
    kstv::test::TempDir dir;
    const std::vector<std::vector<std::string>> pages = {
        {"Quarterly report", "Revenue grew by 12 percent"},
        {"Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e", "Price \xE2\x82\xAC" "4,50 per cup"},
        {"\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
         "\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x94 done"},
    };
    const auto path = dir / "cairo.pdf";
    ASSERT_TRUE(kstv::test::write_cairo_pdf(path.string(), pages));
    // The fixture is what the test means it to be: compressed, with Cairo's font names.
    const std::string raw = kstv::test::read_file(path);
    ASSERT_NE(raw.find("/FlateDecode"), std::string::npos);
    ASSERT_NE(raw.find("/f-0-0"), std::string::npos);
    ASSERT_NE(raw.find("/ToUnicode"), std::string::npos);

    const kstv::test::Extracted e = kstv::test::extract_path(path.string());
    ASSERT_EQ(e.rc, 1);
    std::string expected;
    for (const auto& lines : pages)
        for (const std::string& line : lines) expected += line + "\n";
    expected.pop_back();
    EXPECT_EQ(e.text, expected);
}

}  // namespace
