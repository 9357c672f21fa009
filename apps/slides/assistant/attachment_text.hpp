// What an attached file's name and text become before they go into a request. The request is
// JSON (well-formed UTF-8 only) and crosses the assistant's C interface as one zero-terminated
// text, while a file may be in Latin-1 or UTF-16 and a reader may stop inside a character.
#pragma once

#include <string>
#include <string_view>

#include "assistant/attachments.hpp"

namespace kestova::slides {

// The text with every ill-formed sequence as U+FFFD.
std::string well_formed_utf8(std::string_view text);

// The name and the text made well-formed, the text cut back to a character start within
// assistant::max_attachment_text bytes and without NUL bytes. The path stays as received.
void prepare_attachment(assistant::Attachment& attachment);

}  // namespace kestova::slides
