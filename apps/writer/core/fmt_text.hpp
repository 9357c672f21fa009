// FmtText: a text held by the character formats (a font family, a link target). Equal texts
// share one copy kept for the life of the process, so a record that holds them copies as plain
// bytes and compares texts as pointers; the per-byte formats of a long document cost no string
// work. Empty is no copy at all. Reads and conversions behave as a std::string.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace kestova::writer {

class FmtText {
public:
    FmtText() = default;
    FmtText(std::string_view text) : text_(intern(text)) {}
    FmtText(const std::string& text) : text_(intern(text)) {}
    FmtText(const char* text) : text_(text != nullptr ? intern(text) : nullptr) {}

    const std::string& str() const { return text_ != nullptr ? *text_ : empty_text(); }
    operator const std::string&() const { return str(); }
    bool empty() const { return text_ == nullptr; }
    size_t size() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    void clear() { text_ = nullptr; }

    // Inlined also without optimisation: the formats of a whole document are compared with it.
    [[gnu::always_inline]] friend bool operator==(const FmtText& a, const FmtText& b) { return a.text_ == b.text_; }
    friend bool operator==(const FmtText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const FmtText& a, const char* b) { return a.str() == (b != nullptr ? b : ""); }
    friend std::ostream& operator<<(std::ostream& out, const FmtText& text) { return out << text.str(); }
    size_t hash() const { return std::hash<const void*>()(text_); }

private:
    // The shared copy of the text; null for an empty text.
    static const std::string* intern(std::string_view text);
    static const std::string& empty_text();

    const std::string* text_ = nullptr;
};

}  // namespace kestova::writer
