// The .doc streams read by doc::parse, built here byte by byte: a minimal header and a piece
// table over text of 8-bit and 16-bit pieces. A table of texts and the paragraphs and cells they
// give (marks, fields, controls, code pages, surrogates, the main text's end), then piece tables
// that must be refused, and hostile texts that must stay linear and bounded.
#include <gtest/gtest.h>

#include <algorithm>

#include "doc_text.hpp"
#include "import_readers.hpp"

namespace kestova::writer::test {
namespace {

void put16(std::string& s, uint32_t v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>(v >> 8 & 0xFF); }
void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

constexpr uint32_t kTextAt = 512;

struct PieceAt {
    // cp_limit counts only for the last piece (the next piece's start is the limit of the one before);
    // fc as stored: 8-bit pieces carry 0x40000000 and twice the offset.
    uint32_t cp_first, cp_limit, fc;
};

struct Streams {
    std::string word, table;
};

// A header naming the piece table at the start of the table stream, the text from byte 512.
Streams streams(const std::string& text, const std::vector<PieceAt>& pieces, uint32_t main_chars = 0) {
    Streams s;
    std::string& w = s.word;
    put16(w, 0xA5EC), put16(w, 0x00C1), put16(w, 0), put16(w, 0x0409), put16(w, 0), put16(w, 0x0200);
    w.resize(32, '\0');
    put16(w, 14), w.append(28, '\0');
    put16(w, 22);
    for (uint32_t i = 0; i < 22; ++i) put32(w, i == 3 ? main_chars : 0);
    std::string plc;
    for (const PieceAt& p : pieces) put32(plc, p.cp_first);
    put32(plc, pieces.empty() ? 0 : pieces.back().cp_limit);
    for (const PieceAt& p : pieces) put16(plc, 0), put32(plc, p.fc), put16(plc, 0);
    s.table = "\x02";
    put32(s.table, static_cast<uint32_t>(plc.size()));
    s.table += plc;
    put16(w, 34);
    for (uint32_t i = 0; i < 34; ++i) put32(w, 0), put32(w, i == 33 ? static_cast<uint32_t>(s.table.size()) : 0);
    w.resize(kTextAt, '\0');
    w += text;
    return s;
}

// One piece of 8-bit text, or of UTF-16 units.
Streams narrow(const std::string& text, uint32_t main_chars = 0) {
    return streams(text, {{0, static_cast<uint32_t>(text.size()), kTextAt * 2 | 0x40000000u}}, main_chars);
}
Streams wide(const std::u16string& units) {
    std::string bytes;
    for (const char16_t u : units) put16(bytes, u);
    return streams(bytes, {{0, static_cast<uint32_t>(units.size()), kTextAt}});
}

// Paragraphs as their text, tables as [cells by "," and rows by "/"], blocks joined by "|".
std::string render(const doc::Document& d) {
    std::string out;
    for (const doc::Block& b : d.blocks) {
        if (!out.empty()) out += "|";
        if (!b.is_table) {
            out += b.paragraph.text();
            continue;
        }
        out += "[";
        for (size_t r = 0; r < b.rows.size(); ++r) {
            if (r > 0) out += "/";
            for (size_t c = 0; c < b.rows[r].cells.size(); ++c) out += (c > 0 ? "," : "") + b.rows[r].cells[c];
        }
        out += "]";
    }
    return out;
}

std::string parsed(const Streams& s) {
    std::string reason;
    const auto d = doc::parse(s.word, s.table, reason);
    return d ? render(*d) : "refused: " + reason;
}

TEST(DocText, TextsAndWhatTheyGive) {
    const struct {
        Streams in;
        std::string want;
    } cases[] = {
        {narrow("one\rtwo\r"), "one|two"},
        {narrow("no mark at the end"), "no mark at the end"},
        // Windows-1252 in 8-bit pieces; the unassigned bytes are dropped.
        {narrow("\x80 \x93q\x94\x85 caf\xE9 \x81\x8D\r"), "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D\xE2\x80\xA6 caf\xC3\xA9 "},
        {wide(u"\u00D1and\u00FA \U0001F600\r"), "\xC3\x91" "and\xC3\xBA \xF0\x9F\x98\x80"},
        {wide(u"a\xD800" "b\xDC00" "c\r"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c"},
        // Field codes go, results stay, also nested and without a result.
        {narrow("a\x13 HYPERLINK \"x\" \x14link\x15 b\r"), "alink b"},
        {narrow("\x13 IF \x13 REF x \x14y\x15 = y \x14yes\x15\r"), "yes"},
        {narrow("\x13 PAGE \x15z\r\x15\x14stray\r"), "z|stray"},
        // Controls: tab kept, line break a line feed, page break ends the paragraph, the rest
        // (a bare line feed among them) dropped.
        {narrow("a\x01" "b\x08" "c\x0B" "d\te\x1E" "f\x1Fg\x0Ch\n\r"), "abc\nd\te\xE2\x80\x91" "fg|h"},
        {narrow("\x0B" "a\x0B\x0B" "b\x0B\r"), "\na\n\nb\n"},
        {wide(u"\u201Cq\x0B" u"x\u201D\r"), "\xE2\x80\x9Cq\nx\xE2\x80\x9D"},
        {narrow("A\x0B" "a\x07" "B\x07\x07"), "[A\na,B]"},
        // Cell marks without paragraph properties: an empty cell after a cell ends the row.
        {narrow("A\x07" "B\x07\x07" "C\x07" "D\x07\x07" "after\r"), "[A,B/C,D]|after"},
        {narrow("A\x07" "B\x07" "end"), "[A,B]|end"},
        // Only the main text: what follows it (notes, headers) is not read.
        {narrow("main\rfootnote\r", 5), "main"},
        {narrow("main\rrest\r", 9999), "main|rest"},
    };
    for (const auto& c : cases) {
        const std::string got = parsed(c.in);
        EXPECT_EQ(got, c.want) << c.want;
        EXPECT_TRUE(got.find('\x07') == std::string::npos && got.find('\x13') == std::string::npos);
    }
}

TEST(DocText, PiecesOfBothKindsReadInOrder) {
    // "one " as 8 bits, "two" as UTF-16, then "\r" as 8 bits again, stored out of file order.
    std::string text = "\r";
    text += "one ";
    text += std::string("t\0w\0o\0", 6);
    const Streams s = streams(text, {{0, 4, (kTextAt + 1) * 2 | 0x40000000u}, {4, 7, kTextAt + 5}, {7, 8, kTextAt * 2 | 0x40000000u}});
    EXPECT_EQ(parsed(s), "one two");
}

TEST(DocText, BrokenHeadersAndPieceTablesAreRefused) {
    Streams good = narrow("text\r");
    ASSERT_EQ(parsed(good), "text");
    const auto with = [&](auto change) {
        Streams s = good;
        change(s);
        return parsed(s);
    };
    const struct {
        std::string got, want;
    } cases[] = {
        {with([](Streams& s) { s.word.resize(20); }), "refused: no document header"},
        {with([](Streams& s) { s.word[0] = 'x'; }), "refused: no document header"},
        {with([](Streams& s) { s.word[2] = 0x65, s.word[3] = 0; }), "refused: a format older than Word 97"},
        {with([](Streams& s) { s.word[0x0B] |= 0x01; }), "refused: the document is encrypted"},
        {with([](Streams& s) { s.word.resize(200); }), "refused: the header is cut short"},
        {with([](Streams& s) { s.table.clear(); }), "refused: the piece table cannot be read"},
        {with([](Streams& s) { s.table[0] = 0x05; }), "refused: the piece table cannot be read"},
        {with([](Streams& s) { s.table.resize(s.table.size() - 3); }), "refused: the piece table cannot be read"},
        // Text past the end of the stream.
        {with([](Streams& s) { s.word.resize(kTextAt + 2); }), "refused: the piece table cannot be read"},
        // Character positions that go back.
        {parsed(streams("abcd", {{2, 0, kTextAt}, {1, 3, kTextAt}})), "refused: the piece table cannot be read"},
        {parsed(streams("abcd", {{3, 1, kTextAt}})), "refused: the piece table cannot be read"},
        {parsed(streams("ab", {{0, 0xFFFFFFF0u, kTextAt * 2 | 0x40000000u}})), "refused: the piece table cannot be read"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    // Property lists before the pieces are stepped over; one that claims more than there is fails.
    Streams prc = good;
    prc.table = std::string("\x01\x03\x00" "abc", 6) + prc.table;
    prc.word[154 + 33 * 8 + 4] = static_cast<char>(prc.table.size());
    EXPECT_EQ(parsed(prc), "text");
    prc.table[1] = 0x7F;
    EXPECT_EQ(parsed(prc), "refused: the piece table cannot be read");
}

// Hostile texts: pieces that all name the same bytes, fields never closed, more marks than the
// paragraph limit.
TEST(DocText, HostileTextsStayBounded) {
    const std::string text(1000, 'x');
    std::vector<PieceAt> same;
    for (uint32_t i = 0; i < 5000; ++i) same.push_back({i * 1000, (i + 1) * 1000, kTextAt * 2 | 0x40000000u});
    const Streams repeated = streams(text, same);
    std::string reason;
    const auto d = doc::parse(repeated.word, repeated.table, reason);
    ASSERT_TRUE(d);
    EXPECT_LE(render(*d).size(), repeated.word.size());

    EXPECT_EQ(parsed(narrow(std::string(300000, '\x13') + "gone\r")), "");
    const Streams cells = narrow(std::string(450000, '\x07'));
    const auto table = doc::parse(cells.word, cells.table, reason);
    ASSERT_TRUE(table);
    size_t rows = 0;
    for (const doc::Block& b : table->blocks) rows += b.rows.size();
    EXPECT_LE(rows, kMaxImportParagraphs);
    const Streams marks = narrow(std::string(300000, '\r') + "end");
    const auto many = doc::parse(marks.word, marks.table, reason);
    ASSERT_TRUE(many);
    EXPECT_LE(many->blocks.size(), kMaxImportParagraphs + 1);
    const std::string last = many->blocks.back().paragraph.text();
    EXPECT_EQ(last.substr(last.size() - 3), "end");
    // Line breaks past the cap are spaces.
    const Streams breaks = narrow(std::string(kMaxImportLineBreaks + 5, '\x0B') + "end\r");
    const auto broken = doc::parse(breaks.word, breaks.table, reason);
    ASSERT_TRUE(broken);
    const std::string lines = broken->blocks.at(0).paragraph.text();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), static_cast<ptrdiff_t>(kMaxImportLineBreaks));
    EXPECT_EQ(lines.substr(lines.size() - 9), "\n     end");
}

}  // namespace
}  // namespace kestova::writer::test
