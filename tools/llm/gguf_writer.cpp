/*
 * Collects metadata and tensors in memory and lays them out as one GGUF image. The typed setters
 * encode a value and pass through set_raw, while float and random tensors are quantized and pass
 * through add_tensor_bytes. Nothing is laid out until bytes() runs, so version and alignment may
 * change up to then, and write() saves that result. Entries keep the order in which they were
 * added.
 */
#include "gguf_writer.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "quantize.hpp"
#include "tensor_types.hpp"

namespace kstv_llm::tooling {

// The fixed-size writers copy the value as it lies in memory, so the little-endian layout relies
// on a little-endian host.
void Bytes::u16(uint16_t v) { raw(&v, 2); }
void Bytes::u32(uint32_t v) { raw(&v, 4); }
void Bytes::u64(uint64_t v) { raw(&v, 8); }
void Bytes::f32(float v) { raw(&v, 4); }
void Bytes::f64(double v) { raw(&v, 8); }
void Bytes::str(const std::string& s) {
    u64(s.size());
    raw(s.data(), s.size());
}
void Bytes::raw(const void* p, size_t n) {
    const size_t at = data.size();
    data.resize(at + n);
    // An empty vector may hand over a null pointer, which memcpy must not receive even for zero
    // bytes.
    if (n > 0) std::memcpy(data.data() + at, p, n);
}

namespace {

template <typename T>
std::vector<uint8_t> encode(T v) {
    Bytes b;
    b.raw(&v, sizeof v);
    return b.data;
}

}  // namespace

// Appends without looking for the key, so setting a key twice writes both entries; call remove
// first to replace one.
void GGUFWriter::set_raw(const std::string& key, uint32_t type, const std::vector<uint8_t>& encoded) {
    metadata_.push_back({key, type, encoded});
}
void GGUFWriter::set_u8(const std::string& k, uint8_t v) { set_raw(k, 0, encode(v)); }
void GGUFWriter::set_i8(const std::string& k, int8_t v) { set_raw(k, 1, encode(v)); }
void GGUFWriter::set_u16(const std::string& k, uint16_t v) { set_raw(k, 2, encode(v)); }
void GGUFWriter::set_i16(const std::string& k, int16_t v) { set_raw(k, 3, encode(v)); }
void GGUFWriter::set_u32(const std::string& k, uint32_t v) { set_raw(k, 4, encode(v)); }
void GGUFWriter::set_i32(const std::string& k, int32_t v) { set_raw(k, 5, encode(v)); }
void GGUFWriter::set_f32(const std::string& k, float v) { set_raw(k, 6, encode(v)); }
void GGUFWriter::set_bool(const std::string& k, bool v) { set_raw(k, 7, encode<uint8_t>(v ? 1 : 0)); }
void GGUFWriter::set_u64(const std::string& k, uint64_t v) { set_raw(k, 10, encode(v)); }
void GGUFWriter::set_i64(const std::string& k, int64_t v) { set_raw(k, 11, encode(v)); }
void GGUFWriter::set_f64(const std::string& k, double v) { set_raw(k, 12, encode(v)); }
void GGUFWriter::set_string(const std::string& k, const std::string& v) {
    Bytes b;
    b.str(v);
    set_raw(k, 8, b.data);
}
// An array is the element type code, a 64-bit count, then the elements; 8 is the code set_string
// uses. For {"a", "bc"} that is 4 + 8 + 9 + 10 = 31 bytes.
void GGUFWriter::set_strings(const std::string& k, const std::vector<std::string>& v) {
    Bytes b;
    b.u32(8);
    b.u64(v.size());
    for (const std::string& s : v) b.str(s);
    set_raw(k, 9, b.data);
}
void GGUFWriter::set_i32s(const std::string& k, const std::vector<int32_t>& v) {
    Bytes b;
    b.u32(5);
    b.u64(v.size());
    for (int32_t x : v) b.u32(static_cast<uint32_t>(x));
    set_raw(k, 9, b.data);
}
void GGUFWriter::set_f32s(const std::string& k, const std::vector<float>& v) {
    Bytes b;
    b.u32(6);
    b.u64(v.size());
    for (float x : v) b.f32(x);
    set_raw(k, 9, b.data);
}
void GGUFWriter::set_alignment(uint32_t a) {
    // bytes() divides by alignment, so zero is laid out as 32 while the metadata records the zero
    // as given.
    alignment = a == 0 ? 32 : a;
    set_u32("general.alignment", a);
}

void GGUFWriter::add_tensor_bytes(const std::string& name, int32_t type, const std::vector<int64_t>& dims,
                                  std::vector<uint8_t> data, std::optional<uint64_t> offset) {
    tensors_.push_back({name, type, dims, std::move(data), offset});
}

void GGUFWriter::add_tensor(const std::string& name, int32_t type, const std::vector<int64_t>& dims,
                            const std::vector<float>& values) {
    std::vector<uint8_t> data;
    const int64_t row = dims.empty() ? 0 : dims[0];
    // A row length of zero would never advance the loop. With rows of 64, 128 values give two
    // quantize_row calls, at 0 and 64, whose output is appended to data.
    if (row > 0)
        for (size_t at = 0; at + static_cast<size_t>(row) <= values.size(); at += static_cast<size_t>(row))
            quantize_row(type, values.data() + at, static_cast<int32_t>(row), data);
    add_tensor_bytes(name, type, dims, std::move(data));
}

void GGUFWriter::add_random_tensor(const std::string& name, int32_t type, const std::vector<int64_t>& dims,
                                   uint32_t seed, float scale) {
    size_t n = 1;
    for (int64_t d : dims) n *= static_cast<size_t>(d);
    add_tensor(name, type, dims, random_values(seed, n, scale));
}

std::vector<uint8_t> GGUFWriter::bytes() const {
    Bytes b;
    b.raw("GGUF", 4);
    b.u32(version);
    b.u64(tensors_.size());
    b.u64(metadata_.size());
    for (const Entry& e : metadata_) {
        b.str(e.key);
        b.u32(e.type);
        b.raw(e.encoded.data(), e.encoded.size());
    }
    // Offsets: each tensor starts on the alignment within the data section.
    std::vector<uint64_t> offsets;
    uint64_t at = 0;
    for (const TensorEntry& t : tensors_) {
        // Rounds up to the next multiple: with alignment 32, a 100-byte tensor at 0 puts the next
        // one at 128. An explicit offset moves its own tensor and leaves this running position
        // alone.
        at = (at + alignment - 1) / alignment * alignment;
        offsets.push_back(t.offset ? *t.offset : at);
        at += t.data.size();
    }
    for (size_t i = 0; i < tensors_.size(); ++i) {
        const TensorEntry& t = tensors_[i];
        b.str(t.name);
        b.u32(static_cast<uint32_t>(t.dims.size()));
        for (int64_t d : t.dims) b.u64(static_cast<uint64_t>(d));
        b.u32(static_cast<uint32_t>(t.type));
        b.u64(offsets[i]);
    }
    // The outer modulo avoids a whole block of padding when the size already fits: 70 bytes get 26
    // zeros, 96 get none.
    b.zeros((alignment - b.data.size() % alignment) % alignment);
    const size_t data_start = b.data.size();
    for (size_t i = 0; i < tensors_.size(); ++i) {
        const TensorEntry& t = tensors_[i];
        if (t.data.empty()) continue;
        // Offsets count from the start of the data section. A gap before the tensor is filled with
        // zeros, and an offset inside bytes already written overwrites them.
        const size_t want = data_start + static_cast<size_t>(offsets[i]);
        if (b.data.size() < want) b.zeros(want - b.data.size());
        if (b.data.size() == want) b.raw(t.data.data(), t.data.size());
        else std::memcpy(b.data.data() + want, t.data.data(), std::min(t.data.size(), b.data.size() - want));
    }
    return b.data;
}

bool GGUFWriter::write(const std::string& path, std::string* error) const {
    const std::vector<uint8_t> data = bytes();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Buffered bytes may fail to reach the disk as late as fclose, so its result counts too.
    const bool closed = std::fclose(f) == 0;
    if (!(ok && closed) && error) *error = path + ": write failed";
    return ok && closed;
}

std::vector<float> random_values(uint32_t seed, size_t n, float scale) {
    // xorshift32: the same sequence everywhere, unlike the standard distributions.
    uint32_t s = seed != 0 ? seed : 0x9E3779B9u;
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The top 24 bits fit a float exactly and map to [-1, 1) before scaling: seed 1 first
        // gives s = 270369, s >> 8 = 1056 and about -0.99987.
        v[i] = (static_cast<float>(s >> 8) / 8388608.0f - 1.0f) * scale;
    }
    return v;
}

}  // namespace kstv_llm::tooling
