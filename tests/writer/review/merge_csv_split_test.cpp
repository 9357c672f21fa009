// The recipient reader cut in two parts read on two threads against the same text read on one:
// a small text cut at every byte, with each block reader and byte by byte, gives the same cells
// and the same result; large texts are cut by their size (not on a thread pinned to one
// processor), and a limit reached in the second part
// fails the read as it does on one thread.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <tuple>
#include <vector>

#include "merge_csv_reader.hpp"

namespace kestova::writer {
namespace {

struct SplitRead {
    bool ok = false;
    std::vector<std::string> headers;
    std::vector<std::string> cells;  // every tenth of a list of millions
    bool second_part = false;        // a second thread read some of the records
    bool operator==(const SplitRead& other) const {
        return ok == other.ok && headers == other.headers && cells == other.cells;
    }
};

SplitRead read_split(std::string bytes, size_t from, CsvLanes lanes, size_t split_from) {
    MergeCsvRows rows;
    SplitRead r;
    r.ok = read_merge_csv(bytes.data(), bytes.size(), from, rows, lanes, split_from);
    r.second_part = rows.rest.size > 0;
    if (!r.ok) return r;
    r.headers = rows.headers;
    const size_t total = rows.cells.size + rows.rest.size;
    for (size_t i = 0; i < total; i += total > 100000 ? 10 : 1) {
        const MergeRecords::Span span =
            i < rows.cells.size ? rows.cells.spans[i] : rows.rest.spans[i - rows.cells.size];
        r.cells.emplace_back(bytes.data() + span.begin, span.end - span.begin);
    }
    r.cells.push_back(std::to_string(total));
    return r;
}

constexpr CsvLanes kEveryLanes[] = {CsvLanes::bytewise, CsvLanes::best, CsvLanes::sse2};

TEST(RecipientCsvSplit, EveryCutReadsAsOneThread) {
    struct Shape {
        const char* what;
        std::string bytes;
        size_t from;        // 3 after a byte-order mark
        bool second_part;   // some cut reads records on the second thread (not when an uncommon
                            // quote or CR starts the records: the parity is not trusted past it)
    };
    const std::vector<Shape> shapes = {
        {"plain rows", "h,g\na,b\nc,d\ne,f\n", 0, true},
        {"a quoted cell holding line ends", "h1,h2\na,\"x\ny\nz\"\nb,c\n\"p\nq\",r\n", 0, true},
        {"doubled quotes at and around the cut", "h,g\n\"a\"\"\n\"\"b\",c\n\"\"\"\"\n\"\",\"\"\"x\"\nd,e\n", 0, true},
        {"CR, CR LF and LF line ends", "h,g\r\na,b\r\nc,d\re,f\n\r\ng,h\r\n\"i\r\n\",j\r", 0, true},
        {"no line end after the cut", "h,g\na,b\nc,d", 0, true},
        {"rows wider and narrower than the header", "h,g\na,b\nc,d,e,f\ng\n,,,\nk,l\n", 0, true},
        {"blank lines", "h,g\n\n\na,b\n\n,\nc\n\n", 0, true},
        {"an unclosed quote", "h,g\na,b\n\"open,\nc,d\ne,f\n", 0, true},
        {"a byte-order mark", "\xEF\xBB\xBFh,g\na,b\nc,\"d\"\"\"\n", 3, true},
        {"a quote inside an unquoted cell before the cut", "h,g\na\"b,c\nd,\"e\nf\",g\nh,i\nj,k\n", 0, false},
        {"text after a closing quote", "h,g\n\"a\"b\"c,d\ne,\"f\"\"\"g\nh,i\nj,\"k\n\"\n", 0, false},
        {"a CR inside an unquoted cell", "h,g\na\rb,c\n\"d\"\r,e\nf,g\n", 0, false},
        {"blank lines before the header row", "\n\n\nh,g\na,b\nc,d\n", 0, true},
        {"only a header row", "h,g\n\n\n", 0, false},
        {"one record", "h,g\na,b\n", 0, false},
    };
    for (const Shape& shape : shapes)
        for (const CsvLanes lanes : kEveryLanes) {
            const SplitRead expected = read_split(shape.bytes, shape.from, lanes, kCsvNoSplit);
            EXPECT_FALSE(expected.second_part) << shape.what;
            bool second_part = false;
            for (size_t cut = 1; cut <= shape.bytes.size(); ++cut) {
                const SplitRead got = read_split(shape.bytes, shape.from, lanes, cut);
                second_part = second_part || got.second_part;
                ASSERT_EQ(got, expected) << shape.what << ", cut from byte " << cut << ", lanes "
                                         << static_cast<int>(lanes);
            }
            EXPECT_EQ(second_part, shape.second_part) << shape.what << ", lanes " << static_cast<int>(lanes);
        }
}

// A list of several blocks with quoted, doubled-quote and multi-line cells, cut across it.
TEST(RecipientCsvSplit, LongListCutAnywhere) {
    std::string bytes = "Nombre,Nota,Codigo\r\n";
    for (int i = 0; i < 60; ++i)
        bytes += "P" + std::to_string(i) + ",\"dice \"\"s\"\"\n" + std::string(i % 7, 'x') + "\"," +
                 std::to_string(i) + (i % 5 == 0 ? "\n" : "\r\n");
    for (const CsvLanes lanes : kEveryLanes) {
        const SplitRead expected = read_split(bytes, 0, lanes, kCsvNoSplit);
        ASSERT_TRUE(expected.ok);
        for (size_t cut = 1; cut <= bytes.size(); cut += 7)
            ASSERT_EQ(read_split(bytes, 0, lanes, cut), expected) << "cut from byte " << cut;
    }
}

// Texts from kCsvSplitBytes on are cut without being asked; a quote of an uncommon form early on
// leaves the parity wrong at the cut, and the read goes on as on one thread.
TEST(RecipientCsvSplit, LargeTextsCutBySize) {
    std::string common = "Nombre,Direccion,Nota\r\n";
    while (common.size() < kCsvSplitBytes + 4096)
        common += "Persona,\"Calle 1, 3\",\"dice \"\"si\"\"\"\r\n";
    const std::string uncommon = "Nombre,Direccion,Nota\r\nAna\"x,\"y\r\n" + common.substr(23);
    for (const auto& [what, bytes, second_part] :
         {std::tuple{"common quotes", common, true}, std::tuple{"a quote inside a cell", uncommon, false}}) {
        const SplitRead expected = read_split(bytes, 0, CsvLanes::best, kCsvNoSplit);
        const SplitRead got = read_split(bytes, 0, CsvLanes::best, kCsvSplitBySize);
        EXPECT_EQ(got, expected) << what;
        EXPECT_EQ(got.second_part, second_part && csv_second_thread_helps()) << what;
    }
    const std::string small = common.substr(0, 4096);
    EXPECT_FALSE(read_split(small, 0, CsvLanes::best, kCsvSplitBySize).second_part);

    // A thread pinned to one processor reads on alone, with the same cells.
    cpu_set_t before, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const bool helps = csv_second_thread_helps();
    const SplitRead alone = read_split(common, 0, CsvLanes::best, kCsvSplitBySize);
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_FALSE(helps);
    EXPECT_FALSE(alone.second_part);
    EXPECT_EQ(alone, read_split(common, 0, CsvLanes::best, kCsvNoSplit));
}

// The cell limit reached in the second part, at its first row or later, or just not reached.
TEST(RecipientCsvSplit, CellLimitInTheSecondPart) {
    const size_t width = kMaxRecipientCells / 64;
    std::string header;
    for (size_t c = 0; c < width; ++c) header += c ? ",h" : "h";
    header += '\n';
    struct Case {
        int rows;
        int cut_after;  // rows before the cut
        bool ok;
    };
    for (const Case& c : {Case{64, 32, true}, Case{65, 32, false}, Case{65, 64, false}, Case{80, 1, false}}) {
        std::string bytes = header;
        size_t cut = 0;
        for (int r = 0; r < c.rows; ++r) {
            if (r == c.cut_after) cut = bytes.size() - 1;  // the line end before row r
            bytes += "r" + std::to_string(r) + "\n";
        }
        const SplitRead got = read_split(bytes, 0, CsvLanes::best, cut);
        const SplitRead expected = read_split(bytes, 0, CsvLanes::best, kCsvNoSplit);
        EXPECT_EQ(got, expected) << c.rows << " rows, cut after " << c.cut_after;
        EXPECT_EQ(got.ok, c.ok) << c.rows << " rows, cut after " << c.cut_after;
    }
}

}  // namespace
}  // namespace kestova::writer
