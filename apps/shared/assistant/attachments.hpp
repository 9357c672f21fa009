// Files attached to an assistant request: at most six, regular files only, each path once. A
// document's text is read once when it is attached (plain text, .docx and .pdf, at most 24000
// bytes, cut at a character boundary); a picture is described in words in the UI language. What
// add_attachment keeps goes into a request as it is: the request is JSON (well-formed UTF-8 only)
// and crosses the assistant's C interface as one zero-terminated text, while a file may be in
// Latin-1 or UTF-16. The callers keep the list and decide how the texts go in front of a request.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kstv_ui.h"

namespace kestova::assistant {

struct Attachment {
    std::string path;  // exactly as received
    std::string name;  // the text after the last '/' or '\', well-formed UTF-8
    std::string text;  // document text or picture description; may be empty
    bool is_image = false;
};

inline constexpr std::size_t max_attachments = 6;
inline constexpr std::size_t max_attachment_text = 24000;

// Appends the file at `path` to `list` and answers true; false (and no change) for an empty path,
// a full list, a path already in the list, or a path that is not a regular file of its own
// (missing, a folder, a symbolic link, unreadable attributes). The name and the text are made
// well-formed (well_formed_utf8), the text then cut back to a character start within
// max_attachment_text bytes and stripped of NUL bytes; the path stays as received.
bool add_attachment(std::vector<Attachment>& list, const std::string& path, bool spanish);

// The text with every ill-formed byte as U+FFFD.
std::string well_formed_utf8(std::string_view text);

// The lower-cased text after the last '.' of the last path component; "" when there is none.
std::string lower_extension(const std::string& path);
bool is_image_ext(const std::string& lower_ext);
bool is_text_ext(const std::string& lower_ext);

// The first 24000 bytes of a file's text, cut at a character boundary; "" on any failure.
std::string read_docx_text(const std::string& path);
std::string read_pdf_text(const std::string& path);
std::string read_text_file(const std::string& path);

// The block a request carries in front of it: for each attachment in order a label line
// ("[Attached document: NAME]" or "[Attached image: NAME]", Spanish labels when asked) and its
// text with a line feed (an image with an empty description adds its label line only). Each
// text goes in as sendable_text gives it, whoever filled the record.
std::string attachments_context(const std::vector<Attachment>& list, bool spanish);

// The text cut back to a character start within max_attachment_text bytes.
std::string_view sendable_text(std::string_view text);

// The text after the last '/' or '\'.
std::string path_last_component(const std::string& path);

// The toolkit's open dialog titled `title` with the two filters of `filters` (label, patterns,
// label, patterns), the first selected; the chosen path, or "" when cancelled or failed.
std::string choose_attachment_path(kstv_ui_window* window, const char* title, const char* const (&filters)[4]);

}  // namespace kestova::assistant
