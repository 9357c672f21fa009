// The GGUF model file: a read-only mapping, its metadata and its tensor table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "file_guard.hpp"

namespace kstv_llm {

// Value type codes of the metadata.
enum GGUFValueType : uint32_t {
    GGUF_UINT8 = 0, GGUF_INT8 = 1, GGUF_UINT16 = 2, GGUF_INT16 = 3, GGUF_UINT32 = 4, GGUF_INT32 = 5,
    GGUF_FLOAT32 = 6, GGUF_BOOL = 7, GGUF_STRING = 8, GGUF_ARRAY = 9, GGUF_UINT64 = 10, GGUF_INT64 = 11,
    GGUF_FLOAT64 = 12,
};

// One metadata value. Members the type does not use stay zero or empty.
struct GGUFValue {
    uint32_t type = 0;
    uint64_t uint_value = 0;
    int64_t int_value = 0;
    double float_value = 0.0;
    std::string string_value;
    uint32_t element_type = 0;
    std::vector<GGUFValue> elements;

    uint64_t as_u64() const;
    int64_t as_i64() const;
    double as_f64() const;
};

// One tensor of the file; `data` points into the mapping.
struct Tensor {
    std::string name;
    int32_t type = 0;
    int64_t ne[4] = {1, 1, 1, 1};
    const uint8_t* data = nullptr;
    uint64_t nbytes = 0;
};

struct GGUFModel {
    std::map<std::string, GGUFValue> metadata;
    uint32_t version = 0;
    uint64_t alignment = 32;
    std::vector<Tensor> tensors;
    const uint8_t* mapping = nullptr;
    uint64_t mapping_size = 0;
    // Tells whether the file still is what was mapped (see file_guard.hpp).
    FileGuard guard;

    GGUFModel() = default;
    GGUFModel(const GGUFModel&) = delete;
    GGUFModel& operator=(const GGUFModel&) = delete;
    ~GGUFModel() { unmap(); }

    // Unmaps the file and lets the guard go; the tensors' data pointers become invalid.
    void unmap();

    bool has(const std::string& key) const { return metadata.count(key) != 0; }
    const GGUFValue* get(const std::string& key) const;
    // The elements of an array value; null when missing or not an array.
    const std::vector<GGUFValue>* get_array(const std::string& key) const;
    // The text of a string value; the default for a missing key or any other type.
    std::string get_string(const std::string& key, const std::string& def = "") const;
    // The numeric getters accept any type (a string or array reads as 0).
    bool get_bool(const std::string& key, bool def) const;
    uint32_t get_u32(const std::string& key, uint32_t def) const;
    uint64_t get_u64(const std::string& key, uint64_t def) const;
    int32_t get_i32(const std::string& key, int32_t def) const;
    float get_f32(const std::string& key, float def) const;
    // The first tensor of that name in file order; null when none.
    const Tensor* find_tensor(const std::string& name) const;
};

// A row of the reader's type table: what it accepts and how many bytes a tensor takes.
struct GGUFTypeInfo {
    uint32_t block_elems = 0;
    uint32_t block_bytes = 0;
    const char* name = "?";
    bool known = false;
};
GGUFTypeInfo gguf_type_info(uint32_t id);

// Reading position over the mapped bytes. A read that does not fit clears `ok`; once clear,
// every read returns zero (or "") without moving.
struct ByteCursor {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    uint64_t pos = 0;
    bool ok = true;

    bool take(uint64_t n) {
        if (!ok || size < n || pos > size - n) {
            ok = false;
            return false;
        }
        return true;
    }
    template <typename T>
    T read() {
        T value{};
        if (!take(sizeof(T))) return value;
        // Little-endian file on a little-endian machine: the bytes are the value.
        std::memcpy(&value, data + pos, sizeof(T));
        pos += sizeof(T);
        return value;
    }
    std::string read_string();
};

// Reads a value type code and the value (arrays included); false on any failure.
bool read_value(ByteCursor& cursor, GGUFValue& value);

// Maps the whole file read-only; null with a "gguf_open: " message on failure. With `keep_fd`
// the read-only descriptor stays open and is handed over there (-1 on failure).
const uint8_t* map_file(const char* path, uint64_t& size, std::string& error, int* keep_fd = nullptr);

// Opens, maps and parses a GGUF file; null with a "gguf_open: " message on failure.
GGUFModel* gguf_open(const char* path, std::string& error);
void gguf_close(GGUFModel* model);

}  // namespace kstv_llm
