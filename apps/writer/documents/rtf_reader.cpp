// The RTF reader: the body's text and paragraph breaks, decoded by the file's code page.
#include <iconv.h>

#include <array>
#include <cstring>

#include "app_shell/default_log.hpp"
#include "import_readers.hpp"

namespace kestova::writer {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr int64_t kNumberCap = 1ll << 40;  // digit runs saturate here

// Windows-1252 bytes 0x80 to 0x9F; the rest of the upper half is Latin-1.
constexpr std::array<uint16_t, 32> k1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// The code points of the 256 bytes of a single-byte code page; Windows-1252 when the system has
// no converter for it. Bytes the code page leaves undefined (or lead bytes of a double-byte code
// page) give U+FFFD.
std::array<uint32_t, 256> code_page_table(int64_t code_page) {
    std::array<uint32_t, 256> table{};
    for (uint32_t b = 0; b < 256; ++b) table[b] = b < 0x80 ? b : b < 0xA0 ? k1252High[b - 0x80] : b;
    if (code_page == 1252 || code_page <= 0 || code_page > 65535) return table;
    const std::string name = "CP" + std::to_string(code_page);
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return table;
    for (uint32_t b = 0x80; b < 256; ++b) {
        char in = static_cast<char>(b);
        uint32_t out = 0;
        char* in_ptr = &in;
        auto* out_ptr = reinterpret_cast<char*>(&out);
        size_t in_left = 1, out_left = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        table[b] = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) || out_left != 0
                       ? kReplacement
                       : out;
    }
    iconv_close(cd);
    return table;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class RtfScanner {
public:
    explicit RtfScanner(std::string_view bytes) : in_(bytes) { paragraphs_.emplace_back(); }

    std::vector<ImportParagraph> run() {
        while (i_ < in_.size()) step();
        flush_surrogate();
        if (paragraphs_.size() > 1 && paragraphs_.back().text.empty()) paragraphs_.pop_back();
        return std::move(paragraphs_);
    }

private:
    void step() {
        const char c = in_[i_];
        if (c == '\r' || c == '\n') {
            ++i_;
        } else if (c == '{') {
            if (depth_ < INT32_MAX) ++depth_;
            ++i_;
        } else if (c == '}') {
            if (skipping_ && depth_ == skip_level_) skipping_ = false;
            if (depth_ > 0) --depth_;
            ++i_;
        } else if (c == '\\') {
            backslash();
        } else {
            append(code_page_[static_cast<unsigned char>(c)]);
            ++i_;
        }
    }

    void backslash() {
        if (i_ + 1 >= in_.size()) {
            i_ = in_.size();
            return;
        }
        const char n = in_[i_ + 1];
        if (n == '\'') {
            if (i_ + 3 < in_.size()) {
                int value = 0;
                size_t k = i_ + 2;
                for (; k < i_ + 4 && hex_value(in_[k]) >= 0; ++k) value = value * 16 + hex_value(in_[k]);
                append(code_page_[static_cast<unsigned char>(value)]);
                i_ += 4;
            } else {
                ++i_;  // the backslash only; the rest reads as text
            }
        } else if (is_letter(n)) {
            control_word();
        } else {
            if (n == '\\' || n == '{' || n == '}') append(static_cast<unsigned char>(n));
            else if (n == '*') start_skip();
            else if (n == '~') append(' ');
            i_ += 2;
        }
    }

    void control_word() {
        size_t k = i_ + 1;
        while (k < in_.size() && is_letter(in_[k])) ++k;
        const std::string_view name = in_.substr(i_ + 1, k - i_ - 1);
        bool negative = false, has_param = false;
        int64_t param = 0;
        if (k < in_.size() && in_[k] == '-') negative = true, ++k;
        while (k < in_.size() && in_[k] >= '0' && in_[k] <= '9') {
            has_param = true;
            param = std::min(param * 10 + (in_[k] - '0'), kNumberCap);
            ++k;
        }
        if (negative) param = -param;
        if (k < in_.size() && in_[k] == ' ') ++k;
        i_ = k;
        if (name == "par" || name == "sect") {
            if (!skipping_ && paragraphs_.size() >= kMaxImportParagraphs) {
                append(' ');
            } else if (!skipping_) {
                flush_surrogate();
                paragraphs_.emplace_back();
            }
        } else if (name == "line") {
            append(' ');
        } else if (name == "tab") {
            append('\t');
        } else if (name == "uc") {
            fallback_ = has_param ? std::clamp<int64_t>(param, 0, 1000) : 1;
        } else if (name == "u") {
            if (has_param) unicode(param < 0 ? param + 65536 : param);
            skip_fallback();
        } else if (name == "ansicpg") {
            if (has_param) code_page_ = code_page_table(param);
        } else if (name == "fonttbl" || name == "colortbl" || name == "stylesheet" || name == "info" ||
                   name == "pict" || name == "header" || name == "footer") {
            start_skip();
        }
    }

    void skip_fallback() {
        for (int64_t n = 0; n < fallback_ && i_ < in_.size(); ++n)
            i_ += (in_[i_] == '\\' && i_ + 1 < in_.size() && in_[i_ + 1] == '\'') ? 4 : 1;
        i_ = std::min(i_, in_.size());
    }

    void start_skip() {
        if (skipping_) return;
        skipping_ = true;
        skip_level_ = depth_;
    }

    // A \u value: surrogate halves are joined, a lone half is U+FFFD.
    void unicode(int64_t value) {
        if (skipping_) return;
        if (value >= 0xDC00 && value <= 0xDFFF && high_ != 0) {
            const uint32_t cp = 0x10000 + ((high_ - 0xD800) << 10) + static_cast<uint32_t>(value - 0xDC00);
            high_ = 0;
            append_code_point(text(), cp);
            return;
        }
        flush_surrogate();
        if (value >= 0xD800 && value <= 0xDBFF) {
            high_ = static_cast<uint32_t>(value);
            return;
        }
        if (value <= 0) return;
        append_code_point(text(), value > 0x10FFFF ? kReplacement : static_cast<uint32_t>(value));
    }

    void append(uint32_t cp) {
        if (skipping_) return;
        flush_surrogate();
        append_code_point(text(), cp);
    }

    void flush_surrogate() {
        if (high_ == 0) return;
        high_ = 0;
        if (!skipping_) append_code_point(text(), kReplacement);
    }

    std::string& text() { return paragraphs_.back().text; }

    std::string_view in_;
    size_t i_ = 0;
    std::vector<ImportParagraph> paragraphs_;
    int32_t depth_ = 0;
    bool skipping_ = false;
    int32_t skip_level_ = 0;
    int64_t fallback_ = 1;
    uint32_t high_ = 0;
    std::array<uint32_t, 256> code_page_ = code_page_table(1252);
};

}  // namespace

bool looks_like_rtf(std::string_view bytes) {
    return (bytes.size() >= 5 && bytes.substr(0, 5) == "{\\rtf") || bytes.find("\\rtf1") != std::string_view::npos;
}

std::vector<ImportParagraph> parse_rtf(std::string_view bytes) { return RtfScanner(bytes).run(); }

bool load_rtf(TextEditor& e, const std::string& path) {
    std::string bytes;
    if (!read_whole_file(path, bytes)) return false;
    if (!looks_like_rtf(bytes)) {
        e.load_failure = e.tr("Not a valid RTF file.", "El archivo no es un RTF v\xC3\xA1lido.");
        return false;
    }
    const std::vector<ImportParagraph> paragraphs = parse_rtf(bytes);
    bytes.clear();
    replace_with_paragraphs(e, paragraphs);
    app::default_log().info("load_rtf: imported {} paragraph(s) from '{}'", paragraphs.size(), path);
    return true;
}

}  // namespace kestova::writer
