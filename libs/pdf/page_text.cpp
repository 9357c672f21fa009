/*
 * Turns a PDF's pages into cleaned UTF-8 text by scanning for tokens instead of building a parse
 * tree. extract_text fills an object table, expands object streams into it and collects the fonts,
 * then passes the bodies that look like pages to one PageReader. The reader joins a page's content
 * streams, resolves font names through its resources and picks strings and line moves out of the
 * operators. The raw text goes through one TextCleaner, whose state carries over from page to
 * page, and on to the sink. One allowance derived from the file size bounds both the stream budget
 * and the raw text.
 */
#include "page_text.hpp"

#include <array>
#include <unordered_map>

#include "file_bytes.hpp"
#include "font_map.hpp"
#include "object_table.hpp"
#include "scan_text.hpp"
#include "stream_data.hpp"

namespace kstv::pdf {

namespace {

using PdfFontNames = std::unordered_map<std::string, std::int32_t>;

// Resource climbs are capped so a /Parent loop ends.
constexpr int kMaxParentLevels = 8;

// Tests for substrings, not parsed keys. "/Pages" contains "/Page", so the second check is what
// keeps the inner nodes of the page tree out.
bool is_page(std::string_view body) {
    return contains(body, "/Page") && !contains(body, "/Pages") && contains(body, "/Type");
}

// Everything one call reads about the file, and caches that keep many pages sharing one
// (possibly huge) parent or resource object from rescanning it page after page.
class PageReader {
public:
    // Keeps references, so the table, fonts and budget must outlive the reader. The table must
    // also stay unchanged meanwhile, since the caches hold results and addresses taken from its
    // bodies.
    PageReader(const PdfObjectTable& table, const PdfFontTable& fonts, StreamBudget& budget,
               std::size_t text_limit)
        : table_(table), fonts_(fonts), budget_(budget), text_limit_(text_limit) {}

    // Appends the page's text and its line break to `out`, which starts empty: a line break
    // at the start of a page never applies, since the text before it is empty or ends in one.
    void read_page(std::string_view page, std::string& out) {
        // interpret stops once a string takes the total past the limit. That page's size is then
        // added to raw_size_, so this check skips the pages that follow.
        if (raw_size_ > text_limit_) return;
        const std::string content = page_content(page);
        // page_content adds a line feed after each content object it resolves, so empty means that
        // none was found, not that the streams were blank.
        if (content.empty()) return;
        interpret(content, font_names(resources(page)), out);
        out += '\n';
        raw_size_ += out.size();
    }

    // Bytes of content objects read so far.
    std::uint64_t content_bytes() const { return content_bytes_; }

private:
    struct TreeNode {
        std::int32_t resources_ref;
        bool has_resources;
        std::int32_t parent;
    };

    // The number must be in the table, as the lookup is dereferenced unchecked; resources tests
    // has first. The returned reference survives later insertions, because unordered_map does not
    // move its elements on a rehash.
    const TreeNode& tree_node(std::int32_t number) {
        const auto found = nodes_.find(number);
        if (found != nodes_.end()) return found->second;
        const std::string_view body = *table_.find(number);
        const TreeNode node{dict_ref_value(body, "/Resources"), contains(body, "/Resources"),
                            dict_ref_value(body, "/Parent")};
        return nodes_.emplace(number, node).first->second;
    }

    // The resource dictionary object, or the body of the page or ancestor holding it inline.
    std::string_view resources(std::string_view page) {
        std::string_view r = page;
        std::int32_t ref = dict_ref_value(page, "/Resources");
        // An entry of the page's own, reference or inline, hides those of its ancestors, so the
        // climb starts only when the page has neither.
        if (ref < 0 && !contains(page, "/Resources")) {
            std::int32_t p = dict_ref_value(page, "/Parent");
            // Visits at most eight ancestors, nearest first, and stops at the first with usable
            // resources. A node without a parent gives -1, which ends the loop.
            for (int depth = 0; p >= 0 && table_.has(p) && depth < kMaxParentLevels; ++depth) {
                const TreeNode& node = tree_node(p);
                if (node.resources_ref >= 0 && table_.has(node.resources_ref)) {
                    ref = node.resources_ref;
                    break;
                }
                // Reached for an inline dictionary, and also for a reference whose object is not
                // in the table.
                if (node.has_resources) {
                    r = *table_.find(p);
                    break;
                }
                p = node.parent;
            }
        }
        if (ref >= 0 && table_.has(ref)) r = *table_.find(ref);
        return r;
    }

    const PdfFontNames& font_names(std::string_view r) {
        // The key is the view's address and length, not its text, so a huge dictionary is not
        // hashed byte by byte. This relies on the table's bodies staying where they are.
        const auto key = std::make_pair(r.data(), r.size());
        const auto found = names_.find(key);
        if (found != names_.end()) return found->second;
        return names_.emplace(key, read_font_names(r)).first->second;
    }

    // Maps resource names to font object numbers. The entries come from the object /Font refers to
    // or, if that does not resolve, from the inline text between "<<" and the next ">>". With
    // neither, f stays empty and so does the map.
    PdfFontNames read_font_names(std::string_view r) const {
        std::string_view f;
        const std::int32_t ref = dict_ref_value(r, "/Font");
        if (ref >= 0 && table_.has(ref)) {
            f = *table_.find(ref);
        } else if (const std::size_t at = r.find("/Font"); at != std::string_view::npos) {
            const std::size_t open = r.find("<<", at);
            const std::size_t close =
                open == std::string_view::npos ? open : r.find(">>", open);
            if (close != std::string_view::npos) f = r.substr(open, close - open);
        }
        PdfFontNames names;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t slash = f.find('/', pos);
            if (slash == std::string_view::npos) break;
            std::size_t name_end = slash + 1;
            while (name_end < f.size() && !ends_name(f[name_end])) ++name_end;
            pos = name_end;
            const std::string_view name = f.substr(slash + 1, name_end - slash - 1);
            const std::size_t digits = skip_spaces(f, name_end);
            const std::size_t digits_end = skip_digits(f, digits);
            const auto number = digits_value(f, digits, digits_end);
            if (!number) continue;
            // In "/F1 5 0 R" the name is F1 and the number 5; skipping the generation 0 and the
            // spaces leads to the R. The generation may be absent, and a name given twice keeps
            // its last number.
            std::size_t at = skip_spaces(f, skip_digits(f, skip_spaces(f, digits_end)));
            if (at < f.size() && f[at] == 'R' && !name.empty()) names[std::string(name)] = *number;
        }
        return names;
    }

    // Joins the page's decoded content in the order listed, from a single object or an array of
    // them, drawing on the budget shared by the whole extraction.
    std::string page_content(std::string_view page) {
        std::string content;
        const std::int32_t c = dict_ref_value(page, "/Contents");
        if (c >= 0 && table_.has(c)) {
            content_bytes_ += table_.find(c)->size();
            content = extract_stream_data(*table_.find(c), budget_);
            content += '\n';
            return content;
        }
        const std::size_t at = page.find("/Contents");
        if (at == std::string_view::npos) return content;
        const std::size_t open = page.find('[', at);
        if (open == std::string_view::npos) return content;
        const std::size_t close = page.find(']', open + 1);
        const std::string_view list =
            page.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                  : close - open - 1);
        std::size_t pos = 0;
        while (pos < list.size()) {
            while (pos < list.size() && !is_digit(list[pos])) ++pos;
            if (pos >= list.size()) break;
            const std::size_t digits_end = skip_digits(list, pos);
            const auto n = digits_value(list, pos, digits_end);
            // For "4 0 R" the number is 4 and pos ends on the R. If something else stands there,
            // the loop goes on from that point, and at least one digit has been passed, so it
            // cannot stall.
            pos = skip_spaces(list, skip_digits(list, skip_spaces(list, digits_end)));
            if (n && pos < list.size() && list[pos] == 'R' && table_.has(*n)) {
                content_bytes_ += table_.find(*n)->size();
                content += extract_stream_data(*table_.find(*n), budget_);
                // Keeps the last token of one stream from running into the first token of the
                // next.
                content += '\n';
            }
        }
        return content;
    }

    // Null when the resources lack the name or its object is not among the collected fonts. The
    // pointer leads into fonts_.
    const PdfFontInfo* font_of(const PdfFontNames& names, std::string_view name) const {
        const auto named = names.find(std::string(name));
        if (named == names.end()) return nullptr;
        const auto font = fonts_.find(named->second);
        return font == fonts_.end() ? nullptr : &font->second;
    }

    void interpret(std::string_view c, const PdfFontNames& names, std::string& out) const;

    const PdfObjectTable& table_;
    const PdfFontTable& fonts_;
    StreamBudget& budget_;
    // One code can give four bytes of UTF-8; the text stops growing past this size.
    std::size_t text_limit_;
    std::uint64_t raw_size_ = 0;  // of the text of the pages read, before clean-up
    std::uint64_t content_bytes_ = 0;
    std::unordered_map<std::int32_t, TreeNode> nodes_;
    struct ViewHash {
        std::size_t operator()(const std::pair<const char*, std::size_t>& k) const {
            return std::hash<const char*>()(k.first) ^ (k.second * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_map<std::pair<const char*, std::size_t>, PdfFontNames, ViewHash> names_;
};

// Adds nothing to an empty text or after a line feed or space, so several moves in a row give a
// single break.
void line_break(std::string& out) {
    if (!out.empty() && out.back() != '\n' && out.back() != ' ') out += '\n';
}

// A literal string from just after its "(": returns the index after the closing ")".
std::size_t read_literal_string(std::string_view c, std::size_t i, std::string& s) {
    // Counts unescaped parentheses, which may nest: inner pairs are kept as text, and the ")" that
    // brings the depth to 0 ends the string.
    int depth = 1;
    while (i < c.size()) {
        const char b = c[i];
        if (b == '\\') {
            if (i + 1 >= c.size()) {
                s += '\\';
                return c.size();
            }
            const char e = c[i + 1];
            if (e >= '0' && e <= '7') {
                unsigned value = 0;
                std::size_t k = i + 1;
                // Takes up to three octal digits: \101 gives 1 * 64 + 0 * 8 + 1 = 65, the letter
                // A. The mask below cuts a value above \377 to its low byte.
                for (int count = 0; count < 3 && k < c.size() && c[k] >= '0' && c[k] <= '7';
                     ++count, ++k)
                    value = value * 8 + static_cast<unsigned>(c[k] - '0');
                s += static_cast<char>(value & 0xFF);
                i = k;
                continue;
            }
            switch (e) {
                case 'n': s += '\n'; break;
                case 'r': s += '\r'; break;
                case 't': s += '\t'; break;
                case 'b': s += '\b'; break;
                case 'f': s += '\f'; break;
                default: s += e; break;  // ( ) \ and any other byte, a line end included
            }
            i += 2;
            continue;
        }
        if (b == '(') {
            ++depth;
        } else if (b == ')' && --depth == 0) {
            return i + 1;
        }
        s += b;
        ++i;
    }
    return i;
}

// A hex string from just after its "<": returns the index after the ">".
std::size_t read_hex_string(std::string_view c, std::size_t i, std::string& s) {
    // The first digit of a pair while it waits for the second, or -1. Characters that are not hex
    // digits are skipped, so a pair may be split by white space.
    int high = -1;
    for (; i < c.size() && c[i] != '>'; ++i) {
        const int digit = hex_digit_value(c[i]);
        if (digit < 0) continue;
        if (high < 0) {
            high = digit;
        } else {
            s += static_cast<char>(high * 16 + digit);
            high = -1;
        }
    }
    // A missing last digit counts as 0: "414>" gives the bytes 0x41 and 0x40.
    if (high >= 0) s += static_cast<char>(high * 16);
    return i < c.size() ? i + 1 : i;
}

// Scans the content once and keeps no operand stack. A string is decoded with the current font as
// soon as it is met, whichever operator follows, and numbers are passed over, so the spacing
// values inside a TJ array have no effect.
void PageReader::interpret(std::string_view c, const PdfFontNames& names,
                           std::string& out) const {
    const PdfFontInfo* font = nullptr;
    std::string shown;
    std::size_t i = 0;
    while (i < c.size()) {
        const char ch = c[i];
        if (ch == '(') {
            shown.clear();
            i = read_literal_string(c, i + 1, shown);
            decode_pdf_string(shown, font, out);
            if (raw_size_ + out.size() > text_limit_) return;
        } else if (ch == '/') {
            std::size_t name_end = i + 1;
            while (name_end < c.size() && !ends_name(c[name_end])) ++name_end;
            std::size_t k = name_end;
            while (k < c.size() && (is_space(c[k]) || is_digit(c[k]) || c[k] == '.' || c[k] == '-'))
                ++k;
            // In "/F1 12 Tf" the scan passes the 12 and lands on Tf, which selects the font until
            // the next Tf. An unknown font name sets it to null; a name not followed by Tf is just
            // stepped over.
            if (k + 1 < c.size() && c[k] == 'T' && c[k + 1] == 'f') {
                font = font_of(names, c.substr(i + 1, name_end - i - 1));
                i = k + 2;
            } else {
                i = name_end;
            }
        } else if (ch == '<') {
            if (i + 1 >= c.size()) {
                ++i;
            } else if (c[i + 1] == '<') {
                // Steps over both characters of a dictionary's opening, so that the second "<" is
                // not taken for the start of a hex string.
                i += 2;
            } else {
                shown.clear();
                i = read_hex_string(c, i + 1, shown);
                decode_pdf_string(shown, font, out);
                if (raw_size_ + out.size() > text_limit_) return;
            }
        } else if (ch == 'T' && i + 1 < c.size() &&
                   (c[i + 1] == '*' || c[i + 1] == 'd' || c[i + 1] == 'D')) {
            line_break(out);
            ++i;
        } else if (ch == '\'' || ch == '"') {
            line_break(out);
            ++i;
        } else {
            ++i;
        }
    }
}

}  // namespace

namespace {

// Byte classes of the clean-up: what it folds, and what the garbage test counts as good.
enum : unsigned char { kOther, kGood, kSpace, kLineFeed, kReturn };

// feed depends on the order of the classes: kOther is 0 and kGood is 1, so one comparison picks
// the bytes to write and adding the class counts the good ones. Control bytes not named below stay
// kOther.
constexpr std::array<unsigned char, 256> kByteClass = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
        const bool good = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') ||
                          (b >= 'A' && b <= 'Z') || b >= 0x80;
        t[b] = good ? kGood : kOther;
    }
    t[' '] = t['\t'] = kSpace;
    t['\n'] = kLineFeed;
    t['\r'] = kReturn;
    return t;
}();

// Content read between two hand-backs of the file's mapped pages (FileBytes::release_resident).
constexpr std::uint64_t kResidentContentBytes = 16u << 20;

}  // namespace

// White space only changes the held state and is written when the next visible byte arrives,
// perhaps in a later call. For example, "a", two spaces, "b", three line feeds, a space and "c"
// become "a b", two line feeds and "c". A carriage return matches no branch and is dropped, so CR
// LF counts as one line feed.
void TextCleaner::feed(std::string_view raw, std::string& out) {
    // Every byte written stands for one byte read (a space for a space or tab, a line feed
    // for a line feed), so the output outgrows the input by no more than the two line feeds
    // or the space held back from earlier pieces.
    const std::size_t start = out.size();
    out.resize(start + raw.size() + 2);
    char* w = out.data() + start;
    for (const char ch : raw) {
        const unsigned char kind = kByteClass[static_cast<unsigned char>(ch)];
        if (kind <= kGood) {
            // Held line feeds win over a pending space, which keeps spaces off the start of a
            // line.
            if (held_line_feeds_ > 0) {
                for (; held_line_feeds_ > 0; --held_line_feeds_) *w++ = '\n';
            } else if (pending_space_ && wrote_) {
                *w++ = ' ';
            }
            *w++ = ch;
            ++total_;
            good_ += kind;
            wrote_ = true;
            line_feeds_ = 0;
            pending_space_ = false;
        } else if (kind == kSpace) {
            pending_space_ = true;
        } else if (kind == kLineFeed) {
            if (line_feeds_ < 2 && wrote_) ++held_line_feeds_;
            ++line_feeds_;
            pending_space_ = false;
        }
    }
    const std::size_t written = static_cast<std::size_t>(w - (out.data() + start));
    length_ += written;
    out.resize(start + written);
}

// The order of the first steps matters: object streams can be expanded once the scan has found
// them, and fonts may be members of such streams.
std::uint64_t extract_text(const FileBytes& file, TextSink& sink) {
    const std::string_view bytes = file.bytes();
    // A 1 MiB file gets 256 + 8 = 264 MiB.
    const std::uint64_t allowance = kBaseStreamBudget + kStreamBudgetPerFileByte * bytes.size();
    StreamBudget budget(allowance, allowance);
    PdfObjectTable table;
    scan_indirect_objects(bytes, table);
    expand_object_streams(table, budget);
    const PdfFontTable fonts = collect_fonts(table, budget);
    file.release_resident();

    PageReader reader(table, fonts, budget, static_cast<std::size_t>(allowance));
    TextCleaner cleaner;
    std::string page, cleaned;
    page.reserve(65536);
    std::uint64_t released_at = 0;
    for (const auto& [number, body] : table.entries()) {
        if (!is_page(body)) continue;
        page.clear();
        reader.read_page(body, page);
        cleaned.clear();
        cleaner.feed(page, cleaned);
        sink.write(cleaned);
        if (reader.content_bytes() - released_at >= kResidentContentBytes) {
            file.release_resident();
            released_at = reader.content_bytes();
        }
    }
    // The verdict needs the whole text, so it comes after the sink has received everything.
    return cleaner.looks_like_garbage() ? 0 : cleaner.length();
}

}  // namespace kstv::pdf
