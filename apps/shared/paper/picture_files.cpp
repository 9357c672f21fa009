/*
 * Maps a block of pixels back to the JPEG file it was decoded from, using nothing but its address,
 * size and row stride. The returned function finds the picture whose memory holds the block, works
 * out the crop's corner and answers a record without pixels. Copies of that function share both
 * maps through shared pointers.
 */
#include "picture_files.hpp"

#include <map>
#include <tuple>

namespace kestova::paper {

PictureSource jpeg_picture_source(const std::vector<PictureFile>& pictures) {
    // Pictures by the address of their pixels, for the painter's blocks to be found in.
    auto by_pixels = std::make_shared<std::map<const uint32_t*, PictureFile>>();
    // If two entries have the same pixel address, the later one wins.
    for (const PictureFile& p : pictures)
        if (p.pixels != nullptr && p.width > 0 && p.height > 0 && p.file) (*by_pixels)[p.pixels] = p;
    auto made = std::make_shared<std::map<std::tuple<const uint32_t*, int32_t, int32_t>,
                                          std::shared_ptr<const RecordedPicture>>>();
    return [by_pixels, made](const uint32_t* first, int32_t width, int32_t height,
                             int32_t row_bytes) -> std::shared_ptr<const RecordedPicture> {
        // The candidate is the last picture starting at or before first; the checks below reject a
        // block past its end.
        auto it = by_pixels->upper_bound(first);
        if (it == by_pixels->begin()) return nullptr;
        const PictureFile& p = std::prev(it)->second;
        const auto size = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
        const auto offset = static_cast<size_t>(first - p.pixels);
        if (offset >= size || row_bytes != p.width * 4) return nullptr;
        // In a picture 100 wide and 50 high, offset 2030 gives top 20 and left 30, so a block up
        // to 70 x 30 fits.
        const auto top = static_cast<int32_t>(offset / static_cast<size_t>(p.width));
        const auto left = static_cast<int32_t>(offset % static_cast<size_t>(p.width));
        if (left + width > p.width || top + height > p.height) return nullptr;
        const auto key = std::make_tuple(first, width, height);
        if (auto found = made->find(key); found != made->end()) return found->second;
        int32_t jw = 0, jh = 0;
        // The file itself only when it is what the pixels show: a JPEG of the same size.
        if (!jpeg_placeable(p.file, jw, jh) || jw != p.width || jh != p.height) return nullptr;
        auto picture = std::make_shared<RecordedPicture>();
        picture->jpeg = p.file;
        picture->jpeg_width = jw;
        picture->jpeg_height = jh;
        picture->left = left;
        picture->top = top;
        picture->width = width;
        picture->height = height;
        made->emplace(key, picture);
        return picture;
    };
}

}  // namespace kestova::paper
