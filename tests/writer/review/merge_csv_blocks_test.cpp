// The recipient reader's block edges: a quote, separator, CR LF, NUL or doubled quote at every
// offset of a 64-byte block, lengths that are not a multiple of the block, quotes that never
// close, a byte-order mark, and the uncommon forms that send the rest of the text to the byte-wise
// reader after many common blocks. Then random texts against the dialect read one byte at a time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "merge_source.hpp"

namespace kestova::writer {
namespace {

using namespace std::string_literals;

using BlockRows = std::vector<std::vector<std::string>>;

struct BlockRead {
    bool ok = false;
    std::vector<std::string> headers;
    BlockRows records;
    bool operator==(const BlockRead&) const = default;
};

BlockRead read_through_loader(const std::string& bytes) {
    BlockRead r;
    MergeSource s;
    r.ok = merge_load_csv(bytes, "b.csv", s);
    if (!r.ok) return r;
    r.headers = s.headers;
    for (const auto record : s.records) r.records.emplace_back(record.begin(), record.end());
    return r;
}

// The dialect one byte at a time: a quote opens quoting only in a cell with no bytes yet, "" in
// quotes is one quote, CR outside quotes is skipped, a row of one empty cell is blank, the first
// row kept is the header row, records are padded or cut to it.
BlockRead read_bytewise_model(const std::string& bytes) {
    size_t i = bytes.size() > 2 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    BlockRows rows;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    const auto end_row = [&] {
        row.push_back(cell);
        cell.clear();
        if (row.size() >= 2 || !row[0].empty()) rows.push_back(row);
        row.clear();
    };
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoted) {
            if (c != '"') cell += c;
            else if (i + 1 < bytes.size() && bytes[i + 1] == '"') cell += bytes[i++];
            else quoted = false;
        } else if (c == '"') {
            if (cell.empty()) quoted = true;
            else cell += c;
        } else if (c == ',') {
            row.push_back(cell);
            cell.clear();
        } else if (c == '\n') {
            end_row();
        } else if (c != '\r') {
            cell += c;
        }
    }
    if (!cell.empty() || !row.empty()) end_row();
    BlockRead r;
    if (rows.size() < 2) return r;
    r.ok = true;
    r.headers = rows[0];
    for (size_t k = 1; k < rows.size(); ++k) {
        rows[k].resize(r.headers.size());
        r.records.push_back(rows[k]);
    }
    return r;
}

std::string xs(size_t n) { return std::string(n, 'x'); }

// Every offset of two blocks and a little more, counted from the first byte after the header row
// (where the block reader begins) or from the file's first byte.
constexpr size_t kOffsets = 140;

TEST(RecipientCsvBlocks, EdgesAtEveryOffset) {
    struct Case {
        const char* what;
        std::string (*bytes)(size_t k);
        BlockRead (*expected)(size_t k);
    };
    const std::vector<Case> cases = {
        {"separator at k",
         [](size_t k) { return "a,b\n" + xs(k) + ",y\n"; },
         [](size_t k) { return BlockRead{true, {"a", "b"}, {{xs(k), "y"}}}; }},
        {"quoted cell opening at k, comma and LF inside",
         [](size_t k) { return "a,b\n" + xs(k) + ",\"p,\nq\"\n"; },
         [](size_t k) { return BlockRead{true, {"a", "b"}, {{xs(k), "p,\nq"}}}; }},
        {"doubled quote at k",
         [](size_t k) { return "a,b\n\"" + xs(k) + "\"\"" + xs(3) + "\",z\r\n"; },
         [](size_t k) { return BlockRead{true, {"a", "b"}, {{xs(k) + "\"xxx", "z"}}}; }},
        {"CR LF at k, then another row",
         [](size_t k) { return "a,b\r\n" + xs(k) + "\r\nz,w\r\n"; },
         [](size_t k) {
             BlockRead r{true, {"a", "b"}, {{xs(k), ""}, {"z", "w"}}};
             if (k == 0) r.records.erase(r.records.begin());  // a blank line
             return r;
         }},
        {"closing quote and CR LF at k",
         [](size_t k) { return "a\r\n\"" + xs(k) + "\"\r\n\"\"\r\nq\r\n"; },
         [](size_t k) {
             BlockRead r{true, {"a"}, {{xs(k)}, {"q"}}};
             if (k == 0) r.records.erase(r.records.begin());  // "" alone is a blank line
             return r;
         }},
        {"last row without a line end, k bytes long",
         [](size_t k) { return "a,b\n1,2\n" + xs(k); },
         [](size_t k) {
             BlockRead r{true, {"a", "b"}, {{"1", "2"}}};
             if (k > 0) r.records.push_back({xs(k), ""});
             return r;
         }},
        {"quote that never closes, from k",
         [](size_t k) { return "a,b\n" + xs(k) + ",\"open,\r\n" + xs(70) + "\"\"y"; },
         [](size_t k) { return BlockRead{true, {"a", "b"}, {{xs(k), "open,\r\n" + xs(70) + "\"y"}}}; }},
        {"NUL bytes in and out of quotes",
         [](size_t k) { return "a,b\n" + std::string(k, '\0') + ",\"\0\"\n"s; },
         [](size_t k) { return BlockRead{true, {"a", "b"}, {{std::string(k, '\0'), std::string(1, '\0')}}}; }},
        {"byte-order mark before a quoted header, k blank lines after",
         [](size_t k) { return "\xEF\xBB\xBF\"h\"\"1\",h2\n" + std::string(k, '\n') + "1,2\n"; },
         [](size_t k) { return BlockRead{true, {"h\"1", "h2"}, {{"1", "2"}}}; }},
        {"quote inside an unquoted cell at k",
         [](size_t k) { return "a,b\n" + xs(k + 1) + "\"y,\"z\"\n"; },
         [](size_t k) { return BlockRead{true, {"a", "b"}, {{xs(k + 1) + "\"y", "z"}}}; }},
        {"text after a closing quote at k",
         [](size_t k) { return "a,b\n\"" + xs(k) + "\"t\"u,v\n"; },
         [](size_t k) { return BlockRead{true, {"a", "b"}, {{xs(k) + "t\"u", "v"}}}; }},
        {"lone CR at k",
         [](size_t k) { return "a,b\n" + xs(k) + "\ry,\r\rv\r\n"; },
         [](size_t k) { return BlockRead{true, {"a", "b"}, {{xs(k) + "y", "v"}}}; }},
        {"an empty quoted cell, CR, then a quote that opens again",
         [](size_t k) { return "a,b\n" + xs(k) + ",\"\"\r\"q,\"\n"; },
         [](size_t k) { return BlockRead{true, {"a", "b"}, {{xs(k), "q,"}}}; }},
        {"a quote right after a CR at a cell start",
         [](size_t k) { return "a,b\n" + xs(k) + ",\r\"q,\"\n"; },
         [](size_t k) { return BlockRead{true, {"a", "b"}, {{xs(k), "q,"}}}; }},
    };
    for (const Case& c : cases)
        for (size_t k = 0; k < kOffsets; ++k) {
            const std::string bytes = c.bytes(k);
            const BlockRead got = read_through_loader(bytes);
            ASSERT_EQ(got, c.expected(k)) << c.what << ", k = " << k;
            ASSERT_EQ(got, read_bytewise_model(bytes)) << c.what << ", k = " << k;
        }
}

// Many common blocks first, so the uncommon form meets the block reader deep in the text.
TEST(RecipientCsvBlocks, UncommonFormsAfterManyBlocks) {
    std::string common = "Nombre,Nota,Codigo\r\n";
    BlockRows rows;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        common += "P" + n + ",\"dice \"\"s\xC3\xAD\"\", " + n + "\"," + n + "\r\n";
        rows.push_back({"P" + n, "dice \"s\xC3\xAD\", " + n, n});
    }
    const std::vector<std::pair<std::string, std::vector<std::string>>> tails = {
        {"q\"uote,b,c\r\n", {"q\"uote", "b", "c"}},
        {"\"ab\"c,d\r\n", {"abc", "d", ""}},
        {"x\ry,z\r\r\n", {"xy", "z", ""}},
        {"\"open, to the end\r\nP,1", {"open, to the end\r\nP,1", "", ""}},
        {"a,b,c,d,e\n\n,\n", {"a", "b", "c"}},
    };
    for (const auto& [tail, record] : tails) {
        BlockRead expected{true, {"Nombre", "Nota", "Codigo"}, rows};
        expected.records.push_back(record);
        if (tail == "a,b,c,d,e\n\n,\n") expected.records.push_back({"", "", ""});
        ASSERT_EQ(read_through_loader(common + tail), expected) << tail;
    }
}

// Random texts: common rows with a few bytes changed into quotes, separators, CRs, LFs and NULs,
// and texts of pieces that break readers, each read as the dialect reads them byte by byte.
TEST(RecipientCsvBlocks, RandomTextsReadAsTheDialect) {
    const std::vector<std::string> pieces = {
        "\"", "\"\"", ",", "\r", "\n", "\r\n", "\xEF\xBB\xBF", std::string(1, '\0'), "a", "bc",
        xs(29), "\"q,\r\n\"\"x\"", ",\"\",", "\xC3\xB1",
    };
    const std::string specials = std::string("\",\r\n", 4) + std::string(1, '\0');
    std::mt19937 rng(6201);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        if (round % 2 == 0) {
            bytes = "a,b,c\r\n";
            for (int r = 0, rows = static_cast<int>(rng() % 12); r < rows; ++r)
                bytes += xs(rng() % 20) + ",\"" + xs(rng() % 9) + "\"\"" + xs(rng() % 30) + ",\"\r\n" + "\"," +
                         xs(rng() % 4) + "\r\n";
            for (int m = 0, changes = static_cast<int>(rng() % 3); m < changes && !bytes.empty(); ++m)
                bytes[rng() % bytes.size()] = specials[rng() % specials.size()];
        } else {
            for (int i = 0, n = static_cast<int>(rng() % 80); i < n; ++i) bytes += pieces[rng() % pieces.size()];
        }
        bytes.insert(0, std::string(rng() % 70, '\n'));  // blank lines move every byte within the blocks
        ASSERT_EQ(read_through_loader(bytes), read_bytewise_model(bytes)) << "round " << round;
    }
}

}  // namespace
}  // namespace kestova::writer
