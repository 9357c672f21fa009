// A font face: the file's bytes, the FreeType face over them and the HarfBuzz font over that.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <hb.h>
#include <ft2build.h>
#include FT_FREETYPE_H

struct kstv_font_face {
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;           // holds its own reference to `ft`
    std::vector<unsigned char> bytes;  // read by FreeType for the face's whole life
    std::atomic<int32_t> refs{1};
    // Shaping state, touched by one thread at a time (callers shape with a face from one thread
    // at a time): the buffer is kept so that its memory is reused between calls.
    hb_buffer_t* buffer = nullptr;
    unsigned pixel_size = 0;  // the size last set on `ft`; 0 before the first shaping
};

namespace kestova::text::internal {

// Loads face `index` of the file at `path`. Returns null with `error` set on failure.
kstv_font_face* load_face(const std::string& path, int32_t index, std::string& error);

// Drops one reference; the last one destroys the HarfBuzz font, the FreeType face (under the
// library lock) and the bytes.
void release_face(kstv_font_face* face);

}  // namespace kestova::text::internal
