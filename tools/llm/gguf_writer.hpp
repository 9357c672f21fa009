// A small GGUF writer for tests and tools: version-3 files (or any version, for crafted
// files) with arbitrary metadata and tensors of every type the engine computes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kstv_llm::tooling {

// Little-endian byte building, also used by tests that craft hostile files by hand.
struct Bytes {
    std::vector<uint8_t> data;
    void u8(uint8_t v) { data.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void f32(float v);
    void f64(double v);
    void str(const std::string& s);
    void raw(const void* p, size_t n);
    void zeros(size_t n) { data.insert(data.end(), n, 0); }
};

class GGUFWriter {
public:
    uint32_t version = 3;
    // Data section alignment; also written as general.alignment when set_alignment is called.
    uint64_t alignment = 32;

    void set_u8(const std::string& key, uint8_t v);
    void set_i8(const std::string& key, int8_t v);
    void set_u16(const std::string& key, uint16_t v);
    void set_i16(const std::string& key, int16_t v);
    void set_u32(const std::string& key, uint32_t v);
    void set_i32(const std::string& key, int32_t v);
    void set_u64(const std::string& key, uint64_t v);
    void set_i64(const std::string& key, int64_t v);
    void set_f32(const std::string& key, float v);
    void set_f64(const std::string& key, double v);
    void set_bool(const std::string& key, bool v);
    void set_string(const std::string& key, const std::string& v);
    void set_strings(const std::string& key, const std::vector<std::string>& v);
    void set_i32s(const std::string& key, const std::vector<int32_t>& v);
    void set_f32s(const std::string& key, const std::vector<float>& v);
    // A value given as its type code and encoded bytes (for crafted files).
    void set_raw(const std::string& key, uint32_t type, const std::vector<uint8_t>& encoded);
    void set_alignment(uint32_t a);

    // A tensor from stored bytes. dims innermost first. offset overrides the computed one.
    void add_tensor_bytes(const std::string& name, int32_t type, const std::vector<int64_t>& dims,
                          std::vector<uint8_t> data, std::optional<uint64_t> offset = std::nullopt);
    // A tensor from float values, quantized to the type row by row (dims[0] is the row length).
    void add_tensor(const std::string& name, int32_t type, const std::vector<int64_t>& dims,
                    const std::vector<float>& values);
    // A tensor of the type filled with values drawn from seed in [-scale, scale].
    void add_random_tensor(const std::string& name, int32_t type, const std::vector<int64_t>& dims, uint32_t seed,
                           float scale = 1.0f);

    std::vector<uint8_t> bytes() const;
    // Writes the file; false with the system's text in error.
    bool write(const std::string& path, std::string* error = nullptr) const;

    // Drops every metadata value and tensor of that name (to replace one in a ready file).
    void remove(const std::string& name);

private:
    struct Entry {
        std::string key;
        uint32_t type;
        std::vector<uint8_t> encoded;
    };
    struct TensorEntry {
        std::string name;
        int32_t type;
        std::vector<int64_t> dims;
        std::vector<uint8_t> data;
        std::optional<uint64_t> offset;
    };
    std::vector<Entry> metadata_;
    std::vector<TensorEntry> tensors_;
};

// Values in [-scale, scale] from a seed, the same on every machine.
std::vector<float> random_values(uint32_t seed, size_t n, float scale = 1.0f);

}  // namespace kstv_llm::tooling
