/*
 * Cuts text into lines and builds the prefix of a list paragraph. break_lines goes from line feed
 * to line feed and hands each paragraph to break_paragraph, which adds to one shared vector, so
 * the line limit counts across the whole text. Lines are byte offsets into the caller's text, with
 * no copy made, and widths come from the caller's functions. list_marker stands apart from this
 * and picks a number or bullet format.
 */
#include "line_breaks.hpp"

#include <algorithm>

namespace kestova::slides {

namespace {

size_t next_char(const std::string& text, size_t pos, size_t end) {
    ++pos;
    while (pos < end && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
    return std::min(pos, end);
}

size_t trim_spaces(const std::string& text, size_t start, size_t end) {
    while (end > start && text[end - 1] == ' ') --end;
    return end;
}

// The end of the longest piece of [start, limit) after `start` that fits `width`, at least one
// character.
size_t fitting_chars(const std::string& text, size_t start, size_t limit, float width, const MeasureRange& measure) {
    // The first character is taken unmeasured, so a line narrower than one character still makes
    // progress. After that the whole piece is measured each time: with characters 10 wide and a
    // width of 25, two fit.
    size_t fit = next_char(text, start, limit);
    for (size_t p = fit; p < limit;) {
        const size_t next = next_char(text, p, limit);
        if (measure(start, next) > width) break;
        fit = p = next;
    }
    return fit;
}

void break_paragraph(const std::string& text, size_t start, size_t end, size_t paragraph, const MeasureRange& measure,
                     const LineWidth& width, size_t max_lines, std::vector<TextLine>& out) {
    bool first = true;
    size_t line_start = start;
    while (true) {
        const float room = width(paragraph, first);
        const bool last_allowed = out.size() + 1 >= max_lines;
        // Spaces at the end do not count towards the width. On the last line allowed, the rest of
        // the paragraph goes in unwrapped.
        if (room <= 0 || last_allowed || measure(line_start, trim_spaces(text, line_start, end)) <= room) {
            out.push_back({line_start, end, trim_spaces(text, line_start, end), paragraph, first});
            return;
        }
        // The last space run whose text before it still fits.
        size_t cut = 0;
        // With characters 10 wide and room for 65, "aaa bb cc" fits up to the space at 6, so the
        // line is bytes 0 to 7, trimmed to 6, and the next starts at "cc".
        for (size_t p = line_start; p < end; ++p) {
            if (text[p] != ' ' || p == line_start) continue;
            const size_t word_end = trim_spaces(text, line_start, p);
            if (word_end <= line_start) continue;
            if (measure(line_start, word_end) > room) break;
            cut = p;
            while (p + 1 < end && text[p + 1] == ' ') ++p;
        }
        size_t next;
        if (cut > line_start) {
            // The spaces at the break stay with this line, so the next one starts on a word.
            next = cut;
            while (next < end && text[next] == ' ') ++next;
        } else {
            next = fitting_chars(text, line_start, end, room, measure);
        }
        // Nothing is left for another line, which would otherwise be added empty.
        if (next >= end) {
            out.push_back({line_start, end, trim_spaces(text, line_start, end), paragraph, first});
            return;
        }
        out.push_back({line_start, next, trim_spaces(text, line_start, next), paragraph, first});
        line_start = next;
        first = false;
    }
}

std::string roman(int64_t n, bool upper) {
    // Numbers that these numerals cannot write, below 1 or from 4000 up, stay in digits.
    if (n <= 0 || n >= 4000) return std::to_string(n);
    static const struct {
        int value;
        const char* digits;
    } table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                 {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    std::string out;
    // Largest value first, with pairs such as "cm" as entries of their own: 1994 becomes
    // "mcmxciv".
    for (const auto& t : table)
        while (n >= t.value) {
            out += t.digits;
            n -= t.value;
        }
    if (upper)
        for (char& ch : out) ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

std::string letters(int64_t n, bool upper) {
    if (n <= 0) return std::to_string(n);
    std::string out;
    while (n > 0) {
        // There is no zero digit, hence the n - 1: 26 is "z", 27 "aa" and 28 "ab".
        const int64_t digit = (n - 1) % 26;
        out.insert(out.begin(), static_cast<char>((upper ? 'A' : 'a') + digit));
        n = (n - 1) / 26;
    }
    return out;
}

// Encodes without checking the code point; list_marker rules out unusable ones first.
std::string utf8(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace

std::vector<TextLine> break_lines(const std::string& text, const MeasureRange& measure, const LineWidth& width,
                                  size_t max_lines) {
    std::vector<TextLine> out;
    // At least one line, so out.back() below has an element to work on.
    max_lines = std::max<size_t>(max_lines, 1);
    size_t start = 0, paragraph = 0;
    while (true) {
        const size_t nl = text.find('\n', start);
        const size_t end = nl == std::string::npos ? text.size() : nl;
        if (out.size() >= max_lines) {
            // The last line is stretched to the end of the text, so the remaining paragraphs, line
            // feeds included, still belong to a line.
            out.back().end = out.back().trimmed_end = text.size();
            return out;
        }
        break_paragraph(text, start, end, paragraph, measure, width, max_lines, out);
        if (nl == std::string::npos) return out;
        // After a final line feed start equals the text's size, and one more round adds the empty
        // last line.
        start = nl + 1;
        ++paragraph;
    }
}

std::string list_marker(int32_t list_style, uint32_t bullet, int32_t scheme, int64_t number) {
    if (list_style == 1) {
        // Control codes, surrogates and values above 0x10FFFF fall back to the standard bullet.
        const bool usable = bullet >= 0x20 && bullet <= 0x10FFFF && !(bullet >= 0xD800 && bullet <= 0xDFFF);
        return (usable ? utf8(bullet) : std::string("\xE2\x80\xA2")) + " ";
    }
    if (list_style != 2) return {};
    switch (scheme) {
    case 1: return std::to_string(number) + ") ";
    case 2: return letters(number, false) + ". ";
    case 3: return letters(number, true) + ". ";
    case 4: return roman(number, false) + ". ";
    case 5: return roman(number, true) + ". ";
    case 6: return letters(number, false) + ") ";
    case 7: return std::to_string(number) + " ";
    default: return std::to_string(number) + ". ";
    }
}

}  // namespace kestova::slides
