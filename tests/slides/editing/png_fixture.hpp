// PNG files made by the tests: an RGBA image of any size, its rows streamed through zlib so a
// 12000 x 12000 picture of one colour is about half a megabyte and never held whole in memory.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::slides::test {

namespace png_detail {

inline void put_u32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

inline void chunk(std::string& out, const char* type, const std::string& data) {
    put_u32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put_u32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace png_detail

// The bytes of an 8-bit RGBA PNG whose every pixel is `rgba` (R, G, B, A from the high byte).
inline std::string solid_png(uint32_t width, uint32_t height, uint32_t rgba) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    png_detail::put_u32(header, width);
    png_detail::put_u32(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);
    png_detail::chunk(out, "IHDR", header);

    std::vector<unsigned char> row(1 + static_cast<size_t>(width) * 4);
    row[0] = 0;
    for (size_t i = 0; i < width; ++i)
        for (int k = 0; k < 4; ++k) row[1 + i * 4 + static_cast<size_t>(k)] = static_cast<unsigned char>(rgba >> (24 - 8 * k));
    z_stream z{};
    deflateInit(&z, 6);
    std::string compressed;
    std::vector<unsigned char> buffer(1 << 16);
    const auto drain = [&](int flush) {
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            compressed.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    for (uint32_t y = 0; y < height; ++y) {
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        drain(Z_NO_FLUSH);
    }
    drain(Z_FINISH);
    deflateEnd(&z);
    png_detail::chunk(out, "IDAT", compressed);
    png_detail::chunk(out, "IEND", "");
    return out;
}

}  // namespace kestova::slides::test
