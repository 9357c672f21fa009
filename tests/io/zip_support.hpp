// Small helpers over the kstv_zip_* calls for the zip tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kstv_io.h"

namespace kstv::test {

struct EntrySpec {
    std::string name;
    std::string data;
    int32_t level = 6;
};

// Writes an archive through the library's writer; fails the test on any refusal.
inline void write_archive(const std::string& path, const std::vector<EntrySpec>& entries) {
    kstv_zip_writer* writer = nullptr;
    kstv_error e{};
    ASSERT_EQ(kstv_zip_writer_create(path.c_str(), &writer, &e), KSTV_OK) << e.message;
    for (const EntrySpec& entry : entries)
        ASSERT_EQ(kstv_zip_writer_add_entry(writer, entry.name.c_str(), entry.data.data(), entry.data.size(),
                                            entry.level, &e),
                  KSTV_OK)
            << e.message;
    ASSERT_EQ(kstv_zip_writer_close(writer, &e), KSTV_OK) << e.message;
}

struct EntryRead {
    kstv_result result;
    std::string data;
    std::string message;
};

// Asks for the size, then reads into a buffer of exactly that size (so AddressSanitizer sees any
// byte written past it).
inline EntryRead read_entry(kstv_zip_reader* reader, const std::string& name) {
    kstv_error e{};
    size_t len = 0;
    kstv_result r = kstv_zip_reader_read_entry(reader, name.c_str(), nullptr, &len, &e);
    if (r != KSTV_ERR_FAILURE) return {r, {}, e.message};
    std::unique_ptr<uint8_t[]> exact(new uint8_t[len == 0 ? 1 : len]);
    r = kstv_zip_reader_read_entry(reader, name.c_str(), exact.get(), &len, &e);
    if (r != KSTV_OK) return {r, {}, e.message};
    return {r, std::string(reinterpret_cast<const char*>(exact.get()), len), {}};
}

inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void put_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace kstv::test
