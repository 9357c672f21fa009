// The streaming CSV reader: the input as a file, read with the first byte's delimiter and a
// buffer of 64 KiB, every field of every row touched; a stop asked for at row 1000 must stop. A
// second read skips a leading byte-order mark: without one it must read the same.
#include <cstring>

#include "fuzz_support.hpp"
#include "kstv_io.h"

namespace {

constexpr size_t kMaxInput = 256 << 10;

struct Count {
    uint64_t rows = 0;
    uint64_t bytes = 0;
};

int32_t on_row(uint64_t row_index, const char* const* fields, uint64_t field_count, void* user) {
    auto* c = static_cast<Count*>(user);
    if (row_index != c->rows) KSTV_FUZZ_FAIL("rows are delivered in order, none skipped");
    ++c->rows;
    for (uint64_t i = 0; i < field_count; ++i) c->bytes += std::strlen(fields[i]);
    return row_index >= 999 ? 1 : 0;
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    seeds.push_back({"plain.csv", ",a,b,c\n1,2,3\n4,5,6\n"});
    seeds.push_back({"quoted.csv", ",\"a,b\",\"say \"\"hi\"\"\"\r\n\"multi\nline\",x\rlast"});
    seeds.push_back({"semicolon.csv", ";\xEF\xBB\xBFname;value\n;\n\"\";\"open"});
    seeds.push_back({"tab.csv", "\tx\ty\n\n\n1\t2\t3\t4"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return -1;
    const char delimiter = static_cast<char>(data[0]);
    const std::string& path = kstv::fuzz::input_file(data + 1, size - 1);
    Count count;
    uint64_t rows = 0;
    kstv_error err{};
    const kstv_result rc = kstv_io_csv_read_streaming(path.c_str(), delimiter, 64, on_row, &count, &rows, &err);
    if (rc == KSTV_OK && rows != count.rows) KSTV_FUZZ_FAIL("unexpected result");
    if (count.rows > 1000) KSTV_FUZZ_FAIL("unexpected result");
    if (rc != KSTV_OK && err.message[0] == '\0') KSTV_FUZZ_FAIL("a failure always says why");
    Count skipped;
    uint64_t skipped_rows = 0;
    kstv_error skipped_err{};
    const kstv_result skipped_rc = kstv_io_csv_read_streaming_v2(path.c_str(), delimiter, 64, KSTV_CSV_SKIP_BOM, on_row,
                                                                 &skipped, &skipped_rows, &skipped_err);
    const bool marked = size >= 4 && std::memcmp(data + 1, "\xEF\xBB\xBF", 3) == 0;
    if (!marked && (skipped_rc != rc || skipped.rows != count.rows || skipped.bytes != count.bytes))
        KSTV_FUZZ_FAIL("skipping a mark that is not there changes nothing");
    return 0;
}
