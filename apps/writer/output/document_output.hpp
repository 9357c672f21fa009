// The document commands that hand the document on: paste special, sending as e-mail, and the
// SHA-256 digest that document signing stamps into its signature block.
#pragma once

#include <cstddef>
#include <string>

#include "text_editor.hpp"

namespace kestova::writer {

// "edit.pastespecial" (also Ctrl+Shift+V): Unformatted Text, Keep Source Formatting (the
// ordinary paste) or Keep Destination Formatting (plain text as well).
void paste_special(TextEditor& editor);

// Inserts the text at the caret over the selection, each line end (CR LF, LF or CR) a new
// paragraph; one undo step.
void paste_plain_text(TextEditor& editor, const std::string& text);

// "file.sendmail": a .docx copy of the document in a folder of its own in the process's private
// folder, then a mail draft and that folder opened. Nothing beside the document is written.
void send_as_email(TextEditor& editor);

// The mail draft for a file prepared to attach: a "mailto:" link with the subject and a body
// naming the file (`what_key`: the text key of what it is, "the document" and the like) and where
// it lies, the folder holding it, then the message that it is to be attached by hand.
void offer_attachment(TextEditor& editor, const char* title, const std::string& subject, const char* what_key,
                      const std::string& path);

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(const void* data, size_t length);

}  // namespace kestova::writer
