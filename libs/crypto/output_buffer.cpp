#include "output_buffer.hpp"

#include <sys/mman.h>

#include <cstdlib>

#include "key_derivation.hpp"

namespace kestova::crypto::internal {
namespace {

// A fresh large buffer costs one page fault per 4 KiB page, which for a 64 MiB blob outweighs
// the cipher. Large buffers are therefore aligned to 2 MiB and offered transparent huge pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLarge = std::size_t{8} << 20;

uint8_t* allocate(std::size_t size) {
    if (size < kLarge) return static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (size > SIZE_MAX - kHugePage) return nullptr;
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);  // released with free like any heap block
    if (p != nullptr) (void)madvise(p, rounded, MADV_HUGEPAGE);  // only advice: failure is harmless
    return static_cast<uint8_t*>(p);
}

}  // namespace

OutputBuffer::OutputBuffer(std::size_t size, bool wipe_on_drop)
    : data_(allocate(size)), size_(size), wipe_(wipe_on_drop) {}

OutputBuffer::~OutputBuffer() {
    if (data_ == nullptr) return;
    if (wipe_) secure_wipe(data_, size_);
    std::free(data_);
}

void OutputBuffer::hand_out(void** out, std::size_t* out_len) {
    *out = data_;
    *out_len = size_;
    data_ = nullptr;
}

}  // namespace kestova::crypto::internal
