// What the loaders make of the bytes they are given: byte-order marks, quotes that never close and
// malformed UTF-8, the last checked against python's decode("utf-8", "replace").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kstv_platform/utf8.hpp"
#include "query_fixture.hpp"
#include "source_text.hpp"
#include "support/temp_dir.hpp"

namespace kestova::query::testing {
namespace {

const std::string kBom = "\xEF\xBB\xBF";
const std::string kReplacement = "\xEF\xBF\xBD";

std::string hex(const std::string& bytes) {
    std::string out;
    char buf[3];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

std::string unhex(const std::string& text) {
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

// python's decode(errors="replace") of each text, encoded as UTF-8 again; empty when python3 is
// missing.
std::vector<std::string> python_repaired(const std::vector<std::string>& texts) {
    kstv::test::TempDir dir;
    const std::string in = dir.str() + "/in.txt", out = dir.str() + "/out.txt";
    {
        std::ofstream f(in);
        for (const std::string& t : texts) f << hex(t) << "\n";
    }
    const std::string command =
        "/usr/bin/python3 -c 'import sys\nfor line in open(sys.argv[1]):\n"
        "    print(bytes.fromhex(line.strip()).decode(\"utf-8\", \"replace\").encode(\"utf-8\").hex())' '" +
        in + "' >'" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    std::vector<std::string> repaired;
    std::ifstream f(out);
    for (std::string line; std::getline(f, line);) repaired.push_back(unhex(line));
    return repaired;
}

// Texts on which python and the strict decoder agree: every byte of a malformed sequence is one
// U+FFFD, overlong forms, encoded surrogates and values past U+10FFFF included.
TEST(LoadedText, MalformedUtf8IsRepairedAsPythonDoes) {
    const std::vector<std::string> texts = {
        "caf\xE9",              // a Latin-1 byte
        "\xFF\xFE",             // never UTF-8
        "\xED\xA0\x80",         // an encoded surrogate (U+D800)
        "\xC0\xAF",             // an overlong "/"
        "\xE0\x80\x80",         // an overlong NUL in three bytes
        "\xF4\x90\x80\x80",     // U+110000
        "a\x80z",               // a stray continuation byte
        "M\xC3\xBCller",        // well-formed: unchanged
        "\xF0\x9F\x98\x80 ok",  // a four-byte character
        "\xEF\xBF\xBD",         // a real U+FFFD stays one
    };
    const std::vector<std::string> expected = python_repaired(texts);
    if (expected.empty()) GTEST_SKIP() << "/usr/bin/python3 is not there";
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        SCOPED_TRACE(hex(text));
        EXPECT_EQ(repair_utf8(text), expected[i]);
        Query csv("id,t\n1," + text + "\n");
        EXPECT_EQ(csv.cell(0, 1), expected[i]);
        // JSON: in a string value and in a key.
        Query json;
        const std::string doc = "[{\"t\":\"" + text + "\",\"k" + text + "\":1}]";
        ASSERT_EQ(kstv_query_load_json(json, doc.c_str()), 1) << json.error();
        EXPECT_EQ(json.cell(0, 0), expected[i]);
        EXPECT_EQ(json.headers().at(1), "k" + expected[i]);
    }
}

// Where python takes a cut sequence as one bad character, the strict decoder gives one U+FFFD for
// each of its bytes.
TEST(LoadedText, ACutSequenceGivesOneReplacementPerByte) {
    const struct {
        const char* raw;
        std::string repaired;
    } cases[] = {
        {"\xE2\x82", kReplacement + kReplacement},
        {"\xE2\x82" "A", kReplacement + kReplacement + "A"},
        {"\xF0\x9F\x98", kReplacement + kReplacement + kReplacement},
    };
    for (const auto& c : cases) EXPECT_EQ(repair_utf8(c.raw), c.repaired) << hex(c.raw);
}

TEST(LoadedText, EveryLoaderRepairs) {
    const char* names[] = {"caf\xE9.csv"};
    const char* texts[] = {"n\nx\xFFy\n"};
    Query folder;
    ASSERT_EQ(kstv_query_load_folder(folder, names, texts, 1, 0, 1, nullptr), 1) << folder.error();
    EXPECT_EQ(folder.table(), "Source.Name,n|caf" + kReplacement + ".csv,x" + kReplacement + "y");

    Query url;
    static const char* const body = "a\n\xC3\n";
    const kstv_url_fetch_fn serve = [](const char*, void*, const char** out, const char**) -> int32_t {
        *out = body;
        return 1;
    };
    kstv_query_set_url_fetcher(url, serve, nullptr);
    ASSERT_EQ(kstv_query_load_url(url, "mem:x", "csv", 0, 1), 1) << url.error();
    EXPECT_EQ(url.cell(0, 0), kReplacement);
    // The remembered source is the text as given; a refresh repairs it again.
    EXPECT_EQ(kstv_query_source_text(url), std::string(body));
    ASSERT_EQ(kstv_query_refresh(url, nullptr), 1);
    EXPECT_EQ(url.cell(0, 0), kReplacement);
}

TEST(LoadedText, AByteOrderMarkIsNotPartOfTheFirstName) {
    Query q(kBom + "id,name\n1,a\n2,b\n");
    EXPECT_EQ(q.headers(), (std::vector<std::string>{"id", "name"}));
    ASSERT_EQ(kstv_query_add_computed(q, "twice", "[id]*2"), 1) << q.error();
    EXPECT_EQ(q.cell(1, 2), "4");
    Query more(kBom + "id,name\n3,c\n");
    ASSERT_EQ(kstv_query_append(q, more), 1) << q.error();
    EXPECT_EQ(q.headers(), (std::vector<std::string>{"id", "name", "twice"}));
    EXPECT_EQ(q.cell(2, 0), "3");

    // Each source of a folder drops its own; a mark after the start is data.
    const char* names[] = {"a.csv", "b.csv"};
    const std::string a = kBom + "id\n1\n", b = kBom + "id\n2\n";
    const char* texts[] = {a.c_str(), b.c_str()};
    Query folder;
    ASSERT_EQ(kstv_query_load_folder(folder, names, texts, 2, 0, 1, nullptr), 1);
    EXPECT_EQ(folder.table(), "Source.Name,id|a.csv,1|b.csv,2");
    Query inner("id\n" + kBom + "x\n");
    EXPECT_EQ(inner.cell(0, 0), kBom + "x");

    // Without a header the mark is still not in the first cell, and a mark alone is no row.
    Query plain;
    ASSERT_EQ(kstv_query_load_delimited(plain, (kBom + "7,8\n").c_str(), 0, 0), 1);
    EXPECT_TRUE(plain.number(0, 0));
    EXPECT_EQ(kstv_query_load_delimited(plain, kBom.c_str(), 0, 1), 0);
    EXPECT_EQ(plain.error(), "no rows");
}

// A quote that never closes fails the load with the line it opened on, and the handle keeps its
// table, source and steps.
TEST(LoadedText, AnUnterminatedQuoteFailsTheLoad) {
    const struct {
        std::string text;
        int32_t line;
    } cases[] = {
        {"a,b\n\"open,1\n2,3\n", 2},
        {"a,b\n\"open,1\n2,3\n4,5\n", 2},
        {"a,b\r\n1,2\r\n3,4\r\nx,\"y\r\n", 4},
        {"a,b\n1,\"closed\"\"\n\"\n2,5\" screen\n", 4},  // the pair on line 2 closes on line 3
        {kBom + "\"", 1},
        {"a\n\n\n\"", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Query q("k\n1\n");
        ASSERT_EQ(kstv_query_add_computed(q, "x", "[k]+1"), 1);
        const std::string table = q.table(), source = kstv_query_source_text(q);
        EXPECT_EQ(kstv_query_load_delimited(q, c.text.c_str(), 0, 1), 0);
        EXPECT_EQ(q.error(), "load_delimited: unterminated quote starting at line " + std::to_string(c.line));
        EXPECT_EQ(q.table(), table);
        EXPECT_EQ(kstv_query_source_text(q), source);
        EXPECT_EQ(q.steps(), 1);
    }
    // The folder loader names the source.
    const char* names[] = {"good.csv", "bad.csv"};
    const char* texts[] = {"a\n1\n", "a\n2\n\"3\n"};
    Query folder("k\n1\n");
    EXPECT_EQ(kstv_query_load_folder(folder, names, texts, 2, 0, 1, nullptr), 0);
    EXPECT_EQ(folder.error(), "load_folder: unterminated quote starting at line 3 of 'bad.csv'");
    EXPECT_EQ(folder.table(), "k|1");
}

// Hostile sizes: a megabyte that one quote on line 1 would swallow, and a megabyte of bytes that
// are not UTF-8 at all.
TEST(LoadedText, HostileTexts) {
    std::string swallowed = "\"a,b\n";
    while (swallowed.size() < (1u << 20)) swallowed += "1,xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n";
    Query q;
    EXPECT_EQ(kstv_query_load_delimited(q, swallowed.c_str(), 0, 1), 0);
    EXPECT_EQ(q.error(), "load_delimited: unterminated quote starting at line 1");

    std::string noise;
    uint32_t state = 12345;
    while (noise.size() < (1u << 20)) {
        state = state * 1103515245u + 12345u;
        const char c = static_cast<char>(0x80 | ((state >> 16) & 0x7F));
        noise += (noise.size() % 64 == 63) ? '\n' : c;
    }
    Query n;
    ASSERT_EQ(kstv_query_load_delimited(n, ("h\n" + noise).c_str(), ',', 1), 1) << n.error();
    for (int32_t r = 0; r < n.rows(); ++r) ASSERT_TRUE(kstv::platform::is_valid_utf8(n.cell(r, 0))) << r;
}

}  // namespace
}  // namespace kestova::query::testing
