// An archive entry deflated in independent chunks on the task scheduler's workers, for large parts
// saved while cores are free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "entry_deflater.hpp"

namespace kestova::io {

// Cuts the entry into chunks of kChunkSize and deflates each on a kstv_task worker as a raw
// deflate stream of its own, primed with the last 32 KiB of the chunk before it (so matches still
// reach back across the cut), ended with a sync flush on a byte boundary; the last chunk ends the
// stream. The pieces laid end to end are one valid deflate stream of the whole entry, and the
// chunks' checksums are joined with crc32_combine. The compressed bytes differ from one stream's,
// by a few bytes a chunk.
//
// A chunk no worker has started when the caller needs its place is deflated on the caller's
// thread instead, so an export that itself runs on a worker never waits on the queue behind it.
// At most kChunksInFlight chunks are held, so a slow pool holds the caller back instead of memory
// growing. An entry that ends within its first chunk is deflated on the caller's thread, exactly
// as one stream.
class ChunkDeflater final : public StreamDeflater {
public:
    static constexpr std::size_t kChunkSize = 1024 * 1024;
    static constexpr std::size_t kWindow = 32 * 1024;

    // `level` 1 to 9; `in_flight` chunks at most (at least 2).
    ChunkDeflater(int level, std::size_t in_flight);
    ~ChunkDeflater() override;

    bool write(const void* data, std::size_t length) override;
    bool finish(DeflatedEntry& out) override;

    struct Chunk;

private:
    void submit(bool last);
    bool collect_oldest();

    int level_;
    std::size_t in_flight_;
    std::string filling_;
    std::string window_;  // the tail of the chunk handed over last
    std::deque<std::shared_ptr<Chunk>> pending_;
    DeflatedEntry done_;
    bool failed_ = false;
};

// Whether the scheduler has at least two workers to share a large entry's deflate, and how many
// chunks to keep in flight for them; 0 when it has not.
std::size_t chunk_deflate_width();

}  // namespace kestova::io
