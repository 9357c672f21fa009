/*
 * Reads XML as a stream of start, text and end events over a byte buffer, without building a tree.
 * next() looks at the byte at p_ and hands over to start_tag or end_tag, returns a text, or passes
 * over comments, processing instructions and a DOCTYPE. Names, attribute values and texts are
 * views into the buffer, which must outlive their use; append_decoded turns such a raw piece into
 * its final text. The open_ stack pairs end tags with start tags, and pending_end_ holds back the
 * end event of an empty element for the following call.
 */
#include "xml_scanner.hpp"
#include "kstv_platform/utf8.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace kestova::ooxml {

namespace {

// Character classes by table: the scanner asks them of every byte of markup.
constexpr uint8_t kSpace = 1, kNameStart = 2, kNameChar = 4;

// Bytes from 0x80 up count as name characters, so a UTF-8 name passes whole without being decoded.
// Digits, '-' and '.' may continue a name but not start one.
constexpr std::array<uint8_t, 256> make_classes() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
        const bool name = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        t[static_cast<std::size_t>(c)] = static_cast<uint8_t>((start ? kNameStart : 0) | (name ? kNameChar : 0));
    }
    for (const char c : {' ', '\t', '\n', '\r'}) t[static_cast<unsigned char>(c)] = kSpace;
    return t;
}
constexpr std::array<uint8_t, 256> kClasses = make_classes();

// Plain char may be signed, and a byte from 0x80 up would then give a negative index without the
// cast.
bool in_class(char c, uint8_t which) { return (kClasses[static_cast<unsigned char>(c)] & which) != 0; }
bool is_space(char c) { return in_class(c, kSpace); }
bool is_name_start(char c) { return in_class(c, kNameStart); }
bool is_name_char(char c) { return in_class(c, kNameChar); }

// Tag names are short: compared in place rather than through a call.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The first `c` in [p, end), or null. Values and texts are mostly a few bytes long, where a loop
// beats the call.
const char* find_byte(const char* p, const char* end, char c) {
    const char* stop = end - p > 16 ? p + 16 : end;
    for (; p < stop; ++p)
        if (*p == c) return p;
    return p == end ? nullptr : static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
}

using kstv::platform::append_utf8;

// A character reference "#65" or "#x41" (without & and ;); false when it does not read.
bool character_reference(std::string_view body, uint32_t& cp) {
    // At least one digit is required: "#" fails here, "#x" at the size check below.
    if (body.size() < 2 || body[0] != '#') return false;
    const bool hex = body[1] == 'x';
    std::size_t i = hex ? 2 : 1;
    if (i >= body.size()) return false;
    cp = 0;
    for (; i < body.size(); ++i) {
        const char c = body[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return false;
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        // Checked after each digit, so that a long run of digits cannot wrap round to a small
        // value: 0x10FFFF * 16 + 15 still fits in 32 bits.
        if (cp > 0x10FFFF) return false;
    }
    return true;
}

}  // namespace

// Copies plain runs whole and stops only at '&' and '\r', the two bytes that can change. The
// result is appended, so a text that arrives in several pieces can be gathered in one string.
void append_decoded(std::string& out, std::string_view raw) {
    raw = raw.substr(0, raw.find('\0'));
    std::size_t i = 0;
    while (i < raw.size()) {
        std::size_t special = i;
        while (special < raw.size() && raw[special] != '&' && raw[special] != '\r') ++special;
        if (special == raw.size()) {
            out.append(raw.substr(i, special - i));
            return;
        }
        out.append(raw.substr(i, special - i));
        i = special;
        if (raw[i] == '\r') {
            out += '\n';
            // Both "\r\n" and a lone '\r' become a single '\n'.
            i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        const std::size_t semi = raw.find(';', i + 1);
        // A missing or distant semicolon gives an empty body, which matches no branch below and
        // leaves the '&' literal.
        const std::string_view body =
            semi == std::string_view::npos || semi - i > 12 ? std::string_view() : raw.substr(i + 1, semi - i - 1);
        uint32_t cp = 0;
        if (body == "amp") out += '&';
        else if (body == "lt") out += '<';
        else if (body == "gt") out += '>';
        else if (body == "quot") out += '"';
        else if (body == "apos") out += '\'';
        else if (character_reference(body, cp)) {
            if (cp == 0) return;  // values are C strings: a NUL ends them
            append_utf8(out, cp);
        }
        else {
            // Only the '&' itself is consumed here, so a reference further on is still found: "a &
            // b &lt; c" first tries the body " b &lt", keeps the '&', and ends as "a & b < c".
            out += '&';
            ++i;
            continue;
        }
        i = semi + 1;
    }
}

bool scannable_as_utf8(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // A NUL among the first two bytes points to UTF-16 or UTF-32, and 0xFE or 0xFF opens a UTF-16
    // byte order mark.
    if (bytes.size() < 2 || bytes[0] == '\0' || bytes[1] == '\0' || static_cast<unsigned char>(bytes[0]) >= 0xFE)
        return false;
    // XML without a declaration, or with one that names no encoding, is UTF-8 by default here.
    if (bytes.substr(0, 5) != "<?xml") return true;
    const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    const std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return true;
    const std::size_t quote = declaration.find_first_of("\"'", at);
    if (quote == std::string_view::npos) return false;
    // Encoding names are compared in lower case, so "UTF-8" passes; any name other than the two
    // below gives false.
    std::string name;
    for (std::size_t i = quote + 1; i < declaration.size() && declaration[i] != declaration[quote]; ++i)
        name += static_cast<char>(declaration[i] >= 'A' && declaration[i] <= 'Z' ? declaration[i] - 'A' + 'a' : declaration[i]);
    return name == "utf-8" || name == "utf8";
}

// Searches the attributes of the latest start tag by their name as written, prefix included. The
// first of two equal names wins, the value is still undecoded, and `raw` stays untouched when
// nothing is found.
bool XmlScanner::attribute(std::string_view name, std::string_view& raw) const {
    for (const auto& [key, value] : attributes_)
        if (key == name) {
            raw = value;
            return true;
        }
    return false;
}

// An absent attribute and an empty one look the same here; attribute() tells them apart.
std::string_view XmlScanner::attribute_or_empty(std::string_view name) const {
    std::string_view raw;
    return attribute(name, raw) ? raw : std::string_view();
}

// Leaves p_ just behind the terminator, or where it was when there is none.
bool XmlScanner::skip_to(std::string_view terminator) {
    const std::string_view rest(p_, static_cast<std::size_t>(end_ - p_));
    const std::size_t at = rest.find(terminator);
    if (at == std::string_view::npos) return false;
    p_ += at + terminator.size();
    return true;
}

// A '>' ends the declaration only outside the brackets of the internal subset, and quoted strings
// are jumped over whole. In <!DOCTYPE a [<!ENTITY b "]>">]> the quoted ]> is skipped, the next '>'
// lies inside the bracket, and the last one ends it.
bool XmlScanner::skip_doctype() {
    int brackets = 0;
    while (p_ < end_) {
        const char c = *p_++;
        if (c == '"' || c == '\'') {
            const void* close = std::memchr(p_, c, static_cast<std::size_t>(end_ - p_));
            if (close == nullptr) return false;
            p_ = static_cast<const char*>(close) + 1;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return true;
        }
    }
    return false;
}

XmlScanner::Event XmlScanner::next() {
    // The second event of an empty element: name_ still holds the name start_tag set, and depth_
    // is read before the pop so that it equals the depth of the start.
    if (pending_end_) {
        pending_end_ = false;
        depth_ = open_.size();
        open_.pop_back();
        return Event::end;
    }
    while (p_ < end_) {
        if (*p_ != '<') {
            const char* lt = find_byte(p_, end_, '<');
            const char* stop = lt ? lt : end_;
            text_ = std::string_view(p_, static_cast<std::size_t>(stop - p_));
            p_ = stop;
            // Text outside the root element is passed over, as the DOM reader does.
            if (open_.empty() && !fragment_) continue;
            cdata_ = false;
            return Event::text;
        }
        if (end_ - p_ >= 2 && p_[1] != '/' && p_[1] != '?' && p_[1] != '!') return start_tag();  // the common case
        if (end_ - p_ >= 2 && p_[1] == '/') return end_tag();
        if (end_ - p_ >= 2 && p_[1] == '?') {
            if (!skip_to("?>")) return fail();
            continue;
        }
        if (end_ - p_ >= 4 && std::memcmp(p_, "<!--", 4) == 0) {
            if (!skip_to("-->")) return fail();
            continue;
        }
        if (end_ - p_ >= 9 && std::memcmp(p_, "<![CDATA[", 9) == 0) {
            const char* start = p_ + 9;
            p_ = start;
            if (!skip_to("]]>")) return fail();
            // skip_to has moved p_ behind the three bytes of "]]>". cdata_ marks the text as
            // literal: an "&lt;" in it is four plain characters, not a reference.
            text_ = std::string_view(start, static_cast<std::size_t>(p_ - 3 - start));
            cdata_ = true;
            return Event::text;
        }
        if (end_ - p_ >= 9 && std::memcmp(p_, "<!DOCTYPE", 9) == 0) {
            if (seen_root_ || fragment_) return fail();
            p_ += 9;
            if (!skip_doctype()) return fail();
            continue;
        }
        // Leftovers such as "<!x" or a lone '<' at the end fail in there, since no name starts
        // after the '<'.
        return start_tag();
    }
    // Running out of bytes is a proper end only when no element is open and, outside a fragment, a
    // root was seen; empty input therefore fails for a document.
    return open_.empty() && (seen_root_ || fragment_) ? Event::done : fail();
}

XmlScanner::Event XmlScanner::start_tag() {
    ++p_;
    const char* name_start = p_;
    if (p_ >= end_ || !is_name_start(*p_)) return fail();
    while (p_ < end_ && is_name_char(*p_)) ++p_;
    if (p_ >= end_ || !(is_space(*p_) || *p_ == '/' || *p_ == '>')) return fail();
    name_ = std::string_view(name_start, static_cast<std::size_t>(p_ - name_start));
    attributes_.clear();
    for (;;) {
        while (p_ < end_ && is_space(*p_)) ++p_;
        if (p_ >= end_) return fail();
        if (*p_ == '>') {
            ++p_;
            break;
        }
        if (*p_ == '/') {
            if (end_ - p_ < 2 || p_[1] != '>') return fail();
            p_ += 2;
            // The element is still pushed on open_ below, and the next call of next() pops it.
            pending_end_ = true;
            break;
        }
        const char* key_start = p_;
        // Reading p_[-1] is within the buffer, as '<' and the tag's name come before.
        if (!is_name_start(*p_) || !is_space(p_[-1])) return fail();  // attributes are separated by space
        while (p_ < end_ && is_name_char(*p_)) ++p_;
        const std::string_view key(key_start, static_cast<std::size_t>(p_ - key_start));
        while (p_ < end_ && is_space(*p_)) ++p_;
        if (p_ >= end_ || *p_ != '=') return fail();
        ++p_;
        while (p_ < end_ && is_space(*p_)) ++p_;
        if (p_ >= end_ || (*p_ != '"' && *p_ != '\'')) return fail();
        const char quote = *p_++;
        // Only the quote that opened the value closes it, so the other kind may stand inside.
        const char* value_end = find_byte(p_, end_, quote);
        if (value_end == nullptr) return fail();
        attributes_.emplace_back(key, std::string_view(p_, static_cast<std::size_t>(value_end - p_)));
        p_ = value_end + 1;
    }
    seen_root_ = true;
    open_.push_back(name_);
    depth_ = open_.size();
    return Event::start;
}

XmlScanner::Event XmlScanner::end_tag() {
    p_ += 2;
    const char* name_start = p_;
    while (p_ < end_ && is_name_char(*p_)) ++p_;
    const std::string_view name(name_start, static_cast<std::size_t>(p_ - name_start));
    while (p_ < end_ && is_space(*p_)) ++p_;
    // An end tag must name the innermost open element; the empty test comes first because back()
    // needs an element.
    if (p_ >= end_ || *p_ != '>' || open_.empty() || !same_name(open_.back(), name)) return fail();
    ++p_;
    name_ = name;
    // Read before the pop, so start and end report the same depth: in <a><b></b></a> both events
    // of b give 2 and those of a give 1.
    depth_ = open_.size();
    open_.pop_back();
    return Event::end;
}

}  // namespace kestova::ooxml
