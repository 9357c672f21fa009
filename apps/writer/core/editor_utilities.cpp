// Small editor services: footnote and endnote marks, the UTF-8 character length the wrapping
// uses, the macro editor's step parsing and the spelling heuristic.
#include "macro_engine.hpp"
#include "text_bytes.hpp"
#include "text_editor.hpp"
#include "word_checks.hpp"

namespace kestova::writer {

// Numbers below 1 count as 1, so the mark is never empty. Any note_numbering other than 1 or 2
// gives superscript digits.
std::string TextEditor::note_mark_text(int32_t number) const {
    int64_t n = number < 1 ? 1 : number;
    std::string out;
    if (note_numbering == 1) {
        while (n > 0) {
            // Letters have no zero, so one is taken off before each digit: 28 becomes 27, which
            // gives "b" and leaves 1, then "a", making "ab".
            --n;
            out.insert(out.begin(), static_cast<char>('a' + n % 26));
            n /= 26;
        }
        return out;
    }
    if (note_numbering == 2) {
        static constexpr struct {
            int32_t value;
            const char* text;
        } kRoman[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
        // The table runs from large to small and holds the subtractive pairs, so taking the
        // largest value that fits is enough: 1994 gives "m", "cm", "xc", "iv".
        for (const auto& r : kRoman)
            while (n >= r.value) {
                out += r.text;
                n -= r.value;
            }
        return out;
    }
    static constexpr uint32_t kSuperscripts[10] = {0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074,
                                                   0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
    // n is at least 1 here, so there is no minus sign and the index stays within 0 to 9.
    for (const char digit : std::to_string(n)) out += text_bytes::utf8_of(kSuperscripts[digit - '0']);
    return out;
}

int32_t TextEditor::utf8_char_length_at(const std::string& text, int64_t position) {
    if (position < 0 || position >= static_cast<int64_t>(text.size())) return 0;
    return static_cast<int32_t>(text_bytes::char_length_at(text, static_cast<size_t>(position)));
}

bool TextEditor::parse_macro_steps(const std::string& text, std::vector<std::string>& steps, int32_t* line,
                                   std::string* rejected) const {
    // The namespace is spelled out because the bare name would find this member instead of the
    // free function.
    return writer::parse_macro_steps(text, is_command, steps, line, rejected);
}

bool TextEditor::is_suspicious_word(const std::string& word) { return writer::is_suspicious_word(word); }

}  // namespace kestova::writer
