// A pull scanner over UTF-8 XML text for the large parts (worksheets), where building a DOM would
// cost several times the parse. It reports start tags (with their attributes), end tags and
// text; declarations, comments, processing instructions and the DOCTYPE (internal subset
// included) are skipped, and no entity declaration is ever expanded. Nesting is tracked on an
// explicit stack, so depth costs memory, never recursion. Errors (mismatched or unclosed tags,
// broken markup, no element at all) end the scan. Like the DOM reader it is lenient about what
// lies outside the first element: text is passed over and further elements are reported.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestova::ooxml {

class XmlScanner {
public:
    enum class Event { start, end, text, done, error };

    // A fragment may hold several top-level elements and text between them (element content).
    XmlScanner(const char* begin, const char* end, bool fragment = false)
        : p_(begin), end_(end), fragment_(fragment) {}

    Event next();

    // The tag name of a start or end event.
    std::string_view name() const { return name_; }
    // Depth of the element of the last start or end event (the root is 1).
    std::size_t depth() const { return depth_; }
    // Elements open right now: the depth at which a text event lies.
    std::size_t open_depth() const { return open_.size(); }
    // The raw (undecoded) value of an attribute of the last start tag.
    bool attribute(std::string_view name, std::string_view& raw) const;
    std::string_view attribute_or_empty(std::string_view name) const;
    // Every attribute of the last start tag, raw, in document order.
    const std::vector<std::pair<std::string_view, std::string_view>>& attributes() const { return attributes_; }
    // Text events: the raw text, and whether it was a CDATA section (taken as it is).
    std::string_view text() const { return text_; }
    bool cdata() const { return cdata_; }
    // Where the scan stands: the byte after the last event.
    const char* position() const { return p_; }

private:
    Event fail() { return Event::error; }
    Event start_tag();
    Event end_tag();
    bool skip_to(std::string_view terminator);
    bool skip_doctype();

    const char* p_;
    const char* end_;
    std::string_view name_, text_;
    bool cdata_ = false;
    bool fragment_ = false;
    bool pending_end_ = false;  // a self-closing tag reports its end next
    bool seen_root_ = false;  // an element was seen
    std::size_t depth_ = 0;
    std::vector<std::string_view> open_;
    std::vector<std::pair<std::string_view, std::string_view>> attributes_;
};

// Appends `raw` with the five predefined entities and character references decoded; unknown
// references stay as written. Line ends become "\n" as an XML reader sees them. Values are C
// strings at the interface, so a NUL (raw or referenced) ends the text.
void append_decoded(std::string& out, std::string_view raw);

// True when the part's bytes are UTF-8 (or declare no other encoding), as the scanner expects.
bool scannable_as_utf8(std::string_view bytes);

}  // namespace kestova::ooxml
