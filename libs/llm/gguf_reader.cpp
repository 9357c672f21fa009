// Parsing a GGUF file in place: strict about structure and bounds, tolerant about content.
#include "gguf_reader.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kstv_llm {

namespace {

// Both counts of the header are capped; the cap also bounds what is reserved for them.
constexpr uint64_t max_count = 16777216;
// Arrays reserve at most this many elements before their bytes have been seen.
constexpr uint64_t max_array_reserve = 4194304;
// Magic (4), version (4) and the two 64-bit counts (8 each).
constexpr uint64_t header_bytes = 24;
// The smallest possible tensor description: empty name, n_dims, one dimension, type, offset.
constexpr uint64_t min_tensor_info_bytes = 8 + 4 + 8 + 4 + 8;

// These groups decide which member a getter reads. GGUF_BOOL counts as unsigned because
// read_scalar keeps it as 0 or 1 in uint_value.
bool is_signed_int(uint32_t t) { return t == GGUF_INT8 || t == GGUF_INT16 || t == GGUF_INT32 || t == GGUF_INT64; }
bool is_unsigned_int(uint32_t t) {
    return t == GGUF_UINT8 || t == GGUF_UINT16 || t == GGUF_UINT32 || t == GGUF_UINT64 || t == GGUF_BOOL;
}
bool is_float(uint32_t t) { return t == GGUF_FLOAT32 || t == GGUF_FLOAT64; }

// Truncation toward zero that never invokes undefined behaviour on out-of-range values.
uint64_t double_to_u64(double v) {
    // NaN fails every comparison below and would reach a cast that is undefined for it.
    if (std::isnan(v)) return 0;
    if (v >= 18446744073709551616.0) return UINT64_MAX;
    // Values from 2^63 up fit only the unsigned type, so they are cast directly; smaller ones go
    // through int64_t, which makes -1.0 come out as UINT64_MAX.
    if (v >= 9223372036854775808.0) return static_cast<uint64_t>(v);
    if (v < -9223372036854775808.0) return static_cast<uint64_t>(INT64_MIN);
    return static_cast<uint64_t>(static_cast<int64_t>(v));  // negative values wrap like the bits
}
int64_t double_to_i64(double v) {
    if (std::isnan(v)) return 0;
    // The bound is 2^63 because INT64_MAX has no exact double; larger values saturate, so 1e300
    // gives INT64_MAX.
    if (v >= 9223372036854775808.0) return INT64_MAX;
    if (v < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// Bytes the smallest element of a type takes in the file (for bounding reservations).
uint64_t min_element_bytes(uint32_t type) {
    switch (type) {
    case GGUF_UINT8: case GGUF_INT8: case GGUF_BOOL: return 1;
    case GGUF_UINT16: case GGUF_INT16: return 2;
    case GGUF_UINT32: case GGUF_INT32: case GGUF_FLOAT32: return 4;
    default: return 8;  // 64-bit scalars and strings (their length field)
    }
}

// Integers fill both integer members, widened according to their own sign: an INT8 of -1 leaves
// int_value -1 and uint_value 2^64-1. An array or unknown code is refused, and a value cut off by
// the end of the file shows up through the cursor's flag.
bool read_scalar(ByteCursor& c, uint32_t type, GGUFValue& v) {
    v.type = type;
    switch (type) {
    case GGUF_UINT8: v.uint_value = c.read<uint8_t>(); v.int_value = static_cast<int64_t>(v.uint_value); break;
    case GGUF_INT8: v.int_value = c.read<int8_t>(); v.uint_value = static_cast<uint64_t>(v.int_value); break;
    case GGUF_UINT16: v.uint_value = c.read<uint16_t>(); v.int_value = static_cast<int64_t>(v.uint_value); break;
    case GGUF_INT16: v.int_value = c.read<int16_t>(); v.uint_value = static_cast<uint64_t>(v.int_value); break;
    case GGUF_UINT32: v.uint_value = c.read<uint32_t>(); v.int_value = static_cast<int64_t>(v.uint_value); break;
    case GGUF_INT32: v.int_value = c.read<int32_t>(); v.uint_value = static_cast<uint64_t>(v.int_value); break;
    case GGUF_FLOAT32: v.float_value = c.read<float>(); break;
    case GGUF_BOOL: v.uint_value = c.read<uint8_t>() != 0 ? 1 : 0; v.int_value = static_cast<int64_t>(v.uint_value); break;
    case GGUF_STRING: v.string_value = c.read_string(); break;
    case GGUF_UINT64: v.uint_value = c.read<uint64_t>(); v.int_value = static_cast<int64_t>(v.uint_value); break;
    case GGUF_INT64: v.int_value = c.read<int64_t>(); v.uint_value = static_cast<uint64_t>(v.int_value); break;
    case GGUF_FLOAT64: v.float_value = c.read<double>(); break;
    default: return false;
    }
    return c.ok;
}

// A tensor description as stored. It is held back until all descriptions are read, because offsets
// count from the data section, whose start is known only then.
struct TensorInfo {
    std::string name;
    int64_t ne[4] = {1, 1, 1, 1};
    uint32_t type = 0;
    uint64_t offset = 0;
};

// Element count of four dimensions with overflow detection; false when it does not fit in int64.
bool checked_element_count(const int64_t ne[4], int64_t& count) {
    // Multiplies from left to right, so an overflow is reported even if a later dimension is 0:
    // 2^62, 4, 0 fails, while 0, 4, 2^62 gives 0. A count of 0 is accepted.
    int64_t n = 1;
    for (int i = 0; i < 4; ++i) {
        if (ne[i] < 0) return false;
        if (__builtin_mul_overflow(n, ne[i], &n)) return false;
    }
    count = n;
    return true;
}

}  // namespace

// Strings and arrays fall through to uint_value, which read_value leaves at 0 for them; this is
// why the numeric getters read them as 0.
uint64_t GGUFValue::as_u64() const {
    if (is_signed_int(type)) return static_cast<uint64_t>(int_value);
    if (is_float(type)) return double_to_u64(float_value);
    return uint_value;
}

// Unsigned values of 2^63 and above wrap to negative numbers.
int64_t GGUFValue::as_i64() const {
    if (is_unsigned_int(type)) return static_cast<int64_t>(uint_value);
    if (is_float(type)) return double_to_i64(float_value);
    return int_value;
}

// Integers beyond 2^53 in magnitude may be rounded, since a double cannot hold them all.
double GGUFValue::as_f64() const {
    if (is_signed_int(type)) return static_cast<double>(int_value);
    if (is_float(type)) return float_value;
    return static_cast<double>(uint_value);
}

// The length is checked against the remaining bytes before the string is built, so a huge corrupt
// length fails without allocating. A failure returns an empty string, which is also a legal value;
// callers must look at `ok` to tell them apart.
std::string ByteCursor::read_string() {
    const uint64_t len = read<uint64_t>();
    if (!ok) return {};
    if (!take(len)) return {};
    std::string s(reinterpret_cast<const char*>(data + pos), static_cast<size_t>(len));
    pos += len;
    return s;
}

// Layout: a type code, then the value; for an array, the element type and a 64-bit count come
// before the elements. On failure the value may be partly filled and should be discarded.
bool read_value(ByteCursor& c, GGUFValue& v) {
    const uint32_t type = c.read<uint32_t>();
    if (!c.ok) return false;
    if (type != GGUF_ARRAY) return read_scalar(c, type, v);
    v.type = GGUF_ARRAY;
    v.element_type = c.read<uint32_t>();
    const uint64_t count = c.read<uint64_t>();
    // Arrays of arrays are refused, so there is no recursion. The type is checked here because an
    // empty array never reaches read_scalar, which would otherwise reject an unknown code.
    if (!c.ok || v.element_type == GGUF_ARRAY || v.element_type > GGUF_FLOAT64) return false;
    // Reserve only what the remaining bytes could hold, so a corrupt count cannot force a
    // large allocation before its bytes exist.
    if (count <= max_array_reserve) {
        // A count of 1000000 UINT32 elements with 400 bytes left reserves 100. Counts above the
        // cap reserve nothing, and the vector grows as elements are read.
        const uint64_t fits = (c.size - c.pos) / min_element_bytes(v.element_type);
        v.elements.reserve(static_cast<size_t>(std::min(count, fits)));
    }
    for (uint64_t i = 0; i < count; ++i) {
        GGUFValue& e = v.elements.emplace_back();
        // Stops at the first element that does not fit, so a corrupt count cannot keep the loop
        // running past the end of the file.
        if (!read_scalar(c, v.element_type, e)) return false;
    }
    return true;
}

// The mapping members are reset so that a later call, such as the destructor's after an explicit
// unmap, does not unmap the same range twice.
void GGUFModel::unmap() {
    if (mapping != nullptr) munmap(const_cast<uint8_t*>(mapping), static_cast<size_t>(mapping_size));
    mapping = nullptr;
    mapping_size = 0;
    guard.release();
}

// The pointer refers to the map's own entry and stays valid until that entry is removed or the
// model is destroyed.
const GGUFValue* GGUFModel::get(const std::string& key) const {
    auto it = metadata.find(key);
    return it == metadata.end() ? nullptr : &it->second;
}

// An array without elements gives a pointer to an empty vector, not null.
const std::vector<GGUFValue>* GGUFModel::get_array(const std::string& key) const {
    const GGUFValue* v = get(key);
    return v != nullptr && v->type == GGUF_ARRAY ? &v->elements : nullptr;
}

std::string GGUFModel::get_string(const std::string& key, const std::string& def) const {
    const GGUFValue* v = get(key);
    return v != nullptr && v->type == GGUF_STRING ? v->string_value : def;
}

// Floats are truncated before the test, so 0.5 reads as false.
bool GGUFModel::get_bool(const std::string& key, bool def) const {
    const GGUFValue* v = get(key);
    return v != nullptr ? v->as_u64() != 0 : def;
}

// Keeps the low 32 bits without a range check: 4294967297 reads as 1.
uint32_t GGUFModel::get_u32(const std::string& key, uint32_t def) const {
    const GGUFValue* v = get(key);
    return v != nullptr ? static_cast<uint32_t>(v->as_u64()) : def;
}

uint64_t GGUFModel::get_u64(const std::string& key, uint64_t def) const {
    const GGUFValue* v = get(key);
    return v != nullptr ? v->as_u64() : def;
}

// Also keeps the low 32 bits, so a UINT32 of 4294967295 reads as -1.
int32_t GGUFModel::get_i32(const std::string& key, int32_t def) const {
    const GGUFValue* v = get(key);
    return v != nullptr ? static_cast<int32_t>(static_cast<uint32_t>(v->as_i64())) : def;
}

float GGUFModel::get_f32(const std::string& key, float def) const {
    const GGUFValue* v = get(key);
    return v != nullptr ? static_cast<float>(v->as_f64()) : def;
}

// A linear scan. The result points into `tensors` and is invalidated if that vector reallocates.
const Tensor* GGUFModel::find_tensor(const std::string& name) const {
    for (const Tensor& t : tensors)
        if (t.name == name) return &t;
    return nullptr;
}

GGUFTypeInfo gguf_type_info(uint32_t id) {
    // Sizes are per block: 4096 elements of Q4_0 are 128 blocks of 32, at 18 bytes each 2304
    // bytes.
    struct Row { uint32_t id, elems, bytes; const char* name; };
    static constexpr Row rows[] = {
        {0, 1, 4, "F32"}, {1, 1, 2, "F16"}, {2, 32, 18, "Q4_0"}, {3, 32, 20, "Q4_1"}, {6, 32, 22, "Q5_0"},
        {7, 32, 24, "Q5_1"}, {8, 32, 34, "Q8_0"}, {9, 32, 36, "Q8_1"}, {10, 256, 84, "Q2_K"},
        {11, 256, 110, "Q3_K"}, {12, 256, 144, "Q4_K"}, {13, 256, 176, "Q5_K"}, {14, 256, 210, "Q6_K"},
        {15, 256, 292, "Q8_K"}, {16, 256, 66, "IQ2_XXS"}, {17, 256, 74, "IQ2_XS"}, {18, 256, 98, "IQ3_XXS"},
        {19, 256, 50, "IQ1_S"}, {20, 32, 18, "IQ4_NL"}, {21, 256, 110, "IQ3_S"}, {22, 256, 82, "IQ2_S"},
        {23, 256, 136, "IQ4_XS"}, {24, 1, 1, "I8"}, {25, 1, 2, "I16"}, {26, 1, 4, "I32"}, {27, 1, 8, "I64"},
        {28, 1, 8, "F64"}, {29, 256, 56, "IQ1_M"}, {30, 1, 2, "BF16"}, {39, 32, 17, "MXFP4"},
    };
    for (const Row& r : rows)
        if (r.id == id) return {r.elems, r.bytes, r.name, true};
    // An unlisted id yields block_elems 0, so `known` must be checked before dividing by it.
    return {};
}

const uint8_t* map_file(const char* path, uint64_t& size, std::string& error, int* keep_fd) {
    // Both outputs are set first, so each failure path leaves size 0 and descriptor -1.
    size = 0;
    if (keep_fd != nullptr) *keep_fd = -1;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("gguf_open: cannot open '") + path + "'";
        return nullptr;
    }
    struct stat st {};
    // Asks the open descriptor rather than the path, so the size belongs to the file being mapped
    // even if the path is replaced meanwhile.
    if (fstat(fd, &st) != 0) {
        close(fd);
        error = "gguf_open: GetFileSizeEx failed";
        return nullptr;
    }
    // A directory can be opened read-only too, so it has to be turned away here.
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        error = std::string("gguf_open: cannot open '") + path + "'";
        return nullptr;
    }
    if (st.st_size == 0) {
        // An empty file cannot be mapped.
        close(fd);
        error = "gguf_open: CreateFileMapping failed";
        return nullptr;
    }
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping keeps the file open until it is unmapped; the descriptor is kept only for
    // watching the file.
    if (p == MAP_FAILED || keep_fd == nullptr) close(fd);
    else *keep_fd = fd;
    if (p == MAP_FAILED) {
        error = "gguf_open: MapViewOfFile failed";
        return nullptr;
    }
    size = static_cast<uint64_t>(st.st_size);
    return static_cast<const uint8_t*>(p);
}

// Parses strictly in file order: header, metadata, tensor descriptions, then the data section they
// refer to. Metadata must come first because it may set the alignment that fixes where the data
// begins. The model stays in a unique_ptr until the end, so every early return destroys it and
// thereby unmaps the file.
GGUFModel* gguf_open(const char* path, std::string& error) {
    error.clear();
    if (path == nullptr || *path == '\0') {
        error = "gguf_open: null/empty path";
        return nullptr;
    }
    auto model = std::make_unique<GGUFModel>();
    uint64_t size = 0;
    int fd = -1;
    const uint8_t* base = map_file(path, size, error, &fd);
    if (base == nullptr) return nullptr;
    // Handed to the model before any check, so that its destructor covers the failures below.
    model->mapping = base;
    model->mapping_size = size;
    model->guard.watch(fd, path);
    // Must precede the magic comparison, which reads the mapping directly and not through the
    // cursor.
    if (size < header_bytes) {
        error = "gguf_open: file too small to be GGUF";
        return nullptr;
    }
    ByteCursor c{base, size, 0, true};
    if (std::memcmp(base, "GGUF", 4) != 0) {
        error = "gguf_open: bad magic (not a GGUF file)";
        return nullptr;
    }
    c.pos = 4;
    model->version = c.read<uint32_t>();
    if (model->version != 2 && model->version != 3) {
        error = "gguf_open: unsupported GGUF version " + std::to_string(model->version) + " (need 2 or 3)";
        return nullptr;
    }
    const uint64_t n_tensors = c.read<uint64_t>();
    const uint64_t n_meta = c.read<uint64_t>();
    if (n_tensors > max_count || n_meta > max_count) {
        error = "gguf_open: implausible tensor/metadata count (corrupt file)";
        return nullptr;
    }

    for (uint64_t k = 0; k < n_meta; ++k) {
        std::string key = c.read_string();
        GGUFValue value;
        // A truncated key is caught by the cursor's flag before its value is attempted.
        if (!c.ok || !read_value(c, value)) {
            error = "gguf_open: malformed metadata at key #" + std::to_string(k);
            return nullptr;
        }
        // For a key that occurs twice, the first value counts.
        model->metadata.emplace(std::move(key), std::move(value));
    }

    const uint32_t alignment = model->get_u32("general.alignment", 32);
    // Zero would make the remainder below a division by zero.
    model->alignment = alignment == 0 ? 32 : alignment;

    std::vector<TensorInfo> infos;
    // With 320 bytes left, at most 10 descriptions of 32 bytes can follow, whatever the header
    // claims.
    infos.reserve(static_cast<size_t>(std::min(n_tensors, (size - c.pos) / min_tensor_info_bytes)));
    for (uint64_t t = 0; t < n_tensors; ++t) {
        TensorInfo info;
        info.name = c.read_string();
        const uint32_t n_dims = c.read<uint32_t>();
        // The upper limit also keeps the loop below inside the four elements of `ne`.
        if (!c.ok || n_dims < 1 || n_dims > 4) {
            error = "gguf_open: tensor #" + std::to_string(t) + " has bad n_dims";
            return nullptr;
        }
        // Dimensions not stored keep their initial 1, so the product over all four is unaffected.
        for (uint32_t d = 0; d < n_dims; ++d) info.ne[d] = static_cast<int64_t>(c.read<uint64_t>());
        info.type = c.read<uint32_t>();
        info.offset = c.read<uint64_t>();
        if (!c.ok) {
            error = "gguf_open: truncated tensor info at #" + std::to_string(t);
            return nullptr;
        }
        // Ensures a nonzero block size for the divisions in the second pass.
        if (!gguf_type_info(info.type).known) {
            error = "gguf_open: tensor '" + info.name + "' has unsupported ggml type " + std::to_string(info.type);
            return nullptr;
        }
        infos.push_back(std::move(info));
    }

    // Rounded up from the file start; c.pos <= size, so the addition cannot wrap.
    const uint64_t rem = c.pos % model->alignment;
    // With c.pos 100 and alignment 32, rem is 4 and pad 28, so the data starts at 128.
    const uint64_t pad = rem == 0 ? 0 : model->alignment - rem;
    if (pad > size - c.pos) {
        error = "gguf_open: tensor data offset past end of file (truncated)";
        return nullptr;
    }
    const uint64_t data_start = c.pos + pad;

    model->tensors.reserve(infos.size());
    for (TensorInfo& info : infos) {
        const GGUFTypeInfo ti = gguf_type_info(info.type);
        int64_t count = 0;
        // Dimensions are stored unsigned: any one at 2^63 or above, or a product that does not
        // fit in 63 bits, is refused rather than wrapped.
        if (!checked_element_count(info.ne, count)) {
            error = "gguf_open: tensor '" + info.name + "' has invalid element count";
            return nullptr;
        }
        // The count is known to be non-negative here, so the cast keeps its value.
        if (static_cast<uint64_t>(count) % ti.block_elems != 0) {
            error = "gguf_open: tensor '" + info.name + "' element count " + std::to_string(count) +
                    " not a multiple of block size " + std::to_string(ti.block_elems);
            return nullptr;
        }
        uint64_t nbytes = 0;
        const bool size_overflow =
            __builtin_mul_overflow(static_cast<uint64_t>(count) / ti.block_elems, uint64_t{ti.block_bytes}, &nbytes);
        // Cannot wrap, because the padding check above guarantees data_start <= size.
        const uint64_t room = size - data_start;
        // Compared by subtraction, since offset plus length could wrap. With room 1000, offset 900
        // and 200 bytes, 200 > 100 is refused; an empty tensor at offset 1000 passes.
        if (size_overflow || info.offset > room || nbytes > room - info.offset) {
            error = "gguf_open: tensor '" + info.name + "' data range out of bounds";
            return nullptr;
        }
        Tensor& tensor = model->tensors.emplace_back();
        tensor.name = std::move(info.name);
        tensor.type = static_cast<int32_t>(info.type);
        std::copy(info.ne, info.ne + 4, tensor.ne);
        // Points into the mapping without a copy, so it is usable only while the model stays
        // mapped.
        tensor.data = base + data_start + info.offset;
        tensor.nbytes = nbytes;
    }
    // Ownership passes to the caller, who ends it with gguf_close.
    return model.release();
}

// Destroying the model also unmaps the file, so no tensor data pointer may be used afterwards.
// Null is accepted and does nothing.
void gguf_close(GGUFModel* model) { delete model; }

}  // namespace kstv_llm
