// Writing test GGUF files into a temporary folder.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "gguf_reader.hpp"
#include "gguf_writer.hpp"
#include "support/temp_dir.hpp"

namespace kstv_llm::test {

inline std::string write_file(const kstv::test::TempDir& dir, const std::string& name,
                              const std::vector<uint8_t>& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Opens bytes as a GGUF file; the error text is left in error.
struct Opened {
    GGUFModel* model = nullptr;
    std::string error;
    ~Opened() { gguf_close(model); }
};

inline void open_bytes(const kstv::test::TempDir& dir, const std::vector<uint8_t>& bytes, Opened& out,
                       const std::string& name = "t.gguf") {
    const std::string path = write_file(dir, name, bytes);
    out.model = gguf_open(path.c_str(), out.error);
}

}  // namespace kstv_llm::test
