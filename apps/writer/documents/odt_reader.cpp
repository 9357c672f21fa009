// The ODT reader: paragraphs, headings and list paragraphs of content.xml, by a text scan that
// stays linear on unclosed elements and stray ampersands.
#include <algorithm>

#include "app_shell/default_log.hpp"
#include "import_readers.hpp"
#include "kstv_io.h"

namespace kestova::writer {

namespace {

// A tag names `element` when it begins with it and the name ends there, at a space or a "/".
bool names(std::string_view tag, std::string_view element) {
    if (tag.substr(0, element.size()) != element) return false;
    if (tag.size() == element.size()) return true;
    const char next = tag[element.size()];
    return next == ' ' || next == '/' || next == '\t' || next == '\n' || next == '\r';
}

// Finds `needle` from a position, remembering the last answer, so that looking again from a later
// position up to that answer costs nothing: the scan stays linear when the end tag is missing.
class CachedFind {
public:
    CachedFind(std::string_view text, std::string needle) : text_(text), needle_(std::move(needle)) {}
    size_t from(size_t pos) {
        if (searched_ && pos >= last_from_ && (found_ == std::string_view::npos || found_ >= pos)) return found_;
        searched_ = true;
        last_from_ = pos;
        found_ = text_.find(needle_, pos);
        return found_;
    }

private:
    std::string_view text_;
    std::string needle_;
    bool searched_ = false;
    size_t last_from_ = 0, found_ = std::string_view::npos;
};

uint32_t parse_odt_number(std::string_view digits, int base, bool& ok) {
    ok = !digits.empty();
    uint64_t value = 0;
    for (const char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) {
            ok = false;
            return 0;
        }
        value = std::min<uint64_t>(value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d), 0x7FFFFFFF);
    }
    return static_cast<uint32_t>(value);
}

// Bytes copied from the file: valid UTF-8 kept, line ends as spaces, other C0 controls and DEL
// dropped, malformed sequences (lead bytes 0xF5 to 0xFF among them) as U+FFFD.
void append_raw(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '\r' || c == '\n') out += ' ';
            else if ((c >= 0x20 && c != 0x7F) || c == '\t') out += static_cast<char>(c);
            ++i;
            continue;
        }
        const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        bool ok = n != 0 && i + n <= text.size();
        uint32_t cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; ok && k < n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            ok = (t & 0xC0) == 0x80;
            cp = (cp << 6) | (t & 0x3F);
        }
        if (ok && ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (ok) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
}

int32_t heading_level(std::string_view tag) {
    static constexpr std::string_view kKey = "text:outline-level=\"";
    if (tag.size() < 20) return 1;
    const size_t at = tag.find(kKey);
    if (at == std::string_view::npos) return 1;
    size_t k = at + kKey.size(), end = k;
    while (end < tag.size() && end - k < 9 && tag[end] >= '0' && tag[end] <= '9') ++end;
    bool ok = false;
    const uint32_t level = parse_odt_number(tag.substr(k, end - k), 10, ok);
    if (!ok || level <= 1) return 1;
    return level == 2 ? 2 : 3;
}

}  // namespace

std::string decode_xml_entities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t semicolon = 0;
    bool none_left = false;
    for (size_t i = 0; i < text.size();) {
        const size_t amp = text.find('&', i);
        if (amp == std::string_view::npos || none_left) {
            append_raw(out, text.substr(i));
            break;
        }
        append_raw(out, text.substr(i, amp - i));
        if (semicolon <= amp) semicolon = text.find(';', amp);
        if (semicolon == std::string_view::npos) {
            none_left = true;
            i = amp;
            continue;
        }
        const std::string_view name = text.substr(amp + 1, semicolon - amp - 1);
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() >= 2 && name[0] == '#') {
            bool ok = false;
            const uint32_t cp = (name[1] == 'x' || name[1] == 'X') ? parse_odt_number(name.substr(2), 16, ok)
                                                                   : parse_odt_number(name.substr(1), 10, ok);
            // Surrogates, values above U+10FFFF and C0 controls other than tab give nothing.
            if (ok && !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF) append_code_point(out, cp);
        } else {
            out += '&';
            append_raw(out, name);
            out += ';';
        }
        i = semicolon + 1;
    }
    return out;
}

std::string odt_inner_text(std::string_view fragment) {
    std::string raw;
    raw.reserve(fragment.size());
    for (size_t i = 0; i < fragment.size();) {
        const size_t lt = fragment.find('<', i);
        if (lt == std::string_view::npos) {
            raw.append(fragment.substr(i));
            break;
        }
        raw.append(fragment.substr(i, lt - i));
        const size_t gt = fragment.find('>', lt);
        if (gt == std::string_view::npos) break;
        const std::string_view tag = fragment.substr(lt + 1, gt - lt - 1);
        if (names(tag, "text:tab")) raw += '\t';
        else if (names(tag, "text:s") || names(tag, "text:line-break")) raw += ' ';
        i = gt + 1;
    }
    return decode_xml_entities(raw);
}

std::vector<ImportParagraph> parse_odt_content(std::string_view xml) {
    std::vector<ImportParagraph> out;
    CachedFind end_p(xml, "</text:p>"), end_h(xml, "</text:h>");
    int64_t list_level = 0;
    for (size_t i = 0; i < xml.size();) {
        const size_t lt = xml.find('<', i);
        if (lt == std::string_view::npos) break;
        const size_t gt = xml.find('>', lt);
        if (gt == std::string_view::npos) break;
        const std::string_view tag = xml.substr(lt + 1, gt - lt - 1);
        i = gt + 1;
        if (tag.empty()) continue;
        const bool self_closing = tag.back() == '/';
        if (tag.size() >= 9 && tag.substr(0, 9) == "text:list" && tag.find("list-item") == std::string_view::npos) {
            if (!self_closing) ++list_level;
            continue;
        }
        if (tag.size() >= 10 && tag.substr(0, 10) == "/text:list" && tag.find("list-item") == std::string_view::npos) {
            if (list_level > 0) --list_level;
            continue;
        }
        const bool heading = names(tag, "text:h");
        if ((!heading && !names(tag, "text:p")) || self_closing) continue;
        const size_t end = heading ? end_h.from(i) : end_p.from(i);
        if (end == std::string_view::npos) continue;
        ImportParagraph p;
        p.text = odt_inner_text(xml.substr(i, end - i));
        if (heading) p.style = heading_level(tag);
        else p.list_kind = list_level > 0 ? 1 : 0;
        i = end + 9;
        if (out.size() < kMaxImportParagraphs) {
            out.push_back(std::move(p));
        } else {
            out.back().text += ' ';
            out.back().text += p.text;
        }
    }
    return out;
}

bool load_odt(TextEditor& e, const std::string& path) {
    kstv_zip_reader* zip = nullptr;
    if (kstv_zip_reader_open(path.c_str(), &zip, nullptr) != KSTV_OK || zip == nullptr) {
        e.load_failure = e.tr("Could not read the ODT file.", "No se pudo leer el archivo ODT.");
        return false;
    }
    const int64_t size = kstv_zip_reader_entry_size(zip, "content.xml");
    if (size == 0 || size == -1) {
        kstv_zip_reader_close(zip);
        return false;
    }
    if (size < 0 || size > kMaxOdtContentBytes) {
        // Refused before any allocation of the declared size.
        kstv_zip_reader_close(zip);
        app::default_log().warn("load_odt: content.xml of '{}' is too large", path);
        e.load_failure = e.tr("The ODT file's content is too large to open.",
                              "El contenido del archivo ODT es demasiado grande para abrirlo.");
        return false;
    }
    std::string xml(static_cast<size_t>(size), '\0');
    size_t read = xml.size();
    const kstv_result r =
        kstv_zip_reader_read_entry(zip, "content.xml", reinterpret_cast<uint8_t*>(xml.data()), &read, nullptr);
    kstv_zip_reader_close(zip);
    if (r != KSTV_OK) return false;
    xml.resize(std::min(read, xml.size()));
    std::string_view body = xml;
    const size_t open = body.find("<office:body");
    if (open != std::string_view::npos) {
        const size_t gt = body.find('>', open);
        const size_t close = gt == std::string_view::npos ? gt : body.find("</office:body>", gt);
        if (gt != std::string_view::npos && body[gt - 1] == '/') body = {};
        else if (close != std::string_view::npos) body = body.substr(gt + 1, close - gt - 1);
    }
    std::vector<ImportParagraph> paragraphs = parse_odt_content(body);
    if (paragraphs.empty()) paragraphs.emplace_back();
    replace_with_paragraphs(e, paragraphs);
    app::default_log().info("load_odt: imported {} paragraph(s) from '{}'", paragraphs.size(), path);
    return true;
}

}  // namespace kestova::writer
