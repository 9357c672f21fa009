// "file.openremote": a .docx, .rtf or .odt downloaded from an https address into a private folder
// of the temporary folder by a background task, then opened as a new untitled document. The
// download is refused above 64 MiB; a failed, cancelled or superseded download and the opened
// file are deleted with their folder.
#pragma once

#include <cstdint>
#include <string>

#include "main_window.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

inline constexpr uint64_t kRemoteDownloadCap = 64ull << 20;

// 1 to 2048 bytes with no control character, space, DEL, quote, "<", ">", "\", "^", "`", "{",
// "|" or "}".
bool url_text_is_safe(const std::string& address);
// Begins with "https://" or "http://", letters in any case.
bool url_has_http_scheme(const std::string& address);
// The lower-case extension of the last path segment (query and fragment cut off), or "".
std::string url_extension(const std::string& address);
// Whether a downloaded file holds a document of the kind its extension names.
bool remote_content_is_document(const std::string& path, const std::string& extension);

// The command: unsaved changes are asked about first, then the address.
void open_remote(MainWindow& window);
// Starts the download of a checked address (what the command does after its prompt); false with
// the reason shown when it cannot start.
bool start_remote_open(TextEditor& editor, const std::string& address);
// The completion step on the UI thread (the paint's drain_remote_open): opens a finished
// download and deletes it. True when a job ended (successfully or not).
bool complete_remote_open(TextEditor& editor);

}  // namespace kestova::writer
