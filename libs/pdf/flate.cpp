/*
 * Feeds input to zlib's deflate and gathers the output in a growing string. Both append and finish
 * go through run, which differs only in when it may stop; finish ends the stream and moves the
 * string out, so it is the last call on the object.
 */
#include "flate.hpp"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace kstv::pdf {

namespace {

constexpr std::size_t kDeflateChunk = 1 << 16;

}  // namespace

struct FlateStream::State {
    z_stream z{};
};

FlateStream::FlateStream(int level) : state_(new State()) {
    // The destructor does not run when a constructor throws, so the state is freed here.
    if (deflateInit(&state_->z, level) != Z_OK) {
        delete state_;
        throw std::bad_alloc();
    }
}

FlateStream::~FlateStream() {
    deflateEnd(&state_->z);
    delete state_;
}

void FlateStream::run(int flush) {
    z_stream& z = state_->z;
    for (;;) {
        const std::size_t used = out_.size();
        // Growing the string may move it, so next_out is set anew on each pass. With 100 bytes
        // held and 65000 of the chunk left unused, the size is then cut to 636.
        out_.resize(used + kDeflateChunk);
        z.next_out = reinterpret_cast<Bytef*>(out_.data() + used);
        z.avail_out = static_cast<uInt>(kDeflateChunk);
        const int rc = deflate(&z, flush);
        out_.resize(used + kDeflateChunk - z.avail_out);
        if (rc == Z_STREAM_ERROR || rc == Z_MEM_ERROR) throw std::bad_alloc();
        // A full output buffer can mean that zlib holds more, so without Z_FINISH the loop ends
        // only once input is used up and room is left over.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) return;
    }
}

void FlateStream::append(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const Bytef*>(data);
    while (length > 0) {
        // avail_in is 32 bits wide: feed very large blocks in slices.
        const std::size_t piece = std::min<std::size_t>(length, 1u << 30);
        state_->z.next_in = const_cast<Bytef*>(bytes);
        state_->z.avail_in = static_cast<uInt>(piece);
        run(Z_NO_FLUSH);
        bytes += piece;
        length -= piece;
    }
}

std::string FlateStream::finish() {
    state_->z.next_in = nullptr;
    state_->z.avail_in = 0;
    run(Z_FINISH);
    return std::move(out_);
}

std::string flate(std::string_view data, int level) {
    FlateStream stream(level);
    stream.append(data.data(), data.size());
    return stream.finish();
}

}  // namespace kstv::pdf
