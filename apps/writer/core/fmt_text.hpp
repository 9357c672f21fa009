// FmtText: a text held by the character formats (a font family, a link target). Equal texts
// share one copy kept for the life of the process and are named by its number, so a record that
// holds them copies as plain bytes and compares texts as numbers; the per-byte formats of a long
// document cost no string work. Empty is number 0, no copy at all. Reads and conversions behave
// as a std::string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace kestova::writer {

class FmtText {
public:
    FmtText() = default;
    FmtText(std::string_view text) : id_(intern(text)) {}
    FmtText(const std::string& text) : id_(intern(text)) {}
    FmtText(const char* text) : id_(text != nullptr ? intern(text) : 0) {}

    const std::string& str() const { return text_of(id_); }
    operator const std::string&() const { return str(); }
    bool empty() const { return id_ == 0; }
    size_t size() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    void clear() { id_ = 0; }

    // Inlined also without optimisation: the formats of a whole document are compared with it.
    [[gnu::always_inline]] friend bool operator==(const FmtText& a, const FmtText& b) { return a.id_ == b.id_; }
    friend bool operator==(const FmtText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const FmtText& a, const char* b) { return a.str() == (b != nullptr ? b : ""); }
    friend std::ostream& operator<<(std::ostream& out, const FmtText& text) { return out << text.str(); }
    size_t hash() const { return std::hash<uint32_t>()(id_); }

private:
    // The number of the shared copy of the text, 0 for an empty text (and for a text beyond the
    // 16,777,215 distinct ones the process can hold).
    static uint32_t intern(std::string_view text);
    static const std::string& text_of(uint32_t id);

    uint32_t id_ = 0;
};

}  // namespace kestova::writer
