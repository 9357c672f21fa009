// The zip reader: open an archive, list it through libzip, then size and read every entry (also
// into a buffer one byte short) through kstv_io.
#include <cstring>
#include <vector>

#include "fuzz_support.hpp"
#include "kstv_io.h"

namespace {

// 1 MiB; a larger input is turned away with -1, which tells libFuzzer to keep it out of the
// corpus.
constexpr size_t kMaxInput = 1 << 20;
constexpr size_t kMaxEntry = 4 << 20;  // larger declared sizes are only sized, not read

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        int level;
    };
    // Between them the seeds cover an empty body, a folder in a name, a long run that compresses
    // well and a non-ASCII name.
    const Case cases[] = {
        {"stored", {{"a.txt", "hello"}, {"dir/b.xml", "<r><c v=\"1\"/></r>"}, {"empty", ""}}, 0},
        {"deflated", {{"a.txt", std::string(3000, 'x') + "tail"}, {"\xC3\xB1.txt", "utf-8 name"}}, 6},
        {"one", {{"mimetype", "application/vnd.kestova"}}, 9},
    };
    const std::string dir = kstv::fuzz::scratch_dir();
    for (const Case& c : cases) {
        // Every case reuses this path, so each archive must be read back before the next one is
        // written.
        const std::string path = dir + "/seed.zip";
        kstv_zip_writer* w = nullptr;
        if (kstv_zip_writer_create(path.c_str(), &w, nullptr) != KSTV_OK) continue;
        for (const auto& [name, body] : c.entries)
            kstv_zip_writer_add_entry(w, name.c_str(), body.data(), body.size(), c.level, nullptr);
        // Close comes before read_whole because a zip's central directory is written last.
        if (kstv_zip_writer_close(w, nullptr) != KSTV_OK) continue;
        seeds.push_back({std::string(c.name) + ".zip", kstv::fuzz::read_whole(path)});
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    const std::string& path = kstv::fuzz::input_file(data, size);
    kstv_zip_reader* r = nullptr;
    kstv_error err{};
    if (kstv_zip_reader_open(path.c_str(), &r, &err) != KSTV_OK) return 0;
    std::vector<uint8_t> buf;
    for (const std::string& name : kstv::fuzz::zip_entry_names(path)) {
        const int64_t declared = kstv_zip_reader_entry_size(r, name.c_str());
        size_t len = 0;
        kstv_error e{};
        // A null buffer with length 0 asks for the size: KSTV_ERR_FAILURE is the expected answer,
        // with the size in len. Any other code skips the entry.
        kstv_result rc = kstv_zip_reader_read_entry(r, name.c_str(), nullptr, &len, &e);
        if (rc != KSTV_ERR_FAILURE || len > kMaxEntry) continue;
        if (declared >= 0 && static_cast<uint64_t>(declared) != len) KSTV_FUZZ_FAIL("One byte short must be refused without a write past the end.");
        // An empty entry has no shorter buffer, and len - 1 would wrap around.
        if (len > 0) {
            // For the 5-byte "hello" the buffer and cap are both 4, and KSTV_OK counts as a
            // failure.
            buf.assign(len - 1, 0);
            size_t cap = len - 1;
            rc = kstv_zip_reader_read_entry(r, name.c_str(), buf.data(), &cap, &e);
            if (rc == KSTV_OK) KSTV_FUZZ_FAIL("unexpected result");
        }
        // Now the exact size. The result is ignored, since damaged entry data may rightly fail to
        // read.
        buf.assign(len, 0);
        size_t cap = len;
        kstv_zip_reader_read_entry(r, name.c_str(), buf.data(), &cap, &e);
    }
    kstv_zip_reader_read_entry(r, "no such entry", nullptr, nullptr, nullptr);
    kstv_zip_reader_close(r);
    return 0;
}
