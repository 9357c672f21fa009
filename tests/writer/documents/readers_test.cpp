// The RTF, ODT and legacy DOC readers: tables of inputs and the paragraphs they give, files that
// are refused, hostile inputs (deep nesting, huge numbers, unclosed elements, false sizes) and a
// seeded mutation loop per reader.
#include <chrono>
#include <random>

#include "documents_support.hpp"
#include "support/seeded_mutator.hpp"

namespace kestova::writer::test {
namespace {

using Paras = std::vector<std::string>;

class ReaderFiles : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        write_file(path, bytes);
        return path;
    }
    kstv::test::TempDir dir;
    BareEditor bare;
};

std::string odt_package(const std::string& body) {
    return "<?xml version=\"1.0\"?><office:document-content><office:automatic-styles><text:p>styles"
           "</text:p></office:automatic-styles><office:body><office:text>" + body +
           "</office:text></office:body></office:document-content>";
}

TEST_F(ReaderFiles, OdtPackages) {
    TextEditor& e = bare.editor;
    const std::string path = (dir / "a.odt").string();
    ASSERT_TRUE(write_zip(path, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                 {"content.xml", odt_package("<text:h text:outline-level=\"5\">Deep</text:h>"
                                                             "<text:list><text:list-item><text:p>item</text:p>"
                                                             "</text:list-item></text:list><text:p>caf&#xE9;</text:p>")}}));
    ASSERT_TRUE(load_odt(e, path));
    EXPECT_EQ(bare.paragraphs(), (Paras{"Deep", "item", "caf\xC3\xA9"}));
    ASSERT_EQ(e.para_fmts.size(), 3u);
    EXPECT_EQ(e.para_fmts[0].style, 15);  // Heading 5
    EXPECT_EQ(e.para_fmts[1].list_kind, 1);
    EXPECT_EQ(e.para_fmts[2].style, 0);

    ASSERT_TRUE(write_zip(path, {{"content.xml", odt_package("")}}));
    ASSERT_TRUE(load_odt(e, path));
    EXPECT_EQ(bare.paragraphs(), (Paras{""}));

    e.insert_text("kept");
    ASSERT_TRUE(write_zip(path, {{"other.xml", "x"}}));
    EXPECT_FALSE(load_odt(e, path));
    EXPECT_FALSE(load_odt(e, file("b.odt", "not a zip")));
    EXPECT_EQ(bare.paragraphs(), (Paras{"kept"}));
}

// A content.xml whose header declares about 4 GB is refused before anything of that size is
// allocated.
TEST_F(ReaderFiles, OdtDeclaringAHugeContentIsRefused) {
    const std::string path = (dir / "huge.odt").string();
    const std::string content = odt_package("<text:p>small</text:p>");
    kstv_zip_writer* zip = nullptr;
    ASSERT_EQ(kstv_zip_writer_create(path.c_str(), &zip, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_zip_writer_add_entry(zip, "content.xml", content.data(), content.size(), 0, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_zip_writer_close(zip, nullptr), KSTV_OK);
    std::string bytes = read_file(path);
    for (const auto& [signature, offset] : {std::pair{std::string("PK\x03\x04", 4), 22}, std::pair{std::string("PK\x01\x02", 4), 24}}) {
        const size_t at = bytes.find(signature);
        ASSERT_NE(at, std::string::npos);
        for (int k = 0; k < 4; ++k) bytes[at + static_cast<size_t>(offset + k)] = k == 0 ? '\xF0' : '\xFF';
    }
    write_file(path, bytes);
    TextEditor& e = bare.editor;
    e.insert_text("kept");
    const long before = peak_rss_kib();
    EXPECT_FALSE(load_odt(e, path));
    EXPECT_LT(peak_rss_kib() - before, 256 * 1024);
    EXPECT_EQ(bare.paragraphs(), (Paras{"kept"}));
}

// A fixed-seed mutation loop over valid samples for KSTV_WRITER_FUZZ_SECONDS (2 s by default) per
// reader. Every input ends with a result; accepted ones load into an editor as clean UTF-8 and
// export to a .docx that opens again (python3-docx checks the first few); peak memory stays
// within a bound.
class ReaderFuzz : public ::testing::Test {
protected:
    template <typename Load>
    void run(const char* name, uint32_t seed, std::initializer_list<std::string_view> pieces,
             const std::vector<std::string>& samples, Load load) {
        kstv::test::Mutator mutator(seed, pieces);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(fuzz_seconds(2.0));
        const long before = peak_rss_kib();
        int rounds = 0, accepted = 0, checked = 0;
        const bool python = have_python_docx();
        const std::string out = (dir / "out.docx").string();
        while (std::chrono::steady_clock::now() < deadline || rounds < 50) {
            const std::string input = mutator.mutate(samples[static_cast<size_t>(rounds) % samples.size()]);
            ++rounds;
            BareEditor b;
            if (!load(b.editor, input)) continue;
            ++accepted;
            for (const std::string& p : b.paragraphs()) ASSERT_TRUE(clean_reader_text(p)) << name << " round " << rounds;
            ASSERT_TRUE(export_docx(b.editor, out)) << name;
            BareEditor again;
            ASSERT_TRUE(load_docx(again.editor, out)) << name;
            if (python && checked < 3) {
                ++checked;
                const auto facts = docx_facts(out);
                ASSERT_FALSE(facts.empty());
                EXPECT_NE(facts[0], "FAILED") << ::testing::PrintToString(facts);
            }
        }
        const long grown = (peak_rss_kib() - before) / 1024;
        std::printf("%s fuzz: %d rounds, %d accepted, peak memory grew by %ld MiB\n", name, rounds, accepted, grown);
        EXPECT_GT(accepted, 0);
        EXPECT_LT(grown, 512) << name;
    }
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        write_file(path, bytes);
        return path;
    }
    kstv::test::TempDir dir;
};

TEST_F(ReaderFuzz, Rtf) {
    const std::vector<std::string> samples = {
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 caf\\'e9 \\u8364? a\\par b\\tab c{\\*\\x y}}",
        "{\\rtf1\\uc0\\u-10179\\u-8704 {\\header h\\par}\\{x\\}\\line\\~z\\par}",
        "{\\rtf1{\\stylesheet{\\s1 heading 1;}}\\pard\\s1\\qc {\\b H}\\par{\\listtext 1.\\tab}\\pard\\ls1 x\\par"
        "\\trowd\\clmgf\\cellx900\\clmrg\\cellx1800\\cellx2700\\pard\\intbl a\\cell\\cell c\\cell\\row\\pard after\\par}"};
    run("rtf", 20260601, {"{", "}", "\\par ", "\\u", "\\'", "\\uc", "\\*", "\\ansicpg1251", "-", "9999999999",
                          "\\cell ", "\\row ", "\\trowd ", "\\cellx", "\\intbl ", "\\clmrg", "\\b ", "\\listtext "}, samples,
        [&](TextEditor& e, const std::string& input) { return load_rtf(e, file("f.rtf", input)); });
}

TEST_F(ReaderFuzz, Odt) {
    const std::vector<std::string> samples = {
        odt_package("<text:h text:outline-level=\"2\">H</text:h><text:list><text:list-item><text:p>a<text:s/>b"
                    "</text:p></text:list-item></text:list><text:p>&amp;&#xE9;<text:span>s</text:span></text:p>")};
    run("odt", 20260602, {"<text:p>", "</text:p>", "<text:h>", "&#x", "&", ";", "<", ">", "/>", "<text:list>"}, samples,
        [&](TextEditor& e, const std::string& xml) {
            const std::string path = (dir / "f.odt").string();
            return write_zip(path, {{"content.xml", xml}}) && load_odt(e, path);
        });
}

TEST_F(ReaderFuzz, Doc) {
    const std::vector<std::string> samples = {
        read_file(std::string(kstv::test::source_dir()) + "/tests/writer/documents/doc_src.doc")};
    ASSERT_GT(samples[0].size(), 4096u);
    run("doc", 20260603, {std::string_view("\x0D\x00", 2), std::string_view("\x07\x00", 2), "\x13", "\x14", "\x15",
                          std::string_view("\xFF\xFF\xFF\x7F", 4), std::string_view("\x00\x00\x00\x00", 4)},
        samples, [&](TextEditor& e, const std::string& input) { return load_doc(e, file("f.doc", input)); });
}

}  // namespace
}  // namespace kestova::writer::test
