// Decoding pictures for drawing objects through the toolkit's image decoder.
#include "picture_objects.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "kstv_io.h"
#include "kstv_ui.h"

namespace kestova::calc {

namespace {

// Takes a decoded buffer (freed here in every case) into the object.
bool adopt(kstv_result result, uint32_t* pixels, int32_t width, int32_t height, DrawObject& object) {
    const bool ok = result == KSTV_OK && pixels != nullptr && width >= 1 && height >= 1;
    if (ok) {
        // The toolkit's straight-alpha BGRA bytes read as 0xAARRGGBB values on this platform, the
        // object's own layout, so the buffer is copied as it is.
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        object.pixels = std::make_shared<const std::vector<uint32_t>>(pixels, pixels + count);
        object.pixel_width = width;
        object.pixel_height = height;
        fit_display_size(object);
    }
    kstv_ui_image_free(pixels);
    return ok;
}

}  // namespace

bool picture_from_image(const void* data, int32_t length, DrawObject& object) {
    if (data == nullptr || length <= 0) return false;
    uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    const kstv_result result = kstv_ui_image_decode_memory(data, length, &pixels, &width, &height);
    return adopt(result, pixels, width, height, object);
}

bool picture_from_file(const std::string& path, DrawObject& object) {
    uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    const kstv_result result = kstv_ui_image_decode_file(path.c_str(), &pixels, &width, &height);
    return adopt(result, pixels, width, height, object);
}

void keep_picture_file(const std::string& path, DrawObject& object) {
    constexpr size_t kLargest = 64u << 20;  // a picture larger than this is not kept in a workbook
    size_t length = 0;
    // Asked without a buffer, the reader answers with the size.
    if (kstv_io_read_file(path.c_str(), nullptr, &length, nullptr) != KSTV_ERR_FAILURE || length == 0 ||
        length > kLargest)
        return;
    auto bytes = std::make_shared<std::vector<uint8_t>>(length);
    size_t got = length;
    if (kstv_io_read_file(path.c_str(), bytes->data(), &got, nullptr) != KSTV_OK || got != length) return;
    std::string ext;
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "jpg") ext = "jpeg";
    if (ext == "tif") ext = "tiff";
    object.source_bytes = std::move(bytes);
    object.source_format = ext;
}

void fit_display_size(DrawObject& object) {
    if (object.pixel_width < 1 || object.pixel_height < 1) {
        object.width = object.height = 24;
        return;
    }
    const float pw = static_cast<float>(object.pixel_width), ph = static_cast<float>(object.pixel_height);
    const float scale = std::min({150.0f / ph, 200.0f / pw, 1.0f});
    object.width = std::max(24.0f, scale * pw);
    object.height = std::max(24.0f, scale * ph);
}

}  // namespace kestova::calc
