/*
 * Repairs and shortens an attachment's name and text in place, copying text that is already valid
 * and re-encoding the rest character by character.
 */
#include "attachment_text.hpp"

#include <cstdint>

#include "kstv_platform/utf8.hpp"

namespace kestova::slides {

std::string well_formed_utf8(std::string_view text) {
    if (kstv::platform::is_valid_utf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    uint32_t cp = 0;
    for (size_t at = 0; at < text.size();) {
        at += kstv::platform::decode_utf8(text, at, &cp);
        kstv::platform::append_utf8(out, cp);
    }
    return out;
}

// Repair comes before the cut because it can lengthen the text: a lone byte 0xE9 becomes the three
// bytes of U+FFFD.
void prepare_attachment(assistant::Attachment& attachment) {
    attachment.name = well_formed_utf8(attachment.name);
    std::string& text = attachment.text;
    text = well_formed_utf8(text);
    text.resize(kstv::platform::utf8_prefix_length(text, assistant::max_attachment_text));
    std::erase(text, '\0');
}

}  // namespace kestova::slides
