/*
 * Deflates one archive entry as chunks that can run in parallel and joins them in input order.
 * write() fills a chunk, submit() queues it in pending_ and posts all but the last to the
 * scheduler, and collect_oldest() takes results from the front, so tasks may finish in any order.
 * The queue and totals belong to the calling thread; a chunk's claimed flag, mutex and condition
 * variable coordinate it with its task. finish() adds the chunk that ends the stream, then drains
 * the queue.
 */
#include "chunk_deflater.hpp"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>

#include "kstv_task.h"

namespace kestova::io {

// One chunk's input and, once deflated, its output. Shared by the deflater and its task, so either
// may drop it first. Whoever claims it (the worker as it starts, or the caller that cannot wait)
// deflates it; the other leaves it alone.
struct ChunkDeflater::Chunk {
    int level = 6;
    bool last = false;
    std::string input;
    std::string window;  // the preceding 32 KiB, primed as the dictionary
    std::string output;
    uint64_t size = 0;  // of the input
    uint32_t crc = 0;
    bool ok = false;

    std::atomic<bool> claimed{false};
    std::mutex mutex;
    std::condition_variable finished_cv;
    bool finished = false;

    void run() {
        size = input.size();
        ok = deflate_all();
        crc = static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(input.data()), input.size()));
        std::string().swap(input);
        std::string().swap(window);
        {
            // Setting the flag under the mutex keeps a waiter from missing the notify between its
            // test and its sleep, and makes size, crc, ok and output visible to it.
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        finished_cv.notify_all();
    }

    bool deflate_all() {
        z_stream z{};
        if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) return false;
        bool good = window.empty() ||
                    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(window.data()),
                                         static_cast<uInt>(window.size())) == Z_OK;
        try {
            // deflateBound() is meant for a single Z_FINISH call, so the extra 64 bytes leave room
            // for the empty stored block a sync flush appends.
            output.resize(deflateBound(&z, input.size()) + 64);
        } catch (...) {
            good = false;
        }
        if (good) {
            z.next_in = reinterpret_cast<Bytef*>(input.data());
            z.avail_in = static_cast<uInt>(input.size());
            z.next_out = reinterpret_cast<Bytef*>(output.data());
            z.avail_out = static_cast<uInt>(output.size());
            const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
            // A sync flush that uses up the output may still hold bytes back, so a full buffer
            // counts as failure.
            good = last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0 && z.avail_out != 0;
            output.resize(z.total_out);
        }
        deflateEnd(&z);
        return good;
    }
};

namespace {

int32_t chunk_task(kstv_cancel_token*, void* user) {
    auto* held = static_cast<std::shared_ptr<ChunkDeflater::Chunk>*>(user);
    const std::shared_ptr<ChunkDeflater::Chunk> chunk = std::move(*held);
    delete held;
    if (!chunk->claimed.exchange(true)) chunk->run();
    return 0;
}

void chunk_release(void* user) { delete static_cast<std::shared_ptr<ChunkDeflater::Chunk>*>(user); }

}  // namespace

std::size_t chunk_deflate_width() {
    if (kstv_task_scheduler_is_initialized() == 0) return 0;
    const int32_t workers = kstv_task_scheduler_worker_count();
    // Two chunks per worker, counting at most 16 workers: 4 workers give 8, 20 give 32, and 1
    // gives 0, which makes make_stream_deflater() choose EntryDeflater.
    return workers >= 2 ? static_cast<std::size_t>(std::min(workers, 16)) * 2 : 0;
}

ChunkDeflater::ChunkDeflater(int level, std::size_t in_flight) : level_(level), in_flight_(std::max<std::size_t>(in_flight, 2)) {
    filling_.reserve(kChunkSize);
}

ChunkDeflater::~ChunkDeflater() {
    // Chunks still queued are theirs to drop; running ones finish on their own.
    for (const std::shared_ptr<Chunk>& chunk : pending_) chunk->claimed.store(true);
}

bool ChunkDeflater::write(const void* data, std::size_t length) {
    if (failed_) return false;
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const std::size_t take = std::min(length, kChunkSize - filling_.size());
        filling_.append(bytes, take);
        bytes += take;
        length -= take;
        if (filling_.size() == kChunkSize) {
            submit(false);
            // After a failed submit() filling_ is still full, so take would be 0 and the loop
            // would not end.
            if (failed_) return false;
        }
    }
    return true;
}

void ChunkDeflater::submit(bool last) {
    while (pending_.size() >= in_flight_)
        if (!collect_oldest()) return;
    auto chunk = std::make_shared<Chunk>();
    chunk->level = level_;
    chunk->last = last;
    // Order matters here: the old window goes to this chunk first, then the new tail is copied
    // before filling_ is moved away. For a full chunk of 1048576 bytes the tail starts at offset
    // 1015808.
    chunk->window = std::move(window_);
    if (!last) window_.assign(filling_, filling_.size() - std::min(filling_.size(), kWindow), kWindow);
    chunk->input = std::move(filling_);
    filling_ = std::string();
    if (!last) filling_.reserve(kChunkSize);
    pending_.push_back(chunk);
    // The last chunk is the caller's own: it would only wait for it.
    if (last) return;
    auto* held = new std::shared_ptr<Chunk>(chunk);
    kstv_task* task = nullptr;
    if (kstv_task_submit_v2(chunk_task, chunk_release, held, KSTV_TASK_PRIORITY_NORMAL, 0, &task, nullptr) != KSTV_OK) {
        delete held;  // not queued: collected on this thread
        return;
    }
    kstv_task_release(task);
}

bool ChunkDeflater::collect_oldest() {
    const std::shared_ptr<Chunk> chunk = std::move(pending_.front());
    pending_.pop_front();
    if (!chunk->claimed.exchange(true)) {
        chunk->run();
    } else {
        std::unique_lock<std::mutex> lock(chunk->mutex);
        chunk->finished_cv.wait(lock, [&] { return chunk->finished; });
    }
    if (!chunk->ok) {
        failed_ = true;
        return false;
    }
    // crc32_combine() needs the length of the second part, and the parts must come in entry order.
    // For the first chunk done_.crc is 0, the checksum of no bytes.
    done_.crc = static_cast<uint32_t>(crc32_combine(done_.crc, chunk->crc, static_cast<z_off_t>(chunk->size)));
    done_.size += chunk->size;
    done_.compressed_size += chunk->output.size();
    done_.blocks.push_back(std::move(chunk->output));
    return true;
}

bool ChunkDeflater::finish(DeflatedEntry& out) {
    if (failed_) return false;
    // Submitted even when filling_ is empty, as after exactly 1 MiB: earlier chunks end in a sync
    // flush, and the stream still needs its final block.
    submit(true);
    while (!failed_ && !pending_.empty()) collect_oldest();
    if (failed_) return false;
    out = std::move(done_);
    return true;
}

std::unique_ptr<StreamDeflater> make_stream_deflater(int level) {
    if (const std::size_t width = chunk_deflate_width(); width > 0) return std::make_unique<ChunkDeflater>(level, width);
    return std::make_unique<EntryDeflater>(level);
}

}  // namespace kestova::io
