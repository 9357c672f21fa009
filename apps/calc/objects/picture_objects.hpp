// Pictures for drawing objects: an encoded image (PNG, JPEG, GIF) decoded through the toolkit into
// an object's shared pixel vector, and the display size a new picture gets.
#pragma once

#include <cstdint>
#include <string>

#include "workbook_records.hpp"

namespace kestova::calc {

// Decodes `length` bytes into the object's picture (pixels, pixel_width, pixel_height) and gives
// it its display size. False, with the object untouched, for missing, empty or undecodable data.
bool picture_from_image(const void* data, int32_t length, DrawObject& object);
// The same for the image file at the UTF-8 path.
bool picture_from_file(const std::string& path, DrawObject& object);

// Keeps the picture file's bytes and extension in the object, so that a workbook save writes the
// picture as the file has it; nothing when the file cannot be read whole (at most 64 MiB).
void keep_picture_file(const std::string& path, DrawObject& object);

// The display size of a new picture: fitted into 200 x 150, never enlarged, at least 24 each way;
// a picture with a side below 1 is shown 24 x 24.
void fit_display_size(DrawObject& object);

}  // namespace kestova::calc
