// The one way links and files leave the program: the output seam's opener (xdg-open with the
// target as its single argument, never through a shell). URLs of schemes other than http, https, ftp and mailto are
// refused; so is text that is not well-formed UTF-8. A target starting with "-" is passed as
// "./-..." so that xdg-open never reads it as an option.
#include "kstv_platform/utf8.hpp"
#include "output_system.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

bool TextEditor::shell_target_allowed(const std::string& target) {
    const size_t colon = target.find(':');
    if (colon == std::string::npos) return true;
    for (size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(target[i]);
        const bool scheme_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                                 c == '-' || c == '.';
        if (!scheme_char) return true;  // no scheme: a path
    }
    if (colon <= 1) return true;  // ":..." or a drive letter
    std::string scheme = target.substr(0, colon);
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
}

void TextEditor::shell_open(const char* target) {
    if (target == nullptr) return;
    std::string text = target;
    if (text.empty() || !shell_target_allowed(text) || !kstv::platform::is_valid_utf8(text)) return;
    if (text[0] == '-') text = "./" + text;
    const OutputSystem& system = output_system();
    if (system.open != nullptr) system.open(text);
}

}  // namespace kestova::writer
