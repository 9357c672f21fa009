// The buffer a converting call hands to its caller, released by kstv_crypto_free (free).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestova::crypto::internal {

class OutputBuffer {
public:
    // Allocates size bytes (one byte for size 0); data() is null when that failed. With
    // wipe_on_drop the bytes are wiped before a buffer that was not handed out is released.
    OutputBuffer(std::size_t size, bool wipe_on_drop);
    ~OutputBuffer();
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    uint8_t* data() { return data_; }

    // Gives the buffer and its size to the caller; the object no longer owns it.
    void hand_out(void** out, std::size_t* out_len);

private:
    uint8_t* data_;
    std::size_t size_;
    bool wipe_;
};

}  // namespace kestova::crypto::internal
