// A binary PPM (P6, 8 bits) as pdftoppm writes it, read whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace kstv::test {

struct PpmImage {
    int width = 0, height = 0;
    std::string bytes;  // the file
    size_t data = 0;    // where its pixels start

    bool ok() const { return width > 0 && height > 0; }
    // Pixel (x, y) as 0xRRGGBB.
    uint32_t at(int x, int y) const {
        const size_t i = data + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8) |
               static_cast<unsigned char>(bytes[i + 2]);
    }
    // Pixels whose channels are each within `tolerance` of `rgb`'s.
    int count_near(uint32_t rgb, int tolerance) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t c = at(x, y);
                bool near = true;
                for (int shift = 0; shift <= 16 && near; shift += 8)
                    near = std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) <= tolerance;
                n += near ? 1 : 0;
            }
        return n;
    }
};

// Not ok() when the bytes are not a whole 8-bit P6 image.
inline PpmImage ppm_from_bytes(std::string bytes) {
    PpmImage image;
    image.bytes = std::move(bytes);
    int width = 0, height = 0, depth = 0, used = 0;
    if (std::sscanf(image.bytes.c_str(), "P6 %d %d %d%n", &width, &height, &depth, &used) != 3 || depth != 255 ||
        width <= 0 || height <= 0)
        return image;
    const size_t start = static_cast<size_t>(used) + 1;
    if (image.bytes.size() != start + static_cast<size_t>(width) * static_cast<size_t>(height) * 3) return image;
    image.width = width;
    image.height = height;
    image.data = start;
    return image;
}

// Not ok() when the file is missing or not a whole 8-bit P6 image.
inline PpmImage read_ppm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return ppm_from_bytes(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

}  // namespace kstv::test
