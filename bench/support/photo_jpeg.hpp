// A photograph-like picture for the picture benchmarks: smooth gradients with fine noise, which
// JPEG at quality 85 keeps at about 150 KB for 1280 x 720. The same seed gives the same file.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kstv_ui.h"

namespace kstv::bench {

// The JPEG file's bytes, written through `scratch` (a path the caller may reuse).
inline std::vector<uint8_t> photo_jpeg(int seed, int width, int height, const std::string& scratch) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    uint32_t noise = 2654435761u * static_cast<uint32_t>(seed + 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const uint32_t r = static_cast<uint32_t>((x + seed * 7) % 256), g = static_cast<uint32_t>((y + seed * 3) % 256);
            const uint32_t b = (noise >> 24) & 0x5F;
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                0xFF000000u | r << 16 | g << 8 | (b + 64);
        }
    kstv_ui_image_save_jpeg(scratch.c_str(), pixels.data(), width, height, 0, 85);
    std::ifstream in(scratch, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kstv::bench
