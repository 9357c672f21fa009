// The streaming CSV reader: its dialect, refills across the buffer's end, limits and errors.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kstv_io.h"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using kstv::test::TempDir;

namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Drives the streaming CSV reader through its callback and compares the delivered rows with
// literal ones or with a second parser that works on the whole text in memory. Collected is the
// state handed to the callback; collect fills it and read_csv turns one complete read into an
// Outcome. Since the second parser has no buffer, a mistake at a refill shows as a difference
// between the two. Big random inputs go through append_dump, which writes the rows into a single
// string. The remaining tests cover buffer and field limits, bad arguments and read errors.
struct Collected {
    Rows rows;
    uint64_t stop_after = 0;  // 0: never stop
    bool indices_in_order = true;
};

// Copies the fields into strings of its own, so the rows do not depend on the reader's memory
// after the callback returns. It answers 1 once stop_after rows are held and 0 otherwise; the row
// that triggers the stop is already stored.
int32_t collect(uint64_t index, const char* const* fields, uint64_t count, void* user) {
    auto* c = static_cast<Collected*>(user);
    // Rows are numbered from 0 without gaps, so the index must equal the number collected so far.
    if (index != c->rows.size()) c->indices_in_order = false;
    Row row;
    for (uint64_t i = 0; i < count; ++i) row.emplace_back(fields[i]);
    c->rows.push_back(std::move(row));
    return c->stop_after != 0 && c->rows.size() >= c->stop_after ? 1 : 0;
}

struct Outcome {
    kstv_result result;
    uint64_t out_rows;
    kstv_error error;
    Rows rows;
};

// Runs one read with collect and returns all it produced. A delimiter of comma and no early stop
// are the defaults.
Outcome read_csv(const std::string& path, int32_t kb, char delimiter = ',', uint64_t stop_after = 0) {
    Collected c;
    c.stop_after = stop_after;
    Outcome o{};
    // The outputs start with leftovers, 12345, "stale" and 99, so that a successful call is seen
    // to reset them.
    o.out_rows = 12345;
    std::strcpy(o.error.message, "stale");
    o.error.code = 99;
    o.result = kstv_io_csv_read_streaming(path.c_str(), delimiter, kb, collect, &c, &o.out_rows, &o.error);
    EXPECT_TRUE(c.indices_in_order);
    o.rows = std::move(c.rows);
    return o;
}

std::string write_file(const TempDir& dir, const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    // Binary mode keeps CR and LF as given. The unnamed stream is closed at the end of the
    // statement, so the file is complete before its path is used.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// An independent, byte-at-a-time reading of the dialect over a whole file in memory.
Rows reference_rows(const std::string& s, char delimiter) {
    Rows rows;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        Row row;
        // Length of the first field before it is cut at a zero byte; it decides at the end of the
        // file whether a lone field makes a row.
        std::size_t first_length = 0;
        for (;;) {
            std::string field;
            // A quote opens a quoted part just as the first byte of a field. Later it is ordinary,
            // as in ab"c.
            if (i < n && s[i] == '"') {
                ++i;
                while (i < n) {
                    // Two quotes in a row stand for one and the field goes on; a single one closes
                    // it.
                    if (s[i] == '"') {
                        if (i + 1 < n && s[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field += s[i++];
                }
            }
            while (i < n && s[i] != delimiter && s[i] != '\r' && s[i] != '\n') field += s[i++];
            // Bytes between a closing quote and the next delimiter or line end have been added by
            // now, so "ab"c"d" has become abc"d".
            if (row.empty()) first_length = field.size();
            // Cut at the first zero byte, as the C strings given to the callback are. Without one,
            // find returns npos and the whole field is kept.
            row.push_back(field.substr(0, field.find('\0')));
            // A delimiter leads to one more field even when nothing follows, so "a," gives "a" and
            // an empty field.
            if (i < n && s[i] == delimiter) {
                ++i;
                continue;
            }
            break;
        }
        if (i < n) {
            // CR LF is one line end and any other CR or LF is one by itself, so "a\r\rb" has an
            // empty row in the middle.
            i += (s[i] == '\r' && i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
            rows.push_back(row);
        } else if (row.size() > 1 || first_length > 0) {
            // A last row without a line end counts if it has several fields or its one field is
            // not empty: a lone comma is a row, an empty pair of quotes is not.
            rows.push_back(row);
        }
    }
    return rows;
}

struct DialectCase {
    const char* what;
    std::string input;
    Rows expected;
};

}  // namespace

TEST(CsvStreaming, Dialect) {
    const std::string q = "\"";
    // Keeps the quoted inputs readable. The case with a zero byte gives its length, 8, because a
    // string built from the literal alone would stop at that byte.
    const std::vector<DialectCase> cases = {
        {"two rows of two fields", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"no final line end", "a,b", {{"a", "b"}}},
        {"a lone line feed", "\n", {{""}}},
        {"an empty file", "", {}},
        {"quoted delimiter then CR LF", "x," + q + "a,b" + q + "\r\ny", {{"x", "a,b"}, {"y"}}},
        {"doubled quotes", q + "he said " + q + q + "hi" + q + q + q + "\n", {{"he said \"hi\""}}},
        {"line feed inside quotes", q + "line1\nline2" + q + ",z\n", {{"line1\nline2", "z"}}},
        {"CR CR", "a\r\rb\n", {{"a"}, {""}, {"b"}}},
        {"text after a closing quote is kept", q + "ab" + q + "c" + q + "d" + q + "\n", {{"abc\"d\""}}},
        {"a quote inside a field is ordinary", "ab\"c,d\n", {{"ab\"c", "d"}}},
        {"spaces and a BOM are kept", "\xEF\xBB\xBF a , b \n", {{"\xEF\xBB\xBF a ", " b "}}},
        {"a zero byte cuts the field", std::string("ab\0cd,e\n", 8), {{"ab", "e"}}},
        {"trailing delimiter at the end of the file", "a,", {{"a", ""}}},
        {"a lone delimiter", ",", {{"", ""}}},
        {"empty quoted field alone at the end is no row", "a\n\"\"", {{"a"}}},
        {"empty quoted field with a line end is a row", "\"\"\n", {{""}}},
        {"an open quote ends with the file", "a\n\"abc,d\ne", {{"a"}, {"abc,d\ne"}}},
        {"an open empty quote at the end is no row", "a\n\"", {{"a"}}},
        {"a lone CR", "\r", {{""}}},
        {"CR LF pairs stay one line end", "a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}},
        {"empty fields", ",,\n", {{"", "", ""}}},
        {"quote closing at the very end", "\"a\"\"\"", {{"a\""}}},
    };
    for (const DialectCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = write_file(dir, "in.csv", c.input);
        // The literal rows test the second parser too, since later tests take its answer as the
        // expected one.
        EXPECT_EQ(reference_rows(c.input, ','), c.expected);
        const Outcome o = read_csv(path, 64);
        EXPECT_EQ(o.result, KSTV_OK) << o.error.message;
        EXPECT_EQ(o.error.code, 0);
        EXPECT_STREQ(o.error.message, "");
        EXPECT_EQ(o.rows, c.expected);
        EXPECT_EQ(o.out_rows, c.expected.size());
    }
}

// With KSTV_CSV_SKIP_BOM a mark that opens the file is passed over, so a quote after it opens a
// quoted field; anywhere else, and without the flag, the bytes stay.
TEST(CsvStreaming, SkippingALeadingByteOrderMark) {
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* what;
        std::string input;
        Rows with_flag;
    } cases[] = {
        {"a mark before a header", bom + "name,qty\n1,2\n", {{"name", "qty"}, {"1", "2"}}},
        {"a quoted first field", bom + "\"a,b\",c\n", {{"a,b", "c"}}},
        {"the mark alone", bom, {}},
        {"the mark and a line end", bom + "\n", {{""}}},
        {"a mark on the second row", "x\n" + bom + "y\n", {{"x"}, {bom + "y"}}},
        {"two bytes of a mark", "\xEF\xBB" "z\n", {{"\xEF\xBB" "z"}}},
        {"two marks", bom + bom + "w\n", {{bom + "w"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = write_file(dir, "in.csv", c.input);
        Collected got;
        uint64_t rows = 0;
        kstv_error err{};
        EXPECT_EQ(kstv_io_csv_read_streaming_v2(path.c_str(), ',', 64, KSTV_CSV_SKIP_BOM, collect, &got, &rows, &err),
                  KSTV_OK);
        EXPECT_EQ(got.rows, c.with_flag);
        EXPECT_EQ(rows, c.with_flag.size());
        // The second parser knows nothing of marks. For the quoted case it sees the mark first, so
        // the quote is ordinary and the comma inside it splits the field, giving three fields
        // where the flag gives two.
        EXPECT_EQ(read_csv(path, 64).rows, reference_rows(c.input, ',')) << "without the flag";
    }
}

TEST(CsvStreaming, OtherDelimiter) {
    TempDir dir;
    const std::string path = write_file(dir, "in.tsv", "a\tb,c\t\"x\ty\"\n");
    // With a tab as delimiter the comma is plain text, and quotes protect a tab instead.
    EXPECT_EQ(read_csv(path, 0, '\t').rows, (Rows{{"a", "b,c", "x\ty"}}));
}

TEST(CsvStreaming, StopAndLimits) {
    TempDir dir;
    {
        SCOPED_TRACE("a callback answering 1 stops at once; the call still succeeds");
        const Outcome o = read_csv(write_file(dir, "three.csv", "a\nb\nc\n"), 64, ',', 1);
        EXPECT_EQ(o.result, KSTV_OK);
        // The row on which the callback stopped is counted.
        EXPECT_EQ(o.out_rows, 1u);
        EXPECT_EQ(o.rows, (Rows{{"a"}}));
    }
    {
        SCOPED_TRACE("a row larger than the buffer fails and delivers nothing");
        const Outcome o = read_csv(write_file(dir, "long.csv", std::string(200000, 'x')), 64);
        EXPECT_EQ(o.result, KSTV_ERR_FAILURE);
        EXPECT_STREQ(o.error.message, "row exceeds streaming buffer; raise read_buffer_kb");
        EXPECT_EQ(o.out_rows, 0u);
        EXPECT_TRUE(o.rows.empty());
    }
    {
        SCOPED_TRACE("rows before the too-long one stay delivered");
        // The request for 1 KiB is raised to 64 KiB, or 65536 bytes, which the 70000-byte third
        // row still exceeds.
        const Outcome o = read_csv(write_file(dir, "late.csv", "a\nb\n" + std::string(70000, 'y') + "\n"), 1);
        EXPECT_EQ(o.result, KSTV_ERR_FAILURE);
        EXPECT_EQ(o.out_rows, 2u);
    }
    {
        SCOPED_TRACE("a quoted field that never closes cannot outgrow the buffer");
        const Outcome o = read_csv(write_file(dir, "open.csv", "\"" + std::string(300000, 'q')), 64);
        EXPECT_EQ(o.result, KSTV_ERR_FAILURE);
    }
    {
        SCOPED_TRACE("a row exactly filling the buffer at the end of the file is delivered");
        // No line end follows, so the reader has to find the end of the file with its buffer full
        // before it can tell that the row is complete.
        const Outcome o = read_csv(write_file(dir, "exact.csv", std::string(65536, 'e')), 64);
        EXPECT_EQ(o.result, KSTV_OK) << o.error.message;
        ASSERT_EQ(o.rows.size(), 1u);
        EXPECT_EQ(o.rows[0][0].size(), 65536u);
    }
    {
        SCOPED_TRACE("a row filling the buffer up to its CR is delivered, and the LF after it is skipped");
        const Outcome o = read_csv(write_file(dir, "cr.csv", std::string(65535, 'c') + "\r\nnext\n"), 64);
        EXPECT_EQ(o.result, KSTV_OK) << o.error.message;
        // Two rows and not three: the LF arrives after the refill and must not be taken for an
        // empty line.
        ASSERT_EQ(o.rows.size(), 2u);
        EXPECT_EQ(o.rows[1], (Row{"next"}));
    }
}

// Keeps the field counts alone; copying the fields would add a string for each to the memory the
// next test measures.
int32_t count_only(uint64_t, const char* const*, uint64_t count, void* user) {
    static_cast<std::vector<uint64_t>*>(user)->push_back(count);
    return 0;
}

// The process's peak resident memory, in KiB on Linux. A peak does not fall, so the difference of
// two readings shows how far it was raised between them.
long max_rss_kib() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A row of commas costs bookkeeping per field: the reader stops at 1048576 fields a row.
TEST(CsvStreaming, FieldsPerRowAreBounded) {
    TempDir dir;
    struct Case {
        const char* what;
        size_t commas;  // in the second row; the first is "a,b"
        kstv_result result;
        std::vector<uint64_t> counts;
    };
    // A row of n commas has n + 1 fields, so 1048575 commas are the most that pass. On success
    // "last" follows as a row of one field; on failure just the first row, of two fields, has been
    // delivered.
    const Case cases[] = {
        {"exactly 1048576 fields are delivered", 1048575, KSTV_OK, {2, 1048576, 1}},
        {"one field more fails after the earlier rows", 1048576, KSTV_ERR_FAILURE, {2}},
        {"two million commas fail the same way", 2000000, KSTV_ERR_FAILURE, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write_file(dir, "wide.csv", "a,b\n" + std::string(c.commas, ',') + "\nlast\n");
        std::vector<uint64_t> counts;
        kstv_error e{};
        // Taken after the file is written, so the text built for it is already part of the peak.
        const long before = max_rss_kib();
        EXPECT_EQ(kstv_io_csv_read_streaming(path.c_str(), ',', 0, count_only, &counts, nullptr, &e), c.result);
        EXPECT_LT(max_rss_kib() - before, 100L * 1024);
        EXPECT_EQ(counts, c.counts);
        if (c.result != KSTV_OK) {
            EXPECT_STREQ(e.message, "row exceeds 1048576 fields");
        }
    }
}

TEST(CsvStreaming, BadArgumentsAndFiles) {
    TempDir dir;
    uint64_t rows = 7;
    kstv_error e{};
    // collect would write through its null user pointer, so the failing calls here must return
    // before a row is delivered.
    EXPECT_EQ(kstv_io_csv_read_streaming(nullptr, ',', 64, collect, nullptr, &rows, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(e.message, "null path or callback");
    EXPECT_EQ(rows, 0u);
    const std::string path = write_file(dir, "x.csv", "a\n");
    EXPECT_EQ(kstv_io_csv_read_streaming(path.c_str(), ',', 64, nullptr, nullptr, &rows, &e), KSTV_ERR_INVALID_ARG);
    // Set again to show that a file that cannot be opened also resets the count to 0.
    rows = 7;
    EXPECT_EQ(kstv_io_csv_read_streaming((dir / "missing.csv").c_str(), ',', 64, collect, nullptr, &rows, &e),
              KSTV_ERR_IO);
    EXPECT_STREQ(e.message, "cannot open file");
    EXPECT_EQ(rows, 0u);
    // A directory is refused with the same message as a missing file.
    EXPECT_EQ(kstv_io_csv_read_streaming(dir.path().c_str(), ',', 64, collect, nullptr, nullptr, &e), KSTV_ERR_IO);
    EXPECT_STREQ(e.message, "cannot open file");
    Collected c;
    EXPECT_EQ(kstv_io_csv_read_streaming(path.c_str(), ',', 64, collect, &c, nullptr, nullptr), KSTV_OK);
}

// A stream that fails on read: the first page of this process's memory is never mapped.
TEST(CsvStreaming, ReadErrorMidStream) {
    uint64_t rows = 9;
    kstv_error e{};
    Collected c;
    // On Linux this file can be opened but not read at offset 0, which takes the reader past its
    // open check and into the read error.
    EXPECT_EQ(kstv_io_csv_read_streaming("/proc/self/mem", ',', 64, collect, &c, &rows, &e), KSTV_ERR_IO);
    EXPECT_STREQ(e.message, "read error mid-stream");
    EXPECT_EQ(rows, 0u);
}

// Places a given byte sequence so that it straddles the first refill of a 64 KiB buffer.
TEST(CsvStreaming, SequencesAcrossTheFirstRefill) {
    const std::size_t edge = 65536;
    const struct {
        const char* what;
        std::string opening;  // how the row that runs up to the edge begins
        std::string at_edge;  // its first byte is the buffer's last one
    } cases[] = {
        {"CR | LF", "", "\r\n"},
        {"CR | CR", "", "\r\r"},
        {"doubled quote split", "\"", "\"\"x\",z\n"},
        {"closing quote | delimiter", "\"", "\",z\n"},
        {"delimiter | quote", "", ",\"a,b\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "head,row\n" + c.opening;
        // The padding brings the text to 65535 bytes, so the first byte of at_edge is the last one
        // in the buffer. With no opening, the 9 bytes of "head,row" and its line feed leave 65526
        // bytes to fill. The long row still fits in 64 KiB once that first row has been consumed.
        text += std::string(edge - 1 - text.size(), 'p') + c.at_edge + "tail\n";
        ASSERT_EQ(text.compare(edge - 1, c.at_edge.size(), c.at_edge), 0);
        TempDir dir;
        const std::string path = write_file(dir, "edge.csv", text);
        const Outcome small = read_csv(path, 64);
        EXPECT_EQ(small.result, KSTV_OK) << small.error.message;
        EXPECT_EQ(small.rows, reference_rows(text, ','));
        EXPECT_EQ(small.rows, read_csv(path, 0).rows);
    }
}

namespace {

// A quoted, irregular CSV: quoted fields with delimiters, CR, LF and doubled quotes; rows ended by
// LF, CR LF or CR; empty lines.
std::string random_csv(std::size_t bytes, uint32_t seed) {
    // A fixed seed gives the same file on each run: mt19937 is specified exactly, and the
    // remainder in pick avoids the library's distributions, whose results may differ between
    // implementations.
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    // Used inside quotes. The quote comes as a pair, so it stands for one quote and cannot close
    // the field early.
    const char* pieces[] = {"a", "bc", "12.5", " ", ",", "\r", "\n", "\r\n", "\"\"", "xyz"};
    std::string out;
    while (out.size() < bytes) {
        const int fields = 1 + pick(8);
        for (int f = 0; f < fields; ++f) {
            if (f > 0) out += ',';
            const int kind = pick(4);
            const int length = pick(12);
            // One field in four, on average, is quoted; the others are lower-case letters,
            // possibly none.
            if (kind == 0) {
                out += '"';
                for (int k = 0; k < length; ++k) out += pieces[pick(10)];
                out += '"';
            } else {
                for (int k = 0; k < length; ++k) out += static_cast<char>('a' + pick(26));
            }
        }
        // Out of ten, five rows end in CR LF, three in LF, one in CR and one in LF followed by an
        // empty line. A CR before an empty row that ends in LF reads as one CR LF, which is why
        // the expected rows are parsed from the text and not recorded here.
        const int end = pick(10);
        out += end < 5 ? "\r\n" : end < 8 ? "\n" : end < 9 ? "\r" : "\n\n";
    }
    return out;
}

// Rows as one text: each field with its length, so no two different row lists look alike.
int32_t append_dump(uint64_t, const char* const* fields, uint64_t count, void* user) {
    auto* dump = static_cast<std::string*>(user);
    for (uint64_t i = 0; i < count; ++i) {
        // The length goes in front of the bytes, so "ab" is written as 2:ab and a comma or line
        // feed in a field cannot pass for structure.
        const std::size_t n = std::strlen(fields[i]);
        *dump += std::to_string(n) + ':';
        dump->append(fields[i], n);
    }
    *dump += '\n';
    return 0;
}

// Sends the parsed rows through append_dump, so both sides of the comparison are written in the
// same format. The pointers refer to strings in rows, which stay in place for the call.
std::string dump_of(const Rows& rows) {
    std::string dump;
    for (const Row& row : rows) {
        std::vector<const char*> fields;
        for (const std::string& f : row) fields.push_back(f.c_str());
        append_dump(0, fields.data(), fields.size(), &dump);
    }
    return dump;
}

struct Dump {
    kstv_result result;
    uint64_t rows;
    std::string text;
};

Dump dump_csv(const std::string& path, int32_t kb) {
    Dump d{};
    d.result = kstv_io_csv_read_streaming(path.c_str(), ',', kb, append_dump, &d.text, &d.rows, nullptr);
    return d;
}

}  // namespace

TEST(CsvStreaming, RandomFilesReadTheSameWithAnyBuffer) {
    for (uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        // Five million bytes make about 76 refills of a 64 KiB buffer, with quotes, delimiters and
        // line ends falling across many of them.
        const std::string text = random_csv(5 * 1000 * 1000, seed);
        TempDir dir;
        const std::string path = write_file(dir, "big.csv", text);
        const Dump small = dump_csv(path, 64);
        const Dump whole = dump_csv(path, 0);
        ASSERT_EQ(small.result, KSTV_OK);
        ASSERT_EQ(whole.result, KSTV_OK);
        // Without this floor, two reads that delivered next to nothing could still agree.
        EXPECT_GT(small.rows, 10000u);
        EXPECT_EQ(small.rows, whole.rows);
        // Compared as a plain condition, so a mismatch does not print megabytes of text.
        EXPECT_TRUE(small.text == whole.text);
        EXPECT_TRUE(whole.text == dump_of(reference_rows(text, ',')));
    }
}

TEST(CsvStreaming, BufferSizes) {
    // A 100,000-byte row needs a buffer of at least 98 KiB; smaller requests are raised to 64 KiB.
    TempDir dir;
    const std::string path = write_file(dir, "row.csv", std::string(100000, 'r') + "\n");
    // With its line feed the row is 100001 bytes: 97 KiB is 99328 and too small, 98 KiB is 100352
    // and enough. Sizes 0 and -5 must end up with a buffer that holds the row, and so must the
    // very large request.
    const struct {
        int32_t kb;
        kstv_result expected;
    } cases[] = {{1, KSTV_ERR_FAILURE}, {63, KSTV_ERR_FAILURE}, {64, KSTV_ERR_FAILURE},
                 {97, KSTV_ERR_FAILURE}, {98, KSTV_OK},       {0, KSTV_OK},
                 {-5, KSTV_OK},          {2000000, KSTV_OK}};
    for (const auto& c : cases) EXPECT_EQ(read_csv(path, c.kb).result, c.expected) << c.kb;
}
