// The keyword chat: a reply to a message about a selected text.
#pragma once

#include <string>
#include <string_view>

namespace kestova::ai {

// The reply of the first keyword row the lower-cased message contains, else the shared model's
// answer, else the help text. Computes every time; the caller caches.
std::string chat_reply(std::string_view message, std::string_view selection);

// The explanation of a selection: its rows, columns, words and sentences, a short summary and
// keywords, in English or Spanish.
std::string explain_selection(std::string_view selection, bool english);

}  // namespace kestova::ai
