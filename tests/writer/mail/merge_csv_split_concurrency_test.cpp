// The recipient reader's two-thread read under ThreadSanitizer: large lists loaded by size (the
// second thread reads its part of the same text while this one reads the first), several loads at
// once, a list whose quotes send the read back to one thread and a list over the cell limit.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "merge_csv_reader.hpp"
#include "merge_source.hpp"

namespace kestova::writer {
namespace {

std::string large_list(const std::string& first_row) {
    std::string bytes = "Nombre,Direccion,Nota\r\n" + first_row;
    for (int i = 0; bytes.size() < kCsvSplitBytes + 65536; ++i)
        bytes += "Persona" + std::to_string(i) + ",\"Calle " + std::to_string(i) + ", 3\",\"dice \"\"si\"\"\"\r\n";
    return bytes;
}

// Every cell of a load, in order.
std::vector<std::string> cells_of(const MergeSource& source) {
    std::vector<std::string> cells;
    for (const auto record : source.records)
        for (const std::string_view cell : record) cells.emplace_back(cell);
    return cells;
}

std::vector<std::string> one_thread_cells(std::string bytes) {
    MergeCsvRows rows;
    if (!read_merge_csv(bytes.data(), bytes.size(), 0, rows, CsvLanes::best, kCsvNoSplit)) return {};
    std::vector<std::string> cells;
    for (size_t i = 0; i < rows.cells.size; ++i)
        cells.emplace_back(bytes.data() + rows.cells.spans[i].begin, rows.cells.spans[i].end - rows.cells.spans[i].begin);
    return cells;
}

TEST(RecipientCsvSplitConcurrency, LoadsAsOneThread) {
    const std::vector<std::string> lists = {large_list(""), large_list("Ana\"x,\"y\r\n")};
    for (const std::string& bytes : lists) {
        const std::vector<std::string> expected = one_thread_cells(bytes);
        ASSERT_FALSE(expected.empty());
        std::vector<std::thread> loaders;
        std::vector<std::vector<std::string>> got(3);
        for (size_t t = 0; t < got.size(); ++t)
            loaders.emplace_back([&, t] {
                for (int round = 0; round < 2; ++round) {
                    MergeSource source;
                    if (merge_load_csv(bytes, "list.csv", source)) got[t] = cells_of(source);
                }
            });
        for (std::thread& loader : loaders) loader.join();
        for (const auto& cells : got) EXPECT_EQ(cells, expected);
    }
}

TEST(RecipientCsvSplitConcurrency, CellLimitInTheSecondPart) {
    std::string bytes;
    for (size_t c = 0; c < kMaxRecipientCells / 4096; ++c) bytes += c ? ",h" : "h";
    bytes += '\n';
    while (bytes.size() < kCsvSplitBytes + 65536) bytes += "r\n";  // far more than 4096 rows
    MergeSource source;
    source.path = "earlier.csv";
    EXPECT_FALSE(merge_load_csv(bytes, "list.csv", source));
    EXPECT_EQ(source.path, "earlier.csv");
}

}  // namespace
}  // namespace kestova::writer
