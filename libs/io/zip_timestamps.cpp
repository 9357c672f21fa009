/*
 * Overwrites the time and date fields of a finished zip file in place. It works backwards from the
 * end record to the central directory, and from each directory entry to its local header. A first
 * pass checks the layout and stamps only the copy of the directory in memory; writing starts once
 * all entries have passed, so an unexpected layout leaves the file untouched. The descriptor must
 * be open for both reading and writing.
 */
#include "zip_timestamps.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::io {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kDirectorySignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kDirectoryTime = 12;  // time then date, 2 bytes each
constexpr std::size_t kLocalTime = 10;

uint32_t u16(const unsigned char* p) { return p[0] | (static_cast<uint32_t>(p[1]) << 8); }
// The bytes 50 4B 05 06 give 0x4B50 and 0x0605, together 0x06054B50, whatever the byte order of
// the machine.
uint32_t u32(const unsigned char* p) { return u16(p) | (u16(p + 2) << 16); }

// A short read counts as a failure, so callers never look at a partly filled buffer.
bool read_at(int fd, void* buffer, std::size_t length, off_t offset) {
    return ::pread(fd, buffer, length, offset) == static_cast<ssize_t>(length);
}

bool write_at(int fd, const void* data, std::size_t length, off_t offset) {
    return ::pwrite(fd, data, length, offset) == static_cast<ssize_t>(length);
}

// Time then date, little-endian.
void put_stamp(unsigned char* p) {
    p[0] = kDosTime & 0xFF;
    p[1] = kDosTime >> 8;
    p[2] = kDosDate & 0xFF;
    p[3] = kDosDate >> 8;
}

}  // namespace

bool stamp_dos_timestamps(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kEndSize)) return true;
    const auto size = static_cast<uint64_t>(st.st_size);
    unsigned char end[kEndSize];
    // The end record is looked for only in the last 22 bytes, so an archive with a trailing
    // comment is left alone.
    if (!read_at(fd, end, kEndSize, static_cast<off_t>(size - kEndSize)) || u32(end) != kEndSignature) return true;
    const uint32_t count = u16(end + 10);
    const uint32_t directory_size = u32(end + 12);
    const uint32_t directory_offset = u32(end + 16);
    // zip64 archives mark these fields as 0xFFFF...; the directory must end where the end record begins.
    if (count == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) return true;
    // Added in 64 bits so the sum cannot wrap. A directory of 51 bytes at offset 100 needs a file
    // of exactly 173 bytes.
    if (static_cast<uint64_t>(directory_offset) + directory_size + kEndSize != size) return true;

    std::vector<unsigned char> directory(directory_size);
    if (!read_at(fd, directory.data(), directory.size(), directory_offset)) return true;
    std::vector<uint32_t> locals;
    std::size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + kDirectoryEntrySize > directory.size() || u32(&directory[at]) != kDirectorySignature) return true;
        const uint32_t local = u32(&directory[at + 42]);
        unsigned char signature[4];
        if (local == 0xFFFFFFFF || local >= directory_offset || !read_at(fd, signature, 4, local) ||
            u32(signature) != kLocalSignature)
            return true;
        locals.push_back(local);
        put_stamp(&directory[at + kDirectoryTime]);
        // The name, extra field and comment follow the fixed part: a 5-letter name alone makes a
        // step of 51. A step past the end is caught by the next round or by the check after the
        // loop.
        at += kDirectoryEntrySize + u16(&directory[at + 28]) + u16(&directory[at + 30]) + u16(&directory[at + 32]);
    }
    if (at != directory.size()) return true;

    unsigned char stamp[4];
    put_stamp(stamp);
    for (const uint32_t local : locals)
        if (!write_at(fd, stamp, sizeof(stamp), static_cast<off_t>(local + kLocalTime))) return false;
    return write_at(fd, directory.data(), directory.size(), directory_offset);
}

}  // namespace kestova::io
