// Pictures placed on paper as their JPEG files: the painter draws decoded pixels, and the source
// made here tells the recording which file those pixels came from, so that the PDF holds the file
// itself rather than the pixels.
#pragma once

#include <vector>

#include "page_recording.hpp"

namespace kestova::paper {

// A picture the painter draws from its decoded pixels (width x height, rows packed), with the
// file they were decoded from.
struct PictureFile {
    const uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    FileBytes file;
};

// The source that finds each block the painter draws in the pictures' pixels (the whole picture
// or a crop of it) and answers its file, when the file is a JPEG of the pixels' size; any other
// block is left to be copied as pixels. The pixels must stay as they are while the painter paints.
PictureSource jpeg_picture_source(const std::vector<PictureFile>& pictures);

}  // namespace kestova::paper
