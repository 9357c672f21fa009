// The mail merge's pure parts as tables of cases: the recipient CSV dialect, the column choice,
// field resolution and expansion, the merged files' base names and the mailto encoder; then a
// seeded, bounded mutation driver over the reader, the expansion and the encoder.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "merge_fields.hpp"
#include "merge_output.hpp"
#include "merge_source.hpp"

namespace kestova::writer {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every record's cells as texts.
Rows rows_of(const MergeSource& s) {
    // Each record is walked as a range and its cells are copied into strings, so the result can be
    // compared with == against a literal table whatever the record type is.
    Rows out;
    for (const auto record : s.records) out.emplace_back(record.begin(), record.end());
    return out;
}

// The check is EXPECT and not ASSERT because an ASSERT macro returns without a value and cannot be
// used in a function that returns one. A failed load is therefore reported and the test goes on
// with whatever `s` holds. The path "r.csv" given here is what the refusal cases later look for.
MergeSource load(const std::string& csv) {
    MergeSource s;
    EXPECT_TRUE(merge_load_csv(csv, "r.csv", s)) << csv;
    return s;
}

// One input and what must come of it. An empty `headers` doubles as the mark of a refusal, so a
// case that must load has to list at least one header.
struct CsvCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> headers;  // none: refused, the earlier list kept
    Rows records;                      // the first records, all of them unless `count` says more
    size_t count = 0;
};

// `rows` lines of `row` after the header row `header`.
std::string lines(const std::string& header, const std::string& row, size_t rows) {
    // The reserve covers the header line plus `rows` times the row and its line break, which is
    // the exact final size, so the loop appends without reallocating even for the lists at the
    // cell limit.
    std::string out = header + "\n";
    out.reserve(out.size() + rows * (row.size() + 1));
    for (size_t i = 0; i < rows; ++i) out += row + "\n";
    return out;
}

TEST(RecipientCsv, DialectAndLimitCases) {
    // Rows of a single "1" are padded to four cells, and it is the padded cells that count.
    // Integer division rounds down, so this many rows fit the limit and one more row exceeds it.
    const size_t four_wide = kMaxRecipientCells / 4;  // records of a four-column list at the cell limit
    // Some literals are split, as in "\xBF" "a,b", because a hex escape would otherwise swallow a
    // following letter that is a hex digit. The NUL case gives its length of 10, since a plain
    // literal would end at the NUL. To trace one case, in "x"y"z the first quote opens, the second
    // closes, and the third finds the cell already holding xy and stays as a character, giving
    // xy"z.
    std::vector<CsvCase> cases = {
        {"CR LF lines", "a,b\r\n1,2\r\n", {"a", "b"}, {{"1", "2"}}},
        {"byte-order mark dropped", "\xEF\xBB\xBF" "a,b\r\n1,2\r\n", {"a", "b"}, {{"1", "2"}}},
        {"two bytes are never a byte-order mark", "\xEF\xBB\nx", {"\xEF\xBB"}, {{"x"}}},
        {"quoted comma, line break and doubled quote", "a,b\n\"x,\r\ny\"\"z\",2\n", {"a", "b"}, {{"x,\r\ny\"z", "2"}}},
        {"a quoted header cell", "\"h\"\"1\",h2\n1,2\n", {"h\"1", "h2"}, {{"1", "2"}}},
        {"text after a closing quote continues the cell", "a,b\n\"ab\"c,d\n", {"a", "b"}, {{"abc", "d"}}},
        {"a quote inside a cell is a character", "a,b\nx\"y,\"z\"\n", {"a", "b"}, {{"x\"y", "z"}}},
        {"a quote after a closing one is a character", "a,b\n\"x\"y\"z,2\n", {"a", "b"}, {{"xy\"z", "2"}}},
        {"lone CR outside quotes is skipped", "a,b\r1,\r2\n", {}, {}},
        {"a quote after a skipped CR still opens quoting", "a,b\nx,\r\"q,\"\n", {"a", "b"}, {{"x", "q,"}}},
        {"an empty quoted cell, a CR, then quoting opens again", "a,b\nx,\"\"\r\"q,\"\n", {"a", "b"}, {{"x", "q,"}}},
        {"pairs of quotes right after the opening one", "a,b\nx,\"\"\"\"\"q,\"\n", {"a", "b"}, {{"x", "\"\"q,"}}},
        {"short row padded, long row cut", "a,b,c\n1\n1,2,3,4,5\n", {"a", "b", "c"}, {{"1", "", ""}, {"1", "2", "3"}}},
        {"blank lines add nothing; a lone comma adds two empty cells", "\n\na,b\n\n,\n\"\"\n1,2", {"a", "b"},
         {{"", ""}, {"1", "2"}}},
        {"unterminated quote runs to the end", "a,b\n\"1,2\n3\"\"", {"a", "b"}, {{"1,2\n3\"", ""}}},
        {"a quote opening at the very end", "a,b\n1,\"", {"a", "b"}, {{"1", ""}}},
        {"NUL and invalid bytes kept as they are", std::string("a,b\n\0x,\xFF\xC2\n", 10), {"a", "b"},
         {{std::string("\0x", 2), "\xFF\xC2"}}},
        {"no bytes", "", {}, {}},
        {"a byte-order mark alone", "\xEF\xBB\xBF", {}, {}},
        {"a header row alone", "Name,Email\r\n", {}, {}},
        {"blank lines alone", "\n\n\r\n", {}, {}},
        {"a lone comma is a header row alone", ",", {}, {}},
        {"records at the cell limit", lines("a,b,c,d", "1", four_wide), {"a", "b", "c", "d"}, {{"1", "", "", ""}},
         four_wide},
        {"one record over the cell limit", lines("a,b,c,d", "1", four_wide + 1), {}, {}},
        {"a header row over the cell limit", std::string(kMaxRecipientCells, ',') + "\nx\n", {}, {}},
        // A wide header over many short rows would pad into millions of cells: refused, not grown.
        {"a wide header over short rows", lines(std::string(1u << 20, ','), "x", 40), {}, {}},
        {"over the size limit", std::string(kMaxRecipientFileBytes + 1, 'x'), {}, {}},
    };
    // The loop variable is a non-const reference because the bytes are moved out of the table,
    // which spares a copy of the large inputs where the loader can take them over.
    for (CsvCase& c : cases) {
        // A one-record list is loaded first so that both outcomes show: a refusal has to leave
        // Ana's list as it was, and a success has to replace its path, headers and records.
        MergeSource s = load("Name\nAna\n");
        const bool ok = merge_load_csv(std::move(c.bytes), "new.csv", s);
        // clear() has no precondition, so it may be called on a moved-from string, and it puts the
        // string back in a known state.
        c.bytes.clear();
        if (c.headers.empty()) {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_EQ(s.path, "r.csv") << c.what;
            // This one is an ASSERT because the next line indexes the first record, which would be
            // undefined on an empty list.
            ASSERT_EQ(s.records.size(), 1u) << c.what;
            EXPECT_EQ(s.records[0][0], "Ana") << c.what;
            continue;
        }
        ASSERT_TRUE(ok) << c.what;
        EXPECT_EQ(s.path, "new.csv") << c.what;
        EXPECT_EQ(s.headers, c.headers) << c.what;
        // The big cases list just their first record and give the full number in `count`. For the
        // others `count` stays 0 and the listed records are the whole result.
        const size_t count = c.count != 0 ? c.count : c.records.size();
        ASSERT_EQ(s.records.size(), count) << c.what;
        Rows first = rows_of(s);
        // This cuts the result to the listed prefix. The size was asserted above, so the resize
        // cannot hide missing records by padding with empty ones.
        first.resize(c.records.size());
        EXPECT_EQ(first, c.records) << c.what;
        // A new list starts with every record included, with one flag for each record.
        EXPECT_EQ(s.included, std::vector<bool>(count, true)) << c.what;
    }
}

// The dialect read one byte at a time, as plainly as it can be put: the header row and the
// records padded or cut to it; nothing when there is no header row and record.
std::optional<std::pair<std::vector<std::string>, Rows>> read_byte_by_byte(std::string_view bytes) {
    // The size test lets a two-byte input through untouched, and just one mark is removed: a
    // second one straight after it becomes part of the first header cell.
    if (bytes.size() > 2 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    Rows rows;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    const auto end_row = [&] {
        // The last cell is pushed before the row is judged, so row[0] exists even for a blank
        // line. A row of one empty cell is dropped, which covers both a blank line and a line
        // holding just "". A lone comma gives two empty cells and is kept.
        row.push_back(cell);
        cell.clear();
        if (row.size() >= 2 || !row[0].empty()) rows.push_back(row);
        row.clear();
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoted) {
            // Inside quotes commas, CR and LF are plain text. For a doubled quote the next branch
            // appends one quote and steps `i` past it, and the loop's own increment then passes
            // the second.
            if (c != '"') cell += c;
            else if (i + 1 < bytes.size() && bytes[i + 1] == '"') cell += bytes[i++];
            else quoted = false;
        } else if (c == '"' && cell.empty()) {
            // Quoting depends on the cell being empty so far and not on the quote coming right
            // after a comma. In x,""\r"q," the empty pair and the skipped CR leave the cell empty,
            // so the next quote opens again and the cell becomes q, with its comma.
            quoted = true;
        } else if (c == ',') {
            row.push_back(cell);
            cell.clear();
        } else if (c == '\n') {
            end_row();
        } else if (c != '\r') {
            // A CR outside quotes falls through every branch and is lost, so CR LF ends a row just
            // as LF does. A lone CR ends nothing: a,b\r1,\r2 is the single row a | b1 | 2, which
            // has no record below it and is refused.
            cell += c;
        }
    }
    // The last row may lack a line break. Testing `row` as well as `cell` catches input that ends
    // right after a comma, such as "1,", where the cell is empty but a row has begun.
    if (!cell.empty() || !row.empty()) end_row();
    // Blank lines are already gone here, so two rows mean a header row and at least one record.
    if (rows.size() < 2) return std::nullopt;
    std::vector<std::string> headers = rows[0];
    rows.erase(rows.begin());
    // Resizing both pads a short record with empty cells and cuts a long one, so each record ends
    // as wide as the header row.
    for (auto& record : rows) record.resize(headers.size());
    return std::make_pair(headers, rows);
}

// Seeded inputs of the bytes that matter, with runs of plain bytes long enough to carry quotes,
// pairs and line ends across every position of the reader's 64-byte blocks.
TEST(RecipientCsv, ReadsAsTheByteByByteDialect) {
    // The comma is listed twice to double its chance of being drawn, which makes rows of several
    // cells common.
    const std::vector<std::string> pieces = {"\"", "\"\"", ",", ",", "\r", "\n", "\r\n", "\xEF\xBB\xBF",
                                             std::string(1, '\0'), "\xC3\xB1", "a", "bc"};
    // The standard fixes the sequence mt19937 gives for a seed, and the draws use % instead of a
    // library distribution, whose results may differ between implementations. A failing round can
    // thus be repeated anywhere.
    std::mt19937 rng(94);
    for (int round = 0; round < 10000; ++round) {
        std::string csv = round % 7 == 0 ? "\xEF\xBB\xBF" : "";
        // `n` is drawn once, before the loop, and gives 0 to 79 pieces. About a quarter of them
        // are runs of 0 to 129 bytes, long enough to span two whole blocks and shift what follows
        // to any position.
        for (int i = 0, n = static_cast<int>(rng() % 80); i < n; ++i)
            csv += rng() % 4 == 0 ? std::string(rng() % 130, 'x') : pieces[rng() % pieces.size()];
        const auto expected = read_byte_by_byte(csv);
        MergeSource s;
        // The reader's refusal has to match nullopt exactly, so accepting too much fails just as
        // refusing too much does.
        ASSERT_EQ(merge_load_csv(csv, "d.csv", s), expected.has_value()) << testing::PrintToString(csv);
        if (!expected) continue;
        ASSERT_EQ(s.headers, expected->first) << testing::PrintToString(csv);
        ASSERT_EQ(rows_of(s), expected->second) << testing::PrintToString(csv);
    }
}

TEST(RecipientCsv, ColumnsChosenFromTheHeaders) {
    struct Case {
        std::string header;
        int32_t name, address, greeting;
    };
    // The expected values are column indexes, with -1 for no match. A keyword may sit inside a
    // longer header and in any case, so "Username" serves as the name column, and a single header
    // with all three words serves for all three.
    const std::vector<Case> cases = {
        {"ID,Full Name,Email address,Saludo", 1, 2, 3},
        {"Nombre completo,Direccion,Greeting", 0, 1, 2},
        {"Username,x", 0, -1, -1},
        {"id,phone", -1, -1, -1},
        {"NAME ADDRESS GREETING", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The extra record is there because a header row alone would be refused. Its missing cells
        // are padded.
        const MergeSource s = load(c.header + "\n1\n");
        EXPECT_EQ(s.name_column, c.name) << c.header;
        EXPECT_EQ(s.address_column, c.address) << c.header;
        EXPECT_EQ(s.greeting_column, c.greeting) << c.header;
    }
}

TEST(RecipientCsv, LabelsAndNextIncluded) {
    MergeSource s = load("Nombre,Calle,Tel\nAna,,555\n,Main St 1,\nLuis,,\n");
    // The label is the name cell followed by the next cell that has text: Ana's empty Calle is
    // passed over for 555. An empty name still leaves the separator in front, while a record with
    // nothing beyond the name gets no separator.
    EXPECT_EQ(merge_record_label(s, 0), "Ana - 555");
    EXPECT_EQ(merge_record_label(s, 1), " - Main St 1");
    EXPECT_EQ(merge_record_label(s, 2), "Luis");
    EXPECT_EQ(merge_record_label(s, 3), "");
    EXPECT_EQ(merge_record_label(s, -1), "");
    s.included[1] = false;
    // The search starts after the given index, so from 0 it passes the excluded record 1 and lands
    // on 2. When nothing follows, the given index comes back, so a caller sees the end by
    // comparing the two. A start below the list finds record 0.
    EXPECT_EQ(merge_next_included(s, 0), 2);
    EXPECT_EQ(merge_next_included(s, 2), 2);
    EXPECT_EQ(merge_next_included(s, -5), 0);
    EXPECT_EQ(merge_cell(s, 0, 7), "");
    // Since -1 is also the value for a column that was not found, such an index can be passed
    // straight on and reads as an empty cell.
    EXPECT_EQ(merge_cell(s, 0, -1), "");
}

// «name» as document text.
std::string f(const std::string& name) { return "\xC2\xAB" + name + "\xC2\xBB"; }

TEST(MergeFields, ExpansionCases) {
    struct Case {
        const char* what;
        std::string csv;
        std::vector<int> excluded;
        std::string text;
        int32_t record;
        bool spanish;
        std::string expected;
        int32_t next;
    };
    // Bea's empty Telefono feeds the IF cases, and three records leave room for one to be excluded
    // between two others.
    const std::string people = "Nombre,Email,Telefono\nAna,a@x,555\nBea,b@x,\nCarla,c@x,777\n";
    // A field that cannot be resolved stays in the text with its marks. «NextRecord» itself
    // expands to nothing and changes the record for the fields after it: with record 1 excluded
    // the text goes from Ana to Carla, the two spaces around the field remain, and `next` reports
    // 2.
    const std::vector<Case> cases = {
        {"header match, any case", "Nombre,Email\nAna,a@x\n", {}, f("nombre") + " " + f("EMAIL"), 0, false, "Ana a@x", 0},
        {"name column through a longer header", "Nombre completo\nAna Ruiz\n", {}, f("nombre") + f("Name"), 0, false,
         "Ana RuizAna Ruiz", 0},
        {"no header and no name column", "Email\na@x\n", {}, f("nombre"), 0, false, f("nombre"), 0},
        {"greeting line, Spanish", people, {}, f("GreetingLine"), 0, true, "Estimado/a Ana:", 0},
        {"greeting line, English", people, {}, f("GreetingLine"), 0, false, "Dear Ana,", 0},
        {"greeting line without a name column", "Email\na@x\n", {}, f("GreetingLine"), 0, true, "Estimado/a :", 0},
        {"greeting cell wins", "Name,Saludo\nAna,Hola Ana\n", {}, f("greetingline"), 0, false, "Hola Ana", 0},
        {"IF rule, cell present", people, {}, f("IF:Telefono:sin telefono"), 0, true, "555", 0},
        {"IF rule, cell empty", people, {}, f("IF:Telefono:sin telefono"), 1, true, "sin telefono", 1},
        {"IF rule on a missing column", people, {}, f("IF:Missing:x"), 0, true, f("IF:Missing:x"), 0},
        {"IF rule without replacement", "Nombre,b\n,1\n", {}, "<" + f("IF:Nombre") + ">", 0, true, "<>", 0},
        {"rules never nest", people, {}, f("IF:IF:Telefono:x"), 1, true, f("IF:IF:Telefono:x"), 1},
        {"next record over an excluded one", people, {1}, f("Nombre") + " " + f("NextRecord") + " " + f("Nombre"), 0,
         true, "Ana  Carla", 2},
        {"next record at the last included", people, {2}, f("Nombre") + f("NextRecord") + f("Nombre"), 1, true,
         "BeaBea", 1},
        {"address block, name only", "Name,Address\nAna,\n", {}, f("AddressBlock"), 0, false, "Ana", 0},
        {"address block, both", "Name,Address\nAna,Calle 1\n", {}, f("AddressBlock"), 0, false, "Ana, Calle 1", 0},
        {"address block, neither", "Name,Address\n,\n", {}, f("AddressBlock"), 0, false, f("AddressBlock"), 0},
        {"unclosed field copied as it stands", people, {}, "Hola \xC2\xAB" "Nombre)", 0, true, "Hola \xC2\xAB" "Nombre)", 0},
        {"a name may hold another opening mark", people, {}, "\xC2\xAB" "a" + f("Nombre"), 0, true,
         "\xC2\xAB" "a" + f("Nombre"), 0},
        {"a value with marks is not read again", "Nombre\n" + f("Nombre") + "\n", {}, f("Nombre"), 0, true, f("Nombre"), 0},
        {"record outside the list", people, {}, f("Nombre") + f("NextRecord"), 9, true, f("Nombre"), 9},
        {"half a mark at the end", people, {}, "x\xC2", 0, true, "x\xC2", 0},
    };
    for (const Case& c : cases) {
        MergeSource s = load(c.csv);
        for (const int r : c.excluded) s.included[static_cast<size_t>(r)] = false;
        // No case expects -100, so a call that fails to write `next` is caught.
        int32_t next = -100;
        EXPECT_EQ(merge_expand_text(s, c.text, c.record, c.spanish, &next), c.expected) << c.what;
        EXPECT_EQ(next, c.next) << c.what;
    }
}

TEST(MergeFields, CollectKeepsFirstAppearanceByteExact) {
    // The empty name, the repeated Nombre and the unclosed «x are left out. Names that differ just
    // in case count as two, and «NextRecord» is listed like any other field.
    EXPECT_EQ(merge_collect_fields({f("Nombre") + f("") + f("nombre"), f("Nombre") + "\xC2\xAB" "x", f("NextRecord")}),
              (std::vector<std::string>{"Nombre", "nombre", "NextRecord"}));
}

TEST(MergeOutput, BaseNamesAndFileNames) {
    // The dot in the folder name Cartas.old is not taken for an extension, and a.b.pdf loses just
    // its last part.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/d/Cartas.pdf", "/d/Cartas"},
        {"/d/Cartas", "/d/Cartas"},
        {"/d/Cartas.old/x", "/d/Cartas.old/x"},
        {"/d/a.b.pdf", "/d/a.b"},
        {"Cartas.pdf", "Cartas"},
        // A backslash is a name character on Linux but still ends the extension's search.
        {"/d/a.b\\c", "/d/a.b\\c"},
        {"/d/a\\b.pdf", "/d/a\\b"},
    };
    for (const auto& [path, base] : cases) EXPECT_EQ(merge_base_name(path), base) << path;
    EXPECT_EQ(merge_file_name("/d/Cartas", 3), "/d/Cartas-3.pdf");
}

TEST(MergeOutput, EmailColumnAndLinkEncoding) {
    EXPECT_EQ(merge_email_column(load("Name,Correo electronico\nA,b\n")), 1);
    EXPECT_EQ(merge_email_column(load("E-Mail\nx\n")), 0);
    // A postal "Direccion" does serve as the address column in the earlier test, but it is not
    // accepted as an email column.
    EXPECT_EQ(merge_email_column(load("Direccion\nx\n")), -1);
    struct Case {
        std::string address, subject, body, link;
    };
    // The @ stays readable in the address, while ?, = and & are encoded there because they would
    // otherwise start or add link parameters such as bcc. Text is encoded byte by byte, so ñ
    // becomes %C3%B1 and invalid UTF-8 passes through as %FF.
    const std::vector<Case> cases = {
        {"ana@x.es?bcc=e@v&x", "Carta.docx", "\xC3\xB1\r\n", "mailto:ana@x.es%3Fbcc%3De@v%26x?subject=Carta.docx&body=%C3%B1%0D%0A"},
        {"A-z.0_9~@q", "Merged document", "", "mailto:A-z.0_9~@q?subject=Merged%20document&body="},
        {"a b", "s", std::string("\0\xFF", 2), "mailto:a%20b?subject=s&body=%00%FF"},
    };
    for (const Case& c : cases) EXPECT_EQ(merge_mailto_link(c.address, c.subject, c.body), c.link);
}

// Percent-decoding of a link part, to check that the encoder loses nothing.
std::string decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The bound makes sure that two characters follow the percent sign. std::stoi throws if
        // they do not start with a hex digit, so a malformed escape can also end the test with an
        // exception.
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Seeded and bounded: a fixed number of inputs built from the pieces that break readers.
TEST(MergeMutations, ReaderExpansionAndEncoderHoldTheirPromises) {
    const std::vector<std::string> pieces = {
        "\"", "\"\"", ",", "\r", "\n", "\r\n", "\xEF\xBB\xBF", std::string(1, '\0'), "\xC2", "\xC2\xAB", "\xC2\xBB",
        "\xFF", "Nombre", "Email", "IF:", ":", "NextRecord", "GreetingLine", "AddressBlock", "a", "\xC3\xB1",
    };
    std::mt19937 rng(62);
    for (int round = 0; round < 1500; ++round) {
        std::string csv;
        const int n = static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) csv += pieces[rng() % pieces.size()];
        // Every hundredth round adds 200000 bytes, which land inside whatever cell or quote the
        // random part left open.
        if (round % 100 == 0) csv += std::string(200000, 'x');  // a huge cell
        MergeSource s;
        // An accepted list has to keep three things true for code that indexes it: there is at
        // least one header, one included flag per record, and every record is as wide as the
        // header row.
        if (merge_load_csv(csv, "m.csv", s)) {
            ASSERT_FALSE(s.headers.empty());
            ASSERT_EQ(s.included.size(), s.records.size());
            for (const auto row : s.records) ASSERT_EQ(row.size(), s.headers.size());
        }
        std::string text;
        for (int i = 0, m = static_cast<int>(rng() % 40); i < m; ++i) text += pieces[rng() % pieces.size()];
        if (round % 50 == 0) {
            // A deep chain of rules and many «NextRecord» fields in one text.
            std::string chain = "\xC2\xAB";
            // An expansion that recursed on each "IF:" would go 2000 levels deep here, and the
            // thousand «NextRecord» fields after it run far past the last of the few records.
            for (int i = 0; i < 2000; ++i) chain += "IF:";
            text += chain + "Nombre:x\xC2\xBB";
            for (int i = 0; i < 1000; ++i) text += f("NextRecord");
        }
        int32_t next = 0;
        // The cast comes before the subtraction because the generator's result is unsigned and 0 -
        // 1 would wrap. The range is -1 to 2, so some rounds start outside the list.
        const int32_t record = static_cast<int32_t>(rng() % 4) - 1;
        const std::string out = merge_expand_text(s, text, record, round % 2 == 0, &next);
        // Either the record did not move, which also covers a start outside the list, or it moved
        // to a valid index.
        ASSERT_TRUE(next == record || (next >= 0 && next < s.record_count())) << round;
        if (!s.loaded()) {
            ASSERT_LE(out.size(), text.size());  // without records fields only go away
        }
        const std::string link = merge_mailto_link(text, csv.substr(0, 300), out.substr(0, 600));
        // The range excludes spaces, control bytes and DEL. Bytes from 0x80 up fail whether char
        // is signed, and so negative, or unsigned.
        for (const char c : link) ASSERT_TRUE(c > 0x20 && c < 0x7F) << round;
        // The first match is the real parameter, because an & from the address or subject appears
        // as %26.
        const size_t body = link.find("&body=");
        ASSERT_NE(body, std::string::npos);
        // The 6 is the length of "&body=". The expected text is cut at the same 600 bytes that
        // were encoded; the cut may split a UTF-8 character, which does not matter to an encoder
        // working on bytes.
        ASSERT_EQ(decoded(link.substr(body + 6)), out.substr(0, 600));
    }
}

}  // namespace
}  // namespace kestova::writer
