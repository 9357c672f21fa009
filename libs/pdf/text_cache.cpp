/*
 * Deflates text into memory as it arrives and keeps the latest result for a later copy.
 * PackingSink::write feeds run, which moves zlib's output into string pieces; finish closes the
 * stream and moves the pieces out, so it is the sink's last call. unpack_text feeds the pieces
 * back in the same order. One process-wide slot, guarded by a mutex, pairs a text with its file
 * identity, and shared ownership lets a reader go on using a text that has been replaced.
 */
#include "text_cache.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <new>
#include <utility>

namespace kstv::pdf {

namespace {

constexpr std::size_t kPieceSize = 1u << 20;
constexpr std::size_t kStaging = 64u << 10;

struct KeptText {
    std::mutex mutex;
    FileIdentity id;
    std::shared_ptr<const PackedText> text;
};

KeptText& kept() {
    static KeptText instance;
    return instance;
}

}  // namespace

// Lives on the heap at a fixed address, because zlib's internal state points back to its z_stream.
struct PackingSink::State {
    z_stream zs{};
};

PackingSink::PackingSink() : state_(std::make_unique<State>()) {
    // Raw deflate: the text never leaves this process, so it needs no checksum of its own.
    if (deflateInit2(&state_->zs, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
}

PackingSink::~PackingSink() { deflateEnd(&state_->zs); }

void PackingSink::run(const char* data, std::size_t size, int flush) {
    z_stream& zs = state_->zs;
    std::size_t offered = 0;
    for (;;) {
        if (zs.avail_in == 0 && offered < size) {
            const std::size_t slice = std::min<std::size_t>(size - offered, UINT_MAX);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + offered));
            zs.avail_in = static_cast<uInt>(slice);
            offered += slice;
        }
        unsigned char out[kStaging];
        zs.next_out = out;
        zs.avail_out = sizeof out;
        const int rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR) throw std::bad_alloc();
        const std::size_t produced = sizeof out - zs.avail_out;
        if (produced != 0) {
            // Staged output is at most 64 KiB, so a fresh piece always has room. Starting one
            // before the reserve is exceeded avoids regrowing large strings, and keeps each piece
            // small enough for zlib's 32-bit count in unpack_text.
            if (packed_.pieces.empty() || packed_.pieces.back().size() + produced > kPieceSize) {
                packed_.pieces.emplace_back();
                packed_.pieces.back().reserve(kPieceSize);
            }
            packed_.pieces.back().append(reinterpret_cast<const char*>(out), produced);
        }
        // While writing, a full output buffer may mean zlib holds more, so the loop ends only once
        // a call leaves room. When finishing, only Z_STREAM_END shows that the last block is out.
        const bool done = flush == Z_FINISH
                              ? rc == Z_STREAM_END
                              : zs.avail_in == 0 && offered == size && zs.avail_out != 0;
        if (done) return;
    }
}

void PackingSink::write(std::string_view piece) {
    if (!piece.empty()) run(piece.data(), piece.size(), Z_NO_FLUSH);
}

std::shared_ptr<const PackedText> PackingSink::finish(std::uint64_t length) {
    // The deflate stream is left unfinished here; the destructor's deflateEnd still frees it.
    if (length == 0) {
        packed_.pieces.clear();
    } else {
        run(nullptr, 0, Z_FINISH);
    }
    packed_.length = length;
    return std::make_shared<const PackedText>(std::move(packed_));
}

bool unpack_text(const PackedText& packed, char* out, std::size_t count) {
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return false;
    std::size_t written = 0, next_piece = 0;
    while (written < count) {
        if (zs.avail_in == 0 && next_piece < packed.pieces.size()) {
            const std::string& piece = packed.pieces[next_piece++];
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
            zs.avail_in = static_cast<uInt>(piece.size());
        }
        const std::size_t room = std::min<std::size_t>(count - written, UINT_MAX);
        zs.next_out = reinterpret_cast<Bytef*>(out + written);
        zs.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const std::size_t produced = room - zs.avail_out;
        written += produced;
        // Z_BUF_ERROR is not fatal: it can mean that zlib needs the next piece, which the next
        // round supplies.
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
        if (produced == 0 && zs.avail_in == 0 && next_piece == packed.pieces.size()) break;
    }
    inflateEnd(&zs);
    // The loop may stop before the stream's end, so a prefix is a success too, and a count of 0
    // succeeds without reading a piece.
    return written == count;
}

std::shared_ptr<const PackedText> find_kept_text(const FileIdentity& id) {
    KeptText& k = kept();
    const std::lock_guard<std::mutex> lock(k.mutex);
    return k.text != nullptr && k.id == id ? k.text : nullptr;
}

void keep_text(const FileIdentity& id, std::shared_ptr<const PackedText> text) {
    KeptText& k = kept();
    std::shared_ptr<const PackedText> old;
    {
        const std::lock_guard<std::mutex> lock(k.mutex);
        // Identity and text change under one lock, so no reader can pair a text with another
        // file's identity.
        k.id = id;
        old = std::exchange(k.text, std::move(text));
    }
    // The old text is freed here, outside the lock.
}

void forget_kept_text(const std::shared_ptr<const PackedText>& text) {
    KeptText& k = kept();
    std::shared_ptr<const PackedText> old;
    {
        const std::lock_guard<std::mutex> lock(k.mutex);
        // Compares pointers, not contents, so a text another thread has stored meanwhile stays.
        // The identity may remain, as find_kept_text tests the pointer first.
        if (k.text == text) old = std::move(k.text);
    }
}

}  // namespace kstv::pdf
