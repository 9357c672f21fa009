// The system clipboard as the presentation program uses it: plain UTF-8 text, and pictures
// offered as "image/bmp" (the uncompressed bitmap layout) or "image/png".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::slides {

// The clipboard's whole text (its length is asked first, so nothing is cut); empty when there is
// none or the clipboard cannot be reached.
std::string clipboard_text();

// Replaces the clipboard's contents with the text.
void set_clipboard_text(const std::string& text);

// A picture on the clipboard: the bitmap layout first, else a PNG whose header gives at most
// 67,108,864 pixels (read before anything is decoded). False, with the outputs emptied and 0,
// when there is none or it is refused as a whole.
bool read_clipboard_image(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);

}  // namespace kestova::slides
