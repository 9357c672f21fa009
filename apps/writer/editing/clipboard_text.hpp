// The clipboard's text as the word processor exchanges it: UTF-8 on our side, plain text only.
#pragma once

#include <string>
#include <vector>

namespace kestova::writer {

// Puts the text on the clipboard; nothing changes when the clipboard cannot be reached.
void set_clipboard_text(const std::string& utf8);

// The clipboard's text, "" when there is none or it cannot be reached.
std::string clipboard_text();

// Pasted text cut at line breaks (line feed, carriage return, or both together as one break).
struct ClipboardPiece {
    std::string text;
    bool break_after = false;
};
std::vector<ClipboardPiece> split_pasted_lines(const std::string& text);

}  // namespace kestova::writer
