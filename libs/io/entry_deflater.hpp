// An archive entry handed over in pieces and deflated on a thread of its own while the caller makes
// the next piece.
#pragma once

#include <zlib.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestova::io {

// The compressed bytes of a finished entry, in blocks, with what the archive records about it.
struct DeflatedEntry {
    std::vector<std::string> blocks;
    uint64_t size = 0;             // uncompressed
    uint64_t compressed_size = 0;  // sum of the blocks
    uint32_t crc = 0;
};

// A deflate stream fed in pieces, giving the finished entry.
class StreamDeflater {
public:
    virtual ~StreamDeflater() = default;
    // Appends bytes. False once deflating has failed (out of memory), after which nothing more is
    // taken.
    virtual bool write(const void* data, std::size_t length) = 0;
    // Ends the stream and hands over the entry; false when it failed. Call once.
    virtual bool finish(DeflatedEntry& out) = 0;
};

// Raw deflate with the settings libzip uses for levels 1 to 9 (a 2^15 window, memory level 9, the
// default strategy). Deflate's output depends only on the bytes, not on how they are cut into
// calls, so the entry is byte for byte the one libzip makes of the whole text at the same level.
// The caller's thread fills pieces and keeps the checksum; at most kPiecesInFlight wait for the
// worker, so a slow worker holds the caller back instead of memory growing.
class EntryDeflater final : public StreamDeflater {
public:
    static constexpr std::size_t kPieceSize = 256 * 1024;
    static constexpr std::size_t kPiecesInFlight = 4;

    // `level` 1 to 9. Throws std::bad_alloc when zlib cannot start.
    explicit EntryDeflater(int level);
    // Stops the worker; an unfinished entry is dropped.
    ~EntryDeflater() override;
    EntryDeflater(const EntryDeflater&) = delete;
    EntryDeflater& operator=(const EntryDeflater&) = delete;

    bool write(const void* data, std::size_t length) override;
    // Waits for the worker.
    bool finish(DeflatedEntry& out) override;

private:
    void hand_over();  // passes `filling_` to the worker and takes an empty piece back
    void run();
    bool deflate_piece(const std::string& piece, int flush);

    z_stream stream_{};
    std::mutex mutex_;
    std::condition_variable work_;  // the worker waits for pieces or the end
    std::condition_variable room_;  // the caller waits for a free piece
    std::deque<std::string> waiting_;
    std::vector<std::string> spare_;
    std::size_t in_flight_ = 0;
    bool ending_ = false;   // no piece follows those waiting
    bool dropped_ = false;  // stop without finishing the stream
    bool failed_ = false;

    std::string filling_;  // the caller's side only
    uint64_t size_ = 0;
    uint32_t crc_ = 0;

    std::vector<std::string> blocks_;  // the worker's side only until it ends
    std::size_t last_used_ = 0;        // bytes used of blocks_.back()
    std::thread worker_;
};

// The deflater for a streamed entry at `level` 1 to 9: chunks on the task scheduler's workers when
// it has two or more, else one stream on a thread of the entry's own. Throws std::bad_alloc when
// zlib cannot start.
std::unique_ptr<StreamDeflater> make_stream_deflater(int level);

}  // namespace kestova::io
