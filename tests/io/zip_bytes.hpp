// Zip archives assembled byte by byte, for archives our writer would never produce (lying sizes,
// bad checksums, cut directories), and a reader of central directories to check what it wrote.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kstv::test {

// Assembles zip archives from entries whose header fields are free to disagree with their bytes,
// and reads back what a central directory states. A RawEntry carries the stored bytes beside the
// claims made about them. stored_entry and deflated_entry fill those claims truthfully; a test may
// then alter one before build_archive copies it, unchecked, into both headers. central_directory
// goes the other way, from the end record to the directory and on to the local headers. Both
// directions share the little-endian helpers in zip_detail.
struct RawEntry {
    std::string name;
    std::string stored;  // the bytes as they lie in the file (compressed or not)
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint32_t compressed_size = 0;
    uint32_t size = 0;
};

inline uint32_t crc_of(const std::string& bytes) {
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    return static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(bytes.size())));
}

// Raw deflate (no zlib header), as zip entries hold it.
inline std::string deflate_raw(const std::string& input, int level = 6) {
    // Zeroed allocator fields make zlib use its own allocation functions.
    z_stream z{};
    // Negative window bits ask for a bare deflate stream with a 32 KiB window.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives the largest size the output can take, so a single Z_FINISH call has room
    // to end the stream, and a result other than Z_STREAM_END is an error.
    std::string out(deflateBound(&z, static_cast<uLong>(input.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline RawEntry stored_entry(const std::string& name, const std::string& content) {
    const auto n = static_cast<uint32_t>(content.size());
    return RawEntry{name, content, 0, 0, crc_of(content), n, n};
}

// The checksum and the last size describe the content before compression, packed_size the deflate
// stream. packed_size is taken before packed is moved from. Method 8 is deflate.
inline RawEntry deflated_entry(const std::string& name, const std::string& content) {
    std::string packed = deflate_raw(content);
    const auto packed_size = static_cast<uint32_t>(packed.size());
    return RawEntry{name, std::move(packed), 8, 0, crc_of(content), packed_size, static_cast<uint32_t>(content.size())};
}

namespace zip_detail {

// Low byte first; bits above the sixteenth are dropped, so 0x12345 is written as 45 23.
inline void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// The cast to uint8_t matters where char is signed: a byte of 0x80 would otherwise widen to
// 0xFFFFFF80 and swamp the high byte. at() throws std::out_of_range past the end, so cut input
// cannot be read beyond its bytes.
inline uint32_t get16(const std::string& in, std::size_t at) {
    return static_cast<uint8_t>(in.at(at)) | (static_cast<uint32_t>(static_cast<uint8_t>(in.at(at + 1))) << 8);
}
inline uint32_t get32(const std::string& in, std::size_t at) { return get16(in, at) | (get16(in, at + 2) << 16); }

}  // namespace zip_detail

// Local headers with their data, then the central directory, then the end record.
inline std::string build_archive(const std::vector<RawEntry>& entries) {
    using namespace zip_detail;
    std::string out;
    // Where each local header starts; directory entry i points back to offsets[i].
    std::vector<uint32_t> offsets;
    for (const RawEntry& e : entries) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, 0);  // time
        put16(out, 0);  // date
        put32(out, e.crc);
        put32(out, e.compressed_size);
        put32(out, e.size);
        put16(out, static_cast<uint32_t>(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += e.stored;
    }
    const auto directory_offset = static_cast<uint32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        put32(out, 0x02014b50);
        put16(out, 20);
        put16(out, 20);
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, 0);
        put16(out, 0);
        put32(out, e.crc);
        put32(out, e.compressed_size);
        put32(out, e.size);
        put16(out, static_cast<uint32_t>(e.name.size()));
        put16(out, 0);  // extra
        put16(out, 0);  // comment
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, 0);  // external attributes
        put32(out, offsets[i]);
        out += e.name;
    }
    const auto directory_size = static_cast<uint32_t>(out.size()) - directory_offset;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count goes in twice, for this disk and for the whole archive, and put16 keeps just its
    // low 16 bits.
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, directory_size);
    put32(out, directory_offset);
    put16(out, 0);
    return out;
}

// What the central directory says about one entry.
struct CentralEntry {
    std::string name;
    uint32_t flags = 0;
    uint32_t method = 0;
    uint32_t time = 0;
    uint32_t date = 0;
    uint32_t extra_length = 0;
    uint32_t comment_length = 0;
    uint32_t local_extra_length = 0;
    uint32_t local_time_and_date = 0;
};

// Reads the directory of an archive without an archive comment and without zip64 records.
inline std::vector<CentralEntry> central_directory(const std::string& archive) {
    using namespace zip_detail;
    // Without a comment the end record is exactly the last 22 bytes. The size is tested first
    // because the subtraction would wrap on shorter input.
    if (archive.size() < 22 || get32(archive, archive.size() - 22) != 0x06054b50)
        throw std::runtime_error("no end record");
    const std::size_t end = archive.size() - 22;
    const uint32_t count = get16(archive, end + 10);
    std::size_t at = get32(archive, end + 16);
    std::vector<CentralEntry> entries;
    for (uint32_t i = 0; i < count; ++i) {
        if (get32(archive, at) != 0x02014b50) throw std::runtime_error("bad directory entry");
        CentralEntry e;
        e.flags = get16(archive, at + 8);
        e.method = get16(archive, at + 10);
        e.time = get16(archive, at + 12);
        e.date = get16(archive, at + 14);
        const uint32_t name_length = get16(archive, at + 28);
        e.extra_length = get16(archive, at + 30);
        e.comment_length = get16(archive, at + 32);
        // The directory gives the local header's position, from which the two local_ fields are
        // read. Time and date are fetched as one 32-bit value: time in the low half, date in the
        // high half.
        const uint32_t local = get32(archive, at + 42);
        e.name = archive.substr(at + 46, name_length);
        e.local_extra_length = get16(archive, local + 28);
        e.local_time_and_date = get32(archive, local + 10);
        entries.push_back(e);
        // 46 bytes are the fixed part of a directory entry; the three variable parts follow it.
        at += 46 + name_length + e.extra_length + e.comment_length;
    }
    return entries;
}

}  // namespace kstv::test
