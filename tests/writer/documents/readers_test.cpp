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

Paras texts(const std::vector<ImportParagraph>& paragraphs) {
    Paras out;
    for (const ImportParagraph& p : paragraphs) out.push_back(p.text);
    return out;
}

TEST(RtfReader, Cases) {
    const struct {
        std::string rtf;
        Paras want;
    } cases[] = {
        {"{\\rtf1 Hello}", {"Hello"}},
        {"{\\rtf1 a\\par b\\par }", {"a", "b"}},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Hi\\par}", {"Hi"}},
        {"{\\rtf1 caf\\'e9}", {"caf\xC3\xA9"}},
        {"{\\rtf1 \\u8364?}", {"\xE2\x82\xAC"}},
        {"{\\rtf1\\uc0\\u8364 x}", {"\xE2\x82\xAC" "x"}},
        {"{\\rtf1 {\\*\\generator w}t}", {"t"}},
        {"{\\rtf1 a\\line b\\tab c}", {"a b\tc"}},
        {"{\\rtf1 \\{x\\}}", {"{x}"}},
        {"{\\rtf1{\\header h\\par}b}", {"b"}},
        {"{\\rtf1{\\stylesheet{\\*\\cs1 x;}{\\s2 y;}}z}", {"z"}},
        {"{\\rtf1 x\\'4", {"x'4"}},
        {"plain \\rtf1 text", {"plain text"}},
        {"}}}{\\rtf1 under}}}}", {"under"}},
        // The code page of the file decodes escapes and raw bytes alike.
        {"{\\rtf1\\ansi\\ansicpg1252 \\'80}", {"\xE2\x82\xAC"}},
        {"{\\rtf1\\ansi \\'93q\\'94}", {"\xE2\x80\x9Cq\xE2\x80\x9D"}},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'c0\xC1}", {"\xD0\x90\xD0\x91"}},
        {"{\\rtf1 caf\xE9}", {"caf\xC3\xA9"}},
        // Surrogate pairs are joined; lone halves and values beyond Unicode are U+FFFD.
        {"{\\rtf1 \\u-10179?\\u-8704?}", {"\xF0\x9F\x98\x80"}},
        {"{\\rtf1 \\u-10179?x}", {"\xEF\xBF\xBDx"}},
        {"{\\rtf1 \\u-8704?}", {"\xEF\xBF\xBD"}},
        {"{\\rtf1 \\u99999999999?}", {"\xEF\xBF\xBD"}},
        {"{\\rtf1 \\u-99999999999999999999?}", {""}},
        // C0 controls are dropped, tab kept.
        {"{\\rtf1 a\\'01b\\'00c\\'09d\x02}", {"abc\td"}},
        {"{\\rtf1 \\uc99999999999999 \\u65 abc}", {"A"}},
    };
    for (const auto& c : cases) {
        const auto paragraphs = parse_rtf(c.rtf);
        EXPECT_EQ(texts(paragraphs), c.want) << c.rtf;
        for (const ImportParagraph& p : paragraphs) {
            EXPECT_TRUE(clean_utf8(p.text)) << c.rtf;
            EXPECT_EQ(p.style, 0);
            EXPECT_EQ(p.list_kind, 0);
        }
    }
    EXPECT_TRUE(looks_like_rtf("{\\rtf"));
    EXPECT_FALSE(looks_like_rtf("{\\rt"));
    EXPECT_FALSE(looks_like_rtf("hello world"));
}

TEST(RtfReader, HostileInputs) {
    // 100,000 nested groups, then text.
    std::string deep(100000, '{');
    deep = "{\\rtf1 " + deep + "deep" + std::string(100000, '}');
    EXPECT_EQ(texts(parse_rtf(deep)), (Paras{"deep"}));
    // A million breaks: the paragraphs stop at the cap, the rest of the text is kept.
    std::string breaks = "{\\rtf1 ";
    for (int i = 0; i < 1000000; ++i) breaks += "\\par ";
    breaks += "end}";
    const auto many = parse_rtf(breaks);
    EXPECT_EQ(many.size(), kMaxImportParagraphs);
    EXPECT_EQ(many.back().text.substr(many.back().text.size() - 3), "end");
    // A control word of a megabyte of letters and a parameter of a megabyte of digits.
    const std::string word = "{\\rtf1 \\" + std::string(1 << 20, 'x') + std::string(1 << 20, '7') + " after}";
    EXPECT_EQ(texts(parse_rtf(word)), (Paras{"after"}));
    EXPECT_EQ(texts(parse_rtf(std::string("{\\rtf1 \\"))), (Paras{""}));
}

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

TEST_F(ReaderFiles, RtfFilesAreReadWholeOrNotAtAll) {
    TextEditor& e = bare.editor;
    e.insert_text("kept");
    EXPECT_FALSE(load_rtf(e, file("short.rtf", "{\\rt")));
    EXPECT_FALSE(load_rtf(e, file("empty.rtf", "")));
    EXPECT_FALSE(load_rtf(e, (dir / "missing.rtf").string()));
    EXPECT_EQ(bare.paragraphs(), (Paras{"kept"}));
    ASSERT_TRUE(load_rtf(e, file("ok.rtf", "{\\rtf1 one\\par two}")));
    EXPECT_EQ(bare.paragraphs(), (Paras{"one", "two"}));
    EXPECT_EQ(kstv_text_document_is_dirty(e.doc), 0);
}

TEST(OdtReader, Cases) {
    const struct {
        std::string xml;
        std::vector<ImportParagraph> want;
    } cases[] = {
        {"<text:p>Hello <text:span text:style-name=\"T1\">world</text:span></text:p>", {{"Hello world", 0, 0}}},
        {"<text:p>a<text:s/>b</text:p><text:p>a<text:s text:c=\"3\"/>b</text:p>", {{"a b", 0, 0}, {"a b", 0, 0}}},
        {"<text:p>a<text:tab/>b<text:line-break/>c</text:p>", {{"a\tb c", 0, 0}}},
        {"<text:h text:outline-level=\"2\">Two</text:h><text:h text:outline-level=\"5\">Five</text:h><text:h>One</text:h>",
         {{"Two", 2, 0}, {"Five", 3, 0}, {"One", 1, 0}}},
        {"<text:list><text:list-item><text:p>x</text:p></text:list-item><text:list-item><text:p>y</text:p>"
         "</text:list-item></text:list><text:p>after</text:p>",
         {{"x", 0, 1}, {"y", 0, 1}, {"after", 0, 0}}},
        {"<text:p/><text:p>z</text:p>", {{"z", 0, 0}}},
        {"<text:p>&amp; &lt;&gt; &#233;&#xE9; &nbsp; AT&T</text:p>", {{"& <> \xC3\xA9\xC3\xA9 &nbsp; AT&T", 0, 0}}},
        // Surrogates, values beyond Unicode and C0 controls give nothing; the rest loads.
        {"<text:p>a&#xD800;b&#x110000;c&#1;d&#0;e&#9;f&#99999999999999;g</text:p>", {{"abcde\tfg", 0, 0}}},
        {"<table:table-cell><text:p>cell</text:p></table:table-cell><text:p>next</text:p>",
         {{"cell", 0, 0}, {"next", 0, 0}}},
        {"<text:p>line\nend \xFF ok</text:p>", {{"line end \xEF\xBF\xBD ok", 0, 0}}},
        // DEL is dropped; a lead byte above 0xF4 is never the start of a character.
        {"<text:p>a\x7F" "b\xFF\xBF\xBF" "c</text:p>", {{"ab\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "c", 0, 0}}},
        {"<text:p>unclosed", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_odt_content(c.xml), c.want) << c.xml;
    }
}

// Unclosed paragraphs and ampersands without a semicolon cost one pass, not one per tag.
TEST(OdtReader, StaysLinearOnUnclosedElements) {
    std::string xml;
    for (int i = 0; i < 300000; ++i) xml += "<text:p>x";
    EXPECT_TRUE(parse_odt_content(xml).empty());
    std::string amps = "<text:p>";
    for (int i = 0; i < 1000000; ++i) amps += "&a";
    amps += "</text:p>";
    const auto one = parse_odt_content(amps);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text.size(), 2000000u);
}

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
    EXPECT_EQ(e.para_fmts[0].style, 3);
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
            for (const std::string& p : b.paragraphs()) ASSERT_TRUE(clean_utf8(p)) << name << " round " << rounds;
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
        "{\\rtf1\\uc0\\u-10179\\u-8704 {\\header h\\par}\\{x\\}\\line\\~z\\par}"};
    run("rtf", 20260601, {"{", "}", "\\par ", "\\u", "\\'", "\\uc", "\\*", "\\ansicpg1251", "-", "9999999999"}, samples,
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
