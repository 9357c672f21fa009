/*
 * Deflates one entry as a single raw stream on a worker thread that lives from the constructor
 * until finish() or the destructor joins it. write() keeps the checksum and cuts the bytes into
 * pieces, hand_over() queues them under mutex_, and run() deflates them in order into blocks_ and
 * returns the emptied strings through spare_. The stream and the blocks belong to the worker until
 * the join, so finish() reads them without a lock.
 */
#include "entry_deflater.hpp"

#include <algorithm>
#include <new>

namespace kestova::io {

namespace {

// Output blocks start small, so that a short entry costs little, and double up to 1 MiB.
std::size_t block_size(std::size_t blocks_before) {
    return std::size_t{16 * 1024} << std::min<std::size_t>(blocks_before, 6);
}

}  // namespace

EntryDeflater::EntryDeflater(int level) {
    if (deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    try {
        filling_.reserve(kPieceSize);
        // The thread starts last, so that no running worker is left if reserve() throws. A
        // constructor that throws gets no destructor call, hence the deflateEnd() below.
        worker_ = std::thread([this] { run(); });
    } catch (...) {
        deflateEnd(&stream_);
        throw;
    }
}

EntryDeflater::~EntryDeflater() {
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            dropped_ = true;
        }
        work_.notify_one();
        // The worker completes the piece it is on before it sees dropped_, and it uses stream_, so
        // the join has to come before deflateEnd().
        worker_.join();
    }
    deflateEnd(&stream_);
}

bool EntryDeflater::write(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const char*>(data);
    crc_ = static_cast<uint32_t>(crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes), length));
    size_ += length;
    while (length > 0) {
        const std::size_t take = std::min(length, kPieceSize - filling_.size());
        filling_.append(bytes, take);
        bytes += take;
        length -= take;
        if (filling_.size() == kPieceSize) hand_over();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return !failed_;
}

void EntryDeflater::hand_over() {
    std::string next;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // in_flight_ counts the queued pieces and the one being deflated. A failed worker has
        // stopped and frees no more room, so failure must end the wait too.
        room_.wait(lock, [this] { return in_flight_ < kPiecesInFlight || failed_; });
        if (failed_) {
            filling_.clear();
            return;
        }
        waiting_.push_back(std::move(filling_));
        ++in_flight_;
        if (!spare_.empty()) {
            next = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    work_.notify_one();
    filling_ = std::move(next);
    filling_.clear();
    filling_.reserve(kPieceSize);
}

bool EntryDeflater::finish(DeflatedEntry& out) {
    if (!filling_.empty()) hand_over();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    work_.notify_one();
    worker_.join();
    if (failed_) return false;
    // A block is added just when the one before it is full, so the last is the sole one to trim.
    if (!blocks_.empty()) blocks_.back().resize(last_used_);
    out.compressed_size = 0;
    for (const std::string& block : blocks_) out.compressed_size += block.size();
    out.blocks = std::move(blocks_);
    out.size = size_;
    out.crc = crc_;
    return true;
}

void EntryDeflater::run() {
    try {
        for (;;) {
            std::string piece;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [this] { return !waiting_.empty() || ending_ || dropped_; });
                if (dropped_) return;
                // With dropped_ ruled out, an empty queue means ending_ is set: pieces queued
                // before finish() are deflated first, then the empty piece closes the stream.
                if (waiting_.empty()) {
                    lock.unlock();
                    if (!deflate_piece(piece, Z_FINISH)) throw std::bad_alloc();
                    return;
                }
                piece = std::move(waiting_.front());
                waiting_.pop_front();
            }
            const bool ok = deflate_piece(piece, Z_NO_FLUSH);
            piece.clear();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                spare_.push_back(std::move(piece));
                --in_flight_;
                failed_ = failed_ || !ok;
            }
            room_.notify_one();
            if (!ok) return;
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failed_ = true;
        }
        room_.notify_one();
    }
}

bool EntryDeflater::deflate_piece(const std::string& piece, int flush) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream_.avail_in = static_cast<uInt>(piece.size());
    for (;;) {
        if (blocks_.empty() || last_used_ == blocks_.back().size()) {
            blocks_.emplace_back(block_size(blocks_.size()), '\0');
            last_used_ = 0;
        }
        std::string& block = blocks_.back();
        stream_.next_out = reinterpret_cast<Bytef*>(block.data()) + last_used_;
        stream_.avail_out = static_cast<uInt>(block.size() - last_used_);
        const int result = deflate(&stream_, flush);
        last_used_ = block.size() - stream_.avail_out;
        if (result == Z_STREAM_ERROR) return false;
        // Z_BUF_ERROR is let through, since it just reports no progress. A full block may mean
        // zlib holds more output, so the loop goes on with a new block.
        if (flush == Z_FINISH ? result == Z_STREAM_END : stream_.avail_in == 0 && stream_.avail_out != 0) return true;
    }
}

}  // namespace kestova::io
